// The XML writers over the real datasets: the file in the company folder, the
// stored name, and what a failure or a name clash leaves behind.
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "platform/core/errors.h"
#include "support/recordingdialogs.h"
#include "support/schema.h"
#include "support/testdb.h"
#include "xml/invoicewriter.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {
// Name of the test database: init recreates it before every test and data row, TDiz logs into it,
// every testdb call here targets it, and cleanupTestCase drops it once at the end.
const QString kDb = QStringLiteral("t_writer");
// Stored as both p_iva and cod_fis of the company in init; nameOf puts it after "IT" in every
// expected file name, so the two must stay the same value.
const QString kVatNumber = QStringLiteral("01234567890");

// Chooses which writer write() calls; the data-driven tests carry it as a column, which is why it
// is declared as a metatype below.
enum class Form { FPR12, FPA12 };

// Always passes register "B", so nameOf can assume that register's progressive letters.
void write(TDiz& diz, Form form) {
    if (form == Form::FPR12)
        WriteInvoiceXmlFPR12(diz, QStringLiteral("B"));
    else
        WriteInvoiceXmlFPA12(diz, QStringLiteral("B"));
}

// The register "B" gives "P" (FPR12) or "A" (FPA12) and four digits.
QString nameOf(Form form, int id) {
    // The first arg fills %1 and %2, the second fills %3 zero-padded to four digits: FPR12 with id
    // 7 gives "IT01234567890_P0007.xml". A longer id is not cut: 12345 gives "P12345".
    return QStringLiteral("IT%1_%2%3.xml")
        .arg(kVatNumber, form == Form::FPR12 ? QStringLiteral("P") : QStringLiteral("A"))
        .arg(id, 4, 10, QLatin1Char('0'));
}

// Every entry of a folder with its bytes (folders with none).
QMap<QString, QByteArray> contents(const QString& folder) {
    // Maps each entry's name to its bytes; Hidden and System are included so that any leftover
    // partial or temporary file also shows up when a before and an after map are compared.
    QMap<QString, QByteArray> result;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(entry.filePath());
        // A folder, or a file that cannot be opened, maps to an empty array, so it is told apart
        // from an empty file only by its name.
        result.insert(entry.fileName(), entry.isFile() && file.open(QIODevice::ReadOnly)
                                            ? file.readAll()
                                            : QByteArray());
    }
    return result;
}

QByteArray read(const QString& path) {
    QFile file(path);
    // A missing file and an empty file both come back as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // If the open fails, QVERIFY records the failure and returns only from put; the calling test
    // keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file closes when it goes out of scope, so the bytes are on disk before any later read or
    // snapshot.
    file.write(bytes);
}

// Changes made to the stored rows before the write: (id of the invoice, company folder).
using Change = std::function<void(int, const QString&)>;
} // namespace

// QTest::addColumn and QFETCH accept only registered metatypes, so both Form and Change must be
// declared here.
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Change)

class TestInvoiceWriter : public QObject {
    Q_OBJECT
    std::unique_ptr<TDiz> diz;
    // A fresh folder for each test: replacing it in init deletes the previous one along with
    // whatever the writer left in it.
    std::unique_ptr<QTemporaryDir> folder;

    // The trailing slash lets callers build file paths with plain concatenation, and it is stored
    // as the company's path in this form.
    QString folderPath() const { return folder->path() + QLatin1Char('/'); }

    // A complete invoice that either form can write: a business customer with
    // recipient code, two lines at 22 and 10, one contract reference, paid by transfer.
    int newInvoice(int id = 0) {
        // A null id lets the database assign one; an explicit id is used as given. Amounts are
        // text with decimal commas: 100,00 + 22,00 + 50,50 + 5,05 gives tot_doc 177,55.
        testdb::exec(
            kDb,
            "insert into testata (id_invio, rag_soc, indirizzo, comune, cap, prov, nazione, "
            "p_iva, cod_fis, cod_dest, data_doc, num_doc, tot_doc, tipo_doc, tipo_pag, mod_pag, "
            "n_rate, scad1, spese, arrot, spese2, arrot2, spese3, arrot3, imponibile, imposta, "
            "aliquota, imponibile2, imposta2, aliquota2, esig_iva, esig_iva2, dest_soc, "
            "dest_indir, dest_comune, inviata) values (?, 'Gamma Costruzioni S.p.A.', "
            "'Corso Cavour 10', 'Milano', '20121', 'MI', 'IT', '09876543210', '09876543210', "
            "'UFABCD', '15/03/2024', '12', '177,55', 'TD01', 'TP02', 'MP05', 0, '15/04/24', "
            "'0,00', '0,00', '0,00', '0,00', '0,00', '0,00', '100,00', '22,00', '22', '50,50', "
            "'5,05', '10', 'I', 'I', 'Gamma', 'Via Cantiere 3', 'Lodi', 0)",
            {id == 0 ? QVariant() : QVariant(id)});
        // The new row is taken as the highest id, which holds only while callers insert ascending
        // ids, as each test here does on its fresh database.
        const int stored = testdb::scalar(kDb, "select max(id_invio) from testata").toInt();
        // Quantity is always 1,00, so the same text serves as both unit price and line total.
        const auto addLine = [&](int prog, const char* description, const char* total,
                                 const char* rate) {
            testdb::exec(
                kDb,
                "insert into dettaglio (id_invio, prog, descrizione, quantita, um, prezzo_unit, "
                "prezzo_tot, aliquota) values (?, ?, ?, '1,00', 'PZ', ?, ?, ?)",
                {stored, prog, description, total, total, rate});
        };
        // These lines match the header: 100,000 at 22 gives imponibile 100,00 and imposta 22,00;
        // 50,500 at 10 gives 50,50 and 5,05.
        addLine(1, "Lavori di manutenzione - 2023", "100,000", "22");
        addLine(2, "Materiale elettrico", "50,500", "10");
        // Checked later as "<IdDocumento>CTR 8</IdDocumento>" in the written file.
        addReference(stored, "DatiContratto", "CTR 8");
        return stored;
    }
    void addReference(int id, const char* kind, const char* document) {
        // Only one test_dati row is kept per invoice and kind, so calling this twice with the same
        // kind adds a second document under one group rather than a second group.
        if (testdb::scalar(kDb, "select count(*) from test_dati where id_invio=? and tipo=?",
                           {id, kind})
                .toInt() == 0)
            testdb::exec(kDb, "insert into test_dati (id_invio, tipo) values (?, ?)", {id, kind});
        // n_linea is always 1 here; a test that needs a different value changes it afterwards.
        testdb::exec(
            kDb,
            "insert into dati_acquisto (id_invio, tipo, n_linea, id_documento, data, numero, "
            "cod_comm, cup, cig) values (?, ?, 1, ?, '01/01/2024', '', '', 'J11B21000010005', "
            "'ZAB1234567')",
            {id, kind, document});
    }
    // Re-reads the stored rows and puts Testata on the invoice.
    void select(int id) {
        // Rows changed through testdb::exec are not seen by the datasets until they are refreshed,
        // so every setup change must come before this call.
        diz->AziendaT.refresh();
        diz->Testata.refresh();
        QVERIFY(diz->Testata.locate({"id_invio"}, {id}));
    }
    QVariant storedName(int id) {
        return testdb::scalar(kDb, "select nome_file from testata where id_invio=?", {id});
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so each row gets its own database, folder
    // and TDiz. The old TDiz is released before its database is recreated.
    void init() {
        diz.reset();
        // A short name: the company's path holds at most 40 characters.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fx-XXXXXX"));
        QVERIFY(folder->isValid());
        testdb::createInvoicingDatabase(kDb);
        // The company's path is the folder the writers save into, and its p_iva supplies the
        // prefix of each file name.
        testdb::exec(
            kDb,
            "insert into azienda (rag_soc, p_iva, cod_fis, reg_fisc, indirizzo, cap, comune, prov, "
            "nazione, uff_rea, num_rea, capit_soc, soc_uni, stato_liq, mail, telefono, path, iban) "
            "values ('Alfa & Beta S.r.l.', ?, ?, 'RF01', 'Via Roma 1', '27100', 'Pavia', 'PV', "
            "'IT', 'PV', '123456', '10000', 'SM', 'LN', 'info@alfabeta.it', '0382123456', ?, "
            "'IT60X0542811101000000123456')",
            {kVatNumber, kVatNumber, folderPath()});
        // Login comes after the company row exists, so the datasets start out holding it.
        diz = std::make_unique<TDiz>();
        diz->login("127.0.0.1", kDb);
    }
    // Runs once after all tests; until then the database is kept and recreated by each init.
    void cleanupTestCase() {
        diz.reset();
        testdb::dropDatabase(kDb);
    }

    void writesTheFileAndStoresItsName_data() {
        QTest::addColumn<Form>("form");
        QTest::newRow("FPR12") << Form::FPR12;
        QTest::newRow("FPA12") << Form::FPA12;
    }
    void writesTheFileAndStoresItsName() {
        QFETCH(Form, form);
        const int id = newInvoice();
        newInvoice(); // Testata must stay on its row, not on the last one
        const QString name = nameOf(form, id);
        // A file of an earlier write for this same invoice is replaced.
        testdb::exec(kDb, "update testata set nome_file=? where id_invio=?", {name, id});
        // Together with the single-entry folder check below, this proves the stale file was
        // overwritten rather than kept beside a new one.
        put(folderPath() + name, "stale");
        select(id);
        // Pending changes of the header go into the file and are saved with the name.
        diz->Testata.edit();
        diz->Testata.setValue("num_doc", "77");

        write(*diz, form);

        // Browse state after the write means the pending edit was posted, not left open or
        // cancelled.
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE(diz->Testata.value("id_invio").toInt(), id);
        QCOMPARE(diz->Testata.text("nome_file"), name);
        // The name is checked both in the dataset and in the stored row.
        QCOMPARE(storedName(id).toString(), name);
        QCOMPARE(
            testdb::scalar(kDb, "select num_doc from testata where id_invio=?", {id}).toString(),
            QStringLiteral("77"));
        // The detail and reference datasets are expected at their end once the write has finished.
        QVERIFY(diz->Detta.eof());
        QVERIFY(diz->ContrattoT.eof());
        QVERIFY(diz->ContrattoD.eof());
        // Exactly one entry: no second file and no leftover temporary beside the overwritten one.
        QCOMPARE(contents(folderPath()).keys(), QStringList{name});

        const QByteArray bytes = read(folderPath() + name);
        QVERIFY(bytes.startsWith("<?xml "));
        QVERIFY(bytes.endsWith(form == Form::FPR12 ? "</p:FatturaElettronica>\r\n"
                                                   : "</ns3:FatturaElettronica>\r\n"));
        // Equal counts of '\n', '\r' and "\r\n" mean every line ends in CRLF, with no bare LF or
        // CR anywhere.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        // 77 comes only from the unsaved edit, so this shows pending values reach the file.
        QVERIFY(bytes.contains("<Numero>77</Numero>\r\n"));
        QVERIFY(bytes.contains("<Descrizione>Materiale elettrico</Descrizione>\r\n"));
        QVERIFY(bytes.contains("<IdDocumento>CTR 8</IdDocumento>\r\n"));
        VERIFY_SCHEMA_VALID(schema::validateFile(folderPath() + name));
    }

    // A stop anywhere leaves the folder and the stored name as they were.
    void aFailureLeavesNoFileAndTheNameAsBefore_data() {
        QTest::addColumn<Form>("form");
        QTest::addColumn<Change>("change");
        // An empty string and a null QVariant are separate cases; the test compares nullness as
        // well as text.
        QTest::addColumn<QVariant>(
            "previous"); // nome_file before the write; "own": the invoice's name
        QTest::addColumn<bool>("conversion"); // a conversion error, not a file error

        // The id is bound only when the statement has a '?', so table-wide updates such as those
        // on azienda take no parameter.
        const auto sql = [](const char* statement) {
            return Change([statement](int id, const QString&) {
                const QString text = QString::fromLatin1(statement);
                testdb::exec(kDb, text,
                             text.contains(QLatin1Char('?')) ? QVariantList{id} : QVariantList{});
            });
        };
        // A marker the test swaps for the invoice's own name, creating an earlier file under that
        // name first.
        const QVariant own = QStringLiteral("own");
        QTest::newRow("capit_soc empty") << Form::FPR12 << sql("update azienda set capit_soc=''")
                                         << QVariant(QStringLiteral("")) << true;
        QTest::newRow("capit_soc not a number, earlier file kept")
            << Form::FPR12 << sql("update azienda set capit_soc='diecimila'") << own << true;
        QTest::newRow("bad amount in a line")
            << Form::FPR12
            << sql("update dettaglio set prezzo_tot='12,3x' where id_invio=? and prog=2")
            << QVariant(QStringLiteral("vecchio.xml")) << true;
        QTest::newRow("NULL line quantity, earlier file kept")
            << Form::FPA12 << sql("update dettaglio set quantita=NULL where id_invio=? and prog=1")
            << own << true;
        QTest::newRow("NULL taxable amount")
            << Form::FPA12 << sql("update testata set imponibile=NULL where id_invio=?")
            << QVariant(QStringLiteral("vecchio.xml")) << true;
        QTest::newRow("NULL instalment count")
            << Form::FPR12 << sql("update testata set n_rate=NULL where id_invio=?") << QVariant()
            << true;
        // Points the company at a subfolder that does not exist, so the failure is a file error,
        // not a conversion error.
        QTest::newRow("missing output folder")
            << Form::FPR12 << Change([](int, const QString& path) {
                   testdb::exec(kDb, "update azienda set path=?", {path + "manca/"});
               })
            << QVariant(QStringLiteral("vecchio.xml")) << false;
        QTest::newRow("file name taken by a folder")
            << Form::FPA12 << Change([](int id, const QString& path) {
                   // Occupies the exact file name with a folder; contents() records it with empty
                   // bytes, and it must still be there afterwards.
                   QVERIFY(QDir().mkdir(path + nameOf(Form::FPA12, id)));
               })
            << QVariant(QStringLiteral("")) << false;
    }
    void aFailureLeavesNoFileAndTheNameAsBefore() {
        QFETCH(Form, form);
        QFETCH(Change, change);
        QFETCH(QVariant, previous);
        QFETCH(bool, conversion);
        const int id = newInvoice();
        const QString name = nameOf(form, id);
        // Compared with == because QFETCH gives a copy that this branch overwrites with the real
        // name.
        if (previous == QVariant(QStringLiteral("own"))) {
            previous = name;
            put(folderPath() + name, "the earlier, complete file");
        }
        // A null previous is bound as NULL; an empty string is stored as an empty string.
        testdb::exec(kDb, "update testata set nome_file=? where id_invio=?", {previous, id});
        // The change runs before select so the refresh picks it up, and before the snapshot so a
        // folder it creates belongs to "before".
        change(id, folderPath());
        select(id);
        const QMap<QString, QByteArray> before = contents(folderPath());

        QString message;
        bool converting = false;
        try {
            write(*diz, form);
        } catch (const AppError& error) {
            message = error.message();
            // True only when the thrown object is a ConversionError; any other AppError counts as
            // a file error.
            converting = dynamic_cast<const ConversionError*>(&error) != nullptr;
        }
        // An empty message means nothing was thrown.
        QVERIFY2(!message.isEmpty(), "the write did not stop");
        QCOMPARE(converting, conversion);
        // The whole map is compared, so any file that was added, removed or changed fails the
        // test.
        QCOMPARE(contents(folderPath()), before);
        for (const QVariant& name : {storedName(id), diz->Testata.value("nome_file")}) {
            // A NULL name must stay NULL and an empty one must stay empty; their toString() values
            // alone would not tell them apart.
            QCOMPARE(name.isNull(), previous.isNull());
            QCOMPARE(name.toString(), previous.toString());
        }
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
        QCOMPARE(diz->Testata.value("id_invio").toInt(), id);
    }

    // A write that fails part way (a full disk, a quota, an I/O error) leaves no file
    // under the invoice's name, the earlier complete file in place, the stored name
    // as it was, and says so. A file size limit makes the failure on any machine;
    // a tiny tmpfs makes a real full disk where the test may mount one.
    void aFailingWriteKeepsTheEarlierFile_data() {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("file size limit") << false;
        QTest::newRow("full disk") << true;
    }
    void aFailingWriteKeepsTheEarlierFile() {
        QFETCH(bool, fullDisk);
        QString path = folderPath();
        // Created even for the size-limit row, where it goes unused.
        QTemporaryDir small(QDir::tempPath() + QStringLiteral("/fd-XXXXXX"));
        if (fullDisk) {
            // Mounting needs privileges, so a failed mount skips the row instead of failing it;
            // the 16 KB size is what the extra lines below outgrow.
            if (::mount("tmpfs", QFile::encodeName(small.path()).constData(), "tmpfs", 0,
                        "size=16k") != 0)
                QSKIP(qPrintable(QStringLiteral("full-disk test skipped: mounting a 16 KB tmpfs "
                                                "at %1 needs root (%2)")
                                     .arg(small.path(), QString::fromLocal8Bit(std::strerror(errno)))));
            path = small.path() + QLatin1Char('/');
            // Only the company's path is redirected; the default folder stays empty for this row.
            testdb::exec(kDb, "update azienda set path=?", {path});
        }
        const int id = newInvoice();
        const QString name = nameOf(Form::FPR12, id);
        // Enough lines that the file outgrows the room left.
        for (int prog = 3; prog < 400; ++prog)
            testdb::exec(kDb,
                         "insert into dettaglio (id_invio, prog, descrizione, quantita, um, "
                         "prezzo_unit, prezzo_tot, aliquota) values (?, ?, 'Riga di prova per "
                         "riempire il disco', '1,00', 'PZ', '1,000', '1,000', '22')",
                         {id, prog});
        // 4000 bytes fit within the 16 KB limit, so this earlier file is written completely before
        // any limit applies.
        const QByteArray earlier(4000, 'x');
        put(path + name, earlier);
        testdb::exec(kDb, "update testata set nome_file=? where id_invio=?", {name, id});
        select(id);
        const QMap<QString, QByteArray> before = contents(path);

        rlimit previous{};
        if (!fullDisk) {
            ::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &previous);
            // The soft limit drops to 16 KiB and the hard limit is kept, so the old soft limit can
            // be restored afterwards.
            const rlimit limit{16 * 1024, previous.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        QString message;
        try {
            write(*diz, Form::FPR12);
        } catch (const FileError& error) {
            message = error.message();
        }
        // The snapshot is taken before unmounting, because after umount the path shows the empty
        // directory underneath.
        const QMap<QString, QByteArray> after = contents(path);
        if (fullDisk)
            ::umount(QFile::encodeName(small.path()).constData());
        else
            setrlimit(RLIMIT_FSIZE, &previous);

        // The message must begin with the full path of the file that failed.
        QVERIFY2(message.startsWith(QStringLiteral("Impossibile scrivere il file %1").arg(path + name)),
                 qPrintable(message));
        // The 4000-byte earlier file is unchanged and nothing else was added.
        QCOMPARE(after, before);
        QCOMPARE(storedName(id).toString(), name);
        QCOMPARE(diz->Testata.text("nome_file"), name);
    }

    // Ids past the progressive's range give an earlier invoice's name again.
    void theNameOfAnotherInvoiceIsRefused_data() {
        QTest::addColumn<Form>("form");
        QTest::addColumn<int>("laterId");
        // Each later id is the range bound plus 2, so by the comment above it lands on the name
        // already written for invoice 2.
        QTest::newRow("FPR12 past 19998") << Form::FPR12 << 19998 + 2;
        QTest::newRow("FPA12 past 9999") << Form::FPA12 << 9999 + 2;
    }
    void theNameOfAnotherInvoiceIsRefused() {
        QFETCH(Form, form);
        QFETCH(int, laterId);
        // The database is fresh, so id 2 is inserted here as the earliest row.
        const int earlier = newInvoice(2);
        const QString name = nameOf(form, earlier);
        select(earlier);
        // The first write has to succeed; its file and name are what the later write must not
        // take.
        write(*diz, form);
        const QByteArray earlierFile = read(folderPath() + name);
        const int later = newInvoice(laterId);
        select(later);

        try {
            write(*diz, form);
            QFAIL("the later invoice took the earlier one's file name");
        } catch (const AppError& error) {
            // It names the file and the invoice that holds it.
            QString rest = error.message();
            QVERIFY2(rest.contains(name), qPrintable(rest));
            // Removing the file name keeps its digits out of the search, so a standalone 2 can
            // only be the earlier invoice's id.
            rest.remove(name);
            QVERIFY2(rest.contains(QRegularExpression(QStringLiteral("\\b2\\b"))),
                     qPrintable(rest));
        }
        // The folder still holds only the earlier file, with its original bytes.
        QCOMPARE(contents(folderPath()), (QMap<QString, QByteArray>{{name, earlierFile}}));
        // Passes for NULL or empty, since toString() gives an empty string for either.
        QCOMPARE(storedName(later).toString(), QString());
        QCOMPARE(storedName(earlier).toString(), name);
        QCOMPARE(diz->Testata.state(), Dataset::State::Browse);
    }

    // An invoice imported without PEC, recipient code, provinces or delivery data
    // (NULL, not empty) still gives a valid file; so do reference groups stored out
    // of the schema's order.
    void nullTextsWriteAValidFile() {
        const int id = newInvoice();
        testdb::exec(
            kDb,
            "update testata set cod_dest=NULL, pec=NULL, prov=NULL, dest_soc=NULL, "
            "dest_indir=NULL, dest_comune=NULL, sc_tipo=NULL, sc_perc=NULL, esig_iva=NULL, "
            "esig_iva2=NULL, esig_iva3=NULL, esig_iva4=NULL, natura=NULL, natura2=NULL, "
            "natura3=NULL, natura4=NULL, imponibile3=NULL, imponibile4=NULL, scad1=NULL "
            "where id_invio=?",
            {id});
        testdb::exec(
            kDb,
            "update dettaglio set codice_tipo=NULL, codice_val=NULL, um=NULL, sc_tipo=NULL, "
            "sc_perc=NULL, sc_importo=NULL, ritenuta=NULL, natura=NULL, rif_amm=NULL, "
            "categoria=NULL, lotto=NULL, origine=NULL where id_invio=?",
            {id});
        // The second call reuses the DatiOrdineAcquisto group row and adds only a second document.
        addReference(id, "DatiOrdineAcquisto", "ORD 1");
        addReference(id, "DatiOrdineAcquisto", "ORD 2");
        // No where clause: this also clears the numero, cod_comm, cup and cig of the CTR 8
        // reference.
        testdb::exec(kDb,
                     "update dati_acquisto set numero=NULL, cod_comm=NULL, cup=NULL, cig=NULL");
        // A reference to the whole document has no line number; an imported line
        // discount whose gross price was unknown has no amount.
        testdb::exec(kDb, "update dati_acquisto set n_linea=0 where id_documento='ORD 2'");
        // A percentage with no sc_importo.
        testdb::exec(kDb,
                     "update dettaglio set sc_tipo='SC', sc_perc='10,00' where id_invio=? and prog=2",
                     {id});
        select(id);

        WriteInvoiceXmlFPR12(*diz, QStringLiteral("B"));

        const QString name = nameOf(Form::FPR12, id);
        QCOMPARE(storedName(id).toString(), name);
        const QByteArray bytes = read(folderPath() + name);
        // A NULL recipient code is expected as seven zeros.
        QVERIFY(bytes.contains("<CodiceDestinatario>0000000</CodiceDestinatario>\r\n"));
        QVERIFY(bytes.contains("<Causale>Consegna Sede:   </Causale>\r\n"));
        // A NULL PEC and a NULL due date leave their elements out entirely rather than writing
        // them empty.
        QVERIFY(!bytes.contains("<PECDestinatario>"));
        QVERIFY(!bytes.contains("<DataScadenzaPagamento>"));
        QCOMPARE(bytes.count("<DatiOrdineAcquisto>"), 2);
        // Two because CTR 8 and ORD 1 have n_linea 1, while ORD 2, set to 0, gets no line
        // reference.
        QCOMPARE(bytes.count("<RiferimentoNumeroLinea>"), 2);
        // The percentage uses a decimal point and the discount block closes right after it, with
        // no amount.
        QVERIFY(bytes.contains("<Percentuale>10.00</Percentuale>\r\n</ScontoMaggiorazione>\r\n"));
        // The contract row was stored first, yet the orders must come before it in the file.
        QVERIFY(bytes.indexOf("<DatiOrdineAcquisto>") < bytes.indexOf("<DatiContratto>"));
        VERIFY_SCHEMA_VALID(schema::validateFile(folderPath() + name));
    }

    // The workbench buttons write with the register code of the window's title and
    // show what stops them.
    void theButtonsWriteAndShowTheError_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("registerCode");
        QTest::addColumn<QString>("progressive"); // "%1" stands for the id in four digits
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("Creazione File XML, main register") << "BitBtn4" << "A" << "0%1" << false;
        QTest::newRow("XML P.A., other register") << "BitBtn20" << "" << "A%1" << false;
        QTest::newRow("XML P.A., missing folder") << "BitBtn20" << "B" << "A%1" << true;
    }
    void theButtonsWriteAndShowTheError() {
        QFETCH(QString, button);
        QFETCH(QString, registerCode);
        QFETCH(QString, progressive);
        QFETCH(bool, folderMissing);
        // Records the questions and errors the window shows, answering each question from its
        // answers list.
        RecordingDialogs boxes;
        TElenco_Fatt window(*diz);
        window.setRegisterCode(registerCode);
        const int id = newInvoice();
        if (folderMissing)
            testdb::exec(kDb, "update azienda set path=?", {folderPath() + "manca/"});
        select(id);
        // "0%1" with id 1 gives "0" + "0001", so the file is "IT01234567890_00001.xml"; "A%1"
        // gives "A0001".
        const QString name = QStringLiteral("IT%1_%2.xml")
                                 .arg(kVatNumber, progressive.arg(id, 4, 10, QLatin1Char('0')));
        // The invoice is a public administration's: as a private one its six-character
        // recipient code is refused, and the file is written only when the user insists.
        boxes.answers = {true};

        window.findChild<QPushButton*>(button)->click();

        // Only the FPR12 button is expected to ask, and its first question must contain that code.
        if (button == QLatin1String("BitBtn4"))
            QVERIFY2(boxes.questions.value(0).contains("(SDI: 00427)"),
                     qPrintable(boxes.questions.join('\n')));
        else
            QCOMPARE(boxes.questions, QStringList());
        // One error box only when the folder is missing; otherwise no error box appears.
        QCOMPARE(boxes.errors.size(), folderMissing ? 1 : 0);
        QCOMPARE(storedName(id).toString(), folderMissing ? QString() : name);
        // Whether the file exists follows from the missing folder alone, even though the user said
        // yes.
        QCOMPARE(QFileInfo::exists(folderPath() + name), !folderMissing);
        if (!folderMissing)
            QVERIFY(read(folderPath() + name)
                        .contains(button == QLatin1String("BitBtn4")
                                      ? "<FormatoTrasmissione>FPR12</FormatoTrasmissione>"
                                      : "<FormatoTrasmissione>FPA12</FormatoTrasmissione>"));
    }
};

QTEST_MAIN(TestInvoiceWriter)
#include "test_invoicewriter.moc"
