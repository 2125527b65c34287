/*
 * Reads, writes, positions, measures and dates a file through a POSIX descriptor while reporting
 * errors as Windows numbers. OPEN and CREATE share openWith, block and text reads end in
 * READBUFFER, and writes end in WRITEBUFFER. An operation first records its outcome in lastErr_,
 * then __UPDATEERROR publishes it as dwError_, the code ERRSTRING describes. Where the size is
 * refreshed too, __UPDATESIZE must come after __UPDATEERROR, because it may add an error of its
 * own.
 */
#include "classlib/files/KivFileBin.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/DosTime.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Words.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace library {

namespace {

constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
// Bounds the memory COPYFROM uses, whatever the length of the copy.
constexpr uint32_t COPY_CHUNK = 32000;

} // namespace

int32_t WORDSTOLONG(uint16_t low, uint16_t high)
{
    // The result is signed: a packed date from 2044 on has a year field of 64 or more, which sets
    // the top bit and makes the long negative.
    return int32_t(platform::WORDSTODWORD(low, high));
}

uint32_t winErrorFromErrno(int err)
{
    // Several errno values share one number, so the mapping cannot be reversed. A number added
    // here needs its text in DosErrString, or it gets the text of the default case.
    switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ELOOP: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case ESPIPE: return 25;
    case EIO: return 29;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENOSPC: case EDQUOT: return 112;
    case ENAMETOOLONG: return 206;
    case EFBIG: return 223;
    default: return 31; // a device that does not work: no closer Windows code
    }
}

QString DosErrString(uint32_t code)
{
    switch (code) {
    case 0: return QStringLiteral("The operation completed successfully.");
    case 2: return QStringLiteral("The system cannot find the file specified.");
    case 3: return QStringLiteral("The system cannot find the path specified.");
    case 4: return QStringLiteral("The system cannot open the file.");
    case 5: return QStringLiteral("Access is denied.");
    case 6: return QStringLiteral("The handle is invalid.");
    case 8: return QStringLiteral("Not enough storage is available to process this command.");
    case 19: return QStringLiteral("The media is write protected.");
    case 25: return QStringLiteral("The drive cannot locate a specific area or track on the disk.");
    case 29: return QStringLiteral("The system cannot write to the specified device.");
    case 38: return QStringLiteral("Reached the end of the file.");
    case 80: return QStringLiteral("The file exists.");
    case 87: return QStringLiteral("The parameter is incorrect.");
    case 112: return QStringLiteral("There is not enough space on the disk.");
    case 131: return QStringLiteral("An attempt was made to move the file pointer before the beginning of the file.");
    case 206: return QStringLiteral("The filename or extension is too long.");
    case 223: return QStringLiteral("The file size exceeds the limit allowed and cannot be saved.");
    default: return QStringLiteral("A device attached to the system is not functioning.");
    }
}

// While spec_ is null, openWith fails with error 2 and the date and time calls answer empty
// values.
KIVFILEBIN::KIVFILEBIN() = default;

KIVFILEBIN::KIVFILEBIN(const QString &path) : spec_(std::make_unique<platform::FILESPEC>(path)) {}

KIVFILEBIN::KIVFILEBIN(const platform::FILESPEC &spec) : spec_(std::make_unique<platform::FILESPEC>(spec)) {}

KIVFILEBIN::~KIVFILEBIN()
{
    // Dropping an open object still closes its file.
    if (hFile_ != CLOSED)
        ::close(int(hFile_));
}

bool KIVFILEBIN::refuseClosed()
{
    if (hFile_ != CLOSED)
        return false;
    // Written straight to dwError_, past lastErr_, so the next __UPDATEERROR replaces it. A caller
    // that gets true must return without using the handle.
    dwError_ = ERROR_INVALID_HANDLE;
    return true;
}

intptr_t KIVFILEBIN::openWith(int flags)
{
    // Closing first keeps a reopen from leaking the old descriptor; the outcome of the open then
    // replaces that of the close.
    CLOSE();
    if (!spec_) {
        lastErr_ = 2;
    } else {
        const QString path = spec_->FULLPATH();
        int fd;
        // CREATE asks for O_RDWR, so its O_CREAT takes the other branch and this ::open needs no
        // permission argument.
        if ((flags & O_ACCMODE) == O_RDONLY)
            fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        else
            fd = platform::openForWriteNoLink(path, flags);
        if (fd < 0) {
            noteErrno(errno);
        } else {
            hFile_ = fd;
            noteOk();
        }
    }
    // Error before size: __UPDATESIZE reports an oversized file only while dwError_ is 0, and a
    // later __UPDATEERROR would wipe that report.
    __UPDATEERROR();
    __UPDATESIZE();
    return FILEHANDLE();
}

intptr_t KIVFILEBIN::OPEN(uint32_t mode)
{
    // Just the two low bits choose the access; a value that is neither FO_WRITE nor FO_READWRITE
    // opens for reading.
    switch (mode & 3) {
    case FO_WRITE: return openWith(O_WRONLY);
    case FO_READWRITE: return openWith(O_RDWR);
    default: return openWith(O_RDONLY);
    }
}

intptr_t KIVFILEBIN::CREATE()
{
    // An existing file is emptied, and the read-write access lets the caller read back what it
    // wrote.
    return openWith(O_RDWR | O_CREAT | O_TRUNC);
}

uint32_t KIVFILEBIN::CLOSE()
{
    // On a closed object nothing is closed and the last recorded outcome is published again.
    if (hFile_ != CLOSED) {
        if (::close(int(hFile_)) == 0)
            noteOk();
        else
            noteErrno(errno);
        // Forgotten even when close fails: Linux has released the descriptor by then, and a second
        // close could hit a file opened since under the same number.
        hFile_ = CLOSED;
        dwSize_ = 0;
    }
    return __UPDATEERROR();
}

uint32_t KIVFILEBIN::COMMIT()
{
    if (refuseClosed())
        return dwError_;
    if (::fsync(int(hFile_)) == 0)
        noteOk();
    else
        noteErrno(errno);
    return __UPDATEERROR();
}

uint32_t KIVFILEBIN::__UPDATEERROR()
{
    dwError_ = lastErr_;
    return dwError_;
}

QString KIVFILEBIN::ERRSTRING() const
{
    // Tested ahead of DosErrString, which would give both codes its default text.
    if (dwError_ == 256)
        return QStringLiteral("Disk Full");
    if (dwError_ == 257)
        return QStringLiteral("EOF was already reached when a read was tried");
    return DosErrString(dwError_);
}

// ---- reading

uint32_t KIVFILEBIN::READBUFFER(void *to, uint32_t count)
{
    if (refuseClosed())
        return 0;
    noteOk();
    const platform::Transferred got = platform::readFully(int(hFile_), to, count);
    // The bytes counted before a failure are still answered, so a caller must tell a failure from
    // the end of the file by the error, not by a short count.
    if (got.error)
        noteErrno(got.error);
    __UPDATEERROR();
    return uint32_t(got.bytes);
}

uint32_t KIVFILEBIN::READBLOCK(void *to, uint32_t count)
{
    if (refuseClosed())
        return 0;
    // Returns before READBUFFER, so a zero count on an open file leaves the previous error
    // standing.
    if (count == 0)
        return 0;
    return READBUFFER(to, count);
}

uint32_t KIVFILEBIN::READ(QByteArray &buffer, std::optional<uint32_t> count)
{
    if (refuseClosed())
        return 0;
    // Without a count the present size of the buffer says how much to read, and an empty buffer
    // means 2048 bytes. An explicit 0 stays 0 and empties the buffer.
    uint32_t want = count ? *count : uint32_t(buffer.size());
    if (!count && want == 0)
        want = 2048;
    QByteArray fresh(qsizetype(want), Qt::Uninitialized);
    const uint32_t n = READBUFFER(fresh.data(), want);
    // Cuts off the uninitialized tail that a short read leaves.
    fresh.truncate(n);
    buffer = fresh;
    return n;
}

QByteArray KIVFILEBIN::READSTR(uint32_t count)
{
    if (refuseClosed())
        return {};
    QByteArray out;
    READ(out, count);
    return out;
}

QByteArray KIVFILEBIN::READLINE(uint32_t maximum)
{
    if (refuseClosed())
        return {};
    QByteArray line;
    noteOk();
    char c;
    while (uint32_t(line.size()) < maximum) {
        // One byte at a time leaves the position just past the line feed, with nothing read ahead
        // to give back.
        const platform::Transferred got = platform::readFully(int(hFile_), &c, 1);
        if (got.error) {
            noteErrno(got.error);
            break;
        }
        // At the end of the file an unterminated last line is answered as it is. An empty answer
        // can also be a blank line, so IsEOF has to tell the two apart.
        if (got.bytes == 0)
            break;
        if (c == '\n') {
            if (line.endsWith('\r'))
                line.chop(1);
            break;
        }
        line.append(c);
    }
    // A line cut at the maximum just before its end: step over the end so the next call
    // does not answer an empty line.
    if (uint32_t(line.size()) >= maximum && lastErr_ == 0) {
        char end[2];
        const off_t here = ::lseek(int(hFile_), 0, SEEK_CUR);
        // Looks ahead without moving the position. With a maximum of 2 and "ab\r\ncd" it sees CR
        // LF and steps over both, so the next call starts at "cd". Testing n keeps end[1] from
        // being used when one byte was left.
        const ssize_t n = ::pread(int(hFile_), end, 2, here);
        if (n >= 1 && end[0] == '\n')
            ::lseek(int(hFile_), 1, SEEK_CUR);
        else if (n == 2 && end[0] == '\r' && end[1] == '\n')
            ::lseek(int(hFile_), 2, SEEK_CUR);
    }
    __UPDATEERROR();
    return line;
}

uint32_t KIVFILEBIN::READTEXT(QString &buffer, std::optional<uint32_t> count)
{
    if (refuseClosed())
        return 0;
    QByteArray bytes;
    // Characters can stand for bytes because code page 1252 has one byte for each; an empty text
    // leads READ to its default of 2048.
    if (!count)
        bytes.resize(buffer.size());
    const uint32_t n = READ(bytes, count);
    buffer = platform::fromCp1252(bytes);
    return n;
}

namespace {

uint32_t littleEndian(const QByteArray &bytes)
{
    // Runs from the last byte to the first: the bytes 34 12 (hex) give 0x1234. A short read gives
    // the value of the bytes present, and none give 0, so the numeric reads cannot show the end of
    // the file by their result.
    uint32_t v = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(bytes.at(i));
    return v;
}

} // namespace

int KIVFILEBIN::READBYTE()
{
    return int(littleEndian(READSTR(1)));
}

int16_t KIVFILEBIN::READSHORT()
{
    // Keeps the 16 bits and reads them as signed: the bytes FF FF give -1, where READWORD gives
    // 65535.
    return int16_t(uint16_t(littleEndian(READSTR(2))));
}

uint16_t KIVFILEBIN::READWORD()
{
    return uint16_t(littleEndian(READSTR(2)));
}

int32_t KIVFILEBIN::READLONG()
{
    return int32_t(littleEndian(READSTR(4)));
}

uint32_t KIVFILEBIN::READDWORD()
{
    return littleEndian(READSTR(4));
}

// ---- writing

uint32_t KIVFILEBIN::WRITEBUFFER(const void *from, uint32_t count)
{
    if (refuseClosed())
        return 0;
    noteOk();
    // A write that takes nothing comes back as ENOSPC, the disk-full code.
    const platform::Transferred got = platform::writeFully(int(hFile_), from, count);
    if (got.error)
        noteErrno(got.error);
    __UPDATEERROR();
    __UPDATESIZE();
    return uint32_t(got.bytes);
}

uint32_t KIVFILEBIN::WRITEBLOCK(const void *from, uint32_t count)
{
    if (refuseClosed())
        return 0;
    if (count == 0)
        return 0;
    return WRITEBUFFER(from, count);
}

uint32_t KIVFILEBIN::WRITE(const QByteArray &data, std::optional<uint32_t> count)
{
    if (refuseClosed())
        return 0;
    // Capped at the size of the data so that the write cannot run past the array: a count of 10
    // with 4 bytes writes 4.
    const uint32_t n = std::min<uint32_t>(count.value_or(uint32_t(data.size())), uint32_t(data.size()));
    return WRITEBUFFER(data.constData(), n);
}

uint32_t KIVFILEBIN::WRITELINE(const QByteArray &line, std::optional<uint32_t> count)
{
    if (refuseClosed())
        return 0;
    const uint32_t n = std::min<uint32_t>(count.value_or(uint32_t(line.size())), uint32_t(line.size()));
    // The line end is added after the cut and lies outside count, but is part of the answer: "abc"
    // with a count of 2 writes "ab" and CR LF and answers 4.
    return WRITEBUFFER((line.left(n) + "\r\n").constData(), n + 2);
}

uint32_t KIVFILEBIN::WRITETEXT(const QString &text, std::optional<uint32_t> count)
{
    // Converted first, so count means bytes of code page 1252.
    return WRITE(platform::toCp1252(text), count);
}

uint32_t KIVFILEBIN::COPYFROM(KIVFILEBIN &source, uint32_t count)
{
    // A closed source ends the call without setting an error on this object.
    if (!source.ISOPEN())
        return 0;
    if (refuseClosed())
        return 0;
    std::vector<char> chunk(COPY_CHUNK);
    uint32_t copied = 0;
    while (copied < count) {
        // A copy of 70000 bytes asks for 32000, 32000 and 6000.
        const uint32_t want = std::min(COPY_CHUNK, count - copied);
        const uint32_t got = source.READBUFFER(chunk.data(), want);
        if (got == 0)
            break;
        // After a short write the source has already moved by got, further than the bytes that
        // arrived here. Read errors stay with the source object, write errors with this one.
        const uint32_t put = WRITEBUFFER(chunk.data(), got);
        copied += put;
        // A short write (disk full) or a short read (the source's end) ends the copy.
        if (put < got || got < want)
            break;
    }
    return copied;
}

// ---- position and size

double KIVFILEBIN::SEEK(double distance, uint32_t origin)
{
    if (refuseClosed())
        return 0;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    // The distance is narrowed to a signed 32-bit number, so 4294967295, the unsigned form of -1,
    // moves one byte back from the current position or the end.
    const off_t p = ::lseek(int(hFile_), off_t(int32_t(int64_t(distance))), whence);
    if (p < 0) {
        // lseek gives EINVAL for a target before the beginning; as ESPIPE it is reported as 25
        // instead of 87.
        noteErrno(errno == EINVAL ? ESPIPE : errno);
        __UPDATEERROR();
        // A failed lseek does not move, so this answers the position held before the call.
        return double(::lseek(int(hFile_), 0, SEEK_CUR));
    }
    noteOk();
    __UPDATEERROR();
    return double(p);
}

double KIVFILEBIN::TELL()
{
    if (refuseClosed())
        return 0;
    // Leaves the error code alone, unlike SEEK.
    return double(::lseek(int(hFile_), 0, SEEK_CUR));
}

void KIVFILEBIN::REWIND()
{
    if (refuseClosed())
        return;
    if (::lseek(int(hFile_), 0, SEEK_SET) < 0)
        noteErrno(errno);
    else
        noteOk();
    __UPDATEERROR();
}

bool KIVFILEBIN::IsEOF()
{
    if (refuseClosed())
        return true;
    struct stat st {};
    // A file that is closed or cannot be measured counts as ended, so a loop that reads until
    // IsEOF stops.
    if (::fstat(int(hFile_), &st) != 0)
        return true;
    // The position can lie beyond the end after a SEEK, hence >= and not ==. It turns true once
    // the last byte is read, with no failed read needed.
    return ::lseek(int(hFile_), 0, SEEK_CUR) >= st.st_size;
}

double KIVFILEBIN::__UPDATESIZE()
{
    if (hFile_ == CLOSED) {
        dwSize_ = 0;
        return 0;
    }
    // Measured without moving the position or touching the error code, unless the
    // size does not fit the 32 bits it is told in: then SIZE is the largest it can
    // tell, and the error says it is not the file's (the 64-bit file object reads it).
    struct stat st {};
    // A file of 5000000000 bytes gives 4294967295 here and error 223 below, unless an earlier
    // error is already standing.
    dwSize_ = ::fstat(int(hFile_), &st) == 0 ? uint32_t(std::min<off_t>(st.st_size, UINT32_MAX)) : 0;
    if (st.st_size > off_t(UINT32_MAX) && dwError_ == 0)
        dwError_ = ERROR_FILE_TOO_LARGE;
    return dwSize_;
}

// ---- date and time

QDate KIVFILEBIN::DATECHANGED() const
{
    // Asks the file spec, not the open descriptor that __GETDATETIME reads.
    return spec_ ? spec_->DATECHANGED() : QDate();
}

QString KIVFILEBIN::TIMECHANGED() const
{
    return spec_ ? spec_->TIMECHANGED() : QString();
}

int32_t KIVFILEBIN::__GETDATETIME()
{
    if (hFile_ == CLOSED)
        return 0;
    struct stat st {};
    if (::fstat(int(hFile_), &st) != 0)
        return 0;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    const uint16_t date = platform::DATETODOSDATE(local.date());
    const uint16_t time = platform::TIMETODOSTIME(local.time().toString(QStringLiteral("hh:mm:ss")));
    if (date == 0)
        return 0;
    // The date takes the high word, so that a later stamp is the larger number when compared as
    // unsigned. An answer of 0 means no usable stamp.
    return WORDSTOLONG(time, date);
}

bool KIVFILEBIN::__SETDATETIME(int32_t value)
{
    if (hFile_ == CLOSED)
        return false;
    const auto bits = uint32_t(value);
    const uint16_t date = uint16_t(bits >> 16), time = uint16_t(bits & 0xFFFF);
    // The date word holds years since 1980 in 7 bits, the month in 4 and the day in 5: 0x5865 is
    // 44, 3, 5, or 5 March 2024. The time word counts seconds in twos: 0x6DAF is 13:45:30, and an
    // odd second cannot be expressed.
    const QDate d(1980 + (date >> 9), (date >> 5) & 15, date & 31);
    const QTime t((time >> 11) & 31, (time >> 5) & 63, (time & 31) * 2);
    // The bit fields can hold a month of 0 or 15 or a second of 62, which are refused before the
    // file is touched.
    if (!d.isValid() || !t.isValid())
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    // The stamp is taken as local time, matching __GETDATETIME.
    times[1].tv_sec = QDateTime(d, t).toSecsSinceEpoch();
    times[1].tv_nsec = 0;
    return ::futimens(int(hFile_), times) == 0;
}

bool KIVFILEBIN::__SETDATETIME2(uint16_t dateWord, uint16_t timeWord)
{
    // The words swap places: the date comes first here, but WORDSTOLONG takes the low word first.
    return __SETDATETIME(WORDSTOLONG(timeWord, dateWord));
}

QDate KIVFILEBIN::setDATECHANGED(QDate date)
{
    if (!spec_)
        return {};
    const bool wasOpen = ISOPEN();
    // Read access is enough, since setting an explicit time depends on who owns the file, not on a
    // writable descriptor.
    if (!wasOpen)
        OPEN(FO_READ);
    if (!ISOPEN())
        return {};
    // The present time is packed in again because both halves are set together. The result is not
    // checked; the answer is the date the spec reports afterwards.
    __SETDATETIME2(platform::DATETODOSDATE(date), platform::TIMETODOSTIME(TIMECHANGED()));
    if (!wasOpen)
        CLOSE();
    return DATECHANGED();
}

QString KIVFILEBIN::setTIMECHANGED(const QString &time)
{
    if (!spec_)
        return {};
    const bool wasOpen = ISOPEN();
    if (!wasOpen)
        OPEN(FO_READ);
    if (!ISOPEN())
        return {};
    // The mirror of setDATECHANGED: the present date is kept and the time replaced, to a
    // resolution of two seconds.
    __SETDATETIME2(platform::DATETODOSDATE(DATECHANGED()), platform::TIMETODOSTIME(time));
    // A file the caller had open stays open, with its position unchanged.
    if (!wasOpen)
        CLOSE();
    return TIMECHANGED();
}

} // namespace library
