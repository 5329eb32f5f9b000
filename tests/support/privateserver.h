#pragma once

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A MariaDB server of the test's own, on a data directory and a port of its own, that
// a test may kill and start again without disturbing the shared test server. Any
// user and password are accepted (no grant tables), so the program's stored ones do.
// The server is killed when this object goes, and with the test program should it
// crash.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Why no server can be run on this machine (its programs are missing); empty
    // when one can.
    static QString missingPrograms();

    // The first start creates the data directory and picks a free port; a later one
    // reuses both, as a server restarted after a crash does. Returns when the server
    // answers; the reason (with the end of the server's log) when it does not.
    QString start();
    // SIGKILL, as a crash does, and waits until the process has ended. The test's
    // own connections go with it and open again on their next use.
    void kill();
    bool isRunning() const;
    int port() const { return m_port; }
    // The process id, for a kill sent from another thread (::kill(pid, SIGKILL)).
    qint64 pid() const;

    // A database made anew from a schema file under db/ ("xml_quova.sql").
    void createDatabase(const QString& name, const QString& schemaFile);
    // One statement on a connection of the test's own; throws std::runtime_error
    // with the server's message.
    void exec(const QString& database, const QString& sql, const QVariantList& binds = {});
    QVariant scalar(const QString& database, const QString& sql, const QVariantList& binds = {});
    // The first column of every row, as text.
    QStringList column(const QString& database, const QString& sql, const QVariantList& binds = {});

private:
    QSqlDatabase connection(const QString& database);
    void closeConnections();
    QString logTail() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    int m_port = 0;
    QStringList m_connections;
};
