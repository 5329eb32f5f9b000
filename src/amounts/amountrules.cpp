/*
 * Shared amount helpers: formatting with the stored picture, single-precision summing, discount
 * and gift codes, VAT bucket field names, cents as text and the zero-rate test.
 */
#include "amounts/amountrules.h"

#include "xml/amounttext.h"

namespace amount {

QString formatAmount(double value) {
    return formatPicture(value, kAmountPicture);
}

void addSingle(float& sum, double term) {
    // The float sum is widened to double, added and rounded back to float once, so the term itself
    // never loses precision before the addition.
    sum = static_cast<float>(double(sum) + term);
}

Adjustment adjustmentOf(const QString& type) {
    if (type == QLatin1String("SC"))
        return Adjustment::Discount;
    if (type == QLatin1String("MG"))
        return Adjustment::Markup;
    return Adjustment::None;
}

bool isGiftKind(const QString& tipoCessione) {
    return tipoCessione == QLatin1String("SC") || tipoCessione == QLatin1String("AB") ||
           tipoCessione == QLatin1String("PR");
}

QString bucketField(const char* name, int bucket) {
    const QString base = QString::fromLatin1(name);
    // Any bucket of 1 or less gives the bare name; `bucketField("imposta", 3)` gives "imposta3".
    return bucket <= 1 ? base : base + QString::number(bucket);
}

QString centsText(qint64 cents, QChar decimalSeparator) {
    // Sign and magnitude are split so the remainder is never negative: -1234 gives "-", 12 and 34,
    // that is "-12.34". Zero has no sign, since only `cents < 0` adds the minus.
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2%3%4")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(decimalSeparator)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

bool isZeroRateText(const QString& rate) {
    const std::optional<double> value = readLenient(rate);
    // An unreadable text gives no value and so is not zero.
    return value && *value == 0;
}

} // namespace amount
