// The schema scripts upgrade a database in place and keep its rows.
#include "support/testdb.h"

#include <QtTest>

namespace {
// Builds an invoicing database, turns its nature columns back to two characters and drops one
// index, then runs the schema scripts on it twice. It checks the widened columns, the rebuilt
// index and the rows that were already there. The helper width reads a column's declared character
// length from information_schema for this one database. The database is kept between steps and
// dropped only when the test case ends.
const QString kDb = QStringLiteral("t_schema");

// Reads character_maximum_length for a column of kDb; a column without a character length gives
// null, which toInt turns into 0.
int width(const char* table, const char* column) {
    return testdb::scalar(kDb,
                          "select character_maximum_length from information_schema.columns "
                          "where table_schema=? and table_name=? and column_name=?",
                          {kDb, QString::fromLatin1(table), QString::fromLatin1(column)})
        .toInt();
}
} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { testdb::dropDatabase(kDb); }

    // A database made when natures had two characters gets the wider purchase
    // columns (a received "N2.1" then fits whole) and the index the import asks.
    void natureColumnsWidenInPlace() {
        testdb::createInvoicingDatabase(kDb);
        // Narrowing the columns and dropping the index gives the scripts the older layout they
        // have to upgrade.
        testdb::exec(kDb, "alter table test_car modify natura varchar(2) null default '', "
                          "modify natura2 varchar(2) null default ''");
        testdb::exec(kDb, "alter table dett_car modify natura varchar(2) null default ''");
        testdb::exec(kDb, "drop index by_number on testata");
        testdb::exec(
            kDb,
            "insert into test_car (prot, rag_soc, natura, natura2) values (5, 'Beta', 'N4', 'N6')");
        testdb::exec(kDb, "insert into dett_car (prot_car, prog, descrizione, natura) values (5, "
                          "1, 'Riga', 'N3')");
        // Proves the narrowing took effect, so the widths of 4 below can only come from the
        // scripts.
        QCOMPARE(width("test_car", "natura"), 2);

        testdb::applyInvoicingSchema(kDb);
        // The checks below see the database after the second run, so a rerun that altered widths,
        // the index or rows would show up there.
        testdb::applyInvoicingSchema(kDb); // and again, changing nothing

        QCOMPARE(width("test_car", "natura"), 4);
        QCOMPARE(width("test_car", "natura2"), 4);
        QCOMPARE(width("dett_car", "natura"), 4);
        // group_concat ordered by seq_in_index lists the index's columns in key order, so the same
        // columns in a different order fail the comparison.
        QCOMPARE(testdb::scalar(kDb,
                                "select group_concat(column_name order by seq_in_index) from "
                                "information_schema.statistics where table_schema=? and "
                                "table_name='testata' and index_name='by_number'",
                                {kDb})
                     .toString(),
                 QStringLiteral("num_doc,tipo_doc"));
        // All four fields are joined into one string: 5, Beta, N4 and N6 give "5BetaN4N6", so a
        // change to any one of them breaks the match.
        QCOMPARE(testdb::scalar(kDb, "select concat(prot, rag_soc, natura, natura2) from test_car")
                     .toString(),
                 QStringLiteral("5BetaN4N6"));
        QCOMPARE(
            testdb::scalar(kDb, "select concat(prot_car, prog, descrizione, natura) from dett_car")
                .toString(),
            QStringLiteral("51RigaN3"));
        // "N2.1" is four characters long, exactly the new width.
        testdb::exec(kDb, "update dett_car set natura='N2.1'");
        QCOMPARE(testdb::scalar(kDb, "select natura from dett_car").toString(),
                 QStringLiteral("N2.1"));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
