#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A window's control by its object name; a missing one ends the test run, since
// every later step of the test would only fail more obscurely.
template <typename T = QObject>
T* control(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
