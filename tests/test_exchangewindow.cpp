// Both doors on one workstation: "Invio Carico" in the purchase window hands a
// file chosen outside the inbox to the real exchange service over HTTP, and the
// invoice reaches the purchase list by the list's own re-read and prints. Also what the
// program shows when no browser takes an address.
#include "data/diz.h"
#include "exchange/service.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/urlopener.h"
#include "print/st_fatt.h"
#include "purchases/elenco_carico.h"
#include "purchases/filelists.h"
#include "support/controls.h"
#include "support/http.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Database shared by the exchange service and the workstation's login, so both sides read and
// write the same invoice tables.
const QString kDb = QStringLiteral("t_exchange_window");
// The example invoice's name is used three ways: as the file name in the outside folder, as the
// name expected in the inbox, and as the nome_file shown in the list.
const QString kName = QStringLiteral("IT01234567890_FPR01.xml");

// A missing example aborts the whole test binary through qFatal, not just the current test
// function.
QByteArray example(const QString& name) {
    QFile file(QStringLiteral(SHARED_DIR "/fatturapa/examples/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing example %s", qPrintable(name));
    return file.readAll();
}

// Parent folders are created first, so a path under "ricevute" can be written even after init has
// removed that folder; a short write counts as a failure too.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// An unreadable or absent file reads as an empty array, so comparing it with the example fails
// instead of crashing.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestExchangeWindow : public QObject {
    Q_OBJECT
    QTemporaryDir company;
    // Folder outside the company inbox: it holds the file the user picks and, later, the printed
    // PDF.
    QTemporaryDir elsewhere;
    // Created once in initTestCase and kept for every test function; base holds its address.
    std::unique_ptr<exchange::ExchangeService> service;
    QString base;
    std::unique_ptr<TDiz> diz;
    // Built on a reference to *diz, so init and cleanup always reset the window before diz.
    std::unique_ptr<TElenco_Carico> window;

    // Finds a control of the window by its object name; the type defaults to QWidget.
    template <typename T = QWidget>
    T* child(const char* name) {
        return control<T>(window.get(), name);
    }
    // Presses BitBtn2, points the directory list at folder and selects the one item named
    // fileName; Edit1 must then show that name, which shows that the selection reached the edit
    // field.
    void choose(const QString& folder, const QString& fileName) {
        QTest::mouseClick(child("BitBtn2"), Qt::LeftButton);
        child<DirectoryListBox>("DirectoryListBox1")->setDirectory(folder);
        const QList<QListWidgetItem*> found = child<FileListBox>("FileListBox1")->findItems(fileName, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        child<FileListBox>("FileListBox1")->setCurrentItem(found.first());
        QCOMPARE(child<QLineEdit>("Edit1")->text(), fileName);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(company.isValid() && elsewhere.isValid());
        exchange::ServiceSettings settings;
        settings.database = kDb;
        service = std::make_unique<exchange::ExchangeService>(settings);
        // Port 0 lets the system pick a free port; listen returns the chosen port, and 0 means it
        // failed, hence the check.
        const quint16 port = service->listen(QHostAddress::LocalHost, 0);
        QVERIFY(port);
        base = QStringLiteral("http://localhost:%1").arg(port);
    }
    // Each test starts from a freshly created database holding one company row, whose path is the
    // company folder with a trailing slash.
    void init() {
        window.reset();
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        testdb::exec(kDb, QStringLiteral("INSERT INTO azienda (rag_soc, path) VALUES ('NOI SRL', ?)"),
                     {company.path() + QLatin1Char('/')});
        // Empties the inbox so that a file left there by an earlier test, such as the "<altro/>"
        // copy, does not affect the next one.
        QDir(QDir(company.path()).filePath(QStringLiteral("ricevute"))).removeRecursively();
        diz = std::make_unique<TDiz>();
        diz->login(QStringLiteral("127.0.0.1"), kDb);
        // Makes the window build its page addresses on the test service instead of any other host.
        diz->serviceAddress = base;
        window = std::make_unique<TElenco_Carico>(*diz);
        window->show();
        // Mouse clicks sent by QTest reach the window only after it is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() {
        window.reset();
        diz.reset();
    }
    void cleanupTestCase() {
        // The service is stopped before its database is dropped.
        service.reset();
        testdb::dropDatabase(kDb);
    }

    void loadFromAnotherFolder() {
        RecordingDialogs boxes;
        // This opener fetches each address over HTTP: the address goes into opened and the answer
        // into replies, as the checks below read them.
        HttpUrlOpener browser;
        const QString chosen = QDir(elsewhere.path()).filePath(kName);
        write(chosen, example(kName));
        choose(elsewhere.path(), kName);
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);

        // Exactly one page is opened: the service path with the bare file name as nome_file, not
        // the outside folder's path.
        QCOMPARE(browser.opened, QStringList{base + QStringLiteral("/Fatt_Acq/read_xml.php?nome_file=") + kName});
        QCOMPARE(browser.replies.size(), 1);
        QCOMPARE(browser.replies.first().status, 200);
        QVERIFY(browser.replies.first().body.contains(QStringLiteral("Caricato ") + kName));
        QVERIFY(boxes.messages.isEmpty() && boxes.errors.isEmpty());
        // Copied into the inbox, the chosen file left where it was.
        QCOMPARE(read(QDir(company.path()).filePath(QStringLiteral("ricevute/")) + kName), example(kName));
        QCOMPARE(read(chosen), example(kName));

        // The list's own re-read (every 5 seconds) brings the invoice in.
        QCOMPARE(diz->Testa_Car.autoRefreshSeconds(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(diz->Testa_Car.recordCount(), 1, 15000);
        auto* headers = child<DBGrid>("DBGrid1");
        // Grid columns 1, 5 and 7 are expected to hold the supplier name, the amount in
        // comma-decimal form and the file name.
        QCOMPARE(headers->model()->index(0, 1).data().toString(), QStringLiteral("SOCIETA' ALPHA SRL"));
        QCOMPARE(headers->model()->index(0, 5).data().toString(), QStringLiteral("6,10"));
        QCOMPARE(headers->model()->index(0, 7).data().toString(), kName);
        QTRY_COMPARE_WITH_TIMEOUT(diz->Detta_Car.recordCount(), 1, 15000);
        QCOMPARE(child<DBGrid>("DBGrid2")->model()->index(0, 1).data().toString(),
                 QStringLiteral("DESCRIZIONE DELLA FORNITURA"));

        // The loaded invoice prints like any other purchase invoice.
        TSt_Fatt layouts(*diz);
        // The PDF goes into the outside temporary folder, so it is removed together with that
        // folder.
        const QString pdf = elsewhere.filePath(QStringLiteral("acquisto.pdf"));
        // writePdf is expected to return a list with exactly one entry for this layout.
        QCOMPARE(layouts.QR2.writePdf(pdf).size(), 1);
        // The printed text is checked only where pdftotext is installed; elsewhere only the PDF
        // write above is checked.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess text;
            // The "-" argument makes pdftotext write the text to standard output, which is read
            // below.
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            const QString printed = QString::fromUtf8(text.readAllStandardOutput());
            for (const char* expected : {"SOCIETA' ALPHA SRL", "DESCRIZIONE DELLA FORNITURA", "18/12/2014", "6,10"})
                QVERIFY2(printed.contains(QString::fromUtf8(expected)), expected);
        }

        // Now in the list, the same name is refused before any page opens.
        choose(elsewhere.path(), kName);
        // The second press must only show the warning: opened still holds the single address from
        // the first load.
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);
        QCOMPARE(boxes.messages, QStringList{QStringLiteral("Attenzione... File gia Caricato")});
        QCOMPARE(browser.opened.size(), 1);
    }

    // A different file of the same name already in the inbox stays as it is.
    void inboxNameTaken() {
        RecordingDialogs boxes;
        HttpUrlOpener browser;
        const QString inboxCopy = QDir(company.path()).filePath(QStringLiteral("ricevute/")) + kName;
        // An inbox file with other content under the same name is what triggers the refusal.
        write(inboxCopy, QByteArray("<altro/>"));
        write(QDir(elsewhere.path()).filePath(kName), example(kName));
        choose(elsewhere.path(), kName);
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);
        // No page opens, one message names the clash, the inbox copy is untouched, and control P2
        // must not be visible.
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY(boxes.messages.first().contains(QStringLiteral("c'è già un file diverso di nome ") + kName));
        QCOMPARE(read(inboxCopy), QByteArray("<altro/>"));
        QVERIFY(!child("P2")->isVisible());
    }

    // Signed received files are listed beside the XML ones.
    void signedFilesListed() {
        // A one-byte file is enough: only the listing is checked, and the content is never read.
        write(QDir(elsewhere.path()).filePath(QStringLiteral("firmata.xml.p7m")), QByteArray("x"));
        QTest::mouseClick(child("BitBtn2"), Qt::LeftButton);
        child<DirectoryListBox>("DirectoryListBox1")->setDirectory(elsewhere.path());
        QCOMPARE(child<FileListBox>("FileListBox1")->findItems(QStringLiteral("firmata.xml.p7m"), Qt::MatchExactly).size(), 1);
        // Edit1 still shows the "*.xml" mask, yet the .p7m file is listed, so the mask does not
        // hide signed files.
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("*.xml"));
    }

    void browserThatCannotOpen_data() {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("reason");
        // A program name that cannot be found, and "false", which runs but exits with a failure
        // status.
        QTest::newRow("helper missing") << "assente-apri-url" << "manca il programma assente-apri-url";
        QTest::newRow("helper fails") << "false" << "nessun browser ha accettato l'indirizzo";
    }
    void browserThatCannotOpen() {
        QFETCH(QString, helper);
        QFETCH(QString, reason);
        RecordingDialogs boxes;
        // Opens addresses by running the named helper program.
        ProcessUrlOpener opener(helper);
        // The space in the address checks that the message ends with the address exactly as it was
        // given.
        const QString address = base + QStringLiteral("/Fatt_Acq/read_xml.php?nome_file=a b.xml");
        opener.open(address);
        // The failure is reported after the helper has run, not inside open, so the message is
        // awaited for up to 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.messages.size(), 1, 15000);
        QVERIFY2(boxes.messages.first().contains(reason), qPrintable(boxes.messages.first()));
        QVERIFY(boxes.messages.first().contains(QStringLiteral("Impossibile aprire la pagina nel browser")));
        QVERIFY(boxes.messages.first().endsWith(QLatin1Char('\n') + address));
    }
};

QTEST_MAIN(TestExchangeWindow)
#include "test_exchangewindow.moc"
