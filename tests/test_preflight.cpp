/*
 * Checks the FatturaPA side of the invoicing code without a GUI. rules starts every row from one
 * document that draws no finding and applies that row's Change. It then runs
 * preflight::checkDocument against a fixed today and compares each finding, in order, as a
 * "code|line|field|message" string. readerForms and readerRefusals hand raw bytes to readFatturaPA
 * and check either the supplier name read back or the start of the refusal message.
 * officialExamplesRead reads a shared example file; invoiceValuesNoFileCanCarry runs
 * preflight::checkInvoice on raw InvoiceData and expects buildDocument to throw AppError on the
 * same data.
 */
#include <QtTest>

#include "platform/core/errors.h"
#include "xml/fatturapareader.h"
#include "xml/invoicedocument.h"
#include "xml/preflight.h"

#include <functional>

using namespace fatturapa;
using Change = std::function<void(ReadDocument&)>;
// Registered as a metatype so a Change, a function that edits the document, can be a QTest data
// column.
Q_DECLARE_METATYPE(Change)

namespace {

// A fixed today keeps the date rule independent of the clock: rows check 2026-12-14, one day
// later, and 2026-12-13 itself.
const QDate kToday(2026, 12, 13);

// Builds a line described as Articolo. A null quantity leaves quantita empty, which the "no
// quantity counts one" row uses, and natura is set only when a nature is given.
ReadLine line(const char* number, const char* quantity, const char* unit, const char* total,
              const char* rate, const char* nature = nullptr) {
    ReadLine l;
    l.numeroLinea = QLatin1String(number);
    l.descrizione = QStringLiteral("Articolo");
    l.quantita = quantity ? QString::fromLatin1(quantity) : QString();
    l.prezzoUnitario = QLatin1String(unit);
    l.prezzoTotale = QLatin1String(total);
    l.aliquotaIVA = QLatin1String(rate);
    if (nature)
        l.natura = QLatin1String(nature);
    return l;
}

// With a nature the summary gets natura and no esigibilitaIVA; without one it gets esigibilitaIVA
// I. Taxed summaries therefore carry a collectability and zero-rate ones do not.
ReadSummary summary(const char* rate, const char* taxable, const char* tax,
                    const char* nature = nullptr) {
    ReadSummary s;
    s.aliquotaIVA = QLatin1String(rate);
    s.imponibileImporto = QLatin1String(taxable);
    s.imposta = QLatin1String(tax);
    if (nature)
        s.natura = QLatin1String(nature);
    else
        s.esigibilitaIVA = QStringLiteral("I");
    return s;
}

// An invoice the exchange system accepts: 22% and an exempt line.
ReadDocument accepted() {
    ReadDocument d;
    // Both fields are FPR12, with the seven-character code ABC1234 that FPR12 needs according to
    // the 00427 rows.
    d.versione = d.formatoTrasmissione = QStringLiteral("FPR12");
    d.codiceDestinatario = QStringLiteral("ABC1234");
    d.customer.idPaese = QStringLiteral("IT");
    d.customer.idCodice = QStringLiteral("09876543210");
    d.customer.nazione = QStringLiteral("IT");
    ReadBody body;
    body.tipoDocumento = QStringLiteral("TD01");
    body.data = QStringLiteral("2026-03-15");
    body.numero = QStringLiteral("12/A");
    body.lines = {line("1", "4.00", "25.0000", "100.0000", "22.00"),
                  line("2", "1.00", "40.0000", "40.0000", "0.00", "N4")};
    body.summaries = {summary("22.00", "100.00", "22.00"), summary("0.00", "40.00", "0.00", "N4")};
    d.bodies = {body};
    return d;
}

// Lifts an edit of the first body into a Change, for rows that touch only that body.
Change onBody(std::function<void(ReadBody&)> f) {
    return [f](ReadDocument& d) { f(d.bodies[0]); };
}

// "code|line|field|message" for each finding.
QStringList described(const QVector<preflight::Finding>& findings) {
    QStringList out;
    for (const auto& f : findings)
        out << QStringLiteral("%1|%2|%3|%4").arg(f.code).arg(f.line).arg(f.field, f.message);
    return out;
}

} // namespace

class TestPreflight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void readerForms_data();
    void readerForms();
    void readerRefusals_data();
    void readerRefusals();
    void officialExamplesRead();
    void invoiceValuesNoFileCanCarry();
};

void TestPreflight::rules_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("expected");

    // The unchanged document must yield no finding; every other row depends on this.
    QTest::newRow("accepted") << Change([](ReadDocument&) {}) << QStringList();

    // Natura on lines and summaries.
    QTest::newRow("00400 zero rate without nature")
        << onBody([](ReadBody& b) {
               b.lines[1].natura.clear();
               b.lines[1].natura.detach();
           })
        << QStringList{"00400|2|Natura|Riga 2: aliquota 0 senza Natura (SDI: 00400)",
                       "00422|0|ImponibileImporto|Riepilogo 0% N4: imponibile 40,00 diverso dalla "
                       "somma delle righe (più arrotondamento) 0,00 (SDI: 00422)",
                       "00444|0|Natura|Riepilogo 0% N4: nessuna riga ad aliquota 0 con Natura N4 "
                       "(SDI: 00444)"};
    QTest::newRow("00401 nature on a taxed line")
        << onBody([](ReadBody& b) { b.lines[0].natura = "N4"; })
        << QStringList{"00401|1|Natura|Riga 1: Natura N4 con aliquota 22% (ammessa solo ad "
                       "aliquota 0) (SDI: 00401)"};
    // With the nature removed from both the summary and its line, only 00400 and 00429 appear:
    // with no N4 summary left, 00422 and 00444 have nothing to compare.
    QTest::newRow("00429 zero-rate summary without nature")
        << onBody([](ReadBody& b) {
               b.summaries[1].natura = QString();
               b.lines[1].natura = QString();
           })
        << QStringList{"00400|2|Natura|Riga 2: aliquota 0 senza Natura (SDI: 00400)",
                       "00429|0|Natura|Riepilogo 0%: aliquota 0 senza Natura (SDI: 00429)"};
    QTest::newRow("00430 nature on a taxed summary")
        << onBody([](ReadBody& b) { b.summaries[0].natura = "N4"; })
        << QStringList{"00430|0|Natura|Riepilogo 22%: Natura N4 ammessa solo ad aliquota 0 (SDI: "
                       "00430)"};
    QTest::newRow("00445 plain N2 from 2021")
        << onBody([](ReadBody& b) { b.lines[1].natura = b.summaries[1].natura = "N2"; })
        << QStringList{"00445|2|Natura|Riga 2: Natura N2 non più ammessa dal 2021: usare un "
                       "sottocodice (per esempio N2.1) (SDI: 00445)",
                       "00445|0|Natura|Riepilogo 0% N2: Natura N2 non più ammessa dal 2021: "
                       "usare un sottocodice (SDI: 00445)"};
    // later is copied before d changes, so the appended second body keeps 2026-03-15 and takes
    // N2.1. The first body is dated 2020-12-31 with plain N2. Neither draws a finding, so the year
    // is judged per body.
    QTest::newRow("plain N2 before 2021 and N2.1 after are accepted")
        << Change([](ReadDocument& d) {
               ReadDocument later = d;
               d.bodies[0].data = "2020-12-31";
               d.bodies[0].lines[1].natura = d.bodies[0].summaries[1].natura = "N2";
               later.bodies[0].lines[1].natura = later.bodies[0].summaries[1].natura = "N2.1";
               d.bodies.append(later.bodies[0]);
           })
        << QStringList();
    // The finding is reported on the summary's EsigibilitaIVA, S, not on the nature.
    QTest::newRow("00420 N6 with split payment")
        << onBody([](ReadBody& b) {
               b.lines[1].natura = b.summaries[1].natura = "N6.2";
               b.summaries[1].esigibilitaIVA = "S";
           })
        << QStringList{"00420|0|EsigibilitaIVA|Riepilogo 0% N6.2: Natura N6.2 (inversione "
                       "contabile) con scissione dei pagamenti (EsigibilitaIVA S) (SDI: 00420)"};

    // Summaries against the lines.
    QTest::newRow("00419 rate without summary")
        << onBody([](ReadBody& b) { b.lines.append(line("3", "1.00", "10.00", "10.00", "10.00")); })
        << QStringList{"00419|3|DatiRiepilogo|Riga 3: aliquota 10% senza riepilogo (SDI: 00419)"};
    // A zero-rate line needs a summary with its own nature. N2.1 has none here, though the N4
    // summary exists; the next row adds an N2.1 summary and passes.
    QTest::newRow("00443 zero-rate nature without summary")
        << onBody([](ReadBody& b) {
               b.lines.append(line("3", "1.00", "5.00", "5.00", "0.00", "N2.1"));
           })
        << QStringList{"00443|3|DatiRiepilogo|Riga 3: Natura N2.1 ad aliquota 0 senza riepilogo "
                       "(SDI: 00443)"};
    QTest::newRow("two natures at rate 0 with two summaries") << onBody([](ReadBody& b) {
        b.lines.append(line("3", "1.00", "5.00", "5.00", "0.00", "N2.1"));
        b.summaries.append(summary("0.00", "5.00", "0.00", "N2.1"));
    }) << QStringList();
    // 100,00 × 22% = 22,00 against the declared 24,20, a gap of 2,20.
    QTest::newRow("00421 tax not taxable times rate")
        << onBody([](ReadBody& b) { b.summaries[0].imposta = "24.20"; })
        << QStringList{"00421|0|Imposta|Riepilogo 22%: imposta 24,20 diversa da 100,00 × 22% = "
                       "22,00 (SDI: 00421)"};
    // The declared 10,00 is one cent below the computed 10,01 and is accepted. The line total
    // 100.0000 against the taxable 100.05 stays inside the 00422 tolerance.
    QTest::newRow("00421 one cent either way and half up") << onBody([](ReadBody& b) {
        b.lines[0].prezzoTotale = "100.0000"; // 100.05 × 10% = 10.005 -> 10.01
        b.lines[0].aliquotaIVA = b.summaries[0].aliquotaIVA = "10.00";
        b.summaries[0].imponibileImporto = "100.05";
        b.summaries[0].imposta = "10.00";
    }) << QStringList();
    // A gap of two cents, 21,98 against 22,00, is refused, so the tolerance on the tax is one
    // cent.
    QTest::newRow("00421 two cents off")
        << onBody([](ReadBody& b) { b.summaries[0].imposta = "21.98"; })
        << QStringList{"00421|0|Imposta|Riepilogo 22%: imposta 21,98 diversa da 100,00 × 22% = "
                       "22,00 (SDI: 00421)"};
    // The tax 24.20 is 110.00 × 22%, so only the taxable's mismatch with the 100,00 of the lines
    // is reported.
    QTest::newRow("00422 taxable not the lines' sum")
        << onBody([](ReadBody& b) {
               b.summaries[0].imponibileImporto = "110.00";
               b.summaries[0].imposta = "24.20";
           })
        << QStringList{"00422|0|ImponibileImporto|Riepilogo 22%: imponibile 110,00 diverso dalla "
                       "somma delle righe (più arrotondamento) 100,00 (SDI: 00422)"};
    // The lines' 100.00 plus the rounding 1.50 gives 101.50, and 102.00 is 0.50 away, within the
    // one euro. The tax 22.44 is 102.00 × 22%.
    QTest::newRow("00422 within one euro, rounding counted") << onBody([](ReadBody& b) {
        b.summaries[0].imponibileImporto = "102.00";
        b.summaries[0].imposta = "22.44";
        b.summaries[0].arrotondamento = "1.50";
    }) << QStringList();

    // Line totals.
    QTest::newRow("00423 amount discount read per unit")
        << onBody([](ReadBody& b) {
               // An amount discount applies to the unit price: (50 − 10) × 2 = 80,00. The 90,00
               // that subtracting 10 from the whole 100 would give is refused.
               ReadLine& l = b.lines[0];
               l.quantita = "2.00";
               l.prezzoUnitario = "50.00";
               l.discounts = {{"SC", QString(), "10.00"}};
               l.prezzoTotale = "90.00";
               b.summaries[0].imponibileImporto = "90.00";
               b.summaries[0].imposta = "19.80";
           })
        << QStringList{"00423|1|PrezzoTotale|Riga 1: prezzo totale 90,00 diverso da prezzo "
                       "unitario × quantità (con sconti) = 80,00 (SDI: 00423)"};
    QTest::newRow("00423 percentage, then amount, then surcharge in order")
        << onBody([](ReadBody& b) {
               ReadLine& l = b.lines[0];
               l.quantita = "2.00";
               l.prezzoUnitario = "50.00";
               // (50 - 10%) = 45, - 5 = 40, + 10% = 44; × 2 = 88
               l.discounts = {{"SC", "10.00", QString()},
                              {"SC", QString(), "5.00"},
                              {"MG", "10.00", QString()}};
               // The summary follows the line, 88.00 × 22% = 19.36, so only the line rule is under
               // test, and it passes.
               l.prezzoTotale = "88.00";
               b.summaries[0].imponibileImporto = "88.00";
               b.summaries[0].imposta = "19.36";
           })
        << QStringList();
    // Without a quantity the check computes 25.0000 × 1 = 25,00, far from the total. The message
    // prints the total as written, 100,0000, and the computed value with two decimals.
    QTest::newRow("00423 no quantity counts one")
        << onBody([](ReadBody& b) { b.lines[0].quantita = QString(); })
        << QStringList{"00423|1|PrezzoTotale|Riga 1: prezzo totale 100,0000 diverso da prezzo "
                       "unitario × quantità (con sconti) = 25,00 (SDI: 00423)"};

    // Withholding and discounts without values.
    QTest::newRow("00411 withholding without its block")
        << onBody([](ReadBody& b) { b.lines[0].ritenuta = "SI"; })
        << QStringList{"00411|1|Ritenuta|Riga 1: Ritenuta SI senza blocco DatiRitenuta nel "
                       "documento (il programma non lo scrive: togliere la ritenuta) (SDI: 00411)"};
    QTest::newRow("00437 document discount without values")
        << onBody([](ReadBody& b) {
               b.discounts = {{"SC", QString(), QString()}};
           })
        << QStringList{"00437|0|ScontoMaggiorazione|Sconto/maggiorazione del documento di tipo "
                       "SC senza percentuale né importo (SDI: 00437)"};
    // A line discount with neither value is reported against its line, 1, naming its type MG.
    QTest::newRow("00438 line discount without values")
        << onBody([](ReadBody& b) {
               b.lines[0].discounts = {{"MG", QString(), QString()}};
           })
        << QStringList{"00438|1|ScontoMaggiorazione|Riga 1: sconto/maggiorazione di tipo MG "
                       "senza percentuale né importo (SDI: 00438)"};

    // Transmission and parties.
    QTest::newRow("00427 code of 6 for FPR12")
        << Change([](ReadDocument& d) { d.codiceDestinatario = "ABC123"; })
        << QStringList{"00427|0|CodiceDestinatario|Codice destinatario \"ABC123\" di 6 caratteri: "
                       "per FPR12 ne servono 7 (SDI: 00427)"};
    // FPA12 needs six characters, so the same ABC1234 that passes for FPR12 is refused.
    QTest::newRow("00427 code of 7 for FPA12")
        << Change([](ReadDocument& d) { d.versione = d.formatoTrasmissione = "FPA12"; })
        << QStringList{"00427|0|CodiceDestinatario|Codice destinatario \"ABC1234\" di 7 caratteri: "
                       "per FPA12 ne servono 6 (SDI: 00427)"};
    // A PEC address beside any code other than 0000000 is refused; the next row shows that 0000000
    // makes it acceptable.
    QTest::newRow("00426 PEC beside a code")
        << Change([](ReadDocument& d) { d.pecDestinatario = "a@pec.it"; })
        << QStringList{"00426|0|PECDestinatario|PEC destinatario presente con codice destinatario "
                       "\"ABC1234\" (ammessa solo con \"0000000\") (SDI: 00426)"};
    QTest::newRow("PEC with 0000000 accepted") << Change([](ReadDocument& d) {
        d.pecDestinatario = "a@pec.it";
        d.codiceDestinatario = "0000000";
    }) << QStringList();
    QTest::newRow("00313 XXXXXXX for an Italian customer")
        << Change([](ReadDocument& d) { d.codiceDestinatario = "XXXXXXX"; })
        << QStringList{"00313|0|CodiceDestinatario|Codice destinatario \"XXXXXXX\" riservato ai "
                       "clienti esteri, ma il cliente è italiano (SDI: 00313)"};
    // Both idPaese and nazione become FR; XXXXXXX passes once the customer is foreign.
    QTest::newRow("XXXXXXX for a foreign customer accepted") << Change([](ReadDocument& d) {
        d.codiceDestinatario = "XXXXXXX";
        d.customer.idPaese = d.customer.nazione = "FR";
    }) << QStringList();
    // Dropping idCodice, with no codiceFiscale set, leaves the Italian customer with neither
    // identifier.
    QTest::newRow("00417 Italian customer without identifiers")
        << Change([](ReadDocument& d) { d.customer.idCodice = QString(); })
        << QStringList{"00417|0|CessionarioCommittente|Cliente italiano senza partita IVA né "
                       "codice fiscale (SDI: 00417)"};
    // A codiceFiscale alone is enough to satisfy 00417.
    QTest::newRow("tax code alone accepted") << Change([](ReadDocument& d) {
        d.customer.idCodice = QString();
        d.customer.codiceFiscale = "RSSMRA80A01F205X";
    }) << QStringList();
    // The number needs at least one digit; the accepted 12/A has two.
    QTest::newRow("00425 number without a digit")
        << onBody([](ReadBody& b) { b.numero = "ABC"; })
        << QStringList{"00425|0|Numero|Numero documento \"ABC\" senza alcuna cifra (SDI: 00425)"};
    // 14/12/2026 is one day after kToday. The next row's 13/12/2026 passes, so only strictly later
    // dates are refused.
    QTest::newRow("00403 date after today")
        << onBody([](ReadBody& b) { b.data = "2026-12-14"; })
        << QStringList{
               "00403|0|Data|Data documento 14/12/2026 successiva a oggi (13/12/2026) (SDI: "
               "00403)"};
    QTest::newRow("today accepted")
        << onBody([](ReadBody& b) { b.data = "2026-12-13"; }) << QStringList();
}

// Every row edits its own copy of accepted(), so changes never carry over. QCOMPARE on the lists
// demands the same findings in the same order.
void TestPreflight::rules() {
    QFETCH(Change, change);
    QFETCH(QStringList, expected);
    ReadDocument document = accepted();
    change(document);
    QCOMPARE(described(preflight::checkDocument(document, kToday)), expected);
}

void TestPreflight::readerForms_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    // The name holds È as the UTF-8 bytes C3 88 and a bare ampersand, which is not well-formed XML
    // until it is escaped below.
    const QByteArray body =
        "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><Anagrafica>"
        "<Denominazione>CAFF\xC3\x88 & C.</Denominazione></Anagrafica></DatiAnagrafici>"
        "</CedentePrestatore></FatturaElettronicaHeader>";
    const QByteArray ns = "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2";
    // Joins the declaration, the opening root tag, the content and the closing tag with no
    // separators.
    const auto wrap = [&](const QByteArray& declaration, const QByteArray& open,
                          const QByteArray& close, const QByteArray& content) {
        return declaration + open + content + close;
    };
    QByteArray escaped = body;
    escaped.replace("&", "&amp;");
    // The root is bound to the namespace through prefix p; the no-prefix row drops both the prefix
    // and the namespace and is still read.
    const QByteArray prefixed = "<p:FatturaElettronica versione=\"FPR12\" xmlns:p=\"" + ns + "\">";
    QTest::newRow("UTF-8 prefixed") << wrap("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", prefixed,
                                            "</p:FatturaElettronica>", escaped)
                                    << QStringLiteral("CAFFÈ & C.");
    // EF BB BF, the UTF-8 byte-order mark, precedes a declaration with no encoding, and the name
    // must still read as UTF-8.
    QTest::newRow("UTF-8 with byte-order mark")
        << wrap("\xEF\xBB\xBF<?xml version=\"1.0\"?>", prefixed, "</p:FatturaElettronica>", escaped)
        << QStringLiteral("CAFFÈ & C.");
    QTest::newRow("no prefix, no namespace")
        << wrap("", "<FatturaElettronica versione=\"FPA12\">", "</FatturaElettronica>", escaped)
        << QStringLiteral("CAFFÈ & C.");
    // Under an ISO-8859-1 declaration, È becomes the single byte C8, and the expected name stays
    // the same.
    QByteArray latin = escaped;
    latin.replace("\xC3\x88", "\xC8");
    QTest::newRow("ISO-8859-1") << wrap("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", prefixed,
                                        "</p:FatturaElettronica>", latin)
                                << QStringLiteral("CAFFÈ & C.");
    // Byte 80 under windows-1252 must read as the euro sign, as the expected CAFF€ shows.
    QByteArray euro = escaped;
    euro.replace("\xC3\x88", "\x80");
    QTest::newRow("windows-1252 euro sign") << wrap("<?xml version='1.0' encoding='windows-1252'?>",
                                                    prefixed, "</p:FatturaElettronica>", euro)
                                            << QStringLiteral("CAFF€ & C.");
}

void TestPreflight::readerForms() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    const ReadOutcome outcome = readFatturaPA(bytes);
    // When no document comes back, the reader's error is printed with the failure.
    QVERIFY2(outcome.document, qPrintable(outcome.error));
    QCOMPARE(outcome.document->supplier.denominazione, name);
}

void TestPreflight::readerRefusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray ns = "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2";
    QTest::newRow("not XML") << QByteArray("%PDF-1.4 binary") << "Il file non è XML ben formato";
    // Whitespace only counts as empty.
    QTest::newRow("empty") << QByteArray("  \n") << "Il file è vuoto.";
    // Any DOCTYPE is refused with the DTD message before its entities are used, whether they
    // expand internally or, as in the next row, name a file.
    QTest::newRow("entity bomb")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE p:FatturaElettronica [<!ENTITY a "
                      "\"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                      "<p:FatturaElettronica xmlns:p=\"" +
                      ns + "\">&b;</p:FatturaElettronica>")
        << "Il file contiene una dichiarazione di tipo documento (DTD)";
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM "
                      "\"file:///etc/passwd\">]><FatturaElettronica>&e;</FatturaElettronica>")
        << "Il file contiene una dichiarazione di tipo documento (DTD)";
    // Only the prefix "Il file" is checked, so any message from the reader about the unknown
    // entity passes.
    QTest::newRow("undeclared entity")
        << QByteArray("<FatturaElettronica>&e;</FatturaElettronica>") << "Il file";
    QTest::newRow("truncated") << QByteArray("<p:FatturaElettronica xmlns:p=\"" + ns +
                                             "\"><FatturaElettronicaHeader><DatiTrasmissione>")
                               << "Il file non è XML ben formato";
    // The message quotes the root element found, Invoice.
    QTest::newRow("wrong root")
        << QByteArray("<Invoice xmlns=\"urn:oasis:names:specification:ubl\"/>")
        << "Il file non è una fattura elettronica FatturaPA: l'elemento radice è \"Invoice\"";
    QTest::newRow("wrong namespace") << QByteArray("<p:FatturaElettronica xmlns:p=\"urn:other\"/>")
                                     << "Il file non è una fattura elettronica FatturaPA";
    // 20 MiB plus one byte of spaces gets the size message, not the empty one, so the size is
    // checked before the content.
    QTest::newRow("over 20 MB") << QByteArray(20 * 1024 * 1024 + 1, ' ')
                                << "Il file supera i 20 MB";
}

void TestPreflight::readerRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // Refusals return no document, and messages are compared by prefix so that detail may follow
    // them.
    const ReadOutcome outcome = readFatturaPA(bytes);
    QVERIFY(!outcome.document);
    QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
}

// The official examples read back with their values as written.
void TestPreflight::officialExamplesRead() {
    // SHARED_DIR comes from the build; the file is opened read-only and read whole.
    QFile file(QStringLiteral(SHARED_DIR "/fatturapa/examples/IT01234567890_FPR02.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ReadOutcome outcome = readFatturaPA(file.readAll());
    QVERIFY2(outcome.document, qPrintable(outcome.error));
    const ReadDocument& d = *outcome.document;
    // Values come back as the strings written, such as 20.00 and 2015-01-30, not as parsed numbers
    // or dates.
    QCOMPARE(d.versione, QStringLiteral("FPR12"));
    QCOMPARE(d.codiceDestinatario, QStringLiteral("0000000"));
    QCOMPARE(d.pecDestinatario, QStringLiteral("betagamma@pec.it"));
    QCOMPARE(d.supplier.idCodice, QStringLiteral("01234567890"));
    QCOMPARE(d.supplier.denominazione, QStringLiteral("SOCIETA' ALPHA SRL"));
    QCOMPARE(d.supplier.comune, QStringLiteral("SASSARI"));
    QCOMPARE(d.customer.codiceFiscale, QStringLiteral("09876543210"));
    QVERIFY(!d.bodies.isEmpty());
    const ReadBody& b = d.bodies.first();
    QCOMPARE(b.numero, QStringLiteral("123"));
    QCOMPARE(b.data, QStringLiteral("2014-12-18"));
    QCOMPARE(b.lines.size(), 2);
    QCOMPARE(b.lines[1].prezzoTotale, QStringLiteral("20.00"));
    QCOMPARE(b.summaries.size(), 1);
    QCOMPARE(b.summaries[0].esigibilitaIVA, QStringLiteral("D"));
    QCOMPARE(b.payments[0].details[0].importoPagamento, QStringLiteral("32.95"));
    QCOMPARE(b.payments[0].details[0].dataScadenzaPagamento, QStringLiteral("2015-01-30"));
}

// Values the writer refuses before building, and the count of instalments.
void TestPreflight::invoiceValuesNoFileCanCarry() {
    InvoiceData data;
    // U+0001 is a control character that XML 1.0 does not allow.
    data.header.setValue(QStringLiteral("rag_soc"), QStringLiteral("Alfa\x01 srl"));
    // 2000000000 instalments, above the 99 the message names.
    data.header.setValue(QStringLiteral("n_rate"), 2000000000);
    Record row;
    // A lone U+D800 is a high surrogate with no pair, which no XML file can hold.
    row.setValue(QStringLiteral("descrizione"), QString(QChar(0xD800)) + QStringLiteral("x"));
    data.lines = {Record(), row};
    // These findings have an empty code. Both character findings come before the instalment count,
    // and the empty first line draws none.
    const QStringList found = described(preflight::checkInvoice(Form::FPR12, data, kToday));
    QCOMPARE(
        found,
        (QStringList{
            "|0|rag_soc|Testata, campo \"rag_soc\": carattere U+0001 non ammesso in un file XML",
            "|2|descrizione|Riga 2, campo \"descrizione\": carattere U+D800 non ammesso in un "
            "file XML",
            "|0|n_rate|Testata, campo \"n_rate\": 2000000000 rate, più delle 99 ammesse"}));
    // buildDocument refuses the same data by throwing AppError rather than writing a file.
    QVERIFY_THROWS_EXCEPTION(AppError, buildDocument(Form::FPR12, data));
}

// No QApplication is created, since nothing here needs widgets.
QTEST_APPLESS_MAIN(TestPreflight)
#include "test_preflight.moc"
