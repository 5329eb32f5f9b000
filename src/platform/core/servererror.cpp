/*
 * Turns a failed statement into an Italian message that names the server, optionally opens with
 * what the program was doing, and ends with the server's own text as detail. The QSqlError
 * overload picks the detail text and passes the native code to the string overload. There a switch
 * on the code chooses the wording, and codes it does not list get the generic sentence.
 */
#include "platform/core/servererror.h"

#include <QSqlError>

QString describeServerError(const QSqlError& error, const QString& server, const QString& database,
                            const QString& action) {
    // The server's own text is preferred; when it is empty, the driver's text still gives the user
    // some detail.
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return describeServerError(error.nativeErrorCode(), detail, server, database, action);
}

QString describeServerError(const QString& code, const QString& text, const QString& server,
                            const QString& database, const QString& action) {
    // An empty server name is a local connection, shown as "locale" in every message.
    const QString host = server.isEmpty() ? QStringLiteral("locale") : server;
    QString plain;
    // A code that is not a number gives 0 from toInt, so it falls to the generic message.
    switch (code.toInt()) {
    case 2002: // no local socket
    case 2003: // nothing listens, or the address is unreachable
        plain = QStringLiteral(
                    "Il server %1 non risponde: controllare che sia acceso, raggiungibile in rete "
                    "e che il database server (porta 3306) sia avviato.")
                    .arg(host);
        break;
    case 2005:
        plain = QStringLiteral(
                    "Il server %1 non è conosciuto in rete: controllare il nome nella prima riga "
                    "di ip.ini.")
                    .arg(host);
        break;
    case 2006:
    case 2013:
        // These two codes get two wordings: a detail that mentions "handshake" or "initial
        // communication" means the connection closed during log-in, and any other means it broke
        // later.
        plain = text.contains(QLatin1String("handshake"), Qt::CaseInsensitive) ||
                        text.contains(QLatin1String("initial communication"), Qt::CaseInsensitive)
                    ? QStringLiteral(
                          "Il server %1 ha chiuso la connessione durante l'accesso: all'indirizzo "
                          "indicato non risponde un database server, oppure è sovraccarico.")
                          .arg(host)
                    : QStringLiteral(
                          "La connessione con il server %1 si è interrotta. Ripetere l'operazione; "
                          "se l'errore resta, premere \"Accedi\" nel menu principale.")
                          .arg(host);
        break;
    case 1044:
    case 1045:
        plain = QStringLiteral(
                    "Il server %1 ha rifiutato l'accesso al programma (utente o password non "
                    "accettati).")
                    .arg(host);
        break;
    case 1049:
        plain = QStringLiteral("Sul server %1 non esiste il database \"%2\": controllare la "
                               "seconda riga di ip.ini.")
                    .arg(host, database);
        break;
    case 1146:
        plain = QStringLiteral("Nel database \"%1\" del server %2 manca una tabella del programma.")
                    .arg(database, host);
        break;
    case 1406:
        plain =
            QStringLiteral("Il server %1 ha rifiutato un testo più lungo del suo campo.").arg(host);
        break;
    case 1205:
    case 1213:
        plain = QStringLiteral(
                    "Il server %1 non ha potuto salvare: la riga è in uso da un'altra postazione. "
                    "Riprovare tra poco.")
                    .arg(host);
        break;
    default:
        plain = QStringLiteral("Il server %1 ha segnalato un errore.").arg(host);
        break;
    }
    // Example: action "accesso" with code 1049 gives "Errore durante accesso. Sul server ... non
    // esiste il database ...". Detail text made only of blanks adds nothing.
    QString message =
        action.isEmpty() ? plain : QStringLiteral("Errore durante %1. %2").arg(action, plain);
    if (!text.trimmed().isEmpty())
        message += QStringLiteral("\n\nDettaglio del server: ") + text.trimmed();
    return message;
}
