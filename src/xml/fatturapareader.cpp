/*
 * Reads an electronic invoice file into a ReadDocument of raw text fields, or returns an error
 * message. readFatturaPA rejects files over the size limit and blank input. normalisedBytes then
 * re-encodes files declared in a single-byte Latin encoding to UTF-8, and a Reader walks them with
 * QXmlStreamReader. The Reader keeps a stack of local element names and the text gathered since
 * the last start tag. start() appends a new record when a repeating element opens at a known path.
 * end() stores the gathered text into the last record of that kind. DTDs, undefined entities, a
 * foreign root and malformed XML are all refused.
 */
#include "xml/fatturapareader.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace fatturapa {
namespace {

// 20 * 1024 * 1024 = 20,971,520 bytes, the "20 MB" of the refusal message.
constexpr qsizetype kMaxFileBytes = 20 * 1024 * 1024;
const QString kSchemaNamespace =
    QStringLiteral("http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2");

// windows-1252 in 0x80..0x9F; files declared ISO-8859-1 use these bytes for the
// euro sign and typographic quotes as often as not, so both are read this way.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one character: bytes 0x80..0x9F go through the table, and every other
// byte keeps its own code point. Character indexes therefore match byte indexes, which
// normalisedBytes relies on.
QString decodeWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kWindows1252High[byte - 0x80])
                                                : QChar(char16_t(byte)));
    }
    return text;
}

// The declared encoding of a file without byte-order mark, lower case; empty when
// none is declared.
QString declaredEncoding(const QByteArray& bytes) {
    // Only a declaration at the very first byte counts, so a byte-order mark or leading blank
    // gives an empty result and the bytes pass through unchanged.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    // The declaration must close within the first 400 bytes; a later "?>" is not treated as the
    // prolog end.
    if (end < 0 || end > 400)
        return {};
    static const QRegularExpression pattern(
        QStringLiteral(R"(encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    // The capture is lower-cased so the list lookup ignores case: "ISO-8859-1" becomes
    // "iso-8859-1".
    const auto match = pattern.match(QString::fromLatin1(bytes.left(end)));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// The bytes the stream reader gets: single-byte Latin encodings, which the reader
// does not know by every name, are turned into UTF-8 with the declaration to match.
QByteArray normalisedBytes(const QByteArray& bytes) {
    const QString encoding = declaredEncoding(bytes);
    static const QStringList latin = {
        QStringLiteral("iso-8859-1"),  QStringLiteral("iso8859-1"),    QStringLiteral("latin1"),
        QStringLiteral("latin-1"),     QStringLiteral("windows-1252"), QStringLiteral("cp1252"),
        QStringLiteral("iso-8859-15"), QStringLiteral("us-ascii"),     QStringLiteral("ascii")};
    // An empty result (no declaration) or any other encoding, such as UTF-8, leaves the bytes
    // untouched for the stream reader to decode itself.
    if (!latin.contains(encoding))
        return bytes;
    QString text = decodeWindows1252(bytes);
    // The decoding maps one byte to one character, so this finds the same "?>" that
    // declaredEncoding found, and end is never negative here.
    const qsizetype end = text.indexOf(QStringLiteral("?>"));
    QString prolog = text.left(end);
    static const QRegularExpression declaration(QStringLiteral(R"(encoding\s*=\s*["'][^"']*["'])"));
    // Only the prolog is rewritten, so the document body keeps its text; for example
    // encoding='latin1' becomes encoding="UTF-8", matching the toUtf8 bytes returned.
    prolog.replace(declaration, QStringLiteral("encoding=\"UTF-8\""));
    return (prolog + text.mid(end)).toUtf8();
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_xml(bytes) {}

    ReadOutcome read() {
        ReadDocument document;
        // Points at the local document, so it is valid only while read() runs; the document is
        // moved into the outcome at the end.
        m_document = &document;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                // Any DTD is refused before its content is used, so no entity it declares can be
                // expanded.
                return failure(QStringLiteral(
                    "Il file contiene una dichiarazione di tipo documento (DTD): rifiutato, "
                    "una fattura elettronica non ne ha e le entità non vengono mai risolte."));
            // An unresolved entity reference is reported as its own token, and it is refused with
            // its name in the message.
            case QXmlStreamReader::EntityReference:
                return failure(
                    QStringLiteral("Il file usa un'entità non definita (&%1;): rifiutato.")
                        .arg(m_xml.name().toString()));
            case QXmlStreamReader::StartElement:
                // Only the first start element is checked, because the path is empty only before
                // the root.
                if (m_path.isEmpty() && !acceptRoot())
                    return failure(
                        QStringLiteral(
                            "Il file non è una fattura elettronica FatturaPA: l'elemento radice è "
                            "\"%1\" invece di FatturaElettronica.")
                            .arg(m_xml.qualifiedName().toString()));
                // Local names without prefix are pushed; index 0 is always the root, and this
                // indexing is what under() and party() count on.
                m_path.append(m_xml.name().toString());
                // A non-null empty string, so an element without text still leaves a non-null
                // value in its field; the first-code test on article codes relies on this.
                m_text = QStringLiteral("");
                start();
                break;
            case QXmlStreamReader::Characters:
                // Character data can arrive in several tokens, so the pieces are joined into the
                // element's text.
                m_text += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                // end() runs before the pop, so leaf() still names the element that is closing.
                end();
                m_path.removeLast();
                break;
            default:
                break;
            }
        }
        // readNext stops at the first error, and the loop ends through atEnd; the error is checked
        // only here.
        if (m_xml.hasError())
            return failure(QStringLiteral("Il file non è XML ben formato (riga %1, colonna %2): %3")
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.columnNumber())
                               .arg(m_xml.errorString()));
        if (!m_rootSeen)
            return failure(QStringLiteral("Il file è vuoto o non contiene elementi XML."));
        // An empty message marks success.
        return {std::move(document), {}};
    }

private:
    static ReadOutcome failure(const QString& message) { return {std::nullopt, message}; }

    bool acceptRoot() {
        const QString space = m_xml.namespaceUri().toString();
        // The root is accepted either in the schema namespace or in no namespace; any other
        // namespace, or another local name, is refused.
        if (m_xml.name() != QLatin1String("FatturaElettronica") ||
            !(space.isEmpty() || space == kSchemaNamespace))
            return false;
        m_rootSeen = true;
        // A missing versione attribute gives an empty string.
        m_document->versione = m_xml.attributes().value(QLatin1String("versione")).toString();
        return true;
    }

    // The element path below the root starts with these names.
    bool under(std::initializer_list<const char*> names, qsizetype extra) const {
        // The path must be exactly the root, the given names and extra more levels. With extra 1,
        // under({"FatturaElettronicaBody", "DatiBeniServizi"}, 1) matches [root,
        // FatturaElettronicaBody, DatiBeniServizi, DettaglioLinee], the element itself being the
        // last.
        if (m_path.size() != qsizetype(names.size()) + 1 + extra)
            return false;
        qsizetype i = 1;
        for (const char* name : names)
            if (m_path.at(i++) != QLatin1String(name))
                return false;
        return true;
    }
    const QString& leaf() const { return m_path.constLast(); }
    const QString& at(qsizetype i) const { return m_path.at(i); }

    // Assumes at least one body; start() and end() check bodies before reaching here.
    ReadBody& body() { return m_document->bodies.last(); }

    void start() {
        const QString& name = leaf();
        // Each body element opens a new ReadBody, and everything below it goes into the last one.
        if (m_path.size() == 2 && name == QLatin1String("FatturaElettronicaBody")) {
            m_document->bodies.append(ReadBody());
            return;
        }
        // Elements under a body that arrives before any body was appended are ignored rather than
        // indexing an empty list.
        if (m_path.size() < 3 || at(1) != QLatin1String("FatturaElettronicaBody") ||
            m_document->bodies.isEmpty())
            return;
        if (under({"FatturaElettronicaBody", "DatiGenerali", "DatiGeneraliDocumento"}, 1)) {
            if (name == QLatin1String("ScontoMaggiorazione"))
                body().discounts.append(ReadDiscount());
            else if (name == QLatin1String("DatiRitenuta"))
                body().hasDatiRitenuta = true;
        } else if (under({"FatturaElettronicaBody", "DatiBeniServizi"}, 1)) {
            if (name == QLatin1String("DettaglioLinee"))
                body().lines.append(ReadLine());
            else if (name == QLatin1String("DatiRiepilogo"))
                body().summaries.append(ReadSummary());
        } else if (under({"FatturaElettronicaBody", "DatiBeniServizi", "DettaglioLinee"}, 1)) {
            if (name == QLatin1String("ScontoMaggiorazione"))
                body().lines.last().discounts.append(ReadDiscount());
        } else if (under({"FatturaElettronicaBody"}, 1) && name == QLatin1String("DatiPagamento")) {
            body().payments.append(ReadPayment());
        } else if (under({"FatturaElettronicaBody", "DatiPagamento"}, 1) &&
                   name == QLatin1String("DettaglioPagamento")) {
            // Details outside a payment block are dropped.
            if (!body().payments.isEmpty())
                body().payments.last().details.append(ReadPaymentDetail());
        }
    }

    void end() {
        // The root and its direct children carry no values to store.
        if (m_path.size() < 3)
            return;
        if (at(1) == QLatin1String("FatturaElettronicaHeader"))
            headerValue();
        else if (at(1) == QLatin1String("FatturaElettronicaBody") && !m_document->bodies.isEmpty())
            bodyValue();
    }

    // Indexes are 0 the root, 1 the header, 2 the party, 3 the group. Depth 6 is a child of
    // IdFiscaleIVA or Anagrafica, and depth 5 is a direct child of DatiAnagrafici or Sede.
    static void party(ReadParty& party, const QStringList& path, const QString& text) {
        // path: Root, Header, Party, ...
        const QString& name = path.constLast();
        const qsizetype depth = path.size();
        const QString& group = path.at(3);
        if (group == QLatin1String("DatiAnagrafici")) {
            if (depth == 6 && path.at(4) == QLatin1String("IdFiscaleIVA")) {
                if (name == QLatin1String("IdPaese"))
                    party.idPaese = text;
                else if (name == QLatin1String("IdCodice"))
                    party.idCodice = text;
            } else if (depth == 5 && name == QLatin1String("CodiceFiscale")) {
                party.codiceFiscale = text;
            } else if (depth == 6 && path.at(4) == QLatin1String("Anagrafica")) {
                if (name == QLatin1String("Denominazione"))
                    party.denominazione = text;
                else if (name == QLatin1String("Nome"))
                    party.nome = text;
                else if (name == QLatin1String("Cognome"))
                    party.cognome = text;
            }
        } else if (group == QLatin1String("Sede") && depth == 5) {
            if (name == QLatin1String("Indirizzo"))
                party.indirizzo = text;
            else if (name == QLatin1String("NumeroCivico"))
                party.numeroCivico = text;
            else if (name == QLatin1String("CAP"))
                party.cap = text;
            else if (name == QLatin1String("Comune"))
                party.comune = text;
            else if (name == QLatin1String("Provincia"))
                party.provincia = text;
            else if (name == QLatin1String("Nazione"))
                party.nazione = text;
        }
    }

    void headerValue() {
        const QString& name = leaf();
        const QString& section = at(2);
        // Size 4 keeps only direct children of DatiTrasmissione, so deeper fields with the same
        // names are not read here.
        if (section == QLatin1String("DatiTrasmissione") && m_path.size() == 4) {
            if (name == QLatin1String("ProgressivoInvio"))
                m_document->progressivoInvio = m_text;
            else if (name == QLatin1String("FormatoTrasmissione"))
                m_document->formatoTrasmissione = m_text;
            else if (name == QLatin1String("CodiceDestinatario"))
                m_document->codiceDestinatario = m_text;
            else if (name == QLatin1String("PECDestinatario"))
                m_document->pecDestinatario = m_text;
        } else if (section == QLatin1String("CedentePrestatore") && m_path.size() >= 5) {
            // Size 5 or more guarantees that party() can read path.at(3); path.at(4) is read only
            // when the depth is 6.
            party(m_document->supplier, m_path, m_text);
        } else if (section == QLatin1String("CessionarioCommittente") && m_path.size() >= 5) {
            party(m_document->customer, m_path, m_text);
        }
    }

    static void discountValue(ReadDiscount& discount, const QString& name, const QString& text) {
        if (name == QLatin1String("Tipo"))
            discount.tipo = text;
        else if (name == QLatin1String("Percentuale"))
            discount.percentuale = text;
        else if (name == QLatin1String("Importo"))
            discount.importo = text;
    }

    void bodyValue() {
        const QString& name = leaf();
        ReadBody& b = body();
        // Direct children of DatiGeneraliDocumento; the values stay text, not parsed dates or
        // amounts.
        if (under({"FatturaElettronicaBody", "DatiGenerali", "DatiGeneraliDocumento"}, 1)) {
            if (name == QLatin1String("TipoDocumento"))
                b.tipoDocumento = m_text;
            else if (name == QLatin1String("Divisa"))
                b.divisa = m_text;
            else if (name == QLatin1String("Data"))
                b.data = m_text;
            else if (name == QLatin1String("Numero"))
                b.numero = m_text;
            else if (name == QLatin1String("ImportoTotaleDocumento"))
                b.importoTotaleDocumento = m_text;
        } else if (under({"FatturaElettronicaBody", "DatiGenerali", "DatiGeneraliDocumento",
                          "ScontoMaggiorazione"},
                         1)) {
            if (!b.discounts.isEmpty())
                discountValue(b.discounts.last(), name, m_text);
        } else if (under({"FatturaElettronicaBody", "DatiBeniServizi", "DettaglioLinee"}, 1)) {
            // lines.last() exists because start() appended it when DettaglioLinee opened.
            lineValue(b.lines.last(), name);
        } else if (under({"FatturaElettronicaBody", "DatiBeniServizi", "DettaglioLinee",
                          "ScontoMaggiorazione"},
                         1)) {
            if (!b.lines.last().discounts.isEmpty())
                discountValue(b.lines.last().discounts.last(), name, m_text);
        } else if (under({"FatturaElettronicaBody", "DatiBeniServizi", "DettaglioLinee",
                          "CodiceArticolo"},
                         1)) {
            // CodiceTipo and CodiceValore are each taken from the first element that supplies
            // them, tested separately.
            ReadLine& line = b.lines.last();
            // Only the first article code is kept.
            if (name == QLatin1String("CodiceTipo") && line.codiceTipo.isNull())
                line.codiceTipo = m_text;
            else if (name == QLatin1String("CodiceValore") && line.codiceValore.isNull())
                line.codiceValore = m_text;
        } else if (under({"FatturaElettronicaBody", "DatiBeniServizi", "DatiRiepilogo"}, 1)) {
            // summaries.last() exists because start() appended it when DatiRiepilogo opened.
            summaryValue(b.summaries.last(), name);
        } else if (under({"FatturaElettronicaBody", "DatiPagamento"}, 1)) {
            if (name == QLatin1String("CondizioniPagamento") && !b.payments.isEmpty())
                b.payments.last().condizioniPagamento = m_text;
        } else if (under({"FatturaElettronicaBody", "DatiPagamento", "DettaglioPagamento"}, 1)) {
            // Values of a DettaglioPagamento that start() did not record are dropped.
            if (b.payments.isEmpty() || b.payments.last().details.isEmpty())
                return;
            ReadPaymentDetail& detail = b.payments.last().details.last();
            if (name == QLatin1String("Beneficiario"))
                detail.beneficiario = m_text;
            else if (name == QLatin1String("ModalitaPagamento"))
                detail.modalitaPagamento = m_text;
            else if (name == QLatin1String("DataScadenzaPagamento"))
                detail.dataScadenzaPagamento = m_text;
            else if (name == QLatin1String("ImportoPagamento"))
                detail.importoPagamento = m_text;
            else if (name == QLatin1String("IBAN"))
                detail.iban = m_text;
        }
    }

    void lineValue(ReadLine& line, const QString& name) {
        // Built once on first use. Each element name maps to a QString member of ReadLine, and
        // names not in the table are ignored.
        static const QHash<QString, QString ReadLine::*> fields = {
            {QStringLiteral("NumeroLinea"), &ReadLine::numeroLinea},
            {QStringLiteral("TipoCessionePrestazione"), &ReadLine::tipoCessionePrestazione},
            {QStringLiteral("Descrizione"), &ReadLine::descrizione},
            {QStringLiteral("Quantita"), &ReadLine::quantita},
            {QStringLiteral("UnitaMisura"), &ReadLine::unitaMisura},
            {QStringLiteral("PrezzoUnitario"), &ReadLine::prezzoUnitario},
            {QStringLiteral("PrezzoTotale"), &ReadLine::prezzoTotale},
            {QStringLiteral("AliquotaIVA"), &ReadLine::aliquotaIVA},
            {QStringLiteral("Ritenuta"), &ReadLine::ritenuta},
            {QStringLiteral("Natura"), &ReadLine::natura},
            {QStringLiteral("RiferimentoAmministrazione"), &ReadLine::riferimentoAmministrazione}};
        const auto it = fields.constFind(name);
        if (it != fields.constEnd())
            line.*(it.value()) = m_text;
    }

    void summaryValue(ReadSummary& summary, const QString& name) {
        // The same name-to-member lookup for summary lines; AliquotaIVA here fills the summary
        // rate, not a line's.
        static const QHash<QString, QString ReadSummary::*> fields = {
            {QStringLiteral("AliquotaIVA"), &ReadSummary::aliquotaIVA},
            {QStringLiteral("Natura"), &ReadSummary::natura},
            {QStringLiteral("SpeseAccessorie"), &ReadSummary::speseAccessorie},
            {QStringLiteral("Arrotondamento"), &ReadSummary::arrotondamento},
            {QStringLiteral("ImponibileImporto"), &ReadSummary::imponibileImporto},
            {QStringLiteral("Imposta"), &ReadSummary::imposta},
            {QStringLiteral("EsigibilitaIVA"), &ReadSummary::esigibilitaIVA},
            {QStringLiteral("RiferimentoNormativo"), &ReadSummary::riferimentoNormativo}};
        const auto it = fields.constFind(name);
        if (it != fields.constEnd())
            summary.*(it.value()) = m_text;
    }

    QXmlStreamReader m_xml;
    ReadDocument* m_document = nullptr;
    // The stack of open element names; its size is the depth tested throughout.
    QStringList m_path;
    // Text of the current element since its start tag.
    QString m_text;
    // Set only by acceptRoot, so a file with no element ends in the empty-file message.
    bool m_rootSeen = false;
};

} // namespace

ReadOutcome readFatturaPA(const QByteArray& bytes) {
    // Checked on the raw bytes, before any decoding or copying.
    if (bytes.size() > kMaxFileBytes)
        return {std::nullopt,
                QStringLiteral("Il file supera i 20 MB: non è una fattura elettronica "
                               "ragionevole e non viene letto.")};
    // Whitespace-only input counts as empty too.
    if (bytes.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Il file è vuoto.")};
    // The Reader parses the normalised copy, so line and column numbers in error messages refer to
    // it.
    return Reader(normalisedBytes(bytes)).read();
}

} // namespace fatturapa
