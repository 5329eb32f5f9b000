-- The invoicing database: ten tables, columns in their declared order.
-- Amounts, rates and dates are text with a comma decimal. Text columns default to
-- the empty text, so a field never given on insert reads as empty; a NULL written
-- on purpose (copied from the accounting database) stays NULL.
-- Tables without a key of their own get an invisible row key: it stays out of
-- SELECT * and of inserts, and lets the data layer address a single row.

CREATE TABLE IF NOT EXISTS `azienda` (
  `codice` INT NOT NULL AUTO_INCREMENT,
  `rag_soc` VARCHAR(60) NULL DEFAULT '',
  `p_iva` VARCHAR(11) NULL DEFAULT '',
  `cod_fis` VARCHAR(16) NULL DEFAULT '',
  `reg_fisc` VARCHAR(4) NULL DEFAULT '',
  `indirizzo` VARCHAR(60) NULL DEFAULT '',
  `cap` VARCHAR(5) NULL DEFAULT '',
  `comune` VARCHAR(50) NULL DEFAULT '',
  `prov` VARCHAR(4) NULL DEFAULT '',
  `nazione` VARCHAR(10) NULL DEFAULT '',
  `uff_rea` VARCHAR(4) NULL DEFAULT '',
  `num_rea` VARCHAR(8) NULL DEFAULT '',
  `capit_soc` VARCHAR(10) NULL DEFAULT '',
  `soc_uni` VARCHAR(2) NULL DEFAULT '',
  `stato_liq` VARCHAR(2) NULL DEFAULT '',
  `mail` VARCHAR(60) NULL DEFAULT '',
  `telefono` VARCHAR(12) NULL DEFAULT '',
  `path` VARCHAR(40) NULL DEFAULT '',
  `iban` VARCHAR(27) NULL DEFAULT '',
  PRIMARY KEY (`codice`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `testata` (
  `id_invio` INT NOT NULL AUTO_INCREMENT,
  `rag_soc` VARCHAR(60) NULL DEFAULT '',
  `indirizzo` VARCHAR(60) NULL DEFAULT '',
  `comune` VARCHAR(50) NULL DEFAULT '',
  `cap` VARCHAR(5) NULL DEFAULT '',
  `prov` VARCHAR(4) NULL DEFAULT '',
  `nazione` VARCHAR(10) NULL DEFAULT '',
  `p_iva` VARCHAR(11) NULL DEFAULT '',
  `cod_fis` VARCHAR(16) NULL DEFAULT '',
  `cod_dest` VARCHAR(7) NULL DEFAULT '',
  `pec` VARCHAR(60) NULL DEFAULT '',
  `data_doc` VARCHAR(10) NULL DEFAULT '',
  `num_doc` VARCHAR(10) NULL DEFAULT '',
  `tot_doc` VARCHAR(12) NULL DEFAULT '',
  `tipo_doc` VARCHAR(4) NULL DEFAULT '',
  `tipo_pag` VARCHAR(4) NULL DEFAULT '',
  `mod_pag` VARCHAR(4) NULL DEFAULT '',
  `n_rate` INT NULL DEFAULT 0,
  `scad1` VARCHAR(10) NULL DEFAULT '',
  `scad2` VARCHAR(10) NULL DEFAULT '',
  `scad3` VARCHAR(10) NULL DEFAULT '',
  `scad4` VARCHAR(10) NULL DEFAULT '',
  `spese` VARCHAR(12) NULL DEFAULT '',
  `arrot` VARCHAR(12) NULL DEFAULT '',
  `imponibile` VARCHAR(12) NULL DEFAULT '',
  `imposta` VARCHAR(12) NULL DEFAULT '',
  `aliquota` VARCHAR(6) NULL DEFAULT '',
  `imponibile2` VARCHAR(12) NULL DEFAULT '',
  `imposta2` VARCHAR(12) NULL DEFAULT '',
  `aliquota2` VARCHAR(6) NULL DEFAULT '',
  `esig_iva` VARCHAR(1) NULL DEFAULT '',
  `esig_iva2` VARCHAR(1) NULL DEFAULT '',
  `nome_file` VARCHAR(25) NULL DEFAULT '',
  `sc_tipo` VARCHAR(2) NULL DEFAULT '',
  `sc_perc` VARCHAR(4) NULL DEFAULT '',
  `sc_importo` VARCHAR(12) NULL DEFAULT '',
  `spese2` VARCHAR(12) NULL DEFAULT '',
  `arrot2` VARCHAR(12) NULL DEFAULT '',
  `natura` VARCHAR(4) NULL DEFAULT '',
  `natura2` VARCHAR(4) NULL DEFAULT '',
  `normativa` VARCHAR(100) NULL DEFAULT '',
  `normativa2` VARCHAR(100) NULL DEFAULT '',
  `tot_omaggio` VARCHAR(12) NULL DEFAULT '',
  `tot_omaggio2` VARCHAR(12) NULL DEFAULT '',
  `trasporto` VARCHAR(25) NULL DEFAULT '',
  `inviata` BOOLEAN NULL DEFAULT FALSE,
  `dest_soc` VARCHAR(60) NULL DEFAULT '',
  `dest_comune` VARCHAR(50) NULL DEFAULT '',
  `dest_indir` VARCHAR(60) NULL DEFAULT '',
  `dest_cap` VARCHAR(5) NULL DEFAULT '',
  `porto` VARCHAR(15) NULL DEFAULT '',
  `aspetto` VARCHAR(30) NULL DEFAULT '',
  `colli` VARCHAR(10) NULL DEFAULT '',
  `causale` VARCHAR(15) NULL DEFAULT '',
  `imponibile3` VARCHAR(12) NULL DEFAULT '',
  `imposta3` VARCHAR(12) NULL DEFAULT '',
  `aliquota3` VARCHAR(6) NULL DEFAULT '',
  `esig_iva3` VARCHAR(1) NULL DEFAULT '',
  `spese3` VARCHAR(12) NULL DEFAULT '',
  `arrot3` VARCHAR(12) NULL DEFAULT '',
  `natura3` VARCHAR(4) NULL DEFAULT '',
  `normativa3` VARCHAR(100) NULL DEFAULT '',
  `tot_omaggio3` VARCHAR(12) NULL DEFAULT '',
  `reg_doc` VARCHAR(3) NULL DEFAULT '',
  `imponibile4` VARCHAR(12) NULL DEFAULT '',
  `imposta4` VARCHAR(12) NULL DEFAULT '',
  `aliquota4` VARCHAR(6) NULL DEFAULT '',
  `esig_iva4` VARCHAR(1) NULL DEFAULT '',
  `natura4` VARCHAR(4) NULL DEFAULT '',
  PRIMARY KEY (`id_invio`),
  KEY by_file (nome_file),
  KEY by_sent (inviata),
  KEY by_number (num_doc, tipo_doc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `dettaglio` (
  `id_invio` INT NULL DEFAULT NULL,
  `prog` INT NULL DEFAULT NULL,
  `codice_tipo` VARCHAR(35) NULL DEFAULT '',
  `codice_val` VARCHAR(35) NULL DEFAULT '',
  `descrizione` VARCHAR(100) NULL DEFAULT '',
  `quantita` VARCHAR(12) NULL DEFAULT '',
  `um` VARCHAR(10) NULL DEFAULT '',
  `prezzo_unit` VARCHAR(12) NULL DEFAULT '',
  `sc_tipo` VARCHAR(2) NULL DEFAULT '',
  `sc_perc` VARCHAR(6) NULL DEFAULT '',
  `sc_importo` VARCHAR(12) NULL DEFAULT '',
  `prezzo_tot` VARCHAR(12) NULL DEFAULT '',
  `aliquota` VARCHAR(6) NULL DEFAULT '',
  `tipo_cessione` VARCHAR(2) NULL DEFAULT '',
  `ritenuta` VARCHAR(2) NULL DEFAULT '',
  `natura` VARCHAR(4) NULL DEFAULT '',
  `rif_amm` VARCHAR(20) NULL DEFAULT '',
  `categoria` VARCHAR(3) NULL DEFAULT '',
  `lotto` VARCHAR(20) NULL DEFAULT '',
  `origine` VARCHAR(20) NULL DEFAULT '',
  `row_id` INT NOT NULL AUTO_INCREMENT INVISIBLE,
  PRIMARY KEY (`row_id`),
  KEY by_invoice (id_invio, prog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `clienti` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `rag_soc` VARCHAR(60) NULL DEFAULT '',
  `indirizzo` VARCHAR(60) NULL DEFAULT '',
  `comune` VARCHAR(50) NULL DEFAULT '',
  `cap` VARCHAR(5) NULL DEFAULT '',
  `prov` VARCHAR(4) NULL DEFAULT '',
  `nazione` VARCHAR(10) NULL DEFAULT '',
  `p_iva` VARCHAR(11) NULL DEFAULT '',
  `cod_fis` VARCHAR(16) NULL DEFAULT '',
  `cod_dest` VARCHAR(7) NULL DEFAULT '',
  `pec` VARCHAR(60) NULL DEFAULT '',
  `dest_soc` VARCHAR(60) NULL DEFAULT '',
  `dest_comune` VARCHAR(50) NULL DEFAULT '',
  `dest_indir` VARCHAR(60) NULL DEFAULT '',
  `dest_cap` VARCHAR(5) NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY by_name (rag_soc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `fornitori` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `rag_soc` VARCHAR(60) NULL DEFAULT '',
  `indirizzo` VARCHAR(60) NULL DEFAULT '',
  `comune` VARCHAR(50) NULL DEFAULT '',
  `cap` VARCHAR(5) NULL DEFAULT '',
  `prov` VARCHAR(4) NULL DEFAULT '',
  `nazione` VARCHAR(20) NULL DEFAULT '',
  `p_iva` VARCHAR(11) NULL DEFAULT '',
  `cod_fis` VARCHAR(16) NULL DEFAULT '',
  `cod_destinatario` VARCHAR(7) NULL DEFAULT '',
  `pec` VARCHAR(60) NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY by_name (rag_soc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `test_car` (
  `prot` INT NOT NULL AUTO_INCREMENT,
  `rag_soc` VARCHAR(60) NULL DEFAULT '',
  `indirizzo` VARCHAR(60) NULL DEFAULT '',
  `comune` VARCHAR(50) NULL DEFAULT '',
  `cap` VARCHAR(5) NULL DEFAULT '',
  `prov` VARCHAR(4) NULL DEFAULT '',
  `nazione` VARCHAR(20) NULL DEFAULT '',
  `p_iva` VARCHAR(11) NULL DEFAULT '',
  `cod_fis` VARCHAR(16) NULL DEFAULT '',
  `cod_destinatario` VARCHAR(7) NULL DEFAULT '',
  `pec` VARCHAR(60) NULL DEFAULT '',
  `data_doc` VARCHAR(10) NULL DEFAULT '',
  `num_doc` VARCHAR(10) NULL DEFAULT '',
  `tot_doc` VARCHAR(12) NULL DEFAULT '',
  `tipo_doc` VARCHAR(4) NULL DEFAULT '',
  `tipo_pag` VARCHAR(4) NULL DEFAULT '',
  `mod_pag` VARCHAR(4) NULL DEFAULT '',
  `n_rate` INT NULL DEFAULT 0,
  `scad1` VARCHAR(10) NULL DEFAULT '',
  `scad2` VARCHAR(10) NULL DEFAULT '',
  `scad3` VARCHAR(10) NULL DEFAULT '',
  `scad4` VARCHAR(10) NULL DEFAULT '',
  `spese` VARCHAR(12) NULL DEFAULT '',
  `arrot` VARCHAR(12) NULL DEFAULT '',
  `imponibile` VARCHAR(12) NULL DEFAULT '',
  `imposta` VARCHAR(12) NULL DEFAULT '',
  `aliquota` VARCHAR(6) NULL DEFAULT '',
  `imponibile2` VARCHAR(12) NULL DEFAULT '',
  `imposta2` VARCHAR(12) NULL DEFAULT '',
  `aliquota2` VARCHAR(6) NULL DEFAULT '',
  `esig_iva` VARCHAR(1) NULL DEFAULT '',
  `esig_iva2` VARCHAR(1) NULL DEFAULT '',
  `nome_file` VARCHAR(40) NULL DEFAULT '',
  `sc_tipo` VARCHAR(2) NULL DEFAULT '',
  `sc_perc` VARCHAR(4) NULL DEFAULT '',
  `sc_importo` VARCHAR(12) NULL DEFAULT '',
  `natura` VARCHAR(4) NULL DEFAULT '',
  `natura2` VARCHAR(4) NULL DEFAULT '',
  `spese2` VARCHAR(12) NULL DEFAULT '',
  `arrot2` VARCHAR(12) NULL DEFAULT '',
  `normativa` VARCHAR(100) NULL DEFAULT '',
  `normativa2` VARCHAR(100) NULL DEFAULT '',
  `imp_scad1` VARCHAR(12) NULL DEFAULT '',
  `imp_scad2` VARCHAR(12) NULL DEFAULT '',
  `imp_scad3` VARCHAR(12) NULL DEFAULT '',
  `imp_scad4` VARCHAR(12) NULL DEFAULT '',
  PRIMARY KEY (`prot`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `dett_car` (
  `prot_car` INT NULL DEFAULT NULL,
  `prog` INT NULL DEFAULT NULL,
  `codice_tipo` VARCHAR(35) NULL DEFAULT '',
  `codice_val` VARCHAR(35) NULL DEFAULT '',
  `descrizione` VARCHAR(100) NULL DEFAULT '',
  `quantita` VARCHAR(12) NULL DEFAULT '',
  `um` VARCHAR(10) NULL DEFAULT '',
  `prezzo_unit` VARCHAR(12) NULL DEFAULT '',
  `sc_tipo` VARCHAR(2) NULL DEFAULT '',
  `sc_perc` VARCHAR(4) NULL DEFAULT '',
  `sc_importo` VARCHAR(12) NULL DEFAULT '',
  `prezzo_tot` VARCHAR(12) NULL DEFAULT '',
  `aliquota` VARCHAR(6) NULL DEFAULT '',
  `tipo_cessione` VARCHAR(2) NULL DEFAULT '',
  `ritenuta` VARCHAR(2) NULL DEFAULT '',
  `natura` VARCHAR(4) NULL DEFAULT '',
  `rif_amm` VARCHAR(20) NULL DEFAULT '',
  `row_id` INT NOT NULL AUTO_INCREMENT INVISIBLE,
  PRIMARY KEY (`row_id`),
  KEY by_purchase (prot_car, prog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `magazzino` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `descrizione` VARCHAR(100) NULL DEFAULT '',
  `codice_tipo` VARCHAR(35) NULL DEFAULT '',
  `codice_val` VARCHAR(35) NULL DEFAULT '',
  `esistenza` VARCHAR(12) NULL DEFAULT '',
  `um` VARCHAR(10) NULL DEFAULT '',
  `prezzo_unit` VARCHAR(12) NULL DEFAULT '',
  `sc_tipo` VARCHAR(2) NULL DEFAULT '',
  `sc_perc` VARCHAR(4) NULL DEFAULT '',
  `sc_importo` VARCHAR(12) NULL DEFAULT '',
  `prezzo_tot` VARCHAR(12) NULL DEFAULT '',
  `costo_unit` VARCHAR(12) NULL DEFAULT '',
  `sc_costo_tipo` VARCHAR(2) NULL DEFAULT '',
  `sc_costo_perc` VARCHAR(4) NULL DEFAULT '',
  `sc_costo_importo` VARCHAR(12) NULL DEFAULT '',
  `costo_tot` VARCHAR(12) NULL DEFAULT '',
  `aliquota` VARCHAR(6) NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY by_code (codice_val)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `test_dati` (
  `id_invio` INT NULL DEFAULT NULL,
  `tipo` VARCHAR(20) NULL DEFAULT '',
  `row_id` INT NOT NULL AUTO_INCREMENT INVISIBLE,
  PRIMARY KEY (`row_id`),
  KEY by_invoice (id_invio)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `dati_acquisto` (
  `id_invio` INT NULL DEFAULT NULL,
  `tipo` VARCHAR(20) NULL DEFAULT '',
  `n_linea` INT NULL DEFAULT NULL,
  `id_documento` VARCHAR(20) NULL DEFAULT '',
  `data` VARCHAR(10) NULL DEFAULT '',
  `numero` VARCHAR(20) NULL DEFAULT '',
  `cod_comm` VARCHAR(100) NULL DEFAULT '',
  `cup` VARCHAR(15) NULL DEFAULT '',
  `cig` VARCHAR(15) NULL DEFAULT '',
  `row_id` INT NOT NULL AUTO_INCREMENT INVISIBLE,
  PRIMARY KEY (`row_id`),
  KEY by_group (id_invio, tipo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The local exchange service's record of sendings: one row per issued invoice
-- file placed in the outgoing folder, with when, where and its SHA-256.
CREATE TABLE IF NOT EXISTS `invii` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `id_invio` INT NULL DEFAULT NULL,
  `nome_file` VARCHAR(40) NULL DEFAULT '',
  `inviato_il` DATETIME NULL DEFAULT NULL,
  `cartella` VARCHAR(255) NULL DEFAULT '',
  `impronta` VARCHAR(64) NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY by_file (nome_file),
  KEY by_invoice (id_invio)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Counters per table that every change moves (kept by triggers): the automatic
-- re-read of a list asks them first, reads nothing when they stand still, and
-- after inserts alone reads only the keys above the last one it holds.
CREATE TABLE IF NOT EXISTS `modifiche` (
  `tabella` VARCHAR(20) NOT NULL,
  `versione` BIGINT NOT NULL DEFAULT 0,
  `inserimenti` BIGINT NOT NULL DEFAULT 0,
  `eliminazioni` BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`tabella`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

ALTER TABLE `modifiche` ADD COLUMN IF NOT EXISTS `inserimenti` BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `eliminazioni` BIGINT NOT NULL DEFAULT 0;
INSERT IGNORE INTO `modifiche` (`tabella`) VALUES ('testata'), ('test_car'), ('dett_car');
CREATE TRIGGER IF NOT EXISTS `testata_inserita` AFTER INSERT ON `testata` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1, `inserimenti` = `inserimenti` + 1 WHERE `tabella` = 'testata';
CREATE TRIGGER IF NOT EXISTS `testata_cambiata` AFTER UPDATE ON `testata` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1 WHERE `tabella` = 'testata';
CREATE TRIGGER IF NOT EXISTS `testata_eliminata` AFTER DELETE ON `testata` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1, `eliminazioni` = `eliminazioni` + 1 WHERE `tabella` = 'testata';
CREATE TRIGGER IF NOT EXISTS `test_car_inserita` AFTER INSERT ON `test_car` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1, `inserimenti` = `inserimenti` + 1 WHERE `tabella` = 'test_car';
CREATE TRIGGER IF NOT EXISTS `test_car_cambiata` AFTER UPDATE ON `test_car` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1 WHERE `tabella` = 'test_car';
CREATE TRIGGER IF NOT EXISTS `test_car_eliminata` AFTER DELETE ON `test_car` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1, `eliminazioni` = `eliminazioni` + 1 WHERE `tabella` = 'test_car';
CREATE TRIGGER IF NOT EXISTS `dett_car_inserita` AFTER INSERT ON `dett_car` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1, `inserimenti` = `inserimenti` + 1 WHERE `tabella` = 'dett_car';
CREATE TRIGGER IF NOT EXISTS `dett_car_cambiata` AFTER UPDATE ON `dett_car` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1 WHERE `tabella` = 'dett_car';
CREATE TRIGGER IF NOT EXISTS `dett_car_eliminata` AFTER DELETE ON `dett_car` FOR EACH ROW UPDATE `modifiche` SET `versione` = `versione` + 1, `eliminazioni` = `eliminazioni` + 1 WHERE `tabella` = 'dett_car';

-- Upgrades of databases created by earlier versions, safe to run again: they
-- change column types in place and keep every row.
-- Nature codes have four characters since 2021 ("N2.1").
ALTER TABLE `test_car` MODIFY `natura` VARCHAR(4) NULL DEFAULT '', MODIFY `natura2` VARCHAR(4) NULL DEFAULT '';
ALTER TABLE `dett_car` MODIFY `natura` VARCHAR(4) NULL DEFAULT '';
-- The import asks for each document whether its number and type are stored.
CREATE INDEX IF NOT EXISTS by_number ON `testata` (num_doc, tipo_doc);
