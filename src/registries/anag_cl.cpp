/*
 * Builds the customer registry dialog: a search box, a grid and navigator over ClientiS, a "Nuovo"
 * button, and a panel of field editors bound to ClientiS. Every change of the search text closes
 * Clienti and reopens it with a name query. A double-click on a grid record copies fourteen fields
 * of the current Clienti record into the current Testata record and closes the dialog. The copy
 * happens only when setWorkbench gave a window that is visible. Showing the dialog from code puts
 * the focus in the search box.
 */
#include "registries/anag_cl.h"

#include "data/diz.h"
#include "platform/core/search.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "platform/gui/errorguard.h"
#include "platform/gui/formbehaviour.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The header fields a pick fills, in the order they are copied.
const char* const kPickedFields[] = {"rag_soc", "indirizzo",  "comune",   "cap",         "prov",
                                     "nazione", "p_iva",      "cod_fis",  "cod_dest",    "pec",
                                     "dest_soc", "dest_indir", "dest_comune", "dest_cap"};

} // namespace

// Widgets are parented to the dialog, so Qt deletes them with it; the layouts own only their
// placement.
TAnag_Cl::TAnag_Cl(TDiz& diz, QWidget* parent) : QDialog(parent), m_diz(diz) {
    setObjectName(QStringLiteral("TAnag_Cl"));
    setWindowTitle(QStringLiteral("ANAGRAFICA CLIENTI"));
    auto* layout = new QVBoxLayout(this);

    auto* searchRow = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto* searchCaption = new QLabel(QStringLiteral("Ricerca"), this);
    searchCaption->setBuddy(Edit1);
    searchRow->addWidget(searchCaption);
    searchRow->addWidget(Edit1, 1);
    layout->addLayout(searchRow);

    auto* body = new QHBoxLayout;
    auto* listSide = new QVBoxLayout;
    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    GridColumn id{QStringLiteral("id"), QStringLiteral("id")};
    id.readOnly = true; // the key is shown, never typed
    DBGrid1->bind(&m_diz.ClientiS, {id, {QStringLiteral("rag_soc"), QStringLiteral("Ragione Sociale")}});
    // A double-click picks, so a cell is edited by typing into it (or F2), never by
    // clicks: an editor opened by the click would outlive the pick.
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Column 0 is the id column bound just above, so the 60-pixel width and the stretching last
    // column depend on the order of the bound columns.
    DBGrid1->setColumnWidth(0, 60);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    listSide->addWidget(DBGrid1, 1);
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->bind(&m_diz.ClientiS, DBNavigator::First | DBNavigator::Prior | DBNavigator::Next |
                                            DBNavigator::Last | DBNavigator::Delete | DBNavigator::Edit |
                                            DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh);
    listSide->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    BitBtn1 = new QPushButton(QStringLiteral("Nuovo"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Without auto-default the button does not become the dialog default when focused, so Enter
    // cannot trigger a new record by accident.
    BitBtn1->setAutoDefault(false);
    listSide->addWidget(BitBtn1, 0, Qt::AlignLeft);
    body->addLayout(listSide, 2);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    // addFieldEdits returns the editors in list order, so first() is the rag_soc editor that
    // BitBtn1Click focuses; putting another field first changes which editor gets the focus.
    DBEdit1 = addFieldEdits(grid, &m_diz.ClientiS, {
        {"rag_soc", "Ragione Sociale", DBEdit::CharCase::Upper},
        {"indirizzo", "Indirizzo"},
        {"cap", "CAP"},
        {"comune", "Comune"},
        {"prov", "Prov"},
        {"nazione", "Nazione"},
        {"p_iva", "Partita IVA"},
        {"cod_fis", "Codice Fiscale"},
        {"cod_dest", "Codice Destinatario"},
        {"pec", "PEC", DBEdit::CharCase::Lower},
        {"dest_soc", "Ragione Sociale Destinazione", DBEdit::CharCase::Upper},
        {"dest_indir", "Indirizzo Destinazione"},
        {"dest_cap", "CAP Destinazione"},
        {"dest_comune", "Comune Destinazione"},
    }).first();
    body->addWidget(panel, 3);
    layout->addLayout(body, 1);

    // textChanged fires on every keystroke and on programmatic changes, so each one reruns the
    // full query in Edit1Change.
    connect(Edit1, &QLineEdit::textChanged, this, guardedHandler(this, &TAnag_Cl::Edit1Change));
    connect(BitBtn1, &QPushButton::clicked, this, guardedHandler(this, &TAnag_Cl::BitBtn1Click));
    connect(DBGrid1, &DBGrid::recordDoubleClicked, this, guardedHandler(this, &TAnag_Cl::DBGrid1DblClick));

    auto* form = new FormBehaviour(this);
    form->enterAsTab();
    // Only Clienti is watched here, although the grid and editors are bound to ClientiS.
    form->watchDatasets({&m_diz.Clienti});
    resize(960, 600);
}

void TAnag_Cl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only shows requested by the program run FormShow.
    if (!event->spontaneous())
        guarded(this, [this] { FormShow(); });
}

// The search text and the list stay as the last opening left them.
void TAnag_Cl::FormShow() {
    Edit1->setFocus();
}

void TAnag_Cl::Edit1Change() {
    Dataset& customers = m_diz.Clienti;
    // Runs before close, while the dataset is still open, so whatever search::settlePending does
    // with a pending record happens before the result set is replaced.
    search::settlePending(customers);
    BusyCursor busy; // a search reads the whole table on the server
    customers.close();
    // The search text reaches the server only as the bound parameter of the ?, shaped by
    // search::likePattern, and is never pasted into the SQL text.
    customers.setSql(QStringLiteral("SELECT * from clienti where rag_soc like ? order by rag_soc"),
                     {search::likePattern(Edit1->text())});
    customers.open();
}

void TAnag_Cl::BitBtn1Click() {
    // append starts a new Clienti record, and the rag_soc editor gets the focus so typing can
    // begin at once.
    m_diz.Clienti.append();
    DBEdit1->setFocus();
}

void TAnag_Cl::DBGrid1DblClick() {
    // With no workbench set, or with it hidden, the double-click does nothing and the dialog stays
    // open.
    if (!m_workbench || !m_workbench->isVisible())
        return;
    const Dataset& customer = m_diz.Clienti;
    // With no customer listed there is nothing to copy: nulls would wipe the header.
    if (!customer.isActive() || customer.isEmpty())
        return;
    // The field names are the same in Testata and Clienti, and each value is copied as it is,
    // nulls included.
    Dataset& header = m_diz.Testata;
    header.edit();
    for (const char* field : kPickedFields) {
        const QString name = QString::fromLatin1(field);
        header.setValue(name, customer.value(name));
    }
    // accept runs only after post returns, so the dialog closes only once the header has been
    // posted.
    header.post();
    accept();
}
