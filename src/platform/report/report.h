#pragma once

#include <QRectF>
#include <QString>
#include <QVector>
#include <deque>
#include <functional>

class Dataset;
class Record;
class QPainter;
class QPrinter;
class QWidget;

// A small banded report engine: a report over one dataset with a page header, a
// detail band per row and a page footer, measured in millimetres on an A4 page.
// Building a report is two steps: prepare() runs every band's before-print hook,
// reads the data and breaks the pages, so that every error is raised there and
// before any window opens; render() then only paints the prepared pages, on the
// preview, a printer or a PDF file.
namespace report {

enum class Align { Left, Right, Center };

struct Font {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

inline Font arial(double points) {
    Font f;
    f.points = points;
    return f;
}

// One thing printed in a band; positions in millimetres from the band's top left.
struct Element {
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;          // a line goes from the top left to the bottom right corner
    double penWidth = 1;  // lines and boxes
    Font font;
    Align align = Align::Left;
    bool autoSize = false;      // texts without a width grow to their content
    // Left-aligned text wider than its width is cut. Right-aligned and centred
    // text, the amounts, overflows to the left instead: cut, 1195,00 would read 195,00.
    bool cut = true;
    QString text;               // captions, and labels set by a before-print hook
    Dataset* dataset = nullptr; // a field: its stored text
    QString field;
    bool pageNumber = false;

    void setText(const QString& value) { text = value; }
};

struct Frame {
    bool top = false, bottom = false, left = false, right = false;
    double penWidth = 1;
};

class Band {
public:
    explicit Band(double height = 0) : m_height(height) {}

    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    Frame frame;
    // Runs before each printing of the band; may change labels, may throw.
    std::function<void()> beforePrint;

    // The returned elements stay valid for the band's life.
    Element* addCaption(double left, double top, const QString& text, const Font& font = {});
    // A text that a before-print hook sets; a width of 0 sizes it to its text.
    Element* addLabel(double left, double top, double width, Align align = Align::Left, const Font& font = {});
    // The stored text of a dataset field; a width of 0 sizes it to its text.
    Element* addField(double left, double top, double width, Dataset* dataset, const QString& field,
                      Align align = Align::Left, const Font& font = {});
    Element* addPageNumber(double left, double top, double width, Align align = Align::Left, const Font& font = {});
    Element* addHLine(double left, double top, double width, double penWidth = 1);
    Element* addVLine(double left, double top, double height, double penWidth = 1);
    Element* addBox(double left, double top, double width, double height, double penWidth = 1);

    const std::deque<Element>& elements() const { return m_elements; }

private:
    Element* add(Element element);
    double m_height;
    std::deque<Element> m_elements;
};

// What prepare() leaves: resolved texts and shapes in page millimetres.
struct PrintedItem {
    Element::Kind kind = Element::Kind::Text;
    QRectF rect;
    double penWidth = 1;
    Font font;
    Align align = Align::Left;
    bool autoSize = false;
    bool cut = true;
    QString text;
};

struct PreparedPage {
    QVector<PrintedItem> items;
    // The texts on the page in printing order (band by band), for checks.
    QStringList texts() const;
};

class Report {
public:
    explicit Report(const QString& name) : m_name(name) {}
    const QString& name() const { return m_name; }

    // Page in millimetres, A4 portrait with 10 mm margins unless set.
    QSizeF paperSize{210, 297};
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    bool framePage = false; // a frame line around the printable area of every page

    // The rows of the detail band: every row of this dataset, in its order.
    Dataset* dataSet = nullptr;
    Band pageHeader;
    Band detail;
    Band pageFooter;

    // Runs the hooks and breaks the pages. Throws whatever a hook or the data throws.
    QVector<PreparedPage> prepare();
    // Paints prepared pages on a printer set up by setUpPrinter (page after page).
    static void render(QPrinter& printer, const QVector<PreparedPage>& pages);
    static void setUpPrinter(QPrinter& printer);

    // The name the printed document is saved under, without folder and extension
    // ("Fattura_12_2026-12-13"); read when the preview opens.
    std::function<QString()> documentName;
    // Where "Salva PDF" proposes to write a document of that name: the user's documents folder.
    static QString proposedPdfPath(const QString& documentName);

    // Prepares, then shows the preview from which the user prints: at page width,
    // in a window of most of the screen, with "Salva PDF" beside "Stampa".
    void preview(QWidget* parent);
    // Prepares and writes a PDF file; returns the prepared pages.
    QVector<PreparedPage> writePdf(const QString& path);

private:
    void emitBand(Band& band, double top, int pageNumber, const Record* row, PreparedPage& page);

    QString m_name;
};

} // namespace report
