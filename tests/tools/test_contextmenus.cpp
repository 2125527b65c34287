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
    // The walk meets actions, not ids, so the ids are mapped back from the template's rows. Rows
    // with id 0 are separators and are left out. An action that no row accounts for is printed
    // with id -1 and so fails the comparison.
    std::map<const QAction *, int> ids;
    for (const MenuRow &row : t.rows)
        if (row.id != 0)
            ids[menu.item(row.id)] = row.id;

    // The header puts the name before the caption, the other way round from the item lines:
    // "_IMAGE &Image" against "&Add/Replace image SELECTIMAGE". Both texts go into one arg call,
    // so a percent sign in the first is not taken for a place to fill.
    QString out = QStringLiteral("%1 %2 %3\n").arg(t.popupId).arg(menu.hyperLabel(t.popupId).name(),
                                                                  menu.popupMenu()->title());
    // A std::function is used so that the lambda can call itself for submenus. It appends to out
    // by reference, and each level adds two spaces to the indent.
    std::function<void(const QMenu *, const QString &)> walk = [&](const QMenu *m, const QString &indent) {
        for (const QAction *a : m->actions()) {
            if (a->isSeparator()) {
                out += indent + QStringLiteral("-\n");
                continue;
            }
            const int id = ids.count(a) ? ids.at(a) : -1;
            if (a->menu()) {
                // The recorded position is printed only if the recorded parent is the menu being
                // walked. Otherwise the line ends in @-1, so a submenu registered under the wrong
                // parent shows up as a difference.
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
    // The header ends in a newline, so there is a last character to remove. The expected text from
    // lines() has no newline at its end.
    out.chop(1); // the last line's end
    return out;
}

// One line of the dump: an item's id and the rest as the dump writes it; a submenu's
// line; a line of a submenu's item.
QString line(int id, const char *rest) { return QStringLiteral("%1 %2").arg(id).arg(QString::fromUtf8(rest)); }
// sub(7, "More NAME @2") gives ">7 More NAME @2", where the number after @ is the place in the
// parent counted from 0.
QString sub(int id, const char *rest) { return QLatin1Char('>') + line(id, rest); }
// The two spaces must match the indent walk adds for one level; deeper levels would need more.
QString in(int id, const char *rest) { return QStringLiteral("  ") + line(id, rest); }
QString lines(const QStringList &all) { return all.join(QLatin1Char('\n')); }

// A window with some of the commands the menus raise; it notes every one that runs.
class Owner : public QWidget
{
    Q_OBJECT
public:
    // Names are kept in the order of the calls, so a command that runs twice appears twice.
    QStringList calls;
    // Turns null when the menu is destroyed by DELETEOBJECT, so the test's own delete afterwards
    // does nothing.
    QPointer<platform::gui::MENU> menu;

    // Q_INVOKABLE lets a method be found and called by its name at run time. Commands left out
    // here, such as BGCOLOR and NUMCHANGE, serve the rows that expect nothing to run.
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
        // The call is noted before the menu goes. The delete happens while a command of that same
        // menu is running, so the menu's code must not touch its own members once the command has
        // returned.
        calls << QStringLiteral("DELETEOBJECT");
        delete menu.data();
    }
    // A command with an argument is no menu command.
    Q_INVOKABLE void SAVE(int) { calls << QStringLiteral("SAVE(int)"); }
};

} // namespace

// Test data travels in QVariants, which need these types known to the meta-type system. The macro
// has to stand outside any namespace and before the columns that use the types.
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

// A row holds a factory and not a menu, because the data function runs once before the rows are
// tested. Each row then makes a fresh menu, and none sees changes made by another. The first
// expected line is the popup's header and the remaining lines are its entries from top to bottom.
void TestContextMenus::templates_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QString>("expected");

    QTest::newRow("IMENU") << "IMenu" << Factory([] { return new IMENU; })
                           << lines({
                                  line(IMENU::IDM_IMAGE, "_IMAGE &Image"),
                                  line(IMENU::IDM_SELECTIMAGE, "&Add/Replace image SELECTIMAGE"),
                              });
    // The submenu is marked @2 because Add image is at 0 and Add text field at 1; the header line
    // is not counted. Its two items follow indented, and the walk then returns to the upper level
    // for Add frame image.
    QTest::newRow("DMENU") << "DMenu" << Factory([] { return new DMENU; })
                           << lines({
                                  line(DMENU::IDM_SELECT, "_SELECT Select"),
                                  line(DMENU::IDM_ADDIMAGE, "Add &image ADDIMAGE"),
                                  line(DMENU::IDM_ADDRTEXTFIELD, "Add &text field ADDRTEXTFIELD"),
                                  sub(DMENU::IDM_ADDROTATABLE_MENU,
                                      "Add text field (&rotatable) SELECT_ADD_TEXT_FIELD_ROTATABLE @2"),
                                  in(DMENU::IDM_ADDDESC270, "Rotate &right 90 degrees ADDDESC270"),
                                  in(DMENU::IDM_ADDDESC90, "Rotate &left 90 degrees ADDDESC90"),
                                  line(DMENU::IDM_ADDTIMAGE, "Add &frame image ADDTIMAGE"),
                              });
    // In a Qt menu the text after the tab is shown as the shortcut. It is part of the action's
    // text, so the dump contains it, tab included.
    QTest::newRow("TDMENU") << "TDMenu" << Factory([] { return new TDMENU; })
                            << lines({
                                   line(TDMENU::IDM_TEXTDELETE, "_TEXTDELETE TextDelete"),
                                   line(TDMENU::IDM_DELETEOBJECT, "&Delete text field\tDel DELETEOBJECT"),
                                   line(TDMENU::IDM_MOVETOBACK, "Move to &back MOVETOBACK"),
                                   line(TDMENU::IDM_MOVETOFRONT, "Move to &front MOVETOFRONT"),
                               });
    QTest::newRow("ODMENU") << "ODMenu" << Factory([] { return new ODMENU; })
                            << lines({
                                   line(ODMENU::IDM_OBJECTDELETE, "_OBJECTDELETE ObjectDelete"),
                                   line(ODMENU::IDM_DELETEOBJECT, "&Delete this field\tDel DELETEOBJECT"),
                                   line(ODMENU::IDM_MOVETOBACK, "Move to &back MOVETOBACK"),
                                   line(ODMENU::IDM_MOVETOFRONT, "Move to &front MOVETOFRONT"),
                               });
    // The last four items are those that itemOperations_data removes as a group, so a new item in
    // this template also changes the captions expected there.
    QTest::newRow("IDMENU") << "IDMenu" << Factory([] { return new IDMENU; })
                            << lines({
                                   line(IDMENU::IDM_IMAGEDELETE, "_IMAGEDELETE ImageDelete"),
                                   line(IDMENU::IDM_SELECTIMAGE, "&Insert/replace image SELECTIMAGE"),
                                   line(IDMENU::IDM_IMAGESTRETCH, "&Stretch to fit IMAGESTRETCH"),
                                   line(IDMENU::IDM_IMAGEROTATE, "&Rotate image IMAGEROTATE"),
                                   line(IDMENU::IDM_DELETEOBJECT, "&Delete image\tDel DELETEOBJECT"),
                                   line(IDMENU::IDM_SCANNEW, "Scan &new image SCANNEW"),
                                   line(IDMENU::IDM_MOVETOBACK, "Move to &back MOVETOBACK"),
                                   line(IDMENU::IDM_MOVETOFRONT, "Move to &front MOVETOFRONT"),
                                   line(IDMENU::IDM_SETOVER, "Image &on top of background SETOVER"),
                                   line(IDMENU::IDM_SETUNDER, "Image &beneath background SETUNDER"),
                               });
    // The four commands from NUMFONT on have the same names as in the NMENU row, so an owner
    // window handles both menus with one set of methods.
    QTest::newRow("DEMENU") << "DEMenu" << Factory([] { return new DEMENU; })
                            << lines({
                                   line(DEMENU::IDM_DESCRIPTION, "_DESCRIPTION &Description"),
                                   line(DEMENU::IDM_DESCEDIT, "&Edit field DESCEDIT"),
                                   line(DEMENU::IDM_NUMFONT, "Change &font NUMFONT"),
                                   line(DEMENU::IDM_NUMBERLEFT, "&Left align NUMBERLEFT"),
                                   line(DEMENU::IDM_NUMBERRIGHT, "&Right align NUMBERRIGHT"),
                                   line(DEMENU::IDM_NUMBERCENTER, "&Center NUMBERCENTER"),
                               });
    QTest::newRow("PMENU") << "PMenu" << Factory([] { return new PMENU; })
                           << lines({
                                  line(PMENU::IDM_PREVIEW_FUNCTIONS, "_PREVIEW_FUNCTIONS Preview functions"),
                                  line(PMENU::IDM_PRINTIT, "&Print this item\tCtrl+P PRINTIT"),
                                  line(PMENU::IDM_SAVE, "&Save this item\tCtrl+S SAVE"),
                              });
    // Apart from the header, the ids are the constants from objects and not members of the menu
    // class. richTextControlShowsTheTemplate compares the same template with the menu of a
    // rich-text field, so a changed row here affects that test as well.
    QTest::newRow("BBTMENU") << "BBTMenu" << Factory([] { return new BBTMENU; })
                             << lines({
                                    line(BBTMENU::IDM_TEXT, "_TEXT Text"),
                                    line(objects::kMenuUndo, "&Undo UNDO"),
                                    QStringLiteral("-"),
                                    line(objects::kMenuFont, "&Font SELECTFONT"),
                                    line(objects::kMenuLeft, "&Left align TEXTLEFT"),
                                    line(objects::kMenuCenter, "&Center TEXTCENTER"),
                                    line(objects::kMenuRight, "&Right align TEXTRIGHT"),
                                    line(objects::kMenuJustify, "&Justify text TEXTJUSTIFY"),
                                    line(objects::kMenuSetBackground, "&Set background BGCOLOR"),
                                    line(objects::kMenuClearBackground, "Clear &background BGCOLORCLEAR"),
                                    QStringLiteral("-"),
                                    line(objects::kMenuCut, "C&ut CUT"),
                                    line(objects::kMenuCopy, "&Copy COPY"),
                                    line(objects::kMenuPaste, "&Paste PASTE"),
                                    line(objects::kMenuDelete, "&Delete CLEAR"),
                                    QStringLiteral("-"),
                                    line(objects::kMenuSelectAll, "&Select All ALLSELECT"),
                                    line(objects::kMenuMergeField, "&Insert merge field MERGEINSERT"),
                                });
    QTest::newRow("NMENU") << "NMenu" << Factory([] { return new NMENU; })
                           << lines({
                                  line(NMENU::IDM_NUMBER, "_NUMBER Number"),
                                  line(NMENU::IDM_NUMFONT, "Change &font NUMFONT"),
                                  line(NMENU::IDM_NUMCHANGE, "&Arabic/Roman number NUMCHANGE"),
                                  line(NMENU::IDM_NUMBERLEFT, "&Left align NUMBERLEFT"),
                                  line(NMENU::IDM_NUMBERRIGHT, "&Right align NUMBERRIGHT"),
                                  line(NMENU::IDM_NUMBERCENTER, "&Center NUMBERCENTER"),
                              });
    // The number submenu and its first item both carry the name ADDNUMBERFIELD and differ in their
    // ids, which is why the dump prints both. The submenu is at @3, after image 0, text field 1
    // and the rotatable submenu 2. Captions are compared literally, with both ampersands of
    // "Rotate &right &90 degrees".
    QTest::newRow("DAMENU") << "DAMenu" << Factory([] { return new DAMENU; })
                            << lines({
                                   line(DAMENU::IDM_SELECT, "_SELECT Select"),
                                   line(DAMENU::IDM_ADDIMAGE, "Add &image ADDIMAGE"),
                                   line(DAMENU::IDM_ADDRTEXTFIELD, "Add &text field ADDRTEXTFIELD"),
                                   sub(DAMENU::IDM_ADDROTATABLE_MENU,
                                       "Add text field (&rotatable) SELECT_ADD_TEXT_FIELD_ROTATABLE @2"),
                                   in(DAMENU::IDM_ADDDESC270, "Rotate &right 90 degrees ADDDESC270"),
                                   in(DAMENU::IDM_ADDDESC90, "Rotate &left 90 degrees ADDDESC90"),
                                   sub(DAMENU::IDM_ADDNUMBERFIELD_MENU, "Add &number field ADDNUMBERFIELD @3"),
                                   in(DAMENU::IDM_ADDNUMBERFIELD, "&no rotation ADDNUMBERFIELD"),
                                   in(DAMENU::IDM_ADDNUMBERFIELD270, "Rotate &right &90 degrees ADDNUMBERFIELD270"),
                                   in(DAMENU::IDM_ADDNUMBERFIELD90, "Rotate &left 90 degrees ADDNUMBERFIELD90"),
                                   line(DAMENU::IDM_REVERSESTUB, "&Reverse stub REVERSESTUB"),
                               });
    QTest::newRow("PDMENU") << "PDMenu" << Factory([] { return new PDMENU; })
                            << lines({
                                   line(PDMENU::IDM_SELECT, "_SELECT Select"),
                                   line(PDMENU::IDM_ADDIMAGE, "Add &image ADDIMAGE"),
                                   line(PDMENU::IDM_ADDRTEXTFIELD, "Add &text field ADDRTEXTFIELD"),
                                   sub(PDMENU::IDM_ADDROTATABLE_MENU,
                                       "Add text field (&rotatable) SELECT_ADD_TEXT_FIELD_ROTATABLE @2"),
                                   in(PDMENU::IDM_ADDDESC270, "Rotate &right 90 degrees ADDDESC270"),
                                   in(PDMENU::IDM_ADDDESC90, "Rotate &left 90 degrees ADDDESC90"),
                                   line(PDMENU::IDM_ADDRADDRESSFIELD, "Add &Address field ADDRADDRESSFIELD"),
                               });
    // The two templates without a class have no commands; loaded by name (any case).
    QTest::newRow("CMENU") << "cmenu" << Factory([] { return new ContextMenu(QStringLiteral("cmenu"), nullptr); })
                           << lines({
                                  QStringLiteral("0  &Calendars"),
                                  line(IDM_CMENU_SELECTSTARTINGMONTH, "&Select Starting Month "),
                                  line(IDM_CMENU_HIGHLIGHTDATES, "Select dates to &highlight "),
                              });
    // Without a class there are no command names, so the third place of each item line is empty
    // and the line ends in a space. The popup id is 0 and its name is empty too, hence the two
    // spaces in "0  Text". Trimming these strings would break the comparison.
    QTest::newRow("TMENU") << "TMENU" << Factory([] { return new ContextMenu(QStringLiteral("TMENU"), nullptr); })
                           << lines({
                                  QStringLiteral("0  Text"),
                                  line(IDM_TMENU_UNDO, "&Undo "),
                                  QStringLiteral("-"),
                                  line(IDM_TMENU_CUT, "C&ut "),
                                  line(IDM_TMENU_COPY, "C&opy "),
                                  line(IDM_TMENU_PASTE, "&Paste "),
                                  line(IDM_TMENU_DELETE, "&Delete "),
                                  QStringLiteral("-"),
                                  line(IDM_TMENU_FONT, "&Font "),
                                  line(IDM_TMENU_LEFTALIGN, "&Left align "),
                                  line(IDM_TMENU_RIGHTALIGN, "&Right align "),
                                  line(IDM_TMENU_CENTER, "&Center "),
                              });
}

void TestContextMenus::templates()
{
    QFETCH(QString, templateName);
    QFETCH(Factory, make);
    QFETCH(QString, expected);

    std::unique_ptr<platform::gui::MENU> menu(make());
    // The template is looked up separately from the menu, with the name as the row spells it:
    // "cmenu" in lower case has to be found as well.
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
        // Submenu rows are checked here along with plain items. The id goes into the message
        // because the loop would not otherwise tell which row failed.
        QVERIFY2(menu->isItemEnabled(row.id), qPrintable(QString::number(row.id)));
        QVERIFY2(!menu->isItemChecked(row.id), qPrintable(QString::number(row.id)));
    }
    // Loading the template once more must not add its items twice.
    if (auto *cm = dynamic_cast<ContextMenu *>(menu.get())) {
        // The second load has to leave ids, order and submenu positions as they were, for the
        // whole dump is compared again. A menu that is not a ContextMenu skips this part.
        cm->INIT(nullptr);
        QCOMPARE(dumpMenu(*menu, *t), expected);
    }
}

// calls is the full list expected in the end. An empty list means that the choice must run
// nothing, either because Owner has no such method or because the method takes an argument.
void TestContextMenus::choosingRunsOwnerCommand_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("DMENU item") << Factory([] { return new DMENU; }) << int(DMENU::IDM_ADDIMAGE)
                                << QStringList{"ADDIMAGE"};
    // The chosen action belongs to the nested popup, yet its command has to reach the same owner
    // as one from the top level.
    QTest::newRow("DMENU submenu item") << Factory([] { return new DMENU; }) << int(DMENU::IDM_ADDDESC270)
                                        << QStringList{"ADDDESC270"};
    QTest::newRow("IDMENU") << Factory([] { return new IDMENU; }) << int(IDMENU::IDM_SETUNDER)
                            << QStringList{"SETUNDER"};
    QTest::newRow("DEMENU") << Factory([] { return new DEMENU; }) << int(DEMENU::IDM_NUMBERCENTER)
                            << QStringList{"NUMBERCENTER"};
    QTest::newRow("PMENU") << Factory([] { return new PMENU; }) << int(PMENU::IDM_PRINTIT) << QStringList{"PRINTIT"};
    QTest::newRow("BBTMENU") << Factory([] { return new BBTMENU; }) << int(objects::kMenuUndo) << QStringList{"UNDO"};
    QTest::newRow("DAMENU described") << Factory([] { return new DAMENU; }) << int(DAMENU::IDM_REVERSESTUB)
                                      << QStringList{"REVERSESTUB"};
    // The owner lacks the method: nothing runs.
    QTest::newRow("BBTMENU no method") << Factory([] { return new BBTMENU; }) << int(objects::kMenuSetBackground)
                                       << QStringList{};
    QTest::newRow("NMENU no method") << Factory([] { return new NMENU; }) << int(NMENU::IDM_NUMCHANGE) << QStringList{};
    // Only methods without arguments are commands.
    QTest::newRow("PMENU argument") << Factory([] { return new PMENU; }) << int(PMENU::IDM_SAVE) << QStringList{};
    // The command may destroy the menu that raised it.
    QTest::newRow("menu destroyed") << Factory([] { return new TDMENU; }) << int(TDMENU::IDM_DELETEOBJECT)
                                    << QStringList{"DELETEOBJECT"};
}

void TestContextMenus::choosingRunsOwnerCommand()
{
    QFETCH(Factory, make);
    QFETCH(int, id);
    QFETCH(QStringList, calls);

    Owner owner;
    // The menu is made without a parent and held through the QPointer, so the test deletes it
    // itself at the end.
    owner.menu = make();
    QVERIFY(owner.menu->SHOWASPOPUP(&owner, QPoint(40, 40), 2));
    QVERIFY(owner.menu->popupMenu()->isVisible());
    // trigger() stands for the click but does not close the popup, so it is hidden by hand on the
    // next line. That line still uses the menu and relies on the command being deferred: run at
    // once, DELETEOBJECT would already have destroyed it.
    owner.menu->item(id)->trigger();
    owner.menu->popupMenu()->hide();
    // The command runs after the popup has gone, from the event loop.
    QTRY_COMPARE(owner.calls, calls);
    // Where the expected list is empty, the comparison above succeeds at once, before the event
    // loop has had time to run a command. The extra wait gives an unwanted or repeated call the
    // chance to show.
    QTest::qWait(20);
    QCOMPARE(owner.calls, calls);
    // Deleting a null pointer does nothing, which covers the row whose command has already
    // destroyed the menu.
    delete owner.menu.data();
}

void TestContextMenus::commandAfterOwnerClosedDoesNothing()
{
    DMENU menu;
    // The owner is held by pointer so that it can be destroyed between the choice and the running
    // of the command.
    auto owner = std::make_unique<Owner>();
    QVERIFY(menu.SHOWASPOPUP(owner.get(), QPoint(10, 10), 2));
    menu.item(DMENU::IDM_ADDIMAGE)->trigger();
    // The command is still pending when its window goes. The wait that follows runs the event
    // loop, and the deferred call must notice that the owner no longer exists instead of using it.
    owner.reset();
    QTest::qWait(20);

    // A menu that was never shown as a popup runs no command of its own: its window
    // handles the ids it reports, as the shell does with its menu bar.
    Owner other;
    DMENU bar(&other);
    // The spy shows that the choice is still reported by signal, exactly once, even though no
    // command runs.
    QSignalSpy chosen(&bar, &platform::gui::MENU::commandChosen);
    bar.item(DMENU::IDM_ADDIMAGE)->trigger();
    QCOMPARE(chosen.size(), 1);
    QTest::qWait(20);
    // Owner does have ADDIMAGE, so the empty list comes from the menu not having been shown as a
    // popup and not from a missing method.
    QVERIFY(other.calls.isEmpty());
}

// disabled and checked name the items in that state after the operation; any other plain item must
// be enabled or unchecked. visible gives the captions of the top level in order, without
// separators and without the items inside submenus.
void TestContextMenus::itemOperations_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<Operation>("operate");
    QTest::addColumn<QList<int>>("disabled");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QStringList>("visible");

    using Op = Operation;
    // The select menu's items that add an object; the image menu's stacking items; the
    // rich-text items that need a selection or something to undo.
    static const QList<int> adds{DMENU::IDM_ADDIMAGE, DMENU::IDM_ADDRTEXTFIELD, DMENU::IDM_ADDDESC270,
                                 DMENU::IDM_ADDDESC90, DMENU::IDM_ADDTIMAGE};
    // Like adds above, these lists are static: the lambdas use them without a capture and run in
    // itemOperations, after this function has returned. A plain local list would have to be
    // captured by value.
    static const QList<int> stacking{IDMENU::IDM_MOVETOBACK, IDMENU::IDM_MOVETOFRONT, IDMENU::IDM_SETOVER,
                                     IDMENU::IDM_SETUNDER};
    static const QList<int> selectionItems{objects::kMenuUndo, objects::kMenuCut, objects::kMenuCopy,
                                           objects::kMenuDelete};
    // Disabling hides nothing, so the rows that only disable or enable share these captions. The
    // submenu counts as one entry, although two of the ids in adds lie inside it.
    const QStringList dmenuVisible{"Add &image", "Add &text field", "Add text field (&rotatable)",
                                   "Add &frame image"};
    QTest::newRow("DMENU out of objects")
        << Factory([] { return new DMENU; }) << Op([](platform::gui::MENU &m) {
               // The ids are given without regard to level: IDM_ADDDESC270 and IDM_ADDDESC90 must
               // be found inside the submenu, the other three at the top.
               for (int id : adds)
                   m.DISABLEITEM(id);
           })
        << adds << QList<int>{} << dmenuVisible;
    QTest::newRow("DMENU enabled again") << Factory([] { return new DMENU; }) << Op([](platform::gui::MENU &m) {
        for (int id : adds)
            m.DISABLEITEM(id);
        // Enabling after disabling must bring the menu back to its first state, so both lists of
        // this row are empty.
        for (int id : adds)
            m.ENABLEITEM(id);
    }) << QList<int>{} << QList<int>{} << dmenuVisible;
    QTest::newRow("IDMENU background image") << Factory([] { return new IDMENU; })
                                             << Op([](platform::gui::MENU &m) {
                                                    // One check mark is set and the four stacking items
                                                    // go. The template has nine items, so five captions
                                                    // are left, and the mark on IDM_IMAGESTRETCH must
                                                    // outlast the deletions around it.
                                                    m.CHECKITEM(IDMENU::IDM_IMAGESTRETCH);
                                                    for (int id : stacking)
                                                        m.DELETEITEM(id);
                                                })
                                             << QList<int>{} << QList<int>{IDMENU::IDM_IMAGESTRETCH}
                                             << QStringList{"&Insert/replace image", "&Stretch to fit",
                                                            "&Rotate image", "&Delete image\tDel", "Scan &new image"};
    QTest::newRow("IDMENU beneath") << Factory([] { return new IDMENU; }) << Op([](platform::gui::MENU &m) {
        // The mark set here is taken off by the next call, so only IDM_SETUNDER ends up checked.
        // IDM_SETOVER was never checked, and unchecking it must change nothing.
        m.CHECKITEM(IDMENU::IDM_IMAGESTRETCH);
        m.UNCHECKITEM(IDMENU::IDM_IMAGESTRETCH);
        m.CHECKITEM(IDMENU::IDM_SETUNDER);
        m.UNCHECKITEM(IDMENU::IDM_SETOVER);
    }) << QList<int>{} << QList<int>{IDMENU::IDM_SETUNDER}
                                    << QStringList{"&Insert/replace image", "&Stretch to fit", "&Rotate image",
                                                   "&Delete image\tDel", "Scan &new image", "Move to &back",
                                                   "Move to &front", "Image &on top of background",
                                                   "Image &beneath background"};
    QTest::newRow("BBTMENU no selection") << Factory([] { return new BBTMENU; })
                                          << Op([](platform::gui::MENU &m) {
                                                 // The merge field is the last item, so the captions
                                                 // end at Select All. The same deletion is repeated
                                                 // further down, when the item no longer exists.
                                                 m.DELETEITEM(objects::kMenuMergeField);
                                                 for (int id : selectionItems)
                                                     m.DISABLEITEM(id);
                                                 // Ids the menu lacks change nothing.
                                                 m.DELETEITEM(objects::kMenuMergeField);
                                                 m.CHECKITEM(1);
                                                 // 0 is the id that separator rows carry in the
                                                 // template, so this also checks that a separator is
                                                 // not reached through its id.
                                                 m.DISABLEITEM(0);
                                             })
                                          << selectionItems << QList<int>{}
                                          << QStringList{"&Undo", "&Font", "&Left align", "&Center",
                                                         "&Right align", "&Justify text", "&Set background",
                                                         "Clear &background", "C&ut", "&Copy", "&Paste",
                                                         "&Delete", "&Select All"};
    QTest::newRow("DMENU submenu deleted") << Factory([] { return new DMENU; })
                                           << Op([](platform::gui::MENU &m) {
                                                  // The id is that of the submenu and not of an item,
                                                  // and its entry disappears as a whole: three of the
                                                  // four top-level captions remain.
                                                  m.DELETEITEM(DMENU::IDM_ADDROTATABLE_MENU);
                                              })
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
    // The ids come from the menu after the operation and not from the template, whose rows would
    // still name the deleted items.
    for (int id : menu->registeredIds()) {
        // Submenu entries are passed over, so the disabled and checked lists make no statement
        // about them; the items inside are registered ids of their own and are tested.
        if (menu->submenu(id))
            continue;
        QCOMPARE(menu->isItemEnabled(id), !disabled.contains(id));
        QCOMPARE(menu->isItemChecked(id), checked.contains(id));
    }
    // Built from the popup's actions and not from the ids, which checks the order on screen and
    // that deleted items are really gone.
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
    // Separators become "-" on both sides, so their places are compared as well as the captions.
    for (const QAction *a : field.CONTEXTMENU()->actions())
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QStringList expected;
    for (const MenuRow &row : t->rows) {
        if (row.kind == MenuRow::Kind::Separator) {
            expected << QStringLiteral("-");
            continue;
        }
        // The control's own table of commands must give the same name for each id as the template
        // does. The merge-field row is checked here too, before it is left out of the expected
        // captions, so a renamed command has to be changed in both places.
        QCOMPARE(objects::BBTMENU::command(row.id), row.name);
        if (row.id != objects::kMenuMergeField)
            expected << row.caption;
    }
    QCOMPARE(shown, expected);
    // The template's 17 rows less the merge field make 16: 13 items and 3 separators. The fixed
    // number catches a row lost from both menus alike, which the comparison above would let pass.
    QCOMPARE(expected.size(), 16);
}

QTEST_MAIN(TestContextMenus)
#include "test_contextmenus.moc"
