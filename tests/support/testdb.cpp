/*
 * Connects to the shared test server and runs statements on it. open adds or reuses a named
 * MariaDB connection, and runOn prepares, binds and executes one statement, throwing
 * std::runtime_error on failure. The database helpers drop, create and fill a database from a
 * schema file split by schemaStatements. Each database has its own connection named
 * "test:<database>"; the connection "test:admin" has no database selected and serves for dropping
 * and creating.
 */
#include "support/testdb.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <stdexcept>

namespace {
QSqlDatabase open(const QString& connectionName, const QString& database) {
    // An existing connection of that name is reused without opening it. A closed one gets its
    // settings again and reopens, so a connection the server dropped recovers on the next call.
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase("QMYSQL", connectionName);
    if (!db.isOpen()) {
        db.setHostName("127.0.0.1");
        db.setPort(3306);
        db.setUserName("root");
        db.setPassword(testdb::kPassword);
        db.setDatabaseName(database);
        if (!db.open())
            throw std::runtime_error(
                ("No MariaDB server answers on 127.0.0.1:3306 (start it with scripts/db-start.sh): " +
                 db.lastError().text())
                    .toStdString());
    }
    return db;
}

// The query is moved out only when asked for, so exec discards it while scalar reads its rows.
void run(QSqlDatabase db, const QString& sql, const QVariantList& binds, QSqlQuery* out = nullptr) {
    QSqlQuery query = testdb::runOn(db, sql, binds);
    if (out)
        *out = std::move(query);
}

void applyFile(const QString& name, const QString& schemaFile) {
    const QStringList statements = testdb::schemaStatements(schemaFile);
    QSqlDatabase db = testdb::connection(name);
    for (const QString& sql : statements)
        run(db, sql, {});
}

void createFrom(const QString& name, const QString& schemaFile) {
    // Dropping and creating need a connection with no database selected, since the target may not
    // exist yet.
    QSqlDatabase admin = open("test:admin", QString());
    run(admin, QString("DROP DATABASE IF EXISTS `%1`").arg(name), {});
    run(admin,
        QString("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name),
        {});
    // The schema then runs on the new database's own connection, not on the admin one.
    applyFile(name, schemaFile);
}
} // namespace

QSqlQuery testdb::runOn(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    QSqlQuery query(db);
    // Values are bound positionally in list order, so the binds must follow the placeholders of
    // sql. A prepare error surfaces as the exec failure below, with the statement in the message.
    query.prepare(sql);
    for (const QVariant& v : binds)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error((sql + ": " + query.lastError().text()).toStdString());
    return query;
}

void testdb::applyInvoicingSchema(const QString& name) {
    applyFile(name, "xml_quova.sql");
}

void testdb::createInvoicingDatabase(const QString& name) {
    createFrom(name, "xml_quova.sql");
}

void testdb::createAccountingDatabase(const QString& name) {
    createFrom(name, "quova24.sql");
}

void testdb::dropDatabase(const QString& name) {
    QSqlDatabase admin = open("test:admin", QString());
    run(admin, QString("DROP DATABASE IF EXISTS `%1`").arg(name), {});
}

QStringList testdb::schemaStatements(const QString& schemaFile) {
    // The path is fixed at build time from PROJECT_SOURCE_DIR, so db/ is found wherever the test
    // runs.
    QFile file(QString(PROJECT_SOURCE_DIR) + "/db/" + schemaFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + file.fileName()).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    QStringList statements;
    // Statements are split where a semicolon ends a line. Lines that start with -- after leading
    // blanks are dropped, and empty pieces are skipped, so "-- note\nCREATE TABLE a (x INT);\n\n"
    // yields the single statement "CREATE TABLE a (x INT)".
    for (const QString& statement : text.split(";\n")) {
        QStringList lines;
        for (const QString& line : statement.split('\n'))
            if (!line.trimmed().startsWith("--"))
                lines << line;
        const QString sql = lines.join('\n').trimmed();
        if (!sql.isEmpty())
            statements << sql;
    }
    return statements;
}

QSqlDatabase testdb::connection(const QString& database) {
    return open("test:" + database, database);
}

void testdb::exec(const QString& database, const QString& sql, const QVariantList& binds) {
    run(connection(database), sql, binds);
}

QVariant testdb::scalar(const QString& database, const QString& sql, const QVariantList& binds) {
    QSqlQuery query;
    run(connection(database), sql, binds, &query);
    // No row gives a null QVariant.
    return query.next() ? query.value(0) : QVariant();
}
