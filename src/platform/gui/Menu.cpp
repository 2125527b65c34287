/*
 * Keeps a tree of Qt menus addressable by number. Building or inserting puts each action into
 * entries_, while registering puts the command name into labels_; the two maps are filled by
 * separate calls, so an id can be in one and missing from the other. Choosing an item or pressing
 * an accelerator key emits commandChosen with the id. For a popup, SHOWASPOPUP first remembers the
 * owner, and runPopupCommand later turns the id into a name and queues the command there.
 */
#include "platform/gui/Menu.h"

#include "platform/gui/CommandTable.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolBar>

using platform::db::HYPERLABEL;

namespace platform::gui {

MENU::MENU(QWidget *owner) : QMenuBar(nullptr), owner_(owner)
{
    // Native menu bars (a global menu on some desktops) would take the bar out of the window.
    setNativeMenuBar(false);
    // The menu listens to its own signal. While it serves only as a bar, popupOwner_ stays null
    // and runPopupCommand returns at once, so the command is not run from here.
    connect(this, &MENU::commandChosen, this, &MENU::runPopupCommand);
}

MENU::~MENU() = default;

QAction *MENU::newItemAction(int id, const QString &caption)
{
    // The action is a child of the MENU itself, whichever submenu shows it, so the lambdas below
    // cannot outlive the object they capture.
    auto *action = new QAction(caption, this);
    connect(action, &QAction::triggered, this, [this, id] { emit commandChosen(id); });
    connect(action, &QAction::hovered, this, [this, id] { emit itemHighlighted(id); });
    return action;
}

QMenu *MENU::addSubmenu(QMenu *parent, int id, const QString &caption)
{
    // The Qt parent is the menu that holds this one, so deleting a submenu also deletes the
    // submenus nested in it.
    auto *menu = new QMenu(caption, parent ? static_cast<QWidget *>(parent) : this);
    if (parent)
        parent->addMenu(menu);
    else
        addMenu(menu);
    // The entry stores the submenu's own menu action, so ENABLEITEM, DISABLEITEM and INSERTITEM
    // accept a submenu's id as well. Using an id again replaces its earlier entry.
    entries_[id] = Entry{menu->menuAction(), parent ? static_cast<QWidget *>(parent) : this, menu};
    connect(menu->menuAction(), &QAction::hovered, this, [this, id] { emit itemHighlighted(id); });
    // A menu dropped from the bar closes (Escape, a click outside, an item chosen, another
    // menu of the bar): nothing is highlighted any more.
    if (!parent)
        connect(menu, &QMenu::aboutToHide, this, [this] { emit itemHighlighted(0); });
    return menu;
}

QAction *MENU::addItem(QMenu *parent, int id, const QString &caption)
{
    QAction *action = newItemAction(id, caption);
    if (parent)
        parent->addAction(action);
    else
        addAction(action);
    entries_[id] = Entry{action, parent ? static_cast<QWidget *>(parent) : this, nullptr};
    return action;
}

void MENU::addSeparator(QMenu *parent)
{
    if (parent)
        parent->addSeparator();
    else
        QMenuBar::addSeparator();
}

void MENU::build(const std::vector<MenuEntry> &entries)
{
    // The submenus entered and not yet ended, with the count of entries each holds so
    // far: a submenu is registered with its place in the one that holds it.
    struct Open
    {
        QMenu *menu;
        int count;
    };
    // The bottom element stands for the bar. For the entries Submenu, Item, Separator, Submenu,
    // the outer submenu gets place 0 in the bar and the inner one place 2 in the outer, because
    // the separator counts too.
    std::vector<Open> open{{nullptr, 0}};
    const auto label = [this](const MenuEntry &e) {
        // The caption is read back from the action, so the item or submenu has to be added before
        // its label is made.
        const QAction *action = item(e.id);
        return HYPERLABEL(QString::fromLatin1(e.name), action ? action->text() : QString(),
                          QString::fromLatin1(e.description), QString::fromLatin1(e.helpContext));
    };
    for (const MenuEntry &e : entries) {
        Open &current = open.back();
        switch (e.kind) {
        case MenuEntry::Kind::Submenu: {
            QMenu *menu = addSubmenu(current.menu, e.id, QString::fromLatin1(e.caption));
            REGISTERITEM(e.id, label(e), current.menu, current.count++);
            // push_back may move the vector's storage and leave current dangling, so the place is
            // counted before this and current is not used after it.
            open.push_back({menu, 0});
            break;
        }
        case MenuEntry::Kind::Item:
            addItem(current.menu, e.id, QString::fromLatin1(e.caption));
            REGISTERITEM(e.id, label(e));
            ++current.count;
            break;
        case MenuEntry::Kind::Separator:
            addSeparator(current.menu);
            ++current.count;
            break;
        case MenuEntry::Kind::End:
            // An End without an open submenu is ignored, so the bar's element stays and
            // open.back() remains valid.
            if (open.size() > 1)
                open.pop_back();
            break;
        }
    }
}

const MenuEntry *findMenuEntry(const std::vector<MenuEntry> &entries, const QString &name)
{
    for (const MenuEntry &e : entries) {
        // Submenus are passed over even when their registered name matches. The result points into
        // the caller's vector and is good only while that vector is unchanged.
        if (e.kind == MenuEntry::Kind::Item && name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

void MENU::applyLabel(int id)
{
    QAction *action = item(id);
    const auto it = labels_.find(id);
    // The label may be registered before its action exists. INSERTITEM therefore applies it again
    // once the action is there.
    if (!action || it == labels_.end())
        return;
    // The description is what the status bar shows while the item is highlighted.
    action->setStatusTip(it->second.description());
}

void MENU::REGISTERITEM(int id, const HYPERLABEL &label)
{
    labels_[id] = label;
    applyLabel(id);
}

void MENU::REGISTERITEM(int id, const HYPERLABEL &label, QMenu *parent, int position)
{
    labels_[id] = label;
    // The position is the one given at registration; INSERTITEM and DELETEITEM do not shift the
    // places of other submenus.
    submenuPlaces_[id] = SubmenuPlace{parent, position};
    applyLabel(id);
}

bool MENU::INSERTITEM(int id, const QString &caption, int beforeId)
{
    const auto it = entries_.find(beforeId);
    // The entry's pointers turn null when Qt destroys their objects, so a stale beforeId fails
    // here just as an unknown one does.
    if (it == entries_.end() || !it->second.action || !it->second.container)
        return false;
    QAction *action = newItemAction(id, caption);
    it->second.container->insertAction(it->second.action, action);
    entries_[id] = Entry{action, it->second.container, nullptr};
    applyLabel(id);
    return true;
}

void MENU::ENABLEITEM(int id)
{
    if (QAction *action = item(id))
        action->setEnabled(true);
}

void MENU::DISABLEITEM(int id)
{
    if (QAction *action = item(id))
        action->setEnabled(false);
}

void MENU::DELETEITEM(int id)
{
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    // The copy keeps the pointers usable after the entry is erased, and the id is already unknown
    // to the maps when the deletion starts.
    Entry entry = it->second;
    entries_.erase(it);
    labels_.erase(id);
    submenuPlaces_.erase(id);
    // Deleting a submenu also destroys its menu action, so only one of the two is deleted.
    if (entry.submenu)
        delete entry.submenu.data();
    else if (entry.action)
        delete entry.action.data();
}

void MENU::CHECKITEM(int id)
{
    if (QAction *action = item(id)) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

void MENU::UNCHECKITEM(int id)
{
    if (QAction *action = item(id))
        action->setChecked(false);
}

// The popup is the submenu in the bar's first place. If a plain item or separator stands there,
// the result is null and SHOWASPOPUP returns false.
QMenu *MENU::popupMenu() const { return submenuAt(nullptr, 0); }

bool MENU::SHOWASPOPUP(QObject *owner, std::optional<QPoint> point, int /*button*/)
{
    QMenu *menu = popupMenu();
    if (!menu)
        return false;
    // Set before the popup or the handler runs, since a choice made there reaches runPopupCommand,
    // which needs the owner.
    popupOwner_ = owner;
    // An item whose row the owner has switched off shows greyed, as its toolbar button
    // does. Only switched off: what the menu's own rules switched off stays so.
    if (const CommandTable *table = commandTableOf(owner)) {
        for (const auto &[id, label] : labels_) {
            if (table->contains(label.name()) && !table->isEnabled(label.name()))
                DISABLEITEM(id);
        }
    }
    // The handler is asked only after the items are switched off, so it meets the same enabled
    // states as a user would.
    if (const PopupHandler &handler = popupHook().get())
        return handler(*this, owner, point);
    // popup() returns without waiting for a choice, so true means that the menu was shown, not
    // that something was chosen.
    menu->popup(point.value_or(QCursor::pos()));
    return true;
}

platform::Hook<PopupHandler> &popupHook()
{
    static platform::Hook<PopupHandler> hook;
    return hook;
}

void MENU::runPopupCommand(int id)
{
    // Null when the menu was never shown as a popup, or when its owner has since been destroyed.
    if (!popupOwner_)
        return;
    // Queued, so that the command runs after the popup has closed: a command may well
    // destroy this very menu (the editor replaces its context menu) or open a dialog.
    const QString name = hyperLabel(id).name();
    // The queued call holds the name and a guarded pointer but not this menu, so it still works if
    // the menu is gone by then. If the owner goes first, Qt drops the call.
    QPointer<QObject> owner = popupOwner_;
    QMetaObject::invokeMethod(
        owner.data(), [owner, name] { runCommand(owner.data(), name); }, Qt::QueuedConnection);
}

bool MENU::isItemEnabled(int id) const
{
    const QAction *action = item(id);
    return action && action->isEnabled();
}

bool MENU::isItemChecked(int id) const
{
    const QAction *action = item(id);
    return action && action->isChecked();
}

HYPERLABEL MENU::hyperLabel(int id) const
{
    const auto it = labels_.find(id);
    return it == labels_.end() ? HYPERLABEL() : it->second;
}

QList<int> MENU::registeredIds() const
{
    QList<int> ids;
    // The map is ordered, so the ids come out ascending, whatever the order of registration.
    for (const auto &entry : labels_)
        ids << entry.first;
    return ids;
}

QAction *MENU::item(int id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.action.data();
}

QMenu *MENU::submenu(int id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.submenu.data();
}

QMenu *MENU::submenuAt(QMenu *parent, int position) const
{
    // Separators are actions too, so they take up positions here just as they do in the counts
    // made by build.
    const QList<QAction *> actions = parent ? parent->actions() : this->actions();
    if (position < 0 || position >= actions.size())
        return nullptr;
    return actions.at(position)->menu();
}

std::optional<MENU::SubmenuPlace> MENU::submenuPlace(int id) const
{
    const auto it = submenuPlaces_.find(id);
    if (it == submenuPlaces_.end())
        return std::nullopt;
    return it->second;
}

void MENU::setAccelerator(std::unique_ptr<ACCELERATOR> accelerator)
{
    // The old keys go first, so passing null simply removes them. A list fetched earlier from
    // acceleratorActions() then points at deleted actions and must be fetched again.
    qDeleteAll(acceleratorActions_);
    acceleratorActions_.clear();
    accelerator_ = std::move(accelerator);
    if (!accelerator_)
        return;
    for (const ACCELERATOR::Key &key : accelerator_->keys()) {
        auto *action = new QAction(this);
        action->setShortcut(key.key);
        // The key works only in a window where the action has been added to a widget; creating it
        // as a child of the menu is not enough.
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = key.id;
        connect(action, &QAction::triggered, this, [this, id] { emit commandChosen(id); });
        acceleratorActions_ << action;
    }
}

void MENU::setToolBar(std::unique_ptr<QToolBar> toolBar) { toolBar_ = std::move(toolBar); }

} // namespace platform::gui
