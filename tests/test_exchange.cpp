// The local exchange service over real HTTP against a real database: the
// loading page for received files (official examples, signed copies, several
// bodies, encodings, hostile files, a second load) and the sending pages.
#include "app/settingsfile.h"
#include "exchange/html.h"
#include "exchange/receivedinvoice.h"
#include "exchange/service.h"
#include "support/http.h"
#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// This is the database that initTestCase creates and cleanupTestCase drops. Every query helper,
// the service and the service program use it.
const QString kDb = QStringLiteral("t_exchange");

QByteArray example(const QString& name) {
    QFile file(QStringLiteral(SHARED_DIR "/fatturapa/examples/") + name);
    // A missing example aborts the whole run, because most data rows read these files while the
    // tables are being built.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing example %s", qPrintable(name));
    return file.readAll();
}

QString sha256(const QByteArray& bytes) {
    // The digest is lowercase hex, the form digestIn matches in the page and the form the tests
    // compare with the stored impronta.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Rows of a statement as maps of column to text, in order.
QList<QVariantMap> rows(const QString& sql, const QVariantList& binds = {}) {
    QSqlQuery query(testdb::connection(kDb));
    query.prepare(sql);
    for (const QVariant& v : binds)
        query.addBindValue(v);
    // Any SQL failure aborts the run, so an empty list can only mean that no rows matched.
    if (!query.exec())
        qFatal("%s", qPrintable(sql));
    QList<QVariantMap> out;
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
        // Rows are keyed by column name and keep QVariant values. Callers compare them through
        // toString, so a number like n_rate 1 matches "1".
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        out << row;
    }
    return out;
}

// The page's verdicts, without the markup around them, for failure messages.
QString verdict(const http::Reply& reply) {
    // The pattern matches each paragraph whose class starts with "esito" and captures its text. It
    // is built once because verdict runs on every failure message.
    static const QRegularExpression outcome(QStringLiteral("<p class=\"esito[^\"]*\">([^<]*)</p>"));
    QStringList found;
    for (auto it = outcome.globalMatch(reply.body); it.hasNext();)
        found << it.next().captured(1);
    // The message shows the status, the transport error and every verdict, joined with " | ".
    return QString::number(reply.status) + QLatin1Char(' ') + reply.error + QLatin1Char(' ') + found.join(QStringLiteral(" | "));
}

int count(const QString& table) {
    // The table name is joined into the SQL text as is, so only the fixed names used in this file
    // should be passed.
    return testdb::scalar(kDb, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// A made-up received file: a supplier known by name and surname, two bodies, the
// first with three VAT summaries, five instalments and values too long for their
// columns, the second without a document total.
QByteArray twoBodies() {
    // The fixture comes from the source tree, not from the shared examples folder that example()
    // reads.
    QFile file(QStringLiteral(PROJECT_SOURCE_DIR "/tests/fixtures/two_bodies.xml"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture two_bodies.xml");
    return file.readAll();
}
} // namespace

// A single service listens on loopback for the whole run, with its database pointing at the
// company folder. The tests put received files in its "ricevute" folder and invoices to send
// directly in the company folder. Sent files are expected in "inviate" unless a drop folder is
// configured.
class TestExchange : public QObject {
    Q_OBJECT
    QTemporaryDir company;
    // This is scratch space for the signing key, the certificate, the signing input and output,
    // and the ip.ini files written by settingsFile.
    QTemporaryDir work;
    // The service is held by pointer so it can be built once its settings are known and destroyed
    // before the database is dropped.
    std::unique_ptr<exchange::ExchangeService> service;
    // This is the loopback address with the port the service actually took. Every request built
    // with it goes to that listener.
    QString base;

    // The inbox sits in the company folder that initTestCase registers in azienda. It is the
    // folder the loading page reads names from.
    QString inbox() const { return QDir(company.path()).filePath(QStringLiteral("ricevute")); }
    QString outbox() const { return QDir(company.path()).filePath(QStringLiteral("inviate")); }
    void drop(const QString& folder, const QString& name, const QByteArray& bytes) {
        // init deletes the inbox and outbox, so the folder is recreated on each drop.
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        // A failed QVERIFY only returns from drop. That is why callers check
        // QTest::currentTestFailed before going on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    http::Reply load(const QString& name) {
        // The name is added unencoded, so rows can pass names that are already percent-encoded,
        // such as "..%2F", and reach the service as written.
        return http::get(base + QStringLiteral("/Fatt_Acq/read_xml.php?nome_file=") + name);
    }
    // Loads one file and fails the test unless the page says it was loaded.
    void loadOk(const QString& name, const QByteArray& bytes) {
        drop(inbox(), name, bytes);
        const http::Reply reply = load(name);
        QVERIFY2(reply.status == 200, qPrintable(verdict(reply)));
        // A status of 200 alone is not enough: the page must also say the file was loaded.
        QVERIFY(reply.body.contains(QStringLiteral("Caricato ")));
    }
    QStringList tableState() {
        QStringList state;
        // The counts and MySQL's CHECKSUM TABLE together capture the content of the three tables.
        // If the states before and after a refused request are equal, no row was added or changed.
        for (const char* table : {"test_car", "dett_car", "fornitori"})
            state << QString::number(count(QString::fromLatin1(table)));
        const auto checksums = rows(QStringLiteral("CHECKSUM TABLE test_car, dett_car, fornitori"));
        for (const QVariantMap& row : checksums)
            state << row.value(QStringLiteral("Checksum")).toString();
        return state;
    }
    // A self-signed key and certificate, and the given file signed with them.
    QByteArray sign(const QByteArray& content, bool base64) {
        const QString key = work.filePath(QStringLiteral("chiave.pem"));
        const QString cert = work.filePath(QStringLiteral("certificato.pem"));
        // Each openssl call gets 60 seconds. A timeout or a non-zero exit aborts the run and
        // prints openssl's stderr.
        auto openssl = [](const QStringList& args) {
            QProcess process;
            process.start(QStringLiteral("openssl"), args);
            if (!process.waitForFinished(60000) || process.exitCode() != 0)
                qFatal("openssl %s: %s", qPrintable(args.join(' ')), process.readAllStandardError().constData());
        };
        // The certificate is created only once per run, so later signatures reuse the same key.
        // Its CN is the name the signed-copy test expects to find on the page.
        if (!QFile::exists(cert))
            openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                     QStringLiteral("-subj"), QStringLiteral("/CN=Fornitore di prova"), QStringLiteral("-days"),
                     QStringLiteral("2")});
        const QString in = work.filePath(QStringLiteral("da_firmare.xml"));
        const QString out = work.filePath(QStringLiteral("firmato.p7m"));
        QFile file(in);
        // A short write or a failed open aborts the run, because openssl would otherwise sign a
        // stale or partial input.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(in));
        file.close();
        // -nodetach puts the content inside the envelope, and -binary keeps its bytes unchanged.
        // This lets the loaded rows match the plain example exactly, and lets
        // signatureThatDoesNotVerify find text inside the DER.
        openssl({QStringLiteral("cms"), QStringLiteral("-sign"), QStringLiteral("-nodetach"), QStringLiteral("-binary"),
                 QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-in"), in, QStringLiteral("-signer"),
                 cert, QStringLiteral("-inkey"), key, QStringLiteral("-out"), out});
        QFile signedFile(out);
        if (!signedFile.open(QIODevice::ReadOnly))
            qFatal("no signed file");
        const QByteArray der = signedFile.readAll();
        // Base64 is applied to the whole DER envelope, which gives the second form the loading
        // page must recognise.
        return base64 ? der.toBase64() : der;
    }
    int invoice(const QString& fileName) {
        // Each invoice to send needs a testata row. inviata starts at 0 so that sendingSuccess can
        // check the service leaves it unchanged.
        testdb::exec(kDb, QStringLiteral("INSERT INTO testata (rag_soc, nome_file, inviata) VALUES ('CLIENTE', ?, 0)"),
                     {fileName});
        // The new id is read back as the highest id_invio. init empties testata, so within a test
        // this is the row just inserted.
        return testdb::scalar(kDb, QStringLiteral("SELECT MAX(id_invio) FROM testata")).toInt();
    }
    QString sendingAddress(const QString& name, int id, bool pa) {
        // pa chooses between the two sending pages. The P.A. page accepts only FPA12 files, as
        // sendingRefusals shows.
        return base + (pa ? QStringLiteral("/Fatt_Ven/mail_sdi_pa.php") : QStringLiteral("/Fatt_Ven/mail_sdi.php")) +
               QStringLiteral("?nome_file=") + name + QStringLiteral("&n_invio=") + QString::number(id);
    }
    static QString digestIn(const QString& page) {
        static const QRegularExpression hidden(QStringLiteral("name=\"impronta\" value=\"([0-9a-f]{64})\""));
        // digestIn returns an empty string when the page has no form. The guards and refusals rely
        // on that.
        return hidden.match(page).captured(1);
    }
    http::Reply sendForm(const QString& name, int id, const QString& digest, bool pa, const QByteArray& origin = {}) {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("nome_file"), name);
        form.addQueryItem(QStringLiteral("n_invio"), QString::number(id));
        form.addQueryItem(QStringLiteral("impronta"), digest);
        // The origin is passed on to http::post. sendingGuards passes a foreign origin and expects
        // 403, while sendingSuccess passes the service's own address.
        return http::post(base + (pa ? QStringLiteral("/Fatt_Ven/mail_sdi_pa.php") : QStringLiteral("/Fatt_Ven/mail_sdi.php")),
                          form, origin);
    }

private Q_SLOTS:
    void initTestCase() {
        // Both temporary folders must exist before any path is registered or any file is signed.
        QVERIFY(company.isValid() && work.isValid());
        testdb::createInvoicingDatabase(kDb);
        // The company path is stored with a trailing slash, so the service can append folder and
        // file names to it.
        testdb::exec(kDb, QStringLiteral("INSERT INTO azienda (rag_soc, path) VALUES ('NOI SRL', ?)"),
                     {company.path() + QLatin1Char('/')});
        exchange::ServiceSettings settings;
        settings.database = kDb;
        service = std::make_unique<exchange::ExchangeService>(settings);
        // Port 0 lets the system pick a free port, and listen returns the port it got. A result of
        // 0 means the service did not start listening.
        const quint16 port = service->listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    void init() {
        // Emptying every table and both folders before each test and each data row keeps counts
        // such as "exactly one supplier" true regardless of order.
        for (const char* table : {"test_car", "dett_car", "fornitori", "testata", "invii"})
            testdb::exec(kDb, QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        QDir(inbox()).removeRecursively();
        QDir(outbox()).removeRecursively();
    }
    void cleanupTestCase() {
        // The service is stopped before its database is dropped.
        service.reset();
        testdb::dropDatabase(kDb);
    }

    // The rules shown here: amounts keep at least two decimals but drop any zeros beyond them
    // (1.50000000 becomes 1,50, while 1.23456000 keeps 1,23456). Rates drop every trailing zero.
    // ISO dates become day/month/year. Sums keep the dot and trailing precision, so 0.12345678 +
    // 0.00000002 gives 0.1234568. A non-number in a sum gives an empty result.
    void valueForms_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amount two decimals") << "amount" << "1234.50" << "1234,50";
        QTest::newRow("amount eight decimals trimmed to two") << "amount" << "1.50000000" << "1,50";
        QTest::newRow("amount significant decimals kept") << "amount" << "1.23456000" << "1,23456";
        QTest::newRow("amount integer gets decimals") << "amount" << "7" << "7,00";
        QTest::newRow("amount negative") << "amount" << "-0.01" << "-0,01";
        QTest::newRow("amount leading zeros") << "amount" << "007.10" << "7,10";
        QTest::newRow("amount not a number unchanged") << "amount" << "abc" << "abc";
        QTest::newRow("amount absent") << "amount" << QString() << QString();
        QTest::newRow("rate whole") << "rate" << "22.00" << "22";
        QTest::newRow("rate with decimal") << "rate" << "5.50" << "5,5";
        QTest::newRow("rate zero") << "rate" << "0.00" << "0";
        QTest::newRow("date") << "date" << "2017-01-18" << "18/01/2017";
        QTest::newRow("date not iso unchanged") << "date" << "18/01/2017" << "18/01/2017";
        QTest::newRow("sum") << "sum" << "5.00 1.10" << "6.10";
        QTest::newRow("sum of eight decimals") << "sum" << "0.12345678 0.00000002" << "0.1234568";
        QTest::newRow("sum negative") << "sum" << "-10.00 2.20" << "-7.80";
        QTest::newRow("sum with a non-number") << "sum" << "5.00 x" << "";
        // The character after "a" takes four UTF-8 bytes and two UTF-16 units, yet counts as one
        // when cutting to three, so it is never split.
        QTest::newRow("cut keeps whole characters") << "cut3" << QString::fromUtf8("a\xF0\x9F\x98\x80" "bc") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
    }
    void valueForms() {
        QFETCH(QString, form);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        if (form == QLatin1String("amount"))
            actual = received::amountText(input);
        else if (form == QLatin1String("rate"))
            actual = received::rateText(input);
        else if (form == QLatin1String("date"))
            actual = received::dateText(input);
        else if (form == QLatin1String("sum"))
            actual = received::sumDecimals(input.split(QLatin1Char(' ')));
        else
            actual = received::cutToLength(input, 3);
        QCOMPARE(actual, expected);
    }

    void htmlEscape_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        // Escaping covers &, <, >, double quote and single quote. Accented letters pass through
        // unchanged.
        QTest::newRow("markup") << "<script>alert(1)</script>" << "&lt;script&gt;alert(1)&lt;/script&gt;";
        QTest::newRow("ampersand and quotes") << "A & B \"C\" 'D'" << "A &amp; B &quot;C&quot; &#39;D&#39;";
        QTest::newRow("accents kept") << QString::fromUtf8("SOCIETÀ") << QString::fromUtf8("SOCIETÀ");
        // A control character becomes U+FFFD, the Unicode replacement character, whose UTF-8 bytes
        // form the expected text.
        QTest::newRow("control character replaced") << QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") << QString::fromUtf8("a\xEF\xBF\xBD" "b");
    }
    void htmlEscape() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(html::escape(text), escaped);
    }

    // Without the flag, everything after "nome_file=" is the name, ampersands included. With the
    // flag, the name ends at "&n_invio=". Percent escapes are decoded, but "+" is not turned into
    // a blank.
    void nameFromQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("beforeId");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "nome_file=a.xml" << false << "a.xml";
        QTest::newRow("encoded blank") << "nome_file=Fattura%20A.xml" << false << "Fattura A.xml";
        QTest::newRow("ampersand kept") << "nome_file=x&y=1%20.xml" << false << "x&y=1 .xml";
        QTest::newRow("before the invoice id") << "nome_file=a&b.xml&n_invio=7" << true << "a&b.xml";
        QTest::newRow("no key") << "altro=1" << false << "";
        QTest::newRow("key not first") << "x=1&nome_file=b.xml" << false << "b.xml";
        QTest::newRow("plus stays a plus") << "nome_file=a+b.xml" << false << "a+b.xml";
    }
    void nameFromQuery() {
        QFETCH(QString, query);
        QFETCH(bool, beforeId);
        QFETCH(QString, name);
        QCOMPARE(exchange::nameFromQuery(query, beforeId), name);
    }

    void officialExamples_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<QList<QVariantMap>>("lines");
        // alpha holds the header columns that all four official examples share. Each row lists
        // only what differs.
        const QVariantMap alpha{{"indirizzo", "VIALE ROMA 543"}, {"cap", "07100"}, {"comune", "SASSARI"}, {"prov", "SS"},
                                {"nazione", "IT"}, {"p_iva", "01234567890"}, {"cod_fis", ""}, {"tipo_doc", "TD01"},
                                {"num_doc", "123"}, {"aliquota", "22"}, {"tipo_pag", "TP01"}, {"mod_pag", "MP01"},
                                {"n_rate", 1}, {"aliquota2", ""}, {"imponibile2", ""}, {"sc_tipo", ""}, {"scad2", ""}};
        // `values` is taken by copy, so each row gets its own map. Keys the row already has are
        // kept, and alpha only fills in the missing ones.
        auto with = [&](QVariantMap values) {
            for (auto it = alpha.begin(); it != alpha.end(); ++it)
                if (!values.contains(it.key()))
                    values.insert(it.key(), it.value());
            return values;
        };
        const QVariantMap oneLine{{"prog", 1}, {"descrizione", "DESCRIZIONE DELLA FORNITURA"}, {"quantita", "5,00"},
                                  {"prezzo_unit", "1,00"}, {"prezzo_tot", "5,00"}, {"aliquota", "22"}, {"um", ""},
                                  {"codice_val", ""}, {"sc_tipo", ""}};
        // The expected description is cut to 100 characters. officialExamples uses that exact
        // length to decide whether the page must report the cut.
        const QVariantMap longLine{{"prog", 1},
                                   {"descrizione", QStringLiteral("LA DESCRIZIONE DELLA FORNITURA PUO' SUPERARE I CENTO "
                                                                  "CARATTERI CHE RAPPRESENTAVANO IL PRECEDENTE LIMITE "
                                                                  "DIMENSIONALE.").left(100)},
                                   {"quantita", "5,00"}, {"prezzo_tot", "5,00"}};
        const QVariantMap secondLine{{"prog", 2}, {"descrizione", "FORNITURE VARIE PER UFFICIO"}, {"quantita", "10,00"},
                                     {"prezzo_unit", "2,00"}, {"prezzo_tot", "20,00"}, {"aliquota", "22"}};
        QTest::newRow("FPA01") << "IT01234567890_FPA01.xml"
                               << with({{"rag_soc", "ALPHA SRL"}, {"cod_destinatario", "AAAAAA"}, {"pec", ""},
                                        {"data_doc", "18/01/2017"}, {"tot_doc", "6,10"}, {"imponibile", "5,00"},
                                        {"imposta", "1,10"}, {"esig_iva", "I"}, {"scad1", "18/02/2017"},
                                        {"imp_scad1", "6,10"}})
                               << QList<QVariantMap>{oneLine};
        QTest::newRow("FPA02") << "IT01234567890_FPA02.xml"
                               << with({{"rag_soc", "ALPHA SRL"}, {"cod_destinatario", "AAAAAA"},
                                        {"data_doc", "18/01/2017"}, {"tot_doc", "30,50"}, {"imponibile", "25,00"},
                                        {"imposta", "5,50"}, {"esig_iva", "D"}, {"scad1", "30/03/2017"},
                                        {"imp_scad1", "30,50"}})
                               << QList<QVariantMap>{longLine, secondLine};
        QTest::newRow("FPR01") << "IT01234567890_FPR01.xml"
                               << with({{"rag_soc", "SOCIETA' ALPHA SRL"}, {"cod_destinatario", "ABC1234"}, {"pec", ""},
                                        {"data_doc", "18/12/2014"}, {"tot_doc", "6,10"}, {"imponibile", "5,00"},
                                        {"imposta", "1,10"}, {"esig_iva", "I"}, {"scad1", "30/01/2015"},
                                        {"imp_scad1", "6,10"}})
                               << QList<QVariantMap>{oneLine};
        QTest::newRow("FPR02") << "IT01234567890_FPR02.xml"
                               << with({{"rag_soc", "SOCIETA' ALPHA SRL"}, {"cod_destinatario", "0000000"},
                                        {"pec", "betagamma@pec.it"}, {"data_doc", "18/12/2014"}, {"tot_doc", "32,95"},
                                        {"imponibile", "27,00"}, {"imposta", "5,95"}, {"esig_iva", "D"},
                                        {"scad1", "30/01/2015"}, {"imp_scad1", "32,95"}})
                               << QList<QVariantMap>{longLine, secondLine};
    }
    void officialExamples() {
        QFETCH(QString, file);
        QFETCH(QVariantMap, header);
        QFETCH(QList<QVariantMap>, lines);
        drop(inbox(), file, example(file));
        const http::Reply reply = load(file);
        // The verdict text goes into the failure message, so a refused load shows why it was
        // refused.
        QVERIFY2(reply.status == 200, qPrintable(verdict(reply)));
        // The page tells what was loaded.
        QVERIFY(reply.body.contains(QStringLiteral("Caricato ") + file));
        QVERIFY(reply.body.contains(html::escape(header.value("rag_soc").toString())));
        // The total is shown on the page in the same comma form used for storage.
        QVERIFY(reply.body.contains(header.value("tot_doc").toString()));

        const QList<QVariantMap> stored = rows(QStringLiteral("SELECT * FROM test_car"));
        // A single-body example must give exactly one header row.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value("nome_file").toString(), file);
        for (auto it = header.begin(); it != header.end(); ++it)
            QVERIFY2(stored.first().value(it.key()).toString() == it.value().toString(),
                     qPrintable(it.key() + ": " + stored.first().value(it.key()).toString()));
        const QList<QVariantMap> storedLines =
            rows(QStringLiteral("SELECT * FROM dett_car WHERE prot_car = ? ORDER BY prog"), {stored.first().value("prot")});
        QCOMPARE(storedLines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            for (auto it = lines.at(i).begin(); it != lines.at(i).end(); ++it)
                QVERIFY2(storedLines.at(i).value(it.key()).toString() == it.value().toString(),
                         qPrintable(it.key() + ": " + storedLines.at(i).value(it.key()).toString()));
        // The supplier is new, so it joins the registry.
        const QList<QVariantMap> suppliers = rows(QStringLiteral("SELECT * FROM fornitori"));
        QCOMPARE(suppliers.size(), 1);
        // The supplier is registered with the VAT number taken from the file.
        QCOMPARE(suppliers.first().value("p_iva").toString(), QStringLiteral("01234567890"));
        QCOMPARE(suppliers.first().value("rag_soc").toString(), header.value("rag_soc").toString());
        QCOMPARE(suppliers.first().value("comune").toString(), QStringLiteral("SASSARI"));
        // A description longer than its column is stored cut, and the page says so.
        if (lines.first().value("descrizione").toString().size() == 100)
            QVERIFY(reply.body.contains(QStringLiteral("dett_car.descrizione tagliato a 100 caratteri")));
    }

    void signedCopyLoadsTheSameRows_data() {
        QTest::addColumn<bool>("base64");
        QTest::addColumn<QString>("name");
        // These rows cover DER and base64 under a .p7m name, and base64 under a plain .xml name.
        // The last one shows the envelope is recognised by its content, not by its extension.
        QTest::newRow("DER") << false << "IT01234567890_FPR02.xml.p7m";
        QTest::newRow("base64") << true << "IT01234567890_FPR02.xml.p7m";
        QTest::newRow("base64 under a plain name") << true << "IT01234567890_FPR02_firmata.xml";
    }
    void signedCopyLoadsTheSameRows() {
        QFETCH(bool, base64);
        QFETCH(QString, name);
        const QByteArray plain = example(QStringLiteral("IT01234567890_FPR02.xml"));
        // The plain file is loaded first. The signed copy, under another name, must then give rows
        // identical to it.
        loadOk(QStringLiteral("IT01234567890_FPR02.xml"), plain);
        if (QTest::currentTestFailed())
            return;
        // The signed copy is accepted as a second load because only the file name is compared
        // against earlier loads.
        drop(inbox(), name, sign(plain, base64));
        const http::Reply reply = load(name);
        QVERIFY2(reply.status == 200, qPrintable(verdict(reply)));
        QVERIFY(reply.body.contains(QStringLiteral("Firma digitale verificata")));
        QVERIFY(reply.body.contains(QStringLiteral("Fornitore di prova")));

        const QString columns = QStringLiteral("rag_soc, indirizzo, comune, cap, prov, nazione, p_iva, cod_fis, "
                                               "cod_destinatario, pec, data_doc, num_doc, tot_doc, tipo_doc, tipo_pag, "
                                               "mod_pag, n_rate, scad1, imp_scad1, imponibile, imposta, aliquota, esig_iva");
        // The compared columns leave out prot and nome_file, which necessarily differ between the
        // two loads.
        const QList<QVariantMap> headers = rows(QStringLiteral("SELECT %1 FROM test_car ORDER BY prot").arg(columns));
        QCOMPARE(headers.size(), 2);
        // Comparing the QVariantMaps as whole maps checks both the keys and the values of every
        // column.
        QCOMPARE(headers.at(1), headers.at(0));
        const QString lineColumns = QStringLiteral("prog, codice_tipo, codice_val, descrizione, quantita, um, prezzo_unit, "
                                                   "sc_tipo, sc_perc, sc_importo, prezzo_tot, aliquota, natura");
        // The second load's header is taken to be the first prot + 1. This holds when the two
        // loads get consecutive prot values.
        const int first = rows(QStringLiteral("SELECT prot FROM test_car ORDER BY prot")).at(0).value("prot").toInt();
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dett_car WHERE prot_car = ? ORDER BY prog").arg(lineColumns), {first + 1}),
                 rows(QStringLiteral("SELECT %1 FROM dett_car WHERE prot_car = ? ORDER BY prog").arg(lineColumns), {first}));
        // The same supplier is not added twice.
        QCOMPARE(count(QStringLiteral("fornitori")), 1);
    }

    // A signature that no longer matches its content is reported; the content is
    // still what the supplier sent, so it is loaded.
    void signatureThatDoesNotVerify() {
        QByteArray envelope = sign(example(QStringLiteral("IT01234567890_FPR01.xml")), false);
        // The search finds text from the example inside the DER envelope. This works because
        // signing used -nodetach and -binary.
        const qsizetype at = envelope.indexOf("DITTA BETA");
        QVERIFY(at > 0);
        // Changing one byte inside that text alters the signed content. The XML still parses, but
        // the signature no longer matches.
        envelope[at + 9] = 'X';
        drop(inbox(), QStringLiteral("manomesso.xml.p7m"), envelope);
        const http::Reply reply = load(QStringLiteral("manomesso.xml.p7m"));
        QVERIFY2(reply.status == 200, qPrintable(verdict(reply)));
        QVERIFY(reply.body.contains(QStringLiteral("firma digitale NON verificata")));
        // The changed content is still loaded, giving one header row.
        QCOMPARE(count(QStringLiteral("test_car")), 1);
    }

    void secondLoadRefused() {
        loadOk(QStringLiteral("IT01234567890_FPA01.xml"), example(QStringLiteral("IT01234567890_FPA01.xml")));
        if (QTest::currentTestFailed())
            return;
        const QStringList before = tableState();
        const http::Reply again = load(QStringLiteral("IT01234567890_FPA01.xml"));
        // A name already loaded is refused with 409 before anything is written, and the table
        // state is checked to confirm that.
        QCOMPARE(again.status, 409);
        QVERIFY(again.body.contains(QStringLiteral("Attenzione... File gia Caricato")));
        QCOMPARE(tableState(), before);
        // A name differing only in letter case is another file.
        loadOk(QStringLiteral("it01234567890_fpa01.xml"), example(QStringLiteral("IT01234567890_FPA01.xml")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(count(QStringLiteral("test_car")), 2);
    }

    void hostileFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The size column has three meanings. -1 writes no file at all, which the name-only rows
        // need. 0 writes the bytes as given. A positive value also stretches the file to that
        // size.
        QTest::addColumn<qint64>("size"); // > 0: the file is stretched to this size
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QString notFatturaPA = QStringLiteral("non è un file FatturaPA leggibile");
        QTest::newRow("not XML") << "testo.xml" << QByteArray("questa non è una fattura\n") << qint64(0) << 422
                                 << notFatturaPA;
        QTest::newRow("empty file") << "vuoto.xml" << QByteArray() << qint64(0) << 422 << notFatturaPA;
        // Each entity repeats the previous one ten times, so &e; stands for 100000 characters and
        // the header holds four of them. The row expects the file to be refused rather than
        // expanded.
        QTest::newRow("entity bomb")
            << "bomba.xml"
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE p:FatturaElettronica [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>\n"
                          "<p:FatturaElettronica xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\" "
                          "versione=\"FPR12\"><FatturaElettronicaHeader>&e;&e;&e;&e;</FatturaElettronicaHeader>"
                          "</p:FatturaElettronica>")
            << qint64(0) << 422 << notFatturaPA;
        QByteArray external = example(QStringLiteral("IT01234567890_FPR01.xml"));
        // An external entity pointing at a system file replaces the supplier name. The check for
        // "root:" in hostileFiles confirms that file's text never reaches the page.
        external.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE x [<!ENTITY segreto SYSTEM "
                         "\"file:///etc/passwd\">]>");
        external.replace("SOCIETA' ALPHA SRL", "&segreto;");
        QTest::newRow("external entity") << "esterna.xml" << external << qint64(0) << 422 << notFatturaPA;
        // Cutting after 1500 bytes leaves XML that is not well-formed.
        QTest::newRow("truncated") << "troncato.xml" << example(QStringLiteral("IT01234567890_FPR01.xml")).left(1500)
                                   << qint64(0) << 422 << notFatturaPA;
        QTest::newRow("wrong root") << "radice.xml"
                                    << QByteArray("<?xml version=\"1.0\"?><Ordine xmlns=\"urn:altro\"><Riga/></Ordine>")
                                    << qint64(0) << 422 << notFatturaPA;
        // The explicit length 27 is needed because the bytes contain a zero byte, which the const
        // char* constructor would treat as the end.
        QTest::newRow("p7m of garbage") << "rumore.xml.p7m" << QByteArray("\x30\x82\x01\x00garbage-garbage-garbage", 27)
                                        << qint64(0) << 422 << "busta di firma illeggibile";
        QTest::newRow("p7m of text") << "testo.xml.p7m" << QByteArray("non è una busta firmata") << qint64(0) << 422
                                     << "busta di firma illeggibile";
        // The file is stretched to 21 MiB and must be refused with 413 before it is parsed.
        QTest::newRow("over the size limit") << "enorme.xml" << QByteArray("<?xml version=\"1.0\"?>")
                                             << qint64(21 * 1024 * 1024) << 413 << "File troppo grande";
        // A name with a path is refused with 400, even though it points at a real file that
        // hostileFiles places in the inbox.
        QTest::newRow("name with a path") << "../ricevute/IT01234567890_FPR01.xml" << QByteArray() << qint64(-1) << 400
                                          << "contiene un percorso";
        // load passes this name unencoded, so the service must decode %2F and still refuse the
        // path.
        QTest::newRow("encoded path") << "..%2Fetc%2Fpasswd" << QByteArray() << qint64(-1) << 400 << "contiene un percorso";
        QTest::newRow("not in the inbox") << "assente.xml" << QByteArray() << qint64(-1) << 404 << "File non trovato";
        QTest::newRow("no name") << "" << QByteArray() << qint64(-1) << 400 << "Nome del file mancante";
        // 41 characters is one more than these rows treat as the column length, so the name is
        // refused before any file lookup.
        QTest::newRow("name longer than the column") << QString(41, QLatin1Char('a')) << QByteArray() << qint64(-1) << 400
                                                     << "troppo lungo";
    }
    void hostileFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(int, status);
        QFETCH(QString, says);
        // Loading one file first makes the tables non-empty, so the before-and-after checksum
        // comparison can detect a change to existing rows.
        loadOk(QStringLiteral("IT01234567890_FPA01.xml"), example(QStringLiteral("IT01234567890_FPA01.xml")));
        if (QTest::currentTestFailed())
            return;
        // A valid file is placed in the inbox so that the path row names a file that really
        // exists.
        drop(inbox(), QStringLiteral("IT01234567890_FPR01.xml"), example(QStringLiteral("IT01234567890_FPR01.xml")));
        if (size >= 0) {
            drop(inbox(), name, bytes);
            if (size > 0)
                QVERIFY(QFile::resize(QDir(inbox()).filePath(name), size));
        }
        const QStringList before = tableState();
        const http::Reply reply = load(name);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.body.contains(says), qPrintable(verdict(reply)));
        // Even on an error, the reply is a full Italian-language HTML page, not a bare status.
        QVERIFY(reply.body.contains(QStringLiteral("lang=\"it\"")));
        QCOMPARE(tableState(), before);
        QVERIFY(!reply.body.contains(QStringLiteral("root:")));
    }

    // One file with two bodies gives two header rows. They share the file name and the supplier
    // fields, and each has its own document values.
    void bodiesSummariesAndCuts() {
        loadOk(QStringLiteral("due_documenti.xml"), twoBodies());
        if (QTest::currentTestFailed())
            return;
        const QList<QVariantMap> headers = rows(QStringLiteral("SELECT * FROM test_car ORDER BY prot"));
        QCOMPARE(headers.size(), 2);
        const QVariantMap& first = headers.at(0);
        const QVariantMap& second = headers.at(1);
        for (const QVariantMap& h : headers) {
            QCOMPARE(h.value("nome_file").toString(), QStringLiteral("due_documenti.xml"));
            QCOMPARE(h.value("rag_soc").toString(), QStringLiteral("MARIO ROSSI"));
            QCOMPARE(h.value("indirizzo").toString(), QStringLiteral("VIA DEI MILLE, 12/B"));
            // The expected value is the town name cut to 50 characters, which here ends in a
            // blank.
            QCOMPARE(h.value("comune").toString(), QStringLiteral("SAN GIOVANNI IN PERSICETO DI SOPRA E DI SOTTO CON "));
            QCOMPARE(h.value("cod_fis").toString(), QStringLiteral("RSSMRA80A01H501U"));
            QCOMPARE(h.value("pec").toString(), QStringLiteral("noi@pec.example.it"));
        }
        // These expectations show that num_doc is cut to 10 characters. The second VAT summary
        // goes into the columns ending in 2. Only the first four of the five instalments are
        // stored, the last in scad4 and imp_scad4.
        const QVariantMap expectedFirst{
            {"num_doc", "FT/2024/00"}, {"tot_doc", "1234,50"}, {"sc_tipo", "SC"}, {"sc_perc", "10"},
            {"sc_importo", "12,50"}, {"aliquota", "22"}, {"imponibile", "100,00"}, {"imposta", "22,00"},
            {"esig_iva", "I"}, {"spese", "1,00"}, {"arrot", "-0,01"}, {"aliquota2", "0"}, {"natura2", "N2.2"},
            {"imponibile2", "30,00"}, {"imposta2", "0,00"}, {"normativa2", "Art. 8 DPR 633/72"}, {"tipo_pag", "TP01"},
            {"mod_pag", "MP05"}, {"n_rate", 5}, {"scad1", "30/04/2024"}, {"imp_scad1", "200,00"},
            {"scad4", "31/07/2024"}, {"imp_scad4", "200,00"}, {"data_doc", "05/03/2024"}, {"tipo_doc", "TD01"}};
        for (auto it = expectedFirst.begin(); it != expectedFirst.end(); ++it)
            QVERIFY2(first.value(it.key()).toString() == it.value().toString(),
                     qPrintable(it.key() + ": " + first.value(it.key()).toString()));
        // Without a document total, taxable plus VAT of its summaries.
        QCOMPARE(second.value("tot_doc").toString(), QStringLiteral("12,20"));
        // With no payment data, the second body stores 0 instalments and an empty payment type.
        QCOMPARE(second.value("tipo_doc").toString(), QStringLiteral("TD04"));
        QCOMPARE(second.value("n_rate").toInt(), 0);
        QCOMPARE(second.value("tipo_pag").toString(), QString());

        const QList<QVariantMap> lines =
            rows(QStringLiteral("SELECT * FROM dett_car WHERE prot_car = ? ORDER BY prog"), {first.value("prot")});
        QCOMPARE(lines.size(), 2);
        // The expected values show that the unit price keeps its five significant decimals and
        // that sc_perc takes the rate form, 5,5. sc_importo stays empty when the file gives no
        // amount.
        const QVariantMap expectedLine{{"prog", 1},          {"codice_tipo", "EAN"},     {"codice_val", "8001234567890"},
                                       {"descrizione", "VITI & BULLONI"}, {"quantita", "2,50"}, {"um", "PZ"},
                                       {"prezzo_unit", "1,23456"}, {"sc_tipo", "SC"},  {"sc_perc", "5,5"},
                                       {"sc_importo", ""},   {"prezzo_tot", "2,92"}, {"aliquota", "22"},
                                       {"tipo_cessione", "AB"}, {"ritenuta", "SI"}, {"rif_amm", "RIF-AMM-1"}};
        for (auto it = expectedLine.begin(); it != expectedLine.end(); ++it)
            QVERIFY2(lines.at(0).value(it.key()).toString() == it.value().toString(),
                     qPrintable(it.key() + ": " + lines.at(0).value(it.key()).toString()));
        // prog is taken from the file, not renumbered, so the second line keeps 7.
        QCOMPARE(lines.at(1).value("prog").toInt(), 7);
        QCOMPARE(lines.at(1).value("natura").toString(), QStringLiteral("N2.2"));
        QCOMPARE(rows(QStringLiteral("SELECT prog FROM dett_car WHERE prot_car = ?"), {second.value("prot")}).size(), 1);

        const QList<QVariantMap> suppliers = rows(QStringLiteral("SELECT * FROM fornitori"));
        // Both bodies share a single registered supplier.
        QCOMPARE(suppliers.size(), 1);
        QCOMPARE(suppliers.first().value("rag_soc").toString(), QStringLiteral("MARIO ROSSI"));
        QCOMPARE(suppliers.first().value("p_iva").toString(), QStringLiteral("12345678901"));

        // The page lists every cut and what was left out.
        const http::Reply page = load(QStringLiteral("due_documenti.xml"));
        // Loading the same name again is refused with 409 and adds no header.
        QCOMPARE(page.status, 409);
        QCOMPARE(count(QStringLiteral("test_car")), 2);
    }

    // The same fixture is loaded under another name on a clean database, so the page lists each
    // cut, the summary that was left out and the instalments beyond the fourth. The description is
    // shown HTML-escaped.
    void bodiesPage() {
        drop(inbox(), QStringLiteral("due.xml"), twoBodies());
        const http::Reply reply = load(QStringLiteral("due.xml"));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.contains(QStringLiteral("2 fatture")));
        QVERIFY(reply.body.contains(QStringLiteral("Fattura 1: test_car.num_doc tagliato a 10 caratteri")));
        QVERIFY(reply.body.contains(QStringLiteral("Fattura 2: test_car.comune tagliato a 50 caratteri")));
        QVERIFY(reply.body.contains(QStringLiteral("riepilogo IVA 3 (aliquota 5,5, imponibile 10,00, imposta 0,55) non memorizzato")));
        QVERIFY(reply.body.contains(QStringLiteral("5 rate, memorizzate le prime quattro")));
        QVERIFY(reply.body.contains(QStringLiteral("VITI &amp; BULLONI")));
        QVERIFY(reply.body.contains(QStringLiteral("aggiunto ai fornitori")));
    }

    void supplierAlreadyKnown() {
        // The supplier is matched by VAT number. The existing row is kept with its own name and no
        // second row is added.
        testdb::exec(kDb, QStringLiteral("INSERT INTO fornitori (rag_soc, p_iva) VALUES ('ALFA GIA NOTA', '01234567890')"));
        loadOk(QStringLiteral("IT01234567890_FPR01.xml"), example(QStringLiteral("IT01234567890_FPR01.xml")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(count(QStringLiteral("fornitori")), 1);
        QCOMPARE(rows(QStringLiteral("SELECT rag_soc FROM fornitori")).first().value("rag_soc").toString(),
                 QStringLiteral("ALFA GIA NOTA"));
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("supplier");
        const QByteArray plain = example(QStringLiteral("IT01234567890_FPR01.xml"));
        QByteArray latin1 = plain;
        // Each encoding row replaces the declared encoding and writes the supplier name with bytes
        // of that encoding. The expected Unicode name shows how the stored text must read back.
        latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
        latin1.replace("SOCIETA' ALPHA SRL", "SOCIET\xC0 ALPHA SRL");
        QByteArray windows = plain;
        windows.replace("encoding=\"UTF-8\"", "encoding=\"windows-1252\"");
        windows.replace("SOCIETA' ALPHA SRL", "SOCIET\xC0 ALPHA \x93SRL\x94");
        // The byte-order mark is placed in front of the XML declaration, and the name uses the
        // UTF-8 bytes for the accented letter.
        QByteArray bom = "\xEF\xBB\xBF" + plain;
        bom.replace("SOCIETA' ALPHA SRL", "SOCIET\xC3\x80 ALPHA SRL");
        QByteArray unprefixed = plain;
        // The root loses its prefix and declares the namespace as the default instead. The
        // replaced text must match the example's root exactly, including its line break.
        unprefixed.replace("<p:FatturaElettronica versione=\"FPR12\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" \n"
                           "xmlns:p=",
                           "<FatturaElettronica versione=\"FPR12\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" \nxmlns=");
        unprefixed.replace("</p:FatturaElettronica>", "</FatturaElettronica>");
        QTest::newRow("ISO-8859-1") << latin1 << QString::fromUtf8("SOCIETÀ ALPHA SRL");
        QTest::newRow("windows-1252") << windows << QString::fromUtf8("SOCIETÀ ALPHA “SRL”");
        QTest::newRow("UTF-8 with byte-order mark") << bom << QString::fromUtf8("SOCIETÀ ALPHA SRL");
        QTest::newRow("root without prefix") << unprefixed << QStringLiteral("SOCIETA' ALPHA SRL");
    }
    void encodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, supplier);
        loadOk(QStringLiteral("codifica.xml"), bytes);
        if (QTest::currentTestFailed())
            return;
        // The stored rag_soc must be the Unicode form of the name, whatever the file's encoding.
        QCOMPARE(rows(QStringLiteral("SELECT rag_soc FROM test_car")).first().value("rag_soc").toString(), supplier);
    }

    void homePage() {
        drop(inbox(), QStringLiteral("da caricare.xml"), example(QStringLiteral("IT01234567890_FPR01.xml")));
        const http::Reply reply = http::get(base + QStringLiteral("/"));
        QCOMPARE(reply.status, 200);
        // The home page lists inbox files as links to the loading page, with the blank in the name
        // percent-encoded.
        QVERIFY(reply.body.contains(QStringLiteral("read_xml.php?nome_file=da%20caricare.xml")));
    }

    // Opening the page checks and shows; only the button's post sends.
    void sendingSuccess() {
        const QString name = QStringLiteral("IT01234567890_FPA01.xml");
        const QByteArray bytes = example(name);
        // Files to send are placed in the company folder itself, not in the inbox.
        drop(company.path(), name, bytes);
        const int id = invoice(name);
        const http::Reply page = http::get(sendingAddress(name, id, true));
        QVERIFY2(page.status == 200, qPrintable(verdict(page)));
        // The GET shows the schema check and the SDI checks.
        QVERIFY(page.body.contains(QStringLiteral("Controllo dello schema FatturaPA 1.2.2: superato")));
        QVERIFY(page.body.contains(QStringLiteral("Controlli SDI: nessun rilievo")));
        for (const char* shown : {"ALPHA SRL", "AMMINISTRAZIONE BETA", "DESCRIZIONE DELLA FORNITURA", "Riepilogo IVA",
                                  "MP01 Contanti", "18/02/2017", "6,10"})
            QVERIFY2(page.body.contains(QString::fromUtf8(shown)), shown);
        QVERIFY(page.body.contains(QStringLiteral("<form method=\"post\"")));
        // The form carries the SHA-256 of the checked file. The POST must send it back, which is
        // how a later change to the file is caught.
        QCOMPARE(digestIn(page.body), sha256(bytes));
        // Opening the page sends nothing: no file is placed and no invii row is written.
        QVERIFY(!QFile::exists(QDir(outbox()).filePath(name)));
        QCOMPARE(count(QStringLiteral("invii")), 0);

        // The POST carries an origin equal to the service's own address, which the service
        // accepts.
        const http::Reply sent = sendForm(name, id, digestIn(page.body), true, base.toLatin1());
        QVERIFY2(sent.status == 200, qPrintable(verdict(sent)));
        QVERIFY(sent.body.contains(QStringLiteral("Ricordarsi di spuntare \"Inviata\"")));
        QFile placed(QDir(outbox()).filePath(name));
        QVERIFY(placed.open(QIODevice::ReadOnly));
        // The placed copy must be byte-for-byte the checked file.
        QCOMPARE(placed.readAll(), bytes);
        const QList<QVariantMap> record = rows(QStringLiteral("SELECT * FROM invii"));
        QCOMPARE(record.size(), 1);
        QCOMPARE(record.first().value("id_invio").toInt(), id);
        QCOMPARE(record.first().value("nome_file").toString(), name);
        QCOMPARE(record.first().value("impronta").toString(), sha256(bytes));
        QVERIFY(record.first().value("inviato_il").toDateTime().isValid());
        // Hidden files are counted too, so exactly one entry means the outbox holds only the sent
        // file.
        QCOMPARE(QDir(outbox()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The sent flag stays the user's to tick.
        QCOMPARE(testdb::scalar(kDb, QStringLiteral("SELECT inviata FROM testata WHERE id_invio = ?"), {id}).toInt(), 0);

        // A second send of the same file is refused, and the page no longer offers it.
        const http::Reply again = sendForm(name, id, digestIn(page.body), true);
        // A second POST with the same fingerprint and no origin is refused with 409 because invii
        // already holds the send.
        QCOMPARE(again.status, 409);
        QVERIFY(again.body.contains(QStringLiteral("Già inviato il")));
        const http::Reply reopened = http::get(sendingAddress(name, id, true));
        QVERIFY(reopened.body.contains(QStringLiteral("Già inviato il")));
        // Once sent, the page no longer offers a form.
        QVERIFY(!reopened.body.contains(QStringLiteral("<form")));
        QCOMPARE(count(QStringLiteral("invii")), 1);
    }

    void sendingRefusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("pa");
        // When headerName is set, testata names a different file from the one requested, which is
        // what the "not the invoice's file" row needs.
        QTest::addColumn<QString>("headerName"); // what testata names; empty: the file itself
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QByteArray badRate = example(QStringLiteral("IT01234567890_FPA01.xml"));
        // The replacement is anchored on the closing DettaglioLinee tag, so only the line's rate
        // loses its two decimals, which the schema rejects.
        badRate.replace("<AliquotaIVA>22.00</AliquotaIVA>\n      </DettaglioLinee>",
                        "<AliquotaIVA>22</AliquotaIVA>\n      </DettaglioLinee>");
        QTest::newRow("schema error") << "IT01234567890_FPA01.xml" << badRate << true << "" << 409
                                      << "Controllo dello schema FatturaPA 1.2.2: 1 errore.";
        // The official example with the one element the schema refuses taken out.
        QByteArray taxable = example(QStringLiteral("IT01234567890_FPR02.xml"));
        taxable.replace("<ContattiTrasmittente/>", "");
        // The expected text spans the end of the schema paragraph and the start of the next one.
        // It checks both that the schema check passed and that exactly one SDI finding is
        // reported.
        QTest::newRow("SDI check: taxable not the lines' sum")
            << "IT01234567890_FPR02.xml" << taxable << false << "" << 409 << "superato.</p>\n<p class=\"esito ko\">Controlli SDI: 1 rilievo.";
        QTest::newRow("private file on the P.A. page")
            << "IT01234567890_FPR01.xml" << example(QStringLiteral("IT01234567890_FPR01.xml")) << true << "" << 409
            << "la pagina P.A. invia solo file FPA12";
        QTest::newRow("not the invoice's file")
            << "IT01234567890_FPR01.xml" << example(QStringLiteral("IT01234567890_FPR01.xml")) << false
            << "IT01234567890_00002.xml" << 409 << "non è quello della fattura";
        QTest::newRow("not a FatturaPA file") << "IT01234567890_00009.xml" << QByteArray("<a/>") << false << "" << 409
                                              << "Il file non si legge come FatturaPA";
        // Empty bytes mean nothing is written, so the file really is missing and both the GET and
        // the POST answer 404.
        QTest::newRow("file missing") << "IT01234567890_00003.xml" << QByteArray() << false << "" << 404
                                      << "File non trovato";
    }
    void sendingRefusals() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pa);
        QFETCH(QString, headerName);
        QFETCH(int, status);
        QFETCH(QString, says);
        if (!bytes.isEmpty())
            drop(company.path(), file, bytes);
        const int id = invoice(headerName.isEmpty() ? file : headerName);
        const http::Reply page = http::get(sendingAddress(file, id, pa));
        QCOMPARE(page.status, status);
        QVERIFY2(page.body.contains(says), qPrintable(verdict(page)));
        QVERIFY(!page.body.contains(QStringLiteral("<form")));
        // A post made anyway, with the right fingerprint, sends nothing either.
        const http::Reply sent = sendForm(file, id, sha256(bytes), pa);
        QCOMPARE(sent.status, status);
        // The outbox may not exist at all. Either way it must hold no file, hidden ones included.
        QVERIFY(!QDir(outbox()).exists() || QDir(outbox()).isEmpty(QDir::Files | QDir::Hidden));
        QCOMPARE(count(QStringLiteral("invii")), 0);
    }

    void sendingGuards() {
        const QString name = QStringLiteral("IT01234567890_FPA01.xml");
        drop(company.path(), name, example(name));
        const int id = invoice(name);
        // The digest comes from a real GET, so the only changes below are the origin and, later,
        // the file's content.
        const QString digest = digestIn(http::get(sendingAddress(name, id, true)).body);
        QVERIFY(!digest.isEmpty());
        // Another site's page cannot make the browser send.
        const http::Reply foreign = sendForm(name, id, digest, true, "http://esempio.invalid");
        // A POST whose origin is another site is refused with 403 before the file is checked.
        QCOMPARE(foreign.status, 403);
        // A file changed after the check is not sent.
        QByteArray changed = example(name);
        changed.replace("VIALE ROMA 543", "VIALE ROMA 545");
        // The changed file replaces the checked one after the digest was read. The POST carries
        // the old digest and must be refused with 409 without placing anything.
        drop(company.path(), name, changed);
        const http::Reply stale = sendForm(name, id, digest, true);
        QCOMPARE(stale.status, 409);
        QVERIFY(stale.body.contains(QStringLiteral("è cambiato dopo il controllo")));
        QVERIFY(!QDir(outbox()).exists() || QDir(outbox()).isEmpty(QDir::Files | QDir::Hidden));
        QCOMPARE(count(QStringLiteral("invii")), 0);
    }

    void settingsFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("drop");
        // The ip.ini lines read as server, database and register code, then an optional service
        // address, then an optional drop folder. A missing or empty fourth line gives the default
        // address.
        QTest::newRow("three lines: the default address") << QByteArray("srv\ndb\nA\n") << "http://localhost" << "";
        QTest::newRow("address on line 4") << QByteArray("srv\ndb\nA\nhttp://localhost:8580\n") << "http://localhost:8580" << "";
        // Blanks around the address, the final slash and a CRLF line end are all removed.
        QTest::newRow("trailing separator and blanks dropped") << QByteArray("srv\ndb\nA\n  http://127.0.0.1:9000/ \r\n")
                                                                << "http://127.0.0.1:9000" << "";
        QTest::newRow("empty line 4, drop folder on line 5") << QByteArray("srv\ndb\nA\n\n/srv/pec/uscita\n")
                                                              << "http://localhost" << "/srv/pec/uscita";
    }
    void settingsFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QFETCH(QString, drop);
        const QString path = work.filePath(QStringLiteral("ip.ini"));
        // The QFETCH local named drop hides the member function, so the call goes through this->.
        this->drop(work.path(), QStringLiteral("ip.ini"), content);
        const std::optional<ConnectionSettings> settings = readConnectionSettings(path);
        QVERIFY(settings);
        QCOMPARE(settings->registerCode, QStringLiteral("A"));
        QCOMPARE(settings->serviceAddress, address);
        QCOMPARE(settings->dropFolder, drop);
        // ServiceSettings::from takes the server, database and drop folder from the file's first,
        // second and fifth lines.
        const exchange::ServiceSettings service = exchange::ServiceSettings::from(*settings);
        QCOMPARE(service.server, QStringLiteral("srv"));
        QCOMPARE(service.database, QStringLiteral("db"));
        QCOMPARE(service.dropFolder, drop);
    }

    // The service program reads ip.ini of its folder, answers on line 4's
    // address and ends with the process it watches.
    void serviceProgram() {
        // Listening on port 0 and then closing gives a free port number that the program can bind
        // through its ip.ini.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // The program reads ip.ini from its working directory, so this folder is both where the
        // file lives and where the program starts.
        QTemporaryDir folder;
        this->drop(folder.path(), QStringLiteral("ip.ini"),
                   QStringLiteral("127.0.0.1\n%1\nA\nhttp://127.0.0.1:%2\n").arg(kDb).arg(port).toUtf8());
        QProcess watched;
        // The program is told to exit when this long-running process ends. The sleep keeps it
        // alive until the test kills it.
        watched.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(watched.waitForStarted());
        QProcess program;
        program.setWorkingDirectory(folder.path());
        // EXCHANGE_PROGRAM is the path of the built service program. --stop-with passes it the
        // process id to watch.
        program.start(QStringLiteral(EXCHANGE_PROGRAM), {QStringLiteral("--stop-with"), QString::number(watched.processId())});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        // Output from both streams is collected for up to 30 seconds until the program reports
        // that it is listening. If it never does, the collected output becomes the failure
        // message.
        QTRY_VERIFY2_WITH_TIMEOUT((said += program.readAllStandardOutput() + program.readAllStandardError()).contains("in ascolto"),
                                  said.constData(), 30000);
        // The program uses the same database, whose azienda row points at the company folder, so
        // it reads the same inbox as the in-process service.
        drop(inbox(), QStringLiteral("IT01234567890_FPR01.xml"), example(QStringLiteral("IT01234567890_FPR01.xml")));
        const http::Reply reply =
            http::get(QStringLiteral("http://127.0.0.1:%1/Fatt_Acq/read_xml.php?nome_file=IT01234567890_FPR01.xml").arg(port));
        QVERIFY2(reply.status == 200, qPrintable(verdict(reply)));
        QCOMPARE(count(QStringLiteral("test_car")), 1);
        // Killing the watched process must make the program finish within 30 seconds, normally and
        // with exit code 0.
        watched.kill();
        QVERIFY(watched.waitForFinished());
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A drop folder given in the settings takes the files instead of "inviate";
    // a file of the same name already there is never replaced.
    void dropFolder() {
        // The local named drop hides the member function, so the calls below use this->drop.
        QTemporaryDir drop;
        exchange::ServiceSettings settings;
        settings.database = kDb;
        settings.dropFolder = drop.path();
        // A second service on its own port shares the database but is given the drop folder.
        exchange::ExchangeService other(settings);
        const quint16 port = other.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port);
        const QString otherBase = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const QString name = QStringLiteral("IT01234567890_FPA01.xml");
        this->drop(company.path(), name, example(name));
        // A file of the same name already in the drop folder must make the send fail with 500,
        // write no invii row and leave that file unchanged.
        this->drop(drop.path(), name, QByteArray("altro"));
        const int id = invoice(name);
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("nome_file"), name);
        form.addQueryItem(QStringLiteral("n_invio"), QString::number(id));
        // The POST is sent without first opening the page. The fingerprint of the company copy is
        // enough for the send to go ahead.
        form.addQueryItem(QStringLiteral("impronta"), sha256(example(name)));
        const http::Reply refused = http::post(otherBase + QStringLiteral("/Fatt_Ven/mail_sdi_pa.php"), form);
        QCOMPARE(refused.status, 500);
        QVERIFY(refused.body.contains(QStringLiteral("esiste già un file")));
        QCOMPARE(count(QStringLiteral("invii")), 0);
        // Once the existing file is removed, the same POST succeeds and places the file in the
        // drop folder.
        QVERIFY(QFile::remove(QDir(drop.path()).filePath(name)));
        const http::Reply sent = http::post(otherBase + QStringLiteral("/Fatt_Ven/mail_sdi_pa.php"), form);
        QCOMPARE(sent.status, 200);
        QVERIFY(QFile::exists(QDir(drop.path()).filePath(name)));
        // With a drop folder set, the "inviate" outbox is never created.
        QVERIFY(!QDir(outbox()).exists());
    }
};

// QTEST_GUILESS_MAIN provides a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestExchange)
#include "test_exchange.moc"
