/*
 * Unit tests for the xmlforms helpers: character escaping, turning comma-decimal amounts and
 * day/month/year dates into dotted fixed-decimal and ISO-like text, and a writer that emits
 * CRLF-terminated UTF-8 lines to a QIODevice. Each data-driven slot pairs a *_data function that
 * adds named rows with a slot that fetches the columns and compares. The outcome helper turns a
 * thrown ConversionError into "error: " plus its message, so one QString column can hold either a
 * result or an expected failure. A seeded random run then checks that the forms agree with the
 * amount readers and keep their output shape.
 */
#include "xml/xmlforms.h"

#include "xml/amounttext.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

// The text of a form, or the message of the conversion error it throws.
template <typename Form> static QString outcome(Form form) {
    try {
        // The form is called exactly once here, so a lambda capturing the fetched columns by
        // reference is enough.
        return form();
    } catch (const ConversionError& error) {
        return QStringLiteral("error: ") + error.message();
    }
}

// QtTest runs the private slots in declaration order, feeding each slot from the *_data function
// whose name it shares minus the suffix.
class TestXmlForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeXmlText_data();
    void escapeXmlText();
    void escapePlain_data();
    void escapePlain();
    void formatXmlDecimal_data();
    void formatXmlDecimal();
    void formatXmlDecimalValue_data();
    void formatXmlDecimalValue();
    void dottedRawText_data();
    void dottedRawText();
    void formatXmlDate_data();
    void formatXmlDate();
    void formatXmlDateValue_data();
    void formatXmlDateValue();
    void lineWriter();
    void lineWriterFailure();
    void randomTextProperty();
};

// The rows expect each of & ! " / - ° @ + < > to become a decimal character reference, while other
// punctuation and accented letters stay as they are.
void TestXmlForms::escapeXmlText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ampersand") << "A&B"
                               << "A&#38;B";
    QTest::newRow("dash and slash") << "a-b/c"
                                    << "a&#45;b&#47;c";
    QTest::newRow("degree and plus") << QString::fromUtf8("5°C +1") << "5&#176;C &#43;1";
    // An existing reference is escaped again: its & becomes &#38;, so applying the function twice
    // changes the text twice.
    QTest::newRow("not idempotent") << "&#38;"
                                    << "&#38;#38;";
    QTest::newRow("quote and bang") << "Say \"hi\"!"
                                    << "Say &#34;hi&#34;&#33;";
    QTest::newRow("at sign") << "info@x.it"
                             << "info&#64;x.it";
    QTest::newRow("angle brackets") << "A<B>C"
                                    << "A&#60;B&#62;C";
    QTest::newRow("untouched") << QString::fromUtf8("L'àccento; è #1")
                               << QString::fromUtf8("L'àccento; è #1");
    QTest::newRow("every character") << QString::fromUtf8("&!\"/-°@+<>")
                                     << "&#38;&#33;&#34;&#47;&#45;&#176;&#64;&#43;&#60;&#62;";
    QTest::newRow("empty") << ""
                           << "";
}

void TestXmlForms::escapeXmlText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(xmlforms::EscapeXmlText(text), expected);
}

void TestXmlForms::escapePlain_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only &, < and > are replaced here; the next row shows that the characters EscapeXmlText also
    // encodes pass through unchanged.
    QTest::newRow("three characters") << "A&B<C>"
                                      << "A&#38;B&#60;C&#62;";
    QTest::newRow("others pass") << "a-b/c +1 @!\""
                                 << "a-b/c +1 @!\"";
}

void TestXmlForms::escapePlain() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(xmlforms::escapePlain(text), expected);
}

// Input uses comma as decimal mark and dot as grouping; output uses dot, exactly the requested
// number of decimals, and no grouping.
void TestXmlForms::formatXmlDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << "1234,5" << 2 << "1234.50";
    QTest::newRow("four decimals") << "12,5" << 4 << "12.5000";
    // 1.125 is exactly representable as a double and rounds half up to 1.13, while 2.675 is stored
    // slightly below the half and so gives 2.67.
    QTest::newRow("exact half up") << "1,125" << 2 << "1.13";
    QTest::newRow("binary below half") << "2,675" << 2 << "2.67";
    QTest::newRow("small half") << "0,005" << 2 << "0.01";
    QTest::newRow("negative half") << "-0,005" << 2 << "-0.01";
    // -0.004 rounds to zero and the sign is dropped, giving "0.00" rather than "-0.00"; the next
    // row shows the same for "-0".
    QTest::newRow("negative rounds to zero") << "-0,004" << 2 << "0.00";
    QTest::newRow("minus zero") << "-0" << 2 << "0.00";
    QTest::newRow("grouping dot skipped") << "1.234,50" << 2 << "1234.50";
    QTest::newRow("integer") << "12" << 2 << "12.00";
    QTest::newRow("three decimals cut") << "1234567,891" << 2 << "1234567.89";
    QTest::newRow("unit price") << "0,1235" << 4 << "0.1235";
    QTest::newRow("integer four decimals") << "3" << 4 << "3.0000";
    // With comma as decimal mark, "5,000" is five, not five thousand, so it pads to "5.00".
    QTest::newRow("picture does not matter") << "5,000" << 2 << "5.00";
    QTest::newRow("blanks") << " 7,5 " << 2 << "7.50";
    QTest::newRow("exponent") << "1,5E2" << 2 << "150.00";
    // The dot is taken as grouping and dropped, so "0.5" reads as 5 and gives "5.00".
    QTest::newRow("dot is grouping") << "0.5" << 2 << "5.00";
    QTest::newRow("letters") << "abc" << 2 << "error: \"abc\" non è un numero";
    // An empty string is rejected rather than read as zero.
    QTest::newRow("empty") << "" << 2 << "error: \"\" non è un numero";
    QTest::newRow("two commas") << "1,2,3" << 2
                                << "error: \"1,2,3\" non è un numero";
}

void TestXmlForms::formatXmlDecimal() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return xmlforms::FormatXmlDecimal(text, decimals); }), expected);
}

void TestXmlForms::formatXmlDecimalValue_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // A default QVariant and a null QString variant both give the missing-value message, whereas a
    // non-null empty string gives the not-a-number message instead.
    QTest::newRow("null") << QVariant()
                          << "error: valore mancante (NULL) dove serve un numero";
    QTest::newRow("typed null")
        << QVariant(QMetaType::fromType<QString>())
        << "error: valore mancante (NULL) dove serve un numero";
    QTest::newRow("text") << QVariant(QStringLiteral("1.234,5")) << "1234.50";
    QTest::newRow("bad text") << QVariant(QStringLiteral("abc"))
                              << "error: \"abc\" non è un numero";
    QTest::newRow("empty text") << QVariant(QString(""))
                                << "error: \"\" non è un numero";
    // A double variant follows the same rounding as text, so 2.675 again gives 2.67.
    QTest::newRow("double") << QVariant(2.675) << "2.67";
    QTest::newRow("integer") << QVariant(12) << "12.00";
}

void TestXmlForms::formatXmlDecimalValue() {
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return xmlforms::FormatXmlDecimal(value, 2); }), expected);
}

// Only commas are swapped for dots: no padding, no rounding and no removal of grouping dots, so
// "1.234,50" becomes "1.234.50".
void TestXmlForms::dottedRawText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two decimals") << "15,00"
                                  << "15.00";
    QTest::newRow("not padded") << "15"
                                << "15";
    QTest::newRow("one decimal") << "7,5"
                                 << "7.5";
    QTest::newRow("grouping kept") << "1.234,50"
                                   << "1.234.50";
    QTest::newRow("empty") << ""
                           << "";
}

void TestXmlForms::dottedRawText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(xmlforms::dottedRawText(text), expected);
}

// Input is day/month/year with one or two digit day and month; output is year-month-day with month
// and day padded to two digits.
void TestXmlForms::formatXmlDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stored form") << "05/03/2024"
                                 << "2024-03-05";
    QTest::newRow("new year") << "01/01/2024"
                              << "2024-01-01";
    QTest::newRow("year end") << "31/12/2023"
                              << "2023-12-31";
    QTest::newRow("one-digit day and month") << "5/3/2024"
                                             << "2024-03-05";
    QTest::newRow("two-digit year windowed") << "05/03/24"
                                             << "2024-03-05";
    QTest::newRow("leap day") << "29/02/2024"
                              << "2024-02-29";
    // The year is written without zero padding, so 0999 gives "999-03-05".
    QTest::newRow("year as plain number") << "05/03/0999"
                                          << "999-03-05";
    // A calendar-impossible date is rejected, not rolled over into March.
    QTest::newRow("no such day") << "31/02/2024"
                                 << "error: \"31/02/2024\" non è una data valida";
    QTest::newRow("empty") << ""
                           << "error: \"\" non è una data valida";
    // Text already in the output form is not accepted as input.
    QTest::newRow("already iso") << "2024-03-05"
                                 << "error: \"2024-03-05\" non è una data valida";
    QTest::newRow("three-digit year") << "05/03/024"
                                      << "error: \"05/03/024\" non è una data valida";
}

void TestXmlForms::formatXmlDate() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return xmlforms::FormatXmlDate(text); }), expected);
}

void TestXmlForms::formatXmlDateValue_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant()
                          << "error: valore mancante (NULL) dove serve una data";
    QTest::newRow("text") << QVariant(QStringLiteral("05/03/2024")) << "2024-03-05";
    // A QDate variant is formatted directly, giving the same text as its stored string form.
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "2024-03-05";
}

void TestXmlForms::formatXmlDateValue() {
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return xmlforms::FormatXmlDate(value); }), expected);
}

// The expected bytes show that each line ends in CR LF, that non-ASCII text is written as UTF-8 (ù
// as C3 B9), and that an empty value still writes both tags.
void TestXmlForms::lineWriter() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    xmlforms::LineWriter writer(&buffer);
    writer.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    writer.line(QStringLiteral("<Sede>"));
    writer.element(QStringLiteral("Comune"), QString::fromUtf8("Cantù"));
    writer.element(QStringLiteral("Vuoto"), QString());
    writer.line(QStringLiteral("</Sede>"));
    QCOMPARE(buffer.data(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                       "<Sede>\r\n"
                                       "<Comune>Cant\xc3\xb9</Comune>\r\n"
                                       "<Vuoto></Vuoto>\r\n"
                                       "</Sede>\r\n"));
}

void TestXmlForms::lineWriterFailure() {
    // The buffer is never opened, so the first write fails.
    QBuffer closed;
    xmlforms::LineWriter writer(&closed);
    // Declares the warning QIODevice prints on that write, which keeps it out of the log and fails
    // the test if it never appears.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY_THROWS_EXCEPTION(FileError, writer.line(QStringLiteral("<a>")));
}

// Seeded random texts, from number-like pieces and from arbitrary code points:
// every reader and form either answers or throws ConversionError, and what the
// forms write has the shape of its form.
void TestXmlForms::randomTextProperty() {
    // Number-like fragments, including overlong digit runs, huge and tiny exponents and date
    // parts, make it likely that random joins reach the parsers' edge cases.
    static const QString pieces[] = {QStringLiteral("0"),
                                     QStringLiteral("9"),
                                     QStringLiteral("5"),
                                     QStringLiteral(","),
                                     QStringLiteral("."),
                                     QStringLiteral("-"),
                                     QStringLiteral("+"),
                                     QStringLiteral("E"),
                                     QStringLiteral("e"),
                                     QStringLiteral(" "),
                                     QStringLiteral("/"),
                                     QStringLiteral("a"),
                                     QStringLiteral("99999999999999999999"),
                                     QStringLiteral("E999"),
                                     QStringLiteral("E-999"),
                                     QStringLiteral("31/"),
                                     QStringLiteral("12/"),
                                     QStringLiteral("2024")};
    // A successful decimal must be an optional minus, at least one digit, a dot and exactly two
    // decimals.
    const QRegularExpression decimalShape(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    // A successful date must have a one to four digit year without a leading zero, then two-digit
    // month and day.
    const QRegularExpression dateShape(QStringLiteral("^[1-9][0-9]{0,3}-[0-9]{2}-[0-9]{2}$"));
    // A fixed seed makes every run produce the same texts, so a failing input can be reproduced.
    QRandomGenerator random(4102024);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // Lengths run from 0 to 11 pieces or characters, so the empty text is also tried.
        const int length = random.bounded(12);
        for (int i = 0; i < length; ++i) {
            // Odd rounds join fragments and even rounds draw code points from 1 up to 0x2FFF, so
            // half the inputs are number-like and half arbitrary.
            if (round % 2)
                text += pieces[random.bounded(int(std::size(pieces)))];
            else
                text += QChar(char16_t(random.bounded(1, 0x3000)));
        }
        // Results are discarded: these calls sit outside any try, so any exception they throw
        // escapes the slot and the run fails.
        amount::readStrict(text);
        amount::readLocale(text);
        amount::generalForm(amount::readLenient(text).value_or(0));
        amount::readShortDate(text);
        try {
            const QString decimal = xmlforms::FormatXmlDecimal(text, 2);
            // FormatXmlDecimal must succeed exactly when readLenient yields a value; this branch
            // and the catch below check both directions.
            QVERIFY2(amount::readLenient(text), qPrintable(text));
            QVERIFY2(decimalShape.match(decimal).hasMatch(), qPrintable(text + " -> " + decimal));
        } catch (const ConversionError&) {
            QVERIFY2(!amount::readLenient(text), qPrintable(text));
        }
        try {
            const QString date = xmlforms::FormatXmlDate(text);
            QVERIFY2(dateShape.match(date).hasMatch(), qPrintable(text + " -> " + date));
        } catch (const ConversionError&) {
        }
        xmlforms::EscapeXmlText(text);
    }
}

// Runs the tests without creating a QApplication, which none of these slots need.
QTEST_APPLESS_MAIN(TestXmlForms)
#include "test_xmlforms.moc"
