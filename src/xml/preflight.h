#pragma once

#include "xml/fatturapareader.h"
#include "xml/invoicedocument.h"

#include <QDate>
#include <QString>
#include <QVector>

// The checks the exchange system (SDI) makes after the schema, made here before a
// file is written or handed over, so that a refusal is seen at once and not days
// later. Each finding names the SDI error code it stands for.
namespace preflight {

struct Finding {
    QString code;    // SDI error code ("00400"); empty for a value no file can carry
    int body = 1;    // FatturaElettronicaBody, from 1
    int line = 0;    // NumeroLinea, 0 when the finding is not about a line
    QString field;   // element or stored field it is about
    QString message; // Italian, ready to show: "Riga 3: aliquota 0 senza Natura (SDI: 00400)"
};

// The SDI rules over the values of a file as written.
QVector<Finding> checkDocument(const fatturapa::ReadDocument& document,
                               const QDate& today = QDate::currentDate());

// An invoice about to be written in `form`: the stored values no file can carry,
// then the document the writer would build, read back and checked as SDI would.
QVector<Finding> checkInvoice(fatturapa::Form form, const fatturapa::InvoiceData& data,
                              const QDate& today = QDate::currentDate());

// The findings, one per line, for a message box.
QString describe(const QVector<Finding>& findings);

} // namespace preflight
