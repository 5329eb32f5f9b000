// The totals routine over the real datasets: what it saves, and what a stop leaves.
#include "data/diz.h"
#include "invoices/rules/computetotals.h"
#include "platform/core/errors.h"
#include "support/testdb.h"

#include <QtTest>

namespace {
// Name of the scratch database; init builds it afresh before every test and cleanupTestCase drops
// it once at the end of the run.
const QString kDb = QStringLiteral("t_totals");
}

// Each test builds an invoice through the data module, runs ComputeDocumentTotals and reads the
// header back with a direct query, so the checks see what reached the server rather than what the
// dataset holds.
class TestComputeTotals : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;

    // Appends and posts an empty header first, so the lines appended after it take their link from
    // it. Entries shorter than five fields leave tipo_cessione and natura empty, because
    // QStringList::value returns an empty string past the end. Returns the key the post gave the
    // header.
    int newInvoice(const QList<QStringList>& lines) {
        diz->Testata.append();
        diz->Testata.post();
        for (const QStringList& l :
             lines) { // quantita, aliquota, prezzo_tot, tipo_cessione, natura
            diz->Detta.append();
            diz->Detta.setValue("quantita", l.at(0));
            diz->Detta.setValue("aliquota", l.at(1));
            diz->Detta.setValue("prezzo_tot", l.at(2));
            diz->Detta.setValue("tipo_cessione", l.value(3));
            diz->Detta.setValue("natura", l.value(4));
            diz->Detta.post();
        }
        return diz->Testata.value("id_invio").toInt();
    }
    // The field name is pasted into the statement and the id is bound; a NULL column comes back as
    // an empty QString through toString, so these checks do not tell NULL from empty.
    QString stored(int id, const char* field) {
        return testdb::scalar(kDb, QString("select %1 from testata where id_invio=?").arg(field), {id}).toString();
    }

private Q_SLOTS:
    // Drops the previous module before rebuilding the database, then logs a new one in, so every
    // test starts with no invoices.
    void init() {
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
    }
    void cleanupTestCase() {
        diz.reset();
        testdb::dropDatabase(kDb);
    }

    // Worked figures: the 10% bucket holds 20 and the 22% bucket 100 + 50 = 150. The PR line's 10
    // goes to tot_omaggio2, not to imponibile2, yet its tax is in imposta2 (22% of 160 = 35,20).
    // The 10% discount on 170 is 17, split 2 and 15 across the buckets; spese goes with the first
    // rate and spese2 with the second.
    void savesTheSummaryAndLeavesTheLinesAtTheirEnd() {
        const int id = newInvoice({{"1", "10", "20,000"}, {"1", "22", "100,000"}, {"2", "22", "50,000"},
                                   {"1", "22", "10,000", "PR"}});
        diz->Testata.edit();
        diz->Testata.setValue("sc_tipo", "SC");
        diz->Testata.setValue("sc_perc", "10");
        diz->Testata.setValue("spese", "5,00");
        diz->Testata.setValue("spese2", "10,00");
        diz->Testata.setValue("spese3", "100,00"); // never counted
        // Called with the header still in Edit; the routine must leave it posted.
        ComputeDocumentTotals(*diz);
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE(stored(id, "aliquota"), QStringLiteral("10"));
        QCOMPARE(stored(id, "aliquota2"), QStringLiteral("22"));
        QCOMPARE(stored(id, "imponibile"), QStringLiteral("20,00"));
        QCOMPARE(stored(id, "imposta"), QStringLiteral("2,00"));
        QCOMPARE(stored(id, "imponibile2"), QStringLiteral("150,00"));
        QCOMPARE(stored(id, "imposta2"), QStringLiteral("35,20"));
        QCOMPARE(stored(id, "tot_omaggio2"), QStringLiteral("10,00"));
        QCOMPARE(stored(id, "imponibile3"), QString());
        QCOMPARE(stored(id, "sc_importo"), QStringLiteral("17,00"));
        // 170 + 37,20 - (1,1 * 2 + 1,22 * 15) + 1,1 * 5 + 1,22 * 10
        QCOMPARE(stored(id, "tot_doc"), QStringLiteral("204,40"));
        // The routine walks the lines to the end; past the last line the fourth stays current.
        QVERIFY(diz->Detta.eof());
        QCOMPARE(diz->Detta.currentIndex(), 3);
    }

    // A zero-rate bucket takes the nature of its lines when its own is empty, and
    // keeps one the user chose.
    void zeroRateBucketsTakeTheirLinesNature() {
        // The two zero-rate lines carry different natures and land in separate buckets, in the
        // order the lines come.
        const int id = newInvoice({{"1", "22", "100,000"},
                                   {"1", "0", "40,000", "", "N4"},
                                   {"1", "0", "10,000", "", "N2.1"}});
        // natura3 set before the run stands for the user's own choice, which must survive.
        diz->Testata.edit();
        diz->Testata.setValue("natura3", "N3.5");
        ComputeDocumentTotals(*diz);
        QCOMPARE(stored(id, "aliquota2"), QStringLiteral("0"));
        QCOMPARE(stored(id, "natura2"), QStringLiteral("N4"));
        QCOMPARE(stored(id, "imponibile2"), QStringLiteral("40,00"));
        QCOMPARE(stored(id, "aliquota3"), QStringLiteral("0"));
        QCOMPARE(stored(id, "natura3"), QStringLiteral("N3.5"));
        QCOMPARE(stored(id, "imponibile3"), QStringLiteral("10,00"));
        QCOMPARE(stored(id, "natura"), QString());
    }

    // Slots follow the order in which rates first appear in the lines, not their value: 10, 22, 4.
    // Removing the 10% line moves 22 and 4 up and empties the third slot; tot_doc becomes 100 ×
    // 1,22 + 5 × 1,04 = 127,20.
    void aRateLeavesItsSlotWhenItsLineGoes() {
        const int id = newInvoice({{"1", "10", "20,000"}, {"1", "22", "100,000"}, {"1", "4", "5,000"}});
        ComputeDocumentTotals(*diz);
        QCOMPARE(stored(id, "aliquota3"), QStringLiteral("4"));
        diz->Detta.first();
        diz->Detta.remove();
        ComputeDocumentTotals(*diz);
        QCOMPARE(stored(id, "aliquota"), QStringLiteral("22"));
        QCOMPARE(stored(id, "aliquota2"), QStringLiteral("4"));
        QCOMPARE(stored(id, "aliquota3"), QString());
        QCOMPARE(stored(id, "tot_omaggio3"), QString());
        QCOMPARE(stored(id, "tot_doc"), QStringLiteral("127,20"));
        // Emptied buckets hold the empty text, not NULL.
        QCOMPARE(testdb::scalar(kDb, "select count(*) from testata where id_invio=? and (aliquota3 is null or "
                                     "imponibile3 is null or imposta3 is null or tot_omaggio3 is null or "
                                     "imponibile4 is null)", {id}).toInt(), 0);
    }

    // The empty quantity on the second line throws ConversionError after the first line was
    // counted: only that line's bucket (22) is saved, the rest of the summary is cleared, the
    // header is posted, and Detta stays on the failing line.
    void aBadQuantityStopsWithTheClearedSummarySaved() {
        const int id = newInvoice({{"1", "22", "100,000"}, {"", "10", "5,000"}, {"1", "4", "5,000"}});
        QVERIFY_THROWS_EXCEPTION(ConversionError, ComputeDocumentTotals(*diz));
        // Plants values straight in the table so the second run shows which fields a stopped run
        // overwrites (imponibile, aliquota3) and which it leaves alone (tot_doc).
        testdb::exec(kDb, "update testata set imponibile='9,99', tot_doc='9,99', aliquota3='7' where id_invio=?", {id});
        // Re-reads the header so the dataset starts from the planted values.
        diz->Testata.refresh();
        QVERIFY_THROWS_EXCEPTION(ConversionError, ComputeDocumentTotals(*diz));
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QVERIFY(!diz->Detta.eof());
        QCOMPARE(diz->Detta.currentIndex(), 1); // the line that stopped it
        QCOMPARE(stored(id, "aliquota"), QStringLiteral("22"));
        QCOMPARE(stored(id, "aliquota2"), QString());
        QCOMPARE(stored(id, "aliquota3"), QString());
        QCOMPARE(stored(id, "imponibile"), QString());
        QCOMPARE(stored(id, "tot_doc"), QStringLiteral("9,99")); // not written by a stopped run
    }

    // The dot is a thousands separator: "1.234,500" counts as 1234,50, and 1234,50 × 1,22 =
    // 1506,09.
    void articleAmountsWithGroupingDotsAreCounted() {
        const int id = newInvoice({{"1", "22", "1.234,500"}});
        ComputeDocumentTotals(*diz);
        QCOMPARE(stored(id, "imponibile"), QStringLiteral("1234,50"));
        QCOMPARE(stored(id, "tot_doc"), QStringLiteral("1506,09"));
    }
};

QTEST_GUILESS_MAIN(TestComputeTotals)
#include "test_computetotals.moc"
