/*
 * Sends issued invoices by opening the exchange service's sending page in the browser. sendCurrent
 * handles the selected row of diz.Testata, and sendUnsent handles every row with inviata=0. Each
 * invoice goes through checkCurrentInvoice first, and any finding keeps it from being sent.
 * sendUnsent points the shared header dataset at its own query and puts back "select * from
 * testata" afterwards, also when an exception escapes.
 */
#include "invoices/gui/dispatch.h"

#include "data/diz.h"
#include "invoices/rules/invoicenames.h"
#include "platform/core/errors.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/urlopener.h"
#include "xml/invoicewriter.h"

#include <QStringList>

namespace {
// The PA page is used for public administration invoices. The service reads the name up to the
// last "&n_invio=", so a raw "&" in the name survives.
const QString kPrivatePage = QStringLiteral("/Fatt_Ven/mail_sdi.php?nome_file=");
const QString kPublicPage = QStringLiteral("/Fatt_Ven/mail_sdi_pa.php?nome_file=");

// The file name goes into the address as stored, with no encoding. An invoice
// whose file was never written has no name to hand over.
QString address(const QString& page, const Dataset& header) {
    const QString name = header.text(QStringLiteral("nome_file"));
    if (name.isEmpty())
        throw AppError(QStringLiteral("La fattura %1 non ha ancora il file XML: crearlo prima dell'invio.")
                           .arg(header.text(QStringLiteral("id_invio"))));
    // For example, nome_file "IT01_abc.xml" with id_invio 12 gives
    // "...?nome_file=IT01_abc.xml&n_invio=12".
    return page + name + QStringLiteral("&n_invio=") + QString::number(header.value(QStringLiteral("id_invio")).toLongLong());
}

// "Fattura n. 12" or, without a number, its id.
QString invoiceName(const Dataset& header) {
    return ::invoiceName(header.value(QStringLiteral("num_doc")), QVariant(),
                         header.value(QStringLiteral("id_invio")));
}

void showEveryHeader(Dataset& header) {
    header.close();
    header.setSql(QStringLiteral("select * from testata"));
    header.open();
}
} // namespace

void dispatch::sendCurrent(TDiz& diz, QWidget* owner, bool publicAdministration,
                           const QString& registerCode) {
    Dataset& header = diz.Testata;
    if (header.isEmpty())
        throw AppError(QStringLiteral("Nessuna fattura selezionata"));
    // An invoice already marked sent only gets a message; it is neither checked nor opened again.
    if (header.value(QStringLiteral("inviata")).toBool()) {
        dialogs().message(owner, QStringLiteral("Fattura gia inviata"));
        return;
    }
    // The form follows the page: FPA12 for public administration, FPR12 otherwise.
    const auto findings = checkCurrentInvoice(
        diz, publicAdministration ? fatturapa::Form::FPA12 : fatturapa::Form::FPR12, registerCode);
    if (!findings.isEmpty()) {
        dialogs().message(owner,
                          QStringLiteral("%1 non viene inviata: lo SDI la scarterebbe.\n\n%2")
                              .arg(invoiceName(header), preflight::describe(findings)));
        return;
    }
    if (!dialogs().confirm(owner, QStringLiteral("Confermi invio a SDI ?")))
        return;
    urlOpener().open(diz.serviceAddress + address(publicAdministration ? kPublicPage : kPrivatePage, header));
}

void dispatch::sendUnsent(TDiz& diz, QWidget* owner, const QString& registerCode) {
    // Confirmation comes before any check, so refused invoices are listed only after the batch has
    // run.
    if (!dialogs().confirm(owner, QStringLiteral("Confermi invio Fatture al SDI: ?")))
        return;
    Dataset& header = diz.Testata;
    header.close();
    header.setSql(QStringLiteral("select * from testata where inviata=0"));
    QStringList refused;
    try {
        header.open();
        for (header.first(); !header.eof(); header.next()) {
            // The batch always checks as FPR12 and opens the private page, so public
            // administration invoices are not routed to the PA page here.
            const auto findings = checkCurrentInvoice(diz, fatturapa::Form::FPR12, registerCode);
            if (!findings.isEmpty()) {
                refused << QStringLiteral("%1:\n%2").arg(invoiceName(header),
                                                         preflight::describe(findings));
                continue;
            }
            // Opens one browser page per invoice. A missing file name throws from address and ends
            // the batch, and earlier invoices have already been opened.
            urlOpener().open(diz.serviceAddress + address(kPrivatePage, header));
        }
    } catch (...) {
        // The full list comes back whatever stopped the batch.
        showEveryHeader(header);
        // The header is restored first, then the same exception is thrown on to the caller.
        throw;
    }
    showEveryHeader(header);
    if (!refused.isEmpty())
        dialogs().message(owner, QStringLiteral("Non inviate perché lo SDI le scarterebbe:\n\n%1")
                                     .arg(refused.join(QStringLiteral("\n\n"))));
}
