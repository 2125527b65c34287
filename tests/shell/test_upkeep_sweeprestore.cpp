// A restore with a table file failing at each of its steps, in the backup and in the
// data folder: no table error reaches the error handler, the user is told which file
// and why, the data folder holds its own files or the backup's whole, with a prayer
// index that fits, and once the fault is gone the same restore goes through.
#include "upkeep_sweep.h"

using namespace sweeptest;

class TestUpkeepSweepRestore : public QObject
{
    Q_OBJECT

private slots:
    void restoreSweep_data() { addFaultRows(); }
    // A restore from a backup folder, failing at each table step of the backup's files
    // and of the data folder's.
    void restoreSweep()
    {
        QFETCH(StepFault, fault);
        DataFolder f;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 2);
        const auto fixture = dataFiles(f.folder());
        QTemporaryDir sourceDir;
        const QString source = sourceDir.path() + QLatin1Char('/');
        const DataSet backup = makeDataSet(source, QStringLiteral("backup"), 3);
        QVERIFY(QFile::remove(QDir(source).filePath(QStringLiteral("prname.ntx"))));
        const auto backupFiles = dataFiles(source);

        FaultSweep sweep(tableFiles());
        QCOMPARE(restoreOnce(f.folder(), source).boxes.front().caption, QStringLiteral("Restore is complete"));
        const int steps = sweep.steps();
        QVERIFY(steps > 10);

        for (int k = 1; k <= steps; ++k) {
            writeFiles(f.folder(), fixture);
            writeFiles(source, backupFiles);
            sweep.failAt(k, fault);
            const Run run = restoreOnce(f.folder(), source);
            sweep.disarm();
            const QString when = QStringLiteral("%1 at step %2 (%3): %4").arg(testsupport::stepFaultName(fault)).arg(k).arg(sweep.firedAt(), run.what());
            QVERIFY2(run.errors.isEmpty(), qPrintable(when));
            QVERIFY2(run.boxes.size() == 1, qPrintable(when));
            const auto &box = run.boxes.front();
            const bool done = box.caption == QLatin1String("Restore is complete");
            if (!done) {
                QVERIFY2(box.text.startsWith(kRestoreError) || box.text.contains(QLatin1String("in use")), qPrintable(when));
                QVERIFY2(namesFault(box.text, sweep, fault, f.folder()), qPrintable(when + QStringLiteral(": the file is not named")));
            }
            QFile::remove(QDir(source).filePath(journalName()));
            // A journal of the restore's own left for the next start is finished first.
            if (fault != StepFault::Journal)
                QVERIFY2(recoverSwaps(f.folder()), qPrintable(when));
            QFile::remove(f.path(journalName()));
            const std::optional<DataSet> got = readSetQuietly(f.folder());
            // A fault that cut or removed a restored file after it went in (as the Recent
            // selections are read from it) is the fault's doing, not the restore's.
            const bool cutAfter = done && changesFile(fault) && !sweep.firedAt().contains(QLatin1Char('$'));
            if (done && !cutAfter) {
                QVERIFY2(got == backup, qPrintable(when + QStringLiteral(": restored, but not the backup")));
                QString why;
                QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            } else if (!done) {
                // Left as it was, but for what the fault itself did to a file.
                auto expected = fixture;
                auto now = dataFiles(f.folder());
                if (changesFile(fault)) {
                    expected.erase(firedFile(sweep));
                    now.erase(firedFile(sweep));
                }
                QVERIFY2(now == expected, qPrintable(when + QStringLiteral(": the data folder changed")));
            }
            QVERIFY2(halfWay(f.folder()).isEmpty(), qPrintable(when + QStringLiteral(": left ") + halfWay(f.folder()).join(' ')));
            QVERIFY2(halfWay(source).isEmpty(), qPrintable(when + QStringLiteral(": left in the backup ") + halfWay(source).join(' ')));

            if (QTest::currentTestFailed())
                return;
            if (done)
                continue; // it went through in spite of the fault
            writeFiles(f.folder(), fixture);
            writeFiles(source, backupFiles);
            const Run again = restoreOnce(f.folder(), source);
            QVERIFY2(again.boxes.size() == 1 && again.boxes.front().caption == QLatin1String("Restore is complete"),
                     qPrintable(when + QStringLiteral(", then: ") + again.what()));
            QVERIFY2(readSetQuietly(f.folder()) == backup, qPrintable(when + QStringLiteral(", then: not restored")));
            if (QTest::currentTestFailed())
                return;
        }
        Q_UNUSED(here);
    }
};

QTEST_MAIN(TestUpkeepSweepRestore)
#include "test_upkeep_sweeprestore.moc"
