#pragma once
// Backup and restore of the data files: the five files of the set, with the pictures of
// the picture folder ("assets"), copied into a folder the user picks, or brought back
// from one.
//
// Neither ever leaves a mix of two generations behind. A backup is made whole in a
// folder of its own beside the backup folder, read back, and put in the backup folder's
// place in one step (an exchange of the two folders), so the backup folder holds the
// earlier backup or the new one at every moment, also to anyone who looks into it while
// the program is killed; it therefore needs a folder holding nothing but a backup. Where
// the disk cannot exchange two folders (network shares, exFAT), the earlier backup is
// renamed aside, the new one takes its name, and the earlier one goes: a run cut short
// between those steps leaves one whole set aside or in place, and the next backup into
// that folder, or a restore from it, finishes or undoes the swap first. A
// restore writes the copies under temporary names, reads them back, and swaps them in
// all at once (UpkeepFiles.h). A failure or a crash leaves the earlier backup, or the
// user's files, as they were, and the message says what went wrong (a full disk, a
// read-only folder, a link). A restore refuses while any window of the program, or
// another workstation, holds a table, and holds the tables exclusively (and the folder
// as the start-up does) until the swap is done; it brings the prayer index with the
// tables and rebuilds the Recent selections. Pictures the backup lacks stay.
//
// A backup copies the tables while it keeps every writer off them (WriterHold): a save
// made meanwhile, here or on another workstation, waits and then goes through, and no
// backup holds a table from before a save with its memo file from after it.
#include "platform/runtime/Hook.h"
#include "shell/upkeep/ShellAccess.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace shell::upkeep {

// "formats.dbf", "layout.dbf", "layout.dbt", "prayers.dbf", "prayers.dbt", in this order.
const QStringList &backupSet();

// Whether a file name is of a picture kind the program reads (BMP, JPEG, PCX, PNG, TIFF,
// GIF, ICO, JPEG 2000): the pictures of the picture folder ("assets") that a backup
// carries with the tables and a restore brings back.
bool isPictureName(const QString &name);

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

// Stands in for the system's exchange of a backup folder with the new set's folder in
// tests: asked before the exchange, a non-zero answer is the errno the exchange fails
// with (EINVAL: the file system cannot exchange folders).
using FolderExchangeHook = std::function<int(const QString &from, const QString &to)>;
platform::Hook<FolderExchangeHook> &folderExchangeHook();

// Finishes or undoes a swap of a backup folder that was cut short where the folders had
// to be swapped in steps: with the new set in place the earlier one, kept aside, goes;
// without it, the earlier set comes back. True when nothing is left half done.
bool recoverFolderSwap(const QString &folder);

// SAVEDATAFILES: false when the confirmation is declined or the default folder itself
// was picked; true otherwise (also for a cancelled folder dialog or a failure, which
// the user is told of).
bool saveDataFiles(ShellAccess &shell, const QString &defaultFolder);

// GETDATAFILES: false when the confirmation or the newer-files warning is declined or
// the default folder itself was picked; true otherwise.
bool getDataFiles(ShellAccess &shell, const QString &defaultFolder);

} // namespace shell::upkeep
