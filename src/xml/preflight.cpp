/*
 * Checks an invoice document, as read back field by field, against rules the exchange system
 * applies after the schema, and collects every finding instead of stopping at the first.
 * checkDocument runs a Checker over one ReadDocument: first the transmission header, then each
 * body in turn through its general data, lines, summaries and the coverage between lines and
 * summaries. Amounts are parsed from their own text: to whole cents where money is compared to the
 * cent, and to long double for prices and quantities with more decimals. checkInvoice first
 * reports stored values no file can carry and a negative n_rate, and only when there are none
 * builds the written values and checks them.
 */
#include "xml/preflight.h"

#include "amounts/amountrules.h"
#include "platform/core/errors.h"
#include "xml/xmlforms.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace preflight {
namespace {

using fatturapa::ReadBody;
using fatturapa::ReadDiscount;
using fatturapa::ReadDocument;
using fatturapa::ReadLine;
using fatturapa::ReadSummary;

// An XML decimal ("-12.5", "1234.50") to cents, halves away from zero; nothing
// when the text is not a decimal. The schema has already fixed the forms.
// An XML decimal ("-12.5", "1234.50"): sign, integer digits and decimal digits;
// nothing when the text is not one.
struct DecimalText {
    // Set only by a leading '-'; a leading '+' is accepted and dropped.
    bool negative = false;
    // Views into the text given to decimalText, so a DecimalText must not outlive that string.
    QStringView integer, fraction;
};

std::optional<DecimalText> decimalText(const QString& text) {
    QStringView view = QStringView(text).trimmed();
    DecimalText d;
    if (!view.isEmpty() && (view.front() == u'-' || view.front() == u'+')) {
        d.negative = view.front() == u'-';
        view = view.mid(1);
    }
    // Only the first dot splits the text; a second dot falls into the fraction and fails the digit
    // test.
    const qsizetype point = view.indexOf(u'.');
    d.integer = point < 0 ? view : view.left(point);
    d.fraction = point < 0 ? QStringView() : view.mid(point + 1);
    const auto digits = [](QStringView part) {
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    // Refuses an empty integer part ("", ".5", "-"), a trailing dot ("12."), any non-digit, and
    // more than 15 integer digits, which keeps integer × 100 far inside qint64.
    if (d.integer.isEmpty() || d.integer.size() > 15 || !digits(d.integer) || !digits(d.fraction) ||
        (point >= 0 && d.fraction.isEmpty()))
        return std::nullopt;
    return d;
}

// To cents, halves away from zero; the text's own digits decide the rounding.
std::optional<qint64> cents(const QString& text) {
    const auto d = decimalText(text);
    if (!d)
        return std::nullopt;
    qint64 result = d->integer.toLongLong() * 100;
    // Takes the first two decimals as cents. "-12.5" gives 1200 + 50 = 1250, negated to -1250.
    for (qsizetype i = 0; i < 2 && i < d->fraction.size(); ++i)
        result += (d->fraction.at(i).unicode() - u'0') * (i == 0 ? 10 : 1);
    // Only the third decimal decides the rounding: "1234.505" gives 123451, while "0.00499" gives
    // 0. The magnitude is rounded before the sign is restored, so halves go away from zero.
    if (d->fraction.size() > 2 && d->fraction.at(2) >= u'5')
        ++result;
    return d->negative ? -result : result;
}

// A decimal at extended precision: prices and quantities carry up to eight decimals.
std::optional<long double> number(const QString& text) {
    const auto d = decimalText(text);
    if (!d)
        return std::nullopt;
    // Built digit by digit: "1.25" is 1, then + 2 × 0.1, then + 5 × 0.01. It is close but not
    // always exact, which the callers' tolerances absorb.
    long double value = 0;
    for (const QChar c : d->integer)
        value = value * 10 + (c.unicode() - u'0');
    long double scale = 1;
    for (const QChar c : d->fraction) {
        scale /= 10;
        value += (c.unicode() - u'0') * scale;
    }
    return d->negative ? -value : value;
}

// The half-up rounding SDI applies to the tax of a summary, in cents.
qint64 taxCents(qint64 taxableCents, qint64 rateCents) {
    // cents × hundredths of a percent: 10000 units make one cent of tax. The
    // extended mantissa holds the product exactly.
    const long double product = static_cast<long double>(taxableCents) * rateCents;
    // Adding 5000 before the floor rounds the magnitude half up. Taxable 25 cents at rate 2200
    // (22%) gives 55000, and (55000 + 5000) / 10000 = 6 cents. Restoring the sign afterwards makes
    // negative halves round away from zero too.
    const auto rounded = static_cast<qint64>(std::floor((std::fabs(product) + 5000) / 10000));
    return product < 0 ? -rounded : rounded;
}

QString euro(qint64 amountCents) {
    // Formats the cents with a comma as the decimal separator, as the Italian messages show
    // amounts.
    return amount::centsText(amountCents, u',');
}

// "22.00" -> "22%", "5.50" -> "5,5%".
QString ratePercent(const QString& rate) {
    // Text that does not parse as a rate comes back unchanged, without a '%'.
    const auto value = cents(rate);
    if (!value)
        return rate;
    QString text = euro(*value);
    // Strips trailing zeros, then a bare comma, so only decimals are trimmed and "22,00" becomes
    // "22".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text + u'%';
}

// An empty or unreadable rate is not zero.
bool isZeroRate(const QString& rate) {
    const auto value = cents(rate);
    return value && *value == 0;
}

// Only trims; there is no case folding, so "n2" is compared as written.
QString natureOf(const QString& nature) {
    return nature.trimmed();
}

// Holds a reference to the document, so it must not outlive it. Findings accumulate across one
// run, so each Checker is meant to run once. m_body stays 0 during the transmission checks and is
// the body number, from 1, afterwards.
class Checker {
public:
    Checker(const ReadDocument& document, const QDate& today)
        : m_document(document), m_today(today) {}

    // The transmission checks run before any body, while m_body is still 0, so their messages
    // carry no "Documento" prefix.
    QVector<Finding> run() {
        transmission();
        for (int b = 0; b < m_document.bodies.size(); ++b) {
            m_body = b + 1;
            body(m_document.bodies.at(b));
        }
        return m_findings;
    }

private:
    // The "Documento n," prefix appears only when the file has more than one body. The SDI code is
    // appended when present, and the first letter is raised, so "riga 3: …" becomes "Riga 3: …
    // (SDI: 00400)". Header findings (m_body 0) are filed under body 1.
    void add(const QString& code, int line, const QString& field, const QString& text) {
        QString message;
        if (m_document.bodies.size() > 1 && m_body > 0)
            message = QStringLiteral("Documento %1, ").arg(m_body);
        message += text;
        if (!code.isEmpty())
            message += QStringLiteral(" (SDI: %1)").arg(code);
        if (!message.isEmpty())
            message[0] = message.at(0).toUpper();
        m_findings.append({code, m_body == 0 ? 1 : m_body, line, field, message});
    }
    void lineFinding(const QString& code, const ReadLine& line, int index, const QString& field,
                     const QString& text) {
        // Uses the line's own NumeroLinea when it is an integer, and otherwise its position from
        // 1.
        bool ok = false;
        int number = line.numeroLinea.toInt(&ok);
        if (!ok)
            number = index + 1;
        add(code, number, field, QStringLiteral("riga %1: %2").arg(number).arg(text));
    }

    void transmission() {
        const ReadDocument& d = m_document;
        // FPA12 when the format says so, or when the format is empty and versione says FPA12.
        const bool publicAdministration =
            d.formatoTrasmissione == QLatin1String("FPA12") ||
            (d.formatoTrasmissione.isEmpty() && d.versione == QLatin1String("FPA12"));
        const QString code = d.codiceDestinatario;
        // FPA12 needs a 6-character code and every other format a 7-character one.
        const int wanted = publicAdministration ? 6 : 7;
        if (code.size() != wanted)
            add(QStringLiteral("00427"), 0, QStringLiteral("CodiceDestinatario"),
                QStringLiteral("codice destinatario \"%1\" di %2 caratteri: per %3 ne servono %4")
                    .arg(code)
                    .arg(code.size())
                    .arg(publicAdministration ? QStringLiteral("FPA12") : QStringLiteral("FPR12"))
                    .arg(wanted));
        // A PEC address passes only beside the code "0000000".
        if (!d.pecDestinatario.isEmpty() && code != QLatin1String("0000000"))
            add(QStringLiteral("00426"), 0, QStringLiteral("PECDestinatario"),
                QStringLiteral("PEC destinatario presente con codice destinatario \"%1\" "
                               "(ammessa solo con \"0000000\")")
                    .arg(code));
        // Nazione is preferred; idPaese is used only when nazione is empty.
        const QString customerCountry =
            d.customer.nazione.isEmpty() ? d.customer.idPaese : d.customer.nazione;
        // Only an exact "IT" after trimming counts as Italian. A customer with no country skips
        // both the "XXXXXXX" check and the missing-identifier check.
        const bool italian = customerCountry.trimmed() == QLatin1String("IT");
        if (code == QLatin1String("XXXXXXX") && italian)
            add(QStringLiteral("00313"), 0, QStringLiteral("CodiceDestinatario"),
                QStringLiteral("codice destinatario \"XXXXXXX\" riservato ai clienti esteri, "
                               "ma il cliente è italiano"));
        if (italian && d.customer.idCodice.trimmed().isEmpty() &&
            d.customer.codiceFiscale.trimmed().isEmpty())
            add(QStringLiteral("00417"), 0, QStringLiteral("CessionarioCommittente"),
                QStringLiteral("cliente italiano senza partita IVA né codice fiscale"));
    }

    void body(const ReadBody& body) {
        generalData(body);
        lines(body);
        summaries(body);
        coverage(body);
    }

    void generalData(const ReadBody& body) {
        // The number passes as long as it holds at least one digit anywhere.
        if (!body.numero.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            add(QStringLiteral("00425"), 0, QStringLiteral("Numero"),
                QStringLiteral("numero documento \"%1\" senza alcuna cifra").arg(body.numero));
        // Kept for retiredNature, so generalData must run before lines and summaries of the same
        // body. An unreadable date skips the future-date check and every retired-nature finding.
        m_date = QDate::fromString(body.data, QStringLiteral("yyyy-MM-dd"));
        if (m_date.isValid() && m_date > m_today)
            add(QStringLiteral("00403"), 0, QStringLiteral("Data"),
                QStringLiteral("data documento %1 successiva a oggi (%2)")
                    .arg(m_date.toString(QStringLiteral("dd/MM/yyyy")),
                         m_today.toString(QStringLiteral("dd/MM/yyyy"))));
        // A discount with an empty tipo is not checked.
        for (const ReadDiscount& discount : body.discounts)
            if (!discount.tipo.isEmpty() && discount.percentuale.isEmpty() &&
                discount.importo.isEmpty())
                add(QStringLiteral("00437"), 0, QStringLiteral("ScontoMaggiorazione"),
                    QStringLiteral("sconto/maggiorazione del documento di tipo %1 senza "
                                   "percentuale né importo")
                        .arg(discount.tipo));
    }

    // Plain N2, N3 and N6 were split into sub-codes from 2021.
    bool retiredNature(const QString& nature) const {
        static const QSet<QString> retired = {QStringLiteral("N2"), QStringLiteral("N3"),
                                              QStringLiteral("N6")};
        // Retired only when the body's date is valid and on or after 1 January 2021.
        return retired.contains(nature) && m_date.isValid() && m_date >= QDate(2021, 1, 1);
    }

    void lines(const ReadBody& body) {
        for (int i = 0; i < body.lines.size(); ++i) {
            const ReadLine& line = body.lines.at(i);
            const QString nature = natureOf(line.natura);
            const bool zero = isZeroRate(line.aliquotaIVA);
            // An unreadable rate counts as non-zero, so a line with a nature and an unreadable
            // rate gets 00401.
            if (zero && nature.isEmpty())
                lineFinding(QStringLiteral("00400"), line, i, QStringLiteral("Natura"),
                            QStringLiteral("aliquota 0 senza Natura"));
            if (!zero && !nature.isEmpty())
                lineFinding(QStringLiteral("00401"), line, i, QStringLiteral("Natura"),
                            QStringLiteral("Natura %1 con aliquota %2 (ammessa solo ad aliquota 0)")
                                .arg(nature, ratePercent(line.aliquotaIVA)));
            // Checked whatever the rate, so one line can get both 00401 and 00445.
            if (retiredNature(nature))
                lineFinding(
                    QStringLiteral("00445"), line, i, QStringLiteral("Natura"),
                    QStringLiteral("Natura %1 non più ammessa dal 2021: usare un sottocodice "
                                   "(per esempio %1.1)")
                        .arg(nature));
            // Only the exact text "SI" counts as a withholding.
            if (line.ritenuta == QLatin1String("SI") && !body.hasDatiRitenuta)
                lineFinding(QStringLiteral("00411"), line, i, QStringLiteral("Ritenuta"),
                            QStringLiteral("Ritenuta SI senza blocco DatiRitenuta nel documento "
                                           "(il programma non lo scrive: togliere la ritenuta)"));
            for (const ReadDiscount& discount : line.discounts)
                if (!discount.tipo.isEmpty() && discount.percentuale.isEmpty() &&
                    discount.importo.isEmpty())
                    lineFinding(QStringLiteral("00438"), line, i,
                                QStringLiteral("ScontoMaggiorazione"),
                                QStringLiteral("sconto/maggiorazione di tipo %1 senza percentuale "
                                               "né importo")
                                    .arg(discount.tipo));
            lineTotal(line, i);
        }
    }

    // PrezzoTotale = unit price adjusted by its discounts in order, times the quantity.
    void lineTotal(const ReadLine& line, int index) {
        // If either price is unreadable, the line's total is not checked.
        const auto unit = number(line.prezzoUnitario);
        const auto total = number(line.prezzoTotale);
        if (!unit || !total)
            return;
        long double price = *unit;
        for (const ReadDiscount& discount : line.discounts) {
            // MG raises the price and any other tipo, empty included, lowers it. A readable
            // percentage wins over an amount. Each step works on the price already adjusted: 100
            // with two 10% discounts gives 90, then 81.
            const long double sign = discount.tipo == QLatin1String("MG") ? 1 : -1;
            if (const auto percentage = number(discount.percentuale))
                price += sign * price * *percentage / 100;
            else if (const auto perUnit = number(discount.importo))
                price += sign * *perUnit;
        }
        // An empty or unreadable quantity counts as 1.
        long double quantity = 1;
        if (!line.quantita.isEmpty())
            if (const auto q = number(line.quantita))
                quantity = *q;
        const long double expected = price * quantity;
        // The tolerance is one cent: unit 10 × quantity 3 passes a total of 30.01 and flags 30.02.
        if (std::fabs(static_cast<double>(expected - *total)) > 0.01 + 1e-9)
            lineFinding(QStringLiteral("00423"), line, index, QStringLiteral("PrezzoTotale"),
                        QStringLiteral("prezzo totale %1 diverso da prezzo unitario × quantità "
                                       "(con sconti) = %2")
                            .arg(QString(line.prezzoTotale).replace(u'.', u','),
                                 QString::number(double(expected), 'f', 2).replace(u'.', u',')));
    }

    QString summaryName(const ReadSummary& summary) const {
        const QString nature = natureOf(summary.natura);
        // The nature is named only for a zero-rate summary; otherwise only the rate is shown.
        return nature.isEmpty() || !isZeroRate(summary.aliquotaIVA)
                   ? QStringLiteral("riepilogo %1").arg(ratePercent(summary.aliquotaIVA))
                   : QStringLiteral("riepilogo %1 %2")
                         .arg(ratePercent(summary.aliquotaIVA), nature);
    }

    void summaries(const ReadBody& body) {
        for (const ReadSummary& summary : body.summaries) {
            const QString nature = natureOf(summary.natura);
            const bool zero = isZeroRate(summary.aliquotaIVA);
            const QString name = summaryName(summary);
            if (zero && nature.isEmpty())
                add(QStringLiteral("00429"), 0, QStringLiteral("Natura"),
                    QStringLiteral("%1: aliquota 0 senza Natura").arg(name));
            if (!zero && !nature.isEmpty())
                add(QStringLiteral("00430"), 0, QStringLiteral("Natura"),
                    QStringLiteral("%1: Natura %2 ammessa solo ad aliquota 0").arg(name, nature));
            if (retiredNature(nature))
                add(QStringLiteral("00445"), 0, QStringLiteral("Natura"),
                    QStringLiteral("%1: Natura %2 non più ammessa dal 2021: usare un sottocodice")
                        .arg(name, nature));
            if (nature.startsWith(QLatin1String("N6")) &&
                summary.esigibilitaIVA == QLatin1String("S"))
                add(QStringLiteral("00420"), 0, QStringLiteral("EsigibilitaIVA"),
                    QStringLiteral("%1: Natura %2 (inversione contabile) con scissione dei "
                                   "pagamenti (EsigibilitaIVA S)")
                        .arg(name, nature));

            const auto taxable = cents(summary.imponibileImporto);
            const auto tax = cents(summary.imposta);
            const auto rate = cents(summary.aliquotaIVA);
            if (taxable && tax && rate) {
                // A difference of one cent is allowed: taxable 100.00 at 22% expects 2200 cents,
                // so 22.01 passes and 22.02 is flagged.
                const qint64 expected = taxCents(*taxable, *rate);
                if (std::llabs(*tax - expected) > 1)
                    add(QStringLiteral("00421"), 0, QStringLiteral("Imposta"),
                        QStringLiteral("%1: imposta %2 diversa da %3 × %4 = %5")
                            .arg(name, euro(*tax), euro(*taxable), ratePercent(summary.aliquotaIVA),
                                 euro(expected)));
            }
            // Needs only taxable and rate, so this runs even when the tax text is unreadable.
            if (taxable && rate) {
                // The lines of the summary: same rate, and at rate 0 the same nature.
                long double sum = 0;
                for (const ReadLine& line : body.lines) {
                    const auto lineRate = cents(line.aliquotaIVA);
                    // Lines are matched on the rate in cents, so "22" and "22.00" meet.
                    if (!lineRate || *lineRate != *rate)
                        continue;
                    if (zero && natureOf(line.natura) != nature)
                        continue;
                    // An unreadable line total adds 0 rather than skipping the summary.
                    sum += number(line.prezzoTotale).value_or(0);
                }
                sum += number(summary.arrotondamento).value_or(0);
                // Compared in euros with a tolerance of one euro, far wider than the one-cent tax
                // check.
                const long double declared = *taxable / 100.0L;
                if (std::fabs(static_cast<double>(declared - sum)) > 1.0 + 1e-9)
                    add(QStringLiteral("00422"), 0, QStringLiteral("ImponibileImporto"),
                        QStringLiteral("%1: imponibile %2 diverso dalla somma delle righe (più "
                                       "arrotondamento) %3")
                            .arg(name, euro(*taxable),
                                 QString::number(double(sum), 'f', 2).replace(u'.', u',')));
            }
        }
    }

    // Every rate (and at rate 0 every nature) of the lines has its summary, and
    // no zero-rate summary stands for a nature no line has.
    void coverage(const ReadBody& body) {
        // Every readable summary rate is recorded, but natures only from zero-rate summaries. An
        // empty nature is recorded too.
        QSet<qint64> summaryRates;
        QSet<QString> summaryNatures;
        for (const ReadSummary& summary : body.summaries) {
            if (const auto rate = cents(summary.aliquotaIVA))
                summaryRates.insert(*rate);
            if (isZeroRate(summary.aliquotaIVA))
                summaryNatures.insert(natureOf(summary.natura));
        }
        QSet<qint64> reportedRates;
        QSet<QString> lineNatures;
        QSet<QString> reportedNatures;
        for (int i = 0; i < body.lines.size(); ++i) {
            const ReadLine& line = body.lines.at(i);
            const auto rate = cents(line.aliquotaIVA);
            if (!rate)
                continue;
            // Each missing rate is reported once, on the first line that carries it.
            if (!summaryRates.contains(*rate) && !reportedRates.contains(*rate)) {
                reportedRates.insert(*rate);
                lineFinding(QStringLiteral("00419"), line, i, QStringLiteral("DatiRiepilogo"),
                            QStringLiteral("aliquota %1 senza riepilogo")
                                .arg(ratePercent(line.aliquotaIVA)));
            }
            if (*rate != 0)
                continue;
            const QString nature = natureOf(line.natura);
            lineNatures.insert(nature);
            // Skipped when no zero-rate summary exists, since 00419 has then already named rate 0.
            // Lines without a nature are also skipped, and each nature is reported once.
            if (summaryRates.contains(0) && !nature.isEmpty() && !summaryNatures.contains(nature) &&
                !reportedNatures.contains(nature)) {
                reportedNatures.insert(nature);
                lineFinding(QStringLiteral("00443"), line, i, QStringLiteral("DatiRiepilogo"),
                            QStringLiteral("Natura %1 ad aliquota 0 senza riepilogo").arg(nature));
            }
        }
        // lineNatures holds only zero-rate lines, so a zero-rate summary whose nature appears just
        // on rated lines is still reported.
        for (const ReadSummary& summary : body.summaries) {
            const QString nature = natureOf(summary.natura);
            if (isZeroRate(summary.aliquotaIVA) && !nature.isEmpty() &&
                !lineNatures.contains(nature))
                add(QStringLiteral("00444"), 0, QStringLiteral("Natura"),
                    QStringLiteral("%1: nessuna riga ad aliquota 0 con Natura %2")
                        .arg(summaryName(summary), nature));
        }
    }

    const ReadDocument& m_document;
    QDate m_today;
    QDate m_date;
    int m_body = 0;
    QVector<Finding> m_findings;
};

} // namespace

QVector<Finding> checkDocument(const ReadDocument& document, const QDate& today) {
    // A fresh Checker for each call, so findings never carry over between documents.
    return Checker(document, today).run();
}

QVector<Finding> checkInvoice(fatturapa::Form form, const fatturapa::InvoiceData& data,
                              const QDate& today) {
    QVector<Finding> findings;
    // These findings carry no SDI code and are all filed under body 1.
    for (const auto& problem : fatturapa::unwritableValues(data))
        findings.append({QString(), 1, problem.line, problem.field, problem.message});
    bool ok = false;
    // A missing or non-numeric n_rate is not reported; only a negative count is.
    const int instalments = data.header.value(QStringLiteral("n_rate")).toInt(&ok);
    if (ok && instalments < 0)
        findings.append({QString(), 1, 0, QStringLiteral("n_rate"),
                         QStringLiteral("Testata, campo \"n_rate\": %1 rate, numero negativo")
                             .arg(instalments)});
    // When stored values already fail, the document is not built, so the two kinds of finding
    // never mix.
    if (!findings.isEmpty())
        return findings;
    try {
        return checkDocument(fatturapa::writtenValues(form, data), today);
    } catch (const AppError& error) {
        findings.append(
            {QString(), 1, 0, QString(),
             QStringLiteral("Il file non può essere scritto: %1").arg(error.message())});
        return findings;
    }
}

// One message per line, in the order found; an empty list gives an empty string.
QString describe(const QVector<Finding>& findings) {
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append(finding.message);
    return lines.join(QLatin1Char('\n'));
}

} // namespace preflight
