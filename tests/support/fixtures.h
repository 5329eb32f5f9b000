#pragma once

#include <QString>
#include <QVariant>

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

} // namespace fixtures
