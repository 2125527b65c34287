#include "platform/db/DbFile.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::db {

namespace {
const QString kSubsystem = QStringLiteral("DBFNTX");

// What the fault seam asks of a step: 0 to go on, else the errno it fails with. A cut
// or a removal is made to the file itself, and the step then goes on as it would.
// shortRead is set for a read that is to get half of what it asked for.
int injectedFault(DbFile::Step step, const QString &path, bool *shortRead = nullptr)
{
    const DbFile::FaultHook &hook = DbFile::faultHook().get();
    if (!hook)
        return 0;
    const QByteArray native = QFile::encodeName(path);
    switch (hook(step, path)) {
    case DbFile::Fault::None:
        return 0;
    case DbFile::Fault::IoError:
        return EIO;
    case DbFile::Fault::DiskFull:
        return step == DbFile::Step::Write || step == DbFile::Step::Truncate || step == DbFile::Step::Sync ? ENOSPC : EIO;
    case DbFile::Fault::ShortRead:
        if (shortRead)
            *shortRead = true;
        return 0;
    case DbFile::Fault::Cut: {
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            (void)::truncate(native.constData(), st.st_size / 2);
        return 0;
    }
    case DbFile::Fault::Removed:
        (void)::unlink(native.constData());
        return 0;
    }
    return 0;
}
} // namespace

namespace {

// What a look at a file tells: which file it is, its size and how many names it has.
struct Looked
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    uint64_t links = 0;
};

// Looks at a file (name in the folder dirFd, or dirFd itself with an empty name and
// AT_EMPTY_PATH) without asking for its times: a kernel that hands out a file's change
// time finely marks it as seen, and the next write to the file then stamps it anew
// through the file system's journal, which costs more than the look itself. Answers 0,
// else the errno.
int lookAt(int dirFd, const char *name, int flags, Looked &out)
{
    struct statx sx {};
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_NLINK, &sx) == 0) {
        out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        out.inode = sx.stx_ino;
        out.size = int64_t(sx.stx_size);
        out.links = sx.stx_nlink;
        return 0;
    }
    if (errno != ENOSYS)
        return errno;
    struct stat st {};
    if (::fstatat(dirFd, name, &st, flags) != 0)
        return errno;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = int64_t(st.st_size);
    out.links = st.st_nlink;
    return 0;
}

// The causes a file step may meet, each errno with the code it is kept under and what it
// means. Rows of one code share their words. err 0: a code the table layer gives itself.
struct OsCause
{
    int err;
    uint32_t code;
    const char *words;
    bool lostMedium = false; // the disk or share failed or went away
};

constexpr const char *kReadOnly = "the folder is read-only, or you may not change files in it";
constexpr const char *kFull = "the disk is full, or the space allowed to you on it is used up";
constexpr const char *kNotSupported = "the disk or network share does not support what was asked of it";
constexpr const char *kInTheWay = "another file or folder of that name is in the way";
constexpr const char *kInUse = "it is in use by another workstation or window";
constexpr const char *kDiskGone = "the disk it lies on is no longer there (taken out or switched off)";
constexpr const char *kNetworkDown = "the network is down, or does not reach the computer that shares the folder";
constexpr const char *kConnectionLost = "the connection to the network share was lost";

// Windows' numbers for an I/O device error and a remote system not available: above
// every errno, so no errno is read as them.
constexpr uint32_t kOsIoDevice = 1117;
constexpr uint32_t kOsHostDown = 1256;

const OsCause kCauses[] = {
    {ENOENT, 2, "the file or folder is not there"},
    {ENOTDIR, 3, "a folder on its way is not there"},
    {EMFILE, 4, "too many files are open at once"},
    {ENFILE, 4, "too many files are open at once"},
    {EACCES, kOsAccessDenied, kReadOnly},
    {EPERM, kOsAccessDenied, kReadOnly},
    {EROFS, kOsAccessDenied, kReadOnly},
    {ENOSPC, kOsDiskFull, kFull},
    {EDQUOT, kOsDiskFull, kFull},
    {ELOOP, kOsSymbolicLink, "it is a symbolic link, and the program never writes through a link in its folders"},
    {0, OS_SHARING_VIOLATION, kInUse},
    {0, OS_LOCK_VIOLATION, kInUse},
    {EIO, kOsIoDevice, "the disk failed to read or write it: it may be failing, or a memory stick was taken out",
     true},
    {ENXIO, ENXIO, kDiskGone, true},
    {ENODEV, ENODEV, kDiskGone, true},
    {ENOMEDIUM, ENOMEDIUM, kDiskGone, true},
    {EHOSTDOWN, kOsHostDown, "the computer that shares the network folder is switched off or not answering", true},
    {EHOSTUNREACH, EHOSTUNREACH, kNetworkDown, true},
    {ENETUNREACH, ENETUNREACH, kNetworkDown, true},
    {ENETDOWN, ENETDOWN, kNetworkDown, true},
    {ENOTCONN, ENOTCONN, kConnectionLost, true},
    {ECONNRESET, ECONNRESET, kConnectionLost, true},
    {ECONNABORTED, ECONNABORTED, kConnectionLost, true},
    {ETIMEDOUT, ETIMEDOUT, "the network share it lies on did not answer in time", true},
    {ESTALE, ESTALE, "the network share it lies on no longer knows it: another computer may have removed or "
                     "replaced it", true},
    {EINVAL, EINVAL, kNotSupported},
    {ENOSYS, ENOSYS, kNotSupported},
    {EOPNOTSUPP, EOPNOTSUPP, kNotSupported},
    {EXDEV, EXDEV, "it would have to move to another disk"},
    {ENAMETOOLONG, ENAMETOOLONG, "its name is too long for that disk"},
    {EEXIST, EEXIST, kInTheWay},
    {ENOTEMPTY, ENOTEMPTY, kInTheWay},
    {EISDIR, EISDIR, "a folder stands where a file belongs"},
    {EBUSY, EBUSY, "the system is using it"},
    {EFBIG, EFBIG, "the file is too large for that disk"},
    {ENOLCK, ENOLCK, "the disk or network share cannot lock files"},
};

// An errno of no row whose own number is a code of a row (EPIPE is 32, a file in use)
// is kept with this bit set: the bit Windows leaves to programs for codes of their own.
constexpr uint32_t kOwnCode = 0x20000000;

const OsCause *causeOfErrno(int err)
{
    for (const OsCause &c : kCauses)
        if (c.err == err && err != 0)
            return &c;
    return nullptr;
}

const OsCause *causeOfCode(uint32_t code)
{
    for (const OsCause &c : kCauses)
        if (c.code == code)
            return &c;
    return nullptr;
}

} // namespace

uint32_t osCodeFromErrno(int err)
{
    if (const OsCause *c = causeOfErrno(err))
        return c->code;
    if (err > 0 && causeOfCode(uint32_t(err)))
        return kOwnCode | uint32_t(err);
    return uint32_t(err);
}

QString osCodeText(uint32_t code)
{
    if (const OsCause *c = causeOfCode(code))
        return QString::fromUtf8(c->words);
    // The system's own words, with its number for whoever looks after the computer.
    const int err = int(code & ~kOwnCode);
    return QStringLiteral("the system reports \"%1\" (code %2)").arg(QString::fromLocal8Bit(strerror(err))).arg(err);
}

bool osCodeKnown(uint32_t code) { return causeOfCode(code) != nullptr; }

bool osCodeIsLostMedium(uint32_t code)
{
    const OsCause *c = causeOfCode(code);
    return c && c->lostMedium;
}

DbFile::~DbFile() { close(); }

DbFile::DbFile(DbFile &&o) noexcept
    : fd_(o.fd_), writable_(o.writable_), view_(o.view_), viewLength_(o.viewLength_), path_(std::move(o.path_)),
      folderFd_(o.folderFd_), baseName_(std::move(o.baseName_)), absoluteName_(std::move(o.absoluteName_)),
      device_(o.device_), inode_(o.inode_), knownSize_(o.knownSize_), lookDue_(o.lookDue_),
      writtenSinceLook_(o.writtenSinceLook_), sizeAtLook_(o.sizeAtLook_)
{
    o.fd_ = -1;
    o.folderFd_ = -1;
    o.view_ = nullptr;
    o.viewLength_ = 0;
}

DbFile &DbFile::operator=(DbFile &&o) noexcept
{
    if (this != &o) {
        close();
        fd_ = o.fd_;
        writable_ = o.writable_;
        view_ = o.view_;
        viewLength_ = o.viewLength_;
        path_ = std::move(o.path_);
        folderFd_ = o.folderFd_;
        baseName_ = std::move(o.baseName_);
        absoluteName_ = std::move(o.absoluteName_);
        device_ = o.device_;
        inode_ = o.inode_;
        knownSize_ = o.knownSize_;
        lookDue_ = o.lookDue_;
        sizeAtLook_ = o.sizeAtLook_;
        writtenSinceLook_ = o.writtenSinceLook_;
        o.fd_ = -1;
        o.folderFd_ = -1;
        o.view_ = nullptr;
        o.viewLength_ = 0;
    }
    return *this;
}

namespace {

// The folder a file was just opened in, held open (O_PATH) so that the file's name can
// be looked up there whatever the folder is called later; -1 when there is none to be
// had (no descriptor left) or the name no longer leads to the file just opened (the
// folder renamed or the file replaced in between): its name is then looked up whole.
int openFolderOf(const QString &path, const QByteArray &baseName, const struct stat &opened)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    int dirFd;
    do {
        dirFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (dirFd < 0 && errno == EINTR);
    if (dirFd < 0)
        return -1;
    struct stat named {};
    if (::fstatat(dirFd, baseName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev
        || named.st_ino != opened.st_ino) {
        ::close(dirFd);
        return -1;
    }
    return dirFd;
}

} // namespace

void DbFile::open(const QString &path, Access access, Create create)
{
    close();
    // Whatever may be written is opened without following a link in the file's place:
    // a link in a shared folder would turn a table's writes (or a new file's emptying)
    // onto a file elsewhere. A read-only open may read through one.
    const bool writing = access == Access::ReadWrite || create == Create::Truncate;
    int flags = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    if (create == Create::Truncate)
        flags |= O_CREAT | O_TRUNC;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    const OpenHook &hook = openHook().get();
    int refused = hook ? hook(path, access) : 0;
    if (!refused)
        refused = injectedFault(Step::Open, path);
    if (refused) {
        fd = -1;
        errno = refused;
    } else if (writing) {
        fd = openForWriteNoLink(path, flags);
    } else {
        do {
            fd = ::open(native.constData(), flags | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        const int err = errno;
        const QString why = err == ELOOP ? QStringLiteral("The file is a symbolic link, which is not followed for writing")
                                         : QString::fromLocal8Bit(strerror(err));
        throw makeError(kSubsystem, create == Create::Truncate ? EG_CREATE : EG_OPEN,
                        create == Create::Truncate ? QStringLiteral("CREATE") : QStringLiteral("OPEN"), why, path,
                        osCodeFromErrno(err), true, true);
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw makeError(kSubsystem, EG_OPEN, QStringLiteral("OPEN"), QStringLiteral("Not a regular file"), path, 5, true, false);
    }
    fd_ = fd;
    writable_ = access == Access::ReadWrite;
    path_ = path;
    absoluteName_ = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // An open that may write looks at its name before its writes, and holds its folder
    // for when the whole name no longer leads to it: a table whose data folder was
    // renamed or moved meanwhile is still found there (its files are all there, under the
    // folder's new name). A read-only open writes nothing, and keeps its descriptors to one.
    baseName_ = QFile::encodeName(QFileInfo(path).fileName());
    if (writing)
        folderFd_ = openFolderOf(path, baseName_, st);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    knownSize_ = int64_t(st.st_size);
    lookDue_ = false;
    writtenSinceLook_ = false;
}

void DbFile::close()
{
    unmap();
    if (fd_ >= 0)
        ::close(fd_); // closing the description drops its OFD locks
    fd_ = -1;
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderFd_ = -1;
    writable_ = false;
}

int64_t DbFile::readSome(int64_t offset, void *buf, int64_t size) const
{
    if (size <= 0)
        return 0;
    bool shortRead = false;
    if (const int err = injectedFault(Step::Read, path_, &shortRead))
        throw makeError(kSubsystem, EG_READ, QStringLiteral("READ"), QString::fromLocal8Bit(strerror(err)), path_,
                        osCodeFromErrno(err));
    const Transferred got = readFully(fd_, buf, size_t(shortRead ? size / 2 : size), offset);
    if (got.error)
        throw makeError(kSubsystem, EG_READ, QStringLiteral("READ"), QString::fromLocal8Bit(strerror(got.error)), path_,
                        osCodeFromErrno(got.error));
    return int64_t(got.bytes);
}

void DbFile::readExact(int64_t offset, void *buf, int64_t size) const
{
    if (offset < 0 || size < 0 || readSome(offset, buf, size) != size)
        throw makeError(kSubsystem, EG_CORRUPTION, QStringLiteral("READ"), QStringLiteral("File is shorter than its header says"), path_);
}

void DbFile::writeAt(int64_t offset, const void *buf, int64_t size)
{
    if (!writable_)
        throw makeError(kSubsystem, EG_READONLY, QStringLiteral("WRITE"), QStringLiteral("File is open read-only"), path_);
    if (const WriteHook &hook = writeHook().get())
        hook(path_, offset, size);
    if (size <= 0)
        return;
    int err = injectedFault(Step::Write, path_);
    if (!err) {
        if (lookDue_) {
            // The operation's look at the file under its name, made as it first writes.
            lookDue_ = false;
            const QString op = QStringLiteral("WRITE");
            const int64_t now = namedInPlace(op, EG_WRITE, op, false);
            requireWhole(now, op, false);
            sizeAtLook_ = now;
        } else if (!writtenSinceLook_ || offset + size >= knownSize_) {
            // The first write since the file was last looked at looks again: the checks
            // of its change came before it, and a change of the file may have come
            // between. A later one that ends inside the part of the file known whole
            // cannot hide a cut: the file stays shorter than known, which the sync that
            // ends the change (or confirmWritten, or the next look) finds, as it finds a
            // file removed. One that reaches the known end could fill a cut back up
            // behind a hole of zeros: it looks first.
            requireHeld(QStringLiteral("WRITE"));
        }
        writtenSinceLook_ = true;
        const Transferred put = writeFully(fd_, buf, size_t(size), offset);
        // What did reach the file counts even when the rest failed.
        knownSize_ = std::max<int64_t>(knownSize_, offset + int64_t(put.bytes));
        err = put.error;
    }
    if (err)
        throw makeError(kSubsystem, EG_WRITE, QStringLiteral("WRITE"), QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
}

int64_t DbFile::size() const
{
    Looked st;
    int err = injectedFault(Step::Size, path_);
    if (!err)
        err = lookAt(fd_, "", AT_EMPTY_PATH, st);
    if (err)
        throw makeError(kSubsystem, EG_READ, QStringLiteral("STAT"), QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
    knownSize_ = std::max<int64_t>(knownSize_, st.size);
    return st.size;
}

int64_t DbFile::sizeAnew()
{
    knownSize_ = 0;
    return size();
}

namespace {

// How a file is no longer the one under its name.
enum class Gone {
    Removed,
    Replaced,
    // Its whole name leads nowhere, yet the file has a name: moved out of its folder, or
    // its folder renamed or moved, which the whole name cannot tell apart.
    RemovedOrFolderMoved,
    // The file is still in the folder it was opened in, but another folder now stands
    // under that folder's name (a copy put in its place, a link re-pointed): whoever
    // opens the table from now on opens the other one.
    FolderReplaced,
};

// A write (or a sync) refused because the file is no longer the one under its name.
ERROR notInPlace(const QString &operation, const QString &path, Gone how, bool done)
{
    const QString what = how == Gone::Replaced
        ? QStringLiteral("The file was replaced by another of the same name while it was open")
        : how == Gone::FolderReplaced
        ? QStringLiteral("The file's folder was replaced by another of the same name while the file was open (its "
                         "folder renamed and another put in its place, or the link it was reached through pointed "
                         "elsewhere)")
        : how == Gone::Removed
        ? QStringLiteral("The file was removed from its folder while it was open")
        : QStringLiteral("The file was removed from its folder, or its folder was renamed or moved, while it was open");
    ERROR e = makeError(kSubsystem, EG_WRITE, operation,
                        what + (done ? QStringLiteral(", so what was written to it is lost")
                                     : QStringLiteral(", so nothing was written to it")),
                        path);
    e.SUBCODE = kSubcodeNotInPlace;
    return e;
}

} // namespace

int64_t DbFile::namedInPlace(const QString &operation, uint32_t lookCode, const QString &lookOperation, bool done) const
{
    // The name is looked at without following a link: a link put in the file's place is
    // another file, and the program never writes through one. Where the name still
    // leads to the open file, its size is the open file's: one call answers both.
    Looked named;
    if (folderFd_ >= 0)
        return namedInFolder(operation, lookCode, lookOperation, done);
    const int err = lookAt(AT_FDCWD, absoluteName_.constData(), AT_SYMLINK_NOFOLLOW, named);
    if (err != 0) {
        if (err != ENOENT && err != ENOTDIR)
            throw makeError(kSubsystem, lookCode, lookOperation, QString::fromLocal8Bit(strerror(err)), path_,
                            osCodeFromErrno(err));
        // Looked up in its own folder, the file is not there. Looked up by its whole name,
        // a file that still has a name may be in its folder under the folder's new name.
        Looked open;
        const bool unsure = folderFd_ < 0 && (lookAt(fd_, "", AT_EMPTY_PATH, open) != 0 || open.links > 0);
        throw notInPlace(operation, path_, unsure ? Gone::RemovedOrFolderMoved : Gone::Removed, done);
    }
    if (named.device != device_ || named.inode != inode_)
        throw notInPlace(operation, path_, Gone::Replaced, done);
    return named.size;
}

int64_t DbFile::namedInFolder(const QString &operation, uint32_t lookCode, const QString &lookOperation, bool done) const
{
    const auto lookFailed = [&](int err) {
        return makeError(kSubsystem, lookCode, lookOperation, QString::fromLocal8Bit(strerror(err)), path_,
                         osCodeFromErrno(err));
    };
    // The whole name first: where it leads to the open file (the everyday case) that one
    // look answers. It may lead elsewhere while the file is still in the folder it was
    // opened in: that folder was renamed or moved and another put under its name, or the
    // link the folder was reached through now points at another. A write would then go
    // to files no later open reads.
    Looked named;
    const int err = lookAt(AT_FDCWD, absoluteName_.constData(), AT_SYMLINK_NOFOLLOW, named);
    if (err == 0 && named.device == device_ && named.inode == inode_)
        return named.size;
    if (err != 0 && err != ENOENT && err != ENOTDIR)
        throw lookFailed(err);
    Looked inFolder;
    const int folderErr = lookAt(folderFd_, baseName_.constData(), AT_SYMLINK_NOFOLLOW, inFolder);
    if (folderErr != 0 && folderErr != ENOENT && folderErr != ENOTDIR)
        throw lookFailed(folderErr);
    const bool stillThere = folderErr == 0 && inFolder.device == device_ && inFolder.inode == inode_;
    if (err == 0)
        throw notInPlace(operation, path_, stillThere ? Gone::FolderReplaced : Gone::Replaced, done);
    if (!stillThere)
        throw notInPlace(operation, path_, folderErr == 0 ? Gone::Replaced : Gone::Removed, done);
    // The whole name leads nowhere, and the file is in its folder: the folder was renamed
    // or moved, and its tables go with it, unless another folder stands under its old
    // name (one that lacks this file).
    const int slash = absoluteName_.lastIndexOf('/');
    Looked folderNow;
    Looked folderHeld;
    if (slash > 0 && lookAt(AT_FDCWD, absoluteName_.left(slash).constData(), 0, folderNow) == 0
        && lookAt(folderFd_, "", AT_EMPTY_PATH, folderHeld) == 0
        && (folderNow.device != folderHeld.device || folderNow.inode != folderHeld.inode))
        throw notInPlace(operation, path_, Gone::FolderReplaced, done);
    return inFolder.size;
}

int64_t DbFile::sizeInPlace(const QString &operation) const
{
    if (const int err = injectedFault(Step::Size, path_))
        throw makeError(kSubsystem, EG_READ, QStringLiteral("STAT"), QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
    const int64_t size = namedInPlace(operation, EG_READ, QStringLiteral("STAT"), false);
    knownSize_ = std::max<int64_t>(knownSize_, size);
    writtenSinceLook_ = false;
    return size;
}

void DbFile::requireWhole(int64_t size, const QString &operation, bool done) const
{
    // Written past a cut, the bytes would land beyond the file's new end and leave a
    // hole of zeros before them, in a file whose header counts what is no longer there:
    // the file is damaged, and nothing is written. Cut once written, what was written
    // may have gone with the cut: the write failed.
    if (size < knownSize_)
        throw makeError(kSubsystem, done ? EG_WRITE : EG_CORRUPTION, operation,
                        done ? QStringLiteral("The file was cut short while it was open, so what was written to it may be lost")
                             : QStringLiteral("The file was cut short while it was open, so nothing was written to it"),
                        path_);
    knownSize_ = size;
}

int64_t DbFile::sizeHeld(const QString &operation, bool done) const
{
    // One look at the open file tells both: a file with no name left was removed (or
    // another renamed over it), which the name tells apart, and its size is the size now.
    Looked open;
    if (const int err = lookAt(fd_, "", AT_EMPTY_PATH, open))
        throw makeError(kSubsystem, EG_WRITE, operation, QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
    return open.links == 0 ? namedInPlace(operation, EG_WRITE, operation, done) : open.size;
}

void DbFile::requireHeld(const QString &operation) const
{
    // The checks an operation makes before it writes (its look at the name among them)
    // come before its writes, and a file may be removed or cut in between: a write that
    // writeAt() says must look, looks at the open file as it writes. A file moved out of
    // its folder in the meantime keeps a name; the next look at the name (the sync that
    // ends the change, or the check of the next one) finds it gone.
    requireWhole(sizeHeld(operation, false), operation, false);
    writtenSinceLook_ = false;
}

void DbFile::confirmWritten(const QString &operation) const
{
    requireWhole(sizeHeld(operation, true), operation, true);
}

void DbFile::requireSynced() const
{
    const QString op = QStringLiteral("SYNC");
    requireWhole(namedInPlace(op, EG_WRITE, op, true), op, true);
}

void DbFile::truncate(int64_t size)
{
    if (const WriteHook &hook = writeHook().get())
        hook(path_, size, 0);
    unmap();
    int err = injectedFault(Step::Truncate, path_);
    if (!err) {
        lookDue_ = false;
        requireHeld(QStringLiteral("TRUNCATE"));
        if (::ftruncate(fd_, off_t(size)) == 0)
            knownSize_ = size;
        else
            err = errno;
    }
    if (err)
        throw makeError(kSubsystem, EG_WRITE, QStringLiteral("TRUNCATE"), QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
}

const char *DbFile::map(int64_t length)
{
    unmap();
    if (fd_ < 0 || length <= 0 || uint64_t(length) > uint64_t(SIZE_MAX))
        return nullptr;
    if (injectedFault(Step::Map, path_))
        return nullptr;
    void *p = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // The file's pages are entered in the view now, in one call: reads that jump about
    // the file (in index order) would otherwise each stop for a page fault, which no
    // prefetch can take ahead of time. Only the part inside the file, and of a file of
    // more than 256 MB only its start, so that opening a huge table for one record stays
    // quick; a kernel without the advice leaves the faults to the reads.
    struct stat st {};
    if (fstat(fd_, &st) == 0 && st.st_size > 0) {
        const int64_t page = ::sysconf(_SC_PAGESIZE);
        const int64_t inside = std::min<int64_t>({length, int64_t(st.st_size), int64_t(256) << 20}) / page * page;
        if (inside > 0)
            ::madvise(p, size_t(inside), MADV_POPULATE_READ);
    }
    view_ = p;
    viewLength_ = length;
    return static_cast<const char *>(view_);
}

void DbFile::unmap()
{
    if (view_)
        ::munmap(view_, size_t(viewLength_));
    view_ = nullptr;
    viewLength_ = 0;
}

void DbFile::sync()
{
    if (fd_ < 0)
        return;
    // A failed flush is a write that did not reach the disk (a full disk on a network
    // share, a failing disk): the caller must not count it as done.
    int err = injectedFault(Step::Sync, path_);
    if (!err && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        err = errno;
    if (err)
        throw makeError(kSubsystem, EG_WRITE, QStringLiteral("SYNC"), QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
    // Flushed into a file removed or cut meanwhile, the writes are not where the
    // folder's table is, or not whole: the caller must not count them as done. A
    // read-only open writes nothing (and may have read through a link).
    if (writable_)
        requireSynced();
}

bool DbFile::tryLock(int64_t offset, int64_t len, LockKind kind)
{
    struct flock fl {};
    // A shared lock on a file opened read-only is allowed; an exclusive one needs write
    // access, so a read-only open asks for a shared lock where it would exclude others.
    fl.l_type = (kind == LockKind::Exclusive && writable_) ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(len);
    fl.l_pid = 0;
    if (injectedFault(Step::Lock, path_))
        return false;
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        return false;
    }
    return true;
}

void DbFile::lockWait(int64_t offset, int64_t len, LockKind kind)
{
    struct flock fl {};
    fl.l_type = (kind == LockKind::Exclusive && writable_) ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(len);
    fl.l_pid = 0;
    if (const int err = injectedFault(Step::Lock, path_))
        throw makeError(kSubsystem, EG_LOCK, QStringLiteral("LOCK"), QString::fromLocal8Bit(strerror(err)), path_, osCodeFromErrno(err));
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
        if (errno == EINTR)
            continue;
        throw makeError(kSubsystem, EG_LOCK, QStringLiteral("LOCK"), QString::fromLocal8Bit(strerror(errno)), path_, OS_LOCK_VIOLATION);
    }
}

void DbFile::unlock(int64_t offset, int64_t len)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(len);
    fl.l_pid = 0;
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

Hook<DbFile::WriteHook> &DbFile::writeHook()
{
    static Hook<WriteHook> hook;
    return hook;
}

Hook<DbFile::OpenHook> &DbFile::openHook()
{
    static Hook<OpenHook> hook;
    return hook;
}

Hook<DbFile::FaultHook> &DbFile::faultHook()
{
    static Hook<FaultHook> hook;
    return hook;
}

} // namespace platform::db
