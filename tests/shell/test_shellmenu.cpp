// The shell's menu bar and the unused second menu, item by item, against the program's
// menu tables; their accelerator keys; and the reporting of a chosen item.
#include "shell/ShellMenu.h"

#include "objects/ToolbarIds.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

using namespace shell;

namespace {

// One expected menu entry. A row is both the input of a data-driven test and the full description
// checkRow compares against, so a field added here also needs a column in addRows and a fetch in
// checkRow.
struct Row
{
    // The key to everything else: item, hyperLabel, submenu and submenuPlace are all looked up by
    // it, and rows name their parent by it.
    int id;
    int parent;   // 0: the bar
    // Zero-based. Because separators take up a place, a gap between the positions of neighbouring
    // rows marks one: under IDM_SELECTION the rows go 3, 5, 7, which leaves 4 and 6 to separators.
    int position; // in the parent, separators counted
    // Compared as a whole, with the & that marks the mnemonic and any tab. Text after the tab is
    // only what the menu displays as the shortcut; the working key is checked separately in
    // accelerators().
    const char *caption;
    // The name expected in the item's hyper label, which may differ from the caption and from the
    // id's own name, as with "WINDOW" for IDM_UTILITIES.
    const char *command;
    const char *description;
    const char *helpContext;
    // True if the entry opens a menu of its own. It also decides whether checkRow expects a
    // registered submenu place.
    bool submenu;
};

// Thirty rows. standardMenuHasNothingElse compares their number with the registered ids, so adding
// or removing a menu item means changing this table, the entry count of its level there, and the
// positions of the siblings after it.
const Row kStandard[] = {
    {IDM_SELECTION, 0, 0, "&Selection", "FILE", "", "File", true},
    {IDM_OPENVELLORAS4, IDM_SELECTION, 0, "&4 up, 8 1/2 x 11 (w/ tab)", "OPENVELLORAS4", "", "", false},
    {IDM_OPENVELLORAS6, IDM_SELECTION, 1, "&6 up, 8 1/2 x 11 (w/ tab)", "OPENVELLORAS6", "", "", false},
    {IDM_OPENVELLORAS8A, IDM_SELECTION, 2, "&8-up, 8 1/2 x 10 (w/o tab)", "OPENVELLORAS8A", "", "", false},
    {IDM_OPENVELLORAS8, IDM_SELECTION, 3, "8-up, 8 1/2 x &11 (w/ tab)", "OPENVELLORAS8", "", "", false},
    {IDM_RECENT_SELECTIONS, IDM_SELECTION, 5, "R&ecent Selections", "SELECTION_RECENT_SELECTIONS", "", "", true},
    {IDM_RECENT_PLACEHOLDER, IDM_RECENT_SELECTIONS, 0, "selections", "SELECTION_RECENT_SELECTIONS_SELECTIONS", "", "", false},
    {IDM_FILEEXIT, IDM_SELECTION, 7, "E&xit\tAlt+F4", "FILEEXIT", "End of application", "File_Exit", false},
    {IDM_UTILITIES, 0, 1, "&Utilities", "WINDOW", "Arrange child windows", "", true},
    {IDM_SYSTEMSET, IDM_UTILITIES, 0, "Pre&ferences", "SYSTEMSET", "", "", false},
    {IDM_OPENIMAGES, IDM_UTILITIES, 1, "&Graphics Manager", "OPENIMAGES", "", "", false},
    {IDM_PRAYER_MANAGER, IDM_UTILITIES, 2, "&Voveze Zaziviz", "UTILITIES_PRAYER_MANAGER", "", "", true},
    {IDM_OPENPRAYERSEDIT, IDM_PRAYER_MANAGER, 0, "&View\\Edit Prayers", "OPENPRAYERSEDIT", "", "", false},
    {IDM_OPENPRINTPRAYERS, IDM_PRAYER_MANAGER, 1, "&Print Prayers", "OPENPRINTPRAYERS", "", "", false},
    {IDM_SAVEDATAFILES, IDM_UTILITIES, 3, "&Backup", "SAVEDATAFILES", "", "", false},
    {IDM_GETDATAFILES, IDM_UTILITIES, 4, "&Restore", "GETDATAFILES", "", "", false},
    {IDM_REINDEXFILES, IDM_UTILITIES, 5, "Re&index Prayers Database", "REINDEXFILES", "", "", false},
    {IDM_OPENREFCAL, IDM_UTILITIES, 6, "&Calendar Reference", "OPENREFCAL", "", "", false},
    {IDM_HELP, 0, 2, "&Help", "_HELP", "", "", true},
    {IDM_HELPCONTENTS, IDM_HELP, 0, "User &Manual", "HELPCONTENTS", "", "", false},
    {IDM_MAINQUICKHELP, IDM_HELP, 1, "&Quick Help", "MAINQUICKHELP", "", "", false},
    {IDM_HELPINDEX, IDM_HELP, 2, "&Index", "HELPINDEX", "", "", false},
    {IDM_WEBFAQS, IDM_HELP, 4, "&FAQs", "WEBFAQS", "", "", false},
    {IDM_WEB1, IDM_HELP, 5, "&Technical Support", "WEB1", "", "", false},
    {IDM_WEB2, IDM_HELP, 6, "&Software Updates", "WEB2", "", "", false},
    {IDM_HELPABOUT, 0, 3, "&About", "HELPABOUT", "", "", false},
    {IDM_ORDER_PRAYER_CARDS, 0, 4, "&Order Prayer Cards", "_ORDER_PRAYER_CARDS", "", "", true},
    {IDM_WEB3, IDM_ORDER_PRAYER_CARDS, 0, "&Blank Prayer Cards", "WEB3", "", "", false},
    {IDM_WEB5, IDM_ORDER_PRAYER_CARDS, 1, "&Laminating Pouches", "WEB5", "", "", false},
    {IDM_WEB4, IDM_ORDER_PRAYER_CARDS, 2, "Other &Memorial Stationery", "WEB4", "", "", false},
};

// The gaps in the positions stand for further entries that have no row: 1, 3 and 5 under
// IDM_EMPTY_FILE, and 2 under IDM_EMPTY_HELP. Unlike the standard menu, this one has no test of
// its entry counts.
const Row kEmpty[] = {
    {IDM_EMPTY_FILE, 0, 0, "&File", "FILE", "", "File", true},
    {IDM_EMPTY_FILEOPEN, IDM_EMPTY_FILE, 0, "&Open...\tCtrl+O", "FILEOPEN", "Open a file", "File_Open", false},
    {IDM_EMPTY_FILEPRINTERSETUP, IDM_EMPTY_FILE, 2, "P&rint Setup...", "FILEPRINTERSETUP", "Setup printer options",
     "File_Printer_Setup", false},
    {IDM_EMPTY_MAILDLG, IDM_EMPTY_FILE, 4, "&Send...", "MAILDLG", "Send Mail via MS Exchange", "", false},
    {IDM_EMPTY_FILEEXIT, IDM_EMPTY_FILE, 6, "E&xit\tAlt+F4", "FILEEXIT", "End of application", "File_Exit", false},
    {IDM_EMPTY_HELP, 0, 1, "&Help", "HELP", "", "", true},
    {IDM_EMPTY_HELPINDEX, IDM_EMPTY_HELP, 0, "&Index\tF1", "HELPINDEX", "Index of help", "Help_Index", false},
    {IDM_EMPTY_HELPUSINGHELP, IDM_EMPTY_HELP, 1, "&Using Help", "HELPUSINGHELP", "How to use help", "Help_UsingHelp", false},
    {IDM_EMPTY_HELPABOUT, IDM_EMPTY_HELP, 3, "&About...", "HELPABOUT", "About application", "", false},
};

// Turns a table into test data, one run of the test function per row. The values must be streamed
// in the order in which the columns are added, and the column names and types must match the
// QFETCH lines in checkRow.
void addRows(const Row *rows, size_t count)
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("parent");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("helpContext");
    QTest::addColumn<bool>("submenu");
    for (size_t i = 0; i < count; ++i) {
        const Row &r = rows[i];
        // The id goes into the row's tag along with the command, so that a failure names exactly
        // one entry.
        QTest::addRow("%d %s", r.id, r.command)
            << r.id << r.parent << r.position << QString::fromUtf8(r.caption) << QString::fromUtf8(r.command)
            << QString::fromUtf8(r.description) << QString::fromUtf8(r.helpContext) << r.submenu;
    }
}

// Runs inside a test function whose data came from addRows, since QFETCH reads the current data
// row. A failed check returns from this helper only, not from its caller, so a test that goes on
// after calling it would still run its remaining lines.
void checkRow(const MENU &menu)
{
    QFETCH(int, id);
    QFETCH(int, parent);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(QString, command);
    QFETCH(QString, description);
    QFETCH(QString, helpContext);
    QFETCH(bool, submenu);

    QAction *action = menu.item(id);
    // Must come before the checks below, which dereference the pointer.
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    // A freshly built menu has all its listed entries enabled and unchecked, submenu entries
    // included.
    QVERIFY(action->isEnabled());
    QVERIFY(!action->isChecked());
    QCOMPARE(action->statusTip(), description);
    QCOMPARE(bool(action->menu()), submenu);

    // The label is stored apart from the action, so caption and description are compared in both
    // places; command and help context are checked here alone.
    const platform::db::HYPERLABEL label = menu.hyperLabel(id);
    QCOMPARE(label.name(), command);
    QCOMPARE(label.caption(), caption);
    QCOMPARE(label.description(), description);
    QCOMPARE(label.helpContext(), helpContext);

    // Where the item stands: position among the parent's entries, separators counted.
    const QList<QAction *> siblings = parent ? menu.submenu(parent)->actions() : menu.actions();
    // Guards the at() call below, which requires an index within the list.
    QVERIFY(position < siblings.size());
    // Compares pointers, not captions: the very action found by id has to stand at this place.
    QCOMPARE(siblings.at(position), action);

    // A submenu is registered with the menu that holds it and its place there.
    const auto place = menu.submenuPlace(id);
    // Plain commands must have no registered place; a value for one of them fails here.
    QCOMPARE(place.has_value(), submenu);
    if (submenu) {
        // The bar is represented by a null parent. For IDM_PRAYER_MANAGER the place is the
        // IDM_UTILITIES menu with position 2; for IDM_HELP it is null with position 2.
        QCOMPARE(place->parent, parent ? menu.submenu(parent) : nullptr);
        QCOMPARE(place->position, position);
        // The way back: parent and position together must lead to the same submenu that the id
        // gives.
        QCOMPARE(menu.submenuAt(place->parent, place->position), menu.submenu(id));
    }
}

} // namespace

class TestShellMenu : public QObject
{
    Q_OBJECT
private slots:
    // Each of the thirty rows gets a newly built menu, so no row can affect the next.
    void standardMenu_data() { addRows(kStandard, std::size(kStandard)); }
    void standardMenu()
    {
        STANDARDSHELLMENU menu;
        checkRow(menu);
    }

    // Complements standardMenu(), which finds missing or misplaced entries but would not notice an
    // extra one at the end of a level.
    void standardMenuHasNothingElse()
    {
        STANDARDSHELLMENU menu;
        QCOMPARE(menu.registeredIds().size(), int(std::size(kStandard)));
        // Entry counts per level, separators included: nothing extra slipped in.
        QCOMPARE(menu.actions().size(), 5);
        // Six rows plus two separators. Over all levels the counts add up to 5 + 8 + 1 + 7 + 2 + 7
        // + 3 = 33, which less the three separators gives the thirty rows of kStandard.
        QCOMPARE(menu.submenu(IDM_SELECTION)->actions().size(), 8);
        QCOMPARE(menu.submenu(IDM_RECENT_SELECTIONS)->actions().size(), 1);
        QCOMPARE(menu.submenu(IDM_UTILITIES)->actions().size(), 7);
        QCOMPARE(menu.submenu(IDM_PRAYER_MANAGER)->actions().size(), 2);
        QCOMPARE(menu.submenu(IDM_HELP)->actions().size(), 7);
        QCOMPARE(menu.submenu(IDM_ORDER_PRAYER_CARDS)->actions().size(), 3);
        for (int sep : {4, 6})
            QVERIFY(menu.submenu(IDM_SELECTION)->actions().at(sep)->isSeparator());
        QVERIFY(menu.submenu(IDM_HELP)->actions().at(3)->isSeparator());
    }

    void emptyMenu_data() { addRows(kEmpty, std::size(kEmpty)); }
    void emptyMenu()
    {
        EMPTYSHELLMENU menu;
        checkRow(menu);
    }

    void emptyMenuToolbar()
    {
        EMPTYSHELLMENU menu;
        QToolBar *bar = menu.toolBar();
        QVERIFY(bar);
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        const QList<QAction *> buttons = bar->actions();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Open File"));
        QCOMPARE(buttons[1]->toolTip(), QStringLiteral("Help"));
        QVERIFY(!buttons[0]->icon().isNull() && !buttons[1]->icon().isNull());
        // Has to exist before the triggers, as a spy records only what is emitted after its
        // construction.
        QSignalSpy chosen(&menu, &MENU::commandChosen);
        buttons[0]->trigger();
        buttons[1]->trigger();
        QCOMPARE(chosen.size(), 2);
        // The first index picks the emission, the second the signal's argument.
        QCOMPARE(chosen[0][0].toInt(), IDM_EMPTY_FILEOPEN);
        // The Help button is expected to report the About item, whereas the F1 key of the same
        // menu reports IDM_EMPTY_HELPINDEX.
        QCOMPARE(chosen[1][0].toInt(), IDM_EMPTY_HELPABOUT);
    }

    // The two lists run in parallel: keys[i] must give ids[i]. An id may occur twice, as
    // IDM_CLOSECHILDKEY does for Ctrl+F4 and Ctrl+W, and the order is part of the expectation.
    void accelerators_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QList<int>>("ids");
        // Exit, then the toolbar's Save and Print, the quick help of the active window and
        // the two keys that close it.
        QTest::newRow("StandardShellMenu")
            << true
            << QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_S),
                                   QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F1),
                                   QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)}
            << QList<int>{IDM_FILEEXIT, objects::IDT_SAVE, objects::IDT_PRINTIT, IDM_QUICKHELPKEY,
                          IDM_CLOSECHILDKEY, IDM_CLOSECHILDKEY};
        QTest::newRow("EmptyShellMenu") << false
                                        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_O),
                                                               QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::Key_F1)}
                                        << QList<int>{IDM_EMPTY_FILEOPEN, IDM_EMPTY_FILEEXIT, IDM_EMPTY_HELPINDEX};
    }
    void accelerators()
    {
        QFETCH(bool, standard);
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QList<int>, ids);
        std::unique_ptr<MENU> menu;
        if (standard)
            menu = std::make_unique<STANDARDSHELLMENU>();
        else
            menu = std::make_unique<EMPTYSHELLMENU>();
        QVERIFY(menu->accelerator());
        const auto &table = menu->accelerator()->keys();
        // Equal lengths make the indexing in the loop valid and rule out extra accelerators.
        QCOMPARE(int(table.size()), keys.size());
        QSignalSpy chosen(menu.get(), &MENU::commandChosen);
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(table[size_t(i)].key, keys[i]);
            QCOMPARE(table[size_t(i)].id, ids[i]);
            // The key's action reports the id it gives.
            QAction *action = menu->acceleratorActions().at(i);
            QCOMPARE(action->shortcut(), keys[i]);
            action->trigger();
            // Taking the entry out leaves the spy empty, so the next round again finds its own
            // emission at the front.
            QCOMPARE(chosen.takeFirst()[0].toInt(), ids[i]);
        }
    }

    void chosenItemReportsItsId()
    {
        STANDARDSHELLMENU menu;
        QSignalSpy chosen(&menu, &MENU::commandChosen);
        menu.item(IDM_OPENPRAYERSEDIT)->trigger();
        menu.item(IDM_HELPABOUT)->trigger(); // the command on the bar itself
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen[0][0].toInt(), IDM_OPENPRAYERSEDIT);
        QCOMPARE(chosen[1][0].toInt(), IDM_HELPABOUT);
    }

    // The steps build on one another in a single menu: the state changes come first, then the
    // placeholder is replaced by a recent item.
    void itemStatesAndRemoval()
    {
        STANDARDSHELLMENU menu;
        menu.DISABLEITEM(IDM_REINDEXFILES);
        QVERIFY(!menu.isItemEnabled(IDM_REINDEXFILES));
        menu.DISABLEITEM(IDM_PRAYER_MANAGER); // a submenu as a whole
        QVERIFY(!menu.item(IDM_PRAYER_MANAGER)->isEnabled());
        menu.ENABLEITEM(IDM_REINDEXFILES);
        QVERIFY(menu.isItemEnabled(IDM_REINDEXFILES));

        // The last argument names the existing item that gives the new one its place, so the
        // insertion has to precede the deletion of the placeholder.
        QVERIFY(menu.INSERTITEM(IDM_RECENT_FIRST, QStringLiteral("Prayer Card - Rose"), IDM_RECENT_PLACEHOLDER));
        menu.DELETEITEM(IDM_RECENT_PLACEHOLDER);
        const QList<QAction *> recent = menu.submenu(IDM_RECENT_SELECTIONS)->actions();
        // One placeholder, plus one inserted, less one deleted.
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent[0], menu.item(IDM_RECENT_FIRST));
        QVERIFY(!menu.item(IDM_RECENT_PLACEHOLDER));
        // Deletion must clear the registration as well as the action.
        QVERIFY(!menu.isRegistered(IDM_RECENT_PLACEHOLDER));
        // With the reference item gone, the insertion reports false.
        QVERIFY(!menu.INSERTITEM(IDM_RECENT_FIRST + 1, QStringLiteral("x"), IDM_RECENT_PLACEHOLDER)); // no such item any more
    }
};

// Supplies main() with the application object that menus and toolbars need.
QTEST_MAIN(TestShellMenu)
#include "test_shellmenu.moc"
