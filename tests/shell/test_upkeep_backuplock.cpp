// A backup while another workstation works on the same tables, each workstation a
// process of its own (this test program started again in the child role). Work that
// holds a table exclusively (a pack) is waited for, and one that goes on too long is
// reported; a save made while the backup copies waits for it and then goes through. The
// backup always holds each table with its own memo file: the state from before the other
// work, or from after it, never half of each.
#include "platform/db/DbfTable.h"
#include "shell/upkeep/Backup.h"
#include "support_upgrade.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace upkeeptest;
using namespace shell::upkeep;
using platform::db::DbfTable;

namespace {

const char *kChildRole = "VELLORA_BACKUPLOCK_CHILD";

QString readLine()
{
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return QString();
    return QString::fromLatin1(line).trimmed();
}

void say(const char *line)
{
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

// Gives the first memo of record 1 of the layout table a new text, as a save does:
// the memo's new blocks first, then the record that points at them.
void changeFirstLayout(DbfTable &table)
{
    QByteArray rec;
    table.readRecord(1, rec);
    for (int i = 0; i < int(table.fields().size()); ++i) {
        if (table.fields()[size_t(i)].type != 'M')
            continue;
        const QString text = table.getField(rec, i).toText();
        if (text.isEmpty())
            continue;
        table.putField(rec, i, platform::Value(QStringLiteral("changed by the other workstation ") + text));
        break;
    }
    table.writeRecord(1, rec);
    table.commit();
}

// The other workstation, in the data folder. "exclusive": opens the layout table
// exclusively, says "held"; on "change" changes a layout and packs the table (both
// files written anew), closes and says "done". "shared": opens it shared, says "open";
// on "save" says "saving", saves a layout under its record lock and says "saved".
// "quit" ends either.
int runChild(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString role = qEnvironmentVariable(kChildRole);
    const bool exclusive = role == QLatin1String("exclusive");
    DbfTable table;
    try {
        table.open(QStringLiteral("layout.dbf"), DbfTable::OpenOptions{!exclusive, false});
        say(exclusive ? "held" : "open");
        const QString command = readLine();
        if (command == QLatin1String("change")) {
            // The backup has begun by now, and meets the table held.
            QThread::msleep(200);
            changeFirstLayout(table);
            table.pack();
            table.close();
            say("done");
        } else if (command == QLatin1String("save")) {
            say("saving");
            if (!table.lockRecord(1))
                return 3;
            changeFirstLayout(table);
            table.unlockRecord(1);
            table.close();
            say("saved");
        }
    } catch (const platform::ERROR &e) {
        std::fprintf(stdout, "error: %s\n", qPrintable(e.DESCRIPTION));
        std::fflush(stdout);
        return 2;
    }
    return 0;
}

struct Child
{
    QProcess process;

    void start(const QString &role, const QString &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildRole), role);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    // The next line the child says, or "" when none came within the time.
    QString next(int ms = 60000)
    {
        while (!process.canReadLine() && process.waitForReadyRead(ms)) {
        }
        return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
    }
    void tell(const char *line)
    {
        process.write(line);
        process.write("\n");
        process.waitForBytesWritten();
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            tell("quit");
            if (!process.waitForFinished(30000))
                process.kill();
        }
    }
};

// The folder dialog answers with the backup folder.
struct FolderPick
{
    QString answer;
    platform::ScopedHook<FolderDialog> hook{folderDialogHook(), [this](QWidget *, const QString &, const QString &) { return answer; }};
};

// One backup of the data folder into the target, the confirmation answered "&Yes".
bool backUp(const DataFolder &f, const QString &target)
{
    FakeShell shell;
    FolderPick folder;
    folder.answer = target;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
    return saveDataFiles(shell, f.folder());
}

const QString kInUse = QStringLiteral("Backup FAILED! The data files are in use by another workstation. Wait until it has "
                                      "finished with them, and try again.");

} // namespace

class TestUpkeepBackupLock : public QObject
{
    Q_OBJECT

private slots:
    // The other workstation holds the layout table exclusively when the backup begins,
    // then changes a layout and packs the table: the backup waits and copies the tables
    // as they are afterwards, each whole with its memo file.
    void exclusiveWorkIsWaitedFor()
    {
        DataFolder f;
        ErrorLog errors;
        const DataSet before = makeDataSet(f.folder(), QStringLiteral("now"), 2);
        const QString target = f.sub(QStringLiteral("backup"));
        Child other;
        other.start(QStringLiteral("exclusive"), f.folder());
        QCOMPARE(other.next(), QStringLiteral("held"));

        BoxScript boxes;
        platform::ScopedHook wait(backupWaitHook(), 120000);
        bool told = false;
        StepHook step([&](const QString &, const QString &) {
            if (!told) {
                told = true;
                other.tell("change");
            }
            return true;
        });
        QVERIFY(backUp(f, target));

        QCOMPARE(other.next(), QStringLiteral("done"));
        QCOMPARE(boxes.captions(), QStringList{"Backup is complete"});
        const DataSet after = readSet(f.folder());
        QVERIFY(after.layouts != before.layouts);
        QVERIFY(readSet(target) == after);
    }

    // Exclusive work that outlasts the wait: the backup says the files are in use, and
    // writes nothing into the backup folder.
    void exclusiveWorkThatLastsIsReported()
    {
        DataFolder f;
        ErrorLog errors;
        makeDataSet(f.folder(), QStringLiteral("now"), 2);
        const QString target = f.sub(QStringLiteral("backup"));
        const DataSet earlier = makeDataSet(target, QStringLiteral("earlier"), 1);
        const auto earlierBytes = folderBytes(target);
        Child other;
        other.start(QStringLiteral("exclusive"), f.folder());
        QCOMPARE(other.next(), QStringLiteral("held"));

        BoxScript boxes;
        platform::ScopedHook wait(backupWaitHook(), 300);
        QVERIFY(backUp(f, target));

        QCOMPARE(boxes.captions(), QStringList{"WARNING!!!"});
        QCOMPARE(boxes.boxes[0].text, kInUse);
        QVERIFY(folderBytes(target) == earlierBytes);
        QCOMPARE(readSet(target), earlier);
    }

    // A save on the other workstation while the backup copies: it waits until the copy is
    // done and then goes through; the backup holds the layouts as they were before it.
    void aSaveWaitsForTheBackup()
    {
        DataFolder f;
        ErrorLog errors;
        const DataSet before = makeDataSet(f.folder(), QStringLiteral("now"), 2);
        const QString target = f.sub(QStringLiteral("backup"));
        Child other;
        other.start(QStringLiteral("shared"), f.folder());
        QCOMPARE(other.next(), QStringLiteral("open"));

        BoxScript boxes;
        bool told = false;
        QString savedDuringCopy;
        StepHook step([&](const QString &name, const QString &) {
            // Once the tables are held, at the first copy: the save is made now.
            if (told || name == QLatin1String("HOLD"))
                return true;
            told = true;
            other.tell("save");
            savedDuringCopy = other.next();
            if (savedDuringCopy == QLatin1String("saving"))
                savedDuringCopy = other.next(500);
            return true;
        });
        QVERIFY(backUp(f, target));

        QVERIFY(told);
        QCOMPARE(savedDuringCopy, QString()); // still waiting while the backup copied
        QCOMPARE(other.next(), QStringLiteral("saved"));
        QVERIFY(other.process.waitForFinished(30000));
        QCOMPARE(other.process.exitCode(), 0);
        QCOMPARE(boxes.captions(), QStringList{"Backup is complete"});
        QCOMPARE(readSet(target), before);
        const DataSet after = readSet(f.folder());
        QVERIFY(after.layouts != before.layouts);
        QCOMPARE(after.prayers, before.prayers);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildRole))
        return runChild(argc, argv);
    QApplication application(argc, argv);
    TestUpkeepBackupLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_upkeep_backuplock.moc"
