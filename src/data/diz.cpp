/*
 * Builds the data module TDiz. The constructor gives each dataset its fields, table, ordering,
 * refresh settings and master-detail links, and routes the new-record and calculated-field hooks
 * to member functions. login opens xml_conn and its ten tables in a fixed order, or restores a
 * lost link in place when the same server and database are asked for again. closeTables closes the
 * same tables with details before their masters. The calculated fields of the invoice header and
 * line datasets are computed by the accountingfields functions.
 */
#include "data/diz.h"

#include "data/accountingfields.h"
#include "data/protocol.h"
#include "platform/core/errors.h"
#include "platform/core/servererror.h"

#include <QSqlError>

namespace {
// Each connection configured here gets the same loopback server, user, credentials, port and
// timeout; only the database name differs. login later replaces the server and database of
// xml_conn.
void configure(Connection& connection, const QString& database) {
    connection.setServer(QStringLiteral("127.0.0.1"));
    connection.setDatabase(database);
    connection.setUser(QStringLiteral("root"));
    connection.setPassword(QStringLiteral("quillrok_29"));
    connection.setPort(3306);
    connection.setConnectTimeout(15);
}
} // namespace

TDiz::TDiz(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("TDiz"));
    // Members, but also children, so that each is found by its name.
    for (QObject* member : std::initializer_list<QObject*>{
             &xml_conn, &AziendaT, &Testata, &Detta, &Clienti, &Fornitori, &Testa_Car, &Detta_Car, &Articoli,
             &ContrattoT, &ContrattoD, &Query, &AziendaS, &TestataS, &DettaS, &ClientiS, &FornitoriS, &Testa_CarS,
             &Detta_CarS, &ArticoliS, &ContrattoS, &ContrattoDS, &QueryS, &Dati, &Test_Fatt, &BolleT, &Dett_Fatt,
             &Test_FattS, &BolleS, &Dett_FattS})
        member->setParent(this);
    // Dati keeps these settings, since login only ever changes xml_conn.
    configure(xml_conn, QStringLiteral("xml_quova"));
    configure(Dati, QStringLiteral("quova24"));

    // The fields the program relies on, in their declared order; text with its length.
    AziendaT.declareFields(QStringLiteral(
        "codice rag_soc:60 p_iva:11 cod_fis:16 reg_fisc:4 indirizzo:60 cap:5 comune:50 prov:4 nazione:10 "
        "uff_rea:4 num_rea:8 capit_soc:10 soc_uni:2 stato_liq:2 mail:60 telefono:12 path:40 iban:27"));
    Testata.declareFields(QStringLiteral(
        "id_invio rag_soc:60 indirizzo:60 comune:50 cap:5 prov:4 nazione:10 p_iva:11 cod_fis:16 cod_dest:7 "
        "pec:60 data_doc:10 num_doc:10 tot_doc:12 tipo_doc:4 tipo_pag:4 mod_pag:4 n_rate scad1:10 scad2:10 "
        "scad3:10 scad4:10 spese:12 arrot:12 imponibile:12 imposta:12 aliquota:6 imponibile2:12 imposta2:12 "
        "aliquota2:6 esig_iva:1 esig_iva2:1 nome_file:25 sc_tipo:2 sc_perc:4 sc_importo:12 spese2:12 arrot2:12 "
        "natura:4 natura2:4 normativa:100 normativa2:100 tot_omaggio:12 tot_omaggio2:12 trasporto:25 inviata "
        "dest_soc:60 dest_comune:50 dest_indir:60 dest_cap:5 porto:15 aspetto:30 colli:10 causale:15 "
        "imponibile3:12 imposta3:12 aliquota3:6 esig_iva3:1 spese3:12 arrot3:12 natura3:4 normativa3:100 "
        "tot_omaggio3:12 reg_doc:3 imponibile4:12 imposta4:12 aliquota4:6 esig_iva4:1 natura4:4"));
    Detta.declareFields(QStringLiteral(
        "id_invio prog codice_tipo:35 codice_val:35 descrizione:100 quantita:12 um:10 prezzo_unit:12 sc_tipo:2 "
        "sc_perc:6 sc_importo:12 prezzo_tot:12 aliquota:6 tipo_cessione:2 ritenuta:2 natura:4 rif_amm:20 "
        "categoria:3 lotto:20 origine:20"));
    Clienti.declareFields(QStringLiteral(
        "id rag_soc:60 indirizzo:60 comune:50 cap:5 prov:4 nazione:10 p_iva:11 cod_fis:16 cod_dest:7 pec:60 "
        "dest_soc:60 dest_comune:50 dest_indir:60 dest_cap:5"));
    Fornitori.declareFields(QStringLiteral(
        "id rag_soc:60 indirizzo:60 comune:50 cap:5 prov:4 nazione:20 p_iva:11 cod_fis:16 cod_destinatario:7 "
        "pec:60"));
    Testa_Car.declareFields(QStringLiteral(
        "prot rag_soc:60 indirizzo:60 comune:50 cap:5 prov:4 nazione:20 p_iva:11 cod_fis:16 cod_destinatario:7 "
        "pec:60 data_doc:10 num_doc:10 tot_doc:12 tipo_doc:4 tipo_pag:4 mod_pag:4 n_rate scad1:10 scad2:10 "
        "scad3:10 scad4:10 spese:12 arrot:12 imponibile:12 imposta:12 aliquota:6 imponibile2:12 imposta2:12 "
        "aliquota2:6 esig_iva:1 esig_iva2:1 nome_file:40 sc_tipo:2 sc_perc:4 sc_importo:12 natura:2 natura2:2 "
        "spese2:12 arrot2:12 normativa:100 normativa2:100 imp_scad1:12 imp_scad2:12 imp_scad3:12 imp_scad4:12"));
    Detta_Car.declareFields(QStringLiteral(
        "prot_car prog codice_tipo:35 codice_val:35 descrizione:100 quantita:12 um:10 prezzo_unit:12 sc_tipo:2 "
        "sc_perc:4 sc_importo:12 prezzo_tot:12 aliquota:6 tipo_cessione:2 ritenuta:2 natura:2 rif_amm:20"));
    Articoli.declareFields(QStringLiteral(
        "id descrizione:100 codice_tipo:35 codice_val:35 esistenza:12 um:10 prezzo_unit:12 sc_tipo:2 sc_perc:4 "
        "sc_importo:12 prezzo_tot:12 costo_unit:12 sc_costo_tipo:2 sc_costo_perc:4 sc_costo_importo:12 "
        "costo_tot:12 aliquota:6"));
    ContrattoT.declareFields(QStringLiteral("id_invio tipo:20"));
    ContrattoD.declareFields(QStringLiteral(
        "id_invio tipo:20 n_linea id_documento:20 data:10 numero:20 cod_comm:100 cup:15 cig:15"));

    AziendaT.setTableName(QStringLiteral("azienda"));
    Testata.setTableName(QStringLiteral("testata"));
    Testata.setOrderBy(QStringLiteral("id_invio"));
    // Testata gets an auto-refresh setting of 10 and is watched through the change counter named
    // testata; Testa_Car and Detta_Car below use 5 and their own counters.
    Testata.setAutoRefresh(10);
    Testata.setChangeCounter(QStringLiteral("testata"));
    // prot is not stored: TestataCalcFields fills it for each row, with a length of 20, while the
    // numeric computed fields of Test_Fatt and Dett_Fatt are given 0.
    Testata.addComputedField(QStringLiteral("prot"), 20);
    // New Testata rows get the defaults of TestataNewRecord, and every computed row passes through
    // TestataCalcFields.
    Testata.onNewRecord = [this](Dataset& d) { TestataNewRecord(d); };
    Testata.onCalcFields = [this](Record& r) { TestataCalcFields(r); };
    Detta.setTableName(QStringLiteral("dettaglio"));
    // Detta follows the current row of TestataS on id_invio. In each setMaster call the first list
    // names the master fields and the second the detail fields, as Detta_Car shows by joining the
    // master's prot to its own prot_car.
    Detta.setMaster(&TestataS, {QStringLiteral("id_invio")}, {QStringLiteral("id_invio")});
    Clienti.setTableName(QStringLiteral("clienti"));
    Clienti.setOrderBy(QStringLiteral("rag_soc"));
    Fornitori.setTableName(QStringLiteral("fornitori"));
    Fornitori.setOrderBy(QStringLiteral("rag_soc"));
    Testa_Car.setTableName(QStringLiteral("test_car"));
    Testa_Car.setAutoRefresh(5);
    Testa_Car.setChangeCounter(QStringLiteral("test_car"));
    Detta_Car.setTableName(QStringLiteral("dett_car"));
    Detta_Car.setMaster(&Testa_CarS, {QStringLiteral("prot")}, {QStringLiteral("prot_car")});
    Detta_Car.setAutoRefresh(5);
    Detta_Car.setChangeCounter(QStringLiteral("dett_car"));
    Articoli.setTableName(QStringLiteral("magazzino"));
    Articoli.setOrderBy(QStringLiteral("codice_val"));
    ContrattoT.setTableName(QStringLiteral("test_dati"));
    ContrattoT.setMaster(&TestataS, {QStringLiteral("id_invio")}, {QStringLiteral("id_invio")});
    ContrattoD.setTableName(QStringLiteral("dati_acquisto"));
    // ContrattoD is keyed by two fields, so its rows follow both the id_invio and the tipo of the
    // current ContrattoS row.
    ContrattoD.setMaster(&ContrattoS, {QStringLiteral("id_invio"), QStringLiteral("tipo")},
                         {QStringLiteral("id_invio"), QStringLiteral("tipo")});

    // Test_Fatt and BolleT also use a table named testata, with Test_Fatt declaring its own field
    // layout. None of Test_Fatt, BolleT and Dett_Fatt is in the table lists, so login and
    // closeTables neither open nor close them.
    Test_Fatt.setTableName(QStringLiteral("testata"));
    Test_Fatt.declareFields(QStringLiteral(
        "protocollo anno cl_fo:1 reg_doc:3 tipo_doc:20 num_doc data movimento codice_soc rag_soc:60 "
        "indirizzo:50 cap:5 citta:40 dest_soc:60 dest_indirizzo:60 dest_cap:5 dest_citta:40 partiva:11 "
        "cod_fis:16 cod_pag desc_pag:30 cod_sped spedizione:30 cod_cons consegna:30 esente esenzione1:90 "
        "esenzione2:90 colli:5 aspetto:30 causale:15 data_tr sc_cassa imponibile1 val_sconto1 imponibile2 "
        "val_sconto2 imponibile3 val_sconto3 iva1 iva2 iva3 abbuono spese_inc spese_tr bolli aliq_spese "
        "imponibile4 iva4 val_sconto4 val_provv note1:70 note2:70 rif_doc:15 ora_trasp:5 pagato cod_age "
        "in_contab prot_contab prot_f_diff rettifica:1 selezione rate ora:5 utente:12 acconto imponibile5 iva5 "
        "val_sconto5 aliquota5 aliquota1 aliquota2 aliquota3 aliquota4 prov:4 cod_destinatario:7 pec:60"));
    // Six computed header totals, filled by Test_FattCalcFields from the imponibile, iva and
    // val_sconto columns 1 to 5 and the expense columns.
    for (const char* name : {"Imp_Merce", "Iva_Merce", "sconto", "Imp_Totale", "Iva_Totale", "totale"})
        Test_Fatt.addComputedField(QString::fromLatin1(name), 0);
    Test_Fatt.onCalcFields = [this](Record& r) { Test_FattCalcFields(r); };
    BolleT.setTableName(QStringLiteral("testata"));
    Dett_Fatt.setTableName(QStringLiteral("dettag"));
    Dett_Fatt.declareFields(QStringLiteral(
        "prot_testa protocollo codice_art descrizione:60 colli quantita pr_lordo sc_1 sc_2 sc_3 um:2 aliquota "
        "data_doc omaggio cod_art:20 provvigione costo testo iva2 qt_fatt cod_fo categoria:3 origine:20 "
        "lotto:20 scadenza qt_testo:10 pr_testo:10 art_omaggio:1"));
    // Four computed line values, filled by Dett_FattCalcFields from the quantity, price, discount
    // and rate columns.
    for (const char* name : {"Netto", "Imp_Netto", "pr_ivato", "imp_ivato"})
        Dett_Fatt.addComputedField(QString::fromLatin1(name), 0);
    Dett_Fatt.onCalcFields = [this](Record& r) { Dett_FattCalcFields(r); };
    // A Dett_Fatt line belongs to the BolleS header whose protocollo equals its prot_testa.
    Dett_Fatt.setMaster(&BolleS, {QStringLiteral("protocollo")}, {QStringLiteral("prot_testa")});
}

// Each master comes before its details: Testata before Detta, Testa_Car before Detta_Car and
// ContrattoT before ContrattoD.
QList<Dataset*> TDiz::tablesInOpeningOrder() {
    return {&AziendaT, &Testata, &Detta, &Clienti, &Fornitori, &Testa_Car, &Detta_Car, &Articoli, &ContrattoT,
            &ContrattoD};
}

// The closing order puts details before their masters: Detta before Testata and ContrattoD before
// ContrattoT.
QList<Dataset*> TDiz::tablesInClosingOrder() {
    return {&AziendaT, &Detta, &Testata, &Clienti, &Fornitori, &Testa_Car, &Detta_Car, &Articoli, &ContrattoD,
            &ContrattoT};
}

void TDiz::login(const QString& server, const QString& database) {
    // The same server and database again (a press after a server restart): the
    // link is opened again in place, so that the rows shown and an edit in
    // progress stay; the tables not being edited are read again.
    bool anyOpen = false;
    // anyOpen only tells whether some table is active. With none open, the full connect path runs
    // even for the same server and database.
    for (Dataset* table : tablesInOpeningOrder())
        anyOpen = anyOpen || table->isActive();
    if (anyOpen && xml_conn.server() == server && xml_conn.database() == database) {
        // A link that cannot be restored throws DatabaseError, with the server's error described
        // for that server and database, before any table is touched.
        if (!xml_conn.restoreIfLost())
            throw DatabaseError(describeServerError(xml_conn.qtDatabase().lastError(), server, database,
                                                    QStringLiteral("l'accesso")));
        // A table in edit mode is neither opened nor refreshed, so its pending changes survive the
        // reconnection.
        for (Dataset* table : tablesInOpeningOrder()) {
            if (!table->isActive())
                table->open();
            else if (!table->isEditing())
                table->refresh();
        }
        return;
    }
    // A different server or database, or no open table, closes every table first, then connects
    // and opens all ten in order.
    closeTables();
    xml_conn.setServer(server);
    xml_conn.setDatabase(database);
    xml_conn.connect();
    for (Dataset* table : tablesInOpeningOrder())
        table->open();
}

void TDiz::closeTables() {
    for (Dataset* table : tablesInClosingOrder())
        table->close();
}

void TDiz::TestataNewRecord(Dataset& d) {
    // These are the defaults of a new invoice header. The amounts are text with a decimal comma,
    // and colli is set to an empty string rather than left null.
    d.setValue(QStringLiteral("tipo_doc"), QStringLiteral("TD01"));
    d.setValue(QStringLiteral("tipo_pag"), QStringLiteral("TP02"));
    d.setValue(QStringLiteral("mod_pag"), QStringLiteral("MP01"));
    d.setValue(QStringLiteral("esig_iva"), QStringLiteral("I"));
    d.setValue(QStringLiteral("esig_iva2"), QStringLiteral("I"));
    d.setValue(QStringLiteral("esig_iva3"), QStringLiteral("I"));
    d.setValue(QStringLiteral("causale"), QStringLiteral("Vendita"));
    d.setValue(QStringLiteral("trasporto"), QStringLiteral("Vettore"));
    d.setValue(QStringLiteral("porto"), QStringLiteral("Franco"));
    d.setValue(QStringLiteral("aspetto"), QStringLiteral("Cartoni, Imballi"));
    d.setValue(QStringLiteral("colli"), QString(QLatin1String("")));
    d.setValue(QStringLiteral("spese"), QStringLiteral("0,00"));
    d.setValue(QStringLiteral("spese2"), QStringLiteral("0,00"));
    d.setValue(QStringLiteral("spese3"), QStringLiteral("0,00"));
    d.setValue(QStringLiteral("arrot"), QStringLiteral("0,00"));
    d.setValue(QStringLiteral("arrot2"), QStringLiteral("0,00"));
    d.setValue(QStringLiteral("arrot3"), QStringLiteral("0,00"));
}

void TDiz::TestataCalcFields(Record& record) {
    // prot is derived by protocolNumber from id_invio and the text of nome_file.
    record.setValue(QStringLiteral("prot"), protocolNumber(record.value(QStringLiteral("id_invio")),
                                                           record.text(QStringLiteral("nome_file"))));
}

void TDiz::Test_FattCalcFields(Record& record) {
    using namespace accountingfields;
    // When an operand that reaches a rounding step is empty, all six totals come back as 0; any
    // other empty operand gives a null total.
    const HeaderTotals totals = computeHeaderTotals(headerInput(record));
    record.setValue(QStringLiteral("Imp_Merce"), toVariant(totals.impMerce));
    record.setValue(QStringLiteral("Iva_Merce"), toVariant(totals.ivaMerce));
    record.setValue(QStringLiteral("sconto"), toVariant(totals.sconto));
    record.setValue(QStringLiteral("Imp_Totale"), toVariant(totals.impTotale));
    record.setValue(QStringLiteral("Iva_Totale"), toVariant(totals.ivaTotale));
    record.setValue(QStringLiteral("totale"), toVariant(totals.totale));
}

void TDiz::Dett_FattCalcFields(Record& record) {
    using namespace accountingfields;
    // Every empty input used here, whether quantity, price, discount or rate, reaches the quantity
    // check or a rounding step, so it gives 0 for all four values rather than nulls.
    const LineValues values = computeLineValues(lineInput(record));
    record.setValue(QStringLiteral("Netto"), toVariant(values.netto));
    record.setValue(QStringLiteral("Imp_Netto"), toVariant(values.impNetto));
    record.setValue(QStringLiteral("pr_ivato"), toVariant(values.prIvato));
    record.setValue(QStringLiteral("imp_ivato"), toVariant(values.impIvato));
}
