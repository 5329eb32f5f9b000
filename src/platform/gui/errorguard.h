#pragma once

#include <QApplication>
#include <functional>

class QWidget;

// Runs a handler; an error it lets through is shown in one error box and the
// operation stops there. Returns false when the handler failed.
bool guarded(QWidget* owner, const std::function<void()>& handler);

// A slot that runs one of a window's handlers under the guard.
template <typename Window>
auto guardedHandler(Window* window, void (Window::*handler)()) {
    return [window, handler] { guarded(window, [&] { (window->*handler)(); }); };
}

// Sends errors raised outside any handler (automatic re-reads) to the error box.
void installErrorBox();

// The application object of the program: the last net under every handler. An
// error that a handler let through into the event loop is shown in the error box
// instead of ending the program.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
