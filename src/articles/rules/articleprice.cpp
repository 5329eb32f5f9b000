/*
 * Carries out the article price arithmetic: recalcPrice rebuilds one price side, reformat
 * normalises a typed amount, and pickSummary sums invoice lines into at most two VAT-rate groups
 * through fillGroup. Amounts are read with the amount module's strict or locale readers and
 * written back through its pictures. Intermediate results are held in single precision. A value
 * that overflows it is treated as unreadable in recalcPrice and raised as AppError in pickSummary.
 */
#include "articles/rules/articleprice.h"

#include "amounts/amountrules.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"

#include <cmath>

namespace article {

PriceSide recalcPrice(const PriceSide& side) {
    PriceSide out = side;
    out.readable = true;
    const std::optional<double> gross = amount::readStrict(side.gross);
    const std::optional<double> percentage = amount::readStrict(side.percentage);
    if (!gross || !percentage) {
        out.net = side.gross;
        out.readable = false;
        return out;
    }
    // Worked example: gross 100 and percentage 10 give a discount of 10, so the net becomes 90 for
    // a discount type and 110 for a markup.
    const float discount = static_cast<float>(*gross * *percentage / 100.0);
    // An amount beyond single precision cannot be held: the step fails like unreadable text.
    if (!std::isfinite(discount)) {
        out.net = side.gross;
        out.readable = false;
        return out;
    }
    out.amount = amount::formatPicture(discount, kPercentPicture);
    float net;
    const amount::Adjustment adjustment = amount::adjustmentOf(side.type);
    if (adjustment == amount::Adjustment::Discount) {
        net = static_cast<float>(*gross - static_cast<double>(discount));
    } else if (adjustment == amount::Adjustment::Markup) {
        net = static_cast<float>(*gross + static_cast<double>(discount));
    } else {
        // For any other type the net is the gross read back and formatted with the price picture,
        // not the typed gross text.
        net = static_cast<float>(*gross);
        out.amount = QLatin1String("");
        out.percentage = QLatin1String("");
    }
    // The amount is already worked out when the net overflows; only the net falls back.
    out.net = std::isfinite(net) ? amount::formatPicture(net, kPricePicture) : side.gross;
    return out;
}

QString reformat(const QString& text, const QString& picture, const QString& fallback) {
    const std::optional<double> value = amount::readLocale(text);
    return value ? amount::formatPicture(*value, picture) : fallback;
}

namespace {
// Shared by both sums: the reader to use is passed in, and an unreadable text throws
// ConversionError with the amount module's message.
double readOrThrow(const QString& text, std::optional<double> (*reader)(const QString&)) {
    const std::optional<double> value = reader(text);
    if (!value)
        throw ConversionError(amount::notANumberMessage(text));
    return *value;
}

void fillGroup(const QString& rate, float sum, QString& imponibile, QString& imposta) {
    // A group with no lines, or whose lines sum to zero or less, returns before its rate is read,
    // so an unreadable rate only throws for a group that is actually written.
    if (!(sum > 0.0f))
        return;
    const double rateValue = readOrThrow(rate, amount::readStrict);
    imponibile = amount::formatPicture(sum, kPercentPicture);
    // The VAT is not held in single precision: only the picture rounds it.
    imposta = amount::formatPicture(rateValue * static_cast<double>(sum) / 100.0, kPercentPicture);
}
} // namespace

PickSummary pickSummary(const QVector<PickLine>& lines) {
    PickSummary summary;
    const QString empty = QLatin1String("");
    summary.aliquota = summary.imponibile = summary.imposta = empty;
    summary.aliquota2 = summary.imponibile2 = summary.imposta2 = empty;
    float first = 0.0f;
    float second = 0.0f;
    for (const PickLine& line : lines) {
        const QString rate = line.aliquota.isNull() ? empty : line.aliquota;
        if (summary.aliquota.isEmpty())
            summary.aliquota = rate;
        else if (summary.aliquota2.isEmpty() && rate != summary.aliquota)
            summary.aliquota2 = rate;
        // Example: rates 22, 10, 22, 4 with totals 100, 50, 20, 5 give group 1 at 22 summing 120
        // and group 2 at 10 summing 50, and the line at 4 is skipped.
        const bool inFirst = rate == summary.aliquota;
        const bool inSecond = rate == summary.aliquota2;
        if (!inFirst && !inSecond)
            continue;
        // Each sum is held in single precision; the addition itself is not.
        const double total = readOrThrow(line.prezzoTot, amount::readLocale);
        if (inFirst)
            first = static_cast<float>(static_cast<double>(first) + total);
        if (inSecond)
            second = static_cast<float>(static_cast<double>(second) + total);
        // Checked after every line, so the throw comes before fillGroup writes anything into the
        // summary.
        if (!std::isfinite(first) || !std::isfinite(second))
            throw AppError(QStringLiteral("Floating point overflow"));
    }
    fillGroup(summary.aliquota, first, summary.imponibile, summary.imposta);
    fillGroup(summary.aliquota2, second, summary.imponibile2, summary.imposta2);
    return summary;
}

} // namespace article
