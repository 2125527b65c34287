#pragma once
// A disk file read and written at its current position: bytes, blocks, strings, lines
// and text, little-endian integers, seeking, the size, and the file's last-write date
// and time. Failures never raise: each operation records an error code in the object
// (ERRORCODE, with Windows numbering: 2 not found, 5 access denied, 6 the object is not
// open, 112 disk full ...) and answers an empty result.
#include "platform/runtime/FileSpec.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace library {

// low + high * 65536 with the bit pattern kept as a signed 32-bit number.
int32_t WORDSTOLONG(uint16_t low, uint16_t high);

// The Windows error code for a POSIX errno value, and a text for such a code.
uint32_t winErrorFromErrno(int err);
QString DosErrString(uint32_t code);

class KIVFILEBIN : public QObject
{
    Q_OBJECT
public:
    static constexpr intptr_t CLOSED = -1;
    // Open modes (the access part of the runtime's open flags; sharing flags are ignored).
    static constexpr uint32_t FO_READ = 0, FO_WRITE = 1, FO_READWRITE = 2;

    KIVFILEBIN();
    explicit KIVFILEBIN(const QString &path);
    explicit KIVFILEBIN(const platform::FILESPEC &spec);
    ~KIVFILEBIN() override;

    // Lifetime. OPEN and CREATE close first; both answer FILEHANDLE (CLOSED on failure).
    // Neither follows a symbolic link when the file is opened for writing.
    Q_INVOKABLE virtual intptr_t OPEN(uint32_t mode = FO_READ);
    Q_INVOKABLE virtual intptr_t CREATE();
    Q_INVOKABLE virtual uint32_t CLOSE();
    Q_INVOKABLE uint32_t DESTROY() { return CLOSE(); }
    Q_INVOKABLE virtual uint32_t COMMIT();

    // Reading at the position.
    // READ: count missing = the buffer's length, or 2048 when that is 0; buffer := what was read.
    virtual uint32_t READ(QByteArray &buffer, std::optional<uint32_t> count = std::nullopt);
    virtual uint32_t READBLOCK(void *to, uint32_t count);
    virtual uint32_t READBUFFER(void *to, uint32_t count);
    Q_INVOKABLE virtual QByteArray READSTR(uint32_t count = 2048);
    // One line without its line end (CR LF or LF), at most `maximum` bytes; a line longer
    // than that is read on by the next call.
    Q_INVOKABLE virtual QByteArray READLINE(uint32_t maximum = 256);
    // Text in the Windows ANSI code page.
    virtual uint32_t READTEXT(QString &buffer, std::optional<uint32_t> count = std::nullopt);
    Q_INVOKABLE int READBYTE();
    Q_INVOKABLE int16_t READSHORT();
    Q_INVOKABLE uint16_t READWORD();
    Q_INVOKABLE int32_t READLONG();
    Q_INVOKABLE uint32_t READDWORD();

    // Writing at the position; SIZE is re-measured after every write on an open object.
    virtual uint32_t WRITE(const QByteArray &data, std::optional<uint32_t> count = std::nullopt);
    // count bytes of the line, then CR LF.
    virtual uint32_t WRITELINE(const QByteArray &line, std::optional<uint32_t> count = std::nullopt);
    virtual uint32_t WRITETEXT(const QString &text, std::optional<uint32_t> count = std::nullopt);
    virtual uint32_t WRITEBLOCK(const void *from, uint32_t count);
    virtual uint32_t WRITEBUFFER(const void *from, uint32_t count);
    // Copies up to count bytes from the source's position to this object's, in chunks
    // of 32,000 bytes, stopping early at the source's end; answers the bytes copied.
    virtual uint32_t COPYFROM(KIVFILEBIN &source, uint32_t count);

    // Position and size. Origins: 0 from the start, 1 from the position, 2 from the end.
    Q_INVOKABLE virtual double SEEK(double distance, uint32_t origin);
    Q_INVOKABLE virtual double TELL();
    Q_INVOKABLE virtual double GOTOP() { return SEEK(0, 0); }
    Q_INVOKABLE virtual double GOBOTTOM() { return SEEK(0, 2); }
    Q_INVOKABLE virtual double GOTO(double position) { return SEEK(position, 0); }
    Q_INVOKABLE virtual void REWIND();
    Q_INVOKABLE virtual bool IsEOF();
    Q_INVOKABLE virtual int32_t POSITION() { return int32_t(int64_t(TELL())); }
    Q_INVOKABLE virtual double setPOSITION(int32_t position) { return SEEK(position, 0); }
    Q_INVOKABLE virtual double SIZE() const { return dwSize_; }
    Q_INVOKABLE virtual double __UPDATESIZE();

    // Errors.
    Q_INVOKABLE virtual uint32_t __UPDATEERROR();
    Q_INVOKABLE bool ERROR() const { return dwError_ != 0; }
    Q_INVOKABLE uint32_t ERRORCODE() const { return dwError_; }
    Q_INVOKABLE QString ERRSTRING() const;

    // The file.
    Q_INVOKABLE virtual intptr_t HANDLE() const { return hFile_; }
    Q_INVOKABLE virtual intptr_t FILEHANDLE() const { return hFile_; }
    Q_INVOKABLE bool ISOPEN() const { return hFile_ != CLOSED; }
    const platform::FILESPEC *FILESPEC() const { return spec_.get(); }
    Q_INVOKABLE bool EXIST() const { return spec_ && spec_->FIND(); }

    // Last-write date and time. The assignments open a closed file for the change (and
    // close it again) and answer the date or time as it now reads.
    Q_INVOKABLE QDate DATECHANGED() const;
    Q_INVOKABLE QString TIMECHANGED() const;
    Q_INVOKABLE QDate setDATECHANGED(QDate date);
    Q_INVOKABLE QString setTIMECHANGED(const QString &time);
    // The DOS date/time value (date word high, time word low) of the open file, 0 on failure.
    Q_INVOKABLE int32_t __GETDATETIME();
    Q_INVOKABLE virtual bool __SETDATETIME(int32_t value);
    Q_INVOKABLE bool __SETDATETIME2(uint16_t dateWord, uint16_t timeWord);

protected:
    // The error of the last low-level file call, 0 after a successful one.
    void noteErrno(int err) { lastErr_ = err ? winErrorFromErrno(err) : 0; }
    void noteOk() { lastErr_ = 0; }
    bool refuseClosed();
    intptr_t openWith(int flags);

    std::unique_ptr<platform::FILESPEC> spec_;
    intptr_t hFile_ = CLOSED;
    uint32_t dwError_ = 0;
    uint32_t dwSize_ = 0;
    uint32_t lastErr_ = 0;
};

} // namespace library
