#pragma once

#include <QString>
#include <QStringList>

class TDiz;

// Turns the year's sales documents of the accounting database into e-invoices:
// for each document dated up to the cut-off and not imported before, a header,
// its lines (for a deferred invoice, those of the delivery notes it billed, each
// introduced by a reference line), the rebuilt VAT summary and the FPR12 file.
//
// registerCode is the register of the running program ("A" the main one);
// cutOffText is the workbench's dd/mm/yy date box, read for every document.
//
// Each document is stored in one transaction with its file: a document that fails
// leaves nothing behind, is named with its reason in the outcome, and the run
// goes on with the next one; the next run tries it again. A document whose number
// would not fit the e-invoice's num_doc is left out and named. When the invoicing
// server cannot be reached again (stopped, restarted), the run stops there and
// says so; the next run, the server back, goes on with the program as it is.

struct ImportOutcome {
    int imported = 0;       // documents stored with their file
    int alreadyPresent = 0; // skipped: a header of the same number and type exists
    QStringList failed;     // "FV 16: reason", nothing of them stored
    QStringList tooLong;    // numbers that would not fit num_doc
    QStringList refused;    // "Fattura n. 12/A:\n<findings>": written, but SDI would refuse them
    bool cancelled = false; // stopped by the user between two documents
    QString stoppedBy;      // why the run stopped early (the server could not be reached), empty otherwise
};

// Told of the progress between documents; answering false stops the run there
// (what is done stays done).
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual bool advance(int done, int total) = 0;
};

ImportOutcome ImportAccountingInvoices(TDiz& diz, const QString& registerCode, const QString& cutOffText,
                                       ImportProgress* progress = nullptr);

// The closing summary shown to the user.
QString describeImport(const ImportOutcome& outcome);
