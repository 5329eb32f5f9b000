#pragma once

#include <QGuiApplication>

// The hourglass for as long as it lives: put one at the start of any work that
// may take more than a moment (log-in, import, writing files, printing).
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
