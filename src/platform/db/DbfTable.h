#pragma once
// The table and memo layer: one dBASE III table (.dbf) with its memo file (.dbt).
// Knows records, fields, memos, locks and the files' integrity; knows nothing of
// indexes, work areas or current records (the layer above keeps those).
//
// Files stay readable by other dBASE tools: dBASE III header (version 0x03, or 0x83
// with a memo file; language driver 0x03, Windows-1252), 32-byte field descriptors,
// 0x0D terminator, records with a leading deletion flag (' ' or '*'), 0x1A end-of-file
// marker; DBT memos in 512-byte blocks, block 0 holding the next free block number,
// each memo ending in 0x1A 0x1A.
//
// Writes are ordered so that a process killed between any two writes leaves a table
// that opens, with every other record intact and the record being written either
// old or new: memo text goes to fresh blocks before the record points at it; an
// appended record is written before the header's record count counts it; pack
// builds new files beside the old and swaps them in under a roll-forward marker.
// Records appended in bulk go the same way a batch at a time (memo text, records,
// count: four writes a batch), so a killed writer leaves all of a batch or none.
#include "platform/db/DbFile.h"
#include "platform/runtime/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::db {

struct FieldDef
{
    QString name;  // upper case, at most 10 characters
    char type = 'C'; // 'C', 'N', 'L', 'D' or 'M'
    int len = 0;   // C 1..254, N 1..19, L 1, D 8, M 10
    int dec = 0;   // N only
    int offset = 0; // position in the record buffer (filled in by the table; 0 is the deletion flag)
};

class DbfTable
{
public:
    struct OpenOptions
    {
        bool shared = true;    // false: exclusive, refused while any other open exists
        bool readOnly = false;
    };

    DbfTable() = default;
    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // Creates (or replaces) a table, and its memo file when a field is of type M. The
    // memo file has the table's name with the extension ".dbt" (same case rule as the
    // extension of the table: ".DBF" gives ".DBT").
    // Throws ERROR EG_CREATE; EG_ARG for an invalid field list.
    static void create(const QString &path, const std::vector<FieldDef> &fields);

    // Throws ERROR: EG_OPEN with OS code 32 and CANDEFAULT when another open conflicts
    // (exclusive wanted while open elsewhere, or held exclusively elsewhere); EG_OPEN
    // with the OS code for a missing or unreadable file; EG_CORRUPTION for a damaged
    // header, a file shorter than its record count, or a missing memo file. A shared
    // read-write open of files the user may only read opens them read-only instead
    // (isReadOnly() then says so); an exclusive one fails with EG_OPEN and OS code 5.
    // With a swap check installed, a replacement of files of the table's folder that is
    // unfinished is finished first (or the check's ERROR is thrown), and asked about
    // again once the files are open: a set replaced meanwhile is opened again.
    void open(const QString &path, OpenOptions options);
    void close(); // releases every lock

    // The data upkeep replaces a table, its memo file and its index as one set of files
    // through a journal; a run cut short leaves some of them replaced until the journal
    // is finished, and a table opened then would be read, and written, with another
    // set's memo file or index. Every open asks the check with the table's path: with
    // finish false, whether such a replacement is unfinished in its folder (no waiting,
    // nothing changed); with finish true, it finishes one (waiting for an upkeep at work
    // there) and answers whether there was one, or throws ERROR when it cannot be
    // finished. Without a check (the default) opens ask nothing; the shell installs one at
    // start.
    using SwapCheck = std::function<bool(const QString &tablePath, bool finish)>;
    static Hook<SwapCheck> &swapCheckHook();
    bool isOpen() const;
    const QString &path() const;
    QString memoPath() const; // empty when the table has no memo field
    bool isShared() const;
    bool isReadOnly() const; // asked for, or the files may only be read

    const std::vector<FieldDef> &fields() const;
    int fieldIndex(QStringView name) const; // case-insensitive; -1 when there is none
    int recordLength() const;
    int headerLength() const;
    QDate lastUpdate() const;
    // In shared mode re-reads the count from the header, so appends by others show.
    uint32_t recordCount();
    // Whether the table holds the record: the count is re-read (in shared mode) only for
    // a number past the one last read, so a walk through the table reads it once, at
    // its end.
    bool hasRecord(uint32_t recno);

    // Record buffers are recordLength() bytes, byte 0 the deletion flag.
    QByteArray blankRecord() const;
    // Throws ERROR EG_BOUND for a record number outside 1..recordCount().
    void readRecord(uint32_t recno, QByteArray &buf);
    // A hint that the record will be read soon: an exclusive open asks the processor to
    // fetch it meanwhile, so that reads in index order, which jump about the table, do
    // not each wait for memory.
    void prefetch(uint32_t recno) const;
    // Writes nothing when the table no longer holds together (cut shorter than its
    // header says, its fields changed, removed or replaced): ERROR EG_CORRUPTION or
    // EG_WRITE (DbFile::sizeInPlace) instead. So do every append, memo write and commit,
    // also checking the memo file they write to.
    //
    // Nor does it write a record the table no longer holds: under the write lock, with
    // the count read there, the record must still be in the table and, when was is
    // given (the record as the caller read it, or as this open last wrote it), still
    // hold those bytes. The table's files changed without this open's writes (an older
    // copy put back over them in place, its records numbered otherwise) would take the
    // write past the count, where no one reads it, or over another record: ERROR
    // EG_WRITE with SUBCODE kSubcodeRecordChanged instead, nothing written, and whoever
    // holds the record must find it anew in the table as it is now. A record number of
    // 0, or (without was) one past the count this open knows before the lock, throws
    // EG_BOUND.
    void writeRecord(uint32_t recno, const QByteArray &buf, const QByteArray *was = nullptr);
    // New memo text for a field of a record, in the table's code page (memoBytes).
    struct MemoText
    {
        int field;
        QByteArray bytes;
    };
    // Writes the record with new text for the memo fields given, as one write: the table
    // and the memo file are both checked before either is written, then the text goes
    // to fresh blocks in one write and the record, pointing at it (buf gets the
    // pointers), follows. The record is checked as above, before either file is written.
    void writeRecord(uint32_t recno, QByteArray &buf, const std::vector<MemoText> &memos, const QByteArray *was = nullptr);
    // A value for a memo field as it would be stored (Windows-1252 bytes; empty for nil
    // or no text), checked as putField checks it, without writing anything.
    QByteArray memoBytes(int field, const Value &value) const;
    static QString memoString(const QByteArray &bytes);
    // Throws ERROR when the table file is no longer the one under its name or no longer
    // holds every record its header counts. Reads in bulk through an exclusive open's
    // memory map ask now and then and before they count on what they read: bytes cut off
    // the file read there as zeros.
    void checkInPlace(const QString &operation);
    // Throws ERROR when the memo file is no longer the one under its name or is shorter
    // than its header says (nothing, for a table without one): asked before a change
    // whose memo text comes later, so that it is refused before its first write.
    void checkMemoInPlace(const QString &operation);
    // Opens the table at path for reading and checks it and its memo file as a write
    // would: every record its header counts in the file, the memo file reaching its
    // header's next free block. Throws ERROR (EG_CORRUPTION naming the file) when they
    // do not hold: for files built beside a table to replace it, checked again just
    // before they do, so that one cut meanwhile never takes the table's place.
    static void checkFiles(const QString &path);
    // Appends at the end (taking the append lock in shared mode); returns the new record number.
    uint32_t appendRecord(const QByteArray &buf);
    // Appends a record whole, with new text for its memo fields, as writeRecord writes
    // one: under one lock the table, and the memo file where there is text for it, are
    // checked before either is written; the text goes to fresh blocks, then the record
    // pointing at it (buf gets the pointers), then the count. In shared mode the new
    // record's lock is taken for this open before anything is written (ERROR
    // EG_APPENDLOCK, nothing written, when another open holds it), and once the record is
    // in it is the one record this open holds locked, as an append leaves it: the locks
    // held before stay while the append may yet be refused. Returns the new record number.
    uint32_t appendRecord(QByteArray &buf, const std::vector<MemoText> &memos);
    // Appends records back to back in the view (a whole number of recordLength()) with
    // one write, and counts them all in the header with one more. Returns the first new
    // record number (0 for an empty view).
    uint32_t appendRecords(QByteArrayView records);
    class BulkAppend;
    static bool isDeleted(const QByteArray &buf) { return !buf.isEmpty() && buf[0] == '*'; }
    static void setDeleted(QByteArray &buf, bool deleted) { buf[0] = deleted ? '*' : ' '; }

    // Field values of a record buffer. Character fields come back padded to their width;
    // numbers as double (blank: 0); logicals ('T','t','Y','y' true); dates (blank: null
    // QDate); memos as their text (read from the memo file; throws EG_CORRUPTION when the
    // block number points outside the memo file).
    Value getField(const QByteArray &buf, int field) const;
    // Writes a value into the buffer. Text is converted to Windows-1252 and cut or padded
    // to the width; a number that does not fit its width throws EG_DATAWIDTH; a value of
    // the wrong kind throws EG_DATATYPE; nil stores the blank value. A memo is written to
    // new blocks of the memo file at once and the buffer gets its block number (empty
    // text: no block).
    void putField(QByteArray &buf, int field, const Value &value);
    // The field's bytes as stored (for index keys).
    QByteArray rawField(const QByteArray &buf, int field) const;

    // Locks (ignored, always granted, in exclusive mode).
    bool lockRecord(uint32_t recno); // false when another open holds it or the file lock
    void unlockRecord(uint32_t recno);
    bool lockFile();                 // false when any other open holds a record or the file lock
    void unlockAll();
    bool isRecordLocked(uint32_t recno) const; // by this open (always true in exclusive mode)
    // Keeps every other open from writing to the table and its memo file until released
    // (their writes wait, each one whole before or after), so that the two files read as
    // one consistent pair. Several opens may hold it at once; it does not keep this open
    // from writing. False while another open is in the middle of a write. Always granted
    // in exclusive mode.
    bool holdWriters();
    void releaseWriters();

    // Header date and count to disk and data to stable storage: the table, and the memo
    // file where this open wrote memo text since its last commit (only a file written is
    // synced, and so checked once more).
    void commit();
    // Exclusive opens only (ERROR EG_SHARED otherwise).
    void zap();
    // Removes deleted records and compacts the memo file. The callback, when given,
    // learns each surviving record's old and new number, once the new files are in place.
    void pack(const std::function<void(uint32_t oldRecno, uint32_t newRecno)> &moved = {});
    // Writes what a pack would leave as a new table at path (its memo file beside it,
    // named as the table's memo file is), synced, and leaves this table as it is: for a
    // caller that puts the packed files in place together with files of its own.
    // Exclusive opens only.
    void packInto(const QString &path);

    // How many times this open saw the table go back as an older copy put back over it
    // takes it: its count read below the one this open knew (a table never shrinks while
    // it is open shared), or, asked with was, record recno no longer holding those bytes.
    // For an index found older than what its open read, to tell a whole older set put
    // back together (which belongs together) from the index alone. wentBack looks once
    // more (under no lock, changing nothing else).
    uint64_t timesWentBack() const;
    uint64_t wentBack(uint32_t recno, const QByteArray *was);

    // Drop any data read ahead, so the next read sees other users' writes.
    void refresh();

private:
    struct Impl;
    void openFiles(const QString &path, OpenOptions options);
    // The records not marked deleted, and their memo text compacted, written to the
    // open new files and synced; survivors gets each written record's old number.
    void writePacked(DbFile &newTable, DbFile &newMemo, std::vector<uint32_t> &survivors);
    Impl *d = nullptr;
};

// Appends many records, with the memo text they carry, a batch at a time: a bulk load
// (a copy, a rebuild, an import) then costs a few writes a batch instead of two or more
// a record. A record is on disk, counted in the header, once the add() that filled its
// batch or the next flush() returns; in shared mode the table's lock is let go after
// each batch, so other opens see whole batches as they come.
class DbfTable::BulkAppend
{
public:
    // Called for each record once its batch is written, with its number and its bytes
    // as written (memo pointers filled in): where index keys are added.
    using Written = std::function<void(uint32_t recno, const QByteArray &record)>;
    explicit BulkAppend(DbfTable &table, Written written = {});
    // Writes what is gathered; an error is lost here, so callers flush() first.
    ~BulkAppend();
    BulkAppend(const BulkAppend &) = delete;
    BulkAppend &operator=(const BulkAppend &) = delete;

    // As DbfTable::putField, but memo text waits in memory for the record's batch and
    // the buffer gets its block number when the batch is written.
    void putField(QByteArray &buf, int field, const Value &value);
    // Queues the record; writes the batch once it is large enough.
    void add(const QByteArray &buf);
    // Writes every queued record and its memo text.
    void flush();

private:
    struct MemoRef
    {
        uint32_t record; // index in the batch
        int offset;      // of the memo field in the record
        uint64_t block;  // in the batch's memo text
    };
    DbfTable &table_;
    Written written_;
    std::vector<char> records_;
    uint32_t queued_ = 0;
    std::vector<char> memo_;
    std::vector<MemoRef> refs_;    // of queued records
    std::vector<MemoRef> pending_; // of the record being filled, until add()
};

} // namespace platform::db
