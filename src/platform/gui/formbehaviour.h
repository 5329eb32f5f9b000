#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class Dataset;
class QWidget;

// Behaviours of a data-entry window, each switched on by the window that wants it:
// Enter moves on as Tab does; Escape drops the edit in progress before it closes
// anything; an overlay panel disables what it covers while it is shown; a
// control's exit handler runs when the focus leaves it; the close box asks before
// pending work is lost. One object per window, watching that window's widgets only.
class FormBehaviour : public QObject {
    Q_OBJECT
public:
    explicit FormBehaviour(QWidget* window);

    // Enter and Return move the focus to the next control and never reach a
    // control, a grid or a button.
    void enterAsTab();

    // An editor panel with its own "Registra" and "Annulla". While it is shown,
    // Escape inside it runs cancel; pending tells whether it holds work that the
    // close box must not drop (without one, any edit of the watched datasets counts).
    struct Editor {
        QWidget* panel = nullptr;
        std::function<void()> save;
        std::function<void()> cancel;
        std::function<bool()> pending;
    };
    void addEditor(const Editor& editor);

    // Datasets that the window's bound controls and grids edit in place: Escape
    // cancels their pending edit, and the close box asks before dropping it unless
    // the window saves it on closing by itself (askOnClose false).
    void watchDatasets(const QList<Dataset*>& datasets, bool askOnClose = true);

    // While overlay is shown, covered takes no clicks or keys.
    void cover(QWidget* overlay, QWidget* covered);

    // Runs handler when the focus leaves control for another control (not for a
    // drop-down list or another window). Errors go to the error box.
    void onExit(QWidget* control, std::function<void()> handler);

    // Something that closing the window would drop.
    bool hasPendingWork() const;

    // Escape as the window takes it: cancels the innermost pending edit; true
    // when there was one (the window stays open), false when the window may close.
    bool cancelPendingEdit(QWidget* focus);

    static const QString kSaveQuestion;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongs(QObject* object) const;
    const Editor* openEditorFor(QWidget* focus) const;
    // Asks on the close box; false keeps the window open.
    bool settleBeforeClose();

    QWidget* m_window;
    bool m_enterAsTab = false;
    QList<Editor> m_editors;
    QList<QPointer<Dataset>> m_datasets;
    QList<QPointer<Dataset>> m_askedOnClose;
    QHash<QObject*, QWidget*> m_covered;
    QHash<QObject*, std::function<void()>> m_exitHandlers;
};
