#pragma once
// A folder on a small filesystem of its own, for the tests of what the program does on
// a full disk: a tmpfs mounted over the folder for the span of one object, which the
// test fills up once its tables are made. Every test mounts its own, so tests running
// side by side never fill each other's disk. Mounting needs root (or the right to
// mount); where it is refused, mounted() is false and why() says why, for QSKIP.
//
// A full disk refuses only writes that need more room: a record rewritten in place, or
// a file grown within the block it already has, still goes through, as on a real disk.
#include <QString>

namespace testsupport {

class SmallFilesystem
{
public:
    // Mounts a filesystem of that many bytes over folder (which must exist and be empty).
    explicit SmallFilesystem(const QString &folder, qint64 bytes = qint64(4) << 20);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }

    // Takes every free block with a filler file: from now on a write that needs room fails
    // with "No space left on device". Returns whether the disk is full.
    bool fill();
    // Gives the room back (the filler goes).
    void unfill();

private:
    QString folder_;
    bool mounted_ = false;
    QString why_;
};

} // namespace testsupport
