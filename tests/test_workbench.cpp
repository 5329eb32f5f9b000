// The invoice workbench driven through its own controls against a real database:
// panels, Enter as Tab, sent rows, new and deleted e-invoices, the header editor,
// the line editor and its arithmetic, the print button, columns and navigators.
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "platform/core/errors.h"
#include "platform/gui/dbcontrols.h"
#include "platform/gui/dbgrid.h"
#include "platform/gui/dbnavigator.h"
#include "support/controls.h"
#include "support/recordingdialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

namespace {
// Name of the test database. Every helper below connects to it, init rebuilds it before each test
// function, and cleanupTestCase drops it at the end.
const QString kDb = QStringLiteral("t_workbench");

// Every stored column of one row, as text; empty when the row does not exist.
QStringList storedRow(const QString& sql, const QVariantList& binds) {
    QSqlQuery query(testdb::connection(kDb));
    query.prepare(sql);
    for (const QVariant& v : binds)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    // Only the first row returned is read, so the callers' queries pick one row by id. A NULL
    // column becomes "<null>", which keeps it apart from an empty string:
    // registraWithoutLinesEmptiesTheSummary accepts either, while
    // nuovaTwiceGivesConsecutiveHeadersWithDefaults expects rag_soc to be exactly "".
    QStringList values;
    if (query.next())
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
    return values;
}

// Binds default to none, so a plain "select count(*) from testata" needs no list. The scalar is
// read as an int, so a non-numeric result would come back as 0.
int count(const QString& sql, const QVariantList& binds = {}) {
    return testdb::scalar(kDb, sql, binds).toInt();
}

// Statements the server does not take as prepared ones (triggers).
void execDirect(const QString& sql) {
    // The query runs through exec(sql) with no prepare step, because the trigger statements in
    // aFailedHeaderDeleteKeepsTheLinesToo must reach the server as plain text. A refused statement
    // throws with the SQL text in front of the server's message.
    QSqlQuery query(testdb::connection(kDb));
    if (!query.exec(sql))
        throw std::runtime_error((sql + ": " + query.lastError().text()).toStdString());
}

// The titles are read from the model's horizontal header data in DisplayRole, column by column in
// model order. So gridColumnTitles compares what the model reports, including columns that are
// hidden in the view.
QStringList headerTitles(const DBGrid* grid) {
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}
} // namespace

// Each test function gets a freshly built database, a logged-in TDiz and a shown TElenco_Fatt, all
// made in init, so no state carries over from one function to the next.
class TestWorkbench : public QObject {
    Q_OBJECT
    RecordingDialogs boxes;
    std::unique_ptr<TDiz> diz;
    std::unique_ptr<TElenco_Fatt> window;

    // Finds a named control inside the window, typed as T; the lookup itself is done by control<T>
    // from the support code.
    template <class T = QWidget>
    T* child(const char* name) {
        return control<T>(window.get(), name);
    }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(name); }
    // The click is a real left mouse click on the button, so it goes through the button's own
    // signal path, as a user's would. Calling the handler directly would skip that path.
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    // The id of the header that Testata has current, which is the row the list shows as selected.
    int currentId() { return diz->Testata.value("id_invio").toInt(); }
    // "Nuova", and the new header is the current one.
    int newInvoice() {
        // Relies on the new header becoming current after BitBtn15. currentId() then reads its id
        // right away.
        click("BitBtn15");
        return currentId();
    }
    // An e-invoice written by another client, made current in the list.
    int storedInvoice(const QString& ragSoc, bool sent, int lines) {
        // The row is written straight into the database, bypassing the window. tot_doc is stored
        // as text with a comma decimal, the form the grid and editors display.
        testdb::exec(kDb, "insert into testata (rag_soc, inviata, tot_doc) values (?, ?, '12,50')", {ragSoc, sent});
        // Takes the highest id as the row just inserted. This holds because the test is the only
        // client writing to this database.
        const int id = testdb::scalar(kDb, "select max(id_invio) from testata").toInt();
        for (int prog = 1; prog <= lines; ++prog)
            testdb::exec(kDb,
                         "insert into dettaglio (id_invio, prog, descrizione, quantita, aliquota, prezzo_tot) "
                         "values (?, ?, ?, '1', '22', '10,000')",
                         {id, prog, QStringLiteral("Riga %1").arg(prog)});
        // Testata does not see a row written from outside until it is refreshed. locate then makes
        // the new row current; if it cannot be found, qFatal stops the whole run instead of
        // failing just this test.
        diz->Testata.refresh();
        if (!diz->Testata.locate({"id_invio"}, {id}))
            qFatal("invoice %d not in the list", id);
        return id;
    }
    // When the invoice has no lines, group_concat yields NULL, which becomes an empty string.
    // SkipEmptyParts then turns that into an empty list rather than {""}.
    QStringList progs(int id) {
        return testdb::scalar(kDb, "select group_concat(prog order by prog) from dettaglio where id_invio=?", {id})
            .toString()
            .split(',', Qt::SkipEmptyParts);
    }
    // The user fills the line editor's numbers, leaving each control for the next.
    void typeLine(const QString& quantity, const QString& price, const QString& type, const QString& percentage) {
        // Each number is set while its control has focus, and focus then moves to the next
        // control, so whatever the window does when a control is left runs after each step. The
        // last setFocus, to Edit1, is what makes Edit8's value count.
        edit("Edit2")->setFocus();
        edit("Edit2")->setText(quantity);
        edit("Edit7")->setFocus();
        edit("Edit7")->setText(price);
        combo("cb1")->setFocus();
        combo("cb1")->setCurrentIndex(combo("cb1")->findText(type));
        edit("Edit8")->setFocus();
        edit("Edit8")->setText(percentage);
        edit("Edit1")->setFocus();
    }

private Q_SLOTS:
    // The window is built on *diz, so it is destroyed before diz. A window left over from an
    // earlier failed test function is discarded here before the database is rebuilt.
    void init() {
        window.reset();
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
        window = std::make_unique<TElenco_Fatt>(*diz);
        window->show();
        // Waiting for activation makes focus and keyboard events reach the window's controls. The
        // Enter-as-Tab and Escape tests depend on this.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Cleared after show, so any box raised while the window was built or shown is not counted
        // against the test.
        boxes.clear();
    }
    void cleanup() {
        window.reset();
        diz.reset();
    }
    // Runs once, after the last test function. cleanup has already destroyed the window and diz by
    // then.
    void cleanupTestCase() { testdb::dropDatabase(kDb); }

    // ------------------------------------------------------------ window

    void showingAgainHidesThePanelsAndDatesTheCutOff() {
        // Opens the panels and disables Panel1, then types a stale cut-off date. The point is to
        // check that a fresh modal showing resets all of these.
        storedInvoice("ROSSI", false, 1);
        click("BitBtn1");
        click("BitBtn7");
        click("BitBtn11");
        for (const char* panel : {"P2", "P3", "P4"})
            QVERIFY2(child(panel)->isVisible(), panel);
        QVERIFY(!child("Panel1")->isEnabled());
        edit("M1")->setText("01/01/00");

        // Close first. exec() below then shows the same window again, as the menu would.
        window->close();
        // The menu opens the window modally.
        QStringList open;
        bool enabled = false;
        QString cutOff;
        // A zero-delay timer fires only once exec()'s own event loop is running. So the state is
        // read while the window is up modally, and the close inside the lambda is what lets exec()
        // return.
        QTimer::singleShot(0, [&] {
            for (const char* panel : {"P2", "P3", "P4"})
                if (child(panel)->isVisible())
                    open << panel;
            enabled = child("Panel1")->isEnabled() && child("Panel2")->isEnabled();
            cutOff = edit("M1")->text();
            window->close();
        });
        window->exec();
        QCOMPARE(open, QStringList());
        QVERIFY(enabled);
        // The cut-off is expected to be reset to today's date in two-digit-year form, which
        // replaces the "01/01/00" typed above.
        QCOMPARE(cutOff, QDate::currentDate().toString("dd/MM/yy"));
    }

    void theWindowSaysWhichRegisterServerAndDatabase_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("main register") << "A" << "Registro: A (principale)";
        QTest::newRow("another register") << "B" << "Registro: B (secondario)";
        // An empty code still shows a label: "vuoto", marked as secondary like "B". Only "A"
        // counts as the main register.
        QTest::newRow("no register code") << "" << "Registro: vuoto (secondario)";
    }
    void theWindowSaysWhichRegisterServerAndDatabase() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        // The register code is set while the window is hidden. show() is what is expected to pick
        // it up into the title and the label.
        window->hide();
        window->setRegisterCode(code);
        window->show();
        QCOMPARE(window->windowTitle(), code);
        // The label also names the server and database from the login in init, with three spaces
        // between the parts.
        QCOMPARE(child<QLabel>("RegisterLabel")->text(),
                 shown + "   Server: 127.0.0.1   Database: " + kDb);
    }

    void enterInTheHeaderEditorMovesOnAsTab_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("document type combo") << "DBComboBox1";
        QTest::newRow("document date") << "DBEdit1";
        QTest::newRow("customer name") << "DBEdit3";
        QTest::newRow("first due date") << "DBEdit14";
        QTest::newRow("bucket rate") << "DBEdit18";
        QTest::newRow("discount amount") << "DBEdit41";
        // Enter on the Registra and Annulla buttons must move focus like Tab rather than press
        // them. The pending edit made below would reveal a press: it would be saved or dropped.
        QTest::newRow("Registra") << "BitBtn13";
        QTest::newRow("Annulla") << "BitBtn14";
    }
    void enterInTheHeaderEditorMovesOnAsTab() {
        QFETCH(QString, start);
        storedInvoice("ROSSI", false, 0);
        click("BitBtn11");
        // An unsaved change: a pressed "Registra" would save it, "Annulla" drop it.
        QTest::keyClicks(edit("DBEdit3"), "x");
        QVERIFY(diz->Testata.isEditing());

        QWidget* from = child(start.toLatin1());
        from->setFocus();
        QCOMPARE(QApplication::focusWidget(), from);
        // Tab is pressed first, only to learn which control follows the start one. Return must
        // then land on that same control.
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* tabbed = QApplication::focusWidget();
        QVERIFY(tabbed && tabbed != from);

        from->setFocus();
        int returned = 0; // an edit that saw the key would report it
        // Every line edit is watched for returnPressed. Both Return and keypad Enter must be taken
        // as Tab before any edit sees them, so the count has to stay at 0.
        for (QLineEdit* line : window->findChildren<QLineEdit*>())
            connect(line, &QLineEdit::returnPressed, this, [&returned] { ++returned; });
        QTest::keyClick(from, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), tabbed);
        QTest::keyClick(tabbed, Qt::Key_Enter);
        QCOMPARE(returned, 0);
        // After both keys the header editor is still open and the edit still pending with the
        // typed text, so neither key saved, cancelled or closed anything.
        QVERIFY(child("P4")->isVisible());
        QVERIFY(diz->Testata.isEditing());
        QCOMPARE(diz->Testata.text("rag_soc"), QStringLiteral("ROSSIX"));
        QVERIFY(boxes.errors.isEmpty());
    }

    // ------------------------------------------------------------ the list

    void sentRowsArePaintedWhiteOnRed_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::newRow("right-aligned total") << "tot_doc" << 90;
        QTest::newRow("centred type") << "tipo_doc" << 70;
        // A 40-pixel cell is narrower than the long company name stored below. That row checks
        // that the painting stays inside its cell.
        QTest::newRow("name wider than its cell") << "rag_soc" << 40;
    }
    void sentRowsArePaintedWhiteOnRed() {
        QFETCH(QString, field);
        QFETCH(int, width);
        storedInvoice("COSTRUZIONI EDILI ROSSI MARIO SRL", true, 0);
        // At this point only the sent row exists, so only that row gets a type, and the
        // centred-type row has text to paint.
        testdb::exec(kDb, "update testata set tipo_doc='TD01'");
        storedInvoice("BIANCHI", false, 0);
        // Inserted with inviata NULL. Together with BIANCHI (false) this gives row 2, which must
        // be treated like an unsent row.
        testdb::exec(kDb, "insert into testata (rag_soc, inviata, tot_doc) values ('VERDI', null, '1,00')");
        diz->Testata.refresh();
        const auto& columns = child<DBGrid>("DBGrid1")->datasetModel()->columns();
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const GridColumn& c) { return c.field == field; });
        QVERIFY(column != columns.end());

        // A grey background that is neither white nor red. Any pixel the painter touched outside
        // the cell, or left unpainted inside it, then shows up.
        const QColor background(90, 90, 90);
        const QRect cell(20, 10, width, 18);
        auto paint = [&](int row, bool* painted) {
            QImage image(200, 40, QImage::Format_RGB32);
            image.fill(background);
            QStyleOptionViewItem option;
            option.rect = cell;
            option.font = QFont(QStringLiteral("DejaVu Sans"), 9);
            // With anti-aliasing off, the text pixels are pure white. Every pixel inside the cell
            // can then be classed as exactly white or exactly red.
            option.font.setStyleStrategy(QFont::NoAntialias);
            option.displayAlignment = column->alignment;
            QPainter painter(&image);
            *painted = TElenco_Fatt::DBGrid1DrawColumnCell(&painter, option, diz->Testata.recordAt(row), *column);
            return image;
        };

        bool painted = false;
        const QImage sent = paint(0, &painted);
        QVERIFY(painted);
        // left and top track the first white pixel found. They are used to check the text inset
        // from the cell's top-left corner.
        int left = INT_MAX, top = INT_MAX, white = 0;
        for (int y = 0; y < sent.height(); ++y) {
            for (int x = 0; x < sent.width(); ++x) {
                const QColor pixel = sent.pixelColor(x, y);
                if (!cell.contains(x, y)) {
                    QVERIFY2(pixel == background, qPrintable(QStringLiteral("outside at %1,%2").arg(x).arg(y)));
                } else if (pixel == QColor(255, 255, 255)) {
                    ++white;
                    left = qMin(left, x);
                    top = qMin(top, y);
                } else {
                    QVERIFY2(pixel == QColor(255, 0, 0), qPrintable(QStringLiteral("inside at %1,%2").arg(x).arg(y)));
                }
            }
        }
        QVERIFY(white > 0);
        // The text must start 2 to 4 pixels right of the cell's left edge and 2 to 6 below its
        // top. The check holds for every alignment in the data rows, since the long name fills the
        // cell from the left.
        QVERIFY2(left >= cell.left() + 2 && left <= cell.left() + 4, qPrintable(QString::number(left - cell.left())));
        QVERIFY2(top >= cell.top() + 2 && top <= cell.top() + 6, qPrintable(QString::number(top - cell.top())));

        // For rows 1 and 2 the hook must return false and leave the cell's centre in the
        // background colour, untouched.
        for (int unsent : {1, 2}) { // inviata false, inviata null
            const QImage untouched = paint(unsent, &painted);
            QVERIFY(!painted);
            QCOMPARE(untouched.pixelColor(cell.center()), background);
        }
    }

    void theListPaintsSentRowsThroughTheHook() {
        storedInvoice("ROSSI", true, 0);
        storedInvoice("BIANCHI", false, 0);
        auto* grid = child<DBGrid>("DBGrid1");
        // The real list is grabbed this time, so the hook must actually be wired to the grid's
        // cell painting, not just work when called directly.
        const QImage shot = grid->viewport()->grab().toImage();
        // 5 is the index of "Totale" in the invoice grid's titles (see gridColumnTitles_data).
        const int total = 5; // "Totale"
        const QRect sentCell = grid->visualRect(grid->model()->index(0, total));
        const QRect unsentCell = grid->visualRect(grid->model()->index(1, total));
        QCOMPARE(shot.pixelColor(sentCell.right() - 2, sentCell.center().y()), QColor(255, 0, 0));
        QVERIFY(shot.pixelColor(unsentCell.right() - 2, unsentCell.center().y()) != QColor(255, 0, 0));
    }

    void nuovaTwiceGivesConsecutiveHeadersWithDefaults() {
        storedInvoice("ROSSI", false, 0);
        const int first = newInvoice();
        const int second = newInvoice();
        // Two presses give two new headers with consecutive ids. Together with ROSSI, the table
        // then holds three rows.
        QCOMPARE(second, first + 1);
        QCOMPARE(count("select count(*) from testata"), 3);
        // "Nuova" is expected to store the header and return to browsing at once, without opening
        // the header editor.
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QVERIFY(!child("P4")->isVisible());
        auto* grid = child<DBGrid>("DBGrid1");
        // The last new header is the current grid row: ROSSI is row 0, first is row 1, second is
        // row 2.
        QCOMPARE(grid->currentIndex().row(), 2);
        for (int id : {first, second}) {
            QCOMPARE(storedRow("select tipo_doc, tipo_pag, mod_pag, rag_soc from testata where id_invio=?", {id}),
                     QStringList({"TD01", "TP02", "MP01", ""}));
            // Maps an id to its grid row. first goes to row 1 and second to row 2, since ROSSI
            // sits at row 0.
            const int row = id - first + 1;
            QCOMPARE(grid->model()->index(row, 0).data().toInt(), id);
            // Columns 2, 6 and 7 are "Tipo Doc.", "Tipo Pag." and "Mod. Pag.", which must show the
            // stored defaults TD01, TP02 and MP01.
            QCOMPARE(grid->model()->index(row, 2).data().toString(), QStringLiteral("TD01"));
            QCOMPARE(grid->model()->index(row, 6).data().toString(), QStringLiteral("TP02"));
            QCOMPARE(grid->model()->index(row, 7).data().toString(), QStringLiteral("MP01"));
        }
    }

    // ------------------------------------------------------------ deleting an e-invoice

    void eliminaFattura_data() {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("deleted");
        const QStringList asked{"Confermi Eliminazione Fattura: ?"};
        // A sent invoice gets a refusal message, with no confirmation question, and nothing is
        // deleted.
        QTest::newRow("sent") << true << true << QStringList{"Operazione non possibile... Fattura Inviata"}
                              << QStringList() << false;
        QTest::newRow("answered No") << false << false << QStringList() << asked << false;
        QTest::newRow("confirmed") << false << true << QStringList() << asked << true;
    }
    void eliminaFattura() {
        QFETCH(bool, sent);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, questions);
        QFETCH(bool, deleted);
        // A second invoice with two lines of its own. Its lines must survive whatever happens to
        // ROSSI.
        const int other = storedInvoice("BIANCHI", false, 2);
        const int id = storedInvoice("ROSSI", sent, 5);
        // Rows in test_dati and dati_acquisto that belong to the invoice are expected to stay in
        // all three cases, even after the invoice is deleted.
        testdb::exec(kDb, "insert into test_dati (id_invio, tipo) values (?, 'DatiContratto')", {id});
        testdb::exec(kDb, "insert into dati_acquisto (id_invio, tipo, n_linea, id_documento) values (?, 'DatiContratto', 1, 'C-7')",
                     {id});
        // The reference rows above were written from outside, so the list is re-read. ROSSI,
        // inserted last, is expected to still be current with its 5 lines.
        diz->Testata.refresh();
        QCOMPARE(diz->Detta.recordCount(), 5);

        // The yes/no reply is queued before the click. In the "sent" case it is never asked for
        // and stays unused.
        boxes.answers << answer;
        click("BitBtn16");
        QCOMPARE(boxes.messages, messages);
        QCOMPARE(boxes.questions, questions);
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join('\n')));
        QCOMPARE(count("select count(*) from testata where id_invio=?", {id}), deleted ? 0 : 1);
        QCOMPARE(count("select count(*) from dettaglio where id_invio=?", {id}), deleted ? 0 : 5);
        QCOMPARE(count("select count(*) from dettaglio where id_invio=?", {other}), 2);
        QCOMPARE(count("select count(*) from test_dati where id_invio=?", {id}), 1);
        QCOMPARE(count("select count(*) from dati_acquisto where id_invio=?", {id}), 1);
        QCOMPARE(diz->Testata.recordCount(), deleted ? 1 : 2);
        // After a delete, BIANCHI becomes current, so the line list shows its 2 lines.
        QCOMPARE(diz->Detta.recordCount(), deleted ? 2 : 5); // the list shows the lines of the row now current
    }

    void aFailedHeaderDeleteKeepsTheLinesToo_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused by the server") << false << "headers are kept";
        // The first case makes the server refuse the delete with a trigger error. The second makes
        // the header row busy under another client's lock.
        QTest::newRow("row locked by another client") << true << "Lock wait timeout";
    }
    void aFailedHeaderDeleteKeepsTheLinesToo() {
        QFETCH(bool, locked);
        QFETCH(QString, error);
        const int id = storedInvoice("ROSSI", false, 5);
        const QString other = QStringLiteral("other client");
        if (locked) {
            // Another client holds the header row; this one gives up at once instead of waiting.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(testdb::connection(kDb), other);
            QVERIFY(db.open() && db.transaction());
            QSqlQuery hold(db);
            QVERIFY(hold.exec(QStringLiteral("select * from testata where id_invio=%1 for update").arg(id)));
            QVERIFY(QSqlQuery(diz->xml_conn.qtDatabase()).exec("set session innodb_lock_wait_timeout=0"));
        } else {
            execDirect("create trigger keep_headers before delete on testata for each row "
                       "signal sqlstate '45000' set message_text = 'headers are kept'");
        }
        // Undoes whichever obstacle was set up. Calling it twice is harmless: the second call
        // finds no "other" connection and runs "drop trigger if exists".
        const auto release = [&] {
            if (!QSqlDatabase::contains(other)) {
                execDirect("drop trigger if exists keep_headers");
                return;
            }
            {
                QSqlDatabase db = QSqlDatabase::database(other);
                db.rollback();
                db.close();
            }
            QSqlDatabase::removeDatabase(other);
        };
        // The guard releases the lock or the trigger even when a check fails early, so the next
        // test function does not meet a held lock or a leftover trigger.
        auto guard = qScopeGuard(release);

        boxes.answers << true;
        // Called directly, the handler is expected to let the DatabaseError escape. Clicked
        // through the button, the same error must end up as exactly one error box instead.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, window->BitBtn16Click());
        boxes.answers << true;
        click("BitBtn16");
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().contains(error), qPrintable(boxes.errors.first()));

        QCOMPARE(count("select count(*) from testata where id_invio=?", {id}), 1);
        QCOMPARE(count("select count(*) from dettaglio where id_invio=?", {id}), 5);
        QSqlQuery open(diz->xml_conn.qtDatabase());
        // A failed delete must not leave a transaction open on the window's connection, and the
        // header, its lines, the current row and browse state must all be as before.
        QVERIFY(open.exec("select @@in_transaction") && open.next());
        QCOMPARE(open.value(0).toInt(), 0);
        QCOMPARE(currentId(), id);
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE(diz->Detta.recordCount(), 5);

        // Once the row is free, the same button deletes the whole e-invoice.
        release();
        boxes.answers << true;
        click("BitBtn16");
        QCOMPARE(boxes.errors.size(), 1);
        QCOMPARE(count("select count(*) from testata"), 0);
        QCOMPARE(count("select count(*) from dettaglio"), 0);
    }

    // ------------------------------------------------------------ header editor

    void annullaRestoresWhatWasTyped_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("typed"); // empty: the control is clicked
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("edited"); // the edit buffer before "Annulla"
        QTest::newRow("customer name") << "DBEdit3" << false << "nuovo nome" << "rag_soc" << "NUOVO NOME";
        QTest::newRow("sent flag ticked") << "DBCheckBox1" << false << "" << "inviata" << "true";
        QTest::newRow("sent flag cleared") << "DBCheckBox1" << true << "" << "inviata" << "false";
    }
    void annullaRestoresWhatWasTyped() {
        QFETCH(QString, control);
        QFETCH(bool, sent);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, edited);
        const int id = storedInvoice("ROSSI SPA", sent, 0);
        const QStringList before = storedRow("select * from testata where id_invio=?", {id});
        const Record shown = diz->Testata.currentRecord();
        click("BitBtn11");
        auto* box = qobject_cast<QCheckBox*>(child(control.toLatin1()));
        auto* line = qobject_cast<QLineEdit*>(child(control.toLatin1()));
        if (box) {
            QCOMPARE(box->isChecked(), sent);
            // The click lands 6 pixels from the left edge, so it hits the tick box and not only
            // the caption.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); // on the box itself
            QCOMPARE(box->isChecked(), !sent);
        } else {
            line->selectAll();
            QTest::keyClicks(line, typed);
            QCOMPARE(line->text(), edited);
        }
        QVERIFY(diz->Testata.isEditing());
        // The dataset buffer already holds the change: "NUOVO NOME" upper-cased for the edit,
        // "true" or "false" for the flag.
        QCOMPARE(diz->Testata.text(field), edited);

        click("BitBtn14");
        QVERIFY(!child("P4")->isVisible());
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        // Annulla must bring back the record exactly as it was shown before editing, close the
        // editor and leave the stored row byte for byte unchanged.
        QCOMPARE(diz->Testata.currentRecord(), shown);
        if (box)
            QCOMPARE(box->isChecked(), sent);
        else
            QCOMPARE(line->text(), QStringLiteral("ROSSI SPA"));
        QCOMPARE(storedRow("select * from testata where id_invio=?", {id}), before);
        QVERIFY(boxes.errors.isEmpty());
    }

    void headerEditorBindsEveryFieldUnderItsCaption() {
        // field=items of its combo box ("" for an edit or the check box); (ro) marks a read-only edit
        QStringList expected{"tipo_doc=TD01,TD03,TD04,TD20", "data_doc=", "num_doc=", "rag_soc=", "indirizzo=",
                             "comune=", "cap=", "prov=", "nazione=IT", "p_iva=", "cod_fis=", "cod_dest=", "pec=",
                             "trasporto=", "tipo_pag=TP01,TP02", "mod_pag=MP01,MP02,MP05,MP12", "n_rate=",
                             "scad1=", "scad2=", "scad3=", "scad4=", "inviata=", "sc_tipo=SC,MG", "sc_perc=",
                             "sc_importo=", "tot_doc=(ro)"};
        // The four tax buckets share field names, with no suffix for the first and "2" to "4" for
        // the others. spese, tot_omaggio and normativa exist only for the first three buckets.
        // With the 26 fixed entries this gives 26 + 4×5 + 3×3 = 55 expected bindings.
        for (const QString suffix : {"", "2", "3", "4"}) {
            const QString natures =
                "N1,N2.1,N2.2,N3.1,N3.2,N3.3,N3.4,N3.5,N3.6,N4,N5,N6.1,N6.2,N6.3,"
                "N6.4,N6.5,N6.6,N6.7,N6.8,N6.9,N7";
            expected << "aliquota" + suffix + "=" << "esig_iva" + suffix + "=I,D,S" << "imponibile" + suffix + "=(ro)"
                     << "imposta" + suffix + "=(ro)" << "natura" + suffix + "=" + natures;
            if (suffix != "4")
                expected << "spese" + suffix + "=" << "tot_omaggio" + suffix + "=(ro)" << "normativa" + suffix + "=";
        }
        QStringList bound;
        // findChildren gives no layout order, so both lists are sorted before comparing. Comparing
        // whole lists also catches a field bound twice or a data control bound to something
        // unexpected.
        for (QWidget* w : child("P4")->findChildren<QWidget*>()) {
            FieldLink* link = nullptr;
            QString shown;
            if (auto* e = qobject_cast<DBEdit*>(w)) {
                link = &e->link();
                shown = e->isReadOnly() ? "(ro)" : "";
            } else if (auto* c = qobject_cast<DBComboBox*>(w)) {
                link = &c->link();
                QStringList items;
                for (int i = 0; i < c->count(); ++i)
                    items << c->itemText(i);
                shown = items.join(',');
            } else if (auto* b = qobject_cast<DBCheckBox*>(w)) {
                link = &b->link();
                // Only one check box is expected in the panel: the one for "inviata", captioned
                // "Inviata".
                QCOMPARE(b->text(), QStringLiteral("Inviata"));
            }
            if (!link)
                continue;
            // Every data control in the panel must be bound to Testata, not to the lines or any
            // other dataset.
            QCOMPARE(link->dataset(), &diz->Testata);
            bound << link->field() + "=" + shown;
        }
        expected.sort();
        bound.sort();
        QCOMPARE(bound, expected);

        QStringList captions;
        for (QLabel* l : child("P4")->findChildren<QLabel*>())
            captions << l->text();
        for (QGroupBox* g : child("P4")->findChildren<QGroupBox*>())
            captions << g->title();
        // Some captions end with a space and contain a degree sign, so they are matched exactly,
        // read as UTF-8.
        for (const char* caption :
             {"Testata Documento", "Tipo Documento", "Data Documento", "Numero Documento", "Ragione Sociale",
              "Indirizzo", "Comune", "CAP", "Prov.", "Nazione", "Partita Iva", "Codice Fiscale", "Codice Destinatario",
              "Casella PEC", "Trasportatore", "Tipo Pagamento", "Modalita Pagamento", "N. Rate", "1° Data Scadenza ",
              "2° Data Scadenza ", "3° Data Scadenza ", "4° Data Scadenza ", "Aliquota", "Esigib. Iva", "Spese",
              "Imponibile", "Imposta", "Omaggio", "Natura", "Normativa", "Tipo Sconto", "Perc.", "Totale Sconto",
              "Totale Documento", "Ordine Acquisto - Contratto - Convenzione"})
            QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
    }

    void registraWithoutLinesEmptiesTheSummary() {
        const int id = newInvoice();
        // Fills every summary field with values that a header with no lines could not produce.
        // Saving must then rebuild them from zero lines.
        testdb::exec(kDb, "update testata set aliquota='22', imponibile='10,00', imposta='2,20', tot_omaggio='1,00', "
                          "aliquota2='10', imponibile3='5,00', aliquota4='4', imposta4='0,20', sc_importo='9,00', "
                          "tot_doc='99,00' where id_invio=?",
                     {id});
        diz->Testata.refresh();
        click("BitBtn11");
        // The read-only total edit shows the seeded "99,00" before the save.
        QCOMPARE(edit("DBEdit42")->text(), QStringLiteral("99,00"));
        click("BitBtn13");
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join('\n')));
        QVERIFY(!child("P4")->isVisible());
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        const QStringList buckets = storedRow(
            "select aliquota, imponibile, imposta, tot_omaggio, aliquota2, imponibile2, imposta2, tot_omaggio2, "
            "aliquota3, imponibile3, imposta3, tot_omaggio3, aliquota4, imponibile4, imposta4 "
            "from testata where id_invio=?",
            {id});
        // Each bucket field must come out empty or NULL. The message names the position of the
        // first field that is not.
        for (int i = 0; i < buckets.size(); ++i)
            QVERIFY2(buckets.at(i).isEmpty() || buckets.at(i) == "<null>", qPrintable(QString::number(i)));
        // The money fields that stay are reset to "0,00" rather than emptied.
        QCOMPARE(storedRow("select spese, sc_importo, tot_doc from testata where id_invio=?", {id}),
                 QStringList({"0,00", "0,00", "0,00"}));
        QCOMPARE(edit("DBEdit42")->text(), QStringLiteral("0,00"));
    }

    void aTotalsFailureKeepsTheEditorOpen_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("panel");
        QTest::newRow("header editor") << "BitBtn11" << "BitBtn13" << "P4";
        QTest::newRow("line editor") << "BitBtn7" << "BitBtn8" << "P3";
    }
    void aTotalsFailureKeepsTheEditorOpen() {
        QFETCH(QString, open);
        QFETCH(QString, save);
        QFETCH(QString, panel);
        const int id = storedInvoice("ROSSI", false, 1);
        testdb::exec(kDb, "update dettaglio set quantita='uno' where id_invio=?", {id});
        diz->Detta.refresh();
        const bool lineEditor = panel == "P3";
        click(open.toLatin1());
        if (lineEditor) {
            edit("Edit1")->setText("Nuova riga");
            // In the line editor the new line itself is valid: 1 × 10 gives 10,000. So the failure
            // comes only from the stored line.
            typeLine("1", "10", "", "");
        }
        click(save.toLatin1());
        QCOMPARE(boxes.errors.size(), 1);
        // The box names the invoice, the line and the field by its caption, with the value.
        QVERIFY2(boxes.errors.first().startsWith(
                     QStringLiteral("Fattura (id %1), riga 1: il campo \"Quantita\" contiene \"uno\", che non è un "
                                    "numero.")
                         .arg(id)),
                 qPrintable(boxes.errors.first()));
        // After a failed computation the editor stays open, and in the line editor what was typed
        // is still there, so the user can correct and save again.
        QVERIFY(child(panel.toLatin1())->isVisible());
        if (lineEditor) {
            QCOMPARE(edit("Edit1")->text(), QStringLiteral("Nuova riga"));
            QCOMPARE(edit("Edit10")->text(), QStringLiteral("10,000"));
        }
    }

    // ------------------------------------------------------------ Escape and the close box

    void escapeCancelsTheEditAndKeepsTheWindowOpen_data() {
        QTest::addColumn<QString>("open");  // the button that opens the editor, or empty
        QTest::addColumn<QString>("typed"); // the control typed into
        QTest::addColumn<QString>("panel"); // the panel Escape closes, or empty
        QTest::newRow("header editor") << "BitBtn11" << "DBEdit3" << "P4";
        QTest::newRow("header editor, due date") << "BitBtn11" << "DBEdit14" << "P4";
        QTest::newRow("line editor") << "BitBtn7" << "Edit1" << "P3";
        QTest::newRow("current line's nature") << "BitBtn7" << "DBEdit39" << "P3";
        // For the list, the edit is made through the grid's model on "Ragione Sociale" (column 8),
        // so no editor panel is involved.
        QTest::newRow("invoice list") << "" << "DBGrid1" << "";
    }
    void escapeCancelsTheEditAndKeepsTheWindowOpen() {
        QFETCH(QString, open);
        QFETCH(QString, typed);
        QFETCH(QString, panel);
        const int id = storedInvoice("ROSSI", false, 1);
        const QStringList before = storedRow("select * from testata where id_invio=?", {id});
        const QStringList lineBefore = storedRow("select * from dettaglio where id_invio=?", {id});
        if (!open.isEmpty())
            click(open.toLatin1());
        QWidget* control = child(typed.toLatin1());
        if (auto* grid = qobject_cast<DBGrid*>(control)) {
            const QModelIndex name = grid->model()->index(0, 8); // "Ragione Sociale"
            grid->setFocus();
            grid->setCurrentIndex(name);
            QVERIFY(grid->model()->setData(name, "BIANCHI", Qt::EditRole));
        } else {
            control->setFocus();
            QTest::keyClicks(control, "7");
        }
        // The line-editor rows open with neither dataset editing, so for them the pending change
        // lives only in the panel's controls.
        QVERIFY(diz->Testata.isEditing() || diz->Detta.isEditing() || panel == "P3");

        // The key goes to whichever control has focus. Escape must drop the change and close any
        // panel, but not the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        if (!panel.isEmpty())
            QVERIFY(!child(panel.toLatin1())->isVisible());
        QVERIFY(!diz->Testata.isEditing());
        QVERIFY(!diz->Detta.isEditing());
        QCOMPARE(diz->Testata.text("rag_soc"), QStringLiteral("ROSSI"));
        QCOMPARE(storedRow("select * from testata where id_invio=?", {id}), before);
        QCOMPARE(storedRow("select * from dettaglio where id_invio=?", {id}), lineBefore);
        // A single line in the whole table shows that Escape did not save the line editor's text
        // as a new line.
        QCOMPARE(count("select count(*) from dettaglio"), 1);
        QVERIFY(boxes.questions.isEmpty() && boxes.errors.isEmpty());

        // Nothing is pending any more: the next Escape closes the window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void theCloseBoxAsksBeforeDroppingAnEdit_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored"); // rag_soc, or the new line's description
        // Sì saves and closes, No drops and closes, and Annulla keeps the window open. In the
        // header case Annulla also keeps the edit pending. For the line editor, "" means no line
        // was stored at all.
        QTest::newRow("header editor, Sì") << "BitBtn11" << int(Dialogs::Answer::Yes) << true << "ROSSIX";
        QTest::newRow("header editor, No") << "BitBtn11" << int(Dialogs::Answer::No) << true << "ROSSI";
        QTest::newRow("header editor, Annulla") << "BitBtn11" << int(Dialogs::Answer::Cancel) << false << "ROSSI";
        QTest::newRow("line editor, Sì") << "BitBtn7" << int(Dialogs::Answer::Yes) << true << "x";
        QTest::newRow("line editor, No") << "BitBtn7" << int(Dialogs::Answer::No) << true << "";
        QTest::newRow("line editor, Annulla") << "BitBtn7" << int(Dialogs::Answer::Cancel) << false << "";
    }
    void theCloseBoxAsksBeforeDroppingAnEdit() {
        QFETCH(QString, open);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        const int id = storedInvoice("ROSSI", false, 0);
        click(open.toLatin1());
        const bool header = open == "BitBtn11";
        QWidget* typed = child(header ? "DBEdit3" : "Edit1");
        typed->setFocus();
        QTest::keyClicks(typed, "x");
        // The three-way reply is queued in choices, not answers, since this box has three buttons.
        boxes.choices << Dialogs::Answer(answer);
        window->close();
        QCOMPARE(boxes.questions, QStringList{"Salvare le modifiche?"});
        // Closing goes through the same "Salvare le modifiche?" question in every row, and only
        // Annulla leaves the window visible.
        QCOMPARE(window->isVisible(), !closed);
        QVERIFY(diz->Testata.isEditing() == (header && !closed));
        if (header) {
            QCOMPARE(testdb::scalar(kDb, "select rag_soc from testata where id_invio=?", {id}).toString(), stored);
        } else {
            // With no lines, group_concat yields NULL, which reads as "", the expected value for
            // No and Annulla.
            QCOMPARE(testdb::scalar(kDb, "select group_concat(descrizione) from dettaglio where id_invio=?", {id})
                         .toString(),
                     stored);
        }
        QVERIFY(boxes.errors.isEmpty());
    }

    // A value the field cannot hold is named by the caption on screen.
    void aNumberFieldNamesItsCaption() {
        storedInvoice("ROSSI", false, 0);
        click("BitBtn11");
        QLineEdit* instalments = edit("DBEdit13");
        instalments->setFocus();
        instalments->selectAll();
        // The error appears on the keystroke itself, with no focus change, and the edit keeps its
        // earlier value.
        QTest::keyClicks(instalments, "x");
        QCOMPARE(boxes.errors,
                 QStringList{"Campo \"N. Rate\": \"x\" non è un numero intero; il campo tiene il valore di prima."});
    }

    void theCurrentLinesNatureBoxIsCaptionedAndOutOfTheWalk() {
        auto* box = child<QLineEdit>("DBEdit39");
        QLabel* caption = nullptr;
        // The caption is found as the label whose buddy is the box, so the test does not depend on
        // where the label sits.
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->buddy() == box)
                caption = l;
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Natura riga corrente"));
        // The box keeps click focus, but it is left out of the Tab chain.
        QVERIFY(!(box->focusPolicy() & Qt::TabFocus));
    }

    // The current row shows through the red of a sent invoice, and moves with the selection.
    void theCurrentRowIsFramedEvenWhenSent() {
        storedInvoice("ROSSI", true, 0);
        storedInvoice("BIANCHI", false, 0);
        auto* grid = child<DBGrid>("DBGrid1");
        const int total = 5; // "Totale"
        // The frame is sampled one pixel below the cell's top edge, in the middle of the "Totale"
        // cell (column 5).
        auto frameAt = [&](int row) {
            const QImage shot = grid->viewport()->grab().toImage();
            const QRect cell = grid->visualRect(grid->model()->index(row, total));
            return shot.pixelColor(cell.center().x(), cell.top() + 1) == DBGrid::currentRowColour();
        };
        // Makes the sent row current. Its frame must show on top of the red, and the red must
        // still show further inside the cell.
        QVERIFY(diz->Testata.locate({"rag_soc"}, {"ROSSI"}));
        QVERIFY(frameAt(0));
        QVERIFY(!frameAt(1));
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect sentCell = grid->visualRect(grid->model()->index(0, total));
        QCOMPARE(shot.pixelColor(sentCell.right() - 2, sentCell.center().y()), QColor(255, 0, 0));
        // Moving the dataset must move the frame too, without any click on the grid.
        diz->Testata.next();
        QVERIFY(!frameAt(0));
        QVERIFY(frameAt(1));
    }

    // ------------------------------------------------------------ line editor

    void lineArithmeticOnLeavingTheControls_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QStringList>("shown"); // Edit2, Edit7, Edit8, Edit9, Edit10
        // Quantity 3 × price 10 = 30. A 10% discount is 3,00, giving 27,000, and the same
        // percentage as a surcharge gives 33,000. Quantities and percentages are shown with two
        // decimals, prices and totals with three.
        QTest::newRow("discount") << "3" << "10" << "SC" << "10" << QStringList{"3,00", "10,000", "10,00", "3,00", "27,000"};
        QTest::newRow("surcharge") << "3" << "10" << "MG" << "10" << QStringList{"3,00", "10,000", "10,00", "3,00", "33,000"};
        // With no type chosen, both the percentage and the discount amount are shown empty, and
        // the total is just 3 × 10.
        QTest::newRow("no type") << "3" << "10" << "" << "10" << QStringList{"3,00", "10,000", "", "", "30,000"};
        // A quantity that is not a number counts as 0, so the total and the discount are 0 while
        // the percentage stays 10,00.
        QTest::newRow("letters as quantity") << "tre" << "10" << "SC" << "10"
                                             << QStringList{"0,00", "10,000", "10,00", "0,00", "0,000"};
        // A percentage that is not a number empties its control and gives a 0,00 amount, so the
        // total is the plain 30,000.
        QTest::newRow("letters as percentage") << "3" << "10" << "SC" << "dieci"
                                               << QStringList{"3,00", "10,000", "", "0,00", "30,000"};
        // The price is kept with three decimals, but the total is computed in single precision.
        // Near 1.2 million the float step is 0.125, so 1234567.89 becomes 1234567.875.
        QTest::newRow("price beyond single precision") << "1" << "1234567,89" << "" << ""
                                                       << QStringList{"1,00", "1234567,890", "", "", "1234567,875"};
    }
    void lineArithmeticOnLeavingTheControls() {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, type);
        QFETCH(QString, percentage);
        QFETCH(QStringList, shown);
        newInvoice();
        click("BitBtn7");
        QVERIFY(child("P3")->isVisible());
        // Opening the line editor is expected to put focus on the description, Edit1.
        QCOMPARE(QApplication::focusWidget(), edit("Edit1"));
        typeLine(quantity, price, type, percentage);
        QStringList texts;
        for (const char* name : {"Edit2", "Edit7", "Edit8", "Edit9", "Edit10"})
            texts << edit(name)->text();
        QCOMPARE(texts, shown);
        QVERIFY(boxes.messages.isEmpty() && boxes.errors.isEmpty());
    }

    void anOverflowingNumberShowsErroreOnce_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("quantity") << "Edit2";
        QTest::newRow("price") << "Edit7";
    }
    void anOverflowingNumberShowsErroreOnce() {
        QFETCH(QString, control);
        newInvoice();
        click("BitBtn7");
        typeLine("3", "10", "SC", "10");
        QCOMPARE(edit("Edit10")->text(), QStringLiteral("27,000"));
        QLineEdit* number = edit(control.toLatin1());
        number->setFocus();
        // 10^39 is above the largest single-precision value (about 3.4×10^38). Leaving the control
        // must show "Errore" exactly once and keep the previous discount and total.
        number->setText("1" + QString(39, '0')); // beyond single precision
        edit("Edit1")->setFocus();
        QCOMPARE(boxes.messages, QStringList{"Errore"});
        QCOMPARE(edit("Edit9")->text(), QStringLiteral("3,00"));
        QCOMPARE(edit("Edit10")->text(), QStringLiteral("27,000"));
    }

    void enterWalksTheLineEditorInReadingOrder() {
        newInvoice();
        click("BitBtn7");
        // The fifteen stops the Enter key must visit, in this order, ending on the two buttons.
        const QStringList order{"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "cb1",
                                "Edit8", "cb2", "cb3", "CB4", "Edit11", "BitBtn8", "BitBtn9"};
        QStringList visited;
        QPoint previous(-1, -1);
        for (int i = 0; i < order.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            visited << focused->objectName();
            // Each stop lies right of the one before on the same row, or on a lower row.
            const QPoint at = focused->mapTo(window.get(), focused->rect().center());
            // A stop on the same row allows 8 pixels of vertical slack. Anything more counts as a
            // new row, and then it must be lower.
            QVERIFY2(at.y() > previous.y() + 8 || (qAbs(at.y() - previous.y()) <= 8 && at.x() > previous.x()),
                     qPrintable(visited.join(' ')));
            previous = at;
            // Return is pressed on the buttons too. Zero lines stored and the panel still open
            // show that neither button was pressed.
            QTest::keyClick(focused, Qt::Key_Return);
        }
        QCOMPARE(visited, order);
        QVERIFY(child("P3")->isVisible());
        QCOMPARE(count("select count(*) from dettaglio"), 0);
        QVERIFY(boxes.messages.isEmpty() && boxes.errors.isEmpty());
    }

    void aTypedCodeChoosesItsItem_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        // Typing is case-insensitive. "mg" picks MG, which turns the discount into a surcharge: 3
        // × 10 + 10% = 33,000.
        QTest::newRow("surcharge in lower case") << "cb1" << "mg" << "33,000" << "sc_tipo" << "MG";
        // An unlisted code leaves no type, so the total falls back to 30,000 and an empty sc_tipo
        // is stored.
        QTest::newRow("discount type not listed") << "cb1" << "XY" << "30,000" << "sc_tipo" << "";
        QTest::newRow("premium") << "cb2" << "Pr" << "27,000" << "tipo_cessione" << "PR";
        QTest::newRow("nature not listed") << "CB4" << "N9" << "27,000" << "natura" << "";
        QTest::newRow("nature sub-code") << "CB4"
                                         << "n2.1"
                                         << "27,000"
                                         << "natura"
                                         << "N2.1";
        // A plain N2 is no longer offered: typing it shows, and takes, its first sub-code.
        QTest::newRow("plain N2 completes") << "CB4"
                                            << "N2"
                                            << "27,000"
                                            << "natura"
                                            << "N2.1";
    }
    void aTypedCodeChoosesItsItem() {
        QFETCH(QString, combo);
        QFETCH(QString, typed);
        QFETCH(QString, total);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        const int id = newInvoice();
        click("BitBtn7");
        typeLine("3", "10", "SC", "10");
        QComboBox* box = this->combo(combo.toLatin1());
        box->setFocus();
        // Clearing first makes the typed text the whole entry, replacing the SC that typeLine
        // chose.
        box->lineEdit()->clear();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(edit("Edit10")->text(), total);
        // Saving shows what the combo actually holds, as stored in the chosen field of the new
        // line.
        click("BitBtn8");
        QCOMPARE(testdb::scalar(kDb, QStringLiteral("select %1 from dettaglio where id_invio=?").arg(field), {id})
                     .toString(),
                 stored);
    }

    void typingStopsAtEachControlsLength_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("length");
        // Each control must accept exactly this many characters, so five extra are typed. The
        // digit '7' is used so that numeric controls accept every keystroke until the limit.
        for (const auto& [name, length] : QList<QPair<const char*, int>>{
                 {"Edit1", 100}, {"Edit2", 100}, {"Edit3", 4}, {"Edit4", 4}, {"Edit5", 35}, {"Edit6", 35},
                 {"Edit7", 12}, {"Edit8", 6}, {"Edit11", 20}})
            QTest::newRow(name) << name << length;
    }
    void typingStopsAtEachControlsLength() {
        QFETCH(QString, control);
        QFETCH(int, length);
        newInvoice();
        click("BitBtn7");
        QLineEdit* e = edit(control.toLatin1());
        e->clear();
        QTest::keyClicks(e, QString(length + 5, '7'));
        QCOMPARE(e->text().size(), length);
    }

    void linesAreNumberedOnFromTheLastOne() {
        const int id = newInvoice();
        // Three lines added through the editor get prog 1, 2 and 3, in the order they were saved.
        for (const char* description : {"Uno", "Due", "Tre"}) {
            click("BitBtn7");
            edit("Edit1")->setText(description);
            typeLine("1", "10", "", "");
            click("BitBtn8");
            QVERIFY(!child("P3")->isVisible());
        }
        QCOMPARE(progs(id), QStringList({"1", "2", "3"}));
        QCOMPARE(count("select count(*) from dettaglio where id_invio=? and prog=1 and descrizione='Uno'", {id}), 1);

        // Selecting a grid row makes that line current in Detta, which is what BitBtn12 deletes.
        child<DBGrid>("DBGrid2")->selectRow(1);
        QCOMPARE(diz->Detta.text("descrizione"), QStringLiteral("Due"));
        boxes.answers << true;
        click("BitBtn12");
        QCOMPARE(progs(id), QStringList({"1", "3"}));

        // After prog 2 is deleted, the new line gets prog 4, one past the highest. Counting the
        // lines would give 3 and repeat an existing prog.
        click("BitBtn7");
        edit("Edit1")->setText("Quattro");
        typeLine("1", "10", "", "");
        click("BitBtn8");
        QCOMPARE(progs(id), QStringList({"1", "3", "4"}));
        QCOMPARE(count("select count(*) from dettaglio where id_invio=? and prog=4 and descrizione='Quattro'", {id}), 1);
        QVERIFY(boxes.errors.isEmpty());
    }

    void eliminaRigaAsksAndLeavesTheTotals_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void eliminaRigaAsksAndLeavesTheTotals() {
        QFETCH(bool, answer);
        const int id = newInvoice();
        // Two lines of 2 × 10 and 2 × 5, saved one after the other.
        for (const char* price : {"10", "5"}) {
            click("BitBtn7");
            edit("Edit1")->setText("Articolo");
            typeLine("2", price, "", "");
            click("BitBtn8");
        }
        // 36,60 is the lines' 30,00 (20 + 10) plus 22 percent of it (6,60), the header total after
        // the two saves.
        QCOMPARE(testdb::scalar(kDb, "select tot_doc from testata where id_invio=?", {id}).toString(),
                 QStringLiteral("36,60"));
        // Snapshot of the whole header, taken after the second save's totals.
        const QStringList header = storedRow("select * from testata where id_invio=?", {id});

        child<DBGrid>("DBGrid2")->selectRow(0);
        boxes.answers << answer;
        click("BitBtn12");
        QCOMPARE(boxes.questions, QStringList{"Confermi Eliminazione Riga: ?"});
        // The remaining line keeps prog 2: a deleted line does not renumber the rest.
        QCOMPARE(progs(id), answer ? QStringList{"2"} : QStringList({"1", "2"}));
        QCOMPARE(diz->Detta.recordCount(), answer ? 1 : 2);
        // Even after a confirmed delete, the header, including its totals, stays as it was.
        // Deleting a line does not recompute anything.
        QCOMPARE(storedRow("select * from testata where id_invio=?", {id}), header);
        QVERIFY(boxes.errors.isEmpty());
    }

    // The line of an older invoice keeps its plain "N2", which the list no longer offers.
    void modRigaShowsTheStoredKindsAndSavesThemBack() {
        const int id = newInvoice();
        // A line with every optional kind filled, stored from outside, with the plain "N2" nature.
        testdb::exec(kDb,
                     "insert into dettaglio (id_invio, prog, descrizione, codice_tipo, codice_val, "
                     "um, quantita, "
                     "prezzo_unit, sc_tipo, sc_perc, sc_importo, prezzo_tot, aliquota, natura, "
                     "tipo_cessione, "
                     "ritenuta, rif_amm) values (?, 1, 'Premio fedelta', 'EAN', '8001234', 'PZ', "
                     "'3,00', '10,000', "
                     "'SC', '10,00', '3,00', '27,000', '0', 'N2', 'PR', 'SI', 'RIF-7')",
                     {id});
        diz->Detta.refresh();
        const QString lineSql = QStringLiteral("select * from dettaglio where id_invio=? and prog=1");
        const QStringList stored = storedRow(lineSql, {id});

        click("BitBtn10");
        // BitBtn10 opens the line editor in Modify mode, filled from the current line, with focus
        // on the description.
        QCOMPARE(window->lineMode(), TElenco_Fatt::LineMode::Modify);
        QCOMPARE(QApplication::focusWidget(), edit("Edit1"));
        const QList<QPair<const char*, const char*>> selected{
            {"cb1", "SC"}, {"cb2", "PR"}, {"cb3", "SI"}, {"CB4", "N2"}};
        for (const auto& [name, item] : selected) {
            // The check holds whether or not the item is in the list: the index must equal
            // findText's result, and the visible text must read the stored code.
            QCOMPARE(combo(name)->currentIndex(), combo(name)->findText(item));
            QCOMPARE(combo(name)->currentText(), QString::fromLatin1(item));
        }
        QCOMPARE(edit("DBEdit39")->text(), QStringLiteral("N2"));
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("Premio fedelta"));
        QCOMPARE(edit("Edit10")->text(), QStringLiteral("27,000"));

        // Saving without changes must rewrite the line exactly as stored, and must not add a
        // second one.
        click("BitBtn8");
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join('\n')));
        QCOMPARE(count("select count(*) from dettaglio"), 1);
        QCOMPARE(storedRow(lineSql, {id}), stored);

        // "Ins. Riga" after a "Mod. Riga" given up: the description stays, the numbers restart.
        click("BitBtn10");
        // BitBtn9 leaves the editor without saving. The Insert that follows keeps the description
        // and the combo choices but resets quantity and price to "0,00".
        click("BitBtn9");
        QVERIFY(!child("P3")->isVisible());
        click("BitBtn7");
        QCOMPARE(window->lineMode(), TElenco_Fatt::LineMode::Insert);
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("Premio fedelta"));
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("0,00"));
        QCOMPARE(edit("Edit7")->text(), QStringLiteral("0,00"));
        click("BitBtn8");
        QCOMPARE(storedRow(lineSql, {id}), stored);
        QCOMPARE(storedRow("select prog, descrizione, quantita, prezzo_unit, tipo_cessione, natura "
                           "from dettaglio "
                           "where id_invio=? and prog=2",
                           {id}),
                 QStringList({"2", "Premio fedelta", "0,00", "0,00", "PR", "N2"}));
    }

    // ------------------------------------------------------------ print

    void stampaShowsMancanzaDatiOnAnyFailure_data() {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<int>("preview"); // 0 none, 1 succeeds, 2 program error, 3 other exception
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("calls");
        // "Mancanza Dati", then what was missing.
        QTest::newRow("no invoice") << false << 0
                                    << QStringList{"Mancanza Dati\n\nNessuna fattura selezionata nell'elenco."} << 0;
        QTest::newRow("preview succeeds") << true << 1 << QStringList() << 1;
        QTest::newRow("preview fails") << true << 2 << QStringList{"Mancanza Dati\n\nno report data"} << 1;
        QTest::newRow("preview throws anything") << true << 3 << QStringList{"Mancanza Dati\n\nprinter gone"} << 1;
    }
    void stampaShowsMancanzaDatiOnAnyFailure() {
        QFETCH(bool, invoice);
        QFETCH(int, preview);
        QFETCH(QStringList, messages);
        QFETCH(int, calls);
        if (invoice)
            storedInvoice("ROSSI", false, 1);
        int called = 0;
        if (preview)
            window->setPrintPreview([&called, preview] {
                ++called;
                if (preview == 2)
                    throw DatabaseError("no report data");
                if (preview == 3)
                    throw std::runtime_error("printer gone");
            });
        click("BitBtn17");
        // Any exception from the preview, DatabaseError or std::runtime_error alike, must end up
        // as a message that starts with "Mancanza Dati" and a blank line, followed by the
        // exception's text. It must not appear as an error box.
        QCOMPARE(boxes.messages, messages);
        QCOMPARE(called, calls);
        QVERIFY(boxes.errors.isEmpty());
    }

    // ------------------------------------------------------------ layout

    void gridColumnTitles_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("invoices") << "DBGrid1"
                                  << QStringList{"Id. Invio", "Prot.", "Tipo Doc.", "Data Doc.", "N. Doc", "Totale",
                                                 "Tipo Pag.", "Mod. Pag.", "Ragione Sociale", "Trasportatore",
                                                 "indirizzo", "CAP", "Comune", "Prov", "Nazione", "Partita Iva",
                                                 "Codice Fiscale", "Cod. Destin.", "Casella PEC", "dest_soc",
                                                 "dest_indir", "dest_cap", "dest_comune"};
        QTest::newRow("lines") << "DBGrid2"
                               << QStringList{"Prog", "Descrizione", "UM", "Quantita", "Prezzo Unit.", "Imp. Totale",
                                              "Aliquota", "natura", "Premio/Abb", "Tipo Sc.", "Perc. Sc.",
                                              "Importo Sc.", "Tipo Cod.", "Valore Cod."};
        QTest::newRow("reference groups") << "DBGrid3" << QStringList{"Tipo"};
        QTest::newRow("reference rows") << "DBGrid4"
                                        << QStringList{"N.Linea", "Documento", "Data", "Numero", "CUP", "CIG",
                                                       "Codice Commessa"};
    }
    void gridColumnTitles() {
        QFETCH(QString, grid);
        QFETCH(QStringList, titles);
        QCOMPARE(headerTitles(child<DBGrid>(grid.toLatin1())), titles);
    }

    void invoiceListPickListsAndAlignment() {
        const auto& columns = child<DBGrid>("DBGrid1")->datasetModel()->columns();
        QHash<QString, GridColumn> byField;
        for (const GridColumn& c : columns)
            byField.insert(c.field, c);
        // The list's type pick list is checked on its own and differs from the header editor's
        // combo items in headerEditorBindsEveryFieldUnderItsCaption.
        QCOMPARE(byField.value("tipo_doc").pickList, QStringList({"TD01", "TD04", "TD05"}));
        QCOMPARE(byField.value("tipo_pag").pickList, QStringList({"TP01", "TP02"}));
        QCOMPARE(byField.value("mod_pag").pickList, QStringList({"MP01", "MP02", "MP05", "MP12"}));
        // The number and total columns are right-aligned, and the codes and the date centred. The
        // flags are tested with &, so other alignment bits may be set as well.
        for (const char* right : {"num_doc", "tot_doc"})
            QVERIFY(byField.value(right).alignment & Qt::AlignRight);
        for (const char* centred : {"tipo_doc", "data_doc", "tipo_pag", "mod_pag"})
            QVERIFY(byField.value(centred).alignment & Qt::AlignHCenter);
        // The line grid cannot be edited in place and selects whole rows, so line changes go
        // through the line editor.
        QCOMPARE(child<DBGrid>("DBGrid2")->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(child<DBGrid>("DBGrid2")->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void navigatorButtonSets_data() {
        QTest::addColumn<QString>("navigator");
        QTest::addColumn<int>("buttons");
        // The invoice and line navigators share the four move buttons. The two reference
        // navigators have Insert and Delete instead of moves.
        const int moves = DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last;
        const int edits = DBNavigator::Edit | DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh;
        QTest::newRow("invoices") << "DBNavigator1" << (moves | DBNavigator::Delete | edits);
        QTest::newRow("lines") << "DBNavigator2" << (moves | edits);
        QTest::newRow("reference groups") << "DBNavigator3" << (DBNavigator::Insert | DBNavigator::Delete | edits);
        QTest::newRow("reference rows") << "DBNavigator4" << (DBNavigator::Insert | DBNavigator::Delete | edits);
    }
    void navigatorButtonSets() {
        QFETCH(QString, navigator);
        QFETCH(int, buttons);
        auto* nav = child<DBNavigator>(navigator.toLatin1());
        // Each flag bit below All must have a button exactly when it is in the expected set.
        for (int bit = 1; bit < DBNavigator::All; bit <<= 1)
            QCOMPARE(nav->button(DBNavigator::Button(bit)) != nullptr, bool(buttons & bit));
        QCOMPARE(nav->findChildren<QToolButton*>().size(), qPopulationCount(quint32(buttons)));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The .moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWorkbench)
#include "test_workbench.moc"
