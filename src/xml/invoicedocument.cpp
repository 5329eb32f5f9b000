/*
 * Builds a FatturaPA 1.2 invoice, as a list of text lines, from the stored company record, invoice
 * header, line rows and reference groups, in the private (FPR12) or public administration (FPA12)
 * form. DocumentBuilder::build() walks the schema's element order, converting each stored value to
 * its XML text and throwing a ConversionError or AppError whose Italian message names the invoice
 * and the field; values() runs the same conversions into a ReadDocument without producing text.
 * buildDocument() first scans every written text for characters XML 1.0 cannot hold and refuses
 * the whole file on the first one found. progressive() and fileName() derive ProgressivoInvio and
 * the file name from the send id and the register code.
 */
#include "xml/invoicedocument.h"

#include "amounts/amountrules.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"
#include "xml/xmlforms.h"

#include <algorithm>
#include <cmath>

namespace fatturapa {
namespace {

using xmlforms::escapePlain;
using xmlforms::EscapeXmlText;

// Root namespace of both forms. The signature namespace is bound to the prefix ds in FPR12 and ns2
// in FPA12; only FPR12 declares the schema instance namespace.
const QString kSchemaNamespace =
    QStringLiteral("http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2");
const QString kSignatureNamespace = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kInstanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// More instalments than anyone types is a slip of the keyboard, not a plan.
constexpr int kMaxInstalments = 99;

// The company's VAT number names every file: it has to be there.
QString companyText(const Record& company, const QString& name) {
    // Only NULL fails; an empty but non-NULL text passes and ends up in the file name as it is.
    if (company.isNull(name))
        throw ConversionError(
            QStringLiteral("Dati azienda: il campo \"%1\" è vuoto (NULL), serve un testo.")
                .arg(name));
    return company.text(name);
}

// A text whose null counts as empty.
QString optionalText(const Record& record, const QString& name) {
    // Unlike requiredText, this never fails on NULL, so it serves every field the file may leave
    // out.
    return record.text(name);
}

// Leading and trailing blanks (and control characters) removed.
QString trimBlanks(const QString& text) {
    // Every code unit at or below U+0020 counts as blank, so tabs, line feeds and other C0
    // controls go too, while spaces above U+0020 such as U+00A0 stay. "\t X \n" gives "X"; an
    // all-blank text gives an empty one.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// The greater-than-zero tests are made on the value as it is written.
// The text is a written XML decimal ("-0.50", "12.00"): above zero when it has no
// sign and a digit other than 0.
bool writtenAboveZero(const QString& xmlDecimal) {
    // Examples: "0.00" and "-0.50" give false, "0.01" and "12.00" give true; an empty text gives
    // false.
    if (xmlDecimal.startsWith(u'-'))
        return false;
    for (const QChar c : xmlDecimal)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

// Exact cents of a two-decimal XML number ("-12.34" -> -1234).
qint64 centsOf(const QString& xmlDecimal) {
    // Exact only with exactly two decimals, as decimalOf(..., 2) writes them: dropping the dot of
    // "-12.34" leaves "-1234". A text that does not read as an integer gives 0, as does an empty
    // one.
    QString digits = xmlDecimal;
    digits.remove(u'.');
    return digits.toLongLong();
}

// The amount per unit of a line discount: as many decimals as it needs, two at
// least and eight at most (the schema's limit), halves away from zero.
QString perUnitAmount(double perLine, double units) {
    // The sign is set aside: the magnitude is rounded to eight decimals (std::round sends halves
    // away from zero) and written with %.8Lf, then trailing zeros are cut while more than two
    // decimals remain. 5 over 2 gives "2.50000000" and then "2.50"; 10 over 3 gives "3.33333333".
    // The minus goes back only if the rounded magnitude is not zero, so a tiny negative quotient
    // gives "0.00", not "-0.00". The caller never passes zero units.
    const long double exact = static_cast<long double>(perLine) / units;
    const long double scaled = std::round(std::fabs(exact) * 1e8L);
    QString text = QString::asprintf("%.8Lf", scaled / 1e8L);
    while (text.endsWith(u'0') && text.indexOf(u'.') < text.size() - 3)
        text.chop(1);
    if (exact < 0 && scaled != 0)
        text.prepend(u'-');
    return text;
}

QString formatCents(qint64 cents) {
    return amount::centsText(cents, u'.');
}

// A due date typed with the mask "!99/99/00": empty when only the mask is left.
// A NULL due date (never typed, or imported without one) counts as empty.
std::optional<QString> dueDateText(const Record& header, const QString& name) {
    // The blanks, underscores and slashes are stripped only to test for an empty mask; the date
    // itself is read from the original text. The result is zero padded, so day 5 of month 3 gives
    // yyyy-03-05.
    const QString text = header.text(name);
    QString typed = text;
    typed.remove(u' ').remove(u'_').remove(u'/');
    if (typed.isEmpty())
        return std::nullopt;
    const QDate date = amount::readShortDate(text);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("\"%1\" non è una data valida").arg(text));
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The values converted before anything is written.
struct ReadAhead {
    // Company and customer names, addresses and towns are stored already escaped with
    // EscapeXmlText and are written with element(), which does not escape again.
    QString companyName;
    QString companyAddress;
    QString companyTown;
    QString customerName;
    QString customerAddress;
    QString customerTown;
    QString capital;
    QString date;
    QString total;
    // Filled only for FPR12; it stays null in FPA12, where generalData() never writes Causale.
    QString causal;
};

// Holds references into the InvoiceData it is given, which must outlive it. State such as
// m_paymentCents and m_lines only grows, so each instance serves a single build() or values()
// call, as writtenValues() and buildDocument() use it.
class DocumentBuilder {
public:
    DocumentBuilder(Form form, const InvoiceData& data)
        : m_form(form), m_data(data), m_company(data.company), m_header(data.header) {}

    QStringList build() {
        // The invoice is named first so that owner() can label the message of any later failure.
        nameInvoice();
        // A NULL or non-integer id fails here, before anything else is converted.
        const int idInvio = integerOf(m_header, QStringLiteral("id_invio"));
        readAhead();
        opening();
        transmission(idInvio);
        supplier();
        customer();
        line(QStringLiteral("</FatturaElettronicaHeader>"));
        line(QStringLiteral("<FatturaElettronicaBody>"));
        generalData();
        goodsAndServices();
        // paymentFPA12() must follow goodsAndServices(), because the payment amount is the sum
        // that summaryValues() builds up in m_paymentCents.
        if (m_form == Form::FPR12)
            paymentFPR12();
        else
            paymentFPA12();
        line(QStringLiteral("</FatturaElettronicaBody>"));
        // The closing prefix has to match the one opening() declared: p for FPR12, ns3 for FPA12.
        line(fpr12() ? QStringLiteral("</p:FatturaElettronica>")
                     : QStringLiteral("</ns3:FatturaElettronica>"));
        return m_lines;
    }

    // The values the exchange system checks, as build() would write them, without
    // writing the file. The same conversions fail with the same messages.
    ReadDocument values() {
        // Fills only the checked values: ProgressivoInvio, the contacts, the addresses, the REA
        // data, the causal, the references and the payments are left out, and no scan for
        // unwritable characters is made.
        nameInvoice();
        integerOf(m_header, QStringLiteral("id_invio"));
        ReadDocument d;
        // Both fields take the form's code, as the root attribute and FormatoTrasmissione do in
        // the file.
        d.versione = d.formatoTrasmissione =
            fpr12() ? QStringLiteral("FPR12") : QStringLiteral("FPA12");
        d.codiceDestinatario = recipientCode();
        d.pecDestinatario = pecAddress();
        d.supplier.idPaese = QStringLiteral("IT");
        d.supplier.idCodice = requiredText(m_company, QStringLiteral("p_iva"));
        d.supplier.denominazione = requiredText(m_company, QStringLiteral("rag_soc"));
        ReadParty& customer = d.customer;
        customer.nazione = requiredText(m_header, QStringLiteral("nazione"));
        const QString vatNumber = optionalText(m_header, QStringLiteral("p_iva"));
        // Mirrors customer(): IdFiscaleIVA exists only in FPR12 and only with a non-empty VAT
        // number, and its country is the customer's Nazione.
        if (fpr12() && !vatNumber.isEmpty()) {
            customer.idPaese = customer.nazione;
            customer.idCodice = vatNumber;
        }
        const QString taxCode = optionalText(m_header, QStringLiteral("cod_fis"));
        if (!taxCode.isEmpty())
            customer.codiceFiscale = taxCode;
        customer.denominazione = requiredText(m_header, QStringLiteral("rag_soc"));

        ReadBody body;
        body.tipoDocumento = requiredText(m_header, QStringLiteral("tipo_doc"));
        body.divisa = QStringLiteral("EUR");
        body.data = dateOf(m_header, QStringLiteral("data_doc"));
        body.numero = requiredText(m_header, QStringLiteral("num_doc"));
        if (const auto discount = documentDiscount())
            body.discounts.append(*discount);
        body.importoTotaleDocumento = decimalOf(m_header, QStringLiteral("tot_doc"), 2);
        // As in goodsAndServices(), the bucket amounts are converted before the lines, so a bad
        // bucket amount fails before any line does.
        summaryAmounts();
        body.lines.reserve(m_data.lines.size());
        int counter = 0;
        for (const Record& row : m_data.lines) {
            // While m_lineNumber is above zero, owner() labels a failing line record "riga N"; it
            // is reset afterwards so that no later record is taken for a line.
            m_lineNumber = ++counter;
            body.lines.append(lineValues(row, counter));
        }
        m_lineNumber = 0;
        // Bucket 1 always yields a summary; buckets 2 to 4 only when their taxable field is
        // non-empty.
        for (int bucket = 1; bucket <= 4; ++bucket)
            if (const auto summary = summaryValues(bucket))
                body.summaries.append(*summary);
        d.bodies.append(body);
        return d;
    }

private:
    bool fpr12() const { return m_form == Form::FPR12; }

    void nameInvoice() {
        // A number " 12 " gives "Fattura n. 12"; a blank or NULL number falls back to the send id.
        const QString number = m_header.text(QStringLiteral("num_doc")).trimmed();
        m_invoice =
            number.isEmpty()
                ? QStringLiteral("Fattura (id %1)").arg(m_header.text(QStringLiteral("id_invio")))
                : QStringLiteral("Fattura n. %1").arg(number);
    }

    // Which invoice, and which part of it, a stored value belongs to.
    QString owner(const Record& record) const {
        // Records are told apart by address, not content: the company and header references must
        // be the very records inside m_data.
        if (&record == &m_company)
            return m_invoice + QStringLiteral(", dati azienda");
        if (&record == &m_header)
            return m_invoice;
        if (m_lineNumber > 0)
            return m_invoice + QStringLiteral(", riga %1").arg(m_lineNumber);
        return m_invoice + QStringLiteral(", riferimento");
    }
    [[noreturn]] void fail(const Record& record, const QString& name, const char* wanted) const {
        // The two messages distinguish a NULL field from one whose content does not convert;
        // [[noreturn]] lets the converters below end inside their catch blocks.
        if (record.isNull(name))
            throw ConversionError(QStringLiteral("%1: il campo \"%2\" è vuoto (NULL), serve %3.")
                                      .arg(owner(record), name, QLatin1String(wanted)));
        throw ConversionError(
            QStringLiteral("%1: il campo \"%2\" contiene \"%3\", che non è %4.")
                .arg(owner(record), name, record.value(name).toString(), QLatin1String(wanted)));
    }
    // Only NULL fails: an empty text is returned, which is why callers still test isEmpty()
    // afterwards.
    QString requiredText(const Record& record, const QString& name) const {
        if (record.isNull(name))
            fail(record, name, "un testo");
        return record.text(name);
    }
    // The converter's own message is dropped and replaced by one naming the invoice, the field and
    // its stored content.
    QString decimalOf(const Record& record, const QString& name, int decimals) const {
        try {
            return xmlforms::FormatXmlDecimal(record.value(name), decimals);
        } catch (const ConversionError&) {
            fail(record, name, "un numero");
        }
    }
    QString dateOf(const Record& record, const QString& name) const {
        try {
            return xmlforms::FormatXmlDate(record.value(name));
        } catch (const ConversionError&) {
            fail(record, name, "una data gg/mm/aaaa");
        }
    }
    int integerOf(const Record& record, const QString& name) const {
        bool ok = false;
        // A NULL field leaves ok false, so it fails as empty instead of giving 0; non-integer
        // content fails through toInt().
        const int number = record.isNull(name) ? 0 : record.value(name).toInt(&ok);
        if (!ok)
            fail(record, name, "un numero intero");
        return number;
    }
    // A due date that is only its mask gives no value here; an unreadable one fails with the
    // short-date wording.
    std::optional<QString> dueDateOf(const Record& record, const QString& name) const {
        try {
            return dueDateText(record, name);
        } catch (const ConversionError&) {
            fail(record, name, "una data gg/mm/aa");
        }
    }

    // line() and element() insert text verbatim, so element() takes only values that are already
    // escaped or generated numbers and dates; plain() escapes with escapePlain.
    void line(const QString& text) { m_lines.append(text); }
    void element(const QString& tag, const QString& value) {
        m_lines.append(QStringLiteral("<%1>%2</%1>").arg(tag, value));
    }
    void plain(const QString& tag, const QString& value) { element(tag, escapePlain(value)); }

    // Every value here can fail, and all of them are converted before opening() adds the first
    // line.
    void readAhead() {
        const auto escaped = [this](const Record& record, const char* name) {
            return EscapeXmlText(requiredText(record, QLatin1String(name)));
        };
        m_ahead.companyName = escaped(m_company, "rag_soc");
        m_ahead.companyAddress = escaped(m_company, "indirizzo");
        m_ahead.companyTown = escaped(m_company, "comune");
        m_ahead.customerName = escaped(m_header, "rag_soc");
        m_ahead.customerAddress = escaped(m_header, "indirizzo");
        m_ahead.customerTown = escaped(m_header, "comune");
        m_ahead.capital = decimalOf(m_company, QStringLiteral("capit_soc"), 2);
        m_ahead.date = dateOf(m_header, QStringLiteral("data_doc"));
        m_ahead.total = decimalOf(m_header, QStringLiteral("tot_doc"), 2);
        if (fpr12()) {
            // Each part is trimmed and the three are joined by single spaces, so empty parts leave
            // their spaces behind: only dest_comune "X" gives "Consegna Sede:   X".
            m_ahead.causal = EscapeXmlText(
                QStringLiteral("Consegna Sede: %1 %2 %3")
                    .arg(trimBlanks(optionalText(m_header, QStringLiteral("dest_soc"))),
                         trimBlanks(optionalText(m_header, QStringLiteral("dest_indir"))),
                         trimBlanks(optionalText(m_header, QStringLiteral("dest_comune")))));
        }
    }

    void opening() {
        // FPR12 declares the prefixes ds, xsi and p; FPA12 declares ns2 and ns3 and adds
        // standalone="yes" to the declaration.
        if (fpr12()) {
            line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
            line(QStringLiteral("<p:FatturaElettronica xmlns:ds=\"%1\" xmlns:xsi=\"%2\" "
                                "versione=\"FPR12\" xmlns:p=\"%3\">")
                     .arg(kSignatureNamespace, kInstanceNamespace, kSchemaNamespace));
        } else {
            line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
            line(QStringLiteral("<ns3:FatturaElettronica versione=\"FPA12\" xmlns:ns2=\"%1\" "
                                "xmlns:ns3=\"%2\">")
                     .arg(kSignatureNamespace, kSchemaNamespace));
        }
        line(QStringLiteral("<FatturaElettronicaHeader>"));
    }

    // The code is mandatory: "0000000" is the standard's code for a recipient
    // reached by certified e-mail or not registered with the exchange system.
    QString recipientCode() const {
        // Only FPR12 replaces an empty code with "0000000"; FPA12 keeps whatever is stored, empty
        // included.
        const QString recipient = optionalText(m_header, QStringLiteral("cod_dest"));
        return fpr12() && recipient.isEmpty() ? QStringLiteral("0000000") : recipient;
    }

    // The exchange system takes a PEC address only with the code "0000000"; any other
    // code already names the channel, and the stored PEC stays for that case.
    QString pecAddress() const {
        const QString pec = optionalText(m_header, QStringLiteral("pec"));
        // Returns the null QString whenever no PEC is to be written, which transmission() tests
        // with isNull(). An FPA12 invoice with an empty code gets no PEC, because its code stays
        // empty.
        return !pec.isEmpty() && recipientCode() == QLatin1String("0000000") ? pec : QString();
    }

    // The test is on the stored value, not on the rounded one. A percentage without
    // its type is not applied to the totals, and an empty Tipo is invalid.
    std::optional<ReadDiscount> documentDiscount() const {
        // An empty or NULL sc_perc means no discount at all. decimalOf() runs before the type
        // test, so a non-numeric percentage fails even when no type is stored. A zero or negative
        // percentage, or a missing type, writes nothing; Importo stays null.
        const QString percentage = optionalText(m_header, QStringLiteral("sc_perc"));
        if (percentage.isEmpty())
            return std::nullopt;
        const QString written = decimalOf(m_header, QStringLiteral("sc_perc"), 2);
        const QString type = optionalText(m_header, QStringLiteral("sc_tipo"));
        if (!(amount::readLenient(percentage).value_or(0) > 0 && !type.isEmpty()))
            return std::nullopt;
        return ReadDiscount{type, written, QString()};
    }

    void transmission(int idInvio) {
        line(QStringLiteral("<DatiTrasmissione>"));
        line(QStringLiteral("<IdTrasmittente>"));
        line(QStringLiteral("<IdPaese>IT</IdPaese>"));
        // The transmitter is identified by the company's tax code, while the supplier's
        // IdFiscaleIVA below uses its VAT number.
        plain(QStringLiteral("IdCodice"), requiredText(m_company, QStringLiteral("cod_fis")));
        line(QStringLiteral("</IdTrasmittente>"));
        element(QStringLiteral("ProgressivoInvio"),
                progressive(m_form, idInvio, m_data.registerCode));
        line(fpr12() ? QStringLiteral("<FormatoTrasmissione>FPR12</FormatoTrasmissione>")
                     : QStringLiteral("<FormatoTrasmissione>FPA12</FormatoTrasmissione>"));
        plain(QStringLiteral("CodiceDestinatario"), recipientCode());
        line(QStringLiteral("<ContattiTrasmittente>"));
        plain(QStringLiteral("Telefono"), requiredText(m_company, QStringLiteral("telefono")));
        plain(QStringLiteral("Email"), requiredText(m_company, QStringLiteral("mail")));
        line(QStringLiteral("</ContattiTrasmittente>"));
        const QString pec = pecAddress();
        if (!pec.isNull())
            plain(QStringLiteral("PECDestinatario"), pec);
        line(QStringLiteral("</DatiTrasmissione>"));
    }

    void supplier() {
        line(QStringLiteral("<CedentePrestatore>"));
        line(QStringLiteral("<DatiAnagrafici>"));
        line(QStringLiteral("<IdFiscaleIVA>"));
        line(QStringLiteral("<IdPaese>IT</IdPaese>"));
        plain(QStringLiteral("IdCodice"), requiredText(m_company, QStringLiteral("p_iva")));
        line(QStringLiteral("</IdFiscaleIVA>"));
        // requiredText() already refuses NULL, so this test drops CodiceFiscale only when the
        // stored tax code is an empty text; Provincia below works the same way.
        const QString taxCode = requiredText(m_company, QStringLiteral("cod_fis"));
        if (!taxCode.isEmpty())
            plain(QStringLiteral("CodiceFiscale"), taxCode);
        line(QStringLiteral("<Anagrafica>"));
        element(QStringLiteral("Denominazione"), m_ahead.companyName);
        line(QStringLiteral("</Anagrafica>"));
        // Every supplier is written with the fixed tax regime RF01.
        line(QStringLiteral("<RegimeFiscale>RF01</RegimeFiscale>"));
        line(QStringLiteral("</DatiAnagrafici>"));
        line(QStringLiteral("<Sede>"));
        element(QStringLiteral("Indirizzo"), m_ahead.companyAddress);
        plain(QStringLiteral("CAP"), requiredText(m_company, QStringLiteral("cap")));
        element(QStringLiteral("Comune"), m_ahead.companyTown);
        const QString province = requiredText(m_company, QStringLiteral("prov"));
        if (!province.isEmpty())
            plain(QStringLiteral("Provincia"), province);
        plain(QStringLiteral("Nazione"), requiredText(m_company, QStringLiteral("nazione")));
        line(QStringLiteral("</Sede>"));
        line(QStringLiteral("<IscrizioneREA>"));
        plain(QStringLiteral("Ufficio"), requiredText(m_company, QStringLiteral("uff_rea")));
        plain(QStringLiteral("NumeroREA"), requiredText(m_company, QStringLiteral("num_rea")));
        element(QStringLiteral("CapitaleSociale"), m_ahead.capital);
        plain(QStringLiteral("SocioUnico"), requiredText(m_company, QStringLiteral("soc_uni")));
        plain(QStringLiteral("StatoLiquidazione"),
              requiredText(m_company, QStringLiteral("stato_liq")));
        line(QStringLiteral("</IscrizioneREA>"));
        line(QStringLiteral("</CedentePrestatore>"));
    }

    void customer() {
        line(QStringLiteral("<CessionarioCommittente>"));
        line(QStringLiteral("<DatiAnagrafici>"));
        // Only FPR12 writes a customer IdFiscaleIVA; an FPA12 customer is identified by its tax
        // code, when there is one.
        if (fpr12()) {
            const QString country = requiredText(m_header, QStringLiteral("nazione"));
            const QString vatNumber = optionalText(m_header, QStringLiteral("p_iva"));
            // An empty IdCodice is invalid: a customer without a VAT number is
            // identified by its tax code alone.
            if (!vatNumber.isEmpty()) {
                line(QStringLiteral("<IdFiscaleIVA>"));
                plain(QStringLiteral("IdPaese"), country);
                plain(QStringLiteral("IdCodice"), vatNumber);
                line(QStringLiteral("</IdFiscaleIVA>"));
            }
        }
        const QString taxCode = optionalText(m_header, QStringLiteral("cod_fis"));
        if (!taxCode.isEmpty())
            plain(QStringLiteral("CodiceFiscale"), taxCode);
        line(QStringLiteral("<Anagrafica>"));
        element(QStringLiteral("Denominazione"), m_ahead.customerName);
        line(QStringLiteral("</Anagrafica>"));
        line(QStringLiteral("</DatiAnagrafici>"));
        line(QStringLiteral("<Sede>"));
        element(QStringLiteral("Indirizzo"), m_ahead.customerAddress);
        // CAP is written whether empty or not, while an empty Provincia is left out.
        plain(QStringLiteral("CAP"), optionalText(m_header, QStringLiteral("cap")));
        element(QStringLiteral("Comune"), m_ahead.customerTown);
        const QString province = optionalText(m_header, QStringLiteral("prov"));
        if (!province.isEmpty())
            plain(QStringLiteral("Provincia"), province);
        plain(QStringLiteral("Nazione"), requiredText(m_header, QStringLiteral("nazione")));
        line(QStringLiteral("</Sede>"));
        line(QStringLiteral("</CessionarioCommittente>"));
    }

    void generalData() {
        line(QStringLiteral("<DatiGenerali>"));
        line(QStringLiteral("<DatiGeneraliDocumento>"));
        plain(QStringLiteral("TipoDocumento"), requiredText(m_header, QStringLiteral("tipo_doc")));
        line(QStringLiteral("<Divisa>EUR</Divisa>"));
        element(QStringLiteral("Data"), m_ahead.date);
        plain(QStringLiteral("Numero"), requiredText(m_header, QStringLiteral("num_doc")));
        // Same value as values() reports: Tipo and a two-decimal Percentuale, with no Importo.
        if (const auto discount = documentDiscount()) {
            line(QStringLiteral("<ScontoMaggiorazione>"));
            plain(QStringLiteral("Tipo"), discount->tipo);
            element(QStringLiteral("Percentuale"), discount->percentuale);
            line(QStringLiteral("</ScontoMaggiorazione>"));
        }
        element(QStringLiteral("ImportoTotaleDocumento"), m_ahead.total);
        if (fpr12())
            element(QStringLiteral("Causale"), m_ahead.causal);
        line(QStringLiteral("</DatiGeneraliDocumento>"));
        references();
        line(QStringLiteral("</DatiGenerali>"));
    }

    // The schema fixes the order of the reference elements inside DatiGenerali.
    // Groups come out in that order whatever order they were stored in; groups of
    // one kind keep the dataset's order, and so do the rows within a group. An
    // unknown kind goes last.
    static int referenceRank(const QString& kind) {
        // Example: groups stored as DatiContratto, an unknown kind, DatiOrdineAcquisto get ranks
        // 1, 5 and 0 and come out as DatiOrdineAcquisto, DatiContratto, then the unknown kind.
        static const QStringList order = {
            QStringLiteral("DatiOrdineAcquisto"), QStringLiteral("DatiContratto"),
            QStringLiteral("DatiConvenzione"), QStringLiteral("DatiRicezione"),
            QStringLiteral("DatiFattureCollegate")};
        const qsizetype rank = order.indexOf(kind);
        return rank < 0 ? int(order.size()) : int(rank);
    }

    // One element per reference row: the element holds a single IdDocumento.
    void references() {
        // Ranks are taken once per group, and a NULL tipo fails here, before any reference element
        // is written; stable_sort keeps stored order among groups of equal rank.
        QVector<std::pair<int, const ReferenceGroup*>> groups;
        for (const ReferenceGroup& group : m_data.references)
            groups.append(
                {referenceRank(requiredText(group.group, QStringLiteral("tipo"))), &group});
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : groups) {
            const ReferenceGroup& group = *entry.second;
            // The stored tipo text becomes the element name as it stands, for the opening and
            // closing tags alike.
            const QString kind = group.group.text(QStringLiteral("tipo"));
            for (const Record& row : group.rows) {
                // A NULL n_linea fails in integerOf(), so a row that refers to the whole document
                // stores 0 (or a negative number), which leaves RiferimentoNumeroLinea out.
                const int lineNumber = integerOf(row, QStringLiteral("n_linea"));
                const QString document = requiredText(row, QStringLiteral("id_documento"));
                const QString date = dateOf(row, QStringLiteral("data"));
                line(QStringLiteral("<%1>").arg(kind));
                // Line numbers start at 1; a row without one refers to the whole document.
                if (lineNumber > 0)
                    element(QStringLiteral("RiferimentoNumeroLinea"), QString::number(lineNumber));
                plain(QStringLiteral("IdDocumento"), document);
                element(QStringLiteral("Data"), date);
                // A NULL or empty value leaves its element out; each written value is escaped.
                const auto optional = [&](const char* tag, const char* name) {
                    const QString value = optionalText(row, QLatin1String(name));
                    if (!value.isEmpty())
                        plain(QLatin1String(tag), value);
                };
                optional("NumItem", "numero");
                optional("CodiceCommessaConvenzione", "cod_comm");
                optional("CodiceCUP", "cup");
                optional("CodiceCIG", "cig");
                line(QStringLiteral("</%1>").arg(kind));
            }
        }
    }

    // The bucket amounts are converted together, before the first line is written.
    void summaryAmounts() {
        // Bucket 1 keeps its taxable amount and tax here, while buckets 2 to 4 convert theirs in
        // summaryValues(); expenses and rounding exist for buckets 1 to 3 only, indexed from 0.
        m_taxable1 = decimalOf(m_header, QStringLiteral("imponibile"), 2);
        m_tax1 = decimalOf(m_header, QStringLiteral("imposta"), 2);
        for (int bucket = 1; bucket <= 3; ++bucket) {
            m_expenses[bucket - 1] = decimalOf(m_header, field("spese", bucket), 2);
            m_rounding[bucket - 1] = decimalOf(m_header, field("arrot", bucket), 2);
        }
    }

    void goodsAndServices() {
        line(QStringLiteral("<DatiBeniServizi>"));
        summaryAmounts();
        int counter = 0;
        for (const Record& row : m_data.lines) {
            m_lineNumber = ++counter;
            // lineValues() does all the converting and choosing; detailLine() only writes what it
            // returns, the same values that values() reports.
            detailLine(row, lineValues(row, counter));
        }
        m_lineNumber = 0;
        for (int bucket = 1; bucket <= 4; ++bucket)
            if (const auto values = summaryValues(bucket))
                summary(*values);
        line(QStringLiteral("</DatiBeniServizi>"));
    }

    static QString field(const char* name, int bucket) { return amount::bucketField(name, bucket); }

    // The line fields the file takes, read by position (see FieldPositions).
    enum LineField {
        Aliquota,
        PrezzoUnit,
        Quantita,
        PrezzoTot,
        ScTipo,
        CodiceTipo,
        CodiceVal,
        Descrizione,
        Um,
        ScPerc,
        ScImporto,
        Ritenuta,
        Natura,
        RifAmm
    };
    QVariant lineValue(const Record& row, LineField field) const {
        const int position = m_linePositions.of(row).at(field);
        // A negative position gives a null QVariant, so the field then behaves as if it were
        // stored as NULL.
        return position < 0 ? QVariant() : row.valueAt(position);
    }
    QString lineText(const Record& row, LineField field) const {
        const QVariant value = lineValue(row, field);
        return value.isNull() ? QString() : value.toString();
    }
    QString lineDecimal(const Record& row, LineField field, int decimals) const {
        try {
            return xmlforms::FormatXmlDecimal(lineValue(row, field), decimals);
        } catch (const ConversionError&) {
            // The message names the stored field, taken from m_linePositions, instead of the
            // enumerator.
            fail(row, m_linePositions.name(field), "un numero");
        }
    }

    // What a line's DettaglioLinee holds; an element not written is a null text.
    ReadLine lineValues(const Record& row, int counter) const {
        ReadLine values;
        // The four numeric fields are converted first, with two decimals for the rate and the
        // quantity and four for the prices, so a bad number fails before any text is chosen.
        values.aliquotaIVA = lineDecimal(row, Aliquota, 2);
        values.prezzoUnitario = lineDecimal(row, PrezzoUnit, 4);
        const QString quantity = lineDecimal(row, Quantita, 2);
        values.prezzoTotale = lineDecimal(row, PrezzoTot, 4);
        const auto text = [&](LineField field) { return lineText(row, field); };
        // Turns an empty text into the null QString, which detailLine() takes as "leave the
        // element out".
        const auto unlessEmpty = [](const QString& value) {
            return value.isEmpty() ? QString() : value;
        };

        values.numeroLinea = QString::number(counter);
        const QString discountType = text(ScTipo);
        if (!discountType.isEmpty())
            values.tipoCessionePrestazione = QStringLiteral("SC");
        values.codiceTipo = unlessEmpty(text(CodiceTipo));
        if (!values.codiceTipo.isNull())
            values.codiceValore = text(CodiceVal);
        values.descrizione = text(Descrizione);
        // A quantity of "0.00" or below leaves Quantita out.
        if (writtenAboveZero(quantity))
            values.quantita = quantity;
        values.unitaMisura = unlessEmpty(text(Um));
        if (!discountType.isEmpty()) {
            // The exchange system applies a percentage to the unit price and an amount
            // per unit; the stored amount is the whole line's. With a percentage only
            // the percentage is written, otherwise the amount divided by the quantity.
            ReadDiscount discount;
            discount.tipo = discountType;
            // The percentage wins when it is stored and not zero; otherwise a stored amount is
            // divided per unit; with neither, the discount keeps only its Tipo. Example:
            // sc_importo 10 and quantity "4.00" give Importo "2.50"; without a positive quantity
            // the divisor is 1 and the whole amount is written per unit.
            if (!text(ScPerc).isEmpty() && numberOf(row, QStringLiteral("sc_perc")) != 0) {
                discount.percentuale = lineDecimal(row, ScPerc, 2);
            } else if (!text(ScImporto).isEmpty()) {
                const double perLine = numberOf(row, QStringLiteral("sc_importo"));
                const double units = writtenAboveZero(quantity) ? quantity.toDouble() : 0;
                discount.importo = perUnitAmount(perLine, units > 0 ? units : 1);
            }
            values.discounts.append(discount);
        }
        values.ritenuta = unlessEmpty(text(Ritenuta));
        values.natura = unlessEmpty(text(Natura));
        values.riferimentoAmministrazione = unlessEmpty(text(RifAmm));
        return values;
    }

    // Elements follow the schema's order inside DettaglioLinee. Descrizione is always written,
    // escaped, even when empty.
    void detailLine(const Record& row, const ReadLine& values) {
        const auto optional = [&](const char* tag, const QString& value) {
            if (!value.isNull())
                plain(QLatin1String(tag), value);
        };
        line(QStringLiteral("<DettaglioLinee>"));
        element(QStringLiteral("NumeroLinea"), values.numeroLinea);
        optional("TipoCessionePrestazione", values.tipoCessionePrestazione);
        if (!values.codiceTipo.isNull()) {
            line(QStringLiteral("<CodiceArticolo>"));
            plain(QStringLiteral("CodiceTipo"), values.codiceTipo);
            plain(QStringLiteral("CodiceValore"), values.codiceValore);
            line(QStringLiteral("</CodiceArticolo>"));
        }
        element(QStringLiteral("Descrizione"), EscapeXmlText(values.descrizione));
        if (!values.quantita.isNull())
            element(QStringLiteral("Quantita"), values.quantita);
        optional("UnitaMisura", values.unitaMisura);
        element(QStringLiteral("PrezzoUnitario"), values.prezzoUnitario);
        for (const ReadDiscount& discount : values.discounts) {
            line(QStringLiteral("<ScontoMaggiorazione>"));
            plain(QStringLiteral("Tipo"), discount.tipo);
            if (!discount.percentuale.isNull())
                element(QStringLiteral("Percentuale"), discount.percentuale);
            if (!discount.importo.isNull())
                element(QStringLiteral("Importo"), discount.importo);
            line(QStringLiteral("</ScontoMaggiorazione>"));
        }
        element(QStringLiteral("PrezzoTotale"), values.prezzoTotale);
        element(QStringLiteral("AliquotaIVA"), values.aliquotaIVA);
        optional("Ritenuta", values.ritenuta);
        optional("Natura", values.natura);
        optional("RiferimentoAmministrazione", values.riferimentoAmministrazione);
        const auto management = [&](const char* kind, const char* name) {
            const QString value = optionalText(row, QLatin1String(name));
            // A blank-only value is skipped, but a value with text is written untrimmed.
            if (trimBlanks(value).isEmpty())
                return;
            line(QStringLiteral("<AltriDatiGestionali>"));
            element(QStringLiteral("TipoDato"), QLatin1String(kind));
            plain(QStringLiteral("RiferimentoTesto"), value);
            line(QStringLiteral("</AltriDatiGestionali>"));
        };
        management("Categoria", "categoria");
        management("Lotto", "lotto");
        management("Origine", "origine");
        line(QStringLiteral("</DettaglioLinee>"));
    }

    // What a bucket's DatiRiepilogo holds, nothing when the bucket is not written.
    // Adds the bucket's own taxable amount to the public administrations' payment.
    std::optional<ReadSummary> summaryValues(int bucket) {
        // Each bucket must be asked once per builder, since every call adds to m_paymentCents.
        // Bucket 1 is always written.
        QString taxable;
        ReadSummary values;
        if (bucket == 1) {
            values.aliquotaIVA = decimalOf(m_header, QStringLiteral("aliquota"), 2);
            taxable = m_taxable1;
            values.imposta = m_tax1;
        } else {
            if (optionalText(m_header, field("imponibile", bucket)).isEmpty())
                return std::nullopt;
            values.aliquotaIVA = decimalOf(m_header, field("aliquota", bucket), 2);
            taxable = decimalOf(m_header, field("imponibile", bucket), 2);
            values.imposta = decimalOf(m_header, field("imposta", bucket), 2);
        }
        // The payment sum takes the bucket's taxable amount before any gift value is added, so the
        // FPA12 payment leaves gifts out. Example: taxable "100.00" with tot_omaggio "20.00" adds
        // 10000 cents here and declares ImponibileImporto "120.00".
        m_paymentCents += centsOf(taxable);
        // A gift line's value is taxable and its VAT is already in the tax: the
        // summary declares it, so that it agrees with its lines and with itself.
        if (bucket <= 3 && !optionalText(m_header, field("tot_omaggio", bucket)).isEmpty())
            taxable = formatCents(centsOf(taxable) +
                                  centsOf(decimalOf(m_header, field("tot_omaggio", bucket), 2)));
        values.imponibileImporto = taxable;

        const QString nature = optionalText(m_header, field("natura", bucket));
        if (!nature.isEmpty())
            values.natura = nature;
        // Bucket 4 has no gift value, expenses or rounding; zero or negative expenses and rounding
        // are left out.
        if (bucket <= 3) {
            if (writtenAboveZero(m_expenses[bucket - 1]))
                values.speseAccessorie = m_expenses[bucket - 1];
            if (writtenAboveZero(m_rounding[bucket - 1]))
                values.arrotondamento = m_rounding[bucket - 1];
        }
        // Chargeability is written only for a bucket without a nature: FPA12 always gets "S",
        // FPR12 gets the stored value or nothing.
        if (trimBlanks(nature).isEmpty()) {
            if (!fpr12()) {
                values.esigibilitaIVA = QStringLiteral("S");
            } else {
                // An empty EsigibilitaIVA is invalid; without one, "I" is implied.
                const QString chargeability = optionalText(m_header, field("esig_iva", bucket));
                if (!chargeability.isEmpty())
                    values.esigibilitaIVA = chargeability;
            }
        }
        return values;
    }

    // Optional elements are written only when non-null, in the schema's fixed order.
    void summary(const ReadSummary& values) {
        line(QStringLiteral("<DatiRiepilogo>"));
        element(QStringLiteral("AliquotaIVA"), values.aliquotaIVA);
        if (!values.natura.isNull())
            plain(QStringLiteral("Natura"), values.natura);
        if (!values.speseAccessorie.isNull())
            element(QStringLiteral("SpeseAccessorie"), values.speseAccessorie);
        if (!values.arrotondamento.isNull())
            element(QStringLiteral("Arrotondamento"), values.arrotondamento);
        element(QStringLiteral("ImponibileImporto"), values.imponibileImporto);
        element(QStringLiteral("Imposta"), values.imposta);
        if (!values.esigibilitaIVA.isNull())
            plain(QStringLiteral("EsigibilitaIVA"), values.esigibilitaIVA);
        line(QStringLiteral("</DatiRiepilogo>"));
    }

    // Every detail repeats the company's name as beneficiary and its IBAN, both required; the due
    // date may be left out.
    void paymentDetail(const QString& method, const QString& amount,
                       const std::optional<QString>& dueDate) {
        line(QStringLiteral("<DettaglioPagamento>"));
        plain(QStringLiteral("Beneficiario"), requiredText(m_company, QStringLiteral("rag_soc")));
        plain(QStringLiteral("ModalitaPagamento"), method);
        if (dueDate)
            element(QStringLiteral("DataScadenzaPagamento"), *dueDate);
        element(QStringLiteral("ImportoPagamento"), amount);
        plain(QStringLiteral("IBAN"), requiredText(m_company, QStringLiteral("iban")));
        line(QStringLiteral("</DettaglioPagamento>"));
    }

    void paymentFPR12() {
        // Only method MP05 writes DatiPagamento; with any other method the block is left out
        // entirely and n_rate is never read.
        const QString method = requiredText(m_header, QStringLiteral("mod_pag"));
        if (method != QLatin1String("MP05"))
            return;
        const int instalments = integerOf(m_header, QStringLiteral("n_rate"));
        if (instalments > kMaxInstalments)
            throw AppError(QStringLiteral("%1: il campo \"n_rate\" vale %2, più delle %3 rate "
                                          "ammesse.")
                               .arg(m_invoice)
                               .arg(instalments)
                               .arg(kMaxInstalments));
        line(QStringLiteral("<DatiPagamento>"));
        line(QStringLiteral("<CondizioniPagamento>TP02</CondizioniPagamento>"));
        // No instalments means one detail for the whole total, due on scad1.
        if (instalments == 0) {
            paymentDetail(method, m_ahead.total, dueDateOf(m_header, QStringLiteral("scad1")));
        } else if (instalments > 0) {
            // Each instalment rounded on its own; they need not add up to the total.
            const double quotient = m_ahead.total.toDouble() / instalments;
            double share = std::trunc(quotient * 100 + 0.5) / 100;
            if (share == 0)
                share = 0; // no "-0.00"
            const QString amount = QString::number(share, 'f', 2);
            for (int i = 1; i <= instalments; ++i) {
                std::optional<QString> dueDate;
                if (i <= 4)
                    dueDate = dueDateOf(m_header, QStringLiteral("scad%1").arg(i));
                paymentDetail(method, amount, dueDate);
            }
        }
        line(QStringLiteral("</DatiPagamento>"));
    }

    // Public administrations pay the taxable amounts; the VAT goes to the treasury.
    void paymentFPA12() {
        // Method MP05 with no due date; the amount is the sum of the written buckets' taxable
        // amounts, so this must run after goodsAndServices().
        line(QStringLiteral("<DatiPagamento>"));
        line(QStringLiteral("<CondizioniPagamento>TP02</CondizioniPagamento>"));
        paymentDetail(QStringLiteral("MP05"), formatCents(m_paymentCents), std::nullopt);
        line(QStringLiteral("</DatiPagamento>"));
    }

    // Any conversion failure is reported as a non-number, naming the stored field.
    double numberOf(const Record& record, const QString& name) const {
        try {
            return amount::lenientNumber(record.value(name));
        } catch (const ConversionError&) {
            fail(record, name, "un numero");
        }
    }

    // Mutable because const methods such as lineValue() consult it.
    mutable FieldPositions m_linePositions{
        {QStringLiteral("aliquota"), QStringLiteral("prezzo_unit"), QStringLiteral("quantita"),
         QStringLiteral("prezzo_tot"), QStringLiteral("sc_tipo"), QStringLiteral("codice_tipo"),
         QStringLiteral("codice_val"), QStringLiteral("descrizione"), QStringLiteral("um"),
         QStringLiteral("sc_perc"), QStringLiteral("sc_importo"), QStringLiteral("ritenuta"),
         QStringLiteral("natura"), QStringLiteral("rif_amm")}};
    Form m_form;
    QString m_invoice;
    int m_lineNumber = 0;
    const InvoiceData& m_data;
    // owner() compares addresses against these two, so they must refer to data.company and
    // data.header themselves.
    const Record& m_company;
    const Record& m_header;
    ReadAhead m_ahead;
    QString m_taxable1;
    QString m_tax1;
    QString m_expenses[3];
    QString m_rounding[3];
    // Cents of the taxable amounts of the written buckets, summed by summaryValues().
    qint64 m_paymentCents = 0;
    QStringList m_lines;
};

} // namespace

// An id above the limit is reduced by the limit once: FPR12 id 20005 gives 7, so "P0007", or
// "00007" with register "A"; FPA12 id 10050 gives "A0051". rightJustified() pads to four digits
// but never cuts, so FPR12 id 19998 gives "P19998".
QString progressive(Form form, int idInvio, const QString& registerCode) {
    const int limit = form == Form::FPR12 ? 19998 : 9999;
    const int number = idInvio > limit ? idInvio - limit : idInvio;
    QString prefix;
    if (registerCode == QLatin1String("A"))
        prefix = QStringLiteral("0");
    else
        prefix = form == Form::FPR12 ? QStringLiteral("P") : QStringLiteral("A");
    return prefix + QString::number(number).rightJustified(4, QLatin1Char('0'));
}

// IT, then the company's VAT number (NULL fails), an underscore and the progressive, with the xml
// extension.
QString fileName(Form form, const Record& company, int idInvio, const QString& registerCode) {
    return QStringLiteral("IT%1_%2.xml")
        .arg(companyText(company, QStringLiteral("p_iva")),
             progressive(form, idInvio, registerCode));
}

namespace {

// Characters no XML 1.0 document can hold: controls but tab, line feed and
// carriage return, U+FFFE, U+FFFF and surrogates without their pair.
std::optional<char16_t> unwritableCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c) || (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
            c == 0xFFFE || c == 0xFFFF)
            return c;
    }
    return std::nullopt;
}

// Every text of the record is scanned (a clean text costs one pass over its
// characters); only the fields the file carries are named.
void scan(QVector<UnwritableValue>& found, const Record& record,
          std::initializer_list<const char*> names, int line, const QString& where) {
    // Values that are not strings (numbers, dates, NULL) are skipped. Field names are lowercased
    // before being compared with the list, so the list has to be written in lower case.
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = record.valueAt(i);
        if (value.metaType().id() != QMetaType::QString)
            continue;
        const auto c = unwritableCharacter(value.toString());
        if (!c)
            continue;
        const QString field = record.names().at(i).toLower();
        bool written = false;
        for (const char* name : names)
            written = written || field == QLatin1String(name);
        if (written)
            found.append(
                {line, field,
                 QStringLiteral("%1, campo \"%2\": carattere U+%3 non ammesso in un file XML")
                     .arg(where, field,
                          QString::number(int(*c), 16).toUpper().rightJustified(4, u'0'))});
    }
}

} // namespace

// Every offending field is collected, not only the first; the line index is 1-based for line rows
// and 0 for all other records.
QVector<UnwritableValue> unwritableValues(const InvoiceData& data) {
    QVector<UnwritableValue> found;
    scan(found, data.company,
         {"rag_soc", "indirizzo", "comune", "cap", "prov", "nazione", "cod_fis", "p_iva",
          "telefono", "mail", "uff_rea", "num_rea", "soc_uni", "stato_liq", "iban"},
         0, QStringLiteral("Dati azienda"));
    scan(found, data.header,
         {"rag_soc",     "indirizzo", "comune",  "cap",      "prov",      "nazione",   "p_iva",
          "cod_fis",     "cod_dest",  "pec",     "tipo_doc", "num_doc",   "dest_soc",  "dest_indir",
          "dest_comune", "sc_tipo",   "mod_pag", "esig_iva", "esig_iva2", "esig_iva3", "esig_iva4",
          "natura",      "natura2",   "natura3", "natura4"},
         0, QStringLiteral("Testata"));
    for (int i = 0; i < data.lines.size(); ++i)
        scan(found, data.lines.at(i),
             {"descrizione", "codice_tipo", "codice_val", "um", "sc_tipo", "ritenuta", "natura",
              "rif_amm", "categoria", "lotto", "origine"},
             i + 1, QStringLiteral("Riga %1").arg(i + 1));
    for (const ReferenceGroup& group : data.references)
        for (const Record& row : group.rows)
            scan(found, row, {"tipo", "id_documento", "numero", "cod_comm", "cup", "cig"}, 0,
                 QStringLiteral("Riferimento %1").arg(group.group.text(QStringLiteral("tipo"))));
    // An n_rate above the limit is reported whatever the form and payment method; a NULL or
    // non-integer value is not reported here and fails later in integerOf() instead.
    bool ok = false;
    const int instalments = data.header.value(QStringLiteral("n_rate")).toInt(&ok);
    if (ok && instalments > kMaxInstalments)
        found.append({0, QStringLiteral("n_rate"),
                      QStringLiteral("Testata, campo \"n_rate\": %1 rate, più delle %2 ammesse")
                          .arg(instalments)
                          .arg(kMaxInstalments)});
    return found;
}

ReadDocument writtenValues(Form form, const InvoiceData& data) {
    // Runs no scan for unwritable characters; conversion failures throw as they would while
    // building.
    return DocumentBuilder(form, data).values();
}

QStringList buildDocument(Form form, const InvoiceData& data) {
    // A file that no reader can open is worse than none.
    const QVector<UnwritableValue> unwritable = unwritableValues(data);
    // Only the first offending field's message is thrown; callers that want the full list use
    // unwritableValues().
    if (!unwritable.isEmpty())
        throw AppError(unwritable.first().message);
    return DocumentBuilder(form, data).build();
}

} // namespace fatturapa
