#pragma once

#include "xml/fatturapareader.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A received FatturaPA file turned into the rows the purchase tables keep: one
// test_car header per FatturaElettronicaBody with its dett_car lines, and the
// supplier for the fornitori registry. Plain values, no database.
namespace received {

// Column names and values in insertion order.
struct Row {
    QStringList columns;
    QVariantList values;

    void set(const QString& column, const QVariant& value);
    QVariant value(const QString& column) const; // invalid when the row has no such column
    QString text(const QString& column) const { return value(column).toString(); }
};

// A value longer than its column, stored cut.
struct Cut {
    int body = 0; // FatturaElettronicaBody from 1; 0 for the supplier registry
    int line = 0; // NumeroLinea; 0 for a header value
    QString table;
    QString column;
    int length = 0;   // the column's length in characters
    QString original; // the whole value of the file
    QString describe() const; // Italian, for the page
};

struct PurchaseInvoice {
    Row header;         // test_car without prot
    QVector<Row> lines; // dett_car without prot_car
};

struct Mapping {
    QVector<PurchaseInvoice> invoices;
    Row supplier;      // fornitori without id
    QVector<Cut> cuts;
    QStringList notes; // what the file carries and the tables cannot keep
};

// Lengths of text columns by "table.column". The built-in ones are those of
// db/xml_quova.sql; the service reads the live ones from the server, so a
// widened column is used at once.
using ColumnLengths = QHash<QString, int>;
ColumnLengths defaultColumnLengths();

Mapping map(const fatturapa::ReadDocument& document, const QString& fileName,
            const ColumnLengths& lengths = defaultColumnLengths());

// An XML decimal ("1234.50", "-3.10000000") in the program's amount text:
// comma decimal, no grouping, at least two decimals, the file's further
// significant decimals kept ("1234,50", "-3,10"). Text that is not a decimal
// number comes back unchanged.
QString amountText(const QString& xmlNumber);
// A rate or percentage in the general form: "22.00" -> "22", "5.50" -> "5,5".
QString rateText(const QString& xmlNumber);
// "2017-01-18" -> "18/01/2017"; other text unchanged.
QString dateText(const QString& xmlDate);
// Sum of XML decimals, exact, in the XML form with two decimals at least;
// empty when one is not a number.
QString sumDecimals(const QStringList& xmlNumbers);
// The first `length` characters (code points, as the server counts them).
QString cutToLength(const QString& text, int length);

} // namespace received
