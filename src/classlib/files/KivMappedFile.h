#pragma once
// A read-only binary file object: the whole file is mapped into memory when opened and
// every read comes from the mapping through a cursor. Writing is refused with the write
// fault 29, and a position before the start with 131. A read of bytes the file has lost
// since it was opened (another program shortened it) reads nothing and answers 38.
//
// Every read asks the file's present size first, so a cut made before the read is
// answered so whatever the program does with its signals. A cut that races the copy (made
// after that look, while the bytes are copied) makes the copy fault with SIGBUS, and the
// read answers 38 only where the SIGBUS handler that the process's first copy from a
// mapped file installs is still the action in place and the reading thread does not
// block SIGBUS. Otherwise the fault goes on as the system and the program have it: to an
// action the program set after that first copy (a crash reporter's), or, with SIGBUS
// left at its default, ignored or blocked in the reading thread, the process ends by
// SIGBUS.
#include "classlib/files/KivFileBin.h"

namespace library {

class KIVMAPPEDFILE : public KIVFILEBIN
{
    Q_OBJECT
public:
    using KIVFILEBIN::KIVFILEBIN;
    ~KIVMAPPEDFILE() override;

    // Always answers CLOSED, as no handle is exposed: ISOPEN tells success. The mode is
    // not used. An empty file opens with size 0.
    intptr_t OPEN(uint32_t mode = FO_READ) override;
    intptr_t CREATE() override;
    uint32_t CLOSE() override;
    uint32_t COMMIT() override;

    uint32_t READ(QByteArray &buffer, std::optional<uint32_t> count = std::nullopt) override;
    // A null pointer copies nothing, leaves the cursor and answers the count there is.
    uint32_t READBLOCK(void *to, uint32_t count) override;
    uint32_t READBUFFER(void *to, uint32_t count) override { return READBLOCK(to, count); }
    QByteArray READSTR(uint32_t count = 2048) override;
    // Only CR LF ends a line: a lone LF or CR stays in it (a CR taken last is dropped).
    // A file shortened since it was opened gives the lines it still holds whole; 38
    // only when its present end comes before the line's end and the maximum.
    QByteArray READLINE(uint32_t maximum = 256) override;

    uint32_t WRITE(const QByteArray &data, std::optional<uint32_t> count = std::nullopt) override;
    uint32_t WRITELINE(const QByteArray &line, std::optional<uint32_t> count = std::nullopt) override;
    uint32_t WRITETEXT(const QString &text, std::optional<uint32_t> count = std::nullopt) override;
    uint32_t WRITEBLOCK(const void *from, uint32_t count) override;
    uint32_t WRITEBUFFER(const void *from, uint32_t count) override;
    uint32_t COPYFROM(KIVFILEBIN &source, uint32_t count) override;
    bool __SETDATETIME(int32_t value) override;

    // The end is the size, as for the other file objects: GOBOTTOM answers it.
    double SEEK(double distance, uint32_t origin) override;
    double TELL() override { return cursor_; }
    double GOTOP() override;
    double GOBOTTOM() override;
    double GOTO(double position) override;
    void REWIND() override;
    bool IsEOF() override;
    int32_t POSITION() override { return int32_t(cursor_); }
    double setPOSITION(int32_t position) override { return GOTO(position); }
    double SIZE() const override { return viewSize_; }
    double __UPDATESIZE() override { return viewSize_; }

    intptr_t HANDLE() const override { return CLOSED; }
    intptr_t FILEHANDLE() const override { return CLOSED; }

private:
    uint32_t refuseWrite();
    uint32_t take(uint32_t count) const;
    // How many of count bytes from the cursor the file holds now (a system call).
    uint32_t present(uint32_t count) const;
    // count bytes from the cursor into to; false, with the error set, when the file no
    // longer holds them all.
    bool copyOut(void *to, uint32_t count);
    // The same for count bytes the file was just seen to hold.
    bool copyPresent(void *to, uint32_t count);
    // Answers false with 38: bytes the file no longer holds.
    bool refuseLost();
    bool moveTo(double position);

    const unsigned char *view_ = nullptr;
    uint32_t viewSize_ = 0;
    uint32_t cursor_ = 0;
};

} // namespace library
