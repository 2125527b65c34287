#pragma once
// What the data upkeep needs of the shell window. The shell implements it; the upkeep
// calls back through it and never includes the shell itself.
#include <QList>
#include <QString>

#include <array>

class QObject;
class QWidget;

namespace shell::upkeep {

// One row of the Recent selections: a layout's format identifier (FOID, 4 characters)
// and name (LODE, 40 characters) exactly as the layout table holds them, trailing blanks
// included. An unfilled row holds one blank in each.
struct RecentSlot
{
    QString foid = QStringLiteral(" ");
    QString lode = QStringLiteral(" ");
    bool filled() const { return !lode.trimmed().isEmpty(); }
    bool operator==(const RecentSlot &) const = default;
};
using RecentList = std::array<RecentSlot, 5>;

// Menu item ids the upkeep works with.
enum MenuId : int {
    kRecentItemBase = 13000,    // item 13000 + n shows slot n (1..5)
    kRecentPlaceholder = 28930, // "selections", removed by every rebuild
    kPrayerManagerMenu = 28936, // "&Voveze Zaziviz", disabled while the prayer manager is open
    kReindexItem = 28941,       // "Re&index Prayers Database"
};

class ShellAccess
{
public:
    virtual ~ShellAccess() = default;

    // The owner of the upkeep's dialogs and boxes, and the window that shows the busy pointer.
    virtual QWidget *ownerWindow() = 0;
    // Gives the shell a new menu whose "R&ecent Selections" submenu holds one item for
    // each filled slot, in slot order (id kRecentItemBase + n, caption recentCaption(),
    // command "OPENITEM<n>"), without the placeholder. Every item of the new menu is
    // enabled.
    virtual void installMenu(const RecentList &recent) = 0;
    // Rebuilds the Recent selections and gives the shell a new menu built with them
    // (rebuildRecentSelections(), and whatever else the shell rebuilds with its menu).
    virtual void GETLAST5() = 0;
    virtual void setMenuItemEnabled(int id, bool enabled) = 0;
    // The tracked child windows (ACHILDWINDOWS), in the order they were opened.
    virtual QList<QObject *> childWindows() = 0;
    // True while any window of the program holds a data table open: card editors, the
    // prayer manager, browse windows.
    virtual bool dataWindowsOpen() = 0;
};

} // namespace shell::upkeep
