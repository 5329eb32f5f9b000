/*
 * Builds the company data form. A navigator is limited to edit, post, cancel and refresh on
 * AziendaS. Below it, a two-column grid holds a labelled data-aware edit for each entry of kEdits,
 * followed by two combo boxes. The controls are named in order: Label2 onward and DBEdit1 onward.
 */
#include "registries/anag_az.h"

#include "data/diz.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbnavigator.h"
#include "platform/gui/formbehaviour.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Pairs a field of AziendaS with the caption shown beside its edit.
struct CompanyField {
    const char* field;
    const char* caption;
};

// In the order a user reads a company's letterhead; this is also the Tab order.
const CompanyField kEdits[] = {
    {"rag_soc", "Ragione Sociale"}, {"indirizzo", "Indirizzo"},
    {"cap", "CAP"},                 {"comune", "Comune"},
    {"prov", "Prov"},               {"nazione", "Nazione"},
    {"p_iva", "Partita Iva"},       {"cod_fis", "Codice Fiscale"},
    {"mail", "E Mail"},             {"telefono", "Telefono"},
    {"iban", "Iban"},               {"uff_rea", "Ufficio REA"},
    {"num_rea", "Num. REA"},        {"capit_soc", "Capitale Sociale"},
    {"reg_fisc", "Regime Fiscale"}, {"path", "Path"},
};

} // namespace

Tanag_az::Tanag_az(TDiz& diz, QWidget* parent) : QDialog(parent), m_diz(diz) {
    setObjectName(QStringLiteral("Tanag_az"));
    setWindowTitle(QStringLiteral("Dati Azienda"));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("D A T I   A Z I E N D A"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont font = heading->font();
    font.setPointSize(16);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* nav = new DBNavigator(this);
    nav->setObjectName(QStringLiteral("DBNavigator1"));
    nav->bind(&m_diz.AziendaS,
              DBNavigator::Edit | DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh);
    layout->addWidget(nav, 0, Qt::AlignLeft);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // Numbering starts at 2 because the heading is Label1.
    int labelNumber = 2;
    int place = 0;
    // Two label and control pairs fill each row: place 0 goes to row 0, columns 0 and 1; place 1
    // to row 0, columns 2 and 3; place 2 to row 1, columns 0 and 1.
    auto put = [&](const QString& caption, QWidget* control) {
        const int row = place / 2;
        const int column = (place % 2) * 2;
        auto* l = new QLabel(caption, this);
        l->setObjectName(QStringLiteral("Label%1").arg(labelNumber++));
        // The buddy ties each caption to its control.
        l->setBuddy(control);
        grid->addWidget(l, row, column);
        grid->addWidget(control, row, column + 1);
        ++place;
    };
    int editNumber = 1;
    // The 16 edits fill rows 0 to 7, so the two combos that follow take places 16 and 17, both in
    // row 8.
    for (const CompanyField& f : kEdits) {
        auto* edit = new DBEdit(this);
        edit->setObjectName(QStringLiteral("DBEdit%1").arg(editNumber++));
        edit->bind(&m_diz.AziendaS, QString::fromLatin1(f.field));
        put(QString::fromUtf8(f.caption), edit);
    }
    auto combo = [&](const char* name, const char* field, const QStringList& items) {
        auto* c = new DBComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        // These items are the only choices each combo offers.
        c->addItems(items);
        c->bind(&m_diz.AziendaS, QString::fromLatin1(field));
        return c;
    };
    put(QStringLiteral("Socio Unico"),
        combo("DBComboBox2", "soc_uni", {QStringLiteral("SU"), QStringLiteral("SM")}));
    put(QStringLiteral("Stato in Liquidazione"),
        combo("DBComboBox1", "stato_liq", {QStringLiteral("LN"), QStringLiteral("LS")}));
    // Only the control columns stretch, so the captions keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addStretch();
    resize(900, 420);

    // Escape drops a pending edit instead of closing over it; the close box asks.
    auto* form = new FormBehaviour(this);
    // The watch is on AziendaT, while the controls and the navigator are bound to AziendaS.
    form->watchDatasets({&m_diz.AziendaT});
}
