// The Recent selections: the five newest saved layouts read from a real layout table,
// the rebuild with the item states it must give back, the family test, and the Editor
// open keys of the recent and sheet commands.
#include "shell/upkeep/RecentSelections.h"

#include "shell/ShellMenu.h"
#include "support_faults.h"
#include "support_upgrade.h"

#include <QtTest>

using namespace upkeeptest;
using namespace shell::upkeep;

// Stand-ins for the windows the family test looks for, found by class name as the real
// ones are (those live in namespaces of their own too).
namespace fakes {
class VELLORAS : public QObject
{
    Q_OBJECT
};
// Counterpart for the prayer manager: it drives the kPrayerManagerMenu state and must not count as
// an open card editor.
class PRAYERSELECTION : public QObject
{
    Q_OBJECT
};
} // namespace fakes
// Its own class name does not contain VELLORAS, so it is found as a card editor only if the lookup
// also goes up the chain of base classes.
class SpecialEditor : public fakes::VELLORAS
{
    Q_OBJECT
};

namespace {

// One row of a layout table as the tests write it. The pointers are not owned: literals are fine,
// but built names must be kept alive by the caller until makeLayouts has copied them.
struct Saved
{
    const char *name;
    const char *foid;
    const char *date;
    const char *time;
    // Defaults to false so that rows can leave it out; only a row that is to be marked deleted
    // names it.
    bool deleted = false;
};

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after. QFETCH needs the type registered to carry
// whole tables as test data.
Q_DECLARE_METATYPE(std::vector<Saved>)

namespace {

// Writes the rows in the order given, so a row's place in the vector is its place in the table.
// The equal-stamp cases rely on that.
void makeLayouts(const DataFolder &f, const std::vector<Saved> &saved)
{
    std::vector<Record> records;
    std::vector<int> deleted;
    for (const Saved &s : saved) {
        // Taken before the push_back, so the size is the zero-based index of the record about to
        // be added: in the row "deleted skipped", "Gone" gets 1.
        if (s.deleted)
            deleted.push_back(int(records.size()));
        records.push_back(layout(QLatin1String(s.name), QLatin1String(s.foid), QLatin1String(s.date), QLatin1String(s.time)));
    }
    makeTable(f.path(QStringLiteral("layout.dbf")), layoutDefs(), records, deleted);
}

// Gives one entry for each slot, filled or not, so a comparison checks the length and the empty
// tail as well. Names are trimmed because the slots hold them padded to the field width.
QStringList names(const RecentList &recent)
{
    QStringList out;
    for (const RecentSlot &slot : recent)
        out << slot.lode.trimmed();
    return out;
}

} // namespace

class TestUpkeepRecent : public QObject
{
    Q_OBJECT

private slots:
    void newestFive_data()
    {
        QTest::addColumn<std::vector<Saved>>("saved");
        QTest::addColumn<QStringList>("expected");
        // A null string compares equal to the empty one that names() gives for an unfilled slot.
        const QString none;
        // B has the latest date. A and C share 20240102, so the time decides: 11:30:00 puts C
        // before A.
        QTest::newRow("three saved") << std::vector<Saved>{{"A", "PC01", "20240102", "10:00:00"},
                                                           {"B", "PC03", "20240301", "09:00:00"},
                                                           {"C", "PC04", "20240102", "11:30:00"}}
                                     << QStringList{"B", "C", "A", none, none};
        // Seven layouts for five slots. G is stored last but is the oldest, so it drops out
        // together with A; position in the table does not outrank the stamp.
        QTest::newRow("more than five")
            << std::vector<Saved>{{"A", "PC01", "20240101", "10:00:00"}, {"B", "PC01", "20240102", "10:00:00"},
                                  {"C", "PC01", "20240103", "10:00:00"}, {"D", "PC01", "20240104", "10:00:00"},
                                  {"E", "PC01", "20240105", "10:00:00"}, {"F", "PC01", "20240106", "10:00:00"},
                                  {"G", "PC01", "20231231", "23:59:59"}}
            << QStringList{"F", "E", "D", "C", "B"};
        // The walk stops at the first layout without a save time, even with older timed ones.
        QTest::newRow("second newest untimed") << std::vector<Saved>{{"Old", "PC01", "20200101", "08:00:00"},
                                                                     {"Untimed", "PC01", "20240101", ""},
                                                                     {"New", "PC01", "20240301", "08:00:00"}}
                                               << QStringList{"New", none, none, none, none};
        // The untimed layout has the latest date, so the walk meets it first and ends before any
        // slot is filled.
        QTest::newRow("newest untimed") << std::vector<Saved>{{"Old", "PC01", "20200101", "08:00:00"}, {"Untimed", "PC01", "20990101", ""}}
                                        << QStringList{none, none, none, none, none};
        // A deleted record is passed over and does not end the walk, unlike one without a save
        // time: the older "Kept" still gets the first slot.
        QTest::newRow("deleted skipped") << std::vector<Saved>{{"Kept", "PC01", "20240101", "10:00:00"},
                                                               {"Gone", "PC01", "20240301", "10:00:00", true}}
                                         << QStringList{"Kept", none, none, none, none};
        // Of equal stamps the record stored last comes first, as a walk back through an
        // index on the stamp meets them.
        QTest::newRow("equal stamps") << std::vector<Saved>{{"First", "PC01", "20240101", "10:00:00"},
                                                            {"Second", "PC03", "20240101", "10:00:00"}}
                                      << QStringList{"Second", "First", none, none, none};
        // Slots are not merged by name: the same name under two format ids is two layouts.
        QTest::newRow("same name, two formats") << std::vector<Saved>{{"Rose", "PC01", "20240101", "10:00:00"},
                                                                      {"Rose", "PC03", "20240102", "10:00:00"}}
                                                << QStringList{"Rose", "Rose", none, none, none};
        QTest::newRow("empty table") << std::vector<Saved>{} << QStringList{none, none, none, none, none};
    }
    void newestFive()
    {
        QFETCH(std::vector<Saved>, saved);
        QFETCH(QStringList, expected);
        DataFolder f;
        ErrorLog errors;
        makeLayouts(f, saved);
        // Taken after the table is written and before it is read, so that any difference later
        // comes from the read alone.
        const auto before = folderBytes(f.folder());

        const RecentList recent = readRecentSelections(f.folder());

        QCOMPARE(names(recent), expected);
        for (const RecentSlot &slot : recent) {
            if (slot.filled()) { // as stored, trailing blanks included
                // The full widths, 40 for the name and 4 for the format id, show that the reader
                // does not trim; code that shows or joins these values has to do so itself.
                QCOMPARE(slot.lode.size(), 40);
                QCOMPARE(slot.foid.size(), 4);
            } else {
                // An unfilled slot must equal a default one in every compared field, not merely
                // have a blank name.
                QCOMPARE(slot, RecentSlot{});
            }
        }
        QVERIFY(errors.errors.empty());
        // Read only: no index file (last5.ntx) or any other file is written.
        QVERIFY(folderBytes(f.folder()) == before);
    }

    // A layout table of an earlier version (without this version's size fields) still
    // waiting for its merge gives its slots like any other.
    void earlierVersionsTable()
    {
        DataFolder f;
        ErrorLog errors;
        // The three names passed are the fields left out of the table, so a reader that insisted
        // on them would fail here.
        makeTable(f.path(QStringLiteral("layout.dbf")), layoutDefs({QStringLiteral("XSIZ"), QStringLiteral("YSIZ"), QStringLiteral("MSIZ")}),
                  {layout(QStringLiteral("Rose"), QStringLiteral("PC03"), QStringLiteral("20240101"), QStringLiteral("10:00:00")),
                   layout(QStringLiteral("Lily"), QStringLiteral("PC01"), QStringLiteral("20240102"), QStringLiteral("10:00:00"))});
        QCOMPARE(names(readRecentSelections(f.folder())), (QStringList{"Lily", "Rose", "", "", ""}));
        QVERIFY(errors.errors.empty());
    }

    // Two cards of one name get the same caption, so only the format id kept in the slot tells
    // which one a menu item opens. The later save, PC03, comes first.
    void slotsKeepTheirFormats()
    {
        DataFolder f;
        ErrorLog errors;
        makeLayouts(f, {{"Rose", "PC01", "20240101", "10:00:00"}, {"Rose", "PC03", "20240102", "10:00:00"}});
        const RecentList recent = readRecentSelections(f.folder());
        QCOMPARE(recent[0].foid, QStringLiteral("PC03"));
        QCOMPARE(recent[1].foid, QStringLiteral("PC01"));
        QCOMPARE(recentCaption(recent[0]), recentCaption(recent[1]));
    }

    // A layout table that does not open gives five empty slots, and the menu is still built.
    void unopenedTableGivesEmptySlots_data()
    {
        QTest::addColumn<int>("damage"); // 0 no table, 1 no memo file, 2 a header cut short
        QTest::newRow("no table") << 0;
        QTest::newRow("memo file missing") << 1;
        QTest::newRow("damaged header") << 2;
    }
    void unopenedTableGivesEmptySlots()
    {
        QFETCH(int, damage);
        DataFolder f;
        ErrorLog errors;
        if (damage > 0) {
            makeLayouts(f, {{"A", "PC01", "20240101", "10:00:00"}});
            if (damage == 1) {
                // The table itself is intact here; the missing memo file alone must make the open
                // fail.
                QVERIFY(QFile::remove(f.path(QStringLiteral("layout.dbt"))));
            } else {
                QFile table(f.path(QStringLiteral("layout.dbf")));
                // 20 bytes is less than the 32-byte main header of a DBF file, so not even the
                // fixed part can be read whole.
                QVERIFY(table.open(QIODevice::ReadWrite) && table.resize(20));
            }
        }
        FakeShell shell;

        rebuildRecentSelections(shell, f.folder());

        // The menu is built exactly once even after a failed read, and both the shell's copy and
        // the shared recentSelections() are empty.
        QCOMPARE(shell.menus.size(), size_t(1));
        QCOMPARE(shell.menus[0], RecentList{});
        QCOMPARE(recentSelections(), RecentList{});
        QVERIFY(!errors.errors.empty()); // the failed open was reported
        QVERIFY(shell.isEnabled(kReindexItem));
        // A failed open must not leave a work area selected, or later table code would act on it.
        QCOMPARE(platform::db::currentArea(), nullptr);
    }

    // A table that fails after some of its layouts were read gives five empty slots too:
    // the newest of those read need not be the newest saved, and a menu naming them would
    // not be the Recent selections.
    void walkCutShortGivesEmptySlots()
    {
        DataFolder f;
        std::vector<Saved> saved;
        for (int i = 0; i < 40; ++i)
            saved.push_back({"", "PC01", "20240101", "10:00:00"});
        // Owns the name texts, since Saved holds only pointers. It is filled completely before the
        // pointers are taken and lives until the end of the test.
        std::vector<QByteArray> labels;
        for (int i = 0; i < 40; ++i)
            labels.push_back(QByteArray("Layout ") + QByteArray::number(i));
        for (int i = 0; i < 40; ++i)
            saved[size_t(i)].name = labels[size_t(i)].constData();
        makeLayouts(f, saved);
        ErrorLog errors;
        testsupport::FaultSweep sweep({QStringLiteral("layout.dbf")});
        // All 40 stamps are equal, so the record stored last, number 39, comes first. This
        // undisturbed read also fills the sweep's log, from which the step to fail is chosen.
        QCOMPARE(names(readRecentSelections(f.folder()))[0], QStringLiteral("Layout 39"));
        QVERIFY(errors.errors.empty());
        // The last read of the table fails: the ones before it were read.
        int lastRead = 0;
        // A log line starts with its step number, followed by ". READ of ". The text before the
        // first dot is that number, and the last matching line wins.
        for (const QString &line : sweep.log())
            if (line.contains(QLatin1String(". READ of ")))
                lastRead = line.section(QLatin1Char('.'), 0, 0).toInt();
        // With a single read there would be nothing read before the failure, and the test would
        // only repeat the case of a table that does not open.
        QVERIFY2(lastRead > 1, qPrintable(sweep.log().join(QLatin1Char('\n'))));
        // The number comes from the undisturbed read, so it fits only if the rebuild goes through
        // the same steps. The check of fired() below catches the case where it does not.
        sweep.failAt(lastRead, testsupport::StepFault::IoError);
        FakeShell shell;

        rebuildRecentSelections(shell, f.folder());

        QVERIFY(sweep.fired());
        QVERIFY(!errors.errors.empty());
        // The names read before the failure must not remain in the shared list either, since it
        // would then disagree with the menu.
        QCOMPARE(recentSelections(), RecentList{});
        QCOMPARE(shell.menus.size(), size_t(1));
        QCOMPARE(shell.menus[0], RecentList{});
    }

    // The names are padded to 40 as a slot holds them. Blanks at both ends go, and only the PC ids
    // get the "Prayer Card - " prefix.
    void captions_data()
    {
        QTest::addColumn<QString>("foid");
        QTest::addColumn<QString>("lode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("prayer card, trailing blanks") << "PC03" << QStringLiteral("Rose garden").leftJustified(40) << "Prayer Card - Rose garden";
        QTest::newRow("prayer card, leading blanks") << "PC01" << QStringLiteral("  Lily").leftJustified(40) << "Prayer Card - Lily";
        QTest::newRow("other family: bare name") << "GM01" << QStringLiteral("Stone").leftJustified(40) << "Stone";
        // Qt menus take a single ampersand as a shortcut mark. The caption passes it through
        // undoubled, so any escaping is not done at this stage.
        QTest::newRow("ampersand kept") << "PC04" << QStringLiteral("Faith & Hope").leftJustified(40) << "Prayer Card - Faith & Hope";
    }
    void captions()
    {
        QFETCH(QString, foid);
        QFETCH(QString, lode);
        QFETCH(QString, caption);
        QCOMPARE(recentCaption({foid, lode}), caption);
    }

    // A rebuild gives a new menu with every item enabled; the states the open windows
    // and the rules ask for are given back at once.
    void rebuildGivesItemStatesBack_data()
    {
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<bool>("prayerManagerOpen");
        QTest::addColumn<bool>("reindexLocked");
        QTest::addColumn<bool>("networkFolder");
        QTest::newRow("nothing open") << false << false << false << false;
        QTest::newRow("card editor open") << true << false << false << false;
        QTest::newRow("prayer manager open") << false << true << false << false;
        QTest::newRow("both open, reindex locked") << true << true << true << false;
        QTest::newRow("network data folder set") << false << false << false << true;
    }
    void rebuildGivesItemStatesBack()
    {
        QFETCH(bool, editorOpen);
        QFETCH(bool, prayerManagerOpen);
        QFETCH(bool, reindexLocked);
        QFETCH(bool, networkFolder);
        DataFolder f;
        ErrorLog errors;
        makeLayouts(f, {{"Rose", "PC03", "20240103", "10:00:00"}, {"Stone", "GM01", "20240102", "10:00:00"},
                        {"Lily", "PC01", "20240101", "10:00:00"}});
        FakeShell shell;
        fakes::VELLORAS card;
        fakes::PRAYERSELECTION manager;
        if (editorOpen)
            shell.children << &card;
        if (prayerManagerOpen)
            shell.children << &manager;
        // The lock is state shared beyond this test, so it is set just before the rebuild and
        // released right after. A failing QCOMPARE returns from the function at once; releasing it
        // after the checks could leave it set for later rows.
        setReindexLock(reindexLocked);
        // Set or cleared in each row, so no row depends on the folder an earlier one left behind.
        data::setNetworkDataFolder(networkFolder ? f.sub(QStringLiteral("net")) : QString());

        rebuildRecentSelections(shell, f.folder());
        setReindexLock(false);

        QCOMPARE(shell.menus.size(), size_t(1));
        QCOMPARE(names(shell.menus[0]), (QStringList{"Rose", "Stone", "Lily", "", ""}));
        // Item numbers count slots from 1. Rose (PC03) and Lily (PC01) are both cards, so an open
        // card editor disables items 1 and 3, while Stone (GM01) in between stays enabled.
        QCOMPARE(shell.isEnabled(kRecentItemBase + 1), !editorOpen);
        QCOMPARE(shell.isEnabled(kRecentItemBase + 2), true); // another family
        QCOMPARE(shell.isEnabled(kRecentItemBase + 3), !editorOpen);
        // The fake shell's map has an entry only for items whose state was set, so a missing key
        // shows that the item was left alone, which isEnabled() could not tell.
        QVERIFY(!shell.enabled.count(kRecentItemBase + 4)); // unfilled slots are not touched
        QCOMPARE(shell.isEnabled(kPrayerManagerMenu), !prayerManagerOpen);
        // Either condition alone is enough to disable the item; both must be absent for it to be
        // enabled.
        QCOMPARE(shell.isEnabled(kReindexItem), !reindexLocked && !networkFolder);
    }

    // Calls setRecent directly, without a menu rebuild, to show that the states are worked out
    // afresh from the children on each call.
    void setRecentFollowsTheChildren()
    {
        FakeShell shell;
        RecentList recent;
        recent[0] = {QStringLiteral("PC03"), QStringLiteral("Rose").leftJustified(40)};
        recent[1] = {QStringLiteral("GM01"), QStringLiteral("Stone").leftJustified(40)};
        SpecialEditor card; // a subclass of the card editor counts as one
        shell.children << &card;
        setRecent(shell, recent);
        // Comparing the whole map also proves that the three empty slots got no entry. After the
        // children are cleared, the same call must turn Rose from false back to true and not just
        // skip it.
        QCOMPARE(shell.enabled,
                 (std::map<int, bool>{{shell::IDM_RECENT_FIRST, false}, {shell::IDM_RECENT_FIRST + 1, true}}));
        shell.children.clear();
        setRecent(shell, recent);
        QCOMPARE(shell.enabled, (std::map<int, bool>{{shell::IDM_RECENT_FIRST, true}, {shell::IDM_RECENT_FIRST + 1, true}}));
    }

    // isChildOpen goes from a format id to its family's window class and then searches the
    // children. "PC" and "PC03" give the same answer, so only the first two letters choose the
    // family.
    void familyTest()
    {
        fakes::VELLORAS card;
        SpecialEditor special;
        fakes::PRAYERSELECTION manager;
        QObject other;
        const QList<QObject *> none;
        QVERIFY(!isChildOpen(none, QStringLiteral("PC")));
        QVERIFY(!isChildOpen({&manager, &other}, QStringLiteral("PC01")));
        QVERIFY(isChildOpen({&manager, &card}, QStringLiteral("PC03")));
        QVERIFY(isChildOpen({&special}, QStringLiteral("PC")));
        QVERIFY(!isChildOpen({&card}, QStringLiteral("pc01"))); // the letters compare exactly
        QVERIFY(!isChildOpen({&card}, QStringLiteral("GM01")));
        // An id of no known family has no window class, and that must count as not open rather
        // than match some child.
        QVERIFY(!isChildOpen({&card}, QStringLiteral("ZZ01")));
        QVERIFY(!isChildOpen({nullptr, &card}, QStringLiteral("BK")));
        // A null entry in the list is skipped and the search goes on to the next child.
        QVERIFY(childFound({nullptr, &special}, "VELLORAS"));
        // The match runs one way: a subclass counts as its base, but the base does not count as
        // its subclass.
        QVERIFY(!childFound({&card}, "SpecialEditor"));
        QVERIFY(childFound({&other, &manager}, "PRAYERSELECTION"));
        QCOMPARE(familyWindowClass(QStringLiteral("RB01")), QStringLiteral("REGBOOK"));
        QCOMPARE(familyWindowClass(QStringLiteral("XX")), QString());
    }

    // The key is the format id without its trailing blank, followed by the slot number counted
    // from 1: "PC03" in slot 1 gives "PC031", and "PC1 " in slot 2 gives "PC12".
    void recentKeys()
    {
        RecentList recent;
        recent[0] = {QStringLiteral("PC03"), QStringLiteral("Rose").leftJustified(40)};
        recent[1] = {QStringLiteral("PC1 "), QStringLiteral("Short id").leftJustified(40)};
        recent[2] = {QStringLiteral("GM01"), QStringLiteral("Stone").leftJustified(40)};
        const auto open = [&](int n) { return recentOpen(recent, n); };
        QCOMPARE(open(1)->key, QStringLiteral("PC031"));
        QCOMPARE(open(2)->key, QStringLiteral("PC12"));
        QVERIFY(!open(3)); // another family opens nothing
        QVERIFY(!open(4)); // an unfilled slot neither
        // Numbers just outside the five slots must give no key instead of indexing past the list.
        QVERIFY(!open(0) && !open(6));
    }

    void sheetKeys_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("argument"); // 0 none, 1 the text below, 2 a number
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("l8x10"); // -1 unchanged
        // Without an argument the key is the format id plus "0", where a recent item would have
        // its slot number from 1 up.
        QTest::newRow("4 up") << int(SheetCommand::OpenVelloras4) << 0 << "" << "PC030" << -1;
        QTest::newRow("6 up") << int(SheetCommand::OpenVelloras6) << 0 << "" << "PC040" << -1;
        // Both 8 up commands open the same key, PC010; only the l8x10 value, 1 or 0, tells them
        // apart.
        QTest::newRow("8 up on 10") << int(SheetCommand::OpenVelloras8A) << 0 << "" << "PC010" << 1;
        QTest::newRow("8 up on 11") << int(SheetCommand::OpenVelloras8) << 0 << "" << "PC010" << 0;
        // A text argument becomes the key exactly as given, with no "0" added.
        QTest::newRow("reopen after close") << int(SheetCommand::OpenVelloras4) << 1 << "PC03" << "PC03" << -1;
        // The argument replaces only the key: the command still sets l8x10.
        QTest::newRow("8 up reopened") << int(SheetCommand::OpenVelloras8) << 1 << "PC01" << "PC01" << 0;
        // An empty text and a number both count as no argument, so the key falls back to the
        // command's own.
        QTest::newRow("empty text") << int(SheetCommand::OpenVelloras6) << 1 << "" << "PC040" << -1;
        QTest::newRow("not a text") << int(SheetCommand::OpenVelloras6) << 2 << "" << "PC040" << -1;
    }
    void sheetKeys()
    {
        QFETCH(int, command);
        QFETCH(int, argument);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(int, l8x10);
        const Value arg = argument == 0 ? Value() : argument == 1 ? Value(text) : Value(3.0);
        const SheetOpen open = sheetOpen(SheetCommand(command), arg);
        QCOMPARE(open.editor.key, key);
        // An expected -1 means that the optional holds nothing, which differs from holding 0: the
        // 4 up and 6 up commands must leave the setting as it is.
        QCOMPARE(open.l8x10.has_value(), l8x10 >= 0);
        if (open.l8x10)
            QCOMPARE(int(*open.l8x10), l8x10);
    }
};

// Runs on a core application without a GUI, which is enough because the shell and its windows here
// are fakes and plain QObjects. A test that creates real widgets would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestUpkeepRecent)
#include "test_upkeep_recent.moc"
