#pragma once
// The data upkeep the shell runs once per start, before it is shown: the preferences,
// the question about an older version's data, the three tables brought into place from
// the shipped files (moved in, merged, or swapped in after the old ones were kept as
// .olf/.olt copies), the prayer index, and the Recent selections.
//
// The user's tables are replaced only by a table that was read back whole and matched,
// record by record, against what it must hold; a table and its memo file are replaced
// together (UpkeepFiles.h); a shipped file is deleted only once its records are safely
// in place. Any failure leaves that table's files as they were and the shipped files
// for the next start. Every table a merge or a discard replaces is kept first as a copy
// under a name of its own (a new generation: "layout.olf", "layout2.olf", ...), which no
// later upkeep replaces.
//
// The folder notes which shipped files it has taken in ("shipped.stamp", ShippedStamp.h):
// shipped files that are copies of those (brought in again by a run command) go without
// a question, so a set is offered once. A damaged table, memo or index never ends the
// start: it is left as it is, the rest goes on, and the user is told what to do. A folder
// the user may only read is read and never written (no question, no merge, no index),
// and the user is told once that changes cannot be saved there.
#include "printing/PrinterSettings.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/Error.h"
#include "shell/upkeep/ShellAccess.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace shell::upkeep {

// The three printing preferences, as the preferences table holds them.
using Preferences = printing::PrintPreferences;

// The tables the upkeep brings into place.
enum class Table { Layouts, Formats, Prayers };

struct TableFiles
{
    Table table;
    QString current;     // "layout.dbf"
    QString currentMemo; // "layout.dbt"; empty: the table has no memo file
    QString shipped;     // "_layout.dbf"
    QString shippedMemo; // "_layout.dbt"
    QString alias;       // of the shipped table while it is copied
    QString keyExpr;     // the merge key: "LODE+FOID"
    QStringList keyFields;
    bool currentFirst;   // the current records win over shipped ones of the same key
    QString oldCopy;     // "layout.olf": the first generation of copies
    QString oldMemoCopy; // "layout.olt"
};
const TableFiles &tableFiles(Table table);

// What step 3 does with a table.
enum class Plan {
    Keep,    // nothing: no complete shipped set, or the user put the question off
    Install, // the shipped files take the current names (no current table)
    Replace, // the current table is kept as .olf/.olt, then the shipped files take its place
    Merge,   // the current and shipped records merged into a table of the shipped structure
};

// The answer of the old-version dialog: SETFILES::Result, or none when it was not shown.
enum class Answer { NotAsked = -1, Postpone = 0, Discard = 1, Merge = 2 };

// Whether the old-version dialog is asked: a current and a shipped table file of the
// layouts or of the formats are both there.
bool oldVersionQuestion(const QString &folder);
// The plan for a table given the folder's files and the answer.
Plan planFor(Table table, const QString &folder, Answer answer);

// What happened to a table. Damaged: a table, memo or index file it needed did not read
// (an EG_CORRUPTION error), and the table was left as it was. Unfinished: the new files
// were on their way into place when a rename failed; the swap journal stays with every
// file it needs, and the replacement is finished before any table it replaces opens
// again (tried at each such open and at every start), so the table then holds what the
// plan gives.
enum class Outcome { Untouched, Installed, Replaced, Merged, Failed, Damaged, Unfinished };

struct StartupReport
{
    Preferences preferences;
    Answer answer = Answer::NotAsked;
    Outcome layouts = Outcome::Untouched;
    Outcome formats = Outcome::Untouched;
    Outcome prayers = Outcome::Untouched;
    bool indexBuilt = false;
    std::vector<platform::ERROR> indexesRebuilt; // indexes that did not fit their tables, built again
    bool readOnly = false; // the folder may only be read: nothing in it was changed
    QStringList leftoversRemoved; // shipped files the folder had taken in already
    QStringList workFilesRemoved; // work files of runs that were killed
    QStringList links;            // symbolic links where work files belong, left alone
    bool lockLinked = false;      // a link stood in the lock file's place: nothing changed
    std::vector<platform::ERROR> damaged; // one per damaged file, in the order met
    std::vector<platform::ERROR> unread;  // one per file whose read or look the disk failed, left as it was
};

// The names of the next generation of copies of a table: "layout.olf" and "layout.olt"
// while the folder has none, else the number after the highest one there ("layout2.olf",
// "layout2.olt", ...). The memo copy's name is empty for a table without memo file.
std::pair<QString, QString> nextOldCopyNames(Table table, const QString &folder);

// Step 1: "syssetnu.dbf" goes when "sysset.dbf" exists, else takes its name; then the
// preferences are read from the first record of "sysset.dbf" (opened exclusively; opened
// exclusively read-only where the system refuses write access to it). When it does not
// open: the defaults, and the Network data folder is emptied. In a folder the user may
// only read nothing is deleted or renamed, and the preferences are read from
// "syssetnu.dbf" where "sysset.dbf" is missing.
Preferences loadPreferences(const QString &folder, bool readOnlyFolder = false);

// Shipped files that are copies of ones the folder has taken in already (its
// "shipped.stamp" lists them) go, table by table, where the table they would replace
// exists: their records are in the user's tables, or were put aside by the user's own
// answer. Returns the names removed.
QStringList removeTakenShippedFiles(const QString &folder);

// Removes the work files a merge leaves when it is cut short ("nustru.dbf", "temp.dbf",
// "lname.ntx", ...); the upkeep does so before its table steps. None goes while a swap
// journal with renames left stands in the folder: it may name them.
void removeWorkFiles(const QString &folder);

// Step 3 for one table, by plan. The result tells what became of it. A swap journal an
// earlier step left is finished first; while one stands, no table is replaced (Failed).
Outcome applyPlan(Table table, const QString &folder, Plan plan);

// Why an index does not fit the table, read from the index and the table's header alone
// (no record is read): its key is not the key given or not of its length, it holds another
// number of keys than the table has records (an index lists the records marked deleted
// too), a key names a record the table does not hold, or two keys name one record; or the
// index does not read. Empty when it fits.
QString indexMismatch(platform::db::DbfTable &table, const QString &indexPath, const QString &key);

// Step 4: "prname.ntx" brought into step with "prayers.dbf": built when missing, built
// again when it does not fit the table (indexMismatch), whatever left it so (a killed
// run, a copy by hand); the table is held exclusively meanwhile, and one another window
// or workstation has open is left for a later start. The index is built under a
// temporary name and renamed into place, so a half-built index never stands in for a
// whole one; one that does not fit and cannot be built again is removed. Nothing is built
// while a swap journal with renames left stands in the folder: the table may be about to
// be replaced, and the next start builds the index. What did not
// fit goes into rebuilt, one warning each, for the error log. True when the index was
// built.
bool buildPrayerIndex(const QString &folder, std::vector<platform::ERROR> *rebuilt = nullptr);

// The upkeep, in its order: the folder held (another copy of the program starting on it
// is waited for), an interrupted swap finished, shipped files already taken in removed,
// preferences, old-version dialog (owned by the shell's window), layouts, formats,
// prayers, prayer index, the shipped files taken in noted; the folder let go; then the
// shell's Recent selections (GETLAST5), and the messages: the folder may only be read,
// the folder's files could not all be brought into place, or some are damaged. It
// always goes on to the end: a close of the dialog without an answer leaves the asked
// tables untouched and the question for the next start.
StartupReport runStartupUpkeep(ShellAccess &shell, const QString &folder);

// The message for a data folder the user may only read; unplaced: tables of this
// version wait there under their shipped names for a start that may put them in place.
QString readOnlyFolderText(const QString &folder, bool unplaced);

// The message for symbolic links found where the program's work files belong (names as
// "name" or "assets/name"); lock: one stood in the upkeep's lock file's place.
QString linkedWorkFilesText(const QString &folder, const QStringList &names, bool lock);

// The message for a replacement of the folder's files that could not be finished now (its
// renames refused, or the folder read-only): that it is tried again at every start, which
// tables stay shut until then, and reason (what went wrong, when known).
QString unfinishedSwapText(const QString &folder, const JournalCheck &journal, const QString &reason, bool readOnly);

// The message for files the disk failed to read while the program started: each named,
// with what became of it; recent: the Recent selections were among the reads that failed.
QString unreadFilesText(const std::vector<platform::ERROR> &unread, bool recent);

// The message for damaged files: each named, with what the user can do about it.
QString damagedFilesText(const std::vector<platform::ERROR> &damaged);

// The printing preferences the start-up read, for the rest of the run (until the
// printing layer keeps them itself).
Preferences &currentPreferences();

} // namespace shell::upkeep
