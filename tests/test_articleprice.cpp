// Article price arithmetic and the two-rate summary of the article pick, on plain values.
#include "articles/rules/articleprice.h"
#include "platform/core/errors.h"

#include <QtTest>

using article::PickLine;
using article::PriceSide;
// QTest columns need the types registered as metatypes.
Q_DECLARE_METATYPE(PriceSide)
Q_DECLARE_METATYPE(QVector<PickLine>)

class TestArticlePrice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recalc_data() {
        QTest::addColumn<PriceSide>("in");
        QTest::addColumn<PriceSide>("out");
        QTest::addColumn<bool>("readable");
        // The fields are gross, type, percentage, amount, net. For 10 at 10%, the amount is 1,00
        // with two decimals and the net is 10-1 = 9,000 with three.
        QTest::newRow("discount") << PriceSide{"10,000", "SC", "10,0", "x", "x"}
                                  << PriceSide{"10,000", "SC", "10,0", "1,00", "9,000"} << true;
        QTest::newRow("markup") << PriceSide{"10,000", "MG", "10,0", "x", "x"}
                                << PriceSide{"10,000", "MG", "10,0", "1,00", "11,000"} << true;
        QTest::newRow("no type empties amount and percentage")
            << PriceSide{"10,000", "", "10,0", "x", "x"} << PriceSide{"10,000", "", "", "", "10,000"} << true;
        // A lower-case type counts as no type. The percentage and amount are emptied and the net
        // copies the gross, and the row is still readable.
        QTest::newRow("type compared with its case") << PriceSide{"10,000", "sc", "10", "x", "x"}
                                                     << PriceSide{"10,000", "sc", "", "", "10,000"} << true;
        // When the row is not readable, the old amount text stays as it was and only the net is
        // overwritten with the gross text.
        QTest::newRow("empty percentage copies the gross")
            << PriceSide{"12,500", "SC", "", "old", "x"} << PriceSide{"12,500", "SC", "", "old", "12,500"} << false;
        QTest::newRow("grouped gross is refused by the strict reading")
            << PriceSide{"1.234,500", "SC", "10", "old", "x"}
            << PriceSide{"1.234,500", "SC", "10", "old", "1.234,500"} << false;
        // 12,5 × 10% = 1,25, and 12,5 - 1,25 = 11,250.
        QTest::newRow("amount in single precision") << PriceSide{"12,500", "SC", "10,0", "", ""}
                                                    << PriceSide{"12,500", "SC", "10,0", "1,25", "11,250"} << true;
        // Both results get grouping dots when they pass a thousand. The net comes from
        // single-precision values, so it shows ,998 and not the exact ,9985.
        QTest::newRow("grouped results") << PriceSide{"9999,999", "MG", "50", "", ""}
                                         << PriceSide{"9999,999", "MG", "50", "5.000,00", "14.999,998"} << true;
        // The amount 1E38 × 1E10 / 100 = 1E46 is beyond the float range, so the row is unreadable
        // and the net copies the gross.
        QTest::newRow("amount beyond single precision copies the gross")
            << PriceSide{"1E38", "SC", "1E10", "old", "x"} << PriceSide{"1E38", "SC", "1E10", "old", "1E38"} << false;
        // With no type, the net is the gross, so an out-of-range gross is copied as text and the
        // row still counts as readable.
        QTest::newRow("net beyond single precision is the gross text")
            << PriceSide{"1E39", "", "0", "x", "x"} << PriceSide{"1E39", "", "", "", "1E39"} << true;
        // The sign carries through: -10 at 10% gives -1,00 and -10 - (-1) = -9,000.
        QTest::newRow("negative gross") << PriceSide{"-10", "SC", "10", "", ""}
                                        << PriceSide{"-10", "SC", "10", "-1,00", "-9,000"} << true;
    }
    void recalc() {
        QFETCH(PriceSide, in);
        QFETCH(PriceSide, out);
        QFETCH(bool, readable);
        const PriceSide result = article::recalcPrice(in);
        QCOMPARE(result.amount, out.amount);
        QCOMPARE(result.percentage, out.percentage);
        QCOMPARE(result.net, out.net);
        QCOMPARE(result.readable, readable);
    }

    void reformat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("stored");
        const QString price = article::kPricePicture;
        const QString percent = article::kPercentPicture;
        QTest::newRow("price") << "12,5" << price << "12,500";
        QTest::newRow("price grouped") << "1234,5" << price << "1.234,500";
        // Unlike the arithmetic, reformat reads grouped input back.
        QTest::newRow("grouped text read back") << "1.234,5" << price << "1.234,500";
        QTest::newRow("letters fall back") << "abc" << price << "fallback";
        QTest::newRow("empty falls back") << "" << percent << "fallback";
        QTest::newRow("percentage") << "10" << percent << "10,00";
        // The expected text rounds the half up to ,35.
        QTest::newRow("percentage half away from zero") << "12,345" << percent << "12,35";
    }
    void reformat() {
        QFETCH(QString, text);
        QFETCH(QString, picture);
        QFETCH(QString, stored);
        QCOMPARE(article::reformat(text, picture, QStringLiteral("fallback")), stored);
    }

    void pick_data() {
        QTest::addColumn<QVector<PickLine>>("lines");
        QTest::addColumn<QStringList>("summary"); // aliquota, imponibile, imposta, then group 2
        QTest::newRow("one line") << QVector<PickLine>{{"22", "9,000"}}
                                  << QStringList{"22", "9,00", "1,98", "", "", ""};
        // Lines group by rate in the order each rate first appears. Rate 22 sums 10+10 = 20,00
        // with VAT 4,40, and rate 10 sums 5,00 with VAT 0,50.
        QTest::newRow("two rates in line order")
            << QVector<PickLine>{{"22", "10"}, {"10", "5"}, {"22", "10"}}
            << QStringList{"22", "20,00", "4,40", "10", "5,00", "0,50"};
        // Only the first two distinct rates are kept, so the 1000 at rate 4 is dropped.
        QTest::newRow("a third rate counts nowhere")
            << QVector<PickLine>{{"10", "5"}, {"22", "10"}, {"4", "1000"}}
            << QStringList{"10", "5,00", "0,50", "22", "10,00", "2,20"};
        // Group 2 sums to -5. Its rate is still shown, but its base and VAT stay empty.
        QTest::newRow("a group not above zero keeps its rate only")
            << QVector<PickLine>{{"22", "10"}, {"10", "-5"}} << QStringList{"22", "10,00", "2,20", "10", "", ""};
        // A grouped line total is read here. 1234,5 × 22% = 271,59.
        QTest::newRow("article totals with grouping dot")
            << QVector<PickLine>{{"22", "1.234,500"}} << QStringList{"22", "1.234,50", "271,59", "", "", ""};
        // 0,25 × 22% = 0,055, which shows as 0,06 only when formatted.
        QTest::newRow("VAT rounded by the picture only")
            << QVector<PickLine>{{"22", "0,250"}} << QStringList{"22", "0,25", "0,06", "", "", ""};
        QTest::newRow("no lines") << QVector<PickLine>{} << QStringList{"", "", "", "", "", ""};
    }
    void pick() {
        QFETCH(QVector<PickLine>, lines);
        QFETCH(QStringList, summary);
        const article::PickSummary s = article::pickSummary(lines);
        QCOMPARE((QStringList{s.aliquota, s.imponibile, s.imposta, s.aliquota2, s.imponibile2, s.imposta2}), summary);
    }

    // A total that is no number, or a group without a readable rate, stops the
    // pick before it decides anything.
    void pickRefusesWhatItCannotRead() {
        // Letters in a total, an empty rate in a later group, and a null total each raise
        // ConversionError.
        QVERIFY_THROWS_EXCEPTION(ConversionError, article::pickSummary({{"22", "abc"}}));
        QVERIFY_THROWS_EXCEPTION(ConversionError, article::pickSummary({{"22", "10"}, {"", "5"}}));
        QVERIFY_THROWS_EXCEPTION(ConversionError, article::pickSummary({{"22", QString()}}));
        // Two 3E38 totals sum to 6E38, which is beyond the float range, so an AppError is raised.
        QVERIFY_THROWS_EXCEPTION(AppError, article::pickSummary({{"22", "3E38"}, {"22", "3E38"}}));
    }
};

QTEST_APPLESS_MAIN(TestArticlePrice)
#include "test_articleprice.moc"
