// The amount rules every calculation shares, pinned with exact strings.
#include "amounts/amountrules.h"

#include <QtTest>

class TestAmountRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a double with its exact formatted text: two decimals, a comma as separator
    // and no grouping dots.
    void formatAmount_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals, comma") << 1234.5 << "1234,50";
        // 1234567.875 fits a float exactly (1234567 is below 2^21, so three fraction bits remain),
        // so the tie .875 rounds away from zero to ,88.
        QTest::newRow("single precision sum as held") << double(1234567.875f) << "1234567,88";
        // The double nearest 2.675 lies just below it, so the stored binary value rounds down to
        // 2,67 and not up.
        QTest::newRow("binary value decides: 2.675") << 2.675 << "2,67";
        // -0.125 is an exact tie, and it rounds away from zero to -0,13 instead of to the even
        // -0,12.
        QTest::newRow("half away from zero, negative") << -0.125 << "-0,13";
        QTest::newRow("no grouping, one integer digit") << 0.004 << "0,00";
    }
    void formatAmount() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(amount::formatAmount(value), text);
    }

    // Each term rounds the sum to single precision once, when it is stored.
    void addSingle() {
        // 16777216 is 2^24. Above it, floats are spaced 2 apart, so 16777216+1 rounds back to
        // 16777216. 16777216+3 = 16777219 is a tie that rounds to the even 16777220.
        float sum = 0;
        amount::addSingle(sum, 16777216.0);
        amount::addSingle(sum, 1.0);
        QCOMPARE(sum, 16777216.0f);
        amount::addSingle(sum, 3.0);
        QCOMPARE(sum, 16777220.0f);
    }

    void codes() {
        QCOMPARE(amount::adjustmentOf("SC"), amount::Adjustment::Discount);
        QCOMPARE(amount::adjustmentOf("MG"), amount::Adjustment::Markup);
        // Codes are compared with their case, so lower case gives None, as the empty code does.
        QCOMPARE(amount::adjustmentOf("sc"), amount::Adjustment::None);
        QCOMPARE(amount::adjustmentOf(""), amount::Adjustment::None);
        for (const char* gift : {"SC", "AB", "PR"})
            QVERIFY(amount::isGiftKind(gift));
        // A trailing space is not trimmed, so "SC " is not a gift kind.
        for (const char* ordinary : {"AC", "", "pr", "SC "})
            QVERIFY(!amount::isGiftKind(ordinary));
        // Bucket 1 keeps the bare field name. Other buckets append their number.
        QCOMPARE(amount::bucketField("imponibile", 1), QStringLiteral("imponibile"));
        QCOMPARE(amount::bucketField("natura", 4), QStringLiteral("natura4"));
        // The zero test accepts a comma or a dot as separator, and accepts negative zero.
        for (const char* zero : {"0", "0,00", "0.0", "-0"})
            QVERIFY2(amount::isZeroRateText(zero), zero);
        for (const char* other : {"", "22", "0,5", "zero"})
            QVERIFY2(!amount::isZeroRateText(other), other);
    }
};

QTEST_APPLESS_MAIN(TestAmountRules)
#include "test_amountrules.moc"
