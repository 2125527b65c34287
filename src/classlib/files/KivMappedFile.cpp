#include "classlib/files/KivMappedFile.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {

namespace {
constexpr uint32_t ERROR_WRITE_FAULT = 29;
constexpr uint32_t ERROR_HANDLE_EOF = 38;
constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
// READLINE looks at the view this many bytes at a time.
constexpr uint32_t LINE_CHUNK = 4096;

// Nothing keeps other programs from shortening a file while it is mapped here. A page
// of the view past the file's new end then answers every touch with SIGBUS, which would
// end the program. Every read first asks the file's present size and touches no byte
// the file no longer holds, so a cut made before the read never faults, whatever the
// program does with its signals: a thread may block them all, and the program may set
// its own SIGBUS action (a crash reporter's) after ours. Only a cut made between that
// look and the copy can fault; for that moment the copy runs under a guard that turns
// the signal into a failed copy, where our handler is still the one in place and the
// thread does not block SIGBUS. Elsewhere that fault is not ours to catch: an action the
// program set after ours gets it, and a blocked, ignored or default SIGBUS ends the
// process (the system does not let a fault be blocked or ignored). A SIGBUS outside a
// guarded copy, or one another program sends, goes on as it would have gone.
//
// The pointer is volatile and fenced around the copy: the handler reads it, which the
// compiler cannot see, and an optimised build once dropped the store before the copy.
thread_local sigjmp_buf *volatile guardedCopyJump = nullptr;
struct sigaction previousBusAction;
struct sigaction ourBusAction;

void unblockBusSignal()
{
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    ::pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
}

void onBusError(int sig, siginfo_t *info, void *context)
{
    // A fault comes with a positive code; kill, sigqueue and raise give zero or below.
    const bool fault = info && info->si_code > 0;
    if (sigjmp_buf *jump = guardedCopyJump; jump && fault)
        siglongjmp(*jump, 1);
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        if (previousBusAction.sa_sigaction)
            previousBusAction.sa_sigaction(sig, info, context);
        return;
    }
    // An ignored SIGBUS does not stop a fault from ending the process.
    if (previousBusAction.sa_handler == SIG_IGN && !fault)
        return;
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(sig);
        return;
    }
    // The default action ends the process: raised again with it in place, as returning
    // would swallow a signal that was sent. Were the process to go on, the guard stays.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(SIGBUS, &byDefault, nullptr);
    unblockBusSignal();
    ::raise(SIGBUS);
    ::sigaction(SIGBUS, &ourBusAction, nullptr);
}

// False when the bytes are no longer there to copy.
bool guardedCopy(void *to, const void *from, size_t count)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        ourBusAction.sa_sigaction = onBusError;
        ourBusAction.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ourBusAction.sa_mask);
        ::sigaction(SIGBUS, &ourBusAction, &previousBusAction);
    });
    sigjmp_buf jump;
    // The signal mask is not saved: that is a system call on every copy. Only SIGBUS,
    // blocked while its handler runs, is to be unblocked after a jump out of it.
    if (sigsetjmp(jump, 0) != 0) {
        guardedCopyJump = nullptr;
        unblockBusSignal();
        return false;
    }
    guardedCopyJump = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guardedCopyJump = nullptr;
    return true;
}
} // namespace

KIVMAPPEDFILE::~KIVMAPPEDFILE()
{
    if (view_)
        ::munmap(const_cast<unsigned char *>(view_), viewSize_);
}

intptr_t KIVMAPPEDFILE::OPEN(uint32_t)
{
    CLOSE();
    if (!spec_) {
        lastErr_ = 2;
        __UPDATEERROR();
        return CLOSED;
    }
    const int fd = ::open(QFile::encodeName(spec_->FULLPATH()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        noteErrno(errno);
        __UPDATEERROR();
        return CLOSED;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        noteErrno(errno ? errno : EINVAL);
        ::close(fd);
        __UPDATEERROR();
        return CLOSED;
    }
    // Positions are 32-bit here; a bigger file belongs to the 64-bit file object.
    if (st.st_size > off_t(UINT32_MAX)) {
        ::close(fd);
        lastErr_ = ERROR_FILE_TOO_LARGE;
        __UPDATEERROR();
        return CLOSED;
    }
    if (st.st_size > 0) {
        void *p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            noteErrno(errno);
            ::close(fd);
            __UPDATEERROR();
            return CLOSED;
        }
        view_ = static_cast<const unsigned char *>(p);
    }
    hFile_ = fd;
    viewSize_ = uint32_t(st.st_size);
    cursor_ = 0;
    noteOk();
    __UPDATEERROR();
    return CLOSED;
}

intptr_t KIVMAPPEDFILE::CREATE()
{
    refuseWrite();
    return CLOSED;
}

uint32_t KIVMAPPEDFILE::CLOSE()
{
    if (view_)
        ::munmap(const_cast<unsigned char *>(view_), viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
    cursor_ = 0;
    return KIVFILEBIN::CLOSE();
}

uint32_t KIVMAPPEDFILE::refuseWrite()
{
    dwError_ = ERROR_WRITE_FAULT;
    return 0;
}

uint32_t KIVMAPPEDFILE::COMMIT()
{
    refuseWrite();
    return ERROR_WRITE_FAULT;
}

uint32_t KIVMAPPEDFILE::WRITE(const QByteArray &, std::optional<uint32_t>) { return refuseWrite(); }
uint32_t KIVMAPPEDFILE::WRITELINE(const QByteArray &, std::optional<uint32_t>) { return refuseWrite(); }
uint32_t KIVMAPPEDFILE::WRITETEXT(const QString &, std::optional<uint32_t>) { return refuseWrite(); }
uint32_t KIVMAPPEDFILE::WRITEBLOCK(const void *, uint32_t) { return refuseWrite(); }
uint32_t KIVMAPPEDFILE::WRITEBUFFER(const void *, uint32_t) { return refuseWrite(); }
uint32_t KIVMAPPEDFILE::COPYFROM(KIVFILEBIN &, uint32_t) { return refuseWrite(); }

bool KIVMAPPEDFILE::__SETDATETIME(int32_t)
{
    // Opened for reading only: the file's times are not this object's to change.
    return false;
}

uint32_t KIVMAPPEDFILE::take(uint32_t count) const
{
    return std::min(count, viewSize_ - cursor_);
}

uint32_t KIVMAPPEDFILE::present(uint32_t count) const
{
    struct stat st {};
    if (::fstat(int(hFile_), &st) != 0 || st.st_size <= off_t(cursor_))
        return 0;
    return uint32_t(std::min(uint64_t(count), uint64_t(st.st_size) - cursor_));
}

bool KIVMAPPEDFILE::copyOut(void *to, uint32_t count)
{
    // Bytes the file has lost since it was mapped are not read: within the file's new
    // last page the view would show zeros for them, past it a touch faults. The file's
    // present size decides before any byte is touched (one system call a read, the
    // price of never faulting where the program's signals are not ours to catch).
    if (present(count) == count)
        return copyPresent(to, count);
    return refuseLost();
}

bool KIVMAPPEDFILE::copyPresent(void *to, uint32_t count)
{
    // The guard answers a file shortened since its size was asked.
    return guardedCopy(to, view_ + cursor_, count) || refuseLost();
}

bool KIVMAPPEDFILE::refuseLost()
{
    lastErr_ = ERROR_HANDLE_EOF;
    __UPDATEERROR();
    return false;
}

uint32_t KIVMAPPEDFILE::READBLOCK(void *to, uint32_t count)
{
    if (refuseClosed())
        return 0;
    if (count == 0)
        return 0;
    const uint32_t n = take(count);
    if (to && n > 0) {
        if (!copyOut(to, n))
            return 0;
        cursor_ += n;
    }
    noteOk();
    __UPDATEERROR();
    return n;
}

uint32_t KIVMAPPEDFILE::READ(QByteArray &buffer, std::optional<uint32_t> count)
{
    if (refuseClosed())
        return 0;
    uint32_t want = count ? *count : uint32_t(buffer.size());
    if (!count && want == 0)
        want = 2048;
    const uint32_t n = take(want);
    if (n > 0) {
        QByteArray bytes(qsizetype(n), Qt::Uninitialized);
        if (!copyOut(bytes.data(), n))
            return 0;
        buffer = bytes;
        cursor_ += n;
    }
    noteOk();
    __UPDATEERROR();
    return n;
}

QByteArray KIVMAPPEDFILE::READSTR(uint32_t count)
{
    if (refuseClosed())
        return {};
    QByteArray out;
    READ(out, count);
    return out;
}

QByteArray KIVMAPPEDFILE::READLINE(uint32_t maximum)
{
    if (refuseClosed())
        return {};
    QByteArray line;
    bool pendingCR = false;
    const uint32_t start = cursor_;
    char chunk[LINE_CHUNK];
    bool done = false;
    while (!done && maximum > 0 && cursor_ < viewSize_) {
        const uint32_t wanted = take(std::min(maximum, LINE_CHUNK));
        // A file shortened since it was mapped may still end this line before its
        // present end: the bytes it holds are looked at, and only if no line end is
        // among them is the line refused.
        const uint32_t n = present(wanted);
        if (!(n > 0 ? copyPresent(chunk, n) : refuseLost())) {
            cursor_ = start;
            return {};
        }
        uint32_t used = 0;
        while (used < n) {
            const char c = chunk[used++];
            if (c == '\r') {
                pendingCR = true;
                continue;
            }
            if (pendingCR && c == '\n') {
                done = true;
                break;
            }
            if (pendingCR) {
                line.append('\r');
                pendingCR = false;
            }
            line.append(c);
        }
        if (n < wanted && !done) {
            cursor_ = start;
            refuseLost();
            return {};
        }
        cursor_ += used;
        maximum -= used;
    }
    noteOk();
    __UPDATEERROR();
    return line;
}

bool KIVMAPPEDFILE::moveTo(double position)
{
    if (position < 0) {
        dwError_ = ERROR_NEGATIVE_SEEK;
        return false;
    }
    cursor_ = uint32_t(std::min(position, double(viewSize_)));
    noteOk();
    __UPDATEERROR();
    return true;
}

double KIVMAPPEDFILE::SEEK(double distance, uint32_t origin)
{
    if (refuseClosed())
        return cursor_;
    const double from = origin == 0 ? 0.0 : origin == 2 ? double(viewSize_) : double(cursor_);
    moveTo(from + distance);
    return cursor_;
}

double KIVMAPPEDFILE::GOTOP()
{
    return SEEK(0, 0);
}

double KIVMAPPEDFILE::GOBOTTOM()
{
    return SEEK(0, 2);
}

double KIVMAPPEDFILE::GOTO(double position)
{
    return SEEK(position, 0);
}

void KIVMAPPEDFILE::REWIND()
{
    SEEK(0, 0);
}

bool KIVMAPPEDFILE::IsEOF()
{
    if (refuseClosed())
        return true;
    return cursor_ >= viewSize_;
}

} // namespace library
