// The checks made on every XML button press and every sending, on an invoice of
// 10,000 lines: the whole check (document built, read back, rules applied) beside
// building the document alone, which every file costs anyway.
//
//   build/bench/bench_preflight
#include "xml/invoicedocument.h"
#include "xml/preflight.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Number of lines in the invoice that invoice() builds.
constexpr int kLines = 10000;
// Not const because --runs may replace it; every figure is the median of this many runs.
int kRuns = 15;

// Builds a Record by calling setValue for each name/value pair in the order given.
Record record(std::initializer_list<std::pair<const char*, QVariant>> values) {
    Record r;
    for (const auto& [name, value] : values)
        r.setValue(QLatin1String(name), value);
    return r;
}

// One invoice from a fixed company to a fixed customer, with kLines lines of 2 × 5 = 10 each at
// 22%. Header taxable and tax are derived from kLines: 10,000 lines give "100000,00" and
// "22000,00". The fixed tot_doc "122000,00" equals their sum only for 10,000 lines.
fatturapa::InvoiceData invoice() {
    fatturapa::InvoiceData d;
    d.registerCode = QStringLiteral("A");
    d.company = record({{"rag_soc", "Alfa S.r.l."},
                        {"p_iva", "01234567890"},
                        {"cod_fis", "01234567890"},
                        {"indirizzo", "Via Roma 1"},
                        {"cap", "27100"},
                        {"comune", "Pavia"},
                        {"prov", "PV"},
                        {"nazione", "IT"},
                        {"uff_rea", "PV"},
                        {"num_rea", "123456"},
                        {"capit_soc", "10000"},
                        {"soc_uni", "SM"},
                        {"stato_liq", "LN"},
                        {"mail", "info@alfa.it"},
                        {"telefono", "0382123456"},
                        {"iban", "IT60X0542811101000000123456"}});
    const QString taxable = QStringLiteral("%1,00").arg(kLines * 10);
    const QString tax = QStringLiteral("%1,00").arg(kLines * 22 / 10);
    d.header = record({{"id_invio", 1},
                       {"rag_soc", "Gamma S.r.l."},
                       {"indirizzo", "Corso Cavour 10"},
                       {"comune", "Milano"},
                       {"cap", "20121"},
                       {"prov", "MI"},
                       {"nazione", "IT"},
                       {"p_iva", "09876543210"},
                       {"cod_fis", "09876543210"},
                       {"cod_dest", "ABC1234"},
                       {"pec", ""},
                       {"data_doc", "15/03/2024"},
                       {"num_doc", "1"},
                       {"tot_doc", "122000,00"},
                       {"tipo_doc", "TD01"},
                       {"mod_pag", "MP05"},
                       {"n_rate", 0},
                       {"scad1", ""},
                       {"spese", "0,00"},
                       {"arrot", "0,00"},
                       {"spese2", "0,00"},
                       {"arrot2", "0,00"},
                       {"spese3", "0,00"},
                       {"arrot3", "0,00"},
                       {"imponibile", taxable},
                       {"imposta", tax},
                       {"aliquota", "22"},
                       {"esig_iva", "I"},
                       {"tot_omaggio", "0,00"}});
    // Rows of one dataset share their names, as the dataset's rows do.
    const Record line = record({{"descrizione", "Articolo di magazzino"},
                                {"quantita", "2,00"},
                                {"um", "PZ"},
                                {"prezzo_unit", "5,000"},
                                {"prezzo_tot", "10,000"},
                                {"aliquota", "22"},
                                {"codice_tipo", "EAN"},
                                {"codice_val", ""}});
    // Each row is a copy of the template with only codice_val changed to 8000000 + i, so every
    // line carries a different code.
    for (int i = 0; i < kLines; ++i) {
        Record row = line;
        row.setValue(QStringLiteral("codice_val"), QString::number(8000000 + i));
        d.lines.append(row);
    }
    return d;
}

// Runs work kRuns times and returns the element at size/2 of the sorted times. With the default 15
// runs that is the 8th, the exact middle.
template <typename Work> double medianMs(Work work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --runs n is read only as the first two arguments. Values below 1, or text that does not
    // parse (toInt gives 0), become 1.
    if (argc > 2 && QByteArray(argv[1]) == "--runs")
        kRuns = std::max(1, QByteArray(argv[2]).toInt());
    const fatturapa::InvoiceData data = invoice();
    qsizetype findings = -1;
    // findings is overwritten on every run, so the printed count comes from the last run. It can
    // never stay at -1, since at least one run always happens.
    const double check = medianMs([&] {
        findings =
            preflight::checkInvoice(fatturapa::Form::FPR12, data, QDate(2026, 12, 13)).size();
    });
    const double build =
        medianMs([&] { (void)fatturapa::buildDocument(fatturapa::Form::FPR12, data); });
    // The three parts of the check are timed one by one on the same data.
    const double unwritable = medianMs([&] { (void)fatturapa::unwritableValues(data); });
    fatturapa::ReadDocument values;
    // values is kept so that the rules below are timed alone, on values computed once here.
    const double written =
        medianMs([&] { values = fatturapa::writtenValues(fatturapa::Form::FPR12, data); });
    const double rules =
        medianMs([&] { (void)preflight::checkDocument(values, QDate(2026, 12, 13)); });
    std::printf("checks before a file leaves, %d lines (median of %d runs)\n", kLines, kRuns);
    std::printf("  whole check:            %8.2f ms  (%lld findings)\n", check,
                (long long)findings);
    std::printf("    texts no file can carry: %8.2f ms\n", unwritable);
    std::printf("    values as written:       %8.2f ms\n", written);
    std::printf("    rules of the exchange:   %8.2f ms\n", rules);
    std::printf("  building the file only: %8.2f ms\n", build);
    // A figure above 1 means the whole check costs more than building the file alone; for example,
    // 30 ms against 10 ms prints 3.00.
    std::printf("  check / build:          %8.2f\n", check / build);
    return 0;
}
