// The start-up data upkeep: a fresh installation, an upgrade over older user tables
// (merge, discard, the question put off, a damaged or incomplete shipped table), and the
// preferences.
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/VlPrayers.h"
#include "platform/db/NtxIndex.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/StartupUpkeep.h"
#include "support_upgrade.h"

#include <QtTest>

#include <memory>

using namespace upkeeptest;
using namespace shell::upkeep;

// Runs the start-up upkeep over temporary data folders and compares what it leaves behind, byte by
// byte or row by row. Whole runs go through runStartupUpkeep, with DialogScript and BoxScript
// holding the answers to the questions it asks; narrower tests call applyPlan or loadPreferences
// directly. The expected bytes are read before the run, because the run renames or removes the
// shipped files. The scripts and error log are created before the run and live to the end of the
// test, so they catch whatever it shows or reports. Preferences is made known to the meta-type
// system because preferences_data passes it through a test column.
Q_DECLARE_METATYPE(shell::upkeep::Preferences)

class TestUpkeep : public QObject
{
    Q_OBJECT

private slots:
    // Nothing but the shipped files is in the folder, so the run has to install them without a
    // question, a box or a reported error. Dialogs and boxes are scripted with no answers, and the
    // test checks that neither was asked for one.
    void freshInstallTakesTheShippedFiles()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        DialogScript dialogs;
        writeShipped(f.folder());
        // This map from file name to bytes is the only record of the shipped files after the run,
        // which takes their names away. The checks below look them up with at(), so a name that
        // was never shipped throws instead of comparing as empty.
        const auto shipped = folderBytes(f.folder());
        // The shipped layouts, to read their Recent selections from once the run is done.
        QTemporaryDir copy;
        // The copies lose the leading underscore because readRecentSelections is given only a
        // folder and finds the layouts there by their installed name. Table and memo file are
        // copied together, as they make up one table.
        QVERIFY(QFile::copy(f.path(QStringLiteral("_layout.dbf")), copy.filePath(QStringLiteral("layout.dbf"))));
        QVERIFY(QFile::copy(f.path(QStringLiteral("_layout.dbt")), copy.filePath(QStringLiteral("layout.dbt"))));
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(boxes.boxes.empty());
        QVERIFY(errors.errors.empty());
        QCOMPARE(report.layouts, Outcome::Installed);
        QCOMPARE(report.formats, Outcome::Installed);
        QCOMPARE(report.prayers, Outcome::Installed);
        // The three values stand for LPMFEDGE, LRITEDGE and LPSETSIZ, in that order. They equal
        // the defaults that preferences_data expects when there is no settings table at all.
        QCOMPARE(report.preferences, (Preferences{true, true, false}));
        // Each pair gives a shipped name and the name it is installed under. The first must be
        // gone and the second must hold the very bytes shipped, so installing is a move and not a
        // rewrite of the table.
        for (const auto &[from, to] : kInstalledNames) {
            QVERIFY2(!f.has(from), qPrintable(from));
            QVERIFY2(fileBytes(f.path(to)) == shipped.at(from), qPrintable(to));
        }
        QVERIFY(report.indexBuilt);
        platform::db::NtxIndex index;
        index.open(f.path(QStringLiteral("prname.ntx")), true, true);
        // verify gives the number of entries in the index, and the comparison demands one for each
        // prayer row. An index that opens but misses a prayer is caught here.
        QCOMPARE(index.verify(), uint64_t(readRows(f.path(QStringLiteral("prayers.dbf"))).size()));
        QCOMPARE(readRecentSelections(f.folder()), readRecentSelections(copy.path()));
        QVERIFY(!f.has(journalName()));
        // The folder notes the set it took, and the set's own stamp has done its work.
        const auto taken = data::readShippedStamp(f.path(data::takenStampName()));
        // This check has to come before the next line, which dereferences the stamp. QVERIFY
        // leaves the test when the stamp could not be read.
        QVERIFY(taken);
        QCOMPARE(*taken, *data::parseShippedStamp(shipped.at(data::shippedStampName())));
        QVERIFY(!f.has(data::shippedStampName()));
    }

    // With no shipped layouts, formats or prayers to bring in, the run may add the prayer index
    // and nothing else. The index is removed beforehand so that building it again can be seen in
    // the report and in the folder.
    void currentFilesAloneAreLeftAsTheyAre()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        DialogScript dialogs;
        // The false leaves the shipped prayers out; the two removals below take away the shipped
        // layout and format tables. What remains is a user's folder with nothing to merge or
        // discard, so no question may appear.
        makeUpgrade(f, false);
        QFile::remove(f.path(QStringLiteral("_layout.dbf")));
        QFile::remove(f.path(QStringLiteral("_formats.dbf")));
        QFile::remove(f.path(QStringLiteral("prname.ntx")));
        // The record holds false, true, true, which differs from the defaults true, true, false in
        // the first and last value. A run that ignored the table and fell back on the defaults
        // would fail the comparison of the preferences.
        makeTable(f.path(QStringLiteral("sysset.dbf")),
                  {{QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LRITEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0}},
                  {{{QStringLiteral("LPMFEDGE"), false}, {QStringLiteral("LRITEDGE"), true}, {QStringLiteral("LPSETSIZ"), true}}});
        const auto before = folderBytes(f.folder());
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(report.preferences, (Preferences{false, true, true}));
        auto after = folderBytes(f.folder());
        // erase returns how many entries it removed, so this one line proves that the index was
        // built and takes it out of the map. Without the removal the comparison with the earlier
        // state could not hold.
        QVERIFY(after.erase(QStringLiteral("prname.ntx")));
        dropLockFile(after);
        QVERIFY(after == before);
        QVERIFY(report.indexBuilt);
        // The older layout table, which lacks this version's size fields, gives its
        // Recent selections without complaint.
        QVERIFY(errors.errors.empty());
        // One entry in menus means the shell was handed the Recent selections once during the
        // start. The first index picks that hand-over, the second the topmost selection in it.
        QCOMPARE(shell.menus.size(), size_t(1));
        QCOMPARE(recentCaption(shell.menus[0][0]), QStringLiteral("Prayer Card - Rose"));
    }

    // The files column is a bit mask: 1 makes sysset.dbf, 2 makes syssetnu.dbf, 3 makes both and 0
    // neither. The two tables get opposite values in each field, so the expected result shows
    // which one was read.
    void preferences_data()
    {
        QTest::addColumn<int>("files"); // 1 sysset.dbf, 2 syssetnu.dbf, 3 both
        QTest::addColumn<bool>("empty");
        QTest::addColumn<Preferences>("expected");
        QTest::addColumn<bool>("networkCleared");
        QTest::newRow("current only") << 1 << false << Preferences{false, false, true} << false;
        QTest::newRow("shipped only: renamed") << 2 << false << Preferences{true, false, false} << false;
        QTest::newRow("both: current wins") << 3 << false << Preferences{false, false, true} << false;
        QTest::newRow("neither: defaults") << 0 << false << Preferences{true, true, false} << true;
        // A table that is there but has no record gives false for all three values. That is not
        // the same as a missing table, which gives the defaults and clears the network folder.
        QTest::newRow("no record: all false") << 1 << true << Preferences{false, false, false} << false;
    }
    // Loads the preferences from the tables the row asks for, then checks the side effects as
    // well: which of the two files remain, whether the network folder was cleared, and whether an
    // error was reported.
    void preferences()
    {
        QFETCH(int, files);
        QFETCH(bool, empty);
        QFETCH(Preferences, expected);
        QFETCH(bool, networkCleared);
        DataFolder f;
        ErrorLog errors;
        // The fields stand in another order here than in Preferences, so they must be found by
        // name. For record(false, false, true) the table stores true, false, false; read by
        // position, that would come out as the shipped table's values and the "current only" row
        // would fail.
        const std::vector<FieldDef> fields = {{QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0}, {QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0},
                                              {QStringLiteral("LRITEDGE"), 'L', 1, 0, 0}};
        const auto record = [](bool a, bool b, bool c) {
            return std::vector<Record>{{{QStringLiteral("LPMFEDGE"), a}, {QStringLiteral("LRITEDGE"), b}, {QStringLiteral("LPSETSIZ"), c}}};
        };
        if (files & 1)
            makeTable(f.path(QStringLiteral("sysset.dbf")), fields, empty ? std::vector<Record>{} : record(false, false, true));
        if (files & 2)
            makeTable(f.path(QStringLiteral("syssetnu.dbf")), fields, record(true, false, false));
        // The network folder is global state, so it is set to a known value that is not empty
        // before each row. Only then does an empty value afterwards prove that loadPreferences
        // cleared it, which is expected just in the row without files.
        data::setNetworkDataFolder(QStringLiteral("/elsewhere/"));

        QCOMPARE(loadPreferences(f.folder()), expected);
        // The shipped name must be gone in every row. Alone, the file becomes sysset.dbf; beside a
        // current table it disappears too, and the current values win.
        QCOMPARE(f.has(QStringLiteral("syssetnu.dbf")), false);
        QCOMPARE(f.has(QStringLiteral("sysset.dbf")), files != 0);
        QCOMPARE(data::networkDataFolder().isEmpty(), networkCleared);
        QCOMPARE(errors.errors.empty(), files != 0); // a missing table is reported
        // Loading must not leave a table selected as the current work area, or code that runs
        // later and relies on the current area would act on the settings table.
        QCOMPARE(platform::db::currentArea(), nullptr);
    }

    // Pressing PUSHBUTTON1 answers the question with a merge. The test follows all three tables
    // through it, then checks that the state before the merge can still be found in the copies
    // beside them.
    void mergeKeepsTheUsersRecords()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON1"));
        const Upgrade u = makeUpgrade(f);
        // These bytes must be read before the run, since afterwards layout.dbf and its memo file
        // hold the merged records. They are compared with the .olf and .olt copies, which have to
        // match the old files exactly and not just in their rows.
        const QByteArray oldTable = fileBytes(f.path(QStringLiteral("layout.dbf")));
        const QByteArray oldMemo = fileBytes(f.path(QStringLiteral("layout.dbt")));
        const QByteArray oldPrayerMemo = fileBytes(f.path(QStringLiteral("prayers.dbt")));
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QCOMPARE(dialogs.shown, QStringList{QStringLiteral("SETFILES")});
        QCOMPARE(report.answer, Answer::Merge);
        QCOMPARE(report.layouts, Outcome::Merged);
        QCOMPARE(report.formats, Outcome::Merged);
        QCOMPARE(report.prayers, Outcome::Merged);
        QVERIFY(boxes.boxes.empty());
        checkMerged(f, u);
        // The tables as they were stay beside them.
        QCOMPARE(fileBytes(f.path(QStringLiteral("layout.olf"))), oldTable);
        QCOMPARE(fileBytes(f.path(QStringLiteral("layout.olt"))), oldMemo);
        QCOMPARE(fileBytes(f.path(QStringLiteral("prayers.olt"))), oldPrayerMemo);
        QCOMPARE(readRows(f.path(QStringLiteral("formats.olf"))), u.oldFormats);
        QVERIFY(report.indexBuilt);
        // The first selection has to come from the merged layouts. It is the Lily card here, where
        // the older table alone gives the Rose card in currentFilesAloneAreLeftAsTheyAre.
        QCOMPARE(recentCaption(readRecentSelections(f.folder())[0]), QStringLiteral("Prayer Card - Lily"));
    }

    // The rows take away one shipped part at a time. No row lacks both the prayers and a complete
    // layout table, and the wording expected in the confirmation is worked out with that in mind.
    void discard_data()
    {
        QTest::addColumn<bool>("shippedPrayers");
        QTest::addColumn<bool>("shippedLayouts"); // complete: table and memo file
        QTest::newRow("shipped prayers there") << true << true;
        QTest::newRow("no shipped prayers") << false << true;
        QTest::newRow("shipped layout memo missing") << true << false;
    }
    // Pressing PUSHBUTTON2 asks for a discard, and the scripted Yes confirms it. A user's table
    // may be given up only when its shipped replacement is complete, so the expected rows fall
    // back on the old ones for any part that is missing.
    void discard()
    {
        QFETCH(bool, shippedPrayers);
        QFETCH(bool, shippedLayouts);
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        boxes.answers = {platform::BOXREPLYYES};
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
        const Upgrade u = makeUpgrade(f, shippedPrayers);
        if (!shippedLayouts)
            QVERIFY(QFile::remove(f.path(QStringLiteral("_layout.dbt"))));
        const QByteArray shippedLayoutTable = fileBytes(f.path(QStringLiteral("_layout.dbf")));
        // The expected rows are settled before the run, while the shipped table still has its own
        // name. With the memo file gone the table cannot serve as a replacement, so the user's old
        // layouts are what must be found later.
        const Rows shippedLayoutRows = shippedLayouts ? readRows(f.path(QStringLiteral("_layout.dbf"))) : u.oldLayouts;
        const Rows shippedPrayerRows = shippedPrayers ? readRows(f.path(QStringLiteral("_prayers.dbf"))) : u.oldPrayers;
        const QByteArray oldLayoutMemo = fileBytes(f.path(QStringLiteral("layout.dbt")));
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QCOMPARE(report.answer, Answer::Discard);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("WARNING!!"));
        // MB_DEFBUTTON2 makes No the default of the Yes/No box, so a hasty Enter does not delete
        // anything. confirmationAnswersNoOnEnter tries this on the real box.
        QCOMPARE(boxes.boxes[0].type, uint32_t(platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2));
        // The warning may name only what will really be lost. Without the layout memo it says
        // "prayers", with everything shipped "layouts and prayers", and without shipped prayers
        // "layouts".
        const QString what = !shippedLayouts ? QStringLiteral("prayers") : shippedPrayers ? QStringLiteral("layouts and prayers") : QStringLiteral("layouts");
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Are you sure? This action will permanently delete all %1 you may have entered and Saved").arg(what));
        // Layouts go only when the shipped ones are all there to take their place.
        QCOMPARE(readRows(f.path(QStringLiteral("layout.dbf"))), shippedLayoutRows);
        QCOMPARE(report.layouts, shippedLayouts ? Outcome::Replaced : Outcome::Untouched);
        if (shippedLayouts) {
            // The copy's memo file ends in .olt and not in .dbt, so the reader is given both
            // paths. Reading the rows through the pair shows that the copied table and memo still
            // belong together.
            QCOMPARE(readCopy(f.path(QStringLiteral("layout.olf")), f.path(QStringLiteral("layout.olt"))), u.oldLayouts);
            QCOMPARE(fileBytes(f.path(QStringLiteral("layout.olt"))), oldLayoutMemo);
            QVERIFY(!f.has(QStringLiteral("_layout.dbf")) && !f.has(QStringLiteral("_layout.dbt")));
        } else {
            QVERIFY(!f.has(QStringLiteral("layout.olf")));
            QCOMPARE(fileBytes(f.path(QStringLiteral("_layout.dbf"))), shippedLayoutTable);
        }
        // The formats are replaced in each row, whatever happens to the layouts and prayers, and
        // their old rows are kept as a copy too.
        QCOMPARE(readRows(f.path(QStringLiteral("formats.olf"))), u.oldFormats);
        // Prayers go only when the shipped ones are there to take their place.
        QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), shippedPrayerRows);
        QCOMPARE(report.prayers, shippedPrayers ? Outcome::Replaced : Outcome::Untouched);
        QCOMPARE(f.has(QStringLiteral("prayers.olf")), shippedPrayers);
        QVERIFY(!f.has(QStringLiteral("_formats.dbf")));
        QVERIFY(f.has(QStringLiteral("prname.ntx")));
    }

    // A No in the confirmation must lead back to the question, not end it. The script therefore
    // presses the discard button, notes the dialog's result, and then presses the merge button in
    // the same dialog.
    void declinedConfirmationKeepsTheQuestionOpen()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        boxes.answers = {platform::BOXREPLYNO};
        DialogScript dialogs;
        // The start value -1 is one the dialog does not give here, so a step that never ran would
        // show. The 0 expected later means that no answer was taken; the merge that follows proves
        // the dialog was still open.
        int resultAfterNo = -1;
        dialogs.steps.push_back([&](QDialog &d) {
            DialogScript::press("PUSHBUTTON2")(d);
            resultAfterNo = d.result();
            DialogScript::press("PUSHBUTTON1")(d);
        });
        const Upgrade u = makeUpgrade(f);
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QCOMPARE(resultAfterNo, 0);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(report.answer, Answer::Merge);
        checkMerged(f, u);
    }

    // Closing the question without an answer puts it off: the program goes on, and the
    // asked tables are not touched.
    void closeBoxPutsTheQuestionOff()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::closeBox());
        makeUpgrade(f);
        // The snapshot is taken after the fixture is complete and before the run, so a single
        // changed, added or missing file would break the comparison. Only the lock file is left
        // out of it.
        const auto before = folderBytes(f.folder());
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QCOMPARE(report.answer, Answer::Postpone);
        QCOMPARE(report.layouts, Outcome::Untouched);
        QCOMPARE(report.prayers, Outcome::Untouched);
        auto after = folderBytes(f.folder());
        // With the question put off, no prayer index is built either. It would be an extra file in
        // the folder and would belong to tables that may still be merged at the next start.
        QVERIFY(!report.indexBuilt);
        dropLockFile(after);
        QVERIFY(after == before);
        QVERIFY(boxes.boxes.empty());
    }

    // Enter in the confirmation of "&No" answers No, its default button: nothing is
    // discarded, and the question stays open.
    void confirmationAnswersNoOnEnter()
    {
        DataFolder f;
        ErrorLog errors;
        DialogScript dialogs;
        QString caption;
        int resultAfterNo = -1;
        dialogs.steps.push_back([&](QDialog &d) {
            // The timer has to be set before the button is pressed, because the press does not
            // return until the confirmation is closed. Its zero delay makes it fire in the box's
            // own event loop, when the box is the active modal widget.
            QTimer::singleShot(0, [&] {
                QWidget *box = QApplication::activeModalWidget();
                QVERIFY(box);
                caption = box->windowTitle();
                QTest::keyClick(box, Qt::Key_Return);
            });
            DialogScript::press("PUSHBUTTON2")(d); // the real box, answered above
            resultAfterNo = d.result();
            // After the No the question is still open and no further step is scripted, so the step
            // closes it itself. That is why the report says Postpone.
            d.close();
        });
        makeUpgrade(f);
        const auto before = folderBytes(f.folder());
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QCOMPARE(caption, QStringLiteral("WARNING!!"));
        QCOMPARE(resultAfterNo, 0);
        QCOMPARE(report.answer, Answer::Postpone);
        auto after = folderBytes(f.folder());
        dropLockFile(after);
        QVERIFY(after == before);
    }

    // Each merge or discard keeps the tables it replaces as a new generation of copies;
    // no copy is ever replaced, a copy the user keeps under such a name included.
    void everyReplacementKeepsItsOwnCopies()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        DialogScript dialogs;
        makeUpgrade(f);
        // Each run uses up the shipped tables, so a spare set is kept outside the data folder. It
        // is copied back before the second and third round.
        QTemporaryDir shipped;
        for (const char *name : {"_layout.dbf", "_layout.dbt", "_formats.dbf"})
            QVERIFY(QFile::copy(f.path(QLatin1String(name)), shipped.filePath(QLatin1String(name))));
        // The name is in capitals on purpose: a copy must count as taken even when only the case
        // of its name differs. That is why the rounds below expect formats2.olf first, while the
        // layouts start at layout.olf.
        QVERIFY(QFile::copy(f.path(QStringLiteral("formats.dbf")), f.path(QStringLiteral("FORMATS.OLF"))));
        const QByteArray usersOwnCopy = fileBytes(f.path(QStringLiteral("FORMATS.OLF")));
        FakeShell shell;

        std::map<QString, QByteArray> kept; // every copy made so far
        const struct
        {
            const char *answer;
            const char *layoutCopy, *memoCopy, *formatsCopy;
        } rounds[] = {{"merge", "layout.olf", "layout.olt", "formats2.olf"},
                      {"discard", "layout2.olf", "layout2.olt", "formats3.olf"},
                      {"merge", "layout3.olf", "layout3.olt", "formats4.olf"}};
        int round = 0;
        for (const auto &r : rounds) {
            if (round > 0) {
                // A later set: the shipped tables once more, each with a record more.
                for (const char *name : {"_layout.dbf", "_layout.dbt", "_formats.dbf"})
                    QVERIFY(QFile::copy(shipped.filePath(QLatin1String(name)), f.path(QLatin1String(name))));
                // The extra record makes each later set differ from the one before. Round 1 adds
                // "Sample 1" and format PC71, round 2 "Sample 2" and PC72.
                platform::db::WorkArea a;
                a.open(f.path(QStringLiteral("_layout.dbf")), false, false);
                a.append();
                a.fieldPut(u"LODE", QStringLiteral("Sample %1").arg(round));
                a.fieldPut(u"FOID", QStringLiteral("PC01"));
                a.close();
                a.open(f.path(QStringLiteral("_formats.dbf")), false, false);
                a.append();
                a.fieldPut(u"FOID", QStringLiteral("PC7%1").arg(round));
                a.close();
            }
            // The bytes are read at the start of each round because the round before has changed
            // the tables. They are what this round's new copies must hold.
            const QByteArray layouts = fileBytes(f.path(QStringLiteral("layout.dbf")));
            const QByteArray memos = fileBytes(f.path(QStringLiteral("layout.dbt")));
            const QByteArray formats = fileBytes(f.path(QStringLiteral("formats.dbf")));
            const bool discard = QLatin1String(r.answer) == QLatin1String("discard");
            dialogs.steps.push_back(DialogScript::press(discard ? "PUSHBUTTON2" : "PUSHBUTTON1"));
            boxes.answers = {platform::BOXREPLYYES};

            const StartupReport report = runStartupUpkeep(shell, f.folder());

            QCOMPARE(report.answer, discard ? Answer::Discard : Answer::Merge);
            QCOMPARE(report.layouts, discard ? Outcome::Replaced : Outcome::Merged);
            QCOMPARE(fileBytes(f.path(QLatin1String(r.layoutCopy))), layouts);
            QCOMPARE(fileBytes(f.path(QLatin1String(r.memoCopy))), memos);
            QCOMPARE(fileBytes(f.path(QLatin1String(r.formatsCopy))), formats);
            // Copies of earlier rounds are checked before this round's are added to the map, so
            // each check compares with bytes noted in an earlier round. By the third round it
            // covers two generations of all three files.
            for (const auto &[name, bytes] : kept)
                QVERIFY2(fileBytes(f.path(name)) == bytes, qPrintable(name + QStringLiteral(" was replaced")));
            kept[QLatin1String(r.layoutCopy)] = layouts;
            kept[QLatin1String(r.memoCopy)] = memos;
            kept[QLatin1String(r.formatsCopy)] = formats;
            ++round;
        }
        QCOMPARE(fileBytes(f.path(QStringLiteral("FORMATS.OLF"))), usersOwnCopy);
    }

    // A file that takes a copy's name while the copy is made (another program) is left
    // as it is; the merge gives up, and the user's table with it is unchanged.
    void copyNeverReplacesAFile()
    {
        DataFolder f;
        ErrorLog errors;
        const Upgrade u = makeUpgrade(f);
        const QByteArray theirs = "another program's file";
        // The hook is called with the name of a file step and the file it concerns, and returning
        // true lets the step go on. It puts a foreign file under the copy's name just as the
        // upkeep is about to claim that name.
        StepHook intruder([&](const QString &step, const QString &file) {
            if (step == QLatin1String("NEWNAME") && file.endsWith(QLatin1String("layout.olf"))) {
                QFile other(file);
                // NewOnly opens the file only if it does not exist yet, so the bytes are written
                // once, even if the step comes up again for the same name.
                if (other.open(QIODevice::NewOnly))
                    other.write(theirs);
            }
            return true;
        });

        QCOMPARE(applyPlan(Table::Layouts, f.folder(), Plan::Merge), Outcome::Failed);
        QCOMPARE(fileBytes(f.path(QStringLiteral("layout.olf"))), theirs);
        QCOMPARE(readRows(f.path(QStringLiteral("layout.dbf"))), u.oldLayouts);
        QVERIFY(f.has(QStringLiteral("_layout.dbf")) && f.has(QStringLiteral("_layout.dbt")));
        for (const QString &name : kWorkFiles)
            QVERIFY2(!f.has(name), qPrintable(name));
    }

    // A shipped layout table without its memo file cannot be merged, but it must not hold up the
    // formats either. The layouts stay as they are, the formats merge, and the question is still
    // due at the next start.
    void incompleteShippedLayoutsStay()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON1"));
        const Upgrade u = makeUpgrade(f);
        QVERIFY(QFile::remove(f.path(QStringLiteral("_layout.dbt"))));
        const QByteArray shipped = fileBytes(f.path(QStringLiteral("_layout.dbf")));
        FakeShell shell;

        const StartupReport report = runStartupUpkeep(shell, f.folder());

        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(report.layouts, Outcome::Untouched);
        QCOMPARE(readRows(f.path(QStringLiteral("layout.dbf"))), u.oldLayouts);
        QCOMPARE(fileBytes(f.path(QStringLiteral("_layout.dbf"))), shipped);
        QCOMPARE(readRows(f.path(QStringLiteral("formats.dbf"))), u.newFormats);
        QVERIFY(oldVersionQuestion(f.folder()));
    }

    // Another workstation using the user's table: it is neither merged nor discarded
    // under that user's feet (a rename would leave it writing into a file that is no
    // longer the table); the step is tried again at the next start.
    void tableInUseElsewhereIsLeftAlone_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("writesMeanwhile"); // else it keeps the table open
        QTest::newRow("merge, table held") << int(Answer::Merge) << false;
        QTest::newRow("discard, table held") << int(Answer::Discard) << false;
        QTest::newRow("merge, a record added meanwhile") << int(Answer::Merge) << true;
    }
    // Runs applyPlan directly, so no dialog is involved. The other workstation is played by a
    // second work area, which either holds the table open throughout or adds a record while the
    // merge is under way.
    void tableInUseElsewhereIsLeftAlone()
    {
        QFETCH(int, answer);
        QFETCH(bool, writesMeanwhile);
        DataFolder f;
        ErrorLog errors;
        const Upgrade u = makeUpgrade(f);
        const QString table = f.path(QStringLiteral("layout.dbf"));
        const Record added = layout(QStringLiteral("Added elsewhere"), QStringLiteral("PC01"), QStringLiteral("20240101"),
                                    QStringLiteral("10:00:00"), QStringLiteral("saved while the merge ran"));
        platform::db::WorkArea other;
        std::unique_ptr<StepHook> hook;
        if (writesMeanwhile) {
            // The other workstation saves a layout while the merge works, then closes.
            hook = std::make_unique<StepHook>([&](const QString &step, const QString &) {
                // Building an index is a step inside the merge, so the record arrives after the
                // work has begun. The isOpen test keeps the hook from starting again through file
                // steps that its own open and append may cause.
                if (step == QLatin1String("DBCREATEINDEX") && !other.isOpen()) {
                    other.open(table, true, false);
                    other.append();
                    for (const auto &[name, value] : added)
                        other.fieldPut(name, value);
                    other.close();
                }
                return true;
            });
        } else {
            other.open(table, true, false);
        }

        const Outcome outcome = applyPlan(Table::Layouts, f.folder(), planFor(Table::Layouts, f.folder(), Answer(answer)));
        // The hook must go before the second applyPlan, or it would add another record during the
        // retry. Closing the other area releases the table in the rows where it was held.
        hook.reset();
        other.close();

        QCOMPARE(outcome, Outcome::Failed);
        // In the held rows the table must be as it was. In the third row the other user's record
        // is expected at the end as well: a merge that went on with what it had read earlier would
        // lose it.
        Rows expected = u.oldLayouts;
        if (writesMeanwhile)
            expected.push_back(rowsOf(layoutDefs({QStringLiteral("XSIZ"), QStringLiteral("YSIZ"), QStringLiteral("MSIZ")}), {added})[0]);
        QCOMPARE(readRows(table), expected);
        QVERIFY(f.has(QStringLiteral("_layout.dbf")) && f.has(QStringLiteral("_layout.dbt")));
        for (const QString &name : kWorkFiles)
            QVERIFY2(!f.has(name), qPrintable(name));
        // Once the other user is gone, the next start merges.
        QCOMPARE(applyPlan(Table::Layouts, f.folder(), Plan::Merge), Outcome::Merged);
    }

    // A damaged shipped table is merged into nothing and replaces nothing.
    void damagedShippedTableIsRefused()
    {
        DataFolder f;
        ErrorLog errors;
        const Upgrade u = makeUpgrade(f);
        QFile memo(f.path(QStringLiteral("_prayers.dbt")));
        QVERIFY(memo.open(QIODevice::ReadWrite));
        QVERIFY(memo.resize(600)); // the second memo points past the end now

        QCOMPARE(applyPlan(Table::Prayers, f.folder(), Plan::Merge), Outcome::Failed);
        // The replacement can be tried on the same folder because the refused merge has to leave
        // both tables where they were. The checks below cover the two attempts together.
        QCOMPARE(applyPlan(Table::Prayers, f.folder(), Plan::Replace), Outcome::Failed);
        QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), u.oldPrayers);
        QVERIFY(f.has(QStringLiteral("_prayers.dbf")));
        QVERIFY(!errors.errors.empty());
        for (const QString &name : kWorkFiles)
            QVERIFY2(!f.has(name), qPrintable(name));
    }
};

// Supplies main with an application object, which the dialogs in these tests need. The moc file is
// included below it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestUpkeep)
#include "test_upkeep.moc"
