/*
 * Builds the service's HTML pages from small pieces. escape() makes text safe to place in markup.
 * table(), fields() and list() each wrap caller values in a fragment and escape every header,
 * label, cell and item themselves. page() escapes only the title and inserts the body fragment
 * unchanged into a full document with an inline style sheet. Callers therefore pass raw data to
 * the fragment builders, and only finished fragments as page's body.
 */
#include "exchange/html.h"

#include <QVector>

namespace html {

// Replaces the five characters that are special in HTML text and in quoted attribute values, so
// the result fits in either place; for example `a<b & "c"` becomes `a&lt;b &amp; &quot;c&quot;`.
QString escape(const QString& text) {
    QString out;
    // Leaves room for roughly one entity per eight characters, so typical text rarely makes the
    // string grow again.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Control characters other than line breaks and tabs have no place in a page.
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out;
}

QString page(const QString& title, const QString& body) {
    // Both %1 markers get the same escaped title, for the tab and the heading. The two-argument
    // arg() fills every marker in one pass, so a "%2" inside the title is not replaced by the
    // body.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"it\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1</title><style>"
               "body{font-family:DejaVu Sans,Arial,sans-serif;margin:1.5em;color:#222}"
               "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.4em;border-bottom:1px solid #aaa}"
               "table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #bbb;padding:.2em .5em;"
               "vertical-align:top}th{background:#eee;text-align:left}td.n{text-align:right}"
               "dl{display:grid;grid-template-columns:max-content auto;gap:.15em 1em}dt{font-weight:bold}dd{margin:0}"
               ".esito{padding:.6em 1em;border-radius:4px;font-weight:bold}.ok{background:#dfd}.ko{background:#fdd}"
               ".avviso{background:#ffd}ul.rilievi li{color:#900}button{font-size:1.1em;padding:.4em 1.2em}"
               "</style></head><body>\n<h1>%1</h1>\n%2\n</body></html>\n")
        .arg(escape(title), body);
}

QString table(const QStringList& headers, const QVector<QStringList>& rows, const QString& cssClass) {
    // An empty class gives a bare tag. The class name is escaped because it lands inside a quoted
    // attribute.
    QString out = cssClass.isEmpty() ? QStringLiteral("<table>")
                                     : QStringLiteral("<table class=\"%1\">").arg(escape(cssClass));
    out += QLatin1String("<tr>");
    for (const QString& header : headers)
        out += QLatin1String("<th>") + escape(header) + QLatin1String("</th>");
    out += QLatin1String("</tr>\n");
    // Rows are not checked against the header count, so a row with fewer cells simply gives a
    // shorter table line.
    for (const QStringList& row : rows) {
        out += QLatin1String("<tr>");
        for (const QString& cell : row)
            out += QLatin1String("<td>") + escape(cell) + QLatin1String("</td>");
        out += QLatin1String("</tr>\n");
    }
    return out + QLatin1String("</table>\n");
}

QString fields(const QVector<QPair<QString, QString>>& pairs) {
    QString out = QStringLiteral("<dl>");
    // A pair whose value is empty, or null, writes neither its label nor its value.
    for (const auto& [label, value] : pairs)
        if (!value.isEmpty())
            out += QLatin1String("<dt>") + escape(label) + QLatin1String("</dt><dd>") + escape(value) +
                   QLatin1String("</dd>");
    return out + QLatin1String("</dl>\n");
}

QString list(const QStringList& items, const QString& cssClass) {
    QString out = cssClass.isEmpty() ? QStringLiteral("<ul>") : QStringLiteral("<ul class=\"%1\">").arg(escape(cssClass));
    for (const QString& item : items)
        out += QLatin1String("<li>") + escape(item) + QLatin1String("</li>");
    return out + QLatin1String("</ul>\n");
}

} // namespace html
