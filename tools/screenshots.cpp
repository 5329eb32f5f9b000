// Pictures of the real windows over the demo data, for the README:
//   xvfb-run -a build/tools/screenshots docs
// Loads the demo data into its own database "t_shots" and drops it afterwards.
#include "app/menu.h"
#include "app/program.h"
#include "articles/articoli.h"
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "purchases/elenco_carico.h"
#include "registries/anag_az.h"
#include "registries/anag_cl.h"
#include "registries/anag_fo.h"
#include "platform/gui/errorguard.h"
#include "platform/gui/translations.h"
#include "print/st_fatt.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <functional>

namespace {

const QString kDb = QStringLiteral("t_shots");

// Creates the invoicing schema, then runs db/demo.sql one statement at a time. It splits only
// where a semicolon ends a line, so a semicolon inside a line's text stays within its statement.
void loadDemo() {
    testdb::createInvoicingDatabase(kDb);
    QFile file(QStringLiteral(PROJECT_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read db/demo.sql");
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& statement : text.split(QStringLiteral(";\n"))) {
        QStringList lines;
        // Only whole comment lines are dropped; a "--" comment that follows SQL on the same line
        // is kept.
        for (const QString& line : statement.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        QString sql = lines.join(QLatin1Char('\n')).trimmed();
        // Statements that name the quova24 schema are skipped. References to xml_quova are pointed
        // at the scratch database, so "xml_quova.x" becomes "t_shots.x".
        if (sql.isEmpty() || sql.contains(QLatin1String("quova24.")))
            continue;
        sql.replace(QLatin1String("xml_quova."), kDb + QLatin1Char('.'));
        testdb::exec(kDb, sql);
    }
}

// Runs pending events for about 200 ms (20 rounds of 10 ms) so that queued layout and data updates
// land, then forces a synchronous paint before the grab.
void settle(QWidget* w) {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    w->repaint();
    QApplication::processEvents();
}

void shoot(QWidget* w, const QString& folder, const char* name) {
    settle(w);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    // grab renders only the widget, without the window frame, at its current size. The image
    // format comes from the ".png" suffix of the name.
    if (!w->grab().save(path))
        throw std::runtime_error(("cannot write " + path).toStdString());
    // Each written path is printed, so the caller sees what was produced.
    QTextStream(stdout) << path << "\n";
}

// Takes the modal box or dialog that `open` shows, then closes it with its
// Cancel, No or close button, so that nothing changes.
void shootModal(const QString& folder, const char* name, const std::function<void()>& open) {
    // The timer is armed before open() because open() may block in a modal event loop, and the
    // timer fires inside that loop after 400 ms. If no modal widget is up by then, nothing is shot
    // and the dialog stays open.
    QTimer::singleShot(400, [folder, name] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shoot(modal, folder, name);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Cancel is tried first, then No, then Ok, so a question box gets the answer that
            // changes nothing.
            for (auto button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
                if (QAbstractButton* b = box->button(button)) {
                    b->click();
                    return;
                }
        }
        // Dialogs that are not message boxes, such as the print preview, are rejected.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    open();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fatturazione Elettronica"));
    installItalianTranslations(app);
    // The output folder is the first argument, or "docs" by default. It is made absolute here
    // because the current folder changes below.
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs")).absolutePath();
    QDir().mkpath(folder);
    try {
        loadDemo();
        // Log-in as the user does it: "Accedi" reads ip.ini from the current folder.
        QTemporaryDir settings;
        QFile ini(settings.filePath(QStringLiteral("ip.ini")));
        // ip.ini gets three lines: the host, the scratch database name and a third line.
        if (!ini.open(QIODevice::WriteOnly) || ini.write(QByteArray("127.0.0.1\n") + kDb.toUtf8() + "\nA\n") < 0)
            throw std::runtime_error("cannot write ip.ini");
        ini.close();
        // The settings folder becomes current so the log-in finds this ip.ini. The folder is
        // deleted when settings leaves scope at the end of the try block.
        QDir::setCurrent(settings.path());
        Program program;
        program.Menu->show();
        program.Menu->BitBtn7->click();
        shoot(program.Menu.get(), folder, "menu.png");

        TElenco_Fatt& workbench = *program.Elenco_Fatt;
        workbench.show(); // at the size it opens with, which fits a 1366x768 screen
        shoot(&workbench, folder, "workbench.png");
        program.Diz->Testata.next(); // an invoice not yet sent, so that deleting it asks
        shootModal(folder, "confirm.png", [&] { guarded(&workbench, [&] { workbench.BitBtn16Click(); }); });
        workbench.BitBtn11Click();
        shoot(&workbench, folder, "header-editor.png");
        program.Diz->Testata.edit();
        program.Diz->Testata.setValue(QStringLiteral("rag_soc"), QStringLiteral("ROSSI MARIO SRL"));
        // Editing rag_soc leaves the record modified, so closing the workbench asks whether to
        // save. That question is answered with Cancel or No.
        shootModal(folder, "save-question.png", [&] { workbench.close(); });
        workbench.BitBtn14Click();
        // A line whose quantity is not a number stops the totals, and says where.
        testdb::exec(kDb, "update dettaglio set quantita='due' where id_invio=2");
        program.Diz->Detta.refresh();
        workbench.BitBtn11Click();
        shootModal(folder, "error.png", [&] { guarded(&workbench, [&] { workbench.BitBtn13Click(); }); });
        workbench.BitBtn14Click();
        // Puts back a numeric quantity in comma-decimal form, so the later pictures show valid
        // totals.
        testdb::exec(kDb, "update dettaglio set quantita='3,00' where id_invio=2");
        program.Diz->Detta.refresh();
        program.Diz->Testata.first();
        workbench.BitBtn10Click();
        shoot(&workbench, folder, "line-editor.png");
        workbench.BitBtn9Click();
        shootModal(folder, "print-preview.png", [&] { program.St_Fatt->previewIssued(); });
        workbench.hide();

        program.anag_az->show();
        shoot(program.anag_az.get(), folder, "company.png");
        program.anag_az->hide();

        // Each window is shown, shot and hidden in turn, so only one window is on screen per
        // picture.
        const QList<QPair<QWidget*, const char*>> registries{{program.Anag_Cl.get(), "customers.png"},
                                                             {program.Anag_Fo.get(), "suppliers.png"},
                                                             {program.Articoli.get(), "articles.png"},
                                                             {program.Elenco_Carico.get(), "purchases.png"}};
        for (const auto& [window, name] : registries) {
            window->show();
            shoot(window, folder, name);
            window->hide();
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << "\n";
        testdb::dropDatabase(kDb);
        return 1;
    }
    testdb::dropDatabase(kDb);
    return 0;
}
