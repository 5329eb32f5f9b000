/*
 * Opens web addresses through a helper program looked up on the PATH, and reports a missing
 * helper, one that cannot start or one that ends with an error in a message box showing the
 * address. urlOpener() returns the replacement set by setUrlOpener when there is one, else a
 * file-level ProcessUrlOpener for xdg-open; setUrlOpener(nullptr) goes back to it. Each helper
 * process deletes itself once it finishes or fails to start.
 */
#include "platform/gui/urlopener.h"

#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {
void report(const QString& address, const QString& reason) {
    dialogs().message(QApplication::activeWindow(), unopenedMessage(address, reason));
}

ProcessUrlOpener desktop;
// Not owned; null means the file-level desktop opener is used.
UrlOpener* current = nullptr;
} // namespace

QString unopenedMessage(const QString& address, const QString& reason) {
    return QStringLiteral("Impossibile aprire la pagina nel browser: %1\nAprirla a mano all'indirizzo:\n%2")
        .arg(reason, address);
}

ProcessUrlOpener::ProcessUrlOpener(QString program) : m_program(std::move(program)) {}

// The helper runs attached, so its exit code tells whether a browser took the
// address; it has no parent, so a helper still running when the program ends
// is left alone rather than killed.
void ProcessUrlOpener::open(const QString& address) {
    const QString program = QStandardPaths::findExecutable(m_program);
    if (program.isEmpty()) {
        report(address, QStringLiteral("manca il programma %1 (pacchetto xdg-utils)").arg(m_program));
        return;
    }
    // The process has no parent, so the finished or errorOccurred handler below deletes it with
    // deleteLater.
    auto* helper = new QProcess;
    helper->setProgram(program);
    helper->setArguments({address});
    // The helper's output is discarded rather than mixed into the program's own.
    helper->setStandardOutputFile(QProcess::nullDevice());
    helper->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(helper, &QProcess::finished, helper, [helper, address](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            report(address, QStringLiteral("nessun browser ha accettato l'indirizzo (%1: codice %2)")
                                .arg(helper->program())
                                .arg(code));
        helper->deleteLater();
    });
    // Only FailedToStart is handled here: Qt emits no finished signal in that case, while a crash
    // or other error is followed by finished, which reports it and deletes the helper.
    QObject::connect(helper, &QProcess::errorOccurred, helper, [helper, address](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        report(address, QStringLiteral("%1 non si avvia").arg(helper->program()));
        helper->deleteLater();
    });
    helper->start();
}

UrlOpener& urlOpener() {
    return current ? *current : desktop;
}

void setUrlOpener(UrlOpener* replacement) {
    current = replacement;
}
