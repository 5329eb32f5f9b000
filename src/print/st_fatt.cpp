/*
 * Builds the two invoice layouts of this dialog from the TDiz datasets: QR1, the issued invoice,
 * runs a row per Detta record with its header from Testata, and QR2, the purchase invoice, runs
 * over Detta_Car with Testa_Car. The constructor lays out both reports once; their before-print
 * hooks compute the year beside the number and the footer totals from the current header record
 * and write them into labels whose pointers are kept as members. The documentName lambdas build
 * the saved file name from the same header when the preview opens.
 */
#include "print/st_fatt.h"

#include "data/diz.h"
#include "invoices/rules/invoicenames.h"
#include "platform/core/errors.h"
#include "print/rules/printbands.h"

using report::Align;
using report::Band;
using report::Font;

namespace {
Font arial8() {
    return report::arial(8);
}
Font underlined(double points) {
    Font f = report::arial(points);
    f.underline = true;
    return f;
}
Font bold() {
    Font f;
    f.bold = true;
    return f;
}
Font nameFont() {
    Font f;
    f.family = QStringLiteral("Times New Roman");
    f.points = 16;
    f.bold = true;
    f.italic = true;
    return f;
}

// The line table's column headings between their vertical rules.
void columnHeadings(Band& band, double top, double importoLeft, const QVector<double>& rules, double rulesTop,
                    double rulesBottom) {
    // Left edges in millimetres; only the IMPORTO heading moves between the layouts, at 159.5 on
    // the issued invoice and 157.4 on the purchase.
    const QVector<QPair<double, QString>> headings{
        {2.1, QStringLiteral("COD.ARTICOLO")}, {24.9, QStringLiteral("DESCRIZIONE")},
        {108.0, QStringLiteral("QUANTITA'")},  {128.6, QStringLiteral("PREZZO")},
        {142.1, QStringLiteral("%Sc.")},       {importoLeft, QStringLiteral("IMPORTO")},
        {176.5, QStringLiteral("Aliquota")}};
    for (const auto& [left, text] : headings)
        band.addCaption(left, top, text, arial8());
    // Each x gets a vertical rule running from rulesTop down to rulesBottom.
    for (double x : rules)
        band.addVLine(x, rulesTop, rulesBottom - rulesTop);
}

// One line of the invoice: its seven fields, Arial 8.
struct LineColumn {
    // A Latin-1 field name, converted when the field is added.
    const char* field;
    double left, width;
    Align align;
};
void lineFields(Band& band, Dataset* lines, double top, const QVector<LineColumn>& columns) {
    for (const LineColumn& c : columns)
        band.addField(c.left, top, c.width, lines, QString::fromLatin1(c.field), c.align, arial8());
}

// "Aliquota", "Imponibile", "Iva" over a VAT group's three values.
struct VatGroup {
    QString suffix;
    double rateLeft, taxableLeft, vatLeft;
    double captionRate, captionTaxable, captionVat;
    double captionTop, valueTop;
};
void vatGroup(Band& band, Dataset* header, const VatGroup& g) {
    band.addCaption(g.captionRate, g.captionTop, QStringLiteral("Aliquota"), arial8());
    band.addCaption(g.captionTaxable, g.captionTop, QStringLiteral("Imponibile"), arial8());
    band.addCaption(g.captionVat, g.captionTop, QStringLiteral("Iva"), arial8());
    // The suffix picks the group's fields: empty for the first group, "2", "3" or "4" for the
    // others (aliquota2, imponibile2, ...).
    band.addField(g.rateLeft, g.valueTop, 7.9, header, QStringLiteral("aliquota") + g.suffix, Align::Right, arial8());
    band.addField(g.taxableLeft, g.valueTop, 15.1, header, QStringLiteral("imponibile") + g.suffix, Align::Right,
                  arial8());
    band.addField(g.vatLeft, g.valueTop, 12.4, header, QStringLiteral("imposta") + g.suffix, Align::Right, arial8());
}

// "Imponibile" right-aligned before the taxable total.
void totalsCaption(Band& band, double left, double top) {
    // This text is set once while building, not by a hook; right-aligned, it overflows to the left
    // when the font is wider.
    band.addLabel(left, top, 15.6, Align::Right)->setText(QStringLiteral("Imponibile"));
}

// The inner column rules shared by the heading and the detail rows; the two layouts differ only in
// the last one, 173.0 against 172.0.
const QVector<double> kIssuedRules{22.8, 104.8, 122.5, 140.0, 150.0, 173.0};
const QVector<double> kPurchaseRules{22.8, 104.8, 122.5, 140.0, 150.0, 172.0};
// The sender's letterhead at the top left: name, address, VAT number and tax code.
void addSender(Band& band, Dataset* sender) {
    // The company name gets the large bold italic serif font, the other lines Arial 8.
    band.addField(4.2, 2.1, 101.9, sender, QStringLiteral("rag_soc"), Align::Left, nameFont());
    band.addField(4.2, 10.6, 95.5, sender, QStringLiteral("indirizzo"), Align::Left, arial8());
    band.addField(4.2, 15.3, 10.8, sender, QStringLiteral("cap"), Align::Left, arial8());
    band.addField(16.9, 15.3, 89.2, sender, QStringLiteral("comune"), Align::Left, arial8());
    band.addCaption(4.0, 20.9, QStringLiteral("P.Iva:"), arial8());
    band.addField(12.2, 20.9, 29.9, sender, QStringLiteral("p_iva"), Align::Left, arial8());
    band.addCaption(48.4, 20.9, QStringLiteral("Cod. Fiscale:"), arial8());
    band.addField(66.1, 20.9, 29.9, sender, QStringLiteral("cod_fis"), Align::Left, arial8());
}

// The page number at the top right, and under it "Spett.le" with the recipient.
void addPageNumberAndRecipient(Band& band, Dataset* recipient) {
    band.addCaption(173.6, 2.1, QStringLiteral("PAG."), arial8());
    // Right-aligned in 5.3 mm, so a longer page number grows to the left toward "PAG.".
    band.addPageNumber(182.0, 2.1, 5.3, Align::Right);
    band.addCaption(109.5, 10.6, QStringLiteral("Spett.le"), underlined(8));
    band.addField(109.5, 14.8, 78.6, recipient, QStringLiteral("rag_soc"));
    band.addField(109.5, 19.1, 78.6, recipient, QStringLiteral("indirizzo"));
    band.addField(109.5, 23.3, 10.8, recipient, QStringLiteral("cap"));
    band.addField(121.4, 23.3, 57.1, recipient, QStringLiteral("comune"));
    band.addField(179.9, 23.3, 8.2, recipient, QStringLiteral("prov"));
}

} // namespace

TSt_Fatt::TSt_Fatt(TDiz& diz, QWidget* parent) : QDialog(parent), m_diz(diz) {
    setObjectName(QStringLiteral("TSt_Fatt"));
    setWindowTitle(QStringLiteral(""));
    resize(900, 600);
    buildIssued();
    buildPurchase();
    // The inner lambda keeps a reference to the header and reads its record when called, so the
    // name follows the record current when the preview opens, not the one at construction.
    auto nameOf = [this](const QString& kind, const Dataset& header) {
        return [this, kind, &header] {
            return printbands::documentFileName(kind, header.text(QStringLiteral("num_doc")),
                                                header.text(QStringLiteral("data_doc")));
        };
    };
    QR1.documentName = nameOf(QStringLiteral("Fattura"), m_diz.Testata);
    QR2.documentName = nameOf(QStringLiteral("Acquisto"), m_diz.Testa_Car);
}

// ---------------------------------------------------------------- issued invoice

void TSt_Fatt::buildIssued() {
    Dataset* company = &m_diz.AziendaT;
    Dataset* header = &m_diz.Testata;
    // Only the issued invoice draws a frame around the printable area of each page.
    QR1.framePage = true;
    QR1.dataSet = &m_diz.Detta;

    Band& top = QR1.pageHeader;
    top.setHeight(74.9);
    top.frame.bottom = true;
    // Sets the year label from the document date before each page header is printed.
    top.beforePrint = [this] { QRBand10BeforePrint(); };
    top.addBox(2.1, 1.1, 106.1, 36.8);
    addSender(top, company);
    top.addCaption(4.0, 26.5, QStringLiteral("Tel."), arial8());
    top.addField(10.1, 26.5, 29.9, company, QStringLiteral("telefono"), Align::Left, arial8());
    top.addCaption(42.1, 26.5, QStringLiteral("Mail:"), arial8());
    top.addField(48.7, 26.5, 57.4, company, QStringLiteral("mail"), Align::Left, arial8());
    addPageNumberAndRecipient(top, header);
    top.addBox(108.0, 27.8, 82.0, 21.7);
    top.addCaption(109.5, 29.6, QStringLiteral("LUOGO DI DESTINAZIONE (SE DIVERSO DAL DOMICILIO)"), underlined(7));
    top.addField(109.5, 33.9, 78.6, header, QStringLiteral("dest_soc"));
    top.addField(109.5, 38.1, 78.6, header, QStringLiteral("dest_indir"));
    top.addField(109.5, 42.3, 13.0, header, QStringLiteral("dest_cap"));
    top.addField(124.4, 42.3, 63.5, header, QStringLiteral("dest_comune"));
    top.addHLine(0.0, 50.8, 189.2, 2);
    top.addCaption(108.0, 55.0, QStringLiteral("PARTITA IVA"), arial8());
    top.addCaption(148.2, 55.0, QStringLiteral("NUM./DATA DOCUMENTO"), arial8());
    top.addCaption(2.1, 57.1, QStringLiteral("TIPO DOCUMENTO:"), underlined(10));
    top.addField(36.5, 57.1, 63.2, header, QStringLiteral("tipo_doc"), Align::Left, bold());
    // Width 0 lets the VAT number grow to its text.
    top.addField(109.5, 59.3, 0, header, QStringLiteral("p_iva"));
    top.addField(142.3, 59.3, 8.2, header, QStringLiteral("num_doc"), Align::Right, bold());
    // Kept for QRBand10BeforePrint, which fills it on every page; the band's deque keeps the
    // pointer valid.
    m_yearLabel = top.addLabel(150.8, 59.3, 14.0, Align::Left, bold());
    // A whole bold date is wider than its field: cut, it would print a wrong date.
    top.addField(166.7, 59.3, 15.6, header, QStringLiteral("data_doc"), Align::Left, bold())->cut = false;
    top.addHLine(0.0, 65.6, 189.7, 2);
    // The rules run from the left edge at 0, through the inner rules, to the right edge at 188.1,
    // and from 66.9 mm down to the header's bottom at 74.9 mm, where the first row's rules take
    // over.
    columnHeadings(top, 69.6, 159.5, QVector<double>{0.0} + kIssuedRules + QVector<double>{188.1}, 66.9,
                   top.height());

    Band& line = QR1.detail;
    line.setHeight(5.6);
    // The frame's left and right lines fall at the printable area's edges, and each row closes
    // itself with its bottom line.
    line.frame.bottom = line.frame.left = line.frame.right = true;
    for (double x : kIssuedRules)
        line.addVLine(x, 0, line.height());
    // The fields sit 0.8 mm below the top of the 5.6 mm row.
    lineFields(line, &m_diz.Detta, 0.8,
               {{"codice_val", 1.6, 19.8, Align::Left},
                {"descrizione", 24.3, 79.6, Align::Left},
                {"quantita", 106.6, 12.2, Align::Right},
                {"prezzo_unit", 125.7, 14.3, Align::Right},
                {"sc_perc", 142.6, 6.3, Align::Center},
                {"prezzo_tot", 155.3, 16.7, Align::Right},
                {"aliquota", 177.8, 9.0, Align::Right}});

    Band& foot = QR1.pageFooter;
    foot.setHeight(38.9);
    foot.beforePrint = [this] { QRBand12BeforePrint(); };
    foot.addBox(1.1, 1.3, 44.7, 10.6);
    foot.addBox(45.5, 1.3, 44.7, 10.6);
    foot.addBox(90.0, 1.3, 44.7, 10.6);
    foot.addBox(1.1, 11.6, 44.7, 11.1);
    // The first three groups sit side by side, captions at 2.1 mm and values at 7.1 mm; the fourth
    // goes under the first, at 12.7 and 17.7 mm.
    vatGroup(foot, header, {QString(), 2.1, 11.6, 31.8, 2.1, 14.6, 40.2, 2.1, 7.1});
    vatGroup(foot, header, {QStringLiteral("2"), 46.6, 58.7, 76.2, 46.6, 61.4, 84.7, 2.1, 7.1});
    vatGroup(foot, header, {QStringLiteral("3"), 91.0, 103.2, 120.7, 91.0, 105.8, 129.1, 2.1, 7.1});
    vatGroup(foot, header, {QStringLiteral("4"), 2.1, 14.3, 31.8, 2.1, 16.9, 40.2, 12.7, 17.7});
    foot.addBox(137.6, 0.5, 50.3, 19.8, 2);
    totalsCaption(foot, 146.8, 2.1);
    // These two labels are filled by QRBand12BeforePrint on each page.
    m_issuedTaxable = foot.addLabel(163.8, 2.1, 22.8, Align::Right);
    foot.addCaption(151.3, 6.3, QStringLiteral("Tot. Iva"));
    m_issuedVat = foot.addLabel(163.8, 6.3, 22.8, Align::Right);
    foot.addCaption(138.9, 12.7, QStringLiteral("Totale Fattura"), bold());
    foot.addField(164.3, 12.7, 22.8, header, QStringLiteral("tot_doc"), Align::Right, bold());
    foot.addBox(1.1, 22.5, 186.8, 15.1);
    foot.addCaption(1.6, 26.2, QStringLiteral("Esenzione"));
    foot.addCaption(177.3, 26.2, QStringLiteral("Colli"));
    foot.addField(169.3, 30.4, 15.1, header, QStringLiteral("colli"), Align::Right, arial8());
}

// The error is raised from prepare(), before the preview opens; the date-parsing error is replaced
// by one that names the invoice and quotes the stored date.
void TSt_Fatt::QRBand10BeforePrint() {
    const Dataset& header = m_diz.Testata;
    const QString date = header.text(QStringLiteral("data_doc"));
    try {
        m_yearLabel->setText(printbands::yearLabel(date));
    } catch (const ConversionError&) {
        throw ConversionError(
            QStringLiteral("%1: il campo \"Data Documento\" contiene \"%2\", che non è una data gg/mm/aaaa.")
                .arg(invoiceName(header.value(QStringLiteral("num_doc")), date,
                                 header.value(QStringLiteral("id_invio"))),
                     date));
    }
}

void TSt_Fatt::QRBand12BeforePrint() {
    Dataset& t = m_diz.Testata;
    QStringList taxable, vat;
    // The four VAT groups: the unsuffixed fields, then those ending in 2, 3 and 4.
    for (const char* suffix : {"", "2", "3", "4"}) {
        taxable << t.text(QStringLiteral("imponibile") + QLatin1String(suffix));
        vat << t.text(QStringLiteral("imposta") + QLatin1String(suffix));
    }
    // The strict reading deletes no dots, so a taxable amount stored with a grouping dot adds
    // nothing here, unlike the purchase footer.
    const printbands::IssuedTotals totals = printbands::issuedTotals(taxable, vat);
    m_issuedTaxable->setText(totals.taxable);
    m_issuedVat->setText(totals.vat);
}

// ---------------------------------------------------------------- purchase invoice

void TSt_Fatt::buildPurchase() {
    Dataset* company = &m_diz.AziendaT;
    Dataset* header = &m_diz.Testa_Car;
    QR2.dataSet = &m_diz.Detta_Car;

    Band& top = QR2.pageHeader;
    top.setHeight(64.8);
    top.addBox(2.1, 1.1, 106.1, 30.2);
    // The roles are reversed from the issued invoice: the supplier in Testa_Car fills the
    // letterhead and the company in AziendaT is the recipient.
    addSender(top, header);
    addPageNumberAndRecipient(top, company);
    top.addHLine(0.0, 40.2, 189.2, 2);
    top.addCaption(108.0, 44.5, QStringLiteral("PARTITA IVA"), arial8());
    top.addCaption(148.2, 44.5, QStringLiteral("NUM./DATA DOCUMENTO"), arial8());
    top.addCaption(2.1, 46.6, QStringLiteral("TIPO DOCUMENTO:"), underlined(10));
    top.addField(36.5, 46.6, 63.2, header, QStringLiteral("tipo_doc"), Align::Left, bold());
    top.addField(109.5, 48.7, 0, header, QStringLiteral("p_iva"));
    // The purchase invoice has no year label, so the number sits further right than on the issued
    // invoice.
    top.addField(152.9, 48.7, 8.2, header, QStringLiteral("num_doc"), Align::Right, bold());
    top.addField(166.7, 48.7, 15.6, header, QStringLiteral("data_doc"), Align::Left, bold())->cut = false;
    top.addHLine(0.0, 53.7, 189.7, 2);
    // The rules run only across the heading, from 55.3 to 62.4 mm, where the horizontal line below
    // closes it.
    columnHeadings(top, 57.9, 157.4, QVector<double>{0.0} + kPurchaseRules, 55.3, 62.4);
    top.addHLine(0.0, 62.4, 189.7, 2);

    Band& line = QR2.detail;
    line.setHeight(8.2);
    // Each rule runs from 0.5 to 6.1 mm, where the row's own line closes it; the band's 8.2 mm
    // height leaves a 2.1 mm gap before the next row.
    for (double x : kPurchaseRules)
        line.addVLine(x, 0.5, 6.1 - 0.5);
    line.addHLine(0, 6.1, 190.0);
    lineFields(line, &m_diz.Detta_Car, 0.8,
               {{"codice_val", 1.6, 17.7, Align::Left},
                {"descrizione", 25.1, 78.8, Align::Left},
                {"quantita", 108.7, 12.2, Align::Right},
                {"prezzo_unit", 125.4, 14.3, Align::Right},
                {"sc_perc", 142.6, 6.3, Align::Center},
                {"prezzo_tot", 153.2, 16.7, Align::Right},
                {"aliquota", 176.5, 10.1, Align::Right}});

    Band& foot = QR2.pageFooter;
    foot.setHeight(25.9);
    // Fills the four total labels from Testa_Car before each footer is printed.
    foot.beforePrint = [this] { QRBand3BeforePrint(); };
    foot.addBox(1.3, 2.6, 22.2, 9.8, 2);
    foot.addCaption(5.0, 3.2, QStringLiteral("Tot. Merce"));
    m_purchaseGoods = foot.addLabel(4.8, 7.1, 16.4, Align::Right);
    foot.addBox(23.3, 2.6, 23.5, 9.8, 2);
    foot.addCaption(25.1, 3.2, QStringLiteral("Spese"));
    m_purchaseExpenses = foot.addLabel(24.1, 7.1, 21.2, Align::Right);
    foot.addBox(46.6, 2.6, 19.3, 9.8, 2);
    foot.addCaption(48.4, 3.2, QStringLiteral("% Sconto"));
    foot.addField(52.7, 6.9, 7.7, header, QStringLiteral("sc_perc"), Align::Right);
    foot.addBox(65.6, 2.6, 23.5, 9.8, 2);
    foot.addCaption(69.1, 3.2, QStringLiteral("Imp. Sconto"));
    foot.addField(67.5, 6.9, 20.4, header, QStringLiteral("sc_importo"), Align::Right);
    // The purchase footer has only two VAT groups, whose captions sit at 14.8 mm, under the boxes
    // that start at 2.6 mm.
    vatGroup(foot, header, {QString(), 2.1, 11.6, 31.8, 2.1, 14.6, 40.2, 14.8, 19.8});
    vatGroup(foot, header, {QStringLiteral("2"), 46.6, 58.7, 76.2, 46.6, 61.4, 84.7, 14.8, 19.8});
    foot.addBox(137.6, 2.6, 50.3, 19.8, 2);
    totalsCaption(foot, 146.8, 4.2);
    m_purchaseTaxable = foot.addLabel(163.8, 4.2, 22.8, Align::Right);
    foot.addCaption(151.3, 8.5, QStringLiteral("Tot. Iva"));
    m_purchaseVat = foot.addLabel(163.8, 8.5, 22.8, Align::Right);
    foot.addCaption(138.9, 14.8, QStringLiteral("Totale Fattura"), bold());
    foot.addField(164.3, 14.8, 22.8, header, QStringLiteral("tot_doc"), Align::Right, bold());
}

// Every amount is read with its dots deleted, so "1.195,00" counts as 1195.
void TSt_Fatt::QRBand3BeforePrint() {
    Dataset& t = m_diz.Testa_Car;
    auto field = [&t](const char* name) { return t.text(QString::fromLatin1(name)); };
    const printbands::PurchaseTotals totals = printbands::purchaseTotals(
        {field("sc_importo"), field("imponibile"), field("imponibile2"), field("imposta"), field("imposta2"),
         field("spese"), field("spese2")});
    // All four labels are set on each footer from the same header record, so every page shows the
    // same totals.
    m_purchaseGoods->setText(totals.goods);
    m_purchaseExpenses->setText(totals.expenses);
    m_purchaseTaxable->setText(totals.taxable);
    m_purchaseVat->setText(totals.vat);
}
