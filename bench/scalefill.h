/*
 * Builds and keeps a benchmark invoicing database of a given size, by default 100,000 headers with
 * 10 lines each. `ensure` is the entry point: it asks `filled` whether the row counts are already
 * there. It then either calls `fill`, which recreates the database and bulk-inserts every row, or
 * only reapplies the schema. `fill` writes one company row, then the headers, then the lines. Line
 * rows point back to their header through `id_invio`, which is derived from the line's index.
 */
#pragma once

// Years of invoices for the benchmarks: 100,000 headers and 1,000,000 lines in an
// invoicing database (or another size given), filled once and kept between runs.
#include "support/testdb.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <functional>
#include <stdexcept>

namespace scalefill {

// Default header count; with kLinesPerHeader this gives the 1,000,000 lines.
constexpr int kHeaders = 100000;
constexpr int kLinesPerHeader = 10;
// Rows per INSERT statement: 100,000 headers take 50 statements and 1,000,000 lines take 500.
constexpr int kRowsPerInsert = 2000;

struct Size {
    int headers = kHeaders;
    int linesPerHeader = kLinesPerHeader;
};

// Counts use `>=`, so a database holding more rows than asked still counts as filled. Any failure,
// such as a missing table, reads as not filled.
inline bool filled(const QString& db, Size size) {
    try {
        return testdb::scalar(db, QStringLiteral("select count(*) from testata")).toInt() >= size.headers &&
               testdb::scalar(db, QStringLiteral("select count(*) from dettaglio")).toInt() >=
                   size.headers * size.linesPerHeader;
    } catch (...) {
        return false;
    }
}

// Multi-row inserts in one transaction per table: round trips are what costs.
inline void fill(const QString& name, Size size) {
    testdb::createInvoicingDatabase(name);
    testdb::exec(name, QStringLiteral("insert into azienda (rag_soc, p_iva, path) values ('BENCH SRL', "
                                      "'01234567890', '/tmp/')"));
    QSqlDatabase db = testdb::connection(name);
    // Gathers `count` rows from `row(i)` into statements of at most kRowsPerInsert rows, all
    // inside one transaction. The first row after `head` gets no leading comma. A statement that
    // fails throws and stops the fill.
    auto insertAll = [&](const QString& head, int count, const std::function<QString(int)>& row) {
        db.transaction();
        QString sql;
        for (int i = 0; i < count; ++i) {
            if (sql.isEmpty())
                sql = head;
            else
                sql += QLatin1Char(',');
            sql += row(i);
            // Sends the statement on every full batch and on the last row, so a final partial
            // batch (say 500 rows of 2,500) is not lost.
            if ((i + 1) % kRowsPerInsert == 0 || i + 1 == count) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    throw std::runtime_error("fill failed");
                sql.clear();
            }
        }
        db.commit();
    };
    insertAll(QStringLiteral("insert into testata (id_invio, rag_soc, indirizzo, cap, comune, prov, nazione, "
                             "p_iva, cod_fis, tipo_doc, data_doc, num_doc, tipo_pag, mod_pag, tot_doc, "
                             "imponibile, imposta, aliquota, esig_iva, inviata) values "),
              size.headers, [](int i) {
                  // Header i gets id_invio and num_doc i + 1, day 1 + i % 28, month 1 + i % 12 (i
                  // = 0 gives "01/01/25"), and inviata 1 on every seventh header.
                  return QStringLiteral("(%1,'CLIENTE NUMERO %1 S.R.L.','Via dei Mille %2','20100','Milano',"
                                        "'MI','IT','%3','%3','TD01','%4/%5/25','%1','TP02','MP05','1220,00',"
                                        "'1000,00','220,00','22','I',%6)")
                      .arg(i + 1)
                      .arg(i % 300)
                      .arg(10000000000LL + i)
                      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                      .arg(i % 7 == 0 ? 1 : 0);
              });
    insertAll(QStringLiteral("insert into dettaglio (id_invio, prog, descrizione, um, quantita, prezzo_unit, "
                             "prezzo_tot, aliquota) values "),
              size.headers * size.linesPerHeader, [size](int i) {
                  // Line i belongs to header i / linesPerHeader + 1 with prog i % linesPerHeader +
                  // 1; with 10 lines per header, i = 23 is prog 4 of header 3.
                  return QStringLiteral("(%1,%2,'ARTICOLO DI PROVA %3','PZ','1,00','100,000','100,000','22')")
                      .arg(i / size.linesPerHeader + 1)
                      .arg(i % size.linesPerHeader + 1)
                      .arg(i % 5000);
              });
}

// Fills the database when it does not hold the rows yet, and brings its schema up
// to date (the change counter, the indexes) when it does.
inline void ensure(const QString& db, bool refill, QTextStream& out, Size size = {}) {
    // `refill` forces a fresh fill even when the counts are already met.
    if (refill || !filled(db, size)) {
        QElapsedTimer clock;
        clock.start();
        fill(db, size);
        out << "fill: " << size.headers << " headers, " << size.headers * size.linesPerHeader << " lines in "
            << clock.elapsed() / 1000.0 << " s\n";
    } else {
        // Rows already present are kept; only the schema is brought up to date.
        testdb::applyInvoicingSchema(db);
        out << "fill: database " << db << " already holds the rows (--refill to fill anew)\n";
    }
    out.flush();
}

} // namespace scalefill
