// Backup and restore of the data files: every answer and message of both commands, the
// same-folder test, the newer-file test, restores refused while the tables are in use,
// and backups and restores that fail or are killed at each file step: the earlier
// backup, or the user's files, come out whole, old or new, record by record.
#include "platform/db/DbFile.h"
#include "shell/upkeep/Backup.h"
#include "shell/upkeep/RecentSelections.h"
#include "support_upgrade.h"
#include "support_user.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <set>

using namespace upkeeptest;
using namespace shell::upkeep;

namespace {

// The folder dialog answers with a set folder and notes what it was asked.
struct FolderPick
{
    // An empty answer stands for a cancelled folder dialog, as in the rows of backup_data and
    // restore_data that leave the pick empty.
    QString answer;
    QStringList prompts, starts;
    // The hook captures this, so a FolderPick has to stay where it was created for as long as the
    // hook is set. It is declared last: the strings it writes to exist before it is installed and
    // are destroyed only after it is removed.
    platform::ScopedHook<FolderDialog> hook{folderDialogHook(), [this](QWidget *, const QString &prompt, const QString &start) {
                                                prompts << prompt;
                                                starts << start;
                                                return answer;
                                            }};
};

// The pair is chosen so that date and time of day disagree: the files here carry 10:00 on the
// first day, the backup 09:00 on the second. Comparing hours alone would call the files here newer
// and bring up a warning that the rows do not expect.
const QDateTime kHere(QDate(2024, 1, 1), QTime(10, 0, 0));
const QDateTime kBackup(QDate(2024, 1, 2), QTime(9, 0, 0)); // a later day, an earlier hour

// Gives the files of the set one common date, so that a test can then make a single file newer.
// Files that are not in the folder are passed over and not created, since some sets are incomplete
// on purpose.
void stampSet(const QString &folder, const QDateTime &when)
{
    for (const QString &name : backupSet())
        if (QFile::exists(QDir(folder).filePath(name)))
            QVERIFY(touch(QDir(folder).filePath(name), when));
}

// Files of a folder whose names show they were left half-way ("$layout.dbf", a journal).
QStringList leftovers(const QString &folder)
{
    // Relies on unfinished files having names that begin with a dollar sign. An empty list after a
    // command or a recovery means that nothing was left half-way.
    QStringList names = QDir(folder).entryList({QStringLiteral("$*")}, QDir::Files);
    names.removeAll(FolderHold::lockFileName()); // the lock a restore holds the folder by stays, empty
    return names;
}

// A folder's files without that lock.
std::map<QString, QByteArray> userFiles(const QString &folder)
{
    // A restore leaves the lock file in the folder even when it changes nothing else. Comparisons
    // with the state before would fail on it, so it is dropped here.
    auto files = folderBytes(folder);
    files.erase(FolderHold::lockFileName());
    return files;
}

const QString kSame = QStringLiteral("Backup FAILED! Destination folder can not be the same as the source folder. Choose another destination.");
const QString kMissing = QStringLiteral("Data file missing, backup is unusable and will be terminated.");
// The tests that provoke a failure compare only the start of the box's text with this sentence and
// with kRestoreError, because the cause is told after it. The same-folder and missing-file
// messages are compared whole.
const QString kBackupError = QStringLiteral("An error has occurred, backup is unusable and will be terminated.");
const QString kRestoreSame = QStringLiteral("Restore FAILED! Destination folder can not be the same as the source folder. Choose another source.");
const QString kRestoreMissing = QStringLiteral("Data file missing, restore can not continue.");
const QString kRestoreError = QStringLiteral("An error has occurred, restore could not be completed.");

} // namespace

class TestUpkeepBackup : public QObject
{
    Q_OBJECT

private slots:
    // Mode 2 is the restore and mode 1 the backup. The row with 7 settles that any other number is
    // treated as a backup, which only reads the user's files.
    void confirmationDialog_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("backup") << 1 << "Backup data files" << "Backup databases and stationery layouts?";
        QTest::newRow("restore") << 2 << "Restore data files." << "Restore data files from a previous backup?";
        QTest::newRow("any other mode") << 7 << "Backup data files" << "Backup databases and stationery layouts?";
    }
    // Works on the dialog without showing it: the buttons are clicked in code and the result is
    // read after each click. The order of the clicks matters, because each check builds on the
    // result the one before has left.
    void confirmationDialog()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QStringList help;
        // Catches the call that would open the help viewer and notes the owner's name, the file
        // and the caption. No help file needs to exist for this.
        const platform::ScopedHook viewer(quickHelpViewerHook(), [&](QWidget *owner, const QString &file, const QString &helpCaption) {
            help << owner->objectName() << file << helpCaption;
        });
        // The folder serves only to build the path of the help file, as the list compared below
        // shows: "/data/" becomes "/data/qhfiles/QHBackup.rtf".
        shell::DLGBACKUP d(nullptr, mode, QStringLiteral("/data/"));
        QCOMPARE(d.windowTitle(), caption);
        QCOMPARE(d.FIXEDTEXT1->text(), text);
        QCOMPARE(d.PUSHBUTTON1->text(), QStringLiteral("&Cancel"));
        QCOMPARE(d.PUSHBUTTON2->text(), QStringLiteral("&Yes"));
        QCOMPARE(d.PUSHBUTTON3->text(), QStringLiteral("&Help"));
        // Cancel has to be the one default button, so that Enter on a dialog just opened starts
        // neither a backup nor a restore.
        QVERIFY(d.PUSHBUTTON1->isDefault() && !d.PUSHBUTTON2->isDefault() && !d.PUSHBUTTON3->isDefault());
        QCOMPARE(d.PUSHBUTTON1->nextInFocusChain(), d.PUSHBUTTON2);

        // Help leaves the confirmation open; "&Yes" then ends it with 1.
        d.PUSHBUTTON3->click();
        QCOMPARE(help, (QStringList{"DLGBACKUP", "/data/qhfiles/QHBackup.rtf", "Quick help for backup/restore"}));
        QCOMPARE(d.result(), 0);
        d.PUSHBUTTON2->click();
        QCOMPARE(d.RESULT(), 1);
        // Sets a value that none of the buttons gives, so the 0 read after the click can only come
        // from Cancel itself.
        d.setResult(7);
        d.PUSHBUTTON1->click();
        QCOMPARE(d.RESULT(), 0);
    }

    // Checks the wording, since this is the last warning before newer files are overwritten, and
    // the two answers: 1 to go on and 0 to cancel.
    void newerFilesDialog()
    {
        shell::DLGNEWER d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Warning ! Files with more recent dates will be overwriten"));
        QCOMPARE(d.PUSHBUTTON1->text(), QStringLiteral("&No, cancel"));
        QCOMPARE(d.PUSHBUTTON2->text(), QStringLiteral("&Yes, continue"));
        const QStringList lines = d.FIXEDTEXT1->text().split(QLatin1Char('\n'));
        QCOMPARE(lines, (QStringList{"The dates of one or more files in your Kestrane directory are newer",
                                     "than the files to be restored. Do you wish to continue?"}));
        // Yes is clicked first so that the result is 1 when No is tried. A fresh dialog already
        // has the result 0, and a No that did nothing would pass unseen.
        d.PUSHBUTTON2->click();
        QCOMPARE(d.RESULT(), 1);
        d.PUSHBUTTON1->click();
        QCOMPARE(d.RESULT(), 0);
    }

    // An invalid date stands for a file that does not exist. The rows with different days put the
    // later day together with the earlier hour, so that the date has to be weighed before the
    // time.
    void newerDate_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<bool>("newer");
        const QDate day(2024, 3, 5);
        QTest::newRow("later time, same day") << QDateTime(day, QTime(10, 0, 1)) << QDateTime(day, QTime(10, 0, 0)) << true;
        QTest::newRow("later day, earlier time") << QDateTime(day.addDays(1), QTime(8, 0)) << QDateTime(day, QTime(23, 0)) << true;
        QTest::newRow("equal") << QDateTime(day, QTime(10, 0)) << QDateTime(day, QTime(10, 0)) << false;
        QTest::newRow("earlier day, later time") << QDateTime(day, QTime(23, 0)) << QDateTime(day.addDays(1), QTime(8, 0)) << false;
        // A missing file is never newer and never older: both rows with one file absent expect
        // false. A restore into a folder that lacks a file therefore asks nothing on that file's
        // account.
        QTest::newRow("first missing") << QDateTime() << QDateTime(day, QTime(10, 0)) << false;
        QTest::newRow("second missing") << QDateTime(day, QTime(10, 0)) << QDateTime() << false;
    }
    void newerDate()
    {
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(bool, newer);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.dbf"));
        const QString b = dir.filePath(QStringLiteral("b.dbf"));
        // A file is created only for a valid date. In the rows with an invalid one the path goes
        // to NEWERDATE with nothing behind it.
        if (first.isValid())
            QVERIFY(touch(a, first));
        if (second.isValid())
            QVERIFY(touch(b, second));
        QCOMPARE(NEWERDATE(a, b), newer);
    }

    // The result column is not a sign of success. It is false when the confirmation is given up or
    // the data folder itself is picked, and true when the folder dialog is cancelled or a file of
    // the set is missing.
    void backup_data()
    {
        QTest::addColumn<QString>("confirm"); // the button pressed, or "close"
        QTest::addColumn<QString>("pick");     // "default", "default bare", "default upper", "default blanks", "link", "backup", ""
        QTest::addColumn<QString>("remove");   // a file of the set removed from the default folder first
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("box");      // the text of the one box shown, "" for none
        QTest::addColumn<bool>("copied");
        QTest::newRow("confirmation cancelled") << "PUSHBUTTON1" << "backup" << "" << false << "" << false;
        QTest::newRow("confirmation closed") << "close" << "backup" << "" << false << "" << false;
        QTest::newRow("folder dialog cancelled") << "PUSHBUTTON2" << "" << "" << true << "" << false;
        QTest::newRow("the default folder") << "PUSHBUTTON2" << "default" << "" << false << kSame << false;
        // This row and the next three name the data folder in other ways: without the final
        // separator, in capitals, with blanks around it, and through a symbolic link. Each must be
        // recognised as the same folder before anything is written.
        QTest::newRow("without its separator") << "PUSHBUTTON2" << "default bare" << "" << false << kSame << false;
        QTest::newRow("in other letters") << "PUSHBUTTON2" << "default upper" << "" << false << kSame << false;
        QTest::newRow("with blanks around") << "PUSHBUTTON2" << "default blanks" << "" << false << kSame << false;
        QTest::newRow("through a link") << "PUSHBUTTON2" << "link" << "" << false << kSame << false;
        // The set is checked as a whole before copying. With one file missing the target folder
        // must stay empty, so that a partial backup is never taken for a good one.
        QTest::newRow("memo file missing") << "PUSHBUTTON2" << "backup" << "layout.dbt" << true << kMissing << false;
        QTest::newRow("formats missing") << "PUSHBUTTON2" << "backup" << "formats.dbf" << true << kMissing << false;
        QTest::newRow("into a subfolder") << "PUSHBUTTON2" << "backup" << "" << true << "complete" << true;
    }
    // Plays one backup from the confirmation to the final box, and checks along the way what the
    // user was asked, which cursor was shown, and which files were written and where.
    void backup()
    {
        QFETCH(QString, confirm);
        QFETCH(QString, pick);
        QFETCH(QString, remove);
        QFETCH(bool, result);
        QFETCH(QString, box);
        QFETCH(bool, copied);
        DataFolder f;
        ErrorLog errors;
        const DataSet set = makeDataSet(f.folder(), QStringLiteral("now"), 2);
        if (!remove.isEmpty())
            QVERIFY(QFile::remove(f.path(remove)));
        // The backup folder lies inside the data folder, which is where the folder dialog is
        // expected to start. folderBytes leaves out what is in subfolders, so the later comparison
        // of the data folder holds even after a copy.
        const QString target = f.sub(QStringLiteral("backup"));
        QTemporaryDir elsewhere;
        const QString link = elsewhere.filePath(QStringLiteral("data"));
        // The link lies in another temporary folder, so its path has nothing in common with that
        // of the data folder. Only following the link shows that the two are the same.
        QVERIFY(QFile::link(f.dir.path(), link));
        const std::map<QString, QString> picks = {{"", ""},
                                                  {"default", f.folder()},
                                                  {"default bare", f.dir.path()},
                                                  {"default upper", f.dir.path().toUpper()},
                                                  {"default blanks", "  " + f.folder() + "  "},
                                                  {"link", link},
                                                  {"backup", target}};
        FolderPick folder;
        folder.answer = picks.at(pick);
        DialogScript dialogs;
        dialogs.steps.push_back(confirm == QLatin1String("close") ? DialogScript::closeBox() : DialogScript::press(qPrintable(confirm)));
        BoxScript boxes;
        QWidget shellWindow;
        bool busyAtBox = false;
        // The cursor is read at the moment the box appears, because it is back to normal by the
        // time the command has returned in any case. A box under the wait cursor would look as if
        // the program were still busy.
        boxes.onShow = [&](const platform::MessageBoxRequest &) { busyAtBox = shellWindow.cursor().shape() == Qt::WaitCursor; };
        FakeShell shell;
        shell.owner = &shellWindow;
        const auto before = folderBytes(f.folder());

        QCOMPARE(saveDataFiles(shell, f.folder()), result);

        QCOMPARE(dialogs.shown, QStringList{"DLGBACKUP"});
        // Once the confirmation is given up, the folder dialog must not appear at all. When it is
        // reached, it has to be asked exactly once and start at the backup subfolder.
        if (confirm == QLatin1String("PUSHBUTTON2")) {
            QCOMPARE(folder.prompts, QStringList{"Select folder to which data files will be copied."});
            QCOMPARE(folder.starts, QStringList{f.folder() + "backup"});
        } else {
            QVERIFY(folder.prompts.isEmpty());
        }
        if (box.isEmpty()) {
            QVERIFY(boxes.boxes.empty());
        } else {
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QVERIFY(boxes.boxes[0].warning);
            QVERIFY(!busyAtBox);
            if (box == QLatin1String("complete")) {
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Backup is complete"));
                QCOMPARE(boxes.boxes[0].text, QStringLiteral("Data files have been successfully copied to ") + target + QLatin1Char('.'));
            } else {
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("WARNING!!!"));
                QCOMPARE(boxes.boxes[0].text, box);
            }
        }
        QCOMPARE(shellWindow.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(folderBytes(f.folder()) == before); // the default folder itself is never written
        if (copied) {
            auto expected = before;
            // The prayer index can be built again from the prayers, so the set does without it.
            // All the other files at the top of the data folder must arrive with the same bytes.
            expected.erase(QStringLiteral("prname.ntx")); // indexes are not part of the set
            QVERIFY(folderBytes(target) == expected);
            QCOMPARE(readSet(target), set);
        } else {
            QVERIFY(QDir(target).isEmpty());
        }
    }

    // A backup folder whose file is a link to the data file itself: the new backup is
    // made beside it and replaces the folder whole, so the data file is never written
    // over itself and stays whole; the backup then holds a copy of its own.
    void backupNeverWritesOverItsSource()
    {
        DataFolder f;
        ErrorLog errors;
        const DataSet set = makeDataSet(f.folder(), QStringLiteral("now"), 2);
        const QString target = f.sub(QStringLiteral("backup"));
        // This is a hard link, so both names lead to one and the same file and there is no link to
        // follow. A copy that opened the target for writing would cut the user's memo file to
        // nothing before reading it.
        QVERIFY(::link(QFile::encodeName(f.path(QStringLiteral("layout.dbt"))).constData(),
                       QFile::encodeName(QDir(target).filePath(QStringLiteral("layout.dbt"))).constData()) == 0);
        const auto before = folderBytes(f.folder());
        FolderPick folder;
        folder.answer = target;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
        BoxScript boxes;
        FakeShell shell;

        QVERIFY(saveDataFiles(shell, f.folder()));

        QCOMPARE(boxes.captions(), QStringList{"Backup is complete"});
        QVERIFY(folderBytes(f.folder()) == before);
        QCOMPARE(readSet(f.folder()), set);
        QCOMPARE(readSet(target), set);
        // Afterwards the two names must lead to different files. Otherwise a later change to the
        // layouts would change the backup as well.
        QVERIFY(!sameFile(f.path(QStringLiteral("layout.dbt")), QDir(target).filePath(QStringLiteral("layout.dbt"))));
        QVERIFY(leftovers(target).isEmpty());
    }

    // A backup onto an earlier one that fails at any file step leaves the earlier backup
    // whole; one that goes through leaves the new one.
    void failedBackupKeepsTheEarlierOne()
    {
        // Takes the boxes of the run that only counts the steps. The loop below creates a script
        // of its own for each step, so that its box can be looked at alone.
        BoxScript quiet; // every box answered, none left waiting
        DataFolder f;
        ErrorLog errors;
        const DataSet now = makeDataSet(f.folder(), QStringLiteral("now"), 3);
        const QString target = f.sub(QStringLiteral("backup"));
        const DataSet earlier = makeDataSet(target, QStringLiteral("earlier"), 2);
        // A real backup holds no index, so the one made with the data set is removed. The bytes
        // noted next are then what an earlier backup would truly look like.
        QVERIFY(QFile::remove(QDir(target).filePath(QStringLiteral("prname.ntx"))));
        const auto earlierBytes = folderBytes(target);
        FakeShell shell;
        FolderPick folder;
        folder.answer = target;
        const auto run = [&] {
            DialogScript dialogs;
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            return saveDataFiles(shell, f.folder());
        };

        // The counting run is a complete, successful backup, so it replaces the earlier set in the
        // target. For that reason the earlier backup is written back before each round, the first
        // included.
        const int steps = countSteps([&] { run(); });
        // A floor under the count: if the file steps no longer reached the hook, the loop would
        // run few rounds or none, and the test would pass without having tried anything.
        QVERIFY(steps >= 10);
        for (int k = 1; k <= steps; ++k) {
            const auto restoreEarlier = [&] {
                // The folder is emptied first, because the round before may have left the new set
                // or files of its own. Then each file is written back with its noted bytes. A
                // failed check in here leaves only this lambda, which is one reason for the
                // currentTestFailed test at the end of the round.
                for (const QString &name : QDir(target).entryList(QDir::Files))
                    QFile::remove(QDir(target).filePath(name));
                for (const auto &[name, bytes] : earlierBytes) {
                    QFile out(QDir(target).filePath(name));
                    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
                }
            };
            restoreEarlier();
            BoxScript boxes;
            QString failed;
            {
                int n = 0;
                // Exactly one step fails and the later ones work again. For k = 3 the calls 1 and
                // 2 return true, the third notes its name and returns false, and the fourth
                // returns true since 4 is not 3.
                StepHook fail([&](const QString &step, const QString &file) {
                    if (++n != k)
                        return true;
                    failed = step + QLatin1Char(' ') + QFileInfo(file).fileName();
                    return false;
                });
                QVERIFY(run());
            }
            const QString when = QStringLiteral("step %1 (%2) failed").arg(k).arg(failed);
            QCOMPARE(boxes.boxes.size(), size_t(1));
            // A failed step need not spoil the backup, so both endings are allowed here. What
            // counts is that the message agrees with the files, which the checks below compare.
            const bool done = boxes.boxes[0].caption == QLatin1String("Backup is complete");
            QVERIFY2(done || boxes.boxes[0].text.startsWith(kBackupError), qPrintable(when));
            // Finishes or takes back whatever exchange the failure has interrupted. It must come
            // before the files are read, since the folder may be between two states until then.
            QVERIFY(recoverSwaps(target));
            const DataSet got = readSet(target);
            // The new set is accepted with either message, the earlier one only if the user was
            // told of an error. Claiming a complete backup while the old one is still there is the
            // one mix that must not happen.
            QVERIFY2(got == now || (!done && got == earlier), qPrintable(when));
            if (!done && got == earlier)
                QVERIFY2(folderBytes(target) == earlierBytes, qPrintable(when + QStringLiteral(": files left beside the earlier backup")));
            QVERIFY2(leftovers(target).isEmpty(), qPrintable(when + QStringLiteral(": ") + leftovers(target).join(QLatin1Char(' '))));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The same with the process killed at each step: after the next recovery the backup
    // folder holds one whole set, the earlier or the new one.
    void killedBackupComesOutWhole()
    {
        // The data folder serves all rounds because a backup only reads it. The target is created
        // afresh for each round, as a killed run may leave it in any state.
        DataFolder f;
        ErrorLog errors;
        const DataSet now = makeDataSet(f.folder(), QStringLiteral("now"), 3);
        // Holds the earlier backup as a pattern that no run touches. Each round works on a copy of
        // it.
        DataFolder fixture;
        const DataSet earlier = makeDataSet(fixture.folder(), QStringLiteral("earlier"), 2);
        FakeShell shell;
        FolderPick folder;
        BoxScript boxes;
        const auto run = [&](const QString &target) {
            folder.answer = target;
            DialogScript dialogs;
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            saveDataFiles(shell, f.folder());
        };
        int steps = 0;
        {
            // The steps are counted in a target of its own with the same contents as those used
            // later. Step k of a killed run is then the same step that was counted here.
            DataFolder target;
            copyFiles(fixture, target);
            steps = countSteps([&] { run(target.folder()); });
        }
        for (int k = 1; k <= steps; ++k) {
            DataFolder target;
            copyFiles(fixture, target);
            // A false result means that the run ended before its step k. That is reported as an
            // error, because a round in which nothing was killed would prove nothing.
            QVERIFY2(runKilledAt(k, [&] { run(target.folder()); }), qPrintable(QStringLiteral("step %1 was not reached").arg(k)));
            QVERIFY(recoverSwaps(target.folder()));
            const DataSet got = readSet(target.folder());
            // No message is looked at, since a killed program cannot tell the user anything.
            // Either set will do as long as it is whole.
            QVERIFY2(got == now || got == earlier, qPrintable(QStringLiteral("killed at step %1").arg(k)));
        }
    }

    // A disk that cannot exchange two folders (a network share, exFAT): the new set goes in
    // in steps, into a folder not there yet, an empty one and onto an earlier backup alike,
    // and nothing of the steps is left beside it.
    void backupWithoutFolderExchange_data()
    {
        // The exchanges column tells how often the disk is asked to swap two folders. For a folder
        // that does not exist yet there is nothing to swap, so 0 is expected; even an empty one
        // has to be swapped and gives 1.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("exchanges"); // asked of the disk
        QTest::newRow("new folder") << "new" << 0;
        QTest::newRow("empty folder") << "empty" << 1;
        QTest::newRow("earlier backup") << "earlier" << 1;
    }
    void backupWithoutFolderExchange()
    {
        QFETCH(QString, target);
        QFETCH(int, exchanges);
        DataFolder f;
        ErrorLog errors;
        const DataSet now = makeDataSet(f.folder(), QStringLiteral("now"), 3);
        DataFolder parent;
        // Only the path is made up here. The row "new folder" leaves it without a folder, so that
        // the backup has to create it.
        const QString folder = parent.dir.filePath(QStringLiteral("backup"));
        if (target == QLatin1String("empty"))
            QVERIFY(QDir().mkpath(folder));
        else if (target == QLatin1String("earlier"))
            makeDataSet(parent.sub(QStringLiteral("backup")), QStringLiteral("earlier"), 2);
        int asked = 0;
        // Stands in for the call that swaps two folders and answers with an error number, as a
        // disk without that ability would. Counting the calls shows that the command tries once
        // and then goes its other way, without asking again.
        const platform::ScopedHook refuse(folderExchangeHook(), [&](const QString &, const QString &) {
            ++asked;
            return EINVAL;
        });
        FolderPick pick;
        pick.answer = folder;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
        BoxScript boxes;
        FakeShell shell;

        QVERIFY(saveDataFiles(shell, f.folder()));

        QCOMPARE(boxes.captions(), QStringList{"Backup is complete"});
        QCOMPARE(asked, exchanges);
        QCOMPARE(readSet(folder), now);
        // Hidden entries are listed too, so that a working folder with a dot in front of its name
        // would be noticed. The backup must be the only thing left in its parent folder.
        QCOMPARE(QDir(parent.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"backup"});
    }

    // A file step that fails says what went wrong in words, whatever code the system gave.
    void failureIsToldInWords_data()
    {
        // The codes are what a file failure carries, while the words are only a part of the
        // sentence expected. The sentence around them may be changed without touching the rows.
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("words");
        QTest::newRow("not there") << 2u << "the file or folder is not there";
        QTest::newRow("no exchange on that disk") << uint(EINVAL) << "does not support what was asked of it";
        QTest::newRow("another disk") << uint(EXDEV) << "another disk";
        QTest::newRow("name too long") << uint(ENAMETOOLONG) << "name is too long";
        QTest::newRow("share gone stale") << uint(ESTALE) << "network share";
        // EPROTO has no sentence of its own, so the system's text and number are shown. The row
        // expects 71 and the English wording, and so holds on Linux with English system messages.
        QTest::newRow("any other") << uint(EPROTO) << "the system reports \"Protocol error\" (code 71)";
    }
    void failureIsToldInWords()
    {
        QFETCH(uint, code);
        QFETCH(QString, words);
        // The third value, the system's own words, is left empty. The text must be worked out from
        // the code alone.
        const QString text = failureText(FileFailure{QStringLiteral("/media/backup"), code, QString(), false});
        QVERIFY2(text.contains(words), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("system error")), qPrintable(text));
    }

    // Each system error a file step may meet is told by its own cause, whether the step
    // brought the system's terse words along (as the table layer does) or none; the
    // codes stored files and callers know stay (5 access denied, 112 disk full, 1921 a
    // link). Every errno of no cause of its own is told in the system's words, never as
    // a cause whose code its number happens to be (EPIPE is 32, a file in use).
    void everySystemErrorIsToldByItsCause()
    {
        struct Cause
        {
            // Several error numbers may share one cause. For instance EACCES, EPERM and EROFS all
            // tell the user that the folder may not be written.
            std::vector<int> errs;
            const char *words;
            uint32_t code = 0; // 0: any code, as long as the words are right
        };
        // Each entry ties error numbers to a piece of the sentence the user must read. A new cause
        // in failureText needs its entry here, or its error number counts as one without a cause
        // and the second loop demands the system's words for it.
        const Cause causes[] = {
            {{ENOENT}, "the file or folder is not there", 2},
            {{ENOTDIR}, "a folder on its way is not there", 3},
            {{EMFILE, ENFILE}, "too many files are open at once", 4},
            {{EACCES, EPERM, EROFS}, "the folder is read-only, or you may not change files in it", 5},
            {{ENOSPC, EDQUOT}, "The disk is full", 112},
            {{ELOOP}, "is a symbolic link", 1921},
            {{EIO}, "the disk failed to read or write it: it may be failing, or a memory stick was taken out"},
            {{ENXIO, ENODEV, ENOMEDIUM}, "the disk it lies on is no longer there"},
            {{EHOSTDOWN}, "the computer that shares the network folder is switched off or not answering"},
            {{EHOSTUNREACH, ENETUNREACH, ENETDOWN}, "the network is down, or does not reach the computer"},
            {{ENOTCONN, ECONNRESET, ECONNABORTED}, "the connection to the network share was lost"},
            {{ETIMEDOUT}, "the network share it lies on did not answer in time"},
            {{ESTALE}, "the network share it lies on no longer knows it"},
            {{EINVAL, ENOSYS, EOPNOTSUPP}, "does not support what was asked of it"},
            {{EXDEV}, "it would have to move to another disk"},
            {{ENAMETOOLONG}, "its name is too long for that disk"},
            {{EEXIST, ENOTEMPTY}, "another file or folder of that name is in the way"},
            {{EISDIR}, "a folder stands where a file belongs"},
            {{EBUSY}, "the system is using it"},
            {{EFBIG}, "the file is too large for that disk"},
            {{ENOLCK}, "cannot lock files"},
        };
        // Every sentence of another cause: none may show where it does not belong.
        QStringList allWords;
        for (const Cause &c : causes)
            allWords << QString::fromUtf8(c.words);
        // The sentence about another workstation belongs to none of the errors in the table. It is
        // added so that the loops also catch a text that wrongly blames another user.
        allWords << QStringLiteral("in use by another workstation");
        // Builds the message twice for one error, first without the system's words and then with
        // them. Both have to name the same cause, however the failure came in.
        const auto sentences = [](int err) {
            const uint32_t code = platform::db::osCodeFromErrno(err);
            const QString file = QStringLiteral("/media/stick/layout.dbf");
            return QStringList{failureText(FileFailure{file, code, QString(), false}),
                               failureText(FileFailure{file, code, QString::fromLocal8Bit(std::strerror(err)), false})};
        };
        // Collects the numbers dealt with in the first loop, so that the second can pass over them
        // and try all the others.
        std::set<int> known;
        for (const Cause &c : causes) {
            for (const int err : c.errs) {
                known.insert(err);
                const QString row = QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(err))).arg(err);
                if (c.code)
                    QVERIFY2(platform::db::osCodeFromErrno(err) == c.code, qPrintable(row));
                for (const QString &text : sentences(err)) {
                    QVERIFY2(text.contains(QLatin1String(c.words)), qPrintable(row + QStringLiteral(": ") + text));
                    // A text may hold the words of its own cause and of no other. That is why the
                    // words in the table must be distinct: if one entry's words were part of
                    // another's sentence, this check would fail.
                    for (const QString &other : allWords)
                        QVERIFY2(other == QLatin1String(c.words) || !text.contains(other), qPrintable(row + QStringLiteral(": ") + text));
                }
            }
        }
        // On Linux the error numbers end at 133, so the loop covers them all. Numbers in between
        // that the system does not use are tried as well, since strerror has a text for them too.
        for (int err = 1; err < 134; ++err) {
            if (known.count(err))
                continue;
            const QString system = QString::fromLocal8Bit(std::strerror(err));
            for (const QString &text : sentences(err)) {
                QVERIFY2(text.contains(system), qPrintable(QStringLiteral("%1: %2").arg(err).arg(text)));
                // Guards against mixing two sets of numbers. An errno with no cause of its own
                // could equal a stored code with a quite different meaning, and the user would
                // then be told that meaning.
                for (const QString &other : allWords)
                    QVERIFY2(!text.contains(other), qPrintable(QStringLiteral("%1: %2").arg(err).arg(text)));
            }
        }
    }

    // A backup whose last move the disk fails (an I/O error of a stick taken out, the
    // share's server gone) says so in the message the user gets, and the earlier backup
    // is left as it was.
    void failedBackupNamesItsCause_data()
    {
        // The errors are those the folder exchange will report. Unlike EINVAL in the test above,
        // they do not mean that the disk lacks the ability, so the backup must stop instead of
        // trying another way.
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("words");
        QTest::newRow("stick taken out") << EIO << "the disk failed to read or write it";
        QTest::newRow("server switched off") << EHOSTDOWN << "the computer that shares the network folder is switched off";
        QTest::newRow("share not answering") << ETIMEDOUT << "did not answer in time";
        QTest::newRow("read-only disk") << EROFS << "the folder is read-only";
        QTest::newRow("full disk") << ENOSPC << "The disk is full";
    }
    // Lets the whole backup go well up to the exchange of the new folder with the old one, and
    // then fails there with the row's error. The cause has to reach the box, and the earlier
    // backup has to survive.
    void failedBackupNamesItsCause()
    {
        QFETCH(int, err);
        QFETCH(QString, words);
        DataFolder f;
        ErrorLog errors;
        makeDataSet(f.folder(), QStringLiteral("now"), 3);
        DataFolder parent;
        const QString folder = parent.dir.filePath(QStringLiteral("backup"));
        const DataSet earlier = makeDataSet(parent.sub(QStringLiteral("backup")), QStringLiteral("earlier"), 2);
        const platform::ScopedHook fail(folderExchangeHook(), [&](const QString &, const QString &) { return err; });
        FolderPick pick;
        pick.answer = folder;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
        BoxScript boxes;
        FakeShell shell;

        QVERIFY(saveDataFiles(shell, f.folder()));

        QCOMPARE(boxes.boxes.size(), size_t(1));
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith(kBackupError), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("What went wrong: ")) && text.contains(words), qPrintable(text));
        // For each of the two phrases, either the row expects it or the text must not hold it. For
        // EIO both are forbidden: a stick taken out must not be blamed on permissions or on a full
        // disk.
        for (const char *wrong : {"read-only", "disk is full"})
            QVERIFY2(words.contains(QLatin1String(wrong)) || !text.contains(QLatin1String(wrong)), qPrintable(text));
        QCOMPARE(readSet(folder), earlier);
    }

    // A backup into a folder whose own folder may only be read: the message names that
    // folder (not the name the new set would have been made under) and speaks of an
    // earlier backup only where there is one. Run as a user whom the permission bits
    // stop (root is not stopped by them).
    void backupBesideReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("no backup there yet") << false;
        QTest::newRow("onto an earlier backup") << true;
    }
    // Prepares the folders with the rights of the current user, then runs the backup as an
    // ordinary one. The messages are compared back here, so only the text of the box has to be
    // passed on.
    void backupBesideReadOnlyFolder()
    {
        QFETCH(bool, earlier);
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("now"), 3);
        DataFolder parent;
        const QString folder = parent.dir.filePath(QStringLiteral("backup"));
        // Stays empty in the row without an earlier backup. It is read only in the branch where
        // earlier is true, so the dereference further down is always covered.
        std::optional<DataSet> before;
        if (earlier)
            before = makeDataSet(parent.sub(QStringLiteral("backup")), QStringLiteral("earlier"), 2);
        // Everyone may change the data and read the earlier backup; no one may add to
        // the backup folder's own folder.
        for (const auto &[dir, mode] : {std::pair{f.dir.path(), 0777}, std::pair{folder, 0755}}) {
            QDir d(dir);
            for (const QString &name : d.entryList(QDir::Files))
                QVERIFY(::chmod(QFile::encodeName(d.filePath(name)).constData(), mode & 0666) == 0);
            if (d.exists())
                QVERIFY(::chmod(QFile::encodeName(dir).constData(), mode) == 0);
        }
        // With 0555 the parent folder can be listed and entered but not changed, so no new set can
        // be made beside the backup folder. This comes last, after everything that has to be
        // created in it.
        QVERIFY(::chmod(QFile::encodeName(parent.dir.path()).constData(), 0555) == 0);
        // Gives the owner the right to write again, or the temporary folder could not be removed
        // by an ordinary user. The guard is declared after the folder and so runs before the
        // folder's own clean-up, even when a check leaves the test early.
        const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(parent.dir.path()).constData(), 0755); });

        const testsupport::OrdinaryUserRun run = testsupport::asOrdinaryUser([&](QByteArray &said) {
            FolderPick pick;
            pick.answer = folder;
            DialogScript dialogs;
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            BoxScript boxes;
            FakeShell shell;
            QVERIFY(saveDataFiles(shell, f.folder()));
            QCOMPARE(boxes.boxes.size(), size_t(1));
            said = boxes.boxes[0].text.toUtf8();
        });
        QVERIFY2(run.ok, qPrintable(run.why));

        const QString text = QString::fromUtf8(run.said);
        QVERIFY2(text.startsWith(kBackupError), qPrintable(text));
        // The user must be told of the folder whose rights stand in the way, which is the parent
        // and not the backup folder picked. Its path is given in the system's own notation.
        QVERIFY2(text.contains(QStringLiteral("The system does not allow %1 to be written")
                                   .arg(QDir::toNativeSeparators(parent.dir.path()))),
                 qPrintable(text));
        // The X's are the placeholder in the name pattern of a temporary folder. The user never
        // chose that name and could not find it, so it must not appear.
        QVERIFY2(!text.contains(QStringLiteral("XXXXXX")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("An earlier backup")), earlier);
        if (earlier)
            QCOMPARE(readSet(folder), *before);
        else
            QVERIFY(!QFileInfo::exists(folder));
    }

    // As with the backup, the result does not say whether files were restored: it is also true
    // when the tables are in use or the backup is incomplete. The restored column is what decides
    // which state the folder must be in.
    void restore_data()
    {
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("pick");     // "backup", "default", ""
        QTest::addColumn<QString>("situation"); // what else holds
        QTest::addColumn<QString>("newer");    // the dialog's button when it shows, "" when it must not
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("restored");
        // A short mark and not the full message. The test compares only the beginning of the text
        // for it, because what follows may vary.
        const QString inUse = QStringLiteral("in use");
        QTest::newRow("confirmation cancelled") << "PUSHBUTTON1" << "backup" << "" << "" << false << "" << false;
        QTest::newRow("folder dialog cancelled") << "PUSHBUTTON2" << "" << "" << "" << true << "" << false;
        QTest::newRow("the default folder") << "PUSHBUTTON2" << "default" << "" << "" << false << kRestoreSame << false;
        QTest::newRow("memo file missing in the backup") << "PUSHBUTTON2" << "backup" << "backup lacks prayers.dbt" << "" << true
                                                         << kRestoreMissing << false;
        QTest::newRow("a prayer window open here") << "PUSHBUTTON2" << "backup" << "windows open" << "" << true << inUse << false;
        QTest::newRow("prayers open elsewhere") << "PUSHBUTTON2" << "backup" << "prayers held" << "" << true << inUse << false;
        // Even a reader stops the restore. A window that only shows a layout would go on reading
        // from a file that has been replaced.
        QTest::newRow("layouts open elsewhere, read only") << "PUSHBUTTON2" << "backup" << "layouts read" << "" << true << inUse << false;
        QTest::newRow("newer here, declined") << "PUSHBUTTON2" << "backup" << "newer here" << "PUSHBUTTON1" << false << "" << false;
        QTest::newRow("newer here, closed") << "PUSHBUTTON2" << "backup" << "newer here" << "close" << false << "" << false;
        QTest::newRow("newer here, accepted") << "PUSHBUTTON2" << "backup" << "newer here" << "PUSHBUTTON2" << true << "complete" << true;
        QTest::newRow("restored") << "PUSHBUTTON2" << "backup" << "" << "" << true << "complete" << true;
        // Files missing in the data folder do not stand in the way, unlike files missing in the
        // backup. The restore brings them along or, for the index, builds it anew.
        QTest::newRow("no formats here") << "PUSHBUTTON2" << "backup" << "formats missing here" << "" << true << "complete" << true;
        QTest::newRow("no prayer index here") << "PUSHBUTTON2" << "backup" << "index missing here" << "" << true << "complete" << true;
    }
    // Sets up one situation, runs the restore, and then compares either the whole backup set or
    // the untouched folder. The backup itself may not change in any row.
    void restore()
    {
        QFETCH(QString, confirm);
        QFETCH(QString, pick);
        QFETCH(QString, situation);
        QFETCH(QString, newer);
        QFETCH(bool, result);
        QFETCH(QString, box);
        QFETCH(bool, restored);
        DataFolder f;
        ErrorLog errors;
        makeDataSet(f.folder(), QStringLiteral("here"), 2, QStringLiteral("10:00:00"));
        const QString source = f.sub(QStringLiteral("backup"));
        const DataSet backupSet = makeDataSet(source, QStringLiteral("backup"), 3, QStringLiteral("23:00:00"));
        // Every file here gets an earlier date than every file of the backup, so the warning about
        // newer files stays away. Only the row "newer here" then changes that for one file.
        stampSet(f.folder(), kHere);
        stampSet(source, kBackup);
        // Declared out here so that a table opened below stays open until after the command. It is
        // closed before the files are compared.
        platform::db::WorkArea other; // a window of another workstation
        FakeShell shell;
        if (situation == QLatin1String("backup lacks prayers.dbt"))
            QVERIFY(QFile::remove(QDir(source).filePath(QStringLiteral("prayers.dbt"))));
        else if (situation == QLatin1String("windows open"))
            shell.windowsOpen = true;
        else if (situation == QLatin1String("prayers held"))
            other.open(f.path(QStringLiteral("prayers.dbf")), true, false);
        else if (situation == QLatin1String("layouts read"))
            other.open(f.path(QStringLiteral("layout.dbf")), true, true);
        else if (situation == QLatin1String("newer here"))
            QVERIFY(touch(f.path(QStringLiteral("layout.dbt")), kBackup.addSecs(3600)));
        else if (situation == QLatin1String("formats missing here"))
            QVERIFY(QFile::remove(f.path(QStringLiteral("formats.dbf"))));
        else if (situation == QLatin1String("index missing here"))
            QVERIFY(QFile::remove(f.path(QStringLiteral("prname.ntx"))));
        // Taken only now, because some situations remove a file or change its date first. The
        // folder must be found in exactly this state when nothing is restored.
        const auto before = folderBytes(f.folder());
        const auto backupBytes = folderBytes(source);
        FolderPick folder;
        folder.answer = pick == QLatin1String("default") ? f.folder() : pick.isEmpty() ? QString() : source;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press(qPrintable(confirm)));
        // The second step is added only in rows where the warning is expected. In all the others
        // the list of dialogs shown, compared below, must hold the confirmation alone.
        if (!newer.isEmpty())
            dialogs.steps.push_back(newer == QLatin1String("close") ? DialogScript::closeBox() : DialogScript::press(qPrintable(newer)));
        BoxScript boxes;

        QCOMPARE(getDataFiles(shell, f.folder()), result);
        other.close();

        QStringList shown{"DLGBACKUP"};
        if (!newer.isEmpty())
            shown << QStringLiteral("DLGNEWER");
        QCOMPARE(dialogs.shown, shown);
        if (confirm == QLatin1String("PUSHBUTTON2")) {
            QCOMPARE(folder.prompts, QStringList{"Select folder from which data files will be taken"});
            QCOMPARE(folder.starts, QStringList{f.folder() + "backup"});
        }
        if (box.isEmpty()) {
            QVERIFY(boxes.boxes.empty());
        } else {
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QVERIFY(boxes.boxes[0].warning);
            if (box == QLatin1String("complete")) {
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Restore is complete"));
                QCOMPARE(boxes.boxes[0].text, QStringLiteral("Data files have been successfully restored from ") + source + QLatin1Char('.'));
            } else {
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("WARNING!!!"));
                if (box == QLatin1String("in use"))
                    QVERIFY(boxes.boxes[0].text.startsWith(QLatin1String("Restore FAILED! The data files are in use.")));
                else
                    QCOMPARE(boxes.boxes[0].text, box);
            }
        }
        QVERIFY(folderBytes(source) == backupBytes); // the backup is only read
        if (restored) {
            QCOMPARE(readSet(f.folder()), backupSet);
            QString why;
            // The function writes its finding into why when the index does not fit, and the failed
            // check prints it. A backup carries no index of its own, so a restored one must belong
            // to the prayers just brought in.
            QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(why));
            QVERIFY(leftovers(f.folder()).isEmpty());
            // The Recent selections come from the restored layouts.
            QCOMPARE(shell.menus.size(), size_t(1));
            QCOMPARE(shell.menus[0][0].lode.trimmed(), QStringLiteral("backup lily"));
            QCOMPARE(recentSelections()[0].lode.trimmed(), QStringLiteral("backup lily"));
            // Nothing is left holding the tables.
            platform::db::DbfTable t;
            t.open(f.path(QStringLiteral("prayers.dbf")), platform::db::DbfTable::OpenOptions{false, false});
        } else {
            // The lock file may be there now although it was not before, which is why userFiles is
            // compared and not the plain folder.
            QVERIFY(userFiles(f.folder()) == before);
            QVERIFY(shell.menus.empty());
        }
    }

    // A restore that fails at any file step leaves the user's files as they were, or the
    // restored set whole with an index that fits it.
    void failedRestoreLeavesTheFilesWhole()
    {
        BoxScript quiet; // every box answered, none left waiting
        DataFolder fixture;
        const DataSet here = makeDataSet(fixture.folder(), QStringLiteral("here"), 2);
        DataFolder source;
        const DataSet backup = makeDataSet(source.folder(), QStringLiteral("backup"), 3);
        // Takes the index away, so that the source looks like a real backup. The index that fits
        // at the end must then have been built by the restore.
        QVERIFY(QFile::remove(source.path(QStringLiteral("prname.ntx"))));
        FakeShell shell;
        FolderPick folder;
        folder.answer = source.folder();
        // Two presses are lined up, the second for the warning about newer files. The dates are
        // not set in this test, so whether that warning appears depends on the order in which the
        // files were written.
        const auto run = [&](const DataFolder &f) {
            DialogScript dialogs;
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            return getDataFiles(shell, f.folder());
        };
        int steps = 0;
        {
            // Counting is done on a copy that is thrown away, because this run restores the folder
            // completely. The pattern stays as it was for the rounds that follow.
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            steps = countSteps([&] { run(f); });
        }
        QVERIFY(steps >= 15);
        for (int k = 1; k <= steps; ++k) {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            BoxScript boxes;
            QString failed;
            {
                int n = 0;
                StepHook fail([&](const QString &step, const QString &file) {
                    if (++n != k)
                        return true;
                    failed = step + QLatin1Char(' ') + QFileInfo(file).fileName();
                    return false;
                });
                QVERIFY(run(f));
            }
            const QString when = QStringLiteral("step %1 (%2) failed").arg(k).arg(failed);
            QCOMPARE(boxes.boxes.size(), size_t(1));
            const bool done = boxes.boxes[0].caption == QLatin1String("Restore is complete");
            // Three texts are allowed: completion, the general error, and the one about tables in
            // use. The last is accepted because the step that fails may be one by which the
            // restore makes sure that nobody else has the files.
            QVERIFY2(done || boxes.boxes[0].text.startsWith(kRestoreError) || boxes.boxes[0].text.contains(QLatin1String("in use")),
                     qPrintable(when + QStringLiteral(": ") + boxes.boxes[0].text));
            QVERIFY(recoverSwaps(f.folder()));
            const DataSet got = readSet(f.folder());
            // After an error either set may be there, provided it is whole. After a message of
            // completion it has to be the backup.
            QVERIFY2(got == backup || (!done && got == here), qPrintable(when));
            if (!done && got == here) {
                // If the records are the old ones, the bytes must be too. This also finds extra
                // files that a comparison of the records would not show.
                auto expected = folderBytes(fixture.folder());
                QVERIFY2(userFiles(f.folder()) == expected, qPrintable(when + QStringLiteral(": the user's files changed")));
            }
            QString why;
            // The index is checked in both endings. An old index beside restored prayers, or a new
            // one beside the old prayers, would lead searches to wrong records.
            QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A restore whose renames fail from one of them on, as on a failing disk or share:
    // the box says what the user's files hold. Left as they were: byte for byte, with no
    // journal; being brought into place: the journal stands with what it needs, and the
    // next open or start, the disk working again, finishes the restored set whole.
    void restoreWhoseRenamesFail()
    {
        DataFolder fixture;
        const DataSet here = makeDataSet(fixture.folder(), QStringLiteral("here"), 2);
        DataFolder source;
        const DataSet backup = makeDataSet(source.folder(), QStringLiteral("backup"), 3);
        // The backup gets a picture in its assets folder, which the user's folder does not have.
        // Its presence afterwards shows whether the pictures went the same way as the tables.
        QVERIFY(QDir(source.folder()).mkpath(QStringLiteral("assets")));
        {
            QFile picture(QDir(source.folder()).filePath(QStringLiteral("assets/dove.bmp")));
            QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write("a picture of the backup") > 0);
        }
        FakeShell shell;
        FolderPick folder;
        folder.answer = source.folder();
        const auto run = [&](const DataFolder &f) {
            DialogScript dialogs;
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            return getDataFiles(shell, f.folder());
        };
        int renames = 0;
        {
            DataFolder f;
            copyFiles(fixture, f);
            BoxScript boxes;
            ErrorLog errors;
            StepHook count([&](const QString &step, const QString &) {
                // Counts only the renames and lets every step go on. The number found here tells
                // at how many places the loop below can let them begin to fail.
                renames += step == QLatin1String("RENAME") ? 1 : 0;
                return true;
            });
            QVERIFY(run(f));
            QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Restore is complete")});
        }
        QVERIFY(renames >= 7);
        int toldLeft = 0, toldUnfinished = 0;
        // The last round goes one past the number of renames, so that nothing fails in it. It has
        // to end with a complete restore, which shows that the fault itself disturbs nothing else.
        for (int n = 1; n <= renames + 1; ++n) {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            BoxScript boxes;
            {
                // From rename number n on, all of them fail until the end of this block. The
                // recovery further down runs after it and so finds a disk that works again.
                RenameFault failing(n);
                QVERIFY(run(f));
            }
            const QString when = QStringLiteral("every rename from number %1 of %2 on failing").arg(n).arg(renames);
            QCOMPARE(boxes.boxes.size(), size_t(1));
            const QString text = boxes.boxes[0].text;
            const QString told = when + QStringLiteral(", told: ") + text;
            if (n > renames) {
                QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Restore is complete"));
                QCOMPARE(readSet(f.folder()), backup);
                continue;
            }
            QVERIFY2(text.startsWith(kRestoreError), qPrintable(told));
            const bool left = text.contains(QLatin1String("Your data files have been left as they were."));
            const bool unfinished = text.contains(QLatin1String("being brought into place"));
            // The box must say one of the two and not both. The user has to know whether the files
            // are the old ones or are still on their way to the new ones.
            QVERIFY2(left != unfinished, qPrintable(told));
            if (left) {
                ++toldLeft;
                QVERIFY2(!journalExists(f.folder()) && userFiles(f.folder()) == folderBytes(fixture.folder()),
                         qPrintable(told + QStringLiteral("\n... yet they were not")));
            } else {
                ++toldUnfinished;
                // The renames stay refused: no promise that the next start finishes it.
                QVERIFY2(text.contains(QLatin1String("tries this again")) && !text.contains(QLatin1String("at the latest")),
                         qPrintable(told));
                // Being told that the work is unfinished is worth something only if it can be
                // finished. There must be something for recoverSwaps to take up.
                QVERIFY2(swapUnfinished(f.folder()),
                         qPrintable(told + QStringLiteral("\n... yet nothing is left to finish")));
            }
            QVERIFY(recoverSwaps(f.folder()));
            // The message read earlier decides what has to be found after the recovery: the old
            // set if the files were said to be left alone, the backup if they were said to be on
            // their way.
            QVERIFY2(readSet(f.folder()) == (left ? here : backup), qPrintable(told));
            // The bytes are empty when the picture is missing, so this holds just when the old
            // files were kept. The pictures must not come in without the tables or stay out while
            // the tables change.
            QCOMPARE(fileBytes(f.path(QStringLiteral("assets/dove.bmp"))).isEmpty(), left);
            QString why;
            QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            QVERIFY2(leftovers(f.folder()).isEmpty(),
                     qPrintable(when + QStringLiteral(": ") + leftovers(f.folder()).join(u' ')));
        }
        // Both endings must have come up at least once. Otherwise one half of the checks above
        // would never have run, and the test would still pass.
        QVERIFY(toldLeft > 0);
        QVERIFY(toldUnfinished > 0);
    }

    // A restore killed at any step: after the next start's recovery the user's files are
    // the old set or the restored one, with a fitting prayer index.
    void killedRestoreComesOutWhole()
    {
        // Built like killedBackupComesOutWhole, with the sides changed: the source stays the same
        // for all rounds, and the user's folder is copied afresh for each.
        DataFolder fixture;
        const DataSet here = makeDataSet(fixture.folder(), QStringLiteral("here"), 2);
        DataFolder source;
        const DataSet backup = makeDataSet(source.folder(), QStringLiteral("backup"), 3);
        FakeShell shell;
        FolderPick folder;
        folder.answer = source.folder();
        // Lives through all the rounds, since the boxes are only answered here and not looked at.
        // The steps and errors belong to a single run and are created inside it.
        BoxScript boxes;
        const auto run = [&](const DataFolder &f) {
            ErrorLog errors;
            DialogScript dialogs;
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
            getDataFiles(shell, f.folder());
        };
        int steps = 0;
        {
            DataFolder f;
            copyFiles(fixture, f);
            steps = countSteps([&] { run(f); });
        }
        for (int k = 1; k <= steps; ++k) {
            DataFolder f;
            copyFiles(fixture, f);
            QVERIFY2(runKilledAt(k, [&] { run(f); }), qPrintable(QStringLiteral("step %1 was not reached").arg(k)));
            const QString when = QStringLiteral("killed at step %1").arg(k);
            // Plays the next start of the program. Until it has run, the folder may hold parts of
            // both sets, so nothing is compared before it.
            QVERIFY(recoverSwaps(f.folder()));
            const DataSet got = readSet(f.folder());
            QVERIFY2(got == here || got == backup, qPrintable(when));
            QString why;
            // The index is the part most easily left behind, because it is built and not copied.
            // It has to fit whichever set of prayers the recovery has settled on.
            QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

// Makes the program's main with a widget application, as the tests open dialogs and read the
// cursor of a window. The moc file below belongs to the class declared in this source file.
QTEST_MAIN(TestUpkeepBackup)
#include "test_upkeep_backup.moc"
