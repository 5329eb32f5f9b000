// The local exchange service, started in the folder of the ip.ini it serves.
//   scambio [--ini FILE] [--stop-with PID]
// --stop-with ends the service when that process ends (scripts/run.sh passes
// the program's own).
#include "app/settingsfile.h"
#include "exchange/service.h"
#include "platform/core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <csignal>

namespace {
// Gone, or ended and not yet collected by its parent (a zombie).
bool ended(qint64 pid) {
    // Signal 0 sends nothing and only tests whether the process exists. A failure with ESRCH means
    // it is gone. Any other error, such as no permission, counts as still running.
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    // A zombie still answers kill(0), so its state is read from /proc. If the stat file cannot be
    // opened, the process counts as still running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The last ')' is searched because the command name in parentheses may itself contain one. The
    // state letter sits two characters later, past the space: in "12 (a)b) Z 1", mid(close + 2, 1)
    // gives "Z".
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString iniPath = QStringLiteral("ip.ini");
    qint64 watched = 0;
    const QStringList args = app.arguments();
    // Each option needs a following value. An unknown argument, or an option given last with no
    // value, prints the usage and exits with 64.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--ini") && i + 1 < args.size())
            iniPath = args.at(++i);
        else if (args.at(i) == QLatin1String("--stop-with") && i + 1 < args.size())
            watched = args.at(++i).toLongLong();
        else {
            err << "uso: scambio [--ini FILE] [--stop-with PID]\n";
            return 64;
        }
    }

    std::optional<ConnectionSettings> settings;
    try {
        settings = readConnectionSettings(iniPath);
    } catch (const AppError& error) {
        err << error.message() << '\n';
        return 1;
    }
    // An empty result is reported as ip.ini missing from the current folder. Errors while reading
    // it arrive as AppError above. Both cases exit with 1.
    if (!settings) {
        err << "Manca " << QDir::current().absoluteFilePath(iniPath)
            << ": il servizio legge server, database e indirizzo da ip.ini della cartella corrente\n";
        return 1;
    }

    exchange::ExchangeService service(exchange::ServiceSettings::from(*settings));
    const QUrl address(settings->serviceAddress);
    // Only http addresses are accepted. A bad address and a failed listen both exit with 2, which
    // keeps them apart from settings errors.
    if (!address.isValid() || address.scheme() != QLatin1String("http")) {
        err << "Indirizzo del servizio non valido sulla riga 4 di ip.ini: " << settings->serviceAddress << '\n';
        return 2;
    }
    if (!service.listen(address)) {
        err << "Impossibile ascoltare su " << settings->serviceAddress
            << ": porta occupata o riservata (sotto la 1024 serve root). Indicare un altro indirizzo sulla riga 4 di "
               "ip.ini, per esempio http://localhost:8580\n";
        return 2;
    }
    out << "Servizio di scambio in ascolto su " << settings->serviceAddress << " (database "
        << service.pages().settings().database << " su " << service.pages().settings().server << ")\n";
    out.flush();

    QTimer watch;
    // A PID that is zero, negative or not a number, since toLongLong then yields 0, starts no
    // watch. The service then runs until it is stopped from outside.
    if (watched > 0) {
        QObject::connect(&watch, &QTimer::timeout, &app, [watched] {
            if (ended(watched))
                QCoreApplication::quit();
        });
        // The watched process is checked once a second, so the service quits at most about a
        // second after it ends.
        watch.start(1000);
    }
    return app.exec();
}
