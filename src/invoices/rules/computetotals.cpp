#include "invoices/rules/computetotals.h"

#include "amounts/amountrules.h"
#include "data/diz.h"
#include "invoices/rules/documenttotals.h"
#include "invoices/rules/invoicenames.h"
#include "platform/core/errors.h"
#include "platform/core/record.h"

namespace {

// An empty bucket is stored as the empty text, never as NULL.
QString emptyIfNull(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}
// Buckets counted from 0 here, as the result's arrays are.
QString bucketField(const char* name, int bucket) {
    return amount::bucketField(name, bucket + 1);
}
} // namespace

const QStringList& summaryLineFields() {
    static const QStringList fields{QStringLiteral("prog"),          QStringLiteral("quantita"),
                                    QStringLiteral("aliquota"),      QStringLiteral("tipo_cessione"),
                                    QStringLiteral("prezzo_tot"),    QStringLiteral("natura")};
    return fields;
}

SummaryWrites summaryWrites(const Record& header, const QVector<Record>& lines) {
    SummaryWrites writes;
    auto write = [&writes](const QString& field, const QVariant& value) { writes.fields.append({field, value}); };
    const QString empty(QLatin1String(""));
    for (int bucket = 0; bucket < 4; ++bucket) {
        write(bucketField("imponibile", bucket), empty);
        write(bucketField("imposta", bucket), empty);
        write(bucketField("aliquota", bucket), empty);
    }
    for (int bucket = 0; bucket < 3; ++bucket)
        write(bucketField("tot_omaggio", bucket), empty);

    FieldPositions at(summaryLineFields());
    QVector<TotalsLine> values;
    values.reserve(lines.size());
    for (const Record& line : lines) {
        const QVector<int>& p = at.of(line);
        const auto field = [&](int k) { return p.at(k) >= 0 ? line.valueAt(p.at(k)) : QVariant(); };
        values.append({field(1), field(2), field(3), field(4), field(5)});
    }
    const TotalsHeaderInput input{header.value(QStringLiteral("spese")), header.value(QStringLiteral("spese2")),
                                  header.value(QStringLiteral("sc_tipo")), header.value(QStringLiteral("sc_perc"))};
    const TotalsResult result = computeDocumentTotals(input, values);

    // A zero-rate bucket whose nature is still empty takes the nature of its lines.
    for (int bucket = 0; bucket < 4; ++bucket) {
        if (result.rateSlots.at(bucket).isEmpty())
            continue;
        write(bucketField("aliquota", bucket), emptyIfNull(result.rateSlots.at(bucket)));
        const QString nature = result.slotNatures.at(bucket);
        if (!nature.isEmpty() && header.text(bucketField("natura", bucket)).isEmpty())
            write(bucketField("natura", bucket), nature);
    }
    if (!result.complete) {
        const int stop = result.stopLine;
        const QString where = invoiceName(header.value(QStringLiteral("num_doc")),
                                          header.value(QStringLiteral("data_doc")),
                                          header.value(QStringLiteral("id_invio"))) +
                              lineName(lines.value(stop).value(QStringLiteral("prog")), stop);
        writes.stopLine = stop;
        writes.error = notANumberMessage(where, lineFieldCaption(result.stopField), result.stopValue) +
                       QStringLiteral(" I totali della fattura non sono stati ricalcolati.");
        return writes;
    }
    for (int bucket = 0; bucket < 4; ++bucket) {
        write(bucketField("imponibile", bucket), emptyIfNull(result.imponibile.at(bucket)));
        write(bucketField("imposta", bucket), emptyIfNull(result.imposta.at(bucket)));
    }
    for (int bucket = 0; bucket < 3; ++bucket)
        write(bucketField("tot_omaggio", bucket), emptyIfNull(result.totOmaggio.at(bucket)));
    write(QStringLiteral("sc_importo"), result.scImporto);
    write(QStringLiteral("tot_doc"), result.totDoc);
    return writes;
}

void ComputeDocumentTotals(TDiz& diz) {
    Dataset& header = diz.Testata;
    Dataset& lines = diz.Detta;
    // Read in one go; the line list is told once, when it is left after its last line.
    const QVector<Record> rows = lines.records(summaryLineFields());
    if (!rows.isEmpty()) {
        lines.last();
        lines.next();
    }
    const SummaryWrites writes = summaryWrites(header.currentRecord(), rows);
    // One save: the whole summary, or, when a line stops it, the cleared summary
    // with the rates placed so far.
    header.edit();
    for (const auto& [field, value] : writes.fields)
        header.setValue(field, value);
    header.post();
    if (writes.stopLine >= 0) {
        // The walk ends on the line it could not read: the user sees which one.
        lines.moveTo(writes.stopLine);
        throw ConversionError(writes.error);
    }
}
