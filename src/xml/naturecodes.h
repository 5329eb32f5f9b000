#pragma once

#include <QString>
#include <QVector>

// The VAT nature codes the exchange system takes today, with their meaning.
// Plain N2, N3 and N6 were split into sub-codes from 2021 and are refused.
namespace fatturapa {

struct NatureCode {
    QString code;    // "N2.1"
    QString meaning; // Italian, for lists and legends
};

const QVector<NatureCode>& natureCodes();

} // namespace fatturapa
