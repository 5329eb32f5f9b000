#pragma once

#include "app/settingsfile.h"
#include "exchange/receivedinvoice.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QHttpServer>
#include <QObject>
#include <QSqlDatabase>
#include <QThreadPool>
#include <QUrl>

// The local exchange service: the pages the program opens in the browser.
//   /Fatt_Acq/read_xml.php?nome_file=F         loads received file F of the inbox
//   /Fatt_Ven/mail_sdi.php?nome_file=F&n_invio=N    shows issued invoice N's file F,
//   /Fatt_Ven/mail_sdi_pa.php?...                   its checks and the send button
//   POST to the same two addresses                  sends it (places it in the drop folder)
// Folders, inside the company folder (azienda.path): "ricevute/" the inbox,
// "inviate/" the default drop folder.
namespace exchange {

struct ServiceSettings {
    QString server = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString database = QStringLiteral("xml_quova");
    QString user = QStringLiteral("root");
    QString password = QStringLiteral("quillrok_29");
    QString dropFolder; // empty: "inviate" in the company folder
    qint64 maxFileSize = 20 * 1024 * 1024;

    static ServiceSettings from(const ConnectionSettings& settings);
};

struct Page {
    int status = 200;
    QString html;
};

// The pages as plain calls; safe from any thread, each using a database
// connection of its own thread.
class Pages {
public:
    explicit Pages(ServiceSettings settings);

    Page home();
    Page load(const QString& fileName);
    Page sending(const QString& fileName, const QString& invoiceId, bool publicAdministration);
    Page send(const QString& fileName, const QString& invoiceId, const QString& digest, bool publicAdministration);

    const ServiceSettings& settings() const { return m_settings; }

private:
    QSqlDatabase database();
    QString companyFolder(QSqlDatabase& db);
    received::ColumnLengths columnLengths(QSqlDatabase& db);
    QString outgoingFolder(const QString& companyFolder) const;

    ServiceSettings m_settings;
    QString m_connectionPrefix;
    QMutex m_lengthsMutex;
    received::ColumnLengths m_lengths;
    QElapsedTimer m_lengthsRead;
};

// The HTTP side: pages are built on worker threads, so one slow load never
// holds up another page.
class ExchangeService : public QObject {
    Q_OBJECT
public:
    explicit ExchangeService(ServiceSettings settings, QObject* parent = nullptr);
    ~ExchangeService() override;

    // Listens where a service address points ("http://localhost:8580"; no port
    // means 80; "localhost" means both loopback addresses). Returns the port, 0
    // when nothing could be bound.
    quint16 listen(const QUrl& address);
    quint16 listen(const QHostAddress& host, quint16 port);

    Pages& pages() { return m_pages; }

private:
    void addRoutes();

    Pages m_pages;
    QThreadPool m_workers;
    QHttpServer m_server;
};

// The name that travels in the query: the raw query text from the key to the
// end, or to the last "&n_invio=", percent-decoded, so that a name holding an
// ampersand, which the program puts in unencoded, arrives whole.
QString nameFromQuery(const QString& encodedQuery, bool beforeInvoiceId);

// Why a name cannot be a file of the company's folders; empty when it can be.
QString nameProblem(const QString& fileName);

} // namespace exchange
