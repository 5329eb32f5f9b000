/*
 * Turns a parsed FatturaPA document into rows for test_car, dett_car and fornitori. map() makes
 * one purchase invoice per body. Its header holds the supplier, the totals, up to two VAT
 * summaries, the first payment block and the file name, and it gets one line row per document
 * line. A single fornitori row is built at the end from the same supplier. Every text value passes
 * through a Writer that cuts it to its column length and records the cut. Data the tables cannot
 * hold is recorded in mapping.notes. Numbers are reformatted on digit strings, never through
 * floating point.
 */
#include "exchange/receivedinvoice.h"

#include <QRegularExpression>

namespace received {

namespace {

struct Decimal {
    bool negative = false;
    QString integer;  // without leading zeros, "0" at least
    QString fraction; // as written
};

std::optional<Decimal> readDecimal(const QString& text) {
    // Accepts an optional sign, digits and an optional point with digits, surrounded by optional
    // spaces. It rejects text with no digits at all: "", "-" and "." fail, while ".5" and "5."
    // pass. Commas and exponents also fail.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    Decimal d;
    d.negative = match.captured(1) == QLatin1String("-");
    d.integer = match.captured(2);
    // "007" becomes "7", and "000" becomes "0".
    while (d.integer.size() > 1 && d.integer.startsWith(QLatin1Char('0')))
        d.integer.remove(0, 1);
    if (d.integer.isEmpty())
        d.integer = QStringLiteral("0");
    d.fraction = match.captured(3);
    return d;
}

bool isZero(const Decimal& d) {
    // "-0.00" counts as zero, because its integer part is 0 and its fraction has no non-zero
    // digit.
    return d.integer == QLatin1String("0") && !d.fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
}

QString joined(const Decimal& d, QString fraction, QChar separator) {
    // A negative zero prints without a sign, so "-0.00" shows as "0,00" and never as "-0,00".
    QString out = (d.negative && !isZero(d)) ? QStringLiteral("-") : QString();
    out += d.integer;
    if (!fraction.isEmpty())
        out += separator + fraction;
    return out;
}

// Drops trailing zeros down to keep digits, then pads up to keep. Nothing is rounded. With keep 2:
// "5000" gives "50", "123" stays "123", and "" gives "00". With keep 0, "50" gives "5".
QString trimmedFraction(QString fraction, int keep) {
    while (fraction.size() > keep && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (fraction.size() < keep)
        fraction += QLatin1Char('0');
    return fraction;
}

constexpr int kScale = 8; // the most decimals a FatturaPA number carries

// Returns the value times 10^8 as an integer: "12.5" becomes 12 followed by "50000000", that is
// 1250000000. At most 10 integer digits and 8 decimals means at most 18 digits, which fits in a
// qint64.
std::optional<qint64> scaled(const QString& text) {
    const std::optional<Decimal> d = readDecimal(text);
    if (!d || d->integer.size() > 10 || d->fraction.size() > kScale)
        return std::nullopt;
    const QString fraction = d->fraction.leftJustified(kScale, QLatin1Char('0'));
    const qint64 value = (d->integer + fraction).toLongLong();
    return d->negative ? -value : value;
}

// Cuts a value to its column, recording what was lost.
class Writer {
public:
    Writer(const ColumnLengths& lengths, Mapping& mapping) : m_lengths(lengths), m_mapping(mapping) {}

    // A null value is stored as an empty string. A column missing from the lengths (-1) is never
    // cut. A cut is recorded with the original text whenever the stored text is shorter; for
    // example, a 70-character rag_soc is cut to 60 under the built-in lengths.
    void put(Row& row, const QString& table, const QString& column, const QString& value, int body, int line) {
        const QString text = value.isNull() ? QStringLiteral("") : value;
        const int length = m_lengths.value(table + QLatin1Char('.') + column, -1);
        const QString stored = length < 0 ? text : cutToLength(text, length);
        if (stored.size() != text.size())
            m_mapping.cuts.append(Cut{body, line, table, column, length, text});
        row.set(column, stored);
    }

private:
    const ColumnLengths& m_lengths;
    Mapping& m_mapping;
};

// The company name wins. Otherwise the first name and surname are joined by a space, skipping
// either one if empty, and the result is "" when both are empty.
QString partyName(const fatturapa::ReadParty& party) {
    if (!party.denominazione.isEmpty())
        return party.denominazione;
    QStringList parts;
    for (const QString& part : {party.nome, party.cognome})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QLatin1Char(' '));
}

QString partyAddress(const fatturapa::ReadParty& party) {
    // For example, "Via Roma" and "12" give "Via Roma, 12".
    return party.numeroCivico.isEmpty() ? party.indirizzo : party.indirizzo + QStringLiteral(", ") + party.numeroCivico;
}

// The supplier's columns, the same in its purchase invoices and in `fornitori`.
template <typename Put>
void putSupplier(const fatturapa::ReadParty& supplier, Put put) {
    // The Put callable chooses the table and row, so the same eight columns land in each header
    // and in the fornitori row.
    put("rag_soc", partyName(supplier));
    put("indirizzo", partyAddress(supplier));
    put("comune", supplier.comune);
    put("cap", supplier.cap);
    put("prov", supplier.provincia);
    put("nazione", supplier.nazione);
    put("p_iva", supplier.idCodice);
    put("cod_fis", supplier.codiceFiscale);
}

QString summaryLabel(const fatturapa::ReadSummary& summary) {
    // Used only in the notes for summaries beyond the second.
    QString label = QStringLiteral("aliquota %1").arg(rateText(summary.aliquotaIVA));
    if (!summary.natura.isEmpty())
        label += QStringLiteral(" natura %1").arg(summary.natura);
    return label + QStringLiteral(", imponibile %1, imposta %2")
                       .arg(amountText(summary.imponibileImporto), amountText(summary.imposta));
}

} // namespace

void Row::set(const QString& column, const QVariant& value) {
    // An existing column keeps its place and a new one is appended. Column order is therefore the
    // order of first set, which keeps line rows aligned for batch inserts.
    const qsizetype at = columns.indexOf(column);
    if (at >= 0) {
        values[at] = value;
        return;
    }
    columns.append(column);
    values.append(value);
}

QVariant Row::value(const QString& column) const {
    const qsizetype at = columns.indexOf(column);
    // A column never set gives an invalid QVariant.
    return at >= 0 ? values.at(at) : QVariant();
}

QString Cut::describe() const {
    QString where = body == 0 ? QStringLiteral("Anagrafica fornitori") : QStringLiteral("Fattura %1").arg(body);
    if (line > 0)
        where += QStringLiteral(", riga %1").arg(line);
    return QStringLiteral("%1: %2.%3 tagliato a %4 caratteri (nel file %5): \"%6\"")
        .arg(where, table, column)
        .arg(length)
        .arg(original.size())
        .arg(original);
}

// Keys are "table.column". These lengths apply wherever the server does not declare one.
ColumnLengths defaultColumnLengths() {
    ColumnLengths lengths;
    auto add = [&](const char* table, std::initializer_list<std::pair<const char*, int>> columns) {
        for (const auto& [column, length] : columns)
            lengths.insert(QString::fromLatin1(table) + QLatin1Char('.') + QString::fromLatin1(column), length);
    };
    add("test_car", {{"rag_soc", 60},    {"indirizzo", 60},  {"comune", 50},     {"cap", 5},           {"prov", 4},
                     {"nazione", 20},    {"p_iva", 11},      {"cod_fis", 16},    {"cod_destinatario", 7},
                     {"pec", 60},        {"data_doc", 10},   {"num_doc", 10},    {"tot_doc", 12},      {"tipo_doc", 4},
                     {"tipo_pag", 4},    {"mod_pag", 4},     {"scad1", 10},      {"scad2", 10},        {"scad3", 10},
                     {"scad4", 10},      {"spese", 12},      {"arrot", 12},      {"imponibile", 12},   {"imposta", 12},
                     {"aliquota", 6},    {"imponibile2", 12}, {"imposta2", 12},  {"aliquota2", 6},     {"esig_iva", 1},
                     {"esig_iva2", 1},   {"nome_file", 40},  {"sc_tipo", 2},     {"sc_perc", 4},       {"sc_importo", 12},
                     {"natura", 4},      {"natura2", 4},     {"spese2", 12},     {"arrot2", 12},       {"normativa", 100},
                     {"normativa2", 100}, {"imp_scad1", 12}, {"imp_scad2", 12},  {"imp_scad3", 12},    {"imp_scad4", 12}});
    add("dett_car", {{"codice_tipo", 35}, {"codice_val", 35}, {"descrizione", 100}, {"quantita", 12}, {"um", 10},
                     {"prezzo_unit", 12}, {"sc_tipo", 2},     {"sc_perc", 4},       {"sc_importo", 12}, {"prezzo_tot", 12},
                     {"aliquota", 6},     {"tipo_cessione", 2}, {"ritenuta", 2},    {"natura", 4},      {"rif_amm", 20}});
    add("fornitori", {{"rag_soc", 60}, {"indirizzo", 60}, {"comune", 50}, {"cap", 5}, {"prov", 4}, {"nazione", 20},
                      {"p_iva", 11},   {"cod_fis", 16},   {"cod_destinatario", 7}, {"pec", 60}});
    return lengths;
}

// "1234.5" gives "1234,50", and "-0.001" gives "-0,001" because extra digits are kept. Unreadable
// text, including an empty string, comes back unchanged.
QString amountText(const QString& xmlNumber) {
    const std::optional<Decimal> d = readDecimal(xmlNumber);
    if (!d)
        return xmlNumber;
    return joined(*d, trimmedFraction(d->fraction, 2), QLatin1Char(','));
}

// "22.00" gives "22", and "10.50" gives "10,5".
QString rateText(const QString& xmlNumber) {
    const std::optional<Decimal> d = readDecimal(xmlNumber);
    if (!d)
        return xmlNumber;
    return joined(*d, trimmedFraction(d->fraction, 0), QLatin1Char(','));
}

// A YYYY-MM-DD value becomes DD/MM/YYYY. Any other text comes back unchanged.
QString dateText(const QString& xmlDate) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(xmlDate);
    if (!match.hasMatch())
        return xmlDate;
    return match.captured(3) + QLatin1Char('/') + match.captured(2) + QLatin1Char('/') + match.captured(1);
}

// Adds in units of 10^-8. A single unreadable or empty value makes the whole result empty. The
// output uses a point, so it can go through amountText again. For example, "100.00" plus "22.00"
// is 12200000000, which splits into "122" and "00000000" and gives "122.00". An empty list gives
// "0.00".
QString sumDecimals(const QStringList& xmlNumbers) {
    qint64 total = 0;
    for (const QString& text : xmlNumbers) {
        const std::optional<qint64> value = scaled(text);
        if (!value)
            return {};
        total += *value;
    }
    const bool negative = total < 0;
    // Padding to 9 digits keeps at least one integer digit: a total of 5 becomes "000000005",
    // which splits into "0" and "00000005".
    const QString digits = QString::number(negative ? -total : total).rightJustified(kScale + 1, QLatin1Char('0'));
    Decimal d{negative, digits.left(digits.size() - kScale), digits.right(kScale)};
    return joined(d, trimmedFraction(d.fraction, 2), QLatin1Char('.'));
}

// Counts code points, not UTF-16 units, so a surrogate pair counts as one character. With length
// 2, "a😀b" keeps "a😀", which is three units.
QString cutToLength(const QString& text, int length) {
    qsizetype units = 0;
    for (int points = 0; units < text.size() && points < length; ++points)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

Mapping map(const fatturapa::ReadDocument& document, const QString& fileName, const ColumnLengths& lengths) {
    Mapping mapping;
    Writer writer(lengths, mapping);
    const fatturapa::ReadParty& supplier = document.supplier;
    const QString header = QStringLiteral("test_car");
    const QString lineTable = QStringLiteral("dett_car");

    // Bodies are numbered from 1 in notes and cuts.
    int bodyNumber = 0;
    for (const fatturapa::ReadBody& body : document.bodies) {
        ++bodyNumber;
        PurchaseInvoice invoice;
        Row& row = invoice.header;
        auto put = [&](const char* column, const QString& value) {
            writer.put(row, header, QString::fromLatin1(column), value, bodyNumber, 0);
        };
        putSupplier(supplier, put);
        put("cod_destinatario", document.codiceDestinatario);
        put("pec", document.pecDestinatario);
        put("data_doc", dateText(body.data));
        put("num_doc", body.numero);
        // When the document gives no total, it is the sum of every summary's taxable amount and
        // tax. An unreadable amount leaves tot_doc empty.
        QString total = body.importoTotaleDocumento;
        if (total.isEmpty()) {
            QStringList parts;
            for (const fatturapa::ReadSummary& summary : body.summaries)
                parts << summary.imponibileImporto << summary.imposta;
            total = sumDecimals(parts);
        }
        put("tot_doc", amountText(total));
        put("tipo_doc", body.tipoDocumento);

        // Only the first document-level discount is stored; the rest only produce a note.
        if (!body.discounts.isEmpty()) {
            const fatturapa::ReadDiscount& discount = body.discounts.first();
            put("sc_tipo", discount.tipo);
            put("sc_perc", rateText(discount.percentuale));
            put("sc_importo", amountText(discount.importo));
            if (body.discounts.size() > 1)
                mapping.notes << QStringLiteral("Fattura %1: %2 sconti/maggiorazioni del documento, memorizzato solo il primo")
                                     .arg(bodyNumber)
                                     .arg(body.discounts.size());
        }

        // The first summary fills the plain columns and the second the columns ending in "2", such
        // as imponibile and imponibile2. Later ones only produce a note.
        for (int bucket = 0; bucket < body.summaries.size(); ++bucket) {
            const fatturapa::ReadSummary& summary = body.summaries.at(bucket);
            if (bucket >= 2) {
                mapping.notes << QStringLiteral("Fattura %1: riepilogo IVA %2 (%3) non memorizzato: la fattura d'acquisto "
                                                "ne tiene due")
                                     .arg(bodyNumber)
                                     .arg(bucket + 1)
                                     .arg(summaryLabel(summary));
                continue;
            }
            const QString suffix = bucket == 0 ? QString() : QStringLiteral("2");
            auto putBucket = [&](const char* column, const QString& value) {
                writer.put(row, header, QString::fromLatin1(column) + suffix, value, bodyNumber, 0);
            };
            putBucket("aliquota", rateText(summary.aliquotaIVA));
            putBucket("imponibile", amountText(summary.imponibileImporto));
            putBucket("imposta", amountText(summary.imposta));
            putBucket("esig_iva", summary.esigibilitaIVA);
            putBucket("natura", summary.natura);
            putBucket("normativa", summary.riferimentoNormativo);
            putBucket("spese", amountText(summary.speseAccessorie));
            putBucket("arrot", amountText(summary.arrotondamento));
        }

        // n_rate counts every instalment of the first payment block, even beyond four, and is 0
        // without payments. It is set directly as an integer, so it is never cut.
        int instalments = 0;
        if (!body.payments.isEmpty()) {
            const fatturapa::ReadPayment& payment = body.payments.first();
            put("tipo_pag", payment.condizioniPagamento);
            if (!payment.details.isEmpty())
                put("mod_pag", payment.details.first().modalitaPagamento);
            instalments = payment.details.size();
            for (int i = 0; i < payment.details.size() && i < 4; ++i) {
                const QString n = QString::number(i + 1);
                writer.put(row, header, QStringLiteral("scad") + n, dateText(payment.details.at(i).dataScadenzaPagamento),
                           bodyNumber, 0);
                writer.put(row, header, QStringLiteral("imp_scad") + n, amountText(payment.details.at(i).importoPagamento),
                           bodyNumber, 0);
            }
            if (payment.details.size() > 4)
                mapping.notes << QStringLiteral("Fattura %1: %2 rate, memorizzate le prime quattro")
                                     .arg(bodyNumber)
                                     .arg(payment.details.size());
            if (body.payments.size() > 1)
                mapping.notes << QStringLiteral("Fattura %1: %2 blocchi di pagamento, memorizzato solo il primo")
                                     .arg(bodyNumber)
                                     .arg(body.payments.size());
        }
        row.set(QStringLiteral("n_rate"), instalments);
        put("nome_file", fileName);

        int position = 0;
        for (const fatturapa::ReadLine& line : body.lines) {
            ++position;
            bool numbered = false;
            // NumeroLinea is used when it is an integer, and the line's position otherwise: lines
            // numbered "1", "x" and "3" get 1, 2 and 3.
            const int number = line.numeroLinea.trimmed().toInt(&numbered);
            const int prog = numbered ? number : position;
            Row lineRow;
            lineRow.set(QStringLiteral("prog"), prog);
            auto putLine = [&](const char* column, const QString& value) {
                writer.put(lineRow, lineTable, QString::fromLatin1(column), value, bodyNumber, prog);
            };
            putLine("codice_tipo", line.codiceTipo);
            putLine("codice_val", line.codiceValore);
            putLine("descrizione", line.descrizione);
            putLine("quantita", amountText(line.quantita));
            putLine("um", line.unitaMisura);
            putLine("prezzo_unit", amountText(line.prezzoUnitario));
            // Every line has the same columns, so that lines go in together.
            const fatturapa::ReadDiscount discount = line.discounts.value(0);
            putLine("sc_tipo", discount.tipo);
            putLine("sc_perc", rateText(discount.percentuale));
            putLine("sc_importo", amountText(discount.importo));
            if (line.discounts.size() > 1)
                mapping.notes << QStringLiteral("Fattura %1, riga %2: %3 sconti/maggiorazioni, memorizzato solo il primo")
                                     .arg(bodyNumber)
                                     .arg(prog)
                                     .arg(line.discounts.size());
            putLine("prezzo_tot", amountText(line.prezzoTotale));
            putLine("aliquota", rateText(line.aliquotaIVA));
            putLine("tipo_cessione", line.tipoCessionePrestazione);
            putLine("ritenuta", line.ritenuta);
            putLine("natura", line.natura);
            putLine("rif_amm", line.riferimentoAmministrazione);
            invoice.lines.append(lineRow);
        }
        mapping.invoices.append(invoice);
    }

    // The fornitori row is built once, after all bodies. Its cuts carry body 0.
    Row& registry = mapping.supplier;
    const QString suppliers = QStringLiteral("fornitori");
    putSupplier(supplier, [&](const char* column, const QString& value) {
        writer.put(registry, suppliers, QString::fromLatin1(column), value, 0, 0);
    });
    return mapping;
}

} // namespace received
