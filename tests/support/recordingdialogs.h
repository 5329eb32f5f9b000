#pragma once

#include "platform/gui/dialogs.h"
#include "platform/gui/urlopener.h"

#include <QStringList>

// Boxes for tests: every text shown is kept, confirmations take the next answer
// queued (No when none is queued).
class RecordingDialogs : public Dialogs {
public:
    RecordingDialogs() { setDialogs(this); }
    ~RecordingDialogs() override { setDialogs(nullptr); }

    void message(QWidget*, const QString& text) override { messages << text; }
    bool confirm(QWidget*, const QString& text) override {
        questions << text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void error(QWidget*, const QString& text) override { errors << text; }
    // Three-way questions take the next queued choice (Cancel when none is queued).
    Answer yesNoCancel(QWidget*, const QString& text) override {
        questions << text;
        return choices.isEmpty() ? Answer::Cancel : choices.takeFirst();
    }
    // The file chosen is the next queued path (none: the user gives up); the
    // proposed ones are kept.
    QString saveFileName(QWidget*, const QString&, const QString& proposed, const QString&) override {
        proposedFiles << proposed;
        return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
    }
    void clear() {
        messages.clear();
        questions.clear();
        errors.clear();
        answers.clear();
        choices.clear();
        proposedFiles.clear();
        chosenFiles.clear();
    }

    QStringList messages, questions, errors;
    QList<bool> answers;
    QList<Answer> choices;
    QStringList proposedFiles, chosenFiles;
};

class RecordingUrlOpener : public UrlOpener {
public:
    RecordingUrlOpener() { setUrlOpener(this); }
    ~RecordingUrlOpener() override { setUrlOpener(nullptr); }
    void open(const QString& address) override { opened << address; }
    QStringList opened;
};
