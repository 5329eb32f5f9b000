#pragma once

#include <QString>

// The amount rules every calculation of the program shares, written once: the
// picture of stored amounts, the single-precision sum, the discount codes, the
// gift kinds and the field names of the four VAT buckets.
namespace amount {

// Two decimals, comma, no grouping: the stored form of every computed amount.
inline const QString kAmountPicture = QStringLiteral("######0.00");
// `value` with kAmountPicture, halves away from zero ("1234567,88" for 1234567.875f).
QString formatAmount(double value);

// A single-precision sum: the term is added at higher precision and the sum
// rounded once when it is stored. A sum beyond the float range becomes infinite.
void addSingle(float& sum, double term);

// "SC" subtracts a percentage (sconto), "MG" adds it (maggiorazione); any other
// type, the empty text included, applies none.
enum class Adjustment { None, Discount, Markup };
Adjustment adjustmentOf(const QString& type);

// A line whose tipo_cessione is "SC", "AB" or "PR" is a gift: its value goes to
// the gift total and only its VAT to the bucket's VAT.
bool isGiftKind(const QString& tipoCessione);

// Field names of VAT bucket 1..4: bucket 1 without suffix ("imponibile"), the
// others with their number ("imponibile2").
QString bucketField(const char* name, int bucket);

// Whole cents as text with exactly two decimals and the given separator
// (-1234, '.' -> "-12.34"); never "-0.00".
QString centsText(qint64 cents, QChar decimalSeparator);

// A rate text that reads as zero (leniently: "0", "0,00"); the empty text does not.
bool isZeroRateText(const QString& rate);

} // namespace amount
