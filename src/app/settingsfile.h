#pragma once

#include <QString>
#include <optional>

// The connection settings file: server, invoicing database and register code on
// its first three lines; a missing line reads as the empty text. Two optional
// lines serve the local exchange service: line 4 its address, which the program
// opens and the service listens on (empty: the default address), line 5 the
// drop folder that sent files go to (empty: "inviate" in the company folder).
struct ConnectionSettings {
    QString server;         // cut to 15 characters
    QString database;       // cut to 10 characters
    QString registerCode;   // unchanged
    QString serviceAddress; // trimmed, never empty: the default when not given
    QString dropFolder;     // trimmed
};

// The exchange service's address when line 4 names none: the web server of the
// local machine on the default port.
inline const QString kDefaultServiceAddress = QStringLiteral("http://localhost");

// Reads the file; no value when it does not exist. Throws FileError when it
// exists but cannot be read.
std::optional<ConnectionSettings> readConnectionSettings(const QString& path);
