/*
 * Main menu window. The constructor lays out the title, the two button groups, the log-in and
 * company buttons and the status line. `setWindows` supplies the dialogs each button opens and the
 * data module. Showing the window disables the six function buttons. "Accedi" reads the connection
 * file, logs in through the data module and enables the buttons only on success. Closing the
 * window closes the tables.
 */
#include "app/menu.h"

#include "app/settingsfile.h"
#include "articles/articoli.h"
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/errorguard.h"
#include "purchases/elenco_carico.h"
#include "registries/anag_az.h"
#include "registries/anag_cl.h"
#include "registries/anag_fo.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {
// Every menu button gets its object name and a 40-pixel minimum height.
QPushButton* makeButton(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(40);
    return b;
}
} // namespace

TMenu::TMenu(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TMenu"));
    setWindowTitle(QString());
    auto* title = new QLabel(QStringLiteral("GESTIONE FATTURAZIONE ELETTRONICA"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto* issued = new QGroupBox(QStringLiteral("Fatture Emesse"), this);
    issued->setObjectName(QStringLiteral("GroupBox1"));
    B1 = makeButton("B1", QStringLiteral("Fatture Emesse"), issued);
    B2 = makeButton("B2", QStringLiteral("Clienti"), issued);
    auto* issuedLayout = new QVBoxLayout(issued);
    issuedLayout->addWidget(B1);
    issuedLayout->addWidget(B2);
    issuedLayout->addStretch();

    auto* purchases = new QGroupBox(QStringLiteral("Acquisti"), this);
    purchases->setObjectName(QStringLiteral("GroupBox2"));
    B3 = makeButton("B3", QStringLiteral("Fatture Acquisto"), purchases);
    B4 = makeButton("B4", QStringLiteral("Fornitori"), purchases);
    B5 = makeButton("B5", QStringLiteral("Magazzino"), purchases);
    auto* purchaseLayout = new QVBoxLayout(purchases);
    purchaseLayout->addWidget(B3);
    purchaseLayout->addWidget(B4);
    purchaseLayout->addWidget(B5);

    B6 = makeButton("B6", QStringLiteral("Dati Azienda"), this);
    BitBtn7 = makeButton("BitBtn7", QStringLiteral("Accedi"), this);
    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFrameShape(QFrame::StyledPanel);
    StatusLine->setFrameShadow(QFrame::Sunken);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusLine->setText(QStringLiteral("Non connesso: premere \"Accedi\""));

    auto* groups = new QHBoxLayout;
    groups->addWidget(issued);
    groups->addWidget(purchases);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn7);
    bottom->addStretch();
    bottom->addWidget(B6);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(groups);
    layout->addLayout(bottom);
    layout->addWidget(StatusLine);
    resize(640, 400);

    // `window` is a pointer to a member of Windows, and the member is read at click time. A dialog
    // supplied later by `setWindows` is therefore used, and a button whose dialog is still null
    // does nothing.
    auto opens = [this](QPushButton* button, auto window) {
        connect(button, &QPushButton::clicked, this, [this, window] {
            if (QDialog* dialog = m_windows.*window)
                dialog->exec();
        });
    };
    opens(B1, &Windows::elenco_fatt);
    opens(B2, &Windows::anag_cl);
    opens(B3, &Windows::elenco_carico);
    opens(B4, &Windows::anag_fo);
    opens(B5, &Windows::articoli);
    opens(B6, &Windows::anag_az);
    // The log-in runs under `guarded`, so an exception from it (the rethrow in BitBtn7Click
    // included) is reported rather than escaping the slot.
    connect(BitBtn7, &QPushButton::clicked, this, [this] { guarded(this, [this] { BitBtn7Click(); }); });
}

void TMenu::setWindows(const Windows& windows) {
    m_windows = windows;
    // Without a data module there is no connection to follow, so the link signal is not connected.
    if (!m_windows.diz)
        return;
    // A link the server dropped and the program opened again shows here too.
    connect(&m_windows.diz->xml_conn, &Connection::linkReopened, this, [this](bool up) {
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        // `up` picks the connected or lost text. Both keep the last log-in's server, database and
        // register in front and add the time in hours and minutes.
        showStatus(m_where + (up ? QStringLiteral("   \u2014 Connesso (collegamento ripristinato alle %1)").arg(time)
                                 : QStringLiteral("   \u2014 Non connesso (collegamento perso alle %1)").arg(time)));
    });
}

void TMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show the program asked for resets the buttons; a spontaneous show from the window
    // system leaves them as they are.
    if (!event->spontaneous())
        FormShow();
}

void TMenu::FormShow() {
    for (QPushButton* b : functionButtons())
        b->setEnabled(false);
}

void TMenu::BitBtn7Click() {
    const std::optional<ConnectionSettings> settings = readConnectionSettings(QStringLiteral("ip.ini"));
    // A missing settings file leaves the buttons and the status line unchanged. An unreadable one
    // throws FileError from `readConnectionSettings`.
    if (!settings)
        return;
    // The workbench gets the register code before the log-in, whether or not the log-in then
    // succeeds.
    if (m_windows.elenco_fatt)
        m_windows.elenco_fatt->setRegisterCode(settings->registerCode);
    // A repeated log-in that fails leaves nothing half-connected that looks usable.
    for (QPushButton* b : functionButtons())
        b->setEnabled(false);
    m_windows.diz->serviceAddress = settings->serviceAddress;
    m_where = QStringLiteral("Server: %1   Database: %2   Registro: %3")
                  .arg(settings->server, settings->database, settings->registerCode);
    // Points at `m_where`, which `setWindows`'s link handler also reads when a dropped link comes
    // back.
    const QString& where = m_where;
    try {
        // A server that does not answer keeps the window waiting for the connect time-out.
        showStatus(QStringLiteral("Connessione al server %1 (database %2) in corso...")
                       .arg(settings->server, settings->database));
        // Created inside the try, so the normal cursor is back before the failure status is shown.
        BusyCursor busy;
        m_windows.diz->login(settings->server, settings->database);
    } catch (...) {
        showStatus(where + QStringLiteral("   \u2014 Non connesso"));
        // Rethrown so the guard around the click reports the error; the function buttons stay
        // disabled.
        throw;
    }
    showStatus(where + QStringLiteral("   \u2014 Connesso"));
    // Reached only when `login` returned normally.
    for (QPushButton* b : functionButtons())
        b->setEnabled(true);
}

void TMenu::showStatus(const QString& text) {
    StatusLine->setText(text);
    // Painted now: the log-in that follows blocks the window.
    StatusLine->repaint();
}

void TMenu::FormClose() {
    // Without a data module there are no tables to close.
    if (m_windows.diz)
        m_windows.diz->closeTables();
}

void TMenu::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}
