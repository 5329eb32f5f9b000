/*
 * Tests the writer that turns stored company, header, line and reference records into the text
 * lines of a FatturaPA invoice file, in the FPR12 and FPA12 forms. Each test starts from
 * business(), a business customer with one line at 22, changes a copy through a Mutation, and
 * calls buildDocument, which returns the document as a list of lines. The golden test compares the
 * joined bytes with stored files, validates them against the schema, recomputes the exchange
 * system's arithmetic, reads the file back and checks that preflight and writtenValues agree with
 * it. Other tests count single elements, check the order of reference groups, check that null and
 * empty texts give the same file, and check ConversionError messages.
 */
#include <QtTest>

#include "platform/core/errors.h"
#include "support/schema.h"
#include "xml/fatturapareader.h"
#include "xml/invoicedocument.h"
#include "xml/preflight.h"

#include <functional>

using namespace fatturapa;

using Mutation = std::function<void(InvoiceData&)>;
// Registering these types lets QTest::addColumn and QFETCH carry them in the data-driven tests
// below.
Q_DECLARE_METATYPE(Mutation)
Q_DECLARE_METATYPE(fatturapa::Form)
Q_DECLARE_METATYPE(fatturapa::InvoiceData)

namespace {

// Sets each pair in order through setValue, so the fixtures read as literal tables of column name
// and value.
Record record(std::initializer_list<std::pair<const char*, QVariant>> values) {
    Record result;
    for (const auto& [name, value] : values)
        result.setValue(QLatin1String(name), value);
    return result;
}

// A default-constructed QVariant is null, unlike an empty string; the tests set it where a stored
// field is NULL and expect it to be handled differently from "" in some places and the same in
// others.
const QVariant kNull;

// The issuing company. Its p_iva 01234567890 gives the IT01234567890 prefix of the file name, its
// rag_soc exercises the escaping of '&', and its iban is what an MP05 payment writes.
Record company() {
    return record({{"codice", 1},
                   {"rag_soc", "Alfa & Beta S.r.l."},
                   {"p_iva", "01234567890"},
                   {"cod_fis", "01234567890"},
                   {"reg_fisc", "RF01"},
                   {"indirizzo", "Via Roma 1"},
                   {"cap", "27100"},
                   {"comune", "Pavia"},
                   {"prov", "PV"},
                   {"nazione", "IT"},
                   {"uff_rea", "PV"},
                   {"num_rea", "123456"},
                   {"capit_soc", "10000"},
                   {"soc_uni", "SM"},
                   {"stato_liq", "LN"},
                   {"mail", "info@alfabeta.it"},
                   {"telefono", "0382123456"},
                   {"path", "/tmp/"},
                   {"iban", "IT60X0542811101000000123456"}});
}

// A business customer with its recipient code, one bucket at 22, paid in cash.
Record businessHeader() {
    // The amounts are consistent: imponibile 100,00 at aliquota 22 gives imposta 22,00 and tot_doc
    // 122,00. Amounts use a decimal comma as stored. Buckets 2 to 4 are empty, and esig_iva4 is
    // null rather than empty, which the FPA12 chargeability rows rely on.
    return record({{"id_invio", 42},
                   {"rag_soc", "Gamma Costruzioni S.p.A."},
                   {"indirizzo", "Corso Cavour 10"},
                   {"comune", "Milano"},
                   {"cap", "20121"},
                   {"prov", "MI"},
                   {"nazione", "IT"},
                   {"p_iva", "09876543210"},
                   {"cod_fis", "09876543210"},
                   {"cod_dest", "ABC1234"},
                   {"pec", ""},
                   {"data_doc", "15/03/2024"},
                   {"num_doc", "12"},
                   {"tot_doc", "122,00"},
                   {"tipo_doc", "TD01"},
                   {"tipo_pag", "TP02"},
                   {"mod_pag", "MP01"},
                   {"n_rate", 0},
                   {"scad1", ""},
                   {"scad2", ""},
                   {"scad3", ""},
                   {"scad4", ""},
                   {"spese", "0,00"},
                   {"arrot", "0,00"},
                   {"imponibile", "100,00"},
                   {"imposta", "22,00"},
                   {"aliquota", "22"},
                   {"imponibile2", ""},
                   {"imposta2", ""},
                   {"aliquota2", ""},
                   {"esig_iva", "I"},
                   {"esig_iva2", "I"},
                   {"nome_file", ""},
                   {"sc_tipo", ""},
                   {"sc_perc", ""},
                   {"sc_importo", "0,00"},
                   {"spese2", "0,00"},
                   {"arrot2", "0,00"},
                   {"natura", ""},
                   {"natura2", ""},
                   {"tot_omaggio", "0,00"},
                   {"dest_soc", "Gamma Costruzioni S.p.A."},
                   {"dest_comune", "Lodi"},
                   {"dest_indir", "Via Cantiere 3"},
                   {"imponibile3", ""},
                   {"imposta3", ""},
                   {"aliquota3", ""},
                   {"esig_iva3", "I"},
                   {"spese3", "0,00"},
                   {"arrot3", "0,00"},
                   {"natura3", ""},
                   {"imponibile4", ""},
                   {"imposta4", ""},
                   {"aliquota4", ""},
                   {"esig_iva4", kNull},
                   {"natura4", ""}});
}

// Every line belongs to invoice 42 with prog 1 and unit PZ; amounts are passed as stored text with
// a decimal comma, and the discount, nature and management fields start empty, so each test sets
// only what it checks.
Record line(const char* description, const char* quantity, const char* unitPrice, const char* total,
            const char* rate) {
    return record({{"id_invio", 42},
                   {"prog", 1},
                   {"codice_tipo", ""},
                   {"codice_val", ""},
                   {"descrizione", description},
                   {"quantita", quantity},
                   {"um", "PZ"},
                   {"prezzo_unit", unitPrice},
                   {"sc_tipo", ""},
                   {"sc_perc", ""},
                   {"sc_importo", ""},
                   {"prezzo_tot", total},
                   {"aliquota", rate},
                   {"tipo_cessione", ""},
                   {"ritenuta", ""},
                   {"natura", ""},
                   {"rif_amm", ""},
                   {"categoria", ""},
                   {"lotto", ""},
                   {"origine", ""}});
}

// A row of one reference kind, such as DatiContratto, with its line number, document id, date as
// dd/mm/yyyy and item number; commission code, CUP and CIG start empty.
Record referenceRow(const char* kind, int lineNumber, const char* document, const char* date,
                    const char* item) {
    return record({{"id_invio", 42},
                   {"tipo", kind},
                   {"n_linea", lineNumber},
                   {"id_documento", document},
                   {"data", date},
                   {"numero", item},
                   {"cod_comm", ""},
                   {"cup", ""},
                   {"cig", ""}});
}

// A ReferenceGroup pairs a header record naming the kind with its rows; the rows are moved in.
ReferenceGroup group(const char* kind, QVector<Record> rows) {
    return {record({{"id_invio", 42}, {"tipo", kind}}), std::move(rows)};
}

// The baseline every test changes: one article of 4 × 25,0000 = 100,000 at 22, matching the
// header's single bucket of 100,00. The article carries an internal code so CodiceTipo and
// CodiceValore are written.
InvoiceData business() {
    // The register code is a null QString; the progressive rows show that an empty register is
    // treated like any register other than "A".
    InvoiceData data{company(), businessHeader(), {}, {}, QString()};
    Record article = line("Cemento 325 - sacco 25 kg", "4,00", "25,0000", "100,000", "22");
    article.setValue("codice_tipo", "INTERNO");
    article.setValue("codice_val", "CEM-325");
    data.lines = {article};
    return data;
}

// Takes the data by value, so the mutation changes a copy and each test row starts from a fresh
// fixture.
InvoiceData with(InvoiceData data, const Mutation& change) {
    change(data);
    return data;
}

// Overwrites several header fields at once; fields not listed keep their fixture values.
void setHeader(InvoiceData& data, std::initializer_list<std::pair<const char*, QVariant>> values) {
    for (const auto& [name, value] : values)
        data.header.setValue(QLatin1String(name), value);
}

// The file's bytes: every line, the last one included, ends with CR LF.
QByteArray fileBytes(const QStringList& lines) {
    // Joining with CR LF and appending one more gives every line, the last included, its CR LF:
    // two lines "a", "b" become "a\r\nb\r\n". The golden files must match these bytes exactly.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The exchange system's arithmetic, worked out again from a file's own values:
// each line's total from its unit price, discounts and quantity (00423), each
// summary's taxable amount from its lines (00422) and its tax from its taxable
// amount (00421). Returns what does not agree.
QStringList sdiArithmetic(const QByteArray& file) {
    // Quantity defaults to 1 because a line whose quantity is zero writes no Quantita, and such a
    // line's total is then compared with its unit price alone.
    struct Line {
        double unit = 0, quantity = 1, total = 0, rate = 0;
        QString nature;
        QVector<std::tuple<QString, double, double>> discounts;
    };
    // One DatiRiepilogo: rate, taxable amount, tax and rounding, with the nature that separates
    // buckets at rate 0.
    struct Summary {
        double rate = 0, taxable = 0, tax = 0, rounding = 0;
        QString nature;
    };
    QVector<Line> lines;
    QVector<Summary> summaries;
    // A flat walk over start elements; section remembers whether the last DettaglioLinee or
    // DatiRiepilogo opened, and each later value is stored on the last entry of that kind.
    // AliquotaIVA and Natura occur in both sections, so section decides where they go.
    QXmlStreamReader xml(file);
    QString section;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        // Each opening of either element starts a new entry, so entries keep document order.
        if (name == "DettaglioLinee" || name == "DatiRiepilogo") {
            section = name;
            if (name == "DettaglioLinee")
                lines.append(Line());
            else
                summaries.append(Summary());
            continue;
        }
        // A discount inside a line is read in its own loop up to its closing tag. A document-level
        // ScontoMaggiorazione comes before any DettaglioLinee, while section is still empty, so it
        // is not taken here.
        if (name == "ScontoMaggiorazione" && section == "DettaglioLinee") {
            QString type;
            // -1 marks a part that is absent: with no Percentuale the amount is used instead.
            double percentage = -1, perUnit = -1;
            while (!(xml.isEndElement() && xml.name() == QLatin1String("ScontoMaggiorazione"))) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("Tipo"))
                    type = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == QLatin1String("Percentuale"))
                    percentage = xml.readElementText().toDouble();
                else if (xml.isStartElement() && xml.name() == QLatin1String("Importo"))
                    perUnit = xml.readElementText().toDouble();
            }
            lines.last().discounts.append({type, percentage, perUnit});
            continue;
        }
        // Elements outside the two sections, and those before the first entry, are skipped.
        if (section == "DettaglioLinee" && !lines.isEmpty()) {
            Line& l = lines.last();
            if (name == "PrezzoUnitario")
                l.unit = xml.readElementText().toDouble();
            else if (name == "Quantita")
                l.quantity = xml.readElementText().toDouble();
            else if (name == "PrezzoTotale")
                l.total = xml.readElementText().toDouble();
            else if (name == "AliquotaIVA")
                l.rate = xml.readElementText().toDouble();
            else if (name == "Natura")
                l.nature = xml.readElementText();
        } else if (section == "DatiRiepilogo" && !summaries.isEmpty()) {
            Summary& r = summaries.last();
            if (name == "AliquotaIVA")
                r.rate = xml.readElementText().toDouble();
            else if (name == "ImponibileImporto")
                r.taxable = xml.readElementText().toDouble();
            else if (name == "Imposta")
                r.tax = xml.readElementText().toDouble();
            else if (name == "Arrotondamento")
                r.rounding = xml.readElementText().toDouble();
            else if (name == "Natura")
                r.nature = xml.readElementText();
        }
    }
    QStringList problems;
    // Applies each discount in turn to the running unit price: a percentage scales it, otherwise
    // the amount is added or taken off per unit, MG raising and any other type lowering. The
    // Piastrelle line goes 50 − 10% = 45, and 45 × 2 = 90; the Trasporto line's 3,00 over 3 units
    // is written as 1.00, so 10 − 1 = 9 and 9 × 3 = 27.
    for (const Line& l : lines) {
        double price = l.unit;
        for (const auto& [type, percentage, perUnit] : l.discounts) {
            const double sign = type == "MG" ? 1 : -1;
            price += percentage >= 0 ? sign * price * percentage / 100 : sign * perUnit;
        }
        // One cent of tolerance, plus a tiny epsilon so that double rounding of a sum exactly one
        // cent off does not fail.
        if (std::abs(price * l.quantity - l.total) > 0.01 + 1e-9)
            problems
                << QStringLiteral("00423: %1 × %2 != %3").arg(price).arg(l.quantity).arg(l.total);
    }
    // A summary's lines are those with the same rate; at rate 0 the nature must match too, so N4
    // lines do not count towards an N2 bucket. The rounding starts the sum and the sum may differ
    // from ImponibileImporto by up to 1.00.
    for (const Summary& r : summaries) {
        double sum = r.rounding;
        for (const Line& l : lines)
            if (l.rate == r.rate && (r.rate != 0 || l.nature == r.nature))
                sum += l.total;
        if (std::abs(sum - r.taxable) > 1.0 + 1e-9)
            problems << QStringLiteral("00422: %1 != %2").arg(r.taxable).arg(sum);
        // Tax is the taxable amount times the rate, rounded to cents: 81.97 × 22 = 1803.34,
        // rounded to 1803, gives 18.03; 50.50 × 10 = 505 gives 5.05.
        const double tax = std::round(r.taxable * r.rate) / 100;
        if (std::abs(tax - r.tax) > 0.01 + 1e-9)
            problems << QStringLiteral("00421: %1 != %2").arg(r.tax).arg(tax);
    }
    return problems;
}

// What the exchange system checks, one text per element, nulls marked.
QStringList checkedValues(const ReadDocument& d) {
    // A null text becomes "-" so a field read as null and one written as empty do not compare
    // equal.
    const auto v = [](const QString& text) { return text.isNull() ? QStringLiteral("-") : text; };
    // Transmission data and customer identity first, then per body its document data, discounts,
    // lines joined by '|' with their discounts, and summaries.
    QStringList out{v(d.formatoTrasmissione), v(d.codiceDestinatario), v(d.pecDestinatario),
                    v(d.customer.idPaese),    v(d.customer.idCodice),  v(d.customer.codiceFiscale),
                    v(d.customer.nazione)};
    for (const ReadBody& b : d.bodies) {
        out << v(b.tipoDocumento) << v(b.data) << v(b.numero) << v(b.importoTotaleDocumento);
        for (const ReadDiscount& x : b.discounts)
            out << v(x.tipo) + v(x.percentuale) + v(x.importo);
        for (const ReadLine& l : b.lines) {
            out << QStringList{v(l.numeroLinea),
                               v(l.tipoCessionePrestazione),
                               v(l.codiceTipo),
                               v(l.codiceValore),
                               v(l.descrizione),
                               v(l.quantita),
                               v(l.unitaMisura),
                               v(l.prezzoUnitario),
                               v(l.prezzoTotale),
                               v(l.aliquotaIVA),
                               v(l.ritenuta),
                               v(l.natura),
                               v(l.riferimentoAmministrazione)}
                       .join('|');
            for (const ReadDiscount& x : l.discounts)
                out << v(x.tipo) + v(x.percentuale) + v(x.importo);
        }
        for (const ReadSummary& r : b.summaries)
            out << QStringList{v(r.aliquotaIVA),       v(r.natura),
                               v(r.speseAccessorie),   v(r.arrotondamento),
                               v(r.imponibileImporto), v(r.imposta),
                               v(r.esigibilitaIVA)}
                       .join('|');
    }
    return out;
}

// Returns the ConversionError message of a build, or a null QString when the build succeeds.
QString messageOf(Form form, const InvoiceData& data) {
    try {
        buildDocument(form, data);
    } catch (const ConversionError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Each slot is run by QtTest; each _data slot supplies the rows of the slot of the same name
// without the suffix.
class TestInvoiceDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressive_data();
    void progressive();
    void fileName();
    void golden_data();
    void golden();
    void referenceGroupsInSchemaOrder();
    void elements_data();
    void elements();
    void nullTextsCountAsEmpty();
    void conversionFailures_data();
    void conversionFailures();
};

// The rows agree with these rules: register "A" gives "0" and the number on four digits (7 gives
// 00007); any other register, empty included, gives "P" for FPR12 or "A" for FPA12 and the number
// on at least four digits. Past the limit the number restarts at 1: the FPR12 rows fit (n − 1) mod
// 19998 + 1 and the FPA12 rows (n − 1) mod 9999 + 1, so 12345 stays in FPR12 but becomes 2346 in
// FPA12.
void TestInvoiceDocument::progressive_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<int>("idInvio");
    QTest::addColumn<QString>("registerCode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("FPR12 main register") << Form::FPR12 << 7 << "A"
                                         << "00007";
    QTest::newRow("FPR12 other register") << Form::FPR12 << 7 << "B"
                                          << "P0007";
    QTest::newRow("FPR12 empty register") << Form::FPR12 << 7 << ""
                                          << "P0007";
    QTest::newRow("FPR12 five digits") << Form::FPR12 << 12345 << "B"
                                       << "P12345";
    QTest::newRow("FPR12 limit") << Form::FPR12 << 19998 << "B"
                                 << "P19998";
    QTest::newRow("FPR12 past limit") << Form::FPR12 << 19999 << "B"
                                      << "P0001";
    QTest::newRow("FPA12 other register") << Form::FPA12 << 7 << "B"
                                          << "A0007";
    QTest::newRow("FPA12 main register") << Form::FPA12 << 7 << "A"
                                         << "00007";
    QTest::newRow("FPA12 limit") << Form::FPA12 << 9999 << "B"
                                 << "A9999";
    QTest::newRow("FPA12 past limit") << Form::FPA12 << 10000 << "B"
                                      << "A0001";
    QTest::newRow("FPA12 five digits") << Form::FPA12 << 12345 << "B"
                                       << "A2346";
}

// Each row calls progressive directly with the form, number and register of that row.
void TestInvoiceDocument::progressive() {
    QFETCH(Form, form);
    QFETCH(int, idInvio);
    QFETCH(QString, registerCode);
    QFETCH(QString, expected);
    QCOMPARE(fatturapa::progressive(form, idInvio, registerCode), expected);
}

// The name is "IT", the company's p_iva, "_", the progressive and ".xml": number 42 on register B
// gives P0042, number 7 on register A gives 00007.
void TestInvoiceDocument::fileName() {
    QCOMPARE(fatturapa::fileName(Form::FPR12, company(), 42, "B"),
             QStringLiteral("IT01234567890_P0042.xml"));
    QCOMPARE(fatturapa::fileName(Form::FPA12, company(), 7, "A"),
             QStringLiteral("IT01234567890_00007.xml"));
}

// Each row's tag is also the name of its golden file under tests/golden, so renaming a row needs
// the file renamed.
void TestInvoiceDocument::golden_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<InvoiceData>("data");

    QTest::newRow("fpr12_business_cod_dest") << Form::FPR12 << business();

    // A private consumer: no VAT number, a personal tax code, no recipient code and no delivery
    // fields.
    QTest::newRow("fpr12_consumer_tax_code") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"rag_soc", "Mario Rossi"},
                      {"indirizzo", "Via Dante 7"},
                      {"comune", "Vigevano"},
                      {"cap", "27029"},
                      {"prov", "PV"},
                      {"p_iva", ""},
                      {"cod_fis", "RSSMRA80A01F205X"},
                      {"cod_dest", ""},
                      {"dest_soc", ""},
                      {"dest_indir", ""},
                      {"dest_comune", ""}});
    });

    // No recipient code, only a certified-mail address.
    QTest::newRow("fpr12_pec_only") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"cod_dest", ""}, {"pec", "amministrazione@pec.gamma.it"}});
    });

    // Two buckets: 100,00 at 22 gives 22,00 and 50,50 at 10 gives 5,05, so tot_doc is 100 + 22 +
    // 50,50 + 5,05 = 177,55; the two lines match the buckets for the arithmetic check.
    QTest::newRow("fpa12_public_administration") << Form::FPA12 << with(business(), [](auto& d) {
        setHeader(d, {{"rag_soc", "Comune di Pavia"},
                      {"indirizzo", "Piazza del Municipio 2"},
                      {"comune", "Pavia"},
                      {"cap", "27100"},
                      {"prov", "PV"},
                      {"p_iva", "00296180185"},
                      {"cod_fis", "00296180185"},
                      {"cod_dest", "UFABCD"},
                      {"imponibile2", "50,50"},
                      {"imposta2", "5,05"},
                      {"aliquota2", "10"},
                      {"tot_doc", "177,55"}});
        d.lines = {line("Lavori di manutenzione - 2023", "1,00", "100,0000", "100,000", "22"),
                   line("Materiale elettrico", "1,00", "50,5000", "50,500", "10")};
        // The lambda is called at once to build a contract row carrying CUP and CIG, which a plain
        // referenceRow leaves empty.
        d.references = {group("DatiContratto", {[] {
                                  Record row =
                                      referenceRow("DatiContratto", 1, "CTR 8", "01/01/2024", "");
                                  row.setValue("cup", "J11B21000010005");
                                  row.setValue("cig", "ZAB1234567");
                                  return row;
                              }()})};
    });

    // Register A with number 7 writes progressive 00007.
    QTest::newRow("fpr12_register_a") << Form::FPR12 << with(business(), [](auto& d) {
        d.registerCode = "A";
        d.header.setValue("id_invio", 7);
    });

    // Number 19999 on register B is past the FPR12 limit, so the progressive restarts at P0001.
    QTest::newRow("fpr12_register_other") << Form::FPR12 << with(business(), [](auto& d) {
        d.registerCode = "B";
        d.header.setValue("id_invio", 19999);
    });

    // The lines total 90 + 21 + 27 = 138,00 at 22, giving 30,36 of tax; the document discount is
    // 10%, stored as 13,80, and tot_doc 151,52 is 168,36 less 10%, rounded.
    QTest::newRow("fpr12_discounts") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"sc_tipo", "SC"},
                      {"sc_perc", "10"},
                      {"sc_importo", "13,80"},
                      {"imponibile", "138,00"},
                      {"imposta", "30,36"},
                      {"tot_doc", "151,52"}});
        // Shows a percentage discount on 2 × 50: 45 per unit, 90 in total; the stored amount 10,00
        // is not written when a percentage is present.
        Record discounted = line("Piastrelle 30x30", "2,00", "50,0000", "90,000", "22");
        discounted.setValue("sc_tipo", "SC");
        discounted.setValue("sc_perc", "10");
        discounted.setValue("sc_importo", "10,00");
        // A 5% surcharge on 20 gives 21; MG raises the price.
        Record surcharged = line("Posa urgente", "1,00", "20,0000", "21,000", "22");
        surcharged.setValue("sc_tipo", "MG");
        surcharged.setValue("sc_perc", "5");
        surcharged.setValue("sc_importo", "1,00");
        // An amount without a percentage, on several units: written per unit.
        Record byAmount = line("Trasporto", "3,00", "10,0000", "27,000", "22");
        byAmount.setValue("sc_tipo", "SC");
        byAmount.setValue("sc_importo", "3,00");
        d.lines = {discounted, surcharged, byAmount};
    });

    // Four buckets: 100 + 22 at 22, 40 exempt as N4 at 0, 30 + 3 at 10, 10 + 0,40 at 4, adding up
    // to tot_doc 205,40.
    QTest::newRow("fpr12_rates_and_nature") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"aliquota2", "0"},
                      {"imponibile2", "40,00"},
                      {"imposta2", "0,00"},
                      {"natura2", "N4"},
                      {"aliquota3", "10"},
                      {"imponibile3", "30,00"},
                      {"imposta3", "3,00"},
                      {"aliquota4", "4"},
                      {"imponibile4", "10,00"},
                      {"imposta4", "0,40"},
                      {"tot_doc", "205,40"}});
        // The exempt line carries the same nature N4 as bucket 2, so the arithmetic check pairs
        // them at rate 0.
        Record exempt = line("Visita medica", "1,00", "40,0000", "40,000", "0");
        exempt.setValue("natura", "N4");
        d.lines = {line("Cemento 325", "4,00", "25,0000", "100,000", "22"), exempt,
                   line("Manuale tecnico", "1,00", "30,0000", "30,000", "10"),
                   line("Pane", "2,00", "5,0000", "10,000", "4")};
    });

    // The tax 24,20 is 22% of 110,00, both lines, while tot_doc 124,20 is 100,00 plus that tax;
    // the gift's 10,00 is in tot_omaggio.
    QTest::newRow("fpr12_gift_lines") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"imposta", "24,20"}, {"tot_omaggio", "10,00"}, {"tot_doc", "124,20"}});
        Record gift = line("Calendario 2024 in omaggio", "1,00", "10,0000", "10,000", "22");
        gift.setValue("tipo_cessione", "PR");
        d.lines = {line("Cemento 325", "4,00", "25,0000", "100,000", "22"), gift};
    });

    // Two order rows, the second with null CUP and CIG, a contract with only a CIG, and an empty
    // DatiConvenzione group, which the element rows show is not written.
    QTest::newRow("fpr12_reference_groups") << Form::FPR12 << with(business(), [](auto& d) {
        Record second = referenceRow("DatiOrdineAcquisto", 1, "ORD-2024/15", "10/03/2024", "2");
        second.setValue("cod_comm", "COMM77");
        second.setValue("cup", kNull);
        second.setValue("cig", kNull);
        Record contract = referenceRow("DatiContratto", 1, "CTR 8", "01/01/2024", "");
        contract.setValue("cig", "ZAB1234567");
        d.references = {group("DatiOrdineAcquisto", {referenceRow("DatiOrdineAcquisto", 1,
                                                                  "ORD-2024/15", "10/03/2024", "1"),
                                                     second}),
                        group("DatiContratto", {contract}), group("DatiConvenzione", {})};
    });

    // Two groups of the same kind holding the same rows: all four rows are expected in the file.
    QTest::newRow("fpr12_same_kind_groups") << Form::FPR12 << with(business(), [](auto& d) {
        const QVector<Record> rows = {
            referenceRow("DatiOrdineAcquisto", 1, "ORD 1", "10/03/2024", ""),
            referenceRow("DatiOrdineAcquisto", 1, "ORD 2", "11/03/2024", "")};
        d.references = {group("DatiOrdineAcquisto", rows), group("DatiOrdineAcquisto", rows)};
    });

    // MP05 with n_rate 0 is a single payment whose due date comes from scad1.
    QTest::newRow("fpr12_mp05_single") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"mod_pag", "MP05"}, {"n_rate", 0}, {"scad1", "15/04/24"}});
    });

    // Three instalments of a 100,00 total; 81,97 at 22 gives 18,03, so taxable plus tax is exactly
    // 100,00.
    QTest::newRow("fpr12_mp05_instalments") << Form::FPR12 << with(business(), [](auto& d) {
        setHeader(d, {{"mod_pag", "MP05"},
                      {"tipo_pag", "TP01"},
                      {"n_rate", 3},
                      {"scad1", "15/04/24"},
                      {"scad2", "15/05/24"},
                      {"scad3", "14/06/24"},
                      {"imponibile", "81,97"},
                      {"imposta", "18,03"},
                      {"tot_doc", "100,00"}});
        d.lines = {line("Consulenza tecnica", "1,00", "81,9700", "81,970", "22")};
    });
}

void TestInvoiceDocument::golden() {
    QFETCH(Form, form);
    QFETCH(InvoiceData, data);
    // The row tag names both the golden file and the copy written when they differ.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QByteArray actual = fileBytes(buildDocument(form, data));

    // PROJECT_SOURCE_DIR is pasted into the literal, so the golden files are read from the source
    // tree whatever the working directory.
    QFile golden(QStringLiteral(PROJECT_SOURCE_DIR "/tests/golden/%1.xml").arg(name));
    // A missing golden file reads as empty, so the test fails and leaves the actual bytes to
    // inspect.
    const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
    if (actual != expected) {
        // Kept for review: never copied over the golden file without reading it.
        QDir().mkpath(QStringLiteral("golden-actual"));
        // The copy is written relative to the working directory, away from the golden files
        // themselves.
        QFile out(QStringLiteral("golden-actual/%1.xml").arg(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
        // Splitting on '\n' leaves each CR on its line, so a difference in line endings alone is
        // still a difference; the message trims it away.
        const QList<QByteArray> got = actual.split('\n');
        const QList<QByteArray> want = expected.split('\n');
        // Runs to the longer of the two; value() gives an empty array past the end, so extra or
        // missing lines show up as differing.
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
            const QByteArray g = got.value(i);
            const QByteArray w = want.value(i);
            if (g != w)
                QFAIL(qPrintable(
                    QStringLiteral("line %1: got '%2', expected '%3'")
                        .arg(i + 1)
                        .arg(QString::fromUtf8(g.trimmed()), QString::fromUtf8(w.trimmed()))));
        }
        QFAIL("the bytes differ");
    }

    // Byte equality alone would accept a golden file that is itself wrong, so the output must also
    // pass the schema.
    VERIFY_SCHEMA_VALID(schema::validateBytes(actual, name));
    // What the schema leaves to the exchange system holds too.
    QCOMPARE(sdiArithmetic(actual), QStringList());
    const ReadOutcome read = readFatturaPA(actual);
    QVERIFY2(read.document, qPrintable(read.error));
    // A fixed date keeps the preflight result from depending on the day the test runs; an empty
    // description means no finding.
    QCOMPARE(preflight::describe(preflight::checkDocument(*read.document, QDate(2026, 12, 13))),
             QString());
    // The checks made before writing see exactly what the file holds.
    QCOMPARE(checkedValues(writtenValues(form, data)), checkedValues(*read.document));
}

// Reference groups stored in any order come out in the order the schema fixes;
// groups of one kind keep their stored order, rows within a group too.
void TestInvoiceDocument::referenceGroupsInSchemaOrder() {
    // Every row has line number 1 and the same date; only the kind and document id vary.
    const auto row = [](const char* kind, const char* document) {
        return referenceRow(kind, 1, document, "10/03/2024", "");
    };
    // The groups are stored in the reverse of the expected order, with the order kind split into
    // two groups around the contract.
    const InvoiceData data = with(business(), [&](InvoiceData& d) {
        d.references = {group("DatiFattureCollegate", {row("DatiFattureCollegate", "F1")}),
                        group("DatiRicezione", {row("DatiRicezione", "R1")}),
                        group("DatiConvenzione", {row("DatiConvenzione", "V1")}),
                        group("DatiOrdineAcquisto",
                              {row("DatiOrdineAcquisto", "O1"), row("DatiOrdineAcquisto", "O2")}),
                        group("DatiContratto", {row("DatiContratto", "C1")}),
                        group("DatiOrdineAcquisto", {row("DatiOrdineAcquisto", "O3")})};
    });
    const QStringList lines = buildDocument(Form::FPR12, data);
    QStringList written;
    // A row's opening tag is two lines above its IdDocumento, with one line between, so each
    // opening line is paired with its id; the bound keeps i + 2 inside the list.
    for (qsizetype i = 0; i + 2 < lines.size(); ++i) {
        if (lines.at(i + 2).startsWith(QStringLiteral("<IdDocumento>")))
            written << lines.at(i) + lines.at(i + 2);
    }
    // All order rows come first in stored order, O3 from the second group after O1 and O2, then
    // contract, agreement, receipt and linked invoices.
    QCOMPARE(written, (QStringList{"<DatiOrdineAcquisto><IdDocumento>O1</IdDocumento>",
                                   "<DatiOrdineAcquisto><IdDocumento>O2</IdDocumento>",
                                   "<DatiOrdineAcquisto><IdDocumento>O3</IdDocumento>",
                                   "<DatiContratto><IdDocumento>C1</IdDocumento>",
                                   "<DatiConvenzione><IdDocumento>V1</IdDocumento>",
                                   "<DatiRicezione><IdDocumento>R1</IdDocumento>",
                                   "<DatiFattureCollegate><IdDocumento>F1</IdDocumento>"}));
    // Checks that the reordered file is valid against the schema too, not only in order.
    VERIFY_SCHEMA_VALID(schema::validateBytes(fileBytes(lines), "reference_groups_reversed"));
}

// Each row changes one aspect of business() and lists exact lines that must appear and prefixes
// that must not.
void TestInvoiceDocument::elements_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<Mutation>("change");
    // Each line listed must occur exactly as often as it is listed.
    QTest::addColumn<QStringList>("present");
    // No line may start with any of these.
    QTest::addColumn<QStringList>("absent");

    // A mutation that changes nothing, for rows checking the fixture's own output.
    const auto none = [](InvoiceData&) {};
    // The initializer_list is copied into a QVector because its backing array ends with the call,
    // while the Mutation runs later inside elements().
    const auto headerChange = [](std::initializer_list<std::pair<const char*, QVariant>> values) {
        const QVector<std::pair<const char*, QVariant>> copy(values);
        return Mutation([copy](InvoiceData& d) {
            for (const auto& [name, value] : copy)
                d.header.setValue(QLatin1String(name), value);
        });
    };
    // Same as headerChange, but on the first line, which business() always supplies.
    const auto lineChange = [](std::initializer_list<std::pair<const char*, QVariant>> values) {
        const QVector<std::pair<const char*, QVariant>> copy(values);
        return Mutation([copy](InvoiceData& d) {
            for (const auto& [name, value] : copy)
                d.lines[0].setValue(QLatin1String(name), value);
        });
    };

    // FPR12 writes a lower-case utf-8 declaration and the p: prefix on the root.
    QTest::newRow("FPR12 opening lines")
        << Form::FPR12 << Mutation(none)
        << QStringList{"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                       "<p:FatturaElettronica xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" versione=\"FPR12\" "
                       "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">",
                       "</p:FatturaElettronica>"}
        << QStringList{};
    // FPA12 writes a standalone declaration with the ns3 prefix and writes no Causale and no p:
    // element.
    QTest::newRow("FPA12 opening lines")
        << Form::FPA12 << Mutation(none)
        << QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
                       "<ns3:FatturaElettronica versione=\"FPA12\" "
                       "xmlns:ns2=\"http://www.w3.org/2000/09/xmldsig#\" "
                       "xmlns:ns3=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/"
                       "v1.2\">",
                       "<FormatoTrasmissione>FPA12</FormatoTrasmissione>",
                       "</ns3:FatturaElettronica>"}
        << QStringList{"<Causale>", "<p:"};

    // The text is "Consegna Sede: " then name, address and town separated by single spaces; the
    // address loses its outer spaces.
    QTest::newRow("causal text trimmed")
        << Form::FPR12
        << headerChange({{"dest_soc", "ALFA SRL"},
                         {"dest_indir", " Via Larga 5 "},
                         {"dest_comune", "Pavia"}})
        << QStringList{"<Causale>Consegna Sede: ALFA SRL Via Larga 5 Pavia</Causale>"}
        << QStringList{};
    // Null parts count as empty and the separators stay, so three spaces follow the colon.
    QTest::newRow("causal text of null delivery fields")
        << Form::FPR12
        << headerChange({{"dest_soc", kNull}, {"dest_indir", ""}, {"dest_comune", kNull}})
        << QStringList{"<Causale>Consegna Sede:   </Causale>"} << QStringList{};
    // Here '&' becomes &#38; and '/' becomes &#47;; the town Lodi comes from the fixture.
    QTest::newRow("causal text escaped")
        << Form::FPR12 << headerChange({{"dest_soc", "B&B"}, {"dest_indir", "V.le Po 1/A"}})
        << QStringList{"<Causale>Consegna Sede: B&#38;B V.le Po 1&#47;A Lodi</Causale>"}
        << QStringList{};

    // '&' in the company name becomes a numeric reference.
    QTest::newRow("company name escaped")
        << Form::FPR12 << Mutation(none)
        << QStringList{"<Denominazione>Alfa &#38; Beta S.r.l.</Denominazione>"} << QStringList{};
    // MP05 makes the payment block appear, so Beneficiario is written with the same escaping as
    // the company name.
    QTest::newRow("angle brackets in Beneficiario escaped")
        << Form::FPR12 << Mutation([](InvoiceData& d) {
               d.company.setValue("rag_soc", "Bianchi <Ferramenta> & C.");
               d.header.setValue("mod_pag", "MP05");
           })
        << QStringList{"<Denominazione>Bianchi &#60;Ferramenta&#62; &#38; C.</Denominazione>",
                       "<Beneficiario>Bianchi &#60;Ferramenta&#62; &#38; C.</Beneficiario>"}
        << QStringList{};
    // Other values escape only &, < and >, so '/' and '"' stay as they are, unlike in Causale.
    QTest::newRow("plain values escape only & < >")
        << Form::FPR12 << Mutation([](InvoiceData& d) {
               d.header.setValue("num_doc", "12/A<B>&-1");
               d.lines[0].setValue("codice_val", "CEM-325/\"x\"");
           })
        << QStringList{"<Numero>12/A&#60;B&#62;&#38;-1</Numero>",
                       "<CodiceValore>CEM-325/\"x\"</CodiceValore>"}
        << QStringList{};

    // With no code and no PEC, FPR12 writes the seven zeros of the code for certified mail and no
    // PECDestinatario.
    QTest::newRow("empty cod_dest FPR12")
        << Form::FPR12 << headerChange({{"cod_dest", ""}})
        << QStringList{"<CodiceDestinatario>0000000</CodiceDestinatario>"}
        << QStringList{"<PECDestinatario>"};
    // FPA12 writes a null code as an empty element, not as zeros.
    QTest::newRow("empty cod_dest FPA12")
        << Form::FPA12 << headerChange({{"cod_dest", kNull}})
        << QStringList{"<CodiceDestinatario></CodiceDestinatario>"} << QStringList{};
    // A PEC address goes only with the code for certified mail; the stored one stays.
    QTest::newRow("cod_dest and pec")
        << Form::FPR12 << headerChange({{"pec", "a@pec.it"}})
        << QStringList{"<CodiceDestinatario>ABC1234</CodiceDestinatario>"}
        << QStringList{"<PECDestinatario>a@pec.it</PECDestinatario>"};
    // With the zeros code written explicitly, the PEC address is written beside it.
    QTest::newRow("pec with the code for certified mail")
        << Form::FPR12 << headerChange({{"pec", "a@pec.it"}, {"cod_dest", "0000000"}})
        << QStringList{"<CodiceDestinatario>0000000</CodiceDestinatario>",
                       "<PECDestinatario>a@pec.it</PECDestinatario>"}
        << QStringList{};
    // An empty code becomes 0000000, so the PEC is written as well.
    QTest::newRow("pec without a code")
        << Form::FPR12 << headerChange({{"pec", "a@pec.it"}, {"cod_dest", ""}})
        << QStringList{"<CodiceDestinatario>0000000</CodiceDestinatario>",
                       "<PECDestinatario>a@pec.it</PECDestinatario>"}
        << QStringList{};
    // A public administration's own code excludes the PEC.
    QTest::newRow("pec never beside a public administration's code")
        << Form::FPA12 << headerChange({{"pec", "a@pec.it"}, {"cod_dest", "UFABCD"}})
        << QStringList{"<CodiceDestinatario>UFABCD</CodiceDestinatario>"}
        << QStringList{"<PECDestinatario>a@pec.it</PECDestinatario>"};
    // Null VAT number and tax code leave only the company's IdFiscaleIVA, once; the null postcode
    // gives an empty CAP element.
    QTest::newRow("customer identifiers and postcode null")
        << Form::FPR12 << headerChange({{"p_iva", kNull}, {"cod_fis", kNull}, {"cap", kNull}})
        << QStringList{"<IdFiscaleIVA>", "<CAP></CAP>"}
        << QStringList{"<IdCodice>09876543210</IdCodice>"};
    // A customer without a VAT number is identified by its tax code; no empty IdCodice is written.
    QTest::newRow("customer without p_iva FPR12")
        << Form::FPR12 << headerChange({{"p_iva", ""}, {"cod_fis", "RSSMRA80A01F205X"}})
        << QStringList{"<IdFiscaleIVA>", "<CodiceFiscale>RSSMRA80A01F205X</CodiceFiscale>"}
        << QStringList{"<IdCodice>09876543210</IdCodice>", "<IdCodice></IdCodice>"};
    // With a VAT number both company and customer write IdFiscaleIVA, hence the two entries.
    QTest::newRow("customer with p_iva FPR12")
        << Form::FPR12 << Mutation(none)
        << QStringList{"<IdFiscaleIVA>", "<IdFiscaleIVA>", "<IdCodice>09876543210</IdCodice>"}
        << QStringList{};
    // In FPA12 the customer's VAT number and its tax code are not written; the tax code present is
    // the company's.
    QTest::newRow("customer p_iva never written FPA12")
        << Form::FPA12 << headerChange({{"cod_fis", ""}})
        << QStringList{"<IdFiscaleIVA>", "<CodiceFiscale>01234567890</CodiceFiscale>"}
        << QStringList{"<IdCodice>09876543210</IdCodice>", "<CodiceFiscale>09876543210"};
    // An empty company province and a null customer province both leave out Provincia.
    QTest::newRow("empty provinces") << Form::FPR12 << Mutation([](InvoiceData& d) {
        d.company.setValue("prov", "");
        d.header.setValue("prov", kNull);
    }) << QStringList{} << QStringList{"<Provincia>"};
    // The stored 10000 is written with two decimals.
    QTest::newRow("share capital")
        << Form::FPR12 << Mutation(none)
        << QStringList{"<CapitaleSociale>10000.00</CapitaleSociale>"} << QStringList{};

    // A zero percentage writes no document discount even though a type is set.
    QTest::newRow("document discount 0")
        << Form::FPR12 << headerChange({{"sc_tipo", "SC"}, {"sc_perc", "0"}}) << QStringList{}
        << QStringList{"<ScontoMaggiorazione>"};
    // An empty percentage writes no discount.
    QTest::newRow("document discount empty")
        << Form::FPR12 << headerChange({{"sc_tipo", "SC"}, {"sc_perc", ""}}) << QStringList{}
        << QStringList{"<ScontoMaggiorazione>"};
    // Null type and percentage write nothing.
    QTest::newRow("document discount null")
        << Form::FPR12 << headerChange({{"sc_tipo", kNull}, {"sc_perc", kNull}}) << QStringList{}
        << QStringList{"<ScontoMaggiorazione>"};
    // A percentage without a type writes neither the discount nor a Tipo.
    QTest::newRow("document discount without type")
        << Form::FPR12 << headerChange({{"sc_tipo", kNull}, {"sc_perc", "5"}}) << QStringList{}
        << QStringList{"<ScontoMaggiorazione>", "<Tipo>"};
    // A document discount carries its type and percentage with two decimals, never an Importo.
    QTest::newRow("document discount 5")
        << Form::FPR12 << headerChange({{"sc_tipo", "SC"}, {"sc_perc", "5"}})
        << QStringList{"<ScontoMaggiorazione>", "<Tipo>SC</Tipo>",
                       "<Percentuale>5.00</Percentuale>", "</ScontoMaggiorazione>"}
        << QStringList{"<Importo>"};
    // The decimal comma becomes a point: 12,5 is written as 12.50.
    QTest::newRow("document surcharge 12,5")
        << Form::FPR12 << headerChange({{"sc_tipo", "MG"}, {"sc_perc", "12,5"}})
        << QStringList{"<Tipo>MG</Tipo>", "<Percentuale>12.50</Percentuale>"} << QStringList{};

    // The exchange system reads a percentage on the unit price and an amount per
    // unit: a line with a percentage carries only that, else the stored whole-line
    // amount divided by the quantity written.
    QTest::newRow("line discount")
        << Form::FPR12 << lineChange({{"sc_tipo", "SC"}, {"sc_perc", "10"}, {"sc_importo", "1,5"}})
        << QStringList{"<TipoCessionePrestazione>SC</TipoCessionePrestazione>",
                       "<ScontoMaggiorazione>", "<Tipo>SC</Tipo>",
                       "<Percentuale>10.00</Percentuale>"}
        << QStringList{"<Importo>1.50</Importo>"};
    // A surcharge also marks the line with TipoCessionePrestazione SC; the percentage 2,5 wins
    // over the amount 3.
    QTest::newRow("line surcharge")
        << Form::FPR12 << lineChange({{"sc_tipo", "MG"}, {"sc_perc", "2,5"}, {"sc_importo", "3"}})
        << QStringList{"<TipoCessionePrestazione>SC</TipoCessionePrestazione>", "<Tipo>MG</Tipo>",
                       "<Percentuale>2.50</Percentuale>"}
        << QStringList{"<Importo>3.00</Importo>"};
    QTest::newRow("line discount amount per unit")
        << Form::FPR12
        << lineChange(
               {{"sc_tipo", "SC"}, {"sc_perc", ""}, {"sc_importo", "10,00"}, {"quantita", "2"}})
        << QStringList{"<Quantita>2.00</Quantita>", "<Importo>5.00</Importo>"}
        << QStringList{"<Percentuale>"};
    // A zero percentage counts as none; 10 over 3 units is written with eight decimals,
    // 3.33333333.
    QTest::newRow("line discount amount per unit with more decimals")
        << Form::FPR12
        << lineChange(
               {{"sc_tipo", "SC"}, {"sc_perc", "0,00"}, {"sc_importo", "10"}, {"quantita", "3"}})
        << QStringList{"<Importo>3.33333333</Importo>"} << QStringList{"<Percentuale>"};
    // Quantity 0 writes no Quantita and leaves the amount undivided at 1.50.
    QTest::newRow("line discount amount without quantity")
        << Form::FPR12
        << lineChange(
               {{"sc_tipo", "SC"}, {"sc_perc", kNull}, {"sc_importo", "1,5"}, {"quantita", "0"}})
        << QStringList{"<Importo>1.50</Importo>"} << QStringList{"<Percentuale>", "<Quantita>"};
    // An empty amount beside a percentage writes the percentage only.
    QTest::newRow("line discount without amount")
        << Form::FPR12 << lineChange({{"sc_tipo", "SC"}, {"sc_perc", "10,00"}, {"sc_importo", ""}})
        << QStringList{"<ScontoMaggiorazione>", "<Percentuale>10.00</Percentuale>"}
        << QStringList{"<Importo>"};
    // A null amount behaves like an empty one.
    QTest::newRow("line discount with null amount")
        << Form::FPR12 << lineChange({{"sc_tipo", "SC"}, {"sc_perc", "10"}, {"sc_importo", kNull}})
        << QStringList{"<ScontoMaggiorazione>", "<Percentuale>10.00</Percentuale>"}
        << QStringList{"<Importo>"};
    // Without a discount no TipoCessionePrestazione is written at all.
    QTest::newRow("line without discount")
        << Form::FPR12 << Mutation(none) << QStringList{}
        << QStringList{"<TipoCessionePrestazione>", "<ScontoMaggiorazione>"};
    // A zero quantity is left out entirely.
    QTest::newRow("quantity 0,00") << Form::FPR12 << lineChange({{"quantita", "0,00"}})
                                   << QStringList{} << QStringList{"<Quantita>"};
    // Quantity 2 is written with two decimals.
    QTest::newRow("quantity 2") << Form::FPR12 << lineChange({{"quantita", "2"}})
                                << QStringList{"<Quantita>2.00</Quantita>"} << QStringList{};
    // NumeroLinea counts the written lines from 1, ignoring the stored prog of 9.
    QTest::newRow("line numbers count the lines")
        << Form::FPR12 << Mutation([](InvoiceData& d) {
               d.lines = {line("a", "1", "1", "1", "22"), line("b", "1", "1", "1", "22"),
                          line("c", "1", "1", "1", "22")};
               d.lines[0].setValue("prog", 9);
           })
        << QStringList{"<NumeroLinea>1</NumeroLinea>", "<NumeroLinea>2</NumeroLinea>",
                       "<NumeroLinea>3</NumeroLinea>"}
        << QStringList{"<NumeroLinea>4", "<NumeroLinea>9"};
    // Unit and total prices take four decimals, so 3 becomes 3.0000; AliquotaIVA 22.00 appears
    // once on the line and once in the summary.
    QTest::newRow("line numbers and prices")
        << Form::FPR12 << lineChange({{"prezzo_unit", "0,1235"}, {"prezzo_tot", "3"}})
        << QStringList{"<PrezzoUnitario>0.1235</PrezzoUnitario>",
                       "<PrezzoTotale>3.0000</PrezzoTotale>", "<AliquotaIVA>22.00</AliquotaIVA>",
                       "<AliquotaIVA>22.00</AliquotaIVA>"}
        << QStringList{};
    // An empty unit of measure writes no UnitaMisura.
    QTest::newRow("line options")
        << Form::FPR12
        << lineChange({{"ritenuta", "SI"}, {"natura", "N2.1"}, {"rif_amm", "R1"}, {"um", ""}})
        << QStringList{"<Ritenuta>SI</Ritenuta>", "<Natura>N2.1</Natura>",
                       "<RiferimentoAmministrazione>R1</RiferimentoAmministrazione>"}
        << QStringList{"<UnitaMisura>"};
    // A blank category writes no group; lot and origin each get their own AltriDatiGestionali, the
    // lot kept with its spaces.
    QTest::newRow("management data")
        << Form::FPR12 << lineChange({{"categoria", "   "}, {"lotto", " L7 "}, {"origine", "IT"}})
        << QStringList{"<AltriDatiGestionali>",
                       "<TipoDato>Lotto</TipoDato>",
                       "<RiferimentoTesto> L7 </RiferimentoTesto>",
                       "</AltriDatiGestionali>",
                       "<AltriDatiGestionali>",
                       "<TipoDato>Origine</TipoDato>",
                       "<RiferimentoTesto>IT</RiferimentoTesto>",
                       "</AltriDatiGestionali>"}
        << QStringList{"<TipoDato>Categoria"};
    // With no lines the goods section and one summary are still written, just no DettaglioLinee.
    QTest::newRow("no lines") << Form::FPR12 << Mutation([](InvoiceData& d) { d.lines.clear(); })
                              << QStringList{"<DatiBeniServizi>", "<DatiRiepilogo>"}
                              << QStringList{"<DettaglioLinee>"};

    // With imponibile2 empty, bucket 2 is not written and its rate "abc" is never converted, so
    // there is one summary and no error.
    QTest::newRow("imponibile2 empty") << Form::FPR12 << headerChange({{"aliquota2", "abc"}})
                                       << QStringList{"<DatiRiepilogo>"} << QStringList{};
    // A taxable amount of 0,00 still writes the bucket, so two summaries appear.
    QTest::newRow("imponibile2 0,00")
        << Form::FPR12
        << headerChange({{"imponibile2", "0,00"}, {"imposta2", "0"}, {"aliquota2", "10"}})
        << QStringList{"<DatiRiepilogo>", "<DatiRiepilogo>", "<AliquotaIVA>10.00</AliquotaIVA>",
                       "<ImponibileImporto>0.00</ImponibileImporto>"}
        << QStringList{};
    // A nature on bucket 1 replaces EsigibilitaIVA.
    QTest::newRow("nature N2") << Form::FPR12 << headerChange({{"natura", "N2"}})
                               << QStringList{"<Natura>N2</Natura>"}
                               << QStringList{"<EsigibilitaIVA>"};
    QTest::newRow("chargeability I")
        << Form::FPR12 << Mutation(none) << QStringList{"<EsigibilitaIVA>I</EsigibilitaIVA>"}
        << QStringList{};
    // Empty chargeability writes no element in FPR12.
    QTest::newRow("chargeability empty FPR12") << Form::FPR12 << headerChange({{"esig_iva", ""}})
                                               << QStringList{} << QStringList{"<EsigibilitaIVA>"};
    // Null chargeability behaves like empty in FPR12.
    QTest::newRow("chargeability null FPR12") << Form::FPR12 << headerChange({{"esig_iva", kNull}})
                                              << QStringList{} << QStringList{"<EsigibilitaIVA>"};
    // FPA12 writes S whatever the stored value, D here.
    QTest::newRow("chargeability FPA12")
        << Form::FPA12 << headerChange({{"esig_iva", "D"}})
        << QStringList{"<EsigibilitaIVA>S</EsigibilitaIVA>"} << QStringList{};
    // FPA12 writes S on bucket 4 too, although esig_iva4 is null in the fixture.
    QTest::newRow("chargeability of null field FPA12")
        << Form::FPA12
        << headerChange({{"imponibile4", "1,00"}, {"imposta4", "0,04"}, {"aliquota4", "4"}})
        << QStringList{"<EsigibilitaIVA>S</EsigibilitaIVA>", "<EsigibilitaIVA>S</EsigibilitaIVA>"}
        << QStringList{};
    // In FPA12 a nature also replaces the chargeability.
    QTest::newRow("nature N4 FPA12")
        << Form::FPA12 << headerChange({{"natura", "N4"}}) << QStringList{"<Natura>N4</Natura>"}
        << QStringList{"<EsigibilitaIVA>"};
    // A negative rounding and expenses that round to 0.00 are both left out.
    QTest::newRow("negative rounding, tiny expenses")
        << Form::FPR12 << headerChange({{"arrot", "-0,01"}, {"spese", "0,004"}}) << QStringList{}
        << QStringList{"<Arrotondamento>", "<SpeseAccessorie>"};
    // Expenses and rounding are written with two decimals when set.
    QTest::newRow("expenses and rounding")
        << Form::FPR12 << headerChange({{"arrot", "0,3"}, {"spese", "5"}})
        << QStringList{"<SpeseAccessorie>5.00</SpeseAccessorie>",
                       "<Arrotondamento>0.30</Arrotondamento>"}
        << QStringList{};
    QTest::newRow("bucket 4 has no expenses")
        << Form::FPR12
        << headerChange(
               {{"imponibile4", "1,00"}, {"imposta4", "0,04"}, {"aliquota4", "4"}, {"spese", "5"}})
        << QStringList{"<SpeseAccessorie>5.00</SpeseAccessorie>", "<DatiRiepilogo>",
                       "<DatiRiepilogo>", "<EsigibilitaIVA>I</EsigibilitaIVA>"}
        << QStringList{};

    // Each row opens its own DatiOrdineAcquisto; line number 0, an empty item and empty CUP are
    // left out, an empty document id stays as an empty element, dates become yyyy-mm-dd, and the
    // empty contract group writes nothing.
    QTest::newRow("reference rows one element each")
        << Form::FPR12 << Mutation([](InvoiceData& d) {
               d.references = {
                   group("DatiOrdineAcquisto",
                         {referenceRow("DatiOrdineAcquisto", 0, "", "10/03/2024", ""),
                          referenceRow("DatiOrdineAcquisto", 2, "B", "11/03/2024", "7")}),
                   group("DatiContratto", {})};
           })
        << QStringList{"<DatiOrdineAcquisto>",
                       "<DatiOrdineAcquisto>",
                       "</DatiOrdineAcquisto>",
                       "</DatiOrdineAcquisto>",
                       "<IdDocumento></IdDocumento>",
                       "<Data>2024-03-10</Data>",
                       "<RiferimentoNumeroLinea>2</RiferimentoNumeroLinea>",
                       "<IdDocumento>B</IdDocumento>",
                       "<Data>2024-03-11</Data>",
                       "<NumItem>7</NumItem>"}
        << QStringList{"<DatiContratto>", "<NumItem></NumItem>", "<CodiceCUP>",
                       "<RiferimentoNumeroLinea>0"};

    // MP01 writes no payment block, so null instalment fields are never read.
    QTest::newRow("MP01 FPR12") << Form::FPR12
                                << headerChange({{"n_rate", kNull}, {"scad1", kNull}})
                                << QStringList{} << QStringList{"<DatiPagamento>"};
    // A single MP05 payment writes terms TP02, the company as beneficiary, tot_doc 122.00 and the
    // company's IBAN; scad1 is empty, so no due date.
    QTest::newRow("MP05 single")
        << Form::FPR12 << headerChange({{"mod_pag", "MP05"}})
        << QStringList{"<CondizioniPagamento>TP02</CondizioniPagamento>",
                       "<Beneficiario>Alfa &#38; Beta S.r.l.</Beneficiario>",
                       "<ModalitaPagamento>MP05</ModalitaPagamento>",
                       "<ImportoPagamento>122.00</ImportoPagamento>",
                       "<IBAN>IT60X0542811101000000123456</IBAN>"}
        << QStringList{"<DataScadenzaPagamento>"};
    // 100,00 in three instalments gives 33.33 each.
    QTest::newRow("MP05 instalments")
        << Form::FPR12 << headerChange({{"mod_pag", "MP05"}, {"n_rate", 3}, {"tot_doc", "100,00"}})
        << QStringList{"<DettaglioPagamento>",
                       "<DettaglioPagamento>",
                       "<DettaglioPagamento>",
                       "<ImportoPagamento>33.33</ImportoPagamento>",
                       "<ImportoPagamento>33.33</ImportoPagamento>",
                       "<ImportoPagamento>33.33</ImportoPagamento>"}
        << QStringList{"<DataScadenzaPagamento>"};
    // 0,05 over two is 0.025, rounded half up to 0.03 for each instalment.
    QTest::newRow("instalment rounds half up")
        << Form::FPR12 << headerChange({{"mod_pag", "MP05"}, {"n_rate", 2}, {"tot_doc", "0,05"}})
        << QStringList{"<ImportoPagamento>0.03</ImportoPagamento>",
                       "<ImportoPagamento>0.03</ImportoPagamento>"}
        << QStringList{};
    // A negative count writes the payment block with its terms but no detail.
    QTest::newRow("negative instalments")
        << Form::FPR12 << headerChange({{"mod_pag", "MP05"}, {"n_rate", -1}})
        << QStringList{"<DatiPagamento>", "<CondizioniPagamento>TP02</CondizioniPagamento>",
                       "</DatiPagamento>"}
        << QStringList{"<DettaglioPagamento>"};
    // Masks left blank, with spaces or underscores, count as empty dates; the three instalments
    // are still written.
    QTest::newRow("due dates of the mask left blank")
        << Form::FPR12
        << headerChange({{"mod_pag", "MP05"},
                         {"n_rate", 3},
                         {"scad1", "  /  /  "},
                         {"scad2", "__/__/__"},
                         {"scad3", ""}})
        << QStringList{"<DettaglioPagamento>", "<DettaglioPagamento>", "<DettaglioPagamento>"}
        << QStringList{"<DataScadenzaPagamento>"};
    // A null scad1 counts as empty; scad2 01/05/24 becomes 2024-05-01.
    QTest::newRow("null due dates count as empty")
        << Form::FPR12
        << headerChange(
               {{"mod_pag", "MP05"}, {"n_rate", 2}, {"scad1", kNull}, {"scad2", "01/05/24"}})
        << QStringList{"<DettaglioPagamento>", "<DettaglioPagamento>",
                       "<DataScadenzaPagamento>2024-05-01</DataScadenzaPagamento>"}
        << QStringList{};
    // A null due date on a single payment writes the detail without a date.
    QTest::newRow("null due date of the single payment")
        << Form::FPR12 << headerChange({{"mod_pag", "MP05"}, {"n_rate", 0}, {"scad1", kNull}})
        << QStringList{"<DettaglioPagamento>"} << QStringList{"<DataScadenzaPagamento>"};
    // Five instalments of 100,00 are 20.00 each; dates exist only in scad1 to scad4, " 5/ 3/24"
    // reads as 2024-03-05 and the empty scad3 writes no date.
    QTest::newRow("due dates of the first four instalments")
        << Form::FPR12
        << headerChange({{"mod_pag", "MP05"},
                         {"n_rate", 5},
                         {"tot_doc", "100,00"},
                         {"scad1", " 5/ 3/24"},
                         {"scad2", "05/04/24"},
                         {"scad3", ""},
                         {"scad4", "31/12/30"}})
        << QStringList{"<DataScadenzaPagamento>2024-03-05</DataScadenzaPagamento>",
                       "<DataScadenzaPagamento>2024-04-05</DataScadenzaPagamento>",
                       "<DataScadenzaPagamento>2030-12-31</DataScadenzaPagamento>",
                       "<ImportoPagamento>20.00</ImportoPagamento>",
                       "<ImportoPagamento>20.00</ImportoPagamento>",
                       "<ImportoPagamento>20.00</ImportoPagamento>",
                       "<ImportoPagamento>20.00</ImportoPagamento>",
                       "<ImportoPagamento>20.00</ImportoPagamento>"}
        << QStringList{};

    // FPA12 writes MP05 even when MP01 is stored, and pays the taxable sum 100,00 + 50,50 = 150.50
    // rather than tot_doc.
    QTest::newRow("FPA12 payment is the taxable sum")
        << Form::FPA12
        << headerChange({{"mod_pag", "MP01"},
                         {"imponibile", "100,00"},
                         {"imponibile2", "50,50"},
                         {"imposta2", "5,05"},
                         {"aliquota2", "10"}})
        << QStringList{"<ModalitaPagamento>MP05</ModalitaPagamento>",
                       "<ImportoPagamento>150.50</ImportoPagamento>"}
        << QStringList{"<DataScadenzaPagamento>"};
    // 1234567,89 + 0,01 must come out as 1234567.90, with no cent lost in the addition.
    QTest::newRow("FPA12 payment keeps every cent")
        << Form::FPA12
        << headerChange({{"imponibile", "1234567,89"},
                         {"imponibile2", "0,01"},
                         {"imposta2", "0,00"},
                         {"aliquota2", "0"},
                         {"natura2", "N4"}})
        << QStringList{"<ImportoPagamento>1234567.90</ImportoPagamento>"} << QStringList{};
    // Without bucket 2 the payment is bucket 1's 100.00 and one summary is written.
    QTest::newRow("FPA12 payment without bucket 2")
        << Form::FPA12 << Mutation(none)
        << QStringList{"<ImportoPagamento>100.00</ImportoPagamento>", "<DatiRiepilogo>"}
        << QStringList{};
    // Null payment, VAT, delivery and chargeability fields and an impossible due date raise no
    // error in FPA12, which writes one payment detail and no Causale.
    QTest::newRow("FPA12 reads no payment or delivery fields")
        << Form::FPA12
        << headerChange({{"mod_pag", kNull},
                         {"n_rate", kNull},
                         {"scad1", "99/99/99"},
                         {"p_iva", kNull},
                         {"dest_soc", kNull},
                         {"esig_iva", kNull}})
        << QStringList{"<DettaglioPagamento>"} << QStringList{"<Causale>"};
}

void TestInvoiceDocument::elements() {
    QFETCH(Form, form);
    QFETCH(Mutation, change);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // Each row builds from a fresh copy of business() changed by its mutation.
    const QStringList lines = buildDocument(form, with(business(), change));
    // Counts must match exactly, so a line listed twice must occur twice and a line listed once
    // must not be repeated.
    for (const QString& wanted : present)
        QVERIFY2(
            lines.count(wanted) == present.count(wanted),
            qPrintable(QStringLiteral("%1 occurs %2 times").arg(wanted).arg(lines.count(wanted))));
    // Absent entries are prefixes, so "<Quantita>" rejects any Quantita line whatever its value.
    for (const QString& unwanted : absent) {
        for (const QString& written : lines)
            QVERIFY2(!written.startsWith(unwanted), qPrintable(written));
    }
}

// Null texts that count as empty give the same file as empty texts.
void TestInvoiceDocument::nullTextsCountAsEmpty() {
    // Builds a mutation that sets the same text fields of header, first line and one reference row
    // to the given blank, null or empty, so the two builds differ only in that.
    const auto blankOut = [](const QVariant& blank) {
        return [blank](InvoiceData& d) {
            // Register B and the filled bucket 2 and MP05 payment make the progressive, bucket 2
            // and payment fields part of the output, so their blanks are exercised.
            d.registerCode = "B";
            for (const char* name :
                 {"sc_tipo", "sc_perc", "cod_dest", "pec", "prov", "dest_soc", "dest_indir",
                  "dest_comune", "esig_iva", "esig_iva2", "esig_iva3", "esig_iva4", "natura",
                  "natura2", "natura3", "natura4"})
                d.header.setValue(QLatin1String(name), blank);
            setHeader(d, {{"imponibile2", "1,00"},
                          {"imposta2", "0,10"},
                          {"aliquota2", "10"},
                          {"mod_pag", "MP05"}});
            for (const char* name :
                 {"codice_tipo", "codice_val", "descrizione", "um", "sc_tipo", "ritenuta", "natura",
                  "rif_amm", "categoria", "lotto", "origine"})
                d.lines[0].setValue(QLatin1String(name), blank);
            Record row = referenceRow("DatiOrdineAcquisto", 1, "ORD 1", "10/03/2024", "");
            for (const char* name : {"numero", "cod_comm", "cup", "cig"})
                row.setValue(QLatin1String(name), blank);
            d.references = {group("DatiOrdineAcquisto", {row})};
        };
    };
    // Both forms are checked, since FPA12 reads some of these fields differently from FPR12.
    for (const Form form : {Form::FPR12, Form::FPA12}) {
        const QStringList empty = buildDocument(form, with(business(), blankOut(QString(""))));
        const QStringList null = buildDocument(form, with(business(), blankOut(kNull)));
        // The lists must be identical line by line.
        QCOMPARE(null, empty);
    }
}

// An empty message means the row only checks that the build throws.
void TestInvoiceDocument::conversionFailures_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<Mutation>("change");
    // The message names the invoice, its line or part, the field and the value.
    QTest::addColumn<QString>("message");
    // Each helper captures name and value by copy, because the Mutation runs after the helper
    // returns; the names are string literals that outlive it.
    const auto header = [](const char* name, const QVariant& value) {
        return Mutation([=](InvoiceData& d) { d.header.setValue(QLatin1String(name), value); });
    };
    const auto lineValue = [](const char* name, const QVariant& value) {
        return Mutation([=](InvoiceData& d) { d.lines[0].setValue(QLatin1String(name), value); });
    };
    const auto companyValue = [](const char* name, const QVariant& value) {
        return Mutation([=](InvoiceData& d) { d.company.setValue(QLatin1String(name), value); });
    };
    // Replaces the references with a single DatiContratto row carrying the changed field.
    const auto reference = [](const char* name, const QVariant& value) {
        return Mutation([=](InvoiceData& d) {
            Record row = referenceRow("DatiContratto", 1, "C1", "10/03/2024", "");
            row.setValue(QLatin1String(name), value);
            d.references = {group("DatiContratto", {row})};
        });
    };
    // Makes the payment fields active, MP05 with two dated instalments, then overrides one of
    // them.
    const auto payment = [](const char* name, const QVariant& value) {
        return Mutation([=](InvoiceData& d) {
            setHeader(
                d,
                {{"mod_pag", "MP05"}, {"n_rate", 2}, {"scad1", "01/04/24"}, {"scad2", "01/05/24"}});
            d.header.setValue(QLatin1String(name), value);
        });
    };

    // The message starts from num_doc 12, then the field and what is missing.
    QTest::newRow("id_invio null")
        << Form::FPR12 << header("id_invio", kNull)
        << "Fattura n. 12: il campo \"id_invio\" è vuoto (NULL), serve un numero intero.";
    // An empty string is not null, so the message quotes it as a value that is not a number.
    QTest::newRow("capit_soc empty") << Form::FPR12 << companyValue("capit_soc", "")
                                     << "Fattura n. 12, dati azienda: il campo \"capit_soc\" "
                                        "contiene \"\", che non è un numero.";
    // FPA12 converts the share capital too and reports the NULL.
    QTest::newRow("capit_soc null")
        << Form::FPA12 << companyValue("capit_soc", kNull)
        << "Fattura n. 12, dati azienda: il campo \"capit_soc\" è vuoto (NULL), serve un numero.";
    QTest::newRow("company name null")
        << Form::FPR12 << companyValue("rag_soc", kNull)
        << "Fattura n. 12, dati azienda: il campo \"rag_soc\" è vuoto (NULL), serve un testo.";
    QTest::newRow("company telephone null")
        << Form::FPR12 << companyValue("telefono", kNull)
        << "Fattura n. 12, dati azienda: il campo \"telefono\" è vuoto (NULL), serve un testo.";
    // Both telefono and capit_soc are null, yet capit_soc is reported, so it is converted before
    // telefono is read.
    QTest::newRow("read-ahead before header lines") << Form::FPR12 << Mutation([](InvoiceData& d) {
        d.company.setValue("telefono", kNull);
        d.company.setValue("capit_soc", kNull);
    }) << "Fattura n. 12, dati azienda: il campo \"capit_soc\" è vuoto (NULL), serve un numero.";
    QTest::newRow("customer name null")
        << Form::FPR12 << header("rag_soc", kNull)
        << "Fattura n. 12: il campo \"rag_soc\" è vuoto (NULL), serve un testo.";
    // 31 February does not exist, so the date fails although it has the right shape.
    QTest::newRow("data_doc invalid")
        << Form::FPR12 << header("data_doc", "31/02/2024")
        << "Fattura n. 12: il campo \"data_doc\" contiene \"31/02/2024\", che non è una data "
           "gg/mm/aaaa.";
    QTest::newRow("tot_doc not a number")
        << Form::FPR12 << header("tot_doc", "abc")
        << "Fattura n. 12: il campo \"tot_doc\" contiene \"abc\", che non è un numero.";
    // The fixture's sc_tipo is empty, yet the percentage is still converted and "x" throws.
    QTest::newRow("document discount not a number") << Form::FPR12 << header("sc_perc", "x") << "";
    // bucket 3 is unused but its rounding is converted, and an empty text fails.
    QTest::newRow("arrot3 converted though bucket 3 unused")
        << Form::FPR12 << header("arrot3", "") << "";
    // With imponibile2 set, bucket 2 is written and its empty rate must convert, unlike the
    // "imponibile2 empty" element row.
    QTest::newRow("bucket 2 rate when written") << Form::FPR12 << Mutation([](InvoiceData& d) {
        setHeader(d, {{"imponibile2", "1,00"}, {"imposta2", "0,10"}, {"aliquota2", ""}});
    }) << "";
    // Line errors add "riga" and the line's position, 1 here.
    QTest::newRow("line total not a number")
        << Form::FPR12 << lineValue("prezzo_tot", "abc")
        << "Fattura n. 12, riga 1: il campo \"prezzo_tot\" contiene \"abc\", che non è un numero.";
    QTest::newRow("line quantity null")
        << Form::FPA12 << lineValue("quantita", kNull)
        << "Fattura n. 12, riga 1: il campo \"quantita\" è vuoto (NULL), serve un numero.";
    // With a type set, a percentage that is not a number throws even though an amount is present.
    QTest::newRow("line discount percentage not a number")
        << Form::FPR12 << Mutation([](InvoiceData& d) {
               d.lines[0].setValue("sc_tipo", "SC");
               d.lines[0].setValue("sc_perc", "x");
               d.lines[0].setValue("sc_importo", "1,00");
           })
        << "Fattura n. 12, riga 1: il campo \"sc_perc\" contiene \"x\", che non è un numero.";
    // Without a percentage the amount is converted, and "1,x" throws.
    QTest::newRow("line discount amount not a number")
        << Form::FPR12 << Mutation([](InvoiceData& d) {
               d.lines[0].setValue("sc_tipo", "SC");
               d.lines[0].setValue("sc_perc", "");
               d.lines[0].setValue("sc_importo", "1,x");
           })
        << "Fattura n. 12, riga 1: il campo \"sc_importo\" contiene \"1,x\", che non è un numero.";
    // An empty reference date throws.
    QTest::newRow("reference date empty") << Form::FPR12 << reference("data", "") << "";
    // Reference errors name the part "riferimento".
    QTest::newRow("reference line null") << Form::FPR12 << reference("n_linea", kNull)
                                         << "Fattura n. 12, riferimento: il campo \"n_linea\" è "
                                            "vuoto (NULL), serve un numero intero.";
    QTest::newRow("reference document null")
        << Form::FPR12 << reference("id_documento", kNull)
        << "Fattura n. 12, riferimento: il campo \"id_documento\" è vuoto (NULL), serve un testo.";
    // Under MP05 a null instalment count throws.
    QTest::newRow("n_rate null")
        << Form::FPR12 << payment("n_rate", kNull)
        << "Fattura n. 12: il campo \"n_rate\" è vuoto (NULL), serve un numero intero.";
    // Due dates use two-digit years, so the message asks for gg/mm/aa.
    QTest::newRow("due date invalid")
        << Form::FPR12 << payment("scad1", "31/02/24")
        << "Fattura n. 12: il campo \"scad1\" contiene \"31/02/24\", che non è una data gg/mm/aa.";
    // A partly typed mask is not blank, unlike "__/__/__", so it throws.
    QTest::newRow("due date half typed")
        << Form::FPR12 << payment("scad2", "12/__/24")
        << "Fattura n. 12: il campo \"scad2\" contiene \"12/__/24\", che non è una data gg/mm/aa.";
}

void TestInvoiceDocument::conversionFailures() {
    QFETCH(Form, form);
    QFETCH(Mutation, change);
    QFETCH(QString, message);
    const InvoiceData data = with(business(), change);
    // The build must throw ConversionError, whether or not a message is checked.
    QVERIFY_THROWS_EXCEPTION(ConversionError, buildDocument(form, data));
    // messageOf builds again to catch the error and read its text.
    if (!message.isEmpty())
        QCOMPARE(messageOf(form, data), message);
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestInvoiceDocument)
#include "test_invoicedocument.moc"
