// The dataset layer and the data module against a real server.
#include "data/diz.h"
#include "data/protocol.h"
#include "platform/core/errors.h"
#include "platform/core/errorsink.h"
#include "support/testdb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {
// The invoicing database every test gets afresh from init.
const QString kDb = QStringLiteral("t_dataset");
// A second, accounting database, made only by the test that uses it and dropped with the first at
// the end of the run.
const QString kAccountingDb = QStringLiteral("t_dataset_q");
}

// Each test works on a fresh database and a freshly logged-in TDiz, changes data either through
// the datasets or behind their back with testdb::exec, and checks both the dataset and the table
// as read by a separate query.
class TestDataset : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;

    void login() {
        diz = std::make_unique<TDiz>();
        diz->login(QStringLiteral("127.0.0.1"), kDb);
    }

private Q_SLOTS:
    // Deletes the old module before recreating the database, then logs in, so no dataset carries
    // rows or state over from the previous test.
    void init() {
        diz.reset();
        testdb::createInvoicingDatabase(kDb);
        login();
    }
    void cleanupTestCase() {
        diz.reset();
        testdb::dropDatabase(kDb);
        testdb::dropDatabase(kAccountingDb);
    }

    void everyObjectCarriesItsName() {
        QCOMPARE(diz->objectName(), QStringLiteral("TDiz"));
        // Objects are found by objectName through findChild, so each name checked must match the
        // object's objectName exactly.
        for (const char* name : {"xml_conn", "Dati"})
            QVERIFY2(diz->findChild<Connection*>(name), name);
        for (const char* name : {"AziendaT", "Testata", "Detta", "Clienti", "Fornitori", "Testa_Car", "Detta_Car",
                                 "Articoli", "ContrattoT", "ContrattoD", "Query", "Test_Fatt", "BolleT", "Dett_Fatt"})
            QVERIFY2(diz->findChild<Dataset*>(name), name);
        for (const char* name : {"AziendaS", "TestataS", "DettaS", "ClientiS", "FornitoriS", "Testa_CarS",
                                 "Detta_CarS", "ArticoliS", "ContrattoS", "ContrattoDS", "QueryS", "Test_FattS",
                                 "BolleS", "Dett_FattS"})
            QVERIFY2(diz->findChild<DataSource*>(name), name);
        // Only the three lists that other writers fill re-read themselves.
        for (Dataset* table : diz->tablesInOpeningOrder()) {
            // Expected re-read periods in seconds: Testata 10, Testa_Car and Detta_Car 5, every
            // other table 0; a timer runs exactly when its period is above zero.
            const int seconds = table == &diz->Testata                                 ? 10
                                : table == &diz->Testa_Car || table == &diz->Detta_Car ? 5
                                                                                       : 0;
            QCOMPARE(table->autoRefreshSeconds(), seconds);
            QCOMPARE(table->autoRefreshRunning(), seconds > 0);
        }
    }

    void sortOrders_data() {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("order");
        // Each row inserts three keys out of order behind the dataset's back; the Articoli dataset
        // reads the magazzino table.
        QTest::newRow("Testata by id_invio") << "Testata" << "insert into testata (id_invio) values (5), (2), (9)"
                                             << "id_invio" << QStringList{"2", "5", "9"};
        QTest::newRow("Clienti by rag_soc") << "Clienti" << "insert into clienti (rag_soc) values ('B'), ('C'), ('A')"
                                            << "rag_soc" << QStringList{"A", "B", "C"};
        QTest::newRow("Fornitori by rag_soc")
            << "Fornitori" << "insert into fornitori (rag_soc) values ('B'), ('C'), ('A')" << "rag_soc"
            << QStringList{"A", "B", "C"};
        QTest::newRow("Articoli by codice_val")
            << "Articoli" << "insert into magazzino (codice_val) values ('B'), ('C'), ('A')" << "codice_val"
            << QStringList{"A", "B", "C"};
    }
    void sortOrders() {
        QFETCH(QString, dataset);
        QFETCH(QString, insert);
        QFETCH(QString, field);
        QFETCH(QStringList, order);
        testdb::exec(kDb, insert);
        Dataset& d = *diz->findChild<Dataset*>(dataset);
        // The inserts were made outside the dataset, so it must re-read before the walk.
        d.refresh();
        QStringList seen;
        for (d.first(); !d.eof(); d.next())
            seen << d.text(field);
        QCOMPARE(seen, order);
    }

    // Defaults are filled on append, before any post; prot stays empty until the post gives the
    // row its id_invio, then equals the id as text.
    void newHeaderGetsDefaultsAndItsKeyBack() {
        Dataset& t = diz->Testata;
        t.append();
        QCOMPARE(t.text("tipo_doc"), QStringLiteral("TD01"));
        QCOMPARE(t.text("tipo_pag"), QStringLiteral("TP02"));
        QCOMPARE(t.text("mod_pag"), QStringLiteral("MP01"));
        for (const char* f : {"esig_iva", "esig_iva2", "esig_iva3"})
            QCOMPARE(t.text(f), QStringLiteral("I"));
        QCOMPARE(t.text("causale"), QStringLiteral("Vendita"));
        QCOMPARE(t.text("trasporto"), QStringLiteral("Vettore"));
        QCOMPARE(t.text("porto"), QStringLiteral("Franco"));
        QCOMPARE(t.text("aspetto"), QStringLiteral("Cartoni, Imballi"));
        for (const char* f : {"spese", "spese2", "spese3", "arrot", "arrot2", "arrot3"})
            QCOMPARE(t.text(f), QStringLiteral("0,00"));
        QVERIFY(t.isNull("esig_iva4"));
        QCOMPARE(t.text("prot"), QString()); // no id yet
        t.post();
        const int first = t.value("id_invio").toInt();
        QVERIFY(first > 0);
        QCOMPARE(t.text("prot"), QString::number(first));
        // Fields never given read as the empty text, not null; the flag and count as 0.
        QVERIFY(!t.isNull("esig_iva4"));
        QCOMPARE(t.text("esig_iva4"), QString());
        QCOMPARE(t.value("inviata").toBool(), false);
        QCOMPARE(t.value("n_rate").toInt(), 0);
        QCOMPARE(testdb::scalar(kDb, "select count(*) from testata where inviata=0").toInt(), 1);
        t.append();
        t.post();
        // The second header gets the next key and, with the list sorted by id_invio, sits at index
        // 1.
        QCOMPARE(t.value("id_invio").toInt(), first + 1);
        QCOMPARE(t.currentIndex(), 1);
    }

    // sc_perc holds four characters, so "12,50" is cut to "12,5" already at setValue, before any
    // post. A value set to null is stored as NULL, while a field never set (cod_dest) is not null.
    void textIsCutToItsLengthAndNullStaysApart() {
        Dataset& t = diz->Testata;
        t.append();
        t.setValue("sc_perc", QStringLiteral("12,50"));
        QCOMPARE(t.text("sc_perc"), QStringLiteral("12,5"));
        t.setValue("pec", QVariant());
        t.post();
        QCOMPARE(t.text("sc_perc"), QStringLiteral("12,5"));
        QVERIFY(t.isNull("pec"));
        QVERIFY(!t.isNull("cod_dest"));
        QCOMPARE(testdb::scalar(kDb, "select count(*) from testata where pec is null").toInt(), 1);
    }

    // The cut counts characters, not UTF-16 units: five euro signs become four, and five emoji of
    // two units each become four emoji rather than two. Text for an integer field is trimmed (" 3"
    // gives 3) and empty text gives NULL.
    void assignmentFollowsTheFieldKind_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text cut to 4") << "sc_perc" << QVariant("12,50") << QVariant("12,5");
        QTest::newRow("cut counts characters")
            << "sc_perc" << QVariant(QString::fromUtf8("€€€€€")) << QVariant(QString::fromUtf8("€€€€"));
        QTest::newRow("a character of two units is one")
            << "sc_perc" << QVariant(QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"))
            << QVariant(QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600"));
        QTest::newRow("integer from text") << "n_rate" << QVariant(" 3") << QVariant(3);
        QTest::newRow("empty text into an integer is null") << "n_rate" << QVariant("") << QVariant();
    }
    void assignmentFollowsTheFieldKind() {
        QFETCH(QString, field);
        QFETCH(QVariant, given);
        QFETCH(QVariant, stored);
        Dataset& t = diz->Testata;
        t.append();
        t.setValue(field, given);
        t.post();
        // Read back with a separate query; nullness is compared on its own because toString turns
        // NULL and empty alike into an empty string.
        const QVariant back = testdb::scalar(kDb, QStringLiteral("select %1 from testata").arg(field));
        QCOMPARE(back.isNull(), stored.isNull());
        QCOMPARE(back.isNull() ? QString() : back.toString(), stored.toString());
        QCOMPARE(t.text(field), stored.toString());
        // Text that is no whole number fails at once and leaves the value as it was.
        t.edit();
        const QVariant rate = t.value("n_rate");
        QVERIFY_THROWS_EXCEPTION(ConversionError, t.setValue("n_rate", QStringLiteral("3a")));
        QCOMPARE(t.value("n_rate"), rate);
    }

    // setValue in Browse does not start an edit by itself: it throws NotEditingError and leaves
    // both value and state as they were.
    void writingWhileBrowsingFailsAndChangesNothing() {
        Dataset& t = diz->Testata;
        t.append();
        t.setValue("rag_soc", QStringLiteral("ALFA"));
        t.post();
        QVERIFY_THROWS_EXCEPTION(NotEditingError, t.setValue("rag_soc", QStringLiteral("BETA")));
        QCOMPARE(t.text("rag_soc"), QStringLiteral("ALFA"));
        QCOMPARE(t.state(), Dataset::State::Browse);
    }

    // Two headers, the first with one line and the second with two, each with one ContrattoT and
    // one ContrattoD row; Detta's append takes id_invio from the current header, so the lines land
    // under the header just posted.
    void detailsFollowTheirMaster() {
        Dataset& t = diz->Testata;
        Dataset& d = diz->Detta;
        Dataset& ct = diz->ContrattoT;
        Dataset& cd = diz->ContrattoD;
        int ids[2];
        for (int i = 0; i < 2; ++i) {
            t.append();
            t.post();
            ids[i] = t.value("id_invio").toInt();
            for (int line = 0; line <= i; ++line) {
                d.append(); // the link field comes from the master
                d.setValue("descrizione", QStringLiteral("riga %1").arg(line));
                d.post();
            }
            ct.append();
            ct.setValue("tipo", QStringLiteral("DatiContratto"));
            ct.post();
            cd.append();
            cd.setValue("id_documento", QStringLiteral("DOC%1").arg(i));
            cd.post();
        }
        QCOMPARE(testdb::scalar(kDb, "select count(*) from dettaglio where id_invio=?", {ids[1]}).toInt(), 2);
        // ContrattoT is stored in dati_acquisto, under the first header's key.
        QCOMPARE(testdb::scalar(kDb, "select tipo from dati_acquisto where id_invio=?", {ids[0]}).toString(),
                 QStringLiteral("DatiContratto"));
        // Moving the header filters every detail down to its rows: one line and DOC0 for the first
        // header, two lines and DOC1 for the second.
        t.first();
        QCOMPARE(d.recordCount(), 1);
        QCOMPARE(d.value("id_invio").toInt(), ids[0]);
        QCOMPARE(cd.text("id_documento"), QStringLiteral("DOC0"));
        t.next();
        QCOMPARE(d.recordCount(), 2);
        QCOMPARE(ct.recordCount(), 1);
        QCOMPARE(cd.text("id_documento"), QStringLiteral("DOC1"));
        // A re-read of the master under the same invoice keeps the line the user is on.
        d.last();
        t.refresh();
        QCOMPARE(d.currentIndex(), 1);
        QCOMPARE(d.text("descrizione"), QStringLiteral("riga 1"));
        // A header not yet stored shows no lines.
        t.append();
        QCOMPARE(d.recordCount(), 0);
        t.cancel();
        QCOMPARE(d.recordCount(), 2);
    }

    // A routine reads every row, or chosen fields of every row, without moving the
    // list: rows already held, rows still on the server (few, or most of them) and
    // the line being edited all come back in order.
    void recordsReadEveryRowWithoutMoving_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("some lines held, a few on the server") << 300;
        QTest::newRow("a long invoice, most on the server") << 700;
    }
    void recordsReadEveryRowWithoutMoving() {
        QFETCH(int, lines);
        // The header goes into an empty table, so the lines' id_invio of 1 is the key it gets;
        // line n has prog n, 'riga n' and 'n,00', so row i holds prog i + 1.
        testdb::exec(kDb, "insert into testata (rag_soc) values ('LUNGA')");
        QStringList rows;
        for (int n = 1; n <= lines; ++n)
            rows << QStringLiteral("(1, %1, 'riga %1', '%1,00')").arg(n);
        testdb::exec(kDb, "insert into dettaglio (id_invio, prog, descrizione, prezzo_tot) values " + rows.join(", "));
        Dataset& t = diz->Testata;
        Dataset& d = diz->Detta;
        t.refresh();
        d.moveTo(5); // the rows around it are held, the rest are not
        d.edit();
        d.setValue("descrizione", QStringLiteral("in modifica"));
        // The spy proves records() never moves the cursor, even while it fetches rows not yet
        // held.
        QSignalSpy moved(&d, &Dataset::currentChanged);

        // Row 5 comes back with the value still being edited, "in modifica", not the stored one; a
        // field list picks the fields of each Record and keeps their given order.
        const QVector<Record> whole = d.records();
        const QVector<Record> chosen = d.records({"prog", "prezzo_tot", "descrizione"});

        QCOMPARE(moved.count(), 0);
        QCOMPARE(d.currentIndex(), 5);
        QVERIFY(d.isEditing());
        QCOMPARE(whole.size(), lines);
        QCOMPARE(chosen.size(), lines);
        for (int i = 0; i < lines; ++i) {
            const QString description = i == 5 ? QStringLiteral("in modifica") : QStringLiteral("riga %1").arg(i + 1);
            QCOMPARE(whole.at(i).value("prog").toInt(), i + 1);
            QCOMPARE(whole.at(i).text("descrizione"), description);
            QCOMPARE(chosen.at(i).names(), (QStringList{"prog", "prezzo_tot", "descrizione"}));
            QCOMPARE(chosen.at(i).value("prog").toInt(), i + 1);
            QCOMPARE(chosen.at(i).text("prezzo_tot"), QStringLiteral("%1,00").arg(i + 1));
            QCOMPARE(chosen.at(i).text("descrizione"), description);
        }
        // A field the table lacks makes the statement fail with DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, d.records({"non_esiste"}));
    }

    // What a post would store, learnt without touching the dataset: the new-row
    // defaults, text cut to its length, integers converted; a bad integer throws
    // and leaves the edit in progress as it was.
    void storedValuesLeaveTheDatasetAsItWas() {
        // The header is posted, then edited, so storedValues is asked while an edit is pending.
        Dataset& t = diz->Testata;
        t.append();
        t.post();
        t.edit();
        t.setValue("rag_soc", QStringLiteral("IN CORSO"));
        QSignalSpy told(&t, &Dataset::fieldChanged);

        // With true the result also carries the new-row defaults (tipo_doc TD01); with false only
        // the given pair comes back. The 70 X's are cut to the field's 60 and " 3 " becomes 3.
        const Dataset::FieldValues values =
            t.storedValues({{"rag_soc", QString(70, QLatin1Char('X'))}, {"n_rate", QStringLiteral(" 3 ")}}, true);
        const Dataset::FieldValues update = t.storedValues({{"tot_doc", QStringLiteral("1,00")}}, false);

        // No fieldChanged signal, and the pending edit still reads "IN CORSO": the values were
        // worked out apart from the dataset.
        QCOMPARE(told.count(), 0);
        QVERIFY(t.isEditing());
        QCOMPARE(t.text("rag_soc"), QStringLiteral("IN CORSO"));
        QMap<QString, QVariant> stored;
        for (const auto& [field, value] : values)
            stored.insert(field, value);
        QCOMPARE(stored.value("tipo_doc").toString(), QStringLiteral("TD01")); // a new-row default
        QCOMPARE(stored.value("rag_soc").toString(), QString(60, QLatin1Char('X')));
        QCOMPARE(stored.value("n_rate").toInt(), 3);
        QCOMPARE(update, (Dataset::FieldValues{{"tot_doc", QStringLiteral("1,00")}}));
        QVERIFY_THROWS_EXCEPTION(ConversionError, t.storedValues({{"n_rate", QStringLiteral("tre")}}, false));
        QVERIFY(t.isEditing());
        QCOMPARE(t.text("rag_soc"), QStringLiteral("IN CORSO"));
        // The post stores the pending edit, untouched by either storedValues call.
        t.post();
        QCOMPARE(testdb::scalar(kDb, "select rag_soc from testata").toString(), QStringLiteral("IN CORSO"));
    }

    void navigationAndEndOfData() {
        Dataset& t = diz->Testata;
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.post();
        }
        // The loop counts three rows; next past the last one sets eof but keeps index 2, and prior
        // moves back to 1 and clears eof.
        t.first();
        int seen = 0;
        while (!t.eof()) {
            ++seen;
            t.next();
        }
        QCOMPARE(seen, 3);
        QCOMPARE(t.currentIndex(), 2); // past the end the last row stays current
        t.prior();
        QCOMPARE(t.currentIndex(), 1);
        QVERIFY(!t.eof());
        // locate by key moves to row 0 and returns true; an id no row has returns false.
        QVERIFY(t.locate({"id_invio"}, {t.recordAt(0).value("id_invio")}));
        QCOMPARE(t.currentIndex(), 0);
        QVERIFY(!t.locate({"id_invio"}, {99999}));
    }

    // Three names that differ only in case; locate compares each given field exactly, so only
    // "Rossi" with "Pavia" matches, and "pavia" matches nothing.
    void locateIsExactOnSeveralFields() {
        Dataset& c = diz->Clienti;
        for (const char* name : {"rossi", "ROSSI", "Rossi"}) {
            c.append();
            c.setValue("rag_soc", QString::fromLatin1(name));
            c.setValue("comune", QStringLiteral("Pavia"));
            c.post();
        }
        QVERIFY(c.locate({"rag_soc", "comune"}, {QStringLiteral("Rossi"), QStringLiteral("Pavia")}));
        QCOMPARE(c.text("rag_soc"), QStringLiteral("Rossi"));
        QVERIFY(!c.locate({"rag_soc", "comune"}, {QStringLiteral("Rossi"), QStringLiteral("pavia")}));
    }

    void statementReplacesTheRows() {
        Dataset& t = diz->Testata;
        for (int i = 0; i < 4; ++i) {
            t.append();
            t.post();
        }
        // Rows 1 and 3 are marked sent, so inviata=0 leaves 2 and 4 and the first current row is
        // 2.
        testdb::exec(kDb, "update testata set inviata=1 where id_invio in (1, 3)");
        t.close();
        t.setSql(QStringLiteral("select * from testata where inviata=0"));
        t.open();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.value("id_invio").toInt(), 2);
        t.close();
        // Values are bound; the requested sort order wins over the statement's own.
        t.setSql(QStringLiteral("select * from testata where inviata=? order by id_invio desc"), {1});
        t.open();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.value("id_invio").toInt(), 1);
        t.close();
        t.setSql(QStringLiteral("select * from testata"));
        t.open();
        QCOMPARE(t.recordCount(), 4);
        // The scratch dataset runs a statement with bound values.
        diz->Query.setSql(QStringLiteral("delete from testata where id_invio=?"), {4});
        diz->Query.execSql();
        t.refresh();
        QCOMPARE(t.recordCount(), 3);
    }

    // After refresh the current row is found again by key: the same id stays current though a row
    // was added, and it shows the outside update.
    void refreshKeepsTheCurrentRowAndSeesOtherWriters() {
        Dataset& t = diz->Testata;
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.post();
        }
        t.moveTo(1);
        const int id = t.value("id_invio").toInt();
        testdb::exec(kDb, "update testata set rag_soc='DA FUORI' where id_invio=?", {id});
        testdb::exec(kDb, "insert into testata (rag_soc) values ('NUOVA')");
        t.refresh();
        QCOMPARE(t.recordCount(), 4);
        QCOMPARE(t.value("id_invio").toInt(), id);
        QCOMPARE(t.text("rag_soc"), QStringLiteral("DA FUORI"));
    }

    // The timers' own tick is called directly: the clock adds nothing to what is shown.
    void automaticRereadWaitsWhileEditing_data() {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("otherWriter");
        QTest::newRow("invoice list") << "Testata" << "rag_soc" << "insert into testata (rag_soc) values ('ALTRO')";
        QTest::newRow("purchase list") << "Testa_Car" << "rag_soc" << "insert into test_car (rag_soc) values ('ALTRO')";
        QTest::newRow("purchase lines") << "Detta_Car" << "descrizione"
                                        << "insert into dett_car (prot_car, descrizione) values (1, 'ALTRO')";
    }
    void automaticRereadWaitsWhileEditing() {
        QFETCH(QString, dataset);
        QFETCH(QString, field);
        QFETCH(QString, otherWriter);
        // Gives Testa_Car one row with prot 1, so purchase lines inserted under prot_car 1 have a
        // master row, and ticks it once so that row is loaded.
        testdb::exec(kDb, "insert into test_car (prot, rag_soc) values (1, 'RICEVUTA')");
        diz->Testa_Car.autoRefreshTick();
        QCOMPARE(diz->Testa_Car.recordCount(), 1);
        Dataset& d = *diz->findChild<Dataset*>(dataset);
        // A detail follows its master, so the master is re-read first and the detail then re-read
        // under it.
        auto tick = [&] {
            if (d.master())
                d.master()->dataset()->autoRefreshTick();
            d.autoRefreshTick();
        };
        d.append();
        d.setValue(field, QStringLiteral("MIA"));
        d.post();
        const int rows = d.recordCount();
        d.edit();
        d.setValue(field, QStringLiteral("IN CORSO"));
        testdb::exec(kDb, otherWriter);
        // Ticked while the row is in Edit: rows, state and the typed text all stay.
        tick();
        QCOMPARE(d.state(), Dataset::State::Edit); // not re-read while editing
        QCOMPARE(d.recordCount(), rows);
        QCOMPARE(d.text(field), QStringLiteral("IN CORSO"));
        d.post();
        // After the post the tick brings in the other writer's row and keeps the current row.
        tick();
        QCOMPARE(d.recordCount(), rows + 1); // the other writer's row appears
        QCOMPARE(d.text(field), QStringLiteral("IN CORSO")); // and the current row stays current
    }

    // The automatic re-read reads nothing while the table's change counter stands
    // still, and reads another client's change as soon as it moves.
    void anUnchangedTableIsNotReadAgain() {
        Dataset& t = diz->Testata;
        testdb::exec(kDb, "insert into testata (rag_soc) values ('PRIMA')");
        t.autoRefreshTick();
        QCOMPARE(t.recordCount(), 1);
        // A change hidden from the counter is not seen: the table was not read.
        testdb::exec(kDb, "update testata set rag_soc='NASCOSTA'");
        // Relies on the update having raised testata's versione in modifiche by one: lowering it
        // back leaves the counter where the last tick saw it, so this tick reads nothing and
        // "PRIMA" is still shown.
        testdb::exec(kDb, "update modifiche set versione=versione-1 where tabella='testata'");
        t.autoRefreshTick();
        QCOMPARE(t.text("rag_soc"), QStringLiteral("PRIMA"));
        // The insert moves the counter again; the read that follows brings both the new row and
        // the hidden update.
        testdb::exec(kDb, "insert into testata (rag_soc) values ('DOPO')");
        t.autoRefreshTick();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.text("rag_soc"), QStringLiteral("NASCOSTA"));

        // Inserts alone append the keys above the last one; a key given by hand below
        // it, or a delete, has every key read again.
        const auto keys = [&] {
            QStringList list;
            for (int i = 0; i < t.recordCount(); ++i)
                list << t.recordAt(i).text("id_invio");
            return list.join(',');
        };
        // Key 100 is above the last held key 2, so it is appended: 1,2,100.
        testdb::exec(kDb, "insert into testata (id_invio, rag_soc) values (100, 'CENTO')");
        t.autoRefreshTick();
        QCOMPARE(keys(), QStringLiteral("1,2,100"));
        // Key 50 is below the last held key, so every key is read again and sorted: 1,2,50,100.
        // The delete of 2 likewise has all keys read again, giving 1,50,100.
        testdb::exec(kDb, "insert into testata (id_invio, rag_soc) values (50, 'CINQUANTA')");
        t.autoRefreshTick();
        QCOMPARE(keys(), QStringLiteral("1,2,50,100"));
        testdb::exec(kDb, "delete from testata where id_invio=2");
        t.autoRefreshTick();
        QCOMPARE(keys(), QStringLiteral("1,50,100"));
        // A plain update of a held row is read too: index 2 now shows CAMBIATA.
        testdb::exec(kDb, "update testata set rag_soc='CAMBIATA' where id_invio=100");
        t.autoRefreshTick();
        QCOMPARE(t.recordAt(2).text("rag_soc"), QStringLiteral("CAMBIATA"));
    }

    // The server drops the program's link (as a restart does): a read is made again
    // on a link opened in place; a save says so and keeps the edit, and saving
    // again stores it.
    void aDroppedLinkIsOpenedAgainKeepingTheEdit() {
        // Asks the program's own connection for its id and kills it from the helper's separate
        // connection, as a server restart would.
        const auto dropLink = [&] {
            QSqlQuery id(diz->xml_conn.qtDatabase());
            QVERIFY(id.exec("SELECT CONNECTION_ID()") && id.next());
            testdb::exec(kDb, "KILL CONNECTION " + id.value(0).toString());
        };
        Dataset& t = diz->Testata;
        testdb::exec(kDb, "insert into testata (rag_soc) values ('PRIMA')");
        t.refresh();
        dropLink();
        // The re-read after the drop succeeds without an error and shows the stored row.
        t.refresh();
        QCOMPARE(t.text("rag_soc"), QStringLiteral("PRIMA"));

        t.edit();
        t.setValue("rag_soc", QStringLiteral("SCRITTA"));
        dropLink();
        QString message;
        // The post on the dropped link fails with a DatabaseError whose message says the link was
        // restored; the edit state and the typed value survive, and the second post stores them.
        try {
            t.post();
        } catch (const DatabaseError& error) {
            message = error.message();
        }
        QVERIFY2(message.startsWith("Il collegamento con il server 127.0.0.1 si era interrotto ed è "
                                    "stato ripristinato"),
                 qPrintable(message));
        QCOMPARE(t.state(), Dataset::State::Edit);
        QCOMPARE(t.text("rag_soc"), QStringLiteral("SCRITTA"));
        t.post();
        QCOMPARE(testdb::scalar(kDb, "select rag_soc from testata").toString(), QStringLiteral("SCRITTA"));
    }

    void failedRereadSwitchesTheTimerOffAndReports() {
        QStringList reported;
        // Collects what the error sink reports, so the failure of a timer tick, which has no
        // caller to throw to, can be counted.
        errorsink::setReporter([&](const QString& m) { reported << m; });
        Dataset& t = diz->Testata;
        // With testata renamed away, the re-read the tick attempts cannot find its table.
        testdb::exec(kDb, "drop table dettaglio");
        testdb::exec(kDb, "rename table testata to testata_old");
        testdb::exec(kDb, "insert into testata_old (rag_soc) values ('MOSSA')"); // moves the counter
        t.autoRefreshTick();
        // One report naming testata, and the timer stops.
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains("testata"), qPrintable(reported.first()));
        QVERIFY(!t.autoRefreshRunning());
        testdb::exec(kDb, "rename table testata_old to testata");
        testdb::exec(kDb, "insert into testata (rag_soc) values ('DOPO')");
        // Even with the table back and a new row, the tick reads and reports nothing: the dataset
        // still holds 0 rows.
        t.autoRefreshTick();
        QCOMPARE(reported.size(), 1);
        QCOMPARE(t.recordCount(), 0); // switched off for the rest of the run
        // The reporter captures a local list by reference, so it is cleared before the list goes
        // out of scope.
        errorsink::setReporter(nullptr);
    }

    void failedSaveKeepsTheEditState_data() {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("edit") << false;
        QTest::newRow("insert") << true;
    }
    // Both cases start from one stored header; the inserting case adds a second, unsaved one.
    void failedSaveKeepsTheEditState() {
        QFETCH(bool, inserting);
        Dataset& t = diz->Testata;
        t.append();
        t.post();
        if (inserting)
            t.append();
        else
            t.edit();
        const Dataset::State state = t.state();
        t.setValue("rag_soc", QStringLiteral("NON SALVATA"));
        // A check constraint that refuses exactly the typed value makes the post fail on the
        // server.
        testdb::exec(kDb, "alter table testata modify rag_soc varchar(60) check (rag_soc <> 'NON SALVATA')");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, t.post());
        QCOMPARE(t.state(), state);
        QCOMPARE(t.text("rag_soc"), QStringLiteral("NON SALVATA"));
        QCOMPARE(t.text("tipo_doc"), QStringLiteral("TD01")); // an inserted row keeps its defaults
        // Still only the first header in the table: the refused row or change was not stored.
        QCOMPARE(testdb::scalar(kDb, "select count(*) from testata").toInt(), 1);
        // cancel drops the unsaved insert or undoes the edit; either way one row with empty
        // rag_soc remains.
        t.cancel();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.text("rag_soc"), QString());
    }

    void accountingSideOpensOnFirstUseAndFollowsItsMaster() {
        testdb::createAccountingDatabase(kAccountingDb);
        testdb::exec(kAccountingDb, "insert into testata (protocollo, reg_doc) values (7, 'FV'), (8, 'FD')");
        testdb::exec(kAccountingDb, "insert into dettag (prot_testa, descrizione) values (7, 'a'), (8, 'b'), (8, 'c')");
        // Setting the database does not connect; Dati connects on the first open of a dataset that
        // uses it.
        diz->Dati.setDatabase(kAccountingDb);
        QVERIFY(!diz->Dati.isConnected());
        diz->BolleT.open();
        diz->Dett_Fatt.open();
        QVERIFY(diz->Dati.isConnected());
        // Dett_Fatt follows BolleT: the first BolleT row has one line, the next has two.
        QCOMPARE(diz->Dett_Fatt.recordCount(), 1);
        QCOMPARE(diz->Dett_Fatt.text("DESCRIZIONE"), QStringLiteral("a")); // names match in any case
        diz->BolleT.next();
        QCOMPARE(diz->Dett_Fatt.recordCount(), 2);
        diz->Test_Fatt.open();
        // setMaster re-links Dett_Fatt to another master, joining protocollo to prot_testa, and it
        // shows that master's lines at once.
        diz->Dett_Fatt.setMaster(&diz->Test_FattS, {QStringLiteral("protocollo")}, {QStringLiteral("prot_testa")});
        QCOMPARE(diz->Dett_Fatt.recordCount(), 1);
        // A declared column missing from the table makes the open fail.
        diz->Dett_Fatt.close();
        testdb::exec(kAccountingDb, "alter table dettag drop column lotto");
        try {
            diz->Dett_Fatt.open();
            QFAIL("opened without a declared column");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains("lotto"), qPrintable(error.message()));
        }
        // The failed open leaves the dataset inactive.
        QVERIFY(!diz->Dett_Fatt.isActive());
    }

    // Deleting the middle of three rows keeps the cursor at index 1, which now holds the former
    // third row, id 3.
    void deleteKeepsAPlaceInTheList() {
        Dataset& t = diz->Testata;
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.post();
        }
        t.moveTo(1);
        t.remove();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.currentIndex(), 1);
        QCOMPARE(t.value("id_invio").toInt(), 3);
    }

    // Ids up to 9999 give the id as text whatever the file; from 10000 the number comes from the
    // file name and is empty without one; a null id gives empty.
    void protocolNumber_data() {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("prot");
        QTest::newRow("small id") << QVariant(42) << "" << "42";
        QTest::newRow("9999") << QVariant(9999) << "x" << "9999";
        QTest::newRow("10000 without file") << QVariant(10000) << "" << "";
        QTest::newRow("10000 with file") << QVariant(10000) << "IT01234567890_P0002.xml" << "P0002";
        QTest::newRow("short name") << QVariant(10000) << "IT0123456789012" << "2";
        QTest::newRow("no id") << QVariant() << "" << "";
    }
    void protocolNumber() {
        QFETCH(QVariant, id);
        QFETCH(QString, file);
        QFETCH(QString, prot);
        // The global-scope qualifier is needed: inside the class the unqualified name would find
        // this slot, protocolNumber().
        QCOMPARE(::protocolNumber(id, file), prot);
    }
};

QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
