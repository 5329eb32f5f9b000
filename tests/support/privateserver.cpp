/*
 * Runs a throwaway MariaDB server as a child process for tests that must kill and restart one. On
 * the first call, start initialises a data directory with mariadb-install-db and picks a port; it
 * then launches mariadbd on them and polls until the server answers. kill closes the named Qt SQL
 * connections this object opened, then sends SIGKILL. exec, scalar and column go through
 * connection, which reuses or reopens one named connection per database and records its name for
 * closeConnections. m_dir, m_port and the connection list outlive a kill, so a later start reuses
 * the same data and port.
 */
#include "support/privateserver.h"

#include "support/testdb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Debian puts the server in /usr/sbin, the installer in /usr/bin.
QString program(const QString& name) {
    // The system directories are searched first and PATH only as a fallback; an empty result means
    // the program is absent.
    const QString found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin"});
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

// Run as root, the server wants to be told so.
QStringList userOption() {
    return ::geteuid() == 0 ? QStringList{"--user=root"} : QStringList{};
}

bool portFree(int port) {
    // A successful listen means nothing holds the port on localhost. The probe releases it when it
    // goes out of scope, so another process can still take the port before mariadbd binds it;
    // start detects that case later.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

// Small files: the data directory is thrown away with the test.
const QStringList kSizes{"--innodb-buffer-pool-size=32M", "--innodb-log-file-size=8M"};
} // namespace

PrivateServer::PrivateServer() = default;

PrivateServer::~PrivateServer() {
    kill();
}

// Both programs are checked, so the message names every missing one, joined by "and".
QString PrivateServer::missingPrograms() {
    QStringList missing;
    for (const char* name : {"mariadbd", "mariadb-install-db"})
        if (program(name).isEmpty())
            missing << name;
    if (missing.isEmpty())
        return {};
    return "no private MariaDB server can be run: " + missing.join(" and ") +
           " not found in /usr/sbin, /usr/bin or PATH (Debian package mariadb-server)";
}

QString PrivateServer::start() {
    // A start while the process is already running does nothing and reports success.
    if (isRunning())
        return {};
    if (const QString missing = missingPrograms(); !missing.isEmpty())
        return missing;
    // The directory is moved into m_dir only after installation and the port search succeed. On
    // any earlier failure the local pointer removes the temporary directory, and the next start
    // tries again from scratch.
    if (!m_dir) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/mdb-XXXXXX");
        if (!dir->isValid())
            return "cannot create a temporary directory: " + dir->errorString();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(program("mariadb-install-db"),
                      QStringList{"--no-defaults", "--datadir=" + dir->filePath("data"),
                                  "--skip-test-db", "--skip-name-resolve",
                                  "--auth-root-authentication-method=normal"} +
                          kSizes + userOption());
        // A timeout of three minutes, a crash or a non-zero exit each return the merged install
        // output as the reason.
        if (!install.waitForFinished(180000) || install.exitStatus() != QProcess::NormalExit ||
            install.exitCode() != 0)
            return "mariadb-install-db failed: " + QString::fromLocal8Bit(install.readAll());
        // The first free port from 3400 through 3599 is kept; the loop stops as soon as m_port is
        // set.
        for (int port = 3400; port < 3600 && m_port == 0; ++port)
            if (portFree(port))
                m_port = port;
        if (m_port == 0)
            return "no free port between 3400 and 3599 for a private server";
        m_dir = std::move(dir);
    }
    // Grant tables are skipped, so root connects without a password. The socket, pid file and
    // error log all live in the temporary directory beside the data.
    m_process.setProgram(program("mariadbd"));
    m_process.setArguments(
        QStringList{"--no-defaults", "--datadir=" + m_dir->filePath("data"),
                    "--socket=" + m_dir->filePath("sock"), "--port=" + QString::number(m_port),
                    "--bind-address=127.0.0.1", "--skip-grant-tables", "--skip-name-resolve",
                    "--character-set-server=utf8mb4", "--collation-server=utf8mb4_unicode_ci",
                    "--pid-file=" + m_dir->filePath("pid"),
                    "--log-error=" + m_dir->filePath("error.log")} +
        kSizes + userOption());
    // Output is discarded because the server writes its messages to error.log, which logTail
    // reads.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // Should the test program die, the server dies with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start();
    // A started process is not yet accepting connections, hence the polling below.
    if (!m_process.waitForStarted(30000))
        return "mariadbd did not start: " + m_process.errorString();

    // The probe's connection name carries the port, so probes of two private servers never share
    // one Qt connection.
    const QString probeName = QStringLiteral("private:probe:%1").arg(m_port);
    const QDeadlineTimer deadline(180000);
    // Polls for up to three minutes; each round opens a fresh connection with a five-second
    // connect timeout.
    while (!deadline.hasExpired()) {
        bool up = false;
        bool foreign = false;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase("QMYSQL", probeName);
            probe.setHostName("127.0.0.1");
            probe.setPort(m_port);
            probe.setUserName("root");
            probe.setConnectOptions("MYSQL_OPT_CONNECT_TIMEOUT=5");
            up = probe.open();
            // Another server that took the port meanwhile is not this one.
            if (up) {
                QSqlQuery pidFile(probe);
                // The server is recognised by its pid file path: only the one started here reports
                // the path inside m_dir.
                if (!pidFile.exec("SELECT @@pid_file") || !pidFile.next() ||
                    pidFile.value(0).toString() != m_dir->filePath("pid"))
                    foreign = true;
            }
            probe.close();
        }
        // Called after the inner scope has destroyed the probe handle and its query, since Qt
        // warns when a connection still in use is removed.
        QSqlDatabase::removeDatabase(probeName);
        if (foreign)
            return QStringLiteral("another server answers on port %1").arg(m_port);
        // An early exit of mariadbd ends the loop with its exit code and the tail of its log,
        // instead of waiting out the deadline.
        if (up)
            return {};
        // Waiting for the process to end is the pause between two tries.
        if (m_process.waitForFinished(100))
            return QStringLiteral("mariadbd ended (exit code %1) before answering on port %2:\n%3")
                .arg(m_process.exitCode())
                .arg(m_port)
                .arg(logTail());
    }
    // Reached only when the deadline passes with the process still running but never answering.
    return QStringLiteral("mariadbd does not answer on port %1:\n%2").arg(m_port).arg(logTail());
}

void PrivateServer::kill() {
    // Connections are closed and removed first, so the next connection call adds a fresh one
    // instead of reusing a handle to the dead server.
    closeConnections();
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGKILL);
    // SIGKILL gives the server no chance to shut down, as in a crash; the wait makes isRunning
    // report false once kill returns.
    m_process.waitForFinished(60000);
}

bool PrivateServer::isRunning() const {
    // A process that is still starting counts as running too, since only NotRunning is excluded.
    return m_process.state() != QProcess::NotRunning;
}

qint64 PrivateServer::pid() const {
    return m_process.processId();
}

QString PrivateServer::logTail() const {
    // Without a data directory the file name is empty, the open fails and the placeholder text is
    // returned.
    QFile log(m_dir ? m_dir->filePath("error.log") : QString());
    if (!log.open(QIODevice::ReadOnly))
        return "(no server log)";
    // Only the last 3000 bytes of the log are returned, so the message carries the final lines
    // without the whole file.
    return QString::fromLocal8Bit(log.readAll().right(3000));
}

QSqlDatabase PrivateServer::connection(const QString& database) {
    // One Qt connection per port and database, e.g. "private:3400:invoices". An empty database
    // name gives a server-level connection, used for dropping and creating databases.
    const QString name = QStringLiteral("private:%1:%2").arg(m_port).arg(database);
    // database(name, false) fetches the handle without opening it, so a closed connection gets
    // host, port and user again before it reopens.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase("QMYSQL", name);
    // Each name is recorded once, so closeConnections removes every connection this object
    // created.
    if (!m_connections.contains(name))
        m_connections << name;
    if (!db.isOpen()) {
        db.setHostName("127.0.0.1");
        db.setPort(m_port);
        db.setUserName("root");
        db.setDatabaseName(database);
        // No password is set, because the server runs without grant tables.
        if (!db.open())
            throw std::runtime_error(
                QStringLiteral("the private server on port %1 does not answer: %2")
                    .arg(m_port)
                    .arg(db.lastError().text())
                    .toStdString());
    }
    return db;
}

void PrivateServer::closeConnections() {
    // std::as_const keeps the range loop from detaching the list.
    for (const QString& name : std::as_const(m_connections)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    m_connections.clear();
}

namespace {
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    return testdb::runOn(db, sql, binds);
}
} // namespace

void PrivateServer::createDatabase(const QString& name, const QString& schemaFile) {
    // Runs on the server-level connection and drops any earlier copy, so the database always
    // starts from the bare schema.
    exec(QString(), QString("DROP DATABASE IF EXISTS `%1`").arg(name));
    exec(
        QString(),
        QString("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
    // Each statement of the schema file runs separately on the new database's own connection.
    for (const QString& sql : testdb::schemaStatements(schemaFile))
        exec(name, sql);
}

void PrivateServer::exec(const QString& database, const QString& sql, const QVariantList& binds) {
    run(connection(database), sql, binds);
}

QVariant PrivateServer::scalar(const QString& database, const QString& sql,
                               const QVariantList& binds) {
    QSqlQuery query = run(connection(database), sql, binds);
    // Only the first column of the first row is read; no row gives a null QVariant.
    return query.next() ? query.value(0) : QVariant();
}

QStringList PrivateServer::column(const QString& database, const QString& sql,
                                  const QVariantList& binds) {
    QSqlQuery query = run(connection(database), sql, binds);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}
