#pragma once
// The index layer: one Clipper NTX index file (1024-byte pages, B-tree of keys of a
// fixed length, each entry a key and a record number). Knows nothing of tables: the
// layer above evaluates key expressions and tells the index what to add and remove.
//
// Entries are ordered by key bytes (unsigned, memcmp), then by record number. A
// unique index holds one entry per key: the first added (a build enters, for each
// key, the first record in record order that has it).
//
// In shared mode every call holds a lock on the index file for its own span only,
// and pages read earlier are dropped when another open changed the file.
#include "platform/db/DbFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform::db {

class NtxIndex
{
public:
    struct Entry
    {
        QByteArray key; // exactly keyLength() bytes
        uint32_t recno = 0;
        bool operator==(const Entry &o) const { return key == o.key && recno == o.recno; }
    };

    NtxIndex() = default;
    ~NtxIndex();
    NtxIndex(const NtxIndex &) = delete;
    NtxIndex &operator=(const NtxIndex &) = delete;

    // Builds a new index file (replacing any) from the given entries, which need not be
    // sorted; keys shorter than keyLength are padded with blanks, longer ones cut.
    // Leaves the index open read-write, exclusive unless shared is set.
    // Throws ERROR EG_CREATE / EG_WRITE; EG_ARG for a key length outside 1..256.
    void create(const QString &path, const QString &keyExpr, int keyLength, int keyDecimals,
                bool unique, std::vector<Entry> entries, bool shared = false);
    // Throws ERROR EG_OPEN (missing or unreadable; OS code 32 when held exclusively by
    // another open) or EG_CORRUPTION (damaged header).
    void open(const QString &path, bool shared, bool readOnly);
    void close();
    bool isOpen() const;
    const QString &path() const;

    QString keyExpression() const;
    int keyLength() const;
    int keyDecimals() const;
    bool isUnique() const;

    // Maintenance on every table change. insert on a unique index does nothing when the
    // key is present. remove returns false when the entry was not there.
    void insert(const QByteArray &key, uint32_t recno);
    bool remove(const QByteArray &key, uint32_t recno);
    // An entry that moves from one key to another: remove, then insert, in one call.
    void move(const QByteArray &removed, const QByteArray &inserted, uint32_t recno);
    // Replace every entry (reindex).
    void rebuild(std::vector<Entry> entries);
    // Checks, before the table is written, that an insert or remove of this entry can be
    // made: the index file is still the one under its name, and every page on the
    // entry's path reads whole and lies inside the file. Throws the ERROR the update
    // would meet (EG_CORRUPTION, EG_READONLY, EG_WRITE for a file removed or replaced),
    // having written nothing.
    void prepare(const QByteArray &key, uint32_t recno);
    // The same for an entry that moves from one key to another.
    void prepare(const QByteArray &removed, const QByteArray &inserted, uint32_t recno);

    // Navigation. A position is an entry, so it survives changes made by others; next
    // and prev from the entry the last navigation returned step along the pages (the
    // index remembers where that entry is) instead of descending from the root.
    std::optional<Entry> first();
    std::optional<Entry> last();
    // First entry whose key is >= key, comparing only the first key.size() bytes (a
    // shorter key is a partial key). willRead, when given, hears the entry's record
    // number as soon as it is known, before the entry is made (to ask for the record).
    std::optional<Entry> seek(const QByteArray &key, const std::function<void(uint32_t recno)> &willRead = nullptr);
    // Entry after / before the given one in index order (the given entry need not
    // still be there).
    std::optional<Entry> next(const Entry &after);
    std::optional<Entry> prev(const Entry &before);
    // Reading ahead for a walk through the index: the record numbers of up to count
    // entries after `from` (direction > 0) or before it (direction < 0), in the order
    // met, appended to recnos, in one call. Returns the last of those entries, nullopt
    // when there was none.
    std::optional<Entry> readAhead(const Entry &from, int direction, size_t count, std::vector<uint32_t> &recnos);

    // An index whose header went back from the version this open last read or wrote (an
    // older copy of it put back) is refused as older than its table: ERROR EG_CORRUPTION
    // with SUBCODE kSubcodeFilesApart, at every call until it is made anew. The table's
    // owner may tell it apart from a whole older set put back together, table and index
    // alike, which belong together: the check answers how many times the table was seen
    // to go back (look: after looking at it once more). Where that changed since the
    // index last read its header, the index is taken as it is now.
    void setTableWentBack(std::function<uint64_t(bool look)> check);

    // Walks the whole tree and throws ERROR EG_CORRUPTION on any structural fault
    // (bad page offsets, counts, order). Returns the number of entries.
    uint64_t verify();

    // Test seam: how many pages each open index keeps in memory from now on (0: the
    // default, 256 MB worth), so that tests can run with a cache smaller than a tree.
    static void setCachePagesForTests(size_t pages);

private:
    struct Impl;
    Impl *d = nullptr;
};

} // namespace platform::db
