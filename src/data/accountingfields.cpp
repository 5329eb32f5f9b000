/*
 * Computes the header totals and line values of the accounting rows in double precision over
 * optional numbers. The arithmetic helpers let an empty operand make the result empty, while
 * rounded throws EmptyOperand. Each compute function catches that exception and sets every output
 * to 0.0. The Record readers turn stored columns into these optional inputs, and toVariant turns
 * the outputs back into nulls or numbers for the computed fields.
 */
#include "data/accountingfields.h"

#include "platform/core/record.h"

#include <cmath>

namespace accountingfields {

namespace {
// Raised where an empty value would have to become a number.
struct EmptyOperand {};

Value add(Value a, Value b) {
    return a && b ? Value(*a + *b) : Value();
}
Value subtract(Value a, Value b) {
    return a && b ? Value(*a - *b) : Value();
}
Value multiply(Value a, Value b) {
    return a && b ? Value(*a * *b) : Value();
}
Value divide(Value a, Value b) {
    return a && b ? Value(*a / *b) : Value();
}
double rounded(Value v) {
    if (!v)
        throw EmptyOperand();
    return roundHalfEven(*v);
}
// All five slots must be present: a single empty slot makes the whole sum empty.
Value sumOf(const std::array<Value, 5>& terms) {
    Value sum = terms[0];
    for (std::size_t i = 1; i < terms.size(); ++i)
        sum = add(sum, terms[i]);
    return sum;
}
} // namespace

double roundHalfEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1;
    if (fraction < 0.5)
        return lower;
    // Exactly half goes to the even neighbour: for -2.5 the floor is -3 and fmod gives -1, so the
    // result is -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

HeaderTotals computeHeaderTotals(const HeaderInput& in) {
    HeaderTotals out;
    try {
        out.impMerce = sumOf(in.imponibile);
        out.ivaMerce = sumOf(in.iva);
        out.sconto = sumOf(in.valSconto);
        out.impTotale = subtract(add(add(out.impMerce, in.speseTr), in.speseInc), out.sconto);
        // VAT on the transport and collection expenses, to the cent.
        const double e = rounded(multiply(add(in.speseTr, in.speseInc), in.aliqSpese));
        out.ivaTotale = add(out.ivaMerce, Value(e / 100));
        out.totale = subtract(add(add(out.impTotale, out.ivaTotale), in.bolli), in.abbuono);
    } catch (const EmptyOperand&) {
        out = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    }
    return out;
}

LineValues computeLineValues(const LineInput& in) {
    LineValues out;
    try {
        // A null unit of measure, or any text other than exactly CL, means the plain quantity is
        // used.
        const bool packages = !in.um.isNull() && in.um.toString() == QLatin1String("CL");
        const Value q = packages ? in.colli : in.quantita;
        if (!q)
            throw EmptyOperand();
        // The quantity takes part in the products as a single-precision number.
        const Value quantity = double(float(*q));
        const Value hundred = 100.0;
        // The net price keeps four decimals: 10 with discounts 10, 5 and 0 gives 8.55, times 10000
        // is 85500, then rounded and divided back to 8.55. An empty price or discount throws at
        // that rounding.
        Value n = multiply(in.prLordo, divide(subtract(hundred, in.sc1), hundred));
        n = multiply(n, divide(subtract(hundred, in.sc2), hundred));
        n = multiply(n, divide(subtract(hundred, in.sc3), hundred));
        n = multiply(n, Value(10000.0));
        out.netto = rounded(n) / 10000;
        out.impNetto = multiply(out.netto, quantity);
        const Value p =
            multiply(multiply(out.netto, add(Value(1.0), divide(in.aliquota, hundred))), hundred);
        // The VAT-inclusive price is rounded to the cent: 8.55 at rate 22 gives 1043.1 cents, so
        // 10.43. Its product with the quantity is not rounded, nor is the net one.
        out.prIvato = rounded(p) / 100;
        out.impIvato = multiply(out.prIvato, quantity);
    } catch (const EmptyOperand&) {
        out = {0.0, 0.0, 0.0, 0.0};
    }
    return out;
}

Value valueOf(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return Value();
    bool ok = false;
    const double number = stored.toDouble(&ok);
    // Text that does not convert to a number reads as empty, just like a null column.
    return ok ? Value(number) : Value();
}

QVariant toVariant(const Value& value) {
    return value ? QVariant(*value) : QVariant();
}

HeaderInput headerInput(const Record& row) {
    HeaderInput in;
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        in.imponibile[i] = valueOf(row.value(QStringLiteral("imponibile") + n));
        in.iva[i] = valueOf(row.value(QStringLiteral("iva") + n));
        in.valSconto[i] = valueOf(row.value(QStringLiteral("val_sconto") + n));
    }
    in.speseTr = valueOf(row.value(QStringLiteral("spese_tr")));
    in.speseInc = valueOf(row.value(QStringLiteral("spese_inc")));
    in.aliqSpese = valueOf(row.value(QStringLiteral("aliq_spese")));
    in.bolli = valueOf(row.value(QStringLiteral("bolli")));
    in.abbuono = valueOf(row.value(QStringLiteral("abbuono")));
    return in;
}

LineInput lineInput(const Record& row) {
    LineInput in;
    in.um = row.value(QStringLiteral("um"));
    in.colli = valueOf(row.value(QStringLiteral("colli")));
    in.quantita = valueOf(row.value(QStringLiteral("quantita")));
    in.prLordo = valueOf(row.value(QStringLiteral("pr_lordo")));
    in.sc1 = valueOf(row.value(QStringLiteral("sc_1")));
    in.sc2 = valueOf(row.value(QStringLiteral("sc_2")));
    in.sc3 = valueOf(row.value(QStringLiteral("sc_3")));
    in.aliquota = valueOf(row.value(QStringLiteral("aliquota")));
    return in;
}

} // namespace accountingfields
