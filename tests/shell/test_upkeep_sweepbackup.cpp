// A backup with a table file failing at each of its steps (an I/O error, a full disk, a
// short read, the file cut or removed, a foreign upkeep journal appearing), and backups
// and restores of damaged tables: no table error reaches the error handler (whose box
// for a damaged file can only end the program, losing the open cards' changes), the
// user is told which file and why, the data folder keeps its files, nothing is left
// half-made, and once the fault is gone the same backup goes through.
#include "upkeep_sweep.h"

using namespace sweeptest;

class TestUpkeepSweepBackup : public QObject
{
    Q_OBJECT

    // Damage of a kind a table file of the set may have: a header length far beyond the
    // file, or a memo file whose blocks the table points at are cut off.
    static void damage(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (path.endsWith(QLatin1String(".dbt"))) {
            QVERIFY(f.resize(600));
        } else {
            QVERIFY(f.seek(8));
            QCOMPARE(f.write("\xff\xff", 2), qint64(2));
        }
    }

private slots:
    void damagedTable_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : backupSet())
            QTest::newRow(qPrintable(name)) << name;
    }
    // A table or memo file of the data folder damaged before a backup: the user is told
    // the backup failed, which file and that it is damaged; no error reaches the error
    // handler, no half-made backup is left beside the backup folder, the earlier backup
    // stays, and the data folder is not touched.
    void damagedTable()
    {
        QFETCH(QString, file);
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("now"), 2);
        damage(f.path(file));
        const auto before = dataFiles(f.folder());
        QTemporaryDir beside;
        const QString target = beside.filePath(QStringLiteral("backup")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(target));
        const DataSet earlier = makeDataSet(target, QStringLiteral("earlier"), 1);
        QVERIFY(QFile::remove(target + QStringLiteral("prname.ntx")));
        const auto earlierFiles = dataFiles(target);

        const Run run = backupOnce(f.folder(), target);

        QVERIFY2(run.errors.isEmpty(), qPrintable(run.what()));
        QCOMPARE(run.boxes.size(), size_t(1));
        QCOMPARE(run.boxes.front().caption, QStringLiteral("WARNING!!!"));
        const QString &text = run.boxes.front().text;
        QVERIFY2(text.startsWith(kBackupError), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(f.path(file))) && text.contains(QLatin1String("damaged")), qPrintable(text));
        QVERIFY(dataFiles(f.folder()) == before);
        QVERIFY(dataFiles(target) == earlierFiles);
        QCOMPARE(QDir(beside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"backup"});
    }

    void damagedBackup_data() { damagedTable_data(); }
    // A restore from a backup with a damaged table or memo file: told which file of the
    // backup and that it is damaged; the data folder is left as it was.
    void damagedBackup()
    {
        QFETCH(QString, file);
        DataFolder f;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 2);
        const auto before = dataFiles(f.folder());
        QTemporaryDir backup;
        const QString source = backup.path() + QLatin1Char('/');
        makeDataSet(source, QStringLiteral("backup"), 3);
        QVERIFY(QFile::remove(source + QStringLiteral("prname.ntx")));
        damage(source + file);

        const Run run = restoreOnce(f.folder(), source);

        QVERIFY2(run.errors.isEmpty(), qPrintable(run.what()));
        QCOMPARE(run.boxes.size(), size_t(1));
        const QString &text = run.boxes.front().text;
        QVERIFY2(text.startsWith(kRestoreError), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(source + file)) && text.contains(QLatin1String("damaged")), qPrintable(text));
        QVERIFY(dataFiles(f.folder()) == before);
        QCOMPARE(readSet(f.folder()), here);
        QVERIFY(halfWay(f.folder()).isEmpty());
    }

    void backupSweep_data() { addFaultRows(); }
    // A backup into a folder of its own, failing at each table step.
    void backupSweep()
    {
        QFETCH(StepFault, fault);
        DataFolder f;
        const DataSet now = makeDataSet(f.folder(), QStringLiteral("now"), 2);
        const auto fixture = dataFiles(f.folder());
        QTemporaryDir beside;
        const QString target = beside.filePath(QStringLiteral("backup")) + QLatin1Char('/');
        const QStringList besideBefore = QDir(beside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        FaultSweep sweep(tableFiles());
        QCOMPARE(backupOnce(f.folder(), target).boxes.front().caption, QStringLiteral("Backup is complete"));
        const int steps = sweep.steps();
        QVERIFY(steps > 10);

        for (int k = 1; k <= steps; ++k) {
            writeFiles(f.folder(), fixture);
            QDir(target).removeRecursively();
            sweep.failAt(k, fault);
            const Run run = backupOnce(f.folder(), target);
            sweep.disarm();
            const QString when = QStringLiteral("%1 at step %2 (%3): %4").arg(testsupport::stepFaultName(fault)).arg(k).arg(sweep.firedAt(), run.what());
            QVERIFY2(run.errors.isEmpty(), qPrintable(when));
            QVERIFY2(run.boxes.size() == 1, qPrintable(when));
            const auto &box = run.boxes.front();
            if (box.caption == QLatin1String("Backup is complete")) {
                QVERIFY2(readSetQuietly(target) == now, qPrintable(when + QStringLiteral(": the backup is not the data")));
            } else {
                QVERIFY2(box.text.startsWith(kBackupError), qPrintable(when));
                QVERIFY2(namesFault(box.text, sweep, fault, f.folder()), qPrintable(when + QStringLiteral(": the file is not named")));
            }
            // The data folder is only read: whatever the fault did not do to it stays.
            auto expected = fixture;
            auto got = dataFiles(f.folder());
            if (changesFile(fault)) {
                expected.erase(firedFile(sweep));
                got.erase(firedFile(sweep));
            }
            QVERIFY2(got == expected, qPrintable(when + QStringLiteral(": the data folder changed")));
            QVERIFY2(halfWay(f.folder()).isEmpty(), qPrintable(when + QStringLiteral(": left ") + halfWay(f.folder()).join(' ')));
            const QStringList besideNow = QDir(beside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            QStringList extra = besideNow;
            for (const QString &name : besideBefore + QStringList{QStringLiteral("backup")})
                extra.removeAll(name);
            QVERIFY2(extra.isEmpty(), qPrintable(when + QStringLiteral(": left beside the backup: ") + extra.join(' ')));

            // The fault gone (the data folder as it was), the same backup goes through.
            if (box.caption == QLatin1String("Backup is complete"))
                continue;
            QFile::remove(f.path(journalName()));
            QDir(target).removeRecursively();
            writeFiles(f.folder(), fixture);
            const Run again = backupOnce(f.folder(), target);
            QVERIFY2(again.boxes.size() == 1 && again.boxes.front().caption == QLatin1String("Backup is complete"),
                     qPrintable(when + QStringLiteral(", then: ") + again.what()));
            QVERIFY2(readSetQuietly(target) == now, qPrintable(when + QStringLiteral(", then: the backup is not the data")));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TestUpkeepSweepBackup)
#include "test_upkeep_sweepbackup.moc"
