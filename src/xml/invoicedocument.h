#pragma once

#include "platform/core/record.h"
#include "xml/fatturapareader.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The FatturaPA document of one issued invoice, built from plain values.
namespace fatturapa {

enum class Form { FPR12, FPA12 };

// One reference group (a test_dati row) with the dati_acquisto rows of its kind.
struct ReferenceGroup {
    Record group;
    QVector<Record> rows;
};

struct InvoiceData {
    Record company;                    // the azienda row
    Record header;                     // the testata row, pending changes included
    QVector<Record> lines;             // dettaglio rows, in dataset order
    QVector<ReferenceGroup> references; // test_dati rows in dataset order
    QString registerCode;              // the workbench caption; "A" is the main register
};

// The transmission progressive: "0" or "P"/"A" prefix and at least four digits.
QString progressive(Form form, int idInvio, const QString& registerCode);

// "IT" + company p_iva + "_" + progressive + ".xml".
QString fileName(Form form, const Record& company, int idInvio, const QString& registerCode);

// A stored value that no FatturaPA file can carry, named for the user.
struct UnwritableValue {
    int line = 0;  // 1-based line of the invoice, 0 for the header and the rest
    QString field; // the stored field
    QString message;
};

// Text with characters XML cannot hold, and an instalment count nobody types.
QVector<UnwritableValue> unwritableValues(const InvoiceData& data);

// The values of the file the exchange system checks (transmission, parties'
// identifiers, general data, lines, summaries), as buildDocument would write them;
// texts unescaped. Throws as buildDocument does on a value it cannot convert.
ReadDocument writtenValues(Form form, const InvoiceData& data);

// Every line of the file, in order, without line ends. Throws ConversionError at
// the first value that cannot be converted, naming the invoice, line, field and
// value; AppError for an unwritable value. Nothing is half-built.
QStringList buildDocument(Form form, const InvoiceData& data);

} // namespace fatturapa
