#pragma once
// A work area: one open table with its index files, the controlling order, the
// current record and its edit buffer, a filter, and the hiding of deleted records.
// This is what both the table command layer (DBUSEAREA, DBCOPY, ...) and the data
// server class stand on.
//
// Positioning follows dBASE rules: past the last record the area is at end of file on
// a blank phantom record numbered reccount + 1; moving before the first record sets
// the beginning-of-file flag and stays on the first. Deleted records (when the runtime
// hides them) and records the filter rejects are passed over by every move and search.
//
// A walk (top, bottom, skip, seek) never stays put on damage: a record it cannot read
// (an index naming a record the table no longer holds) is passed over as a hidden one
// is, and an index it cannot read on ends it as the end of the index would. Either way
// the first such error is thrown once the area stands where the walk left it, so a
// caller whose error block answers "default" goes on from there.
//
// Changes to the current record are kept in its buffer and written in one write (with
// the index updates) when the area moves, commits, unlocks or closes; new memo text
// waits with them and goes to the memo file in the same write. Before anything is
// written the table, its memo file and the index pages the change will touch are
// checked, so a change refused for damage (or a file removed or replaced) leaves all
// of them as they were. In shared mode a change needs a lock on the record (or the
// file); an appended record is locked for the appending area.
//
// An appended record is such a change too: it waits in the buffer, with its fields and
// memo text, and reaches the table, the memo file and the indexes whole at its first
// write (a commit, a move, a lock, an unlock, a close), or not at all.
#include "platform/db/DbfTable.h"
#include "platform/db/KeyExpr.h"
#include "platform/db/NtxIndex.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Quit.h"
#include "platform/runtime/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::db {

class WorkArea
{
public:
    using Condition = std::function<bool(WorkArea &)>;

    WorkArea() = default;
    ~WorkArea();
    WorkArea(const WorkArea &) = delete;
    WorkArea &operator=(const WorkArea &) = delete;

    // Opens an existing table (path as it is on disk). Throws ERROR as DbfTable::open.
    void open(const QString &path, bool shared, bool readOnly);
    void close(); // writes a pending change, closes indexes and the table
    bool isOpen() const { return table_.isOpen(); }
    DbfTable &table() { return table_; }
    const DbfTable &table() const { return table_; }
    const QString &alias() const { return alias_; }
    void setAlias(const QString &alias) { alias_ = alias; }

    // Indexes. createIndex builds the file and makes it the controlling order;
    // setIndex adds an open index to the list (it becomes controlling when no order was).
    void createIndex(const QString &path, const QString &keyExpr, bool unique);
    void setIndex(const QString &path);
    void clearIndex();
    void setOrder(int order); // 0: record order; 1..n: the n-th index in the list
    int order() const { return order_; }
    int indexCount() const { return int(indexes_.size()); }
    QString indexKey(int order) const;
    void reindex();

    // Navigation.
    void goTop();
    void goBottom();
    void skip(qint64 count = 1);
    void goTo(uint32_t recno); // any record, hidden or not; past the end: end of file
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool found() const { return found_; }
    uint32_t recNo() const { return recno_; }
    uint32_t recCount();
    // Seeks in the controlling order (ERROR EG_NOORDER when there is none). With
    // softSeek a miss stands on the next greater key instead of end of file.
    bool seek(const Value &key, bool softSeek = false);
    // From the top: the first visible record that satisfies the condition.
    bool locate(const Condition &condition);
    void setFilter(Condition condition); // an empty condition clears it
    void goTopAfterFilter() { goTop(); }

    // Fields of the current record.
    int fieldPos(QStringView name) const { return table_.fieldIndex(name) + 1; } // 0 when missing
    Value fieldGet(int pos);
    Value fieldGet(QStringView name);
    void fieldPut(int pos, const Value &value);
    void fieldPut(QStringView name, const Value &value);

    // Records.
    //
    // append() makes a new blank record current, to be filled with fieldPut(), and
    // writes nothing yet: the record goes to the end of the table with its fields, memo
    // text and index keys at its first write, as any change of the current record does
    // (commit(), a move, a lock or unlock, close()). That write checks every file it will
    // touch before it writes any, so a refused one (a damaged index, a full disk, an I/O
    // error, a file removed) leaves the table, its memo file and its indexes as they
    // were, and the record still waiting: revert() then drops it. Until it is written:
    // recNo() is the number after the table's last when append() was called (the record
    // takes the next free number when written, so one another open appended meanwhile
    // moves it on: read recNo() again after the commit), recCount() counts it, eof() and
    // bof() are false, the change needs no record lock, and, in shared mode, the locks
    // held before the append are still held. Once written, the new record is the one
    // record the area holds locked (the others are released, as an append does), also
    // when the indexes' updates that follow fail.
    void append();
    void commit();  // pending change to disk, then the files flushed
    // Drops a change not yet written, its memo text with it: the record is again as the
    // file holds it. A record appended and not yet written is dropped whole: the area
    // stands at end of file (recNo() as the record had it), with the locks it held
    // before the append.
    void revert();
    void deleteRecord();
    void recall();
    bool deleted() const;

    // Locks (always granted in exclusive mode). rLock() locks the current record and
    // releases the others; rLock(n) adds record n to the locks held.
    bool rLock();
    bool rLock(uint32_t recno);
    bool fLock();
    void unlock();

    // Exclusive opens only.
    void pack();
    void zap();
    // The table as a pack would leave it, written as a new table at path (with its memo
    // file); this table and its indexes stay as they are (DbfTable::packInto).
    void packInto(const QString &path);

    // Copies the visible records in the controlling order into a new table of the
    // same structure (memo file too). Throws ERROR on failure.
    void copyTo(const QString &targetPath);
    // Appends each record of the source table not marked deleted, carrying the fields
    // both tables have with the same name and type. Throws ERROR on failure.
    void appendFrom(const QString &sourcePath);

private:
    struct Order
    {
        std::unique_ptr<NtxIndex> index;
        std::unique_ptr<KeyExpr> key;
    };

    void requireOpen(const char *operation) const;
    void requireWritable(const char *operation);
    void flush();
    // flush() of a record appended and not yet written.
    void flushAppended();
    void markChanging();
    // The current record as the file (and so the indexes) hold it.
    const QByteArray &onDisk() const { return dirty_ ? original_ : record_; }
    void load(uint32_t recno);
    // Where a walk stands on a record it could not read, so that its index walk reads
    // on from that entry: a blank record, nothing pending.
    void standOnUnread(uint32_t recno);
    // Keeps the first error a walk passed over; raisePassed throws it (once).
    void pass(const ERROR &e);
    void raisePassed();
    void top();
    void bottom();
    void setEof();
    bool visible();
    NtxIndex *controlling() const;
    // Drops what was read ahead, so the next move sees other users' changes.
    void refresh();
    // Moves to the first visible record from `recno` (included) on, in the given
    // direction: in the controlling order when there is one, else in record order.
    void walk(int direction, std::optional<uint32_t> recno);
    // The record before or after the current one in the controlling order.
    std::optional<uint32_t> indexNeighbour(NtxIndex &index, int direction);
    // Runs a read of the index for a walk; an index that cannot be read ends the walk.
    template <typename Read> std::optional<uint32_t> indexStep(Read &&read);
    // Stands the index walk on an entry just found, so the walk goes on from there.
    std::optional<uint32_t> startAt(const std::optional<NtxIndex::Entry> &entry, int direction);
    std::optional<NtxIndex::Entry> currentEntry();
    std::vector<NtxIndex::Entry> collectKeys(const KeyExpr &key, bool unique);
    // An index found older than what it read is refused, unless the table went back
    // with it (a whole older set put back together): the index asks this area's table.
    void watchTableGoingBack(NtxIndex &index);

    DbfTable table_;
    // While open: an abort of the program closes the area cleanly (pending change written,
    // locks released) whoever holds it.
    std::optional<CloseAtQuit> quitCloser_;
    QString alias_;
    std::vector<Order> indexes_;
    int order_ = 0;
    Condition filter_;

    uint32_t recno_ = 0;
    QByteArray record_;   // the current record as edited
    QByteArray original_; // while a change is pending: the record as read, for the index updates
    // While a change is pending: what the table file holds of the record, as far as this
    // area knows (as read, or as it wrote it when the index updates that followed
    // failed): its write goes in only while the file still holds these bytes.
    QByteArray stored_;
    bool dirty_ = false;
    // The current record was appended and is not yet in the table (dirty_ is set too).
    bool appending_ = false;
    // While a change is pending: new memo text, written with the record.
    std::vector<DbfTable::MemoText> pendingMemos_;
    const DbfTable::MemoText *pendingMemo(int field) const;
    // Bulk reads through the table's memory map ask the table whether it still holds
    // every record this often, and once they are done.
    static constexpr uint32_t kCheckEvery = 4096;
    std::optional<ERROR> passed_; // the first damage the running walk passed over

    // Entries read ahead by a walk through the controlling order, as record order reads
    // records ahead: the records that follow in the walk's direction, and the entry of
    // the last of them, from which the walk reads on. Each reading asks for twice as
    // many as the one before, up to a limit. They serve only while the area stands on
    // the record handed out last; a change, lock or refresh drops them.
    struct ReadAhead
    {
        int direction = 0;
        std::vector<uint32_t> recnos;
        size_t used = 0;
        uint32_t standing = 0; // the record handed out last
        std::optional<NtxIndex::Entry> last;
        size_t batch = 0;
    };
    ReadAhead ahead_;
    bool eof_ = true;
    bool bof_ = true;
    bool found_ = false;
};

} // namespace platform::db
