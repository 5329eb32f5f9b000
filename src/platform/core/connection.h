#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>

// A table, column or database name as a statement writes it: in backquotes,
// a backquote in it doubled.
QString quotedIdentifier(const QString& identifier);

// Prepares and runs one statement with its bound values; throws DatabaseError
// with the server's message when it fails.
QSqlQuery runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// A named MySQL connection with stored settings and no log-in prompt.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(const QString& name, QObject* parent = nullptr);
    ~Connection() override;

    const QString& name() const { return m_name; }
    QString server() const { return m_server; }
    void setServer(const QString& server) { m_server = server; }
    QString database() const { return m_database; }
    void setDatabase(const QString& database) { m_database = database; }
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setPort(int port) { m_port = port; }
    void setConnectTimeout(int seconds) { m_timeoutSeconds = seconds; }

    // Closes any earlier link and connects with the current settings. Throws
    // DatabaseError with the client's message when the server refuses.
    void connect();
    void disconnect();
    // Opens the link again in place after the server dropped it (a restart, a
    // timeout): the datasets keep their rows and any pending edit. True when the
    // server answers again.
    bool reopen();
    // Makes sure the server answers on the link: a link it dropped (a restart), or
    // one whose reopening failed earlier, is opened again in place. False when the
    // server still cannot be reached, or when the link was never connected.
    bool restoreIfLost();
    // Whether an error of a statement means the link to the server is gone.
    static bool isLostLink(const class QSqlError& error);
    bool isConnected() const;
    // The Qt connection; only valid after connect().
    QSqlDatabase qtDatabase() const;

Q_SIGNALS:
    void aboutToDisconnect();
    // A dropped link was opened again (true), or could not be (false).
    void linkReopened(bool up);

private:
    QString m_name;
    QString m_server = QStringLiteral("127.0.0.1");
    QString m_database;
    QString m_user;
    QString m_password;
    int m_port = 3306;
    int m_timeoutSeconds = 15;
};
