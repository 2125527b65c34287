// Packing and reindexing the prayer table: the warning, the Retry/Cancel loop while
// another open holds the table, the packed table and its rebuilt index, and runs that
// fail at a step, which must say so and lose no prayer.
#include "shell/upkeep/Reindex.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/db/KeyExpr.h"
#include "platform/db/NtxIndex.h"
#include "prayers/PrayerSelection.h"
#include "shell/ShellWindow.h"
#include "support_faults.h"
#include "support_program.h"
#include "TestTables.h"
#include "support_upgrade.h"

#include <QListWidget>
#include <QtTest>

#include <optional>

using namespace upkeeptest;
using namespace shell::upkeep;

namespace {

const QString kWarnCaption = QStringLiteral("WARNING!!.. All other users must close Voveze Zaziviz.");
const QString kWarnText = QStringLiteral("Please be certain there are no other users of Voveze Zaziviz during this procedure.");
const QString kRetryCaption = QStringLiteral("Exclusive use of Prayer file required.");
const QString kRetryText = QStringLiteral("Please be certain the Prayer file is closed by all users.");
const QString kDoneCaption = QStringLiteral("File reindex complete.");
const QString kDoneText = QStringLiteral("Files have been sucessfully packed and reindexed.");

// Prayers, two of them marked deleted.
Rows makePrayers(const DataFolder &f, bool withIndex)
{
    std::vector<Record> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(prayer(QStringLiteral("Prayer %1").arg(5 - i), QString(200 + 300 * i, QLatin1Char('a' + i))));
    makeTable(f.path(QStringLiteral("prayers.dbf")), prayerDefs(), records, {1, 4});
    if (withIndex) {
        platform::db::WorkArea a;
        a.open(f.path(QStringLiteral("prayers.dbf")), false, false);
        a.createIndex(f.path(QStringLiteral("prname.ntx")), QStringLiteral("PRNAME"), false);
    }
    return readRows(f.path(QStringLiteral("prayers.dbf")));
}

// A data folder as the program finds it after its first start there, holding prayers of
// its own (two marked deleted) and their index.
Rows makeStartFolder(const DataFolder &f)
{
    writeShipped(f.folder());
    {
        ErrorLog errors;
        FakeShell shell;
        runStartupUpkeep(shell, f.folder());
    }
    return makePrayers(f, true);
}

// A start of the program in the folder (the real shell window, the program's own error
// handler, boxes answered), with the prayer manager opened as the user opens it. The
// titles it lists, or why it did not open; the error handler tells of any error.
QStringList startAndOpenPrayers()
{
    shell::STANDARDSHELLWINDOW window;
    window.OPENPRAYERSEDIT();
    for (const QPointer<QWidget> &w : window.ACHILDWINDOWS) {
        if (auto *manager = qobject_cast<prayers::PRAYERSELECTION *>(w.data())) {
            QStringList titles;
            for (int i = 0; i < manager->LISTBOX1->count(); ++i)
                titles << manager->LISTBOX1->item(i)->text().trimmed();
            return titles;
        }
    }
    return {QStringLiteral("(the prayer manager did not open)")};
}

QString firstErrorBox(const shelltest::ProgramErrorHandler &handler)
{
    return handler.errorBoxes.empty() ? QString() : handler.errorBoxes.front().text;
}

// The titles of the prayers in title order.
QStringList titlesOf(const Rows &rows)
{
    QStringList titles;
    for (const auto &row : rows)
        titles << row.at(QStringLiteral("PRNAME")).trimmed();
    titles.sort();
    return titles;
}

// The last records of a table cut off by hand, header and all, as a copy or a tool that
// knows nothing of its index would leave it.
void cutLastRecords(const QString &path, int records)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(12);
    const auto le = [&](int at, int size) {
        quint32 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(header[at + i]);
        return v;
    };
    const quint32 count = le(4, 4) - quint32(records);
    const quint32 end = le(8, 2) + count * le(10, 2);
    QVERIFY(f.seek(4));
    const char bytes[4] = {char(count & 0xff), char((count >> 8) & 0xff), char((count >> 16) & 0xff), char(count >> 24)};
    QCOMPARE(f.write(bytes, 4), qint64(4));
    QVERIFY(f.resize(end));
    QVERIFY(f.seek(end));
    QCOMPARE(f.write("\x1a", 1), qint64(1));
}

uint32_t recordCount(const QString &path)
{
    platform::db::DbfTable t;
    t.open(path, platform::db::DbfTable::OpenOptions{true, true});
    return t.recordCount();
}

} // namespace

class TestUpkeepReindex : public QObject
{
    Q_OBJECT

private slots:
    void cancelledAtTheWarning()
    {
        DataFolder f;
        ErrorLog errors;
        makePrayers(f, true);
        const auto before = folderBytes(f.folder());
        BoxScript boxes;
        boxes.answers = {platform::BOXREPLYCANCEL};
        QWidget shellWindow;
        FakeShell shell;
        shell.owner = &shellWindow;

        QCOMPARE(reindexFiles(shell, f.folder()), ReindexResult::Cancelled);

        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].owner, nullptr);
        QCOMPARE(boxes.boxes[0].caption, kWarnCaption);
        QCOMPARE(boxes.boxes[0].text, kWarnText);
        QCOMPARE(boxes.boxes[0].type, uint32_t(platform::MB_OKCANCEL | platform::MB_ICONINFORMATION));
        QVERIFY(folderBytes(f.folder()) == before);
        QCOMPARE(platform::db::currentArea(), nullptr);
    }

    // The deleted prayers go for good and the index lists exactly the rest, whether it
    // was there or not; the files are those of the default folder, not of the process's
    // current folder.
    void packsAndReindexes_data()
    {
        QTest::addColumn<bool>("withIndex");
        QTest::newRow("index there") << true;
        QTest::newRow("index missing") << false;
    }
    void packsAndReindexes()
    {
        QFETCH(bool, withIndex);
        DataFolder f;
        ErrorLog errors;
        const Rows visible = makePrayers(f, withIndex);
        DataFolder elsewhere; // the process's current folder, holding prayers of its own
        makePrayers(elsewhere, false);
        const auto elsewhereBefore = folderBytes(elsewhere.folder());
        const QString previousCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.dir.path()));
        BoxScript boxes;
        QWidget shellWindow;
        FakeShell shell;
        shell.owner = &shellWindow;

        const ReindexResult result = reindexFiles(shell, f.folder());
        QDir::setCurrent(previousCurrent);

        QCOMPARE(result, ReindexResult::Done);
        QCOMPARE(boxes.captions(), (QStringList{kWarnCaption, kDoneCaption}));
        QCOMPARE(boxes.boxes[1].text, kDoneText);
        QCOMPARE(boxes.boxes[1].owner, &shellWindow);
        QVERIFY(boxes.boxes[1].warning);
        QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), visible);
        QCOMPARE(recordCount(f.path(QStringLiteral("prayers.dbf"))), uint32_t(visible.size()));
        QString why;
        QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(why));
        QVERIFY(!f.has(QStringLiteral("$prname.ntx")));
        QVERIFY(folderBytes(elsewhere.folder()) == elsewhereBefore);
        QVERIFY(errors.errors.empty());
        QCOMPARE(platform::db::currentArea(), nullptr);
    }

    // While another open holds the table (the prayer manager, or another workstation),
    // Retry asks again; once it is closed the run goes through. Cancel leaves all as it was.
    void retriesWhileTheTableIsHeld_data()
    {
        QTest::addColumn<bool>("readOnlyHolder");
        QTest::addColumn<bool>("cancelAtLast");
        QTest::newRow("released on the third retry") << false << false;
        QTest::newRow("read-only holder released") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void retriesWhileTheTableIsHeld()
    {
        QFETCH(bool, readOnlyHolder);
        QFETCH(bool, cancelAtLast);
        DataFolder f;
        ErrorLog errors;
        const Rows visible = makePrayers(f, true);
        const auto before = folderBytes(f.folder());
        platform::db::WorkArea holder;
        holder.open(f.path(QStringLiteral("prayers.dbf")), true, readOnlyHolder);
        BoxScript boxes;
        boxes.answers = {platform::BOXREPLYOK, platform::BOXREPLYRETRY, platform::BOXREPLYRETRY,
                         cancelAtLast ? platform::BOXREPLYCANCEL : platform::BOXREPLYRETRY};
        int retryBoxes = 0;
        boxes.onShow = [&](const platform::MessageBoxRequest &r) {
            if (r.caption == kRetryCaption && ++retryBoxes == 3 && !cancelAtLast)
                holder.close(); // the user closes the prayer manager, then presses Retry
        };
        QWidget shellWindow;
        FakeShell shell;
        shell.owner = &shellWindow;

        const ReindexResult result = reindexFiles(shell, f.folder());
        holder.close();

        QCOMPARE(retryBoxes, 3);
        for (const auto &box : boxes.boxes) {
            if (box.caption != kRetryCaption)
                continue;
            QCOMPARE(box.text, kRetryText);
            QCOMPARE(box.type, uint32_t(platform::MB_RETRYCANCEL | platform::MB_ICONSTOP));
            QCOMPARE(box.owner, &shellWindow);
        }
        if (cancelAtLast) {
            QCOMPARE(result, ReindexResult::Cancelled);
            QCOMPARE(boxes.boxes.size(), size_t(4));
            QVERIFY(folderBytes(f.folder()) == before);
        } else {
            QCOMPARE(result, ReindexResult::Done);
            QCOMPARE(boxes.captions().last(), kDoneCaption);
            QCOMPARE(recordCount(f.path(QStringLiteral("prayers.dbf"))), uint32_t(visible.size()));
            QVERIFY(prayerIndexFits(f.folder()));
        }
        // Only the refused opens reached the error handler, which answers those silently.
        QCOMPARE(errors.errors.size(), size_t(3));
        for (const platform::ERROR &e : errors.errors)
            QVERIFY(e.isSharingConflict());
    }

    // A run that fails at any step says so (unless the step's failure could be made good),
    // keeps every prayer (packed or not), and leaves an index that fits the table.
    void failedStepIsReported()
    {
        DataFolder fixture;
        const Rows visible = makePrayers(fixture, true);
        BoxScript quiet;
        FakeShell shell;
        int steps = 0;
        {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            steps = countSteps([&] { reindexFiles(shell, f.folder()); });
        }
        QVERIFY(steps >= 4);
        for (int k = 1; k <= steps; ++k) {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            BoxScript boxes;
            boxes.answers = {platform::BOXREPLYOK, platform::BOXREPLYCANCEL}; // Cancel if the open is refused
            QString failed;
            ReindexResult result;
            {
                int n = 0;
                StepHook fail([&](const QString &step, const QString &file) {
                    if (++n != k)
                        return true;
                    failed = step + QLatin1Char(' ') + QFileInfo(file).fileName();
                    return false;
                });
                result = reindexFiles(shell, f.folder());
            }
            const QString when = QStringLiteral("step %1 (%2) failed").arg(k).arg(failed);
            // A step of the swap that fails once (a rename is made again, the journal's
            // removal is not needed) lets the run go through, packed.
            if (result == ReindexResult::Done)
                QCOMPARE(recordCount(f.path(QStringLiteral("prayers.dbf"))), uint32_t(visible.size()));
            if (result == ReindexResult::Failed) {
                QCOMPARE(boxes.captions().last(), QStringLiteral("File reindex FAILED!"));
                QVERIFY2(boxes.boxes.back().text != kDoneText, qPrintable(when));
            }
            QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), visible);
            // No index, or one that fits: the next start builds a missing one.
            QString why;
            QVERIFY2(!f.has(QStringLiteral("prname.ntx")) || prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A run whose renames fail from one of them on, as on a failing disk or share: the box
    // says what the prayer files hold. Left as they were: byte for byte, with no journal;
    // being brought into place: the journal stands with renames left, and the next open
    // or start, the disk working again, finishes the packed set whole.
    void renamesFailingFromOneOnAreTold()
    {
        DataFolder fixture;
        const Rows visible = makePrayers(fixture, true);
        const auto before = folderBytes(fixture.folder());
        FakeShell shell;
        int renames = 0;
        {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            BoxScript boxes;
            StepHook count([&](const QString &step, const QString &) {
                renames += step == QLatin1String("RENAME") ? 1 : 0;
                return true;
            });
            QCOMPARE(reindexFiles(shell, f.folder()), ReindexResult::Done);
        }
        QVERIFY(renames >= 3);
        int toldLeft = 0, toldUnfinished = 0;
        for (int n = 1; n <= renames; ++n) {
            DataFolder f;
            copyFiles(fixture, f);
            ErrorLog errors;
            BoxScript boxes;
            ReindexResult result;
            {
                RenameFault failing(n);
                result = reindexFiles(shell, f.folder());
            }
            const QString when = QStringLiteral("every rename from number %1 of %2 on failing").arg(n).arg(renames);
            QVERIFY2(result == ReindexResult::Failed, qPrintable(when));
            QCOMPARE(boxes.captions().last(), QStringLiteral("File reindex FAILED!"));
            const QString told = when + QStringLiteral(", told: ") + boxes.boxes.back().text;
            const bool unfinished = boxes.boxes.back().text.contains(QLatin1String("being brought into place"));
            if (!unfinished) {
                ++toldLeft;
                // The hold's lock file stays after every run, done or not.
                auto now = folderBytes(f.folder());
                now.erase(QStringLiteral("$upkeep.lck"));
                QVERIFY2(!journalExists(f.folder()) && now == before,
                         qPrintable(told + QStringLiteral("\n... yet they were not left as they were")));
                continue;
            }
            ++toldUnfinished;
            // The renames stay refused: no promise that the next start finishes it.
            QVERIFY2(boxes.boxes.back().text.contains(QLatin1String("tries this again"))
                         && !boxes.boxes.back().text.contains(QLatin1String("at the latest")),
                     qPrintable(told));
            QVERIFY2(swapUnfinished(f.folder()), qPrintable(told + QStringLiteral("\n... yet nothing is left to finish")));
            QVERIFY(recoverSwaps(f.folder()));
            QVERIFY2(readRows(f.path(QStringLiteral("prayers.dbf"))) == visible, qPrintable(when));
            QCOMPARE(recordCount(f.path(QStringLiteral("prayers.dbf"))), uint32_t(visible.size()));
            QString why;
            QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            for (const QString &name : {QStringLiteral("$prayers.dbf"), QStringLiteral("$prayers.dbt"),
                                        QStringLiteral("$prname.ntx"), journalName()})
                QVERIFY2(!f.has(name), qPrintable(when + QStringLiteral(": ") + name + QStringLiteral(" is left")));
        }
        QVERIFY(toldLeft > 0);
        QVERIFY(toldUnfinished > 0);
    }

    // A run killed at any file step: the journal alone leaves the old table with its old
    // index or the packed one with its new index, never a packed table with the old
    // index; and the next start of the program opens the prayer manager on every prayer,
    // with an index that fits, and no error.
    void killedRunLeavesAFittingIndex()
    {
        DataFolder fixture;
        const Rows visible = makeStartFolder(fixture);
        BoxScript boxes;
        FakeShell shell;
        const auto run = [&](const DataFolder &f) {
            ErrorLog errors;
            reindexFiles(shell, f.folder());
        };
        int steps = 0;
        {
            DataFolder f;
            copyFiles(fixture, f);
            steps = countSteps([&] { run(f); });
            QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), visible);
            QCOMPARE(recordCount(f.path(QStringLiteral("prayers.dbf"))), uint32_t(visible.size()));
        }
        QVERIFY(steps >= 4);
        for (int k = 1; k <= steps; ++k) {
            DataFolder f;
            copyFiles(fixture, f);
            const QString when = QStringLiteral("killed at step %1").arg(k);
            QVERIFY2(runKilledAt(k, [&] { run(f); }), qPrintable(when + QStringLiteral(" was not reached")));
            QString why;
            {
                DataFolder recovered;
                copyFiles(f, recovered);
                QVERIFY(recoverSwaps(recovered.folder()));
                QVERIFY2(!recovered.has(QStringLiteral("prname.ntx")) || prayerIndexFits(recovered.folder(), &why),
                         qPrintable(when + QStringLiteral(": ") + why));
            }
            shelltest::ProgramErrorHandler handler;
            const QStringList listed = startAndOpenPrayers();
            QVERIFY2(handler.errorBoxes.empty(), qPrintable(when + QStringLiteral(": ") + firstErrorBox(handler)));
            QCOMPARE(listed, titlesOf(visible));
            QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
            QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), visible);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // An index that no longer fits its table, whatever made it so, is built again at the
    // next start and the error log says so; the prayer manager then opens without an
    // error. One that fits is left as it is, and the log says nothing.
    void startRebuildsAnIndexThatDoesNotFit_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("logged"); // what the log's line says was wrong; empty: no line
        QTest::newRow("fits") << "none" << "";
        QTest::newRow("last two records lost") << "cut" << "it holds 6 keys for 4 records";
        QTest::newRow("packed behind its back") << "pack" << "it holds 6 keys for 4 records";
        QTest::newRow("index cut short") << "damage" << "it cannot be read";
        QTest::newRow("index of another key") << "key" << "its key is PRTYP, not PRNAME";
    }
    void startRebuildsAnIndexThatDoesNotFit()
    {
        QFETCH(QString, change);
        QFETCH(QString, logged);
        DataFolder f;
        makeStartFolder(f);
        const QString table = f.path(QStringLiteral("prayers.dbf"));
        const QString index = f.path(QStringLiteral("prname.ntx"));
        if (change == QLatin1String("cut")) {
            cutLastRecords(table, 2);
        } else if (change == QLatin1String("pack")) {
            platform::db::DbfTable t;
            t.open(table, platform::db::DbfTable::OpenOptions{false, false});
            t.pack();
        } else if (change == QLatin1String("damage")) {
            QFile file(index);
            QVERIFY(file.resize(1000));
        } else if (change == QLatin1String("key")) {
            platform::db::WorkArea a;
            a.open(table, false, false);
            a.createIndex(index, QStringLiteral("PRTYP"), false);
        }
        const Rows visible = readRows(table);
        const QByteArray indexBefore = fileBytes(index);
        BoxScript boxes;
        shelltest::ProgramErrorHandler handler;

        const QStringList listed = startAndOpenPrayers();

        QVERIFY2(handler.errorBoxes.empty(), qPrintable(firstErrorBox(handler)));
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(listed, titlesOf(visible));
        QString why;
        QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(why));
        QCOMPARE(readRows(table), visible);
        const QString log = QString::fromLatin1(fileBytes(QDir(handler.logFolder.path()).filePath(QStringLiteral("VOERROR.LOG"))));
        if (logged.isEmpty()) {
            QVERIFY(log.isEmpty());
            QCOMPARE(fileBytes(index), indexBefore);
        } else {
            QVERIFY2(log.contains(QStringLiteral("The index prname.ntx did not match its table prayers.dbf: ") + logged), qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("It has been built again from the table.")), qPrintable(log));
        }
    }

    // The check reads every key of an index of many pages, whatever way it reads them:
    // a fault far into the index is found as one on its first page, and an index that
    // fits is told so.
    void indexCheckReadsEveryKey_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("fits") << "none" << "";
        QTest::newRow("a key lost") << "lost" << "it holds 8999 keys for 9000 records";
        QTest::newRow("a key for a record not there") << "outside" << "a key names record 9001, and the table holds 9000 records";
        QTest::newRow("two keys for one record") << "twice" << "two keys name record 17";
        QTest::newRow("a key too many") << "extra" << "it holds 9001 keys for 9000 records";
    }
    void indexCheckReadsEveryKey()
    {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        DataFolder f;
        const QString table = f.path(QStringLiteral("prayers.dbf"));
        const QString index = f.path(QStringLiteral("prname.ntx"));
        platform::db::DbfTable::create(table, prayerDefs());
        platform::db::DbfTable t;
        t.open(table, platform::db::DbfTable::OpenOptions{false, false});
        {
            platform::db::DbfTable::BulkAppend bulk(t);
            for (int i = 0; i < 9000; ++i)
                bulk.add(t.blankRecord()); // the check reads no record
            bulk.flush();
        }
        // The keys in record order; the faults go in far past the first pages.
        std::vector<platform::db::NtxIndex::Entry> entries;
        for (uint32_t r = 1; r <= 9000; ++r)
            entries.push_back({QStringLiteral("Prayer %1").arg(r, 5, 10, QLatin1Char('0')).toLatin1(), r});
        if (fault == QLatin1String("lost"))
            entries.erase(entries.begin() + 7999);
        else if (fault == QLatin1String("outside"))
            entries[7999].recno = 9001;
        else if (fault == QLatin1String("twice"))
            entries[7999].recno = 17;
        else if (fault == QLatin1String("extra"))
            entries.push_back({QByteArray("Prayer 99999"), 4711});
        const int keyLength = platform::db::KeyExpr(QStringLiteral("PRNAME"), t).length();
        {
            platform::db::NtxIndex built;
            built.create(index, QStringLiteral("PRNAME"), keyLength, 0, false, std::move(entries));
        }

        QCOMPARE(indexMismatch(t, index, QStringLiteral("PRNAME")), says);
    }

    // A damaged prayer table, a data folder that may only be read, or a disk that fails
    // (a stick taken out, a share's server gone), is told in plain words under the
    // program's own error handler, which never gets to offer ending the program; no
    // prayer file is written. A damaged memo stops the pack, and the title index is
    // still rebuilt.
    void damagedOrReadOnlyTableIsTold_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("advice");
        const QString cannot = QStringLiteral(", so the prayers cannot be packed and reindexed.");
        const QString restore = QStringLiteral("Utilities > Restore");
        QTest::newRow("damaged table header") << "header" << "Damaged data file"
                                              << QStringLiteral("The data file prayers.dbf is damaged") + cannot << restore;
        QTest::newRow("damaged memo of one prayer") << "memo" << "File reindex FAILED!"
                                                    << QStringLiteral("The data file prayers.dbt is damaged") + cannot << restore;
        QTest::newRow("read-only data folder") << "read-only" << "Read-only data folder"
                                               << QStringLiteral(" is read-only") + cannot << "ask whoever looks after";
        // The open met the failure: nothing was written, and the message must not say so.
        const QString notRead = QStringLiteral("The data file prayers.dbf could not be opened or read") + cannot;
        QTest::newRow("failing disk") << "io" << "Data file not read" << notRead
                                      << "What went wrong: the disk failed to read or write it";
        QTest::newRow("share's server gone") << "host down" << "Data file not read" << notRead
                                             << "What went wrong: the computer that shares the network folder is switched off";
    }
    void damagedOrReadOnlyTableIsTold()
    {
        QFETCH(QString, fault);
        QFETCH(QString, caption);
        QFETCH(QString, says);
        QFETCH(QString, advice);
        DataFolder f;
        makePrayers(f, true);
        const QString table = f.path(QStringLiteral("prayers.dbf"));
        QFile::remove(f.path(QStringLiteral("prname.ntx")));
        if (fault == QLatin1String("header"))
            testsupport::damageHeader(table);
        else if (fault == QLatin1String("memo"))
            testsupport::damageMemo(table, 3, QStringLiteral("PRTEXT"));
        const auto before = folderBytes(f.folder());
        std::optional<testsupport::ReadOnlyFolder> readOnly;
        if (fault == QLatin1String("read-only"))
            readOnly.emplace(f.folder(), testsupport::ReadOnlyFolder::How::Injected);
        std::optional<platform::ScopedHook<platform::db::DbFile::OpenHook>> failing;
        if (fault == QLatin1String("io") || fault == QLatin1String("host down")) {
            const int err = fault == QLatin1String("io") ? EIO : EHOSTDOWN;
            const QString prefix = QDir(f.folder()).absolutePath() + QLatin1Char('/');
            failing.emplace(platform::db::DbFile::openHook(), [=](const QString &path, platform::db::DbFile::Access) {
                return QFileInfo(path).absoluteFilePath().startsWith(prefix) ? err : 0;
            });
        }
        shelltest::ProgramErrorHandler handler;
        BoxScript boxes;
        FakeShell shell;

        const ReindexResult result = reindexFiles(shell, f.folder());
        readOnly.reset();
        failing.reset();

        QCOMPARE(result, ReindexResult::Failed);
        QVERIFY(handler.untouched());
        QCOMPARE(boxes.captions(), (QStringList{kWarnCaption, caption}));
        QVERIFY2(boxes.boxes.back().text.contains(says), qPrintable(boxes.boxes.back().text));
        QVERIFY2(boxes.boxes.back().text.contains(advice), qPrintable(boxes.boxes.back().text));
        auto after = folderBytes(f.folder());
        after.erase(FolderHold::lockFileName()); // the folder was held while the index was built
        if (fault == QLatin1String("memo")) {
            // The pack left the table as it was; the index stands again, and fits.
            QVERIFY(after.erase(QStringLiteral("prname.ntx")));
            QVERIFY(prayerIndexFits(f.folder()));
        }
        QVERIFY(after == before);
    }

    // A write of the table engine failing inside the pack: reported, no prayer lost.
    void failedWriteIsReported()
    {
        DataFolder f;
        ErrorLog errors;
        const Rows visible = makePrayers(f, true);
        BoxScript boxes;
        FakeShell shell;
        int n = 0;
        ReindexResult result;
        {
            const platform::ScopedHook failWrite(platform::db::DbFile::writeHook(), [&](const QString &path, int64_t, int64_t) {
                if (++n == 2)
                    throw platform::makeError(QStringLiteral("TEST"), platform::EG_WRITE, QStringLiteral("WRITE"), QStringLiteral("injected"), path, 28);
            });
            result = reindexFiles(shell, f.folder());
        }

        QCOMPARE(result, ReindexResult::Failed);
        QCOMPARE(boxes.captions().last(), QStringLiteral("File reindex FAILED!"));
        QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), visible);
        QVERIFY(!f.has(QStringLiteral("prname.ntx")) || prayerIndexFits(f.folder()));
    }

    // The packed memo file cut at any of its steps, up to the moment the packed files
    // take the old ones' place: the run is reported failed and the prayers stay as they
    // were, or it goes through with every prayer's text whole. A cut memo never
    // replaces the prayers' own.
    void stagedMemoCutFails()
    {
        DataFolder pristine;
        const Rows visible = makePrayers(pristine, true);
        int steps = 0;
        {
            DataFolder f;
            makePrayers(f, true);
            ErrorLog errors;
            BoxScript boxes;
            FakeShell shell;
            testsupport::FaultSweep sweep({QStringLiteral("$prayers.dbt")});
            QCOMPARE(reindexFiles(shell, f.folder()), ReindexResult::Done);
            steps = sweep.steps();
        }
        QVERIFY(steps > 0);
        for (int n = 1; n <= steps; ++n) {
            DataFolder f;
            const Rows before = makePrayers(f, true);
            ErrorLog errors;
            BoxScript boxes;
            FakeShell shell;
            ReindexResult result;
            QString firedAt;
            {
                testsupport::FaultSweep sweep({QStringLiteral("$prayers.dbt")});
                sweep.failAt(n, testsupport::StepFault::Cut);
                result = reindexFiles(shell, f.folder());
                firedAt = sweep.firedAt();
            }
            const QString where = QStringLiteral("cut at step %1 (%2)").arg(n).arg(firedAt);
            QVERIFY2(result != ReindexResult::Cancelled, qPrintable(where));
            Rows after;
            try {
                after = readRows(f.path(QStringLiteral("prayers.dbf")));
            } catch (const platform::ERROR &e) {
                QFAIL(qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(e.what())));
            }
            QVERIFY2(after == (result == ReindexResult::Done ? visible : before), qPrintable(where));
        }
    }
};

QTEST_MAIN(TestUpkeepReindex)
#include "test_upkeep_reindex.moc"
