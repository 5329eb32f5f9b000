/*
 * Serves the exchange pages over HTTP. `ExchangeService` routes each request to a method of
 * `Pages`, which runs on a pool of at most four worker threads; `guarded()` turns any exception it
 * throws into an error page. `load()` reads a received file from the company folder's "ricevute",
 * opens it if it is signed, reads it as FatturaPA, maps it to rows and stores them. `sending()`
 * examines an issued invoice's file and, when nothing is wrong, shows a form that carries the
 * file's SHA-256. `send()` examines the file again under a server lock, compares the digest, then
 * records the send in invii and places the file in the outgoing folder within one transaction.
 * Each worker thread keeps its own named database connection.
 */
#include "exchange/service.h"

#include "exchange/html.h"
#include "exchange/purchasestore.h"
#include "exchange/receivedinvoice.h"
#include "exchange/rendering.h"
#include "exchange/schemacheck.h"
#include "exchange/signedfile.h"
#include "platform/core/connection.h"
#include "platform/core/errors.h"
#include "xml/fatturapareader.h"
#include "xml/preflight.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrlQuery>
#include <QtConcurrent>

#include <unistd.h>

namespace exchange {

namespace {

// This limit is enforced by `nameProblem()`, counted in QChar units.
constexpr int kNameLength = 40; // test_car.nome_file

// The reason is escaped and shown as a failed outcome under the given HTTP status.
Page refusal(int status, const QString& title, const QString& why) {
    return {status, html::page(title, QStringLiteral("<p class=\"esito ko\">%1</p>\n").arg(html::escape(why)))};
}

// One takes the singular form and anything else the plural: `counted(1, "errore", "errori")` gives
// "1 errore", and 3 gives "3 errori".
QString counted(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

// Shown with no decimals, so 10485760 bytes gives "10 MB".
QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1024 * 1024), 'f', 0) + QStringLiteral(" MB");
}


// An empty `problem` means the bytes were read; otherwise `status` is the HTTP status for the
// refusal.
struct FileRead {
    QByteArray bytes;
    int status = 200;
    QString problem;
};

// The size is checked before opening, then `limit + 1` bytes are read and checked again. A file
// that grew after the first check is still refused, and at most one byte past the limit is ever
// read.
FileRead readFile(const QString& path, const QString& fileName, const QString& folderLabel, qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {{}, 404, QStringLiteral("File non trovato: %1 non è nella cartella %2 (%3)")
                             .arg(fileName, folderLabel, QDir::toNativeSeparators(info.absolutePath()))};
    if (info.size() > limit)
        return {{}, 413, QStringLiteral("File troppo grande: %1 supera %2").arg(fileName, megabytes(limit))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, 500, QStringLiteral("Impossibile leggere %1: %2").arg(fileName, file.errorString())};
    FileRead read;
    read.bytes = file.read(limit + 1);
    if (read.bytes.size() > limit)
        return {{}, 413, QStringLiteral("File troppo grande: %1 supera %2").arg(fileName, megabytes(limit))};
    return read;
}

// Writes beside the target and renames only when complete and on disk, so that
// whatever watches the drop folder never takes a half-written file; a file of
// the same name already there is never replaced.
QString placeFile(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    if (!QDir().mkpath(folder))
        return QStringLiteral("impossibile creare la cartella %1").arg(folder);
    const QString target = QDir(folder).filePath(fileName);
    if (QFileInfo::exists(target))
        return QStringLiteral("nella cartella %1 esiste già un file %2").arg(QDir::toNativeSeparators(folder), fileName);
    // The partial file's name starts with a dot and ends in ".parziale", so it does not match the
    // final name.
    const QString partial = QDir(folder).filePath(QStringLiteral(".") + fileName + QStringLiteral(".parziale"));
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("impossibile scrivere in %1: %2").arg(folder, file.errorString());
    // `fsync` puts the data on disk before the rename, so the name only ever appears for a
    // complete file.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    const QString error = file.errorString();
    file.close();
    // The error is checked again after `close()`, which can fail while flushing; on any failure
    // the partial file is removed.
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(partial);
        return QStringLiteral("scrittura non riuscita in %1: %2").arg(folder, error);
    }
    // `QFile::rename` does not overwrite, so a file of the same name that appeared after the
    // existence check makes the rename fail instead of being replaced.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QStringLiteral("nella cartella %1 esiste già un file %2").arg(QDir::toNativeSeparators(folder), fileName);
    }
    return {};
}

// What the sending pages find out about an invoice's file before anything is sent.
struct Examination {
    int status = 200;
    // A non-empty `refusal` stops the page before anything from the file is shown; `status` then
    // holds its HTTP status.
    QString refusal; // a reason the page cannot even show the file
    QString title;
    QByteArray bytes;
    std::optional<fatturapa::ReadDocument> document;
    QString readError;
    QStringList schemaErrors;
    QStringList findings; // SDI checks and the page's own
    // The SHA-256 of `bytes` in hex; it is placed in the send form and compared again by `send()`.
    QString digest;
    QString customer, number, date;
    bool flaggedSent = false;
    QString priorSending; // when and where it already went
    // `clean()` leaves out `priorSending` and `flaggedSent`; the callers test `priorSending` on
    // their own, and `flaggedSent` only adds a notice.
    bool clean() const { return refusal.isEmpty() && readError.isEmpty() && schemaErrors.isEmpty() && findings.isEmpty(); }
};

// The send form posts back to the route it was shown from, so the P.A. choice is kept.
QString pagePath(bool publicAdministration) {
    return publicAdministration ? QStringLiteral("/Fatt_Ven/mail_sdi_pa.php") : QStringLiteral("/Fatt_Ven/mail_sdi.php");
}

} // namespace

ServiceSettings ServiceSettings::from(const ConnectionSettings& settings) {
    ServiceSettings out;
    const bool local = settings.server.isEmpty() || settings.server == QLatin1String("localhost");
    out.server = local ? QStringLiteral("127.0.0.1") : settings.server;
    if (!settings.database.isEmpty())
        out.database = settings.database;
    out.dropFolder = settings.dropFolder;
    return out;
}

// Only a bare name is accepted. Slashes, backslashes, colons, "." and "..", control characters and
// names over 40 characters are refused: "../x.xml" fails on its slash.
QString nameProblem(const QString& fileName) {
    if (fileName.isEmpty())
        return QStringLiteral("Nome del file mancante (chiave nome_file)");
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName == QLatin1String(".") ||
        fileName == QLatin1String("..") || fileName.contains(QLatin1Char(':')))
        return QStringLiteral("Nome del file non valido: contiene un percorso (%1); si indica solo il nome").arg(fileName);
    for (const QChar c : fileName)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("Nome del file non valido: contiene caratteri di controllo");
    if (fileName.size() > kNameLength)
        return QStringLiteral("Nome del file troppo lungo: %1 caratteri, al massimo %2").arg(fileName.size()).arg(kNameLength);
    return {};
}

// The raw, still-encoded query is read, so a name containing a literal "&" survives. With
// `beforeInvoiceId` the name ends at the last "&n_invio=" after it, so
// "nome_file=a&b.xml&n_invio=5" gives "a&b.xml"; otherwise it runs to the end of the query.
QString nameFromQuery(const QString& encodedQuery, bool beforeInvoiceId) {
    const QString key = QStringLiteral("nome_file=");
    // The key is matched only at the start or right after "&", so a key such as "xnome_file=" is
    // not taken.
    qsizetype from = encodedQuery.startsWith(key) ? 0 : encodedQuery.indexOf(QLatin1Char('&') + key);
    if (from < 0)
        return {};
    // This skips the key, plus the "&" when the key was found inside the query rather than at its
    // start.
    from += encodedQuery.at(from) == QLatin1Char('&') ? key.size() + 1 : key.size();
    qsizetype to = encodedQuery.size();
    if (beforeInvoiceId) {
        const qsizetype id = encodedQuery.lastIndexOf(QStringLiteral("&n_invio="));
        if (id >= from)
            to = id;
    }
    return QUrl::fromPercentEncoding(encodedQuery.mid(from, to - from).toUtf8());
}

// The prefix holds the database name and this object's address, so two `Pages` objects never share
// a named connection.
Pages::Pages(ServiceSettings settings)
    : m_settings(std::move(settings)),
      m_connectionPrefix(QStringLiteral("scambio:%1:%2:").arg(m_settings.database).arg(quintptr(this))) {}

// One connection per worker thread, checked before use: a connection whose
// server went away still claims to be open.
QSqlDatabase Pages::database() {
    // The connection name ends in the thread id, so each worker thread gets and reuses its own
    // connection.
    const QString name = m_connectionPrefix + QString::number(quintptr(QThread::currentThreadId()));
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (db.isOpen()) {
        QSqlQuery ping(db);
        if (ping.exec(QStringLiteral("SELECT 1")))
            return db;
        db.close();
    }
    db.setHostName(m_settings.server);
    db.setPort(m_settings.port);
    db.setDatabaseName(m_settings.database);
    db.setUserName(m_settings.user);
    db.setPassword(m_settings.password);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
    if (!db.open())
        throw DatabaseError(QStringLiteral("Database %1 su %2 non raggiungibile: %3")
                                .arg(m_settings.database, m_settings.server, db.lastError().text()));
    return db;
}

// The server's column lengths, read again after a minute so that a widened
// column is used without a restart, and not paid for by every load.
received::ColumnLengths Pages::columnLengths(QSqlDatabase& db) {
    QMutexLocker lock(&m_lengthsMutex);
    // The timer is invalid until the first read; after that the lengths are read again from the
    // server once 60000 ms have passed.
    if (!m_lengthsRead.isValid() || m_lengthsRead.hasExpired(60000)) {
        m_lengths = purchasestore::liveColumnLengths(db);
        m_lengthsRead.start();
    }
    // A copy is returned while the lock is held, so a concurrent refresh cannot change the lengths
    // a load is using.
    return m_lengths;
}

QString Pages::companyFolder(QSqlDatabase& db) {
    // The first azienda row by codice supplies the folder; a missing or blank path throws, and
    // `guarded()` shows that as an error page.
    QSqlQuery query = runStatement(db, QStringLiteral("SELECT path FROM azienda ORDER BY codice LIMIT 1"));
    const QString path = query.next() ? query.value(0).toString().trimmed() : QString();
    if (path.isEmpty())
        throw AppError(QStringLiteral("La cartella dell'azienda non è impostata: indicarla in \"Dati Azienda\""));
    return path;
}

QString Pages::outgoingFolder(const QString& companyFolder) const {
    // A configured drop folder replaces the default "inviate" inside the company folder.
    return m_settings.dropFolder.isEmpty() ? QDir(companyFolder).filePath(QStringLiteral("inviate")) : m_settings.dropFolder;
}

Page Pages::home() {
    QSqlDatabase db = database();
    const QString folder = companyFolder(db);
    const QString inbox = QDir(folder).filePath(QStringLiteral("ricevute"));
    QString body = html::fields({{QStringLiteral("Database"), m_settings.database + QStringLiteral(" su ") + m_settings.server},
                                 {QStringLiteral("Cartella dell'azienda"), QDir::toNativeSeparators(folder)},
                                 {QStringLiteral("Fatture ricevute da caricare"), QDir::toNativeSeparators(inbox)},
                                 {QStringLiteral("Fatture inviate"), QDir::toNativeSeparators(outgoingFolder(folder))}});
    QStringList waiting;
    // Both .xml and .p7m files are listed, sorted by name ignoring case; each one not yet loaded
    // becomes a link to the load page, with its name percent-encoded.
    const QStringList files =
        QDir(inbox).entryList({QStringLiteral("*.xml"), QStringLiteral("*.p7m")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files)
        if (!purchasestore::isLoaded(db, name))
            waiting << QStringLiteral("<li><a href=\"/Fatt_Acq/read_xml.php?nome_file=%1\">%2</a></li>")
                           .arg(html::escape(QString::fromUtf8(QUrl::toPercentEncoding(name))), html::escape(name));
    body += QStringLiteral("<h2>Ricevute non ancora caricate</h2>");
    body += waiting.isEmpty() ? QStringLiteral("<p>Nessuna.</p>") : QStringLiteral("<ul>") + waiting.join(QString()) + QStringLiteral("</ul>");
    return {200, html::page(QStringLiteral("Servizio di scambio fatture"), body)};
}

Page Pages::load(const QString& fileName) {
    const QString title = QStringLiteral("Carico fattura d'acquisto");
    // The name is checked before any database access or file path is built from it.
    if (const QString problem = nameProblem(fileName); !problem.isEmpty())
        return refusal(400, title, problem);
    QSqlDatabase db = database();
    const QString inbox = QDir(companyFolder(db)).filePath(QStringLiteral("ricevute"));
    const FileRead file = readFile(QDir(inbox).filePath(fileName), fileName, QStringLiteral("ricevute"), m_settings.maxFileSize);
    if (!file.problem.isEmpty())
        return refusal(file.status, title, file.problem + QStringLiteral(". Nulla è stato caricato."));

    QByteArray xml = file.bytes;
    QString signature;
    bool signatureBad = false;
    if (signedfile::looksSigned(fileName, xml)) {
        const signedfile::Opened opened = signedfile::open(xml);
        if (!opened.error.isEmpty())
            return refusal(422, title, QStringLiteral("%1: %2. Nulla è stato caricato.").arg(fileName, opened.error));
        xml = opened.content;
        const QString who = opened.signer.isEmpty() ? QString() : QStringLiteral(" (firmatario: %1)").arg(opened.signer);
        signature = opened.verified
                        ? QStringLiteral("Firma digitale verificata sul contenuto%1; il certificato non è stato controllato "
                                         "presso un'autorità di certificazione.")
                              .arg(who)
                        : QStringLiteral("Attenzione: firma digitale NON verificata%1: %2. Il contenuto è stato letto "
                                         "comunque.")
                              .arg(who, opened.problem);
        // An unverified signature is flagged as a failure on the page, but the content is still
        // loaded.
        signatureBad = !opened.verified;
    }

    const fatturapa::ReadOutcome outcome = fatturapa::readFatturaPA(xml);
    if (!outcome.document)
        return refusal(422, title,
                       QStringLiteral("%1 non è un file FatturaPA leggibile: %2. Nulla è stato caricato.")
                           .arg(fileName, outcome.error));
    const fatturapa::ReadDocument& document = *outcome.document;
    // A file with no body would store nothing, so it is refused before mapping.
    if (document.bodies.isEmpty())
        return refusal(422, title, QStringLiteral("%1 non contiene alcuna fattura (FatturaElettronicaBody). Nulla è stato "
                                                  "caricato.")
                                       .arg(fileName));

    // The live column lengths decide which values are cut and recorded in `mapping.cuts`.
    const received::Mapping mapping = received::map(document, fileName, columnLengths(db));
    const purchasestore::Stored stored = purchasestore::store(db, mapping, fileName);
    // A file already stored is reported with 409, and nothing is written again.
    if (stored.alreadyLoaded)
        return refusal(409, title,
                       QStringLiteral("Attenzione... File gia Caricato: %1 è già fra le fatture d'acquisto. Nulla è "
                                      "stato caricato di nuovo.")
                           .arg(fileName));

    // The wording follows the count: 1 gives "1 fattura, visibile", and 2 gives "2 fatture,
    // visibili".
    QString body = QStringLiteral("<p class=\"esito ok\">%1</p>\n")
                       .arg(html::escape(QStringLiteral("Caricato %1: %2 fattur%3, visibil%4 in \"Elenco Fatture Acquisto\" "
                                                        "entro pochi secondi.")
                                             .arg(fileName)
                                             .arg(mapping.invoices.size())
                                             .arg(mapping.invoices.size() == 1 ? QStringLiteral("a") : QStringLiteral("e"))
                                             .arg(mapping.invoices.size() == 1 ? QStringLiteral("e") : QStringLiteral("i"))));
    if (!signature.isEmpty())
        body += QStringLiteral("<p class=\"esito %1\">%2</p>\n")
                    .arg(signatureBad ? QStringLiteral("ko") : QStringLiteral("avviso"), html::escape(signature));
    const received::Row& supplier = mapping.supplier;
    body += QStringLiteral("<h2>Fornitore</h2>") +
            html::fields({{QStringLiteral("Ragione sociale"), supplier.text(QStringLiteral("rag_soc"))},
                          {QStringLiteral("Partita IVA"), supplier.text(QStringLiteral("p_iva"))},
                          {QStringLiteral("Codice fiscale"), supplier.text(QStringLiteral("cod_fis"))},
                          {QStringLiteral("Indirizzo"), supplier.text(QStringLiteral("indirizzo"))},
                          {QStringLiteral("Comune"), supplier.text(QStringLiteral("comune"))},
                          {QStringLiteral("Anagrafica"), stored.supplierAdded ? QStringLiteral("aggiunto ai fornitori")
                                                                              : QStringLiteral("già presente fra i fornitori")}});
    for (int i = 0; i < mapping.invoices.size(); ++i) {
        const received::PurchaseInvoice& invoice = mapping.invoices.at(i);
        const received::Row& h = invoice.header;
        // `prots.value(i)` gives 0 when `store()` returned fewer protocol numbers than there are
        // invoices.
        body += QStringLiteral("<h2>%1</h2>").arg(html::escape(QStringLiteral("Fattura %1: protocollo %2").arg(i + 1).arg(stored.prots.value(i))));
        body += html::fields({{QStringLiteral("Tipo documento"), rendering::describeCode(h.text(QStringLiteral("tipo_doc")))},
                              {QStringLiteral("Numero"), h.text(QStringLiteral("num_doc"))},
                              {QStringLiteral("Data"), h.text(QStringLiteral("data_doc"))},
                              {QStringLiteral("Totale"), h.text(QStringLiteral("tot_doc"))},
                              {QStringLiteral("Imponibile / imposta"), h.text(QStringLiteral("imponibile")) + QStringLiteral(" / ") + h.text(QStringLiteral("imposta"))},
                              {QStringLiteral("Pagamento"), h.text(QStringLiteral("tipo_pag")) + QLatin1Char(' ') + h.text(QStringLiteral("mod_pag"))},
                              {QStringLiteral("Rate"), h.text(QStringLiteral("n_rate"))}});
        QVector<QStringList> rows;
        for (const received::Row& line : invoice.lines)
            rows.append({line.text(QStringLiteral("prog")), line.text(QStringLiteral("descrizione")),
                         line.text(QStringLiteral("quantita")), line.text(QStringLiteral("um")),
                         line.text(QStringLiteral("prezzo_unit")), line.text(QStringLiteral("prezzo_tot")),
                         line.text(QStringLiteral("aliquota"))});
        body += html::table({QStringLiteral("Prog"), QStringLiteral("Descrizione"), QStringLiteral("Quantità"),
                             QStringLiteral("UM"), QStringLiteral("Prezzo unit."), QStringLiteral("Totale"),
                             QStringLiteral("Aliquota")},
                            rows, QStringLiteral("righe"));
    }
    QStringList cuts;
    for (const received::Cut& cut : mapping.cuts)
        if (cut.body > 0 || stored.supplierAdded)
            cuts << cut.describe();
    if (!cuts.isEmpty())
        body += QStringLiteral("<h2>Valori tagliati</h2><p>Più lunghi delle colonne che li ricevono, sono stati "
                               "memorizzati tagliati:</p>") +
                html::list(cuts, QStringLiteral("tagli"));
    if (!mapping.notes.isEmpty())
        body += QStringLiteral("<h2>Non memorizzato</h2>") + html::list(mapping.notes, QStringLiteral("note"));
    return {200, html::page(title, body)};
}

namespace {

// Checks run in order, and the first failure returns through `refuse`, which copies the
// examination with its status and reason. The order is: the name, the invoice number, the testata
// row, the file name stored there, then reading the file. Problems found after reading are
// collected rather than refused.
Examination examine(QSqlDatabase& db, const QString& companyFolder, const QString& fileName, const QString& invoiceId,
                    bool publicAdministration, qint64 limit) {
    Examination e;
    e.title = publicAdministration ? QStringLiteral("Invio fattura P.A. a SDI") : QStringLiteral("Invio fattura a SDI");
    auto refuse = [&](int status, const QString& why) {
        e.status = status;
        e.refusal = why;
        return e;
    };
    if (const QString problem = nameProblem(fileName); !problem.isEmpty())
        return refuse(400, problem);
    bool numeric = false;
    const qlonglong id = invoiceId.toLongLong(&numeric);
    // The id must parse as a whole number and be positive: "0", "-3" and "12a" are all refused.
    if (!numeric || id <= 0)
        return refuse(400, QStringLiteral("Numero della fattura non valido (chiave n_invio): \"%1\"").arg(invoiceId));
    QSqlQuery header = runStatement(db, QStringLiteral("SELECT nome_file, inviata, rag_soc, num_doc, data_doc FROM testata WHERE id_invio = ?"), {id});
    if (!header.next())
        return refuse(404, QStringLiteral("La fattura %1 non esiste fra le fatture emesse").arg(id));
    const QString stored = header.value(0).toString();
    // The name must equal the one stored for the invoice exactly, so a page cannot send another
    // invoice's file under this id.
    if (stored != fileName)
        return refuse(409, QStringLiteral("Il file %1 non è quello della fattura %2, che indica %3")
                               .arg(fileName)
                               .arg(id)
                               .arg(stored.isEmpty() ? QStringLiteral("nessun file") : stored));
    e.flaggedSent = header.value(1).toBool();
    e.customer = header.value(2).toString();
    e.number = header.value(3).toString();
    e.date = header.value(4).toString();

    const FileRead file = readFile(QDir(companyFolder).filePath(fileName), fileName, QStringLiteral("dell'azienda"), limit);
    if (!file.problem.isEmpty())
        return refuse(file.status, file.problem);
    e.bytes = file.bytes;
    // The digest is taken over exactly the bytes that `send()` would place in the outgoing folder.
    e.digest = QString::fromLatin1(QCryptographicHash::hash(e.bytes, QCryptographicHash::Sha256).toHex());

    const fatturapa::ReadOutcome outcome = fatturapa::readFatturaPA(e.bytes);
    if (!outcome.document) {
        e.readError = outcome.error;
    } else {
        e.document = outcome.document;
        // The schema and SDI checks run only when the file reads as FatturaPA; otherwise
        // `readError` alone explains the failure.
        e.schemaErrors = schemacheck::validate(e.bytes);
        for (const preflight::Finding& finding : preflight::checkDocument(*e.document, QDate::currentDate()))
            e.findings << finding.message;
        const QString form = e.document->versione;
        if (publicAdministration && form != QLatin1String("FPA12"))
            e.findings << QStringLiteral("Il file è %1: la pagina P.A. invia solo file FPA12 (usare \"Invio a SDI\")")
                              .arg(form.isEmpty() ? QStringLiteral("senza versione") : form);
    }

    // The BINARY comparison makes the file-name match case-sensitive, and the earliest send is the
    // one reported.
    QSqlQuery prior = runStatement(db, QStringLiteral("SELECT inviato_il, cartella FROM invii WHERE nome_file = BINARY ? ORDER BY id LIMIT 1"),
                          {fileName});
    if (prior.next())
        e.priorSending = QStringLiteral("Già inviato il %1 nella cartella %2")
                             .arg(prior.value(0).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                  QDir::toNativeSeparators(prior.value(1).toString()));
    return e;
}

// Lists the invoice's data, then the read error, or the schema and SDI outcomes when the document
// was read.
QString examinationBody(const Examination& e, const QString& fileName, const QString& invoiceId) {
    QString body = html::fields({{QStringLiteral("File"), fileName},
                                 {QStringLiteral("Fattura"), invoiceId},
                                 {QStringLiteral("Cliente"), e.customer},
                                 {QStringLiteral("Numero"), e.number},
                                 {QStringLiteral("Data"), e.date}});
    if (!e.readError.isEmpty())
        body += QStringLiteral("<p class=\"esito ko\">%1</p>\n")
                    .arg(html::escape(QStringLiteral("Il file non si legge come FatturaPA: ") + e.readError));
    if (e.document) {
        body += e.schemaErrors.isEmpty()
                    ? QStringLiteral("<p class=\"esito ok\">Controllo dello schema FatturaPA 1.2.2: superato.</p>\n")
                    : QStringLiteral("<p class=\"esito ko\">%1</p>\n")
                              .arg(html::escape(QStringLiteral("Controllo dello schema FatturaPA 1.2.2: %1.")
                                                    .arg(counted(e.schemaErrors.size(), "errore", "errori")))) +
                          html::list(e.schemaErrors, QStringLiteral("rilievi"));
        body += e.findings.isEmpty()
                    ? QStringLiteral("<p class=\"esito ok\">Controlli SDI: nessun rilievo.</p>\n")
                    : QStringLiteral("<p class=\"esito ko\">%1</p>\n")
                              .arg(html::escape(QStringLiteral("Controlli SDI: %1.").arg(counted(e.findings.size(), "rilievo", "rilievi")))) +
                          html::list(e.findings, QStringLiteral("rilievi"));
    }
    return body;
}

} // namespace

Page Pages::sending(const QString& fileName, const QString& invoiceId, bool publicAdministration) {
    QSqlDatabase db = database();
    const QString folder = companyFolder(db);
    const Examination e = examine(db, folder, fileName, invoiceId, publicAdministration, m_settings.maxFileSize);
    if (!e.refusal.isEmpty())
        return refusal(e.status, e.title, e.refusal + QStringLiteral(". Nulla è stato inviato."));
    QString body = examinationBody(e, fileName, invoiceId);
    // Three outcomes are possible: an earlier send only warns, any problem hides the form, and a
    // clean file gets the form carrying its digest.
    if (!e.priorSending.isEmpty()) {
        body += QStringLiteral("<p class=\"esito avviso\">%1</p>\n")
                    .arg(html::escape(e.priorSending + QStringLiteral(": non si invia una seconda volta.")));
    } else if (!e.clean()) {
        body += QStringLiteral("<p class=\"esito ko\">Il file ha dei rilievi e non può essere inviato: correggere la "
                               "fattura, ricreare il file XML e riaprire questa pagina.</p>\n");
    } else {
        body += QStringLiteral("<form method=\"post\" action=\"%1\">"
                               "<input type=\"hidden\" name=\"nome_file\" value=\"%2\">"
                               "<input type=\"hidden\" name=\"n_invio\" value=\"%3\">"
                               "<input type=\"hidden\" name=\"impronta\" value=\"%4\">"
                               "<p><button type=\"submit\">Invia a SDI</button> il file viene messo, così com'è, nella "
                               "cartella di uscita %5.</p></form>\n")
                    .arg(pagePath(publicAdministration), html::escape(fileName), html::escape(invoiceId), e.digest,
                         html::escape(QDir::toNativeSeparators(outgoingFolder(folder))));
    }
    if (e.flaggedSent)
        body += QStringLiteral("<p class=\"esito avviso\">La fattura risulta già spuntata \"Inviata\".</p>\n");
    if (e.document)
        body += rendering::document(*e.document);
    // The status is 200 only when the form was offered; otherwise it is 409.
    return {e.clean() && e.priorSending.isEmpty() ? 200 : 409, html::page(e.title, body)};
}

Page Pages::send(const QString& fileName, const QString& invoiceId, const QString& digest, bool publicAdministration) {
    QSqlDatabase db = database();
    const QString folder = companyFolder(db);
    const QString outgoing = outgoingFolder(folder);
    // The same lock as the loads: two sends of one file never both pass the check.
    QSqlQuery lock = runStatement(db, QStringLiteral("SELECT GET_LOCK('fatture.invio', 30)"));
    if (!lock.next() || lock.value(0).toInt() != 1)
        return refusal(503, QStringLiteral("Invio fattura a SDI"), QStringLiteral("Un altro invio non termina: riprovare fra poco."));
    // The destructor releases the lock on every return and on an exception, after the transaction
    // below has ended.
    struct Release {
        QSqlDatabase& db;
        ~Release() { QSqlQuery(db).exec(QStringLiteral("SELECT RELEASE_LOCK('fatture.invio')")); }
    } release{db};

    // The examination is repeated under the lock because the file, the invoice or invii may have
    // changed since the page was shown.
    const Examination e = examine(db, folder, fileName, invoiceId, publicAdministration, m_settings.maxFileSize);
    if (!e.refusal.isEmpty())
        return refusal(e.status, e.title, e.refusal + QStringLiteral(". Nulla è stato inviato."));
    if (!e.priorSending.isEmpty())
        return refusal(409, e.title, e.priorSending + QStringLiteral(": non si invia una seconda volta."));
    if (!e.clean())
        return {409, html::page(e.title, examinationBody(e, fileName, invoiceId) +
                                             QStringLiteral("<p class=\"esito ko\">Il file ha dei rilievi: non è stato "
                                                            "inviato.</p>\n"))};
    // A digest that differs from the one in the form means the file is no longer the one the user
    // checked.
    if (digest != e.digest)
        return refusal(409, e.title,
                       QStringLiteral("Il file %1 è cambiato dopo il controllo: riaprire la pagina di invio e "
                                      "ricontrollarlo. Nulla è stato inviato.")
                           .arg(fileName));

    const QDateTime when = QDateTime::currentDateTime();
    // The invii row is inserted first and the file placed second. A placing failure rolls the row
    // back, and a failed commit removes the placed file, so the row and the file exist together or
    // not at all.
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        runStatement(db, QStringLiteral("INSERT INTO invii (id_invio, nome_file, inviato_il, cartella, impronta) VALUES (?, ?, ?, ?, ?)"),
            {invoiceId.toLongLong(), fileName, when, outgoing, e.digest});
        if (const QString problem = placeFile(outgoing, fileName, e.bytes); !problem.isEmpty()) {
            db.rollback();
            return refusal(500, e.title, QStringLiteral("Invio non riuscito: %1. Nulla è stato inviato.").arg(problem));
        }
        if (!db.commit()) {
            QFile::remove(QDir(outgoing).filePath(fileName));
            throw DatabaseError(db.lastError().text());
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    QString body = QStringLiteral("<p class=\"esito ok\">%1</p>\n")
                       .arg(html::escape(QStringLiteral("Inviato il %1: il file %2 è nella cartella di uscita %3.")
                                             .arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), fileName,
                                                  QDir::toNativeSeparators(outgoing))));
    body += QStringLiteral("<p class=\"esito avviso\">Ricordarsi di spuntare \"Inviata\" sulla fattura %1 in \"Fatture "
                           "Emesse\".</p>\n")
                .arg(html::escape(invoiceId));
    return {200, html::page(e.title, body)};
}

ExchangeService::ExchangeService(ServiceSettings settings, QObject* parent)
    : QObject(parent), m_pages(std::move(settings)) {
    // The pool size caps how many pages, and so how many per-thread database connections, can run
    // at once.
    m_workers.setMaxThreadCount(4);
    // A worker keeps its database connection; it is not let go after a pause.
    m_workers.setExpiryTimeout(-1);
    addRoutes();
}

ExchangeService::~ExchangeService() {
    // Waiting here keeps running page builds from using `m_pages` after it is destroyed.
    m_workers.waitForDone();
}

namespace {

// "no-store" keeps the browser from showing an outdated outcome or form from its cache.
QHttpServerResponse respond(const Page& page) {
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), page.html.toUtf8(),
                                 QHttpServerResponse::StatusCode(page.status));
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

// Every failure becomes a page: the browser is the only place the user sees.
template <typename Build>
QHttpServerResponse guarded(Build build) {
    try {
        // Only `std::exception` and its subclasses are caught here.
        return respond(build());
    } catch (const std::exception& error) {
        return respond(refusal(500, QStringLiteral("Errore del servizio di scambio"),
                               QString::fromUtf8(error.what()) + QStringLiteral(". Nulla è stato salvato.")));
    }
}

QUrlQuery formOf(const QByteArray& body) {
    QByteArray text = body;
    // Form bodies encode a space as "+", which `QUrlQuery` does not decode, so it is replaced
    // before parsing.
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

// A form sent from another site's page is refused: only the service's own
// page may send.
bool sameOrigin(const QHttpServerRequest& request) {
    const QByteArray origin = request.value(QByteArrayLiteral("Origin"));
    // A request with no Origin header is allowed; one whose Origin is "null" is refused.
    if (origin.isEmpty() || origin == "null")
        return origin.isEmpty();
    const QUrl url(QString::fromLatin1(origin));
    const QByteArray host = request.value(QByteArrayLiteral("Host"));
    const QString expected = url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
    return QString::fromLatin1(host) == expected;
}

} // namespace

void ExchangeService::addRoutes() {
    // Each page is built on the worker pool, wrapped by `guarded()`; the handlers capture only
    // values parsed from the request.
    auto later = [this](auto build) {
        return QtConcurrent::run(&m_workers, [build]() { return guarded(build); });
    };
    m_server.route(QStringLiteral("/"), QHttpServerRequest::Method::Get,
                   [this, later](const QHttpServerRequest&) { return later([this] { return m_pages.home(); }); });
    m_server.route(QStringLiteral("/Fatt_Acq/read_xml\\.php"), QHttpServerRequest::Method::Get,
                   [this, later](const QHttpServerRequest& request) {
                       const QString name = nameFromQuery(request.url().query(QUrl::FullyEncoded), false);
                       return later([this, name] { return m_pages.load(name); });
                   });
    for (const bool pa : {false, true}) {
        const QString path = pa ? QStringLiteral("/Fatt_Ven/mail_sdi_pa\\.php") : QStringLiteral("/Fatt_Ven/mail_sdi\\.php");
        m_server.route(path, QHttpServerRequest::Method::Get, [this, later, pa](const QHttpServerRequest& request) {
            const QString query = request.url().query(QUrl::FullyEncoded);
            const QString name = nameFromQuery(query, true);
            // `QUrlQuery` may split the name at a literal "&", so the name comes from
            // `nameFromQuery()` and only n_invio is taken here.
            const QString id = QUrlQuery(query).queryItemValue(QStringLiteral("n_invio"), QUrl::FullyDecoded);
            return later([this, name, id, pa] { return m_pages.sending(name, id, pa); });
        });
        m_server.route(path, QHttpServerRequest::Method::Post, [this, later, pa](const QHttpServerRequest& request) {
            const QUrlQuery form = formOf(request.body());
            const QString name = form.queryItemValue(QStringLiteral("nome_file"), QUrl::FullyDecoded);
            const QString id = form.queryItemValue(QStringLiteral("n_invio"), QUrl::FullyDecoded);
            const QString digest = form.queryItemValue(QStringLiteral("impronta"), QUrl::FullyDecoded);
            // The origin is judged on the server thread, while the request is at hand; the refusal
            // page itself is built on a worker.
            const bool allowed = sameOrigin(request);
            return later([this, name, id, digest, pa, allowed] {
                if (!allowed)
                    return refusal(403, QStringLiteral("Invio fattura a SDI"),
                                   QStringLiteral("Richiesta di invio da un'altra pagina web: rifiutata."));
                return m_pages.send(name, id, digest, pa);
            });
        });
    }
}

quint16 ExchangeService::listen(const QHostAddress& host, quint16 port) {
    // Returns the bound port, or 0 when listening failed.
    return m_server.listen(host, port);
}

quint16 ExchangeService::listen(const QUrl& address) {
    const QString host = address.host();
    const quint16 port = quint16(address.port(80));
    // An empty host or "localhost" binds the IPv4 loopback on the port, which defaults to 80; the
    // IPv6 loopback is then tried on whatever port was bound.
    if (host.isEmpty() || host == QLatin1String("localhost")) {
        const quint16 bound = listen(QHostAddress::LocalHost, port);
        // Browsers may try the IPv6 loopback first; it is a bonus, not a need.
        if (bound)
            listen(QHostAddress::LocalHostIPv6, bound);
        return bound;
    }
    return listen(QHostAddress(host), port);
}

} // namespace exchange
