#include "support/http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
http::Reply wait(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Only a guard against a hung service, far above any real answer.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    http::Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = QString::fromUtf8(reply->readAll());
    if (!reply->isFinished())
        out.error = QStringLiteral("no answer");
    else if (out.status == 0)
        out.error = reply->errorString();
    reply->deleteLater();
    return out;
}

// One per thread: a manager serves only the thread it lives in.
QNetworkAccessManager& manager() {
    thread_local QNetworkAccessManager instance;
    return instance;
}
} // namespace

http::Reply http::get(const QString& address) {
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    return wait(manager().get(request));
}

http::Reply http::post(const QString& address, const QUrlQuery& form, const QByteArray& origin) {
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    if (!origin.isEmpty())
        request.setRawHeader("Origin", origin);
    // A form encodes "+" itself, since a bare one stands for a blank.
    QByteArray body = form.query(QUrl::FullyEncoded).toUtf8();
    body.replace("+", "%2B");
    return wait(manager().post(request, body));
}
