// The purchase-invoice window against a real database: the two lists, the
// loading panel's file choice and the hand-over of a received file to the
// loading page, refused for a name already loaded, and the print hook.
#include "data/diz.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "platform/core/errors.h"
#include "purchases/elenco_carico.h"
#include "purchases/filelists.h"
#include "support/controls.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Name of the test database, set up again before each test and dropped at the end.
const QString kDb = QStringLiteral("t_purchases");
// The chosen name is appended to this address as it stands, blanks and '&', '=', '#' included.
const QString kPage = QStringLiteral("http://localhost/Fatt_Acq/read_xml.php?nome_file=");
// The text of the box shown when the chosen name is already in test_car.
const QString kRefused = QStringLiteral("Attenzione... File gia Caricato");
} // namespace

class TestPurchases : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    // Rebuilt by open(). It is released before diz in init and cleanup, since it was built on
    // *diz.
    std::unique_ptr<TElenco_Carico> window;
    RecordingDialogs boxes;
    // Records the addresses the window asks to open; open() clears it.
    RecordingUrlOpener browser;
    // Holds the files for the panel to list; initTestCase fills it once for every test.
    QTemporaryDir folder;

    template <typename T = QWidget>
    T* child(const char* name) {
        // Looks the named control up in the window, cast to the type asked for.
        return control<T>(window.get(), name);
    }
    void touch(const QString& relative) {
        // Parent folders are made first, so "altra/fattura.xml" can be created.
        QDir(folder.path()).mkpath(QFileInfo(folder.filePath(relative)).path());
        QFile file(folder.filePath(relative));
        // Opening for writing creates an empty file. A failure ends only this helper, not the
        // calling test.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void loaded(const QString& fileName) {
        // A test_car row with that nome_file is what makes a name count as already loaded.
        testdb::exec(kDb, "insert into test_car (rag_soc, nome_file) values ('FORNITORE', ?)", {fileName});
    }
    QStringList titles(DBGrid* grid) {
        QStringList out;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            out << grid->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }
    // Opens the panel, browses to a folder and picks a file in it (none: no file chosen).
    void choose(const QString& subfolder, const QString& fileName) {
        QTest::mouseClick(child("BitBtn2"), Qt::LeftButton);
        QVERIFY(child("P2")->isVisible());
        child<DirectoryListBox>("DirectoryListBox1")->setDirectory(folder.filePath(subfolder));
        auto* files = child<FileListBox>("FileListBox1");
        if (fileName.isEmpty())
            return;
        const QList<QListWidgetItem*> found = files->findItems(fileName, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        files->setCurrentItem(found.first());
    }
    void open() {
        // A fresh TDiz logs in and the window is built on it, so it reads rows inserted before
        // open().
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<TElenco_Carico>(*diz);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Cleared after the window is active, so anything shown while opening does not count.
        boxes.clear();
        browser.opened.clear();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // Three .xml files and one upper-case .XML at the top level, a .txt that the mask
        // excludes, and one fattura.xml in the subfolder altra.
        for (const char* name : {"fattura.xml", "Fattura A.xml", "x&y=1 #2.xml", "nota.txt", "MAIUSCOLO.XML",
                                 "altra/fattura.xml"})
            touch(QString::fromUtf8(name));
    }
    void init() {
        window.reset();
        diz.reset();
        // The database is set up before every test, after the window and diz from the previous
        // test are released.
        testdb::createInvoicingDatabase(kDb);
    }
    void cleanup() {
        window.reset();
        diz.reset();
    }
    void cleanupTestCase() { testdb::dropDatabase(kDb); }

    void lists() {
        loaded("a.xml");
        // A line under prot_car 1; the second grid shows its description, VITI.
        testdb::exec(kDb, "insert into dett_car (prot_car, prog, descrizione, quantita) values (1, 1, 'VITI', '2,00')");
        open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Elenco Fatture Acquisto"));
        auto* headers = child<DBGrid>("DBGrid1");
        auto* lines = child<DBGrid>("DBGrid2");
        QCOMPARE(titles(headers), (QStringList{"Prot", "Ragione Sociale", "Tipo Doc.", "Data", "Numero", "Totale",
                                               "P. IVA", "nome_file", "N. Rate", "Scad.1", "Imp. 1", "Scad.2", "Imp.2",
                                               "Scad.3", "Imp.3", "Scad.4", "Imp.4"}));
        QCOMPARE(titles(lines), (QStringList{"Prog", "Descrizione", "UM", "Quantita", "Prezzo Unit.", "Tipo Sc.",
                                             "Perc. Sc.", "Importo Sc.", "Imp. Totale", "Aliquota", "Tipo Cod.",
                                             "Valore Cod."}));
        auto alignment = [](DBGrid* grid, int column) {
            // Reads row 0's alignment role and keeps only the horizontal bits.
            return Qt::Alignment(grid->model()->index(0, column).data(Qt::TextAlignmentRole).toInt()) &
                   Qt::AlignHorizontal_Mask;
        };
        // Totale right-aligned, N. Rate centred; in the lines grid, Quantita right-aligned and UM
        // centred.
        QCOMPARE(alignment(headers, 5), Qt::AlignRight);
        QCOMPARE(alignment(headers, 8), Qt::AlignHCenter);
        QCOMPARE(alignment(lines, 3), Qt::AlignRight);
        QCOMPARE(alignment(lines, 2), Qt::AlignHCenter);
        QCOMPARE(lines->model()->index(0, 1).data().toString(), QStringLiteral("VITI"));
        for (const char* nav : {"DBNavigator1", "DBNavigator2"})
            QVERIFY(child<DBNavigator>(nav)->button(DBNavigator::Insert) &&
                    child<DBNavigator>(nav)->button(DBNavigator::Refresh));
        // The panel starts hidden, and Edit1 shows the mask and cannot be typed into.
        QVERIFY(!child("P2")->isVisible());
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("*.xml"));
        QVERIFY(child<QLineEdit>("Edit1")->isReadOnly());
    }

    void fileChoice() {
        open();
        // Opens the panel on the top folder without choosing a file.
        choose(QString(), QString());
        // Only the files of the folder that match the mask, in any letter case.
        auto* files = child<FileListBox>("FileListBox1");
        QStringList names;
        for (int i = 0; i < files->count(); ++i)
            names << files->item(i)->text();
        // nota.txt and the altra folder are left out, and the names sort without regard to letter
        // case.
        QCOMPARE(names, (QStringList{"Fattura A.xml", "fattura.xml", "MAIUSCOLO.XML", "x&y=1 #2.xml"}));
        auto* name = child<QLineEdit>("Edit1");
        QCOMPARE(name->text(), QStringLiteral("*.xml"));
        files->setCurrentRow(0);
        // Choosing a row writes its name into Edit1.
        QCOMPARE(name->text(), QStringLiteral("Fattura A.xml"));
        // Another folder: its files, and the mask until one is chosen.
        auto* folders = child<DirectoryListBox>("DirectoryListBox1");
        const QList<QListWidgetItem*> sub = folders->findItems("altra", Qt::MatchEndsWith);
        QCOMPARE(sub.size(), 1);
        // Activating the entry enters the folder, as a double click would.
        Q_EMIT folders->itemActivated(sub.first());
        QCOMPARE(folders->directory(), folder.filePath("altra"));
        QCOMPARE(files->count(), 1);
        QCOMPARE(name->text(), QStringLiteral("*.xml"));
        // Choosing a drive starts the folder list at its root, and the file list follows.
        auto* drives = child<DriveComboBox>("Drive");
        // The drive box starts on the drive of the current directory.
        QVERIFY(QDir::currentPath().startsWith(drives->drive(), Qt::CaseInsensitive));
        Q_EMIT drives->activated(drives->currentIndex());
        // The folder list is reset to the drive's root, and the file list follows it to the same
        // directory.
        QCOMPARE(folders->directory(), QDir(drives->drive()).absolutePath());
        QCOMPARE(files->directory(), folders->directory());
        // "Chiudi" hides the panel and opens nothing.
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QVERIFY(!child("P2")->isVisible());
        // Closing the panel enables Panel1 again.
        QVERIFY(child("Panel1")->isEnabled());
        QVERIFY(browser.opened.isEmpty());
    }

    void sendForLoading_data() {
        QTest::addColumn<QString>("alreadyLoaded");
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("new file") << "altro.xml" << "" << "fattura.xml" << kPage + "fattura.xml";
        QTest::newRow("already loaded") << "fattura.xml" << "" << "fattura.xml" << "";
        // The check compares names with letter case, so FATTURA.XML does not block fattura.xml.
        QTest::newRow("letter case differs: new") << "FATTURA.XML" << "" << "fattura.xml" << kPage + "fattura.xml";
        // Only the name is compared: fattura.xml in altra is refused because a fattura.xml is
        // already loaded.
        QTest::newRow("same name in another folder: loaded") << "fattura.xml" << "altra" << "fattura.xml" << "";
        QTest::newRow("blanks and address characters unchanged")
            << "" << "" << "x&y=1 #2.xml" << kPage + "x&y=1 #2.xml";
        // With no file chosen, Edit1's mask itself is sent after the page address.
        QTest::newRow("no file chosen: the mask goes") << "fattura.xml" << "" << "" << kPage + "*.xml";
    }
    void sendForLoading() {
        QFETCH(QString, alreadyLoaded);
        QFETCH(QString, subfolder);
        QFETCH(QString, chosen);
        QFETCH(QString, opened);
        // An empty alreadyLoaded means test_car has no rows.
        if (!alreadyLoaded.isEmpty())
            loaded(alreadyLoaded);
        open();
        choose(subfolder, chosen);
        // BitBtn3 sends the chosen name to the loading page.
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);
        // Either exactly the expected address is opened or nothing is.
        QCOMPARE(browser.opened, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QCOMPARE(boxes.messages, opened.isEmpty() ? QStringList{kRefused} : QStringList{});
        // The panel closes whether the name is sent or refused.
        QVERIFY(!child("P2")->isVisible());
        QVERIFY(boxes.errors.isEmpty());
    }

    // The check reads the list as last read: a load that has not yet reached it
    // is not seen, and is refused once the list is read again.
    void sameFileTwice() {
        open();
        choose(QString(), "fattura.xml");
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);
        // Inserted straight into the table, so Testa_Car as last read still has no rows.
        loaded("fattura.xml"); // what the loading page stores
        choose(QString(), "fattura.xml");
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);
        // Both sends go through: the check has not yet seen the inserted row.
        QCOMPARE(browser.opened.size(), 2);
        QVERIFY(boxes.messages.isEmpty());

        // Reads the list again, which brings the inserted row in.
        diz->Testa_Car.autoRefreshTick();
        QCOMPARE(diz->Testa_Car.recordCount(), 1);
        choose(QString(), "fattura.xml");
        QTest::mouseClick(child("BitBtn3"), Qt::LeftButton);
        QCOMPARE(browser.opened.size(), 2);
        // The third send is refused and opens nothing.
        QCOMPARE(boxes.messages, QStringList{kRefused});
    }

    void panelStaysOpenAcrossOpenings() {
        open();
        QTest::mouseClick(child("BitBtn2"), Qt::LeftButton);
        // While the panel is open, Panel1 is disabled.
        QVERIFY(!child("Panel1")->isEnabled());
        window->close();
        window->show();
        // Closing and showing the window does not hide the panel.
        QVERIFY(child("P2")->isVisible());
    }

    void escapeClosesThePanelBeforeTheWindow() {
        open();
        QTest::mouseClick(child("BitBtn2"), Qt::LeftButton);
        // The first Escape, sent to the file list, closes only the panel and enables Panel1 again.
        QTest::keyClick(child("FileListBox1"), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(!child("P2")->isVisible());
        QVERIFY(child("Panel1")->isEnabled());
        // With the panel gone, Escape on the window closes it.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void print() {
        open();
        // No preview hook is set yet, so the click must neither throw nor record anything.
        QTest::mouseClick(child("BitBtn4"), Qt::LeftButton); // no layout yet: nothing happens
        int previews = 0;
        // The hook counts its calls and throws, to show the window catches an AppError from
        // printing.
        window->setPrintPreview([&] {
            ++previews;
            throw AppError(QStringLiteral("stampa non riuscita"));
        });
        QTest::mouseClick(child("BitBtn4"), Qt::LeftButton);
        QCOMPARE(previews, 1);
        // The exception's text reaches the error box, and the click itself returns normally.
        QCOMPARE(boxes.errors, QStringList{"stampa non riuscita"});
    }
};

QTEST_MAIN(TestPurchases)
#include "test_purchases.moc"
