/*
 * Builds a row of tool buttons for the requested dataset operations, taken from a fixed table in
 * that table's order. Each click looks up the dataset and runs the matching operation under
 * guarded, so failures go to the error box. Button enabling follows the dataset's state and is
 * recomputed whenever the state or the current record changes.
 */
#include "platform/gui/dbnavigator.h"

#include "platform/core/dataset.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/errorguard.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
// name becomes the object name, caption the button text and tip the tooltip.
struct ButtonInfo {
    DBNavigator::Button button;
    const char* name;
    const char* caption;
    const char* tip;
};
// The order of this table sets the left-to-right order of the buttons.
const ButtonInfo kButtons[] = {
    {DBNavigator::First, "nbFirst", "|<", "Primo"},     {DBNavigator::Prior, "nbPrior", "<", "Precedente"},
    {DBNavigator::Next, "nbNext", ">", "Successivo"},   {DBNavigator::Last, "nbLast", ">|", "Ultimo"},
    {DBNavigator::Insert, "nbInsert", "+", "Inserisci"}, {DBNavigator::Delete, "nbDelete", "-", "Elimina"},
    {DBNavigator::Edit, "nbEdit", "\u25B2", "Modifica"}, {DBNavigator::Post, "nbPost", "\u2714", "Registra"},
    {DBNavigator::Cancel, "nbCancel", "\u2716", "Annulla"}, {DBNavigator::Refresh, "nbRefresh", "\u21BB", "Aggiorna"},
};
} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
}

void DBNavigator::bind(DataSource* source, int buttons) {
    m_source = source;
    for (const ButtonInfo& info : kButtons) {
        // Each Button value is tested as a bit of the mask; buttons not in the mask are never
        // created.
        if (!(buttons & info.button))
            continue;
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(info.name));
        b->setText(QString::fromUtf8(info.caption));
        b->setToolTip(QString::fromLatin1(info.tip));
        b->setMinimumWidth(26);
        // The bar is for the mouse: Tab and Enter walk the fields without stopping
        // on each button. A click still takes the focus, so that a cell being
        // edited in a grid is written before the button acts.
        b->setFocusPolicy(Qt::ClickFocus);
        layout()->addWidget(b);
        m_buttons.append({info.button, b});
        // Copied so that each button's lambda keeps its own operation.
        const Button which = info.button;
        connect(b, &QToolButton::clicked, this, [this, which] {
            // The dataset is looked up again at each click rather than stored at bind time.
            Dataset* d = m_source ? m_source->dataset() : nullptr;
            if (!d)
                return;
            guarded(this, [&] {
                switch (which) {
                case First: d->first(); break;
                case Prior: d->prior(); break;
                case Next: d->next(); break;
                case Last: d->last(); break;
                case Insert: d->append(); break;
                case Delete:
                    // A No answer leaves the record in place.
                    if (dialogs().confirm(this, deleteQuestion()))
                        d->remove();
                    break;
                case Edit: d->edit(); break;
                case Post: d->post(); break;
                case Cancel: d->cancel(); break;
                case Refresh: d->refresh(); break;
                default: break;
                }
            });
        });
    }
    if (Dataset* d = source->dataset()) {
        connect(d, &Dataset::stateChanged, this, &DBNavigator::updateButtons);
        connect(d, &Dataset::currentChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

// Linear search; nullptr for a button that bind did not create.
QToolButton* DBNavigator::button(Button which) const {
    for (const auto& [b, widget] : m_buttons)
        if (b == which)
            return widget;
    return nullptr;
}

void DBNavigator::updateButtons() {
    // Without an active dataset every button is disabled. Otherwise Post and Cancel are enabled
    // only while editing, Edit only while not editing, and the rest always. For example, while
    // editing, Post, Cancel and navigation are on and Edit is off.
    Dataset* d = m_source ? m_source->dataset() : nullptr;
    const bool active = d && d->isActive();
    const bool editing = active && d->isEditing();
    for (const auto& [which, widget] : m_buttons) {
        bool enabled = active;
        if (which == Post || which == Cancel)
            enabled = editing;
        else if (which == Edit)
            enabled = active && !editing;
        widget->setEnabled(enabled);
    }
}
