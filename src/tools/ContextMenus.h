#pragma once
// The popup menus of the card editor and of the rich-text boxes. Every menu is built from
// its template: one top-level popup whose items are what the user sees, each item bound to
// a hyperlabel naming the command that choosing it runs in the owner window. The menus set
// no item state; the code that opens a menu enables, checks or deletes items by id. Each
// menu class names its ids: IDM_ and the command an item runs, or the name of the popup
// or submenu (a submenu's name ends in _MENU).
#include "platform/gui/Menu.h"

#include <QString>

#include <vector>

namespace tools {

// One row of a menu template, in template order.
struct MenuRow
{
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    int id = 0; // separators have id 0
    QString caption;
    // The hyperlabel's name: the command of an item, the name of a submenu.
    QString name;
    QString description;
    // The submenu that holds the row; 0 for the top-level popup.
    int parentId = 0;
};

struct MenuTemplate
{
    QString name; // the resource name; matched without regard to case
    int popupId = 0;
    QString popupName;
    QString popupCaption;
    std::vector<MenuRow> rows;
    // Whether INIT runs the framework's PREINIT and POSTINIT hooks.
    bool initHooks = true;
};

// Every menu template the program ships, those without a menu class included.
const std::vector<MenuTemplate> &menuTemplates();
// The template of that name, or nullptr.
const MenuTemplate *findMenuTemplate(const QString &name);

// A menu built from the template of its name.
class ContextMenu : public platform::gui::MENU
{
    Q_OBJECT
public:
    // Builds the menu at once; an unknown template gives an empty menu.
    ContextMenu(const QString &templateName, QWidget *owner);

    // Loads the template and registers the popup and every item; a second call changes
    // nothing. The owner is not used: SHOWASPOPUP names the window that runs the commands.
    ContextMenu &INIT(QWidget *owner);

    const QString &templateName() const { return templateName_; }

private:
    QString templateName_;
    bool loaded_ = false;
};

// The empty card in select mode: the add commands.
class DMENU : public ContextMenu
{
    Q_OBJECT
public:
    // The popup, then the items in template order.
    enum Id : int {
        IDM_SELECT = 24425,
        IDM_ADDIMAGE = 24426,
        IDM_ADDRTEXTFIELD = 24427,
        IDM_ADDROTATABLE_MENU = 24428, // the submenu of the next two
        IDM_ADDDESC270 = 24429,
        IDM_ADDDESC90 = 24430,
        IDM_ADDTIMAGE = 24431,
    };
    explicit DMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("DMenu"), owner) {}
};

// An image or frame-image object.
class IDMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_IMAGEDELETE = 28786,
        IDM_SELECTIMAGE = 28787,
        IDM_IMAGESTRETCH = 28788,
        IDM_IMAGEROTATE = 28789,
        IDM_DELETEOBJECT = 28790,
        IDM_SCANNEW = 28791,
        IDM_MOVETOBACK = 28792,
        IDM_MOVETOFRONT = 28793,
        IDM_SETOVER = 28794,
        IDM_SETUNDER = 28795,
    };
    explicit IDMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("IDMenu"), owner) {}
};

// A rich-text object.
class TDMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_TEXTDELETE = 28135,
        IDM_DELETEOBJECT = 28136,
        IDM_MOVETOBACK = 28137,
        IDM_MOVETOFRONT = 28138,
    };
    explicit TDMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("TDMenu"), owner) {}
};

// A rotatable text object in select mode.
class ODMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_OBJECTDELETE = 6289,
        IDM_DELETEOBJECT = 6290,
        IDM_MOVETOBACK = 6291,
        IDM_MOVETOFRONT = 6292,
    };
    explicit ODMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("ODMenu"), owner) {}
};

// A rotatable text object in text mode.
class DEMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_DESCRIPTION = 30724,
        IDM_DESCEDIT = 30725,
        IDM_NUMFONT = 30726,
        IDM_NUMBERLEFT = 30727,
        IDM_NUMBERRIGHT = 30728,
        IDM_NUMBERCENTER = 30729,
    };
    explicit DEMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("DEMenu"), owner) {}
};

// Preview mode.
class PMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_PREVIEW_FUNCTIONS = 30704,
        IDM_PRINTIT = 30705,
        IDM_SAVE = 30706,
    };
    explicit PMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("PMenu"), owner) {}
};

// The inside of a rich-text box.
class BBTMENU : public ContextMenu
{
    Q_OBJECT
public:
    // The popup; its items are the rich-text control's own (objects::BbtMenuItem).
    enum Id : int {
        IDM_TEXT = 30792,
    };
    explicit BBTMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("BBTMenu"), owner) {}
};

// The editor keeps one for its whole life; it is never shown.
class IMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_IMAGE = 22321,
        IDM_SELECTIMAGE = 22322,
    };
    explicit IMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("IMenu"), owner) {}
};

// Menus that no window opens; several of their commands have no method.
class NMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_NUMBER = 30678,
        IDM_NUMFONT = 30679,
        IDM_NUMCHANGE = 30680,
        IDM_NUMBERLEFT = 30681,
        IDM_NUMBERRIGHT = 30682,
        IDM_NUMBERCENTER = 30683,
    };
    explicit NMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("NMenu"), owner) {}
};

class DAMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_SELECT = 30758,
        IDM_ADDIMAGE = 30759,
        IDM_ADDRTEXTFIELD = 30760,
        IDM_ADDROTATABLE_MENU = 30761, // the submenu of the next two
        IDM_ADDDESC270 = 30762,
        IDM_ADDDESC90 = 30763,
        IDM_ADDNUMBERFIELD_MENU = 30764, // the submenu of the next three
        IDM_ADDNUMBERFIELD = 30765,
        IDM_ADDNUMBERFIELD270 = 30766,
        IDM_ADDNUMBERFIELD90 = 30767,
        IDM_REVERSESTUB = 30768,
    };
    explicit DAMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("DAMenu"), owner) {}
};

class PDMENU : public ContextMenu
{
    Q_OBJECT
public:
    enum Id : int {
        IDM_SELECT = 28274,
        IDM_ADDIMAGE = 28275,
        IDM_ADDRTEXTFIELD = 28276,
        IDM_ADDROTATABLE_MENU = 28277, // the submenu of the next two
        IDM_ADDDESC270 = 28278,
        IDM_ADDDESC90 = 28279,
        IDM_ADDRADDRESSFIELD = 28280,
    };
    explicit PDMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("PDMenu"), owner) {}
};

// The items of the two templates without a menu class (CMenu, TMenu); they run no command.
enum UnboundMenuId : int {
    IDM_CMENU_SELECTSTARTINGMONTH = 28083,
    IDM_CMENU_HIGHLIGHTDATES = 28084,
    IDM_TMENU_UNDO = 26645,
    IDM_TMENU_CUT = 26647,
    IDM_TMENU_COPY = 26648,
    IDM_TMENU_PASTE = 26649,
    IDM_TMENU_DELETE = 26650,
    IDM_TMENU_FONT = 26652,
    IDM_TMENU_LEFTALIGN = 26653,
    IDM_TMENU_RIGHTALIGN = 26654,
    IDM_TMENU_CENTER = 26655,
};

} // namespace tools
