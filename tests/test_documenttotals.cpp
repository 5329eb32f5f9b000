/*
 * Runs computeDocumentTotals over a table of cases and checks each result as one line of text.
 * Each row builds a header and a list of article lines from plain strings, written with comma
 * decimals as they would be stored. describe flattens the result into a single string: the slots,
 * any natures, each per-slot field, the discount amount and the document total, or the stop
 * message if the calculation did not complete. This way one QCOMPARE covers every field that was
 * written.
 */
#include "invoices/rules/documenttotals.h"

#include <QtTest>

// These declarations let the QTest data columns carry the two input types so that totals() can
// read them with QFETCH.
Q_DECLARE_METATYPE(TotalsLine)
Q_DECLARE_METATYPE(TotalsHeaderInput)

namespace {

// A line of stored texts; "null" stands for a missing value.
TotalsLine line(const char* quantita, const char* aliquota, const char* prezzoTot,
                const char* tipoCessione = "AC") {
    // The text "null" becomes an invalid QVariant, which acts like a database NULL. Any other text
    // becomes a QString variant, and that includes the empty string. So "" and "null" are
    // different inputs, and the rows "empty quantity stops" and "null quantity stops" expect
    // different stop messages.
    auto value = [](const char* text) {
        return qstrcmp(text, "null") == 0 ? QVariant() : QVariant(QString::fromUtf8(text));
    };
    // The brace order follows TotalsLine's members: quantity, rate, line kind, total, and an empty
    // natura last. The kind defaults to "AC", which the rows treat as an ordinary line; "PR" and
    // "SC" are treated as gift lines.
    return {value(quantita), value(aliquota), value(tipoCessione), value(prezzoTot), QVariant()};
}

TotalsLine natureLine(const char* quantita, const char* aliquota, const char* prezzoTot,
                      const char* natura) {
    // natureLine builds the usual line first and then sets only natura, which line() always leaves
    // as an empty QVariant.
    TotalsLine l = line(quantita, aliquota, prezzoTot);
    l.natura = QString::fromUtf8(natura);
    return l;
}

// The defaults give a neutral header: no discount type, a percentage of 0 and both expenses at
// 0,00. The brace order (spese, spese2, scTipo, scPerc) must match TotalsHeaderInput, which
// differs from this function's parameter order.
TotalsHeaderInput header(const char* scTipo = "", const char* scPerc = "0",
                         const char* spese = "0,00", const char* spese2 = "0,00") {
    return {QString::fromUtf8(spese), QString::fromUtf8(spese2), QString::fromUtf8(scTipo),
            QString::fromUtf8(scPerc)};
}

// The auto parameter makes join accept any container of strings, including the slot vectors and
// the per-slot amount vectors of the result.
QString join(const auto& texts) {
    QStringList list(texts.begin(), texts.end());
    return list.join(QLatin1Char('|'));
}

// One line per result: the slots, then either the stop or every written field.
QString describe(const TotalsResult& result) {
    // Slots are always printed, so empty slots still show up as separators. For example, one used
    // slot out of four prints as "22|||".
    QString text = QStringLiteral("slots ") + join(result.rateSlots);
    // Natures are printed only when at least one slot has one. Removing the separators and testing
    // for emptiness checks that every nature is blank.
    if (!join(result.slotNatures).remove(u'|').isEmpty())
        text += QStringLiteral("; natures ") + join(result.slotNatures);
    // When the calculation stops, the amounts are replaced by the error text. Slots placed before
    // the stop stay visible, which the stop rows rely on.
    if (!result.complete)
        return text + QStringLiteral("; stop ") + result.error;
    return text + QStringLiteral("; imp ") + join(result.imponibile) + QStringLiteral("; iva ") +
           join(result.imposta) + QStringLiteral("; om ") + join(result.totOmaggio) +
           QStringLiteral("; sc ") + result.scImporto + QStringLiteral("; tot ") + result.totDoc;
}

} // namespace

// The test object has no state; QTEST_APPLESS_MAIN runs it without an application object.
class TestDocumentTotals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totals_data();
    void totals();
};

void TestDocumentTotals::totals_data() {
    QTest::addColumn<TotalsHeaderInput>("head");
    QTest::addColumn<QVector<TotalsLine>>("lines");
    QTest::addColumn<QString>("expected");

    // Worked example: the two 22% lines give 150,00 taxable and 33,00 VAT, and the 10% line gives
    // 20,00 and 2,00. The total is 150+33+20+2 = 205,00.
    const QVector<TotalsLine> twoRates = {line("1", "22", "100,000"), line("2", "22", "50,000"),
                                          line("1", "10", "20,000")};
    QTest::newRow("two rates") << header() << twoRates
                               << "slots 22|10||; imp 150,00|20,00||; iva 33,00|2,00||; "
                                  "om 0,00|0,00|; sc 0,00; tot 205,00";
    // Two natures at rate 0 are two buckets; other rates ignore the nature.
    QTest::newRow("zero rate placed with its nature")
        << header()
        << QVector<TotalsLine>{line("1", "22", "100,000"), natureLine("1", "0", "40,000", "N4"),
                               natureLine("1", "0", "10,000", "N2.1"),
                               natureLine("1", "0", "5,000", "N4")}
        << "slots 22|0|0|; natures |N4|N2.1|; imp 100,00|45,00|10,00|; iva 22,00|0,00|0,00|; "
           "om 0,00|0,00|0,00; sc 0,00; tot 177,00";
    // A rate written as "0,00" with nature N4 and the same rate with no nature go to two separate
    // slots, so a missing nature is a key of its own.
    QTest::newRow("zero rate without nature is its own bucket")
        << header()
        << QVector<TotalsLine>{natureLine("1", "0,00", "40,000", "N4"), line("1", "0,00", "5,000")}
        << "slots 0,00|0,00||; natures N4|||; imp 40,00|5,00||; iva 0,00|0,00||; om 0,00|0,00|; "
           "sc 0,00; tot 45,00";
    // At 22% the nature does not split the slot: both lines land in the same slot, giving 150,00
    // taxable and 33,00 VAT.
    QTest::newRow("other rates ignore the nature")
        << header()
        << QVector<TotalsLine>{natureLine("1", "22", "100,000", "N4"), line("1", "22", "50,000")}
        << "slots 22|||; imp 150,00|||; iva 33,00|||; om 0,00||; sc 0,00; tot 183,00";
    // Slots are numbered in the order each rate first appears, so reordering the same three lines
    // swaps the slots while the total stays 205,00.
    QTest::newRow("line order decides the slots")
        << header() << QVector<TotalsLine>{twoRates[2], twoRates[0], twoRates[1]}
        << "slots 10|22||; imp 20,00|150,00||; iva 2,00|33,00||; om 0,00|0,00|; sc 0,00; "
           "tot 205,00";
    // Slot keys are compared as text, so "22" and "22,00" are two slots. The VAT still uses the
    // parsed value: 50,00 at 22,00% gives 11,00.
    QTest::newRow("22 and 22,00 are two rates")
        << header() << QVector<TotalsLine>{line("1", "22", "100,000"), line("1", "22,00", "50,000")}
        << "slots 22|22,00||; imp 100,00|50,00||; iva 22,00|11,00||; om 0,00|0,00|; sc 0,00; "
           "tot 183,00";
    // There are only four slots. The fifth rate's line adds nothing, so the total is 400,00 plus
    // 41,00 of VAT = 441,00, and the 1000 is left out.
    QTest::newRow("fifth rate counted nowhere")
        << header()
        << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "100"),
                               line("1", "4", "100"), line("1", "5", "100"), line("1", "8", "1000")}
        << "slots 22|10|4|5; imp 100,00|100,00|100,00|100,00; iva 22,00|10,00|4,00|5,00; "
           "om 0,00|0,00|0,00; sc 0,00; tot 441,00";
    // The total of a line that finds no slot is never parsed, so "abc" there does not stop the
    // calculation.
    QTest::newRow("fifth rate total is not read")
        << header()
        << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "100"),
                               line("1", "4", "100"), line("1", "5", "100"), line("1", "8", "abc")}
        << "slots 22|10|4|5; imp 100,00|100,00|100,00|100,00; iva 22,00|10,00|4,00|5,00; "
           "om 0,00|0,00|0,00; sc 0,00; tot 441,00";
    // Lines with a quantity of zero or below are skipped before they get a slot. Only the 4% line
    // counts: 10,00 plus 0,40 of VAT = 10,40.
    QTest::newRow("zero and negative quantities skipped")
        << header()
        << QVector<TotalsLine>{line("0,00", "22", "100"), line("-1", "10", "50"),
                               line("1", "4", "10")}
        << "slots 4|||; imp 10,00|||; iva 0,40|||; om 0,00||; sc 0,00; tot 10,40";
    // A PR line stays out of the taxable amount and goes into om, but its VAT is added: 22,00 +
    // 2,20 = 24,20. The total is 100,00 + 24,20 = 124,20.
    QTest::newRow("gift line adds only its VAT")
        << header()
        << QVector<TotalsLine>{line("1", "22", "100,000"), line("1", "22", "10,000", "PR")}
        << "slots 22|||; imp 100,00|||; iva 24,20|||; om 10,00||; sc 0,00; tot 124,20";
    // "SC" as a line kind is also a gift. Its slot shows 0,00 taxable with 1,00 of VAT, and the
    // second om entry holds the 10,00.
    QTest::newRow("bucket of gift lines only")
        << header() << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "10", "SC")}
        << "slots 22|10||; imp 100,00|0,00||; iva 22,00|1,00||; om 0,00|10,00|; sc 0,00; "
           "tot 123,00";
    // The kind is matched case-sensitively, so "pr" counts as an ordinary line: 110,00 taxable and
    // 134,20 total.
    QTest::newRow("gift kind is exact text")
        << header() << QVector<TotalsLine>{line("1", "22", "100"), line("1", "22", "10", "pr")}
        << "slots 22|||; imp 110,00|||; iva 24,20|||; om 0,00||; sc 0,00; tot 134,20";
    const QVector<TotalsLine> hundred = {line("1", "22", "100,000")};
    // Worked example: a 10% discount on 100,00 gives sc 10,00. VAT is 22% of 90,00 = 19,80, so the
    // total is 90,00 + 19,80 = 109,80, while imp and iva still show the undiscounted slot.
    QTest::newRow("discount SC") << header("SC", "10") << hundred
                                 << "slots 22|||; imp 100,00|||; iva 22,00|||; om 0,00||; "
                                    "sc 10,00; tot 109,80";
    // MG raises the base instead of lowering it: 110,00 + 24,20 = 134,20. The sc field still shows
    // 10,00.
    QTest::newRow("markup MG") << header("MG", "10") << hundred
                               << "slots 22|||; imp 100,00|||; iva 22,00|||; om 0,00||; "
                                  "sc 10,00; tot 134,20";
    // Without a type, the percentage is ignored and sc stays 0,00.
    QTest::newRow("no type ignores the percentage")
        << header("", "10") << hundred
        << "slots 22|||; imp 100,00|||; iva 22,00|||; om 0,00||; sc 0,00; tot 122,00";
    // The type is matched case-sensitively, so "sc" is not treated as a discount.
    QTest::newRow("type is exact text")
        << header("sc", "10") << hundred
        << "slots 22|||; imp 100,00|||; iva 22,00|||; om 0,00||; sc 0,00; tot 122,00";
    // The total 243,60 is 200,00 taxable + 32,00 slot VAT + 10,00 of expenses + 1,60 more. The
    // 1,60 equals 5,00 at 22% plus 5,00 at 10%.
    QTest::newRow("expenses with bucket VAT")
        << header("", "0", "5,00", "5,00")
        << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "100")}
        << "slots 22|10||; imp 100,00|100,00||; iva 22,00|10,00||; om 0,00|0,00|; sc 0,00; "
           "tot 243,60";
    // Header texts that do not parse, including the empty spese2, count as 0 and do not stop the
    // calculation.
    QTest::newRow("header text not a number counts 0")
        << header("SC", "abc", "abc", "") << hundred
        << "slots 22|||; imp 100,00|||; iva 22,00|||; om 0,00||; sc 0,00; tot 122,00";
    // The discount of 30,00 is 10% of the first three slots' 300,00. The fourth slot adds its
    // 10,00 and 0,50 undiscounted even though its line is a gift: 270,00 + 32,40 + 10,50 = 312,90.
    QTest::newRow("fourth bucket: gift counts, no discount")
        << header("SC", "10")
        << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "100"),
                               line("1", "4", "100"), line("1", "5", "10", "PR")}
        << "slots 22|10|4|5; imp 100,00|100,00|100,00|10,00; iva 22,00|10,00|4,00|0,50; "
           "om 0,00|0,00|0,00; sc 30,00; tot 312,90";
    // Amounts are summed as single-precision floats. 1234567,890 becomes 1234567,875 (the float
    // step there is 0,125), which rounds to 1234567,88. Its 22% is 271604,9325, so iva is
    // 271604,93.
    QTest::newRow("single precision sum")
        << header() << QVector<TotalsLine>{line("1", "22", "1234567,890")}
        << "slots 22|||; imp 1234567,88|||; iva 271604,93|||; om 0,00||; sc 0,00; "
           "tot 1506172,81";
    // 16777216 is 2^24. Adding 1 to it in single precision rounds back to 2^24, so each of the two
    // extra units is lost.
    QTest::newRow("each term rounded to single precision")
        << header()
        << QVector<TotalsLine>{line("1", "0", "16777216"), line("1", "0", "1"), line("1", "0", "1")}
        << "slots 0|||; imp 16777216,00|||; iva 0,00|||; om 0,00||; sc 0,00; tot 16777216,00";
    // Grouping dots are removed before parsing. 1.234,500 becomes 1234,50, and its 22% is 271,59.
    QTest::newRow("grouping dots of article lines")
        << header() << QVector<TotalsLine>{line("1.000,00", "22", "1.234,500")}
        << "slots 22|||; imp 1234,50|||; iva 271,59|||; om 0,00||; sc 0,00; tot 1506,09";
    // An empty rate matches every slot that is still empty, so the 10,00 is counted in slots 2 to
    // 4. The total is 100 + 22 + 30 = 152,00.
    QTest::newRow("empty rate matches every empty slot")
        << header() << QVector<TotalsLine>{line("1", "22", "100"), line("1", "", "10")}
        << "slots 22|||; imp 100,00|10,00|10,00|10,00; iva 22,00|0,00|0,00|0,00; "
           "om 0,00|0,00|0,00; sc 0,00; tot 152,00";
    // With no lines, every per-slot field is empty, while sc and tot still print 0,00.
    QTest::newRow("no lines") << header() << QVector<TotalsLine>{}
                              << "slots |||; imp |||; iva |||; om ||; sc 0,00; tot 0,00";
    // An empty quantity stops the calculation at that line. The two earlier slots remain, and the
    // later 5% line is never placed.
    QTest::newRow("empty quantity stops, slots kept")
        << header()
        << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "20"), line("", "4", "5"),
                               line("1", "5", "5")}
        << "slots 22|10||; stop '' is not a valid floating point value";
    // A NULL quantity stops with QVariant's conversion message rather than the parse message.
    QTest::newRow("null quantity stops")
        << header() << QVector<TotalsLine>{line("1", "22", "100"), line("null", "10", "20")}
        << "slots 22|||; stop Could not convert variant of type (Null) into type (Double)";
    // The quantity is parsed before the skip test, so a quantity that does not parse stops the
    // calculation even though its total is 0.
    QTest::newRow("skipped line still needs a number")
        << header() << QVector<TotalsLine>{line("abc", "22", "0")}
        << "slots |||; stop 'abc' is not a valid floating point value";
    // The line gets its slot before its total is parsed, so the 10 appears in the slots of the
    // stopped result.
    QTest::newRow("bad total of a counted line stops after placing")
        << header() << QVector<TotalsLine>{line("1", "22", "100"), line("1", "10", "1,2,3")}
        << "slots 22|10||; stop '1,2,3' is not a valid floating point value";
    // For a line of kind "AB" the rate is parsed strictly, so a rate that does not parse stops the
    // calculation after its slot has been placed.
    QTest::newRow("bad rate of a gift line stops")
        << header() << QVector<TotalsLine>{line("1", "iva", "10", "AB")}
        << "slots iva|||; stop 'iva' is not a valid floating point value";
    // For an ordinary "AC" line, a rate that does not parse counts as 0%, giving 10,00 with no
    // VAT.
    QTest::newRow("bad rate of an ordinary line counts 0")
        << header() << QVector<TotalsLine>{line("1", "iva", "10")}
        << "slots iva|||; imp 10,00|||; iva 0,00|||; om 0,00||; sc 0,00; tot 10,00";
}

void TestDocumentTotals::totals() {
    QFETCH(TotalsHeaderInput, head);
    QFETCH(QVector<TotalsLine>, lines);
    QFETCH(QString, expected);
    // Comparing the whole description in one string makes a failure print the full expected and
    // actual results side by side.
    QCOMPARE(describe(computeDocumentTotals(head, lines)), expected);
}

QTEST_APPLESS_MAIN(TestDocumentTotals)
#include "test_documenttotals.moc"
