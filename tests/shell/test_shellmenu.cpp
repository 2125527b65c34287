// The shell's menu bar and the unused second menu, item by item, against the program's
// menu tables; their accelerator keys; and the reporting of a chosen item.
#include "shell/ShellMenu.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

using namespace shell;

namespace {

struct Row
{
    int id;
    int parent;   // 0: the bar
    int position; // in the parent, separators counted
    const char *caption;
    const char *command;
    const char *description;
    const char *helpContext;
    bool submenu;
};

const Row kStandard[] = {
    {28923, 0, 0, "&Selection", "FILE", "", "File", true},
    {28924, 28923, 0, "&4 up, 8 1/2 x 11 (w/ tab)", "OPENVELLORAS4", "", "", false},
    {28925, 28923, 1, "&6 up, 8 1/2 x 11 (w/ tab)", "OPENVELLORAS6", "", "", false},
    {28926, 28923, 2, "&8-up, 8 1/2 x 10 (w/o tab)", "OPENVELLORAS8A", "", "", false},
    {28927, 28923, 3, "8-up, 8 1/2 x &11 (w/ tab)", "OPENVELLORAS8", "", "", false},
    {28929, 28923, 5, "R&ecent Selections", "SELECTION_RECENT_SELECTIONS", "", "", true},
    {28930, 28929, 0, "selections", "SELECTION_RECENT_SELECTIONS_SELECTIONS", "", "", false},
    {28932, 28923, 7, "E&xit\tAlt+F4", "FILEEXIT", "End of application", "File_Exit", false},
    {28933, 0, 1, "&Utilities", "WINDOW", "Arrange child windows", "", true},
    {28934, 28933, 0, "Pre&ferences", "SYSTEMSET", "", "", false},
    {28935, 28933, 1, "&Graphics Manager", "OPENIMAGES", "", "", false},
    {28936, 28933, 2, "&Voveze Zaziviz", "UTILITIES_PRAYER_MANAGER", "", "", true},
    {28937, 28936, 0, "&View\\Edit Prayers", "OPENPRAYERSEDIT", "", "", false},
    {28938, 28936, 1, "&Print Prayers", "OPENPRINTPRAYERS", "", "", false},
    {28939, 28933, 3, "&Backup", "SAVEDATAFILES", "", "", false},
    {28940, 28933, 4, "&Restore", "GETDATAFILES", "", "", false},
    {28941, 28933, 5, "Re&index Prayers Database", "REINDEXFILES", "", "", false},
    {28942, 28933, 6, "&Calendar Reference", "OPENREFCAL", "", "", false},
    {28943, 0, 2, "&Help", "_HELP", "", "", true},
    {28944, 28943, 0, "User &Manual", "HELPCONTENTS", "", "", false},
    {28945, 28943, 1, "&Quick Help", "MAINQUICKHELP", "", "", false},
    {28946, 28943, 2, "&Index", "HELPINDEX", "", "", false},
    {28948, 28943, 4, "&FAQs", "WEBFAQS", "", "", false},
    {28949, 28943, 5, "&Technical Support", "WEB1", "", "", false},
    {28950, 28943, 6, "&Software Updates", "WEB2", "", "", false},
    {28951, 0, 3, "&About", "HELPABOUT", "", "", false},
    {28952, 0, 4, "&Order Prayer Cards", "_ORDER_PRAYER_CARDS", "", "", true},
    {28953, 28952, 0, "&Blank Prayer Cards", "WEB3", "", "", false},
    {28954, 28952, 1, "&Laminating Pouches", "WEB5", "", "", false},
    {28955, 28952, 2, "Other &Memorial Stationery", "WEB4", "", "", false},
};

const Row kEmpty[] = {
    {16693, 0, 0, "&File", "FILE", "", "File", true},
    {32001, 16693, 0, "&Open...\tCtrl+O", "FILEOPEN", "Open a file", "File_Open", false},
    {16696, 16693, 2, "P&rint Setup...", "FILEPRINTERSETUP", "Setup printer options", "File_Printer_Setup", false},
    {16698, 16693, 4, "&Send...", "MAILDLG", "Send Mail via MS Exchange", "", false},
    {16700, 16693, 6, "E&xit\tAlt+F4", "FILEEXIT", "End of application", "File_Exit", false},
    {16701, 0, 1, "&Help", "HELP", "", "", true},
    {16702, 16701, 0, "&Index\tF1", "HELPINDEX", "Index of help", "Help_Index", false},
    {16703, 16701, 1, "&Using Help", "HELPUSINGHELP", "How to use help", "Help_UsingHelp", false},
    {32031, 16701, 3, "&About...", "HELPABOUT", "About application", "", false},
};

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
        QTest::addRow("%d %s", r.id, r.command)
            << r.id << r.parent << r.position << QString::fromUtf8(r.caption) << QString::fromUtf8(r.command)
            << QString::fromUtf8(r.description) << QString::fromUtf8(r.helpContext) << r.submenu;
    }
}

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
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QVERIFY(action->isEnabled());
    QVERIFY(!action->isChecked());
    QCOMPARE(action->statusTip(), description);
    QCOMPARE(bool(action->menu()), submenu);

    const platform::db::HYPERLABEL label = menu.hyperLabel(id);
    QCOMPARE(label.name(), command);
    QCOMPARE(label.caption(), caption);
    QCOMPARE(label.description(), description);
    QCOMPARE(label.helpContext(), helpContext);

    // Where the item stands: position among the parent's entries, separators counted.
    const QList<QAction *> siblings = parent ? menu.submenu(parent)->actions() : menu.actions();
    QVERIFY(position < siblings.size());
    QCOMPARE(siblings.at(position), action);

    // A submenu is registered with the menu that holds it and its place there.
    const auto place = menu.submenuPlace(id);
    QCOMPARE(place.has_value(), submenu);
    if (submenu) {
        QCOMPARE(place->parent, parent ? menu.submenu(parent) : nullptr);
        QCOMPARE(place->position, position);
        QCOMPARE(menu.submenuAt(place->parent, place->position), menu.submenu(id));
    }
}

} // namespace

class TestShellMenu : public QObject
{
    Q_OBJECT
private slots:
    void standardMenu_data() { addRows(kStandard, std::size(kStandard)); }
    void standardMenu()
    {
        STANDARDSHELLMENU menu;
        checkRow(menu);
    }

    void standardMenuHasNothingElse()
    {
        STANDARDSHELLMENU menu;
        QCOMPARE(menu.registeredIds().size(), int(std::size(kStandard)));
        // Entry counts per level, separators included: nothing extra slipped in.
        QCOMPARE(menu.actions().size(), 5);
        QCOMPARE(menu.submenu(28923)->actions().size(), 8);
        QCOMPARE(menu.submenu(28929)->actions().size(), 1);
        QCOMPARE(menu.submenu(28933)->actions().size(), 7);
        QCOMPARE(menu.submenu(28936)->actions().size(), 2);
        QCOMPARE(menu.submenu(28943)->actions().size(), 7);
        QCOMPARE(menu.submenu(28952)->actions().size(), 3);
        for (int sep : {4, 6})
            QVERIFY(menu.submenu(28923)->actions().at(sep)->isSeparator());
        QVERIFY(menu.submenu(28943)->actions().at(3)->isSeparator());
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
        QSignalSpy chosen(&menu, &MENU::commandChosen);
        buttons[0]->trigger();
        buttons[1]->trigger();
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen[0][0].toInt(), 32001);
        QCOMPARE(chosen[1][0].toInt(), 32031);
    }

    void accelerators_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QList<int>>("ids");
        // Exit, then the toolbar's Save and Print and the quick help of the active window.
        QTest::newRow("StandardShellMenu") << true
                                           << QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_F4),
                                                                  QKeySequence(Qt::CTRL | Qt::Key_S),
                                                                  QKeySequence(Qt::CTRL | Qt::Key_P),
                                                                  QKeySequence(Qt::Key_F1)}
                                           << QList<int>{28932, 13115, 13117, 28956};
        QTest::newRow("EmptyShellMenu") << false
                                        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_O),
                                                               QKeySequence(Qt::ALT | Qt::Key_F4),
                                                               QKeySequence(Qt::Key_F1)}
                                        << QList<int>{32001, 16700, 16702};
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
        QCOMPARE(int(table.size()), keys.size());
        QSignalSpy chosen(menu.get(), &MENU::commandChosen);
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(table[size_t(i)].key, keys[i]);
            QCOMPARE(table[size_t(i)].id, ids[i]);
            // The key's action reports the id it gives.
            QAction *action = menu->acceleratorActions().at(i);
            QCOMPARE(action->shortcut(), keys[i]);
            action->trigger();
            QCOMPARE(chosen.takeFirst()[0].toInt(), ids[i]);
        }
    }

    void chosenItemReportsItsId()
    {
        STANDARDSHELLMENU menu;
        QSignalSpy chosen(&menu, &MENU::commandChosen);
        menu.item(28937)->trigger();
        menu.item(28951)->trigger(); // the command on the bar itself
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen[0][0].toInt(), 28937);
        QCOMPARE(chosen[1][0].toInt(), 28951);
    }

    void itemStatesAndRemoval()
    {
        STANDARDSHELLMENU menu;
        menu.DISABLEITEM(28941);
        QVERIFY(!menu.isItemEnabled(28941));
        menu.DISABLEITEM(28936); // a submenu as a whole
        QVERIFY(!menu.item(28936)->isEnabled());
        menu.ENABLEITEM(28941);
        QVERIFY(menu.isItemEnabled(28941));

        QVERIFY(menu.INSERTITEM(13001, QStringLiteral("Prayer Card - Rose"), 28930));
        menu.DELETEITEM(28930);
        const QList<QAction *> recent = menu.submenu(28929)->actions();
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent[0], menu.item(13001));
        QVERIFY(!menu.item(28930));
        QVERIFY(!menu.isRegistered(28930));
        QVERIFY(!menu.INSERTITEM(13002, QStringLiteral("x"), 28930)); // no such item any more
    }
};

QTEST_MAIN(TestShellMenu)
#include "test_shellmenu.moc"
