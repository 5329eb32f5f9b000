// Years of invoices: 100,000 headers and 1,000,000 lines. Prints how long log-in
// takes to show the first list, one automatic re-read of the list, one move to the
// last row, and the peak memory of the program while doing so.
//
//   build/bench/bench_scale            fills "b_scale" when it is not filled yet
//   build/bench/bench_scale --refill   fills it anew
//   build/bench/bench_scale --million  the same over 1,000,000 headers of one line
//                                      each ("b_scale_1m", filled once: a few minutes)
#include "data/diz.h"
#include "invoices/gui/elenco_fatt.h"
#include "platform/gui/dbgrid.h"
#include "scalefill.h"
#include "support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>

namespace {

const QString kScaleDb = QStringLiteral("b_scale");

// Peak resident memory in kB since the last reset.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long currentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Linux resets the peak to the current size when "5" is written here.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void drain() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool refill = app.arguments().contains(QStringLiteral("--refill"));
    const bool million = app.arguments().contains(QStringLiteral("--million"));
    const QString kDb = million ? QStringLiteral("b_scale_1m") : kScaleDb;
    QTextStream out(stdout);

    QElapsedTimer clock;
    scalefill::ensure(kDb, refill, out, million ? scalefill::Size{1000000, 1} : scalefill::Size{});

    drain();
    resetPeak();
    const long before = currentKb();

    TDiz diz;
    TElenco_Fatt window(diz);
    window.resize(1366, 740);
    clock.start();
    diz.login(QStringLiteral("127.0.0.1"), kDb);
    window.show();
    auto* grid = window.findChild<DBGrid*>(QStringLiteral("DBGrid1"));
    grid->repaint();
    drain();
    const qint64 loginMs = clock.elapsed();

    // What the 10-second timer does while the user only looks: nothing changed. The
    // tick asks the change counter; a full re-read of the keys is shown beside it.
    diz.Testata.autoRefreshTick();
    QElapsedTimer fine;
    fine.start();
    diz.Testata.autoRefreshTick();
    drain();
    const double quietTickMs = fine.nsecsElapsed() / 1e6;
    clock.start();
    diz.Testata.refresh();
    drain();
    const qint64 quietRefreshMs = clock.elapsed();

    // And after another client added an invoice.
    testdb::exec(kDb, QStringLiteral("insert into testata (rag_soc) values ('NUOVO CLIENTE')"));
    fine.start();
    diz.Testata.autoRefreshTick();
    drain();
    const double changedTickMs = fine.nsecsElapsed() / 1e6;

    clock.start();
    diz.Testata.last();
    grid->scrollToBottom();
    grid->repaint();
    drain();
    const qint64 lastMs = clock.elapsed();

    clock.start();
    for (int i = 0; i < 200; ++i)
        diz.Testata.prior();
    drain();
    const qint64 priorMs = clock.elapsed();

    out << "rows: " << diz.Testata.recordCount() << " headers; lines of the current header: "
        << diz.Detta.recordCount() << "\n";
    out << "log-in to first list shown: " << loginMs << " ms\n";
    out << "automatic re-read, nothing changed: " << quietTickMs << " ms (the same asked by the user: "
        << quietRefreshMs << " ms)\n";
    out << "automatic re-read after another client's insert: " << changedTickMs << " ms\n";
    out << "move to the last row: " << lastMs << " ms\n";
    out << "200 moves back one row: " << priorMs << " ms\n";
    out << "memory: " << before / 1024 << " MB before log-in, peak " << peakKb() / 1024 << " MB\n";
    out.flush();
    testdb::exec(kDb, QStringLiteral("delete from testata where rag_soc='NUOVO CLIENTE'"));
    return 0;
}
