/*
 * Turns a read FatturaPA document into page HTML. `document()` writes the transmission block,
 * calls `party()` for the supplier and the customer, then calls `body()` once for each
 * FatturaElettronicaBody, counting from 1. `body()` writes the header fields, a lines table, the
 * VAT summary table and one block per payment. Amounts, rates and dates go through the text
 * helpers in received, and codes go through `describeCode()`. Headings are escaped here; every
 * value is handed to `html::fields` and `html::table`.
 */
#include "exchange/rendering.h"

#include "exchange/html.h"
#include "exchange/receivedinvoice.h"

#include <QHash>

namespace rendering {

namespace {

using received::amountText;
using received::dateText;
using received::rateText;

// The name falls back to nome and cognome joined by a space and trimmed, so a party with only one
// of them shows no stray space: nome "A" and an empty cognome give "A".
QString party(const QString& heading, const fatturapa::ReadParty& p) {
    QString name = p.denominazione;
    if (name.isEmpty())
        name = (p.nome + QLatin1Char(' ') + p.cognome).trimmed();
    QString address = p.indirizzo;
    if (!p.numeroCivico.isEmpty())
        address += QStringLiteral(", ") + p.numeroCivico;
    QStringList place;
    // Only the non-empty parts are kept, with the province wrapped in parentheses, and they are
    // joined by spaces. For example cap "20100", comune "Milano", provincia "MI" and nazione "IT"
    // give "20100 Milano (MI) IT".
    for (const QString& part : {p.cap, p.comune, p.provincia.isEmpty() ? QString() : QLatin1Char('(') + p.provincia + QLatin1Char(')'), p.nazione})
        if (!part.isEmpty())
            place << part;
    return QStringLiteral("<h2>%1</h2>").arg(html::escape(heading)) +
           html::fields({{QStringLiteral("Denominazione"), name},
                         {QStringLiteral("Partita IVA"), p.idCodice.isEmpty() ? QString() : p.idPaese + p.idCodice},
                         {QStringLiteral("Codice fiscale"), p.codiceFiscale},
                         {QStringLiteral("Indirizzo"), address},
                         {QStringLiteral("Località"), place.join(QLatin1Char(' '))}});
}

// Each discount becomes "magg." for tipo MG and "sconto" for anything else, followed by its rate
// with "%" and its amount when they are present; the parts are joined with "; ". Percentuale
// "10.00" with no amount gives "sconto 10%"; no discounts give an empty string.
QString discountText(const QVector<fatturapa::ReadDiscount>& discounts) {
    QStringList parts;
    for (const fatturapa::ReadDiscount& d : discounts) {
        QString part = d.tipo == QLatin1String("MG") ? QStringLiteral("magg.") : QStringLiteral("sconto");
        if (!d.percentuale.isEmpty())
            part += QLatin1Char(' ') + rateText(d.percentuale) + QLatin1Char('%');
        if (!d.importo.isEmpty())
            part += QLatin1Char(' ') + amountText(d.importo);
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

// The nature follows the rate after "% ": rate "0.00" with natura "N2.2" gives "0% N2.2", and rate
// "22.00" with no natura gives "22%".
QString rateOrNature(const QString& rate, const QString& natura) {
    return natura.isEmpty() ? rateText(rate) + QLatin1Char('%') : rateText(rate) + QStringLiteral("% ") + natura;
}

// The heading reads "Documento n di m" only when the file carries more than one body; a single
// body is headed just "Documento".
QString body(int number, int count, const fatturapa::ReadBody& b) {
    QString out;
    out += QStringLiteral("<h2>%1</h2>")
               .arg(html::escape(count > 1 ? QStringLiteral("Documento %1 di %2").arg(number).arg(count)
                                           : QStringLiteral("Documento")));
    out += html::fields({{QStringLiteral("Tipo"), describeCode(b.tipoDocumento)},
                         {QStringLiteral("Numero"), b.numero},
                         {QStringLiteral("Data"), dateText(b.data)},
                         {QStringLiteral("Divisa"), b.divisa},
                         {QStringLiteral("Sconto/maggiorazione"), discountText(b.discounts)},
                         {QStringLiteral("Totale documento"), amountText(b.importoTotaleDocumento)},
                         {QStringLiteral("Ritenuta"), b.hasDatiRitenuta ? QStringLiteral("presente") : QString()}});

    QVector<QStringList> lines;
    for (const fatturapa::ReadLine& l : b.lines) {
        // The code is shown as "tipo: valore" when a tipo is given, otherwise as the valore alone.
        QString code = l.codiceValore;
        if (!l.codiceTipo.isEmpty())
            code = l.codiceTipo + QStringLiteral(": ") + code;
        // The order of these cells must match the column headings passed to `html::table` just
        // below.
        lines.append({l.numeroLinea, code, l.descrizione, amountText(l.quantita), l.unitaMisura,
                      amountText(l.prezzoUnitario), discountText(l.discounts), amountText(l.prezzoTotale),
                      rateOrNature(l.aliquotaIVA, l.natura), l.tipoCessionePrestazione});
    }
    out += QStringLiteral("<h2>Righe</h2>") +
           html::table({QStringLiteral("N."), QStringLiteral("Codice"), QStringLiteral("Descrizione"),
                        QStringLiteral("Quantità"), QStringLiteral("UM"), QStringLiteral("Prezzo unitario"),
                        QStringLiteral("Sconto"), QStringLiteral("Totale"), QStringLiteral("IVA"),
                        QStringLiteral("Tipo")},
                       lines, QStringLiteral("righe"));

    QVector<QStringList> summaries;
    for (const fatturapa::ReadSummary& s : b.summaries)
        summaries.append({rateOrNature(s.aliquotaIVA, s.natura), amountText(s.imponibileImporto), amountText(s.imposta),
                          s.esigibilitaIVA, amountText(s.speseAccessorie), amountText(s.arrotondamento),
                          s.riferimentoNormativo});
    out += QStringLiteral("<h2>Riepilogo IVA</h2>") +
           html::table({QStringLiteral("Aliquota/Natura"), QStringLiteral("Imponibile"), QStringLiteral("Imposta"),
                        QStringLiteral("Esigibilità"), QStringLiteral("Spese accessorie"),
                        QStringLiteral("Arrotondamento"), QStringLiteral("Riferimento normativo")},
                       summaries, QStringLiteral("riepilogo"));

    // One heading, one conditions field and one details table are written per DatiPagamento; a
    // body with no payments gets no payment section.
    for (const fatturapa::ReadPayment& p : b.payments) {
        QVector<QStringList> details;
        for (const fatturapa::ReadPaymentDetail& d : p.details)
            details.append({describeCode(d.modalitaPagamento), dateText(d.dataScadenzaPagamento),
                            amountText(d.importoPagamento), d.iban, d.beneficiario});
        out += QStringLiteral("<h2>Pagamento</h2>") +
               html::fields({{QStringLiteral("Condizioni"), describeCode(p.condizioniPagamento)}}) +
               html::table({QStringLiteral("Modalità"), QStringLiteral("Scadenza"), QStringLiteral("Importo"),
                            QStringLiteral("IBAN"), QStringLiteral("Beneficiario")},
                           details, QStringLiteral("pagamento"));
    }
    return out;
}

} // namespace

// The table is built once, on the first call. A known code comes back followed by its meaning
// ("MP05" gives "MP05 Bonifico"); any other code, the empty one included, comes back unchanged.
QString describeCode(const QString& code) {
    static const QHash<QString, QString> meanings{
        {QStringLiteral("TD01"), QStringLiteral("Fattura")},
        {QStringLiteral("TD02"), QStringLiteral("Acconto/anticipo su fattura")},
        {QStringLiteral("TD03"), QStringLiteral("Acconto/anticipo su parcella")},
        {QStringLiteral("TD04"), QStringLiteral("Nota di credito")},
        {QStringLiteral("TD05"), QStringLiteral("Nota di debito")},
        {QStringLiteral("TD06"), QStringLiteral("Parcella")},
        {QStringLiteral("TD20"), QStringLiteral("Autofattura")},
        {QStringLiteral("TD24"), QStringLiteral("Fattura differita")},
        {QStringLiteral("TP01"), QStringLiteral("Pagamento a rate")},
        {QStringLiteral("TP02"), QStringLiteral("Pagamento completo")},
        {QStringLiteral("TP03"), QStringLiteral("Anticipo")},
        {QStringLiteral("MP01"), QStringLiteral("Contanti")},
        {QStringLiteral("MP02"), QStringLiteral("Assegno")},
        {QStringLiteral("MP05"), QStringLiteral("Bonifico")},
        {QStringLiteral("MP08"), QStringLiteral("Carta di pagamento")},
        {QStringLiteral("MP12"), QStringLiteral("RIBA")},
    };
    const auto found = meanings.constFind(code);
    return found == meanings.constEnd() ? code : code + QLatin1Char(' ') + *found;
}

QString document(const fatturapa::ReadDocument& d) {
    // The format falls back to the document's versione when FormatoTrasmissione is empty.
    QString out = QStringLiteral("<h2>Trasmissione</h2>") +
                  html::fields({{QStringLiteral("Formato"), d.formatoTrasmissione.isEmpty() ? d.versione
                                                                                             : d.formatoTrasmissione},
                                {QStringLiteral("Progressivo invio"), d.progressivoInvio},
                                {QStringLiteral("Codice destinatario"), d.codiceDestinatario},
                                {QStringLiteral("PEC destinatario"), d.pecDestinatario}});
    out += party(QStringLiteral("Cedente/prestatore"), d.supplier);
    out += party(QStringLiteral("Cessionario/committente"), d.customer);
    // Bodies are numbered from 1 and passed the total, which decides the heading `body()` writes.
    for (int i = 0; i < d.bodies.size(); ++i)
        out += body(i + 1, int(d.bodies.size()), d.bodies.at(i));
    return out;
}

} // namespace rendering
