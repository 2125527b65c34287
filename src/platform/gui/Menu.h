#pragma once
// The framework's menu: a tree of submenus and items, each with a 16-bit id, whose ids are
// registered with a hyperlabel naming the command they dispatch. A chosen item, or an
// accelerator key, is reported by id (commandChosen). A menu bar's window turns the id into
// its command name and runs it; a menu shown as a popup runs the command in the window
// that owns the popup itself.
#include "platform/db/HyperLabel.h"
#include "platform/runtime/Hook.h"

#include <QKeySequence>
#include <QList>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QToolBar;

namespace platform::gui {

// Keys that give a menu id, as an accelerator resource lists them.
class ACCELERATOR
{
public:
    struct Key
    {
        QKeySequence key;
        int id = 0;
    };
    ACCELERATOR() = default;
    explicit ACCELERATOR(std::vector<Key> keys) : keys_(std::move(keys)) {}
    virtual ~ACCELERATOR() = default;
    void addKey(const QKeySequence &key, int id) { keys_.push_back({key, id}); }
    const std::vector<Key> &keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

// One entry of a menu's layout. A submenu's entries follow it up to its End entry. A
// menu built from such a list (MENU::build) adds each item and registers it with its
// command in the same step, so the layout and the registrations cannot drift apart.
struct MenuEntry
{
    enum class Kind { Submenu, Item, Separator, End };
    Kind kind = Kind::Item;
    int id = 0;
    const char *name = "";        // the command an item runs; a submenu's registered name
    const char *caption = "";     // with its mnemonic
    const char *description = ""; // the status bar's text while it is highlighted
    const char *helpContext = "";

    static constexpr MenuEntry submenu(int id, const char *name, const char *caption, const char *description = "",
                                       const char *helpContext = "")
    {
        return {Kind::Submenu, id, name, caption, description, helpContext};
    }
    static constexpr MenuEntry item(int id, const char *name, const char *caption, const char *description = "",
                                    const char *helpContext = "")
    {
        return {Kind::Item, id, name, caption, description, helpContext};
    }
    static constexpr MenuEntry separator() { return {Kind::Separator}; }
    static constexpr MenuEntry end() { return {Kind::End}; }
};

// The entry of a command name in a layout (names compare without case; the first
// when several items run it), or nullptr.
const MenuEntry *findMenuEntry(const std::vector<MenuEntry> &entries, const QString &name);

class MENU : public QMenuBar
{
    Q_OBJECT
public:
    // Where a submenu was registered: the menu that holds it (nullptr: the bar) and its
    // position there, counted from 0 with separators.
    struct SubmenuPlace
    {
        QMenu *parent = nullptr;
        int position = 0;
    };

    // The owner is kept but does not own the menu: the window the menu is given to does.
    explicit MENU(QWidget *owner = nullptr);
    ~MENU() override;

    QWidget *owner() const { return owner_; }

    // Registration of a command item, and of a submenu with its place.
    void REGISTERITEM(int id, const platform::db::HYPERLABEL &label);
    void REGISTERITEM(int id, const platform::db::HYPERLABEL &label, QMenu *parent, int position);
    // A new command item with that id and caption, placed just before the item beforeId.
    bool INSERTITEM(int id, const QString &caption, int beforeId);
    void ENABLEITEM(int id);
    void DISABLEITEM(int id);
    void DELETEITEM(int id);
    // A checked item shows a check mark; checking makes the item checkable first.
    void CHECKITEM(int id);
    void UNCHECKITEM(int id);

    // Shows the menu's first submenu as a popup at the point (global coordinates; none:
    // the mouse position). An item chosen there runs its command in the owner, once the
    // popup has closed; a command the owner lacks, or whose row it has switched off (the
    // item then shows disabled), does nothing. Either mouse button
    // chooses an item, whatever the button value. False when the menu has no submenu.
    bool SHOWASPOPUP(QObject *owner, std::optional<QPoint> point = std::nullopt, int button = 2);
    // The submenu that SHOWASPOPUP shows, or nullptr.
    QMenu *popupMenu() const;

    bool isItemEnabled(int id) const;
    bool isItemChecked(int id) const;
    // The hyperlabel registered for the id; empty when none is.
    platform::db::HYPERLABEL hyperLabel(int id) const;
    bool isRegistered(int id) const { return labels_.count(id) != 0; }
    QList<int> registeredIds() const;
    // The action of an item, or the menu action of a submenu.
    QAction *item(int id) const;
    // The submenu at a position of a menu (nullptr: of the bar), or nullptr.
    QMenu *submenuAt(QMenu *parent, int position) const;
    QMenu *submenu(int id) const;
    std::optional<SubmenuPlace> submenuPlace(int id) const;

    ACCELERATOR *accelerator() const { return accelerator_.get(); }
    // Actions carrying the accelerator keys; the window that shows the menu adds them to
    // itself so the keys work wherever the focus is. They go with the menu.
    QList<QAction *> acceleratorActions() const { return acceleratorActions_; }

    // The menu's own toolbar, when it brings one; it is not shown by the menu.
    QToolBar *toolBar() const { return toolBar_.get(); }

signals:
    void commandChosen(int id);
    // The pointer or the keyboard rests on an item or submenu; 0 when a menu of the bar
    // closes and nothing is highlighted any more.
    void itemHighlighted(int id);

protected:
    // Building the menu from its resource: parent nullptr means the bar itself.
    QMenu *addSubmenu(QMenu *parent, int id, const QString &caption);
    QAction *addItem(QMenu *parent, int id, const QString &caption);
    void addSeparator(QMenu *parent);
    // Adds the entries to the bar and registers each item and submenu with its name,
    // caption, description and help context (a submenu also with its place).
    void build(const std::vector<MenuEntry> &entries);
    void setAccelerator(std::unique_ptr<ACCELERATOR> accelerator);
    void setToolBar(std::unique_ptr<QToolBar> toolBar);

    // The framework's construction hooks; nothing to do in ours.
    virtual void PREINIT() {}
    virtual void POSTINIT() {}

private:
    struct Entry
    {
        QPointer<QAction> action;
        QPointer<QWidget> container; // the QMenu or the bar that shows the action
        QPointer<QMenu> submenu;
    };
    QAction *newItemAction(int id, const QString &caption);
    void applyLabel(int id);

    void runPopupCommand(int id);

    QPointer<QWidget> owner_;
    QPointer<QObject> popupOwner_;
    std::map<int, Entry> entries_;
    std::map<int, platform::db::HYPERLABEL> labels_;
    std::map<int, SubmenuPlace> submenuPlaces_;
    std::unique_ptr<ACCELERATOR> accelerator_;
    QList<QAction *> acceleratorActions_;
    std::unique_ptr<QToolBar> toolBar_;
};

// Where SHOWASPOPUP shows a popup instead of the screen, when set: a test looks at the
// menu there and chooses from it without a popup's modal grab. It gets the menu, the
// window that runs its commands and the point, and says whether the menu was shown; the
// menu then runs a chosen item's command in that window as a shown popup does.
using PopupHandler = std::function<bool(MENU &menu, QObject *owner, std::optional<QPoint> point)>;
platform::Hook<PopupHandler> &popupHook();

} // namespace platform::gui
