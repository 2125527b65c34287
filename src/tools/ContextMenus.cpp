/*
 * Builds popup menus from static templates held as plain data. The templates are made once, on the
 * first request, and shared by every menu after that. Constructing a ContextMenu runs INIT, which
 * looks its template up by name, creates the top popup, then walks the rows in order, adding each
 * one to its parent and registering the named ones under a hyperlabel. Rows refer to their submenu
 * by id, so a submenu row has to come before the rows it holds.
 */
#include "tools/ContextMenus.h"

#include "objects/MultiRich.h"

#include <QMenu>

#include <map>

using platform::db::HYPERLABEL;

namespace tools {

namespace {

// Makes a row for a choosable item. A parentId of 0 places it in the top popup, otherwise it is
// the id of a submenu row earlier in the same template. With an empty command the row's name is
// empty, and INIT then shows the item without registering it.
MenuRow item(int id, const char *caption, const char *command, int parentId = 0, const char *description = "")
{
    // The values follow the field order of MenuRow, where description comes before parentId, the
    // reverse of this function's parameters.
    return MenuRow{MenuRow::Kind::Item, id, QString::fromUtf8(caption), QString::fromUtf8(command),
                   QString::fromUtf8(description), parentId};
}

// Makes a row that opens a submenu. Its parentId is fixed at 0, so submenus made here hang
// directly off the top popup; their items point back to them by passing this id as parentId.
MenuRow submenu(int id, const char *caption, const char *name)
{
    return MenuRow{MenuRow::Kind::Submenu, id, QString::fromUtf8(caption), QString::fromUtf8(name), {}, 0};
}

// Separators carry id 0 and parentId 0, so they can stand only in the top popup.
MenuRow separator() { return MenuRow{MenuRow::Kind::Separator, 0, {}, {}, {}, 0}; }

// The templates as the program ships them. The captions are the program's own texts,
// mnemonics and all, with the key that does the same after a tab (the editor's Delete,
// the shell's Ctrl+P and Ctrl+S); the commands are the names of the owner's methods.
std::vector<MenuTemplate> makeTemplates()
{
    // Lookup takes the first template whose name matches, so names must differ by more than case.
    // The order of rows inside a template is the order on screen.
    std::vector<MenuTemplate> t;
    // The closing false sets initHooks, so INIT skips PREINIT and POSTINIT for this template
    // alone; the others keep the default of true.
    t.push_back({QStringLiteral("IMenu"),
                 IMENU::IDM_IMAGE,
                 QStringLiteral("_IMAGE"),
                 QStringLiteral("&Image"),
                 {item(IMENU::IDM_SELECTIMAGE, "&Add/Replace image", "SELECTIMAGE")},
                 false});
    // The two rotate rows name the submenu row above them as parent, so they open from it instead
    // of appearing in the top popup.
    t.push_back({QStringLiteral("DMenu"),
                 DMENU::IDM_SELECT,
                 QStringLiteral("_SELECT"),
                 QStringLiteral("Select"),
                 {item(DMENU::IDM_ADDIMAGE, "Add &image", "ADDIMAGE"),
                  item(DMENU::IDM_ADDRTEXTFIELD, "Add &text field", "ADDRTEXTFIELD"),
                  submenu(DMENU::IDM_ADDROTATABLE_MENU, "Add text field (&rotatable)", "SELECT_ADD_TEXT_FIELD_ROTATABLE"),
                  item(DMENU::IDM_ADDDESC270, "Rotate &right 90 degrees", "ADDDESC270", DMENU::IDM_ADDROTATABLE_MENU),
                  item(DMENU::IDM_ADDDESC90, "Rotate &left 90 degrees", "ADDDESC90", DMENU::IDM_ADDROTATABLE_MENU),
                  item(DMENU::IDM_ADDTIMAGE, "Add &frame image", "ADDTIMAGE")}});
    // Command names such as DELETEOBJECT recur in several templates, but the ids differ per menu,
    // so code that changes an item must use the ids of the menu it has open.
    t.push_back({QStringLiteral("TDMenu"),
                 TDMENU::IDM_TEXTDELETE,
                 QStringLiteral("_TEXTDELETE"),
                 QStringLiteral("TextDelete"),
                 {item(TDMENU::IDM_DELETEOBJECT, "&Delete text field\tDel", "DELETEOBJECT"),
                  item(TDMENU::IDM_MOVETOBACK, "Move to &back", "MOVETOBACK"),
                  item(TDMENU::IDM_MOVETOFRONT, "Move to &front", "MOVETOFRONT")}});
    t.push_back({QStringLiteral("ODMenu"),
                 ODMENU::IDM_OBJECTDELETE,
                 QStringLiteral("_OBJECTDELETE"),
                 QStringLiteral("ObjectDelete"),
                 {item(ODMENU::IDM_DELETEOBJECT, "&Delete this field\tDel", "DELETEOBJECT"),
                  item(ODMENU::IDM_MOVETOBACK, "Move to &back", "MOVETOBACK"),
                  item(ODMENU::IDM_MOVETOFRONT, "Move to &front", "MOVETOFRONT")}});
    t.push_back({QStringLiteral("IDMenu"),
                 IDMENU::IDM_IMAGEDELETE,
                 QStringLiteral("_IMAGEDELETE"),
                 QStringLiteral("ImageDelete"),
                 {item(IDMENU::IDM_SELECTIMAGE, "&Insert/replace image", "SELECTIMAGE"),
                  item(IDMENU::IDM_IMAGESTRETCH, "&Stretch to fit", "IMAGESTRETCH"),
                  item(IDMENU::IDM_IMAGEROTATE, "&Rotate image", "IMAGEROTATE"),
                  item(IDMENU::IDM_DELETEOBJECT, "&Delete image\tDel", "DELETEOBJECT"),
                  item(IDMENU::IDM_SCANNEW, "Scan &new image", "SCANNEW"),
                  item(IDMENU::IDM_MOVETOBACK, "Move to &back", "MOVETOBACK"),
                  item(IDMENU::IDM_MOVETOFRONT, "Move to &front", "MOVETOFRONT"),
                  item(IDMENU::IDM_SETOVER, "Image &on top of background", "SETOVER"),
                  item(IDMENU::IDM_SETUNDER, "Image &beneath background", "SETUNDER")}});
    t.push_back({QStringLiteral("DEMenu"),
                 DEMENU::IDM_DESCRIPTION,
                 QStringLiteral("_DESCRIPTION"),
                 QStringLiteral("&Description"),
                 {item(DEMENU::IDM_DESCEDIT, "&Edit field", "DESCEDIT"), item(DEMENU::IDM_NUMFONT, "Change &font", "NUMFONT"),
                  item(DEMENU::IDM_NUMBERLEFT, "&Left align", "NUMBERLEFT"),
                  item(DEMENU::IDM_NUMBERRIGHT, "&Right align", "NUMBERRIGHT"),
                  item(DEMENU::IDM_NUMBERCENTER, "&Center", "NUMBERCENTER")}});
    t.push_back({QStringLiteral("PMenu"),
                 PMENU::IDM_PREVIEW_FUNCTIONS,
                 QStringLiteral("_PREVIEW_FUNCTIONS"),
                 QStringLiteral("Preview functions"),
                 {item(PMENU::IDM_PRINTIT, "&Print this item\tCtrl+P", "PRINTIT"),
                  item(PMENU::IDM_SAVE, "&Save this item\tCtrl+S", "SAVE")}});
    // The rich-text menu's rows are the ones the rich-text control shows itself.
    MenuTemplate text{QStringLiteral("BBTMenu"), BBTMENU::IDM_TEXT, QStringLiteral("_TEXT"), QStringLiteral("Text"), {}};
    // A control row with id 0 marks a separator, and its caption and command are dropped. The
    // remaining rows become top-level items without a description.
    for (const objects::BbtMenuRow &row : objects::bbtMenuRows())
        text.rows.push_back(row.id ? item(row.id, row.caption, row.command) : separator());
    t.push_back(std::move(text));
    t.push_back({QStringLiteral("NMenu"),
                 NMENU::IDM_NUMBER,
                 QStringLiteral("_NUMBER"),
                 QStringLiteral("Number"),
                 {item(NMENU::IDM_NUMFONT, "Change &font", "NUMFONT"),
                  item(NMENU::IDM_NUMCHANGE, "&Arabic/Roman number", "NUMCHANGE"),
                  item(NMENU::IDM_NUMBERLEFT, "&Left align", "NUMBERLEFT"),
                  item(NMENU::IDM_NUMBERRIGHT, "&Right align", "NUMBERRIGHT"),
                  item(NMENU::IDM_NUMBERCENTER, "&Center", "NUMBERCENTER")}});
    // The number-field submenu and its first item share the name ADDNUMBERFIELD, so the id tells
    // them apart. The last item spells out parentId 0 only to reach the description parameter
    // behind it.
    t.push_back(
        {QStringLiteral("DAMenu"),
         DAMENU::IDM_SELECT,
         QStringLiteral("_SELECT"),
         QStringLiteral("Select"),
         {item(DAMENU::IDM_ADDIMAGE, "Add &image", "ADDIMAGE"),
          item(DAMENU::IDM_ADDRTEXTFIELD, "Add &text field", "ADDRTEXTFIELD"),
          submenu(DAMENU::IDM_ADDROTATABLE_MENU, "Add text field (&rotatable)", "SELECT_ADD_TEXT_FIELD_ROTATABLE"),
          item(DAMENU::IDM_ADDDESC270, "Rotate &right 90 degrees", "ADDDESC270", DAMENU::IDM_ADDROTATABLE_MENU),
          item(DAMENU::IDM_ADDDESC90, "Rotate &left 90 degrees", "ADDDESC90", DAMENU::IDM_ADDROTATABLE_MENU),
          submenu(DAMENU::IDM_ADDNUMBERFIELD_MENU, "Add &number field", "ADDNUMBERFIELD"),
          item(DAMENU::IDM_ADDNUMBERFIELD, "&no rotation", "ADDNUMBERFIELD", DAMENU::IDM_ADDNUMBERFIELD_MENU),
          item(DAMENU::IDM_ADDNUMBERFIELD270, "Rotate &right &90 degrees", "ADDNUMBERFIELD270", DAMENU::IDM_ADDNUMBERFIELD_MENU),
          item(DAMENU::IDM_ADDNUMBERFIELD90, "Rotate &left 90 degrees", "ADDNUMBERFIELD90", DAMENU::IDM_ADDNUMBERFIELD_MENU),
          item(DAMENU::IDM_REVERSESTUB, "&Reverse stub", "REVERSESTUB", 0, "Move stub to opposite side")}});
    t.push_back({QStringLiteral("PDMenu"),
                 PDMENU::IDM_SELECT,
                 QStringLiteral("_SELECT"),
                 QStringLiteral("Select"),
                 {item(PDMENU::IDM_ADDIMAGE, "Add &image", "ADDIMAGE"),
                  item(PDMENU::IDM_ADDRTEXTFIELD, "Add &text field", "ADDRTEXTFIELD"),
                  submenu(PDMENU::IDM_ADDROTATABLE_MENU, "Add text field (&rotatable)", "SELECT_ADD_TEXT_FIELD_ROTATABLE"),
                  item(PDMENU::IDM_ADDDESC270, "Rotate &right 90 degrees", "ADDDESC270", PDMENU::IDM_ADDROTATABLE_MENU),
                  item(PDMENU::IDM_ADDDESC90, "Rotate &left 90 degrees", "ADDDESC90", PDMENU::IDM_ADDROTATABLE_MENU),
                  item(PDMENU::IDM_ADDRADDRESSFIELD, "Add &Address field", "ADDRADDRESSFIELD")}});
    // Two templates ship without a menu class and without commands; nothing loads them.
    t.push_back({QStringLiteral("CMenu"),
                 0,
                 QString(),
                 QStringLiteral("&Calendars"),
                 {item(IDM_CMENU_SELECTSTARTINGMONTH, "&Select Starting Month", ""),
                  item(IDM_CMENU_HIGHLIGHTDATES, "Select dates to &highlight", "")}});
    t.push_back(
        {QStringLiteral("TMenu"),
         0,
         QString(),
         QStringLiteral("Text"),
         {item(IDM_TMENU_UNDO, "&Undo", ""), separator(), item(IDM_TMENU_CUT, "C&ut", ""),
          item(IDM_TMENU_COPY, "C&opy", ""), item(IDM_TMENU_PASTE, "&Paste", ""), item(IDM_TMENU_DELETE, "&Delete", ""),
          separator(), item(IDM_TMENU_FONT, "&Font", ""), item(IDM_TMENU_LEFTALIGN, "&Left align", ""),
          item(IDM_TMENU_RIGHTALIGN, "&Right align", ""), item(IDM_TMENU_CENTER, "&Center", "")}});
    return t;
}

} // namespace

// The reference and pointers into the list stay valid until the program's static objects are
// destroyed, as the vector is const and never grows.
const std::vector<MenuTemplate> &menuTemplates()
{
    // Built on the first call; the language guarantees a single initialisation even if threads
    // arrive together.
    static const std::vector<MenuTemplate> templates = makeTemplates();
    return templates;
}

// Compares whole names, so "dmenu" finds DMenu but "Menu" finds nothing. The result points into
// the shared list and must not be deleted.
const MenuTemplate *findMenuTemplate(const QString &name)
{
    for (const MenuTemplate &t : menuTemplates())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// templateName_ has to be set before the body runs, because INIT reads it. Derived menu classes
// are not yet constructed at that point, so an override in one of them would not be reached from
// here.
ContextMenu::ContextMenu(const QString &templateName, QWidget *owner) : MENU(owner), templateName_(templateName)
{
    INIT(owner);
}

ContextMenu &ContextMenu::INIT(QWidget * /*owner*/)
{
    const MenuTemplate *t = findMenuTemplate(templateName_);
    // An unknown name returns before loaded_ is set, leaving the menu empty and a later call free
    // to look again.
    if (loaded_ || !t)
        return *this;
    // Set before the hooks and rows, so an INIT call made from within them returns at the check
    // above instead of adding everything twice.
    loaded_ = true;
    if (t->initHooks)
        PREINIT();

    QMenu *top = addSubmenu(nullptr, t->popupId, t->popupCaption);
    // CMenu and TMenu have an empty popup name, so their top popup is created but not registered.
    if (!t->popupName.isEmpty())
        REGISTERITEM(t->popupId, HYPERLABEL(t->popupName, t->popupCaption), nullptr, 0);
    // Maps a submenu id to its menu. Key 0 stands for the top popup, which is why no submenu row
    // may use id 0.
    std::map<int, QMenu *> submenus{{0, top}};
    for (const MenuRow &row : t->rows) {
        // A parent id not yet in the map makes at() throw std::out_of_range, where operator[]
        // would silently supply a null menu.
        QMenu *parent = submenus.at(row.parentId);
        switch (row.kind) {
        case MenuRow::Kind::Separator:
            addSeparator(parent);
            break;
        case MenuRow::Kind::Submenu: {
            // Read before the submenu is added, so the count is the zero-based index it will take.
            // In DAMenu the rotatable submenu follows two items and gets 2; the number-field
            // submenu gets 3, since the two rotate items between them belong to the first submenu.
            const int position = static_cast<int>(parent->actions().size());
            // Recorded under its id so that later rows can find it as their parent.
            submenus[row.id] = addSubmenu(parent, row.id, row.caption);
            REGISTERITEM(row.id, HYPERLABEL(row.name, row.caption), parent, position);
            break;
        }
        case MenuRow::Kind::Item:
            addItem(parent, row.id, row.caption);
            if (!row.name.isEmpty())
                REGISTERITEM(row.id, HYPERLABEL(row.name, row.caption, row.description));
            break;
        }
    }

    // Runs after the last row, so the hook finds the menu complete.
    if (t->initHooks)
        POSTINIT();
    return *this;
}

} // namespace tools
