// The editor's and the rich-text boxes' context menus: every template item by item (ids,
// captions, order, separators, submenus, commands), commands run in the owner window when
// an item is chosen from the popup, and the item operations the menus' openers use.
#include "tools/ContextMenus.h"

#include "objects/MultiRich.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tools;

namespace {

using Factory = std::function<platform::gui::MENU *()>;
using Operation = std::function<void(platform::gui::MENU &)>;

// The menu as the user sees it: the popup's header line, then one line per entry in
// order: "-" for a separator, "id caption command" for an item, ">id caption name @position"
// for a submenu with its items indented below it.
QString dumpMenu(const platform::gui::MENU &menu, const MenuTemplate &t)
{
    std::map<const QAction *, int> ids;
    for (const MenuRow &row : t.rows)
        if (row.id != 0)
            ids[menu.item(row.id)] = row.id;

    QString out = QStringLiteral("%1 %2 %3\n").arg(t.popupId).arg(menu.hyperLabel(t.popupId).name(),
                                                                  menu.popupMenu()->title());
    std::function<void(const QMenu *, const QString &)> walk = [&](const QMenu *m, const QString &indent) {
        for (const QAction *a : m->actions()) {
            if (a->isSeparator()) {
                out += indent + QStringLiteral("-\n");
                continue;
            }
            const int id = ids.count(a) ? ids.at(a) : -1;
            if (a->menu()) {
                const auto place = menu.submenuPlace(id);
                const bool placed = place && place->parent == m;
                out += indent + QStringLiteral(">%1 %2 %3 @%4\n")
                                    .arg(id)
                                    .arg(a->text(), menu.hyperLabel(id).name())
                                    .arg(placed ? place->position : -1);
                walk(a->menu(), indent + QStringLiteral("  "));
            } else {
                out += indent + QStringLiteral("%1 %2 %3\n").arg(id).arg(a->text(), menu.hyperLabel(id).name());
            }
        }
    };
    walk(menu.popupMenu(), QString());
    out.chop(1); // the last line's end
    return out;
}

// A window with some of the commands the menus raise; it notes every one that runs.
class Owner : public QWidget
{
    Q_OBJECT
public:
    QStringList calls;
    QPointer<platform::gui::MENU> menu;

    Q_INVOKABLE void ADDIMAGE() { calls << QStringLiteral("ADDIMAGE"); }
    Q_INVOKABLE void ADDDESC270() { calls << QStringLiteral("ADDDESC270"); }
    Q_INVOKABLE void SETUNDER() { calls << QStringLiteral("SETUNDER"); }
    Q_INVOKABLE void NUMBERCENTER() { calls << QStringLiteral("NUMBERCENTER"); }
    Q_INVOKABLE void PRINTIT() { calls << QStringLiteral("PRINTIT"); }
    Q_INVOKABLE void UNDO() { calls << QStringLiteral("UNDO"); }
    Q_INVOKABLE void REVERSESTUB() { calls << QStringLiteral("REVERSESTUB"); }
    // The editor destroys its context menu when it opens the next one, or leaves the mode.
    Q_INVOKABLE void DELETEOBJECT()
    {
        calls << QStringLiteral("DELETEOBJECT");
        delete menu.data();
    }
    // A command with an argument is no menu command.
    Q_INVOKABLE void SAVE(int) { calls << QStringLiteral("SAVE(int)"); }
};

} // namespace

Q_DECLARE_METATYPE(Factory)
Q_DECLARE_METATYPE(Operation)

class TestContextMenus : public QObject
{
    Q_OBJECT
private slots:
    void templates_data();
    void templates();
    void choosingRunsOwnerCommand_data();
    void choosingRunsOwnerCommand();
    void commandAfterOwnerClosedDoesNothing();
    void itemOperations_data();
    void itemOperations();
    void richTextControlShowsTheTemplate();
};

void TestContextMenus::templates_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("expected");

    QTest::newRow("IMENU") << "IMenu" << Factory([] { return new IMENU; })
                           << "22321 _IMAGE &Image\n22322 &Add/Replace image SELECTIMAGE";
    QTest::newRow("DMENU") << "DMenu" << Factory([] { return new DMENU; })
                           << "24425 _SELECT Select\n"
                              "24426 Add &image ADDIMAGE\n"
                              "24427 Add &text field ADDRTEXTFIELD\n"
                              ">24428 Add text field (&rotatable) SELECT_ADD_TEXT_FIELD_ROTATABLE @2\n"
                              "  24429 Rotate &right 90 degrees ADDDESC270\n"
                              "  24430 Rotate &left 90 degrees ADDDESC90\n"
                              "24431 Add &frame image ADDTIMAGE";
    QTest::newRow("TDMENU") << "TDMenu" << Factory([] { return new TDMENU; })
                            << "28135 _TEXTDELETE TextDelete\n"
                               "28136 &Delete text field\tDel DELETEOBJECT\n"
                               "28137 Move to &back MOVETOBACK\n"
                               "28138 Move to &front MOVETOFRONT";
    QTest::newRow("ODMENU") << "ODMenu" << Factory([] { return new ODMENU; })
                            << "6289 _OBJECTDELETE ObjectDelete\n"
                               "6290 &Delete this field\tDel DELETEOBJECT\n"
                               "6291 Move to &back MOVETOBACK\n"
                               "6292 Move to &front MOVETOFRONT";
    QTest::newRow("IDMENU") << "IDMenu" << Factory([] { return new IDMENU; })
                            << "28786 _IMAGEDELETE ImageDelete\n"
                               "28787 &Insert/replace image SELECTIMAGE\n"
                               "28788 &Stretch to fit IMAGESTRETCH\n"
                               "28789 &Rotate image IMAGEROTATE\n"
                               "28790 &Delete image\tDel DELETEOBJECT\n"
                               "28791 Scan &new image SCANNEW\n"
                               "28792 Move to &back MOVETOBACK\n"
                               "28793 Move to &front MOVETOFRONT\n"
                               "28794 Image &on top of background SETOVER\n"
                               "28795 Image &beneath background SETUNDER";
    QTest::newRow("DEMENU") << "DEMenu" << Factory([] { return new DEMENU; })
                            << "30724 _DESCRIPTION &Description\n"
                               "30725 &Edit field DESCEDIT\n"
                               "30726 Change &font NUMFONT\n"
                               "30727 &Left align NUMBERLEFT\n"
                               "30728 &Right align NUMBERRIGHT\n"
                               "30729 &Center NUMBERCENTER";
    QTest::newRow("PMENU") << "PMenu" << Factory([] { return new PMENU; })
                           << "30704 _PREVIEW_FUNCTIONS Preview functions\n"
                              "30705 &Print this item\tCtrl+P PRINTIT\n"
                              "30706 &Save this item\tCtrl+S SAVE";
    QTest::newRow("BBTMENU") << "BBTMenu" << Factory([] { return new BBTMENU; })
                             << "30792 _TEXT Text\n"
                                "30793 &Undo UNDO\n"
                                "-\n"
                                "30795 &Font SELECTFONT\n"
                                "30796 &Left align TEXTLEFT\n"
                                "30797 &Center TEXTCENTER\n"
                                "30798 &Right align TEXTRIGHT\n"
                                "30799 &Justify text TEXTJUSTIFY\n"
                                "30800 &Set background BGCOLOR\n"
                                "30801 Clear &background BGCOLORCLEAR\n"
                                "-\n"
                                "30803 C&ut CUT\n"
                                "30804 &Copy COPY\n"
                                "30805 &Paste PASTE\n"
                                "30806 &Delete CLEAR\n"
                                "-\n"
                                "30808 &Select All ALLSELECT\n"
                                "30809 &Insert merge field MERGEINSERT";
    QTest::newRow("NMENU") << "NMenu" << Factory([] { return new NMENU; })
                           << "30678 _NUMBER Number\n"
                              "30679 Change &font NUMFONT\n"
                              "30680 &Arabic/Roman number NUMCHANGE\n"
                              "30681 &Left align NUMBERLEFT\n"
                              "30682 &Right align NUMBERRIGHT\n"
                              "30683 &Center NUMBERCENTER";
    QTest::newRow("DAMENU") << "DAMenu" << Factory([] { return new DAMENU; })
                            << "30758 _SELECT Select\n"
                               "30759 Add &image ADDIMAGE\n"
                               "30760 Add &text field ADDRTEXTFIELD\n"
                               ">30761 Add text field (&rotatable) SELECT_ADD_TEXT_FIELD_ROTATABLE @2\n"
                               "  30762 Rotate &right 90 degrees ADDDESC270\n"
                               "  30763 Rotate &left 90 degrees ADDDESC90\n"
                               ">30764 Add &number field ADDNUMBERFIELD @3\n"
                               "  30765 &no rotation ADDNUMBERFIELD\n"
                               "  30766 Rotate &right &90 degrees ADDNUMBERFIELD270\n"
                               "  30767 Rotate &left 90 degrees ADDNUMBERFIELD90\n"
                               "30768 &Reverse stub REVERSESTUB";
    QTest::newRow("PDMENU") << "PDMenu" << Factory([] { return new PDMENU; })
                            << "28274 _SELECT Select\n"
                               "28275 Add &image ADDIMAGE\n"
                               "28276 Add &text field ADDRTEXTFIELD\n"
                               ">28277 Add text field (&rotatable) SELECT_ADD_TEXT_FIELD_ROTATABLE @2\n"
                               "  28278 Rotate &right 90 degrees ADDDESC270\n"
                               "  28279 Rotate &left 90 degrees ADDDESC90\n"
                               "28280 Add &Address field ADDRADDRESSFIELD";
    // The two templates without a class have no commands; loaded by name (any case).
    QTest::newRow("CMENU") << "cmenu" << Factory([] { return new ContextMenu(QStringLiteral("cmenu"), nullptr); })
                           << "0  &Calendars\n"
                              "28083 &Select Starting Month \n"
                              "28084 Select dates to &highlight ";
    QTest::newRow("TMENU") << "TMENU" << Factory([] { return new ContextMenu(QStringLiteral("TMENU"), nullptr); })
                           << "0  Text\n"
                              "26645 &Undo \n"
                              "-\n"
                              "26647 C&ut \n"
                              "26648 C&opy \n"
                              "26649 &Paste \n"
                              "26650 &Delete \n"
                              "-\n"
                              "26652 &Font \n"
                              "26653 &Left align \n"
                              "26654 &Right align \n"
                              "26655 &Center ";
}

void TestContextMenus::templates()
{
    QFETCH(QString, templateName);
    QFETCH(Factory, make);
    QFETCH(QString, expected);

    std::unique_ptr<platform::gui::MENU> menu(make());
    const MenuTemplate *t = findMenuTemplate(templateName);
    QVERIFY(t);
    QVERIFY(menu->popupMenu());
    // The popup is the menu's only top-level entry.
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(dumpMenu(*menu, *t), expected);

    // Separators are not registered; every item starts enabled and unchecked.
    QVERIFY(!menu->isRegistered(0));
    for (const MenuRow &row : t->rows) {
        if (row.id == 0)
            continue;
        QVERIFY2(menu->isItemEnabled(row.id), qPrintable(QString::number(row.id)));
        QVERIFY2(!menu->isItemChecked(row.id), qPrintable(QString::number(row.id)));
    }
    // Loading the template once more must not add its items twice.
    if (auto *cm = dynamic_cast<ContextMenu *>(menu.get())) {
        cm->INIT(nullptr);
        QCOMPARE(dumpMenu(*menu, *t), expected);
    }
}

void TestContextMenus::choosingRunsOwnerCommand_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("DMENU item") << Factory([] { return new DMENU; }) << 24426 << QStringList{"ADDIMAGE"};
    QTest::newRow("DMENU submenu item") << Factory([] { return new DMENU; }) << 24429 << QStringList{"ADDDESC270"};
    QTest::newRow("IDMENU") << Factory([] { return new IDMENU; }) << 28795 << QStringList{"SETUNDER"};
    QTest::newRow("DEMENU") << Factory([] { return new DEMENU; }) << 30729 << QStringList{"NUMBERCENTER"};
    QTest::newRow("PMENU") << Factory([] { return new PMENU; }) << 30705 << QStringList{"PRINTIT"};
    QTest::newRow("BBTMENU") << Factory([] { return new BBTMENU; }) << 30793 << QStringList{"UNDO"};
    QTest::newRow("DAMENU described") << Factory([] { return new DAMENU; }) << 30768
                                      << QStringList{"REVERSESTUB"};
    // The owner lacks the method: nothing runs.
    QTest::newRow("BBTMENU no method") << Factory([] { return new BBTMENU; }) << 30800 << QStringList{};
    QTest::newRow("NMENU no method") << Factory([] { return new NMENU; }) << 30680 << QStringList{};
    // Only methods without arguments are commands.
    QTest::newRow("PMENU argument") << Factory([] { return new PMENU; }) << 30706 << QStringList{};
    // The command may destroy the menu that raised it.
    QTest::newRow("menu destroyed") << Factory([] { return new TDMENU; }) << 28136 << QStringList{"DELETEOBJECT"};
}

void TestContextMenus::choosingRunsOwnerCommand()
{
    QFETCH(Factory, make);
    QFETCH(int, id);
    QFETCH(QStringList, calls);

    Owner owner;
    owner.menu = make();
    QVERIFY(owner.menu->SHOWASPOPUP(&owner, QPoint(40, 40), 2));
    QVERIFY(owner.menu->popupMenu()->isVisible());
    owner.menu->item(id)->trigger();
    owner.menu->popupMenu()->hide();
    // The command runs after the popup has gone, from the event loop.
    QTRY_COMPARE(owner.calls, calls);
    QTest::qWait(20);
    QCOMPARE(owner.calls, calls);
    delete owner.menu.data();
}

void TestContextMenus::commandAfterOwnerClosedDoesNothing()
{
    DMENU menu;
    auto owner = std::make_unique<Owner>();
    QVERIFY(menu.SHOWASPOPUP(owner.get(), QPoint(10, 10), 2));
    menu.item(24426)->trigger();
    owner.reset();
    QTest::qWait(20);

    // A menu that was never shown as a popup runs no command of its own: its window
    // handles the ids it reports, as the shell does with its menu bar.
    Owner other;
    DMENU bar(&other);
    QSignalSpy chosen(&bar, &platform::gui::MENU::commandChosen);
    bar.item(24426)->trigger();
    QCOMPARE(chosen.size(), 1);
    QTest::qWait(20);
    QVERIFY(other.calls.isEmpty());
}

void TestContextMenus::itemOperations_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<Operation>("operate");
    QTest::addColumn<QList<int>>("disabled");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QStringList>("visible");

    using Op = Operation;
    const QStringList dmenuVisible{"Add &image", "Add &text field", "Add text field (&rotatable)",
                                   "Add &frame image"};
    QTest::newRow("DMENU out of objects")
        << Factory([] { return new DMENU; }) << Op([](platform::gui::MENU &m) {
               for (int id : {24426, 24427, 24429, 24430, 24431})
                   m.DISABLEITEM(id);
           })
        << QList<int>{24426, 24427, 24429, 24430, 24431} << QList<int>{} << dmenuVisible;
    QTest::newRow("DMENU enabled again") << Factory([] { return new DMENU; }) << Op([](platform::gui::MENU &m) {
        for (int id : {24426, 24427, 24429, 24430, 24431})
            m.DISABLEITEM(id);
        for (int id : {24426, 24427, 24429, 24430, 24431})
            m.ENABLEITEM(id);
    }) << QList<int>{} << QList<int>{} << dmenuVisible;
    QTest::newRow("IDMENU background image") << Factory([] { return new IDMENU; })
                                             << Op([](platform::gui::MENU &m) {
                                                    m.CHECKITEM(28788);
                                                    for (int id : {28792, 28793, 28794, 28795})
                                                        m.DELETEITEM(id);
                                                })
                                             << QList<int>{} << QList<int>{28788}
                                             << QStringList{"&Insert/replace image", "&Stretch to fit",
                                                            "&Rotate image", "&Delete image\tDel", "Scan &new image"};
    QTest::newRow("IDMENU beneath") << Factory([] { return new IDMENU; }) << Op([](platform::gui::MENU &m) {
        m.CHECKITEM(28788);
        m.UNCHECKITEM(28788);
        m.CHECKITEM(28795);
        m.UNCHECKITEM(28794);
    }) << QList<int>{} << QList<int>{28795}
                                    << QStringList{"&Insert/replace image", "&Stretch to fit", "&Rotate image",
                                                   "&Delete image\tDel", "Scan &new image", "Move to &back",
                                                   "Move to &front", "Image &on top of background",
                                                   "Image &beneath background"};
    QTest::newRow("BBTMENU no selection") << Factory([] { return new BBTMENU; })
                                          << Op([](platform::gui::MENU &m) {
                                                 m.DELETEITEM(30809);
                                                 for (int id : {30793, 30803, 30804, 30806})
                                                     m.DISABLEITEM(id);
                                                 // Ids the menu lacks change nothing.
                                                 m.DELETEITEM(30809);
                                                 m.CHECKITEM(1);
                                                 m.DISABLEITEM(0);
                                             })
                                          << QList<int>{30793, 30803, 30804, 30806} << QList<int>{}
                                          << QStringList{"&Undo", "&Font", "&Left align", "&Center",
                                                         "&Right align", "&Justify text", "&Set background",
                                                         "Clear &background", "C&ut", "&Copy", "&Paste",
                                                         "&Delete", "&Select All"};
    QTest::newRow("DMENU submenu deleted") << Factory([] { return new DMENU; })
                                           << Op([](platform::gui::MENU &m) { m.DELETEITEM(24428); })
                                           << QList<int>{} << QList<int>{}
                                           << QStringList{"Add &image", "Add &text field", "Add &frame image"};
}

void TestContextMenus::itemOperations()
{
    QFETCH(Factory, make);
    QFETCH(Operation, operate);
    QFETCH(QList<int>, disabled);
    QFETCH(QList<int>, checked);
    QFETCH(QStringList, visible);

    std::unique_ptr<platform::gui::MENU> menu(make());
    operate(*menu);
    for (int id : menu->registeredIds()) {
        if (menu->submenu(id))
            continue;
        QCOMPARE(menu->isItemEnabled(id), !disabled.contains(id));
        QCOMPARE(menu->isItemChecked(id), checked.contains(id));
    }
    QStringList shown;
    for (const QAction *a : menu->popupMenu()->actions())
        if (!a->isSeparator())
            shown << a->text();
    QCOMPARE(shown, visible);
}

// The menu a rich-text field shows is the BBTMenu template, row for row, but for the
// merge-field item the card's fields do without.
void TestContextMenus::richTextControlShowsTheTemplate()
{
    const MenuTemplate *t = findMenuTemplate(QStringLiteral("BBTMenu"));
    QVERIFY(t);
    QWidget window;
    objects::MULTIRICH field(&window, 4001, QRect(0, 0, 80, 40));
    QStringList shown;
    for (const QAction *a : field.CONTEXTMENU()->actions())
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QStringList expected;
    for (const MenuRow &row : t->rows) {
        if (row.kind == MenuRow::Kind::Separator) {
            expected << QStringLiteral("-");
            continue;
        }
        QCOMPARE(objects::BBTMENU::command(row.id), row.name);
        if (row.id != objects::kMenuMergeField)
            expected << row.caption;
    }
    QCOMPARE(shown, expected);
    QCOMPARE(expected.size(), 16);
}

QTEST_MAIN(TestContextMenus)
#include "test_contextmenus.moc"
