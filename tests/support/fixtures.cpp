/*
 * Fills the test databases with fixed rows. storeCompany and storeSendableInvoice insert rows
 * through testdb::exec with positional binds: the company row, and one invoice header with its
 * single detail line. accountingDocument and accountingLine only build column maps for a caller to
 * store. Amounts go into the invoicing tables as text with a comma decimal.
 */
#include "support/fixtures.h"

#include "support/testdb.h"

void fixtures::storeCompany(const QString& database, const QString& path) {
    // The folder path is the only bound value; every other company column is a fixed literal.
    testdb::exec(database,
                 "insert into azienda (rag_soc, p_iva, cod_fis, reg_fisc, indirizzo, cap, comune, "
                 "prov, nazione, uff_rea, num_rea, capit_soc, soc_uni, stato_liq, mail, telefono, "
                 "path, iban) values ('Alfa S.r.l.', '01234567890', '01234567890', 'RF01', "
                 "'Via Roma 1', '27100', 'Pavia', 'PV', 'IT', 'PV', '123456', '10000', 'SM', 'LN', "
                 "'info@alfa.it', '0382123456', ?, 'IT60X0542811101000000123456')",
                 {path});
}

void fixtures::storeSendableInvoice(const QString& database, int id, const QVariant& fileName,
                                    const QVariant& sent, const QString& recipient) {
    // The five binds fill the placeholders in order: id_invio, nome_file, inviata, cod_dest, then
    // the id again as text for num_doc, so invoice 7 gets document number "7". A null QVariant for
    // fileName or sent is bound as NULL.
    testdb::exec(
        database,
        "insert into testata (id_invio, nome_file, inviata, rag_soc, indirizzo, comune, "
        "cap, prov, nazione, p_iva, cod_fis, cod_dest, pec, data_doc, num_doc, tot_doc, "
        "tipo_doc, tipo_pag, mod_pag, n_rate, scad1, spese, arrot, spese2, arrot2, "
        "spese3, arrot3, imponibile, imposta, aliquota, esig_iva, dest_soc, dest_indir, "
        "dest_comune) values (?, ?, ?, 'Gamma S.r.l.', 'Corso Cavour 10', 'Milano', "
        "'20121', 'MI', 'IT', '09876543210', '09876543210', ?, '', '15/03/2024', ?, '122,00', "
        "'TD01', 'TP02', 'MP05', 0, '', '0,00', '0,00', '0,00', '0,00', '0,00', '0,00', "
        "'100,00', '22,00', '22', 'I', '', '', '')",
        {id, fileName, sent, recipient, QString::number(id)});
    // The detail line joins its header through the same id_invio, and its 100,000 at 22 matches
    // the header's 100,00 taxable, 22,00 VAT and 122,00 total.
    testdb::exec(database,
                 "insert into dettaglio (id_invio, prog, descrizione, quantita, um, prezzo_unit, "
                 "prezzo_tot, aliquota, natura) values (?, 1, 'Consulenza', '1,00', 'PZ', "
                 "'100,000', '100,000', '22', '')",
                 {id});
}

QVariantMap fixtures::accountingDocument(int number, double taxable, double vat) {
    QVariantMap values;
    // All five VAT buckets start at zero in all four columns, twenty keys from imponibile1 to
    // aliquota5, so no bucket column is left out of the map.
    for (int i = 1; i <= 5; ++i)
        for (const char* name : {"imponibile", "iva", "val_sconto", "aliquota"})
            values.insert(name + QString::number(i), 0);
    const QVariantMap document{{"anno", 2025},
                               {"reg_doc", "FV"},
                               {"num_doc", number},
                               {"data", "2025-03-10"},
                               {"rag_soc", "Rossi S.r.l."},
                               {"indirizzo", "Via Verdi 3"},
                               {"cap", "20100"},
                               {"citta", "Milano"},
                               {"prov", "MI"},
                               {"partiva", "09876543210"},
                               {"cod_fis", "09876543210"},
                               {"cod_destinatario", "ABC1234"},
                               {"dest_soc", "Rossi magazzino"},
                               {"dest_indirizzo", "Via Bianchi 9"},
                               {"dest_cap", "20100"},
                               {"dest_citta", "Milano"},
                               {"imponibile1", taxable},
                               {"iva1", vat},
                               {"aliquota1", 22},
                               {"spese_tr", 0},
                               {"spese_inc", 0},
                               {"aliq_spese", 22},
                               {"bolli", 0},
                               {"abbuono", 0}};
    // QVariantMap::insert replaces an existing key, so the document values override the zeros.
    // With taxable 100 and vat 22, imponibile1 becomes 100, iva1 22 and aliquota1 22, while
    // buckets 2 to 5 stay 0.
    for (auto it = document.begin(); it != document.end(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

QVariantMap fixtures::accountingLine(int protocol) {
    // One line of quantity 2 at a gross price of 10 with all three discounts zero, tied to its
    // document by prot_testa.
    return {{"prot_testa", protocol}, {"descrizione", "Articolo"}, {"cod_art", "A1"}, {"colli", 1},
            {"quantita", 2},          {"pr_lordo", 10},            {"sc_1", 0},       {"sc_2", 0},
            {"sc_3", 0},              {"um", "PZ"},                {"aliquota", 22}};
}
