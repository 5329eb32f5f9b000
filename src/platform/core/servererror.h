#pragma once

#include <QString>

class QSqlError;

// What a database server's error means, in plain Italian words that name the
// server (and the database where it matters), followed by the server's own text
// as detail: "Il server 10.0.0.5 non risponde ...\n\nDettaglio: Can't connect ...".
// `action` says what the program was doing ("accesso", "lettura di Testata"),
// or is empty.
QString describeServerError(const QSqlError& error, const QString& server, const QString& database,
                            const QString& action = QString());

// The same from a client error code and text (the code as the client gives it, "2003").
QString describeServerError(const QString& code, const QString& text, const QString& server,
                            const QString& database, const QString& action = QString());
