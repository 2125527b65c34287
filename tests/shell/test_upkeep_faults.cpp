// Start-up merges that fail at each of their file steps (a copy, rename or delete
// refused, a table command failing) and at table writes: each of the user's tables must
// come out whole, old or merged, and the next start must finish the job.
#include "platform/db/DbFile.h"
#include "support_upgrade.h"

#include <QtTest>

#include <memory>

using namespace upkeeptest;
using platform::db::DbFile;

class TestUpkeepFaults : public QObject
{
    Q_OBJECT

    // One fixture, copied for each run.
    std::unique_ptr<DataFolder> fixture_;
    Upgrade upgrade_;

private slots:
    void initTestCase()
    {
        ErrorLog errors;
        fixture_ = std::make_unique<DataFolder>();
        upgrade_ = makeUpgrade(*fixture_);
    }
    void cleanupTestCase() { fixture_.reset(); }

    // A failure at any file step (a copy, rename or delete refused, a table command
    // failing) leaves each table old or merged, and the next start merges it.
    void failedStepLeavesTablesWhole()
    {
        int steps = 0;
        {
            DataFolder f;
            copyFiles(*fixture_, f);
            ErrorLog errors;
            StepHook count([&](const QString &, const QString &) { return ++steps, true; });
            mergeAll(f.folder());
        }
        QVERIFY(steps > 40);
        for (int k = 1; k <= steps; ++k) {
            DataFolder f;
            copyFiles(*fixture_, f);
            ErrorLog errors;
            const Upgrade &u = upgrade_;
            QString failed;
            {
                int n = 0;
                StepHook fail([&](const QString &step, const QString &file) {
                    if (++n != k)
                        return true;
                    failed = step + QLatin1Char(' ') + QFileInfo(file).fileName();
                    return false;
                });
                mergeAll(f.folder());
            }
            QVERIFY(recoverSwaps(f.folder()));
            checkWhole(f, u, QStringLiteral("step %1 (%2) failed").arg(k).arg(failed));
            if (QTest::currentTestFailed())
                return;
            mergeAll(f.folder());
            checkMerged(f, u);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The same for a write of the table engine that fails.
    void failedWriteLeavesTablesWhole()
    {
        int writes = 0;
        {
            DataFolder f;
            copyFiles(*fixture_, f);
            ErrorLog errors;
            const platform::ScopedHook countWrites(DbFile::writeHook(), [&](const QString &, int64_t, int64_t) { ++writes; });
            mergeAll(f.folder());
        }
        QVERIFY(writes > 50);
        const int stride = std::max(1, writes / 25);
        for (int k = 1; k <= writes; k += stride) {
            DataFolder f;
            copyFiles(*fixture_, f);
            ErrorLog errors;
            const Upgrade &u = upgrade_;
            int n = 0;
            {
                const platform::ScopedHook failWrite(DbFile::writeHook(), [&](const QString &path, int64_t, int64_t) {
                    if (++n == k)
                        throw platform::makeError(QStringLiteral("TEST"), platform::EG_WRITE, QStringLiteral("WRITE"),
                                                  QStringLiteral("injected"), path, 28);
                });
                mergeAll(f.folder());
            }
            QVERIFY(recoverSwaps(f.folder()));
            checkWhole(f, u, QStringLiteral("write %1 failed").arg(k));
            if (QTest::currentTestFailed())
                return;
            mergeAll(f.folder());
            checkMerged(f, u);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(TestUpkeepFaults)
#include "test_upkeep_faults.moc"
