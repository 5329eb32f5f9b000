#pragma once

#include <QString>
#include <QStringList>

// The computations of the printed invoices: the year beside the document number
// and the footer totals. Glossary: imponibile = taxable amount, imposta = VAT,
// spese = expenses, sc_importo = discount amount, data_doc = document date.
namespace printbands {

// "/ " and the four-digit year of a dd/mm/yyyy date ("31/12/2019" gives
// "/ 2019"). Throws ConversionError when the text is not a date.
QString yearLabel(const QString& dataDoc);

// The name a printed document is saved under, without extension: the kind, the
// number and the date as yyyy-mm-dd ("Fattura", "12", "13/12/2026" give
// "Fattura_12_2026-12-13"). A date that is not dd/mm/yyyy is kept as typed; what
// a file name cannot hold becomes "-", and empty parts are left out.
QString documentFileName(const QString& kind, const QString& number, const QString& date);

// A single-precision sum of amount texts read strictly (comma decimal, no
// grouping dot). A text that cannot be read, the empty text included, adds
// nothing; a sum beyond the float range is infinite.
float sumStrict(const QStringList& texts);
// The same after deleting every dot, the grouping separator, from each text.
float sumWithoutDots(const QStringList& texts);

// "#####0.00": two decimals, comma decimal, no grouping.
QString totalText(float value);

// The issued invoice's footer: the four taxable amounts and the four VAT
// amounts, each group summed by the strict reading.
struct IssuedTotals {
    QString taxable, vat;
};
IssuedTotals issuedTotals(const QStringList& imponibili, const QStringList& imposte);

// The purchase invoice's footer, every amount read with its dots deleted.
struct PurchaseInput {
    QString scImporto, imponibile, imponibile2, imposta, imposta2, spese, spese2;
};
struct PurchaseTotals {
    QString taxable, vat, expenses, goods;
};
PurchaseTotals purchaseTotals(const PurchaseInput& input);

} // namespace printbands
