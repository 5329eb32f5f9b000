/*
 * Turns one sales document of the accounting database into the field writes of an e-invoice,
 * without touching any dataset. documentNumber gives the number and type, targetBuckets reduces
 * the five source VAT buckets to four targets with distinct rates, and headerWrites builds the
 * header from both. referenceLineWrites and sourceLineWrites build the lines, the first taking its
 * rate from the first target bucket. Source values go through sourceNumber, sourceInteger and
 * sourceDate, and the field wrappers rethrow their ConversionError with the field name. Each
 * writer returns its writes in order, and headerWrites relies on later writes of a field winning
 * over earlier ones.
 */
#include "invoices/import/importmapping.h"

#include "amounts/amountrules.h"
#include "data/accountingfields.h"
#include "platform/core/errors.h"
#include "platform/core/record.h"
#include "xml/amounttext.h"

#include <QDate>

namespace accountingimport {

namespace {
// Prices (unit and line totals) use this three-decimal picture, while other amounts go through
// formatAmount.
const QString kPrice = QStringLiteral("######0.000");

QString amountText(double value) {
    return amount::formatAmount(value);
}
QString priceText(double value) {
    return amount::formatPicture(value, kPrice);
}
QString rateText(float rate) {
    return amount::generalForm(static_cast<double>(rate));
}
bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}
// Buckets counted from 0 here, as the summary's arrays are.
QString bucketField(const char* name, int bucket) {
    // For example, bucketField("imponibile", 0) asks amount::bucketField for bucket 1.
    return amount::bucketField(name, bucket + 1);
}
const QString kEmpty = QString(QLatin1String(""));
} // namespace

double sourceNumber(const QVariant& value) {
    return amount::lenientNumber(value);
}

qint64 sourceInteger(const QVariant& value) {
    // A null is refused before conversion; otherwise a value that toLongLong cannot read, such as
    // the text "abc", is refused with the value quoted.
    if (isNull(value))
        throw ConversionError(
            QStringLiteral("valore mancante (NULL) dove serve un numero intero"));
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw ConversionError(
            QStringLiteral("\"%1\" non è un numero intero").arg(value.toString()));
    return number;
}

QDate sourceDate(const QVariant& value) {
    if (isNull(value))
        throw ConversionError(
            QStringLiteral("valore mancante (NULL) dove serve una data"));
    // A text that QVariant cannot read as a date gives an invalid QDate, which is refused below
    // with the text quoted.
    const QDate date = value.toDate();
    if (!date.isValid())
        throw ConversionError(QStringLiteral("\"%1\" non è una data valida").arg(value.toString()));
    return date;
}

namespace {
// A source field converted; a value that cannot be converted is named with its
// field, so that the user knows what to mend in the accounting program.
template <typename Convert>
auto converted(const Record& row, const QString& field, Convert convert) {
    // The inner message is kept and prefixed, so a null "data" becomes 'campo "data" del
    // gestionale: valore mancante (NULL) dove serve una data'.
    try {
        return convert(row.value(field));
    } catch (const ConversionError& error) {
        throw ConversionError(QStringLiteral("campo \"%1\" del gestionale: %2").arg(field, error.message()));
    }
}
double numberField(const Record& row, const QString& field) {
    return converted(row, field, sourceNumber);
}
qint64 integerField(const Record& row, const QString& field) {
    return converted(row, field, sourceInteger);
}
QString dateField(const Record& row, const QString& field) {
    // A date of 3 February 2025 is written as "03/02/2025".
    return converted(row, field, sourceDate).toString(QStringLiteral("dd/MM/yyyy"));
}
} // namespace

// Traces: ("FV", "15", "A") gives "15I" and TD01; ("FV", "15", "B") gives "15 /BI"; ("FI", "4",
// "B") gives "FI 4 /B"; ("FD", "9", "A") gives "9D" and TD24; NC and NI give TD04, with NI
// prefixed like FI. The register goes in before the prefix and the suffix.
std::optional<DocumentNumber> documentNumber(const QString& regDoc, const QString& numDoc,
                                             const QString& registerCode) {
    QString type;
    if (regDoc == QLatin1String("FV") || regDoc == QLatin1String("FI"))
        type = QStringLiteral("TD01");
    else if (regDoc == QLatin1String("NC") || regDoc == QLatin1String("NI"))
        type = QStringLiteral("TD04");
    else if (regDoc == QLatin1String("FD"))
        type = QStringLiteral("TD24");
    else
        return std::nullopt;

    QString number = numDoc;
    if (registerCode != QLatin1String("A"))
        number += QLatin1String(" /") + registerCode;
    if (regDoc == QLatin1String("FI") || regDoc == QLatin1String("NI"))
        number = regDoc + QLatin1Char(' ') + number;
    if (regDoc == QLatin1String("FD"))
        number += QLatin1Char('D');
    else if (regDoc == QLatin1String("FV"))
        number += QLatin1Char('I');
    return DocumentNumber{number, type};
}

TargetBuckets targetBuckets(const Record& source) {
    TargetBuckets targets{};
    // Example: source buckets 2, 3 and 4 with VAT at rates 22, 10 and 22. Target 0 takes bucket 2
    // (22), target 1 passes bucket 2 and takes bucket 3 (10), and targets 2 and 3 find only rates
    // already held, so they stay all zero.
    for (int target = 0; target < 4; ++target) {
        // Target k looks at source buckets k to 5 (counting from 1).
        for (int bucket = target + 1; bucket <= 5; ++bucket) {
            const QString n = QString::number(bucket);
            const accountingfields::Value vat =
                accountingfields::valueOf(source.value(QStringLiteral("iva") + n));
            // A bucket with no VAT value, or with VAT zero or below, is passed over before its
            // rate is read, so its rate field is never converted and cannot throw.
            if (!vat || *vat <= 0)
                continue;
            const double rate = numberField(source, QStringLiteral("aliquota") + n);
            bool taken = false;
            for (int earlier = 0; earlier < target; ++earlier)
                taken = taken || rate == static_cast<double>(targets[earlier].aliquota);
            if (taken)
                continue;
            targets[target].imponibile =
                static_cast<float>(numberField(source, QStringLiteral("imponibile") + n));
            targets[target].imposta = static_cast<float>(*vat);
            targets[target].aliquota = static_cast<float>(rate);
            // The first fitting bucket wins, and the target keeps that bucket's taxable, VAT and
            // rate.
            break;
        }
    }
    return targets;
}

QString recipientCode(const Record& source) {
    return source.text(QStringLiteral("cod_destinatario"));
}

QVariant natureOf(const Record& sourceHeader) {
    // The province field is trimmed, so " IN " also counts, and it marks the foreign nature
    // instead of holding a province.
    const QString province = sourceHeader.text(QStringLiteral("prov")).trimmed();
    if (province == QLatin1String("IN"))
        return QStringLiteral("N3.2");
    if (province == QLatin1String("EX"))
        return QStringLiteral("N3.1");
    return QVariant();
}

FieldWrites headerWrites(const Record& source, const DocumentNumber& number,
                         const TargetBuckets& buckets) {
    const QString regDoc = source.text(QStringLiteral("reg_doc"));
    // A six-character recipient code switches the header to exigibility "S" and payment mode MP05.
    // Any other length gives "I" and an empty payment mode.
    const bool splitPayment = recipientCode(source).size() == 6;
    const QString exigibility = splitPayment ? QStringLiteral("S") : QStringLiteral("I");
    // Converted before anything is written, so that a null stops the document whole.
    const QString discount = amountText(numberField(source, QStringLiteral("sconto")));
    const QString total = amountText(numberField(source, QStringLiteral("totale")));
    const QString date = dateField(source, QStringLiteral("data"));

    FieldWrites w;
    auto set = [&w](const QString& field, const QVariant& value) { w.append({field, value}); };
    auto copy = [&](const char* target, const char* from) {
        set(QString::fromLatin1(target), source.value(QString::fromLatin1(from)));
    };
    copy("rag_soc", "rag_soc");
    copy("indirizzo", "indirizzo");
    copy("comune", "citta");
    copy("cap", "cap");
    copy("prov", "prov");
    set(QStringLiteral("num_doc"), number.number);
    set(QStringLiteral("esig_iva"), exigibility);
    // The plain esig_iva field is always written; the second to fourth buckets get it only when
    // their target carries positive VAT.
    for (int bucket = 1; bucket < 4; ++bucket)
        if (buckets[bucket].imposta > 0)
            set(bucketField("esig_iva", bucket), exigibility);
    copy("pec", "pec");
    copy("cod_dest", "cod_destinatario");
    set(QStringLiteral("nazione"), QStringLiteral("IT"));
    // All four buckets are written, and a target left empty by targetBuckets is written as zero
    // amounts.
    for (int bucket = 0; bucket < 4; ++bucket) {
        set(bucketField("imponibile", bucket), amountText(buckets[bucket].imponibile));
        set(bucketField("imposta", bucket), amountText(buckets[bucket].imposta));
        set(bucketField("aliquota", bucket), rateText(buckets[bucket].aliquota));
    }
    copy("cod_fis", "cod_fis");
    copy("p_iva", "partiva");
    copy("dest_soc", "dest_soc");
    copy("dest_indir", "dest_indirizzo");
    copy("dest_cap", "dest_cap");
    copy("dest_comune", "dest_citta");
    // These writes come after the general ones and override them. The taxable is converted first;
    // if it throws, w is discarded, so no partial header leaves this function.
    if (regDoc == QLatin1String("FI") || regDoc == QLatin1String("NI")) {
        const QString foreignTaxable =
            amountText(numberField(source, QStringLiteral("imponibile3")));
        set(QStringLiteral("nazione"), QStringLiteral("ES"));
        set(QStringLiteral("cod_fis"), kEmpty);
        set(QStringLiteral("cod_dest"), QStringLiteral("XXXXXXX"));
        for (int bucket = 0; bucket < 4; ++bucket)
            set(bucketField("esig_iva", bucket), kEmpty);
        set(QStringLiteral("pec"), kEmpty);
        set(QStringLiteral("prov"), kEmpty);
        const QVariant nature = natureOf(source);
        if (nature.isValid())
            set(QStringLiteral("natura"), nature);
        set(QStringLiteral("normativa"), QStringLiteral("Non Soggetta"));
        set(QStringLiteral("imponibile"), foreignTaxable);
        set(QStringLiteral("imposta"), QStringLiteral("0,00"));
        set(QStringLiteral("aliquota"), QStringLiteral("0,00"));
        // Only the second and third buckets are blanked; the fourth keeps what the loop above
        // wrote.
        for (int bucket = 1; bucket < 3; ++bucket) {
            set(bucketField("imponibile", bucket), kEmpty);
            set(bucketField("imposta", bucket), kEmpty);
            set(bucketField("aliquota", bucket), kEmpty);
        }
    }
    set(QStringLiteral("data_doc"), date);
    set(QStringLiteral("tipo_doc"), number.type);
    set(QStringLiteral("tipo_pag"), QStringLiteral("TP02"));
    set(QStringLiteral("mod_pag"), splitPayment ? QStringLiteral("MP05") : kEmpty);
    set(QStringLiteral("spese"), QStringLiteral("0,00"));
    set(QStringLiteral("arrot"), QStringLiteral("0"));
    set(QStringLiteral("spese2"), QStringLiteral("0,00"));
    set(QStringLiteral("arrot2"), QStringLiteral("0"));
    set(QStringLiteral("sc_importo"), discount);
    set(QStringLiteral("tot_doc"), total);
    return w;
}

QString deliveryNoteReference(const Record& note) {
    // num_doc goes through integer conversion, so a stored "0015" is shown as 15. The recipient
    // name is cut to 35 characters and the address to 30.
    return QLatin1String("Rif. Bolla ") + note.text(QStringLiteral("reg_doc")) +
           QLatin1String(" n. ") +
           QString::number(integerField(note, QStringLiteral("num_doc"))) +
           QLatin1String(" del ") + dateField(note, QStringLiteral("data")) +
           QLatin1Char(' ') + note.text(QStringLiteral("dest_soc")).left(35) + QLatin1Char(' ') +
           note.text(QStringLiteral("dest_indirizzo")).left(30);
}

FieldWrites referenceLineWrites(const QVariant& idInvio, int prog, const Record& note,
                                const TargetBucket& first) {
    // The reference line carries zero quantity and amounts, and takes the rate of the first target
    // bucket.
    const QString description = deliveryNoteReference(note);
    return {
        {QStringLiteral("id_invio"), idInvio},
        {QStringLiteral("prog"), prog},
        {QStringLiteral("codice_val"), kEmpty},
        {QStringLiteral("descrizione"), description},
        {QStringLiteral("quantita"), QStringLiteral("0,00")},
        {QStringLiteral("um"), kEmpty},
        {QStringLiteral("prezzo_unit"), QStringLiteral("0,00")},
        {QStringLiteral("prezzo_tot"), QStringLiteral("0,00")},
        {QStringLiteral("aliquota"), rateText(first.aliquota)},
        {QStringLiteral("categoria"), kEmpty},
        {QStringLiteral("lotto"), kEmpty},
        {QStringLiteral("origine"), kEmpty},
    };
}

FieldWrites sourceLineWrites(const QVariant& idInvio, int prog, const Record& line,
                             const QVariant& nature) {
    // Every conversion is done before w is filled, so a bad field throws before any line write
    // exists.
    const QString origine = line.text(QStringLiteral("origine"));
    const QString categoria = line.text(QStringLiteral("categoria"));
    const QString lotto = line.text(QStringLiteral("lotto"));
    const QString um = line.text(QStringLiteral("um"));
    // The packages count when the unit says so, exactly "CL".
    const double quantity = numberField(line, um == QLatin1String("CL") ? QStringLiteral("colli") : QStringLiteral("quantita"));
    const double net = numberField(line, QStringLiteral("Netto"));
    const double lineNet = numberField(line, QStringLiteral("Imp_Netto"));
    const accountingfields::Value firstDiscount =
        accountingfields::valueOf(line.value(QStringLiteral("sc_1")));
    const accountingfields::Value grossPrice =
        accountingfields::valueOf(line.value(QStringLiteral("pr_lordo")));
    // The rate is written as a whole number with no decimals, so 22.0 becomes "22".
    const QString rate = QString::number(static_cast<qint64>(
        accountingfields::roundHalfEven(numberField(line, QStringLiteral("aliquota")))));

    FieldWrites w;
    w.append({QStringLiteral("id_invio"), idInvio});
    w.append({QStringLiteral("prog"), prog});
    w.append({QStringLiteral("codice_val"), line.value(QStringLiteral("cod_art"))});
    w.append({QStringLiteral("descrizione"), line.value(QStringLiteral("descrizione"))});
    w.append({QStringLiteral("quantita"), amountText(quantity)});
    w.append({QStringLiteral("um"), um});
    w.append({QStringLiteral("prezzo_unit"), priceText(net)});
    // Only the first discount decides whether the line shows one.
    if (firstDiscount && *firstDiscount > 0) {
        w.append({QStringLiteral("sc_perc"), amountText(*firstDiscount)});
        w.append({QStringLiteral("sc_tipo"), QStringLiteral("SC")});
        w.append({QStringLiteral("sc_importo"),
                  grossPrice ? amountText(*grossPrice * quantity - lineNet) : kEmpty});
    }
    w.append({QStringLiteral("prezzo_tot"), priceText(lineNet)});
    // Nature is written only for documents whose header is marked IN or EX.
    if (nature.isValid())
        w.append({QStringLiteral("natura"), nature});
    w.append({QStringLiteral("aliquota"), rate});
    w.append({QStringLiteral("categoria"), categoria});
    w.append({QStringLiteral("lotto"), lotto});
    w.append({QStringLiteral("origine"), origine});
    return w;
}

} // namespace accountingimport
