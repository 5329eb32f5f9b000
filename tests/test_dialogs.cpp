// The screen's own boxes and Qt's standard dialogs in Italian, as the program
// loads Qt's translations at start-up.
#include "platform/gui/dialogs.h"
#include "platform/gui/translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

namespace {
// Removes the accelerator marker, so a button labelled "&Sì" compares equal to "Sì"; the text is
// taken by value, so the caller's string is left as it was.
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}
} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test, and every later check relies on it: Qt's translations must
    // install and the default locale must become Italian.
    void initTestCase() {
        QVERIFY(installItalianTranslations(*qApp));
        QCOMPARE(QLocale().language(), QLocale::Italian);
    }

    void boxesShowItalianButtons_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        // The kind column picks the dialogs() call in the switch below: 0 confirm, 1
        // confirmDefaultNo, 2 yesNoCancel, and anything else message.
        QTest::newRow("confirmation") << 0 << QStringList{"Sì", "No"} << "Sì";
        QTest::newRow("confirmation, No by default") << 1 << QStringList{"Sì", "No"} << "No";
        QTest::newRow("save question") << 2 << QStringList{"Sì", "No", "Annulla"} << "Sì";
        QTest::newRow("message") << 3 << QStringList{"OK"} << "OK";
    }
    void boxesShowItalianButtons() {
        QFETCH(int, kind);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QStringList shown;
        QString chosen;
        // Each dialogs() call blocks until a button is pressed, so a zero-delay timer runs this
        // lambda inside the box's own event loop. The lambda records the button texts and the
        // default, then clicks the default, or the first button when there is none, so the call
        // can return. If no QMessageBox is the active modal widget, it returns without clicking
        // anything.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                shown << plain(b->text());
            if (box->defaultButton())
                chosen = plain(box->defaultButton()->text());
            box->defaultButton() ? box->defaultButton()->click() : box->buttons().first()->click();
        });
        switch (kind) {
        case 0:
            dialogs().confirm(nullptr, QStringLiteral("Confermi Eliminazione Fattura: ?"));
            break;
        case 1:
            dialogs().confirmDefaultNo(nullptr, QStringLiteral("Scrivere comunque il file?"));
            break;
        case 2:
            dialogs().yesNoCancel(nullptr, QStringLiteral("Salvare le modifiche?"));
            break;
        default:
            dialogs().message(nullptr, QStringLiteral("Mancanza Dati"));
            break;
        }
        // Both lists are sorted, so the comparison ignores the order in which the box lays out its
        // buttons.
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
        // chosen stays empty when the box has no default button, so such a box fails against any
        // non-empty expected default.
        QCOMPARE(chosen, defaultButton);
    }

    void theAnswersComeBack_data() {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<int>("answer");
        QTest::newRow("Sì") << "Sì" << int(Dialogs::Answer::Yes);
        QTest::newRow("No") << "No" << int(Dialogs::Answer::No);
        QTest::newRow("Annulla") << "Annulla" << int(Dialogs::Answer::Cancel);
    }
    void theAnswersComeBack() {
        QFETCH(QString, clicked);
        QFETCH(int, answer);
        // Clicks each button whose plain text equals the row's label; with a matching label,
        // yesNoCancel returns the answer tied to that button.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                for (QAbstractButton* b : box->buttons())
                    if (plain(b->text()) == clicked)
                        b->click();
        });
        // The enum is cast to int to match the int data column.
        QCOMPARE(int(dialogs().yesNoCancel(nullptr, QStringLiteral("Salvare le modifiche?"))),
                 answer);
    }

    // The dialog is never shown; its actions are read straight after construction.
    void thePrintPreviewSpeaksItalian() {
        QPrinter printer;
        QPrintPreviewDialog preview(&printer);
        QStringList texts;
        for (QAction* a : preview.findChildren<QAction*>())
            texts << plain(a->text());
        // On failure, the message lists every action text that was found.
        QVERIFY2(texts.contains(QStringLiteral("Stampa")),
                 qPrintable(texts.join(QStringLiteral(", "))));
        QVERIFY(!texts.contains(QStringLiteral("Print")));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
