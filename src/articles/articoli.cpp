/*
 * Warehouse articles dialog. The code and description boxes re-run a LIKE query on `Articoli`,
 * while the grid and the navigator show `ArticoliS`. The panel edits the current article. Leaving
 * a price, type or percentage control reformats that field and recomputes the discount amount and
 * the net of its side. "Nuovo" appends an article with default values. A double-click, while the
 * invoice workbench is visible, copies the article into a new line of the current invoice. It then
 * rewrites the header's two VAT summary buckets from all the lines and closes the dialog.
 */
#include "articles/articoli.h"

#include "articles/rules/articleprice.h"
#include "data/diz.h"
#include "invoices/rules/invoicenames.h"
#include "platform/core/errors.h"
#include "xml/amounttext.h"
#include "platform/core/search.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "platform/gui/errorguard.h"
#include "platform/gui/formbehaviour.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {

// Names of the five fields of one price side, in the order recalcPrice takes them; kSale and kCost
// hold the sale and purchase sides.
struct PriceFields {
    QString gross, type, percentage, amount, net;
};
const PriceFields kSale{QStringLiteral("prezzo_unit"), QStringLiteral("sc_tipo"), QStringLiteral("sc_perc"),
                        QStringLiteral("sc_importo"), QStringLiteral("prezzo_tot")};
const PriceFields kCost{QStringLiteral("costo_unit"), QStringLiteral("sc_costo_tipo"),
                        QStringLiteral("sc_costo_perc"), QStringLiteral("sc_costo_importo"),
                        QStringLiteral("costo_tot")};

// Writes the side's results on the current row; a row that is only browsed
// refuses the first write with the not-editing error and keeps its values.
void recalcSide(Dataset& articles, const PriceFields& f) {
    const article::PriceSide out = article::recalcPrice({articles.text(f.gross), articles.text(f.type),
                                                         articles.text(f.percentage), articles.text(f.amount),
                                                         articles.text(f.net)});
    // Amount and percentage are written only when the inputs were readable; the net is written in
    // every case.
    if (out.readable) {
        articles.setValue(f.amount, out.amount);
        if (out.percentage.isEmpty())
            articles.setValue(f.percentage, out.percentage);
    }
    articles.setValue(f.net, out.net);
}

// The buddy lets the caption's mnemonic move focus to its control.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TArticoli::TArticoli(TDiz& diz, QWidget* parent)
    : QDialog(parent), m_diz(diz), m_form(new FormBehaviour(this)) {
    setObjectName(QStringLiteral("TArticoli"));
    setWindowTitle(QStringLiteral("ARTICOLI MAGAZZINO"));
    auto* layout = new QVBoxLayout(this);

    // Search boxes and the list.
    auto* searchRow = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    searchRow->addWidget(caption(QStringLiteral("Codice"), Edit1, this));
    searchRow->addWidget(Edit1, 1);
    searchRow->addWidget(caption(QStringLiteral("Descrizione"), Edit2, this));
    searchRow->addWidget(Edit2, 2);
    BitBtn1 = new QPushButton(QStringLiteral("Nuovo"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    searchRow->addWidget(BitBtn1);
    layout->addLayout(searchRow);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid3 = new DBGrid(this);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->bind(&m_diz.ArticoliS, {{QStringLiteral("codice_val"), QStringLiteral("Codice")},
                                     {QStringLiteral("descrizione"), QStringLiteral("Descrizione")},
                                     {QStringLiteral("um"), QStringLiteral("UM")},
                                     {QStringLiteral("prezzo_tot"), QStringLiteral("Prezzo Netto"), right}});
    // The grid only browses and picks; articles are changed through the panel below it.
    DBGrid3->setReadOnly(true);
    DBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid3->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid3->setColumnWidth(0, 160);
    DBGrid3->setColumnWidth(2, 60);
    DBGrid3->setColumnWidth(3, 120);
    layout->addWidget(DBGrid3, 1);

    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // No insert button: new articles come from "Nuovo", which fills in the defaults.
    DBNavigator1->bind(&m_diz.ArticoliS, DBNavigator::Delete | DBNavigator::Edit | DBNavigator::Post |
                                             DBNavigator::Cancel | DBNavigator::Refresh);
    layout->addWidget(DBNavigator1, 0, Qt::AlignLeft);

    // The article panel, in tab order: the article, then the sale side, then the purchase side.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    // `upper` forces uppercase while typing; `readOnly` marks the fields the program works out.
    auto edit = [&](const char* name, const char* field, bool upper = false, bool readOnly = false) {
        auto* e = new DBEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(&m_diz.ArticoliS, QString::fromLatin1(field));
        if (upper)
            e->setCharCase(DBEdit::CharCase::Upper);
        e->setReadOnly(readOnly);
        return e;
    };
    auto combo = [&](const char* name, const char* field) {
        auto* c = new DBComboBox(panel);
        c->setObjectName(QString::fromLatin1(name));
        // Only the two adjustment codes are offered; adjustmentOf treats any other type as none.
        c->addItems({QStringLiteral("SC"), QStringLiteral("MG")});
        c->bind(&m_diz.ArticoliS, QString::fromLatin1(field));
        return c;
    };
    DBEdit1 = edit("DBEdit1", "descrizione", true);
    auto* stock = edit("DBEdit2", "esistenza");
    auto* unit = edit("DBEdit3", "um");
    auto* rate = edit("DBEdit5", "aliquota");
    auto* codeType = edit("DBEdit10", "codice_tipo", true);
    auto* codeValue = edit("DBEdit15", "codice_val", true);
    grid->addWidget(caption(QStringLiteral("DESCRIZIONE"), DBEdit1, panel), 0, 0);
    grid->addWidget(DBEdit1, 0, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("Esistenza"), stock, panel), 1, 0);
    grid->addWidget(stock, 1, 1);
    grid->addWidget(caption(QStringLiteral("U.M."), unit, panel), 1, 2);
    grid->addWidget(unit, 1, 3);
    grid->addWidget(caption(QStringLiteral("Aliquota"), rate, panel), 1, 4);
    grid->addWidget(rate, 1, 5);
    grid->addWidget(caption(QStringLiteral("Codice Tipo"), codeType, panel), 2, 0);
    grid->addWidget(codeType, 2, 1);
    grid->addWidget(caption(QStringLiteral("Codice Valore"), codeValue, panel), 2, 2);
    grid->addWidget(codeValue, 2, 3, 1, 3);

    struct Side {
        QGroupBox* box;
        DBEdit* gross;
        DBEdit* percentage;
    };
    // Gross, type, percentage, amount, net; the amount and the net are worked out.
    auto side = [&](const QString& title, const PriceFields& f, const std::array<const char*, 4>& names,
                    DBComboBox** typeBox, const char* comboName) {
        auto* box = new QGroupBox(title, panel);
        auto* g = new QGridLayout(box);
        auto* gross = edit(names[0], f.gross.toLatin1().constData());
        *typeBox = combo(comboName, f.type.toLatin1().constData());
        auto* percentage = edit(names[1], f.percentage.toLatin1().constData());
        // Amount and net are read-only: recalcSide overwrites them on every exit.
        auto* discount = edit(names[2], f.amount.toLatin1().constData(), false, true);
        auto* net = edit(names[3], f.net.toLatin1().constData(), false, true);
        const QList<QPair<QString, QWidget*>> controls{{QStringLiteral("Pr. Lordo "), gross},
                                                       {QStringLiteral("Tipo Sc."), *typeBox},
                                                       {QStringLiteral("Sc.Perc."), percentage},
                                                       {QStringLiteral("Tot. Sconto "), discount},
                                                       {QStringLiteral("Pr. Netto"), net}};
        for (int i = 0; i < controls.size(); ++i) {
            g->addWidget(caption(controls.at(i).first, controls.at(i).second, box), 0, i);
            g->addWidget(controls.at(i).second, 1, i);
        }
        for (DBEdit* amountBox : {gross, percentage, discount, net})
            amountBox->setAlignment(Qt::AlignRight);
        return Side{box, gross, percentage};
    };
    const Side sale = side(QStringLiteral("VENDITA"), kSale, {"DBEdit4", "DBEdit6", "DBEdit7", "DBEdit8"},
                           &DBComboBox1, "DBComboBox1");
    const Side cost = side(QStringLiteral("ACQUISTO"), kCost, {"DBEdit9", "DBEdit11", "DBEdit12", "DBEdit13"},
                           &DBComboBox2, "DBComboBox2");
    DBEdit4 = sale.gross;
    DBEdit6 = sale.percentage;
    DBEdit9 = cost.gross;
    DBEdit11 = cost.percentage;
    grid->addWidget(sale.box, 3, 0, 1, 6);
    grid->addWidget(cost.box, 4, 0, 1, 6);
    layout->addWidget(panel);

    const QList<QPair<QWidget*, void (TArticoli::*)()>> exits{
        {DBEdit4, &TArticoli::DBEdit4Exit}, {DBComboBox1, &TArticoli::DBComboBox1Exit},
        {DBEdit6, &TArticoli::DBEdit6Exit}, {DBEdit9, &TArticoli::DBEdit9Exit},
        {DBComboBox2, &TArticoli::DBComboBox2Exit}, {DBEdit11, &TArticoli::DBEdit11Exit}};
    for (const auto& [control, handler] : exits)
        m_form->onExit(control, [this, handler = handler] { (this->*handler)(); });

    connect(Edit1, &QLineEdit::textChanged, this, guardedHandler(this, &TArticoli::Edit1Change));
    connect(Edit2, &QLineEdit::textChanged, this, guardedHandler(this, &TArticoli::Edit2Change));
    connect(BitBtn1, &QPushButton::clicked, this, guardedHandler(this, &TArticoli::BitBtn1Click));
    connect(DBGrid3, &DBGrid::recordDoubleClicked, this, guardedHandler(this, &TArticoli::DBGrid3DblClick));

    // Enter moves to the next control as Tab does.
    m_form->enterAsTab();
    // Escape drops an article being edited; closing saves it, as it always has.
    m_form->watchDatasets({&m_diz.Articoli}, false);
    resize(980, 680);
}

// ---------------------------------------------------------------- window events

void TArticoli::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded(this, [this] { FormShow(); });
}

void TArticoli::done(int result) {
    // A save that fails keeps the window open with the row still being edited.
    if (guarded(this, [this] { FormClose(); }))
        QDialog::done(result);
}

void TArticoli::FormShow() {
    // Clearing a box that held text fires its textChanged, so the list is searched again.
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
}

void TArticoli::FormClose() {
    // A row only browsed needs no post.
    if (m_diz.Articoli.isEditing())
        m_diz.Articoli.post();
}

// ---------------------------------------------------------------- search

void TArticoli::search(const QString& column, const QString& text) {
    Dataset& articles = m_diz.Articoli;
    // Runs before the close, which would otherwise drop whatever the dataset still holds.
    search::settlePending(articles);
    BusyCursor busy; // a search reads the whole table on the server
    articles.close();
    // Only the fixed column names from Edit1Change and Edit2Change enter the SQL text. The typed
    // text goes in as a bound parameter, and rows come ordered by the searched column.
    articles.setSql(QStringLiteral("SELECT * from magazzino where %1 like ? order by %1").arg(column),
                    {search::likePattern(text)});
    articles.open();
}

void TArticoli::Edit1Change() {
    search(QStringLiteral("codice_val"), Edit1->text());
}

void TArticoli::Edit2Change() {
    search(QStringLiteral("descrizione"), Edit2->text());
}

// ---------------------------------------------------------------- the article panel

void TArticoli::BitBtn1Click() {
    Dataset& articles = m_diz.Articoli;
    // The new row's defaults are texts in the stored comma form, such as "0,000" for prices.
    articles.append();
    const QList<QPair<const char*, const char*>> defaults{
        {"esistenza", "0"},     {"um", "PZ"},           {"aliquota", "22"},      {"prezzo_unit", "0,000"},
        {"sc_perc", "0"},       {"sc_importo", "0"},    {"prezzo_tot", "0"},     {"costo_unit", "0,000"},
        {"sc_costo_perc", "0"}, {"sc_costo_importo", "0"}, {"costo_tot", "0"}};
    for (const auto& [field, value] : defaults)
        articles.setValue(QString::fromLatin1(field), QString::fromLatin1(value));
    // Focus goes to the description, the first field of the panel.
    DBEdit1->setFocus();
}

void TArticoli::reformatField(const QString& field, const QString& picture, const QString& fallback) {
    Dataset& articles = m_diz.Articoli;
    // A browsed row is put into edit mode first, so the reformatted value can be written.
    if (!articles.isEditing())
        articles.edit();
    articles.setValue(field, article::reformat(articles.text(field), picture, fallback));
}

void TArticoli::RecalcArticleSalePrice() {
    recalcSide(m_diz.Articoli, kSale);
}

void TArticoli::RecalcArticleCost() {
    recalcSide(m_diz.Articoli, kCost);
}

void TArticoli::DBEdit4Exit() {
    // The gross price is reformatted before the recalculation so that recalcSide reads the stored
    // form.
    reformatField(kSale.gross, article::kPricePicture, QStringLiteral("0,000"));
    RecalcArticleSalePrice();
}

void TArticoli::DBComboBox1Exit() {
    RecalcArticleSalePrice();
}

void TArticoli::DBEdit6Exit() {
    reformatField(kSale.percentage, article::kPercentPicture, QLatin1String(""));
    RecalcArticleSalePrice();
}

void TArticoli::DBEdit9Exit() {
    reformatField(kCost.gross, article::kPricePicture, QStringLiteral("0,000"));
    RecalcArticleCost();
}

void TArticoli::DBComboBox2Exit() {
    RecalcArticleCost();
}

void TArticoli::DBEdit11Exit() {
    reformatField(kCost.percentage, article::kPercentPicture, QStringLiteral("0,00"));
    RecalcArticleCost();
}

// ---------------------------------------------------------------- the pick

void TArticoli::DBGrid3DblClick() {
    // A pick needs the invoice workbench open, since the line goes into the invoice it shows.
    if (!m_workbench || !m_workbench->isVisible())
        return;
    pickIntoInvoice();
}

// Names the line and field the summary could not read, so that the user can mend it.
QString TArticoli::pickFailure(const QVector<article::PickLine>& walk, int picked) {
    // The error names the invoice by its number, date and id from the header, and the line by its
    // prog and position.
    const Dataset& header = m_diz.Testata;
    const QString invoice = invoiceName(header.value(QStringLiteral("num_doc")),
                                        header.value(QStringLiteral("data_doc")),
                                        header.value(QStringLiteral("id_invio")));
    const QString after = QStringLiteral(" La riga dell'articolo è stata aggiunta; il riepilogo IVA non è stato "
                                         "aggiornato: correggere la riga con \"Mod. Riga\".");
    auto failure = [&](int i, const char* field, const QString& value) {
        const QString where = invoice + lineName(m_diz.Detta.recordAt(i).value(QStringLiteral("prog")), i);
        return notANumberMessage(where, lineFieldCaption(QString::fromLatin1(field)), value) + after;
    };
    // Line totals are checked first across all lines, then rates, so the first line with an
    // unreadable total is named before any bad rate.
    for (int i = 0; i < walk.size(); ++i)
        if (!amount::readLocale(walk.at(i).prezzoTot))
            return failure(i, "prezzo_tot", walk.at(i).prezzoTot);
    for (int i = 0; i < walk.size(); ++i)
        if (!amount::readStrict(walk.at(i).aliquota))
            return failure(i, "aliquota", walk.at(i).aliquota);
    // Reached when every line passes both checks; the picked line's total is then named.
    return failure(picked, "prezzo_tot", walk.at(picked).prezzoTot);
}

void TArticoli::pickIntoInvoice() {
    Dataset& article = m_diz.Articoli;
    Dataset& lines = m_diz.Detta;
    Dataset& header = m_diz.Testata;
    // Without a stored invoice the line would belong to none, and the summary
    // would go into a header made up for it.
    if (!header.isActive() || header.isNull(QStringLiteral("id_invio")))
        return;
    // An article still being edited is saved first, so the line copies its current values.
    if (article.isEditing())
        article.post();
    if (article.isEmpty())
        return;

    // The new prog is the last row's prog plus one (7 gives 8). An empty detail, or a last prog
    // that is no integer, gives 1.
    lines.last();
    int number = 1;
    if (!lines.isEmpty()) {
        bool ok = false;
        const int last = lines.text(QStringLiteral("prog")).toInt(&ok);
        if (ok)
            number = last + 1;
    }
    lines.append();
    lines.setValue(QStringLiteral("prog"), number);
    // The article's description, codes, unit, prices, discount and rate are copied unchanged into
    // the line.
    for (const char* field : {"descrizione", "codice_tipo", "codice_val", "um", "prezzo_unit", "sc_tipo", "sc_perc",
                              "sc_importo", "prezzo_tot", "aliquota"}) {
        const QString name = QString::fromLatin1(field);
        lines.setValue(name, article.value(name));
    }
    lines.setValue(QStringLiteral("quantita"), QStringLiteral("1"));
    // The line is posted before the summary, so it stays even when the summary then fails, as the
    // failure message says.
    lines.post();
    // Remembered so the cursor can be put back on the new line after the walk.
    const int picked = lines.currentIndex();

    // The whole summary is worked out before the header is touched, so a line
    // total that is no number leaves the header as it was.
    QVector<article::PickLine> walk;
    // The rate and total of every line of the invoice, the new one included, feed the summary.
    for (int i = 0; i < lines.recordCount(); ++i) {
        const Record row = lines.recordAt(i);
        walk.append({row.value(QStringLiteral("aliquota")).toString(), row.value(QStringLiteral("prezzo_tot")).toString()});
    }
    article::PickSummary summary;
    try {
        summary = article::pickSummary(walk);
    } catch (const ConversionError&) {
        // The conversion error is replaced by one that names the line and field, and the header
        // stays untouched.
        throw ConversionError(pickFailure(walk, picked));
    }
    lines.moveTo(picked);

    // Only the first two VAT buckets of the header are rewritten.
    header.edit();
    header.setValue(QStringLiteral("aliquota"), summary.aliquota);
    header.setValue(QStringLiteral("imponibile"), summary.imponibile);
    header.setValue(QStringLiteral("imposta"), summary.imposta);
    header.setValue(QStringLiteral("aliquota2"), summary.aliquota2);
    header.setValue(QStringLiteral("imponibile2"), summary.imponibile2);
    header.setValue(QStringLiteral("imposta2"), summary.imposta2);
    header.post();

    Edit1->clear();
    Edit2->clear();
    // Accepting goes through `done`, which saves an article still being edited before closing.
    accept();
}
