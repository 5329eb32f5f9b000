/*
 * Builds the texts that messages use to name an invoice, one of its lines and a line field, and
 * the message for a field that holds no number. Each function treats a null QVariant and a blank
 * one alike, trimming the number, date and prog values before it tests them.
 */
#include "invoices/rules/invoicenames.h"

// A null or blank number falls back to the id, and a null id gives "nuova". The date is added only
// when it has text, so a number of " 12 " with a null date gives "Fattura n. 12".
QString invoiceName(const QVariant& number, const QVariant& date, const QVariant& id) {
    const QString numberText = number.isNull() ? QString() : number.toString().trimmed();
    const QString dateText = date.isNull() ? QString() : date.toString().trimmed();
    if (numberText.isEmpty())
        return QStringLiteral("Fattura (id %1)")
            .arg(id.isNull() ? QStringLiteral("nuova") : id.toString());
    QString name = QStringLiteral("Fattura n. %1").arg(numberText);
    if (!dateText.isEmpty())
        name += QStringLiteral(" del ") + dateText;
    return name;
}

// index is zero-based: a line at index 2 with no prog gives ", riga in posizione 3".
QString lineName(const QVariant& prog, int index) {
    const QString text = prog.isNull() ? QString() : prog.toString().trimmed();
    return text.isEmpty() ? QStringLiteral(", riga in posizione %1").arg(index + 1)
                          : QStringLiteral(", riga %1").arg(text);
}

// The lookup is a linear, case-sensitive match on the exact name, so "Quantita" with a capital
// letter comes back unchanged.
QString lineFieldCaption(const QString& field) {
    static const QList<QPair<QString, QString>> captions{
        {QStringLiteral("quantita"), QStringLiteral("Quantita")},
        {QStringLiteral("prezzo_unit"), QStringLiteral("Prezzo Unit.")},
        {QStringLiteral("prezzo_tot"), QStringLiteral("Imp. Totale")},
        {QStringLiteral("aliquota"), QStringLiteral("Aliquota")},
        {QStringLiteral("sc_perc"), QStringLiteral("Perc. Sc.")},
        {QStringLiteral("sc_importo"), QStringLiteral("Importo Sc.")},
    };
    for (const auto& [name, caption] : captions)
        if (name == field)
            return caption;
    return field;
}

QString notANumberMessage(const QString& where, const QString& caption, const QVariant& value) {
    const QString text = value.isNull() ? QString() : value.toString();
    // A value made only of spaces counts as empty; any other text is quoted untrimmed, as it was
    // stored.
    if (text.trimmed().isEmpty())
        return QStringLiteral("%1: il campo \"%2\" è vuoto, serve un numero.").arg(where, caption);
    return QStringLiteral("%1: il campo \"%2\" contiene \"%3\", che non è un numero.")
        .arg(where, caption, text);
}
