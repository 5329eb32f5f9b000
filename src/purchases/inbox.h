#pragma once

#include <QString>

// The inbox of received invoices: the folder "ricevute" inside the company
// folder, where the exchange service's loading page looks a file up by name.
namespace inbox {

QString folder(const QString& companyFolder);

// Copies a chosen file into the inbox unless it is already there. A different
// file of the same name in the inbox is never overwritten. Returns the Italian
// reason when the file could not be placed, empty when it is in the inbox.
QString place(const QString& sourcePath, const QString& companyFolder);

} // namespace inbox
