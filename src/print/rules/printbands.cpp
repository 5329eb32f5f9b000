/*
 * Computes the printed invoices' derived texts from stored amount and date texts. Amounts are read
 * with amount::readStrict, optionally after deleting dots, and accumulated into a float by
 * amount::addSingle; totals are formatted with a fixed picture. purchaseTotals sums each footer
 * group this way and derives the goods total from three of them. documentFileName builds a file
 * name from the kind, the number and the date, replacing characters a name cannot hold.
 */
#include "print/rules/printbands.h"

#include "amounts/amountrules.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"

#include <QDate>

namespace printbands {

namespace {
// At most six integer places before the decimal point and exactly two after.
const QString kPicture = QStringLiteral("#####0.00");

// A sum beyond the float range stays infinite and prints "INF" rather than a
// total missing a term.
using amount::addSingle;

float sumOf(const QStringList& texts, bool deleteDots) {
    float sum = 0;
    // Each text is taken by value, so deleting dots leaves the caller's list alone.
    for (QString text : texts) {
        if (deleteDots)
            text.remove(QLatin1Char('.'));
        // A text that cannot be read is skipped rather than stopping the sum.
        if (const std::optional<double> value = amount::readStrict(text))
            addSingle(sum, *value);
    }
    return sum;
}
} // namespace

QString yearLabel(const QString& dataDoc) {
    const QDate date = amount::readDate(dataDoc);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(dataDoc));
    // The year is zero-padded to four digits, so year 19 gives "/ 0019".
    return QStringLiteral("/ ") + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

float sumStrict(const QStringList& texts) {
    return sumOf(texts, false);
}

float sumWithoutDots(const QStringList& texts) {
    return sumOf(texts, true);
}

QString totalText(float value) {
    return amount::formatPicture(value, kPicture);
}

IssuedTotals issuedTotals(const QStringList& imponibili, const QStringList& imposte) {
    return {totalText(sumStrict(imponibili)), totalText(sumStrict(imposte))};
}

PurchaseTotals purchaseTotals(const PurchaseInput& in) {
    const float discount = sumWithoutDots({in.scImporto});
    const float taxable = sumWithoutDots({in.imponibile, in.imponibile2});
    const float vat = sumWithoutDots({in.imposta, in.imposta2});
    const float expenses = sumWithoutDots({in.spese, in.spese2});
    // One expression, rounded once when stored.
    float goods = 0;
    // The goods total is discount + taxable - expenses, computed in double and rounded to float
    // once: a 10,00 discount, 100,00 taxable and 5,00 expenses give 105,00.
    addSingle(goods, double(discount) + double(taxable) - double(expenses));
    return {totalText(taxable), totalText(vat), totalText(expenses), totalText(goods)};
}

QString documentFileName(const QString& kind, const QString& number, const QString& date) {
    // Only a date that matches dd/MM/yyyy after trimming is reordered; any other text is kept as
    // typed, trimmed.
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QStringList parts{kind, number.trimmed(),
                            day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : date.trimmed()};
    QStringList kept;
    for (const QString& part : parts) {
        QString safe;
        for (const QChar c : part)
            safe += c.isLetterOrNumber() || c == u'-' || c == u'.' ? c : QChar(u'-');
        if (!safe.isEmpty())
            kept << safe;
    }
    // Parts are joined with "_": "Fattura", "12" and an empty date give "Fattura_12".
    return kept.join(u'_');
}

} // namespace printbands
