#pragma once

#include <QString>
#include <QVariant>

// How messages name an invoice, its lines and their fields, the way the user
// sees them on screen.

// "Fattura n. 12 del 13/12/2026"; "Fattura (id 5)" while it has no number yet.
QString invoiceName(const QVariant& number, const QVariant& date, const QVariant& id);

// ", riga 3" by the line's own number (prog); by its place when it has none.
QString lineName(const QVariant& prog, int index);

// The title a line field has in the workbench's line list ("quantita" gives
// "Quantita", "prezzo_tot" "Imp. Totale"); the field name for others.
QString lineFieldCaption(const QString& field);

// `<where>: il campo "Quantita" contiene "uno", che non è un numero.` or, for a
// null or empty value, `<where>: il campo "Quantita" è vuoto, serve un numero.`
QString notANumberMessage(const QString& where, const QString& caption, const QVariant& value);
