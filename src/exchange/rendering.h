#pragma once

#include "xml/fatturapareader.h"

#include <QString>

// A FatturaPA file shown readably in a page: transmission, parties, each body's
// document data, lines, VAT summary and payment. Every value is escaped.
namespace rendering {

QString document(const fatturapa::ReadDocument& document);

// "TD01 Fattura", "MP05 Bonifico": the code and its meaning when known.
QString describeCode(const QString& code);

} // namespace rendering
