#include "platform/db/NtxIndex.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"

#include <QScopeGuard>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::db {

namespace {

constexpr int kPageSize = 1024;
constexpr uint16_t kSignature = 6;
constexpr int kHeaderBytes = 282;  // every header field we read or compare
constexpr int kKeyExprOffset = 22;
constexpr int kKeyExprSize = 256;
constexpr int kUniqueOffset = 278;
constexpr int kMaxKeyLength = 256;
// The most items a page can hold: one-byte keys.
constexpr int kMaxItems = (kPageSize - 2) / (1 + 8 + 2) - 1;
// Every page but the root holds an item, so a branch has two children at least and a
// tree of 2^32 records is no deeper than 33 levels: anything deeper is a cycle.
constexpr int kMaxDepth = 48;
// Up to 256 MB of pages and their summaries, taken only as pages are read: the
// indexes of the program's own tables fit many times over, and an index of a million
// keys stays in memory whole even when inserts have left its pages two thirds full
// (85 MB of file, 133 MB with summaries), so seek cost grows with the depth of the
// tree and not with the file reads of a cache that throws pages out.
constexpr size_t kCacheBytes = size_t(256) << 20;
size_t cachePagesLimit = 0; // 0: as many as kCacheBytes hold
constexpr size_t kBuildChunkPages = 256; // a build writes 256 KB at a time

// Byte-range locks, placed where the table layer places its own: the open mode
// (shared or exclusive) and the span of one index call.
constexpr int64_t kModeLockOffset = 0x7FFF0000;
constexpr int64_t kUpdateLockOffset = 0x7FFF0002;

const QString kSubsystem = QStringLiteral("DBFNTX");

inline uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void wr16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void wr32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Items per page as Clipper sizes them: each item costs its bytes plus a 2-byte slot
// in the offset table, one slot more than items for the rightmost child, and an even
// count so a split halves a full page.
int maxItemsFor(int keyLength)
{
    int m = (kPageSize - 2) / (keyLength + 10) - 1;
    if ((m & 1) && m > 2)
        --m;
    return m;
}

QString hexOffset(uint32_t off) { return QStringLiteral("0x%1").arg(off, 0, 16); }

struct Item
{
    uint32_t child = 0; // page of the keys below this one (0 in a leaf)
    uint32_t recno = 0;
    QByteArray key;
};

// A page decoded for change: a removal that merges or refills pages works on these.
struct Node
{
    std::vector<Item> items;
    uint32_t right = 0; // rightmost child

    bool isLeaf() const { return items.empty() ? right == 0 : items.front().child == 0; }
    uint32_t childAt(size_t i) const { return i < items.size() ? items[i].child : right; }
    void setChildAt(size_t i, uint32_t c)
    {
        if (i < items.size())
            items[i].child = c;
        else
            right = c;
    }
};

// Read access to a validated page image in the cache.
struct PageView
{
    const uint8_t *p = nullptr;
    int count() const { return rd16(p); }
    const uint8_t *item(int i) const { return p + rd16(p + 2 + 2 * i); }
    uint32_t child(int i) const { return rd32(item(i)); }
    uint32_t recno(int i) const { return rd32(item(i) + 4); }
    const uint8_t *key(int i) const { return item(i) + 8; }
    bool isLeaf() const { return child(0) == 0; }
};

// A cached page a seek comes to gets a summary, kept apart from the pages and made
// then (a walk or an update that only reads pages pays for none), for its search. A binary search in the page itself waits at every step for a
// line of the offset table and then for the line of the key it points at; in a tree
// larger than the processor's caches each of those is a miss. The summary holds, in a
// few contiguous lines, the item count, the bytes all the page's keys share (up to
// kSummaryPrefix of them), the next eight bytes of every key as a big-endian number
// (so numbers order as keys do), the record numbers and the children: a seek compares
// numbers and reads the page's own keys only to settle a tie of those eight bytes.
// With each child goes the cache slot it was last found in, so a seek steps from a
// page to its child without looking the child up in the cache's table (another miss
// a level); the slot is only a hint, trusted when the summary there names the child.
//
// Layout: count, prefix length, leaf flag, whether the rest is made (storing a page
// sets its offset and clears this); the page's offset (0 when the slot holds no page); the prefix; from byte kSummaryHeads the heads, then record
// numbers, children, the children's slots + 1 (0: not known) and the items' offsets
// in the page (so the entry found is read without the page's offset table).
constexpr int kSummaryPrefix = 20;
constexpr int kSummaryHeads = 32;

int summaryBytesFor(int maxItem)
{
    const int bytes = kSummaryHeads + 8 * maxItem + 4 * maxItem + 2 * 4 * (maxItem + 1) + 2 * maxItem;
    return (bytes + 63) / 64 * 64;
}

struct SummaryView
{
    uint8_t *s = nullptr;
    int count() const { return s[0]; }
    int prefixLength() const { return s[1]; }
    bool isLeaf() const { return s[2] != 0; }
    bool isMade() const { return s[3] != 0; }
    uint32_t pageOffset() const
    {
        uint32_t off;
        memcpy(&off, s + 4, 4);
        return off;
    }
    const uint8_t *prefix() const { return s + 8; }
    uint64_t *heads() const { return reinterpret_cast<uint64_t *>(s + kSummaryHeads); }
    uint32_t *recnos(int maxItem) const { return reinterpret_cast<uint32_t *>(s + kSummaryHeads + 8 * maxItem); }
    uint32_t *children(int maxItem) const { return recnos(maxItem) + maxItem; }
    uint32_t *childSlots(int maxItem) const { return children(maxItem) + maxItem + 1; }
    uint16_t *itemOffsets(int maxItem) const { return reinterpret_cast<uint16_t *>(childSlots(maxItem) + maxItem + 1); }
};

// Up to eight bytes as the high bytes of a number, the rest zero.
inline uint64_t headOf(const uint8_t *p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < n ? p[i] : 0);
    return v;
}

struct Header
{
    uint16_t version = 0;
    uint32_t root = 0;
    uint32_t freeHead = 0;
    int itemSize = 0;
    int keySize = 0;
    int keyDec = 0;
    int maxItem = 0;
    int halfPage = 0;
    QByteArray keyExpr;
    bool unique = false;
};

int64_t roundUpToPage(int64_t n) { return (n + kPageSize - 1) / kPageSize * kPageSize; }

} // namespace

struct NtxIndex::Impl
{
    DbFile file;
    QString path;
    bool shared = false;
    bool readOnly = false;
    Header h;
    QByteArray rawHeader;    // header bytes the cache belongs to
    bool headerStale = false; // an update failed half-way: re-read before trusting anything
    // The latest header version this open read or wrote. Every change of a shared open
    // carries the version on by one, and a rebuild carries it on from the file it
    // replaces, so a header found behind it is an older copy of the index put back over
    // it: its keys lack what was added since, and it is neither read nor written into.
    uint16_t newestVersion = 0;
    bool versionKnown = false;
    bool wentBack = false;
    std::function<uint64_t(bool look)> tableWentBack;
    uint64_t tableWentBackAtRead = 0; // its answer when the header was last read
    // A change checks its paths (prepare) before the table is written, and updates the
    // index after: where the index went back in between, the table already holds the
    // change, and the update goes in as it would have; every call after it is refused
    // (owedRefusal) until the index is made anew.
    bool prepared = false;     // the last call was a prepare
    bool takeWentBack = false; // this call is the update it prepared, or a rebuild
    bool owedRefusal = false;
    uint16_t wentBackFrom = 0;

    ERROR olderThanTable(uint16_t from, uint16_t to) const
    {
        ERROR e = makeError(kSubsystem, EG_CORRUPTION, QString::fromLatin1(op),
                            QStringLiteral("The index went back from version %1 to %2 while it was open: it is older "
                                           "than its table (an older copy of it was put back, maybe), and keys added "
                                           "since are missing from it")
                                .arg(from)
                                .arg(to),
                            path);
        e.SUBCODE = kSubcodeFilesApart;
        return e;
    }
    static bool isLater(uint16_t a, uint16_t b) { return int16_t(uint16_t(a - b)) > 0; }
    int64_t fileEnd = 0;      // where the next appended page goes
    int itemBase = 0;         // first byte after the offset table in a page
    int minFill = 1;          // fewer items than this and a non-root page is merged or refilled
    const char *op = "";
    // Within one call: the file was looked at under its name (an update under a shared
    // open), and written.
    bool lookedThisCall = false;
    bool wroteThisCall = false;

    // Cache of validated page images, found by page number through a table. Pages live
    // in slabs of kSlabPages, so the cache allocates once per slab rather than once per
    // page, and a full cache makes room by the clock rule: the hand passes over pages
    // used since its last round and takes the first that was not. Unlike a list kept in
    // order of use, a lookup writes one byte and touches no other page's bookkeeping,
    // which matters once the tree is larger than the processor's caches.
    static constexpr uint32_t kSlabPages = 64;
    std::vector<uint8_t *> slabs;
    // The summaries of the slots, a slab of them for a slab of pages, taken only once a
    // seek comes to a page of that slab: walks and updates take none.
    std::vector<uint8_t *> summarySlabs;
    size_t summaryBytes = 0;
    size_t summaryMemory = 0;       // taken so far
    uint8_t *summaryBlockAt = nullptr; // the rest of the last 2 MB block taken for them
    size_t summaryBlockLeft = 0;
    size_t slotBytes = kPageSize; // what a slot may cost with its summary
    // The memory the slabs lie in. A small cache takes a slab at a time; past kSmallCache
    // bytes it takes 2 MB blocks of fresh memory the system may back with huge pages,
    // because a seek in a large tree visits pages far apart, and with small pages each
    // visit would also miss the processor's table of address translations.
    struct Block
    {
        void *p = nullptr;
        size_t bytes = 0;
        bool mapped = false;
        Block(void *p, size_t bytes, bool mapped) : p(p), bytes(bytes), mapped(mapped) {}
        Block(Block &&o) noexcept : p(std::exchange(o.p, nullptr)), bytes(o.bytes), mapped(o.mapped) {}
        Block(const Block &) = delete;
        ~Block()
        {
            if (p && mapped)
                ::munmap(p, bytes);
            else
                std::free(p);
        }
    };
    std::vector<Block> blocks;
    static constexpr size_t kSmallCache = size_t(2) << 20;
    static constexpr size_t kHugeBlock = size_t(2) << 20;
    std::vector<uint32_t> slotOfPage; // page number -> slot + 1 (0: not cached)
    std::vector<uint32_t> pageOfSlot;
    std::vector<uint8_t> usedSince;   // per slot: looked up since the hand last passed
    std::vector<uint32_t> freeSlots;
    uint32_t hand = 0;

    // The position of the last navigation, kept so that stepping on from the entry it
    // returned walks along the pages instead of descending from the root again: the
    // pages from the root down with, for each, the slot of the child taken, and on the
    // last page the slot of the entry itself. Empty when there is none; dropped with
    // the cache and by every change of the tree.
    struct Step
    {
        uint32_t off = 0;
        int slot = 0;
    };
    std::vector<Step> cursor;

    // Reused by every update, so that an update that splits no page allocates nothing.
    struct PageImage
    {
        uint32_t off = 0;
        std::array<uint8_t, kPageSize> bytes{};
    };
    struct Update
    {
        std::vector<PageImage> fresh; // new pages, written before anything points at them
        bool hasTop = false;          // the topmost changed page, rewritten in place
        PageImage top;
        std::vector<uint32_t> freed;     // pages the new tree no longer uses
        std::vector<uint32_t> allocated; // pages taken for this update
        uint32_t freeHead = 0;
    };
    Update upd;
    std::vector<uint32_t> scratch;
    std::vector<uint8_t> runBuffer;
    // An exclusive open bumps the header's version once, with its first change: no other
    // open can be caching pages meanwhile, and each further change then costs one write
    // fewer. A shared open bumps it with every change so the others notice.
    bool versionBumped = false;
    // An exclusive open keeps the pages its updates free here, for its next updates,
    // and puts them on the file's free list when it closes: a split then takes its new
    // pages without reading the free list or writing its head. Pages here are in no
    // tree and on no list, so a crash leaks them (as an interrupted update may) until
    // the next rebuild.
    std::vector<uint32_t> spare;

    Impl() { cursor.reserve(kMaxDepth + 2); }
    ~Impl()
    {
        try {
            releaseSpare();
        } catch (...) {
            // The pages stay unused; the index is whole without them.
        }
    }

    uint8_t *slotData(uint32_t slot) { return slabs[slot / kSlabPages] + size_t(slot % kSlabPages) * kPageSize; }

    // The summary of a slot, nullptr while its slab has none.
    uint8_t *summaryAt(uint32_t slot) const
    {
        const size_t k = slot / kSlabPages;
        return k < summarySlabs.size() && summarySlabs[k] ? summarySlabs[k] + size_t(slot % kSlabPages) * summaryBytes : nullptr;
    }

    // The summary of a slot, its slab's summaries taken if there are none yet. Each
    // names the page its slot holds, and none is made.
    uint8_t *summaryFor(uint32_t slot)
    {
        if (uint8_t *s = summaryAt(slot))
            return s;
        const size_t bytes = size_t(kSlabPages) * summaryBytes;
        uint8_t *p = nullptr;
        if (summaryMemory >= kSmallCache) {
            if (summaryBlockLeft < bytes) {
                summaryBlockAt = hugeBlock();
                summaryBlockLeft = summaryBlockAt ? kHugeBlock : 0;
            }
            if (summaryBlockLeft >= bytes) {
                p = summaryBlockAt;
                summaryBlockAt += bytes;
                summaryBlockLeft -= bytes;
            }
        }
        if (!p) {
            blocks.reserve(blocks.size() + 1);
            p = static_cast<uint8_t *>(std::malloc(bytes));
            if (!p)
                throw std::bad_alloc();
            blocks.emplace_back(p, bytes, false);
        }
        summaryMemory += bytes;
        const size_t k = slot / kSlabPages;
        if (summarySlabs.size() <= k)
            summarySlabs.resize(k + 1, nullptr);
        summarySlabs[k] = p;
        for (uint32_t i = 0; i < kSlabPages; ++i) {
            const uint32_t at = uint32_t(k * kSlabPages) + i;
            const bool holds = at < pageOfSlot.size() && pageOfSlot[at] < slotOfPage.size() && slotOfPage[pageOfSlot[at]] == at + 1;
            unsummarize(at, holds ? pageOfSlot[at] * uint32_t(kPageSize) : 0);
        }
        return summaryAt(slot);
    }

    void addSlabs()
    {
        const size_t slabBytes = size_t(kSlabPages) * kPageSize;
        uint8_t *p = nullptr;
        size_t bytes = slabBytes;
        if (slabs.size() * slabBytes >= kSmallCache)
            p = hugeBlock();
        if (p) {
            bytes = kHugeBlock;
        } else {
            blocks.reserve(blocks.size() + 1);
            p = static_cast<uint8_t *>(std::malloc(slabBytes));
            if (!p)
                throw std::bad_alloc();
            blocks.emplace_back(p, slabBytes, false);
        }
        for (size_t at = 0; at + slabBytes <= bytes; at += slabBytes)
            slabs.push_back(p + at);
    }

    // A block of kHugeBlock bytes at a multiple of its size, or nullptr (the cache then
    // goes on with small slabs).
    uint8_t *hugeBlock()
    {
        blocks.reserve(blocks.size() + 1);
        void *raw = ::mmap(nullptr, 2 * kHugeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        // The system aligns a mapping to a small page only: twice the size is asked for
        // and the ends beyond the aligned block given back.
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugeBlock - 1) & ~uintptr_t(kHugeBlock - 1);
        if (aligned > start)
            ::munmap(raw, aligned - start);
        if (const uintptr_t tail = start + 2 * kHugeBlock - (aligned + kHugeBlock))
            ::munmap(reinterpret_cast<void *>(aligned + kHugeBlock), tail);
        auto *p = reinterpret_cast<uint8_t *>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(p, kHugeBlock, MADV_HUGEPAGE); // a hint: the block serves as well without it
#endif
        blocks.emplace_back(p, kHugeBlock, true);
        return p;
    }

    uint8_t *cached(uint32_t off)
    {
        const size_t n = off / kPageSize;
        if (n >= slotOfPage.size() || slotOfPage[n] == 0)
            return nullptr;
        const uint32_t slot = slotOfPage[n] - 1;
        usedSince[slot] = 1;
        return slotData(slot);
    }

    // ---- errors --------------------------------------------------------------

    [[noreturn]] void corrupt(const QString &what) const
    {
        throw makeError(kSubsystem, EG_CORRUPTION, QString::fromLatin1(op), what, path);
    }

    // ---- header --------------------------------------------------------------

    void applyGeometry()
    {
        itemBase = 2 + 2 * (h.maxItem + 1);
        minFill = std::max(1, h.maxItem / 2);
        // Summaries are cut to the page's items, so those cut for another size go
        // (the file was replaced by one of another key length), and the pages with
        // them, which share their memory.
        if (const size_t bytes = size_t(summaryBytesFor(h.maxItem)); bytes != summaryBytes) {
            clearCache();
            slabs.clear();
            summarySlabs.clear();
            summaryMemory = 0;
            summaryBlockAt = nullptr;
            summaryBlockLeft = 0;
            blocks.clear();
            summaryBytes = bytes;
            slotBytes = kPageSize + bytes;
        }
    }

    void parseHeader(const QByteArray &raw, int64_t fileSize)
    {
        if (raw.size() < kHeaderBytes || fileSize < kPageSize)
            corrupt(QStringLiteral("The index file is shorter than its header"));
        const auto *b = reinterpret_cast<const uint8_t *>(raw.constData());
        if (rd16(b) != kSignature)
            corrupt(QStringLiteral("Not a Clipper index (signature %1)").arg(rd16(b)));
        Header n;
        n.version = rd16(b + 2);
        n.root = rd32(b + 4);
        n.freeHead = rd32(b + 8);
        n.itemSize = rd16(b + 12);
        n.keySize = rd16(b + 14);
        n.keyDec = rd16(b + 16);
        n.maxItem = rd16(b + 18);
        n.halfPage = rd16(b + 20);
        if (n.keySize < 1 || n.keySize > kMaxKeyLength)
            corrupt(QStringLiteral("Index header gives a key length of %1").arg(n.keySize));
        if (n.itemSize != n.keySize + 8)
            corrupt(QStringLiteral("Index header gives an item size of %1 for a key length of %2").arg(n.itemSize).arg(n.keySize));
        if (n.maxItem < 2 || 2 + (n.maxItem + 1) * (n.itemSize + 2) > kPageSize)
            corrupt(QStringLiteral("Index header gives %1 items per page, which do not fit a page").arg(n.maxItem));
        auto pageOk = [&](uint32_t off) { return off >= uint32_t(kPageSize) && off % kPageSize == 0 && int64_t(off) + kPageSize <= fileSize; };
        if (!pageOk(n.root))
            corrupt(QStringLiteral("Index root page offset %1 lies outside the file").arg(hexOffset(n.root)));
        if (n.freeHead != 0 && !pageOk(n.freeHead))
            corrupt(QStringLiteral("Index free-page offset %1 lies outside the file").arg(hexOffset(n.freeHead)));
        const char *expr = raw.constData() + kKeyExprOffset;
        n.keyExpr = QByteArray(expr, int(qstrnlen(expr, kKeyExprSize)));
        n.unique = b[kUniqueOffset] != 0;
        h = n;
        applyGeometry();
    }

    QByteArray readRawHeader() const
    {
        QByteArray raw(kHeaderBytes, '\0');
        const int64_t got = file.readSome(0, raw.data(), kHeaderBytes);
        raw.truncate(int(got));
        return raw;
    }

    // Brings the header up to date; drops the cached pages when the file changed
    // under them (another open wrote, or a failed update of ours left them unsure).
    void refreshHeader()
    {
        if (!shared && !headerStale)
            return;
        std::array<char, kHeaderBytes> now;
        const int64_t got = file.readSome(0, now.data(), kHeaderBytes);
        const bool same = got == rawHeader.size() && memcmp(now.data(), rawHeader.constData(), size_t(got)) == 0;
        if (!headerStale && same)
            return;
        // This open's own changes since the last read carried the version on; not one
        // that failed half-way (headerStale), which the file may hold or not: put back
        // as it was before it, the index is what it was before this change.
        if (versionKnown && !wentBack && !headerStale && isLater(h.version, newestVersion))
            newestVersion = h.version;
        clearCache();
        rawHeader.clear();
        const QByteArray raw(now.data(), qsizetype(got));
        // Another open that made the index anew may have left it shorter than it was:
        // the file layer takes that as a cut unless told. An exclusive open has no
        // other open to do so, and the header as it was tells of none.
        const int64_t size = shared && !same ? file.sizeAnew() : file.size();
        parseHeader(raw, size);
        if (versionKnown && isLater(newestVersion, h.version)
            && !(tableWentBack && tableWentBack(true) != tableWentBackAtRead)) {
            if (!takeWentBack) {
                // Read again, and refused again, at every call until the index is made anew.
                wentBack = true;
                headerStale = true;
                throw olderThanTable(newestVersion, h.version);
            }
            if (!owedRefusal)
                wentBackFrom = newestVersion;
            owedRefusal = true;
        }
        wentBack = false;
        newestVersion = h.version;
        versionKnown = true;
        if (tableWentBack)
            tableWentBackAtRead = tableWentBack(false);
        rawHeader = raw;
        fileEnd = roundUpToPage(size);
        headerStale = false;
    }

    QByteArray encodeHeader() const
    {
        QByteArray out(kPageSize, '\0');
        auto *b = reinterpret_cast<uint8_t *>(out.data());
        wr16(b, kSignature);
        wr16(b + 2, h.version);
        wr32(b + 4, h.root);
        wr32(b + 8, h.freeHead);
        wr16(b + 12, uint16_t(h.itemSize));
        wr16(b + 14, uint16_t(h.keySize));
        wr16(b + 16, uint16_t(h.keyDec));
        wr16(b + 18, uint16_t(h.maxItem));
        wr16(b + 20, uint16_t(h.halfPage));
        memcpy(b + kKeyExprOffset, h.keyExpr.constData(), size_t(std::min<qsizetype>(h.keyExpr.size(), kKeyExprSize)));
        b[kUniqueOffset] = h.unique ? 1 : 0;
        return out;
    }

    // ---- page cache ----------------------------------------------------------

    void clearCache()
    {
        // The slabs stay for the pages read next.
        slotOfPage.clear();
        pageOfSlot.clear();
        usedSince.clear();
        freeSlots.clear();
        hand = 0;
        cursor.clear();
    }

    void validatePage(uint32_t off, const uint8_t *b) const
    {
        const int count = rd16(b);
        if (count > h.maxItem)
            corrupt(QStringLiteral("Index page at %1 claims %2 items, at most %3 fit").arg(hexOffset(off)).arg(count).arg(h.maxItem));
        bool leaf = true;
        for (int i = 0; i <= count; ++i) {
            const int at = rd16(b + 2 + 2 * i);
            if (at < itemBase || at + h.itemSize > kPageSize)
                corrupt(QStringLiteral("Index page at %1 has item %2 at offset %3, outside the item area").arg(hexOffset(off)).arg(i).arg(at));
            const uint32_t child = rd32(b + at);
            if (i == 0)
                leaf = child == 0;
            else if ((child == 0) != leaf)
                corrupt(QStringLiteral("Index page at %1 mixes leaf and branch items").arg(hexOffset(off)));
            if (child != 0 && (child % kPageSize != 0 || child == off))
                corrupt(QStringLiteral("Index page at %1 has a bad child page offset %2").arg(hexOffset(off), hexOffset(child)));
        }
        if (!leaf && count == 0)
            corrupt(QStringLiteral("Index page at %1 is a branch without items").arg(hexOffset(off)));
    }

    PageView page(uint32_t off)
    {
        if (off < uint32_t(kPageSize) || off % kPageSize != 0)
            corrupt(QStringLiteral("Index page offset %1 is not a page of the file").arg(hexOffset(off)));
        if (const uint8_t *p = cached(off))
            return PageView{p};
        std::array<uint8_t, kPageSize> buf;
        if (file.readSome(off, buf.data(), kPageSize) != kPageSize)
            corrupt(QStringLiteral("Index page at %1 lies beyond the end of the file").arg(hexOffset(off)));
        validatePage(off, buf.data());
        return PageView{store(off, buf.data())};
    }

    // A page about to be searched. A binary search reads a few scattered lines of the
    // page, each waiting for the one before; asking for all of them at once costs one
    // wait, not five, when the page has dropped out of the processor's caches.
    PageView searchPage(uint32_t off)
    {
        const PageView pv = page(off);
        for (int line = 0; line < kPageSize; line += 64)
            __builtin_prefetch(pv.p + line);
        return pv;
    }

    uint8_t *store(uint32_t off, const uint8_t *image)
    {
        if (uint8_t *p = cached(off)) {
            memcpy(p, image, kPageSize);
            unsummarize(slotOfPage[off / kPageSize] - 1, off);
            return p;
        }
        uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else if (pageOfSlot.size() < std::max<size_t>(1, cachePagesLimit ? cachePagesLimit : kCacheBytes / slotBytes)) {
            slot = uint32_t(pageOfSlot.size());
            if (slot / kSlabPages >= slabs.size())
                addSlabs();
            pageOfSlot.push_back(0);
            usedSince.push_back(0);
        } else {
            while (usedSince[hand]) {
                usedSince[hand] = 0;
                hand = (hand + 1) % uint32_t(pageOfSlot.size());
            }
            slot = hand;
            hand = (hand + 1) % uint32_t(pageOfSlot.size());
            slotOfPage[pageOfSlot[slot]] = 0;
        }
        const size_t n = off / kPageSize;
        if (n >= slotOfPage.size())
            slotOfPage.resize(std::max(n + 1, slotOfPage.size() * 2));
        slotOfPage[n] = slot + 1;
        pageOfSlot[slot] = uint32_t(n);
        usedSince[slot] = 1;
        uint8_t *p = slotData(slot);
        memcpy(p, image, kPageSize);
        unsummarize(slot, off);
        return p;
    }

    // Names the page a slot now holds (0: none); its summary is made when a seek needs it.
    void unsummarize(uint32_t slot, uint32_t off)
    {
        if (uint8_t *s = summaryAt(slot)) {
            s[3] = 0;
            memcpy(s + 4, &off, 4);
        }
    }

    // Makes the summary s of the validated page image at p.
    void summarize(const uint8_t *p, uint8_t *s) const
    {
        const PageView pv{p};
        const SummaryView sv{s};
        const int n = pv.count();
        const auto ks = size_t(h.keySize);
        size_t common = n > 0 ? std::min<size_t>(ks, kSummaryPrefix) : 0;
        for (int i = 1; i < n && common > 0; ++i) {
            const uint8_t *first = pv.key(0);
            const uint8_t *k = pv.key(i);
            size_t j = 0;
            while (j < common && first[j] == k[j])
                ++j;
            common = j;
        }
        s[0] = uint8_t(n);
        s[1] = uint8_t(common);
        s[2] = pv.isLeaf() ? 1 : 0;
        s[3] = 1;
        if (common > 0)
            memcpy(s + 8, pv.key(0), common);
        uint64_t *heads = sv.heads();
        uint32_t *recnos = sv.recnos(h.maxItem);
        uint16_t *offsets = sv.itemOffsets(h.maxItem);
        for (int i = 0; i < n; ++i) {
            heads[i] = headOf(pv.key(i) + common, std::min<size_t>(8, ks - common));
            recnos[i] = pv.recno(i);
            offsets[i] = rd16(p + 2 + 2 * i);
        }
        uint32_t *children = sv.children(h.maxItem);
        uint32_t *hints = sv.childSlots(h.maxItem);
        for (int i = 0; i <= n; ++i) {
            children[i] = pv.child(i);
            hints[i] = 0;
        }
    }

    void forget(uint32_t off)
    {
        const size_t n = off / kPageSize;
        if (n >= slotOfPage.size() || slotOfPage[n] == 0)
            return;
        const uint32_t slot = slotOfPage[n] - 1;
        freeSlots.push_back(slot);
        usedSince[slot] = 0;
        slotOfPage[n] = 0;
        unsummarize(slot, 0); // no remembered slot may lead here any more
    }

    // A page a seek comes to and its summary.
    struct SeekPage
    {
        PageView pv;
        SummaryView sv;
    };

    // Asks for the lines a seek reads of a summary.
    void touch(const uint8_t *s) const
    {
        for (size_t line = 0; line < summaryBytes; line += 64)
            __builtin_prefetch(s + line);
    }

    // The cached page at off (read if need be) with its summary, made if it is not yet.
    SeekPage seekPage(uint32_t off)
    {
        const PageView pv = page(off);
        const uint32_t slot = slotOfPage[off / kPageSize] - 1;
        const SummaryView sv{summaryFor(slot)};
        if (!sv.isMade())
            summarize(pv.p, sv.s);
        return SeekPage{pv, sv};
    }

    // Child i of the page whose summary is given, through the slot the summary
    // remembers for it when that slot still holds it; else looked up (and read) as
    // always, and the slot noted.
    SeekPage childPage(const SummaryView &parent, int i)
    {
        const uint32_t parentOff = parent.pageOffset();
        const uint32_t off = parent.children(h.maxItem)[i];
        const uint32_t hint = parent.childSlots(h.maxItem)[i];
        if (hint != 0 && hint - 1 < pageOfSlot.size()) {
            if (uint8_t *s = summaryAt(hint - 1)) {
                touch(s);
                const SummaryView sv{s};
                if (sv.pageOffset() == off) {
                    usedSince[hint - 1] = 1;
                    const PageView pv{slotData(hint - 1)};
                    if (!sv.isMade())
                        summarize(pv.p, sv.s);
                    return SeekPage{pv, sv};
                }
            }
        }
        const SeekPage child = seekPage(off);
        // Reading the child may have put another page in the parent's slot.
        if (parent.pageOffset() == parentOff)
            parent.childSlots(h.maxItem)[i] = slotOfPage[off / kPageSize];
        return child;
    }

    // ---- page images ---------------------------------------------------------

    // Clipper's layout: slot i of the offset table points at item area i.
    void encodeLayout(uint8_t *out, int count) const
    {
        memset(out, 0, kPageSize);
        wr16(out, uint16_t(count));
        for (int i = 0; i <= h.maxItem; ++i)
            wr16(out + 2 + 2 * i, uint16_t(itemBase + i * h.itemSize));
    }

    void encode(const Node &n, uint8_t *out) const
    {
        if (n.items.size() > size_t(h.maxItem))
            throw makeError(kSubsystem, EG_LIMIT, QString::fromLatin1(op), QStringLiteral("Internal error: index page overfilled"), path);
        encodeLayout(out, int(n.items.size()));
        for (size_t i = 0; i < n.items.size(); ++i) {
            uint8_t *it = out + itemBase + int(i) * h.itemSize;
            wr32(it, n.items[i].child);
            wr32(it + 4, n.items[i].recno);
            memcpy(it + 8, n.items[i].key.constData(), size_t(h.keySize));
        }
        wr32(out + itemBase + int(n.items.size()) * h.itemSize, n.right);
    }

    Node decode(const PageView &pv) const
    {
        Node n;
        const int count = pv.count();
        n.items.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            n.items[size_t(i)].child = pv.child(i);
            n.items[size_t(i)].recno = pv.recno(i);
            n.items[size_t(i)].key = QByteArray(reinterpret_cast<const char *>(pv.key(i)), h.keySize);
        }
        n.right = pv.child(count);
        return n;
    }

    QByteArray normalizeKey(const QByteArray &key) const
    {
        QByteArray k = key.left(h.keySize);
        if (k.size() < h.keySize)
            k.append(QByteArray(h.keySize - k.size(), ' '));
        return k;
    }

    int compare(const uint8_t *key, uint32_t recno, const uint8_t *k2, uint32_t r2) const
    {
        const int c = memcmp(key, k2, size_t(h.keySize));
        if (c != 0)
            return c;
        return recno < r2 ? -1 : (recno > r2 ? 1 : 0);
    }
    int compare(const uint8_t *key, uint32_t recno, const QByteArray &k2, uint32_t r2) const
    {
        return compare(key, recno, reinterpret_cast<const uint8_t *>(k2.constData()), r2);
    }

    // ---- navigation ----------------------------------------------------------

    // First slot whose item satisfies pred (pred false ... false true ... true).
    template <class Pred>
    static int firstTrue(const PageView &pv, int n, Pred &pred)
    {
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (pred(pv.key(mid), pv.recno(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // The entry a descent settles on, kept as bytes so that a descent allocates once.
    struct Found
    {
        std::array<uint8_t, kMaxKeyLength> key;
        uint32_t recno = 0;
        bool any = false;
        void take(const PageView &pv, int i, int keySize)
        {
            memcpy(key.data(), pv.key(i), size_t(keySize));
            recno = pv.recno(i);
            any = true;
        }
    };

    std::optional<NtxIndex::Entry> toEntry(const Found &f) const
    {
        if (!f.any)
            return std::nullopt;
        return NtxIndex::Entry{QByteArray(reinterpret_cast<const char *>(f.key.data()), h.keySize), f.recno};
    }

    [[noreturn]] void tooDeep() const
    {
        corrupt(QStringLiteral("Index tree is deeper than possible (a page refers back to itself)"));
    }

    // The first entry in index order that satisfies pred; the cursor stands on it.
    template <class Pred>
    Found descendFirst(Pred pred)
    {
        Found best;
        int bestDepth = -1;
        cursor.clear();
        uint32_t off = h.root;
        for (int depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                tooDeep();
            const PageView pv = searchPage(off);
            const int n = pv.count();
            const int i = firstTrue(pv, n, pred);
            cursor.push_back(Step{off, i});
            if (i < n) {
                best.take(pv, i, h.keySize);
                bestDepth = depth;
            }
            if (pv.isLeaf())
                break;
            off = pv.child(i);
        }
        cursor.resize(size_t(bestDepth + 1));
        return best;
    }

    // The slot a seek takes in a page: the first whose key's first len bytes are not
    // below those of key. Found in the page's summary; the page's keys are read only
    // when their eight summary bytes tie with the key's and more bytes follow.
    int seekSlot(const PageView &pv, const SummaryView &sv, const uint8_t *key, size_t len) const
    {
        const int n = sv.count();
        const auto common = size_t(sv.prefixLength());
        if (const int c = memcmp(sv.prefix(), key, std::min(common, len)); c != 0)
            return c > 0 ? 0 : n;
        if (common >= len)
            return 0;
        const size_t m = std::min<size_t>(8, len - common);
        const uint64_t mask = m == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * m));
        const uint64_t want = headOf(key + common, m);
        const uint64_t *heads = sv.heads();
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if ((heads[mid] & mask) >= want)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (len - common <= 8)
            return lo;
        // The keys whose eight bytes equal the key's: their remaining bytes decide.
        int end = lo;
        hi = n;
        while (end < hi) {
            const int mid = (end + hi) / 2;
            if (heads[mid] > want)
                hi = mid;
            else
                end = mid + 1;
        }
        const size_t rest = len - common - 8;
        const uint8_t *tail = key + common + 8;
        while (lo < end) {
            const int mid = (lo + end) / 2;
            if (memcmp(pv.key(mid) + common + 8, tail, rest) >= 0)
                end = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // The first entry whose key's first len bytes are not below those of key (a
    // seek's entry); the cursor stands on it. Searches the pages' summaries, and
    // asks for the lines a step will need as soon as it knows them: the next page's
    // summary, the line of the entry taken. willRead hears the entry's record number
    // before the entry is made, so the caller can ask for the record meanwhile.
    Found descendSeek(const uint8_t *key, size_t len, const std::function<void(uint32_t)> &willRead)
    {
        cursor.clear();
        uint32_t bestOff = 0;
        SeekPage bestPage;
        int bestSlot = 0;
        int bestDepth = -1;
        uint32_t bestRecno = 0;
        SeekPage at = seekPage(h.root);
        for (int depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                tooDeep();
            const PageView &pv = at.pv;
            const SummaryView &sv = at.sv;
            const uint32_t off = sv.pageOffset();
            const int i = seekSlot(pv, sv, key, len);
            cursor.push_back(Step{off, i});
            if (i < sv.count()) {
                // The entry's key is read only for the entry found: on a leaf, most likely.
                if (sv.isLeaf())
                    __builtin_prefetch(pv.p + sv.itemOffsets(h.maxItem)[i] + 8);
                bestOff = off;
                bestPage = at;
                bestSlot = i;
                bestDepth = depth;
                bestRecno = sv.recnos(h.maxItem)[i];
            }
            if (sv.isLeaf())
                break;
            at = childPage(sv, i);
        }
        if (bestDepth >= 0 && willRead)
            willRead(bestRecno);
        cursor.resize(size_t(bestDepth + 1));
        Found best;
        // Reading the pages below may have put another page in the entry's slot; then
        // its page is looked up again.
        if (bestDepth >= 0 && bestPage.sv.pageOffset() == bestOff) {
            memcpy(best.key.data(), bestPage.pv.p + bestPage.sv.itemOffsets(h.maxItem)[bestSlot] + 8, size_t(h.keySize));
            best.recno = bestRecno;
            best.any = true;
        } else if (bestDepth >= 0) {
            best.take(page(bestOff), bestSlot, h.keySize);
        }
        return best;
    }

    // The last entry in index order that does not satisfy pred; the cursor stands on it.
    template <class Pred>
    Found descendLastNot(Pred pred)
    {
        Found best;
        int bestDepth = -1;
        cursor.clear();
        uint32_t off = h.root;
        for (int depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                tooDeep();
            const PageView pv = searchPage(off);
            const int i = firstTrue(pv, pv.count(), pred);
            cursor.push_back(Step{off, i});
            if (i > 0) {
                best.take(pv, i - 1, h.keySize);
                bestDepth = depth;
            }
            if (pv.isLeaf())
                break;
            off = pv.child(i);
        }
        cursor.resize(size_t(bestDepth + 1));
        if (bestDepth >= 0)
            --cursor.back().slot;
        return best;
    }

    bool cursorAt(const uint8_t *key, uint32_t recno)
    {
        if (cursor.empty())
            return false;
        const Step &s = cursor.back();
        const PageView pv = page(s.off);
        return s.slot >= 0 && s.slot < pv.count() && pv.recno(s.slot) == recno && memcmp(pv.key(s.slot), key, size_t(h.keySize)) == 0;
    }

    // Up to `count` entries after (or before) `from` in index order: stepping on with
    // the cursor when it stands on `from`, else from a descent. Their record numbers go
    // to recnos when given; the last of them is returned.
    std::optional<NtxIndex::Entry> walkFrom(const NtxIndex::Entry &from, bool forward, size_t count, std::vector<uint32_t> *recnos)
    {
        const QByteArray k = normalizeKey(from.key);
        std::array<Found, 2> found; // the entry before and the one being looked at, in turn
        int before = 0;
        memcpy(found[0].key.data(), k.constData(), size_t(h.keySize));
        found[0].recno = from.recno;
        bool any = false;
        // A step that fails half-way leaves the cursor nowhere in particular.
        auto dropCursor = qScopeGuard([this] { cursor.clear(); });
        for (size_t n = 0; n < count; ++n) {
            const Found &p = found[size_t(before)];
            Found &f = found[size_t(1 - before)];
            if (n == 0 && !cursorAt(p.key.data(), p.recno)) {
                const auto *pk = p.key.data();
                const uint32_t pr = p.recno;
                f = forward ? descendFirst([&](const uint8_t *key, uint32_t recno) { return compare(key, recno, pk, pr) > 0; })
                            : descendLastNot([&](const uint8_t *key, uint32_t recno) { return compare(key, recno, pk, pr) >= 0; });
            } else if (const PageView at = forward ? stepNext() : stepPrev(); at.p) {
                f.take(at, cursor.back().slot, h.keySize);
            } else {
                f.any = false;
            }
            if (!f.any)
                break;
            // In a damaged tree a step could fail to move on, and a caller stepping
            // through the index would never stop.
            const int c = compare(f.key.data(), f.recno, p.key.data(), p.recno);
            if (forward ? c <= 0 : c >= 0)
                corrupt(QStringLiteral("Index entries are out of order"));
            if (recnos)
                recnos->push_back(f.recno);
            before = 1 - before;
            any = true;
        }
        dropCursor.dismiss();
        if (!any)
            return std::nullopt;
        return toEntry(found[size_t(before)]);
    }

    // Extends the cursor from page off down the subtree's left edge to its first entry,
    // or down its right edge to its last.
    void descendEdge(uint32_t off, bool left)
    {
        for (;;) {
            if (cursor.size() > size_t(kMaxDepth))
                tooDeep();
            const PageView below = page(off);
            const int n = below.count();
            const bool leaf = below.isLeaf();
            cursor.push_back(Step{off, left ? 0 : (leaf ? n - 1 : n)});
            if (leaf)
                return;
            off = below.child(left ? 0 : n);
        }
    }

    // Moves the cursor to the next entry in index order: along its leaf, down to the
    // leftmost leaf of the subtree after a branch entry, or up to the branch entry
    // after a finished subtree. Returns the page of the entry it stands on then, or
    // an empty view (and no cursor) past the last entry.
    PageView stepNext()
    {
        Step &top = cursor.back();
        const PageView pv = page(top.off);
        ++top.slot;
        if (pv.isLeaf()) {
            if (top.slot < pv.count())
                return pv;
        } else {
            descendEdge(pv.child(top.slot), true);
        }
        // A page is done once its slot passes its last entry; its parent's entry at
        // the slot it came down through comes next.
        for (;;) {
            const Step &s = cursor.back();
            const PageView here = page(s.off);
            if (s.slot < here.count())
                return here;
            cursor.pop_back();
            if (cursor.empty())
                return PageView{};
        }
    }

    // The mirror of stepNext.
    PageView stepPrev()
    {
        Step &top = cursor.back();
        const PageView pv = page(top.off);
        if (pv.isLeaf()) {
            if (--top.slot >= 0)
                return pv;
        } else {
            descendEdge(pv.child(top.slot), false);
        }
        for (;;) {
            const Step &s = cursor.back();
            if (s.slot >= 0)
                return page(s.off);
            cursor.pop_back();
            if (cursor.empty())
                return PageView{};
            --cursor.back().slot;
        }
    }

    // ---- updates -------------------------------------------------------------

    struct Level
    {
        uint32_t off = 0;
        Node node;
        size_t idx = 0;     // slot taken to the next level
        bool dirty = false; // changed, still at its offset
        bool gone = false;  // replaced by new pages
    };

    Update &beginUpdate()
    {
        Update &u = upd;
        u.fresh.clear();
        u.hasTop = false;
        u.freed.clear();
        u.allocated.clear();
        u.freeHead = h.freeHead;
        // Under a shared open other opens add pages: the end is looked up anew, in the
        // call's one look at the file under its name (the call holds the lock since).
        if (shared && !lookedThisCall) {
            fileEnd = roundUpToPage(prepareFile());
            lookedThisCall = true;
        }
        return u;
    }

    static bool holds(const std::vector<uint32_t> &v, uint32_t off) { return std::find(v.begin(), v.end(), off) != v.end(); }

    // A page for new content: the head of the free list, else a page at the end.
    // A free page is only taken when it holds no items, as this program leaves freed
    // pages; a list that leads elsewhere (damage, or another tool's habits) is
    // dropped, leaking its pages, rather than followed into live ones.
    uint32_t alloc(Update &u)
    {
        if (!spare.empty()) {
            const uint32_t off = spare.back();
            spare.pop_back();
            u.allocated.push_back(off);
            return off;
        }
        while (u.freeHead != 0) {
            const uint32_t off = u.freeHead;
            std::array<uint8_t, kPageSize> buf;
            bool ok = off % kPageSize == 0 && off >= uint32_t(kPageSize) && off != h.root && !holds(u.allocated, off)
                && file.readSome(off, buf.data(), kPageSize) == kPageSize && rd16(buf.data()) == 0;
            uint32_t next = 0;
            if (ok) {
                const int at = rd16(buf.data() + 2);
                ok = at >= itemBase && at + 4 <= kPageSize;
                if (ok) {
                    next = rd32(buf.data() + at);
                    ok = next % kPageSize == 0 && next != off && int64_t(next) < fileEnd;
                }
            }
            if (!ok) {
                u.freeHead = 0;
                break;
            }
            u.freeHead = next;
            u.allocated.push_back(off);
            return off;
        }
        if (fileEnd + kPageSize > int64_t(UINT32_MAX))
            throw makeError(kSubsystem, EG_LIMIT, QString::fromLatin1(op), QStringLiteral("Index file is full"), path);
        const auto off = uint32_t(fileEnd);
        fileEnd += kPageSize;
        u.allocated.push_back(off);
        return off;
    }

    PageImage &freshPage(Update &u, uint32_t off)
    {
        PageImage &img = u.fresh.emplace_back();
        img.off = off;
        return img;
    }

    // Turns the changed pages of a path into the update's page images: every changed
    // page below the topmost changed one moves to a new page (its parent, now pointing
    // there, is changed too); the topmost is rewritten in place.
    void planPath(std::vector<Level> &path, Update &u)
    {
        int top = -1;
        for (size_t j = 0; j < path.size(); ++j) {
            if (path[j].dirty && !path[j].gone) {
                top = int(j);
                break;
            }
        }
        if (top < 0)
            return;
        for (int j = int(path.size()) - 1; j > top; --j) {
            Level &l = path[size_t(j)];
            if (!l.dirty || l.gone)
                continue;
            Level &parent = path[size_t(j - 1)];
            if (parent.gone)
                corrupt(QStringLiteral("Internal error: index update lost its parent page"));
            const uint32_t moved = alloc(u);
            encode(l.node, freshPage(u, moved).bytes.data());
            u.freed.push_back(l.off);
            l.gone = true;
            l.dirty = false;
            parent.node.setChildAt(parent.idx, moved);
            parent.dirty = true;
        }
        u.hasTop = true;
        u.top.off = path[size_t(top)].off;
        encode(path[size_t(top)].node, u.top.bytes.data());
    }

    // Writes an update so that a crash between any two writes leaves the tree either
    // as it was or as it is meant to be: new pages first, before anything points at
    // them; the topmost changed page is rewritten in place (or the header takes a new
    // root) as the one switching write; freed pages join the free list after that;
    // the header with the bumped version comes last.
    void writeUpdate(Update &u, uint32_t newRoot)
    {
        cursor.clear();
        // A page freed twice or both freed and reused would break the free list.
        scratch.assign(u.freed.begin(), u.freed.end());
        std::sort(scratch.begin(), scratch.end());
        for (size_t i = 0; i < scratch.size(); ++i) {
            if ((i > 0 && scratch[i] == scratch[i - 1]) || holds(u.allocated, scratch[i]))
                corrupt(QStringLiteral("Index page at %1 is used twice in the tree").arg(hexOffset(scratch[i])));
        }

        try {
            // Pages taken from the free list leave it before they are overwritten, so
            // an interrupted update can leak them but never leave the list pointing
            // into the tree.
            if (u.freeHead != h.freeHead) {
                std::array<uint8_t, 4> head;
                wr32(head.data(), u.freeHead);
                file.writeAt(8, head.data(), int64_t(head.size()));
                h.freeHead = u.freeHead;
                if (rawHeader.size() >= 12)
                    memcpy(rawHeader.data() + 8, head.data(), head.size());
            }
            std::sort(u.fresh.begin(), u.fresh.end(), [](const PageImage &a, const PageImage &b) { return a.off < b.off; });
            // Consecutive new pages go out in one write.
            for (size_t i = 0; i < u.fresh.size();) {
                size_t j = i + 1;
                while (j < u.fresh.size() && u.fresh[j].off == u.fresh[j - 1].off + kPageSize)
                    ++j;
                if (j == i + 1) {
                    file.writeAt(u.fresh[i].off, u.fresh[i].bytes.data(), kPageSize);
                } else {
                    runBuffer.resize((j - i) * kPageSize);
                    for (size_t k = i; k < j; ++k)
                        memcpy(runBuffer.data() + (k - i) * kPageSize, u.fresh[k].bytes.data(), kPageSize);
                    file.writeAt(u.fresh[i].off, runBuffer.data(), int64_t(runBuffer.size()));
                }
                i = j;
            }
            if (u.hasTop)
                file.writeAt(u.top.off, u.top.bytes.data(), kPageSize);
            if (newRoot != 0) {
                // The new root is the switching write; the old root may be among the
                // pages about to be marked free.
                std::array<uint8_t, 4> root;
                wr32(root.data(), newRoot);
                file.writeAt(4, root.data(), int64_t(root.size()));
            }
            uint32_t head = u.freeHead;
            if (shared) {
                std::array<uint8_t, kPageSize> freeImage;
                for (auto it = u.freed.rbegin(); it != u.freed.rend(); ++it) {
                    encodeLayout(freeImage.data(), 0);
                    wr32(freeImage.data() + itemBase, head);
                    file.writeAt(*it, freeImage.data(), kPageSize);
                    head = *it;
                }
            } else {
                spare.insert(spare.end(), u.freed.begin(), u.freed.end());
            }
            if (shared || !versionBumped || newRoot != 0 || head != h.freeHead) {
                Header next = h;
                next.version = uint16_t(h.version + 1);
                if (newRoot != 0)
                    next.root = newRoot;
                next.freeHead = head;
                std::array<uint8_t, 10> fields;
                wr16(fields.data(), next.version);
                wr32(fields.data() + 2, next.root);
                wr32(fields.data() + 6, next.freeHead);
                file.writeAt(2, fields.data(), int64_t(fields.size()));
                h = next;
                versionBumped = true;
                if (rawHeader.size() >= 12)
                    memcpy(rawHeader.data() + 2, fields.data(), fields.size());
            }
            wroteThisCall = true;

            for (const uint32_t off : u.freed)
                forget(off);
            for (const PageImage &img : u.fresh)
                store(img.off, img.bytes.data());
            if (u.hasTop)
                store(u.top.off, u.top.bytes.data());
        } catch (...) {
            clearCache();
            headerStale = true;
            throw;
        }
    }

    // Puts the spare pages on the file's free list, the header last.
    void releaseSpare()
    {
        if (spare.empty() || readOnly || headerStale)
            return;
        uint32_t head = h.freeHead;
        std::array<uint8_t, kPageSize> freeImage;
        for (const uint32_t off : spare) {
            encodeLayout(freeImage.data(), 0);
            wr32(freeImage.data() + itemBase, head);
            file.writeAt(off, freeImage.data(), kPageSize);
            forget(off);
            head = off;
        }
        spare.clear();
        std::array<uint8_t, 10> fields;
        wr16(fields.data(), uint16_t(h.version + 1));
        wr32(fields.data() + 2, h.root);
        wr32(fields.data() + 6, head);
        file.writeAt(2, fields.data(), int64_t(fields.size()));
        h.version = uint16_t(h.version + 1);
        h.freeHead = head;
    }

    // Writes a page of `count` items, in Clipper's layout, from item images (child,
    // record number, key) with the children given apart.
    void encodeItems(uint8_t *out, const uint8_t *const *items, const uint32_t *children, int count, uint32_t rightmost) const
    {
        if (count > h.maxItem)
            throw makeError(kSubsystem, EG_LIMIT, QString::fromLatin1(op), QStringLiteral("Internal error: index page overfilled"), path);
        encodeLayout(out, count);
        for (int k = 0; k < count; ++k) {
            uint8_t *it = out + itemBase + k * h.itemSize;
            wr32(it, children[k]);
            memcpy(it + 4, items[k] + 4, size_t(4 + h.keySize));
        }
        wr32(out + itemBase + count * h.itemSize, rightmost);
    }

    // Adds an entry (key of keySize bytes). Works on the page images themselves: the
    // leaf takes the entry; a page that overflows splits around its middle item, which
    // goes up into its parent, and a root that splits gets a new root above it.
    void insert(const uint8_t *key, uint32_t recno)
    {
        const size_t ks = size_t(h.keySize);
        if (h.unique) {
            const Found hit = descendFirst([&](const uint8_t *k, uint32_t) { return memcmp(k, key, ks) >= 0; });
            if (hit.any && memcmp(hit.key.data(), key, ks) == 0)
                return;
        }
        std::array<Step, kMaxDepth + 1> steps;
        int depth = 0;
        auto atOrAfter = [&](const uint8_t *k, uint32_t r) { return compare(k, r, key, recno) >= 0; };
        for (uint32_t off = h.root;;) {
            if (depth > kMaxDepth)
                tooDeep();
            const PageView pv = searchPage(off);
            const int n = pv.count();
            const int i = firstTrue(pv, n, atOrAfter);
            if (i < n && compare(pv.key(i), pv.recno(i), key, recno) == 0)
                return; // already there
            steps[size_t(depth++)] = Step{off, i};
            if (pv.isLeaf())
                break;
            off = pv.child(i);
        }

        Update &u = beginUpdate();
        // The item going into the page of the current level and, above the leaf, the
        // new page to its right (the item's own child is the page to its left).
        std::array<uint8_t, 8 + kMaxKeyLength> carry;
        wr32(carry.data(), 0);
        wr32(carry.data() + 4, recno);
        memcpy(carry.data() + 8, key, ks);
        uint32_t carryRight = 0;
        std::array<uint8_t, kPageSize> src;
        std::array<const uint8_t *, kMaxItems + 1> items;
        std::array<uint32_t, kMaxItems + 1> children;
        uint32_t newRoot = 0;
        for (int j = depth - 1; j >= 0; --j) {
            memcpy(src.data(), page(steps[size_t(j)].off).p, kPageSize);
            const PageView pv{src.data()};
            const int n = pv.count();
            const int at = steps[size_t(j)].slot;
            int count = 0;
            for (int m = 0; m <= n; ++m) {
                if (m == at) {
                    items[size_t(count)] = carry.data();
                    children[size_t(count++)] = rd32(carry.data());
                }
                if (m < n) {
                    items[size_t(count)] = pv.item(m);
                    children[size_t(count++)] = pv.child(m);
                }
            }
            uint32_t rightmost = pv.child(n);
            if (j < depth - 1) {
                // The page we came down through was split: its right half follows the item.
                if (at + 1 < count)
                    children[size_t(at + 1)] = carryRight;
                else
                    rightmost = carryRight;
            }
            if (count <= h.maxItem) {
                u.hasTop = true;
                u.top.off = steps[size_t(j)].off;
                encodeItems(u.top.bytes.data(), items.data(), children.data(), count, rightmost);
                break;
            }
            const int mid = count / 2;
            const uint32_t leftOff = alloc(u);
            const uint32_t rightOff = alloc(u);
            encodeItems(freshPage(u, leftOff).bytes.data(), items.data(), children.data(), mid, children[size_t(mid)]);
            encodeItems(freshPage(u, rightOff).bytes.data(), items.data() + mid + 1, children.data() + mid + 1, count - mid - 1, rightmost);
            u.freed.push_back(steps[size_t(j)].off);
            std::array<uint8_t, 8 + kMaxKeyLength> sep; // the middle item may be the carried one
            memcpy(sep.data(), items[size_t(mid)], 8 + ks);
            carry = sep;
            wr32(carry.data(), leftOff);
            carryRight = rightOff;
            if (j == 0) {
                newRoot = alloc(u);
                const uint8_t *rootItems[1] = {carry.data()};
                const uint32_t rootChildren[1] = {leftOff};
                encodeItems(freshPage(u, newRoot).bytes.data(), rootItems, rootChildren, 1, rightOff);
            }
        }
        writeUpdate(u, newRoot);
    }

    // An index is never synced: once a call has written it, what a change of the file
    // meanwhile did to the writes is found here.
    void confirmWrites()
    {
        if (!wroteThisCall)
            return;
        wroteThisCall = false;
        try {
            file.confirmWritten(QString::fromLatin1(op));
        } catch (...) {
            clearCache();
            headerStale = true;
            throw;
        }
    }

    // Reads the path an update of this entry takes, checking each page (and that the
    // file still holds it) without writing anything.
    int64_t prepareFile()
    {
        const int64_t size = file.sizeInPlace(QString::fromLatin1(op));
        // New pages go at fileEnd: an exclusive open's file must still reach it.
        if (!shared && roundUpToPage(size) < fileEnd)
            corrupt(QStringLiteral("The index file is shorter than its pages (%1 bytes)").arg(size));
        return size;
    }

    void preparePath(const uint8_t *key, uint32_t recno, int64_t size)
    {
        auto atOrAfter = [&](const uint8_t *k, uint32_t r) { return compare(k, r, key, recno) >= 0; };
        int depth = 0;
        for (uint32_t off = h.root;;) {
            if (depth++ > kMaxDepth)
                tooDeep();
            if (int64_t(off) + kPageSize > size)
                corrupt(QStringLiteral("Index page at %1 lies beyond the end of the file").arg(hexOffset(off)));
            const PageView pv = searchPage(off);
            const int i = firstTrue(pv, pv.count(), atOrAfter);
            if (pv.isLeaf())
                return;
            off = pv.child(i);
        }
    }

    // Refills the underfull page at path[j] from a sibling: merged into one new page
    // when both fit, else shared out evenly over two new pages.
    void rebalance(std::vector<Level> &path, size_t j, Update &u)
    {
        Level &n = path[j];
        Level &parent = path[j - 1];
        const size_t slot = parent.idx;
        const size_t parentCount = parent.node.items.size();
        if (parentCount == 0)
            corrupt(QStringLiteral("Index page at %1 is a branch without items").arg(hexOffset(parent.off)));
        const bool siblingLeft = slot > 0;
        const size_t sepPos = siblingLeft ? slot - 1 : slot;
        const uint32_t sibOff = parent.node.childAt(siblingLeft ? slot - 1 : slot + 1);
        if (sibOff == n.off)
            corrupt(QStringLiteral("Index page at %1 is used twice in the tree").arg(hexOffset(sibOff)));
        const Node sib = decode(page(sibOff));
        if (sib.isLeaf() != n.node.isLeaf())
            corrupt(QStringLiteral("Index page at %1 is not at the depth of its siblings").arg(hexOffset(sibOff)));
        const Node &leftNode = siblingLeft ? sib : n.node;
        const Node &rightNode = siblingLeft ? n.node : sib;

        std::vector<Item> all;
        all.reserve(leftNode.items.size() + rightNode.items.size() + 1);
        all.insert(all.end(), leftNode.items.begin(), leftNode.items.end());
        Item sep = parent.node.items[sepPos];
        sep.child = leftNode.right;
        all.push_back(sep);
        all.insert(all.end(), rightNode.items.begin(), rightNode.items.end());
        const uint32_t lastRight = rightNode.right;

        u.freed.push_back(sibOff);
        u.freed.push_back(n.off);
        if (all.size() <= size_t(h.maxItem)) {
            Node merged;
            merged.items = std::move(all);
            merged.right = lastRight;
            const uint32_t off = alloc(u);
            encode(merged, freshPage(u, off).bytes.data());
            parent.node.items.erase(parent.node.items.begin() + ptrdiff_t(sepPos));
            parent.node.setChildAt(sepPos, off);
        } else {
            const size_t half = (all.size() - 1) / 2;
            Node a, b;
            a.items.assign(all.begin(), all.begin() + ptrdiff_t(half));
            a.right = all[half].child;
            Item mid = all[half];
            b.items.assign(all.begin() + ptrdiff_t(half) + 1, all.end());
            b.right = lastRight;
            const uint32_t aOff = alloc(u);
            const uint32_t bOff = alloc(u);
            mid.child = aOff;
            encode(a, freshPage(u, aOff).bytes.data());
            encode(b, freshPage(u, bOff).bytes.data());
            parent.node.items[sepPos] = mid;
            parent.node.setChildAt(sepPos + 1, bOff);
        }
        n.gone = true;
        n.dirty = false;
        parent.dirty = true;
    }

    // Takes an entry out (key of keySize bytes). An entry of a leaf that stays full
    // enough is taken out of the leaf's image; anything else works on decoded pages:
    // an entry of a branch gives way to its predecessor, and pages left too empty are
    // merged with or refilled from a sibling.
    bool remove(const uint8_t *key, uint32_t recno)
    {
        std::array<Step, kMaxDepth + 1> steps;
        int depth = 0;
        int pos = -1;
        auto atOrAfter = [&](const uint8_t *k, uint32_t r) { return compare(k, r, key, recno) >= 0; };
        for (uint32_t off = h.root;;) {
            if (depth > kMaxDepth)
                tooDeep();
            const PageView pv = searchPage(off);
            const int n = pv.count();
            const int i = firstTrue(pv, n, atOrAfter);
            steps[size_t(depth++)] = Step{off, i};
            if (i < n && compare(pv.key(i), pv.recno(i), key, recno) == 0) {
                pos = i;
                if (pv.isLeaf() && (depth == 1 || n - 1 >= minFill)) {
                    Update &u = beginUpdate();
                    std::array<const uint8_t *, kMaxItems + 1> items;
                    std::array<uint32_t, kMaxItems + 1> children{};
                    for (int m = 0, k = 0; m < n; ++m) {
                        if (m != i)
                            items[size_t(k++)] = pv.item(m);
                    }
                    u.hasTop = true;
                    u.top.off = off;
                    encodeItems(u.top.bytes.data(), items.data(), children.data(), n - 1, 0);
                    writeUpdate(u, 0);
                    return true;
                }
                break;
            }
            if (pv.isLeaf())
                return false;
            off = pv.child(i);
        }
        std::vector<Level> path;
        for (int j = 0; j < depth; ++j)
            path.push_back(Level{steps[size_t(j)].off, decode(page(steps[size_t(j)].off)), size_t(steps[size_t(j)].slot)});
        const size_t found = path.size() - 1;
        Update &u = beginUpdate();
        if (path[found].node.isLeaf()) {
            path[found].node.items.erase(path[found].node.items.begin() + pos);
            path[found].dirty = true;
        } else {
            // Take the entry's place with its predecessor, the last entry of the leaf
            // at the right edge of its left subtree.
            uint32_t off = path[found].node.childAt(size_t(pos));
            for (;;) {
                if (path.size() > size_t(kMaxDepth))
                    corrupt(QStringLiteral("Index tree is deeper than possible (a page refers back to itself)"));
                const PageView pv = page(off);
                path.push_back(Level{off, decode(pv), size_t(pv.count())});
                if (pv.isLeaf())
                    break;
                off = pv.child(pv.count());
            }
            Level &leaf = path.back();
            if (leaf.node.items.empty())
                corrupt(QStringLiteral("Index page at %1 is an empty leaf inside the tree").arg(hexOffset(leaf.off)));
            const Item pred = leaf.node.items.back();
            leaf.node.items.pop_back();
            leaf.dirty = true;
            Item &target = path[found].node.items[size_t(pos)];
            target.key = pred.key;
            target.recno = pred.recno;
            path[found].dirty = true;
        }
        for (size_t j = path.size() - 1; j > 0; --j) {
            if (path[j].gone || path[j].node.items.size() >= size_t(minFill))
                break;
            rebalance(path, j, u);
        }
        uint32_t newRoot = 0;
        Level &root = path.front();
        if (!root.gone && root.node.items.empty() && !root.node.isLeaf()) {
            newRoot = root.node.right; // the root's last two children were merged
            u.freed.push_back(root.off);
            root.gone = true;
            root.dirty = false;
        }
        planPath(path, u);
        writeUpdate(u, newRoot);
        return true;
    }

    // ---- bulk build ----------------------------------------------------------

    // Writes pages one after another from the first page after the header, in the
    // order they are finished (children before their parent).
    struct PageWriter
    {
        DbFile &file;
        std::vector<uint8_t> buf;
        size_t used = 0; // pages in buf
        int64_t start = kPageSize;
        uint32_t pages = 0;

        explicit PageWriter(DbFile &f) : file(f), buf(kBuildChunkPages * kPageSize) {}
        uint8_t *next(uint32_t &off)
        {
            if (used == kBuildChunkPages)
                flush();
            off = uint32_t(kPageSize) * (pages + 1);
            ++pages;
            return buf.data() + used++ * kPageSize;
        }
        void flush()
        {
            if (used)
                file.writeAt(start, buf.data(), int64_t(used) * kPageSize);
            start += int64_t(used) * kPageSize;
            used = 0;
        }
    };

    struct Sorted
    {
        std::vector<uint8_t> keys; // keySize bytes per entry, in input order
        std::vector<uint32_t> recnos;
        std::vector<uint32_t> order; // entries in index order
        const uint8_t *key(uint32_t e) const { return keys.data() + size_t(e) * keySize; }
        int keySize = 0;
    };

    Sorted sortEntries(std::vector<NtxIndex::Entry> entries) const
    {
        Sorted s;
        s.keySize = h.keySize;
        const size_t n = entries.size();
        s.keys.assign(n * size_t(h.keySize), uint8_t(' '));
        s.recnos.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const QByteArray &k = entries[i].key;
            memcpy(s.keys.data() + i * size_t(h.keySize), k.constData(), size_t(std::min<qsizetype>(k.size(), h.keySize)));
            s.recnos[i] = entries[i].recno;
        }
        entries.clear();
        entries.shrink_to_fit();
        s.order.resize(n);
        for (size_t i = 0; i < n; ++i)
            s.order[i] = uint32_t(i);
        const size_t ks = size_t(h.keySize);
        std::sort(s.order.begin(), s.order.end(), [&](uint32_t a, uint32_t b) {
            const int c = memcmp(s.key(a), s.key(b), ks);
            return c != 0 ? c < 0 : s.recnos[a] < s.recnos[b];
        });
        // A unique index keeps the lowest record of each key; any index drops repeats
        // of an entry.
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t e = s.order[i];
            if (kept > 0) {
                const uint32_t prev = s.order[kept - 1];
                const bool sameKey = memcmp(s.key(prev), s.key(e), ks) == 0;
                if (sameKey && (h.unique || s.recnos[prev] == s.recnos[e]))
                    continue;
            }
            s.order[kept++] = e;
        }
        s.order.resize(kept);
        return s;
    }

    // Builds the subtree of `count` entries from position lo, exactly `height` levels
    // deep; cap[k] is how many entries a full subtree of k levels holds. Children
    // share the entries evenly and are as few as fit, so pages come out nearly full.
    uint32_t buildSubtree(PageWriter &w, const Sorted &s, const std::vector<uint64_t> &cap, size_t lo, size_t count, int height)
    {
        if (height == 1) {
            uint32_t off;
            uint8_t *out = w.next(off);
            encodeLayout(out, int(count));
            for (size_t i = 0; i < count; ++i) {
                uint8_t *it = out + itemBase + int(i) * h.itemSize;
                const uint32_t e = s.order[lo + i];
                wr32(it + 4, s.recnos[e]);
                memcpy(it + 8, s.key(e), size_t(h.keySize));
            }
            return off;
        }
        const uint64_t childCap = cap[size_t(height - 1)];
        size_t children = size_t((count + 1 + childCap) / (childCap + 1)); // ceil((count + 1) / (childCap + 1))
        children = std::clamp<size_t>(children, 2, size_t(h.maxItem) + 1);
        const size_t inChildren = count - (children - 1);
        const size_t base = inChildren / children;
        const size_t extra = inChildren % children;
        std::vector<uint32_t> childOff(children);
        std::vector<size_t> sepAt(children - 1);
        size_t pos = lo;
        for (size_t c = 0; c < children; ++c) {
            const size_t size = base + (c < extra ? 1 : 0);
            childOff[c] = buildSubtree(w, s, cap, pos, size, height - 1);
            pos += size;
            if (c + 1 < children)
                sepAt[c] = pos++;
        }
        uint32_t off;
        uint8_t *out = w.next(off);
        encodeLayout(out, int(children - 1));
        for (size_t i = 0; i + 1 < children; ++i) {
            uint8_t *it = out + itemBase + int(i) * h.itemSize;
            const uint32_t e = s.order[sepAt[i]];
            wr32(it, childOff[i]);
            wr32(it + 4, s.recnos[e]);
            memcpy(it + 8, s.key(e), size_t(h.keySize));
        }
        wr32(out + itemBase + int(children - 1) * h.itemSize, childOff.back());
        return off;
    }

    // Replaces the file's content with a tree of the given entries. The header goes
    // last, so an interrupted build leaves a file that fails to open rather than one
    // that opens with half its entries.
    void build(std::vector<NtxIndex::Entry> entries)
    {
        const Sorted s = sortEntries(std::move(entries));
        const size_t n = s.order.size();
        std::vector<uint64_t> cap{0, uint64_t(h.maxItem)};
        while (cap.back() < n)
            cap.push_back(uint64_t(h.maxItem) + uint64_t(h.maxItem + 1) * cap.back());
        const int height = int(cap.size()) - 1;
        try {
            clearCache();
            spare.clear();
            file.truncate(0);
            PageWriter w(file);
            h.root = buildSubtree(w, s, cap, 0, n, height);
            w.flush();
            h.freeHead = 0;
            const QByteArray header = encodeHeader();
            file.writeAt(0, header.constData(), header.size());
            file.confirmWritten(QString::fromLatin1(op));
            rawHeader = header.left(kHeaderBytes);
            fileEnd = int64_t(w.pages + 1) * kPageSize;
            headerStale = false;
            versionBumped = true;
        } catch (...) {
            clearCache();
            headerStale = true;
            throw;
        }
    }

    // ---- verification --------------------------------------------------------

    struct Walk
    {
        std::unordered_set<uint32_t> seen;
        int leafDepth = -1;
        bool havePrev = false;
        QByteArray prevKey;
        uint32_t prevRecno = 0;
        uint64_t entries = 0;
    };

    void visitEntry(Walk &w, const uint8_t *key, uint32_t recno, uint32_t off)
    {
        if (w.havePrev) {
            const int c = compare(key, recno, w.prevKey, w.prevRecno);
            if (c <= 0 || (h.unique && memcmp(key, w.prevKey.constData(), size_t(h.keySize)) == 0))
                corrupt(QStringLiteral("Index page at %1 holds an entry out of order").arg(hexOffset(off)));
        }
        w.prevKey = QByteArray(reinterpret_cast<const char *>(key), h.keySize);
        w.prevRecno = recno;
        w.havePrev = true;
        ++w.entries;
    }

    void walk(Walk &w, uint32_t off, int depth)
    {
        if (depth > kMaxDepth)
            corrupt(QStringLiteral("Index tree is deeper than possible (a page refers back to itself)"));
        if (!w.seen.insert(off).second)
            corrupt(QStringLiteral("Index page at %1 is reached twice in the tree").arg(hexOffset(off)));
        std::array<uint8_t, kPageSize> copy; // the cache may drop the page while we are below it
        memcpy(copy.data(), page(off).p, kPageSize);
        const PageView pv{copy.data()};
        const int n = pv.count();
        if (depth > 0 && n == 0)
            corrupt(QStringLiteral("Index page at %1 is empty inside the tree").arg(hexOffset(off)));
        if (pv.isLeaf()) {
            if (w.leafDepth < 0)
                w.leafDepth = depth;
            else if (w.leafDepth != depth)
                corrupt(QStringLiteral("Index leaf at %1 is not at the depth of the others").arg(hexOffset(off)));
            for (int i = 0; i < n; ++i)
                visitEntry(w, pv.key(i), pv.recno(i), off);
            return;
        }
        for (int i = 0; i < n; ++i) {
            walk(w, pv.child(i), depth + 1);
            visitEntry(w, pv.key(i), pv.recno(i), off);
        }
        walk(w, pv.child(n), depth + 1);
    }

    uint64_t verify()
    {
        Walk w;
        walk(w, h.root, 0);
        const int64_t size = file.size();
        std::unordered_set<uint32_t> freePages;
        for (uint32_t off = h.freeHead; off != 0;) {
            if (off % kPageSize != 0 || off < uint32_t(kPageSize) || int64_t(off) + kPageSize > size)
                corrupt(QStringLiteral("Index free list points to %1, outside the file").arg(hexOffset(off)));
            if (w.seen.count(off) || !freePages.insert(off).second)
                corrupt(QStringLiteral("Index free list reaches page %1 twice or into the tree").arg(hexOffset(off)));
            std::array<uint8_t, kPageSize> buf;
            file.readExact(off, buf.data(), kPageSize);
            // Other tools leave the item count of a freed page as it was, so only the
            // link is checked here (taking a page for reuse is stricter).
            const int at = rd16(buf.data() + 2);
            if (at < itemBase || at + 4 > kPageSize)
                corrupt(QStringLiteral("Index free page at %1 has a bad link offset").arg(hexOffset(off)));
            off = rd32(buf.data() + at);
        }
        return w.entries;
    }

    // ---- opening -------------------------------------------------------------

    // Holds the index lock for the span of one call in shared mode, and brings the
    // header (and so the cache) up to date under it.
    class Call
    {
    public:
        // Update: the update of a change whose paths a prepare just checked; Rebuild: the
        // index made anew. Either takes an index that went back meanwhile.
        enum class Kind { Other, Update, Rebuild };
        Call(Impl *d, const char *op, bool write, Kind kind = Kind::Other) : d_(d)
        {
            if (!d)
                throw makeError(kSubsystem, EG_NOORDER, QString::fromLatin1(op), QStringLiteral("The index is not open"));
            d->op = op;
            d->lookedThisCall = false;
            d->wroteThisCall = false;
            const bool prepared = std::exchange(d->prepared, false);
            if (write && d->readOnly)
                throw makeError(kSubsystem, EG_READONLY, QString::fromLatin1(op), QStringLiteral("The index is open read-only"), d->path);
            d->takeWentBack = kind == Kind::Rebuild || (kind == Kind::Update && prepared);
            if (d->owedRefusal && !d->takeWentBack)
                throw d->olderThanTable(d->wentBackFrom, d->h.version);
            if (d->shared) {
                d->file.lockWait(kUpdateLockOffset, 1, write ? DbFile::LockKind::Exclusive : DbFile::LockKind::Shared);
                locked_ = true;
            }
            try {
                d->refreshHeader();
            } catch (...) {
                d->takeWentBack = false;
                release();
                throw;
            }
            d->takeWentBack = false;
        }
        ~Call() { release(); }
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        void release()
        {
            if (locked_)
                d_->file.unlock(kUpdateLockOffset, 1);
            locked_ = false;
        }
        Impl *d_;
        bool locked_ = false;
    };

    void takeModeLock(uint32_t genCode, const char *operation)
    {
        if (!file.tryLock(kModeLockOffset, 1, shared ? DbFile::LockKind::Shared : DbFile::LockKind::Exclusive))
            throw makeError(kSubsystem, genCode, QString::fromLatin1(operation),
                            QStringLiteral("The index is in use by another user"), path, OS_SHARING_VIOLATION, true, true);
    }
};

NtxIndex::~NtxIndex() { close(); }

void NtxIndex::create(const QString &path, const QString &keyExpr, int keyLength, int keyDecimals, bool unique,
                      std::vector<Entry> entries, bool shared)
{
    if (keyLength < 1 || keyLength > kMaxKeyLength)
        throw makeError(kSubsystem, EG_ARG, QStringLiteral("CREATE"), QStringLiteral("Key length %1 is outside 1..256").arg(keyLength), path);
    close();
    auto impl = std::make_unique<Impl>();
    impl->op = "CREATE";
    impl->path = path;
    impl->shared = shared;
    // Open before truncating, so a file another user holds is refused untouched.
    try {
        impl->file.open(path, DbFile::Access::ReadWrite, DbFile::Create::No);
    } catch (ERROR &e) {
        if (e.OSCODE != 2) {
            e.GENCODE = EG_CREATE;
            e.OPERATION = QStringLiteral("CREATE");
            throw;
        }
        impl->file.open(path, DbFile::Access::ReadWrite, DbFile::Create::Truncate);
    }
    impl->takeModeLock(EG_CREATE, "CREATE");
    if (shared)
        impl->file.lockWait(kUpdateLockOffset, 1, DbFile::LockKind::Exclusive);

    Header &h = impl->h;
    // Other opens notice the new content by the header's version, so it carries on
    // from the file being replaced.
    const QByteArray old = impl->readRawHeader();
    if (old.size() >= 4 && rd16(reinterpret_cast<const uint8_t *>(old.constData())) == kSignature)
        h.version = uint16_t(rd16(reinterpret_cast<const uint8_t *>(old.constData()) + 2) + 1);
    h.keySize = keyLength;
    h.itemSize = keyLength + 8;
    h.keyDec = std::clamp(keyDecimals, 0, 0xFFFF);
    h.maxItem = maxItemsFor(keyLength);
    h.halfPage = h.maxItem / 2;
    h.keyExpr = toCp1252(keyExpr).left(kKeyExprSize);
    h.unique = unique;
    impl->applyGeometry();
    try {
        impl->build(std::move(entries));
    } catch (ERROR &e) {
        if (e.GENCODE == EG_WRITE)
            e.GENCODE = EG_CREATE;
        throw;
    }
    if (shared)
        impl->file.unlock(kUpdateLockOffset, 1);
    d = impl.release();
}

void NtxIndex::open(const QString &path, bool shared, bool readOnly)
{
    close();
    auto impl = std::make_unique<Impl>();
    impl->op = "OPEN";
    impl->path = path;
    impl->shared = shared;
    impl->readOnly = readOnly;
    impl->file.open(path, readOnly ? DbFile::Access::ReadOnly : DbFile::Access::ReadWrite);
    impl->takeModeLock(EG_OPEN, "OPEN");
    impl->headerStale = true; // forces the first read of the header
    if (shared)
        impl->file.lockWait(kUpdateLockOffset, 1, DbFile::LockKind::Shared);
    try {
        impl->refreshHeader();
        impl->page(impl->h.root);
    } catch (...) {
        if (shared)
            impl->file.unlock(kUpdateLockOffset, 1);
        throw;
    }
    if (shared)
        impl->file.unlock(kUpdateLockOffset, 1);
    d = impl.release();
}

void NtxIndex::close()
{
    delete d; // closing the file drops its locks
    d = nullptr;
}

bool NtxIndex::isOpen() const { return d != nullptr; }

const QString &NtxIndex::path() const
{
    static const QString none;
    return d ? d->path : none;
}

QString NtxIndex::keyExpression() const { return d ? fromCp1252(d->h.keyExpr) : QString(); }
int NtxIndex::keyLength() const { return d ? d->h.keySize : 0; }
int NtxIndex::keyDecimals() const { return d ? d->h.keyDec : 0; }
bool NtxIndex::isUnique() const { return d && d->h.unique; }

void NtxIndex::insert(const QByteArray &key, uint32_t recno)
{
    Impl::Call scope(d, "INSERT", true, Impl::Call::Kind::Update);
    const QByteArray k = d->normalizeKey(key);
    d->insert(reinterpret_cast<const uint8_t *>(k.constData()), recno);
    d->confirmWrites();
}

bool NtxIndex::remove(const QByteArray &key, uint32_t recno)
{
    Impl::Call scope(d, "REMOVE", true, Impl::Call::Kind::Update);
    const QByteArray k = d->normalizeKey(key);
    const bool removed = d->remove(reinterpret_cast<const uint8_t *>(k.constData()), recno);
    d->confirmWrites();
    return removed;
}

void NtxIndex::move(const QByteArray &removed, const QByteArray &inserted, uint32_t recno)
{
    Impl::Call scope(d, "UPDATE", true, Impl::Call::Kind::Update);
    const QByteArray out = d->normalizeKey(removed);
    d->remove(reinterpret_cast<const uint8_t *>(out.constData()), recno);
    const QByteArray in = d->normalizeKey(inserted);
    d->insert(reinterpret_cast<const uint8_t *>(in.constData()), recno);
    d->confirmWrites();
}

void NtxIndex::prepare(const QByteArray &key, uint32_t recno)
{
    Impl::Call scope(d, "UPDATE", true);
    const QByteArray k = d->normalizeKey(key);
    d->preparePath(reinterpret_cast<const uint8_t *>(k.constData()), recno, d->prepareFile());
    d->prepared = true;
}

void NtxIndex::prepare(const QByteArray &removed, const QByteArray &inserted, uint32_t recno)
{
    Impl::Call scope(d, "UPDATE", true);
    const int64_t size = d->prepareFile();
    for (const QByteArray *key : {&removed, &inserted}) {
        const QByteArray k = d->normalizeKey(*key);
        d->preparePath(reinterpret_cast<const uint8_t *>(k.constData()), recno, size);
    }
    d->prepared = true;
}

void NtxIndex::setTableWentBack(std::function<uint64_t(bool look)> check)
{
    if (!d)
        return;
    d->tableWentBack = std::move(check);
    d->tableWentBackAtRead = d->tableWentBack ? d->tableWentBack(false) : 0;
}

void NtxIndex::rebuild(std::vector<Entry> entries)
{
    Impl::Call scope(d, "REINDEX", true, Impl::Call::Kind::Rebuild);
    // Rebuilt into a file no longer under its name, the index would be lost with it.
    d->file.sizeInPlace(QStringLiteral("REINDEX"));
    d->h.version = uint16_t(d->h.version + 1);
    d->build(std::move(entries));
    // Made anew from the table: it belongs with it again.
    d->owedRefusal = false;
}

std::optional<NtxIndex::Entry> NtxIndex::first()
{
    Impl::Call scope(d, "GOTOP", false);
    return d->toEntry(d->descendFirst([](const uint8_t *, uint32_t) { return true; }));
}

std::optional<NtxIndex::Entry> NtxIndex::last()
{
    Impl::Call scope(d, "GOBOTTOM", false);
    return d->toEntry(d->descendLastNot([](const uint8_t *, uint32_t) { return false; }));
}

std::optional<NtxIndex::Entry> NtxIndex::seek(const QByteArray &key, const std::function<void(uint32_t)> &willRead)
{
    Impl::Call scope(d, "SEEK", false);
    const size_t len = size_t(std::min<qsizetype>(key.size(), d->h.keySize)); // a longer key is cut
    return d->toEntry(d->descendSeek(reinterpret_cast<const uint8_t *>(key.constData()), len, willRead));
}

std::optional<NtxIndex::Entry> NtxIndex::next(const Entry &after)
{
    Impl::Call scope(d, "SKIP", false);
    return d->walkFrom(after, true, 1, nullptr);
}

std::optional<NtxIndex::Entry> NtxIndex::prev(const Entry &before)
{
    Impl::Call scope(d, "SKIP", false);
    return d->walkFrom(before, false, 1, nullptr);
}

std::optional<NtxIndex::Entry> NtxIndex::readAhead(const Entry &from, int direction, size_t count, std::vector<uint32_t> &recnos)
{
    Impl::Call scope(d, "SKIP", false);
    return d->walkFrom(from, direction >= 0, count, &recnos);
}

void NtxIndex::setCachePagesForTests(size_t pages) { cachePagesLimit = pages; }

uint64_t NtxIndex::verify()
{
    Impl::Call scope(d, "VERIFY", false);
    return d->verify();
}

} // namespace platform::db
