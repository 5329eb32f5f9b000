/*
 * Implements Dialogs with standard Qt message and file boxes. dialogs() returns the replacement
 * installed by setDialogs when there is one, and otherwise the single static screen instance.
 */
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
class ScreenDialogs : public Dialogs {
public:
    void message(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
    bool confirm(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QStringLiteral("Conferma"), text,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }
    // The same question as confirm, but the default button is No, so pressing Enter declines.
    bool confirmDefaultNo(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QStringLiteral("Conferma"), text,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    Answer yesNoCancel(QWidget* parent, const QString& text) override {
        switch (QMessageBox::question(parent, QStringLiteral("Conferma"), text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Any result other than Yes or No, such as closing the box, counts as Cancel.
        default:
            return Answer::Cancel;
        }
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    }
    void error(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QStringLiteral("Errore"), text);
    }
};

ScreenDialogs screen;
// Not owned; setDialogs(nullptr) brings back the screen boxes.
Dialogs* current = nullptr;
} // namespace

Dialogs& dialogs() {
    return current ? *current : screen;
}

void setDialogs(Dialogs* replacement) {
    current = replacement;
}
