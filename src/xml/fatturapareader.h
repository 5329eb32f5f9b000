#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

// A FatturaPA file read back into its values, as the file writes them: every
// value is the element's text unchanged (amounts with a dot, dates yyyy-mm-dd),
// an absent element the null QString. Used by the checks made before a file
// leaves and by the loading of received invoices.
namespace fatturapa {

struct ReadDiscount {
    QString tipo; // SC or MG
    QString percentuale;
    QString importo;
};

struct ReadLine {
    QString numeroLinea;
    QString tipoCessionePrestazione;
    QString codiceTipo, codiceValore; // the first CodiceArticolo
    QString descrizione;
    QString quantita;
    QString unitaMisura;
    QString prezzoUnitario;
    QVector<ReadDiscount> discounts; // in file order
    QString prezzoTotale;
    QString aliquotaIVA;
    QString ritenuta;
    QString natura;
    QString riferimentoAmministrazione;
};

struct ReadSummary {
    QString aliquotaIVA;
    QString natura;
    QString speseAccessorie;
    QString arrotondamento;
    QString imponibileImporto;
    QString imposta;
    QString esigibilitaIVA;
    QString riferimentoNormativo;
};

struct ReadPaymentDetail {
    QString beneficiario;
    QString modalitaPagamento;
    QString dataScadenzaPagamento;
    QString importoPagamento;
    QString iban;
};

struct ReadPayment {
    QString condizioniPagamento;
    QVector<ReadPaymentDetail> details;
};

// CedentePrestatore or CessionarioCommittente.
struct ReadParty {
    QString idPaese, idCodice; // IdFiscaleIVA
    QString codiceFiscale;
    QString denominazione, nome, cognome;
    QString indirizzo, numeroCivico, cap, comune, provincia, nazione; // Sede
};

struct ReadBody {
    QString tipoDocumento;
    QString divisa;
    QString data;
    QString numero;
    QVector<ReadDiscount> discounts; // document discounts
    QString importoTotaleDocumento;
    bool hasDatiRitenuta = false;
    QVector<ReadLine> lines;
    QVector<ReadSummary> summaries;
    QVector<ReadPayment> payments;
};

struct ReadDocument {
    QString versione; // the root's attribute: FPR12 or FPA12
    QString progressivoInvio;
    QString formatoTrasmissione;
    QString codiceDestinatario;
    QString pecDestinatario;
    ReadParty supplier;
    ReadParty customer;
    QVector<ReadBody> bodies;
};

struct ReadOutcome {
    std::optional<ReadDocument> document;
    QString error; // Italian, when there is no document
};

// Reads a whole file. The root must be FatturaElettronica in the FatturaPA 1.2
// namespace (any prefix). UTF-8 with or without byte-order mark, UTF-16, or a
// declared ISO-8859-1 / windows-1252 encoding. A document type declaration is
// refused outright, so no entity is ever resolved or expanded.
ReadOutcome readFatturaPA(const QByteArray& bytes);

} // namespace fatturapa
