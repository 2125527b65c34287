// Packing and reindexing the prayers with a table file failing at each of its steps: no
// table error reaches the error handler, the user is told which file and why, every
// prayer is kept with an index that fits, and once the fault is gone the same command
// goes through.
#include "upkeep_sweep.h"

using namespace sweeptest;

class TestUpkeepSweepReindex : public QObject
{
    Q_OBJECT

private slots:
    void reindexSweep_data() { addFaultRows(); }
    // Packing and reindexing the prayers, failing at each table step.
    void reindexSweep()
    {
        QFETCH(StepFault, fault);
        DataFolder f;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 3);
        const auto fixture = dataFiles(f.folder());

        FaultSweep sweep(tableFiles());
        ReindexResult result = ReindexResult::Cancelled;
        reindexOnce(f.folder(), &result);
        QCOMPARE(result, ReindexResult::Done);
        const int steps = sweep.steps();
        QVERIFY(steps > 10);
        writeFiles(f.folder(), fixture);

        for (int k = 1; k <= steps; ++k) {
            writeFiles(f.folder(), fixture);
            sweep.failAt(k, fault);
            const Run run = reindexOnce(f.folder(), &result);
            sweep.disarm();
            const QString when = QStringLiteral("%1 at step %2 (%3): %4").arg(testsupport::stepFaultName(fault)).arg(k).arg(sweep.firedAt(), run.what());
            QVERIFY2(run.errors.isEmpty(), qPrintable(when));
            const auto &last = run.boxes.back();
            if (result == ReindexResult::Done) {
                QVERIFY2(last.caption == QLatin1String("File reindex complete."), qPrintable(when));
            } else if (result == ReindexResult::Failed) {
                QVERIFY2(namesFault(last.text, sweep, fault, f.folder()), qPrintable(when + QStringLiteral(": the file is not named")));
            } else {
                QVERIFY2(run.boxes.size() == 2 && last.caption == kRetryCaption, qPrintable(when));
            }
            if (fault != StepFault::Journal)
                QVERIFY2(recoverSwaps(f.folder()), qPrintable(when));
            QFile::remove(f.path(journalName()));
            if (!changesFile(fault) || !QStringList{QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt")}.contains(firedFile(sweep))) {
                // Every prayer there, once; a fitting index when one is there.
                const std::optional<DataSet> got = readSetQuietly(f.folder());
                QVERIFY2(got && got->prayers == here.prayers, qPrintable(when + QStringLiteral(": the prayers changed")));
                QString why;
                QVERIFY2(!QFile::exists(f.path(QStringLiteral("prname.ntx"))) || prayerIndexFits(f.folder(), &why),
                         qPrintable(when + QStringLiteral(": ") + why));
            }
            QVERIFY2(halfWay(f.folder()).isEmpty(), qPrintable(when + QStringLiteral(": left ") + halfWay(f.folder()).join(' ')));

            if (QTest::currentTestFailed())
                return;
            if (result == ReindexResult::Done)
                continue; // it went through in spite of the fault
            writeFiles(f.folder(), fixture);
            reindexOnce(f.folder(), &result);
            QVERIFY2(result == ReindexResult::Done, qPrintable(when + QStringLiteral(", then: not done")));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TestUpkeepSweepReindex)
#include "test_upkeep_sweepreindex.moc"
