#include "invoices/import/importinvoices.h"

#include "data/diz.h"
#include "invoices/import/importmapping.h"
#include "invoices/rules/computetotals.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"
#include "xml/invoicewriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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

    ComputeDocumentTotals(diz);
    QVector<preflight::Finding> findings;
    WriteInvoiceXmlFPR12(diz, registerCode, &findings);
    if (findings.isEmpty())
        return {};
    return QStringLiteral("Fattura n. %1:\n%2").arg(number.number, preflight::describe(findings));
}

// Whether a header of exactly this number and type exists: the server narrows the
// candidates through its index, the exact, case-sensitive test is ours.
bool alreadyImported(TDiz& diz, const DocumentNumber& number) {
    QSqlQuery query = runStatement(diz.xml_conn.qtDatabase(),
                                   QStringLiteral("SELECT num_doc, tipo_doc FROM testata WHERE num_doc = ? AND tipo_doc = ?"),
                                   {number.number, number.type});
    while (query.next())
        if (query.value(0).toString() == number.number && query.value(1).toString() == number.type)
            return true;
    return false;
}

// A document that failed leaves nothing: the transaction is rolled back, the rows
// the datasets still hold for it are dropped, and the file it may have written is
// removed. With the link lost, the server has taken the transaction back itself
// and the list is read again once it answers.
void undoDocument(TDiz& diz, QSqlDatabase& db, const QString& writtenFile) {
    try {
        diz.Detta.cancel();
        diz.Testata.cancel();
    } catch (...) {
    }
    if (db.isOpen())
        db.rollback();
    if (!writtenFile.isEmpty())
        QFile::remove(writtenFile);
    try {
        if (diz.xml_conn.isConnected())
            diz.Testata.refresh();
    } catch (const AppError&) {
    }
}

QString serverUnreachable(const TDiz& diz) {
    return QStringLiteral("Il server %1 non risponde: importazione fermata. Le fatture rimanenti verranno "
                          "importate ripetendo l'importazione quando il server sarà di nuovo raggiungibile.")
        .arg(diz.xml_conn.server());
}

} // namespace

ImportOutcome ImportAccountingInvoices(TDiz& diz, const QString& registerCode, const QString& cutOffText,
                                       ImportProgress* progress) {
    ImportOutcome outcome;
    // Opened afresh for every run: a link the server dropped (a restart) would
    // otherwise fail every import until the program is restarted.
    diz.Dati.connect();
    // So is the invoicing link, when the server dropped it since the last run.
    if (!diz.xml_conn.restoreIfLost()) {
        outcome.stoppedBy = serverUnreachable(diz);
        return outcome;
    }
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

    const int total = documents.recordCount();
    QSqlDatabase db = diz.xml_conn.qtDatabase();
    for (int done = 0; !documents.eof(); documents.next(), ++done) {
        if (progress && !progress->advance(done, total)) {
            outcome.cancelled = true;
            break;
        }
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
            outcome.tooLong << number->number;
            continue;
        }
        if (alreadyImported(diz, *number)) {
            ++outcome.alreadyPresent;
            continue;
        }
        if (!db.transaction())
            throw DatabaseError(db.lastError().text());
        QString written;
        try {
            const QString findings = importDocument(diz, registerCode, source, *number);
            const QString path = diz.AziendaT.text(QStringLiteral("path")).trimmed();
            written = path + diz.Testata.text(QStringLiteral("nome_file"));
            if (!db.commit())
                throw DatabaseError(db.lastError().text());
            ++outcome.imported;
            if (!findings.isEmpty())
                outcome.refused << findings;
        } catch (const AppError& error) {
            undoDocument(diz, db, written);
            outcome.failed << QStringLiteral("%1 %2: %3")
                                  .arg(source.text(QStringLiteral("reg_doc")),
                                       QString::number(sourceInteger(source.value(QStringLiteral("num_doc")))),
                                       error.message());
            // A server that went away and cannot be reached again fails every
            // document after this one: the run stops here.
            if (!diz.xml_conn.restoreIfLost()) {
                outcome.stoppedBy = serverUnreachable(diz);
                break;
            }
        }
    }
    // The list is read again once, at the end, not after every document.
    if (outcome.stoppedBy.isEmpty())
        diz.Testata.refresh();
    if (progress)
        progress->advance(total, total);
    return outcome;
}

QString describeImport(const ImportOutcome& outcome) {
    QString text = QStringLiteral("Importazione %1: %2 fatture importate con il loro file, %3 già presenti, "
                                  "%4 non importate.")
                       .arg(outcome.cancelled || !outcome.stoppedBy.isEmpty() ? QStringLiteral("interrotta")
                                                                               : QStringLiteral("terminata"))
                       .arg(outcome.imported)
                       .arg(outcome.alreadyPresent)
                       .arg(outcome.failed.size() + outcome.tooLong.size());
    if (!outcome.stoppedBy.isEmpty())
        text += QStringLiteral("\n\n") + outcome.stoppedBy;
    if (!outcome.failed.isEmpty())
        text += QStringLiteral("\n\nNon importate (nessuna traccia; la prossima importazione le riprova):\n") +
                outcome.failed.join(QLatin1Char('\n'));
    if (!outcome.tooLong.isEmpty())
        text += QStringLiteral("\n\nDocumenti non importati, numero oltre %1 caratteri: %2")
                    .arg(kNumberLength)
                    .arg(outcome.tooLong.join(QStringLiteral(", ")));
    if (!outcome.refused.isEmpty())
        text += QStringLiteral("\n\nFile scritti che lo SDI scarterebbe, da correggere prima dell'invio:\n\n") +
                outcome.refused.join(QStringLiteral("\n\n"));
    return text;
}
