// The import of the accounting documents, pressed through the workbench's
// "Importa Fatture" against a real accounting database and a real invoicing
// database, with the XML files written into a company folder of the test's own.
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "invoices/import/importinvoices.h"
#include "invoices/import/importmapping.h"
#include "platform/core/record.h"
#include "support/fixtures.h"
#include "support/recordingdialogs.h"
#include "support/schema.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <stdexcept>

namespace {
// Source accounting database the import reads from; kDb is the invoicing database it writes to.
const QString kAcc = QStringLiteral("t_import_acc");
const QString kDb = QStringLiteral("t_import");

// QVariantMap's keys() and values() both come in sorted key order, so each column name lines up
// with its bound value.
void insert(const QString& database, const QString& table, const QVariantMap& values) {
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << "?";
    testdb::exec(database,
                 QString("insert into %1 (%2) values (%3)")
                     .arg(table, values.keys().join(", "), marks.join(", ")),
                 values.values());
}

// Takes base by value and overwrites or adds each key from changes; keys that exist only in base
// stay.
QVariantMap merged(QVariantMap base, const QVariantMap& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Rows of a statement, each column as text ("<null>" for NULL).
QList<QVariantMap> rows(const QString& sql, const QVariantList& binds = {}) {
    // Always queries the invoicing database; a failed prepare or exec throws with the server's
    // error text.
    QSqlQuery query(testdb::connection(kDb));
    query.prepare(sql);
    for (const QVariant& v : binds)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<QVariantMap> out;
    while (query.next()) {
        QVariantMap row;
        // NULL becomes "<null>" so that a stored NULL can be told apart from an empty string, as
        // in the null cod_dest case.
        for (int i = 0; i < query.record().count(); ++i)
            row.insert(query.record().fieldName(i),
                       query.isNull(i) ? QString("<null>") : query.value(i).toString());
        out << row;
    }
    return out;
}

// QVariantMap::first() is the value of the smallest key, so this gives the selected column only
// for single-column statements, which is how every caller uses it.
QStringList column(const QString& sql, const QVariantList& binds = {}) {
    QStringList out;
    for (const QVariantMap& row : rows(sql, binds))
        out << row.first().toString();
    return out;
}

// The fields of a write list as they end up: a later write of a field wins.
QVariantMap written(const accountingimport::FieldWrites& writes) {
    QVariantMap out;
    for (const auto& [field, value] : writes)
        out.insert(field, value);
    return out;
}

// Builds a source Record from a map, for calling the header mapping functions directly without the
// database.
Record record(const QVariantMap& values) {
    Record r;
    for (auto it = values.begin(); it != values.end(); ++it)
        r.setValue(it.key(), it.value());
    return r;
}

// Null but typed as QString, so it is bound as SQL NULL in inserts and updates and reads as an
// empty string where the code expects text.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());
} // namespace

class TestImport : public QObject {
    Q_OBJECT
    RecordingDialogs boxes;
    // Owned through a pointer so that init can give every test a new folder and cleanup can delete
    // it.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TDiz> diz;
    std::unique_ptr<TElenco_Fatt> window;

    // The trailing slash matches the company path stored in init; file names are appended to it
    // directly.
    QString folderPath() const { return folder->path() + "/"; }

    // A sales document of 2025 with one VAT bucket at 22 %; changes override.
    int addDocument(const QVariantMap& changes) {
        // Returns the largest protocollo, which callers use as the key of the document just
        // inserted, both for its lines and for prot_f_diff links.
        insert(kAcc, "testata", merged(fixtures::accountingDocument(1, 20, 4.4), changes));
        return testdb::scalar(kAcc, "select max(protocollo) from testata").toInt();
    }
    // A line of 2 pieces at 10 and 22 %; changes override.
    void addLine(int document, const QVariantMap& changes = {}) {
        insert(kAcc, "dettag", merged(fixtures::accountingLine(document), changes));
    }

    // Clears earlier boxes before queuing the single answer, so the confirmation question takes
    // that answer and only this run's messages are counted.
    void runImport(const QString& cutOff = "31/12/25", const QString& registerCode = "A",
                   bool answer = true) {
        window->setRegisterCode(registerCode);
        window->findChild<QLineEdit*>("M1")->setText(cutOff);
        boxes.clear();
        boxes.answers << answer;
        QTest::mouseClick(window->findChild<QPushButton*>("BitBtn18"), Qt::LeftButton);
    }

    // Headers in the order they were stored (id_invio), each as number, a space, then document
    // type.
    QStringList numbers() {
        return column("select concat(num_doc, ' ', tipo_doc) from testata order by id_invio");
    }
    int count(const QString& table) {
        return testdb::scalar(kDb, "select count(*) from " + table).toInt();
    }
    // Only .xml files, sorted by name, so the list compares directly with headers ordered by
    // nome_file.
    QStringList files() { return QDir(folderPath()).entryList({"*.xml"}, QDir::Files, QDir::Name); }
    // Anything other than exactly one header, whether none or a duplicate, aborts the test binary.
    QVariantMap header(const QString& number) {
        const QList<QVariantMap> found = rows("select * from testata where num_doc=?", {number});
        if (found.size() != 1)
            qFatal("header %s found %d times", qPrintable(number), int(found.size()));
        return found.first();
    }
    QList<QVariantMap> linesOf(const QString& number) {
        return rows(
            "select d.* from dettaglio d join testata t on t.id_invio=d.id_invio where t.num_doc=? "
            "order by d.prog",
            {number});
    }

private Q_SLOTS:
    // Both databases are recreated for every test; the accounting database is set on Dati before
    // login.
    void init() {
        window.reset();
        diz.reset();
        // A short name: the company's path holds at most 40 characters.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/fi-XXXXXX");
        QVERIFY(folder->isValid());
        testdb::createAccountingDatabase(kAcc);
        testdb::createInvoicingDatabase(kDb);
        testdb::exec(
            kDb,
            "insert into azienda (rag_soc, p_iva, cod_fis, reg_fisc, indirizzo, cap, comune, prov, "
            "nazione, uff_rea, num_rea, capit_soc, soc_uni, stato_liq, mail, telefono, path, iban) "
            "values ('Alfa S.r.l.', '01234567890', '01234567890', 'RF01', 'Via Roma 1', '27100', "
            "'Pavia', 'PV', 'IT', 'PV', '123456', '10000', 'SM', 'LN', 'info@alfa.it', "
            "'0382123456', ?, "
            "'IT60X0542811101000000123456')",
            {folderPath()});
        diz = std::make_unique<TDiz>();
        diz->Dati.setDatabase(kAcc);
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<TElenco_Fatt>(*diz);
        window->show();
        // Cleared after the window is shown, so no dialog raised while it was built is counted by
        // the test.
        boxes.clear();
    }
    void cleanup() {
        window.reset();
        diz.reset();
        folder.reset();
    }
    void cleanupTestCase() {
        testdb::dropDatabase(kAcc);
        testdb::dropDatabase(kDb);
    }

    // ------------------------------------------------------------ selection and numbers

    void answeringNoChangesNothing() {
        addLine(addDocument({{"num_doc", 15}}));
        // Answering no to the confirmation must store nothing and leave both invoice datasets
        // closed and the accounting link unconnected.
        runImport("31/12/25", "A", false);
        QCOMPARE(boxes.questions, QStringList{"Confermi importazione Fatture: ?"});
        QCOMPARE(count("testata"), 0);
        QVERIFY(!diz->Test_Fatt.isActive());
        QVERIFY(!diz->Dett_Fatt.isActive());
        QVERIFY(!diz->Dati.isConnected());
    }

    // Under register A the letter follows the number directly ("15I"); any other code, even an
    // empty one, inserts " /" plus the code, e.g. FV 15 under B gives "15 /BI". NC and NI
    // documents become TD04, FD becomes TD24.
    void numbersAndTypes_data() {
        QTest::addColumn<QString>("registerCode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("main register")
            << "A" << QStringList{"15I TD01", "7 TD04", "NI 3 TD04", "FI 4 TD01", "9D TD24"};
        QTest::newRow("secondary register")
            << "B"
            << QStringList{"15 /BI TD01", "7 /B TD04", "NI 3 /B TD04", "FI 4 /B TD01",
                           "9 /BD TD24"};
        QTest::newRow("empty register code is secondary")
            << ""
            << QStringList{"15 /I TD01", "7 / TD04", "NI 3 / TD04", "FI 4 / TD01", "9 /D TD24"};
    }
    // The rows include one delivery note linked to no invoice and one 2024 document, neither of
    // which may be imported.
    void numbersAndTypes() {
        QFETCH(QString, registerCode);
        QFETCH(QStringList, expected);
        addLine(addDocument({{"reg_doc", "FV"}, {"num_doc", 15}}));
        addLine(addDocument({{"reg_doc", "NC"}, {"num_doc", 7}}));
        addLine(addDocument({{"reg_doc", "NI"}, {"num_doc", 3}}), {{"aliquota", 0}});
        addLine(
            addDocument({{"reg_doc", "BC"}, {"num_doc", 5}})); // a delivery note: not an invoice
        addLine(addDocument({{"reg_doc", "FI"}, {"num_doc", 4}}), {{"aliquota", 0}});
        addLine(addDocument({{"anno", 2024}, {"num_doc", 99}})); // another year
        const int deferred = addDocument({{"reg_doc", "FD"}, {"num_doc", 9}});
        // This delivery note is linked to FD 9 through prot_f_diff, so it is billed inside that
        // invoice instead of being imported on its own.
        addLine(addDocument({{"reg_doc", "BC"}, {"num_doc", 6}, {"prot_f_diff", deferred}}));
        runImport("31/12/25", registerCode);
        QCOMPARE(boxes.errors.join('\n'), QString());
        // Eight source documents give five headers: BC 5 and the 2024 document are skipped, and BC
        // 6 goes into FD 9. The lines add up to 4 + 2.
        QCOMPARE(numbers(), expected);
        QCOMPARE(count("dettaglio"), 6); // the deferred invoice: a reference and a line
        // One file per imported invoice, under the name its header holds.
        const QStringList names = column("select nome_file from testata order by nome_file");
        // Each file on disk must correspond one to one with a stored header's nome_file.
        QCOMPARE(files(), names);
    }

    void secondRunImportsNothing() {
        const int doc = addDocument({{"num_doc", 15}});
        addLine(doc);
        addLine(doc);
        runImport();
        // The second run finds the header already stored, so lines, headers and files stay at the
        // first run's counts.
        runImport();
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(numbers(), QStringList{"15I TD01"});
        QCOMPARE(count("dettaglio"), 2);
        QCOMPARE(files().size(), 1);
    }

    // A file the exchange system would refuse is written as before and named, with
    // its findings, when the run ends; the others are not mentioned.
    void filesTheExchangeWouldRefuseAreNamed() {
        addLine(addDocument({{"num_doc", 15}}));
        // A five-character recipient code gives a file the exchange system would refuse; it is
        // still written (two files), but only document 16 is named.
        addLine(addDocument({{"num_doc", 16}, {"cod_destinatario", "ABC12"}}));
        runImport();
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(files().size(), 2);
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY2(boxes.messages[0].contains("Fattura n. 16I:\nCodice destinatario \"ABC12\" di 5 "
                                            "caratteri: per FPR12 ne servono 7 (SDI: 00427)") &&
                     !boxes.messages[0].contains("Fattura n. 15I"),
                 qPrintable(boxes.messages[0]));
    }

    // Only a header of the same number and type, exactly, marks a document as imported.
    // The header is there before the run, or another workstation stores it while
    // the run is on its first document (after the run has looked ahead).
    void duplicateTestIsExact_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("meanwhile");
        QTest::addColumn<bool>("imported");
        // Every case runs twice: the header stored before the run, and the header stored from the
        // progress callback during it.
        for (const bool meanwhile : {false, true}) {
            const char* when = meanwhile ? ", stored meanwhile" : "";
            // Only the exact pair 15I/TD01 is a duplicate; a different type, case, trailing blank
            // or a longer number all let document 15 be imported as well.
            QTest::addRow("same number and type%s", when) << "15I" << "TD01" << meanwhile << false;
            QTest::addRow("another type%s", when) << "15I" << "TD04" << meanwhile << true;
            QTest::addRow("letter case differs%s", when) << "15i" << "TD01" << meanwhile << true;
            QTest::addRow("trailing blank%s", when) << "15I " << "TD01" << meanwhile << true;
            QTest::addRow("longer number containing it%s", when) << "115I" << "TD01" << meanwhile << true;
        }
    }
    void duplicateTestIsExact() {
        QFETCH(QString, number);
        QFETCH(QString, type);
        QFETCH(bool, meanwhile);
        QFETCH(bool, imported);
        // A bare header holding only number and type, enough for the duplicate check.
        const auto storeHeader = [&] {
            testdb::exec(kDb, "insert into testata (num_doc, tipo_doc) values (?, ?)", {number, type});
        };
        addLine(addDocument({{"num_doc", 14}}));
        addLine(addDocument({{"num_doc", 15}}));
        if (!meanwhile)
            storeHeader();
        // The progress hook runs the store on the advance call with done equal to 1; returning
        // true lets the run go on.
        struct Meanwhile : ImportProgress {
            std::function<void()> store;
            bool advance(int done, int) override {
                if (done == 1 && store)
                    store();
                return true;
            }
        } progress;
        if (meanwhile)
            progress.store = storeHeader;
        // Refreshed because the run is started directly here, so the header dataset has to include
        // a header stored just before.
        diz->Testata.refresh();
        const ImportOutcome outcome = ImportAccountingInvoices(*diz, "A", "31/12/25", &progress);
        QCOMPARE(outcome.failed, QStringList());
        // Document 14 is always imported, and 15 too unless its header matches; the stored header
        // adds one more row to testata.
        QCOMPARE(outcome.imported, imported ? 2 : 1);
        QCOMPARE(outcome.alreadyPresent, imported ? 0 : 1);
        QCOMPARE(count("testata"), imported ? 3 : 2);
    }

    void cutOffTakesDocumentsUpToItsDay() {
        // The cut-off is inclusive: a document dated 10 March is left out at 09/03/25 and taken at
        // 10/03/25, with the two-digit year read as 2025.
        addLine(addDocument({{"num_doc", 15}, {"data", "2025-03-10"}}));
        runImport("09/03/25");
        QCOMPARE(count("testata"), 0);
        runImport("10/03/25");
        QCOMPARE(numbers(), QStringList{"15I TD01"});
    }

    void invalidCutOffFailsAtTheFirstDocumentOnly() {
        // With no documents to import, the invalid date raises no error.
        runImport("31/02/25");
        QCOMPARE(boxes.errors, QStringList());
        addLine(addDocument({{"num_doc", 15}}));
        // Once a document exists, the same date gives exactly one error, and nothing is stored.
        runImport("31/02/25");
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().contains("la data limite \"31/02/25\"") &&
                     boxes.errors.first().contains("non è una data valida"),
                 qPrintable(boxes.errors.first()));
        QCOMPARE(count("testata"), 0);
    }

    // ------------------------------------------------------------ header

    void targetBuckets_data() {
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QString>("expected"); // taxable/VAT/rate of the four targets
        QTest::addColumn<QString>("rates");    // the rate texts written into the header
        // Each of the five entries holds taxable amount, VAT and rate, stored under the numbered
        // source columns.
        auto buckets = [](QList<QVariantList> b) {
            QVariantMap m;
            for (int i = 0; i < 5; ++i) {
                m.insert("imponibile" + QString::number(i + 1), b[i][0]);
                m.insert("iva" + QString::number(i + 1), b[i][1]);
                m.insert("aliquota" + QString::number(i + 1), b[i][2]);
            }
            return m;
        };
        QTest::newRow("repeated rate not carried, zero VAT skipped")
            << buckets({{100, 22, 22}, {50, 0, 10}, {30, 5, 22}, {25, 1, 4}, {30, 3, 10}})
            << "100/22/22 25/1/4 30/3/10 0/0/0"
            << "22 4 10 0";
        // VAT of -22 and NULL are skipped, and so is the zero-VAT bucket of rate 0, leaving only
        // 30/3/10.
        QTest::newRow("negative and null VAT never taken")
            << buckets({{100, -22, 22}, {50, kNull, 10}, {30, 3, 10}, {0, 0, 0}, {0, 0, 0}})
            << "30/3/10 0/0/0 0/0/0 0/0/0"
            << "10 0 0 0";
        // All five buckets qualify, with five distinct rates; the fifth, 5.5, finds no free target
        // and is lost.
        QTest::newRow("a fifth distinct rate is dropped")
            << buckets({{1, 1, 4}, {2, 2, 5}, {3, 3, 10}, {4, 4, 22}, {5, 5, 5.5}})
            << "1/1/4 2/2/5 3/3/10 4/4/22"
            << "4 5 10 22";
        // Whole rates are written without decimals ("22"), while a fractional rate keeps its
        // decimal with a comma ("5,5").
        QTest::newRow("fractional rate")
            << buckets({{10, 0.55, 5.5}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}})
            << "10/0.55/5.5 0/0/0 0/0/0 0/0/0"
            << "5,5 0 0 0";
    }
    void targetBuckets() {
        QFETCH(QVariantMap, source);
        QFETCH(QString, expected);
        QFETCH(QString, rates);
        const accountingimport::TargetBuckets buckets =
            accountingimport::targetBuckets(record(source));
        QStringList got;
        for (const accountingimport::TargetBucket& t : buckets)
            got << QString("%1/%2/%3").arg(t.imponibile).arg(t.imposta).arg(t.aliquota);
        QCOMPARE(got.join(' '), expected);
        // headerWrites also reads discount, total and date, so they are added to the source; the
        // number and type pair is arbitrary here.
        const QVariantMap writes = written(accountingimport::headerWrites(
            record(merged(source, {{"sconto", 0}, {"totale", 0}, {"data", QDate(2025, 1, 2)}})),
            {"1I", "TD01"}, buckets));
        QStringList rateTexts;
        for (const char* f : {"aliquota", "aliquota2", "aliquota3", "aliquota4"})
            rateTexts << writes.value(f).toString();
        QCOMPARE(rateTexts.join(' '), rates);
    }

    void recipientCodeDecidesExigibilityAndPayment_data() {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QStringList>("expected"); // esig_iva..esig_iva4, mod_pag, cod_dest
        // A six-character code marks split payment: exigibility "S" on every filled target and
        // MP05 as payment method. Seven characters or NULL give "I" and no method, and a NULL code
        // is stored as NULL.
        QTest::newRow("six characters: split payment")
            << QVariant("UFABCD") << QStringList{"S", "S", "S", "", "MP05", "UFABCD"};
        QTest::newRow("seven characters")
            << QVariant("ABC1234") << QStringList{"I", "I", "I", "", "", "ABC1234"};
        QTest::newRow("null") << kNull << QStringList{"I", "I", "I", "", "", "<null>"};
    }
    void recipientCodeDecidesExigibilityAndPayment() {
        QFETCH(QVariant, code);
        QFETCH(QStringList, expected);
        // Rates 22, 4 and 10 fill three targets; the fourth stays empty.
        const int doc = addDocument({{"num_doc", 15},
                                     {"cod_destinatario", code},
                                     {"pec", kNull},
                                     {"imponibile1", 100},
                                     {"iva1", 22},
                                     {"aliquota1", 22},
                                     {"imponibile2", 50},
                                     {"iva2", 0},
                                     {"aliquota2", 10},
                                     {"imponibile3", 30},
                                     {"iva3", 5},
                                     {"aliquota3", 22},
                                     {"imponibile4", 25},
                                     {"iva4", 1},
                                     {"aliquota4", 4},
                                     {"imponibile5", 30},
                                     {"iva5", 3},
                                     {"aliquota5", 10}});
        addLine(doc);
        runImport();
        QCOMPARE(boxes.errors, QStringList());
        const QVariantMap h = header("15I");
        QStringList got;
        for (const char* f :
             {"esig_iva", "esig_iva2", "esig_iva3", "esig_iva4", "mod_pag", "cod_dest"})
            got << h.value(f).toString();
        QCOMPARE(got, expected);
        // These values come from the fixture's customer and from the payment type, which is TP02
        // in every case.
        QCOMPARE(h.value("tipo_pag").toString(), QString("TP02"));
        QCOMPARE(h.value("nazione").toString(), QString("IT"));
        QCOMPARE(h.value("data_doc").toString(), QString("10/03/2025"));
        QCOMPARE(h.value("comune").toString(), QString("Milano"));
        QCOMPARE(h.value("dest_indir").toString(), QString("Via Bianchi 9"));
        QCOMPARE(h.value("p_iva").toString(), QString("09876543210"));
        QCOMPARE(h.value("causale").toString(), QString("Vendita")); // a new-record default
    }

    // Register FI makes the customer foreign whatever the province; the province only picks the
    // nature. IN gives N3.2, EX gives N3.1 even with blanks around it, and anything else gives
    // none.
    void foreignCustomer_data() {
        QTest::addColumn<QString>("regDoc");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("nature");
        QTest::newRow("intra-community") << "FI" << "IN"
                                         << "N3.2";
        QTest::newRow("outside the community, blanks trimmed") << "FI" << " EX "
                                                               << "N3.1";
        QTest::newRow("neither") << "FI" << "MI"
                                 << "";
        QTest::newRow("credit note to a foreign customer") << "NI" << "IN"
                                                           << "N3.2";
    }
    void foreignCustomer() {
        QFETCH(QString, regDoc);
        QFETCH(QString, province);
        QFETCH(QString, nature);
        // Register A writes the register prefix and number, so FI 4 is stored as "FI 4".
        const QString number = regDoc + " 4";
        const int doc = addDocument({{"reg_doc", regDoc},
                                     {"num_doc", 4},
                                     {"prov", province},
                                     {"pec", "rossi@pec.it"},
                                     {"imponibile3", 77}});
        addLine(doc, {{"aliquota", 0}});
        addLine(doc, {{"aliquota", 0}, {"quantita", 1}});
        runImport();
        QCOMPARE(boxes.errors, QStringList());
        const QVariantMap h = header(number);
        QStringList got;
        for (const char* f : {"nazione", "cod_dest", "cod_fis", "pec", "prov", "esig_iva",
                              "esig_iva2", "esig_iva3", "esig_iva4", "natura", "normativa"})
            got << h.value(f).toString();
        // For a foreign customer, nazione becomes ES and cod_dest XXXXXXX, tax code, PEC, province
        // and exigibility are cleared, and normativa is "Non Soggetta", even when the province is
        // MI.
        QCOMPARE(got, (QStringList{"ES", "XXXXXXX", "", "", "", "", "", "", "", nature,
                                   "Non Soggetta"}));
        for (const QVariantMap& line : linesOf(number))
            QCOMPARE(line.value("natura").toString(), nature);
        // Before the summary is rebuilt, the taxable amount comes from source bucket 3.
        const Record source = record({{"reg_doc", regDoc},
                                      {"prov", province},
                                      {"imponibile3", 77},
                                      {"sconto", 0},
                                      {"totale", 0},
                                      {"data", QDate(2025, 3, 10)}});
        // With no target buckets, the taxable amount is copied from source bucket 3 (77 →
        // "77,00"), target 2 is written as empty text and target 4 as "0,00".
        const QVariantMap writes =
            written(accountingimport::headerWrites(source, {number, "TD01"}, {}));
        QCOMPARE(writes.value("imponibile").toString(), QString("77,00"));
        QCOMPARE(writes.value("aliquota").toString(), QString("0,00"));
        QCOMPARE(writes.value("imponibile2").toString(), QString(""));
        QCOMPARE(writes.value("imponibile4").toString(), QString("0,00"));
    }

    // The whole header of a domestic document as written: every copied field from
    // its own source column, and nothing else (no exigibility for empty buckets).
    void headerWritesMapTheSource() {
        const Record source = record({{"reg_doc", "FV"},
                                      {"rag_soc", "Ragione"},
                                      {"indirizzo", "Indirizzo"},
                                      {"citta", "Citta"},
                                      {"cap", "11111"},
                                      {"prov", "PV"},
                                      {"pec", "p@pec.it"},
                                      {"cod_destinatario", "UFABCD"},
                                      {"cod_fis", "CODFIS"},
                                      {"partiva", "PARTIVA"},
                                      {"dest_soc", "DestSoc"},
                                      {"dest_indirizzo", "DestInd"},
                                      {"dest_cap", "22222"},
                                      {"dest_citta", "DestCitta"},
                                      {"sconto", 1.5},
                                      {"totale", 12.5},
                                      {"data", QDate(2025, 1, 2)}});
        // Only the first target is filled, so only esig_iva is written; the other targets are
        // written as zeros with rate "0".
        accountingimport::TargetBuckets buckets{};
        buckets[0] = {100, 22, 22};
        QMap<QString, QString> got;
        for (const auto& [field, value] :
             accountingimport::headerWrites(source, {"15I", "TD01"}, buckets))
            got.insert(field, value.toString());
        // Source columns are renamed on the way: citta → comune, partiva → p_iva, dest_indirizzo →
        // dest_indir, sconto → sc_importo and totale → tot_doc. The six-character code adds MP05
        // and register FV gives IT.
        const QMap<QString, QString> expected{
            {"rag_soc", "Ragione"},  {"indirizzo", "Indirizzo"}, {"comune", "Citta"},
            {"cap", "11111"},        {"prov", "PV"},             {"num_doc", "15I"},
            {"esig_iva", "S"},       {"pec", "p@pec.it"},        {"cod_dest", "UFABCD"},
            {"nazione", "IT"},       {"imponibile", "100,00"},   {"imposta", "22,00"},
            {"aliquota", "22"},      {"imponibile2", "0,00"},    {"imposta2", "0,00"},
            {"aliquota2", "0"},      {"imponibile3", "0,00"},    {"imposta3", "0,00"},
            {"aliquota3", "0"},      {"imponibile4", "0,00"},    {"imposta4", "0,00"},
            {"aliquota4", "0"},      {"cod_fis", "CODFIS"},      {"p_iva", "PARTIVA"},
            {"dest_soc", "DestSoc"}, {"dest_indir", "DestInd"},  {"dest_cap", "22222"},
            {"dest_comune", "DestCitta"}, {"data_doc", "02/01/2025"}, {"tipo_doc", "TD01"},
            {"tipo_pag", "TP02"},    {"mod_pag", "MP05"},        {"spese", "0,00"},
            {"arrot", "0"},          {"spese2", "0,00"},         {"arrot2", "0"},
            {"sc_importo", "1,50"},  {"tot_doc", "12,50"}};
        QCOMPARE(got, expected);
    }

    // ------------------------------------------------------------ lines

    void lineFields_data() {
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QStringList>("expected");
        // Every row expects the file to be written, because the ordinary second line gives the
        // invoice an amount.
        QTest::addColumn<bool>("fileWritten");
        // quantita um prezzo_unit sc_perc sc_tipo sc_importo prezzo_tot aliquota
        const QVariantMap packages{{"um", "CL"},     {"colli", 3}, {"quantita", 36},
                                   {"pr_lordo", 10}, {"sc_1", 10}, {"aliquota", 22}};
        // With unit CL the quantity is the 3 packages. Price 10 less 10 % is 9,000, the discount
        // amount is 1 per package × 3 = 3,00, and the total is 3 × 9 = 27,000.
        QTest::newRow("unit CL counts packages")
            << packages << QStringList{"3,00", "CL", "9,000", "10,00", "SC", "3,00", "27,000", "22"}
            << true;
        // With PZ the quantity 36 is used: the discount is 36 × 1 = 36,00 and the total 36 × 9 =
        // 324,000.
        QTest::newRow("other unit counts the quantity")
            << merged(packages, {{"um", "PZ"}})
            << QStringList{"36,00", "PZ", "9,000", "10,00", "SC", "36,00", "324,000", "22"} << true;
        // A discount only in sc_2 still lowers the price to 9, but none of the discount fields is
        // filled.
        QTest::newRow("only the first discount shows")
            << QVariantMap{{"sc_1", 0}, {"sc_2", 10}, {"quantita", 1}, {"pr_lordo", 10}}
            << QStringList{"1,00", "PZ", "9,000", "", "", "", "9,000", "22"} << true;
        QTest::newRow("rate 4") << QVariantMap{{"aliquota", 4}}
                                << QStringList{"2,00", "PZ", "10,000", "", "", "", "20,000", "4"}
                                << true;
        // Rate 22.5 is written as "22", rounding half to even, where rounding half up would give
        // 23.
        QTest::newRow("rate rounded half to even")
            << QVariantMap{{"aliquota", 22.5}}
            << QStringList{"2,00", "PZ", "10,000", "", "", "", "20,000", "22"} << true;
        QTest::newRow("null unit and texts read empty")
            << QVariantMap{{"um", kNull}, {"categoria", kNull}}
            << QStringList{"2,00", "", "10,000", "", "", "", "20,000", "22"} << true;
        // A line of no value is followed by an ordinary one, so that the invoice has an
        // amount and its file is written.
        QTest::newRow("failed line values import as 0")
            << QVariantMap{{"sc_3", kNull}}
            << QStringList{"2,00", "PZ", "0,000", "", "", "", "0,000", "22"} << true;
        // A NULL gross price makes the price and total 0 while the percentage and type still show;
        // the discount amount stays empty.
        QTest::newRow("null gross price: discount shown without its amount")
            << QVariantMap{{"pr_lordo", kNull}, {"sc_1", 10}}
            << QStringList{"2,00", "PZ", "0,000", "10,00", "SC", "", "0,000", "22"} << true;
    }
    void lineFields() {
        QFETCH(QVariantMap, line);
        QFETCH(QStringList, expected);
        QFETCH(bool, fileWritten);
        const int document = addDocument({{"num_doc", 15}});
        // The line under test is stored first, so it becomes prog 1; the ordinary second line
        // follows it.
        addLine(document, line);
        addLine(document);
        runImport();
        QCOMPARE(boxes.errors.isEmpty(), fileWritten);
        QCOMPARE(files().size(), fileWritten ? 1 : 0);
        const QList<QVariantMap> lines = linesOf("15I");
        QCOMPARE(lines.size(), 2);
        QStringList got;
        for (const char* f : {"quantita", "um", "prezzo_unit", "sc_perc", "sc_tipo", "sc_importo",
                              "prezzo_tot", "aliquota"})
            got << lines.first().value(f).toString();
        QCOMPARE(got, expected);
        // Every imported line is expected to carry codice_val A1; natura stays empty because this
        // customer is domestic.
        QCOMPARE(lines.first().value("prog").toString(), QString("1"));
        QCOMPARE(lines.first().value("codice_val").toString(), QString("A1"));
        QCOMPARE(lines.first().value("natura").toString(), QString("")); // a domestic customer
    }

    void deferredInvoiceBillsItsDeliveryNotes() {
        // Province EX makes the notes' lines carry nature N3.1; the invoice's own line does not
        // appear among the imported lines.
        const int invoice = addDocument({{"reg_doc", "FD"}, {"num_doc", 9}, {"prov", "EX"}});
        addLine(invoice, {{"descrizione", "riga della fattura differita"}});
        const QString longName = "Ristorante Al Vecchio Mulino di Rossi Mario";   // 43 characters
        const QString longAddress = "Strada Provinciale per Casalpusterlengo 12"; // 42 characters
        const int first = addDocument({{"reg_doc", "BC"},
                                       {"num_doc", 15},
                                       {"data", "2025-02-03"},
                                       {"prot_f_diff", invoice},
                                       {"dest_soc", longName},
                                       {"dest_indirizzo", longAddress}});
        addLine(first, {{"descrizione", "prima bolla, riga 1"}});
        addLine(first, {{"descrizione", "prima bolla, riga 2"}});
        const int second = addDocument({{"reg_doc", "BC"},
                                        {"num_doc", 16},
                                        {"data", "2025-02-10"},
                                        {"prot_f_diff", invoice},
                                        {"dest_soc", kNull},
                                        {"dest_indirizzo", kNull}});
        addLine(second, {{"descrizione", "seconda bolla"}});
        // Notes of older years and of other invoices are not billed here.
        addLine(addDocument({{"reg_doc", "BC"}, {"anno", 2023}, {"prot_f_diff", invoice}}));
        addLine(addDocument({{"reg_doc", "BC"}, {"prot_f_diff", invoice + 100}}));

        runImport();
        QCOMPARE(boxes.errors, QStringList());
        QStringList got;
        for (const QVariantMap& line : linesOf("9D"))
            got << QStringList{line.value("prog").toString(), line.value("descrizione").toString(),
                               line.value("quantita").toString(), line.value("aliquota").toString(),
                               line.value("natura").toString()}
                       .join('|');
        // Name cut to 35, address to 30, and the whole to the column's 100 characters.
        const QString reference1 =
            ("Rif. Bolla BC n. 15 del 03/02/2025 " + longName.left(35) + " " + longAddress.left(30))
                .left(100);
        // Each note contributes a reference line (quantity 0, no nature) followed by its own lines
        // in order. A note with NULL name and address leaves two trailing blanks in its reference.
        QCOMPARE(got,
                 (QStringList{"1|" + reference1 + "|0,00|22|", "2|prima bolla, riga 1|2,00|22|N3.1",
                              "3|prima bolla, riga 2|2,00|22|N3.1",
                              "4|Rif. Bolla BC n. 16 del 10/02/2025  |0,00|22|",
                              "5|seconda bolla|2,00|22|N3.1"}));
        QCOMPARE(header("9D").value("tipo_doc").toString(), QString("TD24"));
    }

    // Without notes there is nothing to bill: no file can be written, so nothing
    // stays, and every run names it again.
    void deferredInvoiceWithoutNotesIsNamedAndLeavesNothing() {
        addLine(addDocument({{"reg_doc", "FD"}, {"num_doc", 9}}));
        // The outcome is identical on both runs: the failed invoice leaves no header, so it is
        // never counted as already present.
        for (int run = 0; run < 2; ++run) {
            runImport();
            QCOMPARE(numbers(), QStringList());
            QCOMPARE(count("dettaglio"), 0);
            QCOMPARE(boxes.messages.size(), 1);
            QVERIFY2(boxes.messages[0].contains("0 fatture importate") &&
                         boxes.messages[0].contains("\nFD 9: Fattura n. 9D: il campo \"imponibile\""),
                     qPrintable(boxes.messages[0]));
        }
    }

    // ------------------------------------------------------------ summary and file

    void importedInvoiceGetsItsSummaryAndFile() {
        // The source buckets hold deliberately wrong amounts (999 and 1); the header totals are
        // expected to be rebuilt from the lines instead.
        const int doc =
            addDocument({{"num_doc", 15}, {"imponibile1", 999}, {"iva1", 1}, {"val_sconto1", 3}});
        addLine(doc, {{"quantita", 3}, {"pr_lordo", 10}, {"aliquota", 22}});
        addLine(doc, {{"quantita", 1}, {"pr_lordo", 100}, {"sc_1", 50}, {"aliquota", 10}});
        runImport();
        QCOMPARE(boxes.errors, QStringList());

        // The accounting rows carry their computed values.
        diz->Test_Fatt.first();
        // The computed values are written back to the accounting row: the discount is 3, and the
        // total is 999 + 1 − 3 = 997.
        QCOMPARE(diz->Test_Fatt.value("sconto").toDouble(), 3.0);
        QCOMPARE(diz->Test_Fatt.value("totale").toDouble(), 997.0);

        // The provisional buckets and totals are rebuilt from the lines.
        const QVariantMap h = header("15I");
        QStringList summary;
        for (const char* f : {"aliquota", "imponibile", "imposta", "aliquota2", "imponibile2",
                              "imposta2", "aliquota3", "sc_importo", "tot_doc"})
            summary << h.value(f).toString();
        // From the lines: 3 × 10 = 30 at 22 % gives 6,60, and 100 less 50 % = 50 at 10 % gives
        // 5,00. The total is 30 + 6,60 + 50 + 5 = 91,60, and the third rate is empty.
        QCOMPARE(summary,
                 (QStringList{"22", "30,00", "6,60", "10", "50,00", "5,00", "", "0,00", "91,60"}));

        const QString name = h.value("nome_file").toString();
        // The file name begins with IT and the company VAT number stored in init.
        QVERIFY(name.startsWith("IT01234567890_"));
        QCOMPARE(files(), QStringList{name});
        QFile file(folderPath() + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("<Numero>15I</Numero>"));
        QVERIFY(xml.contains("<TipoDocumento>TD01</TipoDocumento>"));
        VERIFY_SCHEMA_VALID(schema::validateFile(folderPath() + name));
    }

    // ------------------------------------------------------------ failures

    // Headers as "num_doc lines file", file "-" when none was written.
    QStringList imported() {
        // A header with an empty nome_file prints "-", so a header stored without its file would
        // show up here.
        return column("select concat(t.num_doc, ' ', (select count(*) from dettaglio d where "
                      "d.id_invio=t.id_invio), "
                      "' ', if(t.nome_file='', '-', 'file')) from testata t order by t.id_invio");
    }

    // A document that fails leaves no trace and is named with its reason; the run
    // goes on, and the next run, the fault mended, imports it.
    void aFailedDocumentLeavesNothingAndTheRunGoesOn_data() {
        using Change = std::function<void(int second)>;
        QTest::addColumn<QString>("registerCode");
        QTest::addColumn<Change>("breakIt");
        QTest::addColumn<Change>("mendIt");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("afterFailure");
        QTest::addColumn<QStringList>("afterRerun");
        // Wraps an accounting statement with one placeholder, bound to the second document's
        // protocollo.
        const auto accounting = [](const char* sql) {
            return Change([sql](int second) { testdb::exec(kAcc, sql, {second}); });
        };
        // After the fix, the rerun imports document 2 last, so it comes third in id_invio order.
        QTest::newRow("line with a null rate")
            << "A" << accounting("update dettag set aliquota=NULL where prot_testa=?")
            << accounting("update dettag set aliquota=10 where prot_testa=?")
            << "FV 2: riga 1, campo \"aliquota\" del gestionale: valore mancante (NULL) dove serve un numero"
            << QStringList{"1I 1 file", "3I 1 file"}
            << QStringList{"1I 1 file", "3I 1 file", "2I 3 file"};
        QTest::newRow("the server refuses the third line")
            << "A" << Change([](int) {
                   testdb::exec(kDb, "create trigger refuse_third before insert on dettaglio for each row "
                                     "begin if new.prog = 3 then signal sqlstate '45000' set "
                                     "message_text = 'riga rifiutata'; end if; end");
               })
            << Change([](int) { testdb::exec(kDb, "drop trigger refuse_third"); })
            << "FV 2: " << QStringList{"1I 1 file", "3I 1 file"}
            << QStringList{"1I 1 file", "3I 1 file", "2I 3 file"};
        QTest::newRow("null discount bucket")
            << "A" << accounting("update testata set val_sconto5=NULL where protocollo=?")
            << accounting("update testata set val_sconto5=0 where protocollo=?")
            << "FV 2: campo \"sconto\" del gestionale: valore mancante (NULL) dove serve un numero"
            << QStringList{"1I 1 file", "3I 1 file"}
            << QStringList{"1I 1 file", "3I 1 file", "2I 3 file"};
        // With the folder missing, every document fails, so nothing is stored; the rerun then
        // imports all three in source order.
        QTest::newRow("company folder missing") << "A" << Change([this](int) {
            testdb::exec(kDb, "update azienda set path=?", {folderPath() + "manca/"});
        }) << Change([this](int) {
            testdb::exec(kDb, "update azienda set path=?", {folderPath()});
        }) << "manca/" << QStringList{} << QStringList{"1I 1 file", "2I 3 file", "3I 1 file"};
        // Stored cut to 10 characters it would be imported again at every run.
        QTest::newRow("number longer than its column: left out, the rest imported")
            << "B"
            << accounting("update testata set reg_doc='NI', num_doc=123456 where protocollo=?")
            << accounting("update testata set num_doc=2 where protocollo=?")
            << "Documenti non importati, numero oltre 10 caratteri: NI 123456 /B"
            << QStringList{"1 /BI 1 file", "3 /BI 1 file"}
            << QStringList{"1 /BI 1 file", "3 /BI 1 file", "NI 2 /B 3 file"};
    }
    void aFailedDocumentLeavesNothingAndTheRunGoesOn() {
        QFETCH(QString, registerCode);
        QFETCH(std::function<void(int)>, breakIt);
        QFETCH(std::function<void(int)>, mendIt);
        QFETCH(QString, named);
        QFETCH(QStringList, afterFailure);
        QFETCH(QStringList, afterRerun);
        addLine(addDocument({{"num_doc", 1}}));
        const int second = addDocument({{"num_doc", 2}});
        // Three lines make a partial import visible in the line count of the second document.
        for (int i = 0; i < 3; ++i)
            addLine(second);
        addLine(addDocument({{"num_doc", 3}}));
        breakIt(second);
        // Refreshed so that a changed company path is read before the run.
        diz->AziendaT.refresh();

        runImport("31/12/25", registerCode);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY2(boxes.messages.first().contains(named), qPrintable(boxes.messages.first()));
        QCOMPARE(imported(), afterFailure);
        QCOMPARE(files().size(), int(afterFailure.size()));
        // After a failure, neither dataset may be left in editing, and the header dataset must
        // hold only the stored headers.
        QVERIFY(!diz->Testata.isEditing());
        QVERIFY(!diz->Detta.isEditing());
        QCOMPARE(diz->Testata.recordCount(), int(afterFailure.size()));

        mendIt(second);
        diz->AziendaT.refresh();
        runImport("31/12/25", registerCode);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(imported(), afterRerun);
        // Only rows ending in " file" count, so the check matches the files actually on disk.
        QCOMPARE(files().size(), int(afterRerun.filter(" file").size()));
    }

    // The accounting link dropped by the server (a restart) is opened afresh by the
    // next run, without restarting the program.
    void theNextRunOpensTheAccountingLinkAfresh() {
        addLine(addDocument({{"num_doc", 1}}));
        runImport();
        // The server's id of the accounting link; killing it from another connection drops the
        // link before the next run.
        QSqlQuery id(diz->Dati.qtDatabase());
        QVERIFY(id.exec("SELECT CONNECTION_ID()") && id.next());
        testdb::exec(kAcc, "KILL CONNECTION " + id.value(0).toString());
        addLine(addDocument({{"num_doc", 2}}));
        runImport();
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(imported(), (QStringList{"1I 1 file", "2I 1 file"}));
    }

    // The accounting link dropped during a run, before the run reads the source
    // lines: the link is opened again and the read made again; nothing fails.
    void aDroppedAccountingLinkIsReopenedDuringTheRun() {
        addLine(addDocument({{"num_doc", 1}}));
        addLine(addDocument({{"num_doc", 2}}));
        // The kill happens on the first progress call, before any document has been handled.
        struct DropLink : ImportProgress {
            TDiz* diz = nullptr;
            bool advance(int done, int) override {
                if (done == 0) {
                    QSqlQuery id(diz->Dati.qtDatabase());
                    if (id.exec("SELECT CONNECTION_ID()") && id.next())
                        testdb::exec(kAcc, "KILL CONNECTION " + id.value(0).toString());
                }
                return true;
            }
        } drop;
        drop.diz = diz.get();
        const ImportOutcome outcome = ImportAccountingInvoices(*diz, "A", "31/12/25", &drop);
        QCOMPARE(outcome.failed, QStringList());
        QCOMPARE(outcome.imported, 2);
        QCOMPARE(imported(), (QStringList{"1I 1 file", "2I 1 file"}));
    }

    // "Annulla" between two documents: what is done stays done, the rest waits.
    void cancellingKeepsWhatIsDone() {
        for (int n = 1; n <= 3; ++n)
            addLine(addDocument({{"num_doc", n}}));
        // Each call is recorded as done × 10 + total, so the expected 3, 13, 33 means (0,3), (1,3)
        // and (3,3).
        struct StopAfterFirst : ImportProgress {
            QList<int> seen;
            bool advance(int done, int total) override {
                seen << done * 10 + total;
                // Returning false from done 1 onward asks the run to stop after the first
                // document.
                return done < 1;
            }
        } stop;
        diz->Testata.refresh();
        const ImportOutcome outcome = ImportAccountingInvoices(*diz, "A", "31/12/25", &stop);
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.imported, 1);
        QCOMPARE(stop.seen, (QList<int>{3, 13, 33}));
        QCOMPARE(imported(), QStringList{"1I 1 file"});
        QVERIFY(describeImport(outcome).startsWith("Importazione interrotta: 1 fatture importate"));
        // The rerun counts document 1 as already present and imports documents 2 and 3, as the
        // final message reports.
        runImport();
        QCOMPARE(imported(), (QStringList{"1I 1 file", "2I 1 file", "3I 1 file"}));
        QVERIFY2(boxes.messages.value(0).startsWith(
                     "Importazione terminata: 2 fatture importate con il loro file, 1 già presenti"),
                 qPrintable(boxes.messages.value(0)));
    }
};

QTEST_MAIN(TestImport)
#include "test_import.moc"
