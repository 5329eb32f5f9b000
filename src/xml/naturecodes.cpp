/*
 * Holds the VAT nature codes offered to the user, each with an Italian meaning, in one shared
 * read-only list. Plain N2, N3 and N6 are absent; only their sub-codes appear, beside N1, N4, N5
 * and N7.
 */
#include "xml/naturecodes.h"

namespace fatturapa {

const QVector<NatureCode>& natureCodes() {
    // The function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe. Every later call gets the same vector, in the order written here, which is the
    // order lists show.
    static const QVector<NatureCode> codes = {
        {QStringLiteral("N1"), QStringLiteral("Escluse ex art. 15")},
        {QStringLiteral("N2.1"), QStringLiteral("Non soggette, artt. da 7 a 7-septies")},
        {QStringLiteral("N2.2"), QStringLiteral("Non soggette, altri casi")},
        {QStringLiteral("N3.1"), QStringLiteral("Non imponibili, esportazioni")},
        {QStringLiteral("N3.2"), QStringLiteral("Non imponibili, cessioni intracomunitarie")},
        {QStringLiteral("N3.3"), QStringLiteral("Non imponibili, cessioni verso San Marino")},
        {QStringLiteral("N3.4"), QStringLiteral("Non imponibili, assimilate alle esportazioni")},
        {QStringLiteral("N3.5"), QStringLiteral("Non imponibili, dichiarazioni d'intento")},
        {QStringLiteral("N3.6"), QStringLiteral("Non imponibili, altre (fuori plafond)")},
        {QStringLiteral("N4"), QStringLiteral("Esenti")},
        {QStringLiteral("N5"), QStringLiteral("Regime del margine")},
        {QStringLiteral("N6.1"), QStringLiteral("Reverse charge, rottami")},
        {QStringLiteral("N6.2"), QStringLiteral("Reverse charge, oro e argento")},
        {QStringLiteral("N6.3"), QStringLiteral("Reverse charge, subappalto edile")},
        {QStringLiteral("N6.4"), QStringLiteral("Reverse charge, fabbricati")},
        {QStringLiteral("N6.5"), QStringLiteral("Reverse charge, telefoni cellulari")},
        {QStringLiteral("N6.6"), QStringLiteral("Reverse charge, prodotti elettronici")},
        {QStringLiteral("N6.7"), QStringLiteral("Reverse charge, comparto edile")},
        {QStringLiteral("N6.8"), QStringLiteral("Reverse charge, settore energetico")},
        {QStringLiteral("N6.9"), QStringLiteral("Reverse charge, altri casi")},
        {QStringLiteral("N7"), QStringLiteral("IVA assolta in altro Stato UE")},
    };
    // Returned by const reference, so callers share the one vector and cannot change it.
    return codes;
}

} // namespace fatturapa
