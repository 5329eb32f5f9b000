#include "platform/gui/formbehaviour.h"

#include "platform/core/dataset.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/errorguard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

const QString FormBehaviour::kSaveQuestion = QStringLiteral("Salvare le modifiche?");

namespace {

// The grid a control belongs to (the grid itself, or an editor open in one of its cells).
DBGrid* gridOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<DBGrid*>(w))
            return grid;
    return nullptr;
}

bool takesTab(const QWidget* w, const QWidget* window) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
           w->isEnabled() && w->isVisibleTo(window) && w->window() == window;
}

// The next control in the window's Tab order, as Tab itself would choose it.
void focusNext(QWidget* window) {
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != window)
        start = window;
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (takesTab(w, window)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Puts the behaviour's filter on the application while the window is on screen
// only: keys reach the focused control before the window, so the filter has to
// sit above both, and a hidden window has no events worth a look.
class ShownWatch : public QObject {
public:
    ShownWatch(QWidget* window, QObject* filter) : QObject(window), m_filter(filter) {
        window->installEventFilter(this);
        if (window->isVisible())
            qApp->installEventFilter(m_filter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            qApp->installEventFilter(m_filter); // installing twice keeps one
        else if (event->type() == QEvent::Hide)
            qApp->removeEventFilter(m_filter);
        return QObject::eventFilter(watched, event);
    }

private:
    QObject* m_filter;
};

} // namespace

FormBehaviour::FormBehaviour(QWidget* window) : QObject(window), m_window(window) {
    new ShownWatch(window, this);
}

void FormBehaviour::enterAsTab() {
    m_enterAsTab = true;
}

void FormBehaviour::addEditor(const Editor& editor) {
    m_editors.append(editor);
}

void FormBehaviour::watchDatasets(const QList<Dataset*>& datasets, bool askOnClose) {
    for (Dataset* d : datasets) {
        m_datasets.append(d);
        if (askOnClose)
            m_askedOnClose.append(d);
    }
}

void FormBehaviour::cover(QWidget* overlay, QWidget* covered) {
    m_covered.insert(overlay, covered);
}

void FormBehaviour::onExit(QWidget* control, std::function<void()> handler) {
    m_exitHandlers.insert(control, std::move(handler));
}

bool FormBehaviour::belongs(QObject* object) const {
    return object->isWidgetType() && static_cast<QWidget*>(object)->window() == m_window;
}

const FormBehaviour::Editor* FormBehaviour::openEditorFor(QWidget* focus) const {
    for (const Editor& e : m_editors)
        if (e.panel->isVisible() && focus && e.panel->isAncestorOf(focus))
            return &e;
    // The panels cover what lies under them, so the focus is rarely elsewhere.
    for (const Editor& e : m_editors)
        if (e.panel->isVisible())
            return &e;
    return nullptr;
}

bool FormBehaviour::hasPendingWork() const {
    for (const Editor& e : m_editors)
        if (e.panel->isVisible() && e.pending && e.pending())
            return true;
    for (const QPointer<Dataset>& d : m_askedOnClose)
        if (d && d->isEditing())
            return true;
    return false;
}

bool FormBehaviour::cancelPendingEdit(QWidget* focus) {
    // A row being edited in a grid goes first: it is what the user is looking at.
    if (DBGrid* grid = gridOf(focus)) {
        Dataset* d = grid->datasetModel()->dataset();
        if (d && d->isEditing()) {
            d->cancel();
            return true;
        }
    }
    if (const Editor* editor = openEditorFor(focus); editor && editor->cancel) {
        editor->cancel();
        return true;
    }
    bool cancelled = false;
    for (const QPointer<Dataset>& d : m_datasets) {
        if (d && d->isEditing()) {
            d->cancel();
            cancelled = true;
        }
    }
    return cancelled;
}

bool FormBehaviour::settleBeforeClose() {
    if (!hasPendingWork())
        return true;
    switch (dialogs().yesNoCancel(m_window, kSaveQuestion)) {
    case Dialogs::Answer::Yes:
        return guarded(m_window, [this] {
            for (const Editor& e : m_editors)
                if (e.save && e.panel->isVisible() && (!e.pending || e.pending()))
                    e.save();
            for (const QPointer<Dataset>& d : m_askedOnClose)
                if (d && d->isEditing())
                    d->post();
        });
    case Dialogs::Answer::No:
        return guarded(m_window, [this] {
            for (const Editor& e : m_editors)
                if (e.cancel && e.panel->isVisible())
                    e.cancel();
            for (const QPointer<Dataset>& d : m_askedOnClose)
                if (d && d->isEditing())
                    d->cancel();
        });
    case Dialogs::Answer::Cancel:
        break;
    }
    return false;
}

bool FormBehaviour::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!belongs(watched))
            break;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (m_enterAsTab && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            focusNext(m_window);
            return true;
        }
        if (key == Qt::Key_Escape) {
            auto* focus = static_cast<QWidget*>(watched);
            // An editor open in a grid cell takes its own Escape and drops what was typed there.
            if (DBGrid* grid = gridOf(focus); grid && grid->isEditingCell())
                break;
            bool cancelled = false;
            guarded(m_window, [&] { cancelled = cancelPendingEdit(focus); });
            if (cancelled)
                return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto handler = m_exitHandlers.constFind(watched);
        if (handler == m_exitHandlers.constEnd())
            break;
        // Opening a drop-down list or switching windows does not leave the control.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        const std::function<void()> run = *handler;
        guarded(m_window, run);
        break;
    }
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (QWidget* covered = m_covered.value(watched))
            covered->setEnabled(event->type() == QEvent::HideToParent);
        break;
    case QEvent::Close:
        if (watched == m_window && !settleBeforeClose()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
