/*
 * Turns the report's bands into prepared pages in page millimetres, then paints them. prepare()
 * checks the dataset, starts a page (optional frame box, then the page header), emits the detail
 * band once per row, breaks the page when a row would reach into the footer, and closes each page
 * with the footer. emitBand runs the band's hook, copies its elements shifted to the page with
 * their texts resolved, and adds the band's frame lines. render() scales a painter to millimetres
 * and paintItem draws each item; preview() and writePdf() both prepare first and render only
 * afterwards.
 */
#include "platform/report/report.h"

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/dialogs.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

namespace report {

namespace {
// A pen width of 1 is the engine's thin line.
constexpr double kPenUnitMm = 0.2;

// Texts are measured and drawn in device pixels at their true size: a font shrunk
// to a few pixels for a painter scaled to millimetres gets whole-pixel advances
// and a one-pixel underline, so its text grows wider and its underline a millimetre thick.
QFont qtFont(const Font& font) {
    QFont f(font.family);
    f.setPointSizeF(font.points);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

// The part of a text that its width shows: the start of left-aligned text, the
// end of right-aligned text, the middle of centred text.
QString fitted(const QFontMetricsF& metrics, QString text, double width, Align align) {
    // Right-aligned text loses characters from the front, so its end stays. Centred text starts
    // with fromFront false, flips before each removal, and so drops one character from the front,
    // then one from the back, and so on: "ABCDE" loses A, then E. A width too small for a single
    // character gives the empty text.
    bool fromFront = align == Align::Right;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > width) {
        if (align == Align::Center) {
            fromFront = !fromFront;
        }
        if (fromFront)
            text.remove(0, 1);
        else
            text.chop(1);
    }
    return text;
}

void paintItem(QPainter& painter, const QPrinter& printer, const PrintedItem& item) {
    switch (item.kind) {
    case Element::Kind::Line:
    case Element::Kind::Box: {
        QPen pen(Qt::black);
        // Pen width 1 draws 0.2 mm, width 2 draws 0.4 mm; the painter is already scaled to
        // millimetres by render().
        pen.setWidthF(item.penWidth * kPenUnitMm);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (item.kind == Element::Kind::Line)
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
        else
            painter.drawRect(item.rect);
        return;
    }
    case Element::Kind::Text: {
        if (item.text.isEmpty())
            return;
        const QFont font = qtFont(item.font);
        const QFontMetricsF metrics(font, &printer);
        // Converts millimetres to printer dots: at 600 dpi, 600 / 25.4 gives about 23.6 dots per
        // mm.
        const double dotsPerMm = printer.resolution() / 25.4;
        const QRectF rect(item.rect.topLeft() * dotsPerMm, item.rect.size() * dotsPerMm);
        // The measured text plus one millimetre of slack.
        const double advance = metrics.horizontalAdvance(item.text) + dotsPerMm;
        const bool whole = item.autoSize || !item.cut;
        // Auto-sized text takes its own advance; uncut text takes the wider of its advance and its
        // rect; cut text keeps the rect's width and is shortened by fitted(). A 17 mm date in a
        // 15.6 mm uncut field gets a 17 mm box.
        const double width = item.autoSize ? advance : whole ? qMax(advance, rect.width()) : rect.width();
        const QString shown = whole ? item.text : fitted(metrics, item.text, width, item.align);
        // Text that may overflow grows away from its alignment side.
        double left = rect.left();
        // A right-aligned box keeps its right edge on the rect's right edge, so extra width goes
        // to the left; a centred box grows equally on both sides; auto-sized and left-aligned
        // boxes start at the rect's left.
        if (!item.autoSize && item.align == Align::Right)
            left = rect.right() - width;
        else if (!item.autoSize && item.align == Align::Center)
            left = rect.center().x() - width / 2;
        // The box height comes from the font, not from the rect, whose height labels and fields
        // leave at 0.
        const QRectF box(left, rect.top(), width, metrics.height());
        int flags = Qt::AlignTop | Qt::TextSingleLine;
        flags |= item.align == Align::Right ? Qt::AlignRight : item.align == Align::Center ? Qt::AlignHCenter
                                                                                             : Qt::AlignLeft;
        painter.save();
        // Undoes render()'s millimetre scale so the text is laid out in device pixels; restore()
        // brings the millimetre scale back for the next item.
        painter.scale(1 / dotsPerMm, 1 / dotsPerMm);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(box, flags, shown);
        painter.restore();
        return;
    }
    }
}
} // namespace

// ---------------------------------------------------------------- bands

Element* Band::add(Element element) {
    // A deque keeps references to its existing elements across push_back, which is what keeps the
    // returned pointers valid as more elements are added.
    m_elements.push_back(std::move(element));
    return &m_elements.back();
}

Element* Band::addCaption(double left, double top, const QString& text, const Font& font) {
    Element e;
    e.rect = QRectF(left, top, 0, 0);
    e.autoSize = true;
    e.text = text;
    e.font = font;
    return add(e);
}

Element* Band::addLabel(double left, double top, double width, Align align, const Font& font) {
    Element e;
    e.rect = QRectF(left, top, width, 0);
    // A width of 0 or less makes the label grow to its text.
    e.autoSize = width <= 0;
    e.align = align;
    // Only left-aligned labels are cut; right-aligned and centred ones overflow away from their
    // alignment side.
    e.cut = align == Align::Left;
    e.font = font;
    return add(e);
}

Element* Band::addField(double left, double top, double width, Dataset* dataset, const QString& field, Align align,
                        const Font& font) {
    // A field is a label with a data source; the alignment and cut rules come from addLabel.
    Element* e = addLabel(left, top, width, align, font);
    e->dataset = dataset;
    e->field = field;
    return e;
}

Element* Band::addPageNumber(double left, double top, double width, Align align, const Font& font) {
    Element* e = addLabel(left, top, width, align, font);
    e->pageNumber = true;
    return e;
}

Element* Band::addHLine(double left, double top, double width, double penWidth) {
    Element e;
    e.kind = Element::Kind::Line;
    e.rect = QRectF(left, top, width, 0);
    e.penWidth = penWidth;
    return add(e);
}

Element* Band::addVLine(double left, double top, double height, double penWidth) {
    Element e;
    e.kind = Element::Kind::Line;
    e.rect = QRectF(left, top, 0, height);
    e.penWidth = penWidth;
    return add(e);
}

Element* Band::addBox(double left, double top, double width, double height, double penWidth) {
    Element e;
    e.kind = Element::Kind::Box;
    e.rect = QRectF(left, top, width, height);
    e.penWidth = penWidth;
    return add(e);
}

// ---------------------------------------------------------------- pages

QStringList PreparedPage::texts() const {
    QStringList result;
    for (const PrintedItem& item : items)
        if (item.kind == Element::Kind::Text)
            result << item.text;
    return result;
}

void Report::emitBand(Band& band, double top, int pageNumber, const Record* row, PreparedPage& page) {
    // The hook runs before the elements are copied, so the texts it sets are the ones printed.
    // Header and footer hooks run once per page and the detail hook once per row.
    if (band.beforePrint)
        band.beforePrint();
    const QPointF origin(leftMargin, top);
    for (const Element& e : band.elements()) {
        PrintedItem item;
        item.kind = e.kind;
        item.rect = e.rect.translated(origin);
        item.penWidth = e.penWidth;
        item.font = e.font;
        item.align = e.align;
        item.autoSize = e.autoSize;
        item.cut = e.cut;
        if (e.pageNumber) {
            // The page number passed in is pages.size() right after the page was appended, so the
            // first page prints 1.
            item.text = QString::number(pageNumber);
        } else if (e.dataset) {
            // Detail fields read the row being printed, the others the current row.
            if (!e.dataset->hasField(e.field))
                throw DatabaseError(QStringLiteral("Stampa %1: il campo \"%2\" non esiste nella tabella.").arg(e.dataset->name(), e.field));
            // The row is used only when the field belongs to the report's own dataset and a row is
            // given. Header and footer pass no row and read the dataset's current record. A
            // missing field throws here, before anything is drawn.
            item.text = row && e.dataset == dataSet ? row->text(e.field) : e.dataset->text(e.field);
        } else {
            item.text = e.text;
        }
        page.items << item;
    }
    // Frame lines span the whole printable width and the band's height, whatever the elements
    // cover.
    const double width = paperSize.width() - leftMargin - rightMargin;
    const QRectF area(leftMargin, top, width, band.height());
    auto line = [&](QPointF from, QPointF to) {
        PrintedItem item;
        item.kind = Element::Kind::Line;
        item.rect = QRectF(from, to);
        item.penWidth = band.frame.penWidth;
        page.items << item;
    };
    if (band.frame.top)
        line(area.topLeft(), area.topRight());
    if (band.frame.bottom)
        line(area.bottomLeft(), area.bottomRight());
    if (band.frame.left)
        line(area.topLeft(), area.bottomLeft());
    if (band.frame.right)
        line(area.topRight(), area.bottomRight());
}

QVector<PreparedPage> Report::prepare() {
    if (!dataSet)
        throw DatabaseError(QStringLiteral("Stampa %1: nessun elenco di righe indicato.").arg(m_name));
    if (!dataSet->isActive())
        throw DatabaseError(QStringLiteral("%1: la tabella non è aperta; premere \"Accedi\" nel menu principale.").arg(dataSet->name()));

    QVector<PreparedPage> pages;
    // The footer is always placed at the bottom of the page, however few rows the page holds. On
    // A4 with a 10 mm bottom margin and a 38.9 mm footer, it starts at 297 - 10 - 38.9 = 248.1 mm.
    const double footerTop = paperSize.height() - bottomMargin - pageFooter.height();
    double y = 0;
    auto startPage = [&] {
        pages.append(PreparedPage());
        PreparedPage& page = pages.last();
        if (framePage) {
            PrintedItem frame;
            frame.kind = Element::Kind::Box;
            frame.rect = QRectF(leftMargin, topMargin, paperSize.width() - leftMargin - rightMargin,
                                paperSize.height() - topMargin - bottomMargin);
            page.items << frame;
        }
        emitBand(pageHeader, topMargin, int(pages.size()), nullptr, page);
        y = topMargin + pageHeader.height();
    };
    auto finishPage = [&] { emitBand(pageFooter, footerTop, int(pages.size()), nullptr, pages.last()); };

    startPage();
    // Every row in one go, without moving the list the window shows.
    const QVector<Record> rows = dataSet->records();
    for (const Record& row : rows) {
        // A band that would reach into the footer goes to the next page, unless
        // the page holds no detail yet (a band taller than the room left).
        if (y + detail.height() > footerTop + 1e-9 && y > topMargin + pageHeader.height() + 1e-9) {
            finishPage();
            startPage();
        }
        emitBand(detail, y, int(pages.size()), &row, pages.last());
        y += detail.height();
    }
    // The last page always gets its footer, so an empty dataset still yields one page with header
    // and footer.
    finishPage();
    return pages;
}

// ---------------------------------------------------------------- output

void Report::setUpPrinter(QPrinter& printer) {
    // Zero printer margins and full-page mode put the origin at the paper's corner; the report
    // applies its own margins.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
}

void Report::render(QPrinter& printer, const QVector<PreparedPage>& pages) {
    QPainter painter;
    // If the printer cannot be opened, nothing is painted and no error is raised.
    if (!painter.begin(&printer))
        return;
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int i = 0; i < pages.size(); ++i) {
        // Every page except the first starts with newPage().
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.scale(dotsPerMm, dotsPerMm);
        for (const PrintedItem& item : pages.at(i).items)
            paintItem(painter, printer, item);
        painter.restore();
    }
    painter.end();
}

QString Report::proposedPdfPath(const QString& documentName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // An empty name gives "Documento.pdf".
    const QString name = documentName.isEmpty() ? QStringLiteral("Documento") : documentName;
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void Report::preview(QWidget* parent) {
    QVector<PreparedPage> pages;
    QString name;
    {
        BusyCursor busy; // preparing reads every row of the document
        // prepare() may throw. It runs before the printer and the dialog exist, so a failing hook
        // or field leaves no window open, and the busy cursor ends when this block closes.
        pages = prepare();
        name = documentName ? documentName() : QString();
    }
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    // The print dialog's "print to file" takes its proposed name from here.
    printer.setDocName(name);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(m_name);
    dialog.setWindowTitle(name.isEmpty() ? QStringLiteral("Anteprima di stampa")
                                         : QStringLiteral("Anteprima di stampa - %1").arg(name));
    // The pages are captured by reference: they outlive the dialog, which exec() runs within this
    // function. Each repaint request renders the same prepared pages without reading the data
    // again.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&pages](QPrinter* target) { render(*target, pages); });

    // A page that can be read: most of the screen, the page as wide as the window.
    QSize size(1000, 1000);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = QSize(qMin(1100, available.width() * 9 / 10), available.height() * 9 / 10);
    }
    dialog.resize(size);
    // If no action carries this object name, the preview keeps its default zoom.
    if (auto* fitWidth = dialog.findChild<QAction*>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();

    // The button goes on the first tool bar found; without one, the dialog gets no PDF button.
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* savePdf = toolBar->addAction(QStringLiteral("Salva PDF"));
        savePdf->setObjectName(QStringLiteral("savePdfAction"));
        savePdf->setToolTip(QStringLiteral("Salva il documento come file PDF"));
        // The PDF is rendered from the pages already prepared, so it matches the preview. A
        // cancelled file dialog returns an empty path and nothing is written.
        QObject::connect(savePdf, &QAction::triggered, &dialog, [&dialog, &pages, name] {
            const QString path = dialogs().saveFileName(&dialog, QStringLiteral("Salva PDF"), proposedPdfPath(name),
                                                        QStringLiteral("Documenti PDF (*.pdf)"));
            if (path.isEmpty())
                return;
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(path);
            setUpPrinter(pdf);
            pdf.setDocName(name);
            BusyCursor busy;
            render(pdf, pages);
        });
    }
    dialog.exec();
}

QVector<PreparedPage> Report::writePdf(const QString& path) {
    // Preparing first means a throwing hook stops before the PDF file is opened.
    const QVector<PreparedPage> pages = prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpPrinter(printer);
    // A printer that cannot be opened writes nothing, and the prepared pages are still returned.
    render(printer, pages);
    return pages;
}

} // namespace report
