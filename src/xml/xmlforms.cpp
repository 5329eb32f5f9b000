#include "xml/xmlforms.h"

#include "xml/amounttext.h"

#include <QDate>
#include <QIODevice>
#include <optional>

namespace xmlforms {

namespace {

QString decimalPicture(int decimals) {
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                        : QStringLiteral("0");
}

// The amount pictures write a comma and, without grouping, nothing else to swap.
QString formatDotted(double value, int decimals) {
    return amount::formatPicture(value, decimalPicture(decimals))
        .replace(QLatin1Char(','), QLatin1Char('.'));
}

// A text that already has no more decimals than asked for, and few enough digits
// that its double holds it exactly to that many places, rounds to itself: it is
// rewritten digit by digit, without the exact binary expansion. Nothing when the
// text needs the general reading (blanks, exponent, more decimals, many digits).
std::optional<QString> plainDecimal(const QString& text, int decimals) {
    const QChar* c = text.constData();
    const QChar* const end = c + text.size();
    bool negative = false;
    if (c < end && (*c == u'-' || *c == u'+'))
        negative = *c++ == u'-';
    // Digits only, dots skipped as the lenient reading skips them, one comma.
    char16_t integer[32];
    char16_t fraction[16];
    int integerDigits = 0;
    int fractionDigits = 0;
    bool comma = false;
    bool anyDigit = false;
    for (; c < end; ++c) {
        const char16_t u = c->unicode();
        if (u == u'.')
            continue;
        if (u == u',' && !comma) {
            comma = true;
            continue;
        }
        if (u < u'0' || u > u'9')
            return std::nullopt;
        anyDigit = true;
        if (comma) {
            if (fractionDigits >= decimals)
                return std::nullopt;
            fraction[fractionDigits++] = u;
        } else {
            if (integerDigits == 0 && u == u'0')
                continue; // leading zeros
            if (integerDigits >= 15)
                return std::nullopt;
            integer[integerDigits++] = u;
        }
    }
    if (!anyDigit || integerDigits + decimals > 15 || decimals > 16)
        return std::nullopt;
    bool zero = integerDigits == 0;
    for (int i = 0; i < fractionDigits; ++i)
        zero = zero && fraction[i] == u'0';
    QString result;
    result.reserve(integerDigits + decimals + 3);
    if (negative && !zero)
        result += u'-';
    if (integerDigits == 0)
        result += u'0';
    else
        result.append(reinterpret_cast<const QChar*>(integer), integerDigits);
    if (decimals > 0) {
        result += u'.';
        result.append(reinterpret_cast<const QChar*>(fraction), fractionDigits);
        for (int i = fractionDigits; i < decimals; ++i)
            result += u'0';
    }
    return result;
}

QString formatDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

QString EscapeXmlText(const QString& text) {
    // The ampersand first, so the references that follow are not escaped again.
    static const std::pair<QChar, QLatin1StringView> replacements[] = {
        {QLatin1Char('&'), QLatin1StringView("&#38;")},
        {QLatin1Char('!'), QLatin1StringView("&#33;")},
        {QLatin1Char('"'), QLatin1StringView("&#34;")},
        {QLatin1Char('/'), QLatin1StringView("&#47;")},
        {QLatin1Char('-'), QLatin1StringView("&#45;")},
        {QChar(0x00B0), QLatin1StringView("&#176;")},
        {QLatin1Char('@'), QLatin1StringView("&#64;")},
        {QLatin1Char('+'), QLatin1StringView("&#43;")},
        // Not among the historical eight: a name such as "A<B" would break the file.
        {QLatin1Char('<'), QLatin1StringView("&#60;")},
        {QLatin1Char('>'), QLatin1StringView("&#62;")},
    };
    QString result = text;
    for (const auto& [character, reference] : replacements)
        result.replace(character, reference);
    return result;
}

QString escapePlain(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1StringView("&#38;"));
    result.replace(QLatin1Char('<'), QLatin1StringView("&#60;"));
    result.replace(QLatin1Char('>'), QLatin1StringView("&#62;"));
    return result;
}

QString FormatXmlDecimal(const QString& text, int decimals) {
    if (const auto written = plainDecimal(text, decimals))
        return *written;
    const auto number = amount::readLenient(text);
    if (!number)
        throw ConversionError(amount::notANumberMessage(text));
    return formatDotted(*number, decimals);
}

QString FormatXmlDecimal(const QVariant& value, int decimals) {
    if (value.metaType().id() == QMetaType::QString)
        if (const auto written = plainDecimal(value.toString(), decimals))
            return *written;
    return formatDotted(amount::lenientNumber(value), decimals);
}

QString dottedRawText(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char(','), QLatin1Char('.'));
}

QString FormatXmlDate(const QString& text) {
    const QDate date = amount::readDate(text);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    return formatDate(date);
}

QString FormatXmlDate(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        throw ConversionError(
            QStringLiteral("Could not convert variant of type (Null) into type (Date)"));
    if (value.metaType().id() == QMetaType::QDate)
        return formatDate(value.toDate());
    return FormatXmlDate(value.toString());
}

void LineWriter::line(const QString& text) {
    const QByteArray bytes = text.toUtf8() + "\r\n";
    if (m_device->write(bytes) != bytes.size())
        throw FileError(m_device->errorString());
}

void LineWriter::element(const QString& tag, const QString& value) {
    line(QLatin1Char('<') + tag + QLatin1Char('>') + value + QStringLiteral("</") + tag +
         QLatin1Char('>'));
}

} // namespace xmlforms
