// The loading page with a received invoice of 1,000 lines: time from request to
// page over HTTP, against the real database (fresh "b_exchange"), for a plain
// and a signed file; then how long a small page takes while such a load runs.
//
//   build/bench/bench_exchange [runs]      (default 20 loads of each kind)
#include "exchange/service.h"
#include "support/http.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <algorithm>
#include <cstdio>

namespace {

// Name of the database this run creates fresh and drops at the end. Both the service and every
// test query use it.
const QString kDb = QStringLiteral("b_exchange");

QByteArray invoiceWithLines(int lines) {
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
<FatturaElettronicaHeader><DatiTrasmissione><IdTrasmittente><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice>
</IdTrasmittente><ProgressivoInvio>00001</ProgressivoInvio><FormatoTrasmissione>FPR12</FormatoTrasmissione>
<CodiceDestinatario>ABC1234</CodiceDestinatario></DatiTrasmissione>
<CedentePrestatore><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>
<Anagrafica><Denominazione>FORNITORE GRANDE SPA</Denominazione></Anagrafica><RegimeFiscale>RF01</RegimeFiscale>
</DatiAnagrafici><Sede><Indirizzo>VIA LUNGA</Indirizzo><NumeroCivico>1</NumeroCivico><CAP>20100</CAP>
<Comune>MILANO</Comune><Provincia>MI</Provincia><Nazione>IT</Nazione></Sede></CedentePrestatore>
<CessionarioCommittente><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>09876543210</IdCodice></IdFiscaleIVA>
<Anagrafica><Denominazione>NOI SRL</Denominazione></Anagrafica></DatiAnagrafici><Sede><Indirizzo>VIA ROMA 1</Indirizzo>
<CAP>00100</CAP><Comune>ROMA</Comune><Nazione>IT</Nazione></Sede></CessionarioCommittente></FatturaElettronicaHeader>
<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa>
<Data>2024-05-02</Data><Numero>1000</Numero></DatiGeneraliDocumento></DatiGenerali><DatiBeniServizi>
)";
    // Each row puts i into its line number, article code and description, so rows differ in text
    // while every amount stays the same.
    for (int i = 1; i <= lines; ++i)
        xml += QStringLiteral("<DettaglioLinee><NumeroLinea>%1</NumeroLinea><CodiceArticolo><CodiceTipo>INT</CodiceTipo>"
                              "<CodiceValore>ART%1</CodiceValore></CodiceArticolo><Descrizione>ARTICOLO NUMERO %1 DEL "
                              "CATALOGO</Descrizione><Quantita>2.00</Quantita><UnitaMisura>PZ</UnitaMisura>"
                              "<PrezzoUnitario>1.50</PrezzoUnitario><PrezzoTotale>3.00</PrezzoTotale>"
                              "<AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>\n")
                   .arg(i)
                   .toUtf8();
    // The summary follows the rows: taxable is 3 per line as a whole number with ".00" appended,
    // and tax is 3 × lines × 0.22 formatted with two decimals.
    xml += QStringLiteral("<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>%1.00</ImponibileImporto>"
                          "<Imposta>%2</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo></DatiBeniServizi>"
                          "</FatturaElettronicaBody></p:FatturaElettronica>\n")
               .arg(3 * lines)
               .arg(QString::number(3 * lines * 0.22, 'f', 2))
               .toUtf8();
    return xml;
}

// Wraps content in a signed CMS envelope in DER form, using the openssl command line with a new
// key and certificate made in dir. Returns false if the input file cannot be fully written, if
// either command fails, or if the result cannot be read; out is assigned only on success.
bool sign(const QTemporaryDir& dir, const QByteArray& content, QByteArray& out) {
    // A command counts as failed if it cannot finish within 60 s or exits with a non-zero code.
    auto run = [](const QStringList& args) {
        QProcess process;
        process.start(QStringLiteral("openssl"), args);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    };
    const QString key = dir.filePath(QStringLiteral("k.pem")), cert = dir.filePath(QStringLiteral("c.pem"));
    const QString in = dir.filePath(QStringLiteral("in.xml")), signedPath = dir.filePath(QStringLiteral("out.p7m"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // The first command makes an unencrypted RSA key and a one-day X.509 certificate. The second
    // signs with -nodetach, so the envelope embeds the XML, and with -binary, so the bytes are
    // signed unchanged.
    if (!run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=Bench", "-days", "1"}) ||
        !run({"cms", "-sign", "-nodetach", "-binary", "-outform", "DER", "-in", in, "-signer", cert, "-inkey", key, "-out",
              signedPath}))
        return false;
    QFile result(signedPath);
    if (!result.open(QIODevice::ReadOnly))
        return false;
    out = result.readAll();
    return true;
}

// Milliseconds for one series of timings.
struct Figures {
    double median = 0, min = 0, max = 0;
};

// Takes the vector by value, so sorting changes only the copy. The median is the element at
// size/2; with 20 runs that is the 11th smallest, the upper of the two middle values. It needs at
// least one value, and both callers supply at least one.
Figures figures(QVector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.first(), ms.last()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A count below 1, or text that atoi reads as 0, becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir company, work;
    testdb::createInvoicingDatabase(kDb);
    // The company path is the temporary directory with a trailing slash. The loads below write
    // into its "ricevute" folder and ask the service for each file by bare name.
    testdb::exec(kDb, QStringLiteral("INSERT INTO azienda (rag_soc, path) VALUES ('NOI SRL', ?)"), {company.path() + '/'});
    const QString inbox = QDir(company.path()).filePath(QStringLiteral("ricevute"));
    QDir().mkpath(inbox);

    exchange::ServiceSettings settings;
    settings.database = kDb;
    exchange::ExchangeService service(settings);
    // Port 0 lets the system choose a free port. A returned 0 is treated as failure to listen.
    const quint16 port = service.listen(QHostAddress::LocalHost, 0);
    if (!port) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QByteArray plain = invoiceWithLines(1000);
    QByteArray envelope;
    // If signing fails, only the signed series is skipped; the plain series still runs.
    const bool haveSigned = sign(work, plain, envelope);

    // Writes the bytes into the inbox first, then times only the HTTP request for that name, so
    // file writing is not counted. Returns true only for status 200; ms is set whenever the
    // request was made.
    auto loadOnce = [&](const QString& name, const QByteArray& bytes, double& ms) {
        QFile file(QDir(inbox).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        QElapsedTimer clock;
        clock.start();
        const http::Reply reply = http::get(base + QStringLiteral("/Fatt_Acq/read_xml.php?nome_file=") + name);
        ms = clock.nsecsElapsed() / 1e6;
        return reply.status == 200;
    };

    // The first load opens the worker's connection and warms the caches; it is not counted.
    double ms = 0;
    loadOnce(QStringLiteral("riscaldamento.xml"), plain, ms);
    for (const bool signedFile : {false, true}) {
        if (signedFile && !haveSigned) {
            std::printf("signed file: openssl not available, skipped\n");
            continue;
        }
        QVector<double> times;
        for (int i = 0; i < runs; ++i) {
            // The name carries the kind digit and the run index, so no two loads use the same
            // file; signed names end in ".xml.p7m". For example, signed run 3 gives
            // "fattura_1_3.xml.p7m".
            const QString name = QStringLiteral("fattura_%1_%2.xml%3").arg(signedFile).arg(i).arg(signedFile ? ".p7m" : "");
            if (!loadOnce(name, signedFile ? envelope : plain, ms)) {
                std::fprintf(stderr, "load of %s failed\n", qPrintable(name));
                return 1;
            }
            times << ms;
        }
        const Figures f = figures(times);
        std::printf("%-34s %3d runs: median %6.1f ms, min %6.1f ms, max %6.1f ms (request to page, 1,000 lines)\n",
                    signedFile ? "received invoice, signed .p7m:" : "received invoice, plain XML:", runs, f.median, f.min,
                    f.max);
    }

    // A small page while a large load runs on another connection.
    QVector<double> during;
    // Five rounds. Each writes a new 5,000-line file, so the parallel load is five times the size
    // of the timed 1,000-line ones.
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("parallela_%1.xml").arg(i);
        QFile file(QDir(inbox).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(invoiceWithLines(5000));
        file.close();
        // The large load runs on a pool thread. It captures name by value and base by reference;
        // base stays valid because the loop below waits for the future before going on.
        QFuture<int> load = QtConcurrent::run([&base, name] {
            return http::get(base + QStringLiteral("/Fatt_Acq/read_xml.php?nome_file=") + name).status;
        });
        // The 10 ms pause lets the parallel request reach the service before the small page is
        // requested, so the two overlap.
        QThread::msleep(10);
        QElapsedTimer clock;
        clock.start();
        // Only this home-page request is timed; its status is not checked.
        http::get(base + QStringLiteral("/"));
        during << clock.nsecsElapsed() / 1e6;
        // The service answers on this thread: it must keep running while the load ends.
        while (!load.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Figures over the five home-page timings, one per round.
    const Figures f = figures(during);
    std::printf("%-34s %3d runs: median %6.1f ms, min %6.1f ms, max %6.1f ms (while a 5,000-line load runs)\n",
                "home page during a load:", int(during.size()), f.median, f.min, f.max);
    testdb::dropDatabase(kDb);
    return 0;
}
