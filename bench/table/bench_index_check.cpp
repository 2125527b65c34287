// The start-up's check that the prayer index fits its table (indexMismatch), at 1,000
// and 100,000 prayers, with the table held exclusively as the start holds it. Beside
// the time of one check it reports the read calls one check makes (Linux's count of
// the process's read system calls); its lock calls show under
//   strace -f -c -e trace=fcntl,pread64 bench_index_check
#include "PrayerTables.h"
#include "platform/db/DbfTable.h"
#include "shell/upkeep/StartupUpkeep.h"

#include <benchmark/benchmark.h>

#include <QFile>

using namespace platform::db;

namespace {

// The process's read system calls so far (syscr of /proc/self/io), or -1.
int64_t readCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

void BM_StartupIndexCheck(benchmark::State &state)
{
    const int64_t n = state.range(0);
    DbfTable table;
    table.open(bench::tableOf(n), {false, true}); // held, as the start holds it
    const QString index = bench::workDir().filePath(QStringLiteral("t%1.ntx").arg(n));
    if (!shell::upkeep::indexMismatch(table, index, QStringLiteral("PRNAME")).isEmpty()) {
        state.SkipWithError("the index does not fit its table");
        return;
    }
    const int64_t first = readCalls();
    const int64_t before = readCalls();
    for (auto _ : state) {
        const QString why = shell::upkeep::indexMismatch(table, index, QStringLiteral("PRNAME"));
        benchmark::DoNotOptimize(why);
    }
    const int64_t after = readCalls();
    // Less the reads that take a count, as many as the second count cost.
    if (first >= 0 && after >= 0)
        state.counters["reads/check"] = double(after - before - (before - first)) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_StartupIndexCheck)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
