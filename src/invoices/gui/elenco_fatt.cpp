/*
 * Runs the electronic-invoice window: a main page with the invoice list above the list of the
 * current invoice's lines, and three overlay panels laid over it (the legend, the header editor
 * over the whole page and the line editor over the list area). Every button is made by button(),
 * so each click runs its handler through guarded(). The line editor uses plain, unbound controls:
 * BitBtn10Click copies the current line into them, the exit handlers reformat the typed numbers
 * and call RecalcLineEditor, and BitBtn8Click writes them back into Detta and recomputes the
 * document totals. The register code given to setRegisterCode is passed on to the checks, the XML
 * writers, dispatch and the import, and FormShow shows it. The FormBehaviour object gets each
 * editor's save and cancel actions and the datasets to watch in the constructor.
 */
#include "invoices/gui/elenco_fatt.h"

#include "data/diz.h"
#include "invoices/gui/dispatch.h"
#include "invoices/import/importinvoices.h"
#include "invoices/rules/computetotals.h"
#include "invoices/rules/linearithmetic.h"
#include "platform/core/errors.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/errorguard.h"
#include "platform/gui/formbehaviour.h"
#include "xml/invoicewriter.h"
#include "xml/naturecodes.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Alignments shared by the grids' numeric and code columns.
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment kCentre = Qt::AlignCenter;

// Returns an empty but non-null string in place of a null QString, so the line fields written in
// BitBtn8Click never get a null QString; the two differ only in isNull().
QString nonNull(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// What a combo box of the line editor gives: the item chosen from its list, or
// the empty text when none is chosen or the typed text is not that item.
QString selectedItem(const QComboBox* combo) {
    // A negative index means nothing was chosen. The text comparison catches an item chosen and
    // then overtyped: with "SC" chosen and the text changed to "S", the index can still point at
    // "SC", but "S" differs, so the empty text is returned.
    const int index = combo->currentIndex();
    if (index < 0 || combo->itemText(index) != combo->currentText())
        return QString(QLatin1String(""));
    return combo->itemText(index);
}

// The list's item whose code was typed into the box, whatever the case, becomes the
// chosen one, as the list's auto-completion chooses it while typing; other text
// chooses nothing.
void chooseTypedItem(QComboBox* combo) {
    // MatchFixedString without MatchCaseSensitive ignores case, so typing "mg" finds "MG"; setting
    // the index also replaces the typed text with the item's own text, and selectedItem then
    // returns "MG".
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString);
    if (index >= 0 && index != combo->currentIndex())
        combo->setCurrentIndex(index);
}

void selectExactly(QComboBox* combo, const QString& text) {
    // Text not in the list gives findText's -1, which leaves no item chosen rather than keeping
    // the previous choice.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// A maximum length for what the user types only: the program may put longer
// text into the control (a stored "22,00" into the 4-character rate) unchanged.
class TypedLengthValidator : public QValidator {
public:
    // m_before starts with the current text and follows every change, so while validate runs it
    // still holds the text from before the keystroke; the validator is parented to the edit and
    // goes with it.
    TypedLengthValidator(QLineEdit* edit, int limit) : QValidator(edit), m_limit(limit) {
        m_before = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { m_before = edit->text(); });
    }
    State validate(QString& input, int&) const override {
        // Refuses only a result that is over the limit and longer than before. With limit 4 and
        // "22,00" loaded: typing one more character gives 6, which is over 4 and over 5, so it is
        // refused; deleting one gives "22,0", accepted. setText does not pass through the
        // validator, so loaded text is never cut.
        return input.size() > m_limit && input.size() > m_before.size() ? Invalid : Acceptable;
    }

private:
    int m_limit;
    QString m_before; // the text before the edit being validated
};

// The edit owns the validator through its parent.
void limitTyping(QLineEdit* edit, int limit) {
    edit->setValidator(new TypedLengthValidator(edit, limit));
}

// Overlay panels fill their own background, so the page beneath them does not show through.
QFrame* overlayPanel(const char* name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    return panel;
}

// A bold heading label at the given point size.
QLabel* title(const QString& text, int pointSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// amount right-aligns the text. readOnly fields also take ClickFocus, so Tab and Enter pass over
// them and only a click reaches them.
DBEdit* dbEdit(const char* name, DataSource* source, const char* field, QWidget* parent,
               bool amount = false, bool readOnly = false) {
    auto* edit = new DBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->bind(source, QString::fromLatin1(field));
    if (amount)
        edit->setAlignment(Qt::AlignRight);
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    return edit;
}

// Same as dbEdit for a masked field, with no alignment or read-only options.
DBMaskEdit* dbMaskEdit(const char* name, DataSource* source, const char* field, QWidget* parent) {
    auto* edit = new DBMaskEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->bind(source, QString::fromLatin1(field));
    return edit;
}

// The pick list is filled before the control is bound to its field.
DBComboBox* dbCombo(const char* name, DataSource* source, const char* field,
                    const QStringList& items, QWidget* parent) {
    auto* combo = new DBComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    combo->bind(source, QString::fromLatin1(field));
    return combo;
}

// Today's nature codes, each item's meaning shown as its tooltip.
void addNatures(QComboBox* combo) {
    // One item per code from natureCodes(), in its order.
    for (const fatturapa::NatureCode& nature : fatturapa::natureCodes()) {
        combo->addItem(nature.code);
        combo->setItemData(combo->count() - 1, nature.meaning, Qt::ToolTipRole);
    }
    // Typing into the nature box is capped at four characters; this overrides any smaller cap set
    // before, such as the two characters the line editor's combo lambda gives CB4.
    combo->lineEdit()->setMaxLength(4);
}

// A stored code that is no longer offered (a plain "N2" of an older invoice) is
// added to the list, so that it shows and survives a save unchanged.
void selectNature(QComboBox* combo, const QString& stored) {
    // An empty stored value adds nothing. An added code is found by findText on every later call,
    // so it is added once and stays in the list for later lines in this window too.
    if (!stored.isEmpty() &&
        combo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        combo->addItem(stored);
        combo->setItemData(combo->count() - 1, QStringLiteral("Codice non più ammesso dal 2021"),
                           Qt::ToolTipRole);
    }
    selectExactly(combo, stored);
}

// Shows only the navigator buttons given in the buttons mask.
DBNavigator* navigator(const char* name, DataSource* source, int buttons, QWidget* parent) {
    auto* nav = new DBNavigator(parent);
    nav->setObjectName(QString::fromLatin1(name));
    nav->bind(source, buttons);
    return nav;
}

// Widths are applied by position, in the column order given to bind; each grid here passes exactly
// one width per column.
void setColumnWidths(DBGrid* grid, const QVector<int>& widths) {
    for (int i = 0; i < widths.size(); ++i)
        grid->horizontalHeader()->resizeSection(i, widths.at(i));
}

} // namespace

// The build steps must come first: they create Panel1, P2, P3 and P4, which the layout and the
// hide calls below use.
TElenco_Fatt::TElenco_Fatt(TDiz& diz, QWidget* parent)
    : QDialog(parent), m_diz(diz), m_form(new FormBehaviour(this)) {
    setObjectName(QStringLiteral("TElenco_Fatt"));
    // The caption is the register code that log-in puts here; the window has none of its own.

    buildMainPage();
    buildLegend();
    buildHeaderEditor();

    // The overlay panels share the main page's cell and lie on top of it.
    auto* root = new QGridLayout(this);
    // All three widgets sit in the single cell (0, 0); P2 keeps its fixed 250-pixel width and is
    // pinned to the right edge, so the legend covers only the page's right side.
    root->setContentsMargins(4, 4, 4, 4);
    root->addWidget(Panel1, 0, 0);
    root->addWidget(P2, 0, 0, Qt::AlignRight);
    root->addWidget(P4, 0, 0);
    // The later raise puts P4 above P2, so the header editor covers an open legend.
    P2->raise();
    P4->raise();
    m_form->cover(P4, Panel1);

    // Each panel stays hidden until its own button shows it; FormShow hides them again on every
    // show.
    P2->hide();
    P3->hide();
    P4->hide();
    // Fits a 1366x768 screen with the title bar and a task bar.
    setMinimumSize(1000, 600);
    resize(1366, 700);

    // Enter as Tab wins over every control of the window, grids and buttons included.
    m_form->enterAsTab();
    // Escape and the close box never drop an edit unasked: each editor's "Annulla"
    // and "Registra", and the rows typed into the lists.
    m_form->addEditor({P4, [this] { BitBtn13Click(); }, [this] { BitBtn14Click(); }, {}});
    // The line editor's third entry tells when it holds unsaved work: text typed into it since it
    // opened, or the list's current line left in edit through DBEdit39. The header editor and the
    // legend give no such test.
    m_form->addEditor({P3, [this] { BitBtn8Click(); }, [this] { BitBtn9Click(); },
                       [this] { return m_lineTyped || m_diz.Detta.isEditing(); }});
    m_form->addEditor({P2, {}, [this] { BitBtn2Click(); }, {}});
    m_form->watchDatasets({&m_diz.Testata, &m_diz.Detta, &m_diz.ContrattoT, &m_diz.ContrattoD});
}

// FormShow reads the code when the window is shown, so it must be set before showing; a later
// change updates only the caption until the next show.
void TElenco_Fatt::setRegisterCode(const QString& code) {
    m_registerCode = code;
    setWindowTitle(code);
}

// Either window may be null; the buttons that open them then do nothing.
void TElenco_Fatt::setPickWindows(QDialog* customers, QDialog* articles) {
    m_customers = customers;
    m_articles = articles;
}

// Every label made here and every heading draws the next number from one counter, so names run
// Label1, Label2, ... in creation order, and changing the build order renames the labels.
QLabel* TElenco_Fatt::label(const QString& text, QWidget* parent, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    // The caption names the control in messages about its value too.
    if (buddy)
        l->setBuddy(buddy);
    l->setObjectName(QStringLiteral("Label%1").arg(++m_labelCount));
    return l;
}

QPushButton* TElenco_Fatt::button(const char* name, const QString& caption, QWidget* parent,
                                  void (TElenco_Fatt::*handler)()) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a QDialog a push button defaults to autoDefault, which lets Enter press it; turning that
    // off leaves Enter to the Enter-as-Tab behaviour.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    return b;
}

void TElenco_Fatt::onExit(QWidget* control, void (TElenco_Fatt::*handler)()) {
    // For a combo box, the typed text is first turned into the matching item, so a handler that
    // reads selectedItem sees "MG" after "mg" was typed.
    m_form->onExit(control, [this, control, handler] {
        if (auto* combo = qobject_cast<QComboBox*>(control))
            chooseTypedItem(combo);
        (this->*handler)();
    });
}

// ---------------------------------------------------------------- building

void TElenco_Fatt::buildMainPage() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    // The upper part: title, header navigator, the invoice list. The line editor covers it.
    m_listArea = new QWidget(Panel1);
    // The list area is what the line editor covers.
    m_listArea->setObjectName(QStringLiteral("Panel2"));
    auto* heading = title(QStringLiteral("Fattura Elettronica"), 16, m_listArea);
    heading->setObjectName(QStringLiteral("Label%1").arg(++m_labelCount));
    // No Insert button: new invoices come from "Nuova", which saves an empty header at once.
    auto* nav1 = navigator("DBNavigator1", &m_diz.TestataS,
                           DBNavigator::First | DBNavigator::Prior | DBNavigator::Next |
                               DBNavigator::Last | DBNavigator::Delete | DBNavigator::Edit |
                               DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh,
                           m_listArea);
    auto* nuova = button("BitBtn15", QStringLiteral("Nuova"), m_listArea, &TElenco_Fatt::BitBtn15Click);
    auto* cliente = button("BitBtn3", QStringLiteral("Sel. Cliente"), m_listArea, &TElenco_Fatt::BitBtn3Click);
    auto* legenda = button("BitBtn1", QStringLiteral("Legenda"), m_listArea, &TElenco_Fatt::BitBtn1Click);

    DBGrid1 = new DBGrid(m_listArea);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const QStringList docTypes{QStringLiteral("TD01"), QStringLiteral("TD04"), QStringLiteral("TD05")};
    const QStringList payTerms{QStringLiteral("TP01"), QStringLiteral("TP02")};
    const QStringList payMethods{QStringLiteral("MP01"), QStringLiteral("MP02"), QStringLiteral("MP05"),
                                 QStringLiteral("MP12")};
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Each column entry gives field, caption, alignment and an optional pick list, with an
    // optional flag after those.
    DBGrid1->bind(&m_diz.TestataS,
                  {
                      {QStringLiteral("id_invio"), QStringLiteral("Id. Invio"), left, {}, true},
                      {QStringLiteral("prot"), QStringLiteral("Prot."), left, {}, true},
                      {QStringLiteral("tipo_doc"), QStringLiteral("Tipo Doc."), kCentre, docTypes},
                      {QStringLiteral("data_doc"), QStringLiteral("Data Doc."), kCentre},
                      {QStringLiteral("num_doc"), QStringLiteral("N. Doc"), kRight},
                      {QStringLiteral("tot_doc"), QStringLiteral("Totale"), kRight},
                      {QStringLiteral("tipo_pag"), QStringLiteral("Tipo Pag."), kCentre, payTerms},
                      {QStringLiteral("mod_pag"), QStringLiteral("Mod. Pag."), kCentre, payMethods},
                      {QStringLiteral("rag_soc"), QStringLiteral("Ragione Sociale")},
                      {QStringLiteral("trasporto"), QStringLiteral("Trasportatore")},
                      {QStringLiteral("indirizzo"), QString()},
                      {QStringLiteral("cap"), QStringLiteral("CAP")},
                      {QStringLiteral("comune"), QStringLiteral("Comune")},
                      {QStringLiteral("prov"), QStringLiteral("Prov")},
                      {QStringLiteral("nazione"), QStringLiteral("Nazione")},
                      {QStringLiteral("p_iva"), QStringLiteral("Partita Iva")},
                      {QStringLiteral("cod_fis"), QStringLiteral("Codice Fiscale")},
                      {QStringLiteral("cod_dest"), QStringLiteral("Cod. Destin.")},
                      {QStringLiteral("pec"), QStringLiteral("Casella PEC")},
                      {QStringLiteral("dest_soc"), QString()},
                      {QStringLiteral("dest_indir"), QString()},
                      {QStringLiteral("dest_cap"), QString()},
                      {QStringLiteral("dest_comune"), QString()},
                  });
    // Twenty-three widths for the twenty-three columns above, in the same order.
    setColumnWidths(DBGrid1, {60, 55, 70, 85, 70, 90, 70, 75, 230, 110, 200, 55, 150, 45, 60, 100,
                              140, 90, 180, 180, 180, 70, 150});
    // Sent invoices are painted by DBGrid1DrawColumnCell.
    DBGrid1->setDrawCell(&TElenco_Fatt::DBGrid1DrawColumnCell);

    auto* listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // The caption holds the register code alone; this says where the invoices come from.
    m_whereLabel = new QLabel(m_listArea);
    m_whereLabel->setObjectName(QStringLiteral("RegisterLabel"));
    m_whereLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading);
    headingRow->addStretch();
    headingRow->addWidget(m_whereLabel);
    listLayout->addLayout(headingRow);
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(nav1);
    topRow->addSpacing(12);
    topRow->addWidget(nuova);
    topRow->addWidget(cliente);
    topRow->addWidget(legenda);
    topRow->addStretch();
    listLayout->addLayout(topRow);
    // The grid takes all spare height of the list area.
    listLayout->addWidget(DBGrid1, 1);

    // Must run before the page layout below, which places P3, the panel created here.
    buildLineEditor();

    // The lower part: lines navigator and buttons, the line list, the bottom row.
    auto* nav2 = navigator("DBNavigator2", &m_diz.DettaS,
                           DBNavigator::First | DBNavigator::Prior | DBNavigator::Next |
                               DBNavigator::Last | DBNavigator::Edit | DBNavigator::Post |
                               DBNavigator::Cancel | DBNavigator::Refresh,
                           Panel1);
    auto* articoli = button("BitBtn6", QStringLiteral("Articoli Magazzino"), Panel1, &TElenco_Fatt::BitBtn6Click);
    auto* insRiga = button("BitBtn7", QStringLiteral("Ins. Riga"), Panel1, &TElenco_Fatt::BitBtn7Click);
    auto* modRiga = button("BitBtn10", QStringLiteral("Mod. Riga"), Panel1, &TElenco_Fatt::BitBtn10Click);
    auto* elimRiga = button("BitBtn12", QStringLiteral("Elimina Riga"), Panel1, &TElenco_Fatt::BitBtn12Click);
    auto* testataDoc = button("BitBtn11", QStringLiteral("Testata Doc."), Panel1, &TElenco_Fatt::BitBtn11Click);

    DBGrid2 = new DBGrid(Panel1);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->bind(&m_diz.DettaS, {
                                     {QStringLiteral("prog"), QStringLiteral("Prog"), kRight},
                                     {QStringLiteral("descrizione"), QStringLiteral("Descrizione")},
                                     {QStringLiteral("um"), QStringLiteral("UM"), kCentre},
                                     {QStringLiteral("quantita"), QStringLiteral("Quantita"), kRight},
                                     {QStringLiteral("prezzo_unit"), QStringLiteral("Prezzo Unit."), kRight},
                                     {QStringLiteral("prezzo_tot"), QStringLiteral("Imp. Totale"), kRight},
                                     {QStringLiteral("aliquota"), QStringLiteral("Aliquota"), kCentre},
                                     {QStringLiteral("natura"), QString()},
                                     {QStringLiteral("tipo_cessione"), QStringLiteral("Premio/Abb")},
                                     {QStringLiteral("sc_tipo"), QStringLiteral("Tipo Sc."), kCentre},
                                     {QStringLiteral("sc_perc"), QStringLiteral("Perc. Sc."), kRight},
                                     {QStringLiteral("sc_importo"), QStringLiteral("Importo Sc."), kRight},
                                     {QStringLiteral("codice_tipo"), QStringLiteral("Tipo Cod.")},
                                     {QStringLiteral("codice_val"), QStringLiteral("Valore Cod.")},
                                 });
    // Read-only, so a line changes only through the line editor; whole-row selection marks the
    // line that "Mod. Riga" and "Elimina Riga" act on.
    DBGrid2->setReadOnly(true);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    setColumnWidths(DBGrid2, {45, 330, 45, 80, 95, 95, 65, 55, 85, 65, 70, 85, 100, 120});

    auto* xml = button("BitBtn4", QStringLiteral("Creazione File XML"), Panel1, &TElenco_Fatt::BitBtn4Click);
    auto* sdi = button("BitBtn5", QStringLiteral("Invio a SDI"), Panel1, &TElenco_Fatt::BitBtn5Click);
    auto* xmlPa = button("BitBtn20", QStringLiteral("XML P.A."), Panel1, &TElenco_Fatt::BitBtn20Click);
    auto* sdiPa = button("BitBtn21", QStringLiteral("Invio P.A."), Panel1, &TElenco_Fatt::BitBtn21Click);
    auto* importa = button("BitBtn18", QStringLiteral("Importa Fatture"), Panel1, &TElenco_Fatt::BitBtn18Click);
    // An unbound date field: FormShow puts today's date in it, and the import takes its text.
    M1 = new MaskEdit(Panel1);
    M1->setObjectName(QStringLiteral("M1"));
    // Wide enough for a "00/00/00" date plus room for the frame.
    M1->setFixedWidth(M1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00")) + 24);
    auto* batch = button("BitBtn19", QStringLiteral("Invio Fatture al SDI"), Panel1, &TElenco_Fatt::BitBtn19Click);
    auto* elimina = button("BitBtn16", QStringLiteral("Elimina Fattura"), Panel1, &TElenco_Fatt::BitBtn16Click);
    auto* stampa = button("BitBtn17", QStringLiteral("Stampa"), Panel1, &TElenco_Fatt::BitBtn17Click);

    auto* page = new QGridLayout(Panel1);
    page->setContentsMargins(0, 0, 0, 0);
    // The line editor shares the list's cell and lies over it.
    page->addWidget(m_listArea, 0, 0);
    page->addWidget(P3, 0, 0);
    P3->raise();
    // P3 is laid over the list area only; the line grid and the buttons below stay visible while
    // it is open.
    m_form->cover(P3, m_listArea);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(nav2);
    lineRow->addSpacing(12);
    for (QPushButton* b : {articoli, insRiga, modRiga, elimRiga, testataDoc})
        lineRow->addWidget(b);
    lineRow->addStretch();
    page->addLayout(lineRow, 1, 0);
    page->addWidget(DBGrid2, 2, 0);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{xml, sdi, xmlPa, sdiPa, importa, M1, batch, elimina, stampa})
        bottom->addWidget(w);
    bottom->addStretch();
    page->addLayout(bottom, 3, 0);
    // The list area and the line grid share the spare height 3 to 2; the button rows keep their
    // natural height.
    page->setRowStretch(0, 3);
    page->setRowStretch(2, 2);
}

void TElenco_Fatt::buildLegend() {
    // The legend is a child of the dialog itself, so it can be laid over the whole page.
    P2 = overlayPanel("P2", this);
    P2->setFixedWidth(250);
    auto* layout = new QVBoxLayout(P2);
    auto* heading = title(QStringLiteral("LEGENDA"), 12, P2);
    heading->setObjectName(QStringLiteral("Label%1").arg(++m_labelCount));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    // Group captions paired with their entries; the nature entries are built from natureCodes(),
    // so the legend always lists the codes the nature boxes offer.
    const QList<QPair<QString, QStringList>> groups{
        {QStringLiteral("Tipo Documento:"),
         {QStringLiteral("TD01 - Fattura"), QStringLiteral("TD04 - Nota Credito"),
          QStringLiteral("TD05 - Nota Debito"), QStringLiteral("TD20 - AutoFattura")}},
        {QStringLiteral("Tipo Pagamento:"),
         {QStringLiteral("TP01 - A Rate"), QStringLiteral("TP02 - Completo")}},
        {QStringLiteral("Modalità di Pag."),
         {QStringLiteral("MP01 - Contanti"), QStringLiteral("MP02 - Assegno"),
          QStringLiteral("MP05 - Bonifico"), QStringLiteral("MP12 - Ri.Ba.")}},
        {QStringLiteral("Esigibilta Iva:"),
         {QStringLiteral("I - Immediata"), QStringLiteral("D - Differita")}},
        {QStringLiteral("Natura Iva:"),
         [] {
             QStringList items;
             for (const fatturapa::NatureCode& nature : fatturapa::natureCodes())
                 items << nature.code + QStringLiteral(" - ") + nature.meaning;
             return items;
         }()},
    };
    // The codes do not fit a small screen at once: the list scrolls, the heading
    // and the button stay.
    auto* scroll = new QScrollArea(P2);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    // Group captions are bold; entries are indented and wrap in the fixed width.
    for (const auto& [groupTitle, items] : groups) {
        QLabel* g = label(groupTitle, content);
        QFont bold = g->font();
        bold.setBold(true);
        g->setFont(bold);
        list->addSpacing(6);
        list->addWidget(g);
        for (const QString& item : items) {
            QLabel* l = label(item, content);
            l->setIndent(12);
            l->setWordWrap(true);
            list->addWidget(l);
        }
    }
    list->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // "Chiudi" only hides the panel.
    layout->addWidget(button("BitBtn2", QStringLiteral("Chiudi"), P2, &TElenco_Fatt::BitBtn2Click));
}

void TElenco_Fatt::buildHeaderEditor() {
    // The header editor edits TestataS through bound controls, so what is typed goes straight into
    // the current invoice's header.
    P4 = overlayPanel("P4", this);
    DataSource* s = &m_diz.TestataS;
    auto* layout = new QVBoxLayout(P4);
    layout->setSpacing(6);
    auto* heading = title(QStringLiteral("Testata Documento"), 14, P4);
    heading->setObjectName(QStringLiteral("Label%1").arg(++m_labelCount));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    // Header fields, row by row in the order of the document.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(4);
    int cell = 0;
    // Four fields per row, each taking a caption column and a control column. The sixth field
    // (cell 5) goes to row 1 with its caption in column 2 and its control in column 3. An empty
    // caption leaves the caption column empty, as for the "Inviata" check box.
    auto add = [&](const QString& caption, QWidget* control) {
        const int row = cell / 4;
        const int column = (cell % 4) * 2;
        if (!caption.isEmpty())
            fields->addWidget(label(caption, P4, control), row, column);
        fields->addWidget(control, row, column + 1);
        ++cell;
    };
    // The header editor's own document-type list; the invoice list's column offers its own list.
    const QStringList docTypes{QStringLiteral("TD01"), QStringLiteral("TD03"), QStringLiteral("TD04"),
                               QStringLiteral("TD20")};
    add(QStringLiteral("Tipo Documento"), dbCombo("DBComboBox1", s, "tipo_doc", docTypes, P4));
    add(QStringLiteral("Data Documento"), dbEdit("DBEdit1", s, "data_doc", P4));
    add(QStringLiteral("Numero Documento"), dbEdit("DBEdit2", s, "num_doc", P4));
    DBEdit* ragSoc = dbEdit("DBEdit3", s, "rag_soc", P4);
    ragSoc->setCharCase(DBEdit::CharCase::Upper);
    add(QStringLiteral("Ragione Sociale"), ragSoc);
    add(QStringLiteral("Indirizzo"), dbEdit("DBEdit4", s, "indirizzo", P4));
    add(QStringLiteral("Comune"), dbEdit("DBEdit5", s, "comune", P4));
    add(QStringLiteral("CAP"), dbEdit("DBEdit6", s, "cap", P4));
    add(QStringLiteral("Prov."), dbEdit("DBEdit7", s, "prov", P4));
    add(QStringLiteral("Nazione"), dbCombo("DBComboBox2", s, "nazione", {QStringLiteral("IT")}, P4));
    add(QStringLiteral("Partita Iva"), dbEdit("DBEdit8", s, "p_iva", P4));
    add(QStringLiteral("Codice Fiscale"), dbEdit("DBEdit9", s, "cod_fis", P4));
    add(QStringLiteral("Codice Destinatario"), dbEdit("DBEdit10", s, "cod_dest", P4));
    DBEdit* pec = dbEdit("DBEdit11", s, "pec", P4);
    pec->setCharCase(DBEdit::CharCase::Lower);
    add(QStringLiteral("Casella PEC"), pec);
    DBEdit* carrier = dbEdit("DBEdit12", s, "trasporto", P4);
    carrier->setCharCase(DBEdit::CharCase::Upper);
    add(QStringLiteral("Trasportatore"), carrier);
    add(QStringLiteral("Tipo Pagamento"),
        dbCombo("DBComboBox3", s, "tipo_pag", {QStringLiteral("TP01"), QStringLiteral("TP02")}, P4));
    add(QStringLiteral("Modalita Pagamento"),
        dbCombo("DBComboBox4", s, "mod_pag",
                {QStringLiteral("MP01"), QStringLiteral("MP02"), QStringLiteral("MP05"), QStringLiteral("MP12")}, P4));
    add(QStringLiteral("N. Rate"), dbEdit("DBEdit13", s, "n_rate", P4, true));
    add(QStringLiteral("1° Data Scadenza "), dbMaskEdit("DBEdit14", s, "scad1", P4));
    add(QStringLiteral("2° Data Scadenza "), dbMaskEdit("DBEdit15", s, "scad2", P4));
    add(QStringLiteral("3° Data Scadenza "), dbMaskEdit("DBEdit16", s, "scad3", P4));
    add(QStringLiteral("4° Data Scadenza "), dbMaskEdit("DBEdit17", s, "scad4", P4));
    auto* sent = new DBCheckBox(P4);
    sent->setObjectName(QStringLiteral("DBCheckBox1"));
    sent->setText(QStringLiteral("Inviata"));
    sent->bind(s, QStringLiteral("inviata"));
    add(QString(), sent);
    // Columns 1, 3, 5 and 7 hold the controls and share the spare width.
    for (int column = 1; column < 8; column += 2)
        fields->setColumnStretch(column, 1);
    layout->addLayout(fields);

    // The four VAT buckets.
    auto* buckets = new QHBoxLayout;
    const QStringList exigibility{QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("S")};
    // Numbering continues the names given above: buckets 1 to 3 take six edits each (DBEdit18 to
    // DBEdit35) and bucket 4 takes three (DBEdit36 to DBEdit38); the eight combos are DBComboBox5
    // to DBComboBox12. DBEdit39 to DBEdit42 and DBComboBox13 are named by hand further on.
    int editNumber = 18;
    int comboNumber = 5;
    auto nextEdit = [&] { return QStringLiteral("DBEdit%1").arg(editNumber++).toLatin1(); };
    auto nextCombo = [&] { return QStringLiteral("DBComboBox%1").arg(comboNumber++).toLatin1(); };
    for (int bucket = 1; bucket <= 4; ++bucket) {
        // Bucket 1 uses bare field names and the others append their number: field("esig_iva")
        // gives "esig_iva" in bucket 1 and "esig_iva3" in bucket 3.
        const QString suffix = bucket == 1 ? QString() : QString::number(bucket);
        auto field = [&](const char* base) { return (QString::fromLatin1(base) + suffix).toLatin1(); };
        auto* box = new QGroupBox(QStringLiteral("Riepilogo Iva %1").arg(bucket), P4);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(bucket));
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        int place = 0;
        // Two fields per row; a wide field spans three columns and takes both places of its row.
        // In bucket 1 the places run aliquota 0, esig_iva 1, spese 2, imponibile 3, imposta 4,
        // omaggio 5, natura 6, then normativa on row 4.
        auto put = [&](const QString& caption, QWidget* control, bool wide = false) {
            const int row = place / 2;
            const int column = (place % 2) * 2;
            grid->addWidget(label(caption, box, control), row, column);
            grid->addWidget(control, row, column + 1, 1, wide ? 3 : 1);
            place += wide ? 2 : 1;
        };
        put(QStringLiteral("Aliquota"), dbEdit(nextEdit(), s, field("aliquota"), box, true));
        put(QStringLiteral("Esigib. Iva"), dbCombo(nextCombo(), s, field("esig_iva"), exigibility, box));
        // Bucket 4 has no expenses, gift total or law reference, so its five fields fill rows 0 to
        // 2.
        if (bucket < 4)
            put(QStringLiteral("Spese"), dbEdit(nextEdit(), s, field("spese"), box, true));
        // Taxable amount, tax and gift total are read-only here and take only click focus.
        put(QStringLiteral("Imponibile"), dbEdit(nextEdit(), s, field("imponibile"), box, true, true));
        put(QStringLiteral("Imposta"), dbEdit(nextEdit(), s, field("imposta"), box, true, true));
        if (bucket < 4)
            put(QStringLiteral("Omaggio"), dbEdit(nextEdit(), s, field("tot_omaggio"), box, true, true));
        auto* nature = dbCombo(nextCombo(), s, field("natura"), {}, box);
        addNatures(nature);
        put(QStringLiteral("Natura"), nature);
        if (bucket < 4) {
            // A wide field must start a fresh row: at an odd place it would start in column 2 and
            // its three-column span would run past the last column. After natura, place 7 becomes
            // 8.
            if (place % 2)
                ++place;
            put(QStringLiteral("Normativa"), dbEdit(nextEdit(), s, field("normativa"), box), true);
        }
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        // An empty stretching row after the last used row keeps the fields packed at the top of
        // the box.
        grid->setRowStretch(grid->rowCount(), 1);
        buckets->addWidget(box, 1);
    }
    layout->addLayout(buckets);

    // Reference groups, the document discount, and the editor's buttons.
    auto* lower = new QHBoxLayout;
    auto* references = new QGroupBox(QStringLiteral("Ordine Acquisto - Contratto - Convenzione"), P4);
    references->setObjectName(QStringLiteral("GroupBox5"));
    // Unlike the main navigators, these include Insert, so reference rows are added right here.
    const int refButtons = DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Edit |
                           DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh;
    auto* nav3 = navigator("DBNavigator3", &m_diz.ContrattoS, refButtons, references);
    auto* DBGrid3 = new DBGrid(references);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->bind(&m_diz.ContrattoS,
                  {{QStringLiteral("tipo"), QStringLiteral("Tipo"), Qt::AlignLeft | Qt::AlignVCenter,
                    {QStringLiteral("DatiOrdineAcquisto"), QStringLiteral("DatiContratto"),
                     QStringLiteral("DatiConvenzione"), QStringLiteral("DatiRicezione"),
                     QStringLiteral("DatiFattureCollegate")}}});
    DBGrid3->horizontalHeader()->setStretchLastSection(true);
    auto* nav4 = navigator("DBNavigator4", &m_diz.ContrattoDS, refButtons, references);
    auto* DBGrid4 = new DBGrid(references);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    DBGrid4->bind(&m_diz.ContrattoDS, {
                                          {QStringLiteral("n_linea"), QStringLiteral("N.Linea"), kRight},
                                          {QStringLiteral("id_documento"), QStringLiteral("Documento")},
                                          {QStringLiteral("data"), QStringLiteral("Data"), kCentre},
                                          {QStringLiteral("numero"), QStringLiteral("Numero")},
                                          {QStringLiteral("cup"), QStringLiteral("CUP")},
                                          {QStringLiteral("cig"), QStringLiteral("CIG")},
                                          {QStringLiteral("cod_comm"), QStringLiteral("Codice Commessa")},
                                      });
    setColumnWidths(DBGrid4, {60, 100, 80, 80, 95, 95, 125});
    auto* refLayout = new QGridLayout(references);
    refLayout->addWidget(nav3, 0, 0, Qt::AlignLeft);
    refLayout->addWidget(DBGrid3, 1, 0);
    refLayout->addWidget(nav4, 0, 1, Qt::AlignLeft);
    refLayout->addWidget(DBGrid4, 1, 1);
    // The detail grid gets three times the type grid's spare width.
    refLayout->setColumnStretch(0, 1);
    refLayout->setColumnStretch(1, 3);
    lower->addWidget(references, 1);

    auto* discount = new QGroupBox(P4);
    discount->setObjectName(QStringLiteral("GroupBox6"));
    auto* discountLayout = new QGridLayout(discount);
    discountLayout->addWidget(label(QStringLiteral("Tipo Sconto"), discount), 0, 0);
    discountLayout->addWidget(
        dbCombo("DBComboBox13", s, "sc_tipo", {QStringLiteral("SC"), QStringLiteral("MG")}, discount), 0, 1);
    discountLayout->addWidget(label(QStringLiteral("Perc."), discount), 1, 0);
    discountLayout->addWidget(dbEdit("DBEdit40", s, "sc_perc", discount, true), 1, 1);
    discountLayout->addWidget(label(QStringLiteral("Totale Sconto"), discount), 2, 0);
    discountLayout->addWidget(dbEdit("DBEdit41", s, "sc_importo", discount, true), 2, 1);
    discountLayout->addWidget(label(QStringLiteral("Totale Documento"), discount), 3, 0);
    // The document total is read-only and bold.
    DBEdit* total = dbEdit("DBEdit42", s, "tot_doc", discount, true, true);
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    discountLayout->addWidget(total, 3, 1);
    discountLayout->setRowStretch(4, 1);
    lower->addWidget(discount);

    auto* actions = new QVBoxLayout;
    actions->addStretch();
    actions->addWidget(button("BitBtn13", QStringLiteral("Registra"), P4, &TElenco_Fatt::BitBtn13Click));
    actions->addWidget(button("BitBtn14", QStringLiteral("Annulla"), P4, &TElenco_Fatt::BitBtn14Click));
    lower->addLayout(actions);
    layout->addLayout(lower, 1);
}

void TElenco_Fatt::buildLineEditor() {
    // The line editor is a child of Panel1, so it can share the list area's cell.
    P3 = overlayPanel("P3", Panel1);
    auto* grid = new QGridLayout(P3);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    // Each edit's typing cap is set through limitTyping, so a loaded value longer than the cap
    // shows unchanged.
    auto edit = [&](const char* name, int maxLength, bool amount = false) {
        auto* e = new QLineEdit(P3);
        e->setObjectName(QString::fromLatin1(name));
        limitTyping(e, maxLength);
        if (amount)
            e->setAlignment(Qt::AlignRight);
        return e;
    };
    // Editable combos whose typing never adds items; they start with no item chosen. The
    // two-character cap holds for codes such as "SC"; CB4 gets four characters from addNatures
    // afterwards. Leaving any of the four combos runs cb1Exit and so recalculates the line.
    auto combo = [&](const char* name, const QStringList& items) {
        auto* c = new QComboBox(P3);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        c->setCurrentIndex(-1);
        c->lineEdit()->setMaxLength(2);
        onExit(c, &TElenco_Fatt::cb1Exit);
        return c;
    };
    // Created in the order the user fills a line, which is also the Tab order.
    Edit1 = edit("Edit1", 100);
    Edit2 = edit("Edit2", 100, true);
    Edit3 = edit("Edit3", 4);
    Edit4 = edit("Edit4", 4, true);
    Edit5 = edit("Edit5", 35);
    Edit6 = edit("Edit6", 35);
    Edit7 = edit("Edit7", 12, true);
    cb1 = combo("cb1", {QStringLiteral("SC"), QStringLiteral("MG")});
    Edit8 = edit("Edit8", 6, true);
    Edit9 = edit("Edit9", 12, true);
    Edit10 = edit("Edit10", 12, true);
    cb2 = combo("cb2", {QStringLiteral("SC"), QStringLiteral("PR"), QStringLiteral("AB"), QStringLiteral("AC")});
    // The empty first item gives an explicit empty choice next to "SI".
    cb3 = combo("cb3", {QString(QLatin1String("")), QStringLiteral("SI")});
    CB4 = combo("CB4", {});
    addNatures(CB4);
    Edit11 = edit("Edit11", 20);
    // Bound to DettaS, unlike the rest of the panel: it shows and edits the stored nature of the
    // list's current line.
    DBEdit39 = dbEdit("DBEdit39", &m_diz.DettaS, "natura", P3);
    // It edits the line current in the list, not the one in the editor: only a
    // deliberate click reaches it, never Enter or Tab.
    DBEdit39->setFocusPolicy(Qt::ClickFocus);
    DBEdit39->setToolTip(QStringLiteral("Natura registrata della riga selezionata nell'elenco"));
    // textEdited fires only on the user's own typing, not on setText, so loading a line or
    // reformatting a number on exit does not mark the editor as typed into. Edit9 and Edit10 are
    // left out because they are read-only.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit11})
        connect(e, &QLineEdit::textEdited, this, [this] { m_lineTyped = true; });
    for (QComboBox* c : {cb1, cb2, cb3, CB4}) {
        // activated fires only when the user chooses an item, not when the code sets the index.
        connect(c, &QComboBox::activated, this, [this] { m_lineTyped = true; });
        connect(c->lineEdit(), &QLineEdit::textEdited, this, [this] { m_lineTyped = true; });
    }
    auto* save = button("BitBtn8", QStringLiteral("Registra"), P3, &TElenco_Fatt::BitBtn8Click);
    auto* cancel = button("BitBtn9", QStringLiteral("Annulla"), P3, &TElenco_Fatt::BitBtn9Click);
    // Discount amount and line total are filled by RecalcLineEditor only.
    for (QLineEdit* e : {Edit9, Edit10}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
    }
    // Leaving quantity, price or percentage reformats it and recalculates the line.
    onExit(Edit2, &TElenco_Fatt::Edit2Exit);
    onExit(Edit7, &TElenco_Fatt::Edit7Exit);
    onExit(Edit8, &TElenco_Fatt::Edit8Exit);

    // Caption in the given column, control in the next one, spanning span columns.
    auto put = [&](const QString& caption, QWidget* control, int row, int column, int span = 1) {
        grid->addWidget(label(caption, P3), row, column);
        grid->addWidget(control, row, column + 1, 1, span);
    };
    // Laid out row by row in the Tab order, so that Enter walks the panel as it reads.
    put(QStringLiteral("DESCRIZIONE"), Edit1, 0, 0, 7);
    put(QStringLiteral("Quantita"), Edit2, 1, 0);
    put(QStringLiteral("U.M."), Edit3, 1, 2);
    put(QStringLiteral("Aliquota"), Edit4, 1, 4);
    put(QStringLiteral("Codice Tipo"), Edit5, 2, 0);
    put(QStringLiteral("Codice Valore"), Edit6, 2, 2, 5);
    put(QStringLiteral("Pr. Lordo "), Edit7, 3, 0);
    put(QStringLiteral("Tipo Sc."), cb1, 3, 2);
    put(QStringLiteral("Sc.Perc."), Edit8, 3, 4);
    put(QStringLiteral("Tot. Sconto "), Edit9, 3, 6);
    put(QStringLiteral("Premio/Abbuono"), cb2, 4, 0);
    put(QStringLiteral("Ritenuta"), cb3, 4, 2);
    put(QStringLiteral("Natura"), CB4, 4, 4);
    put(QStringLiteral("Prezzo Totale"), Edit10, 4, 6);
    put(QStringLiteral("Rif. Amministrativo"), Edit11, 5, 0);
    // The stored nature of the current line, under "Natura".
    QLabel* currentNature = label(QStringLiteral("Natura riga corrente"), P3);
    currentNature->setBuddy(DBEdit39);
    grid->addWidget(currentNature, 5, 4);
    grid->addWidget(DBEdit39, 5, 5);
    for (int column = 1; column < 8; column += 2)
        grid->setColumnStretch(column, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // The buttons row spans all eight columns; the empty stretching row below keeps the fields at
    // the top.
    grid->addLayout(buttons, 6, 0, 1, 8);
    grid->setRowStretch(7, 1);
}

// ---------------------------------------------------------------- events

void TElenco_Fatt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing; only
    // the program's own show resets the page through FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TElenco_Fatt::FormShow() {
    // The overlays are hidden without running their "Annulla" handlers.
    P2->hide();
    P3->hide();
    P4->hide();
    // The default import date, in the two-digit-year form that fits M1.
    M1->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yy")));
    // Register "A" is shown as the main one and any other code as secondary; an empty code shows
    // as "vuoto".
    const bool main = m_registerCode == QLatin1String("A");
    m_whereLabel->setText(
        QStringLiteral("Registro: %1 (%2)   Server: %3   Database: %4")
            .arg(m_registerCode.isEmpty() ? QStringLiteral("vuoto") : m_registerCode,
                 main ? QStringLiteral("principale") : QStringLiteral("secondario"), m_diz.xml_conn.server(),
                 m_diz.xml_conn.database()));
}

bool TElenco_Fatt::DBGrid1DrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option,
                                         const Record& row, const GridColumn& column) {
    // Returns false without painting for rows not marked "inviata".
    if (!row.value(QStringLiteral("inviata")).toBool())
        return false;
    painter->save();
    // Clipping keeps long text inside its own cell.
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, QColor(255, 0, 0));
    painter->setPen(QColor(255, 255, 255));
    painter->setFont(option.font);
    // Always from the top-left corner, whatever the column's alignment.
    painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      row.text(column.field));
    painter->restore();
    return true;
}

// ---------------------------------------------------------------- main page

void TElenco_Fatt::BitBtn1Click() {
    // Raised again so the legend lies above whatever was raised after it.
    P2->show();
    P2->raise();
}

void TElenco_Fatt::BitBtn2Click() {
    P2->hide();
}

void TElenco_Fatt::BitBtn3Click() {
    // exec runs the picker modally and this method waits until it closes.
    if (m_customers)
        m_customers->exec();
}

void TElenco_Fatt::BitBtn6Click() {
    if (m_articles)
        m_articles->exec();
}

// What the exchange system would refuse is listed first; the file is written only
// when the user insists.
bool TElenco_Fatt::acceptFindings(fatturapa::Form form) {
    // The busy cursor lives only while the check runs, so the question below shows with the normal
    // cursor.
    const auto findings = [&] {
        BusyCursor busy;
        return checkCurrentInvoice(m_diz, form, m_registerCode);
    }();
    // No findings means the file is written without asking.
    if (findings.isEmpty())
        return true;
    return dialogs().confirmDefaultNo(
        this,
        QStringLiteral("Lo SDI scarterebbe questa fattura:\n\n%1\n\nScrivere comunque il file?")
            .arg(preflight::describe(findings)));
}

void TElenco_Fatt::BitBtn4Click() {
    // The private-sector form, written only after acceptFindings agrees.
    if (acceptFindings(fatturapa::Form::FPR12)) {
        BusyCursor busy;
        WriteInvoiceXmlFPR12(m_diz, m_registerCode);
    }
}

void TElenco_Fatt::BitBtn20Click() {
    // The same for the public-administration form.
    if (acceptFindings(fatturapa::Form::FPA12)) {
        BusyCursor busy;
        WriteInvoiceXmlFPA12(m_diz, m_registerCode);
    }
}

void TElenco_Fatt::BitBtn5Click() {
    // false picks the private-sector page; the P.A. button passes true.
    dispatch::sendCurrent(m_diz, this, false, m_registerCode);
}

void TElenco_Fatt::BitBtn21Click() {
    dispatch::sendCurrent(m_diz, this, true, m_registerCode);
}

void TElenco_Fatt::BitBtn19Click() {
    dispatch::sendUnsent(m_diz, this, m_registerCode);
}

void TElenco_Fatt::BitBtn18Click() {
    // Nothing happens unless the user confirms.
    if (!dialogs().confirm(this, QStringLiteral("Confermi importazione Fatture: ?")))
        return;
    // The run keeps the window painted and can be stopped between documents; the
    // button stays off meanwhile, so that no click made during the run starts another.
    class ProgressBox : public ImportProgress {
    public:
        explicit ProgressBox(QWidget* owner)
            : m_dialog(QString(), QStringLiteral("Annulla"), 0, 0, owner) {
            m_dialog.setObjectName(QStringLiteral("ImportProgress"));
            m_dialog.setWindowTitle(QStringLiteral("Importazione fatture"));
            m_dialog.setWindowModality(Qt::WindowModal);
            // The dialog appears only if the run lasts longer than 300 ms.
            m_dialog.setMinimumDuration(300);
            // Neither reaching the maximum nor ending hides or resets the dialog; it stays until
            // the object is destroyed.
            m_dialog.setAutoClose(false);
            m_dialog.setAutoReset(false);
        }
        // The maximum is set before the value, so the value always lies in range. With done 3 and
        // total 1250 the label reads "3 di 1.250", grouped the Italian way.
        bool advance(int done, int total) override {
            const QLocale italian(QLocale::Italian, QLocale::Italy);
            m_dialog.setMaximum(total);
            m_dialog.setValue(done);
            m_dialog.setLabelText(QStringLiteral("Importazione fatture: %1 di %2")
                                      .arg(italian.toString(done), italian.toString(total)));
            // Lets the window repaint and delivers a click on "Annulla"; the result tells the
            // import whether to go on.
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        }

    private:
        QProgressDialog m_dialog;
    };
    // Found by the object name given in buildMainPage; renaming that button would make this a null
    // pointer.
    QPushButton* importa = findChild<QPushButton*>(QStringLiteral("BitBtn18"));
    importa->setEnabled(false);
    ImportOutcome outcome;
    try {
        // The progress box and busy cursor live only inside the try block, so both are gone before
        // the outcome message appears; the cursor, declared last, is restored first.
        ProgressBox progress(this);
        // Busy, but the progress box's "Annulla" stays at hand.
        BusyCursor busy(Qt::BusyCursor);
        outcome = ImportAccountingInvoices(m_diz, m_registerCode, M1->text(), &progress);
    } catch (...) {
        importa->setEnabled(true);
        throw;
    }
    importa->setEnabled(true);
    // The outcome is shown whether the run finished or was stopped.
    dialogs().message(this, describeImport(outcome));
}

void TElenco_Fatt::BitBtn11Click() {
    // The header editor lies over the whole main page.
    P4->show();
    P4->raise();
    // Focus goes to the document type, the first field in the Tab order.
    if (QWidget* first = P4->findChild<QWidget*>(QStringLiteral("DBComboBox1")))
        first->setFocus();
}

void TElenco_Fatt::BitBtn15Click() {
    // The new header is posted at once, before any field is filled; its fields are then filled
    // through "Testata Doc.".
    m_diz.Testata.append();
    m_diz.Testata.post();
}

void TElenco_Fatt::BitBtn16Click() {
    Dataset& header = m_diz.Testata;
    // A sent invoice is never deleted.
    if (header.value(QStringLiteral("inviata")).toBool()) {
        dialogs().message(this, QStringLiteral("Operazione non possibile... Fattura Inviata"));
        return;
    }
    if (!dialogs().confirm(this, QStringLiteral("Confermi Eliminazione Fattura: ?")))
        return;
    // The id is read before anything is deleted, while the header is still current.
    const int id = header.value(QStringLiteral("id_invio")).toInt();

    // Lines and header go together or not at all: a header left without its lines
    // (or lines without their header) would be a half-deleted invoice.
    QSqlDatabase db = m_diz.xml_conn.qtDatabase();
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        m_diz.Query.close();
        // The id is an int turned back into digits, so only a number goes into the statement.
        m_diz.Query.setSql(QStringLiteral("delete from dettaglio where id_invio=") + QString::number(id));
        m_diz.Query.execSql();
        // Refreshed so the line list stops showing the deleted lines.
        m_diz.Detta.refresh();
        header.remove();
        // A failed commit is thrown like any other error, so the rollback below runs.
        if (!db.commit())
            throw DatabaseError(db.lastError().text());
    } catch (...) {
        // After the rollback, both datasets drop pending edits and reload; errors while reloading
        // are swallowed, so the error rethrown is the first one.
        db.rollback();
        // Show what the database holds again; the first error is the one reported.
        try {
            header.cancel();
            header.refresh();
            m_diz.Detta.cancel();
            m_diz.Detta.refresh();
        } catch (...) {
        }
        throw;
    }
}

void TElenco_Fatt::BitBtn17Click() {
    // Any failure is "Mancanza Dati"; what was missing follows, when it is known.
    QString detail;
    try {
        // A negative index means no invoice row is current.
        if (m_diz.Testata.currentIndex() < 0)
            throw AppError(QStringLiteral("Nessuna fattura selezionata nell'elenco."));
        // An unset preview function does nothing and shows no message.
        if (m_printPreview)
            m_printPreview();
        // On success the message below is skipped.
        return;
    } catch (const AppError& error) {
        detail = error.message();
    } catch (const std::exception& error) {
        detail = QString::fromUtf8(error.what());
    } catch (...) {
    }
    dialogs().message(this, detail.isEmpty() ? QStringLiteral("Mancanza Dati")
                                             : QStringLiteral("Mancanza Dati\n\n") + detail);
}

// ---------------------------------------------------------------- header editor

void TElenco_Fatt::BitBtn13Click() {
    // Totals are recomputed before the panel closes.
    ComputeDocumentTotals(m_diz);
    P4->hide();
}

void TElenco_Fatt::BitBtn14Click() {
    // Only a pending header edit is cancelled; the panel closes either way.
    if (m_diz.Testata.isEditing())
        m_diz.Testata.cancel();
    P4->hide();
}

// ---------------------------------------------------------------- line editor

void TElenco_Fatt::BitBtn7Click() {
    // m_lineTyped starts false; the defaults set below use setText, which does not count as
    // typing.
    m_lineMode = LineMode::Insert;
    m_lineTyped = false;
    P3->show();
    P3->raise();
    Edit1->setFocus();
    Edit2->setText(QStringLiteral("0,00"));
    Edit7->setText(QStringLiteral("0,00"));
    Edit3->setText(QStringLiteral("PZ"));
    Edit4->setText(QStringLiteral("22"));
}

// Modify mode: the current line of Detta is copied into the editor's controls.
void TElenco_Fatt::BitBtn10Click() {
    m_lineMode = LineMode::Modify;
    m_lineTyped = false;
    P3->show();
    P3->raise();
    const Dataset& line = m_diz.Detta;
    auto field = [&](const char* name) { return line.text(QString::fromLatin1(name)); };
    Edit1->setText(field("descrizione"));
    Edit5->setText(field("codice_tipo"));
    Edit6->setText(field("codice_val"));
    Edit3->setText(field("um"));
    Edit7->setText(field("prezzo_unit"));
    // Only "SC" and "MG" are chosen; any other stored discount type leaves cb1 empty.
    cb1->setCurrentIndex(-1);
    const QString discountType = field("sc_tipo");
    if (discountType == QLatin1String("SC") || discountType == QLatin1String("MG"))
        selectExactly(cb1, discountType);
    Edit8->setText(field("sc_perc"));
    Edit9->setText(field("sc_importo"));
    Edit10->setText(field("prezzo_tot"));
    Edit4->setText(field("aliquota"));
    Edit2->setText(field("quantita"));
    selectExactly(cb2, field("tipo_cessione"));
    selectExactly(cb3, field("ritenuta"));
    // selectNature adds a stored code no longer offered, so it shows and is written back
    // unchanged.
    selectNature(CB4, field("natura"));
    Edit11->setText(field("rif_amm"));
    Edit1->setFocus();
}

void TElenco_Fatt::BitBtn8Click() {
    Dataset& line = m_diz.Detta;
    // Modify edits the line current at the moment of the click, which is the line the editor was
    // loaded from if the list was not moved meanwhile.
    if (m_lineMode == LineMode::Modify) {
        line.edit();
    } else {
        // The new number follows the last line's "prog": after "7" the new line gets 8; an empty
        // list or a non-numeric "prog" gives 1.
        line.last();
        int number = 1;
        if (!line.isEmpty()) {
            bool ok = false;
            const int last = line.text(QStringLiteral("prog")).toInt(&ok);
            if (ok)
                number = last + 1;
        }
        line.append();
        line.setValue(QStringLiteral("prog"), number);
    }
    // Combo fields are written through selectedItem, so text typed into a combo but not matching
    // an item is saved as empty.
    auto set = [&](const char* field, const QString& text) {
        line.setValue(QString::fromLatin1(field), nonNull(text));
    };
    set("descrizione", Edit1->text());
    set("codice_tipo", Edit5->text());
    set("codice_val", Edit6->text());
    set("um", Edit3->text());
    set("prezzo_unit", Edit7->text());
    set("sc_tipo", selectedItem(cb1));
    set("tipo_cessione", selectedItem(cb2));
    set("ritenuta", selectedItem(cb3));
    set("natura", selectedItem(CB4));
    set("sc_perc", Edit8->text());
    set("sc_importo", Edit9->text());
    set("prezzo_tot", Edit10->text());
    set("rif_amm", Edit11->text());
    set("aliquota", Edit4->text());
    set("quantita", Edit2->text());
    // Posting before recomputing makes the totals include this line.
    line.post();
    m_lineTyped = false;
    ComputeDocumentTotals(m_diz);
    P3->hide();
}

void TElenco_Fatt::BitBtn9Click() {
    // A nature typed into the current line's own box goes too: nothing is saved.
    if (m_diz.Detta.isEditing())
        m_diz.Detta.cancel();
    // Cleared so the editor no longer counts as holding unsaved work.
    m_lineTyped = false;
    P3->hide();
}

void TElenco_Fatt::BitBtn12Click() {
    // The current line is removed only after the user confirms.
    if (dialogs().confirm(this, QStringLiteral("Confermi Eliminazione Riga: ?")))
        m_diz.Detta.remove();
}

void TElenco_Fatt::Edit2Exit() {
    // Reformatted first, so the recalculation reads the normalised quantity.
    Edit2->setText(reformatLineQuantity(Edit2->text()));
    RecalcLineEditor();
}

void TElenco_Fatt::Edit7Exit() {
    Edit7->setText(reformatLinePrice(Edit7->text()));
    RecalcLineEditor();
}

void TElenco_Fatt::Edit8Exit() {
    Edit8->setText(reformatLinePercentage(Edit8->text()));
    RecalcLineEditor();
}

void TElenco_Fatt::cb1Exit() {
    // Shared by all four combos; only cb1's choice enters the calculation.
    RecalcLineEditor();
}

void TElenco_Fatt::RecalcLineEditor() {
    // Quantity, price, the chosen discount type and the percentage give the result; a typed but
    // unmatched discount type counts as none.
    const LineRecalc result = recalcLine(Edit2->text(), Edit7->text(), selectedItem(cb1), Edit8->text());
    // The percentage is always written back; discount amount and total only when the calculation
    // gives them.
    Edit8->setText(result.percentage);
    if (result.discountAmount)
        Edit9->setText(*result.discountAmount);
    if (result.total)
        Edit10->setText(*result.total);
    // As this runs on leaving a field, an error shows "Errore" as soon as the user moves on.
    if (result.error)
        dialogs().message(this, QStringLiteral("Errore"));
}
