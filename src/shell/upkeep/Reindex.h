#pragma once
// Packing the prayer table and rebuilding its title index, with the table held
// exclusively throughout: the user is warned, then offered Retry and Cancel for as long
// as another window or workstation holds the table.
#include "shell/upkeep/ShellAccess.h"

#include <QString>

namespace shell::upkeep {

enum class ReindexResult {
    Cancelled, // the user cancelled; nothing was opened or changed
    Done,      // packed and reindexed
    Failed,    // the pack or the index failed; the user was told
};

// REINDEXFILES on the prayer table of folder ("prayers.dbf", "prname.ntx"). The packed
// table and memo file and their new index are built under temporary names while the
// table is held, then put in place together through the upkeep's journal (UpkeepFiles.h):
// a run killed at any moment leaves the old table with its old index or the packed one
// with its new index. A pack that fails leaves the table as it was, with its index built
// again.
ReindexResult reindexFiles(ShellAccess &shell, const QString &folder);

} // namespace shell::upkeep
