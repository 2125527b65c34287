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
// What the checks on a table's files cost: a change looks once under its lock at each
// file it writes (its name in its folder, one statx), and writes look at the open file
// only where a change of the file meanwhile could go unseen (a file's first write since
// its look, a write reaching its end, the last write of a file another file's writes
// follow; an index once a call has written it); an exclusive open's append makes its
// look with the write of its records. The looks ask for no times: on this kernel (6.18)
// a look that hands out a file's change time makes the next write stamp the file anew
// through the journal, which cost more than the look itself (an fstat between two
// appends' writes took them from 0.6 to 1.0 us; a statx of the name without times, 0.9).
// This program built at the engine before the checks (fe140c5) and at this one, run
// alternately on one core, files in /tmp on ext4, medians of 16 in two sets of 8 (each
// set's ratio in brackets), on an 8-core machine at load 0.5-1. Aim: a save within 1.2x,
// one-by-one appends within 1.5x.
//                                     before checks  now
//   save, 1k records, 40 chars          12.2 us    13.3 (1.09x)  [1.10x 1.06x]
//   save, 1k records, 3,000 chars       15.9 us    17.1 (1.08x)  [1.04x 1.13x]
//   save, 100k records, 40 chars        17.7 us    19.3 (1.09x)  [1.08x 1.11x]
//   save, 100k records, 3,000 chars     22.3 us    24.2 (1.09x)  [1.06x 1.10x]
//   1M one-by-one exclusive appends     0.94 s     1.32 (1.41x)  [1.42x 1.42x]
//   1M appends in bulk                  0.26 s     0.27 (1.02x)
//   100k appends with memo text         0.53 s     0.61 (1.16x)
//   pack / reindex of 100k records      52.9 / 29.8 ms   54.2 / 31.2 (1.02x / 1.05x)
//   insert a key at 1M keys (exclusive) 2.23 us    2.59 (1.16x; 2.87 with a look at every write)
// In system calls, a save makes 37 where fe140c5 made 30 (at 1k records: 10 locks,
// 10.2 reads, 7.6 writes, 9 looks, against 12, 7.2, 7.6 and 3; at 100k, 40 against 33):
// the looks are four at names (the index as its paths are checked before the table is
// written, the table, the memo file, the index as it is written) and five at open files;
// the extra reads are the record and the table's and memo file's headers read again
// under their locks, and the index header as its paths are checked. An index entry that
// moves takes one call (one lock, one header read, one look) where it took two. A one-by-one append
// makes 3 (its two writes and the look) where it made 2. The look at the name costs
// about 0.3 us, against about 0.9 us for a whole append before the checks: with any
// look an operation, appends stay near 1.4x.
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
