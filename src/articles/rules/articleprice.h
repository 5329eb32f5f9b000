#pragma once

#include <QString>
#include <QVector>
#include <optional>

// The price arithmetic of a warehouse article: each side (sale and purchase) has
// a gross price, a discount type ("SC" subtracts, "MG" adds), a percentage, the
// discount amount and the net price, kept in the article form ("1.234,500").
namespace article {

inline const QString kPricePicture = QStringLiteral("##,###0.000");
inline const QString kPercentPicture = QStringLiteral("##,###0.00");

struct PriceSide {
    QString gross;
    QString type;
    QString percentage;
    QString amount;
    QString net;
    // Set by recalcPrice: false when the amount could not be worked out and only
    // the net was written.
    bool readable = true;
};

// Rebuilds amount and net from gross, type and percentage, both read strictly.
// The amount is worked out and formatted before the type is looked at; a type
// other than "SC" and "MG" (exact case) leaves the net at the gross and empties
// amount and percentage. When gross or percentage cannot be read, or the amount
// is beyond single precision, the net becomes a copy of the gross text and amount
// and percentage stay as they were; a net beyond single precision alone is
// replaced by the gross text.
PriceSide recalcPrice(const PriceSide& side);

// What leaving a price or percentage box stores: the text read by the locale
// reading and formatted with the picture, or the fallback when it is no number.
QString reformat(const QString& text, const QString& picture, const QString& fallback);

// One line of an invoice as the article pick sums it.
struct PickLine {
    QString aliquota;
    QString prezzoTot;
};

// The two-rate summary the article pick writes on the invoice header.
struct PickSummary {
    QString aliquota, imponibile, imposta;
    QString aliquota2, imponibile2, imposta2;
};

// Walks the lines in order: the first rate met fills group 1, the first rate
// that differs from it group 2; lines of any further rate count in neither.
// A group whose sum is not above zero keeps empty amounts. Line totals in the
// article form carry a grouping dot, so they are read by the locale reading;
// a total or a group rate that cannot be read throws ConversionError, and a sum
// beyond single precision AppError, before anything is decided, so the caller
// can leave the header as it was.
PickSummary pickSummary(const QVector<PickLine>& lines);

} // namespace article
