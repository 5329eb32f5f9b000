#pragma once

#include "xml/invoicedocument.h"
#include "xml/preflight.h"

#include <QString>
#include <QVariantList>
#include <functional>

class QSqlQuery;
class TDiz;

// Write the current Testata row as a FatturaPA file into the company folder and
// store the file's name in nome_file. The file appears under its name only when it
// is complete; on any failure nothing is left under that name, nome_file keeps what
// it held, and the error is thrown. Given `findings`, it also receives what the
// exchange system would refuse in that file, checked on the values it was built from.
void WriteInvoiceXmlFPR12(TDiz& diz, const QString& registerCode,
                          QVector<preflight::Finding>* findings = nullptr);
void WriteInvoiceXmlFPA12(TDiz& diz, const QString& registerCode,
                          QVector<preflight::Finding>* findings = nullptr);

// Writes a document's lines to `path`. The file appears under its name only when
// every byte is on disk; on any failure the earlier file stays where it is and a
// FileError names the path and the reason.
void writeDocumentFile(const QString& path, const QStringList& lines);

// Runs one statement with its bound values and gives its answer, ready to be read.
using StatementRunner = std::function<QSqlQuery&(const QString& sql, const QVariantList& binds)>;

// Refuses a file name another invoice than `id` already bears.
void requireFileNameFree(const StatementRunner& run, const QString& name, int id);

// The plain values of the current Testata row, as the writers read them.
fatturapa::InvoiceData collectInvoice(TDiz& diz, const QString& registerCode);

// What the exchange system would refuse in the file the writer would write now
// for the current Testata row.
QVector<preflight::Finding> checkCurrentInvoice(TDiz& diz, fatturapa::Form form,
                                                const QString& registerCode);
