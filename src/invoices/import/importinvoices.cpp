#include "invoices/import/importinvoices.h"

#include "data/diz.h"
#include "invoices/import/importmapping.h"
#include "invoices/rules/computetotals.h"
#include "platform/core/connection.h"
#include "platform/core/errors.h"
#include "platform/core/servererror.h"
#include "xml/preflight.h"
#include "xml/amounttext.h"
#include "xml/invoicewriter.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

using namespace accountingimport;

namespace {

// The accounting database as the statements name it: its name as it stands when
// it is a plain identifier ("quova24"), quoted otherwise.
QString qualifier(const Connection& connection) {
    const QString name = connection.database();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch() ? name : quotedIdentifier(name);
}

using FieldValues = Dataset::FieldValues;

QDate cutOffDate(const QString& text) {
    const QDate date = amount::readShortDate(text);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("Importa Fatture: la data limite \"%1\" (accanto al pulsante) non "
                                             "è una data valida gg/mm/aa; nessuna fattura importata.")
                                  .arg(text));
    return date;
}

// The statements of a run on one connection, each prepared once and run again for
// every document, as a plain bulk insert would.
class Statements {
public:
    // On a link that is only read (the accounting database), a statement whose link
    // the server dropped is made again once the link is back; on the invoicing link
    // the transaction went with it, and the document fails.
    Statements(Connection& connection, bool readOnly) : m_connection(connection), m_readOnly(readOnly) {}

    QSqlQuery& run(const QString& sql, const QVariantList& binds) {
        QSqlError error;
        if (QSqlQuery* query = tryRun(sql, binds, error))
            return *query;
        if (m_readOnly && Connection::isLostLink(error) && m_connection.restoreIfLost())
            if (QSqlQuery* query = tryRun(sql, binds, error))
                return *query;
        throw DatabaseError(describeServerError(error, m_connection.server(), m_connection.database(),
                                                QStringLiteral("l'importazione delle fatture")));
    }

private:
    QSqlQuery* tryRun(const QString& sql, const QVariantList& binds, QSqlError& error) {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            QSqlQuery query(m_connection.qtDatabase());
            query.setForwardOnly(true);
            if (!query.prepare(sql)) {
                error = query.lastError();
                m_prepared.clear();
                return nullptr;
            }
            it = m_prepared.insert(sql, query);
        }
        QSqlQuery& query = *it;
        for (int i = 0; i < binds.size(); ++i)
            query.bindValue(i, binds.at(i));
        if (query.exec())
            return &query;
        // A link the server dropped takes its prepared statements with it: they
        // are prepared again on the next use.
        error = query.lastError();
        m_prepared.clear();
        return nullptr;
    }

    Connection& m_connection;
    bool m_readOnly;
    QHash<QString, QSqlQuery> m_prepared;
};

// The quoted columns of a row, as many "?" marks, and its values in that order.
struct ColumnList {
    QString columns, marks;
    QVariantList binds;
};

ColumnList columnList(const FieldValues& row) {
    QStringList columns, marks;
    ColumnList list;
    for (const auto& [column, value] : row) {
        columns << quotedIdentifier(column);
        marks << QStringLiteral("?");
        list.binds << value;
    }
    list.columns = columns.join(QStringLiteral(", "));
    list.marks = marks.join(QStringLiteral(", "));
    return list;
}

// Stores the rows of one document through the run's statements, without moving
// the datasets the windows show: each row holds the values a post of the dataset
// would store, and rows are read back as the dataset reads its own.
class DocumentStore {
public:
    explicit DocumentStore(TDiz& diz) : m_invoicing(diz.xml_conn, false), m_accounting(diz.Dati, true) {}

    // Consecutive rows of the same columns go in one statement.
    void insertAll(Dataset& dataset, const QVector<FieldValues>& rows) {
        constexpr int kRowsPerStatement = 200;
        for (int start = 0; start < rows.size();) {
            int end = start + 1;
            while (end < rows.size() && end - start < kRowsPerStatement && sameColumns(rows.at(start), rows.at(end)))
                ++end;
            const ColumnList first = columnList(rows.at(start));
            QStringList values;
            QVariantList binds;
            for (int r = start; r < end; ++r) {
                values << QLatin1Char('(') + first.marks + QLatin1Char(')');
                binds << columnList(rows.at(r)).binds;
            }
            m_invoicing.run(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(quotedIdentifier(dataset.tableName()), first.columns, values.join(QStringLiteral(", "))),
                            binds);
            start = end;
        }
    }

    void update(Dataset& dataset, const QString& keyField, const QVariant& key, const FieldValues& values) {
        QStringList sets;
        QVariantList binds;
        for (const auto& [column, value] : values) {
            sets << quotedIdentifier(column) + QStringLiteral(" = ?");
            binds << value;
        }
        binds << key;
        m_invoicing.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(quotedIdentifier(dataset.tableName()), sets.join(QStringLiteral(", ")),
                                 quotedIdentifier(keyField)),
                        binds);
    }

    QSqlQuery& invoicingQuery(const QString& sql, const QVariantList& binds) { return m_invoicing.run(sql, binds); }
    QVector<Record> invoicingRows(Dataset& dataset, const QString& condition, const QVariantList& binds) {
        return dataset.rowsOf(m_invoicing.run(dataset.selectWhere(condition), binds));
    }
    QVector<Record> accountingRows(Dataset& dataset, const QString& condition, const QVariantList& binds) {
        return dataset.rowsOf(m_accounting.run(dataset.selectWhere(condition), binds));
    }

    // Stores a new header unless one of exactly this number and type is there,
    // tested in the same statement so that another workstation's import between
    // the look-ahead and now is seen. The new key, or nothing when it was there.
    std::optional<qint64> insertUnlessPresent(Dataset& dataset, const FieldValues& row, const DocumentNumber& number) {
        const ColumnList list = columnList(row);
        QVariantList binds = list.binds;
        binds << number.number << number.type << number.number << number.type;
        QSqlQuery& query = m_invoicing.run(
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE "
                           "num_doc = ? AND tipo_doc = ? AND CAST(num_doc AS BINARY) = CAST(? AS BINARY) AND "
                           "CAST(tipo_doc AS BINARY) = CAST(? AS BINARY))")
                .arg(quotedIdentifier(dataset.tableName()), list.columns, list.marks),
            binds);
        if (query.numRowsAffected() < 1)
            return std::nullopt;
        return query.lastInsertId().toLongLong();
    }

    // The numbers and types among these that a stored header bears exactly ("15I\nTD01"):
    // the server narrows the candidates through its index, the exact,
    // case-sensitive test is ours.
    QSet<QString> storedNumbers(const QVector<DocumentNumber>& numbers) {
        QSet<QString> wanted;
        QStringList marks;
        QVariantList binds;
        for (const DocumentNumber& number : numbers) {
            wanted.insert(numberKey(number));
            marks << QStringLiteral("?");
            binds << number.number;
        }
        QSet<QString> stored;
        if (binds.isEmpty())
            return stored;
        QSqlQuery& query = m_invoicing.run(
            QStringLiteral("SELECT num_doc, tipo_doc FROM testata WHERE num_doc IN (%1)").arg(marks.join(QLatin1Char(','))),
            binds);
        while (query.next()) {
            const QString key = query.value(0).toString() + QLatin1Char('\n') + query.value(1).toString();
            if (wanted.contains(key))
                stored.insert(key);
        }
        return stored;
    }

    static QString numberKey(const DocumentNumber& number) { return number.number + QLatin1Char('\n') + number.type; }

private:
    static bool sameColumns(const FieldValues& a, const FieldValues& b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a.at(i).first != b.at(i).first)
                return false;
        return true;
    }

    Statements m_invoicing;
    Statements m_accounting;
};

// The e-invoice lines of a source document: its own lines, or for a deferred
// invoice each billed delivery note's reference line followed by that note's lines.
QVector<FieldValues> documentLines(TDiz& diz, DocumentStore& store, const Record& source,
                                   const QVector<Record>& sourceLines, const QVariant& idInvio,
                                   const TargetBucket& firstBucket) {
    const QVariant nature = natureOf(source);
    QVector<FieldValues> rows;
    int prog = 1;
    auto addLines = [&](const QVector<Record>& lines) {
        for (const Record& line : lines) {
            try {
                rows.append(diz.Detta.storedValues(sourceLineWrites(idInvio, prog, line, nature), true));
            } catch (const ConversionError& error) {
                throw ConversionError(QStringLiteral("riga %1, %2").arg(prog).arg(error.message()));
            }
            ++prog;
        }
    };
    if (source.text(QStringLiteral("reg_doc")) != QLatin1String("FD")) {
        addLines(sourceLines);
        return rows;
    }
    Dataset& notes = diz.BolleT;
    notes.close();
    notes.setSql(QStringLiteral("SELECT * from %1.testata where anno>=2024 and prot_f_diff=?")
                     .arg(qualifier(diz.Dati)),
                 {sourceInteger(source.value(QStringLiteral("protocollo")))});
    notes.open();
    for (const Record& note : notes.records()) {
        rows.append(diz.Detta.storedValues(referenceLineWrites(idInvio, prog++, note, firstBucket), true));
        addLines(store.accountingRows(diz.Dett_Fatt, QStringLiteral("prot_testa = ?"),
                                      {note.value(QStringLiteral("protocollo"))}));
    }
    return rows;
}

struct StoredDocument {
    bool present = false; // a header of the same number and type was found instead
    QString file;         // the file written, with its folder
    QString findings;     // what the exchange system would refuse in it, empty when nothing
};

// A row of the values given, for rules that read them before they are stored.
Record rowOf(const FieldValues& values) {
    Record row;
    for (const auto& [field, value] : values)
        row.setValue(field, value);
    return row;
}

// One source document: header, lines, summary and file, stored with a handful of
// statements inside the caller's transaction. Every value is converted before its
// row is stored; the summary is rebuilt from the values being stored; the file is
// built from the rows as stored and written last, complete or not at all.
StoredDocument importDocument(TDiz& diz, DocumentStore& store, const QString& registerCode, const Record& source,
                              const QVector<Record>& sourceLines, const DocumentNumber& number) {
    StoredDocument stored;
    const TargetBuckets buckets = targetBuckets(source);
    const FieldValues header = diz.Testata.storedValues(headerWrites(source, number, buckets), true);
    const std::optional<qint64> key = store.insertUnlessPresent(diz.Testata, header, number);
    if (!key) {
        stored.present = true;
        return stored;
    }
    const qint64 id = *key;
    const QVector<FieldValues> lines = documentLines(diz, store, source, sourceLines, id, buckets[0]);

    Record headerRow = rowOf(header);
    headerRow.setValue(QStringLiteral("id_invio"), id);
    QVector<Record> lineRows;
    for (const FieldValues& line : lines)
        lineRows.append(rowOf(line));
    const SummaryWrites summary = summaryWrites(headerRow, lineRows);
    if (summary.stopLine >= 0)
        throw ConversionError(summary.error);
    store.insertAll(diz.Detta, lines);

    fatturapa::InvoiceData data;
    data.company = diz.AziendaT.currentRecord();
    data.registerCode = registerCode;
    const QString name = fatturapa::fileName(fatturapa::Form::FPR12, data.company, int(id), registerCode);
    requireFileNameFree([&store](const QString& sql, const QVariantList& binds) -> QSqlQuery& {
        return store.invoicingQuery(sql, binds);
    }, name, int(id));
    FieldValues totals = summary.fields;
    totals.append({QStringLiteral("nome_file"), name});
    store.update(diz.Testata, QStringLiteral("id_invio"), id, diz.Testata.storedValues(totals, false));
    const QString byInvoice = QStringLiteral("id_invio = ?");
    data.header = store.invoicingRows(diz.Testata, byInvoice, {id}).value(0);
    data.lines = store.invoicingRows(diz.Detta, byInvoice, {id});
    // A header just stored has no reference rows of its own.

    const QVector<preflight::Finding> findings = preflight::checkInvoice(fatturapa::Form::FPR12, data);
    const QStringList text = fatturapa::buildDocument(fatturapa::Form::FPR12, data);
    stored.file = data.company.text(QStringLiteral("path")).trimmed() + name;
    writeDocumentFile(stored.file, text);
    if (!findings.isEmpty())
        stored.findings = QStringLiteral("Fattura n. %1:\n%2").arg(number.number, preflight::describe(findings));
    return stored;
}

// The e-invoice number of a source document, when it has one.
std::optional<DocumentNumber> numberOf(const Record& source, const QString& registerCode) {
    // The server's comparison of the register ignores case; ours does not.
    return documentNumber(source.text(QStringLiteral("reg_doc")),
                          QString::number(sourceInteger(source.value(QStringLiteral("num_doc")))), registerCode);
}

// What the run learns ahead, with a statement or two for many documents: the
// numbers already stored, and the lines of each document.
struct Lookahead {
    int end = 0;                          // the first document not covered
    QSet<QString> stored;                 // DocumentStore::numberKey of numbers stored
    QHash<qint64, QVector<Record>> lines; // source lines by document protocol
};

Lookahead lookAhead(TDiz& diz, DocumentStore& store, const QVector<Record>& sources, int from,
                    const QString& registerCode) {
    constexpr int kDocuments = 200;
    Lookahead ahead;
    ahead.end = qMin(int(sources.size()), from + kDocuments);
    QVector<DocumentNumber> numbers;
    QStringList marks;
    QVariantList protocols;
    for (int i = from; i < ahead.end; ++i) {
        // A value that cannot be read is named when its document comes.
        try {
            if (const std::optional<DocumentNumber> number = numberOf(sources.at(i), registerCode))
                numbers.append(*number);
            protocols << sourceInteger(sources.at(i).value(QStringLiteral("protocollo")));
            marks << QStringLiteral("?");
        } catch (const ConversionError&) {
        }
    }
    ahead.stored = store.storedNumbers(numbers);
    if (!protocols.isEmpty())
        for (const Record& line : store.accountingRows(
                 diz.Dett_Fatt, QStringLiteral("prot_testa IN (%1)").arg(marks.join(QLatin1Char(','))), protocols))
            ahead.lines[line.value(QStringLiteral("prot_testa")).toLongLong()].append(line);
    return ahead;
}

QString serverUnreachable(const TDiz& diz) {
    return QStringLiteral("Il server %1 non risponde: importazione fermata. Le fatture rimanenti verranno "
                          "importate ripetendo l'importazione quando il server sarà di nuovo raggiungibile.")
        .arg(diz.xml_conn.server());
}

// "FV 16" for the summary, whatever the source holds.
QString sourceLabel(const Record& source) {
    return source.text(QStringLiteral("reg_doc")) + QLatin1Char(' ') + source.text(QStringLiteral("num_doc"));
}

} // namespace

ImportOutcome ImportAccountingInvoices(TDiz& diz, const QString& registerCode, const QString& cutOffText,
                                       ImportProgress* progress) {
    ImportOutcome outcome;
    if (!diz.AziendaT.isActive() || diz.AziendaT.isEmpty())
        throw AppError(QStringLiteral("Mancano i dati dell'azienda: nessuna fattura importata."));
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
    diz.Dett_Fatt.open();
    // Read in one go: the document list is not dragged row by row through the run.
    const QVector<Record> sources = documents.records();

    DocumentStore store(diz);
    Lookahead ahead;
    const int total = sources.size();
    QSqlDatabase db = diz.xml_conn.qtDatabase();
    const auto serverFailure = [&] {
        return DatabaseError(describeServerError(db.lastError(), diz.xml_conn.server(), diz.xml_conn.database(),
                                                 QStringLiteral("l'importazione delle fatture")));
    };
    for (int done = 0; done < total; ++done) {
        if (progress && !progress->advance(done, total)) {
            outcome.cancelled = true;
            break;
        }
        const Record& source = sources.at(done);
        const QDate cutOff = cutOffDate(cutOffText);
        QString written;
        try {
            if (done >= ahead.end)
                ahead = lookAhead(diz, store, sources, done, registerCode);
            if (sourceDate(source.value(QStringLiteral("data"))) > cutOff)
                continue;
            const std::optional<DocumentNumber> number = numberOf(source, registerCode);
            if (!number)
                continue;
            // Stored cut, such a number would never be recognised again and the
            // document would come back at every run: it is left out and named at the end.
            if (number->number.size() > kNumberLength) {
                outcome.tooLong << number->number;
                continue;
            }
            const QString key = DocumentStore::numberKey(*number);
            if (ahead.stored.contains(key)) {
                ++outcome.alreadyPresent;
                continue;
            }
            if (!db.transaction())
                throw serverFailure();
            const StoredDocument stored = importDocument(
                diz, store, registerCode, source,
                ahead.lines.value(sourceInteger(source.value(QStringLiteral("protocollo")))), *number);
            written = stored.file;
            if (stored.present) {
                db.rollback();
                ++outcome.alreadyPresent;
                continue;
            }
            if (!db.commit())
                throw serverFailure();
            ahead.stored.insert(key);
            ++outcome.imported;
            if (!stored.findings.isEmpty())
                outcome.refused << stored.findings;
        } catch (const AppError& error) {
            // Nothing of the document stays: its rows go with the transaction (with
            // the link, when the server dropped it), its file is removed.
            if (db.isOpen())
                db.rollback();
            if (!written.isEmpty())
                QFile::remove(written);
            outcome.failed << sourceLabel(source) + QStringLiteral(": ") + error.message();
            // A server that went away and cannot be reached again fails every
            // document after this one: the run stops here.
            if (!diz.xml_conn.restoreIfLost()) {
                outcome.stoppedBy = serverUnreachable(diz);
                break;
            }
        }
    }
    if (!outcome.stoppedBy.isEmpty())
        return outcome;
    // The lists are read again once, at the end, not after every document; the
    // document list is left after its last row, as a walk would leave it.
    diz.Testata.refresh();
    if (!documents.isEmpty()) {
        documents.last();
        documents.next();
    }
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
