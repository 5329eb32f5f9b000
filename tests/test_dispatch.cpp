// Sending: the addresses handed to the browser, the refusals, and the list the
// batch gives back.
#include "data/diz.h"
#include "invoices/gui/dispatch.h"
#include "invoices/gui/elenco_fatt.h"
#include "platform/core/errors.h"
#include "support/fixtures.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QPushButton>
#include <QWidget>
#include <QtTest>

namespace {
// Name of the database used by each test here: init recreates it before every test and
// cleanupTestCase drops it at the end.
const QString kDb = QStringLiteral("t_dispatch");
// Expected addresses append the file name unencoded, then "&n_invio=" and the invoice id, e.g.
// kPrivate + "F2.xml&n_invio=2".
const QString kPrivate = QStringLiteral("http://localhost/Fatt_Ven/mail_sdi.php?nome_file=");
const QString kPublic = QStringLiteral("http://localhost/Fatt_Ven/mail_sdi_pa.php?nome_file=");
const QString kConfirmOne = QStringLiteral("Confermi invio a SDI ?");
const QString kConfirmAll = QStringLiteral("Confermi invio Fatture al SDI: ?");
// Query that Testata must hold after the batch sending is confirmed.
const QString kAllHeaders = QStringLiteral("select * from testata");

// One invoice row: id is id_invio, name the file name, sent the sent flag; a default QVariant
// stands for NULL, as the data rows use it.
struct Header {
    int id;
    QVariant name;
    QVariant sent;
};
using Headers = QList<Header>;
} // namespace

// Registers Headers so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Headers)

class TestDispatch : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    // Records the questions, messages and errors shown, and hands out the queued answers.
    std::unique_ptr<RecordingDialogs> boxes;
    // Records each URL passed on to be opened, in place of a real browser.
    std::unique_ptr<RecordingUrlOpener> browser;
    QWidget owner;

    // Stored in the order given, which need not be the order of the ids; each one
    // an invoice the exchange system accepts.
    void store(const Headers& headers, const QString& recipient = QStringLiteral("ABC1234")) {
        // Testata is refreshed after the inserts so that it sees the new rows.
        for (const Header& h : headers)
            fixtures::storeSendableInvoice(kDb, h.id, h.name, h.sent, recipient);
        diz->Testata.refresh();
    }
    // The message of what stopped the call; empty when nothing did.
    template <typename Call> QString stopOf(Call call) {
        // Only AppError is caught; any other exception propagates and fails the test.
        try {
            call();
        } catch (const AppError& error) {
            return error.message();
        }
        return QString();
    }

private Q_SLOTS:
    void init() {
        // Destroys the previous TDiz before the database is recreated under it.
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        fixtures::storeCompany(kDb);
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        boxes = std::make_unique<RecordingDialogs>();
        browser = std::make_unique<RecordingUrlOpener>();
    }
    // diz is kept here; init replaces it and cleanupTestCase releases it before the drop.
    void cleanup() {
        browser.reset();
        boxes.reset();
    }
    void cleanupTestCase() {
        diz.reset();
        testdb::dropDatabase(kDb);
    }

    void sendsTheCurrentInvoice_data() {
        QTest::addColumn<bool>("publicAdministration");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("sent");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("stops"); // refused with a message naming the invoice

        // File name of invoice 42, the current row in every case; the expected addresses end in
        // "&n_invio=42".
        const QString file = QStringLiteral("IT01234567890_P0042.xml");
        const QVariant unsent = 0;
        QTest::newRow("Invio a SDI") << false << QVariant(file) << unsent << true
                                     << QStringList{kPrivate + file + "&n_invio=42"}
                                     << QStringList{kConfirmOne} << QStringList{} << false;
        QTest::newRow("Invio P.A.") << true << QVariant(file) << unsent << true
                                    << QStringList{kPublic + file + "&n_invio=42"}
                                    << QStringList{kConfirmOne} << QStringList{} << false;
        // The blank and the ampersand are passed into the address exactly as stored.
        QTest::newRow("name with blank and ampersand unchanged")
            << false << QVariant("a b&c.xml") << unsent << true
            << QStringList{kPrivate + "a b&c.xml&n_invio=42"} << QStringList{kConfirmOne}
            << QStringList{} << false;
        QTest::newRow("NULL sent flag counts as not sent")
            << true << QVariant(file) << QVariant() << true
            << QStringList{kPublic + file + "&n_invio=42"} << QStringList{kConfirmOne}
            << QStringList{} << false;
        // An invoice already sent only gets the message, with no question and no stop, whichever
        // page was asked for.
        QTest::newRow("sent, private page")
            << false << QVariant(file) << QVariant(1) << true << QStringList{} << QStringList{}
            << QStringList{"Fattura gia inviata"} << false;
        QTest::newRow("sent, P.A. page")
            << true << QVariant(file) << QVariant(1) << true << QStringList{} << QStringList{}
            << QStringList{"Fattura gia inviata"} << false;
        QTest::newRow("answered No") << false << QVariant(file) << unsent << false << QStringList{}
                                     << QStringList{kConfirmOne} << QStringList{} << false;
        // An empty name is refused only after the question has been answered Yes; the refusal
        // names invoice 42.
        QTest::newRow("empty file name") << false << QVariant("") << unsent << true << QStringList{}
                                         << QStringList{kConfirmOne} << QStringList{} << true;
        QTest::newRow("NULL file name") << true << QVariant() << unsent << true << QStringList{}
                                        << QStringList{kConfirmOne} << QStringList{} << true;
    }
    void sendsTheCurrentInvoice() {
        QFETCH(bool, publicAdministration);
        QFETCH(QVariant, name);
        QFETCH(QVariant, sent);
        QFETCH(bool, answer);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, messages);
        QFETCH(bool, stops);
        // Invoice 7 is stored before 42, so the result depends on the located row, not on the
        // first one. "UFABCD" is the recipient for the public page and "ABC1234" otherwise.
        store({{7, "IT01234567890_P0007.xml", 0}, {42, name, sent}},
              publicAdministration ? QStringLiteral("UFABCD") : QStringLiteral("ABC1234"));
        QVERIFY(diz->Testata.locate({"id_invio"}, {42}));
        // A single answer is queued for the single confirmation.
        boxes->answers = {answer};

        const QString stop =
            stopOf([&] { dispatch::sendCurrent(*diz, &owner, publicAdministration, "A"); });

        QCOMPARE(browser->opened, opened);
        QCOMPARE(boxes->questions, questions);
        QCOMPARE(boxes->messages, messages);
        // Word boundaries keep ids such as 142 or 420 from matching.
        if (stops)
            QVERIFY2(stop.contains(QRegularExpression(QStringLiteral("\\b42\\b"))),
                     qPrintable(stop));
        else
            QCOMPARE(stop, QString());
        // The current row is still invoice 42, whatever happened.
        QCOMPARE(diz->Testata.value("id_invio").toInt(), 42);
    }

    void sendsEveryUnsentInvoice_data() {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("stoppedAt"); // the id the refusal names; empty when none

        // Pads the id to four digits: name(7) gives "IT01234567890_P0007.xml".
        const auto name = [](int id) {
            return QStringLiteral("IT01234567890_P%1.xml").arg(id, 4, 10, QLatin1Char('0'));
        };
        const auto address = [&](int id) {
            return kPrivate + name(id) + "&n_invio=" + QString::number(id);
        };
        // Stored in the order 4, 3, 1, 5, 2, but opened in id order 1, 2, 4. Invoice 3, already
        // sent, is skipped, and so is 5, whose flag is NULL.
        QTest::newRow("three unsent, one sent, one NULL flag")
            << Headers{{4, name(4), 0},
                       {3, name(3), 1},
                       {1, name(1), 0},
                       {5, name(5), QVariant()},
                       {2, name(2), 0}}
            << true << QStringList{address(1), address(2), address(4)} << QString();
        QTest::newRow("none unsent") << Headers{{1, name(1), 1}, {2, name(2), QVariant()}} << true
                                     << QStringList{} << QString();
        QTest::newRow("answered No")
            << Headers{{1, name(1), 0}} << false << QStringList{} << QString();
        // Invoice 1 is opened, then 2 stops the batch, so 3 is never opened.
        QTest::newRow("stopped by an invoice without file name")
            << Headers{{1, name(1), 0}, {2, QVariant(), 0}, {3, name(3), 0}, {4, name(4), 1}}
            << true << QStringList{address(1)} << QStringLiteral("2");
        // The first invoice stops the batch before anything is opened, even though invoice 2 could
        // be sent.
        QTest::newRow("stopped by an empty file name")
            << Headers{{1, "", 0}, {2, name(2), 0}} << true << QStringList{} << QStringLiteral("1");
    }
    void sendsEveryUnsentInvoice() {
        QFETCH(Headers, headers);
        QFETCH(bool, answer);
        QFETCH(QStringList, opened);
        QFETCH(QString, stoppedAt);
        store(headers);
        const QString sqlBefore = diz->Testata.sql();
        // Snapshot of the flags in id order, with 'n' for NULL; the first row gives "0,0,1,0,n".
        const QVariant flags = testdb::scalar(
            kDb, "select group_concat(coalesce(inviata, 'n') order by id_invio) from testata");
        boxes->answers = {answer};

        const QString stop = stopOf([&] { dispatch::sendUnsent(*diz, &owner, "A"); });

        QCOMPARE(browser->opened, opened);
        // The batch asks for confirmation exactly once, even when nothing is unsent.
        QCOMPARE(boxes->questions, QStringList{kConfirmAll});
        if (stoppedAt.isEmpty())
            QCOMPARE(stop, QString());
        else
            QVERIFY2(stop.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(stoppedAt))),
                     qPrintable(stop));
        // The whole list is back, on its first row, whatever happened.
        QCOMPARE(diz->Testata.sql(), answer ? kAllHeaders : sqlBefore);
        QVERIFY(diz->Testata.isActive());
        QCOMPARE(diz->Testata.recordCount(), int(headers.size()));
        QCOMPARE(diz->Testata.currentIndex(), 0);
        // The stored flags must equal the snapshot, so sending leaves inviata unchanged in the
        // database.
        QCOMPARE(
            testdb::scalar(
                kDb, "select group_concat(coalesce(inviata, 'n') order by id_invio) from testata"),
            flags);
    }

    // The workbench's three buttons reach the browser; what stops them is shown.
    void theButtonsSend_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVariant>("missingName"); // nome_file of invoice 3
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("errors");
        // Builds the address from the stored name "F<id>.xml": address(kPrivate, 2) gives kPrivate
        // + "F2.xml&n_invio=2".
        const auto address = [](const QString& page, int id) {
            return page + QStringLiteral("F%1.xml&n_invio=%1").arg(id);
        };
        QTest::newRow("Invio a SDI") << "BitBtn5" << QVariant("F3.xml")
                                     << QStringList{address(kPrivate, 2)} << 0;
        QTest::newRow("Invio P.A.") << "BitBtn21" << QVariant("F3.xml")
                                    << QStringList{address(kPublic, 2)} << 0;
        // This row's tag is not exactly "Invio P.A.", so store gives the private code "ABC1234".
        // Nothing opens, and the message must cite SDI 00427.
        QTest::newRow("Invio P.A. with a private recipient code")
            << "BitBtn21" << QVariant("F3.xml") << QStringList{} << 0;
        // Invoice 1 is already sent, so the batch opens 2 and then 3.
        QTest::newRow("Invio Fatture al SDI")
            << "BitBtn19" << QVariant("F3.xml")
            << QStringList{address(kPrivate, 2), address(kPrivate, 3)} << 0;
        // Invoice 2 is opened, then invoice 3, which has no file, produces one error naming 3.
        QTest::newRow("Invio Fatture al SDI, invoice without file")
            << "BitBtn19" << QVariant() << QStringList{address(kPrivate, 2)} << 1;
    }
    void theButtonsSend() {
        QFETCH(QString, button);
        QFETCH(QVariant, missingName);
        QFETCH(QStringList, opened);
        QFETCH(int, errors);
        TElenco_Fatt window(*diz);
        store({{1, "F1.xml", 1}, {2, "F2.xml", 0}, {3, missingName, 0}},
              QString(QTest::currentDataTag()) == "Invio P.A." ? "UFABCD" : "ABC1234");
        // Invoice 2 is made current, so the single-sending buttons act on it.
        QVERIFY(diz->Testata.locate({"id_invio"}, {2}));
        boxes->answers = {true};

        window.findChild<QPushButton*>(button)->click();

        QCOMPARE(browser->opened, opened);
        QCOMPARE(boxes->errors.size(), errors);
        if (errors)
            QVERIFY2(boxes->errors.first().contains(QRegularExpression(QStringLiteral("\\b3\\b"))),
                     qPrintable(boxes->errors.first()));
        // All three invoices are still listed after any of the buttons.
        QCOMPARE(diz->Testata.recordCount(), 3);
        if (opened.isEmpty())
            QVERIFY2(boxes->messages.value(0).contains("(SDI: 00427)"),
                     qPrintable(boxes->messages.join('\n')));
    }

    // A plain "N2" on a zero-rate line, refused by the exchange system since 2021:
    // the XML button lists it and writes nothing on No, the single sending refuses
    // with the list, the batch names it and sends the rest.
    void whatTheExchangeWouldRefuseDoesNotLeave() {
        // The company path gets a trailing slash, and written files land in this temporary folder.
        QTemporaryDir folder;
        testdb::exec(kDb, "update azienda set path=?", {folder.path() + "/"});
        store({{1, "F1.xml", 0}, {2, "F2.xml", 0}, {3, "F3.xml", 0}});
        // Invoice 2's line and header become zero-rate with nature N2, the case the exchange
        // system refuses.
        testdb::exec(kDb, "update dettaglio set aliquota='0', natura='N2' where id_invio=2");
        testdb::exec(kDb, "update testata set aliquota='0', natura='N2', imposta='0,00', "
                          "tot_doc='100,00' where id_invio=2");
        // Both tables are refreshed so the window sees the new path and the altered invoice.
        diz->AziendaT.refresh();
        diz->Testata.refresh();
        TElenco_Fatt window(*diz);
        window.setRegisterCode("A");
        QVERIFY(diz->Testata.locate({"id_invio"}, {2}));
        const auto click = [&](const char* name) { window.findChild<QPushButton*>(name)->click(); };

        // The XML button, answered No, asks a single question that lists the problem and ends with
        // the overwrite question. It writes no file and keeps nome_file as it was.
        boxes->answers = {false};
        click("BitBtn4");
        QCOMPARE(boxes->questions.size(), 1);
        QVERIFY2(boxes->questions[0].contains("Riga 1: Natura N2 non più ammessa dal 2021") &&
                     boxes->questions[0].contains("(SDI: 00445)") &&
                     boxes->questions[0].endsWith("Scrivere comunque il file?"),
                 qPrintable(boxes->questions[0]));
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(testdb::scalar(kDb, "select nome_file from testata where id_invio=2").toString(),
                 QStringLiteral("F2.xml"));

        // clear empties the recorded lists between clicks, so each check sees only the latest
        // button.
        boxes->clear();
        // The single sending refuses without asking, so nothing opens and no question is recorded.
        click("BitBtn5");
        QCOMPARE(browser->opened, QStringList());
        QCOMPARE(boxes->questions, QStringList());
        QVERIFY2(boxes->messages.value(0).startsWith("Fattura n. 2 non viene inviata") &&
                     boxes->messages.value(0).contains("(SDI: 00445)"),
                 qPrintable(boxes->messages.join('\n')));

        boxes->clear();
        boxes->answers = {true};
        // The batch opens 1 and 3 and shows one message, about invoice 2 alone.
        click("BitBtn19");
        QCOMPARE(browser->opened,
                 (QStringList{kPrivate + "F1.xml&n_invio=1", kPrivate + "F3.xml&n_invio=3"}));
        QCOMPARE(boxes->messages.size(), 1);
        QVERIFY2(boxes->messages[0].contains("Fattura n. 2:\nRiga 1: Natura N2") &&
                     !boxes->messages[0].contains("Fattura n. 1") &&
                     !boxes->messages[0].contains("Fattura n. 3"),
                 qPrintable(boxes->messages[0]));

        // Insisting writes the file all the same.
        QVERIFY(diz->Testata.locate({"id_invio"}, {2}));
        boxes->clear();
        boxes->answers = {true};
        // Answering Yes writes the file under the name checked below, with no error.
        click("BitBtn4");
        QCOMPARE(boxes->errors, QStringList());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{"IT01234567890_00002.xml"});
    }
};

QTEST_MAIN(TestDispatch)
#include "test_dispatch.moc"
