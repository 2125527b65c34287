// Start-up merges that fail at each of their file steps (a copy, rename or delete
// refused, a table command failing) and at table writes: each of the user's tables must
// come out whole, old or merged, and the next start must finish the job. And whole
// starts whose renames all fail from one on, as on a failing disk or share: no table is
// left with files of two sets, the message says what became of each table, and the next
// start, the fault gone, finishes the work.
#include "TestTables.h"
#include "platform/db/DbFile.h"
#include "support_faults.h"
#include "support_upgrade.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace upkeeptest;
using platform::db::DbFile;

namespace {

// The faults a whole start meets: every rename from one on fails (a disk or share that
// has failed), every rename of one file fails, or one table write fails.
enum class StartFault { RenamesFromOn, RenamesOfFile, OneWrite };

// What a table holds: the user's records, the merged ones, or neither (files of two
// sets, or a table that does not read).
enum class Holds { Old, Merged, Neither };

struct TableCase
{
    QString file, shipped, data; // "layout.dbf", "_layout.dbf", the table as the messages name it
    Rows Upgrade::*before;
    Rows Upgrade::*after;
    Outcome StartupReport::*outcome;
};

const std::vector<TableCase> &tableCases()
{
    static const std::vector<TableCase> cases = {
        {QStringLiteral("layout.dbf"), QStringLiteral("_layout.dbf"), QStringLiteral("card layouts"),
         &Upgrade::oldLayouts, &Upgrade::newLayouts, &StartupReport::layouts},
        {QStringLiteral("formats.dbf"), QStringLiteral("_formats.dbf"), QStringLiteral("sheet formats"),
         &Upgrade::oldFormats, &Upgrade::newFormats, &StartupReport::formats},
        {QStringLiteral("prayers.dbf"), QStringLiteral("_prayers.dbf"), QStringLiteral("prayers"), &Upgrade::oldPrayers,
         &Upgrade::newPrayers, &StartupReport::prayers}};
    return cases;
}

// also: another pair of the user's records and their merge that counts as well (an older
// copy of the user's files put back by hand while the start ran).
Holds holds(const QString &folder, const TableCase &t, const Upgrade &u, const Upgrade *also = nullptr)
{
    Rows got;
    try {
        got = readRows(QDir(folder).filePath(t.file));
    } catch (const platform::ERROR &) {
        return Holds::Neither;
    }
    if (got == u.*(t.before) || (also && got == also->*(t.before)))
        return Holds::Old;
    return got == u.*(t.after) || (also && got == also->*(t.after)) ? Holds::Merged : Holds::Neither;
}

// A start of the program as the user makes it, "&Yes" answered to the old-version
// question: what it reports, what its boxes said, and the errors that reached the error
// block.
struct Start
{
    StartupReport report;
    QStringList boxes;
    std::vector<platform::ERROR> errors;
};

// The shell, telling when the start reads its Recent selections, the first open of a
// table once the start's file work is done.
struct WatchedShell : FakeShell
{
    std::function<void()> beforeRecent;
    void GETLAST5() override
    {
        if (beforeRecent)
            beforeRecent();
        FakeShell::GETLAST5();
    }
};

Start startOnce(const QString &folder, const std::function<void()> &beforeRecent = {})
{
    Start out;
    ErrorLog errors;
    BoxScript boxes;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON1"));
    WatchedShell shell;
    shell.beforeRecent = beforeRecent;
    // Every open asks whether a replacement of its folder's files is unfinished, as in
    // the program.
    const platform::ScopedHook swapCheck(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
    out.report = runStartupUpkeep(shell, folder);
    for (const auto &box : boxes.boxes)
        out.boxes << box.text;
    out.errors = errors.errors;
    return out;
}

// The bytes of a folder's files written into another folder.
void copyFolder(const QString &from, const QString &to)
{
    for (const auto &[name, bytes] : folderBytes(from)) {
        QFile out(QDir(to).filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
}

// After a start that met a fault: each table holds one set (the journal the start left
// finished first, on a copy of the folder, as any open or the next start finishes it),
// a table left old keeps its shipped file, and the message says of each table what it
// holds. Returns what each table holds once the journal is finished.
std::vector<Holds> checkStartTold(const DataFolder &f, const Upgrade &u, const Start &start, const QString &when,
                                  const Upgrade *also = nullptr)
{
    std::vector<Holds> out;
    const bool pending = checkJournal(journalPath(f.folder())).state == JournalCheck::Pending;
    QTemporaryDir finished;
    copyFolder(f.folder(), finished.path());
    if (QTest::currentTestFailed())
        return out;
    if (!recoverSwaps(finished.path())) {
        QTest::qFail(qPrintable(when + QStringLiteral(": the journal left could not be finished")), __FILE__, __LINE__);
        return out;
    }
    const QString told = start.boxes.join(QStringLiteral("\n----\n"));
    const QString what = when + QStringLiteral(": ") + (told.isEmpty() ? QStringLiteral("(nothing said)") : told);
    const bool allUnchanged = told.contains(QLatin1String("Your own files have not been changed"));
    // The message that the files could not all be brought into place says what became of
    // each table once any of them changed.
    const bool perTable = told.contains(QLatin1String("could not all be brought into place")) && !allUnchanged;
    for (const TableCase &t : tableCases()) {
        const Holds now = holds(f.folder(), t, u, also);
        const Holds after = holds(finished.path(), t, u, also);
        out.push_back(after);
        const Outcome outcome = start.report.*(t.outcome);
        const QString table = QStringLiteral(" (%1)").arg(t.file);
        if (after == Holds::Neither) {
            QTest::qFail(qPrintable(what + table + QStringLiteral(": files of two sets")), __FILE__, __LINE__);
            return out;
        }
        if (after == Holds::Old && !QFile::exists(f.path(t.shipped))) {
            QTest::qFail(qPrintable(what + table + QStringLiteral(": old, and its shipped file gone")), __FILE__, __LINE__);
            return out;
        }
        bool right = false;
        if (now != after) {
            // Half replaced: only behind a journal that any open finishes first.
            right = pending && outcome == Outcome::Unfinished
                    && told.contains(QStringLiteral("The %1 were being brought into place").arg(t.data));
        } else if (after == Holds::Merged) {
            right = outcome == Outcome::Merged && !allUnchanged
                    && (!perTable || told.contains(QStringLiteral("Your %1 have been merged").arg(t.data)));
        } else {
            right = outcome == Outcome::Failed
                    && (allUnchanged || told.contains(QStringLiteral("Your %1 have not been changed").arg(t.data)));
        }
        if (right && t.file == QLatin1String("prayers.dbf")
            && QFile::exists(QDir(finished.path()).filePath(QStringLiteral("prname.ntx")))) {
            QString why;
            if (!prayerIndexFits(finished.path(), &why)) {
                QTest::qFail(qPrintable(what + QStringLiteral(": the prayer index does not fit: ") + why), __FILE__, __LINE__);
                return out;
            }
        }
        if (!right) {
            QTest::qFail(
                qPrintable(
                    what + table
                    + QStringLiteral(": holds %1 (%2 once finished), told as %3").arg(int(now)).arg(int(after)).arg(int(outcome))),
                __FILE__, __LINE__);
            return out;
        }
    }
    // The start's message tells of the fault: nothing else reaches the error handler than
    // the preferences file the fixture lacks.
    for (const platform::ERROR &e : start.errors)
        if (QFileInfo(e.FILENAME).fileName() != QLatin1String("sysset.dbf")) {
            QTest::qFail(qPrintable(when + QStringLiteral(": reached the error block: ") + e.DESCRIPTION), __FILE__, __LINE__);
            return out;
        }
    return out;
}

// Preferences other than the usual ones, in the folder's sysset.dbf: a start that reads
// them shows it.
const Preferences kStored{false, false, true};

void writePreferences(const DataFolder &f)
{
    makeTable(f.path(QStringLiteral("sysset.dbf")),
              {{QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LRITEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0}},
              {{{QStringLiteral("LPMFEDGE"), kStored.LPMFEDGE}, {QStringLiteral("LRITEDGE"), kStored.LRITEDGE},
                {QStringLiteral("LPSETSIZ"), kStored.LPSETSIZ}}});
}

// A folder's files, without the lock file the start leaves.
std::map<QString, QByteArray> dataFilesOf(const QString &folder)
{
    auto files = folderBytes(folder);
    files.erase(FolderHold::lockFileName());
    return files;
}

QString errorsText(const std::vector<platform::ERROR> &errors)
{
    QStringList out;
    for (const platform::ERROR &e : errors)
        out << QStringLiteral("%1 %2 (%3): %4").arg(e.SUBSYSTEM, e.OPERATION, QFileInfo(e.FILENAME).fileName(), e.DESCRIPTION.left(200));
    return out.join(QStringLiteral("; "));
}

// Opens a table of the folder as a window of the program would, every open asking
// whether a replacement of its folder's files is unfinished; the error it meets, if any.
std::optional<platform::ERROR> openError(const QString &path)
{
    const platform::ScopedHook swapCheck(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
    try {
        platform::db::DbfTable t;
        t.open(path, platform::db::DbfTable::OpenOptions{true, true});
    } catch (const platform::ERROR &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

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

    void startMeetsAFault_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("goneBeforeRecent");
        QTest::newRow("every rename from the n-th on") << int(StartFault::RenamesFromOn) << false;
        QTest::newRow("every rename from the n-th on, gone before the Recent selections")
            << int(StartFault::RenamesFromOn) << true;
        QTest::newRow("the n-th rename's file, gone before the Recent selections") << int(StartFault::RenamesOfFile) << true;
        QTest::newRow("one table write") << int(StartFault::OneWrite) << false;
    }
    // A whole start, "&Yes" answered, meeting a fault at each of its renames (on a disk or
    // share that fails every rename from the n-th on, or every rename of one file) or at
    // one of its table writes: no table is left with files of two sets, what the message
    // says of each table is what it holds (a replacement left half made is finished by
    // the first open that can: the start's own read of the Recent selections where the
    // fault is gone by then), and the next start, the fault gone, finishes the work
    // without a word.
    void startMeetsAFault()
    {
        QFETCH(int, kind);
        QFETCH(bool, goneBeforeRecent);
        const StartFault fault = StartFault(kind);
        QStringList renames;
        int writes = 0;
        {
            DataFolder f;
            copyFiles(*fixture_, f);
            StepHook count([&](const QString &step, const QString &file) {
                if (step == QLatin1String("RENAME"))
                    renames << QFileInfo(file).fileName();
                return true;
            });
            const platform::ScopedHook countWrites(DbFile::writeHook(),
                                                   [&](const QString &, int64_t, int64_t) { ++writes; });
            startOnce(f.folder());
            checkMerged(f, upgrade_);
        }
        QVERIFY2(renames.size() >= 8, qPrintable(renames.join(' ')));
        QVERIFY(writes > 50);
        // Each rename; a write of every stretch of the start's writes.
        const int runs = fault == StartFault::OneWrite ? writes : int(renames.size());
        const int stride = fault == StartFault::OneWrite ? std::max(1, writes / 12) : 1;
        for (int n = 1; n <= runs; n += stride) {
            if (fault == StartFault::RenamesOfFile && renames.indexOf(renames[n - 1]) != n - 1)
                continue; // that file's renames failed in an earlier run
            DataFolder f;
            copyFiles(*fixture_, f);
            QString when;
            Start start;
            {
                std::optional<RenameFault> failRenames;
                if (fault == StartFault::RenamesFromOn)
                    failRenames.emplace(n);
                else if (fault == StartFault::RenamesOfFile)
                    failRenames.emplace(0, renames[n - 1]);
                int seen = 0;
                const platform::ScopedHook failWrite(DbFile::writeHook(), [&](const QString &path, int64_t, int64_t) {
                    if (fault == StartFault::OneWrite && ++seen == n) {
                        when = QStringLiteral("write %1 failed (%2)").arg(n).arg(QFileInfo(path).fileName());
                        throw platform::makeError(QStringLiteral("TEST"), platform::EG_WRITE, QStringLiteral("WRITE"),
                                                  QStringLiteral("injected"), path, 5);
                    }
                });
                start = startOnce(f.folder(), [&] {
                    if (failRenames && goneBeforeRecent)
                        failRenames->lift();
                });
            }
            if (fault == StartFault::RenamesFromOn)
                when = QStringLiteral("every rename failing from number %1 on (%2)").arg(n).arg(renames[n - 1]);
            else if (fault == StartFault::RenamesOfFile)
                when = QStringLiteral("every rename of %1 failing").arg(renames[n - 1]);
            checkStartTold(f, upgrade_, start, when);
            if (QTest::currentTestFailed())
                return;
            const Start next = startOnce(f.folder());
            QVERIFY2(next.boxes.isEmpty(), qPrintable(when + QStringLiteral(", the next start: ") + next.boxes.join(" | ")));
            checkMerged(f, upgrade_);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A whole start, "&Yes" answered, with an older copy of the user's layout files put
    // back over them in place (a copy by hand) at one of the start's steps on them before
    // it reads the Recent selections: the layouts hold the user's records (as they were, or
    // as the copy has them) or their merge, never files of two sets, and the message says
    // which; the next start merges what they hold.
    void olderCopyPutBackDuringAStart()
    {
        const QStringList names{QStringLiteral("layout.dbf"), QStringLiteral("layout.dbt")};
        // The copy: the user's layouts of before the later ones were saved.
        Upgrade older = upgrade_;
        std::vector<std::pair<QString, QByteArray>> copy;
        {
            DataFolder f;
            copyFiles(*fixture_, f);
            const auto defs = layoutDefs({QStringLiteral("XSIZ"), QStringLiteral("YSIZ"), QStringLiteral("MSIZ")});
            makeTable(f.path(QStringLiteral("layout.dbf")), defs,
                      {layout(QStringLiteral("Lily"), QStringLiteral("PC01"), QStringLiteral("20230106"),
                              QStringLiteral("11:00:00"), QStringLiteral("an earlier lily"))});
            older.oldLayouts = readRows(f.path(QStringLiteral("layout.dbf")));
            for (const auto &[path, bytes] : testsupport::snapshotFiles(f.folder(), names))
                copy.emplace_back(QFileInfo(path).fileName(), bytes);
            startOnce(f.folder());
            older.newLayouts = readRows(f.path(QStringLiteral("layout.dbf")));
            QVERIFY(older.newLayouts != upgrade_.newLayouts);
        }
        int steps = 0;
        {
            DataFolder f;
            copyFiles(*fixture_, f);
            testsupport::FaultSweep sweep(names);
            startOnce(f.folder(), [&] { steps = sweep.steps(); });
        }
        QVERIFY(steps > 20);
        const int stride = std::max(1, steps / 12);
        for (int k = 1; k <= steps; k += stride) {
            DataFolder f;
            copyFiles(*fixture_, f);
            testsupport::FaultSweep sweep(names);
            std::vector<std::pair<QString, QByteArray>> here;
            for (const auto &[name, bytes] : copy)
                here.emplace_back(f.path(name), bytes);
            sweep.setOlderCopy(here);
            sweep.failAt(k, testsupport::StepFault::OlderCopy);
            const Start start = startOnce(f.folder(), [&] { sweep.disarm(); });
            const QString when = QStringLiteral("older copy put back at step %1 (%2)").arg(k).arg(sweep.firedAt());
            QVERIFY2(sweep.fired(), qPrintable(when));
            checkStartTold(f, upgrade_, start, when, &older);
            if (QTest::currentTestFailed())
                return;
            const Start next = startOnce(f.folder());
            QVERIFY2(next.boxes.isEmpty(), qPrintable(when + QStringLiteral(", the next start: ") + next.boxes.join(" | ")));
            checkMerged(f, readRows(f.path(QStringLiteral("layout.dbf"))) == older.newLayouts ? older : upgrade_);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void swapThatCannotBeFinished_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("every rename refused") << false;
        QTest::newRow("the folder read-only after the half-made swap") << true;
    }
    // A start whose layouts' swap is left half made (the memo file renamed, the table's
    // rename refused), the fault not put right by the next start (every rename still
    // refused, or the folder read-only since): each start says what is true (a rename
    // refused, tried again at every start, the card layouts shut until then) and nothing
    // about an interruption; nothing reaches the error handler; the preferences and the
    // tables the swap does not replace are read. Once the fault is gone, the next start
    // finishes the swap without a word.
    void swapThatCannotBeFinished()
    {
        QFETCH(bool, readOnly);
        std::optional<DataFolder> f;
        std::optional<RenameFault> refused;
        Start first;
        // The first rename refused that leaves the layouts half replaced.
        for (int n = 1; n < 20 && first.report.layouts != Outcome::Unfinished; ++n) {
            refused.reset();
            f.emplace();
            copyFiles(*fixture_, *f);
            writePreferences(*f);
            refused.emplace(n);
            first = startOnce(f->folder());
        }
        QCOMPARE(first.report.layouts, Outcome::Unfinished);
        const QString firstTold = first.boxes.join(QStringLiteral(" | "));
        QVERIFY2(firstTold.contains(QLatin1String("The card layouts were being brought into place when a file could not be "
                                                  "renamed. The program tries this again before they are next opened and at "
                                                  "every start")),
                 qPrintable(firstTold));
        QVERIFY2(!firstTold.contains(QLatin1String("at the latest")), qPrintable(firstTold));
        QVERIFY2(first.errors.empty(), qPrintable(errorsText(first.errors)));
        QCOMPARE(first.report.preferences, kStored);

        std::optional<testsupport::ReadOnlyFolder> shutOff;
        if (readOnly) {
            refused->lift();
            shutOff.emplace(f->folder(), testsupport::ReadOnlyFolder::How::Injected);
        }
        for (int start = 2; start <= 3; ++start) {
            const Start next = startOnce(f->folder());
            const QString told = next.boxes.join(QStringLiteral(" | "));
            const QString when = QStringLiteral("start %1: %2").arg(start).arg(told);
            QVERIFY2(next.errors.empty(), qPrintable(when + QStringLiteral(" || errors: ") + errorsText(next.errors)));
            QVERIFY2(!told.contains(QLatin1String("interruption")), qPrintable(when));
            QVERIFY2(told.contains(readOnly ? QLatin1String("the folder is read-only, so its files cannot be renamed")
                                            : QLatin1String("the system refused to rename a file")),
                     qPrintable(when));
            QVERIFY2(told.contains(QLatin1String("The program tries again at every start and before the card layouts are "
                                                 "opened; until it succeeds the card layouts are not opened")),
                     qPrintable(when));
            QCOMPARE(next.report.preferences, kStored);
            QCOMPARE(checkJournal(journalPath(f->folder())).state, JournalCheck::Pending);
            // The tables the swap does not replace open; the layouts stay shut, saying why.
            for (const QString &name : {QStringLiteral("formats.dbf"), QStringLiteral("prayers.dbf"), QStringLiteral("sysset.dbf")}) {
                const std::optional<platform::ERROR> e = openError(f->path(name));
                QVERIFY2(!e, qPrintable(name + QStringLiteral(": ") + (e ? e->DESCRIPTION : QString())));
            }
            const std::optional<platform::ERROR> layouts = openError(f->path(QStringLiteral("layout.dbf")));
            QVERIFY(layouts && layouts->DESCRIPTION.contains(QLatin1String("layout.dbf has not been opened")));
        }
        shutOff.reset();
        refused.reset();
        const Start fixed = startOnce(f->folder());
        QVERIFY2(fixed.boxes.isEmpty(), qPrintable(fixed.boxes.join(QStringLiteral(" | "))));
        checkMerged(*f, upgrade_);
    }

    void readOrLookFailsDuringAStart_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("an everyday start") << false;
        QTest::newRow("a start that merges") << true;
    }
    // A start, everyday or merging ("&Yes" answered), one of whose reads or looks at a
    // data file the disk fails: nothing reaches the error handler (whose box could only
    // end the program), every table holds what it held or what the message says it holds
    // (an everyday start changes no byte), a file that could not be read is named, and the
    // next start, the fault gone, finishes the work without a word.
    void readOrLookFailsDuringAStart()
    {
        QFETCH(bool, merge);
        DataFolder base;
        copyFiles(*fixture_, base);
        writePreferences(base);
        if (!merge) {
            startOnce(base.folder());
            checkMerged(base, upgrade_);
        }
        const auto before = dataFilesOf(base.folder());
        const auto copyOfBase = [&](DataFolder &to) {
            for (const auto &[name, bytes] : before) {
                QFile out(to.path(name));
                QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            }
        };
        // The reads and looks of a start, numbered among its steps on the data files.
        std::vector<int> steps;
        {
            DataFolder f;
            copyOfBase(f);
            testsupport::FaultSweep sweep;
            const Start clean = startOnce(f.folder());
            QVERIFY2(clean.errors.empty(), qPrintable(errorsText(clean.errors)));
            for (const QString &line : sweep.log())
                if (line.contains(QLatin1String(". READ of ")) || line.contains(QLatin1String(". SIZE of ")))
                    steps.push_back(line.section(QLatin1Char('.'), 0, 0).toInt());
        }
        QVERIFY2(steps.size() > 20, qPrintable(QString::number(steps.size())));
        const size_t stride = std::max<size_t>(1, steps.size() / 24);
        for (size_t i = 0; i < steps.size(); i += stride) {
            DataFolder f;
            copyOfBase(f);
            Start start;
            QString when;
            {
                testsupport::FaultSweep sweep;
                sweep.failAt(steps[i], testsupport::StepFault::IoError);
                start = startOnce(f.folder());
                when = QStringLiteral("step %1 (%2) failing").arg(steps[i]).arg(sweep.firedAt());
                QVERIFY2(sweep.fired(), qPrintable(when));
            }
            const QString told = start.boxes.join(QStringLiteral(" | "));
            QVERIFY2(start.errors.empty(),
                     qPrintable(when + QStringLiteral(": reached the error block: ") + errorsText(start.errors)));
            if (merge) {
                checkStartTold(f, upgrade_, start, when);
                if (QTest::currentTestFailed())
                    return;
            } else {
                QVERIFY2(dataFilesOf(f.folder()) == before, qPrintable(when + QStringLiteral(": files changed; told: ") + told));
            }
            for (const platform::ERROR &e : start.report.unread)
                QVERIFY2(told.contains(QFileInfo(e.FILENAME).fileName()), qPrintable(when + QStringLiteral(": ") + told));
            // Preferences that did not read take the usual settings, and the user hears why.
            if (!(start.report.preferences == kStored))
                QVERIFY2(start.report.preferences == Preferences{} && told.contains(QLatin1String("sysset.dbf could not be read")),
                         qPrintable(when + QStringLiteral(": ") + told));
            const Start next = startOnce(f.folder());
            QVERIFY2(next.boxes.isEmpty(), qPrintable(when + QStringLiteral(", the next start: ") + next.boxes.join(" | ")));
            QCOMPARE(next.report.preferences, kStored);
            if (merge)
                checkMerged(f, upgrade_);
            else
                QVERIFY2(dataFilesOf(f.folder()) == before, qPrintable(when + QStringLiteral(", the next start changed files")));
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

QTEST_MAIN(TestUpkeepFaults)
#include "test_upkeep_faults.moc"
