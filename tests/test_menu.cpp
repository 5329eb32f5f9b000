// Start-up, the connection settings file and log-in, through the real main window.
#include "app/menu.h"
#include "app/program.h"
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The row "database of 14 characters" writes t_menu_abcdef and still expects this name from the
// connection. It therefore holds only while log-in cuts the second line to ten characters. init
// creates this database for each test and cleanupTestCase drops it.
const QString kDb = QStringLiteral("t_menu_abc"); // ten characters: the most log-in keeps
}

// Each test drives a freshly built Program through its main window. init rebuilds the database,
// removes ip.ini and shows the menu; the tests then write ip.ini, press Accedi and check the
// buttons, the tables, the connection and the recorded boxes.
class TestMenu : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Built anew in init and reset in cleanup, so every test function and every data row starts
    // with no tables open and the function buttons off.
    std::unique_ptr<Program> program;
    // Tests count the entries in its errors and messages lists to see which boxes log-in raised;
    // init clears it so the counts cover only the current test.
    RecordingDialogs boxes;

    // Writes the bytes unchanged, so rows can carry CR LF endings, NULs and binary data. Opening
    // with WriteOnly truncates, so a second call replaces the earlier content. A failing QVERIFY
    // here returns only from this helper, though the test is still marked failed.
    void writeIni(const QByteArray& content) {
        QFile file(dir.filePath("ip.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The order B1 to B6 matters: at(5) is B6, the "Dati Azienda" button.
    QList<QPushButton*> functionButtons() {
        QList<QPushButton*> buttons;
        for (const char* name : {"B1", "B2", "B3", "B4", "B5", "B6"})
            buttons << program->Menu->findChild<QPushButton*>(name);
        return buttons;
    }
    // True only if all six buttons are on. After a failure the tests use anyButtonEnabled instead,
    // because a false here would only show that one button is off.
    bool buttonsEnabled() {
        for (QPushButton* b : functionButtons())
            if (!b->isEnabled())
                return false;
        return true;
    }
    bool anyButtonEnabled() {
        for (QPushButton* b : functionButtons())
            if (b->isEnabled())
                return true;
        return false;
    }
    // Clicks BitBtn7, the "Accedi" button. Every test checks the outcome right after the click, so
    // log-in runs to its end inside it.
    void accedi() { QTest::mouseClick(program->Menu->findChild<QPushButton*>("BitBtn7"), Qt::LeftButton); }

private Q_SLOTS:
    // The temporary directory becomes the working directory, so the ip.ini that writeIni puts
    // there is the file log-in reads.
    void initTestCase() { QVERIFY(QDir::setCurrent(dir.path())); }
    // Rebuilding the database each time also restores the table that
    // missingTableLeavesTheEarlierOnesOpen drops. ip.ini is removed before Program is built, so a
    // file left by an earlier test cannot log in where none is expected.
    void init() {
        testdb::createInvoicingDatabase(kDb);
        QFile::remove(dir.filePath("ip.ini"));
        program = std::make_unique<Program>();
        program->Menu->show();
        boxes.clear();
    }
    void cleanup() { program.reset(); }
    void cleanupTestCase() { testdb::dropDatabase(kDb); }

    // Before any log-in the menu holds every window by its object name, all six function buttons
    // are off and only Accedi can be pressed.
    void windowsExistWithTheirNames() {
        QCOMPARE(program->Menu->objectName(), QStringLiteral("TMenu"));
        QCOMPARE(program->Diz->objectName(), QStringLiteral("TDiz"));
        const QStringList names{"Tanag_az", "TElenco_Fatt", "TAnag_Cl", "TAnag_Fo", "TElenco_Carico", "TArticoli", "TSt_Fatt"};
        for (const QString& name : names)
            QVERIFY2(program->Menu->findChild<QWidget*>(name), qPrintable(name));
        QCOMPARE(program->Menu->findChild<QPushButton*>("BitBtn7")->text(), QStringLiteral("Accedi"));
        QCOMPARE(functionButtons().at(5)->text(), QStringLiteral("Dati Azienda"));
        QVERIFY(!anyButtonEnabled());
        QVERIFY(program->Menu->findChild<QPushButton*>("BitBtn7")->isEnabled());
    }

    // With no ip.ini, pressing Accedi raises no box of either kind, turns no button on and leaves
    // the connection closed.
    void noSettingsFileDoesNothing() {
        accedi();
        QVERIFY(!anyButtonEnabled());
        QVERIFY(boxes.errors.isEmpty() && boxes.messages.isEmpty());
        QVERIFY(!program->Diz->xml_conn.isConnected());
    }

    // Each row gives the file's raw bytes and the caption expected on the invoices window, which
    // is the third line as read. The CR LF row expects "B", so the carriage return is dropped.
    void loginCutsTheLinesAndOpensTheTables_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("caption");
        QTest::newRow("main register") << QByteArray("127.0.0.1\nt_menu_abc\nA\n") << "A";
        QTest::newRow("database of 14 characters") << QByteArray("127.0.0.1\r\nt_menu_abcdef\r\nB\r\n") << "B";
        // Without a third line log-in still succeeds and the caption is empty.
        QTest::newRow("two lines") << QByteArray("127.0.0.1\nt_menu_abc") << "";
        QTest::newRow("lines after the third ignored") << QByteArray("127.0.0.1\nt_menu_abc\nA\nxx\nyy\n") << "A";
        // 5 << 20 is 5,242,880 bytes of 0x01 after the third line, all of which log-in must skip.
        QTest::newRow("megabytes after the third line")
            << QByteArray("127.0.0.1\nt_menu_abc\nA\n") + QByteArray(5 << 20, '\x01') << "A";
    }
    void loginCutsTheLinesAndOpensTheTables() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, caption);
        writeIni(ini);
        QStringList opened, closed;
        // Listeners are attached before the click, so the lists record the real order in which
        // log-in opens the tables and closing the window closes them.
        for (Dataset* table : program->Diz->tablesInOpeningOrder()) {
            connect(table, &Dataset::opened, this, [&opened, table] { opened << table->name(); });
            connect(table, &Dataset::closed, this, [&closed, table] { closed << table->name(); });
        }
        accedi();
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join('\n')));
        QVERIFY(buttonsEnabled());
        QCOMPARE(program->Elenco_Fatt->windowTitle(), caption);
        QCOMPARE(program->Diz->xml_conn.database(), kDb);
        for (Dataset* table : program->Diz->tablesInOpeningOrder())
            QVERIFY2(table->isActive(), qPrintable(table->name()));
        QCOMPARE(opened, QStringList({"AziendaT", "Testata", "Detta", "Clienti", "Fornitori", "Testa_Car",
                                      "Detta_Car", "Articoli", "ContrattoT", "ContrattoD"}));
        // Closing the main window closes every table the log-in opened.
        program->Menu->close();
        for (Dataset* table : program->Diz->tablesInOpeningOrder())
            QVERIFY2(!table->isActive(), qPrintable(table->name()));
        // Closing differs from opening in two places: Detta closes before Testata and ContrattoD
        // before ContrattoT, while the rest keep the opening order.
        QCOMPARE(closed, QStringList({"AziendaT", "Detta", "Testata", "Clienti", "Fornitori", "Testa_Car",
                                      "Detta_Car", "Articoli", "ContrattoD", "ContrattoT"}));
    }

    // Every row must end with exactly one error box, no button on, no table open and a server name
    // of at most 15 characters.
    void failuresShowTheErrorAndKeepTheButtonsOff_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("password"); // empty: the stored one
        const QByteArray good("127.0.0.1\nt_menu_abc\nA\n");
        QTest::newRow("server of 20 characters") << QByteArray("127.0.0.1xxxxxxxxxx\nt_menu_abc\nA\n") << "";
        QTest::newRow("nothing listens") << QByteArray("127.0.0.2\nt_menu_abc\nA\n") << "";
        QTest::newRow("unknown database") << QByteArray("127.0.0.1\nnessuno\nA\n") << "";
        QTest::newRow("wrong password") << good << "sbagliata";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("one line") << QByteArray("127.0.0.1") << "";
        // 3 << 20 is 3,145,728 characters on the first line before its newline.
        QTest::newRow("over-long first line")
            << QByteArray("127.0.0.1") + QByteArray(3 << 20, 'x') + "\nt_menu_abc\nA\n" << "";
        // The explicit length 11 keeps the NULs; without it the byte array would end at the first
        // zero byte.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01\n\x80\x81\x00\nA", 11) << "";
        // The client would read the name only up to the NUL and reach 127.0.0.1.
        QTest::newRow("NUL inside the server name") << QByteArray("127.0.0.1\0zz\nt_menu_abc\nA\n", 25) << "";
    }
    void failuresShowTheErrorAndKeepTheButtonsOff() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, password);
        // A non-empty password replaces the stored one before the click; the wrong-password row
        // relies on this with an otherwise good file.
        if (!password.isEmpty())
            program->Diz->xml_conn.setPassword(password);
        writeIni(ini);
        accedi();
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(!anyButtonEnabled());
        // Holds even for the 3 MiB first line.
        QVERIFY(program->Diz->xml_conn.server().size() <= 15);
        for (Dataset* table : program->Diz->tablesInOpeningOrder())
            QVERIFY(!table->isActive());
    }

    // The status line tells which server, database and register are in use; a
    // failed log-in says in plain words what happened, the server's text after it.
    void theStatusLineAndTheLoginErrors_data() {
        // Each row gives the file, the full status text expected after log-in and the start of the
        // expected error box; the register shown is the file's third line.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error"); // the start of the error box, empty for none
        QTest::newRow("connected") << QByteArray("127.0.0.1\nt_menu_abc\nA\n")
                                   << "Server: 127.0.0.1   Database: t_menu_abc   Registro: A   \u2014 Connesso" << "";
        QTest::newRow("nothing listens")
            << QByteArray("127.0.0.2\nt_menu_abc\nB\n")
            << "Server: 127.0.0.2   Database: t_menu_abc   Registro: B   \u2014 Non connesso"
            << "Errore durante l'accesso. Il server 127.0.0.2 non risponde";
        QTest::newRow("unknown database")
            << QByteArray("127.0.0.1\nnessuno\nA\n")
            << "Server: 127.0.0.1   Database: nessuno   Registro: A   \u2014 Non connesso"
            << "Errore durante l'accesso. Sul server 127.0.0.1 non esiste il database \"nessuno\"";
    }
    void theStatusLineAndTheLoginErrors() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, status);
        QFETCH(QString, error);
        auto* line = program->Menu->findChild<QLabel*>("StatusLine");
        QVERIFY(line);
        // Before any log-in the line asks the user to press Accedi.
        QCOMPARE(line->text(), QStringLiteral("Non connesso: premere \"Accedi\""));
        writeIni(ini);
        // While the tables open, the hourglass shows and the line names the server being reached.
        QString during;
        bool busy = false;
        // AziendaT opens first, so this handler runs in the middle of log-in. It captures the
        // status text and whether the wait cursor is set at that moment.
        connect(&program->Diz->AziendaT, &Dataset::opened, this, [&] {
            during = line->text();
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        accedi();
        QCOMPARE(line->text(), status);
        // After log-in, successful or not, no override cursor is left, so each one set during
        // log-in must have been restored.
        QVERIFY(!QApplication::overrideCursor());
        if (error.isEmpty()) {
            QVERIFY(boxes.errors.isEmpty());
            // Checked only on success, since on failure AziendaT may never open and the handler
            // may never run.
            QVERIFY(busy);
            QVERIFY2(during.startsWith("Connessione al server 127.0.0.1 (database t_menu_abc)"), qPrintable(during));
        } else {
            QCOMPARE(boxes.errors.size(), 1);
            QVERIFY2(boxes.errors.first().startsWith(error), qPrintable(boxes.errors.first()));
            // The error text is the plain sentence, then an empty line, then "Dettaglio del
            // server: " followed by the server's own message.
            QVERIFY2(boxes.errors.first().contains("\n\nDettaglio del server: "), qPrintable(boxes.errors.first()));
        }
    }

    void theStatusLineFollowsTheLink_data() {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("state");
        QTest::newRow("opened again") << true << "\u2014 Connesso (collegamento ripristinato alle ";
        QTest::newRow("lost") << false << "\u2014 Non connesso (collegamento perso alle ";
    }
    void theStatusLineFollowsTheLink() {
        QFETCH(bool, up);
        QFETCH(QString, state);
        writeIni("127.0.0.1\nt_menu_abc\nA\n");
        accedi();
        // Emitting linkReopened directly plays a link change without touching the server; up says
        // whether the link came back or was lost.
        Q_EMIT program->Diz->xml_conn.linkReopened(up);
        const QString text = program->Menu->findChild<QLabel*>("StatusLine")->text();
        // The status keeps the server, database and register prefix and swaps only the state; what
        // follows "alle " is not checked.
        QVERIFY2(text.startsWith("Server: 127.0.0.1   Database: t_menu_abc   Registro: A   " + state), qPrintable(text));
    }

    // A second log-in that fails must undo the first: the tables the first one opened are closed
    // and the buttons go off.
    void failedRepeatedLoginLeavesNothingLoggedIn() {
        writeIni("127.0.0.1\nt_menu_abc\nA\n");
        accedi();
        QVERIFY(buttonsEnabled());
        writeIni("127.0.0.2\nt_menu_abc\nA\n");
        accedi();
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(!anyButtonEnabled());
        for (Dataset* table : program->Diz->tablesInOpeningOrder())
            QVERIFY2(!table->isActive(), qPrintable(table->name()));
        // The file gone, "Accedi" does nothing at all.
        QFile::remove(dir.filePath("ip.ini"));
        accedi();
        // Still one box, from the second click; the missing file adds none.
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(!anyButtonEnabled());
    }

    void serverNameKeepsFifteenCharacters() {
        writeIni("127.0.0.1xxxxxxxxxx\nt_menu_abc\nA\n");
        accedi();
        // The nine characters of the address plus the first six x make up the fifteen that are
        // kept.
        QCOMPARE(program->Diz->xml_conn.server(), QStringLiteral("127.0.0.1xxxxxx"));
    }

    // Dropping clienti makes log-in fail at that table. The tables opened before it stay open,
    // those after it are never opened, and the error names the table.
    void missingTableLeavesTheEarlierOnesOpen() {
        testdb::exec(kDb, "drop table clienti");
        writeIni("127.0.0.1\nt_menu_abc\nA\n");
        accedi();
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().contains("clienti"), qPrintable(boxes.errors.first()));
        QVERIFY(!anyButtonEnabled());
        TDiz& diz = *program->Diz;
        QVERIFY(diz.AziendaT.isActive() && diz.Testata.isActive() && diz.Detta.isActive());
        for (Dataset* later : {&diz.Clienti, &diz.Fornitori, &diz.Testa_Car, &diz.Articoli, &diz.ContrattoD})
            QVERIFY(!later->isActive());
        // Mended, the user presses "Accedi" again.
        testdb::createInvoicingDatabase(kDb);
        // AziendaT, Testata and Detta are still open from the failed try, yet this log-in
        // completes and turns every button on.
        accedi();
        QVERIFY(buttonsEnabled());
    }

    // For each button, a zero-delay timer is queued before the click. It can only fire if the
    // click spins a nested event loop, as a modal exec does; it then records the active modal
    // widget and closes it, so the click returns. A window shown without a modal loop leaves shown
    // empty and fails the comparison.
    void buttonsOpenTheirWindowsModally() {
        writeIni("127.0.0.1\nt_menu_abc\nA\n");
        accedi();
        // B3 opens TElenco_Carico and B4 opens TAnag_Fo, so the button numbers do not follow the
        // order of the names in windowsExistWithTheirNames.
        const QList<QPair<const char*, const char*>> pairs{{"B1", "TElenco_Fatt"}, {"B2", "TAnag_Cl"},
                                                           {"B3", "TElenco_Carico"}, {"B4", "TAnag_Fo"},
                                                           {"B5", "TArticoli"}, {"B6", "Tanag_az"}};
        for (const auto& [button, window] : pairs) {
            QString shown;
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                shown = modal ? modal->objectName() : QString();
                if (modal)
                    modal->close();
            });
            QTest::mouseClick(program->Menu->findChild<QPushButton*>(button), Qt::LeftButton);
            QCOMPARE(shown, QString::fromLatin1(window));
        }
    }

    // Line 4 names the exchange service's address, which the sending and loading
    // pages are opened at; without it the local machine's web server.
    void serviceAddress_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("address");
        QTest::newRow("three lines") << QByteArray("127.0.0.1\nt_menu_abc\nA\n") << "http://localhost";
        QTest::newRow("address on line 4") << QByteArray("127.0.0.1\nt_menu_abc\nA\nhttp://localhost:8580\n")
                                           << "http://localhost:8580";
    }
    void serviceAddress() {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        writeIni(content);
        accedi();
        QVERIFY(buttonsEnabled());
        QCOMPARE(program->Diz->serviceAddress, address);
    }
};

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
