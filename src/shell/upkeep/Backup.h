#pragma once
// Backup and restore of the data files: the five files of the set copied into a folder
// the user picks, or brought back from one.
//
// Neither ever leaves a mix of two generations behind: the copies are written under
// temporary names, read back whole, and swapped in all at once (UpkeepFiles.h), so a
// failure or a crash leaves the earlier backup, or the user's files, as they were. A
// restore refuses while any window of the program, or another workstation, holds a
// table, and holds the tables exclusively until the swap is done; it brings the prayer
// index with the tables and rebuilds the Recent selections.
//
// A backup copies the tables while it keeps every writer off them (WriterHold): a save
// made meanwhile, here or on another workstation, waits and then goes through, and no
// backup holds a table from before a save with its memo file from after it.
#include "platform/runtime/Hook.h"
#include "shell/upkeep/ShellAccess.h"

#include <QString>
#include <QStringList>

namespace shell::upkeep {

// "formats.dbf", "layout.dbf", "layout.dbt", "prayers.dbf", "prayers.dbt", in this order.
const QStringList &backupSet();

// NEWERDATE: whether the first file was last written later than the second (date first,
// then the time to the second); false when either is missing or has no date.
bool NEWERDATE(const QString &first, const QString &second);

// Whether two folder names mean one folder: equal as text (trimmed, any case, either
// separator, with or without the trailing one), or the same folder on disk (the same
// canonical path or the same file identity, so links and case variants count too).
bool sameFolder(const QString &a, const QString &b);
// Whether two names are one file on disk (hard or symbolic links included).
bool sameFile(const QString &a, const QString &b);

// How long (milliseconds) a backup waits for the tables to be free of other
// workstations' exclusive work (a pack, a restore) before it says they are in use.
platform::Hook<int> &backupWaitHook();

// SAVEDATAFILES: false when the confirmation is declined or the default folder itself
// was picked; true otherwise (also for a cancelled folder dialog or a failure, which
// the user is told of).
bool saveDataFiles(ShellAccess &shell, const QString &defaultFolder);

// GETDATAFILES: false when the confirmation or the newer-files warning is declined or
// the default folder itself was picked; true otherwise.
bool getDataFiles(ShellAccess &shell, const QString &defaultFolder);

} // namespace shell::upkeep
