#pragma once

#include "platform/gui/urlopener.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

// Real HTTP requests for tests of the exchange service, waited for in a local
// event loop (the service may run in the same process).
namespace http {

struct Reply {
    int status = 0; // 0 when no answer came
    QString body;
    QString error;
};

// The address as a browser takes it from the address bar (spaces and the like
// encoded, an ampersand left as it is).
Reply get(const QString& address);
// A form post, as the sending page's button makes it.
Reply post(const QString& address, const QUrlQuery& form, const QByteArray& origin = {});

} // namespace http

// A browser for window tests: every address opened is really requested.
class HttpUrlOpener : public UrlOpener {
public:
    HttpUrlOpener() { setUrlOpener(this); }
    ~HttpUrlOpener() override { setUrlOpener(nullptr); }
    void open(const QString& address) override {
        opened << address;
        replies << http::get(address);
    }
    QStringList opened;
    QList<http::Reply> replies;
};
