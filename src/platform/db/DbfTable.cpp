#include "platform/db/DbfTable.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>
#include <utility>

namespace platform::db {

namespace {

const QString kSubsystem = QStringLiteral("DBFNTX");

// Lock offsets: every workstation runs this code, so they never move.
constexpr int64_t kOpenLock = 0x7FFF0000;   // shared or exclusive open
constexpr int64_t kAppendLock = 0x7FFF0001; // append (.dbf) and memo allocation (.dbt)
// Every write of a shared open, to the table or its memo file, takes this byte of the
// table exclusively for its span; a reader that wants the two files as one consistent
// pair (a backup) holds it shared meanwhile, and the writes wait until it is done.
constexpr int64_t kWriteLock = 0x7FFF0002;
// How long a write waits for such a reader before it gives up with an error.
constexpr int kWriteWaitMs = 60000;
constexpr int64_t kRecordLockBase = 1000000000;
constexpr int64_t kFileLockLength = 1000000000; // [base, 2000000000)
constexpr uint32_t kMaxRecno = 999999999;

constexpr int kMemoBlock = 512;
constexpr int64_t kMemoCap = 16 * 1024 * 1024; // a longer memo is taken for damage
constexpr int kReadAhead = 64 * 1024;
// A scan that goes on reading in order reads ahead in larger steps, up to this: a long
// scan of a shared table then costs a system call a megabyte, not one a 64 KB.
constexpr int kMaxReadAhead = 1024 * 1024;
constexpr char kEof = 0x1A;
// Header byte 29, the language driver: 0x03 is Windows ANSI (code page 1252), the code
// page our text is stored in, so other dBASE tools read accents and the euro sign as we
// wrote them. Tables from elsewhere may carry any value; it is not checked on reading.
constexpr char kCodePageAnsi = 0x03;

uint16_t getLe16(const char *p)
{
    return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
uint32_t getLe32(const char *p)
{
    return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) | (uint32_t(uint8_t(p[3])) << 24);
}
void putLe16(char *p, uint32_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
void putLe32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// Header bytes 1-3: today as YY MM DD, YY counted from 1900.
void putDate(char *p, QDate date)
{
    p[0] = char(std::clamp(date.year() - 1900, 0, 255));
    p[1] = char(date.month());
    p[2] = char(date.day());
}

[[noreturn]] void fail(uint32_t genCode, const QString &operation, const QString &description,
                       const QString &fileName, uint32_t osCode = 0, bool canDefault = false, bool canRetry = false)
{
    throw makeError(kSubsystem, genCode, operation, description, fileName, osCode, canDefault, canRetry);
}

[[noreturn]] void corrupt(const QString &description, const QString &fileName)
{
    fail(EG_CORRUPTION, QStringLiteral("OPEN"), description, fileName);
}

ERROR inUse(const QString &path, uint32_t genCode = EG_OPEN, const QString &operation = QStringLiteral("OPEN"))
{
    return makeError(kSubsystem, genCode, operation, QStringLiteral("File is in use by another"), path,
                     OS_SHARING_VIOLATION, true, true);
}

// A file name beside the table with another extension, in the case of the table's own
// extension ("X.DBF" -> "X.DBT", "x.dbf" -> "x.dbt").
QString siblingPath(const QString &path, const char *ext)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    const QString lower = QString::fromLatin1(ext);
    if (suffix.isEmpty())
        return path + QLatin1Char('.') + lower;
    const bool upper = suffix == suffix.toUpper() && suffix != suffix.toLower();
    return path.left(path.size() - suffix.size()) + (upper ? lower.toUpper() : lower);
}

// The memo file beside a table, whatever the case of its name on disk.
QString resolvePathAbs(const QString &path) { return platform::resolvePath(QFileInfo(path).absoluteFilePath()); }

QString markerPath(const QString &path) { return siblingPath(path, "$pk"); }
QString packTablePath(const QString &path) { return siblingPath(path, "$db"); }
QString packMemoPath(const QString &path) { return siblingPath(path, "$dt"); }

// Makes renames and removals in the table's folder durable.
void syncFolder(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int err = errno;
        fail(EG_WRITE, QStringLiteral("RENAME"), QString::fromLocal8Bit(strerror(err)), to, osCodeFromErrno(err));
    }
}

// Opens a table or memo file. A read-only open still asks for write access where the
// file allows it, because only a writable description can hold an exclusive lock;
// the table itself refuses every write. A shared read-write open of a file the user may
// only read (a read-only folder or mount) goes on read-only, and readOnly says so: the
// table can still be looked at, and every write is refused. An exclusive open is for
// changing the table, so it fails instead.
void openDataFile(DbFile &file, const QString &path, bool &readOnly, bool shared)
{
    try {
        file.open(path, DbFile::Access::ReadWrite);
    } catch (const ERROR &e) {
        // A table that is a symbolic link is never written through it; it may still be
        // read where only reading was asked for.
        const bool linkToRead = e.OSCODE == kOsSymbolicLink && readOnly;
        if (!linkToRead && (e.OSCODE != 5 || (!readOnly && !shared)))
            throw;
        file.open(path, DbFile::Access::ReadOnly);
        readOnly = true;
    }
}

// Holds a lock for the span of one call (append, memo allocation).
class SpanLock
{
public:
    SpanLock(DbFile &file, int64_t offset, bool take) : file_(take ? &file : nullptr), offset_(offset)
    {
        if (file_)
            file_->lockWait(offset_, 1, DbFile::LockKind::Exclusive);
    }
    ~SpanLock()
    {
        if (file_)
            file_->unlock(offset_, 1);
    }
    SpanLock(const SpanLock &) = delete;
    SpanLock &operator=(const SpanLock &) = delete;

private:
    DbFile *file_;
    int64_t offset_;
};

// Holds the write byte of a shared open's table for the span of one write. A reader
// holding it keeps it only while it copies, so the wait is a short one; should it last,
// the write fails as a sharing conflict rather than hang the program.
//
// An append (or a write of the record count) takes the append byte with it: the two
// bytes lie side by side, so one lock call takes both and one lets them go, where
// taking them one after the other costs two calls each way on every append.
class WriteSpan
{
public:
    enum class Append { No, Yes };
    // heldShared: this open holds the write byte shared itself (holdWriters), and keeps
    // it so once its own write is done.
    WriteSpan(DbFile &dbf, bool shared, const QString &path, bool heldShared = false, Append append = Append::No)
        : file_(shared ? &dbf : nullptr), heldShared_(heldShared), append_(append == Append::Yes)
    {
        static_assert(kAppendLock + 1 == kWriteLock, "the append and write bytes are taken in one call");
        if (!file_)
            return;
        const int64_t from = append_ ? kAppendLock : kWriteLock;
        const int64_t len = kWriteLock + 1 - from;
        for (int waited = 0; !file_->tryLock(from, len, DbFile::LockKind::Exclusive); waited += 10) {
            if (waited >= kWriteWaitMs) {
                file_ = nullptr;
                throw inUse(path, EG_WRITE, QStringLiteral("WRITE"));
            }
            ::usleep(10000);
        }
    }
    ~WriteSpan()
    {
        if (!file_)
            return;
        // Going back from exclusive to shared is one step: no other write slips in.
        if (heldShared_ && file_->tryLock(kWriteLock, 1, DbFile::LockKind::Shared)) {
            if (append_)
                file_->unlock(kAppendLock, 1);
            return;
        }
        const int64_t from = append_ ? kAppendLock : kWriteLock;
        file_->unlock(from, kWriteLock + 1 - from);
    }
    WriteSpan(const WriteSpan &) = delete;
    WriteSpan &operator=(const WriteSpan &) = delete;

private:
    DbFile *file_;
    bool heldShared_;
    bool append_;
};

bool validFieldLength(char type, int len, int dec)
{
    switch (type) {
    case 'C': return len >= 1 && len <= 254 && dec == 0;
    case 'N': return len >= 1 && len <= 19 && dec >= 0 && (dec == 0 || dec <= len - 2);
    case 'L': return len == 1 && dec == 0;
    case 'D': return len == 8 && dec == 0;
    case 'M': return len == 10 && dec == 0;
    default: return false;
    }
}

// What other dBASE tools write is read a little more leniently than what we create.
bool readableFieldLength(char type, int len, int dec)
{
    switch (type) {
    case 'C': return len >= 1;
    case 'N': return len >= 1 && len <= 20 && dec >= 0 && (dec == 0 || dec < len);
    case 'L': return len == 1;
    case 'D': return len == 8;
    case 'M': return len == 10;
    default: return false;
    }
}

bool validFieldName(const QString &name)
{
    if (name.isEmpty() || name.size() > 10 || name[0].isDigit() || name[0] == QLatin1Char('_'))
        return false;
    for (QChar c : name) {
        if (!(c.isDigit() || c == QLatin1Char('_') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

QByteArray blankMemoHeader(uint32_t nextFree)
{
    QByteArray block(kMemoBlock, '\0');
    putLe32(block.data(), nextFree);
    block[16] = 0x03; // dBASE III memo file
    return block;
}

// A memo's blocks: its bytes, two end markers, zero padding to whole blocks.
QByteArray memoBlocks(const QByteArray &bytes)
{
    const qsizetype used = bytes.size() + 2;
    QByteArray out(((used + kMemoBlock - 1) / kMemoBlock) * kMemoBlock, '\0');
    std::memcpy(out.data(), bytes.constData(), size_t(bytes.size()));
    out[bytes.size()] = kEof;
    out[bytes.size() + 1] = kEof;
    return out;
}

QByteArray memoPointerText(uint64_t block) { return QByteArray::number(qulonglong(block)).rightJustified(10, ' '); }

} // namespace

struct DbfTable::Impl
{
    QString path;
    QString memoPath;
    OpenOptions options;
    DbFile dbf;
    DbFile dbt;
    std::vector<FieldDef> fields;
    QByteArray header; // as read, kept for pack
    int headerLen = 0;
    int recordLen = 0;
    uint32_t count = 0;
    QDate lastUpdate;
    bool modified = false;

    // An exclusive open reads records straight from a memory map of the table: no one
    // else writes to the file or shortens it meanwhile (zap and pack are ours, and
    // drop the view), and a read in index order, which jumps about the file, costs a
    // memory access instead of a system call. A table that cannot be mapped, and a
    // shared open, read through the buffer below.
    bool mapReads = false;
    // Records read ahead for sequential scans.
    QByteArray cache;
    uint32_t cacheFirst = 0;
    uint32_t cacheCount = 0;
    uint32_t lastRead = 0;
    int readAheadBytes = kReadAhead; // grows while a scan goes on in order

    // Whether this open wrote to the memo file since it last synced it: a commit syncs,
    // and so checks, only a file it wrote. A change that wrote no memo text has nothing
    // there to be lost, and a memo file put back meanwhile (whole, but shorter than this
    // open knew it) would fail that check after the table was written.
    bool memoWritten = false;
    bool memoWrittenBefore = false; // before the write takeBackMemo takes back

    // What this open knows of the memo blocks the table's records use: the least next
    // free block the records it has seen leave possible (each memo read, and one pass
    // over the table's pointers before its first memo write or check), and the next free
    // block it last read or wrote there. A memo file put back alone from an older copy
    // gives a next free block below either, and new text would go to blocks that records
    // of the table still point at: they would read it as theirs. checkMemo then looks at
    // the table's pointers anew, and refuses the memo file where they reach its next
    // free block.
    mutable uint64_t memoInUse = 0;
    uint64_t memoNextSeen = 0;
    bool memoScanned = false;
    void scanMemoPointers();
    void forgetMemoUse()
    {
        memoInUse = 0;
        memoNextSeen = 0;
        memoScanned = false;
    }

    std::set<uint32_t> recordLocks;
    bool fileLocked = false;
    bool writersHeld = false;

    bool hasMemo() const { return dbt.isOpen(); }
    int64_t recordOffset(uint32_t recno) const { return int64_t(headerLen) + int64_t(recno - 1) * recordLen; }
    void dropReadAhead()
    {
        cacheCount = 0;
        lastRead = 0;
    }
    uint32_t diskCount() const
    {
        char b[4];
        dbf.readExact(4, b, 4);
        return getLe32(b);
    }
    void requireWritable(const QString &operation) const
    {
        if (options.readOnly)
            fail(EG_READONLY, operation, QStringLiteral("Table is open read-only"), path);
    }
    void requireExclusive(const QString &operation) const
    {
        if (options.shared)
            fail(EG_SHARED, operation, QStringLiteral("Table must be open exclusively"), path);
        requireWritable(operation);
    }
    void checkBuffer(const QByteArray &buf, const QString &operation) const
    {
        if (buf.size() != recordLen)
            fail(EG_ARG, operation, QStringLiteral("Record buffer has the wrong length"), path);
    }
    const FieldDef &field(int index, const QString &operation) const
    {
        if (index < 0 || size_t(index) >= fields.size())
            fail(EG_ARG, operation, QStringLiteral("No field number %1").arg(index), path);
        return fields[size_t(index)];
    }
    // A record number within the table, re-reading the count in shared mode when it
    // might have grown.
    void checkRecno(uint32_t recno, const QString &operation)
    {
        if (recno > count && options.shared)
            takeCount(diskCount());
        if (recno == 0 || recno > count)
            fail(EG_BOUND, operation, QStringLiteral("Record %1 is out of range (1..%2)").arg(recno).arg(count), path);
    }

    // Called under the WriteSpan of a write to a record, after checkTable: the record
    // must lie within the count just read and, where the caller knows what it read there
    // (was), still hold those bytes. A table whose files were changed without this
    // open's writes (an older copy put back over them in place, its records numbered
    // otherwise) would otherwise take the write past its count, where no one reads it,
    // or over another record. Throws ERROR EG_WRITE, SUBCODE kSubcodeRecordChanged.
    void checkRecordHolds(uint32_t recno, const QByteArray *was, const QString &operation);
    // New memo text for a record's write: its blocks, one after another, and for each
    // the field's offset in the record and its first block among them.
    void gatherMemos(const std::vector<MemoText> &memos, const QString &operation, QByteArray &blocks,
                     std::vector<std::pair<int, uint64_t>> &placed) const;
    // Under the WriteSpan of the record's write and the memo file's append lock, once
    // checkMemo gave start: the blocks go to the memo file from start on and the record
    // gets their pointers.
    void placeMemos(uint64_t start, const QByteArray &blocks, const std::vector<std::pair<int, uint64_t>> &placed,
                    QByteArray &record);
    QByteArray recordNow; // the record as read by checkRecordHolds
    // How many times a count read was below the one this open knew: the table went back
    // (an older copy put back over it; it never shrinks while open shared), which an
    // index of it that went back with it asks about (DbfTable::wentBack).
    uint64_t timesWentBack = 0;
    void takeCount(uint32_t now)
    {
        if (now < count)
            ++timesWentBack;
        count = now;
    }

    static void requireOpen(const Impl *t, const char *operation)
    {
        if (!t)
            fail(EG_NOTABLE, QString::fromLatin1(operation), QStringLiteral("Table is not open"), QString());
    }

    void readHeader();
    // Called under the WriteSpan of a write, before anything is written: the table file
    // must still be the one under its name and hold every record its header counts, and
    // in shared mode its header must still describe the fields it was opened with (the
    // count, read here, is the one other opens wrote under the same lock, and becomes
    // ours). Throws ERROR (EG_CORRUPTION naming the table, or as sizeInPlace) when not.
    void checkTable(const QString &operation);
    // Called under the memo file's append lock, before memo text is written: the memo
    // file must still be the one under its name and reach the block before its header's
    // next free one (other tools leave the last memo unpadded). Returns that next free
    // block, where new text goes; throws ERROR (EG_CORRUPTION naming the memo file, or as
    // sizeInPlace) when not.
    uint64_t checkMemo(const QString &operation);
    QByteArray headerNow; // the header as read by checkTable
    const char *mappedRecord(uint32_t recno);
    void fillReadAhead(uint32_t recno);
    QByteArray readMemo(uint64_t block) const;
    uint64_t writeMemo(const QByteArray &bytes);
    // The sizes the last checkTable and checkMemo found the files whole at.
    int64_t tableChecked = 0;
    int64_t memoChecked = 0;
    // The next two are called under a WriteSpan. Memo blocks go to the memo file's next
    // free block (checkMemo first); returns the first block. A write of them that fails
    // is taken back (takeBackMemo) before the error goes on.
    uint64_t appendMemoBlocks(const char *blocks, int64_t size);
    // Its writes, under the memo file's append lock, once checkMemo gave start.
    void writeMemoBlocks(uint64_t start, const char *blocks, int64_t size);
    // Takes back the blocks appendMemoBlocks wrote from start on, once a later step of
    // the same write failed (under its WriteSpan still, which every memo writer takes):
    // the header's next free block as it was, then the file cut back to the size its
    // check found. Only when the header is back is the file cut, so a failure here leaves
    // unreferenced blocks at worst, never a header counting blocks the file lacks.
    void takeBackMemo(uint64_t start) noexcept;
    // Takes back records appended past the count: the count as it was, then the file cut
    // back to the size its check found, as takeBackMemo does, and the end marker where
    // the first of them went.
    void takeBackRecords(bool countWritten) noexcept;
    // n records at the end of the table, then the count; returns the first number. The
    // WriteSpan must hold the append byte as well. checked: checkTable has been called
    // under this WriteSpan already.
    uint32_t appendRecordsLocked(const char *records, uint32_t n, bool checked = false);
    QByteArray appendBuffer; // records and end marker, written as one
};

// The record's bytes in the memory map, or nullptr when reads do not go through one.
// Only records up to the count are asked for, and the file always holds them.
const char *DbfTable::Impl::mappedRecord(uint32_t recno)
{
    if (!mapReads)
        return nullptr;
    const int64_t end = recordOffset(recno) + recordLen;
    if (end > dbf.viewLength()) {
        // Room for the table to grow to twice its size, and by 1 MB at least, before
        // the view has to be made again.
        const int64_t length = end + std::max<int64_t>(end, int64_t(1) << 20);
        if (!dbf.map(length)) {
            mapReads = false;
            return nullptr;
        }
    }
    return dbf.view() + recordOffset(recno);
}

void DbfTable::Impl::fillReadAhead(uint32_t recno)
{
    // Read ahead only while access is sequential; index-ordered access jumps about and
    // would throw most of a large buffer away.
    const bool onward = lastRead != 0 && (recno == lastRead + 1 || recno == lastRead - 1);
    readAheadBytes = onward ? std::min(readAheadBytes * 2, kMaxReadAhead) : kReadAhead;
    const uint32_t chunk = uint32_t(std::max(1, readAheadBytes / recordLen));
    uint32_t first = recno;
    uint32_t n = 1;
    if (lastRead != 0 && recno == lastRead - 1) {
        first = recno > chunk ? recno - chunk + 1 : 1;
        n = recno - first + 1;
    } else if (recno == lastRead + 1) {
        n = std::min(chunk, count - recno + 1);
    }
    const int64_t bytes = int64_t(n) * recordLen;
    if (cache.size() < bytes)
        cache.resize(bytes);
    cacheCount = 0;
    dbf.readExact(recordOffset(first), cache.data(), bytes);
    cacheFirst = first;
    cacheCount = n;
}

QByteArray DbfTable::Impl::readMemo(uint64_t block) const
{
    if (block == 0)
        return {};
    const int64_t size = dbt.size();
    int64_t offset = int64_t(block) * kMemoBlock;
    if (block > uint64_t(size / kMemoBlock) || offset >= size)
        fail(EG_CORRUPTION, QStringLiteral("READ"),
             QStringLiteral("Memo block %1 is past the end of the memo file").arg(block), memoPath);
    QByteArray out;
    char chunk[4096];
    while (offset < size) {
        const int64_t want = std::min<int64_t>(sizeof chunk, size - offset);
        const int64_t got = dbt.readSome(offset, chunk, want);
        // The file ends before the size it had a moment ago: cut short meanwhile, and
        // what was read of the text is not all of it (or none of it).
        if (got <= 0)
            fail(EG_CORRUPTION, QStringLiteral("READ"),
                 QStringLiteral("Memo at block %1 stops short of its end: the memo file was cut short").arg(block), memoPath);
        const void *end = std::memchr(chunk, kEof, size_t(got));
        const int64_t take = end ? static_cast<const char *>(end) - chunk : got;
        // Memo text never holds a zero byte; zeros are what a memo file cut short and
        // then written past its new end holds, and reading on through them would hand
        // this record the text of the memo written there.
        if (std::memchr(chunk, '\0', size_t(take)))
            fail(EG_CORRUPTION, QStringLiteral("READ"),
                 QStringLiteral("Memo at block %1 holds zero bytes: the memo file was cut short").arg(block), memoPath);
        if (out.size() + take > kMemoCap)
            fail(EG_CORRUPTION, QStringLiteral("READ"),
                 QStringLiteral("Memo at block %1 has no end marker within 16 MiB").arg(block), memoPath);
        out.append(chunk, take);
        if (end)
            break;
        offset += got;
    }
    // The text takes these blocks at least (other tools may end the last memo of a file
    // without its markers): a next free block below their end would give them to new text.
    memoInUse = std::max(memoInUse, block + uint64_t(std::max<qsizetype>(1, (out.size() + kMemoBlock - 1) / kMemoBlock)));
    return out;
}

uint64_t DbfTable::Impl::writeMemo(const QByteArray &bytes)
{
    requireWritable(QStringLiteral("WRITE"));
    if (bytes.size() > kMemoCap - 2)
        fail(EG_DATAWIDTH, QStringLiteral("WRITE"), QStringLiteral("Memo is longer than 16 MiB"), memoPath);
    WriteSpan writing(dbf, options.shared, path, writersHeld);
    // Only the memo file is written here (and checked, before it is): the record that
    // will point at the text is checked as it is written.
    const QByteArray blocks = memoBlocks(bytes);
    return appendMemoBlocks(blocks.constData(), blocks.size());
}

void DbfTable::Impl::checkTable(const QString &operation)
{
    uint32_t counted = count;
    if (options.shared) {
        // Other opens write records before they count them, both under the write byte
        // this write holds: the count read now is matched by the records in the file.
        if (headerNow.size() != headerLen)
            headerNow.resize(headerLen);
        const int64_t got = dbf.readSome(0, headerNow.data(), headerLen);
        if (got < headerLen)
            fail(EG_CORRUPTION, operation, QStringLiteral("File is too short for its header (%1 bytes)").arg(got), path);
        if (std::memcmp(headerNow.constData() + 8, header.constData() + 8, 4) != 0
            || std::memcmp(headerNow.constData() + 32, header.constData() + 32, size_t(headerLen - 32)) != 0)
            fail(EG_CORRUPTION, operation, QStringLiteral("Header no longer describes the fields the table was opened with"),
                 path);
        counted = getLe32(headerNow.constData() + 4);
    }
    // Taken after the header is read: a cut between the two shows. A table opened only
    // for reading (through a link, maybe) is never written: its size is enough.
    const int64_t size = options.readOnly ? dbf.size() : dbf.sizeInPlace(operation);
    if (size < int64_t(headerLen) + int64_t(counted) * recordLen)
        fail(EG_CORRUPTION, operation, QStringLiteral("File is shorter than its header says (%1 records)").arg(counted), path);
    takeCount(counted);
    tableChecked = size;
    // The writes that follow refuse a file cut below this.
    if (!options.readOnly)
        dbf.checkedAt(size);
}

void DbfTable::Impl::checkRecordHolds(uint32_t recno, const QByteArray *was, const QString &operation)
{
    const auto changed = [&](const QString &what) {
        ERROR e = makeError(kSubsystem, EG_WRITE, operation,
                            what
                                + QStringLiteral(": the table's files were changed since it was read, not through this "
                                                 "open of them (an older copy put back over them, maybe), so nothing "
                                                 "was written"),
                            path);
        e.SUBCODE = kSubcodeRecordChanged;
        throw e;
    };
    if (recno > count)
        changed(QStringLiteral("Record %1 is no longer in the table, which holds %2 now").arg(recno).arg(count));
    if (!was)
        return;
    // One read of the record: through the memory map where an exclusive open has one
    // (checkTable has just found the file long enough), else from the file itself, never
    // from the read-ahead, which may be older than the write lock.
    const char *now = mappedRecord(recno);
    if (!now) {
        if (recordNow.size() != recordLen)
            recordNow.resize(recordLen);
        dbf.readExact(recordOffset(recno), recordNow.data(), recordLen);
        now = recordNow.constData();
    }
    if (was->size() != recordLen || std::memcmp(now, was->constData(), size_t(recordLen)) != 0)
        changed(QStringLiteral("Record %1 no longer holds what was read there").arg(recno));
}

void DbfTable::Impl::gatherMemos(const std::vector<MemoText> &memos, const QString &operation, QByteArray &blocks,
                                 std::vector<std::pair<int, uint64_t>> &placed) const
{
    for (const MemoText &m : memos) {
        const FieldDef &f = field(m.field, operation);
        if (f.type != 'M' || m.bytes.isEmpty())
            fail(EG_ARG, operation, QStringLiteral("No memo text for field %1").arg(f.name), path);
        if (m.bytes.size() > kMemoCap - 2)
            fail(EG_DATAWIDTH, operation, QStringLiteral("Memo is longer than 16 MiB"), memoPath);
        placed.emplace_back(f.offset, uint64_t(blocks.size() / kMemoBlock));
        blocks += memoBlocks(m.bytes);
    }
}

void DbfTable::Impl::placeMemos(uint64_t start, const QByteArray &blocks,
                                const std::vector<std::pair<int, uint64_t>> &placed, QByteArray &record)
{
    writeMemoBlocks(start, blocks.constData(), blocks.size());
    for (const auto &[offset, block] : placed) {
        const QByteArray ptr = memoPointerText(start + block);
        std::memcpy(record.data() + offset, ptr.constData(), size_t(ptr.size()));
    }
}

uint64_t DbfTable::Impl::checkMemo(const QString &operation)
{
    // The size is taken after the header is read: a cut between the two shows.
    char head[4];
    if (dbt.readSome(0, head, 4) != 4)
        fail(EG_CORRUPTION, operation, QStringLiteral("Memo file is too short for its header"), memoPath);
    const int64_t size = dbt.sizeInPlace(operation);
    const uint64_t next = getLe32(head);
    if (next == 0)
        fail(EG_CORRUPTION, operation, QStringLiteral("Memo file header gives block 0 as its next free block"), memoPath);
    if (next > 1 && size <= int64_t(next - 1) * kMemoBlock)
        fail(EG_CORRUPTION, operation,
             QStringLiteral("Memo file is shorter than its header says (it ends in block %1, its next free block is %2)")
                 .arg(size / kMemoBlock)
                 .arg(next),
             memoPath);
    // The memo file may be older than the table: put back alone from a copy made
    // before records now in the table got their text. Its next free block then lies
    // where those records point, and new text written there would become theirs. The
    // table's pointers are looked at in one pass: the first time, and again where the
    // next free block went back since this open last saw it or lies inside text it read
    // (a whole older set put back together, whose records point only below it, is no
    // fault, and is found so).
    if (!memoScanned || next < memoNextSeen || next < memoInUse) {
        scanMemoPointers();
        if (next < memoInUse) {
            ERROR e = makeError(kSubsystem, EG_CORRUPTION, operation,
                                QStringLiteral("Records of the table point at memo blocks up to %1, but the memo file's "
                                               "next free block is %2: the memo file is older than its table, so it no "
                                               "longer belongs with it (a copy of it alone was put back, maybe)")
                                    .arg(memoInUse - 1)
                                    .arg(next),
                                memoPath);
            e.SUBCODE = kSubcodeFilesApart;
            throw e;
        }
    }
    memoNextSeen = next;
    // The writes that follow refuse a file cut below this.
    dbt.checkedAt(size);
    memoChecked = size;
    return next;
}

void DbfTable::Impl::scanMemoPointers()
{
    // Once an open, under the lock of the check that asks: every record the table holds
    // now, deleted ones too (a recall brings their text back). Records other opens add
    // later get text past the next free block this open then sees.
    memoScanned = true;
    memoInUse = 0;
    std::vector<const FieldDef *> memoFields;
    for (const FieldDef &f : fields) {
        if (f.type == 'M')
            memoFields.push_back(&f);
    }
    if (memoFields.empty() || recordLen <= 0)
        return;
    const uint32_t n = options.shared ? diskCount() : count;
    const uint32_t chunk = uint32_t(std::max(1, kMaxReadAhead / recordLen));
    QByteArray buf(qsizetype(chunk) * recordLen, '\0');
    for (uint32_t first = 1; first <= n && first != 0; first += chunk) {
        const uint32_t want = std::min(chunk, n - first + 1);
        const int64_t got = dbf.readSome(recordOffset(first), buf.data(), int64_t(want) * recordLen);
        const int64_t records = got / recordLen;
        for (int64_t r = 0; r < records; ++r) {
            const char *rec = buf.constData() + r * recordLen;
            for (const FieldDef *f : memoFields) {
                // A pointer that is no number is the record's own damage, told when it is
                // read; it uses no block here.
                uint64_t block = 0;
                bool number = true;
                for (int i = 0; i < f->len; ++i) {
                    const char c = rec[f->offset + i];
                    if (c >= '0' && c <= '9')
                        block = block * 10 + uint64_t(c - '0');
                    else if (c != ' ' && c != '\0')
                        number = false;
                }
                if (number && block != 0)
                    memoInUse = std::max(memoInUse, block + 1);
            }
        }
        if (records < int64_t(want))
            break;
    }
}

uint64_t DbfTable::Impl::appendMemoBlocks(const char *blocks, int64_t size)
{
    SpanLock lock(dbt, kAppendLock, options.shared);
    const uint64_t start = checkMemo(QStringLiteral("WRITE"));
    writeMemoBlocks(start, blocks, size);
    return start;
}

void DbfTable::Impl::writeMemoBlocks(uint64_t start, const char *blocks, int64_t size)
{
    // New text goes to the header's next free block. Blocks a killed writer left past
    // it are unreferenced (text is written before the header counts it, and before any
    // record points at it); the file's own end is no guide, as a file cut short ends
    // inside blocks that other records still point to.
    const uint64_t next = start + uint64_t(size / kMemoBlock);
    if (next > 0xFFFFFFFFull)
        fail(EG_LIMIT, QStringLiteral("WRITE"), QStringLiteral("Memo file is full"), memoPath);
    memoWrittenBefore = std::exchange(memoWritten, true);
    try {
        dbt.writeAt(int64_t(start) * kMemoBlock, blocks, size);
        char ptr[4];
        putLe32(ptr, uint32_t(next));
        // The record that will point at the text follows: a memo file cut or removed
        // since the text went in is refused here, before the record is written.
        dbt.lookAgainAtNextWrite();
        dbt.writeAt(0, ptr, 4);
        memoNextSeen = next;
    } catch (...) {
        takeBackMemo(start);
        throw;
    }
}

void DbfTable::Impl::takeBackMemo(uint64_t start) noexcept
{
    try {
        char ptr[4];
        putLe32(ptr, uint32_t(start));
        dbt.writeAt(0, ptr, 4);
        memoNextSeen = start;
        if (dbt.size() > memoChecked)
            dbt.truncate(memoChecked);
        // Nothing of the write is left to sync.
        memoWritten = memoWrittenBefore;
    } catch (const ERROR &) {
        // Blocks past the next free one are unreferenced: the memo file holds together.
    }
}

void DbfTable::Impl::takeBackRecords(bool countWritten) noexcept
{
    try {
        if (countWritten) {
            char counted[4];
            putLe32(counted, count);
            dbf.writeAt(4, counted, 4);
        }
        if (dbf.size() > tableChecked)
            dbf.truncate(tableChecked);
        // The first record went where the end marker stood.
        const int64_t end = recordOffset(count + 1);
        if (tableChecked > end) {
            const char eof = kEof;
            dbf.writeAt(end, &eof, 1);
        }
    } catch (const ERROR &) {
        // Records past the count are read by no one: the table holds together.
    }
}

uint32_t DbfTable::Impl::appendRecordsLocked(const char *records, uint32_t n, bool checked)
{
    // An exclusive open knows its count, and reads nothing before it writes: its look
    // at the table's name is made by the write of the records itself, with no step
    // between the two for a change of the file to come in by.
    const bool lookAtWrite = !checked && !options.shared;
    if (!checked && options.shared)
        checkTable(QStringLiteral("APPEND"));
    if (uint64_t(count) + n > kMaxRecno)
        fail(EG_LIMIT, QStringLiteral("APPEND"), QStringLiteral("Table is full"), path);
    if (lookAtWrite)
        dbf.lookAtNextWrite();
    const uint32_t first = count + 1;
    // Records and end marker first: a file longer than its count is harmless, a count
    // that runs past the records is not.
    const int64_t bytes = int64_t(n) * recordLen;
    if (appendBuffer.size() < bytes + 1)
        appendBuffer.resize(bytes + 1);
    std::memcpy(appendBuffer.data(), records, size_t(bytes));
    appendBuffer[qsizetype(bytes)] = kEof;
    // A write that fails is taken back: the table as its check found it.
    try {
        dbf.writeAt(recordOffset(first), appendBuffer.constData(), bytes + 1);
    } catch (...) {
        if (lookAtWrite) {
            // Refused by the look, the write wrote nothing, and there is nothing to take
            // back; else the table as the look found it.
            if (dbf.sizeAtLook() < 0)
                throw;
            tableChecked = dbf.sizeAtLook();
        }
        takeBackRecords(false);
        throw;
    }
    if (lookAtWrite)
        tableChecked = dbf.sizeAtLook();
    char counted[4];
    putLe32(counted, count + n);
    // Where the writes of other files follow (the new records' index keys), a table cut
    // or removed since the records went in is refused here, before any of them.
    if (checked)
        dbf.lookAgainAtNextWrite();
    try {
        dbf.writeAt(4, counted, 4);
    } catch (...) {
        takeBackRecords(true);
        throw;
    }
    count += n;
    modified = true;
    return first;
}

namespace {

uint64_t parseMemoPointer(const char *p, int len, const QString &memoPath)
{
    int b = 0;
    int e = len;
    while (b < e && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    uint64_t block = 0;
    for (int i = b; i < e; ++i) {
        if (p[i] < '0' || p[i] > '9')
            fail(EG_CORRUPTION, QStringLiteral("READ"), QStringLiteral("Memo field holds an invalid block number"), memoPath);
        block = block * 10 + uint64_t(p[i] - '0');
    }
    return block;
}

} // namespace

// Reads and checks the header; fills in everything but the files.
void DbfTable::Impl::readHeader()
{
    const int64_t size = dbf.size();
    if (size < 32)
        corrupt(QStringLiteral("File is too short for a table header"), path);
    char fixed[32];
    dbf.readExact(0, fixed, 32);
    const int headerLen = getLe16(fixed + 8);
    const int recordLen = getLe16(fixed + 10);
    const uint32_t count = getLe32(fixed + 4);
    if (headerLen > size)
        corrupt(QStringLiteral("Header length %1 does not fit the file").arg(headerLen), path);
    if (headerLen < 32 + 1)
        corrupt(QStringLiteral("Header length %1 is too small for the field descriptors").arg(headerLen), path);
    QByteArray bytes(headerLen, '\0');
    dbf.readExact(0, bytes.data(), headerLen);

    std::vector<FieldDef> defs;
    int offset = 1;
    int pos = 32;
    while (true) {
        if (pos >= headerLen)
            corrupt(QStringLiteral("Header length %1 is too small for the field descriptors").arg(headerLen), path);
        if (bytes[pos] == '\r')
            break;
        if (pos + 32 > headerLen)
            corrupt(QStringLiteral("Header length %1 is too small for the field descriptors").arg(headerLen), path);
        const char *fd = bytes.constData() + pos;
        FieldDef f;
        const int nameLen = int(qstrnlen(fd, 11));
        f.name = QString::fromLatin1(fd, nameLen).trimmed().toUpper();
        f.type = char(std::toupper(uint8_t(fd[11])));
        f.len = uint8_t(fd[16]);
        f.dec = uint8_t(fd[17]);
        f.offset = offset;
        const int number = int(defs.size()) + 1;
        if (f.name.isEmpty())
            corrupt(QStringLiteral("Field %1 has no name").arg(number), path);
        if (f.type != 'C' && f.type != 'N' && f.type != 'L' && f.type != 'D' && f.type != 'M')
            corrupt(QStringLiteral("Field %1 has an invalid type (0x%2)").arg(f.name).arg(uint8_t(fd[11]), 2, 16, QLatin1Char('0')), path);
        if (!readableFieldLength(f.type, f.len, f.dec))
            corrupt(QStringLiteral("Field %1 has an invalid length %2.%3").arg(f.name).arg(f.len).arg(f.dec), path);
        if (f.type != 'N')
            f.dec = 0;
        offset += f.len;
        defs.push_back(std::move(f));
        pos += 32;
    }
    if (defs.empty())
        corrupt(QStringLiteral("Table has no fields"), path);
    if (recordLen != offset)
        corrupt(QStringLiteral("Record length %1 does not match the fields (%2)").arg(recordLen).arg(offset), path);
    const bool memo = std::any_of(defs.begin(), defs.end(), [](const FieldDef &f) { return f.type == 'M'; });
    const uint8_t version = uint8_t(bytes[0]);
    if (memo && version != 0x03 && version != 0x83)
        corrupt(QStringLiteral("Memo fields of table version 0x%1 are not dBASE III memos").arg(version, 2, 16, QLatin1Char('0')), path);
    // Another open may have appended between the size taken above and the count read
    // after it. Records reach the file before the count does, so a size taken now covers
    // every record the count holds.
    const int64_t needed = int64_t(headerLen) + int64_t(count) * recordLen;
    if (size < needed && dbf.size() < needed)
        corrupt(QStringLiteral("File is shorter than its header says (%1 records)").arg(count), path);

    header = bytes;
    fields = std::move(defs);
    this->headerLen = headerLen;
    this->recordLen = recordLen;
    this->count = count;
    lastUpdate = QDate(1900 + uint8_t(fixed[1]), uint8_t(fixed[2]), uint8_t(fixed[3]));
    dropReadAhead();
}

namespace {

// A pack that was killed after its marker was written is finished here: the marker
// only exists once both new files are complete, so rolling forward is always right.
void finishInterruptedPack(const QString &path)
{
    const QString marker = markerPath(path);
    if (!QFileInfo::exists(marker))
        return;
    const QString newTable = packTablePath(path);
    const QString newMemo = packMemoPath(path);
    // Hold the table exclusively while swapping, so nobody opens it halfway.
    DbFile guard;
    if (QFileInfo::exists(path)) {
        guard.open(path, DbFile::Access::ReadWrite);
        if (!guard.tryLock(kOpenLock, 1, DbFile::LockKind::Exclusive))
            throw inUse(path);
    }
    if (QFileInfo::exists(newMemo))
        renameOver(newMemo, resolvePathAbs(siblingPath(path, "dbt")));
    if (QFileInfo::exists(newTable))
        renameOver(newTable, path);
    syncFolder(path);
    QFile::remove(marker);
    syncFolder(path);
}

void removeLeftovers(const QString &path)
{
    QFile::remove(packTablePath(path));
    QFile::remove(packMemoPath(path));
}

} // namespace

DbfTable::~DbfTable() { close(); }

void DbfTable::create(const QString &path, const std::vector<FieldDef> &fieldsIn)
{
    const QString op = QStringLiteral("CREATE");
    if (fieldsIn.empty())
        fail(EG_ARG, op, QStringLiteral("A table needs at least one field"), path);
    if (fieldsIn.size() > 1024)
        fail(EG_ARG, op, QStringLiteral("Too many fields"), path);
    std::vector<FieldDef> fields = fieldsIn;
    int offset = 1;
    bool memo = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldDef &f = fields[i];
        f.name = f.name.toUpper();
        f.type = char(std::toupper(uint8_t(f.type)));
        if (!validFieldName(f.name))
            fail(EG_ARG, op, QStringLiteral("Invalid field name \"%1\"").arg(f.name), path);
        for (size_t j = 0; j < i; ++j) {
            if (fields[j].name == f.name)
                fail(EG_ARG, op, QStringLiteral("Field name %1 is used twice").arg(f.name), path);
        }
        if (f.type != 'N')
            f.dec = 0;
        if (!validFieldLength(f.type, f.len, f.dec))
            fail(EG_ARG, op, QStringLiteral("Invalid type or length for field %1").arg(f.name), path);
        f.offset = offset;
        offset += f.len;
        memo = memo || f.type == 'M';
    }
    if (offset > 65535)
        fail(EG_ARG, op, QStringLiteral("Record is longer than 65535 bytes"), path);

    const int headerLen = 32 + 32 * int(fields.size()) + 1;
    QByteArray bytes(headerLen + 1, '\0');
    char *h = bytes.data();
    h[0] = char(memo ? 0x83 : 0x03);
    putDate(h + 1, QDate::currentDate());
    putLe32(h + 4, 0);
    putLe16(h + 8, uint32_t(headerLen));
    putLe16(h + 10, uint32_t(offset));
    h[29] = kCodePageAnsi;
    for (size_t i = 0; i < fields.size(); ++i) {
        char *fd = h + 32 + 32 * i;
        const QByteArray name = fields[i].name.toLatin1();
        std::memcpy(fd, name.constData(), size_t(name.size()));
        fd[11] = fields[i].type;
        fd[16] = char(fields[i].len);
        fd[17] = char(fields[i].dec);
    }
    h[headerLen - 1] = '\r';
    h[headerLen] = kEof;

    // Refuse to replace a table someone has open, rather than pull it from under them.
    auto createFile = [&op](DbFile &file, const QString &name) {
        try {
            if (QFileInfo::exists(name)) {
                file.open(name, DbFile::Access::ReadWrite);
                if (!file.tryLock(kOpenLock, 1, DbFile::LockKind::Exclusive))
                    throw inUse(name, EG_CREATE, op);
                file.truncate(0);
            } else {
                file.open(name, DbFile::Access::ReadWrite, DbFile::Create::Truncate);
                file.tryLock(kOpenLock, 1, DbFile::LockKind::Exclusive);
            }
        } catch (ERROR &e) {
            e.GENCODE = EG_CREATE;
            e.OPERATION = op;
            throw;
        }
    };
    DbFile dbf;
    createFile(dbf, path);
    // An old pack's marker must not roll stale files over the new table.
    QFile::remove(markerPath(path));
    removeLeftovers(path);
    dbf.writeAt(0, bytes.constData(), bytes.size());
    if (memo) {
        DbFile dbt;
        createFile(dbt, resolvePathAbs(siblingPath(path, "dbt")));
        const QByteArray block0 = blankMemoHeader(1);
        dbt.writeAt(0, block0.constData(), block0.size());
    }
}

Hook<DbfTable::SwapCheck> &DbfTable::swapCheckHook()
{
    static Hook<SwapCheck> hook;
    return hook;
}

void DbfTable::open(const QString &path, OpenOptions options)
{
    close();
    const SwapCheck &swaps = swapCheckHook().get();
    // The files of a set are opened one after another; a replacement of the set that
    // came between two of the opens (an upkeep of another workstation at work, its
    // journal still there once they are all open) is waited for, and the set opened
    // again. Nothing is waited for while the files are open.
    for (int round = 1;; ++round) {
        if (swaps)
            swaps(path, true);
        openFiles(path, options);
        if (!swaps || !swaps(path, false))
            return;
        close();
        if (round == 3)
            throw inUse(path);
    }
}

void DbfTable::openFiles(const QString &path, OpenOptions options)
{
    finishInterruptedPack(path);
    auto t = std::make_unique<Impl>();
    t->path = path;
    t->options = options;
    openDataFile(t->dbf, path, t->options.readOnly, options.shared);
    if (!t->dbf.tryLock(kOpenLock, 1, options.shared ? DbFile::LockKind::Shared : DbFile::LockKind::Exclusive))
        throw inUse(path);
    t->readHeader();
    t->mapReads = !options.shared;
    if (std::any_of(t->fields.begin(), t->fields.end(), [](const FieldDef &f) { return f.type == 'M'; })) {
        t->memoPath = resolvePathAbs(siblingPath(path, "dbt"));
        if (!QFileInfo::exists(t->memoPath))
            corrupt(QStringLiteral("Memo file is missing"), t->memoPath);
        openDataFile(t->dbt, t->memoPath, t->options.readOnly, options.shared);
    }
    if (!options.shared && !options.readOnly)
        removeLeftovers(path); // of a pack killed before its marker: never used
    d = t.release();
}

void DbfTable::close()
{
    if (!d)
        return;
    if (d->modified && !d->options.readOnly) {
        // dBASE tools stamp the date of the last change when the table is closed.
        try {
            char date[3];
            putDate(date, QDate::currentDate());
            WriteSpan writing(d->dbf, d->options.shared, d->path, d->writersHeld);
            d->dbf.writeAt(1, date, 3);
        } catch (const ERROR &) {
            // Closing must not fail; the data itself is already written.
        }
    }
    delete d; // closing the descriptions drops every lock
    d = nullptr;
}

bool DbfTable::isOpen() const { return d != nullptr; }

const QString &DbfTable::path() const
{
    static const QString none;
    return d ? d->path : none;
}

QString DbfTable::memoPath() const { return d ? d->memoPath : QString(); }
bool DbfTable::isShared() const { return d && d->options.shared; }
bool DbfTable::isReadOnly() const { return d && d->options.readOnly; }

const std::vector<FieldDef> &DbfTable::fields() const
{
    static const std::vector<FieldDef> none;
    return d ? d->fields : none;
}

int DbfTable::fieldIndex(QStringView name) const
{
    if (!d)
        return -1;
    const QStringView wanted = name.trimmed();
    for (size_t i = 0; i < d->fields.size(); ++i) {
        if (wanted.compare(d->fields[i].name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int DbfTable::recordLength() const { return d ? d->recordLen : 0; }
int DbfTable::headerLength() const { return d ? d->headerLen : 0; }
QDate DbfTable::lastUpdate() const { return d ? d->lastUpdate : QDate(); }

uint32_t DbfTable::recordCount()
{
    Impl::requireOpen(d, "RECCOUNT");
    if (d->options.shared)
        d->takeCount(d->diskCount());
    return d->count;
}

bool DbfTable::hasRecord(uint32_t recno)
{
    Impl::requireOpen(d, "RECCOUNT");
    if (recno > d->count && d->options.shared)
        d->takeCount(d->diskCount());
    return recno >= 1 && recno <= d->count;
}

QByteArray DbfTable::blankRecord() const { return QByteArray(d ? d->recordLen : 0, ' '); }

void DbfTable::readRecord(uint32_t recno, QByteArray &buf)
{
    Impl::requireOpen(d, "READ");
    const QString op = QStringLiteral("READ");
    if (recno == 0 || recno > d->count)
        d->checkRecno(recno, op);
    if (buf.size() != d->recordLen)
        buf.resize(d->recordLen);
    if (const char *mapped = d->mappedRecord(recno)) {
        std::memcpy(buf.data(), mapped, size_t(d->recordLen));
    } else {
        if (d->cacheCount == 0 || recno < d->cacheFirst || recno - d->cacheFirst >= d->cacheCount)
            d->fillReadAhead(recno);
        d->lastRead = recno;
        std::memcpy(buf.data(), d->cache.constData() + int64_t(recno - d->cacheFirst) * d->recordLen, size_t(d->recordLen));
    }
    // Every record starts with its deletion flag, a blank or '*'. Anything else is no
    // record: zeros are what a file cut short reads as (through the memory map, or
    // after a write past its new end).
    if (buf[0] != ' ' && buf[0] != '*')
        fail(EG_CORRUPTION, op, QStringLiteral("Record %1 is damaged (it does not start with a deletion flag)").arg(recno),
             d->path);
}

void DbfTable::prefetch(uint32_t recno) const
{
    if (!d || !d->mapReads || recno == 0 || recno > d->count)
        return;
    const int64_t at = d->recordOffset(recno);
    if (at + d->recordLen > d->dbf.viewLength())
        return;
    for (int64_t line = at & ~int64_t(63); line < at + d->recordLen; line += 64)
        __builtin_prefetch(d->dbf.view() + line);
}

void DbfTable::writeRecord(uint32_t recno, const QByteArray &buf, const QByteArray *was)
{
    Impl::requireOpen(d, "WRITE");
    const QString op = QStringLiteral("WRITE");
    d->requireWritable(op);
    d->checkBuffer(buf, op);
    // A record the caller read is looked for under the lock alone: a table that now
    // ends before it was changed under the caller, who asked for no record out of range.
    if (recno == 0 || !was)
        d->checkRecno(recno, op);
    WriteSpan writing(d->dbf, d->options.shared, d->path, d->writersHeld);
    // The count this write goes by is the one read under its lock.
    d->checkTable(op);
    d->checkRecordHolds(recno, was, op);
    d->dbf.writeAt(d->recordOffset(recno), buf.constData(), d->recordLen);
    d->modified = true;
    if (d->cacheCount && recno >= d->cacheFirst && recno - d->cacheFirst < d->cacheCount)
        std::memcpy(d->cache.data() + int64_t(recno - d->cacheFirst) * d->recordLen, buf.constData(), size_t(d->recordLen));
}

void DbfTable::writeRecord(uint32_t recno, QByteArray &buf, const std::vector<MemoText> &memos, const QByteArray *was)
{
    if (memos.empty()) {
        writeRecord(recno, std::as_const(buf), was);
        return;
    }
    Impl::requireOpen(d, "WRITE");
    const QString op = QStringLiteral("WRITE");
    d->requireWritable(op);
    d->checkBuffer(buf, op);
    QByteArray blocks;
    std::vector<std::pair<int, uint64_t>> placed; // field offset, block in `blocks`
    d->gatherMemos(memos, op, blocks, placed);
    if (recno == 0 || !was)
        d->checkRecno(recno, op);
    WriteSpan writing(d->dbf, d->options.shared, d->path, d->writersHeld);
    // Both files are checked before either is written, the record itself last of all:
    // files put back in place meanwhile are the ones its look sees. The text is on disk,
    // and the memo file's pointer past it, before the record points at it.
    d->checkTable(op);
    SpanLock memoLock(d->dbt, kAppendLock, d->options.shared);
    const uint64_t start = d->checkMemo(op);
    d->checkRecordHolds(recno, was, op);
    d->placeMemos(start, blocks, placed, buf);
    try {
        d->dbf.writeAt(d->recordOffset(recno), buf.constData(), d->recordLen);
    } catch (...) {
        d->takeBackMemo(start);
        throw;
    }
    d->modified = true;
    if (d->cacheCount && recno >= d->cacheFirst && recno - d->cacheFirst < d->cacheCount)
        std::memcpy(d->cache.data() + int64_t(recno - d->cacheFirst) * d->recordLen, buf.constData(), size_t(d->recordLen));
}

QByteArray DbfTable::memoBytes(int field, const Value &value) const
{
    Impl::requireOpen(d, "PUT");
    const QString op = QStringLiteral("PUT");
    const FieldDef &f = d->field(field, op);
    if (f.type != 'M' || !(value.isText() || value.isNil()))
        fail(EG_DATATYPE, op, QStringLiteral("Value of type %1 does not suit field %2 (%3)").arg(value.typeLetter()).arg(f.name).arg(QLatin1Char(f.type)), d->path);
    if (value.isNil())
        return {};
    QByteArray bytes = toCp1252(value.toText());
    if (bytes.size() > kMemoCap - 2)
        fail(EG_DATAWIDTH, QStringLiteral("WRITE"), QStringLiteral("Memo is longer than 16 MiB"), d->memoPath);
    return bytes;
}

QString DbfTable::memoString(const QByteArray &bytes) { return fromCp1252(bytes); }

void DbfTable::checkInPlace(const QString &operation)
{
    Impl::requireOpen(d, "CHECK");
    d->checkTable(operation);
}

void DbfTable::checkFiles(const QString &path)
{
    DbfTable t;
    t.open(path, OpenOptions{true, true});
    const QString op = QStringLiteral("CHECK");
    t.d->checkTable(op);
    if (t.d->hasMemo())
        t.d->checkMemo(op);
}

void DbfTable::checkMemoInPlace(const QString &operation)
{
    Impl::requireOpen(d, "CHECK");
    if (d->hasMemo())
        d->checkMemo(operation);
}

uint32_t DbfTable::appendRecord(QByteArray &buf, const std::vector<MemoText> &memos)
{
    Impl::requireOpen(d, "APPEND");
    const QString op = QStringLiteral("APPEND");
    d->requireWritable(op);
    d->checkBuffer(buf, op);
    QByteArray blocks;
    std::vector<std::pair<int, uint64_t>> placed;
    d->gatherMemos(memos, op, blocks, placed);
    WriteSpan writing(d->dbf, d->options.shared, d->path, d->writersHeld, WriteSpan::Append::Yes);
    // Both files are checked before either is written (the memo file only when there is
    // text for it, last), and the new record's lock is taken before anything is written.
    d->checkTable(op);
    if (uint64_t(d->count) + 1 > kMaxRecno)
        fail(EG_LIMIT, op, QStringLiteral("Table is full"), d->path);
    const uint32_t recno = d->count + 1;
    const bool shared = d->options.shared;
    const bool heldBefore = isRecordLocked(recno);
    if (shared && !heldBefore) {
        d->dropReadAhead();
        if (!d->dbf.tryLock(kRecordLockBase + recno, 1, DbFile::LockKind::Exclusive))
            fail(EG_APPENDLOCK, op, QStringLiteral("The new record could not be locked"), d->path);
    }
    std::optional<uint64_t> memo;
    try {
        if (!blocks.isEmpty()) {
            SpanLock memoLock(d->dbt, kAppendLock, shared);
            const uint64_t start = d->checkMemo(op);
            d->placeMemos(start, blocks, placed, buf);
            memo = start;
        }
        d->appendRecordsLocked(buf.constData(), 1, true);
    } catch (...) {
        // Whatever was written is taken back: the files as their checks found them.
        if (memo)
            d->takeBackMemo(*memo);
        if (shared && !heldBefore)
            d->dbf.unlock(kRecordLockBase + recno, 1);
        throw;
    }
    if (shared) {
        // The new record is the one this open holds locked now, as an append leaves it:
        // the others go, its own byte stays.
        if (d->fileLocked || d->recordLocks.size() > (heldBefore ? 1u : 0u)) {
            d->dbf.unlock(kRecordLockBase, int64_t(recno));
            d->dbf.unlock(kRecordLockBase + recno + 1, kFileLockLength - int64_t(recno) - 1);
        }
        d->fileLocked = false;
        d->recordLocks = {recno};
    }
    return recno;
}

uint32_t DbfTable::appendRecord(const QByteArray &buf)
{
    Impl::requireOpen(d, "APPEND");
    d->checkBuffer(buf, QStringLiteral("APPEND"));
    return appendRecords(buf);
}

uint32_t DbfTable::appendRecords(QByteArrayView records)
{
    Impl::requireOpen(d, "APPEND");
    const QString op = QStringLiteral("APPEND");
    d->requireWritable(op);
    if (records.size() % d->recordLen != 0)
        fail(EG_ARG, op, QStringLiteral("Record buffer has the wrong length"), d->path);
    if (records.isEmpty())
        return 0;
    const qsizetype n = records.size() / d->recordLen;
    if (n > qsizetype(kMaxRecno))
        fail(EG_LIMIT, op, QStringLiteral("Table is full"), d->path);
    WriteSpan writing(d->dbf, d->options.shared, d->path, d->writersHeld, WriteSpan::Append::Yes);
    return d->appendRecordsLocked(records.data(), uint32_t(n));
}

namespace {
// A batch is written once its records, or its memo text, reach this size.
constexpr qsizetype kBulkBatchBytes = 256 * 1024;
} // namespace

DbfTable::BulkAppend::BulkAppend(DbfTable &table, Written written) : table_(table), written_(std::move(written)) {}

DbfTable::BulkAppend::~BulkAppend()
{
    try {
        flush();
    } catch (...) {
        // Callers that must know flush first; the table is whole either way, and a
        // destructor may be running for an error on its way out already.
    }
}

void DbfTable::BulkAppend::putField(QByteArray &buf, int field, const Value &value)
{
    Impl::requireOpen(table_.d, "PUT");
    Impl &t = *table_.d;
    const QString op = QStringLiteral("PUT");
    t.checkBuffer(buf, op);
    const FieldDef &f = t.field(field, op);
    if (f.type != 'M' || !value.isText()) {
        table_.putField(buf, field, value);
        return;
    }
    t.requireWritable(QStringLiteral("WRITE"));
    std::erase_if(pending_, [&f](const MemoRef &r) { return r.offset == f.offset; });
    std::memset(buf.data() + f.offset, ' ', size_t(f.len));
    const QByteArray bytes = toCp1252(value.toText());
    if (bytes.isEmpty())
        return;
    if (bytes.size() > kMemoCap - 2)
        fail(EG_DATAWIDTH, QStringLiteral("WRITE"), QStringLiteral("Memo is longer than 16 MiB"), t.memoPath);
    pending_.push_back({0, f.offset, uint64_t(memo_.size() / kMemoBlock)});
    const QByteArray blocks = memoBlocks(bytes);
    memo_.insert(memo_.end(), blocks.begin(), blocks.end());
}

void DbfTable::BulkAppend::add(const QByteArray &buf)
{
    Impl::requireOpen(table_.d, "APPEND");
    table_.d->checkBuffer(buf, QStringLiteral("APPEND"));
    for (MemoRef &r : pending_) {
        r.record = queued_;
        refs_.push_back(r);
    }
    pending_.clear();
    records_.insert(records_.end(), buf.begin(), buf.end());
    ++queued_;
    if (qsizetype(records_.size()) >= kBulkBatchBytes || qsizetype(memo_.size()) >= kBulkBatchBytes)
        flush();
}

void DbfTable::BulkAppend::flush()
{
    if (queued_ == 0)
        return;
    // Whatever happens, the batch is gone from the queue: written whole, or not counted.
    std::vector<char> records;
    records.swap(records_);
    std::vector<char> memo;
    memo.swap(memo_);
    // Text put for a record not yet added stays for that record's batch; it always
    // lies at the end.
    size_t keepFrom = memo.size();
    for (const MemoRef &r : pending_)
        keepFrom = std::min(keepFrom, size_t(r.block) * kMemoBlock);
    memo_.assign(memo.begin() + qsizetype(keepFrom), memo.end());
    memo.resize(keepFrom);
    for (MemoRef &r : pending_)
        r.block -= uint64_t(keepFrom / kMemoBlock);
    const std::vector<MemoRef> refs = std::exchange(refs_, {});
    const uint32_t n = std::exchange(queued_, 0);
    // The next batch fills the memory this one leaves, rather than memory fresh from
    // the system.
    const auto reuse = qScopeGuard([&] {
        records.clear();
        records_.swap(records);
    });
    Impl::requireOpen(table_.d, "APPEND");
    Impl &t = *table_.d;
    t.requireWritable(QStringLiteral("APPEND"));
    uint32_t first = 0;
    {
        WriteSpan writing(t.dbf, t.options.shared, t.path, t.writersHeld, WriteSpan::Append::Yes);
        // Both files are checked before either is written; the text is on disk, and the
        // memo file's pointer past it, before any record points at it.
        t.checkTable(QStringLiteral("APPEND"));
        uint64_t start = 0;
        if (!refs.empty())
            start = t.appendMemoBlocks(memo.data(), int64_t(memo.size()));
        for (const MemoRef &r : refs) {
            const QByteArray ptr = memoPointerText(start + r.block);
            std::memcpy(records.data() + size_t(r.record) * size_t(t.recordLen) + size_t(r.offset), ptr.constData(), size_t(ptr.size()));
        }
        try {
            first = t.appendRecordsLocked(records.data(), n, true);
        } catch (...) {
            if (!refs.empty())
                t.takeBackMemo(start);
            throw;
        }
    }
    if (written_) {
        for (uint32_t i = 0; i < n; ++i)
            written_(first + i, QByteArray(records.data() + size_t(i) * size_t(t.recordLen), t.recordLen));
    }
}

Value DbfTable::getField(const QByteArray &buf, int index) const
{
    Impl::requireOpen(d, "GET");
    const QString op = QStringLiteral("GET");
    d->checkBuffer(buf, op);
    const FieldDef &f = d->field(index, op);
    const char *p = buf.constData() + f.offset;
    switch (f.type) {
    case 'C':
        return Value(fromCp1252(QByteArrayView(p, f.len)));
    case 'N': {
        const QByteArray text = QByteArray(p, f.len).trimmed();
        if (text.isEmpty())
            return Value(0.0);
        bool ok = false;
        double v = text.toDouble(&ok);
        if (!ok)
            v = QByteArray(text).replace(',', '.').toDouble(&ok);
        return Value(ok && std::isfinite(v) ? v : 0.0);
    }
    case 'L':
        return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'D': {
        int parts[3] = {0, 0, 0};
        const int widths[3] = {4, 2, 2};
        int at = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < widths[k]; ++i, ++at) {
                if (p[at] < '0' || p[at] > '9')
                    return Value(QDate());
                parts[k] = parts[k] * 10 + (p[at] - '0');
            }
        }
        const QDate date(parts[0], parts[1], parts[2]);
        return Value(date.isValid() ? date : QDate());
    }
    case 'M':
        return Value(fromCp1252(d->readMemo(parseMemoPointer(p, f.len, d->memoPath))));
    }
    return Value();
}

void DbfTable::putField(QByteArray &buf, int index, const Value &value)
{
    Impl::requireOpen(d, "PUT");
    const QString op = QStringLiteral("PUT");
    d->checkBuffer(buf, op);
    const FieldDef &f = d->field(index, op);
    char *p = buf.data() + f.offset;
    auto wrongType = [&]() {
        fail(EG_DATATYPE, op, QStringLiteral("Value of type %1 does not suit field %2 (%3)").arg(value.typeLetter()).arg(f.name).arg(QLatin1Char(f.type)), d->path);
    };
    auto store = [&](const QByteArray &bytes) {
        // right-aligned when shorter (numbers, memo pointers); callers pass exact widths otherwise
        std::memset(p, ' ', size_t(f.len));
        std::memcpy(p + f.len - bytes.size(), bytes.constData(), size_t(bytes.size()));
    };
    if (value.isNil()) {
        std::memset(p, ' ', size_t(f.len));
        return;
    }
    switch (f.type) {
    case 'C': {
        if (!value.isText())
            wrongType();
        const QByteArray bytes = toCp1252(value.toText());
        const int n = std::min<int>(f.len, int(bytes.size()));
        std::memcpy(p, bytes.constData(), size_t(n));
        std::memset(p + n, ' ', size_t(f.len - n));
        return;
    }
    case 'N': {
        if (!value.isNumber())
            wrongType();
        const double v = value.toNumber();
        QByteArray text = std::isfinite(v) ? QByteArray::number(v, 'f', f.dec) : QByteArray();
        if (text.startsWith('-') && text.count('0') + text.count('.') + 1 == text.size())
            text.remove(0, 1); // a negative that rounds to zero is stored as zero
        if (text.isEmpty() || text.size() > f.len)
            fail(EG_DATAWIDTH, op, QStringLiteral("Number %1 does not fit field %2 (%3.%4)").arg(v).arg(f.name).arg(f.len).arg(f.dec), d->path);
        store(text);
        return;
    }
    case 'L':
        if (!value.isLogical())
            wrongType();
        p[0] = value.toBool() ? 'T' : 'F';
        return;
    case 'D': {
        if (!value.isDate())
            wrongType();
        const QDate date = value.toDate();
        if (!date.isValid()) {
            std::memset(p, ' ', 8);
            return;
        }
        if (date.year() < 1 || date.year() > 9999)
            fail(EG_DATAWIDTH, op, QStringLiteral("Date does not fit field %1").arg(f.name), d->path);
        store(date.toString(QStringLiteral("yyyyMMdd")).toLatin1());
        return;
    }
    case 'M': {
        if (!value.isText())
            wrongType();
        const QByteArray bytes = toCp1252(value.toText());
        if (bytes.isEmpty()) {
            std::memset(p, ' ', size_t(f.len));
            return;
        }
        // The text is on disk, and the memo file's pointer past it, before any record
        // can point at it.
        store(memoPointerText(d->writeMemo(bytes)));
        return;
    }
    }
}

QByteArray DbfTable::rawField(const QByteArray &buf, int index) const
{
    Impl::requireOpen(d, "GET");
    const QString op = QStringLiteral("GET");
    d->checkBuffer(buf, op);
    const FieldDef &f = d->field(index, op);
    return buf.mid(f.offset, f.len);
}

bool DbfTable::lockRecord(uint32_t recno)
{
    Impl::requireOpen(d, "LOCK");
    if (!d->options.shared)
        return true;
    d->dropReadAhead();
    if (recno == 0 || recno > kMaxRecno)
        return false;
    if (d->fileLocked || d->recordLocks.count(recno))
        return true;
    if (!d->dbf.tryLock(kRecordLockBase + recno, 1, DbFile::LockKind::Exclusive))
        return false;
    d->recordLocks.insert(recno);
    return true;
}

void DbfTable::unlockRecord(uint32_t recno)
{
    if (!d || !d->options.shared)
        return;
    d->dropReadAhead();
    // Under the file lock the byte belongs to the file lock's range: leave it.
    if (d->recordLocks.erase(recno) && !d->fileLocked)
        d->dbf.unlock(kRecordLockBase + recno, 1);
}

bool DbfTable::lockFile()
{
    Impl::requireOpen(d, "LOCK");
    if (!d->options.shared)
        return true;
    d->dropReadAhead();
    if (d->fileLocked)
        return true;
    // Our own record locks merge into the range; another open's make it fail.
    if (!d->dbf.tryLock(kRecordLockBase, kFileLockLength, DbFile::LockKind::Exclusive))
        return false;
    d->fileLocked = true;
    d->recordLocks.clear();
    return true;
}

void DbfTable::unlockAll()
{
    if (!d || !d->options.shared)
        return;
    d->dropReadAhead();
    if (d->fileLocked || !d->recordLocks.empty())
        d->dbf.unlock(kRecordLockBase, kFileLockLength);
    d->fileLocked = false;
    d->recordLocks.clear();
}

bool DbfTable::holdWriters()
{
    Impl::requireOpen(d, "LOCK");
    if (!d->options.shared)
        return true;
    if (d->writersHeld)
        return true;
    d->writersHeld = d->dbf.tryLock(kWriteLock, 1, DbFile::LockKind::Shared);
    return d->writersHeld;
}

void DbfTable::releaseWriters()
{
    if (!d || !d->writersHeld)
        return;
    d->dbf.unlock(kWriteLock, 1);
    d->writersHeld = false;
}

bool DbfTable::isRecordLocked(uint32_t recno) const
{
    if (!d)
        return false;
    return !d->options.shared || d->fileLocked || d->recordLocks.count(recno) > 0;
}

void DbfTable::commit()
{
    Impl::requireOpen(d, "COMMIT");
    const QString op = QStringLiteral("COMMIT");
    d->requireWritable(op);
    {
        // In shared mode the count on disk may be ahead of ours: write it back as read
        // under the append lock, never an older one.
        WriteSpan writing(d->dbf, d->options.shared, d->path, d->writersHeld, WriteSpan::Append::Yes);
        d->checkTable(op);
        char head[7];
        const QDate today = QDate::currentDate();
        putDate(head, today);
        putLe32(head + 3, d->count);
        d->dbf.writeAt(1, head, 7);
        d->lastUpdate = today;
        d->modified = false;
    }
    d->dbf.sync();
    if (d->hasMemo() && d->memoWritten) {
        d->dbt.sync();
        d->memoWritten = false;
    }
}

void DbfTable::zap()
{
    Impl::requireOpen(d, "ZAP");
    const QString op = QStringLiteral("ZAP");
    d->requireExclusive(op);
    d->dropReadAhead();
    // Emptying a file that is no longer the table's would leave the table as it is,
    // and the memo file beside it emptied.
    d->dbf.sizeInPlace(op);
    if (d->hasMemo())
        d->dbt.sizeInPlace(op);
    // The count goes first: from then on the table is empty, whatever follows.
    char head[7];
    const QDate today = QDate::currentDate();
    putDate(head, today);
    putLe32(head + 3, 0);
    d->dbf.writeAt(1, head, 7);
    d->count = 0;
    d->lastUpdate = today;
    d->dbf.truncate(d->headerLen);
    const char eof = kEof;
    d->dbf.writeAt(d->headerLen, &eof, 1);
    if (d->hasMemo()) {
        char ptr[4];
        putLe32(ptr, 1);
        d->dbt.writeAt(0, ptr, 4);
        d->dbt.truncate(kMemoBlock);
    }
    d->forgetMemoUse();
    d->dbf.sync();
    if (d->hasMemo())
        d->dbt.sync();
}

void DbfTable::writePacked(DbFile &newTable, DbFile &newMemo, std::vector<uint32_t> &survivors)
{
    Impl &t = *d;
    const bool memo = t.hasMemo();
    QByteArray out;
    QByteArray memoOut;
    int64_t tableAt = t.headerLen;
    int64_t memoAt = kMemoBlock;
    const int64_t flushAt = kReadAhead;
    // The records are read through the memory map of the exclusive open, where bytes cut
    // off the file meanwhile read as zeros (or end the program, a page past the end): the
    // file is checked before the reading, after each stretch of it, and once it is done,
    // so a table cut or replaced under the pack fails it and the old files stay.
    const QString op = QStringLiteral("PACK");
    t.checkTable(op);
    const int64_t memoSize = memo ? t.dbt.sizeInPlace(op) : 0;
    auto memoHolds = [&]() {
        if (memo && t.dbt.sizeInPlace(op) < memoSize)
            fail(EG_CORRUPTION, op, QStringLiteral("Memo file was cut short while it was being packed"), t.memoPath);
    };
    auto flushMemo = [&]() {
        newMemo.writeAt(memoAt, memoOut.constData(), memoOut.size());
        memoAt += memoOut.size();
        memoOut.clear();
    };
    QByteArray rec;
    for (uint32_t recno = 1; recno <= t.count; ++recno) {
        readRecord(recno, rec);
        if (isDeleted(rec))
            continue;
        if (memo) {
            for (const FieldDef &f : t.fields) {
                if (f.type != 'M')
                    continue;
                const uint64_t block = parseMemoPointer(rec.constData() + f.offset, f.len, t.memoPath);
                const QByteArray text = t.readMemo(block);
                if (text.isEmpty()) {
                    std::memset(rec.data() + f.offset, ' ', size_t(f.len));
                    continue;
                }
                const uint64_t newBlock = uint64_t(memoAt + memoOut.size()) / kMemoBlock;
                memoOut += memoBlocks(text);
                const QByteArray ptr = memoPointerText(newBlock);
                std::memcpy(rec.data() + f.offset, ptr.constData(), 10);
                if (memoOut.size() >= flushAt)
                    flushMemo();
            }
        }
        out += rec;
        survivors.push_back(recno);
        if (out.size() >= flushAt) {
            t.checkTable(op);
            newTable.writeAt(tableAt, out.constData(), out.size());
            tableAt += out.size();
            out.clear();
        }
    }
    t.checkTable(op);
    memoHolds();
    out += kEof;
    newTable.writeAt(tableAt, out.constData(), out.size());
    QByteArray header = t.header;
    putDate(header.data() + 1, QDate::currentDate());
    putLe32(header.data() + 4, uint32_t(survivors.size()));
    newTable.writeAt(0, header.constData(), header.size());
    newTable.sync();
    if (memo) {
        flushMemo();
        const QByteArray block0 = blankMemoHeader(uint32_t(memoAt / kMemoBlock));
        newMemo.writeAt(0, block0.constData(), block0.size());
        newMemo.sync();
    }
    // The new files are whole as written, and still there, before anyone counts on them.
    if (newTable.sizeInPlace(op) < tableAt + out.size())
        fail(EG_CORRUPTION, op, QStringLiteral("The packed table was cut short as it was written"), newTable.path());
    if (memo && newMemo.sizeInPlace(op) < memoAt)
        fail(EG_CORRUPTION, op, QStringLiteral("The packed memo file was cut short as it was written"), newMemo.path());
}

void DbfTable::packInto(const QString &path)
{
    Impl::requireOpen(d, "PACK");
    const QString op = QStringLiteral("PACK");
    // Only an exclusive open knows that no record changes while it is copied.
    if (d->options.shared)
        fail(EG_SHARED, op, QStringLiteral("Table must be open exclusively"), d->path);
    d->dropReadAhead();
    const QString memoPath = resolvePathAbs(siblingPath(path, "dbt"));
    std::vector<uint32_t> survivors;
    DbFile newTable;
    DbFile newMemo;
    try {
        newTable.open(path, DbFile::Access::ReadWrite, DbFile::Create::Truncate);
        if (d->hasMemo())
            newMemo.open(memoPath, DbFile::Access::ReadWrite, DbFile::Create::Truncate);
        writePacked(newTable, newMemo, survivors);
    } catch (...) {
        // Half a copy is nobody's: it goes.
        const bool memo = newMemo.isOpen();
        newTable.close();
        newMemo.close();
        QFile::remove(path);
        if (memo)
            QFile::remove(memoPath);
        throw;
    }
}

void DbfTable::pack(const std::function<void(uint32_t oldRecno, uint32_t newRecno)> &moved)
{
    Impl::requireOpen(d, "PACK");
    const QString op = QStringLiteral("PACK");
    d->requireExclusive(op);
    d->dropReadAhead();
    Impl &t = *d;
    const QString tablePath = t.path;
    const QString newTablePath = packTablePath(tablePath);
    const QString newMemoPath = packMemoPath(tablePath);
    const QString marker = markerPath(tablePath);
    const bool memo = t.hasMemo();

    std::vector<uint32_t> survivors; // old record numbers, in their new order
    DbFile newTable;
    DbFile newMemo;
    try {
        newTable.open(newTablePath, DbFile::Access::ReadWrite, DbFile::Create::Truncate);
        // Taken now, so the new file is already held when it replaces the old one.
        if (!newTable.tryLock(kOpenLock, 1, DbFile::LockKind::Exclusive))
            throw inUse(newTablePath, EG_CREATE, op);
        if (memo)
            newMemo.open(newMemoPath, DbFile::Access::ReadWrite, DbFile::Create::Truncate);

        writePacked(newTable, newMemo, survivors);

        // Both new files are complete and on disk: from the marker on, an open rolls
        // the swap forward.
        DbFile markerFile;
        markerFile.open(marker, DbFile::Access::ReadWrite, DbFile::Create::Truncate);
        const QByteArray note("pack\n");
        markerFile.writeAt(0, note.constData(), note.size());
        markerFile.sync();
        markerFile.close();
        syncFolder(tablePath);
    } catch (...) {
        newTable.close();
        newMemo.close();
        QFile::remove(marker);
        removeLeftovers(tablePath);
        throw;
    }

    // Past the marker there is no way back, only forward.
    newMemo.close();
    if (memo)
        renameOver(newMemoPath, t.memoPath);
    renameOver(newTablePath, tablePath);
    syncFolder(tablePath);
    QFile::remove(marker);
    syncFolder(tablePath);

    // Our descriptors still hold the old files; move to the new ones. The new table's
    // lock passes from the build descriptor to a descriptor on the final name.
    t.recordLocks.clear();
    t.fileLocked = false;
    t.dbt.close();
    t.dbf.close();
    try {
        DbFile reopened;
        bool readOnly = false; // a packed table is open exclusively, for writing
        openDataFile(reopened, tablePath, readOnly, false);
        newTable.close();
        if (!reopened.tryLock(kOpenLock, 1, DbFile::LockKind::Exclusive))
            throw inUse(tablePath);
        t.dbf = std::move(reopened);
        if (memo)
            openDataFile(t.dbt, t.memoPath, readOnly, false);
        t.readHeader();
    } catch (...) {
        close();
        throw;
    }
    t.forgetMemoUse();
    t.modified = false;
    if (moved) {
        for (size_t i = 0; i < survivors.size(); ++i)
            moved(survivors[i], uint32_t(i + 1));
    }
}

uint64_t DbfTable::timesWentBack() const { return d ? d->timesWentBack : 0; }

uint64_t DbfTable::wentBack(uint32_t recno, const QByteArray *was)
{
    if (!d)
        return 0;
    const uint32_t now = d->diskCount();
    if (now < d->count) {
        d->takeCount(now);
    } else if (was && recno != 0 && recno <= now && was->size() == d->recordLen) {
        QByteArray bytes(d->recordLen, '\0');
        d->dbf.readExact(d->recordOffset(recno), bytes.data(), d->recordLen);
        if (bytes != *was)
            ++d->timesWentBack;
    }
    return d->timesWentBack;
}

void DbfTable::refresh()
{
    if (!d)
        return;
    d->dropReadAhead();
    if (d->options.shared)
        d->takeCount(d->diskCount());
}

} // namespace platform::db
