#pragma once

#include "exchange/receivedinvoice.h"

#include <QSqlDatabase>
#include <QVector>

// Stores a received file's rows in one transaction: all its test_car headers,
// their dett_car lines and a supplier new to fornitori, or nothing at all.
// Loads of the same name are serialised across every service on the server.
namespace purchasestore {

struct Stored {
    bool alreadyLoaded = false; // a test_car row already has this nome_file: nothing stored
    QVector<int> prots;         // the new headers' keys, in body order
    bool supplierAdded = false;
};

// Throws DatabaseError with the server's message; the transaction is then
// rolled back.
Stored store(QSqlDatabase db, const received::Mapping& mapping, const QString& fileName);

// True when a header already carries this file name (exact, case-sensitive).
bool isLoaded(QSqlDatabase db, const QString& fileName);

// The text columns' lengths of test_car, dett_car and fornitori as the server
// declares them; the built-in ones where it cannot tell.
received::ColumnLengths liveColumnLengths(QSqlDatabase db);

} // namespace purchasestore
