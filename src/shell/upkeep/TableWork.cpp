#include "shell/upkeep/TableWork.h"

#include "data/TableFaults.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Error.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QThread>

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
            release();
            return Attempt::Failed;
        }
        auto table = std::make_unique<platform::db::DbfTable>();
        try {
            table->open(platform::resolvePath(path), platform::db::DbfTable::OpenOptions{true, true});
        } catch (const platform::ERROR &e) {
            release();
            return e.isSharingConflict() ? Attempt::Busy : Attempt::Failed;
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

FolderHold::FolderHold(const QString &folder)
{
    auto file = std::make_unique<platform::db::DbFile>();
    try {
        // The file only carries the lock; it stays empty.
        file->open(platform::resolvePath(joinPath(folder, lockFileName())), platform::db::DbFile::Access::ReadWrite,
                   platform::db::DbFile::Create::Truncate);
    } catch (const platform::ERROR &e) {
        readOnly_ = data::tableFault(e) == data::TableFault::ReadOnly;
        linked_ = e.OSCODE == platform::db::kOsSymbolicLink;
        return;
    }
    // Polled rather than waited for in the kernel: the wait ends with the other copy's
    // upkeep, and the lock is never held across anything but this wait and that upkeep.
    while (!file->tryLock(0, 1, platform::db::DbFile::LockKind::Exclusive))
        QThread::msleep(20);
    file_ = std::move(file);
}

FolderHold::~FolderHold() { release(); }

bool FolderHold::held() const { return file_ != nullptr; }

void FolderHold::release() { file_.reset(); }

QString FolderHold::lockFileName() { return QStringLiteral("$upkeep.lck"); }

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
