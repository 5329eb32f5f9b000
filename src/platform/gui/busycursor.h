#pragma once

#include <QCursor>
#include <QGuiApplication>

// The hourglass for as long as it lives: put one at the start of any work that
// may take more than a moment (log-in, import, writing files, printing).
class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor) {
        QGuiApplication::setOverrideCursor(shape);
    }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
