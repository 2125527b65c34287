// Start-up merges of a table with memos in a process killed at each of their file steps
// and at table writes along the way, the prayer index build among them: once the next
// start has recovered, each table is whole, old or merged, and the merge then completes.
// Failures at every step of all three tables are injected in-process by the faults test.
// And a journal left behind because its removal was refused, with a later kill.
#include "platform/db/DbFile.h"
#include "support_upgrade.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace upkeeptest;
using platform::db::DbFile;

namespace {

// The layouts and prayers merges and the prayer index, as the start-up runs them.
void mergeMemoTables(const QString &folder)
{
    removeWorkFiles(folder);
    for (Table t : {Table::Layouts, Table::Prayers})
        applyPlan(t, folder, planFor(t, folder, Answer::Merge));
    buildPrayerIndex(folder);
}

} // namespace

class TestUpkeepCrash : public QObject
{
    Q_OBJECT

private slots:
    // A process killed at any file step or table write: after the next start's recovery
    // every table is old or merged, and the merge then completes.
    void killedMergeComesOutWhole()
    {
        QStringList steps;
        int writes = 0;
        {
            DataFolder f;
            ErrorLog errors;
            makeUpgrade(f);
            StepHook count([&](const QString &step, const QString &) { return steps << step, true; });
            const platform::ScopedHook countWrites(DbFile::writeHook(), [&](const QString &, int64_t, int64_t) { ++writes; });
            mergeMemoTables(f.folder());
        }
        struct Kill
        {
            int step, write;
        };
        // Every step that moves, copies or deletes a file; a table command is killed
        // inside, at one of its writes.
        std::vector<Kill> kills;
        for (int k = 1; k <= int(steps.size()); ++k)
            if (!steps[k - 1].startsWith(QLatin1String("DB")) && steps[k - 1] != QLatin1String("FIELDPUT"))
                kills.push_back({k, 0});
        QVERIFY(kills.size() > 15);
        const int stride = std::max(1, writes / 12);
        for (int w = 1; w <= writes; w += stride)
            kills.push_back({0, w});

        // One fixture, copied for each run.
        DataFolder fixture;
        const Upgrade u = makeUpgrade(fixture);
        for (const Kill &kill : kills) {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            const pid_t pid = fork();
            if (pid == 0) {
                int n = 0, w = 0;
                shell::upkeep::fileStepHook().replace([&](const QString &, const QString &) {
                    if (++n == kill.step)
                        raise(SIGKILL);
                    return true;
                });
                DbFile::writeHook().replace([&](const QString &, int64_t, int64_t) {
                    if (++w == kill.write)
                        raise(SIGKILL);
                });
                mergeMemoTables(f.folder());
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            const QString when = kill.step ? QStringLiteral("killed at step %1").arg(kill.step) : QStringLiteral("killed at write %1").arg(kill.write);
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(when + QStringLiteral(": the child was not killed")));
            QVERIFY(recoverSwaps(f.folder()));
            checkWhole(f, u, when);
            if (QTest::currentTestFailed())
                return;
            mergeMemoTables(f.folder());
            checkMerged(f, u, false);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A journal whose removal was refused once its renames were made stays behind with
    // nothing left to do, naming the merge's temporary files; the next table's merge
    // writes its work files under those names. Killed at any step after that, the next
    // start's recovery must not take them for renames still to make: every table comes
    // out old or merged.
    void journalLeftBehindIsNotTakenUpAgain()
    {
        const auto refuseJournalRemoval = [](const QString &step, const QString &file) {
            return step != QLatin1String("ERASE") || QFileInfo(file).fileName() != journalName();
        };
        QStringList steps;
        {
            DataFolder f;
            ErrorLog errors;
            makeUpgrade(f);
            StepHook count([&](const QString &step, const QString &file) {
                steps << step + QLatin1Char(' ') + QFileInfo(file).fileName();
                return refuseJournalRemoval(step, file);
            });
            mergeMemoTables(f.folder());
        }
        const qsizetype refused = steps.indexOf(QStringLiteral("ERASE ") + journalName());
        QVERIFY2(refused >= 0, qPrintable(steps.join(' ')));

        DataFolder fixture;
        const Upgrade u = makeUpgrade(fixture);
        for (int k = int(refused) + 2; k <= int(steps.size()); ++k) {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            const pid_t pid = fork();
            if (pid == 0) {
                int n = 0;
                shell::upkeep::fileStepHook().replace([&](const QString &step, const QString &file) {
                    if (++n == k)
                        raise(SIGKILL);
                    return refuseJournalRemoval(step, file);
                });
                mergeMemoTables(f.folder());
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            const QString when = QStringLiteral("journal's removal refused, killed at step %1 (%2)").arg(k).arg(steps[k - 1]);
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     qPrintable(when + QStringLiteral(": the child was not killed")));
            QVERIFY(recoverSwaps(f.folder()));
            checkWhole(f, u, when);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(TestUpkeepCrash)
#include "test_upkeep_crash.moc"
