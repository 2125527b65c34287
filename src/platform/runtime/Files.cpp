#include "platform/runtime/Files.h"

#include "platform/db/DbFile.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

thread_local int lastError = 0;
thread_local int lastErrno = 0; // the same failure as the system told it

bool fail(int err)
{
    lastErrno = err;
    lastError = int(db::osCodeFromErrno(err));
    return false;
}

mode_t currentUmask()
{
    // umask can only be read by setting it; put it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool succeed()
{
    lastError = 0;
    return true;
}

// "C:\\x" and "c:x": the drive means nothing here.
QString dropDrive(const QString &name)
{
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 128)
        return name.mid(2);
    return name;
}

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The entry of dir equal to name without regard to case; empty when there is none.
// Sorted so the pick is the same on every run when several differ only in case.
QString findEntry(const QString &dir, const QString &name)
{
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return QString();
}

// A temporary file beside the target (named from dir, the prefix (copyTempPrefix() unless
// told) and six random characters), held by a lock of its own for as long as it is
// written: a start-up of the program on another workstation sweeps up such files only
// when it can lock them, which a writer that was killed no longer stops it from doing
// (removeUnusedTemporary). Returns the descriptor with tmp its name, or -1 with errno set.
int makeTemporary(const QByteArray &dir, QByteArray &tmp, const QByteArray &prefix = copyTempPrefix().toLatin1())
{
    for (int tries = 0;; ++tries) {
        tmp = dir + "/" + prefix + "XXXXXX";
        const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (out < 0)
            return -1;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET; // the whole file, however long it grows
        if (::fcntl(out, F_OFD_SETLK, &lock) != 0) {
            const int err = errno;
            if (err != EAGAIN && err != EACCES)
                return out; // a file system without locks: written unlocked, as ever
            // A sweep holds it, and is about to remove it: another name.
            ::close(out);
            if (tries < 16)
                continue;
            errno = err;
            return -1;
        }
        // Swept between its making and the lock: the name is no longer this file's.
        struct stat mine {}, named {};
        if (::fstat(out, &mine) == 0 && ::lstat(tmp.constData(), &named) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino)
            return out;
        ::close(out);
        if (tries >= 16) {
            errno = ENOENT;
            return -1;
        }
    }
}

// The end of a write through a temporary file beside the target: synced and renamed over
// the target when nothing failed (err 0), else removed; closed only then, so its lock
// stands until its name is gone.
bool finishTemporary(int out, const QByteArray &tmp, const QByteArray &dst, const QByteArray &dir, int err)
{
    if (!err && ::fsync(out) != 0)
        err = errno;
    if (!err && ::rename(tmp.constData(), dst.constData()) != 0)
        err = errno;
    if (err)
        ::unlink(tmp.constData());
    if (::close(out) != 0 && !err)
        err = errno;
    if (err)
        return fail(err);
    // Make the rename itself durable.
    const int d = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return succeed();
}

// Who else may read or write a file beyond its mode says: its access ACL (a data folder
// shared with a group or a service is often granted that way), as the extended attribute
// the kernel keeps it in, copied from the file replaced onto its replacement. Set after
// the mode: a chmod rewrites the ACL's mask entry, while setting the ACL sets the mode's
// permission bits from it and leaves the set-ID bits. A file without one leaves its
// replacement without one too, whatever a default ACL of the folder gave the temporary.
// A file system without ACLs has nothing to copy. Returns 0, or the errno of a failure.
int copyAccessAcl(const QByteArray &from, int to)
{
    static const char kAcl[] = "system.posix_acl_access";
    std::vector<char> acl;
    for (;;) {
        const ssize_t size = ::lgetxattr(from.constData(), kAcl, nullptr, 0);
        if (size < 0) {
            if (errno == EOPNOTSUPP)
                return 0;
            if (errno != ENODATA)
                return errno;
            if (::fremovexattr(to, kAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP)
                return errno;
            return 0;
        }
        acl.resize(std::size_t(size));
        const ssize_t got = ::lgetxattr(from.constData(), kAcl, acl.data(), acl.size());
        if (got < 0 && errno == ERANGE)
            continue; // changed in between: read it again
        if (got < 0)
            return errno == ENODATA ? 0 : errno;
        return ::fsetxattr(to, kAcl, acl.data(), std::size_t(got), 0) == 0 ? 0 : errno;
    }
}

// A file replaced keeps who may read it: its mode, its access ACL, and its owner and
// group where the system lets us give them (a file made private stays private). A new
// one is made as any file made without a temporary would be: newFileMode less the umask.
// Given to the temporary out that is to take dst's place. Returns 0, or the errno of a failure.
int keepAccessOf(const QByteArray &dst, int out, unsigned newFileMode)
{
    struct stat old {};
    const bool replacing = ::lstat(dst.constData(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mode = replacing ? old.st_mode & 07777 : mode_t(newFileMode) & 0777 & ~currentUmask();
    if (replacing) {
        if (::fchown(out, old.st_uid, old.st_gid) != 0 && ::fchown(out, uid_t(-1), old.st_gid) != 0) {
            // Not ours to give: the file gets our group, as any file we make would.
        }
        // Set-user-ID and set-group-ID bits lend the rights of the file's owner and group:
        // on a file that now belongs to the writer they would lend the writer's, which
        // nobody granted. They stay only where both were given back.
        struct stat made {};
        if (::fstat(out, &made) != 0)
            return errno;
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid)
            mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if (::fchmod(out, mode) != 0)
        return errno;
    return replacing ? copyAccessAcl(dst, out) : 0;
}

} // namespace

QString resolvePath(const QString &name)
{
    QString n = dropDrive(name);
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool trailingSlash = n.endsWith(QLatin1Char('/'));

    if (!n.startsWith(QLatin1Char('/'))) {
        QString base = GetDefault();
        if (base.isEmpty())
            base = QDir::currentPath() + QLatin1Char('/');
        n = base + n;
    }

    // "." and ".." lexically, before any lookup, so a missing folder can still be left by "..".
    QStringList parts;
    for (const QString &p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }

    QString out = QLatin1String("/") + parts.join(QLatin1Char('/'));
    if (!exists(out)) {
        out.clear();
        bool missing = false;
        for (const QString &p : parts) {
            const QString dir = out.isEmpty() ? QStringLiteral("/") : out;
            QString real = p;
            if (!missing && !exists(out + QLatin1Char('/') + p)) {
                real = findEntry(dir, p);
                if (real.isEmpty()) {
                    missing = true;
                    real = p;
                }
            }
            out += QLatin1Char('/') + real;
        }
        if (out.isEmpty())
            out = QStringLiteral("/");
    }
    if (trailingSlash && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

bool File(const QString &name)
{
    const auto isFile = [](const QString &path) { return QFileInfo(path).isFile(); };
    if (name.isEmpty())
        return false;
    if (isFile(resolvePath(name)))
        return true;
    const QString plain = dropDrive(name);
    if (plain.contains(QLatin1Char('/')) || plain.contains(QLatin1Char('\\')))
        return false;
    for (const QString &folder : VOGetPath().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString f = folder.trimmed();
        if (!f.isEmpty() && isFile(resolvePath(f + QLatin1Char('/') + plain)))
            return true;
    }
    return false;
}

bool FErase(const QString &name)
{
    if (::unlink(QFile::encodeName(resolvePath(name)).constData()) != 0)
        return fail(errno == EISDIR ? EACCES : errno); // a folder is not erased: access denied, as on Windows
    return succeed();
}

bool FRename(const QString &from, const QString &to)
{
    const QString src = resolvePath(from);
    QString dst = resolvePath(to);
    // Renaming a file to another case of its own name: the resolver found the file
    // itself, so spell the new name as the caller gave it.
    if (dst == src) {
        QString given = dropDrive(to);
        given.replace(QLatin1Char('\\'), QLatin1Char('/'));
        dst = QFileInfo(dst).path() + QLatin1Char('/') + given.section(QLatin1Char('/'), -1);
    }
    // A link is neither moved into a file's place nor replaced: what it points at must
    // not become, or stop being, one of the program's files behind the user's back.
    if (isSymLink(src) || isSymLink(dst))
        return fail(ELOOP);
    if (::rename(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) != 0)
        return fail(errno);
    return succeed();
}

bool FCopy(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(resolvePath(from));
    const QByteArray dst = QFile::encodeName(resolvePath(to));
    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(dst)).path());

    if (isSymLink(QFile::decodeName(dst)))
        return fail(ELOOP); // never replaced: see FRename
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(errno);
    struct stat st {};
    const int statErr = ::fstat(in, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EACCES : 0; // folders, devices: no
    if (statErr) {
        ::close(in);
        return fail(statErr);
    }

    QByteArray tmp;
    const int out = makeTemporary(dir, tmp);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fail(err);
    }

    int err = 0;
    char buf[65536];
    for (;;) {
        const Transferred got = readFully(in, buf, sizeof buf);
        err = got.error ? got.error : writeFully(out, buf, got.bytes).error;
        if (err || got.bytes < sizeof buf)
            break;
    }
    ::close(in);

    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!err && ::fchmod(out, st.st_mode & 07777) != 0)
        err = errno;
    if (!err && ::futimens(out, times) != 0)
        err = errno;
    return finishTemporary(out, tmp, dst, dir, err);
}

bool FWriteWhole(const QString &to, const std::vector<std::pair<const void *, std::size_t>> &parts,
                 unsigned newFileMode)
{
    const QByteArray dst = QFile::encodeName(resolvePath(to));
    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(dst)).path());
    if (isSymLink(QFile::decodeName(dst)))
        return fail(ELOOP);
    QByteArray tmp;
    const int out = makeTemporary(dir, tmp);
    if (out < 0)
        return fail(errno);
    int err = 0;
    for (const auto &[data, size] : parts) {
        if ((err = writeFully(out, data, size).error))
            break;
    }
    if (!err)
        err = keepAccessOf(dst, out, newFileMode);
    return finishTemporary(out, tmp, dst, dir, err);
}

namespace {

// The loop every whole transfer needs: one call moves some bytes from where the last
// stopped; a signal before any moved is tried again.
template <typename Call> Transferred transferFully(std::size_t size, bool writing, Call call)
{
    Transferred t;
    while (t.bytes < size) {
        const ssize_t n = call(t.bytes);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t.error = errno;
            break;
        }
        if (n == 0) {
            if (writing)
                t.error = ENOSPC;
            break;
        }
        t.bytes += std::size_t(n);
    }
    return t;
}

} // namespace

Transferred readFully(int fd, void *buf, std::size_t size)
{
    char *p = static_cast<char *>(buf);
    return transferFully(size, false, [&](std::size_t done) { return ::read(fd, p + done, size - done); });
}

Transferred readFully(int fd, void *buf, std::size_t size, std::int64_t offset)
{
    char *p = static_cast<char *>(buf);
    return transferFully(size, false,
                         [&](std::size_t done) { return ::pread(fd, p + done, size - done, off_t(offset + std::int64_t(done))); });
}

Transferred writeFully(int fd, const void *buf, std::size_t size)
{
    const char *p = static_cast<const char *>(buf);
    return transferFully(size, true, [&](std::size_t done) { return ::write(fd, p + done, size - done); });
}

Transferred writeFully(int fd, const void *buf, std::size_t size, std::int64_t offset)
{
    const char *p = static_cast<const char *>(buf);
    return transferFully(size, true,
                         [&](std::size_t done) { return ::pwrite(fd, p + done, size - done, off_t(offset + std::int64_t(done))); });
}

int makeHeldTemporary(const QString &folder, const QString &prefix, QString &path)
{
    QByteArray tmp;
    const int fd = makeTemporary(QFile::encodeName(folder), tmp, QFile::encodeName(prefix));
    if (fd >= 0)
        path = QFile::decodeName(tmp);
    return fd;
}

int replaceWithTemporary(int fd, const QString &tmp, const QString &target, unsigned newFileMode)
{
    const QByteArray dst = QFile::encodeName(target);
    const QByteArray dir = QFile::encodeName(QFileInfo(target).path());
    // Not one of the runtime's file functions: FError() stays what the last of them left.
    const int runtimeError = lastError;
    const int err = keepAccessOf(dst, fd, newFileMode);
    const bool done = finishTemporary(fd, QFile::encodeName(tmp), dst, dir, err);
    lastError = runtimeError;
    if (done)
        return 0;
    // finishTemporary keeps the failure as the runtime's code; the caller wants errno's.
    return err ? err : lastErrno;
}

int sweepUnusedTemporaries(const QString &folder, const QString &prefix)
{
    int removed = 0;
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*")},
                                                     QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        // Only the names the writer makes (six characters after the prefix): anything else
        // is somebody's own file.
        if (name.size() != prefix.size() + 6)
            continue;
        if (removeUnusedTemporary(QDir(folder).filePath(name)))
            ++removed;
    }
    return removed;
}

int FError() { return lastError; }

QString copyTempPrefix() { return QStringLiteral(".vlcopy-"); }

// Every write to a temporary, and the chown, chmod and time setting at its end, changes
// its inode, and the inode's change time is one no program can set back (unlike the
// modification time, which FCopy sets to its source's): the time since that change is
// how long its writer has been silent. A writer never waits for anything
// but the disk while it holds a temporary (no user, no lock): it is silent at most for
// one write call (FWriteWhole hands over a whole picture, under a gigabyte of pixels, at
// once; FCopy 64 KiB at a time) or for the sync at its end, which on a share that caches
// writes may carry the whole file, a few gigabytes at the very most. At the pace of a
// slow network share that is well under an hour. The clock read is this workstation's,
// the change time the file server's, and the two can disagree by hours (one set to local
// time as if it were UTC). A day is beyond both by far; a leftover only takes up room
// until a start after that.
std::chrono::seconds staleTemporaryAge() { return std::chrono::hours(24); }

Hook<WallClock> &temporaryClockHook()
{
    static Hook<WallClock> hook;
    return hook;
}

namespace {

// A temporary this user may not open, so not lock, either: removed when it is stale.
bool removeStaleTemporary(const QByteArray &name)
{
    using namespace std::chrono;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const system_clock::time_point changed(
        duration_cast<system_clock::duration>(seconds(st.st_ctim.tv_sec) + nanoseconds(st.st_ctim.tv_nsec)));
    const system_clock::time_point now = temporaryClockHook() ? temporaryClockHook().get()() : system_clock::now();
    return now - changed > staleTemporaryAge() && ::unlink(name.constData()) == 0;
}

} // namespace

bool removeUnusedTemporary(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return (errno == EACCES || errno == EPERM) && removeStaleTemporary(name);
    struct flock lock {};
    lock.l_type = F_RDLCK; // meets a writer's lock, and needs no write access to the file
    lock.l_whence = SEEK_SET;
    // Held by its writer, or a file system that cannot tell: left alone either way. While
    // this lock stands, a writer cannot take the file up either (makeTemporary).
    bool removed = false;
    struct stat locked {}, named {};
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0 && ::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
        ::lstat(name.constData(), &named) == 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

int openForWriteNoLink(const QString &path, int flags, unsigned mode)
{
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: a pipe planted under the name must not hang the open.
    int fd;
    do {
        fd = ::open(native.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Without O_CREAT a link in place gives ELOOP too; a dangling one under O_CREAT
        // and O_EXCL gives EEXIST, which is said as what it is.
        if (errno == EEXIST && isSymLink(path))
            errno = ELOOP;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool openAppendNoLink(QFile &file, bool *made)
{
    const QString path = file.fileName();
    bool created = true;
    int fd = openForWriteNoLink(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = openForWriteNoLink(path, O_WRONLY | O_APPEND);
    }
    if (fd < 0)
        return false;
    struct stat checked {};
    ::fstat(fd, &checked);
    // Opened by name after the check; the same file, or it was swapped meanwhile.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Append);
    struct stat now {};
    const bool same = opened && ::fstat(file.handle(), &now) == 0 && now.st_dev == checked.st_dev && now.st_ino == checked.st_ino;
    ::close(fd);
    if (!same) {
        if (opened)
            file.close();
        errno = opened ? ELOOP : EACCES;
        return false;
    }
    if (made)
        *made = created;
    return true;
}

bool isSymLink(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace platform
