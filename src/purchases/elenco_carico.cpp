/*
 * Shows purchase invoice headers from Testa_CarS above their lines from Detta_CarS, each grid with
 * its own navigator, and lays a loading panel P2 over the whole window. "Carica Fattura" shows the
 * panel, whose drive, folder and file lists feed the chosen name into Edit1. "Invio Carico"
 * refuses a name already present in Testa_Car, copies the file into the company inbox when a
 * company path is set, and opens the loading page for that name. "Stampa" runs whatever preview
 * the owner set, if any, and every button handler is connected through guardedHandler.
 */
#include "purchases/elenco_carico.h"

#include "data/diz.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/errorguard.h"
#include "platform/gui/formbehaviour.h"
#include "platform/gui/urlopener.h"
#include "purchases/filelists.h"
#include "purchases/inbox.h"

#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Sits between the service address and the file name; for example loadingAddress("a.xml", S) gives
// S followed by "/Fatt_Acq/read_xml.php?nome_file=a.xml".
const QString kLoadingPage = QStringLiteral("/Fatt_Acq/read_xml.php?nome_file=");
// Serves both as the file list's filter and as Edit1's first text, so Edit1 reads "*.xml" until a
// file is selected.
const QString kMask = QStringLiteral("*.xml");
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
} // namespace

TElenco_Carico::TElenco_Carico(TDiz& diz, QWidget* parent) : QDialog(parent), m_diz(diz) {
    setObjectName(QStringLiteral("TElenco_Carico"));
    setWindowTitle(QStringLiteral("Elenco Fatture Acquisto"));

    auto button = [&](const char* name, const QString& caption, QWidget* parent,
                      void (TElenco_Carico::*handler)()) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        // Auto-default is off so that Enter does not press whichever button last had focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, guardedHandler(this, handler));
        return b;
    };

    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("Panel1"));
    auto* main = new QVBoxLayout(m_main);
    DBNavigator1 = new DBNavigator(m_main);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // The grids and navigators work through Testa_CarS and Detta_CarS, while the duplicate check
    // in BitBtn3Click reads Testa_Car directly.
    DBNavigator1->bind(&m_diz.Testa_CarS, DBNavigator::All);
    BitBtn2 = button("BitBtn2", QStringLiteral("Carica Fattura"), m_main, &TElenco_Carico::BitBtn2Click);
    BitBtn4 = button("BitBtn4", QStringLiteral("Stampa"), m_main, &TElenco_Carico::BitBtn4Click);
    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    top->addWidget(BitBtn2);
    top->addWidget(BitBtn4);
    main->addLayout(top);

    DBGrid1 = new DBGrid(m_main);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto column = [](const char* field, const char* title, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
        return GridColumn{QString::fromLatin1(field), QString::fromLatin1(title), alignment};
    };
    DBGrid1->bind(&m_diz.Testa_CarS,
                  {column("prot", "Prot"), column("rag_soc", "Ragione Sociale"), column("tipo_doc", "Tipo Doc."),
                   column("data_doc", "Data"), column("num_doc", "Numero", kRight), column("tot_doc", "Totale", kRight),
                   column("p_iva", "P. IVA"), column("nome_file", "nome_file"), column("n_rate", "N. Rate", kCentre),
                   column("scad1", "Scad.1"), column("imp_scad1", "Imp. 1", kRight), column("scad2", "Scad.2"),
                   column("imp_scad2", "Imp.2", kRight), column("scad3", "Scad.3"),
                   column("imp_scad3", "Imp.3", kRight), column("scad4", "Scad.4"),
                   column("imp_scad4", "Imp.4", kRight)});
    // Widths go by position in the list above: 1 is "rag_soc" and 7 is "nome_file", so reordering
    // the columns means changing these indices.
    DBGrid1->setColumnWidth(1, 220);
    DBGrid1->setColumnWidth(7, 200);
    // The stretch factors 3 and 2 give the header grid three fifths of the spare height and the
    // lines grid the other two.
    main->addWidget(DBGrid1, 3);

    DBNavigator2 = new DBNavigator(m_main);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->bind(&m_diz.Detta_CarS, DBNavigator::All);
    main->addWidget(DBNavigator2, 0, Qt::AlignLeft);
    DBGrid2 = new DBGrid(m_main);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->bind(&m_diz.Detta_CarS,
                  {column("prog", "Prog"), column("descrizione", "Descrizione"), column("um", "UM", kCentre),
                   column("quantita", "Quantita", kRight), column("prezzo_unit", "Prezzo Unit.", kRight),
                   column("sc_tipo", "Tipo Sc.", kCentre), column("sc_perc", "Perc. Sc.", kCentre),
                   column("sc_importo", "Importo Sc.", kRight), column("prezzo_tot", "Imp. Totale", kRight),
                   column("aliquota", "Aliquota", kCentre), column("codice_tipo", "Tipo Cod."),
                   column("codice_val", "Valore Cod.")});
    // Column 1 here is "descrizione".
    DBGrid2->setColumnWidth(1, 320);
    main->addWidget(DBGrid2, 2);

    // Must run before the root layout below, which places P2.
    buildLoadingPanel();

    // The loading panel lies on top of the whole window.
    auto* root = new QGridLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    // Both widgets share cell 0,0; raise() then paints P2 over m_main whenever it is visible.
    root->addWidget(m_main, 0, 0);
    root->addWidget(P2, 0, 0);
    P2->raise();
    // What lies under the loading panel takes no clicks or keys while it is shown,
    // and Escape closes the panel before the window.
    auto* form = new FormBehaviour(this);
    form->cover(P2, m_main);
    form->addEditor({P2, {}, [this] { BitBtn1Click(); }, {}});
    // The panel starts hidden and appears only through BitBtn2Click.
    P2->hide();
    resize(1200, 700);
}

void TElenco_Carico::buildLoadingPanel() {
    P2 = new QWidget(this);
    P2->setObjectName(QStringLiteral("P2"));
    P2->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(P2);
    auto* heading = new QLabel(QStringLiteral("CARICA FATTURE ACQUISTO"), P2);
    QFont font = heading->font();
    font.setPointSize(14);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    Drive = new DriveComboBox(P2);
    Drive->setObjectName(QStringLiteral("Drive"));
    DirectoryListBox1 = new DirectoryListBox(P2);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    FileListBox1 = new FileListBox(P2);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    Edit1 = new QLineEdit(kMask, P2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Read-only, so the name can change only through the file list's selection.
    Edit1->setReadOnly(true);
    auto* lists = new QGridLayout;
    lists->addWidget(Drive, 0, 0);
    lists->addWidget(Edit1, 0, 1);
    lists->addWidget(DirectoryListBox1, 1, 0);
    lists->addWidget(FileListBox1, 1, 1);
    layout->addLayout(lists, 1);

    // The chain runs drive, then folder list, then file list, then Edit1, so each choice refills
    // everything after it.
    connect(Drive, &DriveComboBox::driveChanged, DirectoryListBox1, &DirectoryListBox::setDirectory);
    connect(DirectoryListBox1, &DirectoryListBox::directoryChanged, FileListBox1, &FileListBox::setDirectory);
    connect(FileListBox1, &FileListBox::fileNameChanged, Edit1, &QLineEdit::setText);
    // setMask already refills the list, but the list has no folder yet, so it stays empty until
    // the folder is set.
    FileListBox1->setMask(kMask);
    // Received invoices often come signed.
    FileListBox1->setAlsoListed({QStringLiteral("*.p7m")});
    // Comes after the connections, so setting the folder here also fills the file list and Edit1.
    DirectoryListBox1->setDirectory(QDir::currentPath());

    auto* buttons = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("Invio Carico"), P2);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("Chiudi"), P2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton* b : {BitBtn3, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(BitBtn3, &QPushButton::clicked, this, guardedHandler(this, &TElenco_Carico::BitBtn3Click));
    connect(BitBtn1, &QPushButton::clicked, this, guardedHandler(this, &TElenco_Carico::BitBtn1Click));
    layout->addLayout(buttons);
}

QString TElenco_Carico::loadingAddress(const QString& fileName, const QString& serviceAddress) {
    return serviceAddress + kLoadingPage + fileName;
}

void TElenco_Carico::BitBtn1Click() {
    P2->hide();
}

void TElenco_Carico::BitBtn2Click() {
    // raise() again keeps the panel above m_main after it is shown.
    P2->show();
    P2->raise();
}

// Only the name travels: the loading page finds the file by its name alone, so
// a name already loaded from any folder is refused. The check runs on the list
// as last read, so a load still on its way is not seen until the next re-read.
// A file chosen outside the inbox is copied there first, since the page looks
// only there; without a company folder the page says what is missing.
void TElenco_Carico::BitBtn3Click() {
    // The panel is hidden first, so even a refused load returns the user to the lists.
    P2->hide();
    const QString name = Edit1->text();
    if (m_diz.Testa_Car.locate({QStringLiteral("nome_file")}, {name})) {
        dialogs().message(this, QStringLiteral("Attenzione... File gia Caricato"));
        return;
    }
    // The file list's folder is the one the folder list last emitted, so this is the selected
    // file's full path.
    const QString chosen = QDir(FileListBox1->directory()).filePath(name);
    // The company folder is read only when AziendaT is open and holds a row; otherwise it stays
    // empty and nothing is copied.
    const QString company = m_diz.AziendaT.isActive() && !m_diz.AziendaT.isEmpty()
                                ? m_diz.AziendaT.text(QStringLiteral("path")).trimmed()
                                : QString();
    // When Edit1 still holds the mask, no such file exists and the copy is skipped.
    if (!company.isEmpty() && QFileInfo(chosen).isFile()) {
        const QString problem = inbox::place(chosen, company);
        // Any message from inbox::place stops the load before the page is opened.
        if (!problem.isEmpty()) {
            dialogs().message(this, problem);
            return;
        }
    }
    urlOpener().open(loadingAddress(name, m_diz.serviceAddress));
}

void TElenco_Carico::BitBtn4Click() {
    // An empty std::function tests false, so without a preview set the click does nothing.
    if (m_printPreview)
        m_printPreview();
}
