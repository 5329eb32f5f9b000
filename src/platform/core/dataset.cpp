/*
 * Reads one table over a Connection, holding only the ordered list of row keys (m_keys) and
 * fetching rows by key, a page at a time, into a cache. Rows without a usable key are held whole
 * and cannot be edited. A state of Inactive, Browse, Edit or Insert governs a single edit buffer,
 * which post writes as an INSERT or UPDATE and then reads back from the server. Datasets linked
 * with setMaster re-read when their master's current row changes its link values. A timer re-reads
 * the rows when the change counters move. open must come before any read, and navigation first
 * posts or cancels a pending edit through checkBrowseMode.
 */
#include "platform/core/dataset.h"

#include "platform/core/connection.h"
#include "platform/core/errors.h"
#include "platform/core/servererror.h"
#include "platform/core/errorsink.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Rows read around the one asked for, and the most rows kept in memory.
constexpr int kPageBefore = 40;
constexpr int kPageAfter = 160;
// When the cache grows past kCacheLimit, loadRows drops all of it rather than evicting single
// rows. A page covers at most 201 positions: 40 before the row asked for, the row itself and 160
// after it.
constexpr int kCacheLimit = 4000;

// Invalid and null count as equal to each other. Any other pair compares by its toString form, so
// the integer 5 and the text "5" are the same value.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    return a.toString() == b.toString();
}

// Cuts text to a number of characters as the server counts them (code points),
// never splitting a character that takes two UTF-16 units.
QString cutToCharacters(const QString& text, int length) {
    // size() counts UTF-16 units, and there are never fewer units than code points, so a text
    // whose units fit within length also fits in characters.
    if (text.size() <= length)
        return text;
    int units = 0;
    // For example, length 2 on "a", an emoji and "b" (four units) takes 1 unit and then 2, giving
    // left(3). A lone high surrogate counts as one character.
    for (int characters = 0; characters < length && units < text.size(); ++characters)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    return text.left(units);
}
} // namespace

DataSource::DataSource(const QString& name, Dataset* dataset, QObject* parent)
    : QObject(parent), m_dataset(dataset) {
    setObjectName(name);
}

// The timer repeats. setAutoRefresh sets its interval, and open starts it.
Dataset::Dataset(const QString& name, Connection* connection, QObject* parent)
    : QObject(parent), m_name(name), m_connection(connection) {
    setObjectName(name);
    m_refreshTimer.setSingleShot(false);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this, &Dataset::autoRefreshTick);
}

void Dataset::autoRefreshTick() {
    // Ticks act only in Browse, so a timer tick never posts or cancels an edit in progress.
    if (m_state != State::Browse || m_autoRefreshBroken)
        return;
    try {
        // Nothing moved since the rows were read: nothing to read.
        if (m_seen) {
            // When the counters cannot be read (nullopt), a full refresh runs. An unchanged
            // version skips the read altogether.
            const auto now = changeCounter();
            if (now && now->version == m_seen->version)
                return;
        }
        refresh();
    } catch (const AppError& error) {
        // A re-read that fails once is not tried again for the rest of the run.
        m_autoRefreshBroken = true;
        m_refreshTimer.stop();
        errorsink::report(error.message());
    }
}

// Items are separated by spaces, each either "name" or "name:length". For example, "codice:10
// descr" gives (codice, 10) and (descr, 0). A length that is not a number converts to 0, which
// keeps the server's length. readMetadata checks every name against the table's columns.
void Dataset::declareFields(const QString& declarations) {
    m_declared.clear();
    const QStringList items = declarations.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int colon = item.indexOf(QLatin1Char(':'));
        m_declared.append({colon < 0 ? item : item.left(colon), colon < 0 ? 0 : item.mid(colon + 1).toInt()});
    }
}

Dataset::~Dataset() {
    // The master's data source may already be gone; the master dataset itself
    // clears this link when it goes first.
    if (m_masterDataset)
        m_masterDataset->m_details.removeAll(this);
    // Details outlive their master with null links. With a null m_master, reload no longer filters
    // their rows by a master.
    for (Dataset* detail : std::as_const(m_details)) {
        detail->m_master = nullptr;
        detail->m_masterDataset = nullptr;
    }
}

// Pass a null master to unlink. masterFields and detailFields pair up by index, and whereClause
// and append walk detailFields, reading masterFields at the same positions. An open dataset
// re-reads at once under its new master.
void Dataset::setMaster(DataSource* master, const QStringList& masterFields,
                        const QStringList& detailFields) {
    if (m_masterDataset)
        m_masterDataset->m_details.removeAll(this);
    m_master = master;
    m_masterDataset = master ? master->dataset() : nullptr;
    m_masterFields = masterFields;
    m_detailFields = detailFields;
    if (m_masterDataset)
        m_masterDataset->m_details.append(this);
    if (isActive())
        masterMoved(true);
}

void Dataset::setAutoRefresh(int seconds) {
    // The interval is stored even for zero or less, in which case the timer only stops. A dataset
    // that is not open yet starts the timer in open.
    m_refreshTimer.setInterval(seconds * 1000);
    if (seconds <= 0)
        m_refreshTimer.stop();
    else if (isActive() && !m_autoRefreshBroken)
        m_refreshTimer.start();
}

// Computed fields go after the stored ones; readMetadata keeps them at the end when it rebuilds
// the field list. Rebuilding m_emptyRow gives every later row the new field.
void Dataset::addComputedField(const QString& name, int length) {
    FieldInfo info;
    info.name = name;
    info.length = length;
    info.computed = true;
    m_fields.append(info);
    m_fieldNames.append(name);
    m_emptyRow = Record(m_fieldNames);
}

// ---------------------------------------------------------------- statements

DatabaseError Dataset::serverError(const QSqlError& error) const {
    return DatabaseError(describeServerError(error, m_connection->server(), m_connection->database(),
                                             QStringLiteral("l'operazione su %1").arg(m_name)));
}

// The query is forward-only, so a result can be walked once. A failed prepare leaves its error in
// lastError, and that error takes the same path as a failed exec.
QSqlQuery Dataset::execute(const QString& sql, const QVariantList& binds) const {
    if (!m_connection->isConnected())
        throw DatabaseError(QStringLiteral("%1: il collegamento al database non è aperto; premere \"Accedi\" "
                                           "nel menu principale.")
                                .arg(m_name));
    const auto run = [&] {
        QSqlQuery query(m_connection->qtDatabase());
        query.setForwardOnly(true);
        if (query.prepare(sql)) {
            for (const QVariant& value : binds)
                query.addBindValue(value);
            query.exec();
        }
        return query;
    };
    QSqlQuery query = run();
    if (!query.lastError().isValid())
        return query;
    // Only the lost-link codes of Connection::isLostLink lead to a reopen; any other error is
    // described and thrown at once.
    if (!Connection::isLostLink(query.lastError()))
        throw serverError(query.lastError());
    // The server dropped the link (a restart): it is opened again in place, so that
    // the rows and a pending edit stay. A read is simply made again; a write is
    // not, since a transaction it belonged to is gone with the link: the user
    // saves again.
    const QString lost = query.lastError().text();
    if (!m_connection->reopen())
        throw DatabaseError(QStringLiteral("Collegamento con il server %1 perso e non ripristinato: %2")
                                .arg(m_connection->server(), lost));
    // The verb is the first space-separated word of the trimmed statement, so "select ..." gives
    // SELECT. A statement that starts with anything else, such as a parenthesis, counts as a write
    // and is not run again.
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb != QLatin1String("SELECT") && verb != QLatin1String("SHOW"))
        throw DatabaseError(QStringLiteral("Il collegamento con il server %1 si era interrotto ed è stato "
                                           "ripristinato: le modifiche non sono state salvate, ripetere "
                                           "l'operazione. (%2)")
                                .arg(m_connection->server(), lost));
    // The statement is retried only once; a second failure of any kind throws.
    query = run();
    if (query.lastError().isValid())
        throw serverError(query.lastError());
    return query;
}

// Runs the dataset's own m_sql as a command. Without binds it executes directly, otherwise through
// prepare. Unlike execute, a lost link here is not reopened and retried. When prepare fails, ok
// stays false and prepare's error is reported.
void Dataset::execSql() {
    if (!m_connection->isConnected())
        throw DatabaseError(QStringLiteral("%1: il collegamento al database non è aperto; premere \"Accedi\" "
                                           "nel menu principale.")
                                .arg(m_name));
    QSqlQuery query(m_connection->qtDatabase());
    bool ok = false;
    if (m_sqlBinds.isEmpty()) {
        ok = query.exec(m_sql);
    } else if (query.prepare(m_sql)) {
        for (const QVariant& value : std::as_const(m_sqlBinds))
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok)
        throw serverError(query.lastError());
}

QString Dataset::baseSelect() const {
    // The key is added by name when it is a hidden (INVISIBLE) column, since MySQL leaves such
    // columns out of "*". Key lookups in the query results depend on it.
    QString list = quotedIdentifier(m_table) + QLatin1String(".*");
    if (m_keyHidden)
        list += QLatin1String(", ") + quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    return list;
}

namespace {
// "select * from <table> <rest>": a statement over the dataset's own table that
// can be paged by key. Gives the rest, or a null text when it is not of that shape.
QString statementRest(const QString& sql, const QString& table) {
    // Only "select * from <table>" with the dataset's own table name passes, compared without
    // regard to case, with optional backquotes. For example, "SELECT * FROM fatture WHERE anno =
    // ?" gives " WHERE anno = ?".
    static const QRegularExpression shape(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+`?(\\w+)`?(\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(sql);
    if (!match.hasMatch() || match.captured(1).compare(table, Qt::CaseInsensitive) != 0)
        return QString();
    QString rest = match.captured(2);
    // A matching statement with nothing after the table gets an empty text that is not null; open
    // uses isNull to tell a pageable statement from one that is not.
    if (rest.isNull())
        rest = QLatin1String("");
    return rest;
}

// Splits a trailing "order by ..." off a statement's rest.
QString withoutOrder(const QString& rest, QString* order) {
    // The order list may hold no parentheses, so "ORDER BY FIELD(a, 1)" stays in the rest. " WHERE
    // x = 1 ORDER BY data DESC;" gives the order "data DESC" and leaves " WHERE x = 1 " as the
    // rest.
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\s+([^()]*?)\\s*;?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = orderBy.match(rest);
    if (!match.hasMatch()) {
        *order = QString();
        return rest;
    }
    *order = match.captured(1);
    return rest.left(match.capturedStart());
}
} // namespace

// With a statement of its own, the dataset filters by that statement's rest, minus its order, and
// appends its binds. A statement that cannot be paged gives a null text. Without a master, all
// rows of the table are read. With a master, each detail field must equal the master's current
// value for its pair.
QString Dataset::whereClause(QVariantList& binds) const {
    if (!m_sql.isEmpty()) {
        QString order;
        binds << m_sqlBinds;
        return withoutOrder(statementRest(m_sql, m_table), &order);
    }
    if (!m_master)
        return QString();
    QStringList parts;
    const Record masterRow = m_master->dataset()->currentRecord();
    for (int i = 0; i < m_detailFields.size(); ++i) {
        parts << quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_detailFields.at(i)) + QLatin1String(" = ?");
        binds << masterRow.value(m_masterFields.at(i));
    }
    return QLatin1String(" WHERE ") + parts.join(QLatin1String(" AND "));
}

QString Dataset::orderClause() const {
    // m_orderBy takes precedence over the statement's own order. The key is always the last term,
    // so rows never tie and positions stay stable between reads: an m_orderBy of "data" gives "
    // ORDER BY data, `t`.`id`".
    QString order = m_orderBy;
    if (order.isEmpty() && !m_sql.isEmpty())
        withoutOrder(statementRest(m_sql, m_table), &order);
    const QString key = quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    if (order.isEmpty())
        return QLatin1String(" ORDER BY ") + key;
    return QLatin1String(" ORDER BY ") + order + QLatin1String(", ") + key;
}

QString Dataset::keyedStatement(const QString& selectList, QVariantList& binds) const {
    // The binds are filled by whereClause in the order its placeholders appear.
    return QLatin1String("SELECT ") + selectList + QLatin1String(" FROM ") + quotedIdentifier(m_table) +
           whereClause(binds);
}

// ---------------------------------------------------------------- life

void Dataset::readMetadata() {
    QSqlQuery columns = execute(
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_KEY, EXTRA "
                       "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
        {m_table});
    QVector<FieldInfo> stored;
    QString key;
    bool keyHidden = false;
    bool keyAuto = false;
    while (columns.next()) {
        const QString name = columns.value(0).toString();
        const QString type = columns.value(1).toString().toLower();
        const QString extra = columns.value(4).toString().toLower();
        // Only the first PRI column becomes the key, so a table with a composite key is paged by
        // its first column. A hidden key is kept out of the field list, and baseSelect names it in
        // every read.
        if (columns.value(3).toString() == QLatin1String("PRI") && key.isEmpty()) {
            key = name;
            keyHidden = extra.contains(QLatin1String("invisible"));
            keyAuto = extra.contains(QLatin1String("auto_increment"));
            if (keyHidden)
                continue;
        }
        FieldInfo info;
        info.name = name;
        // Only char and text types get a length. A length of 0 means setValue cuts nothing.
        if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")))
            info.length = columns.value(2).toInt();
        // int, tinyint, bigint and similar all end in "int"; setValue converts text written into
        // these fields to integers.
        info.integer = type.endsWith(QLatin1String("int"));
        stored.append(info);
    }
    // An empty column list comes first from the server itself, for a missing table above all. Only
    // when that statement succeeds is this message thrown.
    if (stored.isEmpty()) {
        // Let the server word the error (a missing table, above all).
        execute(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quotedIdentifier(m_table)), {});
        throw DatabaseError(QStringLiteral("La tabella \"%1\" non ha colonne sul server.").arg(m_table));
    }
    // Declared names are matched without regard to case. A positive declared length replaces the
    // server's, which narrows what setValue keeps.
    for (const auto& [name, length] : std::as_const(m_declared)) {
        auto it = std::find_if(stored.begin(), stored.end(),
                               [&](const FieldInfo& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == stored.end())
            throw DatabaseError(QStringLiteral("%1: il campo \"%2\" non esiste nella tabella.").arg(m_name, name));
        if (length > 0)
            it->length = length;
    }
    QVector<FieldInfo> computed;
    for (const FieldInfo& f : std::as_const(m_fields))
        if (f.computed)
            computed.append(f);
    // Record positions must match m_fields positions, since setValue indexes m_fields by the
    // buffer's field index. Stored fields keep their column order and computed ones follow.
    m_fields = stored + computed;
    m_fieldNames.clear();
    for (const FieldInfo& f : std::as_const(m_fields))
        m_fieldNames << f.name;
    m_emptyRow = Record(m_fieldNames);
    m_keyField = key;
    m_keyHidden = keyHidden;
    m_keyAutoIncrement = keyAuto;
}

// An open dataset is left as it is. The metadata is read again on every open.
void Dataset::open() {
    if (isActive())
        return;
    if (m_table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: nessuna tabella indicata.").arg(m_name));
    // The connection opens on first use, with its stored settings.
    if (!m_connection->isConnected())
        m_connection->connect();
    readMetadata();
    // A dataset with no key, or one whose statement cannot be paged, is not keyed. Its rows are
    // held whole, and append and edit refuse it.
    m_keyed = !m_keyField.isEmpty() && (m_sql.isEmpty() || !statementRest(m_sql, m_table).isNull());
    // Browse is set before reload because reload's setCurrent re-reads the details, and a detail
    // sees its master as having no row while the master is still inactive. A failed read puts the
    // dataset back to Inactive.
    m_state = State::Browse;
    try {
        reload(false);
    } catch (...) {
        m_state = State::Inactive;
        throw;
    }
    if (m_refreshTimer.interval() > 0 && !m_autoRefreshBroken)
        m_refreshTimer.start();
    Q_EMIT opened();
    Q_EMIT stateChanged();
    Q_EMIT rowsReset();
    // The signals above reset the views; setting the current row again tells controls and details
    // which row is current.
    setCurrent(m_current);
}

// A pending edit is dropped, not posted. setCurrent(-1) lets each detail see an inactive master
// and empty itself.
void Dataset::close() {
    if (!isActive())
        return;
    m_refreshTimer.stop();
    m_state = State::Inactive;
    m_keys.clear();
    m_cache.clear();
    m_wholeRows.clear();
    m_buffer = Record();
    m_given.clear();
    m_modified = false;
    m_current = -1;
    m_eof = m_bof = true;
    Q_EMIT closed();
    Q_EMIT stateChanged();
    Q_EMIT rowsReset();
    setCurrent(-1);
}

void Dataset::requireActive() const {
    if (!isActive())
        throw DatabaseError(QStringLiteral("%1: la tabella non è aperta; premere \"Accedi\" nel menu principale.").arg(m_name));
}

void Dataset::requireEditing() const {
    if (!isEditing())
        throw NotEditingError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_name));
}

// ---------------------------------------------------------------- reading rows

QVector<int> Dataset::columnsOf(const QSqlQuery& query) const {
    const QSqlRecord source = query.record();
    // Each stored field maps to its column in the result by name. -1 marks a computed field or a
    // column the statement did not select, and such a field keeps the empty row's null.
    QVector<int> columns(m_fields.size(), -1);
    for (int i = 0; i < m_fields.size(); ++i)
        if (!m_fields.at(i).computed)
            columns[i] = source.indexOf(m_fields.at(i).name);
    return columns;
}

Record Dataset::rowFromQuery(const QSqlQuery& query, const QVector<int>& columns) const {
    // Every row shares the names of one empty row; only its values are its own.
    Record record = m_emptyRow;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i) >= 0)
            record.setValueAt(i, query.value(columns.at(i)));
    computeFields(record);
    return record;
}

QVector<Record> Dataset::rowsOf(QSqlQuery& query) const {
    const QVector<int> columns = columnsOf(query);
    QVector<Record> rows;
    while (query.next())
        rows.append(rowFromQuery(query, columns));
    return rows;
}

QString Dataset::selectWhere(const QString& condition) const {
    // condition goes in verbatim, so the caller supplies its placeholders' binds along with it.
    QString sql = QLatin1String("SELECT ") + baseSelect() + QLatin1String(" FROM ") + quotedIdentifier(m_table) +
                  QLatin1String(" WHERE ") + condition;
    // Rows without a key come in the order the dataset reads them, its own or the server's.
    if (!m_keyField.isEmpty())
        sql += orderClause();
    else if (!m_orderBy.isEmpty())
        sql += QLatin1String(" ORDER BY ") + m_orderBy;
    return sql;
}

void Dataset::computeFields(Record& record) const {
    if (!onCalcFields)
        return;
    // Computed fields are nulled before the handler runs, so one the handler does not set is null
    // rather than stale.
    for (const FieldInfo& f : m_fields)
        if (f.computed)
            record.setValue(f.name, QVariant());
    onCalcFields(record);
}

bool Dataset::keySetUnchanged() {
    // Sums of an auto-increment key change with every insert and delete, so an
    // unchanged count and sums mean the same rows: no need to read every key again.
    const bool orderedByKey = m_orderBy.isEmpty() || m_orderBy.compare(m_keyField, Qt::CaseInsensitive) == 0;
    // Only datasets ordered by an auto-increment key qualify. For example, keys {1,2,3} give 3, 6
    // and 14; deleting 2 and inserting 4 gives 3, 8 and 26. The new sums are always remembered;
    // when they differ, reload reads every key and rememberKeySums overwrites them anyway.
    if (!orderedByKey || !m_keyAutoIncrement)
        return false;
    QVariantList binds;
    const QString key = quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    QSqlQuery query = execute(
        keyedStatement(QStringLiteral("COUNT(*), COALESCE(SUM(%1), 0), COALESCE(SUM(%1 * %1), 0)").arg(key), binds),
        binds);
    qint64 sums[3] = {0, 0, 0};
    if (query.next())
        for (int i = 0; i < 3; ++i)
            sums[i] = query.value(i).toLongLong();
    const bool same = sums[0] == m_checksum[0] && sums[1] == m_checksum[1] && sums[2] == m_checksum[2] &&
                      sums[0] == m_keys.size();
    for (int i = 0; i < 3; ++i)
        m_checksum[i] = sums[i];
    return same;
}

// The sums keySetUnchanged compares, taken from the keys just read rather than
// asked of the server again.
void Dataset::rememberKeySums() {
    // These are the same count, sum and sum of squares that keySetUnchanged asks the server for,
    // so the next comparison matches when nothing has changed.
    m_checksum[0] = m_keys.size();
    m_checksum[1] = m_checksum[2] = 0;
    for (const qint64 key : std::as_const(m_keys)) {
        m_checksum[1] += key;
        m_checksum[2] += key * key;
    }
}

// The table's change counters; nothing when the dataset has none or the database
// has no counter table (made by an earlier version).
std::optional<Dataset::ChangeCounts> Dataset::changeCounter() const {
    // Datasets without m_counterName have no counters. The read bypasses execute, so a failing
    // statement (a missing table, a dropped link) yields nothing instead of an error and gets no
    // retry.
    if (m_counterName.isEmpty())
        return std::nullopt;
    QSqlQuery query(m_connection->qtDatabase());
    query.prepare(QStringLiteral("SELECT versione, inserimenti, eliminazioni FROM modifiche WHERE tabella = ?"));
    query.addBindValue(m_counterName);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return ChangeCounts{query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong()};
}

// After inserts alone (no row deleted since the keys were read) the keys of a whole
// table in key order only grow at the end: those above the last one are read and
// appended. False, changing nothing, when that cannot account for every insert
// (a key given by hand below the last one): the caller reads every key.
bool Dataset::appendNewKeys(const ChangeCounts& now) {
    // Only a whole table read in key order with an auto-increment key qualifies. For example, if
    // 10 inserts and 2 deletes were seen and now there are 12 inserts and still 2 deletes, with
    // last key 50, the keys above 50 are read. Exactly 2 are needed; a hand-given key of 30 would
    // leave one short, so the method gives false.
    const bool wholeTableByKey = m_keyed && m_keyAutoIncrement && !m_master && m_sql.isEmpty() &&
                                 (m_orderBy.isEmpty() || m_orderBy.compare(m_keyField, Qt::CaseInsensitive) == 0);
    if (!wholeTableByKey || !m_seen || now.deletes != m_seen->deletes || now.inserts < m_seen->inserts)
        return false;
    const QString key = quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    QSqlQuery query = execute(QLatin1String("SELECT ") + key + QLatin1String(" FROM ") + quotedIdentifier(m_table) +
                                  QLatin1String(" WHERE ") + key + QLatin1String(" > ? ORDER BY ") + key,
                              {m_keys.isEmpty() ? qint64(0) : m_keys.constLast()});
    QVector<qint64> added;
    while (query.next())
        added.append(query.value(0).toLongLong());
    if (added.size() != now.inserts - m_seen->inserts)
        return false;
    m_keys += added;
    return true;
}

void Dataset::reload(bool keepCurrent) {
    // Read before the rows, so that a change made while they are read moves the
    // counters past what is remembered and is read at the next tick.
    const std::optional<ChangeCounts> counts = changeCounter();
    // When the dataset is not keyed, m_keys are row positions, so the remembered "key" is an
    // index.
    const qint64 oldKey = (keepCurrent && m_current >= 0 && m_current < m_keys.size()) ? m_keys.at(m_current) : -1;
    const int oldIndex = m_current;
    m_cache.clear();
    bool masterHasNoRow = false;
    // A detail with a statement of its own ignores its master here, as it does in whereClause. A
    // null link value counts as no master row, so no "= NULL" lookup is sent, since such a test
    // matches nothing.
    if (m_master && m_sql.isEmpty()) {
        Dataset* master = m_master->dataset();
        masterHasNoRow = !master->isActive() || master->isEmpty();
        for (const QString& f : std::as_const(m_masterFields))
            if (!masterHasNoRow && master->isNull(f))
                masterHasNoRow = true;
    }
    bool rowsChanged = true;
    // masterMoved compares the master's link values with these to decide whether the rows are
    // still those of the current master row.
    m_loadedFor = masterValues();
    if (masterHasNoRow) {
        m_keys.clear();
        m_wholeRows.clear();
    } else if (m_keyed) {
        const int before = m_keys.size();
        // Counters available: new keys are appended when possible. Counters absent: the checksum
        // may show that nothing changed. Otherwise every key is read. When appendNewKeys fails,
        // the full read follows, not the checksum test. The cache is cleared in every case, so
        // even unchanged keys give freshly read rows.
        if (keepCurrent && counts && appendNewKeys(*counts)) {
            rowsChanged = m_keys.size() != before;
        } else if (keepCurrent && !counts && keySetUnchanged()) {
            rowsChanged = false;
        } else {
            QVariantList binds;
            const QString sql = keyedStatement(quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField), binds) + orderClause();
            QSqlQuery query = execute(sql, binds);
            QVector<qint64> keys;
            while (query.next())
                keys.append(query.value(0).toLongLong());
            m_keys = std::move(keys);
            rememberKeySums();
        }
    } else {
        // Rows without a key of their own (or of a statement that cannot be paged)
        // are held whole; a detail's are few.
        QVariantList binds;
        QString sql = m_sql;
        if (sql.isEmpty()) {
            sql = QLatin1String("SELECT ") + quotedIdentifier(m_table) + QLatin1String(".* FROM ") + quotedIdentifier(m_table) +
                  whereClause(binds);
            if (!m_orderBy.isEmpty())
                sql += QLatin1String(" ORDER BY ") + m_orderBy;
        } else {
            binds = m_sqlBinds;
        }
        QSqlQuery query = execute(sql, binds);
        m_wholeRows = rowsOf(query);
        m_keys.clear();
        // Unkeyed rows use their positions 0..n-1 as keys, so recordAt can index m_wholeRows
        // directly.
        for (int i = 0; i < m_wholeRows.size(); ++i)
            m_keys.append(i);
    }
    int index = m_keys.isEmpty() ? -1 : 0;
    if (keepCurrent && oldKey >= 0) {
        const int found = m_keys.indexOf(oldKey);
        // The old row is found by its key; if it is gone, the same position is kept, clamped. For
        // example, old index 7 with 5 rows left gives 4, and no rows left gives -1.
        index = found >= 0 ? found : qMin(oldIndex, int(m_keys.size()) - 1);
    }
    // These are the counts read before the rows, so a change made while the rows were read is
    // picked up at the next tick.
    m_seen = counts;
    m_bof = true;
    m_eof = m_keys.isEmpty();
    if (rowsChanged)
        Q_EMIT rowsReset();
    else
        Q_EMIT rowsRefreshed();
    // Passing true re-reads the details even when the master's link values are unchanged.
    setCurrent(index, true);
}

void Dataset::loadRows(int index) const {
    if (!m_keyed)
        return;
    // The cache is cleared before the page is read, so the page just read always survives.
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    QVariantList keys;
    QStringList marks;
    // Only positions in the window whose rows are not cached are fetched. Index 10 covers 0 to
    // 170, less when the table is shorter.
    const int from = qMax(0, index - kPageBefore);
    const int to = qMin(int(m_keys.size()) - 1, index + kPageAfter);
    for (int i = from; i <= to; ++i) {
        if (!m_cache.contains(m_keys.at(i))) {
            keys << m_keys.at(i);
            marks << QStringLiteral("?");
        }
    }
    if (keys.isEmpty())
        return;
    const QString key = quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    const QString sql = QLatin1String("SELECT ") + baseSelect() + QLatin1String(" FROM ") + quotedIdentifier(m_table) +
                        QLatin1String(" WHERE ") + key + QLatin1String(" IN (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')');
    QSqlQuery query = execute(sql, keys);
    // The key column is found by name; for a hidden key it is present because baseSelect names it.
    const int keyColumn = query.record().indexOf(m_keyField);
    const QVector<int> columns = columnsOf(query);
    while (query.next())
        m_cache.insert(query.value(keyColumn).toLongLong(), rowFromQuery(query, columns));
}

int Dataset::recordCount() const {
    // The row being inserted sits one past the last key, so it is counted here.
    return m_keys.size() + (m_state == State::Insert ? 1 : 0);
}

// During an edit the current index gives the buffer. Any index out of range gives an empty row
// with the field names and null values.
Record Dataset::recordAt(int index) const {
    if (isEditing() && index == m_current)
        return m_buffer;
    if (index < 0 || index >= m_keys.size())
        return m_emptyRow;
    if (!m_keyed)
        return m_wholeRows.at(index);
    const qint64 key = m_keys.at(index);
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) {
        loadRows(index);
        it = m_cache.constFind(key);
        // When the row is still not in the cache after loading, an empty row comes back rather
        // than an error.
        if (it == m_cache.constEnd()) // deleted meanwhile by someone else
            return m_emptyRow;
    }
    return *it;
}

// An empty field list means whole rows. Unknown field names throw before any row is read.
QVector<Record> Dataset::records(const QStringList& fields) const {
    // Chosen fields are read from the server alone, unless one is computed: then
    // whole rows are read and cut down.
    bool stored = !fields.isEmpty();
    for (const QString& field : fields) {
        const auto info = std::find_if(m_fields.cbegin(), m_fields.cend(), [&](const FieldInfo& f) {
            return f.name.compare(field, Qt::CaseInsensitive) == 0;
        });
        if (info == m_fields.cend())
            throw DatabaseError(QStringLiteral("%1: il campo \"%2\" non esiste nella tabella.").arg(m_name, field));
        stored = stored && !info->computed;
    }
    const Record shape = fields.isEmpty() ? m_emptyRow : Record(fields);
    FieldPositions positions(fields);
    const auto cut = [&](const Record& whole) {
        if (fields.isEmpty())
            return whole;
        Record row = shape;
        const QVector<int>& at = positions.of(whole);
        for (int k = 0; k < at.size(); ++k)
            if (at.at(k) >= 0)
                row.setValueAt(k, whole.valueAt(at.at(k)));
        return row;
    };

    const int count = recordCount();
    QVector<Record> rows(count, shape);
    // Rows not held yet are read into the answer alone, so that a long list
    // neither takes a statement per page nor pushes out the rows the controls show.
    QVector<int> missing;
    for (int i = 0; i < count; ++i) {
        // The edited row, rows that are not keyed and the row being inserted all go through
        // recordAt; they need no server read.
        if ((isEditing() && i == m_current) || !m_keyed || i >= m_keys.size()) {
            rows[i] = cut(recordAt(i));
            continue;
        }
        const auto held = m_cache.constFind(m_keys.at(i));
        if (held != m_cache.constEnd())
            rows[i] = cut(*held);
        else
            missing.append(i);
    }
    if (missing.isEmpty())
        return rows;

    const QString key = quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    QString selectList = baseSelect();
    // With stored fields only, the select list is the key followed by the fields, so readInto
    // copies column k + 1 into field k.
    if (stored) {
        selectList = key;
        for (const QString& field : fields)
            selectList += QLatin1String(", ") + quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(field);
    }
    const auto readInto = [&](QSqlQuery& query, const QHash<qint64, int>& wanted) {
        const QVector<int> columns = columnsOf(query);
        while (query.next()) {
            // Rows not wanted, because they are already cached or were added on the server since
            // the keys were read, are skipped.
            const auto at = wanted.constFind(query.value(0).toLongLong());
            if (at == wanted.constEnd())
                continue;
            if (!stored) {
                rows[*at] = cut(rowFromQuery(query, columns));
                continue;
            }
            Record& row = rows[*at];
            for (int k = 0; k < fields.size(); ++k)
                row.setValueAt(k, query.value(k + 1));
        }
    };
    // The key first, so that it is column 0 whatever else is read.
    if (!stored)
        selectList = key + QLatin1String(", ") + selectList;

    // Most rows missing: the dataset's own statement reads them all at once.
    if (missing.size() > 200 && missing.size() * 2 > m_keys.size()) {
        QHash<qint64, int> wanted;
        for (int i : std::as_const(missing))
            wanted.insert(m_keys.at(i), i);
        // Each row is placed by its key: the server need not sort them.
        QVariantList binds;
        QSqlQuery query = execute(keyedStatement(selectList, binds), binds);
        readInto(query, wanted);
        return rows;
    }
    // Missing keys are sent in IN lists of at most 1000 per statement.
    constexpr int kChunk = 1000;
    for (int start = 0; start < missing.size(); start += kChunk) {
        const int end = qMin(int(missing.size()), start + kChunk);
        QVariantList keys;
        QStringList marks;
        QHash<qint64, int> wanted;
        for (int k = start; k < end; ++k) {
            keys << m_keys.at(missing.at(k));
            marks << QStringLiteral("?");
            wanted.insert(m_keys.at(missing.at(k)), missing.at(k));
        }
        QSqlQuery query = execute(QLatin1String("SELECT ") + selectList + QLatin1String(" FROM ") + quotedIdentifier(m_table) +
                                      QLatin1String(" WHERE ") + key + QLatin1String(" IN (") +
                                      marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                  keys);
        readInto(query, wanted);
    }
    return rows;
}

Record Dataset::currentRecord() const {
    // While inserting, m_current is one past the last key, so the buffer is the only source of the
    // current row.
    if (isEditing())
        return m_buffer;
    return recordAt(m_current);
}

bool Dataset::hasField(const QString& name) const {
    for (const FieldInfo& f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int Dataset::fieldLength(const QString& name) const {
    for (const FieldInfo& f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.length;
    return 0;
}

QVariant Dataset::value(const QString& field) const {
    // The dataset must be open, and an unknown field throws instead of giving null.
    requireActive();
    if (!hasField(field))
        throw DatabaseError(QStringLiteral("%1: il campo \"%2\" non esiste nella tabella.").arg(m_name, field));
    return currentRecord().value(field);
}

QString Dataset::text(const QString& field) const {
    const QVariant v = value(field);
    // A null value gives an empty text that is not null.
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

bool Dataset::isNull(const QString& field) const {
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

// ---------------------------------------------------------------- navigation

void Dataset::setCurrent(int index, bool reloadDetails) {
    // The index is not checked here. Every detail is told of the move, with reloadDetails passed
    // on as its force.
    m_current = index;
    Q_EMIT currentChanged();
    for (Dataset* detail : std::as_const(m_details))
        detail->masterMoved(reloadDetails);
}

QVariantList Dataset::masterValues() const {
    // The list is empty when there is no master or the master is closed.
    QVariantList values;
    Dataset* master = m_master ? m_master->dataset() : nullptr;
    if (!master || !master->isActive())
        return values;
    const Record row = master->currentRecord();
    for (const QString& f : m_masterFields)
        values << row.value(f);
    return values;
}

// Details read their rows again when the master moves to other link values, or
// when the master itself was re-read; a save of the master row leaves them be.
void Dataset::masterMoved(bool force) {
    if (!isActive())
        return;
    const QVariantList values = masterValues();
    bool same = values.size() == m_loadedFor.size();
    for (int i = 0; same && i < values.size(); ++i)
        same = sameValue(values.at(i), m_loadedFor.at(i));
    // force (a re-read of the master) re-reads even under the same link values.
    if (same && !force)
        return;
    // A detail in edit whose buffer still carries the master's link values keeps its edit.
    // Otherwise the edit is posted or cancelled before the re-read.
    if (isEditing()) {
        // A re-read of the master that keeps its row leaves a detail being edited alone.
        bool sameMaster = true;
        const Record masterRow = m_master->dataset()->currentRecord();
        for (int i = 0; i < m_detailFields.size(); ++i)
            if (!sameValue(masterRow.value(m_masterFields.at(i)), m_buffer.value(m_detailFields.at(i))))
                sameMaster = false;
        if (sameMaster)
            return;
        checkBrowseMode();
    }
    // Under the same master row (a re-read of the master) the detail keeps its own row.
    reload(same);
}

// Edit always posts, even with nothing written; that post sends no UPDATE but still re-reads the
// row. An insert posts only when modified, so a new row holding only the link values that append
// copied is dropped.
void Dataset::checkBrowseMode() {
    requireActive();
    if (!isEditing())
        return;
    if (m_modified || m_state == State::Edit)
        post();
    else
        cancel();
}

void Dataset::first() {
    checkBrowseMode();
    m_bof = true;
    m_eof = m_keys.isEmpty();
    // An empty dataset leaves no current row (-1), with both eof and bof set.
    setCurrent(m_keys.isEmpty() ? -1 : 0);
}

void Dataset::last() {
    checkBrowseMode();
    m_eof = true;
    m_bof = m_keys.isEmpty();
    // For an empty dataset this sets -1.
    setCurrent(m_keys.size() - 1);
}

void Dataset::next() {
    checkBrowseMode();
    m_bof = false;
    // At the last row, next only sets eof and keeps the current row, which ends a loop that runs
    // until eof.
    if (m_current + 1 < m_keys.size()) {
        m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior() {
    checkBrowseMode();
    m_eof = false;
    // At the first row, prior only sets bof and keeps the current row.
    if (m_current > 0) {
        m_bof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

void Dataset::moveTo(int index) {
    checkBrowseMode();
    if (m_keys.isEmpty())
        return;
    // The index is clamped to the rows. eof stays false even at the last row.
    index = qBound(0, index, int(m_keys.size()) - 1);
    m_bof = index == 0;
    m_eof = false;
    if (index != m_current)
        setCurrent(index);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values) {
    checkBrowseMode();
    // Missing values (values shorter than fields) count as null through values.value(i).
    auto matches = [&](const Record& r) {
        for (int i = 0; i < fields.size(); ++i)
            if (!sameValue(r.value(fields.at(i)), values.value(i)))
                return false;
        return true;
    };
    int found = -1;
    // Unkeyed rows are scanned in memory, in order.
    if (!m_keyed) {
        for (int i = 0; i < m_wholeRows.size() && found < 0; ++i)
            if (matches(m_wholeRows.at(i)))
                found = i;
    } else if (!m_keys.isEmpty()) {
        // The server narrows the candidates; the exact, case-sensitive test is ours.
        QStringList parts;
        QVariantList binds;
        for (int i = 0; i < fields.size(); ++i) {
            if (!hasField(fields.at(i)))
                throw DatabaseError(QStringLiteral("%1: il campo \"%2\" non esiste nella tabella.").arg(m_name, fields.at(i)));
            // <=> is MySQL's null-safe equality, so a null value finds rows whose field is null.
            // The query covers the whole table; only keys held by the dataset count.
            parts << quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(fields.at(i)) + QLatin1String(" <=> ?");
            binds << values.value(i);
        }
        QSqlQuery query = execute(QLatin1String("SELECT ") + baseSelect() + QLatin1String(" FROM ") +
                                      quotedIdentifier(m_table) + QLatin1String(" WHERE ") + parts.join(QLatin1String(" AND ")),
                                  binds);
        const int keyColumn = query.record().indexOf(m_keyField);
        const QVector<int> columns = columnsOf(query);
        QSet<qint64> candidates;
        while (query.next()) {
            const Record r = rowFromQuery(query, columns);
            if (matches(r))
                candidates.insert(query.value(keyColumn).toLongLong());
        }
        // Candidates are taken in the dataset's own order, so the first matching row in that order
        // is chosen.
        for (int i = 0; i < m_keys.size() && found < 0 && !candidates.isEmpty(); ++i)
            if (candidates.contains(m_keys.at(i)))
                found = i;
    }
    if (found < 0)
        return false;
    m_bof = found == 0;
    m_eof = false;
    setCurrent(found);
    return true;
}

void Dataset::refresh() {
    requireActive();
    // A pending edit is posted or cancelled first, then the current row is kept by its key.
    checkBrowseMode();
    reload(true);
}

// ---------------------------------------------------------------- editing

void Dataset::append() {
    requireActive();
    checkBrowseMode();
    if (!m_keyed)
        throw DatabaseError(QStringLiteral("%1: questo elenco è di sola lettura.").arg(m_name));
    // cancel returns to m_beforeInsert.
    m_beforeInsert = m_current;
    m_buffer = m_emptyRow;
    m_given.clear();
    m_state = State::Insert;
    if (m_master) {
        const Record masterRow = m_master->dataset()->currentRecord();
        // Link fields come from the master's current row and are marked given, so the INSERT
        // writes them.
        for (int i = 0; i < m_detailFields.size(); ++i) {
            m_buffer.setValue(m_detailFields.at(i), masterRow.value(m_masterFields.at(i)));
            m_given.insert(m_buffer.indexOf(m_detailFields.at(i)));
        }
    }
    // The new row's index is one past the last key, where recordCount counts it.
    m_current = m_keys.size();
    m_eof = m_bof = false;
    Q_EMIT stateChanged();
    Q_EMIT rowsReset();
    if (onNewRecord)
        onNewRecord(*this);
    computeFields(m_buffer);
    // m_modified is cleared after the defaults handler, so defaults alone do not make
    // checkBrowseMode post the row.
    m_modified = false;
    setCurrent(m_current);
}

void Dataset::edit() {
    requireActive();
    if (isEditing())
        return;
    if (!m_keyed)
        throw DatabaseError(QStringLiteral("%1: questo elenco è di sola lettura.").arg(m_name));
    // Editing an empty dataset starts an insert instead.
    if (m_keys.isEmpty()) {
        append();
        return;
    }
    m_buffer = recordAt(m_current);
    m_given.clear();
    m_modified = false;
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

void Dataset::setValue(const QString& field, const QVariant& value) {
    requireActive();
    requireEditing();
    const int index = m_buffer.indexOf(field);
    if (index < 0)
        throw DatabaseError(QStringLiteral("%1: il campo \"%2\" non esiste nella tabella.").arg(m_name, field));
    QVariant stored = value;
    const FieldInfo& info = m_fields.at(index);
    // An integer field given text is trimmed: empty text gives null, " 42 " gives 42, and "4.2"
    // throws. Values that are not text are stored as given.
    if (info.integer && stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        bool ok = true;
        stored = text.isEmpty() ? QVariant() : QVariant(text.toInt(&ok));
        if (!ok)
            throw ConversionError(QStringLiteral("%1: il campo \"%2\" contiene \"%3\", che non è un numero intero.").arg(m_name, field, value.toString()));
    } else if (info.length > 0 && stored.isValid() && !stored.isNull()) {
        // A text field is cut to its length in characters.
        stored = cutToCharacters(stored.toString(), info.length);
    }
    m_buffer.setValueAt(index, stored);
    // A computed field is set without marking the row modified or given, and without running the
    // handler again.
    if (!m_fields.at(index).computed) {
        m_given.insert(index);
        m_modified = true;
        computeFields(m_buffer);
    }
    Q_EMIT fieldChanged(field);
}

qint64 Dataset::keyOf(const Record& record) const {
    // A null key converts to 0.
    return record.value(m_keyField).toLongLong();
}

// The row is read back from the server, so server defaults, triggers and the assigned key show in
// the cache. A missing row throws.
void Dataset::refetchRow(qint64 key) {
    const QString keyName = quotedIdentifier(m_table) + QLatin1Char('.') + quotedIdentifier(m_keyField);
    QSqlQuery query = execute(QLatin1String("SELECT ") + baseSelect() + QLatin1String(" FROM ") + quotedIdentifier(m_table) +
                                  QLatin1String(" WHERE ") + keyName + QLatin1String(" = ?"),
                              {key});
    if (!query.next())
        throw DatabaseError(QStringLiteral("%1: la riga è stata eliminata da un'altra postazione: premere Aggiorna.").arg(m_name));
    m_cache.insert(key, rowFromQuery(query, columnsOf(query)));
}

// The stored fields written into the buffer, in column order, as a post stores them.
Dataset::FieldValues Dataset::givenValues() const {
    // Sorting the indexes gives the column order of the table; bool values are stored as 1 or 0.
    QList<int> given = m_given.values();
    std::sort(given.begin(), given.end());
    FieldValues values;
    for (int index : std::as_const(given)) {
        if (m_fields.at(index).computed)
            continue;
        QVariant v = m_buffer.valueAt(index);
        if (v.typeId() == QMetaType::Bool)
            v = v.toBool() ? 1 : 0;
        values.append({m_fields.at(index).name, v});
    }
    return values;
}

// Gives what a post would store for writes, without touching an edit in progress. The state,
// buffer, given set and modified flag are moved aside and restored by the scope guard even when
// setValue throws. The result includes fields that the defaults handler set for a new row.
Dataset::FieldValues Dataset::storedValues(const FieldValues& writes, bool newRow) {
    requireActive();
    // The defaults handler and setValue work on the edit buffer: it is lent for the
    // occasion and given back as it was, the controls told nothing.
    const QSignalBlocker quiet(this);
    const State state = m_state;
    Record buffer = std::move(m_buffer);
    QSet<int> given = std::move(m_given);
    const bool modified = m_modified;
    const auto restore = qScopeGuard([&] {
        m_state = state;
        m_buffer = std::move(buffer);
        m_given = std::move(given);
        m_modified = modified;
    });
    m_state = State::Insert;
    m_buffer = m_emptyRow;
    m_given.clear();
    if (newRow && onNewRecord)
        onNewRecord(*this);
    for (const auto& [field, value] : writes)
        setValue(field, value);
    return givenValues();
}

void Dataset::post() {
    requireActive();
    if (!isEditing())
        return;
    // The keys held now differ from those last read by what this dataset stores
    // (and a transaction may yet take it back): the next re-read reads them all.
    if (m_state == State::Insert)
        m_seen.reset();
    // Only given fields are written: an INSERT leaves the others to the server's defaults, and an
    // UPDATE touches only what was set.
    QStringList columns;
    QVariantList binds;
    for (const auto& [name, value] : givenValues()) {
        columns << quotedIdentifier(name);
        binds << value;
    }
    if (m_state == State::Insert) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery query = execute(QLatin1String("INSERT INTO ") + quotedIdentifier(m_table) + QLatin1String(" (") +
                                      columns.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
                                      marks.join(QLatin1String(", ")) + QLatin1Char(')'),
                                  binds);
        qint64 key = 0;
        // The key comes from the server when it is auto-increment and was not given (hidden, or
        // left null); otherwise it is the buffer's own key.
        if (m_keyAutoIncrement && (m_keyHidden || m_buffer.isNull(m_keyField)))
            key = query.lastInsertId().toLongLong();
        else
            key = keyOf(m_buffer);
        refetchRow(key);
        // The new key goes at the end whatever the order; the next full read puts it in place.
        m_keys.append(key);
        m_current = m_keys.size() - 1;
    } else {
        // A hidden key is not in the buffer, so it is taken from m_keys.
        const qint64 key = m_keyHidden ? m_keys.at(m_current) : keyOf(m_buffer);
        // With nothing given, no UPDATE runs, but the row is still read back.
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : std::as_const(columns))
                sets << c + QLatin1String(" = ?");
            // The key is bound last, matching the WHERE placeholder after the SET list.
            binds << key;
            execute(QLatin1String("UPDATE ") + quotedIdentifier(m_table) + QLatin1String(" SET ") +
                        sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + quotedIdentifier(m_keyField) +
                        QLatin1String(" = ?"),
                    binds);
        }
        refetchRow(key);
    }
    const bool inserted = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer = Record();
    m_given.clear();
    m_modified = false;
    Q_EMIT stateChanged();
    if (inserted)
        Q_EMIT rowsReset();
    // After an insert, m_current is the new last row.
    setCurrent(m_current);
}

void Dataset::cancel() {
    if (!isEditing())
        return;
    const bool inserting = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer = Record();
    m_given.clear();
    m_modified = false;
    // A cancelled insert returns to the row current before append, clamped to the keys; with no
    // keys it gives -1.
    if (inserting)
        m_current = m_keys.isEmpty() ? -1 : qBound(0, m_beforeInsert, int(m_keys.size()) - 1);
    Q_EMIT stateChanged();
    if (inserting)
        Q_EMIT rowsReset();
    setCurrent(m_current);
}

void Dataset::remove() {
    // Clearing the remembered counters makes the next reload read every key.
    m_seen.reset();
    requireActive();
    // A row being inserted is only cancelled; nothing is deleted on the server.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_keys.isEmpty())
        throw DatabaseError(QStringLiteral("%1: l'elenco è vuoto, non c'è nessuna riga su cui operare.").arg(m_name));
    if (!m_keyed)
        throw DatabaseError(QStringLiteral("%1: questo elenco è di sola lettura.").arg(m_name));
    // The current row is deleted by key. Any edit of it is dropped, and its key and cached row go
    // away.
    const qint64 key = m_keys.at(m_current);
    execute(QLatin1String("DELETE FROM ") + quotedIdentifier(m_table) + QLatin1String(" WHERE ") + quotedIdentifier(m_keyField) +
                QLatin1String(" = ?"),
            {key});
    if (m_state == State::Edit) {
        m_state = State::Browse;
        m_buffer = Record();
        m_given.clear();
        m_modified = false;
        Q_EMIT stateChanged();
    }
    m_keys.remove(m_current);
    m_cache.remove(key);
    m_eof = m_keys.isEmpty();
    Q_EMIT rowsReset();
    // The current position stays, clamped: deleting index 4 of 5 rows gives 3.
    setCurrent(m_keys.isEmpty() ? -1 : qMin(m_current, int(m_keys.size()) - 1));
}
