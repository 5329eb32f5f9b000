// The printed invoices: the band computations as tables, and the issued and
// purchase layouts rendered to PDF and read back with pdftotext, against a real
// database; the workbench's "Stampa" through the program's own wiring.
#include "app/program.h"
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "platform/core/errors.h"
#include "print/rules/printbands.h"
#include "print/st_fatt.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QAction>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Name of the test database: initTestCase creates it, every test adds its invoices to it, and
// cleanupTestCase drops it after the program is released.
const QString kDb = QStringLiteral("t_print");

// One word of a PDF page, its box in millimetres from the page's top left.
struct Word {
    // Page number counted from 1, one step per "<page" tag that pdftotext writes before the words
    // of that page.
    int page;
    QString text;
    // Edges converted from PDF points to millimetres. The bottom edge (yMax) is matched but not
    // kept.
    double left, top, right;
};

// Runs pdftotext with -bbox and reads its HTML from stdout. One regular expression matches either
// a page tag or a word tag, so the matches arrive in document order and each word takes the page
// counted so far. The tool gets up to a minute to finish, and the output is read afterwards.
QList<Word> pdfWords(const QString& path) {
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    run.waitForFinished(60000);
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    static const QRegularExpression tag(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    QList<Word> words;
    int page = 0;
    // 72 points make 25.4 mm. For example, an xMin of 72 gives 25.4 mm and one of 100 gives about
    // 35.28 mm.
    const double mm = 25.4 / 72;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A page tag only advances the counter. Words matched before any page tag would keep page
        // 0.
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(4);
        // Only these two entities are turned back into characters; any other entity stays in the
        // text as pdftotext wrote it.
        text.replace(QLatin1String("&apos;"), QLatin1String("'")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({page, text, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                      m.captured(3).toDouble() * mm});
    }
    return words;
}

// The page's words joined by blanks: captions set close together may read as one word.
QString pageText(const QList<Word>& words, int page) {
    // The page's words in PDF order, so contains() can find a caption even when pdftotext splits
    // it or merges it with a neighbour.
    QStringList texts;
    for (const Word& w : words)
        if (w.page == page)
            texts << w.text;
    return texts.join(QLatin1Char(' '));
}

// The words kept apart, for checks that need a whole word to match exactly rather than a piece of
// the joined text.
QStringList pageTexts(const QList<Word>& words, int page) {
    QStringList texts;
    for (const Word& w : words)
        if (w.page == page)
            texts << w.text;
    return texts;
}

// The first word with that text on the page; fails the test when there is none.
Word find(const QList<Word>& words, int page, const QString& text) {
    for (const Word& w : words)
        if (w.page == page && w.text == text)
            return w;
    // With no match, the warning is logged and a word with page 0, empty text and all edges at -1
    // comes back. The callers' position checks then compare against those -1 values.
    qWarning("no word '%s' on page %d", qPrintable(text), page);
    return {0, QString(), -1, -1, -1};
}
// The frame around the printable area of an A4 page with 10 mm margins.
bool hasPageFrame(const report::PreparedPage& page) {
    // The frame is a Box item of exactly 190 × 277 mm at (10, 10): 210 − 2·10 by 297 − 2·10.
    return std::any_of(page.items.begin(), page.items.end(), [](const report::PrintedItem& item) {
        return item.kind == report::Element::Kind::Box && item.rect == QRectF(10, 10, 190, 277);
    });
}
} // namespace

// One Program and one database serve every test. Each test inserts its own invoice and makes it
// current, so the layouts print the newest one while earlier invoices stay in the tables.
class TestPrint : public QObject {
    Q_OBJECT
    RecordingDialogs boxes;
    // Holds the PDFs written by the tests; it is removed together with the test object.
    QTemporaryDir folder;
    // Created in initTestCase after the database exists, and released in cleanupTestCase before
    // the database is dropped.
    std::unique_ptr<Program> program;
    // Borrowed from program: this pointer and layouts are valid only while program lives.
    TDiz* diz = nullptr;
    TSt_Fatt* layouts = nullptr;

    // Called first by every test that reads a PDF back, so those tests are skipped rather than
    // failed where the tool is absent.
    void needPdfTools() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: the printed text cannot be read back");
    }

    // An issued invoice with its lines, made current in Testata.
    int issuedInvoice(const QString& dataDoc, int lines, const QStringList& imponibili = {"100,00", "50,00", "", ""},
                      const QStringList& imposte = {"22,00", "5,00", "", ""}) {
        // The header has number 42, tot_doc 177,00 and rates 22 and 10. Both lists are indexed
        // 0–3, so each must hold at least four entries.
        testdb::exec(kDb,
                     "insert into testata (rag_soc, indirizzo, cap, comune, prov, p_iva, data_doc, num_doc, tipo_doc, "
                     "tot_doc, colli, dest_soc, imponibile, imponibile2, imponibile3, imponibile4, imposta, imposta2, "
                     "imposta3, imposta4, aliquota, aliquota2) values ('BIANCHI SPA', 'Via Verdi 7', '10100', "
                     "'Torino', 'TO', '09876543210', ?, '42', 'TD01', '177,00', '3', 'Magazzino Nord', ?, ?, ?, ?, "
                     "?, ?, ?, ?, '22', '10')",
                     {dataDoc, imponibili[0], imponibili[1], imponibili[2], imponibili[3], imposte[0], imposte[1],
                      imposte[2], imposte[3]});
        // The new invoice's id is read back as the largest id_invio in testata.
        const int id = testdb::scalar(kDb, "select max(id_invio) from testata").toInt();
        for (int prog = 1; prog <= lines; ++prog)
            testdb::exec(kDb,
                         "insert into dettaglio (id_invio, prog, codice_val, descrizione, quantita, prezzo_unit, "
                         "sc_perc, prezzo_tot, aliquota) values (?, ?, ?, ?, '2', '50,00', '', '100,00', '22')",
                         {id, prog, QStringLiteral("ART%1").arg(prog), QStringLiteral("Riga%1").arg(prog)});
        // Testata is read again so it sees the new row, then moved onto it. A missing row ends the
        // whole run through qFatal, not just this test.
        diz->Testata.refresh();
        if (!diz->Testata.locate({"id_invio"}, {id}))
            qFatal("invoice %d not in the list", id);
        return id;
    }

    int purchaseInvoice(const QString& number, const QStringList& lines) {
        // Fixed amounts: imponibile 1.000,00 + 200,00, imposta 220,00 + 44,00, spese 10,00,
        // sc_importo 5,00, tot_doc 1.459,00. Only the number varies.
        testdb::exec(kDb,
                     "insert into test_car (rag_soc, p_iva, data_doc, num_doc, tipo_doc, tot_doc, imponibile, "
                     "imponibile2, imposta, imposta2, spese, spese2, sc_perc, sc_importo) values ('FORNITORE SRL', "
                     "'11122233344', '15/01/2024', ?, 'TD01', '1.459,00', '1.000,00', '200,00', '220,00', '44,00', "
                     "'10,00', '', '1', '5,00')",
                     {number});
        // The new header's protocol is read back as the largest prot in test_car.
        const int prot = testdb::scalar(kDb, "select max(prot) from test_car").toInt();
        // Pre-incremented below, so the first description gets prog 1 and the list order is kept.
        int prog = 0;
        for (const QString& description : lines)
            testdb::exec(kDb,
                         "insert into dett_car (prot_car, prog, codice_val, descrizione, quantita, prezzo_tot) "
                         "values (?, ?, 'C1', ?, '1', '10,00')",
                         {prot, ++prog, description});
        // Makes the new purchase current in Testa_Car, which is the record QR2 prints.
        diz->Testa_Car.refresh();
        if (!diz->Testa_Car.locate({"prot"}, {prot}))
            qFatal("purchase %d not in the list", prot);
        return prot;
    }

    QString pdfPath(const QString& name) { return folder.filePath(name + QStringLiteral(".pdf")); }

private Q_SLOTS:
    void initTestCase() {
        // The azienda row is the issuing company that both layouts print in their headers.
        testdb::createInvoicingDatabase(kDb);
        testdb::exec(kDb, "insert into azienda (rag_soc, indirizzo, cap, comune, prov, p_iva, cod_fis, mail, telefono) "
                          "values ('ALFA SRL', 'Via Roma 1', '20100', 'Milano', 'MI', '01234567890', '01234567890', "
                          "'info@alfa.it', '0212345678')");
        // The program is built only after the database and its company row exist, then logs in on
        // that database.
        program = std::make_unique<Program>();
        diz = program->Diz.get();
        diz->login("127.0.0.1", kDb);
        layouts = program->St_Fatt.get();
    }
    // Recorded dialogs are cleared so each test compares only the messages, errors and files of
    // its own run.
    void init() { boxes.clear(); }
    void cleanupTestCase() {
        program.reset();
        testdb::dropDatabase(kDb);
    }

    // ------------------------------------------------------------ band computations

    void yearLabel_data() {
        QTest::addColumn<QString>("dataDoc");
        QTest::addColumn<QString>("label"); // empty: not a date
        // A valid dd/mm/yyyy date gives "/ " and its year. "24" reads as 2024. An impossible day,
        // an empty field and plain text all throw.
        QTest::newRow("last day of 2019") << "31/12/2019" << "/ 2019";
        QTest::newRow("two-digit year") << "05/03/24" << "/ 2024";
        QTest::newRow("no such day") << "31/02/2019" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not a date") << "domani" << "";
    }
    void yearLabel() {
        QFETCH(QString, dataDoc);
        QFETCH(QString, label);
        // An empty expected label stands for "must throw ConversionError".
        if (label.isEmpty())
            QVERIFY_THROWS_EXCEPTION(ConversionError, printbands::yearLabel(dataDoc));
        else
            QCOMPARE(printbands::yearLabel(dataDoc), label);
    }

    // The taxable total sums the four imponibili, the VAT total sums the four imposte, and both
    // come out with two decimals and a comma.
    void issuedFooterTotals_data() {
        QTest::addColumn<QStringList>("imponibili");
        QTest::addColumn<QStringList>("imposte");
        QTest::addColumn<QString>("taxable");
        QTest::addColumn<QString>("vat");
        QTest::newRow("four groups") << QStringList{"100,00", "50,00", "20,00", "0,50"}
                                     << QStringList{"22,00", "5,00", "0,80", "0"} << "170,50" << "27,80";
        QTest::newRow("groups 3 and 4 empty") << QStringList{"100,00", "50,00", "", ""}
                                              << QStringList{"22,00", "5,00", "", ""} << "150,00" << "27,00";
        // "1.234,00" with its grouping dot and "abc" are not read as numbers and add nothing, so
        // the totals come to 10,00 and 271,48.
        QTest::newRow("grouping dot left out") << QStringList{"1.234,00", "10,00", "", ""}
                                               << QStringList{"271,48", "abc", "", ""} << "10,00" << "271,48";
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << QStringList{"", "", "", ""} << "0,00" << "0,00";
        // 16777216 is 2^24, where a float can no longer hold +1, so the sum stays 16777216,00. 0,1
        // + 0,2 still rounds to 0,30.
        QTest::newRow("single precision sum") << QStringList{"16777216,00", "1,00", "", ""}
                                              << QStringList{"0,1", "0,2", "", ""} << "16777216,00" << "0,30";
        // ±0,125 is exact in binary and rounds away from zero, to 0,13 and −0,13.
        QTest::newRow("rounds half away from zero") << QStringList{"0,125", "", "", ""}
                                                    << QStringList{"-0,125", "", "", ""} << "0,13" << "-0,13";
        // 1E39 is beyond the float range, and 3E38 + 3E38 overflows it, so both totals print INF
        // instead of dropping the term.
        QTest::newRow("beyond single precision the total reads INF, not a sum missing a term")
            << QStringList{"1E39", "5,00", "", ""} << QStringList{"3E38", "3E38", "", ""} << "INF" << "INF";
    }
    void issuedFooterTotals() {
        QFETCH(QStringList, imponibili);
        QFETCH(QStringList, imposte);
        QFETCH(QString, taxable);
        QFETCH(QString, vat);
        const printbands::IssuedTotals totals = printbands::issuedTotals(imponibili, imposte);
        QCOMPARE(totals.taxable, taxable);
        QCOMPARE(totals.vat, vat);
    }

    void purchaseFooterTotals_data() {
        // Each row's outputs fit goods = taxable − expenses + sc_importo. For example, 1200,00 −
        // 10,00 + 5,00 = 1195,00.
        QTest::addColumn<QStringList>("in"); // sc_importo, imponibile, imponibile2, imposta, imposta2, spese, spese2
        QTest::addColumn<QStringList>("out"); // taxable, vat, expenses, goods
        QTest::newRow("two groups, expenses and discount")
            << QStringList{"5,00", "1000,00", "200,00", "220,00", "44,00", "10,00", ""}
            << QStringList{"1200,00", "264,00", "10,00", "1195,00"};
        // Dots are removed before reading: 1.000,00 + 2.000.000,50 = 2001000,50, and 2001000,50 −
        // 1010,00 + 1005,00 = 2000995,50. Results print without grouping dots.
        QTest::newRow("grouping dots removed first")
            << QStringList{"1.005,00", "1.000,00", "2.000.000,50", "220,00", "44,00", "1.010,00", "0,00"}
            << QStringList{"2001000,50", "264,00", "1010,00", "2000995,50"};
        QTest::newRow("group 1 alone") << QStringList{"", "100,00", "", "22,00", "", "3,00", ""}
                                       << QStringList{"100,00", "22,00", "3,00", "97,00"};
        // "x", "1,2,3" and "?" each count as 0, so only 100,00 and 22,00 remain and goods equal
        // the taxable total.
        QTest::newRow("unreadable counts zero") << QStringList{"x", "100,00", "1,2,3", "22,00", "", "", "?"}
                                                << QStringList{"100,00", "22,00", "0,00", "100,00"};
    }
    void purchaseFooterTotals() {
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        const printbands::PurchaseTotals t =
            printbands::purchaseTotals({in[0], in[1], in[2], in[3], in[4], in[5], in[6]});
        QCOMPARE((QStringList{t.taxable, t.vat, t.expenses, t.goods}), out);
    }

    // ------------------------------------------------------------ issued invoice

    void issuedInvoicePrintsItsDataInPlace() {
        needPdfTools();
        // The second group's "1.234,00" is unreadable to the total, so the expected taxable total
        // is 100,00 and the VAT total is 22 + 5 = 27,00.
        const int id = issuedInvoice("31/12/2019", 2, {"100,00", "1.234,00", "", ""}, {"22,00", "5,00", "", ""});
        // A third line: its description is wider than its column and is cut; its
        // amount is wider too, and prints whole rather than lose leading digits.
        testdb::exec(kDb,
                     "insert into dettaglio (id_invio, prog, codice_val, descrizione, prezzo_tot) values (?, 3, 'X', "
                     "?, '12345678,000')",
                     {id, QStringLiteral("Lunga ") + QString(40, QLatin1Char('w')) + QStringLiteral(" Fine")});
        // The detail is read again so the third line, inserted after issuedInvoice made the
        // invoice current, is part of the print.
        diz->Detta.refresh();
        const QString path = pdfPath("issued");
        // writePdf returns the prepared pages, whose items are checked alongside the words read
        // from the file.
        const auto pages = layouts->QR1.writePdf(path);
        QCOMPARE(pages.size(), 1);
        const QList<Word> words = pdfWords(path);
        const QStringList texts = pageTexts(words, 1);
        const QString text = pageText(words, 1);
        for (const char* expected : {"ALFA SRL", "Spett.le", "BIANCHI SPA", "Via Verdi 7", "Magazzino Nord", "LUOGO",
                                     "TD01", "09876543210", "COD.ARTICOLO", "QUANTITA'", "Aliquota", "ART1", "Riga1",
                                     "Riga2", "1.234,00", "177,00", "Esenzione", "Colli", "info@alfa.it"})
            QVERIFY2(text.contains(QString::fromLatin1(expected)), expected);
        // Texts measured at their true size: a five-digit postcode fits its 10.8 mm,
        // the underlined caption ends before the document type at 36.5 mm.
        QVERIFY(texts.contains("10100"));
        // The caption's right edge must lie left of the document type's left edge.
        QVERIFY(find(words, 1, "DOCUMENTO:").right < find(words, 1, "TD01").left);
        // The cut keeps the first word and loses the last.
        QVERIFY(texts.contains("Lunga") && !texts.contains("Fine"));
        for (const Word& w : words)
            if (w.text.startsWith("Lunga") || w.text.startsWith("www"))
                QVERIFY(w.right < 10 + 24.3 + 79.6 + 0.1);
        // The amount's right edge sits at the column's right side, 10 + 155.3 + 16.7 = 182.0 mm,
        // within 1 mm.
        QVERIFY(qAbs(find(words, 1, "12345678,000").right - (10 + 155.3 + 16.7)) < 1.0);
        // All four VAT group boxes print, groups 3 and 4 blank, with the totals and
        // remarks boxes.
        int footerBoxes = 0;
        for (const report::PrintedItem& item : pages.first().items)
            footerBoxes += item.kind == report::Element::Kind::Box && item.rect.top() > 297 - 10 - 38.9;
        QCOMPARE(footerBoxes, 6);

        // The right-aligned number, then "/ 2019" right after it, then the date.
        // Whether number and slash touch (and so read as one word) depends on the
        // widths of the font the machine substitutes.
        const bool joined = std::any_of(words.begin(), words.end(), [](const Word& w) { return w.text == "42/"; });
        // The number is looked up under whichever spelling the PDF actually holds.
        const Word number = find(words, 1, joined ? "42/" : "42");
        const Word year = find(words, 1, "2019");
        const Word date = find(words, 1, "31/12/2019");
        // The right-aligned number starts between 152.3 and 160.8 mm.
        QVERIFY2(number.left > 10 + 142.3 && number.left < 10 + 150.8, qPrintable(QString::number(number.left)));
        // The year label starts after 160.8 mm and ends before the date, which sits at 176.7 mm.
        QVERIFY2(year.left > 10 + 150.8 && year.right < date.left, qPrintable(QString::number(year.left)));
        QVERIFY(qAbs(date.left - (10 + 166.7)) < 1.0);
        // Number, year and date share a line within 0.5 mm.
        QVERIFY(qAbs(number.top - year.top) < 0.5 && qAbs(date.top - year.top) < 0.5);

        // The detail rows under the header, one 5.6 mm band after the other.
        const Word first = find(words, 1, "Riga1");
        const Word second = find(words, 1, "Riga2");
        // The first row sits at 10 + 74.9 + 0.8 = 85.7 mm from the top.
        QVERIFY2(qAbs(first.top - (10 + 74.9 + 0.8)) < 1.0, qPrintable(QString::number(first.top)));
        QVERIFY(qAbs(second.top - first.top - 5.6) < 0.1);
        // The description's left edge sits at 10 + 24.3 = 34.3 mm.
        QVERIFY(qAbs(first.left - (10 + 24.3)) < 0.5);

        // The footer totals right-aligned at the bottom of the page; the grouped
        // taxable amount prints in its box but is left out of the total.
        const double footerTop = 297 - 10 - 38.9;
        QList<double> footerHundreds; // right edges of "100,00" in the footer
        for (const Word& w : words)
            if (w.text == "100,00" && w.top > footerTop)
                footerHundreds << w.right;
        // The detail line's own 100,00 lies above the footer, so only group 1's box and the
        // taxable total count here.
        QCOMPARE(footerHundreds.size(), 2); // group 1's box and the taxable total
        // The last of the two is the total, right-aligned at 10 + 163.8 + 22.8 = 196.6 mm.
        QVERIFY(qAbs(footerHundreds.last() - (10 + 163.8 + 22.8)) < 1.0);
        const Word vat = find(words, 1, "27,00");
        QVERIFY2(qAbs(vat.right - (10 + 163.8 + 22.8)) < 1.0, qPrintable(QString::number(vat.right)));
        // The VAT total prints on the footer's next line, 5–8 mm below its top.
        QVERIFY(vat.top > footerTop + 5 && vat.top < footerTop + 8);
    }

    void aPageBreakRepeatsHeaderAndFooter_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("firstOnPage"); // the first line of each page
        // With no lines, rows.value(0) gives an empty string, which the single "" entry matches.
        QTest::newRow("no lines") << 0 << 1 << QStringList{""};
        QTest::newRow("one full page") << 29 << 1 << QStringList{"Riga1"};
        // 29 lines fit a page, so 70 lines split 29 + 29 + 12 and the pages start at Riga1, Riga30
        // and Riga59.
        QTest::newRow("seventy lines") << 70 << 3 << QStringList{"Riga1", "Riga30", "Riga59"};
    }
    void aPageBreakRepeatsHeaderAndFooter() {
        QFETCH(int, lines);
        QFETCH(int, pages);
        QFETCH(QStringList, firstOnPage);
        needPdfTools();
        // Each data row inserts a new invoice with its own number of lines; the one just made
        // current is printed.
        issuedInvoice("01/02/2024", lines);
        const QString path = pdfPath(QStringLiteral("lines%1").arg(lines));
        const auto prepared = layouts->QR1.writePdf(path);
        QCOMPARE(prepared.size(), pages);
        const QList<Word> words = pdfWords(path);
        int printedLines = 0;
        for (int page = 1; page <= pages; ++page) {
            QVERIFY(hasPageFrame(prepared.at(page - 1)));
            const QStringList texts = pageTexts(words, page);
            QVERIFY(texts.contains("PAG."));
            // "PAG." lies at the same height on every page as on page 1.
            QCOMPARE(find(words, page, "PAG.").top, find(words, 1, "PAG.").top);
            QVERIFY2(texts.contains(QString::number(page)), qPrintable(QString::number(page)));
            QVERIFY(texts.contains("BIANCHI") && texts.contains("2024") &&
                    pageText(words, page).contains("COD.ARTICOLO"));
            // Each page repeats the footer totals 100 + 50 = 150,00, 22 + 5 = 27,00 and tot_doc
            // 177,00.
            QVERIFY(texts.contains("150,00") && texts.contains("27,00") && texts.contains("177,00"));
            // Only whole words of the form Riga<digits>, in PDF order, count as printed rows.
            const QStringList rows = texts.filter(QRegularExpression("^Riga\\d+$"));
            QCOMPARE(rows.value(0), firstOnPage.at(page - 1));
            printedLines += rows.size();
            // No line reaches into the footer.
            for (const Word& w : words)
                if (w.page == page && w.text.startsWith("Riga"))
                    QVERIFY(w.top + 4 < 297 - 10 - 38.9);
        }
        // Rows counted across all pages must add up to the lines inserted.
        QCOMPARE(printedLines, lines);
    }

    // ------------------------------------------------------------ purchase invoice

    void purchaseInvoicePrintsItsOwnLinesAndTotals() {
        needPdfTools();
        // The first purchase is made current and then replaced by the second, so "Altrui" must not
        // print.
        purchaseInvoice("A1", {"Altrui"});
        purchaseInvoice("B7", {"Cavi", "Prese"});
        const QString path = pdfPath("purchase");
        const auto prepared = layouts->QR2.writePdf(path);
        QCOMPARE(prepared.size(), 1);
        // The purchase layout has no page frame, unlike the issued one.
        QVERIFY(!hasPageFrame(prepared.first()));
        const QList<Word> words = pdfWords(path);
        const QStringList texts = pageTexts(words, 1);
        // Looked up in the joined text, since the caption may be split into separate words.
        QVERIFY(pageText(words, 1).contains("% Sconto"));
        // The expected values are the totals traced in purchaseFooterTotals' first row, plus
        // tot_doc as stored (1.459,00). "10,00" is also each line's amount.
        for (const char* expected : {"FORNITORE", "Spett.le", "ALFA", "Milano", "B7", "15/01/2024", "Cavi", "Prese",
                                     "1200,00", "264,00", "10,00", "1195,00", "1.459,00", "Tot.", "Merce"})
            QVERIFY2(texts.contains(QString::fromLatin1(expected)), expected);
        QVERIFY(!texts.contains("Altrui"));
        // A caption of the issued layout, which must not appear here.
        QVERIFY(!texts.contains("LUOGO"));
        // The first line sits at 10 + 64.8 + 0.8 = 75.6 mm, and the next one 8.2 mm lower.
        QVERIFY(qAbs(find(words, 1, "Cavi").top - (10 + 64.8 + 0.8)) < 1.0);
        QVERIFY(qAbs(find(words, 1, "Prese").top - find(words, 1, "Cavi").top - 8.2) < 0.1);
        // Goods are right-aligned at 10 + 4.8 + 16.4 = 31.2 mm.
        QVERIFY(qAbs(find(words, 1, "1195,00").right - (10 + 4.8 + 16.4)) < 1.0);
    }

    // ------------------------------------------------------------ the workbench's "Stampa"

    void stampaOpensThePreviewOrShowsMancanzaDati_data() {
        QTest::addColumn<QString>("dataDoc");
        QTest::addColumn<bool>("previewed");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a dated invoice") << "10/10/2023" << true << QStringList();
        QTest::newRow("date not a date")
            << "10-10-2023" << false
            << QStringList{"Mancanza Dati\n\nFattura n. 42 del 10-10-2023: il campo \"Data Documento\" contiene "
                           "\"10-10-2023\", che non è una data gg/mm/aaaa."};
        // With an empty date the message leaves out " del …" but still quotes the empty field.
        QTest::newRow("no date") << "" << false
                                 << QStringList{"Mancanza Dati\n\nFattura n. 42: il campo \"Data Documento\" "
                                                "contiene \"\", che non è una data gg/mm/aaaa."};
    }
    void stampaOpensThePreviewOrShowsMancanzaDati() {
        QFETCH(QString, dataDoc);
        QFETCH(bool, previewed);
        QFETCH(QStringList, messages);
        // Every row adds invoice 42 with one line and makes it current.
        issuedInvoice(dataDoc, 1);
        QString opened, documentName;
        QSize size;
        bool fitsWidth = false, savesPdf = false;
        // A timer of the test's own: when no preview opens it goes with the test
        // instead of firing into a later one.
        QTimer answer;
        answer.setSingleShot(true);
        // Started before the click: the modal preview's own event loop delivers the timeout while
        // the dialog is open.
        answer.start(0);
        connect(&answer, &QTimer::timeout, this, [&] {
            // Everything needed is read off the live dialog, then reject() ends its exec so the
            // click returns.
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                opened = preview->objectName();
                documentName = preview->printer()->docName();
                size = preview->size();
                auto* page = preview->findChild<QPrintPreviewWidget*>();
                fitsWidth = page && page->zoomMode() == QPrintPreviewWidget::FitToWidth;
                savesPdf = preview->findChild<QAction*>("savePdfAction") != nullptr;
                preview->reject();
            }
        });
        // BitBtn17 is the button whose click should open the preview or show the message.
        QTest::mouseClick(program->Elenco_Fatt->findChild<QPushButton*>("BitBtn17"), Qt::LeftButton);
        QCOMPARE(opened, previewed ? QStringLiteral("QR1") : QString());
        QCOMPARE(boxes.messages, messages);
        QVERIFY(boxes.errors.isEmpty());
        if (previewed) {
            // At page width, in a window large enough to read it, ready to save under its own name.
            QVERIFY(fitsWidth);
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // Width at least the smaller of 1000 px and 80% of the screen, height at least 80%. On
            // a 1920 × 1040 available area, that means at least 1000 × 832.
            QVERIFY2(size.width() >= qMin(1000, screen.width() * 8 / 10) && size.height() >= screen.height() * 8 / 10,
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
            QVERIFY(savesPdf);
            // The name is kind, number and the date turned into yyyy-mm-dd.
            QCOMPARE(documentName, QStringLiteral("Fattura_42_2023-10-10"));
        }
    }

    // "Salva PDF" proposes the document's own name and writes the pages shown.
    void salvaPdfWritesThePreviewedDocument() {
        needPdfTools();
        issuedInvoice("13/12/2026", 1);
        QTemporaryDir target;
        const QString chosen = target.filePath("scelto.pdf");
        // The queued answer is what RecordingDialogs returns when the save asks for a file.
        boxes.chosenFiles << chosen;
        bool triggered = false;
        // Fires inside previewIssued's modal loop: it saves through the dialog's own action, then
        // closes it.
        QTimer::singleShot(0, [&triggered] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            if (auto* save = preview->findChild<QAction*>("savePdfAction")) {
                save->trigger();
                triggered = true;
            }
            preview->reject();
        });
        layouts->previewIssued();
        QVERIFY(triggered);
        // Exactly one name is proposed, the one the document yields.
        QCOMPARE(boxes.proposedFiles.size(), 1);
        QCOMPARE(QFileInfo(boxes.proposedFiles.first()).fileName(), QStringLiteral("Fattura_42_2026-12-13.pdf"));
        QVERIFY(QFileInfo::exists(chosen));
        // The written file holds the printed invoice, read back with pdftotext.
        QVERIFY(pageText(pdfWords(chosen), 1).contains("BIANCHI SPA"));
    }

    void savedPdfNamesComeFromTheDocument_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("name");
        // dd/mm/yyyy dates become yyyy-mm-dd; "13/12/2026" gives 2026-12-13.
        QTest::newRow("number and date") << "Fattura" << "12" << "13/12/2026" << "Fattura_12_2026-12-13";
        // A date that does not read as dd/mm/yyyy goes into the name unchanged.
        QTest::newRow("date not a date kept") << "Fattura" << "12" << "13-12-26" << "Fattura_12_13-12-26";
        // Slashes and blanks in the number become dashes, so "A/7 bis" gives "A-7-bis".
        QTest::newRow("slashes in the number") << "Acquisto" << "A/7 bis" << "01/02/2024" << "Acquisto_A-7-bis_2024-02-01";
        // With neither number nor date, only the kind is left, with no trailing underscore.
        QTest::newRow("no number, no date") << "Fattura" << "" << "" << "Fattura";
    }
    void savedPdfNamesComeFromTheDocument() {
        QFETCH(QString, kind);
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, name);
        QCOMPARE(printbands::documentFileName(kind, number, date), name);
        // The proposed file is the name plus ".pdf" in the documents folder, or in the home folder
        // when Qt reports no documents location.
        const QString path = report::Report::proposedPdfPath(name);
        QCOMPARE(QFileInfo(path).fileName(), name + ".pdf");
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(documents.isEmpty() ? QDir::homePath() : documents).absoluteFilePath());
    }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
