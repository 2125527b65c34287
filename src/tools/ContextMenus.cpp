#include "tools/ContextMenus.h"

#include "objects/MultiRich.h"

#include <QMenu>

#include <map>

using platform::db::HYPERLABEL;

namespace tools {

namespace {

MenuRow item(int id, const char *caption, const char *command, int parentId = 0, const char *description = "")
{
    return MenuRow{MenuRow::Kind::Item, id, QString::fromUtf8(caption), QString::fromUtf8(command),
                   QString::fromUtf8(description), parentId};
}

MenuRow submenu(int id, const char *caption, const char *name)
{
    return MenuRow{MenuRow::Kind::Submenu, id, QString::fromUtf8(caption), QString::fromUtf8(name), {}, 0};
}

MenuRow separator() { return MenuRow{MenuRow::Kind::Separator, 0, {}, {}, {}, 0}; }

// The templates as the program ships them. The captions are the program's own texts,
// mnemonics and all, with the key that does the same after a tab (the editor's Delete,
// the shell's Ctrl+P and Ctrl+S); the commands are the names of the owner's methods.
std::vector<MenuTemplate> makeTemplates()
{
    std::vector<MenuTemplate> t;
    t.push_back({QStringLiteral("IMenu"), 22321, QStringLiteral("_IMAGE"), QStringLiteral("&Image"),
                 {item(22322, "&Add/Replace image", "SELECTIMAGE")},
                 false});
    t.push_back({QStringLiteral("DMenu"), 24425, QStringLiteral("_SELECT"), QStringLiteral("Select"),
                 {item(24426, "Add &image", "ADDIMAGE"), item(24427, "Add &text field", "ADDRTEXTFIELD"),
                  submenu(24428, "Add text field (&rotatable)", "SELECT_ADD_TEXT_FIELD_ROTATABLE"),
                  item(24429, "Rotate &right 90 degrees", "ADDDESC270", 24428),
                  item(24430, "Rotate &left 90 degrees", "ADDDESC90", 24428),
                  item(24431, "Add &frame image", "ADDTIMAGE")}});
    t.push_back({QStringLiteral("TDMenu"), 28135, QStringLiteral("_TEXTDELETE"), QStringLiteral("TextDelete"),
                 {item(28136, "&Delete text field\tDel", "DELETEOBJECT"), item(28137, "Move to &back", "MOVETOBACK"),
                  item(28138, "Move to &front", "MOVETOFRONT")}});
    t.push_back({QStringLiteral("ODMenu"), 6289, QStringLiteral("_OBJECTDELETE"), QStringLiteral("ObjectDelete"),
                 {item(6290, "&Delete this field\tDel", "DELETEOBJECT"), item(6291, "Move to &back", "MOVETOBACK"),
                  item(6292, "Move to &front", "MOVETOFRONT")}});
    t.push_back({QStringLiteral("IDMenu"), 28786, QStringLiteral("_IMAGEDELETE"), QStringLiteral("ImageDelete"),
                 {item(28787, "&Insert/replace image", "SELECTIMAGE"), item(28788, "&Stretch to fit", "IMAGESTRETCH"),
                  item(28789, "&Rotate image", "IMAGEROTATE"), item(28790, "&Delete image\tDel", "DELETEOBJECT"),
                  item(28791, "Scan &new image", "SCANNEW"), item(28792, "Move to &back", "MOVETOBACK"),
                  item(28793, "Move to &front", "MOVETOFRONT"),
                  item(28794, "Image &on top of background", "SETOVER"),
                  item(28795, "Image &beneath background", "SETUNDER")}});
    t.push_back({QStringLiteral("DEMenu"), 30724, QStringLiteral("_DESCRIPTION"), QStringLiteral("&Description"),
                 {item(30725, "&Edit field", "DESCEDIT"), item(30726, "Change &font", "NUMFONT"),
                  item(30727, "&Left align", "NUMBERLEFT"), item(30728, "&Right align", "NUMBERRIGHT"),
                  item(30729, "&Center", "NUMBERCENTER")}});
    t.push_back({QStringLiteral("PMenu"), 30704, QStringLiteral("_PREVIEW_FUNCTIONS"),
                 QStringLiteral("Preview functions"),
                 {item(30705, "&Print this item\tCtrl+P", "PRINTIT"), item(30706, "&Save this item\tCtrl+S", "SAVE")}});
    // The rich-text menu's rows are the ones the rich-text control shows itself.
    MenuTemplate text{QStringLiteral("BBTMenu"), 30792, QStringLiteral("_TEXT"), QStringLiteral("Text"), {}};
    for (const objects::BbtMenuRow &row : objects::bbtMenuRows())
        text.rows.push_back(row.id ? item(row.id, row.caption, row.command) : separator());
    t.push_back(std::move(text));
    t.push_back({QStringLiteral("NMenu"), 30678, QStringLiteral("_NUMBER"), QStringLiteral("Number"),
                 {item(30679, "Change &font", "NUMFONT"), item(30680, "&Arabic/Roman number", "NUMCHANGE"),
                  item(30681, "&Left align", "NUMBERLEFT"), item(30682, "&Right align", "NUMBERRIGHT"),
                  item(30683, "&Center", "NUMBERCENTER")}});
    t.push_back({QStringLiteral("DAMenu"), 30758, QStringLiteral("_SELECT"), QStringLiteral("Select"),
                 {item(30759, "Add &image", "ADDIMAGE"), item(30760, "Add &text field", "ADDRTEXTFIELD"),
                  submenu(30761, "Add text field (&rotatable)", "SELECT_ADD_TEXT_FIELD_ROTATABLE"),
                  item(30762, "Rotate &right 90 degrees", "ADDDESC270", 30761),
                  item(30763, "Rotate &left 90 degrees", "ADDDESC90", 30761),
                  submenu(30764, "Add &number field", "ADDNUMBERFIELD"),
                  item(30765, "&no rotation", "ADDNUMBERFIELD", 30764),
                  item(30766, "Rotate &right &90 degrees", "ADDNUMBERFIELD270", 30764),
                  item(30767, "Rotate &left 90 degrees", "ADDNUMBERFIELD90", 30764),
                  item(30768, "&Reverse stub", "REVERSESTUB", 0, "Move stub to opposite side")}});
    t.push_back({QStringLiteral("PDMenu"), 28274, QStringLiteral("_SELECT"), QStringLiteral("Select"),
                 {item(28275, "Add &image", "ADDIMAGE"), item(28276, "Add &text field", "ADDRTEXTFIELD"),
                  submenu(28277, "Add text field (&rotatable)", "SELECT_ADD_TEXT_FIELD_ROTATABLE"),
                  item(28278, "Rotate &right 90 degrees", "ADDDESC270", 28277),
                  item(28279, "Rotate &left 90 degrees", "ADDDESC90", 28277),
                  item(28280, "Add &Address field", "ADDRADDRESSFIELD")}});
    // Two templates ship without a menu class and without commands; nothing loads them.
    t.push_back({QStringLiteral("CMenu"), 0, QString(), QStringLiteral("&Calendars"),
                 {item(28083, "&Select Starting Month", ""), item(28084, "Select dates to &highlight", "")}});
    t.push_back({QStringLiteral("TMenu"), 0, QString(), QStringLiteral("Text"),
                 {item(26645, "&Undo", ""), separator(), item(26647, "C&ut", ""), item(26648, "C&opy", ""),
                  item(26649, "&Paste", ""), item(26650, "&Delete", ""), separator(), item(26652, "&Font", ""),
                  item(26653, "&Left align", ""), item(26654, "&Right align", ""), item(26655, "&Center", "")}});
    return t;
}

} // namespace

const std::vector<MenuTemplate> &menuTemplates()
{
    static const std::vector<MenuTemplate> templates = makeTemplates();
    return templates;
}

const MenuTemplate *findMenuTemplate(const QString &name)
{
    for (const MenuTemplate &t : menuTemplates())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

ContextMenu::ContextMenu(const QString &templateName, QWidget *owner) : MENU(owner), templateName_(templateName)
{
    INIT(owner);
}

ContextMenu &ContextMenu::INIT(QWidget * /*owner*/)
{
    const MenuTemplate *t = findMenuTemplate(templateName_);
    if (loaded_ || !t)
        return *this;
    loaded_ = true;
    if (t->initHooks)
        PREINIT();

    QMenu *top = addSubmenu(nullptr, t->popupId, t->popupCaption);
    if (!t->popupName.isEmpty())
        REGISTERITEM(t->popupId, HYPERLABEL(t->popupName, t->popupCaption), nullptr, 0);
    std::map<int, QMenu *> submenus{{0, top}};
    for (const MenuRow &row : t->rows) {
        QMenu *parent = submenus.at(row.parentId);
        switch (row.kind) {
        case MenuRow::Kind::Separator:
            addSeparator(parent);
            break;
        case MenuRow::Kind::Submenu: {
            const int position = static_cast<int>(parent->actions().size());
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

    if (t->initHooks)
        POSTINIT();
    return *this;
}

} // namespace tools
