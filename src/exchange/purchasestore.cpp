/*
 * Writes a mapped received file into the invoicing database. store() takes a server-wide named
 * lock and skips a file whose name is already on a test_car header. Otherwise, in one transaction,
 * it adds the supplier to fornitori when nothing matches its VAT number or tax code, then inserts
 * each header and its lines under the header's new key. Any failure rolls the transaction back and
 * rethrows. The lock is released when store returns or throws. liveColumnLengths supplies the
 * column lengths the mapping cuts values to.
 */
#include "exchange/purchasestore.h"

#include "platform/core/connection.h"
#include "platform/core/errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace purchasestore {

namespace {

// The lock name is shared by every connection to the server. Two services loading at once
// therefore wait for each other instead of both passing the isLoaded check.
const QString kLock = QStringLiteral("fatture.carico_acquisti");


// For example, count 3 gives "(?,?,?)".
QString placeholders(int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Column names come from the mapping's own fixed list, never from the file.
QString columnList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted << QLatin1Char('`') + column + QLatin1Char('`');
    return quoted.join(QLatin1Char(','));
}

// Returns the key the driver reports for the new row. For test_car this becomes the prot that the
// lines refer to.
int insertRow(QSqlDatabase& db, const QString& table, const received::Row& row) {
    QSqlQuery query = runStatement(db,
                          QStringLiteral("INSERT INTO `%1` (%2) VALUES %3")
                              .arg(table, columnList(row.columns), placeholders(int(row.columns.size()))),
                          row.values);
    return query.lastInsertId().toInt();
}

// Lines go in a few multi-row statements: one round trip per hundreds of lines.
void insertLines(QSqlDatabase& db, int prot, const QVector<received::Row>& lines) {
    constexpr int kRowsPerStatement = 1000; // 18 values each: well under the 65,535 placeholders of a statement
    // For example, 2,500 lines go in three statements of 1,000, 1,000 and 500 rows.
    for (int from = 0; from < lines.size(); from += kRowsPerStatement) {
        const int to = std::min<int>(int(lines.size()), from + kRowsPerStatement);
        // The first line of each batch sets the batch's column list. It is preceded by prot_car,
        // which ties every line to its header.
        const QStringList columns = QStringList{QStringLiteral("prot_car")} + lines.at(from).columns;
        QStringList tuples;
        QVariantList values;
        for (int i = from; i < to; ++i) {
            const received::Row& line = lines.at(i);
            // A line whose columns differ in name or order would not match the shared column list,
            // so the whole load fails and is rolled back.
            if (line.columns != lines.at(from).columns)
                throw DatabaseError(QStringLiteral("righe con colonne diverse"));
            tuples << placeholders(int(columns.size()));
            values << prot;
            values << line.values;
        }
        runStatement(db, QStringLiteral("INSERT INTO `dett_car` (%1) VALUES %2").arg(columnList(columns), tuples.join(QLatin1Char(','))),
            values);
    }
}

bool supplierKnown(QSqlDatabase& db, const received::Row& supplier) {
    const QString vat = supplier.text(QStringLiteral("p_iva"));
    const QString taxCode = supplier.text(QStringLiteral("cod_fis"));
    // The VAT number is tried first. The tax code is used only when the VAT number is empty, so a
    // supplier that has a VAT number is matched by it alone.
    if (!vat.isEmpty())
        return runStatement(db, QStringLiteral("SELECT 1 FROM fornitori WHERE p_iva = ? LIMIT 1"), {vat}).next();
    if (!taxCode.isEmpty())
        return runStatement(db, QStringLiteral("SELECT 1 FROM fornitori WHERE cod_fis = ? LIMIT 1"), {taxCode}).next();
    // A supplier with neither code cannot be matched: it is not added again and again.
    return true;
}

class LoadLock {
public:
    explicit LoadLock(QSqlDatabase& db) : m_db(db) {
        // GET_LOCK waits up to 30 seconds and returns 1 only when the lock is taken. The throw
        // happens inside the constructor, so the destructor never releases a lock that was never
        // held.
        QSqlQuery query = runStatement(m_db, QStringLiteral("SELECT GET_LOCK(?, 30)"), {kLock});
        if (!query.next() || query.value(0).toInt() != 1)
            throw DatabaseError(QStringLiteral("un altro caricamento non termina: riprovare fra poco"));
    }
    // Runs on every exit from store, including exceptions. The result of the release is not
    // checked.
    ~LoadLock() {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT RELEASE_LOCK(?)"));
        query.addBindValue(kLock);
        query.exec();
    }

private:
    QSqlDatabase& m_db;
};

} // namespace

bool isLoaded(QSqlDatabase db, const QString& fileName) {
    // BINARY makes the comparison exact, so names that differ only in letter case count as
    // different files.
    return runStatement(db, QStringLiteral("SELECT 1 FROM test_car WHERE nome_file = BINARY ? LIMIT 1"), {fileName}).next();
}

Stored store(QSqlDatabase db, const received::Mapping& mapping, const QString& fileName) {
    Stored stored;
    // The lock is taken before the name check, so that check and the inserts form one step for
    // concurrent loads of the same file.
    LoadLock lock(db);
    if (isLoaded(db, fileName)) {
        stored.alreadyLoaded = true;
        return stored;
    }
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        if (!supplierKnown(db, mapping.supplier)) {
            insertRow(db, QStringLiteral("fornitori"), mapping.supplier);
            stored.supplierAdded = true;
        }
        for (const received::PurchaseInvoice& invoice : mapping.invoices) {
            const int prot = insertRow(db, QStringLiteral("test_car"), invoice.header);
            stored.prots.append(prot);
            if (!invoice.lines.isEmpty())
                insertLines(db, prot, invoice.lines);
        }
        if (!db.commit())
            throw DatabaseError(db.lastError().text());
    } catch (...) {
        // Rolls back the supplier, headers and lines together, then rethrows the same exception to
        // the caller.
        db.rollback();
        throw;
    }
    return stored;
}

received::ColumnLengths liveColumnLengths(QSqlDatabase db) {
    received::ColumnLengths lengths = received::defaultColumnLengths();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ('test_car','dett_car','fornitori') "
                                 "AND CHARACTER_MAXIMUM_LENGTH IS NOT NULL"));
    // If the query fails, the built-in lengths come back unchanged. Otherwise each length the
    // server declares replaces the built-in one under the same "table.column" key.
    if (query.exec())
        while (query.next())
            lengths.insert(query.value(0).toString() + QLatin1Char('.') + query.value(1).toString(), query.value(2).toInt());
    return lengths;
}

} // namespace purchasestore
