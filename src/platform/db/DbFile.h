#pragma once
// The file layer under the table engine: positioned reads and writes, size, sync,
// and byte-range locks. Every read, write and lock of a table, memo or index file
// goes through here, so faults can be injected in one place.
//
// Locks are Linux open-file-description locks: two opens of one file conflict
// whether they are in two processes or in one, exactly as two workstations do.
#include "platform/runtime/Hook.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace platform::db {

class DbFile
{
public:
    enum class Access { ReadOnly, ReadWrite };
    enum class Create { No, Truncate }; // Truncate: create or empty the file
    enum class LockKind { Shared, Exclusive };

    DbFile() = default;
    ~DbFile();
    DbFile(const DbFile &) = delete;
    DbFile &operator=(const DbFile &) = delete;
    DbFile(DbFile &&o) noexcept;
    DbFile &operator=(DbFile &&o) noexcept;

    // Throws ERROR (EG_OPEN or EG_CREATE, with the OS code) on failure.
    void open(const QString &path, Access access, Create create = Create::No);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool isWritable() const { return writable_; }
    const QString &path() const { return path_; }

    // Reads up to size bytes at offset; returns how many were read (short at end of file).
    int64_t readSome(int64_t offset, void *buf, int64_t size) const;
    // Reads exactly size bytes or throws ERROR EG_READ / EG_CORRUPTION (past end of file).
    void readExact(int64_t offset, void *buf, int64_t size) const;
    // Writes all bytes or throws ERROR EG_WRITE. The first write since the file was
    // looked at, and any write that reaches the end of the file as this open knows it,
    // first looks at the open file itself and refuses, writing nothing, a file that lost
    // its last name (removed, or another renamed over it) or one cut shorter than this
    // open knew it (ERROR EG_CORRUPTION): a write into either would be lost, or (written
    // past a cut) leave a hole of zeros in a file the size of which matches what its
    // header counts, and be reported done. A later write that ends short of that end
    // needs no look: the file stays shorter than known, which sync() or confirmWritten()
    // finds, as they find a file removed. The look at the file's name in its folder is
    // the caller's, once an operation under its lock (sizeInPlace, or lookAtNextWrite),
    // and sync's.
    void writeAt(int64_t offset, const void *buf, int64_t size);
    // The operation's look at the file's name, for an operation that needs nothing of it
    // before it writes: the next write makes it, as sizeInPlace() would, then checks the
    // file is no shorter than known (ERROR EG_CORRUPTION, as writeAt says), writing
    // nothing when either fails. A write that follows straight on the look it needs
    // leaves no step between the two for a change to come in by.
    void lookAtNextWrite()
    {
        lookDue_ = true;
        sizeAtLook_ = -1;
    }
    // The size that look found the file at; -1 until it was made and found it whole.
    int64_t sizeAtLook() const { return sizeAtLook_; }
    // The next write looks at the open file first, as the first since a look does: for
    // the last write of a file that the writes of another file follow in one change.
    void lookAgainAtNextWrite() { writtenSinceLook_ = false; }
    int64_t size() const;
    // The file's size as it is now, taken as the least it may have from now on. Only for
    // an owner that has just learned another open rewrote the file shorter (an index
    // made anew under a shared open); otherwise a file of this program never shrinks
    // while it is open, except by this open's own truncate().
    int64_t sizeAnew();
    // The caller has just checked the file whole at size (its header against it, under
    // the lock its writes take): from now on that is the least it may have. A file put
    // back in its place by an older copy, whole but shorter, is taken so, where a cut
    // one has failed the caller's check.
    void checkedAt(int64_t size) { knownSize_ = size; }
    // The file's size, once it is sure that the open file is still the one under its
    // name in its folder (same device and inode, not a link, not unlinked). A write into
    // a file removed or replaced meanwhile would reach no one, or be lost with the file:
    // throws ERROR EG_WRITE saying so (no OS code) instead. One look at the whole name
    // where it leads to the open file; else the name in the folder the file was opened
    // in decides, whatever that folder is called now: a data folder renamed or moved
    // still holds its tables, unless another folder now stands under its name (a copy
    // put in its place, a link re-pointed), where no later open would read a write.
    int64_t sizeInPlace(const QString &operation) const;
    // For a file never synced (an index): once an operation has written it, throws ERROR
    // EG_WRITE, as sync() does, when it was removed, replaced or cut meanwhile.
    void confirmWritten(const QString &operation) const;
    // Also drops the view of map(): its bytes past the new end would fault when read.
    void truncate(int64_t size);
    // Also fails when the file was removed, replaced or cut once it was written (a look
    // at its name, as sizeInPlace): what was written to it may be lost.
    void sync();

    // A read-only view of the file's bytes [0, length) through a shared memory map,
    // which shows every write to the file at once. length may run past the end of the
    // file to leave room for growth, but only bytes inside the file may be read (a page
    // wholly past the end faults): the caller must know the file is that long, and that
    // no one shortens it meanwhile. nullptr when the file cannot be mapped. The view
    // lasts until the next map(), truncate() or close().
    const char *map(int64_t length);
    void unmap();
    const char *view() const { return static_cast<const char *>(view_); }
    int64_t viewLength() const { return viewLength_; }

    // Non-blocking; false when another open of the file holds a conflicting lock.
    bool tryLock(int64_t offset, int64_t len, LockKind kind);
    // Waits until the lock is granted. Only for locks held for the span of one call
    // (index pages), never across calls, so a process cannot wait on itself.
    void lockWait(int64_t offset, int64_t len, LockKind kind);
    void unlock(int64_t offset, int64_t len);

    // Test seam: called before every write with the file, offset and size. A crash test
    // installs a hook that ends the process at a chosen write.
    using WriteHook = std::function<void(const QString &path, int64_t offset, int64_t size)>;
    static Hook<WriteHook> &writeHook();
    // Test seam: called before every open with the file and the access asked for; a
    // non-zero answer is an errno the open then fails with, as if the system had said
    // so (EROFS stands in for a read-only mount, which root cannot get past either).
    using OpenHook = std::function<int(const QString &path, Access access)>;
    static Hook<OpenHook> &openHook();

    // Test seam: asked before every operation on a file (also one the hooks above see),
    // with what is about to happen and the file's path; the answer is the fault that
    // operation meets. A fault test counts an operation's file steps with it, then runs
    // the operation again failing each step in turn.
    enum class Step { Open, Read, Write, Size, Truncate, Lock, Sync, Map };
    enum class Fault {
        None,
        IoError,   // the step fails as the disk would (EIO)
        DiskFull,  // a step that writes fails for want of room (ENOSPC); others as IoError
        ShortRead, // a read gets half of what it asked for; other steps go on
        Cut,       // the file is cut to half its length just before the step
        Removed,   // the file's name is removed from its folder just before the step
    };
    using FaultHook = std::function<Fault(Step step, const QString &path)>;
    static Hook<FaultHook> &faultHook();

private:
    int fd_ = -1;
    bool writable_ = false;
    void *view_ = nullptr;
    int64_t viewLength_ = 0;
    QString path_;
    // The folder the file was opened in (O_PATH: it reads nothing, and holds the folder
    // itself, not its name) and the file's name there. Only an open that may write holds
    // one; without it (a read-only open, or none to be had) the name is looked up whole.
    int folderFd_ = -1;
    QByteArray baseName_;
    QByteArray absoluteName_; // the name opened, from the folder current at the open
    uint64_t device_ = 0;     // of the file opened
    uint64_t inode_ = 0;
    // The least size the file has: the largest seen by open, size() and sizeInPlace(),
    // raised by this open's writes, set by its truncate(). A file of the program grows
    // under a shared open (other workstations append) but never shrinks: less is a cut.
    mutable int64_t knownSize_ = 0;
    // The next write first looks at the file under its name (lookAtNextWrite).
    bool lookDue_ = false;
    // A write was made since the file was last looked at: the next write that ends
    // inside the part known whole needs no look of its own.
    mutable bool writtenSinceLook_ = false;
    int64_t sizeAtLook_ = -1;

    // The size of the file under its name (no link followed), when it is still the one
    // opened; throws ERROR kSubcodeNotInPlace (done: after a write) when it was removed
    // or replaced, and lookCode / lookOperation when the look itself fails.
    int64_t namedInPlace(const QString &operation, uint32_t lookCode, const QString &lookOperation, bool done) const;
    // namedInPlace for an open that holds its folder: the whole name, and where it does
    // not lead to the file, the name in the folder opened and the folder's own name.
    int64_t namedInFolder(const QString &operation, uint32_t lookCode, const QString &lookOperation, bool done) const;
    // The size of the open file, when it still has a name; else throws as namedInPlace
    // does (done: after a write).
    int64_t sizeHeld(const QString &operation, bool done) const;
    // The write step's own look at the open file, just before it writes: throws as
    // writeAt() says.
    void requireHeld(const QString &operation) const;
    // sync()'s look at the file under its name once it has flushed it: throws as sync()
    // says.
    void requireSynced() const;
    // Throws that the file was cut (done: once written), if it is shorter than known.
    void requireWhole(int64_t size, const QString &operation, bool done) const;
};

// Map an errno value to the operating-system code the error handler reports: the
// Windows numbers the program has always kept for a few causes (2 not there, 5 access
// denied or read-only, 112 disk full, 1921 a link...), the errno's own number for the
// rest. An errno whose own number is one of those codes (EIO is 5, EHOSTDOWN is 112)
// is kept under another, so it is never told as that cause.
uint32_t osCodeFromErrno(int err);
// What a code of osCodeFromErrno (or the table layer's 32 and 33) means, in words that
// follow "... could not be written:" ("the disk is full"); for a code of no known cause,
// the system's own words and its number.
QString osCodeText(uint32_t code);
// Whether a code is one of a known cause, which osCodeText() tells in its own words.
bool osCodeKnown(uint32_t code);
// Whether a code says the disk or the network share failed or went away (an I/O error,
// a server down or not answering) rather than that the file was refused.
bool osCodeIsLostMedium(uint32_t code);
// The code of a file refused because it is a symbolic link (ELOOP): the system's "name
// of the file cannot be resolved".
inline constexpr uint32_t kOsSymbolicLink = 1921;
// The subcode of a write refused because the file is no longer the one under its name
// in its folder (removed, or replaced by another): no write to the open file can reach
// the table the folder holds, so whoever keeps the table open must open it anew.
inline constexpr uint32_t kSubcodeNotInPlace = 1050;
// The subcode of a write refused because the record it was to change no longer holds
// what this open read there (the table's files were changed without this open's own
// writes: an older copy put back over them, its records renumbered): whoever holds the
// record must find it anew in the table the folder holds, by what it knows of it.
inline constexpr uint32_t kSubcodeRecordChanged = 1051;
// The subcode of a change refused as damage (EG_CORRUPTION) because one file of a
// table's set is older than the others: a memo file whose next free block lies where
// records of the table point, or one that went back while open; an index older than
// what this open read or wrote in it. Written into, it would hand one record's text or
// key to another: the set must be put back together (a restore, a reindex).
inline constexpr uint32_t kSubcodeFilesApart = 1052;
// The code of a full disk (ENOSPC, or a quota reached).
inline constexpr uint32_t kOsDiskFull = 112;
// The code of access denied (EACCES, EPERM) and of a read-only disk (EROFS).
inline constexpr uint32_t kOsAccessDenied = 5;

} // namespace platform::db
