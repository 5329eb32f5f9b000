#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Record;
class TDiz;

// The header fields a rebuilt VAT summary stores, read from the header row and its
// lines in order: the summary cleared, the rates placed (and the nature of a
// zero-rate bucket still without one) and, when every line could be read, the
// amounts, the discount and the document total. A later write of a field wins.
// When a line cannot be read, stopLine is its index and error names the invoice,
// the line, the field and its value.
struct SummaryWrites {
    QVector<QPair<QString, QVariant>> fields;
    int stopLine = -1;
    QString error;
};
SummaryWrites summaryWrites(const Record& header, const QVector<Record>& lines);
// The line fields the summary reads.
const QStringList& summaryLineFields();

// Rebuilds the VAT summary, discount amount and document total of the current
// Testata row from the lines Detta shows for it, and saves the header. Detta is
// left past its last line. Throws on a line that cannot be read (the cleared
// summary and the rates placed so far are saved, Detta stays on that line) and
// on a failed save.
void ComputeDocumentTotals(TDiz& diz);
