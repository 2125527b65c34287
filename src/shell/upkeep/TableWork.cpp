#include "shell/upkeep/TableWork.h"

#include "data/TableFaults.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Error.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <map>
#include <mutex>
#include <utility>

namespace shell::upkeep {

WorkAreaHold::~WorkAreaHold() { close(); }

bool WorkAreaHold::open(const QString &path, const QString &alias, bool shared, bool readOnly)
{
    close();
    if (!fileStep(QStringLiteral("DBUSEAREA"), path))
        return false;
    const int previous = platform::db::DBGETSELECT();
    bool opened = false;
    try {
        opened = platform::db::DBUSEAREA(true, QStringLiteral("DBFNTX"), path, alias, shared, readOnly);
    } catch (const platform::ERROR &e) {
        noteFailure(e);
        opened = false;
    }
    if (!opened) {
        platform::db::DBSELECTAREA(previous);
        return false;
    }
    area_ = platform::db::DBGETSELECT();
    return true;
}

void WorkAreaHold::select() const
{
    if (area_ > 0)
        platform::db::DBSELECTAREA(area_);
}

void WorkAreaHold::close()
{
    if (area_ <= 0)
        return;
    const int previous = platform::db::DBGETSELECT();
    platform::db::DBSELECTAREA(area_);
    try {
        platform::db::DBCLOSEAREA();
    } catch (const platform::ERROR &) {
        // The area is gone either way; what it wrote is already on disk.
    }
    if (previous != area_)
        platform::db::DBSELECTAREA(previous);
    area_ = 0;
}

TableHold::TableHold() = default;
TableHold::~TableHold() { release(); }

TableHold::Result TableHold::take(const QStringList &paths, bool skipUnreadable)
{
    release();
    for (const QString &path : paths) {
        if (!fileExists(path))
            continue;
        if (!fileStep(QStringLiteral("HOLD"), path)) {
            release(); // as if another open held it
            return Result::InUse;
        }
        auto table = std::make_unique<platform::db::DbfTable>();
        try {
            table->open(platform::resolvePath(path), platform::db::DbfTable::OpenOptions{false, true});
        } catch (const platform::ERROR &e) {
            if (e.isSharingConflict()) {
                noteFailure(e); // which file, for the caller's message
                release();
                return Result::InUse;
            }
            if (skipUnreadable)
                continue;
            release();
            return Result::Failed;
        }
        held_.push_back(std::move(table));
    }
    return Result::Held;
}

void TableHold::release() { held_.clear(); }

WriterHold::WriterHold() = default;
WriterHold::~WriterHold() { release(); }

WriterHold::Attempt WriterHold::attempt(const QStringList &paths)
{
    release();
    for (const QString &path : paths) {
        if (!fileStep(QStringLiteral("HOLD"), path)) {
            noteFailure(platform::resolvePath(path), 0, QStringLiteral("HOLD was refused"));
            release();
            return Attempt::Failed;
        }
        auto table = std::make_unique<platform::db::DbfTable>();
        try {
            table->open(platform::resolvePath(path), platform::db::DbfTable::OpenOptions{true, true});
        } catch (const platform::ERROR &e) {
            release();
            if (e.isSharingConflict())
                return Attempt::Busy;
            // A damaged or vanished table: the caller's message says which and why.
            noteFailure(e);
            return Attempt::Failed;
        }
        if (!table->holdWriters()) {
            release();
            return Attempt::Busy;
        }
        held_.push_back(std::move(table));
    }
    return Attempt::Held;
}

WriterHold::Result WriterHold::take(const QStringList &paths, int waitMs)
{
    // Writes hold their byte for a moment only; an exclusive open lasts as long as the
    // pack or restore behind it. Both are waited out for a while, then given up on.
    for (int waited = 0;; waited += 20) {
        switch (attempt(paths)) {
        case Attempt::Held: return Result::Held;
        case Attempt::Failed: return Result::Failed;
        case Attempt::Busy: break;
        }
        if (waited >= waitMs)
            return Result::Busy;
        QThread::msleep(20);
    }
}

void WriterHold::release()
{
    for (auto &table : held_)
        table->releaseWriters();
    held_.clear();
}

namespace {

// The folders this process holds, by their real path, with how many holds stand on each.
std::mutex heldMutex;
std::map<QString, int> &heldFolders()
{
    static std::map<QString, int> folders;
    return folders;
}

QString folderKey(const QString &folder)
{
    const QString resolved = platform::resolvePath(withSeparator(folder));
    const QString real = QFileInfo(resolved).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(resolved).absoluteFilePath()) : real;
}

} // namespace

bool FolderHold::heldHere(const QString &folder)
{
    const QString key = folderKey(folder);
    const std::lock_guard lock(heldMutex);
    return heldFolders().count(key) > 0;
}

FolderHold::FolderHold(const QString &folder, int waitMs, const std::function<bool()> &stillWanted)
{
    take(folder, waitMs, stillWanted, Lock::Folder);
}

FolderHold::FolderHold(const QString &folder, Lock lock) { take(folder, -1, {}, lock); }

void FolderHold::take(const QString &folder, int waitMs, const std::function<bool()> &stillWanted, Lock lock)
{
    auto file = std::make_unique<platform::db::DbFile>();
    try {
        // The file only carries the locks; it stays empty.
        file->open(platform::resolvePath(joinPath(folder, lockFileName())), platform::db::DbFile::Access::ReadWrite,
                   platform::db::DbFile::Create::Truncate);
    } catch (const platform::ERROR &e) {
        readOnly_ = data::tableFault(e) == data::TableFault::ReadOnly;
        linked_ = e.OSCODE == platform::db::kOsSymbolicLink;
        return;
    }
    // Polled rather than waited for in the kernel: the wait ends with the other copy's
    // file work, or once the waiter no longer needs the folder. Each lock is a byte of
    // its own (the locks are the open file's, not the process's: one goes without the
    // other).
    const int64_t byte = lock == Lock::Folder ? 0 : 1;
    for (int waited = 0; !file->tryLock(byte, 1, platform::db::DbFile::LockKind::Exclusive); waited += 20) {
        if (stillWanted && !stillWanted()) {
            givenUp_ = true;
            return;
        }
        if (waitMs >= 0 && waited >= waitMs) {
            busy_ = true;
            return;
        }
        QThread::msleep(20);
    }
    file_ = std::move(file);
    if (lock != Lock::Folder)
        return;
    key_ = folderKey(folder);
    const std::lock_guard guard(heldMutex);
    ++heldFolders()[key_];
}

FolderHold::~FolderHold() { release(); }

bool FolderHold::held() const { return file_ != nullptr; }

void FolderHold::release()
{
    if (!file_)
        return;
    if (!key_.isEmpty()) {
        const std::lock_guard lock(heldMutex);
        const auto it = heldFolders().find(key_);
        if (it != heldFolders().end() && --it->second == 0)
            heldFolders().erase(it);
        key_.clear();
    }
    file_.reset();
}

QString FolderHold::lockFileName() { return QStringLiteral("$upkeep.lck"); }

namespace {

// The journal with nothing left to do that the last finishing ask of this thread let an
// open go on past: its look once the files are open lets it stand only if it is the same
// journal still (a new one came with a replacement made while the files were opened).
struct SeenJournal
{
    QString path;
    QByteArray identity;
};
thread_local SeenJournal seenDone;

[[noreturn]] void refuse(const QString &tablePath, const QString &text)
{
    throw platform::makeError(QStringLiteral("UPKEEP"), platform::EG_OPEN, QStringLiteral("OPEN"), text, tablePath, 0, true,
                              true);
}

} // namespace

bool finishPendingSwap(const QString &tablePath, bool finish)
{
    const QString folder = QFileInfo(tablePath).absolutePath();
    // Asked twice at every open of a table, so asked at the cost of one look at a file
    // name: the table's folder is as the system spells it, and the journal has the one
    // name this program writes it under. A link in its place is never followed; the
    // start-up tells of it.
    const QString journalFile = joinPath(folder, journalName());
    JournalCheck journal = checkJournal(journalFile);
    const SeenJournal seen = std::exchange(seenDone, SeenJournal{});
    if (journal.state == JournalCheck::None || journal.state == JournalCheck::Linked)
        return false;
    // This process's own upkeep holds the folder: it finishes the journal itself, or has
    // told the user why it could not.
    if (FolderHold::heldHere(folder))
        return false;
    // A replacement of other files than this table's leaves it as it is: it opens, so the
    // program goes on where it can while one that cannot be finished stands.
    const QString tableName = QFileInfo(tablePath).fileName();
    if (journal.state == JournalCheck::Pending && !journalShuts(journal, tableName))
        return false;
    if (!finish)
        return journal.state != JournalCheck::Done || seen.path != journalFile || seen.identity.isEmpty() ||
               seen.identity != journal.identity;

    for (;;) {
        switch (journal.state) {
        case JournalCheck::None:
        case JournalCheck::Linked:
            return false;
        case JournalCheck::Done:
            // Every rename was made: the set is whole, whoever removes the journal. No
            // hold is needed, so a folder the user may only read opens too.
            seenDone = SeenJournal{journalFile, journal.identity};
            return false;
        case JournalCheck::Unusable:
            refuse(tablePath, QStringLiteral("%1 has not been opened, so that no prayer or card is shown with the text "
                                             "of another.\n\n")
                                  .arg(QFileInfo(tablePath).fileName()) +
                                  unusableJournalText(journalFile, journal));
        case JournalCheck::Pending:
            if (!journalShuts(journal, tableName))
                return false;
            break;
        }

        FailureRecord failures;
        {
            // Another workstation's upkeep at work on the journal holds the folder until
            // its renames are made, and may hold it a while longer: the wait ends as soon
            // as the journal has nothing left to do.
            const FolderHold hold(folder, kSwapWaitMs, [&] {
                journal = checkJournal(journalFile);
                return journal.state == JournalCheck::Pending;
            });
            if (hold.givenUp())
                continue;
            // Another workstation is at work in the folder for longer than its renames take:
            // the table is in use there, as when it holds the table itself.
            if (hold.busy())
                throw platform::makeError(QStringLiteral("UPKEEP"), platform::EG_OPEN, QStringLiteral("OPEN"),
                                          QStringLiteral("File is in use by another"), tablePath,
                                          platform::OS_SHARING_VIOLATION, true, true);
            const QString lockFile = platform::resolvePath(joinPath(folder, FolderHold::lockFileName()));
            if (hold.readOnly())
                noteFailure(lockFile, 5);
            else if (hold.linked())
                noteFailure(lockFile, platform::db::kOsSymbolicLink);
            if (hold.held() && recoverSwaps(folder))
                return true;
        }
        QString text = QStringLiteral("The data files in the folder %1 were being replaced (by a reindex, a restore or the "
                                      "start of the program) when that work was cut short, and the replacement could not be "
                                      "finished now. So that no prayer or card is shown with the text of another, and "
                                      "nothing is saved that the replacement would undo, %2 has not been opened.")
                           .arg(QDir::toNativeSeparators(folder), QFileInfo(tablePath).fileName());
        if (const QString reason = failures.reason(); !reason.isEmpty())
            text += QStringLiteral("\n\nWhat went wrong: ") + reason;
        text += QStringLiteral("\n\nPut right what went wrong and try again, or start the program again; if this message "
                               "comes back, make a backup of the folder and ask whoever looks after this computer.");
        refuse(tablePath, text);
    }
}

void installSwapCheck() { platform::db::DbfTable::swapCheckHook().replace(&finishPendingSwap); }

bool command(const char *step, const QString &file, const std::function<bool()> &run)
{
    return fileStep(QString::fromLatin1(step), file) && run();
}

bool guardedTableWork(const std::function<bool()> &work)
{
    try {
        return work();
    } catch (const platform::ERROR &e) {
        noteFailure(e);
        return false;
    }
}

bool buildIndexFile(const QString &folder, const QString &tempName, const QString &finalName, const QString &key)
{
    const QString temp = joinPath(folder, tempName);
    if (!eraseFile(temp))
        return false;
    if (command("DBCREATEINDEX", temp, [&] { return platform::db::DBCREATEINDEX(temp, key); }) &&
        renameFile(temp, joinPath(folder, finalName)))
        return true;
    eraseFile(temp);
    return false;
}

bool buildIndexOf(const QString &tablePath, const QString &alias, const QString &indexPath, const QString &key)
{
    return eraseFile(indexPath) && guardedTableWork([&] {
               WorkAreaHold table;
               return table.open(tablePath, alias, false) &&
                      command("DBCREATEINDEX", indexPath, [&] { return platform::db::DBCREATEINDEX(indexPath, key); });
           });
}

} // namespace shell::upkeep
