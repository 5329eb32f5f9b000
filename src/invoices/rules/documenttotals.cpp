#include "invoices/rules/documenttotals.h"

#include "amounts/amountrules.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"

namespace {

using amount::addSingle;
using amount::formatAmount;

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// Header values that are not numbers count 0, without a message. They are read
// as leniently as the line values.
float headerNumber(const QVariant& value) {
    if (value.isNull())
        return 0;
    try {
        return static_cast<float>(amount::lenientNumber(value));
    } catch (const ConversionError&) {
        return 0;
    }
}

// What a slot is compared by: the rate text, and for a zero rate its nature too.
QString slotKey(const QString& rate, const QString& nature) {
    return amount::isZeroRateText(rate) ? rate + QChar(0x1F) + nature : rate;
}

// Places the key in the first empty slot unless an earlier slot already holds
// it; the comparison is on the exact text, and the empty text equals an empty slot.
void placeRate(std::array<QString, 4>& slots, const QString& key) {
    if (slots[0].isEmpty()) {
        slots[0] = key;
        return;
    }
    for (std::size_t k = 1; k < slots.size(); ++k) {
        if (!slots[k].isEmpty())
            continue;
        bool seenBefore = false;
        for (std::size_t j = 0; j < k; ++j)
            seenBefore = seenBefore || slots[j] == key;
        if (!seenBefore) {
            slots[k] = key;
            return;
        }
    }
}

// Slot keys back to the rate texts and the zero-rate natures.
void splitKeys(const std::array<QString, 4>& keys, TotalsResult& result) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const qsizetype separator = keys[k].indexOf(QChar(0x1F));
        result.rateSlots[k] = separator < 0 ? keys[k] : keys[k].left(separator);
        result.slotNatures[k] = separator < 0 ? QString() : keys[k].mid(separator + 1);
    }
}

} // namespace

TotalsResult computeDocumentTotals(const TotalsHeaderInput& header,
                                   const QVector<TotalsLine>& lines) {
    TotalsResult result;
    std::array<QString, 4> keys;
    std::array<float, 4> taxable{};    // I1..I4
    std::array<float, 3> giftAmount{}; // GA1..GA3
    std::array<float, 3> giftVat{};    // GV1..GV3

    // Line values are read leniently: lines picked from the article window
    // carry grouping dots ("1.234,500").
    int index = 0;
    const char* reading = nullptr;
    QVariant readValue;
    // Reads one field of the line, remembering which one in case it is not a number.
    auto number = [&](const char* field, const QVariant& value) {
        reading = field;
        readValue = value;
        return amount::lenientNumber(value);
    };
    try {
        for (; index < lines.size(); ++index) {
            const TotalsLine& line = lines.at(index);
            if (number("quantita", line.quantita) <= 0)
                continue;
            const QString key = slotKey(text(line.aliquota), text(line.natura));
            placeRate(keys, key);
            const bool gift = amount::isGiftKind(text(line.tipoCessione));
            for (std::size_t k = 0; k < 4; ++k) {
                if (keys[k] != key)
                    continue;
                const double price = number("prezzo_tot", line.prezzoTot);
                if (k == 3) {
                    // The fourth bucket makes no difference for gift lines.
                    addSingle(taxable[k], price);
                } else if (gift) {
                    // A gift line adds only its VAT to the bucket's VAT.
                    addSingle(giftVat[k], price * number("aliquota", line.aliquota) / 100);
                    addSingle(giftAmount[k], price);
                } else {
                    addSingle(taxable[k], price);
                }
            }
        }
    } catch (const ConversionError& error) {
        splitKeys(keys, result);
        result.error = error.message();
        result.stopLine = index;
        result.stopField = QString::fromLatin1(reading);
        result.stopValue = readValue;
        return result;
    }
    splitKeys(keys, result);
    result.complete = true;

    std::array<float, 4> rates{};
    for (std::size_t k = 0; k < 4; ++k)
        rates[k] = headerNumber(result.rateSlots[k]);
    const float expenses1 = headerNumber(header.spese);
    const amount::Adjustment adjustment = amount::adjustmentOf(text(header.scTipo));
    const bool discount = adjustment == amount::Adjustment::Discount;
    const bool markup = adjustment == amount::Adjustment::Markup;
    const float percentage = discount || markup ? headerNumber(header.scPerc) : 0.0f;
    const float expenses2 = headerNumber(header.spese2);

    // Gift amounts and the fourth bucket get no discount.
    std::array<float, 3> discountAmount{};
    if (percentage > 0)
        for (std::size_t k = 0; k < 3; ++k)
            discountAmount[k] = static_cast<float>(double(taxable[k]) * percentage / 100);

    float totalVat = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!(taxable[k] > 0 || giftAmount[k] > 0))
            continue;
        const double vat = double(taxable[k]) * rates[k] / 100 + giftVat[k];
        result.imponibile[k] = formatAmount(taxable[k]);
        result.imposta[k] = formatAmount(vat);
        result.totOmaggio[k] = formatAmount(giftAmount[k]);
        addSingle(totalVat, vat);
    }
    if (taxable[3] > 0) {
        const double vat = double(taxable[3]) * rates[3] / 100;
        result.imponibile[3] = formatAmount(taxable[3]);
        result.imposta[3] = formatAmount(vat);
        addSingle(totalVat, vat);
    }

    result.scImporto =
        formatAmount(double(discountAmount[0]) + discountAmount[1] + discountAmount[2]);

    // Each bucket's discount carries that bucket's VAT, as do the expenses.
    const double sign = discount ? -1.0 : 1.0;
    const double withVat = (1 + double(rates[0]) / 100) * discountAmount[0] +
                           (1 + double(rates[1]) / 100) * discountAmount[1] +
                           (1 + double(rates[2]) / 100) * discountAmount[2];
    const double total = double(taxable[0]) + taxable[1] + taxable[2] + taxable[3] + totalVat +
                         sign * withVat + (1 + double(rates[0]) / 100) * expenses1 +
                         (1 + double(rates[1]) / 100) * expenses2;
    result.totDoc = formatAmount(total);
    return result;
}
