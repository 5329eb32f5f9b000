#include "xml/preflight.h"

#include <QStringList>

namespace preflight {
QVector<Finding> checkDocument(const fatturapa::ReadDocument&, const QDate&) { return {}; }
QVector<Finding> checkInvoice(fatturapa::Form, const fatturapa::InvoiceData&, const QDate&) { return {}; }
QString describe(const QVector<Finding>& findings) {
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append(finding.message);
    return lines.join(QLatin1Char('\n'));
}
} // namespace preflight
