// The supplier window driven through its controls against a real database: the
// search, new suppliers through the panel and the navigator, and a double-click
// that picks nothing.
#include "data/diz.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "registries/anag_fo.h"
#include "support/controls.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// Drives the supplier registry window through its named controls against a database rebuilt before
// each test with three named suppliers and one with no name. Each test opens a fresh TDiz logged
// in to that database and a new window over it. It then types and clicks, and compares what the
// Fornitori dataset lists or what the table stores. Controls are found by object name, so renaming
// a control in the window breaks these helpers.
const QString kDb = QStringLiteral("t_suppliers");
}

class TestSuppliers : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    // Declared after diz, so it is destroyed first when the test object goes away.
    std::unique_ptr<TAnag_Fo> window;
    // Its errors list is what the tests expect to stay empty; open clears it, so only boxes shown
    // after the window opens count.
    RecordingDialogs boxes;

    // Looks a control up by object name below the window; T defaults to QWidget for calls that
    // only send input.
    template <typename T = QWidget>
    T* child(const char* name) {
        return control<T>(window.get(), name);
    }
    QString shown(const char* name) { return child<QLineEdit>(name)->text(); }
    // The button for one action on the navigator named DBNavigator1; layout checks that each of
    // the ten is present.
    QToolButton* navigator(DBNavigator::Button which) {
        return child<DBNavigator>("DBNavigator1")->button(which);
    }
    // Reads the names from the dataset's records in their order rather than from the grid, so a
    // wrong query or sort order shows here.
    QStringList listedNames() {
        QStringList names;
        Dataset& suppliers = diz->Fornitori;
        for (int i = 0; i < suppliers.recordCount(); ++i)
            names << suppliers.recordAt(i).text(QStringLiteral("rag_soc"));
        return names;
    }
    // Counts rows in the table itself, bypassing the dataset: 4 after init, three named suppliers
    // and the nameless one.
    int storedCount() { return testdb::scalar(kDb, "select count(*) from fornitori").toInt(); }
    // The window is built over *diz, so diz has to exist first. Waiting until the window is active
    // lets the key and mouse events the tests send reach it.
    void open() {
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<TAnag_Fo>(*diz);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        boxes.clear();
    }

private Q_SLOTS:
    // The window is reset before diz because it was built on *diz; then the database is rebuilt,
    // so every test starts from the same four rows.
    void init() {
        window.reset();
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        // The quote and backslash in the third name test that search text is matched literally.
        for (const char* name : {"ACME SPA", "FERRAMENTA ROSSI", "ACQUE \"BLU\" \\ SRL"})
            testdb::exec(kDb, "insert into fornitori (rag_soc) values (?)", {QString::fromUtf8(name)});
        // The nameless supplier must stay out of the list once the search box is cleared.
        testdb::exec(kDb, "insert into fornitori (rag_soc) values (NULL)");
    }
    void cleanup() {
        window.reset();
        diz.reset();
    }
    void cleanupTestCase() { testdb::dropDatabase(kDb); }

    void layout() {
        open();
        QCOMPARE(window->windowTitle(), QStringLiteral("ANAGRAFICA FORNITORI"));
        auto* grid = child<DBGrid>("DBGrid1");
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ragione Sociale"));
        for (auto b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                       DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                       DBNavigator::Cancel, DBNavigator::Refresh})
            QVERIFY(navigator(b));
        QCOMPARE(child<QPushButton>("BitBtn1")->text(), QStringLiteral("Nuovo"));
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        // "ac" matches ACME and ACQUE; ACME comes first because M sorts before Q.
        QTest::newRow("part of a name, sorted") << "ac" << QStringList{"ACME SPA", "ACQUE \"BLU\" \\ SRL"};
        QTest::newRow("inside the name") << "rossi" << QStringList{"FERRAMENTA ROSSI"};
        QTest::newRow("quote and backslash are searched for") << "\"BLU\" \\" << QStringList{"ACQUE \"BLU\" \\ SRL"};
        // Text shaped to close a quoted string and add an always-true condition; if it reached the
        // statement as SQL, every supplier would be listed instead of none.
        QTest::newRow("a quote cannot change the statement") << "\" or \"\"=\"" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        open();
        QTest::keyClicks(child("Edit1"), typed);
        QCOMPARE(listedNames(), listed);
        // Cleared, every named supplier is listed again; the text and the list
        // outlive the window.
        child<QLineEdit>("Edit1")->clear();
        QCOMPARE(listedNames(), (QStringList{"ACME SPA", "ACQUE \"BLU\" \\ SRL", "FERRAMENTA ROSSI"}));
        child<QLineEdit>("Edit1")->setText(typed);
        window->close();
        window->show();
        QCOMPARE(shown("Edit1"), typed);
        QCOMPARE(listedNames(), listed);
        QVERIFY(boxes.errors.isEmpty());
    }

    void newSupplierPostedOrCancelled() {
        open();
        // "Nuovo" puts the dataset into Insert and moves focus to the name field, which the next
        // line checks.
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QCOMPARE(diz->Fornitori.state(), Dataset::State::Insert);
        QCOMPARE(QApplication::focusWidget(), child("DBEdit1"));
        QTest::keyClicks(child("DBEdit1"), "nuovo srl");
        QTest::keyClicks(child("DBEdit6"), "Repubblica di San Marino");
        QTest::keyClicks(child("DBEdit10"), "Ordini@Nuovo.IT");
        // DBEdit1 upper-cases what is typed, DBEdit6 keeps only the first 20 characters
        // ("Repubblica di San Ma" is 20), and DBEdit10 lower-cases.
        QCOMPARE(shown("DBEdit1"), QStringLiteral("NUOVO SRL"));
        QCOMPARE(shown("DBEdit6"), QStringLiteral("Repubblica di San Ma"));
        QCOMPARE(shown("DBEdit10"), QStringLiteral("ordini@nuovo.it"));
        navigator(DBNavigator::Cancel)->click();
        // Cancelling stores nothing: the count stays at the 4 rows from init.
        QCOMPARE(storedCount(), 4);
        QCOMPARE(diz->Fornitori.state(), Dataset::State::Browse);

        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QTest::keyClicks(child("DBEdit1"), "nuovo srl");
        QTest::keyClicks(child("DBEdit9"), "xyz1234");
        navigator(DBNavigator::Post)->click();
        // The code typed into DBEdit9 is stored in the case it was typed, unlike the name field.
        QCOMPARE(testdb::scalar(kDb, "select cod_destinatario from fornitori where rag_soc = 'NUOVO SRL'").toString(),
                 QStringLiteral("xyz1234"));
        QVERIFY(boxes.errors.isEmpty());
    }

    // A new search would close the dataset under a supplier still being typed:
    // it is stored first.
    void searchStoresARowBeingTyped() {
        open();
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QTest::keyClicks(child("DBEdit1"), "zeta");
        QTest::keyClicks(child("Edit1"), "z");
        // Typing "z" in the search box stored the row being entered: 4 + 1 = 5. Only ZETA matches
        // "z", and it is listed upper-cased.
        QCOMPARE(storedCount(), 5);
        QCOMPARE(listedNames(), QStringList{"ZETA"});
    }

    // Enter is left to the focused control: it neither moves on nor closes the window.
    void enterStaysInTheControl() {
        open();
        child("Edit1")->setFocus();
        QTest::keyClicks(child("Edit1"), "acme");
        QTest::keyClick(child("Edit1"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child("Edit1"));
        QVERIFY(window->isVisible());
        QCOMPARE(listedNames(), QStringList{"ACME SPA"});
    }

    void doubleClickPicksNothing() {
        testdb::exec(kDb, "insert into testata (rag_soc) values ('CLIENTE')");
        open();
        auto* grid = child<DBGrid>("DBGrid1");
        // Row 0, column 1 is the name cell of the first listed supplier.
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(window->isVisible());
        // The existing testata row stays unchanged, so the double-click wrote no supplier into it.
        QCOMPARE(testdb::scalar(kDb, "select rag_soc from testata").toString(), QStringLiteral("CLIENTE"));
        QVERIFY(diz->Testata.state() == Dataset::State::Browse);
        QVERIFY(boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestSuppliers)
#include "test_suppliers.moc"
