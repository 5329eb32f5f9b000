#include "invoices/rules/computetotals.h"

#include "amounts/amountrules.h"
#include "data/diz.h"
#include "invoices/rules/documenttotals.h"
#include "invoices/rules/invoicenames.h"
#include "platform/core/errors.h"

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

void ComputeDocumentTotals(TDiz& diz) {
    Dataset& header = diz.Testata;
    Dataset& lines = diz.Detta;

    // Clear the summary and save it: a stop on a bad line leaves it cleared.
    header.edit();
    for (int bucket = 0; bucket < 4; ++bucket) {
        header.setValue(bucketField("imponibile", bucket), QString(QLatin1String("")));
        header.setValue(bucketField("imposta", bucket), QString(QLatin1String("")));
        header.setValue(bucketField("aliquota", bucket), QString(QLatin1String("")));
    }
    for (int bucket = 0; bucket < 3; ++bucket)
        header.setValue(bucketField("tot_omaggio", bucket), QString(QLatin1String("")));
    header.post();

    QVector<TotalsLine> values;
    QVariantList progs;
    // Read in one go; the line list is told once, when it is left after its last line.
    const QVector<Record> rows = lines.records();
    if (!rows.isEmpty()) {
        lines.last();
        lines.next();
    }
    for (const Record& line : rows) {
        progs.append(line.value(QStringLiteral("prog")));
        values.append(
            {line.value(QStringLiteral("quantita")), line.value(QStringLiteral("aliquota")),
             line.value(QStringLiteral("tipo_cessione")), line.value(QStringLiteral("prezzo_tot")),
             line.value(QStringLiteral("natura"))});
    }

    const TotalsHeaderInput input{
        header.value(QStringLiteral("spese")), header.value(QStringLiteral("spese2")),
        header.value(QStringLiteral("sc_tipo")), header.value(QStringLiteral("sc_perc"))};
    const TotalsResult result = computeDocumentTotals(input, values);

    // The rates placed, saved together before anything else. A zero-rate bucket
    // whose nature is still empty takes the nature of its lines.
    bool anyRate = false;
    for (const QString& slot : result.rateSlots)
        anyRate = anyRate || !slot.isEmpty();
    if (anyRate) {
        header.edit();
        for (int bucket = 0; bucket < 4; ++bucket) {
            header.setValue(bucketField("aliquota", bucket), emptyIfNull(result.rateSlots.at(bucket)));
            const QString nature = result.slotNatures.at(bucket);
            if (!nature.isEmpty() && header.text(bucketField("natura", bucket)).isEmpty())
                header.setValue(bucketField("natura", bucket), nature);
        }
        header.post();
    }
    if (!result.complete) {
        // The walk ends on the line it could not read: the user sees which one.
        lines.moveTo(result.stopLine);
        const QString where =
            invoiceName(header.value(QStringLiteral("num_doc")), header.value(QStringLiteral("data_doc")),
                        header.value(QStringLiteral("id_invio"))) +
            lineName(progs.value(result.stopLine), result.stopLine);
        throw ConversionError(notANumberMessage(where, lineFieldCaption(result.stopField), result.stopValue) +
                              QStringLiteral(" I totali della fattura non sono stati ricalcolati."));
    }

    header.edit();
    for (int bucket = 0; bucket < 4; ++bucket) {
        header.setValue(bucketField("imponibile", bucket), emptyIfNull(result.imponibile.at(bucket)));
        header.setValue(bucketField("imposta", bucket), emptyIfNull(result.imposta.at(bucket)));
    }
    for (int bucket = 0; bucket < 3; ++bucket)
        header.setValue(bucketField("tot_omaggio", bucket), emptyIfNull(result.totOmaggio.at(bucket)));
    header.setValue(QStringLiteral("sc_importo"), result.scImporto);
    header.setValue(QStringLiteral("tot_doc"), result.totDoc);
    header.post();
}
