#include "platform/core/connection.h"

#include "platform/core/errors.h"
#include "platform/core/servererror.h"

#include <QSqlError>

Connection::Connection(const QString& name, QObject* parent) : QObject(parent), m_name(name) {
    setObjectName(name);
}

Connection::~Connection() {
    disconnect();
}

void Connection::connect() {
    disconnect();
    // The client library reads names up to the first NUL: a name holding one would
    // reach another server or database than the one written.
    if (m_server.contains(QChar(0)) || m_database.contains(QChar(0)))
        throw DatabaseError(QStringLiteral("Il nome del server o del database in ip.ini contiene un carattere "
                                           "nullo: correggere il file."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    // "localhost" (and no name at all) would mean the client's built-in socket path;
    // the server is always reached over TCP so that the settings file's host is what counts.
    const bool local = m_server.isEmpty() || m_server == QLatin1String("localhost");
    db.setHostName(local ? QStringLiteral("127.0.0.1") : m_server);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setPort(m_port);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(m_timeoutSeconds));
    if (!db.open()) {
        const QString message = describeServerError(db.lastError(), db.hostName(), m_database,
                                                    QStringLiteral("l'accesso"));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DatabaseError(message);
    }
}

void Connection::disconnect() {
    if (!QSqlDatabase::contains(m_name))
        return;
    Q_EMIT aboutToDisconnect();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool Connection::isConnected() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::qtDatabase() const {
    return QSqlDatabase::database(m_name, false);
}

bool Connection::reopen() {
    if (!QSqlDatabase::contains(m_name))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.close();
    const bool up = db.open();
    Q_EMIT linkReopened(up);
    return up;
}

bool Connection::restoreIfLost() {
    if (!QSqlDatabase::contains(m_name))
        return false;
    {
        const QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            QSqlQuery probe(db);
            if (probe.exec(QStringLiteral("DO 1")) || !isLostLink(probe.lastError()))
                return true;
        }
    }
    return reopen();
}

bool Connection::isLostLink(const QSqlError& error) {
    // 2006 server has gone away, 2013 lost connection during query, 2055 lost
    // connection at reading; 4031 the server closed an idle link.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013") ||
           code == QLatin1String("2055") || code == QLatin1String("4031");
}

QString quotedIdentifier(const QString& identifier) {
    return QLatin1Char('`') + QString(identifier).replace(QLatin1Char('`'), QLatin1String("``")) +
           QLatin1Char('`');
}

QSqlQuery runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text());
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    return query;
}
