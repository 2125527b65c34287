// What the data upkeep's swap check (shell::upkeep::finishPendingSwap, asked twice by
// every open of a table) costs an open where there is no journal: a small table opened
// shared and closed again, in a folder of 10 and of 1,000 files, with the check and
// without it. Beside the time of an open it reports the folder listings an open makes
// (the process's calls of opendir(), counted here). The system calls the check adds to
// an open are the difference of the counts of
//   strace -f -c bench_open_check --benchmark_filter='files:1000/check:0$'
//   strace -f -c bench_open_check --benchmark_filter='files:1000/check:1$'
// over the 2,000 opens of each.
#include "platform/db/DbfTable.h"
#include "platform/runtime/Hook.h"
#include "shell/upkeep/TableWork.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <memory>

using namespace platform::db;

namespace {

std::atomic<int64_t> listings{0};

const std::vector<FieldDef> kFields = {
    {QStringLiteral("FOID"), 'C', 4, 0, 0},
    {QStringLiteral("FODE"), 'C', 40, 0, 0},
};

// A folder of files files: a table and files beside it, as a data folder that holds a
// user's pictures, old copies and logs. Made once per size.
QString tableIn(int64_t files)
{
    static std::map<int64_t, std::unique_ptr<QTemporaryDir>> folders;
    auto &dir = folders[files];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        DbfTable::create(dir->filePath(QStringLiteral("formats.dbf")), kFields);
        for (int64_t i = 1; i < files; ++i) {
            QFile f(dir->filePath(QStringLiteral("picture%1.jpg").arg(i)));
            f.open(QIODevice::WriteOnly);
        }
    }
    return dir->filePath(QStringLiteral("formats.dbf"));
}

void BM_OpenTable(benchmark::State &state)
{
    const QString path = tableIn(state.range(0));
    const bool check = state.range(1) != 0;
    const platform::ScopedHook hook(DbfTable::swapCheckHook(),
                                    check ? DbfTable::SwapCheck(&shell::upkeep::finishPendingSwap) : DbfTable::SwapCheck());
    const int64_t before = listings.load();
    for (auto _ : state) {
        DbfTable t;
        t.open(path, {true, true});
        benchmark::DoNotOptimize(t.recordCount());
    }
    state.counters["listings/open"] = double(listings.load() - before) / double(state.iterations());
}

// A fixed count of opens, so that the system calls strace counts for a run with the
// check and one without differ by the check's calls alone.
BENCHMARK(BM_OpenTable)
    ->ArgNames({"files", "check"})
    ->ArgsProduct({{10, 1000}, {0, 1}})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

// Every listing of a folder, by whatever library makes it, starts with opendir().
extern "C" DIR *opendir(const char *name)
{
    using Opendir = DIR *(*)(const char *);
    static const auto next = reinterpret_cast<Opendir>(dlsym(RTLD_NEXT, "opendir"));
    ++listings;
    return next(name);
}

BENCHMARK_MAIN();
