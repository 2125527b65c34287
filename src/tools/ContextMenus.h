#pragma once
// The popup menus of the card editor and of the rich-text boxes. Every menu is built from
// its template: one top-level popup whose items are what the user sees, each item bound to
// a hyperlabel naming the command that choosing it runs in the owner window. The menus set
// no item state; the code that opens a menu enables, checks or deletes items by id.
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
    explicit DMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("DMenu"), owner) {}
};

// An image or frame-image object.
class IDMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit IDMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("IDMenu"), owner) {}
};

// A rich-text object.
class TDMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit TDMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("TDMenu"), owner) {}
};

// A rotatable text object in select mode.
class ODMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit ODMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("ODMenu"), owner) {}
};

// A rotatable text object in text mode.
class DEMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit DEMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("DEMenu"), owner) {}
};

// Preview mode.
class PMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit PMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("PMenu"), owner) {}
};

// The inside of a rich-text box.
class BBTMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit BBTMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("BBTMenu"), owner) {}
};

// The editor keeps one for its whole life; it is never shown.
class IMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit IMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("IMenu"), owner) {}
};

// Menus that no window opens; several of their commands have no method.
class NMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit NMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("NMenu"), owner) {}
};

class DAMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit DAMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("DAMenu"), owner) {}
};

class PDMENU : public ContextMenu
{
    Q_OBJECT
public:
    explicit PDMENU(QWidget *owner = nullptr) : ContextMenu(QStringLiteral("PDMenu"), owner) {}
};

} // namespace tools
