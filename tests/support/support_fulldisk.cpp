/*
 * Gives a test a disk that can really run out. The constructor mounts a tmpfs of fixed size over
 * the folder, fill() appends to one filler file until the kernel reports ENOSPC, and unfill()
 * removes that file. Both rest on mounted_, or on the filler existing, so a refused mount leaves
 * the folder an ordinary one.
 */
#include "support_fulldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

const char *const kFiller = "zz-filler";

} // namespace

SmallFilesystem::SmallFilesystem(const QString &folder, qint64 bytes) : folder_(QDir(folder).absolutePath())
{
    if (::geteuid() != 0) {
        why_ = QStringLiteral("mounting a small filesystem needs root");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        why_ = QStringLiteral("a tmpfs could not be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallFilesystem::~SmallFilesystem()
{
    // Unmounts only what this object mounted. MNT_DETACH takes the mount out of the tree even
    // while files on it are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

bool SmallFilesystem::fill()
{
    if (!mounted_)
        return false;
    const QByteArray path = QFile::encodeName(folder_ + QLatin1Char('/') + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Big pieces first, then single bytes, so the last partly used block is taken too.
    bool full = false;
    // A short write counts as progress and the same size is tried again; only a failed write moves
    // on to the next smaller piece. The result of the one-byte round is the one returned.
    for (const qint64 piece : {qint64(64) << 10, qint64(4) << 10, qint64(512), qint64(1)}) {
        const QByteArray chunk(int(piece), 'f');
        for (;;) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            full = n < 0 && errno == ENOSPC;
            break;
        }
    }
    ::close(fd);
    return full;
}

void SmallFilesystem::unfill()
{
    QFile::remove(folder_ + QLatin1Char('/') + QLatin1String(kFiller));
}

} // namespace testsupport
