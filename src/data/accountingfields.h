#pragma once

#include <QVariant>
#include <array>
#include <optional>

class Record;

// The values the data module derives from the accounting database's rows: the
// totals of a source document header and the net and VAT-inclusive prices of a
// source line. Double precision throughout; an empty value (a null column) makes
// every sum or product it enters empty, and an empty value that reaches a rounding
// step makes the whole computation fail, which sets every derived value to 0.
namespace accountingfields {

using Value = std::optional<double>;

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

struct HeaderInput {
    std::array<Value, 5> imponibile, iva, valSconto;
    Value speseTr, speseInc, aliqSpese, bolli, abbuono;
};

struct HeaderTotals {
    Value impMerce, ivaMerce, sconto, impTotale, ivaTotale, totale;
};

HeaderTotals computeHeaderTotals(const HeaderInput& in);

struct LineInput {
    QVariant um; // "CL" (exactly) means the quantity is the number of packages
    Value colli, quantita, prLordo, sc1, sc2, sc3, aliquota;
};

struct LineValues {
    Value netto, impNetto, prIvato, impIvato;
};

LineValues computeLineValues(const LineInput& in);

// A stored column as an optional number: null (or missing) is empty.
Value valueOf(const QVariant& stored);
// An optional number as a computed field: empty is null.
QVariant toVariant(const Value& value);

// Read the stored columns of a row of the accounting tables.
HeaderInput headerInput(const Record& row);
LineInput lineInput(const Record& row);

} // namespace accountingfields
