#pragma once

#include <QString>

class QWidget;

// Message and confirmation boxes. Windows ask through this interface so that
// tests can answer Yes or No and read what was shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message box with an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The same with No as the default button, for a step the user should rarely take.
    virtual bool confirmDefaultNo(QWidget* parent, const QString& text) {
        return confirm(parent, text);
    }
    // The application's error box.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A question with Yes, No and Cancel ("Salvare le modifiche?"); the default
    // answer here is Cancel, which changes nothing.
    enum class Answer { Yes, No, Cancel };
    // The file a document is saved to, starting from `proposed`; empty when the
    // user gives up. The default gives up.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                 const QString& filter) {
        (void)parent;
        (void)caption;
        (void)proposed;
        (void)filter;
        return QString();
    }
    virtual Answer yesNoCancel(QWidget* parent, const QString& text) {
        (void)parent;
        (void)text;
        return Answer::Cancel;
    }
};

// The boxes in use; message boxes on screen unless a test installed its own.
Dialogs& dialogs();
// Installs replacement boxes (nullptr goes back to the screen's); not owned.
void setDialogs(Dialogs* replacement);
