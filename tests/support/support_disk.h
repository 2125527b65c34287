#pragma once
// A small file system of one test's own: a tmpfs mounted on a temporary folder, which
// can be filled to the last byte or made read-only, as a real disk is, for root as for
// anyone (a folder's mode does not stop root). Mounting needs root, as CI runs the tests;
// elsewhere the test is skipped, saying why. Each test mounts its own and unmounts it.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SmallDisk
{
public:
    // Mounted on a folder of its own, or over the folder given (a test's data folder,
    // which then lies on the small disk; it must be empty).
    explicit SmallDisk(int kilobytes = 4096, const QString &over = QString());
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    // Why there is no disk (not root, mount refused).
    const QString &whyNot() const { return whyNot_; }
    // The mount point, with its separator; a folder inside it (made when missing).
    QString folder() const { return mountPoint_ + QLatin1Char('/'); }
    QString sub(const QString &name) const;

    // Takes up every byte left, so that the next write that needs room runs out of it
    // (a record rewritten in place still goes through, as on a real disk); true when the
    // disk is full. unfill gives the room back.
    bool fill();
    // Fills the disk but for about bytes (whole pages of the file system): room for a file
    // that size, not for two. True when done.
    bool fillLeaving(qint64 bytes);
    void unfill();
    // Remounts the disk read-only, or writable again.
    void setReadOnly(bool readOnly);

private:
    QTemporaryDir dir_;
    QString mountPoint_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace testsupport

// Skips the test when the disk could not be had.
#define REQUIRE_SMALL_DISK(disk)                                                                                      \
    do {                                                                                                               \
        if (!(disk).mounted())                                                                                         \
            QSKIP(qPrintable((disk).whyNot()));                                                                        \
    } while (false)
