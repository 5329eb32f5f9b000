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
// An error ends the run where it happens: the documents finished before stay, and
// what was posted of the document in progress stays too (the next run skips it as
// already imported). A document whose number would not fit the e-invoice's
// num_doc is left out, and the run ends naming it.
//
// Returns the invoices whose file the exchange system would refuse, each with its
// findings ("Fattura n. 12/A:\nRiga 3: ..."); their files are written all the same.
QStringList ImportAccountingInvoices(TDiz& diz, const QString& registerCode,
                                     const QString& cutOffText);
