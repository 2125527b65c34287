#pragma once
// The Recent selections: the five newest saved layouts, the shell's recent menu items
// and their enabling, the test whether a window of a format family is open, and the
// Editor open keys the sheet and recent commands hand a new card editor.
#include "platform/runtime/Value.h"
#include "shell/upkeep/ShellAccess.h"

#include <QList>
#include <QString>

#include <optional>

class QObject;

namespace shell::upkeep {

// The newest five layouts of the layout table in folder (layout.dbf, opened shared and
// read-only), newest save stamp (DSTAMP + TSTAMP) first; among equal stamps the record
// stored last comes first. The walk stops at the first layout without a save time; later
// slots stay unfilled. The order is built in memory: no index file is written. When the
// table does not open or read to its end (the error goes to the error block) all five
// slots are unfilled.
RecentList readRecentSelections(const QString &folder);

// The Recent selections as the last rebuild left them (five unfilled slots before it).
const RecentList &recentSelections();
void setRecentSelections(const RecentList &recent);

// GETLAST5's menu part: reads the Recent selections from folder, gives the shell its new
// menu, then applies the item states a new menu must not lose: the recent items
// (SETRECENT), the prayer manager submenu while that window is open, and the reindex
// rule. (The shell builds its new toolbar after it.)
void rebuildRecentSelections(ShellAccess &shell, const QString &folder);

// The caption of a filled slot's menu item: "Prayer Card - " + the trimmed name for a
// format identifier beginning with "PC", else the trimmed name alone.
QString recentCaption(const RecentSlot &slot);
// The command a recent item dispatches: "OPENITEM1" .. "OPENITEM5".
QString recentCommand(int n);

// SETRECENT: each filled slot's item is disabled while a window of its format family is
// among the shell's child windows, enabled otherwise. Unfilled slots are not touched.
void setRecent(ShellAccess &shell, const RecentList &recent);
// ISCHILDOPEN: whether a window of the family named by the first two letters of family
// ("PC", "GM", ...) is among the children. Unknown families answer false.
bool isChildOpen(const QList<QObject *> &children, const QString &family);
// CHILDFOUND: whether a child is an instance of the class (by its meta-object name) or
// of a subclass of it.
bool childFound(const QList<QObject *> &children, const char *className);
// The window class a format family's editors have; empty for an unknown family.
QString familyWindowClass(const QString &family);

// The reindex menu rule: the item stays enabled unless the Network data folder is set or
// the reindex lock flag is raised.
bool reindexItemEnabled();
void setReindexLock(bool locked);
bool reindexLock();

// What a command hands a new card editor: the Editor open key.
struct EditorOpen
{
    QString key;
};

// OPENITEM<n>: the slot's format identifier without trailing blanks, then the digit n;
// nothing when the slot's format is not a prayer card ("PC") or n is outside 1..5.
std::optional<EditorOpen> recentOpen(const RecentList &recent, int n);

// The four sheet commands of the "&Selection" menu.
enum class SheetCommand { OpenVelloras4, OpenVelloras6, OpenVelloras8A, OpenVelloras8 };
struct SheetOpen
{
    EditorOpen editor;
    std::optional<bool> l8x10; // the new value of the shell's L8X10; none: unchanged
};
// The key is the argument when it is a non-empty text, else the command's default
// ("PC030", "PC040", "PC010"); OpenVelloras8A sets L8X10, OpenVelloras8 clears it.
SheetOpen sheetOpen(SheetCommand command, const platform::Value &argument = platform::Value());

} // namespace shell::upkeep
