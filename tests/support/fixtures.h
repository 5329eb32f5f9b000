#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Rows of the invoicing database that make up a complete invoice.
namespace fixtures {

// The company row every file carries, its folder `path`.
void storeCompany(const QString& database, const QString& path = QStringLiteral("/tmp/"));

// An invoice of one 22% line of 100,00 that the exchange system accepts: a business
// customer with recipient code `recipient` (7 characters for private customers,
// 6 for public administrations).
void storeSendableInvoice(const QString& database, int id, const QVariant& fileName,
                          const QVariant& sent,
                          const QString& recipient = QStringLiteral("ABC1234"));

// The columns of a sales document of 2025 in the accounting database: register
// "FV", customer Rossi S.r.l. with a delivery address, VAT bucket 1 at 22 % of
// `taxable` and `vat`, every other bucket, expense and stamp zero.
QVariantMap accountingDocument(int number, double taxable, double vat);

// The columns of a line of 2 pieces at 10, VAT 22 %, of the document `protocol`.
QVariantMap accountingLine(int protocol);

} // namespace fixtures
