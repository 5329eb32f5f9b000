#include "invoices/import/importinvoices.h"

#include "data/diz.h"
#include "invoices/import/importmapping.h"
#include "invoices/rules/computetotals.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"
#include "xml/invoicewriter.h"

#include <QRegularExpression>

using namespace accountingimport;

namespace {

// The accounting database as the statements name it: its name as it stands when
// it is a plain identifier ("quova24"), quoted otherwise.
QString qualifier(const Connection& connection) {
    const QString name = connection.database();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (plain.match(name).hasMatch())
        return name;
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) +
           QLatin1Char('`');
}

void apply(Dataset& dataset, const FieldWrites& writes) {
    for (const auto& [field, value] : writes)
        dataset.setValue(field, value);
}

void appendRow(Dataset& dataset, const FieldWrites& writes) {
    dataset.append();
    apply(dataset, writes);
    dataset.post();
}

QDate cutOffDate(const QString& text) {
    const QDate date = amount::readShortDate(text);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("Importa Fatture: la data limite \"%1\" (accanto al pulsante) non "
                                             "è una data valida gg/mm/aa; nessuna fattura importata.")
                                  .arg(text));
    return date;
}

void importLines(TDiz& diz, const Record& source, const QVariant& idInvio,
                 const TargetBucket& firstBucket) {
    Dataset& lines = diz.Dett_Fatt;
    const QVariant nature = natureOf(source);
    int prog = 1;
    auto writeSourceLines = [&] {
        for (lines.first(); !lines.eof(); lines.next())
            appendRow(diz.Detta, sourceLineWrites(idInvio, prog++, lines.currentRecord(), nature));
    };

    if (source.text(QStringLiteral("reg_doc")) != QLatin1String("FD")) {
        lines.setMaster(&diz.Test_FattS, {QStringLiteral("protocollo")},
                        {QStringLiteral("prot_testa")});
        lines.close();
        lines.open();
        writeSourceLines();
        return;
    }

    // A deferred invoice bills delivery notes: each note's reference, then its lines.
    lines.setMaster(&diz.BolleS, {QStringLiteral("protocollo")}, {QStringLiteral("prot_testa")});
    lines.close();
    lines.open();
    Dataset& notes = diz.BolleT;
    notes.close();
    notes.setSql(QStringLiteral("SELECT * from %1.testata where anno>=2024 and prot_f_diff=?")
                     .arg(qualifier(diz.Dati)),
                 {sourceInteger(source.value(QStringLiteral("protocollo")))});
    notes.open();
    for (notes.first(); !notes.eof(); notes.next()) {
        appendRow(diz.Detta,
                  referenceLineWrites(idInvio, prog++, notes.currentRecord(), firstBucket));
        writeSourceLines();
    }
}

// One source document: header, lines, summary and file. Every value is converted
// before its row is appended, so a bad source value never leaves a half-filled row.
// Returns what the exchange system would refuse in the file, empty when nothing.
QString importDocument(TDiz& diz, const QString& registerCode, const Record& source,
                       const DocumentNumber& number) {
    const TargetBuckets buckets = targetBuckets(source);
    appendRow(diz.Testata, headerWrites(source, number, buckets));
    const QVariant idInvio = diz.Testata.value(QStringLiteral("id_invio"));
    importLines(diz, source, idInvio, buckets[0]);

    diz.Testata.refresh();
    ComputeDocumentTotals(diz);
    const auto findings = checkCurrentInvoice(diz, fatturapa::Form::FPR12, registerCode);
    WriteInvoiceXmlFPR12(diz, registerCode);
    if (findings.isEmpty())
        return {};
    return QStringLiteral("Fattura n. %1:\n%2").arg(number.number, preflight::describe(findings));
}

} // namespace

QStringList ImportAccountingInvoices(TDiz& diz, const QString& registerCode,
                                     const QString& cutOffText) {
    Dataset& documents = diz.Test_Fatt;
    documents.close();
    documents.setSql(
        QStringLiteral(
            "SELECT * from %1.testata where anno=2025 and (reg_doc=\"FV\" or reg_doc=\"NC\" or "
            "reg_doc=\"NI\" or reg_doc=\"FD\" or reg_doc=\"FI\") order by protocollo")
            .arg(qualifier(diz.Dati)));
    documents.open();
    documents.first();
    diz.Dett_Fatt.open();

    QStringList tooLong;
    QStringList refused;
    for (; !documents.eof(); documents.next()) {
        const Record source = documents.currentRecord();
        const QDate cutOff = cutOffDate(cutOffText);
        if (sourceDate(source.value(QStringLiteral("data"))) > cutOff)
            continue;
        // The server's comparison of the register ignores case; ours does not.
        const std::optional<DocumentNumber> number = documentNumber(
            source.text(QStringLiteral("reg_doc")),
            QString::number(sourceInteger(source.value(QStringLiteral("num_doc")))), registerCode);
        if (!number)
            continue;
        // Stored cut, such a number would never be recognised again and the
        // document would come back at every run: it is left out and named at the end.
        if (number->number.size() > kNumberLength) {
            tooLong << number->number;
            continue;
        }
        if (diz.Testata.locate({QStringLiteral("num_doc"), QStringLiteral("tipo_doc")},
                               {number->number, number->type}))
            continue;
        try {
            const QString findings = importDocument(diz, registerCode, source, *number);
            if (!findings.isEmpty())
                refused << findings;
        } catch (...) {
            // What was posted stays; a row left half-filled by a failed save must not
            // be saved later by whatever moves the cursor next.
            try {
                diz.Detta.cancel();
                diz.Testata.cancel();
            } catch (...) {
            }
            throw;
        }
    }
    if (!tooLong.isEmpty())
        throw AppError(QStringLiteral("Documenti non importati, numero oltre %1 caratteri: %2")
                           .arg(kNumberLength)
                           .arg(tooLong.join(QStringLiteral(", "))));
    return refused;
}
