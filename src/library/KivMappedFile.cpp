#include "library/KivMappedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {

namespace {
constexpr uint32_t ERROR_WRITE_FAULT = 29;
constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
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

uint32_t KIVMAPPEDFILE::READBLOCK(void *to, uint32_t count)
{
    if (refuseClosed())
        return 0;
    if (count == 0)
        return 0;
    const uint32_t n = take(count);
    if (to && n > 0) {
        std::memcpy(to, view_ + cursor_, n);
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
        buffer = QByteArray(reinterpret_cast<const char *>(view_ + cursor_), qsizetype(n));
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
    while (maximum > 0 && cursor_ < viewSize_) {
        const char c = char(view_[cursor_++]);
        --maximum;
        if (c == '\r') {
            pendingCR = true;
            continue;
        }
        if (pendingCR && c == '\n')
            break;
        if (pendingCR) {
            line.append('\r');
            pendingCR = false;
        }
        line.append(c);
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
