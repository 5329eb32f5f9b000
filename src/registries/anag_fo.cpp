/*
 * Builds the supplier registry dialog: a search box, a grid and navigator over FornitoriS, a
 * "Nuovo" button, and a panel of field editors bound to FornitoriS. Each change of the search text
 * closes Fornitori and reopens it with a name query, and "Nuovo" appends a Fornitori record and
 * focuses its first editor. Unlike the customer window, it has no double-click pick, no
 * Enter-as-Tab behaviour and no focus step when it is shown.
 */
#include "registries/anag_fo.h"

#include "data/diz.h"
#include "platform/core/search.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "platform/gui/errorguard.h"
#include "platform/gui/formbehaviour.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Widgets are parented to the dialog and deleted with it.
TAnag_Fo::TAnag_Fo(TDiz& diz, QWidget* parent) : QDialog(parent), m_diz(diz) {
    setObjectName(QStringLiteral("TAnag_Fo"));
    setWindowTitle(QStringLiteral("ANAGRAFICA FORNITORI"));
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
    GridColumn id{QStringLiteral("id"), QStringLiteral("ID")};
    id.readOnly = true; // the key is shown, never typed
    DBGrid1->bind(&m_diz.FornitoriS, {id, {QStringLiteral("rag_soc"), QStringLiteral("Ragione Sociale")}});
    // Column 0 is the id column bound first, hence the narrow fixed width; the rag_soc column
    // takes the remaining space.
    DBGrid1->setColumnWidth(0, 60);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    listSide->addWidget(DBGrid1, 1);
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // DBNavigator::All offers every navigator button, while the customer window leaves out some.
    DBNavigator1->bind(&m_diz.FornitoriS, DBNavigator::All);
    listSide->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    BitBtn1 = new QPushButton(QStringLiteral("Nuovo"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    listSide->addWidget(BitBtn1, 0, Qt::AlignLeft);
    body->addLayout(listSide, 2);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    // The supplier destination code is bound as cod_destinatario, while the customer panel uses
    // cod_dest. first() is the rag_soc editor that BitBtn1Click focuses.
    DBEdit1 = addFieldEdits(grid, &m_diz.FornitoriS, {
        {"rag_soc", "Ragione Sociale", DBEdit::CharCase::Upper},
        {"indirizzo", "Indirizzo"},
        {"cap", "CAP"},
        {"comune", "Comune"},
        {"prov", "Prov"},
        {"nazione", "Nazione"},
        {"p_iva", "Partita IVA"},
        {"cod_fis", "Codice Fiscale"},
        {"cod_destinatario", "Codice Destinatario"},
        {"pec", "PEC", DBEdit::CharCase::Lower},
    }).first();
    body->addWidget(panel, 3);
    layout->addLayout(body, 1);

    // textChanged fires on every keystroke, so each one closes and reopens Fornitori with the new
    // pattern.
    connect(Edit1, &QLineEdit::textChanged, this, guardedHandler(this, &TAnag_Fo::Edit1Change));
    connect(BitBtn1, &QPushButton::clicked, this, guardedHandler(this, &TAnag_Fo::BitBtn1Click));
    resize(900, 560);
    auto* form = new FormBehaviour(this);
    // Only Fornitori is watched, although the grid and panel are bound to FornitoriS.
    form->watchDatasets({&m_diz.Fornitori});
}

void TAnag_Fo::Edit1Change() {
    Dataset& suppliers = m_diz.Fornitori;
    // Runs while the dataset is still open, before close replaces its result set.
    search::settlePending(suppliers);
    BusyCursor busy; // a search reads the whole table on the server
    suppliers.close();
    suppliers.setSql(QStringLiteral("SELECT * from fornitori where rag_soc like ? order by rag_soc"),
                     {search::likePattern(Edit1->text())});
    suppliers.open();
}

void TAnag_Fo::BitBtn1Click() {
    // The new record is started on Fornitori, and the focus goes to the rag_soc editor.
    m_diz.Fornitori.append();
    DBEdit1->setFocus();
}
