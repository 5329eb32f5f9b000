// The customer window driven through its controls against a real database: the
// search at every keystroke, new customers through the panel, Enter as Tab, and
// the pick of a customer into the workbench's current invoice.
#include "data/diz.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "registries/anag_cl.h"
#include "support/controls.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
const QString kDb = QStringLiteral("t_customers");
}

class TestCustomers : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    std::unique_ptr<TAnag_Cl> window;
    RecordingDialogs boxes;

    template <typename T = QWidget>
    T* child(const char* name) {
        return control<T>(window.get(), name);
    }
    QString shown(const char* name) { return child<QLineEdit>(name)->text(); }
    void addCustomer(const QVariant& name, const QString& town = QString()) {
        testdb::exec(kDb, "insert into clienti (rag_soc, comune) values (?, ?)", {name, town});
    }
    QStringList listedNames() {
        QStringList names;
        Dataset& customers = diz->Clienti;
        for (int i = 0; i < customers.recordCount(); ++i)
            names << customers.recordAt(i).text(QStringLiteral("rag_soc"));
        return names;
    }
    QVariant header(const char* field) {
        return testdb::scalar(kDb, QString("select %1 from testata").arg(field));
    }
    void open() {
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<TAnag_Cl>(*diz);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        boxes.clear();
    }
    // A real double-click on a row of the list: press and release, then the second press.
    void doubleClickRow(int row) {
        auto* grid = child<DBGrid>("DBGrid1");
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

private Q_SLOTS:
    void init() {
        window.reset();
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
    }
    void cleanup() {
        window.reset();
        diz.reset();
    }
    void cleanupTestCase() { testdb::dropDatabase(kDb); }

    // Escape drops the customer being typed and keeps the window; the close box asks.
    void escapeAndTheCloseBoxNeverDropAnEditUnasked() {
        addCustomer("ROSSI SPA", "Lodi");
        open();
        QTest::keyClicks(child("Edit1"), "ros");
        QVERIFY(diz->Clienti.locate({"rag_soc"}, {"ROSSI SPA"}));
        auto* name = child<QLineEdit>("DBEdit1");
        name->setFocus();
        QTest::keyClicks(name, "X");
        QVERIFY(diz->Clienti.isEditing());
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(!diz->Clienti.isEditing());
        QCOMPARE(name->text(), QStringLiteral("ROSSI SPA"));

        QTest::keyClicks(name, "X");
        boxes.choices << Dialogs::Answer::Cancel;
        window->close();
        QCOMPARE(boxes.questions, QStringList{"Salvare le modifiche?"});
        QVERIFY(window->isVisible());
        QVERIFY(diz->Clienti.isEditing());
        boxes.choices << Dialogs::Answer::Yes;
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(testdb::scalar(kDb, "select rag_soc from clienti").toString(), QStringLiteral("ROSSI SPAX"));
        QVERIFY(boxes.errors.isEmpty());
    }

    void layout() {
        open();
        QCOMPARE(window->windowTitle(), QStringLiteral("ANAGRAFICA CLIENTI"));
        auto* grid = child<DBGrid>("DBGrid1");
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ragione Sociale"));
        auto* nav = child<DBNavigator>("DBNavigator1");
        QVERIFY(!nav->button(DBNavigator::Insert));
        for (auto b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                       DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel,
                       DBNavigator::Refresh})
            QVERIFY(nav->button(b));
        QCOMPARE(child<QPushButton>("BitBtn1")->text(), QStringLiteral("Nuovo"));
        // Showing puts the focus in the search box.
        QCOMPARE(QApplication::focusWidget(), child("Edit1"));
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one letter, anywhere in the name")
            << "o" << QStringList{"BIANCO", "PERÒ SAS", "ROSSETTI", "ROSSI SPA"};
        QTest::newRow("three letters") << "ros" << QStringList{"ROSSETTI", "ROSSI SPA"};
        QTest::newRow("case and accents as the server compares") << "pero" << QStringList{"PERÒ SAS"};
        QTest::newRow("a quote is searched for") << "A\"B" << QStringList{"A\"B\\C"};
        QTest::newRow("a backslash is searched for") << "B\\C" << QStringList{"A\"B\\C"};
        QTest::newRow("a quote cannot change the statement") << "\" or \"\"=\"" << QStringList{};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        addCustomer("ROSSI SPA");
        addCustomer("BIANCO");
        addCustomer("ROSSETTI");
        addCustomer("PERÒ SAS");
        addCustomer("A\"B\\C");
        addCustomer(QVariant()); // no name: listed by no search
        open();
        // Typed key by key: every keystroke searches again, with the whole text.
        QTest::keyClicks(child("Edit1"), typed);
        QCOMPARE(listedNames(), listed);
        QCOMPARE(diz->Clienti.state(), Dataset::State::Browse);

        // Clearing the box lists every named customer, by name.
        child<QLineEdit>("Edit1")->clear();
        QCOMPARE(listedNames(), (QStringList{"A\"B\\C", "BIANCO", "PERÒ SAS", "ROSSETTI", "ROSSI SPA"}));
        QVERIFY(boxes.errors.isEmpty());

        // The search stays in force after the window closes, and at the next opening.
        child<QLineEdit>("Edit1")->setText("ross");
        window->close();
        QCOMPARE(listedNames(), (QStringList{"ROSSETTI", "ROSSI SPA"}));
        window->show();
        QCOMPARE(shown("Edit1"), QStringLiteral("ross"));
        QCOMPARE(listedNames().size(), 2);
    }

    void newCustomerThroughThePanel() {
        open();
        // The list a search leaves behind stays open to new rows.
        QTest::keyClicks(child("Edit1"), "v");
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QCOMPARE(diz->Clienti.state(), Dataset::State::Insert);
        QCOMPARE(QApplication::focusWidget(), child("DBEdit1"));
        const QList<QPair<const char*, QString>> typing{
            {"DBEdit1", "verdi srl"}, {"DBEdit3", "123456"}, {"DBEdit10", "Info@Verdi.IT"},
            {"DBEdit11", "deposito"}, {"DBEdit9", "ABCDEFGH"}};
        for (const auto& [box, text] : typing)
            QTest::keyClicks(child(box), text);
        // Upper case, lower case, and no more characters than the field holds.
        QCOMPARE(shown("DBEdit1"), QStringLiteral("VERDI SRL"));
        QCOMPARE(shown("DBEdit3"), QStringLiteral("12345"));
        QCOMPARE(shown("DBEdit10"), QStringLiteral("info@verdi.it"));
        QCOMPARE(shown("DBEdit11"), QStringLiteral("DEPOSITO"));
        QCOMPARE(shown("DBEdit9"), QStringLiteral("ABCDEFG"));
        QCOMPARE(testdb::scalar(kDb, "select count(*) from clienti").toInt(), 0);
        child<DBNavigator>("DBNavigator1")->button(DBNavigator::Post)->click();
        QCOMPARE(testdb::scalar(kDb, "select concat_ws('|', rag_soc, cap, pec, dest_soc, cod_dest) from clienti")
                     .toString(),
                 QStringLiteral("VERDI SRL|12345|info@verdi.it|DEPOSITO|ABCDEFG"));
        QVERIFY(boxes.errors.isEmpty());
    }

    // A new search would close the dataset under a row still being typed: a
    // changed row is stored first, an untouched new one is let go.
    void searchWhileARowIsPending_data() {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<int>("stored");
        QTest::newRow("typed row is stored") << "NERI" << 1;
        QTest::newRow("untouched new row is dropped") << "" << 0;
    }
    void searchWhileARowIsPending() {
        QFETCH(QString, typedName);
        QFETCH(int, stored);
        open();
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QTest::keyClicks(child("DBEdit1"), typedName);
        QTest::keyClicks(child("Edit1"), "N");
        QCOMPARE(testdb::scalar(kDb, "select count(*) from clienti").toInt(), stored);
        QCOMPARE(listedNames(), stored ? QStringList{"NERI"} : QStringList{});
        QVERIFY(boxes.errors.isEmpty());
    }

    void enterMovesToTheNextControl() {
        addCustomer("ROSSI");
        open();
        child<QLineEdit>("Edit1")->setText("ro");
        child("Edit1")->setFocus();
        QTest::keyClick(child("Edit1"), Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != child("Edit1"));
        QCOMPARE(shown("Edit1"), QStringLiteral("ro"));
        QVERIFY(window->isVisible());

        // In the panel Enter leaves the box, as Tab would, and keeps what was typed.
        child("DBEdit4")->setFocus();
        QTest::keyClick(child("DBEdit4"), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), child("DBEdit5"));
        QVERIFY(window->isVisible());
    }

    void pickIntoTheWorkbenchInvoice() {
        testdb::exec(kDb, "insert into clienti (rag_soc, indirizzo, comune, cap, prov, nazione, p_iva, cod_fis, "
                          "cod_dest, pec, dest_soc, dest_indir, dest_comune, dest_cap) values ('ALFA SRL', 'VIA "
                          "UNO 1', 'ROMA', '00100', 'RM', 'IT', '01234567890', '', 'ABC1234', 'alfa@pec.it', '', "
                          "'', '', '')");
        testdb::exec(kDb, "insert into clienti (rag_soc, indirizzo) values ('BETA', 'VIA DUE')");
        testdb::exec(kDb, "update clienti set comune = NULL, pec = NULL where rag_soc = 'BETA'");
        testdb::exec(kDb, "insert into testata (rag_soc, comune, pec, dest_soc, dest_indir, dest_comune, dest_cap, "
                          "num_doc, tot_doc, inviata) values ('VECCHIO', 'MILANO', 'x@y.it', 'MAGAZZINO', "
                          "'VIA TRE', 'PAVIA', '27100', '7', '122,00', 1)");
        open();
        QWidget workbench;
        window->setWorkbench(&workbench);

        // Opened from the main menu: a double-click changes nothing and the window stays.
        doubleClickRow(0);
        QVERIFY(window->isVisible());
        QCOMPARE(header("rag_soc").toString(), QStringLiteral("VECCHIO"));
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);

        // From the workbench, with a header change still pending: both are saved.
        workbench.show();
        diz->Testata.edit();
        diz->Testata.setValue("num_doc", "8");
        doubleClickRow(0);
        QVERIFY(!window->isVisible());
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE(testdb::scalar(kDb, "select concat_ws('|', rag_soc, indirizzo, comune, cap, prov, nazione, p_iva, "
                                     "cod_fis, cod_dest, pec, num_doc, tot_doc, inviata) from testata")
                     .toString(),
                 QStringLiteral("ALFA SRL|VIA UNO 1|ROMA|00100|RM|IT|01234567890||ABC1234|alfa@pec.it|8|122,00|1"));
        // Empty delivery fields of the customer empty the header's.
        QCOMPARE(testdb::scalar(kDb, "select concat(dest_soc, dest_indir, dest_comune, dest_cap) from testata")
                     .toString(),
                 QString(""));
        QVERIFY(!diz->Clienti.isEditing());

        // Nulls travel as nulls.
        window->show();
        doubleClickRow(1);
        QCOMPARE(header("rag_soc").toString(), QStringLiteral("BETA"));
        QVERIFY(header("comune").isNull());
        QVERIFY(header("pec").isNull());
        QVERIFY(boxes.errors.isEmpty());
    }

    void pickWithNothingToCopyOrASaveThatFails() {
        addCustomer("ALFA", "ROMA");
        testdb::exec(kDb, "insert into testata (rag_soc, comune) values ('VECCHIO', 'MILANO')");
        open();
        QWidget workbench;
        window->setWorkbench(&workbench);
        workbench.show();

        // A search that lists nobody leaves nothing to copy: the header keeps its customer.
        child<QLineEdit>("Edit1")->setText("zzz");
        window->DBGrid1DblClick();
        QVERIFY(window->isVisible());
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE(header("rag_soc").toString(), QStringLiteral("VECCHIO"));

        // The header cannot be saved: the error box, and the window stays open.
        child<QLineEdit>("Edit1")->clear();
        testdb::exec(kDb, "rename table testata to testata_away");
        doubleClickRow(0);
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(window->isVisible());
        testdb::exec(kDb, "rename table testata_away to testata");
        QCOMPARE(header("rag_soc").toString(), QStringLiteral("VECCHIO"));
    }
};

QTEST_MAIN(TestCustomers)
#include "test_customers.moc"
