// The article window driven through its controls against a real database: new
// article defaults, the price boxes' reformat and arithmetic on leaving them,
// the searches, closing in the middle of an edit, and the pick into an invoice.
#include "articles/articoli.h"
#include "data/diz.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "support/controls.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kDb = QStringLiteral("t_articles");
}

class TestArticles : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    std::unique_ptr<TArticoli> window;
    RecordingDialogs boxes;

    template <typename T = QWidget>
    T* child(const char* name) {
        return control<T>(window.get(), name);
    }
    QString shown(const char* name) { return child<QLineEdit>(name)->text(); }
    // Types into a box as a user does (replacing its text) and leaves it with Tab.
    void typeAndLeave(QWidget* box, const QString& text) {
        box->setFocus();
        auto* line = qobject_cast<QLineEdit*>(box);
        if (!line)
            line = qobject_cast<QComboBox*>(box)->lineEdit();
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    QString stored(const QString& field, const QString& code) {
        return testdb::scalar(kDb, QString("select %1 from magazzino where codice_val = ?").arg(field), {code})
            .toString();
    }
    void addArticle(const QString& code, const QString& description, const QString& rate, const QString& net) {
        testdb::exec(kDb,
                     "insert into magazzino (codice_val, descrizione, um, aliquota, prezzo_unit, prezzo_tot) "
                     "values (?, ?, 'PZ', ?, ?, ?)",
                     {code, description, rate, net, net});
    }
    QStringList listedCodes() {
        QStringList codes;
        Dataset& articles = diz->Articoli;
        for (int i = 0; i < articles.recordCount(); ++i)
            codes << articles.recordAt(i).text(QStringLiteral("codice_val"));
        return codes;
    }
    void open() {
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<TArticoli>(*diz);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        boxes.clear();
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

    // Escape drops the article being typed and keeps the window open; with nothing
    // pending it closes the window.
    void escapeDropsTheNewArticle() {
        open();
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QTest::keyClicks(child("DBEdit1"), "vite");
        QVERIFY(diz->Articoli.isEditing());
        QTest::keyClick(child("DBEdit1"), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(!diz->Articoli.isEditing());
        QCOMPARE(testdb::scalar(kDb, "select count(*) from magazzino").toInt(), 0);
        QTest::keyClick(child("DBEdit1"), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(testdb::scalar(kDb, "select count(*) from magazzino").toInt(), 0);
        QVERIFY(boxes.errors.isEmpty() && boxes.questions.isEmpty());
    }

    void newArticleAndTheSalePriceBoxes() {
        open();
        QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
        QCOMPARE(shown("DBEdit4"), QStringLiteral("0,000"));
        QCOMPARE(shown("DBEdit6"), QStringLiteral("0"));
        QCOMPARE(QApplication::focusWidget(), child("DBEdit1"));
        QTest::keyClicks(child("DBEdit1"), "vite");
        QCOMPARE(shown("DBEdit1"), QStringLiteral("VITE"));
        typeAndLeave(child("DBEdit15"), "v1");

        // No type yet: amount and percentage are emptied, the net is the gross.
        typeAndLeave(child("DBEdit4"), "12,5");
        QCOMPARE(shown("DBEdit4"), QStringLiteral("12,500"));
        QCOMPARE(shown("DBEdit6"), QString());
        QCOMPARE(shown("DBEdit7"), QString());
        QCOMPARE(shown("DBEdit8"), QStringLiteral("12,500"));

        // "SC" with an empty percentage: the net stays a copy of the gross.
        typeAndLeave(child("DBComboBox1"), "SC");
        QCOMPARE(shown("DBEdit8"), QStringLiteral("12,500"));

        // 10 is formatted 10,00 and cut to the field's four characters.
        typeAndLeave(child("DBEdit6"), "10");
        QCOMPARE(shown("DBEdit6"), QStringLiteral("10,0"));
        QCOMPARE(shown("DBEdit7"), QStringLiteral("1,25"));
        QCOMPARE(shown("DBEdit8"), QStringLiteral("11,250"));

        // Closing in the middle of the insert stores the row.
        window->close();
        QCOMPARE(stored("prezzo_tot", "V1"), QStringLiteral("11,250"));
        QCOMPARE(stored("sc_perc", "V1"), QStringLiteral("10,0"));
        QCOMPARE(stored("descrizione", "V1"), QStringLiteral("VITE"));
        QCOMPARE(stored("esistenza", "V1"), QStringLiteral("0"));
        QCOMPARE(stored("um", "V1"), QStringLiteral("PZ"));
        QCOMPARE(stored("aliquota", "V1"), QStringLiteral("22"));
        QCOMPARE(stored("sc_tipo", "V1"), QStringLiteral("SC"));
        QVERIFY(boxes.errors.isEmpty());
    }

    void unreadableAndGroupedPrices() {
        addArticle("A1", "ALFA", "22", "5,000");
        testdb::exec(kDb, "update magazzino set sc_tipo = 'SC', sc_perc = '10', sc_importo = '0,50', "
                          "costo_unit = '8,000', sc_costo_tipo = 'MG', sc_costo_perc = '5'");
        open();
        // 12,5 is formatted 12,50 and cut to four characters; the arithmetic reads 12,5.
        typeAndLeave(child("DBEdit6"), "12,5");
        QCOMPARE(shown("DBEdit6"), QStringLiteral("12,5"));
        QCOMPARE(shown("DBEdit7"), QStringLiteral("0,63"));
        QCOMPARE(shown("DBEdit8"), QStringLiteral("4,375"));

        typeAndLeave(child("DBEdit4"), "abc");
        QCOMPARE(shown("DBEdit4"), QStringLiteral("0,000"));
        QCOMPARE(shown("DBEdit8"), QStringLiteral("0,000"));

        // A grouped gross is refused by the arithmetic: the net copies it and
        // the amount keeps its text.
        typeAndLeave(child("DBEdit4"), "1234,5");
        QCOMPARE(shown("DBEdit4"), QStringLiteral("1.234,500"));
        QCOMPARE(shown("DBEdit8"), QStringLiteral("1.234,500"));
        QCOMPARE(shown("DBEdit7"), QStringLiteral("0,00"));

        // An empty sale percentage stays empty; an empty purchase one becomes 0,00.
        typeAndLeave(child("DBEdit6"), "");
        QCOMPARE(shown("DBEdit6"), QString());
        QCOMPARE(shown("DBEdit8"), QStringLiteral("1.234,500"));
        typeAndLeave(child("DBEdit11"), "");
        QCOMPARE(shown("DBEdit11"), QStringLiteral("0,00"));
        QCOMPARE(shown("DBEdit12"), QStringLiteral("0,00"));
        QCOMPARE(shown("DBEdit13"), QStringLiteral("8,000"));
        QVERIFY(boxes.errors.isEmpty());
    }

    // Enter moves through the panel as Tab does and goes no further.
    void enterFollowsThePanelOrder() {
        addArticle("A1", "ALFA", "22", "5,000");
        open();
        child("DBEdit1")->setFocus();
        QStringList walked;
        for (int i = 0; i < 15; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{"DBEdit2", "DBEdit3", "DBEdit5", "DBEdit10", "DBEdit15", "DBEdit4",
                                      "DBComboBox1", "DBEdit6", "DBEdit7", "DBEdit8", "DBEdit9", "DBComboBox2",
                                      "DBEdit11", "DBEdit12", "DBEdit13"}));
        QVERIFY(window->isVisible());
        QVERIFY(boxes.errors.isEmpty());
    }

    // Leaving a type box of a row that is only browsed reports the not-editing
    // error and changes nothing.
    void typeBoxOfABrowsedRow() {
        addArticle("A1", "ALFA", "22", "5,000");
        open();
        child("DBComboBox2")->setFocus();
        QTest::keyClick(child("DBComboBox2"), Qt::Key_Tab);
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(!diz->Articoli.isEditing());
        QCOMPARE(stored("costo_tot", "A1"), QString());
    }

    void searches() {
        addArticle("B2", "BULLONE", "22", "1,000");
        addArticle("A1", "VITE LUNGA", "22", "1,000");
        addArticle("C3", "VITE CORTA", "22", "1,000");
        addArticle("Q\"\\", "STRANO", "22", "1,000");
        open();
        QCOMPARE(listedCodes(), (QStringList{"A1", "B2", "C3", "Q\"\\"}));
        QTest::keyClicks(child("Edit1"), "B");
        QCOMPARE(listedCodes(), (QStringList{"B2"}));
        // The description box decides now, and the list stays in code order.
        QTest::keyClicks(child("Edit2"), "vite");
        QCOMPARE(listedCodes(), (QStringList{"A1", "C3"}));
        // Quotes and backslashes are searched for, not obeyed.
        child<QLineEdit>("Edit1")->setText("\"\\");
        QCOMPARE(listedCodes(), (QStringList{"Q\"\\"}));
        child<QLineEdit>("Edit1")->setText("\" or \"\"=\"");
        QCOMPARE(listedCodes(), QStringList{});
        QVERIFY(boxes.errors.isEmpty());

        // A search while a row is being typed stores it first.
        child<QLineEdit>("Edit1")->clear();
        QVERIFY(diz->Articoli.locate({"codice_val"}, {"A1"}));
        QTest::keyClicks(child("DBEdit2"), "7");
        QTest::keyClicks(child("Edit2"), "x");
        QCOMPARE(stored("esistenza", "A1"), QStringLiteral("7"));

        // Showing the window again empties the boxes, and the list is whole again.
        window->hide();
        window->show();
        QCOMPARE(shown("Edit1"), QString());
        QCOMPARE(listedCodes().size(), 4);
    }

    void pickIntoTheWorkbenchInvoice() {
        addArticle("A1", "ALFA", "22", "9,000");
        addArticle("B2", "BETA", "10", "5,000");
        addArticle("C3", "GAMMA", "4", "2.000,000");
        testdb::exec(kDb, "insert into testata (rag_soc, aliquota, imponibile, aliquota3, imponibile3, tot_doc) "
                          "values ('ROSSI', '5', '1,00', '4', '7,00', '99,00')");
        open();
        QWidget workbench;
        window->setWorkbench(&workbench);
        auto pick = [&](const QString& code) {
            QVERIFY(diz->Articoli.locate({"codice_val"}, {code}));
            window->DBGrid3DblClick();
        };
        auto header = [&](const char* field) { return diz->Testata.text(QString::fromLatin1(field)); };

        // Not from the workbench: nothing happens.
        pick("A1");
        QCOMPARE(diz->Detta.recordCount(), 0);
        QVERIFY(window->isVisible());

        workbench.show();
        child<QLineEdit>("Edit2")->setText("A");
        pick("A1");
        QVERIFY(!window->isVisible());
        QCOMPARE(shown("Edit2"), QString());
        QCOMPARE(diz->Articoli.recordCount(), 3);
        QCOMPARE(diz->Detta.recordCount(), 1);
        QCOMPARE(diz->Detta.text("prog"), QStringLiteral("1"));
        QCOMPARE(diz->Detta.text("quantita"), QStringLiteral("1"));
        QCOMPARE(diz->Detta.text("prezzo_tot"), QStringLiteral("9,000"));
        QCOMPARE((QStringList{header("aliquota"), header("imponibile"), header("imposta")}),
                 (QStringList{"22", "9,00", "1,98"}));

        window->show();
        pick("B2");
        pick("C3"); // a third rate counts in neither group
        QCOMPARE(diz->Detta.recordCount(), 3);
        QCOMPARE(diz->Detta.text("prog"), QStringLiteral("3"));
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE((QStringList{header("aliquota"), header("imponibile"), header("imposta"), header("aliquota2"),
                              header("imponibile2"), header("imposta2")}),
                 (QStringList{"22", "9,00", "1,98", "10", "5,00", "0,50"}));
        // The rest of the header keeps its values.
        QCOMPARE(header("aliquota3"), QStringLiteral("4"));
        QCOMPARE(header("imponibile3"), QStringLiteral("7,00"));
        QCOMPARE(header("tot_doc"), QStringLiteral("99,00"));
        QCOMPARE(testdb::scalar(kDb, "select imponibile2 from testata").toString(), QStringLiteral("5,00"));
        QVERIFY(boxes.errors.isEmpty());
    }

    // With no stored invoice on the workbench there is nothing to add a line to.
    void pickWithoutAnInvoiceChangesNothing() {
        addArticle("A1", "ALFA", "22", "9,000");
        open();
        QWidget workbench;
        window->setWorkbench(&workbench);
        workbench.show();
        QVERIFY(diz->Articoli.locate({"codice_val"}, {"A1"}));
        window->DBGrid3DblClick();
        QVERIFY(window->isVisible());
        QCOMPARE(testdb::scalar(kDb, "select count(*) from dettaglio").toInt(), 0);
        QCOMPARE(testdb::scalar(kDb, "select count(*) from testata").toInt(), 0);
        QVERIFY(boxes.errors.isEmpty());
    }

    // A line total or a rate that is no number keeps the header's summary as it
    // was, and the box says which invoice, line and field.
    void pickKeepsTheHeaderWhenALineCannotBeSummed_data() {
        QTest::addColumn<QString>("articleRate");
        QTest::addColumn<QString>("storedTotal"); // of a line already there, empty for none
        QTest::addColumn<QString>("message");
        QTest::newRow("a line total not a number")
            << "22" << "x"
            << "Fattura (id 1), riga 1: il campo \"Imp. Totale\" contiene \"x\", che non è un numero.";
        QTest::newRow("an article without rate")
            << "" << "" << "Fattura (id 1), riga 1: il campo \"Aliquota\" è vuoto, serve un numero.";
    }
    void pickKeepsTheHeaderWhenALineCannotBeSummed() {
        QFETCH(QString, articleRate);
        QFETCH(QString, storedTotal);
        QFETCH(QString, message);
        addArticle("A1", "ALFA", articleRate, "9,000");
        testdb::exec(kDb, "insert into testata (rag_soc, aliquota, imponibile, imposta) values ('ROSSI', '22', "
                          "'50,00', '11,00')");
        if (!storedTotal.isEmpty())
            testdb::exec(kDb, "insert into dettaglio (id_invio, prog, aliquota, prezzo_tot) values (1, 1, '22', ?)",
                         {storedTotal});
        open();
        QWidget workbench;
        window->setWorkbench(&workbench);
        workbench.show();
        QVERIFY(diz->Articoli.locate({"codice_val"}, {"A1"}));
        auto* grid = child<DBGrid>("DBGrid3");
        Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().startsWith(message), qPrintable(boxes.errors.first()));
        QCOMPARE(testdb::scalar(kDb, "select imponibile from testata").toString(), QStringLiteral("50,00"));
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
    }
};

QTEST_MAIN(TestArticles)
#include "test_articles.moc"
