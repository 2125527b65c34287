/*
 * Builds the table folders the upkeep tests start from and judges what a run leaves in them.
 * makeUpgrade writes old and shipped tables side by side and states the merged rows independently
 * of the merge code; checkWhole accepts a half-done upgrade against them, checkMerged only a
 * finished one. countSteps and runKilledAt both number file steps from 1, so a test can count the
 * steps of some work and then kill it at a chosen one. makeDataSet and prayerIndexFits serve tests
 * that need one generation of data and a matching index.
 */
#include "support_upgrade.h"

#include "platform/db/NtxIndex.h"

#include <QtTest>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace upkeeptest {

// checkMerged demands that none of these names remains. The list calls newNameWorkFile(), so it is
// filled during static initialisation, and static objects of other source files must not read it.
const QStringList kWorkFiles = {QStringLiteral("nustru.dbf"), QStringLiteral("nustru.dbt"), QStringLiteral("lname.ntx"),
                                QStringLiteral("temp.dbf"),   QStringLiteral("temp.dbt"),   QStringLiteral("$prstart.ntx"),
                                newNameWorkFile()};

// The pairs are written out because the names follow no single rule: most drop a leading
// underscore, but syssetnu.dbf becomes sysset.dbf.
const std::vector<std::pair<QString, QString>> kInstalledNames = {
    {QStringLiteral("_layout.dbf"), QStringLiteral("layout.dbf")},   {QStringLiteral("_layout.dbt"), QStringLiteral("layout.dbt")},
    {QStringLiteral("_formats.dbf"), QStringLiteral("formats.dbf")}, {QStringLiteral("_prayers.dbf"), QStringLiteral("prayers.dbf")},
    {QStringLiteral("_prayers.dbt"), QStringLiteral("prayers.dbt")}, {QStringLiteral("syssetnu.dbf"), QStringLiteral("sysset.dbf")}};

// The file must be there and empty; it is then erased from the map so that the remaining entries
// can be compared with the expected ones. A failed check returns before the erase and leaves the
// map as it was.
void dropLockFile(std::map<QString, QByteArray> &files)
{
    const auto it = files.find(FolderHold::lockFileName());
    QVERIFY2(it != files.end(), "the start-up did not hold the folder");
    QCOMPARE(it->second, QByteArray());
    files.erase(it);
}

std::vector<FieldDef> layoutDefs(const QStringList &without)
{
    return defsOf(data::LAYOUTS::fieldDescription(), without);
}

std::vector<FieldDef> formatDefs()
{
    auto defs = defsOf(data::FORMATS::fieldDescription());
    // kFscl is appended to the described fields, so it is the last column in both the old and the
    // shipped formats table.
    defs.push_back(data::FORMATS::kFscl);
    return defs;
}

std::vector<FieldDef> prayerDefs() { return defsOf(data::VLPRAYERS::fieldDescription()); }

Upgrade makeUpgrade(const DataFolder &f, bool shippedPrayers)
{
    // The older layout table lacks the three size fields of this version.
    const auto oldLayoutDefs = layoutDefs({QStringLiteral("XSIZ"), QStringLiteral("YSIZ"), QStringLiteral("MSIZ")});
    // Rose and PC03 also occur in a shipped layout and in roseAgain below. The expected rows keep
    // only this record, the first one appended with that key.
    const Record rose = layout(QStringLiteral("Rose"), QStringLiteral("PC03"), QStringLiteral("20230105"), QStringLiteral("10:00:00"),
                               QStringLiteral("{\\rtf1 the user's rose}"));
    const Record lily = layout(QStringLiteral("Lily"), QStringLiteral("PC01"), QStringLiteral("20230106"), QStringLiteral("11:00:00"),
                               QStringLiteral("lily \xe9t\xe9"));
    const Record roseAgain = layout(QStringLiteral("Rose"), QStringLiteral("PC03"), QStringLiteral("20230107"),
                                    QStringLiteral("12:00:00"), QStringLiteral("a later rose of the same key"));
    const Record gone = layout(QStringLiteral("Gone"), QStringLiteral("PC01"), QStringLiteral("20230101"), QStringLiteral("09:00:00"),
                               QStringLiteral("deleted"));
    // The last argument holds record positions counted from 0, so 3 marks "Gone" as deleted, and
    // it is missing from the expected rows.
    makeTable(f.path(QStringLiteral("layout.dbf")), oldLayoutDefs, {rose, lily, roseAgain, gone}, {3});

    Record shippedRose = layout(QStringLiteral("Rose"), QStringLiteral("PC03"), QString(), QString(), QStringLiteral("shipped rose"));
    Record dove = layout(QStringLiteral("Dove"), QStringLiteral("PC04"), QString(), QString(), QStringLiteral("shipped dove"));
    dove[QStringLiteral("XSIZ")] = 350.0;
    makeTable(f.path(QStringLiteral("_layout.dbf")), layoutDefs(), {shippedRose, dove});

    // The three numbers are the printer adjustments XDEV, YDEV and SDEV. They have to survive the
    // merge, while the title and the measures come from the shipped record.
    const Record oldPc03 = format(QStringLiteral("PC03"), QStringLiteral("old 4 up"), 5, -3, 2);
    const Record custom = format(QStringLiteral("PC99"), QStringLiteral("the user's own"), 1, 1, 1);
    makeTable(f.path(QStringLiteral("formats.dbf")), formatDefs(), {oldPc03, custom});
    Record newPc03 = format(QStringLiteral("PC03"), QStringLiteral("4 up, new measures"), 0, 0, 0);
    // A value only the shipped format has; the expected merged record is copied from newPc03 and
    // so must show 3.5 beside the user's 5, -3 and 2.
    newPc03[QStringLiteral("SUBH")] = 3.5;
    const Record pc01 = format(QStringLiteral("PC01"), QStringLiteral("8 up"), 0, 0, 0);
    makeTable(f.path(QStringLiteral("_formats.dbf")), formatDefs(), {newPc03, pc01});

    const Record psalm = prayer(QStringLiteral("Psalm 23"), QStringLiteral("The user's own wording of the psalm"));
    const Record mine = prayer(QStringLiteral("My Prayer"), QString(2000, QLatin1Char('m')));
    makeTable(f.path(QStringLiteral("prayers.dbf")), prayerDefs(), {psalm, mine});
    {
        // The user's prayer index, which no longer fits once the prayers are merged.
        platform::db::WorkArea a;
        // The inner block ends the work area's life before the tables are read back below.
        a.open(f.path(QStringLiteral("prayers.dbf")), false, false);
        a.createIndex(f.path(QStringLiteral("prname.ntx")), QStringLiteral("PRNAME"), false);
    }
    const Record shippedPsalm = prayer(QStringLiteral("Psalm 23"), QStringLiteral("shipped psalm"));
    const Record ave = prayer(QStringLiteral("Ave"), QStringLiteral("shipped ave"));
    if (shippedPrayers)
        makeTable(f.path(QStringLiteral("_prayers.dbf")), prayerDefs(), {shippedPsalm, ave});

    Upgrade u;
    // The old rows are read back from disk instead of being built from the records, so later
    // comparisons set like against like. This has to happen before any merge touches the folder.
    u.oldLayouts = readRows(f.path(QStringLiteral("layout.dbf")));
    u.oldFormats = readRows(f.path(QStringLiteral("formats.dbf")));
    u.oldPrayers = readRows(f.path(QStringLiteral("prayers.dbf")));
    // Key order; for each key the record appended first: the user's layouts and prayers,
    // the shipped formats (with the user's printer adjustments).
    Record mergedPc03 = newPc03;
    mergedPc03[QStringLiteral("XDEV")] = 5.0;
    mergedPc03[QStringLiteral("YDEV")] = -3.0;
    mergedPc03[QStringLiteral("SDEV")] = 2.0;
    u.newLayouts = rowsOf(layoutDefs(), {dove, lily, rose});
    u.newFormats = rowsOf(formatDefs(), {pc01, mergedPc03, custom});
    // Without shipped prayers nothing is merged, so the rows stay in table order, Psalm 23 before
    // My Prayer; with them the order is by title: Ave, My Prayer, Psalm 23.
    u.newPrayers = shippedPrayers ? rowsOf(prayerDefs(), {ave, mine, psalm}) : u.oldPrayers;
    return u;
}

void mergeAll(const QString &folder)
{
    shell::upkeep::removeWorkFiles(folder);
    // Each plan is made and applied before the next table is planned. The index comes last because
    // it has to cover the merged prayers.
    for (Table t : {Table::Layouts, Table::Formats, Table::Prayers})
        applyPlan(t, folder, planFor(t, folder, Answer::Merge));
    buildPrayerIndex(folder);
}

// Meant for a folder left at an arbitrary point of the upgrade. A failing Qt check normally
// returns from this function only, so the caller carries on; when names the moment in the message.
void checkWhole(const DataFolder &f, const Upgrade &u, const QString &when)
{
    const struct
    {
        const char *file, *shipped, *key;
        const Rows &before, &after;
    } tables[] = {{"layout.dbf", "_layout.dbf", "LODE", u.oldLayouts, u.newLayouts},
                  {"formats.dbf", "_formats.dbf", "FOID", u.oldFormats, u.newFormats},
                  {"prayers.dbf", "_prayers.dbf", "PRNAME", u.oldPrayers, u.newPrayers}};
    for (const auto &t : tables) {
        Rows got;
        try {
            got = readRows(f.path(QLatin1String(t.file)));
        } catch (const platform::ERROR &e) {
            QFAIL(qPrintable(QStringLiteral("%1: %2 does not open: %3").arg(when, QLatin1String(t.file), QString::fromUtf8(e.what()))));
        }
        const bool old = got == t.before;
        QVERIFY2(old || got == t.after, qPrintable(QStringLiteral("%1: %2 holds %3").arg(when, QLatin1String(t.file), describe(got, QLatin1String(t.key)))));
        // The second condition matters when old and expected rows are equal, as for prayers with
        // none shipped: there is then nothing left to merge, and no shipped file is asked for.
        if (old && got != t.after)
            QVERIFY2(f.has(QLatin1String(t.shipped)), qPrintable(when + QStringLiteral(": shipped file gone while ") + QLatin1String(t.file) + QStringLiteral(" is old")));
    }
    // A missing index is accepted, but one that exists must count as many entries as the table has
    // rows now. With shipped prayers that is 2 before the merge and 3 after it, so an index of the
    // old table beside merged prayers fails.
    if (f.has(QStringLiteral("prname.ntx"))) {
        platform::db::NtxIndex index;
        index.open(f.path(QStringLiteral("prname.ntx")), true, true);
        QCOMPARE(index.verify(), uint64_t(readRows(f.path(QStringLiteral("prayers.dbf"))).size()));
    }
}

void copyFiles(const DataFolder &from, const DataFolder &to)
{
    // QFile::copy does not overwrite, so the target must not yet hold a file of the same name. The
    // first failure ends the copying and leaves the rest out.
    for (const QString &name : from.files())
        QVERIFY(QFile::copy(from.path(name), to.path(name)));
}

void checkMerged(const DataFolder &f, const Upgrade &u, bool formats)
{
    QCOMPARE(readRows(f.path(QStringLiteral("layout.dbf"))), u.newLayouts);
    // With formats false the table must still equal the old rows, and the shipped formats file is
    // not checked at all.
    QCOMPARE(readRows(f.path(QStringLiteral("formats.dbf"))), formats ? u.newFormats : u.oldFormats);
    QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), u.newPrayers);
    QStringList gone = kWorkFiles + QStringList{QStringLiteral("_layout.dbf"), QStringLiteral("_prayers.dbf"), journalName()};
    if (formats)
        gone << QStringLiteral("_formats.dbf");
    for (const QString &name : gone)
        QVERIFY2(!f.has(name), qPrintable(name + QStringLiteral(" is left")));
    platform::db::NtxIndex index;
    index.open(f.path(QStringLiteral("prname.ntx")), true, true);
    QCOMPARE(index.verify(), uint64_t(u.newPrayers.size()));
}

DataSet readSet(const QString &folder)
{
    const QDir dir(folder);
    // The order follows the members of DataSet: formats, layouts, prayers. All three have the same
    // type, so the compiler would not notice a swap.
    return {readRows(dir.filePath(QStringLiteral("formats.dbf"))), readRows(dir.filePath(QStringLiteral("layout.dbf"))),
            readRows(dir.filePath(QStringLiteral("prayers.dbf")))};
}

DataSet makeDataSet(const QString &folder, const QString &generation, int prayers, const QString &newestSaved)
{
    const QDir dir(folder);
    makeTable(dir.filePath(QStringLiteral("formats.dbf")), formatDefs(),
              {format(QStringLiteral("PC01"), generation + QStringLiteral(" 8 up"), 1, 2, 3),
               format(QStringLiteral("PC03"), generation + QStringLiteral(" 4 up"), -1, 0, 4)});
    // The lily layout has the later date, 20240102 against 20240101, so newestSaved sets the time
    // of the newest layout in the set.
    makeTable(dir.filePath(QStringLiteral("layout.dbf")), layoutDefs(),
              {layout(generation + QStringLiteral(" rose"), QStringLiteral("PC03"), QStringLiteral("20240101"), QStringLiteral("09:00:00"),
                      QStringLiteral("{\\rtf1 ") + generation + QStringLiteral(" rose}")),
               layout(generation + QStringLiteral(" lily"), QStringLiteral("PC01"), QStringLiteral("20240102"), newestSaved,
                      QString(700, QLatin1Char('l')) + generation)});
    std::vector<Record> records;
    // The texts differ in length as well as in title: three prayers get 300, 500 and 700 letters,
    // each followed by the generation's name.
    for (int i = 0; i < prayers; ++i)
        records.push_back(prayer(QStringLiteral("%1 prayer %2").arg(generation).arg(i), QString(300 + 200 * i, QLatin1Char('p')) + generation));
    records.push_back(prayer(generation + QStringLiteral(" deleted"), QStringLiteral("marked deleted")));
    // The deleted prayer is the last record, at position size minus 1: with three visible prayers
    // that is position 3 of four records.
    makeTable(dir.filePath(QStringLiteral("prayers.dbf")), prayerDefs(), records, {int(records.size()) - 1});
    {
        platform::db::WorkArea a;
        a.open(dir.filePath(QStringLiteral("prayers.dbf")), false, false);
        a.createIndex(dir.filePath(QStringLiteral("prname.ntx")), QStringLiteral("PRNAME"), false);
    }
    return readSet(folder);
}

// Walks the index from its first entry and holds each one against the table. On failure the reason
// goes to why, if given; on success why is left untouched.
bool prayerIndexFits(const QString &folder, QString *why)
{
    const QDir dir(folder);
    const auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    try {
        platform::db::DbfTable t;
        t.open(dir.filePath(QStringLiteral("prayers.dbf")), platform::db::DbfTable::OpenOptions{true, true});
        platform::db::NtxIndex index;
        index.open(dir.filePath(QStringLiteral("prname.ntx")), true, true);
        const uint64_t count = index.verify();
        const int title = t.fieldIndex(u"PRNAME");
        QByteArray rec;
        std::set<uint32_t> seen;
        for (auto e = index.first(); e; e = index.next(*e)) {
            // Record numbers start at 1. In a table of 4 records an entry for record 5 fails here,
            // and so does a second entry for record 2, because the set refuses the repeat.
            if (e->recno < 1 || e->recno > t.recordCount() || !seen.insert(e->recno).second)
                return fail(QStringLiteral("entry for record %1 of %2").arg(e->recno).arg(t.recordCount()));
            t.readRecord(e->recno, rec);
            // The raw field bytes are compared, padding included, so the key must have the full
            // width of the field.
            if (t.rawField(rec, title) != e->key)
                return fail(QStringLiteral("entry %1 does not match record %2").arg(QString::fromLatin1(e->key)).arg(e->recno));
        }
        // The entries seen are distinct and in range, so a number equal to the record count proves
        // that no record is left out. Comparing with verify() also ties the walk to the index's
        // own count.
        if (seen.size() != count || seen.size() != t.recordCount())
            return fail(QStringLiteral("%1 entries for %2 records").arg(seen.size()).arg(t.recordCount()));
        return true;
    } catch (const platform::ERROR &e) {
        // A file that cannot be opened or read counts as a misfit with the error as its reason, so
        // the exception does not reach the caller.
        return fail(QString::fromUtf8(e.what()));
    }
}

bool touch(const QString &path, const QDateTime &when)
{
    QFile f(path);
    // ReadWrite keeps the contents of an existing file, but creates an empty one when the path
    // does not exist.
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

int countSteps(const std::function<void()> &work)
{
    int steps = 0;
    // The comma expression counts the step and then answers true. steps is declared before the
    // hook, so it outlives the reference the hook holds.
    StepHook count([&](const QString &, const QString &) { return ++steps, true; });
    work();
    return steps;
}

// With work of three steps, step 2 leaves the first step done and the second not begun; step 0 or
// 4 matches nothing, so the work finishes and the result is false.
bool runKilledAt(int step, const std::function<void()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int n = 0;
        // The hook is replaced only in the child's copy of the process, so the parent has nothing
        // to restore. Changes work makes in memory are lost to the parent too; only the files show
        // them.
        shell::upkeep::fileStepHook().replace([&](const QString &, const QString &) {
            // SIGKILL cannot be caught, so no destructor or clean-up code runs and the files stay
            // as the earlier steps left them.
            if (++n == step)
                raise(SIGKILL);
            return true;
        });
        work();
        // _exit ends the child without exit handlers or static destructors, which belong to the
        // parent's test run.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a death by SIGKILL counts; a normal exit or another signal, such as that of a crash,
    // gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace upkeeptest
