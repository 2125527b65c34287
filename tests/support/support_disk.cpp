/*
 * Mounts a tmpfs of fixed size so that a test meets a truly full or read-only disk. The
 * constructor settles whether there is a disk, and the other calls work on paths under the mount
 * point, so mounted() has to be checked first. Room is taken and given back through a single
 * filler file.
 */
#include "support_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

const char *const kFiller = "filler.bin";

} // namespace

SmallDisk::SmallDisk(int kilobytes, const QString &over) : mountPoint_(over.isEmpty() ? dir_.path() : QDir(over).absolutePath())
{
    if (::geteuid() != 0) {
        whyNot_ = QStringLiteral("mounting a small file system needs root (CI runs the tests as root)");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", 0, options.constData()) != 0) {
        whyNot_ = QStringLiteral("could not mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // Without a mount of its own there is nothing to undo, and detaching could hit one that was
    // there before.
    if (!mounted_)
        return;
    // Lazily: a file a failed test left open must not keep the mount (and its folder).
    ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
}

QString SmallDisk::sub(const QString &name) const
{
    QDir().mkpath(QDir(mountPoint_).filePath(name));
    return QDir(mountPoint_).filePath(name) + QLatin1Char('/');
}

bool SmallDisk::fill()
{
    // Appending lets a second fill carry on from a filler that was cut back.
    const int fd = ::open(QFile::encodeName(QDir(mountPoint_).filePath(QString::fromLatin1(kFiller))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    // Whole pages first, then single bytes into the last one.
    while (::write(fd, block, sizeof block) > 0) {
    }
    while (::write(fd, block, 1) > 0) {
    }
    // Read before close, which may change errno; a write that stopped for another reason gives
    // false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallDisk::fillLeaving(qint64 bytes)
{
    if (!fill())
        return false;
    const QString filler = QDir(mountPoint_).filePath(QString::fromLatin1(kFiller));
    const qint64 size = QFileInfo(filler).size();
    // A filler of 900000 bytes asked to leave 10000 is cut to 890000; one smaller than the request
    // stays whole and gives false.
    return size >= bytes && ::truncate(QFile::encodeName(filler).constData(), off_t(size - bytes)) == 0;
}

void SmallDisk::unfill() { QFile::remove(QDir(mountPoint_).filePath(QString::fromLatin1(kFiller))); }

void SmallDisk::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    ::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", flags, nullptr);
}

} // namespace testsupport
