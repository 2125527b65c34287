#pragma once
// File names as the program writes them ("LAYOUT.DBF", "assets\\Rose.bmp") mapped onto
// a case-sensitive Linux file system, and the runtime's file functions over them.
#include "platform/runtime/Hook.h"

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QFile;

namespace platform {

// The real path of a file named the Windows way: '\\' becomes '/', a leading drive
// "X:" is dropped, a relative name is taken from the default folder (the current
// folder when none is set), "." and ".." are applied, and each component is matched
// against the directory without regard to case (an exact-case entry wins). From the
// first component that does not exist on, the caller's spelling is kept, so new files
// are created as named. A trailing '/' is kept.
QString resolvePath(const QString &name);

// True when the file exists (folders do not count). A name without a folder is looked
// for in the default folder, then in each ';'-separated folder of VOGetPath().
bool File(const QString &name);

// Each returns true on success and sets FError(): 0, or the OS code of the failure
// (2 not found, 3 path not found, 5 access denied, ...).
bool FErase(const QString &name);
// Replaces an existing target atomically.
bool FRename(const QString &from, const QString &to);
// Copies through a synced temporary file renamed over the target, so a crash leaves
// either the old target or the whole copy. The copy keeps the source's modification time.
// A symbolic link in the target's place is refused (FError() the code of ELOOP), as is
// one given to FRename as either name.
bool FCopy(const QString &from, const QString &to);
// Writes a new file, or replaces one, whole or not at all: the bytes go to a synced
// temporary file beside the target (FCopy's), renamed over the target only once all
// of them are on disk; on any failure the target is as it was and nothing is left
// behind. A symbolic link in the target's place is refused (ELOOP), as by FCopy. A file
// replaced keeps its mode and its access ACL (and its owner and group where the system
// allows; where it does not, the set-user-ID and set-group-ID bits go); a new one gets
// newFileMode less the umask.
bool FWriteWhole(const QString &to, const std::vector<std::pair<const void *, std::size_t>> &parts,
                 unsigned newFileMode = 0666);
int FError();
// The start of the name of the temporary file FCopy and FWriteWhole write beside their
// target (six random characters follow); one left by a killed copy is the program's own
// to remove. The writer holds a lock on it (an open-file-description lock of the whole
// file) from its making until it has its final name, so a sweep on another workstation
// can tell one in use.
QString copyTempPrefix();
// Removes such a temporary file only when no writer holds it: true when it was removed;
// false when it is in use, gone, or not a regular file (a link is never followed). One
// this user may not open (another user's) cannot be asked: it goes only once it has not
// changed for longer than any write takes (staleTemporaryAge()).
bool removeUnusedTemporary(const QString &path);
// How long a temporary nobody can ask about must have been left unchanged to be taken
// for a killed writer's.
std::chrono::seconds staleTemporaryAge();
// The clock removeUnusedTemporary reads the age of such a temporary by; none: the system's.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
Hook<WallClock> &temporaryClockHook();

// A new empty file in folder, named prefix and six random characters, held from its
// making by the same lock as FCopy's temporaries, so that removeUnusedTemporary (and
// sweepUnusedTemporaries) leaves it alone while its writer lives and takes it once the
// writer was killed. Returns its descriptor (read and write) with path its name, or -1
// with errno set.
int makeHeldTemporary(const QString &folder, const QString &prefix, QString &path);
// Puts a finished temporary file (fd, tmp, made by makeHeldTemporary in target's folder)
// in target's place in one step: it takes the mode, ACL and owner of the file it replaces
// as FWriteWhole's do (a new one newFileMode less the umask), is synced, and renamed over
// target; on any failure it is removed and target is as it was. fd is closed either way.
// Returns 0, or the errno of the failure. target is replaced as named: a caller that means
// to write through a link in its place resolves the link first.
int replaceWithTemporary(int fd, const QString &tmp, const QString &target, unsigned newFileMode = 0666);
// Removes every temporary named prefix and six characters in folder that no writer holds
// (removeUnusedTemporary); returns how many went.
int sweepUnusedTemporaries(const QString &folder, const QString &prefix);

// Opens a file for writing without following a symbolic link in its place: a link
// there (dangling or not) is refused with ELOOP and whatever it points at stays as it
// is. flags are open(2)'s access and creation flags (O_WRONLY or O_RDWR, O_CREAT,
// O_EXCL, O_TRUNC, O_APPEND); the link refusal and close-on-exec are added. Anything but
// a regular file in that place (a pipe, a device, a folder) is refused too, with EISDIR
// for a folder and EINVAL otherwise. Every file the program makes or rewrites in a folder
// it shares with others is opened through here. Returns the descriptor, or -1 with
// errno set.
int openForWriteNoLink(const QString &path, int flags, unsigned mode = 0666);
// A QFile (its name set) opened for appending the same way: made when missing (made
// tells), and refused (false, errno ELOOP) where a link stands in its place. Nothing is
// written before the file opened is known to be the one under that name.
bool openAppendNoLink(QFile &file, bool *made = nullptr);
// True when the name is a symbolic link (not followed), whatever it points at.
bool isSymLink(const QString &path);

// What a whole read or write of a descriptor came to: the bytes moved, and the errno
// of the failure that stopped it (0 when none did).
struct Transferred
{
    std::size_t bytes = 0;
    int error = 0;
};

// Reads size bytes at the descriptor's position, or at offset without moving it,
// going on after a signal and after a short read: fewer bytes and no error means the
// file ended first. The bytes read before a failure are in buf and counted.
Transferred readFully(int fd, void *buf, std::size_t size);
Transferred readFully(int fd, void *buf, std::size_t size, std::int64_t offset);
// Writes all size bytes the same way. A write that takes nothing fails with ENOSPC
// rather than being tried for ever.
Transferred writeFully(int fd, const void *buf, std::size_t size);
Transferred writeFully(int fd, const void *buf, std::size_t size, std::int64_t offset);

} // namespace platform
