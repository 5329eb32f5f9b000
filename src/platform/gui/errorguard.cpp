/*
 * Runs handlers so that an AppError or std::exception ends in one error box and a false result.
 * Reports from errorsink, and errors escaping any event delivery, go to the same box.
 */
#include "platform/gui/errorguard.h"

#include "platform/core/errors.h"
#include "platform/core/errorsink.h"
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <exception>

bool guarded(QWidget* owner, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const AppError& error) {
        dialogs().error(owner, error.message());
    } catch (const std::exception& error) {
        dialogs().error(owner, QString::fromUtf8(error.what()));
    }
    // Reached only after an error was shown. Exceptions of other types are not caught here.
    return false;
}

void installErrorBox() {
    errorsink::setReporter([](const QString& message) { dialogs().error(QApplication::activeWindow(), message); });
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guarded(QApplication::activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    // Stays false when delivery threw and the error was shown.
    return handled;
}
