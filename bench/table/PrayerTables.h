#pragma once
// The prayer tables the table benchmarks read: one per size, with its index on the
// title, built once in a folder of the run's own and shared by the benchmarks.
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"

#include <QTemporaryDir>

#include <map>
#include <vector>

namespace bench {

inline QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

inline const std::vector<platform::db::FieldDef> kFields = {
    {QStringLiteral("PRNAME"), 'C', 30, 0, 0},
    {QStringLiteral("PRTYPE"), 'C', 1, 0, 0},
    {QStringLiteral("PRALIGN"), 'N', 1, 0, 0},
    {QStringLiteral("PRTEXT"), 'M', 10, 0, 0},
    {QStringLiteral("PRFONT"), 'C', 51, 0, 0},
};

inline QString keyFor(int64_t i)
{
    // Scrambled so the index is not built from keys already in order.
    const uint64_t k = (uint64_t(i) * 2654435761u) % 100000007u;
    return QStringLiteral("Prayer %1").arg(k, 10, 10, QLatin1Char('0'));
}

// One table per size, built once and shared by the read benchmarks.
inline QString tableOf(int64_t n)
{
    static std::map<int64_t, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const QString path = workDir().filePath(QStringLiteral("t%1.dbf").arg(n));
    using namespace platform::db;
    DbfTable::create(path, kFields);
    DbfTable t;
    t.open(path, {false, false});
    QByteArray rec = t.blankRecord();
    const QString memo = QStringLiteral("{\\rtf1\\ansi The Lord is my shepherd; I shall not want.\\par}");
    DbfTable::BulkAppend bulk(t);
    for (int64_t i = 0; i < n; ++i) {
        rec = t.blankRecord();
        bulk.putField(rec, 0, keyFor(i));
        bulk.putField(rec, 2, 1.0);
        if (i % 10 == 0)
            bulk.putField(rec, 3, memo);
        bulk.add(rec);
    }
    bulk.flush();
    t.commit();
    t.close();
    WorkArea a;
    a.open(path, false, false);
    a.createIndex(workDir().filePath(QStringLiteral("t%1.ntx").arg(n)), QStringLiteral("PRNAME"), false);
    made[n] = path;
    return path;
}

} // namespace bench
