#include "support/fixtures.h"

#include "support/testdb.h"

void fixtures::storeCompany(const QString& database, const QString& path) {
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
    testdb::exec(database,
                 "insert into dettaglio (id_invio, prog, descrizione, quantita, um, prezzo_unit, "
                 "prezzo_tot, aliquota, natura) values (?, 1, 'Consulenza', '1,00', 'PZ', "
                 "'100,000', '100,000', '22', '')",
                 {id});
}
