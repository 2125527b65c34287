#pragma once
// The upkeep's use of the table command layer: work areas it opens and always closes
// again, each command behind the file-step seam, and failures taken as a false result
// whether or not an error block answered them.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::db {
class DbFile;
class DbfTable;
}

namespace shell::upkeep {

// One work area the upkeep opens (a new area, driver "DBFNTX"); closed when it goes.
// Other work areas are left as they are.
class WorkAreaHold
{
public:
    WorkAreaHold() = default;
    ~WorkAreaHold();
    WorkAreaHold(const WorkAreaHold &) = delete;
    WorkAreaHold &operator=(const WorkAreaHold &) = delete;

    // Opens the table in a new work area and makes it the current one. A refused open
    // is a false result (the error block decides whether the user hears of it).
    bool open(const QString &path, const QString &alias, bool shared, bool readOnly = false);
    bool isOpen() const { return area_ > 0; }
    void select() const;
    void close();

private:
    int area_ = 0;
};

// Exclusive opens of tables a step is about to replace or copy over, kept until the hold
// goes: while it stands, no window of this program and no other workstation has the
// tables open, and none can open them. The opens only read: the hold itself never
// writes to a table.
class TableHold
{
public:
    enum class Result {
        Held,   // every table that exists is held
        InUse,  // another open holds one of them; nothing is held
        Failed, // one did not open for another reason (only when unreadable tables count)
    };

    TableHold();
    ~TableHold();
    TableHold(const TableHold &) = delete;
    TableHold &operator=(const TableHold &) = delete;

    // Takes the tables in order (paths as the program writes them); a table that does
    // not exist is passed over. A table that exists but does not open for any reason
    // other than another open is passed over when skipUnreadable is true (a file about to
    // be replaced whatever it holds), else the hold fails. On any failure nothing is held.
    Result take(const QStringList &paths, bool skipUnreadable);
    void release();

private:
    std::vector<std::unique_ptr<platform::db::DbfTable>> held_;
};

// Shared opens of tables that keep every writer off them while the hold stands: each
// table and its memo file then read as one pair that no save, from this program or from
// another workstation, can change half-way. Saves wait for the hold to go and then go
// through. A table held exclusively (a pack, a restore or the start-up upkeep on
// another workstation) keeps the hold from being taken.
class WriterHold
{
public:
    enum class Result {
        Held,   // every table is held
        Busy,   // a table stayed held exclusively, or in a write, for the whole wait
        Failed, // a table did not open for another reason (missing, damaged)
    };

    WriterHold();
    ~WriterHold();
    WriterHold(const WriterHold &) = delete;
    WriterHold &operator=(const WriterHold &) = delete;

    // Takes the tables (paths as the program writes them), trying again for up to waitMs
    // while another open is in the way. On any failure nothing is held.
    Result take(const QStringList &paths, int waitMs);
    void release();

private:
    enum class Attempt { Held, Busy, Failed };
    Attempt attempt(const QStringList &paths);
    std::vector<std::unique_ptr<platform::db::DbfTable>> held_;
};

// The upkeep's hold of a data folder: an exclusive lock on a file of its own there
// ("$upkeep.lck"), of the same kind as the tables' locks, taken by the start-up upkeep, a
// reindex and a restore for their work on the folder's files, and by an open of a table
// that finishes a journal. It is held for the file work only, never while the user is
// asked or told something: an open on another workstation that meets a journal waits for
// it (finishPendingSwap()). Two copies of the program started together on one folder take
// turns through a second lock of the file (Lock::Start), held for the whole start, its
// question included: the second waits until the first has brought the folder's files
// into place, and then finds nothing left to do. A lock goes with its hold, or with the
// process however it ends.
class FolderHold
{
public:
    enum class Lock {
        Folder, // the folder's files: the upkeep's file work, the finish of a journal
        Start,  // a start's turn, question included: starts take turns, nothing else waits
    };
    // Waits until the folder's files are free: for as long as it takes, or for waitMs at
    // most, or until stillWanted answers false (asked between tries). A folder where the
    // lock file cannot be made or opened for writing is not held; the upkeep's own writes
    // fail there anyway.
    explicit FolderHold(const QString &folder, int waitMs = -1, const std::function<bool()> &stillWanted = {});
    // Waits for as long as it takes until the lock is free.
    FolderHold(const QString &folder, Lock lock);
    ~FolderHold();
    FolderHold(const FolderHold &) = delete;
    FolderHold &operator=(const FolderHold &) = delete;
    bool held() const;
    // The wait ran out while another copy of the program held the folder.
    bool busy() const { return busy_; }
    // The wait ended because stillWanted answered false.
    bool givenUp() const { return givenUp_; }
    // Whether a hold of the folder's files by this process stands on the folder.
    static bool heldHere(const QString &folder);
    // The system refused write access to the lock file (access denied, or a read-only
    // file system): the user may only read the folder.
    bool readOnly() const { return readOnly_; }
    // A symbolic link stands where the lock file belongs: it is never followed, and the
    // folder is not held.
    bool linked() const { return linked_; }
    void release();
    static QString lockFileName();

private:
    void take(const QString &folder, int waitMs, const std::function<bool()> &stillWanted, Lock lock);
    std::unique_ptr<platform::db::DbFile> file_;
    QString key_; // the folder as heldHere() knows it, while its files are held
    bool readOnly_ = false;
    bool linked_ = false;
    bool busy_ = false;
    bool givenUp_ = false;
};

// How long an open of a table waits for another copy of the program that holds the
// folder while a replacement of its files is unfinished, before the table counts as in
// use: the upkeep's renames take moments.
constexpr int kSwapWaitMs = 5000;

// The check every open of a table makes (platform::db::DbfTable::swapCheckHook()): a
// replacement of files of its folder that a crash cut short (the journal of a reindex, a
// restore or the start-up upkeep) is finished under the folder's hold before any of them
// is opened, so that no program already running reads a table with another set's memo
// file or index, or saves into a file the replacement is about to rename over. An
// upkeep of another workstation at work on its journal is waited for until the journal
// is gone, not for the rest of its hold. A journal with nothing left to do (every rename
// made) needs no hold, so a folder the user may only read opens. One it cannot finish,
// or cannot use at all, keeps the table from opening, with a message that says why (one
// with renames left only the tables whose files it replaces: journalShuts()); one
// this process's own upkeep is at work on is left to it. The start routine installs it.
bool finishPendingSwap(const QString &tablePath, bool finish);
void installSwapCheck();

// A table command behind the file-step seam: false when the seam refuses the step or
// the command fails.
bool command(const char *step, const QString &file, const std::function<bool()> &run);

// Runs table work; an error thrown through it (no error block installed) is a false result.
bool guardedTableWork(const std::function<bool()> &work);

// Builds an index of the current work area on the key under tempName in folder, then
// renames it to finalName: a half-built index never stands under the index's name.
bool buildIndexFile(const QString &folder, const QString &tempName, const QString &finalName, const QString &key);

// Builds an index on the key of the table at tablePath, opened exclusively in a work area
// of its own under alias and closed again, into the file indexPath (replaced when there):
// the index of a table that is not in its place yet, to go in with it.
bool buildIndexOf(const QString &tablePath, const QString &alias, const QString &indexPath, const QString &key);

} // namespace shell::upkeep
