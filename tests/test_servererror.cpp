// What the user reads when the database server fails: the server named, what
// happened in plain words, the server's own text as detail.
#include "platform/core/servererror.h"

#include <QtTest>

class TestServerError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A non-empty action makes the message open with "Errore durante" plus that action, as in the
    // rows "nothing listens" and "gone away"; the other rows pass an empty action and have no such
    // opening.
    void plainWords_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing listens")
            << "2003"
            << "Can't connect to server on '10.0.0.9' (115)"
            << "l'accesso"
            << "Errore durante l'accesso. Il server 10.0.0.9 non risponde: controllare che sia "
               "acceso, "
               "raggiungibile in rete e che il database server (porta 3306) sia avviato.\n\n"
               "Dettaglio del server: Can't connect to server on '10.0.0.9' (115)";
        QTest::newRow("not a database server")
            << "2013"
            << "Lost connection to server at 'handshake: reading initial communication packet'"
            << ""
            << "Il server 10.0.0.9 ha chiuso la connessione durante l'accesso: all'indirizzo "
               "indicato non risponde "
               "un database server, oppure è sovraccarico.\n\n"
               "Dettaglio del server: Lost connection to server at 'handshake: reading initial "
               "communication packet'";
        // This row's message tells the user to repeat the operation and, if that fails, to press
        // "Accedi".
        QTest::newRow("gone away") << "2006"
                                   << "MySQL server has gone away"
                                   << "l'operazione su Testata"
                                   << "Errore durante l'operazione su Testata. La connessione con "
                                      "il server 10.0.0.9 si è interrotta. "
                                      "Ripetere l'operazione; se l'errore resta, premere "
                                      "\"Accedi\" nel menu principale.\n\n"
                                      "Dettaglio del server: MySQL server has gone away";
        // The quoted name "xml_q" matches the database argument.
        QTest::newRow("unknown database") << "1049"
                                          << "Unknown database 'xml_q'"
                                          << ""
                                          << "Sul server 10.0.0.9 non esiste il database "
                                             "\"xml_q\": controllare la seconda riga di ip.ini.\n\n"
                                             "Dettaglio del server: Unknown database 'xml_q'";
        // With empty server text, the message ends after the first sentence, with no "Dettaglio
        // del server" paragraph.
        QTest::newRow("refused user")
            << "1045"
            << ""
            << ""
            << "Il server 10.0.0.9 ha rifiutato l'accesso al programma (utente o "
               "password non accettati).";
        // A code outside the cases above falls back to a general sentence, with the server's text
        // kept as detail.
        QTest::newRow("anything else")
            << "1064"
            << "You have an error in your SQL syntax"
            << ""
            << "Il server 10.0.0.9 ha segnalato un errore.\n\n"
               "Dettaglio del server: You have an error in your SQL syntax";
    }
    void plainWords() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QCOMPARE(describeServerError(code, text, QStringLiteral("10.0.0.9"),
                                     QStringLiteral("xml_q"), action),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestServerError)
#include "test_servererror.moc"
