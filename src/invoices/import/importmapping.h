#pragma once

#include <QDate>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>

class Record;

// How a sales document of the accounting database becomes an e-invoice: its
// number and type, the header fields, the lines and the delivery-note references.
// Plain values in, the field writes out (in the order they are written); the
// datasets are the import routine's business. Source numbers, dates and amounts
// that must be converted throw ConversionError when they are null.
namespace accountingimport {

// Field name and value, in the order of writing; a later write of the same field wins.
using FieldWrites = QVector<QPair<QString, QVariant>>;

// The width of the e-invoice's num_doc column.
constexpr int kNumberLength = 10;

struct DocumentNumber {
    QString number; // "15I", "FI 4 /B", "9D"
    QString type;   // "TD01", "TD04", "TD24"
};

// The e-invoice number and type of a source document of register regDoc ("FV",
// "FI", "NC", "NI", "FD"; anything else is not imported and gives nothing).
// registerCode "A" is the main register; any other text is written into the number.
std::optional<DocumentNumber> documentNumber(const QString& regDoc, const QString& numDoc,
                                             const QString& registerCode);

// A target VAT bucket of the e-invoice header, single precision as the import keeps it.
struct TargetBucket {
    float imponibile = 0;
    float imposta = 0;
    float aliquota = 0;
};
using TargetBuckets = std::array<TargetBucket, 4>;

// Up to four distinct rates out of the source header's five buckets: each target
// takes the first later bucket with a positive VAT whose rate no earlier target holds.
TargetBuckets targetBuckets(const Record& source);

// cod_destinatario as text, empty when null.
QString recipientCode(const Record& source);

// "N3.2" for a customer marked "IN" in prov, "N3.1" for "EX", otherwise invalid (not written).
QVariant natureOf(const Record& sourceHeader);

// The fields of the new e-invoice header, after its new-record defaults.
FieldWrites headerWrites(const Record& source, const DocumentNumber& number,
                         const TargetBuckets& buckets);

// "Rif. Bolla BC n. 15 del 03/02/2025 <name, 35 at most> <address, 30 at most>".
QString deliveryNoteReference(const Record& note);

// The line that introduces a delivery note of a deferred invoice.
FieldWrites referenceLineWrites(const QVariant& idInvio, int prog, const Record& note,
                                const TargetBucket& first);

// An e-invoice line from a source line (with its computed Netto and Imp_Netto);
// nature is natureOf() of the source document header.
FieldWrites sourceLineWrites(const QVariant& idInvio, int prog, const Record& line,
                             const QVariant& nature);

// Plain conversions of source values; each throws ConversionError for a null.
double sourceNumber(const QVariant& value);
qint64 sourceInteger(const QVariant& value);
QDate sourceDate(const QVariant& value);

} // namespace accountingimport
