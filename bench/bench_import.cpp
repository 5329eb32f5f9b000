// The import at scale, beside inserting the same rows plainly in one transaction
// through the same driver; the FPR12 writer and "Registra" (the totals) on a
// 1,000-line invoice, beside a plain single-pass writer and sum over the same rows.
// Each with years of invoices stored (100,000 headers, 1,000,000 lines) and with
// empty tables.
//
//   build/bench/bench_import            fills "b_import" once (about a minute)
//   build/bench/bench_import --quick    200 documents, empty tables only
//   build/bench/bench_import --writer   the 1,000-line invoice only
#include "data/diz.h"
#include "invoices/import/importinvoices.h"
#include "invoices/rules/computetotals.h"
#include "scalefill.h"
#include "support/testdb.h"
#include "xml/invoicewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

// The database holding years of invoices, passed to scalefill::ensure in main.
const QString kFull = QStringLiteral("b_import");
// Invoicing database with empty tables, created by every run with a single company row.
const QString kEmpty = QStringLiteral("b_import0");
// Accounting database the import reads from. Each round calls createAccountingDatabase on it
// before inserting that round's documents.
const QString kAcc = QStringLiteral("b_import_acc");
// Every document, in the accounting source and in the plain insert, has ten lines, so line counts
// are count × 10.
constexpr int kLinesPerDocument = 10;

// `count` sales documents of 2025 numbered from `first`, ten lines each.
void accountingDocuments(int first, int count) {
    testdb::createAccountingDatabase(kAcc);
    QSqlDatabase db = testdb::connection(kAcc);
    db.transaction();
    // All headers go into one INSERT with many value tuples and all lines into another, inside one
    // transaction. Filling therefore takes two statements whatever the count.
    QString heads;
    QString lines;
    for (int i = 0; i < count; ++i) {
        // Protocols start at 1 in each call and tie each line to its header through prot_testa.
        // num_doc is first + i, so document numbers differ between rounds.
        const int protocol = i + 1;
        // The comma is added only before the second and later tuples. Taxable is 10 × 20 = 200 and
        // tax is 10 × 4.4 = 44, matching ten lines of quantity 2 at price 10 with 22%. The VAT
        // field is 10000000000 + i, distinct for each document in the call.
        heads += QStringLiteral("%1(%2, 2025, 'FV', %3, '2025-03-10', 'CLIENTE %3 S.R.L.', 'Via Verdi 3', "
                                "'20100', 'Milano', 'MI', '%4', '%4', 'ABC1234', '', '', '', '', "
                                "%5, %6, 22, 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0, 0, 0, 22, 0, 0, 0)")
                     .arg(heads.isEmpty() ? QString() : QStringLiteral(","))
                     .arg(protocol)
                     .arg(first + i)
                     .arg(10000000000LL + i)
                     .arg(kLinesPerDocument * 20)
                     .arg(kLinesPerDocument * 4.4);
        for (int l = 0; l < kLinesPerDocument; ++l)
            lines += QStringLiteral("%1(%2, 'Articolo %3', 'A%3', 1, 2, 10, 0, 0, 0, 'PZ', 22)")
                         .arg(lines.isEmpty() ? QString() : QStringLiteral(","))
                         .arg(protocol)
                         .arg(l);
    }
    QSqlQuery q(db);
    // If either insert fails, the function throws with the driver's error text, and nothing in
    // this file catches it.
    if (!q.exec(QStringLiteral("insert into testata (protocollo, anno, reg_doc, num_doc, data, rag_soc, "
                               "indirizzo, cap, citta, prov, partiva, cod_fis, cod_destinatario, dest_soc, "
                               "dest_indirizzo, dest_cap, dest_citta, imponibile1, iva1, aliquota1, "
                               "imponibile2, iva2, val_sconto2, aliquota2, imponibile3, iva3, val_sconto3, "
                               "aliquota3, imponibile4, iva4, val_sconto4, aliquota4, imponibile5, iva5, "
                               "val_sconto5, aliquota5, val_sconto1, spese_tr, aliq_spese, bolli, abbuono, "
                               "spese_inc) values ") +
                heads) ||
        !q.exec(QStringLiteral("insert into dettag (prot_testa, descrizione, cod_art, colli, quantita, "
                               "pr_lordo, sc_1, sc_2, sc_3, um, aliquota) values ") +
                lines))
        throw std::runtime_error(q.lastError().text().toStdString());
    db.commit();
}

// The same rows the import stores, inserted plainly: one prepared statement per
// table, one transaction.
double plainInsertSeconds(const QString& database, int first, int count) {
    // Timing runs from the start of the transaction to the commit. Afterwards the function counts
    // what was stored and deletes it, leaving the tables as they were so the measure can be
    // repeated.
    QSqlDatabase db = testdb::connection(database);
    QElapsedTimer clock;
    clock.start();
    db.transaction();
    QSqlQuery head(db);
    head.prepare(QStringLiteral("insert into testata (rag_soc, indirizzo, cap, comune, prov, nazione, p_iva, "
                                "cod_fis, cod_dest, tipo_doc, data_doc, num_doc, tot_doc, imponibile, imposta, "
                                "aliquota, nome_file) values (?, 'Via Verdi 3', '20100', 'Milano', 'MI', 'IT', "
                                "?, ?, 'ABC1234', 'TD01', '10/03/2025', ?, '244,00', '200,00', '44,00', '22', ?)"));
    QSqlQuery line(db);
    line.prepare(QStringLiteral("insert into dettaglio (id_invio, prog, descrizione, codice_tipo, codice_val, "
                                "quantita, um, prezzo_unit, prezzo_tot, aliquota) values (?, ?, ?, 'COD', ?, "
                                "'2,00', 'PZ', '10,000', '20,000', '22')"));
    for (int i = 0; i < count; ++i) {
        // Headers are marked by a rag_soc starting with "PIANO ", which the count and the deletes
        // below match. The binds follow the placeholder order: name, VAT number, tax code (same
        // value), document number, file name.
        head.addBindValue(QStringLiteral("PIANO %1 S.R.L.").arg(first + i));
        head.addBindValue(QString::number(10000000000LL + i));
        head.addBindValue(QString::number(10000000000LL + i));
        head.addBindValue(QStringLiteral("P%1").arg(first + i));
        head.addBindValue(QStringLiteral("piano_%1.xml").arg(first + i));
        head.exec();
        // Each line takes its header's id from lastInsertId, so the driver must report the
        // generated id.
        const QVariant id = head.lastInsertId();
        for (int l = 0; l < kLinesPerDocument; ++l) {
            line.addBindValue(id);
            line.addBindValue(l + 1);
            line.addBindValue(QStringLiteral("Articolo %1").arg(l));
            line.addBindValue(QStringLiteral("A%1").arg(l));
            line.exec();
        }
    }
    db.commit();
    // Seconds are read before the check and the cleanup, so only the inserts and the commit are
    // timed.
    const double seconds = clock.nsecsElapsed() / 1e9;
    const QVariant stored = testdb::scalar(database, QStringLiteral("select count(*) from dettaglio d join testata t on "
                                                                    "t.id_invio=d.id_invio where t.rag_soc like 'PIANO %'"));
    // Individual exec results are not checked; the total stands in for them. For 500 documents
    // anything other than 5,000 joined lines throws, carrying both statements' last errors.
    if (stored.toInt() != count * kLinesPerDocument)
        throw std::runtime_error(QStringLiteral("plain insert stored %1 lines of %2: %3 / %4")
                                     .arg(stored.toInt())
                                     .arg(count * kLinesPerDocument)
                                     .arg(head.lastError().text(), line.lastError().text())
                                     .toStdString());
    // Lines are deleted first, through the join, while their marked headers still exist to match
    // them.
    QSqlQuery(db).exec(QStringLiteral("delete d from dettaglio d join testata t on t.id_invio=d.id_invio "
                                      "where t.rag_soc like 'PIANO %'"));
    QSqlQuery(db).exec(QStringLiteral("delete from testata where rag_soc like 'PIANO %'"));
    return seconds;
}

// Updates every company row: path gets the per-round folder with a trailing slash, and the
// registry fields get fixed values.
void setCompany(const QString& database, const QString& path) {
    testdb::exec(database, QStringLiteral("update azienda set path=?, rag_soc='BENCH SRL', cod_fis='01234567890', "
                                          "indirizzo='Via Roma 1', cap='27100', comune='Pavia', prov='PV', "
                                          "nazione='IT', uff_rea='PV', num_rea='1', capit_soc='10000', "
                                          "soc_uni='SM', stato_liq='LN', mail='a@b.it', telefono='1', "
                                          "iban='IT60X0542811101000000123456'"),
                 {path});
}

// Removes everything with id_invio above the mark taken before the import, lines before headers.
void removeImported(const QString& database, qint64 above) {
    testdb::exec(database, QStringLiteral("delete from dettaglio where id_invio > ?"), {above});
    testdb::exec(database, QStringLiteral("delete from testata where id_invio > ?"), {above});
}

// One round runs in this order: fill the source, time the plain insert, time the import, time a
// second import, remove the imported rows, time the plain insert again, then print rates.
void importSideBySide(const QString& database, int count, QTextStream& out) {
    // first keeps its value across calls and grows by 10,000 before each round. Rounds thus start
    // at 510,000, 520,000 and so on, and a round of up to 10,000 documents never reuses another
    // round's numbers or file names.
    static int first = 500000;
    first += 10000;
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bi-XXXXXX"));
    setCompany(database, folder.path() + QLatin1Char('/'));
    accountingDocuments(first, count);
    // coalesce gives 0 on an empty table, so every imported row lies above the mark.
    const qint64 above = testdb::scalar(database, QStringLiteral("select coalesce(max(id_invio), 0) from testata"))
                             .toLongLong();
    // The header count before the import, printed as the number of headers already stored.
    const int stored = testdb::scalar(database, QStringLiteral("select count(*) from testata")).toInt();

    const double plainBefore = plainInsertSeconds(database, first, count);
    TDiz diz;
    // Dati reads the accounting database holding the source documents, while login connects to the
    // invoicing database being filled.
    diz.Dati.setDatabase(kAcc);
    diz.login(QStringLiteral("127.0.0.1"), database);
    QElapsedTimer clock;
    clock.start();
    const ImportOutcome outcome = ImportAccountingInvoices(diz, QStringLiteral("A"), QStringLiteral("31/12/25"));
    const double importSeconds = clock.nsecsElapsed() / 1e9;
    clock.start();
    // The same source is imported again. Its time is the cost of a run with nothing new, and
    // anything other than 0 imported is reported below.
    const ImportOutcome again = ImportAccountingInvoices(diz, QStringLiteral("A"), QStringLiteral("31/12/25"));
    const double nothingNewSeconds = clock.nsecsElapsed() / 1e9;
    // Imported rows go before the second plain insert, so both plain runs start from the same
    // stored rows.
    removeImported(database, above);
    // The plain insert once more after the import; the faster of its two runs is
    // the one compared, so that a busy moment never flatters the import.
    const double plainSeconds = std::min(plainBefore, plainInsertSeconds(database, first, count));

    // The import rate counts documents the import reports as imported, while the plain rate counts
    // the documents requested. The ratio is a percentage: 100 doc/s against 400 doc/s prints 25%.
    const double importRate = outcome.imported / importSeconds;
    const double plainRate = count / plainSeconds;
    out << QStringLiteral("  %1 documents with %2 headers stored: import %3 doc/s (%4 s, %5 files), plain "
                          "insert %6 doc/s, ratio %7%; a second run finding nothing new %8 s\n")
               .arg(count)
               .arg(stored)
               .arg(importRate, 0, 'f', 1)
               .arg(importSeconds, 0, 'f', 1)
               .arg(QDir(folder.path()).entryList(QDir::Files).size())
               .arg(plainRate, 0, 'f', 1)
               .arg(100 * importRate / plainRate, 0, 'f', 0)
               .arg(nothingNewSeconds, 0, 'f', 2);
    out.flush();
    // An unexpected outcome prints at most 2,000 characters of the import's description; the round
    // still completes.
    if (outcome.imported != count || !outcome.failed.isEmpty() || again.imported != 0)
        out << "  unexpected: " << describeImport(outcome).left(2000) << "\n";
}

// A 1,000-line invoice: the writer and the totals beside a single pass over its rows.
void writerSideBySide(const QString& database, QTextStream& out) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bw-XXXXXX"));
    setCompany(database, folder.path() + QLatin1Char('/'));
    // One header with 1,000 identical lines is set up, timed against the program's totals and
    // FPR12 writer, and deleted at the end.
    testdb::exec(database, QStringLiteral("insert into testata (rag_soc, indirizzo, cap, comune, prov, nazione, "
                                          "p_iva, cod_fis, cod_dest, tipo_doc, data_doc, num_doc, mod_pag, "
                                          "n_rate, spese, arrot, spese2, arrot2, spese3, arrot3, tot_doc) "
                                          "values ('GRANDE', 'Via 1', '20100', 'Milano', 'MI', 'IT', "
                                          "'09876543210', '', 'ABC1234', 'TD01', '10/03/2025', 'G1', 'MP01', 0, "
                                          "'0,00', '0,00', '0,00', '0,00', '0,00', '0,00', '0,00')"));
    // The highest id right after the insert is taken as this header's id.
    const qint64 id = testdb::scalar(database, QStringLiteral("select max(id_invio) from testata")).toLongLong();
    QSqlDatabase db = testdb::connection(database);
    db.transaction();
    QSqlQuery line(db);
    line.prepare(QStringLiteral("insert into dettaglio (id_invio, prog, descrizione, quantita, um, prezzo_unit, "
                                "prezzo_tot, aliquota) values (?, ?, 'Articolo', '2,00', 'PZ', '10,000', "
                                "'20,000', '22')"));
    for (int l = 1; l <= 1000; ++l) {
        line.addBindValue(id);
        line.addBindValue(l);
        line.exec();
    }
    db.commit();

    TDiz diz;
    diz.login(QStringLiteral("127.0.0.1"), database);
    // The program's header dataset is positioned on the new invoice, which both program-side
    // timings then work on.
    diz.Testata.locate({QStringLiteral("id_invio")}, {id});
    // Each side the best of five runs; the program's side starts each run with no
    // line read yet, as after moving onto the invoice.
    constexpr int kRuns = 5;
    // Runs before() untimed, then times timed(), kRuns times, and returns the lowest milliseconds.
    // The start value of 1e9 is beaten by any real run.
    const auto best = [](const std::function<void()>& before, const std::function<void()>& timed) {
        double fastest = 1e9;
        for (int run = 0; run < kRuns; ++run) {
            before();
            QElapsedTimer clock;
            clock.start();
            timed();
            fastest = std::min(fastest, clock.nsecsElapsed() / 1e6);
        }
        return fastest;
    };
    // Only the program's two sides get this refresh before each run; the plain sides pass an empty
    // function.
    const auto cold = [&diz] { diz.Detta.refresh(); };
    const double totalsMs = best(cold, [&diz] { ComputeDocumentTotals(diz); });
    const double writerMs = best(cold, [&diz] { WriteInvoiceXmlFPR12(diz, QStringLiteral("A")); });

    // Plain: one statement for the rows, one pass, one file.
    // The plain sum reads the fields a VAT summary needs and sums by rate and
    // nature, gifts apart, in one pass; one statement stores the result.
    const double plainTotalsMs = best([] {}, [&] {
        QSqlQuery rows(db);
        rows.exec(QStringLiteral("select quantita, aliquota, tipo_cessione, prezzo_tot, natura from dettaglio "
                                 "where id_invio=%1 order by prog")
                      .arg(id));
        // Amounts are stored as text with a decimal comma; for example, '20,000' becomes 20.0.
        const auto number = [](const QVariant& v) {
            return v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toFloat();
        };
        QHash<QString, float> taxable;
        float gifts = 0;
        while (rows.next()) {
            const float amount = number(rows.value(3));
            // Rows of type "OM" go to gifts. Others are summed under a key of rate and nature,
            // e.g. "22/" for 22% with an empty nature.
            if (rows.value(2).toString() == QLatin1String("OM"))
                gifts += amount;
            else
                taxable[rows.value(1).toString() + QLatin1Char('/') + rows.value(4).toString()] += amount;
        }
        // Each group adds its taxable plus tax, taking the rate from the key's first part. Here
        // 1,000 rows of 20 at 22 give 20,000 × 1.22 = 24,400.
        float total = 0;
        for (auto it = taxable.cbegin(); it != taxable.cend(); ++it)
            total += it.value() * (1 + number(it.key().section(QLatin1Char('/'), 0, 0)) / 100);
        // One update stores the 22%, no-nature group as taxable, the gifts and the total.
        QSqlQuery(db).exec(QStringLiteral("update testata set imponibile='%1', tot_omaggio='%2', tot_doc='%3' "
                                          "where id_invio=%4")
                               .arg(taxable.value(QStringLiteral("22/")))
                               .arg(gifts)
                               .arg(total)
                               .arg(id));
    });
    // Reads all columns of the lines in order, writes one element per field for each line with
    // CRLF line ends, and writes the file in a single call.
    const double plainWriterMs = best([] {}, [&] {
        QSqlQuery all(db);
        all.exec(QStringLiteral("select * from dettaglio where id_invio=%1 order by prog").arg(id));
        QFile plain(folder.filePath(QStringLiteral("plain.xml")));
        plain.open(QIODevice::WriteOnly);
        QByteArray text = "<?xml version=\"1.0\"?>\r\n<FatturaElettronica>\r\n";
        int n = 0;
        while (all.next()) {
            text += "<DettaglioLinee>\r\n<NumeroLinea>" + QByteArray::number(++n) + "</NumeroLinea>\r\n";
            for (const char* field : {"descrizione", "quantita", "um", "prezzo_unit", "prezzo_tot", "aliquota"})
                text += QByteArray("<") + field + ">" + all.value(QLatin1String(field)).toString().toUtf8() + "</" +
                        field + ">\r\n";
            text += "</DettaglioLinee>\r\n";
        }
        text += "</FatturaElettronica>\r\n";
        plain.write(text);
        plain.close();
    });
    // Each factor is the program's time over the plain time, so x3.0 means the program took three
    // times as long.
    out << QStringLiteral("  1,000-line invoice: FPR12 writer %1 ms (plain single pass %2 ms, x%3); "
                          "\"Registra\" totals %4 ms (plain sum %5 ms, x%6)\n")
               .arg(writerMs, 0, 'f', 1)
               .arg(plainWriterMs, 0, 'f', 1)
               .arg(writerMs / plainWriterMs, 0, 'f', 1)
               .arg(totalsMs, 0, 'f', 1)
               .arg(plainTotalsMs, 0, 'f', 1)
               .arg(totalsMs / plainTotalsMs, 0, 'f', 1);
    // Lines are deleted before their header, as in the other cleanups.
    testdb::exec(database, QStringLiteral("delete from dettaglio where id_invio=?"), {id});
    testdb::exec(database, QStringLiteral("delete from testata where id_invio=?"), {id});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // ensure is told whether --refill was given; the filled database is used only without --quick.
    scalefill::ensure(kFull, app.arguments().contains(QStringLiteral("--refill")), out);
    testdb::createInvoicingDatabase(kEmpty);
    testdb::exec(kEmpty, QStringLiteral("insert into azienda (rag_soc, p_iva, path) values ('BENCH SRL', "
                                        "'01234567890', '/tmp/')"));
    for (const QString& database : (app.arguments().contains(QStringLiteral("--quick")) ? QStringList{kEmpty} : QStringList{kEmpty, kFull})) {
        out << (database == kEmpty ? "empty tables:\n" : "years of invoices stored:\n");
        // --writer skips both import rounds, but the writer comparison below runs for each
        // database in every mode.
        if (!app.arguments().contains(QStringLiteral("--writer")))
            for (int count : (app.arguments().contains(QStringLiteral("--quick")) ? QList<int>{200}
                                                                                   : QList<int>{500, 2000}))
                importSideBySide(database, count, out);
        writerSideBySide(database, out);
    }
    return 0;
}
