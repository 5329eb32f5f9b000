#include "xml/invoicewriter.h"

#include "data/diz.h"
#include "platform/core/errors.h"
#include "xml/invoicedocument.h"
#include "xml/xmlforms.h"

#include <QSaveFile>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
using fatturapa::Form;
} // namespace

// The name another invoice's file already bears, if any: ids past the progressive's
// range give the names of earlier invoices again.
void requireFileNameFree(const StatementRunner& run, const QString& name, int id) {
    QSqlQuery& query =
        run(QStringLiteral("SELECT id_invio FROM testata WHERE nome_file = ? AND id_invio <> ? LIMIT 1"), {name, id});
    if (query.next())
        throw AppError(QStringLiteral("Il file %1 appartiene gia alla fattura %2: non viene sovrascritto.")
                           .arg(name, query.value(0).toString()));
}

void writeDocumentFile(const QString& path, const QStringList& lines) {
    // Written beside its final name and moved over it only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Impossibile creare il file %1: %2").arg(path, file.errorString()));
    // The system's own words when Qt has none ("Unknown error" on a full disk).
    const auto reason = [&file] {
        const int code = errno;
        return file.error() == QFileDevice::NoError || file.errorString() == QLatin1String("Unknown error")
                   ? QString::fromLocal8Bit(std::strerror(code))
                   : file.errorString();
    };
    xmlforms::LineWriter writer(&file);
    try {
        for (const QString& line : lines)
            writer.line(line);
    } catch (const FileError&) {
        throw FileError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, reason()));
    }
    // The save file is moved over the name even when its last flush failed (a
    // full disk, a quota): every byte is flushed and synced first, and any error
    // leaves the earlier file where it is.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, reason()));
    if (::fsync(file.handle()) != 0)
        throw FileError(QStringLiteral("Impossibile scrivere il file %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!file.commit())
        throw FileError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, file.errorString()));
}

fatturapa::InvoiceData collectInvoice(TDiz& diz, const QString& registerCode) {
    fatturapa::InvoiceData data;
    data.company = diz.AziendaT.currentRecord();
    data.header = diz.Testata.currentRecord();
    data.registerCode = registerCode;
    // The lines in one go; the list is left after its last line, as a walk leaves it.
    data.lines = diz.Detta.records();
    if (!data.lines.isEmpty()) {
        diz.Detta.last();
        diz.Detta.next();
    }
    // Each group with every reference row of its kind, read without walking the
    // lists: the detail list already holds the rows of the current group (with an
    // edit in progress), the others are read by their link.
    const QVector<Record> groups = diz.ContrattoT.records();
    for (int g = 0; g < groups.size(); ++g) {
        fatturapa::ReferenceGroup group;
        group.group = groups.at(g);
        if (g == diz.ContrattoT.currentIndex() && diz.ContrattoD.isActive()) {
            group.rows = diz.ContrattoD.records();
        } else {
            QSqlQuery rows = runStatement(diz.xml_conn.qtDatabase(),
                                          diz.ContrattoD.selectWhere(QStringLiteral("id_invio = ? AND tipo = ?")),
                                          {group.group.value(QStringLiteral("id_invio")),
                                           group.group.value(QStringLiteral("tipo"))});
            group.rows = diz.ContrattoD.rowsOf(rows);
        }
        data.references.append(group);
    }
    // The lists are left past their last rows, as a walk leaves them, told once.
    for (Dataset* list : {&diz.ContrattoT, &diz.ContrattoD}) {
        if (!list->isEmpty()) {
            list->last();
            list->next();
        }
    }
    return data;
}

QVector<preflight::Finding> checkCurrentInvoice(TDiz& diz, Form form, const QString& registerCode) {
    if (!diz.Testata.isActive() || diz.Testata.isEmpty())
        return {};
    return preflight::checkInvoice(form, collectInvoice(diz, registerCode));
}

namespace {

void storeName(Dataset& header, const QVariant& name) {
    header.edit();
    header.setValue(QStringLiteral("nome_file"), name);
    header.post();
}

// After a failure the header gets its earlier name back. Should the server refuse
// that too, the earlier name stays in the edit buffer, so that the next post
// cannot store the name of a file that was never written.
void restoreName(Dataset& header, const QVariant& previous) {
    try {
        storeName(header, previous);
    } catch (...) {
        if (header.isEditing())
            header.setValue(QStringLiteral("nome_file"), previous);
    }
}

void writeInvoice(TDiz& diz, Form form, const QString& registerCode, QVector<preflight::Finding>* findings) {
    Dataset& header = diz.Testata;
    if (!header.isActive() || header.isEmpty())
        throw AppError(QStringLiteral("Nessuna fattura selezionata"));
    if (!diz.AziendaT.isActive() || diz.AziendaT.isEmpty())
        throw AppError(QStringLiteral("Mancano i dati dell'azienda"));
    if (header.isNull(QStringLiteral("id_invio")))
        throw ConversionError(QStringLiteral("valore mancante (NULL) dove serve un numero intero"));
    const int id = header.value(QStringLiteral("id_invio")).toInt();

    // The whole document is built before anything is stored or created.
    const fatturapa::InvoiceData data = collectInvoice(diz, registerCode);
    if (findings)
        *findings = preflight::checkInvoice(form, data);
    const QStringList lines = fatturapa::buildDocument(form, data);
    const QString name = fatturapa::fileName(form, data.company, id, registerCode);
    QSqlQuery owner;
    requireFileNameFree(
        [&](const QString& sql, const QVariantList& binds) -> QSqlQuery& {
            owner = runStatement(diz.xml_conn.qtDatabase(), sql, binds);
            return owner;
        },
        name, id);

    const QString path = data.company.text(QStringLiteral("path")).trimmed() + name;
    const QVariant previous = header.value(QStringLiteral("nome_file"));
    try {
        storeName(header, name);
        writeDocumentFile(path, lines);
    } catch (...) {
        restoreName(header, previous);
        throw;
    }
}
} // namespace

void WriteInvoiceXmlFPR12(TDiz& diz, const QString& registerCode, QVector<preflight::Finding>* findings) {
    writeInvoice(diz, Form::FPR12, registerCode, findings);
}

void WriteInvoiceXmlFPA12(TDiz& diz, const QString& registerCode, QVector<preflight::Finding>* findings) {
    writeInvoice(diz, Form::FPA12, registerCode, findings);
}
