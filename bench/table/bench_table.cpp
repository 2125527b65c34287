// Table engine figures: appends with a memo, saves through a work area, packs and
// reindexes, index build, random seeks, seeks through
// a work area with the record read on an index built by inserts, scans in record and
// in index order at 1,000, 100,000 and 1,000,000 records, inserting keys into an index
// of 1,000,000, and appending 1,000,000 plain records one by one and in bulk. Each seek
// runs over 4,096 keys and over every key of the table. After the runs it prints the
// scan speed next to a raw sequential read of the same file, the index-order scan next
// to the record-order scan (aim: at least a quarter), the cost of a seek at 100k and 1M
// keys over its cost at 1k keys (aim: 1M under 2.5 times 1k over 4,096 keys), and the
// cost of an insert at 1M keys (aim: under 2 microseconds).
//
// What the checks on a table's files cost: under its lock each operation that writes
// looks at its files' names in their folders (one fstatat each), and each write and
// truncate looks at the open file (one fstat), so that nothing goes into a file removed,
// replaced or cut meanwhile. This program built at each engine, run alternately on one
// core, its files in /tmp on ext4 [on tmpfs], on an 8-core machine busy with other
// builds. First against the engine before those checks (fe140c5), the form they had
// first (one lstat of the whole name at each check, write and sync) and the form that
// looks at a name once an operation ("once"), medians of 7:
//                                     before checks  whole-name lstat  once
//   save, 1k records, 40 chars          12.2 us    20.1 (1.64x)   17.9 (1.46x)   [10.4  16.8 (1.61x)  14.6 (1.41x)]
//   save, 1k records, 3,000 chars       16.0 us    23.1 (1.44x)   20.6 (1.29x)   [13.6  19.7 (1.45x)  17.5 (1.29x)]
//   save, 100k records, 40 chars        19.0 us    28.4 (1.50x)   25.5 (1.34x)   [14.3  22.9 (1.60x)  19.7 (1.37x)]
//   save, 100k records, 3,000 chars     21.7 us    33.5 (1.54x)   30.7 (1.41x)   [19.3  26.6 (1.38x)  23.0 (1.19x)]
//   1M one-by-one exclusive appends     0.98 s     2.71 (2.77x)   2.22 (2.27x)   [0.85  2.50 (2.95x)  1.77 (2.09x)]
// Then fe140c5 against the engine at 7698ded (which also reads a record again before
// writing it), ext4 only, medians of 10 in two sets of 5 at load 3.8-4.2 (each set's
// ratios in brackets; a first set at load 5-8 spread from 1.01x to 1.44x on saves and
// gave 2.55x on appends). Aim: a save within 1.2x, one-by-one appends within 1.5x.
//                                     before checks  7698ded
//   save, 1k records, 40 chars          12.5 us    18.2 (1.46x)   [1.47x 1.36x]
//   save, 1k records, 3,000 chars       15.9 us    21.6 (1.36x)   [1.39x 1.33x]
//   save, 100k records, 40 chars        19.5 us    30.5 (1.56x)   [1.53x 1.59x]
//   save, 100k records, 3,000 chars     24.8 us    32.6 (1.32x)   [1.32x 1.22x]
//   1M one-by-one exclusive appends     0.95 s     2.24 (2.37x)   [2.23x 2.47x]
// Runs differ by a tenth or more on that machine; the system calls do not. In one save
// "once" made 41 system calls where fe140c5 made 29 (7 writes, 10 reads, 12 locks,
// 9 fstat, 3 fstatat; 12 lstat in the first form), in an append 5 where it made 2 (its
// two writes, the look at the name, a look before each write). Counted over the saves
// of a whole run instead (the index updates vary), a save at 7698ded makes 46 at 1k
// records where fe140c5 made 32 (8.6 writes, 11.8 reads, 12 locks, 10.6 fstat,
// 3 fstatat, against 8.9 writes, 8.2 reads, 12 locks, 3 fstat) and 58 at 100k where it
// made 38-40 (12.2 writes, 16.1 reads, 12 locks, 14.2 fstat, 3 fstatat): the extra
// reads are the record and the three files' headers read again under their locks, and
// an index update looks at its open file twice before its first write. An append still
// makes 5 where it made 2. A look costs 0.15 to 0.3 us alone and up to 0.6 us between
// writes, against about 1 us for a whole append before the checks: the look at the name
// alone, the write looks taken out, left appends at 1.61x and saves at 1.0-1.35x.
#include "PrayerTables.h"
#include "platform/db/DbfTable.h"
#include "platform/db/NtxIndex.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Settings.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

using namespace platform;
using namespace platform::db;
using namespace bench;

namespace {

void BM_AppendWithMemo(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const QString memo = QStringLiteral("In loving memory. Eternal rest grant unto them, O Lord.");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = workDir().filePath(QStringLiteral("append%1.dbf").arg(round++));
        DbfTable::create(path, kFields);
        DbfTable t;
        t.open(path, {true, false});
        state.ResumeTiming();
        for (int64_t i = 0; i < n; ++i) {
            QByteArray rec = t.blankRecord();
            t.putField(rec, 0, keyFor(i));
            t.putField(rec, 3, memo);
            t.appendRecord(rec);
        }
        t.commit();
        state.PauseTiming();
        t.close();
        QFile::remove(path);
        QFile::remove(QString(path).replace(QLatin1String(".dbf"), QLatin1String(".dbt")));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Plain records into a table open exclusively as an import's: one append call each
// (range 1 = 0), or in bulk (1), a batch at a time with the count written once a batch.
void BM_Append(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const bool inBulk = state.range(1) != 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = workDir().filePath(QStringLiteral("plain%1.dbf").arg(round++));
        DbfTable::create(path, {kFields[0], kFields[1], kFields[2], kFields[4]});
        DbfTable t;
        t.open(path, {false, false});
        QByteArray rec = t.blankRecord();
        state.ResumeTiming();
        DbfTable::BulkAppend bulk(t);
        for (int64_t i = 0; i < n; ++i) {
            t.putField(rec, 0, keyFor(i));
            if (inBulk)
                bulk.add(rec);
            else
                t.appendRecord(rec);
        }
        bulk.flush();
        t.commit();
        state.PauseTiming();
        t.close();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BuildIndex(benchmark::State &state)
{
    const QString path = tableOf(state.range(0));
    WorkArea a;
    a.open(path, false, false);
    for (auto _ : state)
        a.createIndex(workDir().filePath(QStringLiteral("build.ntx")), QStringLiteral("PRNAME"), false);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Which keys a seek benchmark looks for, in turn: 4,096 drawn at random, so the pages
// they reach stay in the processor's caches as a few busy records would; or every key of
// the table once in a shuffled order, so each seek reaches pages the last few did not.
enum class KeyPool { Few, WholeTable };

std::vector<int64_t> recordsToSeek(int64_t n, KeyPool pool, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::vector<int64_t> records;
    if (pool == KeyPool::Few) {
        std::uniform_int_distribution<int64_t> pick(0, n - 1);
        for (int i = 0; i < 4096; ++i)
            records.push_back(pick(rng));
    } else {
        for (int64_t i = 0; i < n; ++i)
            records.push_back(i);
        std::shuffle(records.begin(), records.end(), rng);
    }
    return records;
}

void BM_RandomSeek(benchmark::State &state, KeyPool pool)
{
    const int64_t n = state.range(0);
    NtxIndex idx;
    tableOf(n);
    idx.open(workDir().filePath(QStringLiteral("t%1.ntx").arg(n)), false, true);
    std::vector<QByteArray> keys;
    for (int64_t record : recordsToSeek(n, pool, 42))
        keys.push_back(keyFor(record).leftJustified(30).toLatin1());
    size_t i = 0;
    for (auto _ : state) {
        auto e = idx.seek(keys[i]);
        benchmark::DoNotOptimize(e);
        if (++i == keys.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// An index of the table's names made by inserting them one by one in record order, as
// an index in use grows: its pages are about two thirds full, so it is half as large
// again as a rebuilt one (85 MB at a million keys).
QString insertBuiltIndexOf(int64_t n)
{
    static std::map<int64_t, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    tableOf(n);
    const QString path = workDir().filePath(QStringLiteral("ins%1.ntx").arg(n));
    NtxIndex idx;
    idx.create(path, QStringLiteral("PRNAME"), 30, 0, false, {});
    for (int64_t i = 0; i < n; ++i)
        idx.insert(keyFor(i).leftJustified(30).toLatin1(), uint32_t(i + 1));
    idx.close();
    made[n] = path;
    return path;
}

// A seek through the work area, as the program seeks: the key made from a value, the
// entry found in the index built by inserts, the record read.
void BM_SeekRead(benchmark::State &state, KeyPool pool)
{
    const int64_t n = state.range(0);
    const QString path = tableOf(n);
    const QString index = insertBuiltIndexOf(n);
    WorkArea a;
    a.open(path, false, true);
    a.setIndex(index);
    std::vector<Value> keys;
    for (int64_t record : recordsToSeek(n, pool, 7))
        keys.emplace_back(keyFor(record));
    size_t i = 0;
    for (auto _ : state) {
        const bool found = a.seek(keys[i]);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(a.recNo());
        if (++i == keys.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ScanRecordOrder(benchmark::State &state)
{
    const QString path = tableOf(state.range(0));
    WorkArea a;
    a.open(path, false, true);
    for (auto _ : state) {
        for (a.goTop(); !a.eof(); a.skip(1))
            benchmark::DoNotOptimize(a.recNo());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_ScanIndexOrder(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const QString path = tableOf(n);
    WorkArea a;
    a.open(path, false, true);
    a.setIndex(workDir().filePath(QStringLiteral("t%1.ntx").arg(n)));
    for (auto _ : state) {
        for (a.goTop(); !a.eof(); a.skip(1))
            benchmark::DoNotOptimize(a.recNo());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// Inserts into a copy of the index of n keys, opened exclusively as an import would;
// keys are scrambled, so they land all over the tree. The index is walked once first,
// as the work that opened it would have, so the figure is the cost of inserting and
// not of reading the file's pages for the first time. A rebuilt index has full pages,
// so at first most inserts split a page; with warm-up inserts done first (range 1),
// the pages are filled as in an index in use.
void BM_InsertKey(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const int64_t warmUp = state.range(1);
    tableOf(n);
    const QString copy = workDir().filePath(QStringLiteral("insert%1.ntx").arg(n));
    QFile::remove(copy);
    QFile::copy(workDir().filePath(QStringLiteral("t%1.ntx").arg(n)), copy);
    NtxIndex idx;
    idx.open(copy, false, false);
    std::vector<uint32_t> recnos;
    for (auto e = idx.first(); e; recnos.clear())
        e = idx.readAhead(*e, 1, 4096, recnos);
    std::vector<QByteArray> keys;
    for (int64_t i = 0; i < 65536; ++i)
        keys.push_back(keyFor(n + i).leftJustified(30).toLatin1());
    auto recno = uint32_t(n);
    while (recno < n + warmUp) {
        ++recno;
        idx.insert(keyFor(2 * n + recno).leftJustified(30).toLatin1(), recno);
    }
    for (auto _ : state) {
        ++recno;
        idx.insert(keys[recno & 65535], recno);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RawRead(benchmark::State &state)
{
    const QString path = tableOf(state.range(0));
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        while (f.read(buf.data(), qint64(buf.size())) > 0) {
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// Saves through a work area, as the prayer and card windows make them: a record of a
// shared table locked, its title and text changed (the title moving its index entry),
// written with its index update and unlocked. range 1 is the length of the text: a
// short one, and one of 3 KB that takes more blocks than the text it replaces.
void BM_Save(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const QString source = tableOf(n);
    const QString path = workDir().filePath(QStringLiteral("save%1.dbf").arg(n));
    const QString index = workDir().filePath(QStringLiteral("save%1.ntx").arg(n));
    QFile::remove(path);
    QFile::remove(QString(path).replace(QLatin1String(".dbf"), QLatin1String(".dbt")));
    QFile::copy(source, path);
    QFile::copy(QString(source).replace(QLatin1String(".dbf"), QLatin1String(".dbt")),
                QString(path).replace(QLatin1String(".dbf"), QLatin1String(".dbt")));
    WorkArea a;
    a.open(path, true, false);
    a.createIndex(index, QStringLiteral("PRNAME"), false);
    const QString text = QString(int(state.range(1)), QLatin1Char('t'));
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<uint32_t> pick(1, uint32_t(n));
    int64_t round = 0;
    for (auto _ : state) {
        a.goTo(pick(rng));
        if (!a.rLock())
            state.SkipWithError("lock refused");
        a.fieldPut(u"PRNAME", keyFor(n + round++));
        a.fieldPut(u"PRTEXT", text);
        a.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}

// A pack of a table open exclusively, a tenth of its records deleted, and a reindex of
// its index: each on a fresh copy, so every run packs the same table.
void BM_PackOrReindex(benchmark::State &state)
{
    const int64_t n = state.range(0);
    const bool pack = state.range(1) != 0;
    const QString source = tableOf(n);
    const QString path = workDir().filePath(QStringLiteral("pack%1.dbf").arg(n));
    const QString memo = QString(path).replace(QLatin1String(".dbf"), QLatin1String(".dbt"));
    const QString index = workDir().filePath(QStringLiteral("pack%1.ntx").arg(n));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::remove(memo);
        QFile::copy(source, path);
        QFile::copy(QString(source).replace(QLatin1String(".dbf"), QLatin1String(".dbt")), memo);
        WorkArea a;
        a.open(path, false, false);
        a.createIndex(index, QStringLiteral("PRNAME"), false);
        for (uint32_t r = 1; r <= uint32_t(n); r += 10) {
            a.goTo(r);
            a.deleteRecord();
        }
        a.goTop();
        state.ResumeTiming();
        if (pack)
            a.pack();
        else
            a.reindex();
        state.PauseTiming();
        a.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

#define SIZES Arg(1000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_Save)->Args({1000, 40})->Args({1000, 3000})->Args({100000, 40})->Args({100000, 3000});
BENCHMARK(BM_PackOrReindex)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendWithMemo)->SIZES->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Append)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildIndex)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RandomSeek, few_keys, KeyPool::Few)->SIZES;
BENCHMARK_CAPTURE(BM_RandomSeek, whole_table, KeyPool::WholeTable)->SIZES;
BENCHMARK_CAPTURE(BM_SeekRead, few_keys, KeyPool::Few)->SIZES;
BENCHMARK_CAPTURE(BM_SeekRead, whole_table, KeyPool::WholeTable)->SIZES;
BENCHMARK(BM_ScanRecordOrder)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanIndexOrder)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->SIZES->Unit(benchmark::kMillisecond);
// A tenth of the keys again, so the index stays near its size.
BENCHMARK(BM_InsertKey)->Args({1000000, 0})->Args({1000000, 300000})->Iterations(100000);

// Keeps each run's figures for the summary.
class Collector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nsPerItem, bytesPerSecond;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const std::string name = r.benchmark_name();
            if (auto it = r.counters.find("bytes_per_second"); it != r.counters.end())
                bytesPerSecond[name] = it->second;
            if (r.iterations > 0)
                nsPerItem[name] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\nSummary\n");
    for (const char *n : {"1000", "100000", "1000000"}) {
        const std::string s = n;
        const double scan = collector.bytesPerSecond["BM_ScanRecordOrder/" + s];
        const double raw = collector.bytesPerSecond["BM_RawRead/" + s];
        const double indexScan = collector.bytesPerSecond["BM_ScanIndexOrder/" + s];
        if (raw > 0)
            std::printf("  %8s records: scan %.0f MB/s, raw read %.0f MB/s, scan/raw %.2f\n", n, scan / 1e6, raw / 1e6, scan / raw);
        if (scan > 0 && indexScan > 0)
            std::printf("  %8s records: index-order scan %.0f MB/s, index/record order %.2f\n", n, indexScan / 1e6, indexScan / scan);
    }
    // A seek's cost at each size and its ratio to the cost at 1k keys.
    const auto seekLine = [&](const char *what, const std::string &name) {
        const double at1k = collector.nsPerItem[name + "/1000"];
        const double at100k = collector.nsPerItem[name + "/100000"];
        const double at1m = collector.nsPerItem[name + "/1000000"];
        if (at1k > 0 && at100k > 0 && at1m > 0)
            std::printf("  %s: %.0f ns at 1k keys, %.0f ns at 100k (ratio %.2f), %.0f ns at 1M (ratio %.2f)\n", what, at1k,
                        at100k, at100k / at1k, at1m, at1m / at1k);
    };
    seekLine("seek over 4,096 keys", "BM_RandomSeek/few_keys");
    seekLine("seek over the whole table", "BM_RandomSeek/whole_table");
    for (const char *name : {"BM_Append/1000000/0/iterations:1", "BM_Append/1000000/1/iterations:1"}) {
        if (collector.nsPerItem[name] > 0) // a run is 1M records
            std::printf("  %s: %.0fk records/s\n", name, 1e6 * 1e9 / collector.nsPerItem[name] / 1000);
    }
    seekLine("seek with record read, index built by inserts, over 4,096 keys", "BM_SeekRead/few_keys");
    seekLine("seek with record read, index built by inserts, over the whole table", "BM_SeekRead/whole_table");
    const double insertBuilt = collector.nsPerItem["BM_InsertKey/1000000/0/iterations:100000"];
    const double insertUsed = collector.nsPerItem["BM_InsertKey/1000000/300000/iterations:100000"];
    if (insertBuilt > 0 && insertUsed > 0)
        std::printf("  insert at 1M keys: %.2f us a key into a rebuilt index, %.2f us after 300k inserts\n", insertBuilt / 1000,
                    insertUsed / 1000);
    benchmark::Shutdown();
    return 0;
}
