#pragma once

#include <QString>
#include <QStringList>

// The service's pages: plain HTML in Italian. Every value that comes from a
// file, a query or the database goes through escape() before it is written.
namespace html {

QString escape(const QString& text);

// A whole page: title, heading and the body's markup (already escaped).
QString page(const QString& title, const QString& body);

// A table with a header row; every cell is escaped here.
QString table(const QStringList& headers, const QVector<QStringList>& rows, const QString& cssClass = {});

// A definition list of label/value pairs, both escaped; empty values are left out.
QString fields(const QVector<QPair<QString, QString>>& pairs);

// A list of items, each escaped.
QString list(const QStringList& items, const QString& cssClass = {});

} // namespace html
