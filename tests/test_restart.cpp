// The program against a database server that is killed and started again while it
// works: the server is a private one of the test's own, never the shared one.
#include "data/diz.h"
#include "invoices/import/importinvoices.h"
#include "platform/core/errors.h"
#include "support/fixtures.h"
#include "support/privateserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <thread>

namespace {
const QString kInv = QStringLiteral("t_restart");
const QString kAcc = QStringLiteral("t_restart_acc");

// Sends SIGKILL to the server once a statement sleeps in it, from a thread of its
// own, while the import waits for that statement: the server dies in the middle
// of the document being stored.
class KillWhenPaused : public ImportProgress {
public:
    KillWhenPaused(int port, qint64 pid, int beforeDocument)
        : m_port(port), m_pid(pid), m_beforeDocument(beforeDocument) {}
    ~KillWhenPaused() override { join(); }

    bool advance(int done, int) override {
        if (done == m_beforeDocument && !m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
        return true;
    }
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Whether the kill came while the statement slept (not at the watch's end).
    bool killedInPause() const { return m_paused; }

private:
    void watch() {
        const QString name = QStringLiteral("restart:watch");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name);
            db.setHostName("127.0.0.1");
            db.setPort(m_port);
            db.setUserName("root");
            if (db.open()) {
                const QDeadlineTimer deadline(60000);
                while (!m_paused && !deadline.hasExpired()) {
                    QSqlQuery query(db);
                    m_paused = query.exec("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                          "WHERE STATE = 'User sleep'") &&
                               query.next() && query.value(0).toInt() > 0;
                    if (!m_paused)
                        QThread::msleep(20);
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        ::kill(pid_t(m_pid), SIGKILL);
    }

    const int m_port;
    const qint64 m_pid;
    const int m_beforeDocument;
    std::thread m_thread;
    std::atomic<bool> m_paused{false};
};
} // namespace

class TestRestart : public QObject {
    Q_OBJECT
    PrivateServer server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TDiz> diz;

    QString folderPath() const { return folder->path() + "/"; }

    // A sales document of 2025 with four lines of 2 pieces at 10, VAT 22 %.
    void addDocument(int number) {
        insert(kAcc, "testata", fixtures::accountingDocument(number, 80, 17.6));
        const int document = server.scalar(kAcc, "select max(protocollo) from testata").toInt();
        for (int line = 1; line <= 4; ++line) {
            QVariantMap values = fixtures::accountingLine(document);
            values.insert("descrizione", QString("Articolo %1").arg(line));
            insert(kAcc, "dettag", values);
        }
    }
    void insert(const QString& database, const QString& table, const QVariantMap& values) {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << "?";
        server.exec(database,
                    QString("insert into %1 (%2) values (%3)")
                        .arg(table, values.keys().join(", "), marks.join(", ")),
                    values.values());
    }

    // Headers as "num_doc lines file", each from the test's own connection: the
    // lines' numbers in order, and whether the file of the header's name is there.
    QStringList imported() {
        QStringList out;
        const QStringList names =
            server.column(kInv, "select num_doc from testata order by id_invio");
        for (const QString& number : names) {
            const QStringList lines = server.column(kInv,
                                                    "select d.prog from dettaglio d join testata t "
                                                    "on t.id_invio=d.id_invio where t.num_doc=? "
                                                    "order by d.prog",
                                                    {number});
            const QString file = fileOf(number);
            out << QString("%1 %2 %3")
                       .arg(number, lines.join(','),
                            !file.isEmpty() && QFile::exists(folderPath() + file) ? "file" : "-");
        }
        return out;
    }
    QString fileOf(const QString& number) {
        return server.scalar(kInv, "select nome_file from testata where num_doc=?", {number})
            .toString();
    }
    // Everything in the company folder, a save file left half-written included.
    QStringList folderEntries() {
        return QDir(folderPath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    void login() {
        diz = std::make_unique<TDiz>();
        diz->xml_conn.setPort(server.port());
        diz->Dati.setPort(server.port());
        diz->Dati.setDatabase(kAcc);
        diz->login("127.0.0.1", kInv);
    }
    // A run that throws fails the test with the error it threw.
    ImportOutcome importAll(ImportProgress* progress = nullptr) {
        try {
            return ImportAccountingInvoices(*diz, "A", "31/12/25", progress);
        } catch (const AppError& error) {
            QTest::qFail(qPrintable("the import threw: " + error.message()), __FILE__, __LINE__);
            return {};
        }
    }
    // Kills the server as a crash does and starts it again on its files: empty when
    // it answers again, the reason otherwise.
    QString restartServer() {
        server.kill();
        return server.start();
    }

private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = PrivateServer::missingPrograms(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    void init() {
        const QString failed = server.start(); // again, when a test left it killed
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // A short name: the company's path holds at most 40 characters.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/fr-XXXXXX");
        QVERIFY(folder->isValid());
        try {
            server.createDatabase(kInv, "xml_quova.sql");
            server.createDatabase(kAcc, "quova24.sql");
            server.exec(kInv,
                        "insert into azienda (rag_soc, p_iva, cod_fis, reg_fisc, indirizzo, cap, "
                        "comune, prov, nazione, uff_rea, num_rea, capit_soc, soc_uni, stato_liq, "
                        "mail, telefono, path, iban) values ('Alfa S.r.l.', '01234567890', "
                        "'01234567890', 'RF01', 'Via Roma 1', '27100', 'Pavia', 'PV', 'IT', 'PV', "
                        "'123456', '10000', 'SM', 'LN', 'info@alfa.it', '0382123456', ?, "
                        "'IT60X0542811101000000123456')",
                        {folderPath()});
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
    }
    void cleanup() {
        diz.reset();
        folder.reset();
        // A test that failed may have left it killed: the next one starts it afresh.
        if (QTest::currentTestFailed())
            server.kill();
    }

    // The server dies while the second document is being stored. Started again on
    // its files, it holds the first document whole and nothing of the second; the
    // program, never restarted, imports the rest at the next run.
    void importInterruptedByAServerKill() {
        for (int number = 1; number <= 3; ++number)
            addDocument(number);
        // The third line of the second document waits in the server: the kill comes then.
        server.exec(kInv,
                    "create trigger pausa before insert on dettaglio for each row "
                    "if new.prog = 3 and (select num_doc from testata "
                    "where id_invio = new.id_invio) = '2I' then set @pausa = sleep(60); end if");
        login();

        KillWhenPaused killer(server.port(), server.pid(), 1);
        const ImportOutcome stopped = importAll(&killer);
        killer.join();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(killer.killedInPause());
        QCOMPARE(stopped.imported, 1);
        QCOMPARE(stopped.failed.size(), 1);
        QVERIFY2(stopped.failed.first().startsWith("FV 2: "), qPrintable(stopped.failed.first()));
        QVERIFY2(stopped.stoppedBy.contains("127.0.0.1") &&
                     stopped.stoppedBy.contains("non risponde"),
                 qPrintable(stopped.stoppedBy));
        QVERIFY2(
            describeImport(stopped).startsWith("Importazione interrotta: 1 fatture importate") &&
                describeImport(stopped).contains(stopped.stoppedBy),
            qPrintable(describeImport(stopped)));

        QCOMPARE(restartServer(), QString());
        QCOMPARE(imported(), QStringList{"1I 1,2,3,4 file"});
        QCOMPARE(folderEntries(), QStringList{fileOf("1I")});
        QFile first(folderPath() + fileOf("1I"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(first.readAll().contains("<Numero>1I</Numero>"));

        server.exec(kInv, "drop trigger pausa");
        const ImportOutcome rest = importAll();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rest.failed, QStringList());
        QCOMPARE(rest.stoppedBy, QString());
        QCOMPARE(rest.alreadyPresent, 1);
        QCOMPARE(rest.imported, 2);
        QCOMPARE(imported(),
                 (QStringList{"1I 1,2,3,4 file", "2I 1,2,3,4 file", "3I 1,2,3,4 file"}));
        QStringList names{fileOf("1I"), fileOf("2I"), fileOf("3I")};
        names.sort();
        QCOMPARE(folderEntries(), names);
        QCOMPARE(diz->Testata.recordCount(), 3);
    }

    // The server restarted while the program sat idle: the next run opens both links again.
    void anImportAfterAnIdleRestartReconnects() {
        addDocument(1);
        login();
        QCOMPARE(restartServer(), QString());
        const ImportOutcome outcome = importAll();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.stoppedBy, QString());
        QCOMPARE(outcome.failed, QStringList());
        QCOMPARE(imported(), QStringList{"1I 1,2,3,4 file"});
    }

    // A header being typed into when the server restarts: the save reopens the link,
    // says the change was not stored and keeps it; saving again stores it.
    void aPendingEditSurvivesARestart_data() {
        QTest::addColumn<bool>("pressAccedi");
        QTest::newRow("saved again at once") << false;
        QTest::newRow("\"Accedi\" pressed first") << true;
    }
    void aPendingEditSurvivesARestart() {
        QFETCH(bool, pressAccedi);
        server.exec(kInv, "insert into testata (rag_soc) values ('PRIMA')");
        login();
        Dataset& t = diz->Testata;
        QCOMPARE(t.recordCount(), 1);
        t.edit();
        const QString typed = QStringLiteral("SCRITTA PRIMA DEL RIAVVIO");
        t.setValue("rag_soc", typed);

        QCOMPARE(restartServer(), QString());
        if (pressAccedi) {
            // The same server again: the link is reopened in place, the edit stays.
            diz->login("127.0.0.1", kInv);
            QVERIFY(t.isEditing());
            QCOMPARE(t.text("rag_soc"), typed);
        }
        QString message;
        try {
            t.post();
        } catch (const DatabaseError& error) {
            message = error.message();
        }
        if (!message.isEmpty()) {
            QVERIFY2(message.contains("ripristinato") && message.contains("ripetere l'operazione"),
                     qPrintable(message));
            QVERIFY(t.isEditing());
            QCOMPARE(t.text("rag_soc"), typed);
            t.post();
        }
        QVERIFY(!t.isEditing());
        QCOMPARE(server.scalar(kInv, "select rag_soc from testata").toString(), typed);
    }
};

QTEST_MAIN(TestRestart)
#include "test_restart.moc"
