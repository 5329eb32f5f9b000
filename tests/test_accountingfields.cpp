// The derived values of the accounting rows, through the data module's handlers:
// the header totals of a source document and the net prices of a source line.
#include "data/diz.h"

#include <QtTest>

namespace {
// "name=value ..." into a row of the given fields; a field not named is null.
Record row(const QStringList& names, const QString& values) {
    // Every named field starts null; only the pairs given are set.
    Record record(names);
    for (const QString& pair : values.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split('=');
        // Each pair must contain "=", since the value is read as parts.at(1).
        const QString& v = parts.at(1);
        bool isNumber = false;
        // A value that parses as a number is stored as a double and anything else as text, so
        // um=CL stays the string "CL" while abbuono=0.5 becomes 0.5.
        const double number = v.toDouble(&isNumber);
        record.setValue(parts.at(0), isNumber ? QVariant(number) : QVariant(v));
    }
    return record;
}

// The computed values as text, 15 significant digits; "" for an empty field.
QStringList computed(const Record& record, const QStringList& names) {
    QStringList out;
    // A null field shows as "", which tells an emptied total from a computed 0. Fifteen
    // significant digits hide binary noise, so 29.64 prints as "29.64", while a single-precision
    // product still shows as 1.00000001490116.
    for (const QString& name : names)
        out << (record.isNull(name) ? QString("")
                                    : QString::number(record.value(name).toDouble(), 'g', 15));
    return out;
}

// The header row carries the inputs and the six totals, which start null and are filled by the
// handler.
const QStringList kHeaderFields = {
    "imponibile1", "imponibile2", "imponibile3", "imponibile4", "imponibile5", "iva1",
    "iva2",        "iva3",        "iva4",        "iva5",        "val_sconto1", "val_sconto2",
    "val_sconto3", "val_sconto4", "val_sconto5", "spese_tr",    "spese_inc",   "aliq_spese",
    "bolli",       "abbuono",     "Imp_Merce",   "Iva_Merce",   "sconto",      "Imp_Totale",
    "Iva_Totale",  "totale"};
const QStringList kHeaderTotals = {"Imp_Merce",  "Iva_Merce",  "sconto",
                                   "Imp_Totale", "Iva_Totale", "totale"};
const QStringList kLineFields = {"um",    "colli",     "quantita", "pr_lordo",
                                 "sc_1",  "sc_2",      "sc_3",     "aliquota",
                                 "Netto", "Imp_Netto", "pr_ivato", "imp_ivato"};
const QStringList kLineValues = {"Netto", "Imp_Netto", "pr_ivato", "imp_ivato"};

// Buckets 1 and 2 give 150 taxable and 27 VAT, with stamps 2 and allowance 0.5; each row appends
// its expense fields after the trailing blank.
const QString kFilledHeader =
    "imponibile1=100 imponibile2=50 imponibile3=0 imponibile4=0 imponibile5=0 "
    "iva1=22 iva2=5 iva3=0 iva4=0 iva5=0 val_sconto1=0 val_sconto2=0 val_sconto3=0 "
    "val_sconto4=0 val_sconto5=0 bolli=2 abbuono=0.5 ";
// Every input is zero, so only the expenses a row appends reach the totals.
const QString kZeroHeader =
    "imponibile1=0 imponibile2=0 imponibile3=0 imponibile4=0 imponibile5=0 "
    "iva1=0 iva2=0 iva3=0 iva4=0 iva5=0 val_sconto1=0 val_sconto2=0 val_sconto3=0 "
    "val_sconto4=0 val_sconto5=0 bolli=0 abbuono=0 ";
} // namespace

// A single TDiz instance is shared by every test row.
class TestAccountingFields : public QObject {
    Q_OBJECT
    TDiz diz;

private Q_SLOTS:
    void headerTotals_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>(
            "expected"); // Imp_Merce Iva_Merce sconto Imp_Totale Iva_Totale totale
        // 100+50=150 and 22+5=27. Expenses of 10+2=12 at 22% add 2.64 VAT, giving Imp_Totale 162
        // and Iva_Totale 29.64. totale is 162+29.64+2-0.5=193.14: stamps are added and the
        // allowance subtracted.
        QTest::newRow("buckets, expenses with their VAT, stamps, allowance")
            << kFilledHeader + "spese_tr=10 spese_inc=2 aliq_spese=22"
            << QStringList{"150", "27", "0", "162", "29.64", "193.14"};
        // The discount 7.5 lowers Imp_Totale to 142.5 but not the VAT, so totale is
        // 142.5+27+2-0.5=171.
        QTest::newRow("discounts subtract from the taxable total")
            << QString(kFilledHeader).replace("val_sconto2=0", "val_sconto2=7.5") +
                   "spese_tr=0 spese_inc=0 aliq_spese=22"
            << QStringList{"150", "27", "7.5", "142.5", "27", "171"};
        // 0.25 at 10% is 0.025, expected as 0.02; in the next row 0.75 at 10% is 0.075, expected
        // as 0.08. Halves go to the even cent.
        QTest::newRow("expense VAT of half a cent goes down to even")
            << kZeroHeader + "spese_tr=0.25 spese_inc=0 aliq_spese=10"
            << QStringList{"0", "0", "0", "0.25", "0.02", "0.27"};
        QTest::newRow("expense VAT of half a cent goes up to even")
            << kZeroHeader + "spese_tr=0.5 spese_inc=0.25 aliq_spese=10"
            << QStringList{"0", "0", "0", "0.75", "0.08", "0.83"};
        // A null expense rate or null transport expenses leave every total at 0 rather than null.
        QTest::newRow("null expense rate: every total 0")
            << kFilledHeader + "spese_tr=10 spese_inc=2"
            << QStringList{"0", "0", "0", "0", "0", "0"};
        QTest::newRow("null transport expenses: every total 0")
            << kFilledHeader + "spese_inc=2 aliq_spese=22"
            << QStringList{"0", "0", "0", "0", "0", "0"};
        // Removing val_sconto5 leaves it null. sconto, Imp_Totale and totale come out empty, while
        // the merchandise sums and the VAT total keep their values.
        QTest::newRow("null discount empties the sums it enters")
            << QString(kFilledHeader).remove("val_sconto5=0 ") +
                   "spese_tr=10 spese_inc=2 aliq_spese=22"
            << QStringList{"150", "27", "", "", "29.64", ""};
        // A null iva4 empties Iva_Merce, Iva_Totale and totale but leaves the taxable sums and the
        // discount.
        QTest::newRow("null VAT bucket empties the VAT and the total")
            << QString(kFilledHeader).remove("iva4=0 ") + "spese_tr=10 spese_inc=2 aliq_spese=22"
            << QStringList{"150", "", "0", "162", "", ""};
    }
    void headerTotals() {
        QFETCH(QString, values);
        QFETCH(QStringList, expected);
        Record record = row(kHeaderFields, values);
        // The handler writes the totals into the same record it reads.
        diz.Test_FattCalcFields(record);
        QCOMPARE(computed(record, kHeaderTotals), expected);
    }

    void lineValues_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("expected"); // Netto Imp_Netto pr_ivato imp_ivato
        // A net price of 10 less 10% is 9, and 22% VAT makes 10.98 per unit.
        const QString line = "colli=3 quantita=36 pr_lordo=10 sc_1=10 sc_2=0 sc_3=0 aliquota=22 ";
        // Only the exact unit "CL" multiplies by packages: 9×3=27 and 27×1.22=32.94. Both "cl" and
        // a null unit use the quantity: 9×36=324 and 324×1.22=395.28.
        QTest::newRow("packages when the unit is CL")
            << line + "um=CL" << QStringList{"9", "27", "10.98", "32.94"};
        QTest::newRow("quantity when the unit is cl")
            << line + "um=cl" << QStringList{"9", "324", "10.98", "395.28"};
        QTest::newRow("quantity when the unit is null")
            << line << QStringList{"9", "324", "10.98", "395.28"};
        // Discounts apply one after another: 100×0.9×0.9×0.9=72.9, and 72.9×1.22=88.938 is
        // expected as 88.94.
        QTest::newRow("discounts cascade")
            << "um=PZ quantita=1 pr_lordo=100 sc_1=10 sc_2=10 sc_3=10 aliquota=22"
            << QStringList{"72.9", "72.9", "88.94", "88.94"};
        QTest::newRow("a discount of 100")
            << "um=PZ quantita=2 pr_lordo=100 sc_1=100 sc_2=0 sc_3=0 aliquota=22"
            << QStringList{"0", "0", "0", "0"};
        // The net price 1.23456 is kept as 1.2346, and 1.2346×1.22=1.506... gives the
        // VAT-inclusive price to two decimals, 1.51.
        QTest::newRow("net price kept to four decimals")
            << "um=PZ quantita=1 pr_lordo=1.23456 sc_1=0 sc_2=0 sc_3=0 aliquota=22"
            << QStringList{"1.2346", "1.2346", "1.51", "1.51"};
        // 0.1 as a float is about 0.100000001490116, so ten times it shows the error in Imp_Netto
        // and imp_ivato while Netto stays 10.
        QTest::newRow("quantity multiplies in single precision")
            << "um=PZ quantita=0.1 pr_lordo=10 sc_1=0 sc_2=0 sc_3=0 aliquota=0"
            << QStringList{"10", "1.00000001490116", "10", "1.00000001490116"};
        // A null rate, quantity or second discount gives 0 for all four values rather than null.
        QTest::newRow("null rate: every value 0, the net price too")
            << "um=PZ quantita=1 pr_lordo=10 sc_1=0 sc_2=0 sc_3=0"
            << QStringList{"0", "0", "0", "0"};
        QTest::newRow("null quantity: every value 0")
            << "um=PZ colli=3 pr_lordo=10 sc_1=0 sc_2=0 sc_3=0 aliquota=22"
            << QStringList{"0", "0", "0", "0"};
        QTest::newRow("null second discount: every value 0")
            << "um=PZ quantita=1 pr_lordo=10 sc_1=0 sc_3=0 aliquota=22"
            << QStringList{"0", "0", "0", "0"};
    }
    void lineValues() {
        QFETCH(QString, values);
        QFETCH(QStringList, expected);
        Record record = row(kLineFields, values);
        diz.Dett_FattCalcFields(record);
        QCOMPARE(computed(record, kLineValues), expected);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAccountingFields)
#include "test_accountingfields.moc"
