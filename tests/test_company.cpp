// The company window: every field bound to the one company row, its four-button
// navigator, and what the XML writer does with the folder and the tax regime.
#include "data/diz.h"
#include "invoices/rules/computetotals.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbnavigator.h"
#include "registries/anag_az.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"
#include "xml/invoicewriter.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Each test function rebuilds this database in init, and cleanupTestCase drops it.
const QString kDb = QStringLiteral("t_company");

// These are the fields bound to line edits. The columns soc_uni and stato_liq are shown by combo
// boxes, so they are not listed.
const QStringList kFields{"rag_soc", "indirizzo", "cap",  "comune",  "prov",      "nazione",
                          "p_iva",   "cod_fis",   "mail", "telefono", "iban",     "uff_rea",
                          "num_rea", "capit_soc", "reg_fisc", "path"};
} // namespace

// Drives the company window against one inserted azienda row and checks what lands in the
// database.
class TestCompany : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    std::unique_ptr<Tanag_az> window;
    RecordingDialogs boxes;
    // The temporary folder is stored as the company path with a trailing separator, and it is
    // removed when the test object is destroyed.
    QTemporaryDir folder;

    // Finds an edit by the field it is bound to, not by object name. Returns nullptr when no edit
    // is bound to that field.
    DBEdit* editFor(const QString& field) {
        for (DBEdit* e : window->findChildren<DBEdit*>())
            if (e->link().field() == field)
                return e;
        return nullptr;
    }
    // Reads the database and not the dataset, so only values that were posted show up here.
    QString stored(const char* field) {
        return testdb::scalar(kDb, QString("select %1 from azienda").arg(field)).toString();
    }
    // Focus comes first so that the keys reach the box as they would from a user, which puts the
    // row into editing.
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }

private Q_SLOTS:
    // The window is released before diz because the window was built on a reference to it.
    void init() {
        window.reset();
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        // The path gets a trailing separator here. folderIsUsedAsTypedAndRegimeIsAlwaysRF01 stores
        // one without it.
        testdb::exec(kDb, "insert into azienda (rag_soc, indirizzo, cap, comune, prov, nazione, p_iva, cod_fis, "
                          "mail, telefono, iban, uff_rea, num_rea, capit_soc, soc_uni, stato_liq, reg_fisc, path) "
                          "values ('ALFA SRL', 'Via Roma 1', '20100', 'Milano', 'MI', 'IT', '01234567890', "
                          "'01234567890', 'info@alfa.it', '0212345678', 'IT60X0542811101000000123456', 'MI', "
                          "'123456', '10000,00', 'SU', 'LN', 'RF01', ?)",
                     {folder.path() + "/"});
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<Tanag_az>(*diz);
        window->show();
        boxes.clear();
    }
    // The same order as in init: the window goes first, then the data it refers to.
    void cleanupTestCase() {
        window.reset();
        diz.reset();
        testdb::dropDatabase(kDb);
    }

    void everyFieldIsShownWithItsCaptionAndWidth() {
        QCOMPARE(window->findChild<QLabel*>("Label1")->text(), QStringLiteral("D A T I   A Z I E N D A"));
        QStringList captions;
        for (QLabel* l : window->findChildren<QLabel*>())
            captions << l->text();
        for (const char* c : {"Ragione Sociale", "Indirizzo", "CAP", "Comune", "Prov", "Nazione", "Partita Iva",
                              "Codice Fiscale", "E Mail", "Telefono", "Iban", "Ufficio REA", "Num. REA",
                              "Capitale Sociale", "Socio Unico", "Stato in Liquidazione", "Regime Fiscale", "Path"})
            QVERIFY2(captions.contains(QString::fromUtf8(c)), c);
        for (const QString& f : kFields) {
            DBEdit* e = editFor(f);
            QVERIFY2(e, qPrintable(f));
            // Each edit shows the dataset's value and is limited to the column's length.
            QCOMPARE(e->text(), diz->AziendaT.text(f));
            QCOMPARE(e->characterLimit(), diz->AziendaT.fieldLength(f));
        }
        QCOMPARE(window->findChild<DBComboBox*>("DBComboBox2")->currentText(), QStringLiteral("SU"));
        QCOMPARE(window->findChild<DBComboBox*>("DBComboBox1")->currentText(), QStringLiteral("LN"));
        QCOMPARE(editFor("iban")->characterLimit(), 27);
    }

    // The limit counts characters as the server does: a character outside the
    // basic plane at the limit is kept whole, and one more is refused.
    void theLimitCountsCharacters() {
        DBEdit* cap = editFor("cap");
        QCOMPARE(cap->characterLimit(), 5);
        cap->setFocus();
        cap->selectAll();
        const auto type = [cap](const QString& text) {
            // An event with key 0 and only text inserts the whole string as one input, as an input
            // method does.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QApplication::sendEvent(cap, &press);
        };
        // Three digits and two such characters reach the limit of five characters, so the trailing
        // 9 is refused.
        type("123");
        type(QString::fromUtf8("\xF0\x9F\x98\x80"));
        type(QString::fromUtf8("\xF0\x9F\x98\x80"));
        type("9");
        QCOMPARE(cap->text(), QString::fromUtf8("123\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
        // Posting shows that the server accepts what the box counted as five characters.
        diz->AziendaT.post();
        QCOMPARE(testdb::scalar(kDb, "select cap from azienda").toString(),
                 QString::fromUtf8("123\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
    }

    void navigatorHasExactlyEditPostCancelRefresh() {
        auto* nav = window->findChild<DBNavigator*>("DBNavigator1");
        QVERIFY(nav);
        // Only these four buttons exist. nav->button returns null for the rest.
        for (auto b : {DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh})
            QVERIFY(nav->button(b));
        for (auto b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                       DBNavigator::Insert, DBNavigator::Delete})
            QVERIFY(!nav->button(b));
    }

    void typingEditsPostStoresCancelDrops() {
        auto* nav = window->findChild<DBNavigator*>("DBNavigator1");
        // The 9 is appended to the stored 0212345678.
        type(editFor("telefono"), "9");
        QVERIFY(diz->AziendaT.isEditing());
        nav->button(DBNavigator::Post)->click();
        QCOMPARE(stored("telefono"), QStringLiteral("02123456789"));

        type(editFor("rag_soc"), "X");
        // Cancel restores both the box and the dataset, and the database never saw the X.
        nav->button(DBNavigator::Cancel)->click();
        QCOMPARE(editFor("rag_soc")->text(), QStringLiteral("ALFA SRL"));
        QCOMPARE(stored("rag_soc"), QStringLiteral("ALFA SRL"));
    }

    // Escape drops what was typed and leaves the window open on the stored values.
    void escapeCancelsAPendingEditAndKeepsTheWindow() {
        type(editFor("comune"), "X");
        QVERIFY(diz->AziendaT.isEditing());
        QTest::keyClick(editFor("comune"), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(!diz->AziendaT.isEditing());
        QCOMPARE(editFor("comune")->text(), QStringLiteral("Milano"));
        QCOMPARE(diz->AziendaT.text("comune"), QStringLiteral("Milano"));
        QVERIFY(boxes.questions.isEmpty());

        // With nothing pending, Escape closes the window as it always has.
        QTest::keyClick(editFor("comune"), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // The close box never leaves a typed value on the shared row, where the writers would read it.
    void closingWithAPendingEditAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("storedCity");
        QTest::addColumn<QString>("shownCity");
        // Each row is an answer to "Salvare le modifiche?" and its effect. Yes posts and closes.
        // No cancels and closes. Cancel keeps the window open and the edit pending.
        QTest::newRow("Sì saves") << int(Dialogs::Answer::Yes) << true << "MilanoX" << "MilanoX";
        QTest::newRow("No drops") << int(Dialogs::Answer::No) << true << "Milano" << "Milano";
        QTest::newRow("Annulla stays") << int(Dialogs::Answer::Cancel) << false << "Milano" << "MilanoX";
    }
    void closingWithAPendingEditAsks() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, storedCity);
        QFETCH(QString, shownCity);
        type(editFor("comune"), "X");
        // The answer is queued before close so that the recording dialogs return it to the
        // question.
        boxes.choices << Dialogs::Answer(answer);
        window->close();
        QCOMPARE(boxes.questions, QStringList{"Salvare le modifiche?"});
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(diz->AziendaT.isEditing(), !closed);
        QCOMPARE(stored("comune"), storedCity);
        QCOMPARE(diz->AziendaT.text("comune"), shownCity);

        // Nothing pending: no question.
        window->show();
        // The Annulla row leaves the row editing. It is cancelled so that the next close has
        // nothing pending to ask about.
        if (diz->AziendaT.isEditing())
            diz->AziendaT.cancel();
        boxes.clear();
        window->close();
        QVERIFY(boxes.questions.isEmpty());
        QVERIFY(!window->isVisible());
    }

    // Text that is none of the combo's items is still stored, cut to the column's two characters,
    // and is not added to the items.
    void comboTextOutsideTheItemsIsStoredCutToTwo() {
        auto* combo = window->findChild<DBComboBox*>("DBComboBox1");
        combo->lineEdit()->clear();
        type(combo->lineEdit(), "XYZ");
        window->findChild<DBNavigator*>("DBNavigator1")->button(DBNavigator::Post)->click();
        QCOMPARE(stored("stato_liq"), QStringLiteral("XY"));
        QVERIFY(combo->findText("XY") < 0);
    }

    void folderIsUsedAsTypedAndRegimeIsAlwaysRF01() {
        // Unlike init, this path has no trailing separator.
        const QString plain = folder.path() + "/out"; // no trailing separator
        QVERIFY(QDir(folder.path()).mkpath("out"));
        diz->AziendaT.edit();
        // The spaces around the path are dropped: the file is found right after the bare path,
        // with nothing between path and name.
        diz->AziendaT.setValue("path", "  " + plain + " ");
        // RF19 is stored, yet the XML below carries RF01.
        diz->AziendaT.setValue("reg_fisc", "RF19");
        diz->AziendaT.post();
        diz->Testata.append();
        diz->Testata.setValue("rag_soc", "CLIENTE SPA");
        diz->Testata.setValue("data_doc", "15/01/25");
        diz->Testata.setValue("num_doc", "7");
        diz->Testata.setValue("p_iva", "09876543210");
        diz->Testata.setValue("cod_dest", "ABCDEFG");
        diz->Testata.post();
        diz->Detta.append();
        diz->Detta.setValue("descrizione", "CONSULENZA");
        diz->Detta.setValue("quantita", "1,00");
        diz->Detta.setValue("prezzo_unit", "100,000");
        diz->Detta.setValue("prezzo_tot", "100,000");
        diz->Detta.setValue("aliquota", "22");
        diz->Detta.post();
        // The document totals are computed before the XML is written.
        ComputeDocumentTotals(*diz);
        WriteInvoiceXmlFPR12(*diz, "A");
        const QString name = diz->Testata.text("nome_file");
        // The file name begins with the country code and the company's partita IVA.
        QVERIFY(name.startsWith("IT01234567890_"));
        // The file lands beside the folder, under a name that starts with the folder's last component.
        QFile file(folder.path() + "/out" + name);
        QVERIFY2(file.exists(), qPrintable(file.fileName()));
        // The out folder itself stays empty, because the file is written next to it.
        QVERIFY(QDir(plain).isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("<RegimeFiscale>RF01</RegimeFiscale>"));
        QVERIFY(!xml.contains("RF19"));
    }
};

QTEST_MAIN(TestCompany)
#include "test_company.moc"
