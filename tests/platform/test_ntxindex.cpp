/*
 * Checks a disk index of blank-padded keys and record numbers by running the same changes against
 * a std::set of pairs, whose order by key and then record is the order the index must give. Small
 * helpers turn index entries into such pairs, walk the index in both directions and patch raw
 * little-endian bytes in a file. The tests create an index in a temporary directory, change it,
 * then compare seeks, walks and the count verify() returns with the model. Others change the file
 * from a second open or another process, stop updates halfway through their writes, or damage the
 * bytes and expect an ERROR.
 */
#include "platform/db/NtxIndex.h"
#include "platform/runtime/Error.h"
#include "support_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

using namespace platform;
using namespace platform::db;

namespace {

using Pair = std::pair<QByteArray, uint32_t>;
using Model = std::set<Pair>;

// Gives a key the form in which the index returns it, so that model pairs and entries compare
// equal: padded("SMITH", 6) is "SMITH ". The cut comes first, which keeps the fill count from
// going negative.
QByteArray padded(QByteArray key, int len)
{
    key = key.left(len);
    return key + QByteArray(len - key.size(), ' ');
}

// Each step starts from the entry the last one returned, so the walk tests next() from every
// entry. It has no step limit and relies on a tree without cycles; the damaged files below are
// walked with a counter instead.
std::vector<Pair> forward(NtxIndex &ix)
{
    std::vector<Pair> out;
    for (auto e = ix.first(); e; e = ix.next(*e))
        out.emplace_back(e->key, e->recno);
    return out;
}

// The mirror of forward() by last() and prev(); its result is compared with the model read from
// the end.
std::vector<Pair> backward(NtxIndex &ix)
{
    std::vector<Pair> out;
    for (auto e = ix.last(); e; e = ix.prev(*e))
        out.emplace_back(e->key, e->recno);
    return out;
}

// "No entry" stays an empty optional, so a missing hit can be compared with the model in one
// QCOMPARE and no caller has to dereference first.
std::optional<Pair> asPair(const std::optional<NtxIndex::Entry> &e)
{
    if (!e)
        return std::nullopt;
    return Pair(e->key, e->recno);
}

// The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise be
// extended with ones and spoil the high half. The bytes 34 12 give 0x1234. The caller must keep at
// + 1 inside the array.
uint16_t le16(const QByteArray &b, int at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }
uint32_t le32(const QByteArray &b, int at) { return uint32_t(le16(b, at)) | (uint32_t(le16(b, at + 2)) << 16); }
// Inverse of le16: low byte first. It overwrites bytes in place, so the array must already reach
// at + 1.
void put16(QByteArray &b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray &b, int at, uint32_t v)
{
    put16(b, at, uint16_t(v & 0xFFFF));
    put16(b, at + 2, uint16_t(v >> 16));
}

// A file that cannot be opened gives the same empty array as an empty file. Tests also call this
// while an index has the file open, so it sees what has reached the file by then.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The checks here return from this function only: on failure the test is marked failed, but the
// caller carries on.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// The entry a seek for key must give: the first whose key's first key.size() bytes
// are not below key.
std::optional<Pair> expectedSeek(const Model &model, const QByteArray &key, int keyLength)
{
    // Record 0 lies below every record used in these tests, so the bound lands on the lowest
    // record of a key. A shorter key sorts before the keys it begins: "SM" finds "SMITH " with
    // record 3 before the one with 5. Bytes past keyLength are cut off, as the index is expected
    // to do.
    const auto it = model.lower_bound(Pair(key.left(keyLength), 0));
    return it == model.end() ? std::nullopt : std::optional<Pair>(*it);
}

// Runs fn and returns the generic code of the ERROR it raised (0: none).
template <class Fn>
uint32_t errorCodeOf(Fn fn)
{
    // Only ERROR is caught; any other exception passes through to the caller. The damage tests
    // ignore the result and use this just to let a call fail with an ERROR.
    try {
        fn();
    } catch (const ERROR &e) {
        return e.GENCODE;
    }
    return 0;
}

} // namespace

// The temporary directory lives as long as the test object, so it is shared by all test functions
// and their data rows. Rows of one function use the same file name, and create() then has to
// replace the file the row before left there.
class TestNtxIndex : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    // The number of distinct keys is alphabet to the power of keyChars, and it decides what a row
    // stresses: 6 letters in 2 positions give 36 keys for up to 500 records each, so long runs of
    // equal keys.
    void randomizedAgainstModel_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<int>("alphabet"); // letters per key position
        QTest::addColumn<int>("keyChars"); // key positions that vary
        QTest::addColumn<int>("ops");
        QTest::addColumn<int>("cachePages"); // 0: the default
        // Few distinct short keys and many records give long runs of duplicates.
        QTest::newRow("duplicates, 2-byte keys") << 2 << false << 6 << 2 << 6000 << 0;
        // 8 letters in 3 positions make 512 keys, far fewer than the inserts, so many inserts meet
        // a key that is already there and must be ignored.
        QTest::newRow("unique, 3-byte keys") << 3 << true << 8 << 3 << 6000 << 0;
        QTest::newRow("1-byte keys") << 1 << false << 20 << 1 << 4000 << 0;
        // Two items a page: every few inserts split, every few removes merge.
        QTest::newRow("250-byte keys") << 250 << false << 10 << 2 << 2500 << 0;
        QTest::newRow("250-byte keys, unique") << 250 << true << 6 << 3 << 2500 << 0;
        // Pages leave the cache all the time, also between a step and the next.
        QTest::newRow("duplicates, cache of 3 pages") << 2 << false << 6 << 2 << 3000 << 3;
        QTest::newRow("250-byte keys, cache of 3 pages") << 250 << false << 10 << 2 << 1500 << 3;
    }
    void randomizedAgainstModel()
    {
        QFETCH(int, keyLength);
        QFETCH(bool, unique);
        QFETCH(int, alphabet);
        QFETCH(int, keyChars);
        QFETCH(int, ops);
        QFETCH(int, cachePages);
        NtxIndex::setCachePagesForTests(size_t(cachePages));
        // The cache size is a setting shared by all indexes, so it has to go back to the default
        // even when a failed check returns early; otherwise later tests would run with it.
        const auto restore = qScopeGuard([] { NtxIndex::setCachePagesForTests(0); });
        const QString path = file("model.ntx");
        NtxIndex ix;
        ix.create(path, QStringLiteral("NAME"), keyLength, 0, unique, {});
        Model model;
        // The seed is fixed for each row, so a failure comes back in the same place on the next
        // run.
        std::mt19937 rng(20240611u + uint32_t(keyLength) * 7u + (unique ? 1u : 0u));
        auto randomKey = [&] {
            QByteArray k;
            for (int i = 0; i < keyChars; ++i)
                k.append(char('A' + int(rng() % uint32_t(alphabet))));
            return padded(k, keyLength);
        };
        // Record 0 makes the bound stop at the first record of k, if k is there at all. Only the
        // unique rows need this, to predict whether an insert will be ignored.
        auto hasKey = [&](const QByteArray &k) {
            const auto it = model.lower_bound(Pair(k, 0));
            return it != model.end() && it->first == k;
        };
        // From a seek, steps back and forth at random: a walk that turns round on
        // branch entries and at page edges.
        auto wander = [&] {
            if (model.empty())
                return;
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            // A seek lands on the lowest record of a key, so the model's iterator is moved back to
            // that record before the two start out together.
            it = model.lower_bound(Pair(it->first, 0));
            auto e = ix.seek(it->first);
            QCOMPARE(asPair(e), std::optional<Pair>(*it));
            for (int step = 0; step < 300; ++step) {
                // Two steps in three go forward, so the walk advances through the index yet keeps
                // turning round.
                if (rng() % 3 != 0) {
                    e = ix.next(*e);
                    // When the model runs out, the index must give no entry either, and the loop
                    // has to stop there because the next step would dereference the empty e.
                    if (++it == model.end()) {
                        QVERIFY(!e);
                        break;
                    }
                } else {
                    e = ix.prev(*e);
                    // Tested before the decrement, since an iterator at begin() must not be moved
                    // back.
                    if (it == model.begin()) {
                        QVERIFY(!e);
                        break;
                    }
                    --it;
                }
                // A failed check leaves only this lambda; that also keeps the next step from
                // dereferencing an e that is unexpectedly empty.
                QCOMPARE(asPair(e), std::optional<Pair>(*it));
            }
        };
        // Compares the whole contents in both directions, then the count from verify(), then five
        // random walks. It reads the index without changing it, so it can run between any two
        // operations.
        auto checkpoint = [&] {
            const std::vector<Pair> expected(model.begin(), model.end());
            QCOMPARE(forward(ix), expected);
            QCOMPARE(backward(ix), std::vector<Pair>(expected.rbegin(), expected.rend()));
            QCOMPARE(ix.verify(), uint64_t(model.size()));
            for (int i = 0; i < 5; ++i)
                wander();
        };

        for (int op = 0; op < ops; ++op) {
            // First grow the index, then shrink it nearly to nothing.
            const bool growing = op < ops * 6 / 10;
            // Inserts make up 70 in 100 operations during the first 60 percent of the run and 25
            // in 100 after that. With 6000 operations the turn comes at 3600.
            const bool doInsert = rng() % 100 < (growing ? 70u : 25u);
            if (doInsert) {
                const QByteArray k = randomKey();
                // Only 500 records, so the same key and record may be drawn again. The set then
                // stays as it is, and the next checkpoint demands the same of the index.
                const uint32_t r = 1 + rng() % 500;
                ix.insert(k.trimmed(), r); // short keys are padded with blanks
                if (!unique || !hasKey(k))
                    model.insert(Pair(k, r));
            } else if (!model.empty() && rng() % 5 != 0) {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                // Copied before the erase, because the pair is needed afterwards for the removal
                // and for the steps from its old place.
                const Pair gone = *it;
                model.erase(it);
                QVERIFY(ix.remove(gone.first, gone.second));
                // Stepping on from an entry that is no longer there.
                const auto after = model.upper_bound(gone);
                QCOMPARE(asPair(ix.next({gone.first, gone.second})), after == model.end() ? std::nullopt : std::optional<Pair>(*after));
                // With gone erased, this bound is the first entry above its old place, so the one
                // before it is what prev() must return; at begin() there is none.
                const auto before = model.lower_bound(gone);
                QCOMPARE(asPair(ix.prev({gone.first, gone.second})), before == model.begin() ? std::nullopt : std::optional<Pair>(*std::prev(before)));
            } else {
                // Records from 1000 up are never inserted, so the entry is absent even when its
                // key exists, and remove() must report false. This branch also takes over when the
                // model is empty.
                const Pair absent(randomKey(), 1000 + rng() % 100);
                QVERIFY(!ix.remove(absent.first, absent.second));
            }
            if (op % 97 == 0) {
                // Cuts a random key to between 1 and keyChars bytes, so that the seek is often for
                // a beginning shared by several keys.
                const QByteArray prefix = randomKey().left(1 + int(rng() % uint32_t(keyChars)));
                const auto it = model.lower_bound(Pair(prefix, 0));
                QCOMPARE(asPair(ix.seek(prefix)), it == model.end() ? std::nullopt : std::optional<Pair>(*it));
            }
            // Eight evenly spaced checkpoints or one more, the first of them right after operation
            // 0, when the index holds at most one entry. With 6000 operations they are 750 apart.
            if (op % (ops / 8) == 0)
                checkpoint();
        }
        checkpoint();
        // Closing and opening again makes the last checkpoint answer from what was stored in the
        // file.
        ix.close();
        ix.open(path, false, false);
        checkpoint();
    }

    void seek_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expectKey"); // empty: no entry
        QTest::addColumn<uint>("expectRecno");
        // SMITH is created with record 5 before record 3, so the hit shows that equal keys are
        // ordered by record and not by input.
        QTest::newRow("exact, lowest record of the key") << QByteArray("SMITH") << QByteArray("SMITH ") << 3u;
        QTest::newRow("exact with trailing blank") << QByteArray("SMITH ") << QByteArray("SMITH ") << 3u;
        QTest::newRow("partial") << QByteArray("SM") << QByteArray("SMITH ") << 3u;
        QTest::newRow("partial, first of several") << QByteArray("B") << QByteArray("BAKER ") << 7u;
        QTest::newRow("between keys") << QByteArray("C") << QByteArray("JONES ") << 2u;
        QTest::newRow("before the first") << QByteArray("A") << QByteArray("BAKER ") << 7u;
        QTest::newRow("empty key is the first") << QByteArray() << QByteArray("BAKER ") << 7u;
        // No key starts with a byte this high, so the seek runs off the end. The empty expectKey
        // stands for "no entry" here.
        QTest::newRow("past the end") << QByteArray("\xFF") << QByteArray() << 0u;
        QTest::newRow("longer than the key is cut") << QByteArray("SMITH XYZ") << QByteArray("SMITH ") << 3u;
        // Bytes must compare as unsigned: 0xC4 is 196 and comes after 'W', which is 87. Compared
        // as signed chars it would be negative and sort first.
        QTest::newRow("high bytes sort after letters") << QByteArray("\xC4") << QByteArray("\xC4RGER ") << 9u;
    }
    void seek()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expectKey);
        QFETCH(uint, expectRecno);
        NtxIndex ix;
        ix.create(file("seek.ntx"), QStringLiteral("NAME"), 6, 0, false,
                  {{"SMITH", 5}, {"JONES", 2}, {"SMITH", 3}, {"BAKER", 7}, {"BAXTER", 1}, {"\xC4RGER", 9}, {"WEBB", 4}});
        const auto hit = ix.seek(key);
        if (expectKey.isEmpty()) {
            QVERIFY(!hit);
        } else {
            QVERIFY(hit);
            QCOMPARE(hit->key, expectKey);
            QCOMPARE(hit->recno, uint32_t(expectRecno));
        }
        // Checked after the seek, so that a seek, hit or miss, is shown not to disturb where the
        // index begins and ends.
        QCOMPARE(asPair(ix.first()), std::optional<Pair>(Pair("BAKER ", 7)));
        QCOMPARE(asPair(ix.last()), std::optional<Pair>(Pair("\xC4RGER ", 9)));
    }

    // Seeks for whole keys, their beginnings and keys between them, while inserts split
    // pages and removals merge them, in indexes whose keys differ where a page's search
    // decides differently: in their first bytes, only after a run all keys share, or
    // only far along (where the page's own keys settle what its summary cannot).
    void seekMatchesModel_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<QByteArray>("shared"); // the bytes every key starts with
        QTest::addColumn<int>("alphabet");
        QTest::addColumn<int>("keyChars"); // bytes that vary, after the shared ones
        QTest::addColumn<int>("cachePages");
        QTest::newRow("keys differ at once") << 10 << QByteArray() << 26 << 6 << 0;
        QTest::newRow("keys differ after 18 shared bytes") << 30 << QByteArray("IN LOVING MEMORY O") << 10 << 4 << 0;
        QTest::newRow("keys differ after 30 shared bytes") << 40 << QByteArray("ETERNAL REST GRANT UNTO THEM O LORD ") << 4 << 4 << 0;
        // Shared bytes and varying bytes all lie above 0x7F here, so a comparison by signed char
        // anywhere in the search could show up.
        QTest::newRow("keys differ after 30 bytes, high bytes") << 40 << QByteArray(30, '\xE9') << 3 << 5 << 0;
        QTest::newRow("1-byte keys") << 1 << QByteArray() << 40 << 1 << 0;
        QTest::newRow("keys differ after 30 bytes, cache of 3 pages") << 40 << QByteArray(30, 'A') << 4 << 4 << 3;
    }
    void seekMatchesModel()
    {
        QFETCH(int, keyLength);
        QFETCH(QByteArray, shared);
        QFETCH(int, alphabet);
        QFETCH(int, keyChars);
        QFETCH(int, cachePages);
        NtxIndex::setCachePagesForTests(size_t(cachePages));
        const auto restore = qScopeGuard([] { NtxIndex::setCachePagesForTests(0); });
        std::mt19937 rng(uint32_t(keyLength) * 131u + uint32_t(shared.size()));
        // The varying bytes start at 0xE0 when the shared part is made of 0xE9, else at 'A'. With
        // an alphabet of 3 they are 0xE0 to 0xE2.
        auto randomKey = [&] {
            QByteArray k = shared;
            for (int i = 0; i < keyChars; ++i)
                k.append(char(uint8_t(shared.startsWith('\xE9') ? 0xE0 : 'A') + rng() % uint32_t(alphabet)));
            return padded(k, keyLength);
        };
        NtxIndex ix;
        ix.create(file("seekmodel.ntx"), QStringLiteral("NAME"), keyLength, 0, false, {});
        Model model;
        // Asks for every entry in the model in several ways and then for 200 random keys, many of
        // which are absent. A failure only leaves this lambda, so each call is followed by a look
        // at currentTestFailed().
        auto checkSeeks = [&] {
            for (const Pair &p : model) {
                const QByteArray &k = p.first;
                // The lengths are the whole key, one byte less, half of the varying bytes, the
                // shared part alone and nothing. For a key of 10 with no shared bytes and 6
                // varying ones they are 10, 9, 3, 0 and 0.
                for (int len : {keyLength, keyLength - 1, int(shared.size()) + keyChars / 2, int(shared.size()), 0}) {
                    const QByteArray probe = k.left(std::max(0, len));
                    QCOMPARE(asPair(ix.seek(probe)), expectedSeek(model, probe, keyLength));
                }
                // Just after this key, and just before it.
                QByteArray after = k;
                // Raising the last byte passes every record of this key at once. In a padded key
                // the final blank becomes '!', so the seek must land on the next distinct key.
                after[keyLength - 1] = char(uint8_t(after[keyLength - 1]) + 1);
                QCOMPARE(asPair(ix.seek(after)), expectedSeek(model, after, keyLength));
                // Cut behind the last varying byte, which is then lowered by one: "ABCDEF" becomes
                // "ABCDEE". If no key starts with that, the seek has to come back to an entry not
                // above the original key.
                QByteArray before = k.left(int(shared.size()) + keyChars);
                before[before.size() - 1] = char(uint8_t(before[before.size() - 1]) - 1);
                QCOMPARE(asPair(ix.seek(before)), expectedSeek(model, before, keyLength));
            }
            for (int i = 0; i < 200; ++i) {
                const QByteArray probe = randomKey();
                QCOMPARE(asPair(ix.seek(probe)), expectedSeek(model, probe, keyLength));
            }
        };
        for (int i = 0; i < 1500; ++i) {
            const QByteArray k = randomKey();
            const uint32_t r = 1 + rng() % 100;
            ix.insert(k, r);
            model.insert(Pair(k, r));
            // The tree is checked after the first insert, after 501 and after 1001; the call
            // behind the loop covers the full 1500.
            if (i % 500 == 0)
                checkSeeks();
            if (QTest::currentTestFailed())
                return;
        }
        checkSeeks();
        if (QTest::currentTestFailed())
            return;
        // Removing all but 100 entries empties most pages, so the seeks afterwards run on a tree
        // whose summaries were changed by merges.
        while (model.size() > 100) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            // The index goes first, because the key and record are read through the iterator that
            // the erase makes invalid.
            QVERIFY(ix.remove(it->first, it->second));
            model.erase(it);
        }
        checkSeeks();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ix.verify(), uint64_t(model.size()));
    }

    // Another workstation (a real process) changes the index while this one has its
    // pages cached: its inserts split the very pages a seek here last went through,
    // its removals empty them, its rebuild gives the file another key length. Every
    // seek here then answers from the file as it is.
    void seekAfterAnotherProcessChanges()
    {
        const QString path = file("workstations.ntx");
        // 7919 and 100003 share no factor, so every i used gives its own key. Neighbouring numbers
        // land far apart: 1 gives "CARD 007919" and 13 gives "CARD 002944". New keys therefore
        // fall between old ones instead of at the end. The text is 11 bytes long and still fits
        // when the key length becomes 12.
        auto keyOf = [](int i, int len) { return padded("CARD " + QByteArray::number(i * 7919 % 100003).rightJustified(6, '0'), len); };
        NtxIndex here;
        here.create(path, QStringLiteral("NAME"), 20, 0, false, {}, true);
        Model model;
        for (int i = 0; i < 400; ++i) {
            here.insert(keyOf(i, 20), uint32_t(i + 1));
            model.insert(Pair(keyOf(i, 20), uint32_t(i + 1)));
        }
        // Returns a bool instead of checking by itself, so that the QVERIFY around each call ends
        // the whole test. Nine bytes are "CARD " and four digits, a beginning several keys can
        // share.
        auto seeksAgree = [&](int keyLength) {
            for (const Pair &p : model) {
                if (asPair(here.seek(p.first)) != std::optional<Pair>(p))
                    return false;
                if (asPair(here.seek(p.first.left(9))) != expectedSeek(model, p.first.left(9), keyLength))
                    return false;
            }
            return asPair(here.seek(QByteArray("\xFF"))) == std::nullopt;
        };
        QVERIFY(seeksAgree(20)); // every page is cached now

        // The lambda runs in the other process and its return value comes back as the result.
        // Memory changed there is not seen here, so the model is brought up to date separately
        // below.
        QCOMPARE(inAnotherProcess([&] {
                     NtxIndex there;
                     there.open(path, true, false);
                     for (int i = 400; i < 3000; ++i)
                         there.insert(keyOf(i, 20), uint32_t(i + 1));
                     for (int i = 0; i < 400; i += 2)
                         there.remove(keyOf(i, 20), uint32_t(i + 1));
                     return 0;
                 }),
                 0);
        for (int i = 400; i < 3000; ++i)
            model.insert(Pair(keyOf(i, 20), uint32_t(i + 1)));
        // After this the model holds 2800 entries: 400 less the 200 even ones, plus 2600 new ones.
        for (int i = 0; i < 400; i += 2)
            model.erase(Pair(keyOf(i, 20), uint32_t(i + 1)));
        QVERIFY(seeksAgree(20));

        // This open's own change lands in its cached pages; the other's next.
        here.insert(keyOf(5000, 20), 5001);
        model.insert(Pair(keyOf(5000, 20), 5001));
        QVERIFY(seeksAgree(20));
        QCOMPARE(inAnotherProcess([&] {
                     NtxIndex there;
                     there.open(path, true, false);
                     // Removal succeeds only if the other process finds the entry this one has
                     // just inserted, so the exchange is tested in both directions.
                     return there.remove(keyOf(5000, 20), 5001) ? 0 : 1;
                 }),
                 0);
        model.erase(Pair(keyOf(5000, 20), 5001));
        QVERIFY(seeksAgree(20));

        // The file is created anew with 12-byte keys while this process still has it open, and
        // nothing here is reopened. Cached pages and the remembered key length would both give
        // wrong answers now.
        QCOMPARE(inAnotherProcess([&] {
                     std::vector<NtxIndex::Entry> entries;
                     for (int i = 0; i < 2000; ++i)
                         entries.push_back({keyOf(i, 12), uint32_t(i + 1)});
                     NtxIndex there;
                     there.create(path, QStringLiteral("LEFT(NAME,12)"), 12, 0, false, entries, true);
                     return 0;
                 }),
                 0);
        model.clear();
        for (int i = 0; i < 2000; ++i)
            model.insert(Pair(keyOf(i, 12), uint32_t(i + 1)));
        QVERIFY(seeksAgree(12));
        // The open index must have taken the new key length from the file, although it was created
        // with 20.
        QCOMPARE(here.keyLength(), 12);
        QCOMPARE(here.verify(), uint64_t(2000));
    }

    // Steps from an entry that never existed must find nothing in an empty tree. An index emptied
    // by removing its last entry must look the same as one never filled.
    void emptyIndex()
    {
        NtxIndex ix;
        ix.create(file("empty.ntx"), QStringLiteral("NAME"), 8, 0, false, {});
        QVERIFY(!ix.first());
        QVERIFY(!ix.last());
        QVERIFY(!ix.seek("A"));
        QVERIFY(!ix.next({"A", 1}));
        QVERIFY(!ix.prev({"A", 1}));
        QVERIFY(!ix.remove("A", 1));
        QCOMPARE(ix.verify(), uint64_t(0));
        ix.insert("A", 1);
        QVERIFY(ix.remove("A", 1));
        QVERIFY(!ix.first());
        QCOMPARE(ix.verify(), uint64_t(0));
    }

    void createSortsAndDropsDuplicates_data()
    {
        QTest::addColumn<bool>("unique");
        QTest::newRow("non-unique") << false;
        QTest::newRow("unique keeps the lowest record") << true;
    }
    void createSortsAndDropsDuplicates()
    {
        QFETCH(bool, unique);
        std::vector<NtxIndex::Entry> entries;
        Model model;
        std::mt19937 rng(7);
        for (uint32_t r = 1; r <= 3000; ++r) {
            // 3000 records share at most 400 keys, so a key has seven or eight records on average
            // and the order by record within a key is really put to the test.
            const QByteArray k = padded(QByteArray::number(rng() % 400), 4);
            entries.push_back({k, r});
            model.insert(Pair(k, r));
        }
        // Given in reverse, so the build cannot lean on input order.
        std::reverse(entries.begin(), entries.end());
        entries.push_back(entries.front()); // the very same entry twice
        if (unique) {
            Model firsts;
            // The set runs by key and then record, so the first pair met for a key has its lowest
            // record; later pairs of that key are skipped.
            for (const Pair &p : model)
                if (firsts.empty() || std::prev(firsts.end())->first != p.first)
                    firsts.insert(p);
            model = firsts;
        }
        NtxIndex ix;
        ix.create(file("built.ntx"), QStringLiteral("CODE"), 4, 0, unique, entries);
        QCOMPARE(forward(ix), std::vector<Pair>(model.begin(), model.end()));
        QCOMPARE(ix.verify(), uint64_t(model.size()));
    }

    // Builds of every size around the points where the tree grows a level, for the
    // smallest key (90 items a page) and a long one (2 items a page).
    // A tree of many megabytes: its pages fill the cache past its first, small slabs,
    // and with a cache smaller than the tree they are thrown out and read again. Every
    // key is found where it is, and a walk meets every entry in order.
    void largeTreeInCache_data()
    {
        QTest::addColumn<int>("cachePages"); // 0: the default
        QTest::newRow("whole tree in the cache") << 0;
        QTest::newRow("cache of 3000 pages") << 3000;
    }
    void largeTreeInCache()
    {
        QFETCH(int, cachePages);
        NtxIndex::setCachePagesForTests(size_t(cachePages));
        const auto restore = qScopeGuard([] { NtxIndex::setCachePagesForTests(0); });
        // Two 250-byte keys a page: 12,000 entries take over 6,000 pages (6 MB).
        constexpr int kEntries = 12000;
        // The product is taken in 64 bits, so it does not wrap, and reducing it by a prime larger
        // than the number of entries keeps all keys distinct. Each key therefore has exactly one
        // right record. For i = 1 the key begins "00427799".
        auto keyOf = [](int i) { return padded(QByteArray::number(uint64_t(i) * 2654435761u % 1000003u).rightJustified(8, '0'), 250); };
        std::vector<NtxIndex::Entry> entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back({keyOf(i), uint32_t(i + 1)});
        const QString path = file("large.ntx");
        NtxIndex built;
        built.create(path, QStringLiteral("NAME"), 250, 0, false, entries);
        // Closed first so that the seeks below read the pages through a fresh open.
        built.close();
        NtxIndex ix;
        ix.open(path, false, true);
        std::mt19937 rng(31);
        for (int round = 0; round < 2; ++round) {
            for (int n = 0; n < kEntries; ++n) {
                // Drawn at random, so some entries may never be sought; the walk at the end is
                // what meets them all.
                const int i = int(rng() % kEntries);
                const auto e = ix.seek(keyOf(i));
                QVERIFY(e);
                QCOMPARE(e->key, keyOf(i));
                QCOMPARE(e->recno, uint32_t(i + 1));
            }
        }
        std::vector<Pair> expected;
        for (const NtxIndex::Entry &e : entries)
            expected.emplace_back(e.key, e.recno);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(forward(ix), expected);
        QCOMPARE(ix.verify(), uint64_t(kEntries));
    }

    void buildShapes_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("maxItems");
        QTest::newRow("1-byte key") << 1 << 90;
        QTest::newRow("250-byte key") << 250 << 2;
    }
    void buildShapes()
    {
        QFETCH(int, keyLength);
        QFETCH(int, maxItems);
        const QString path = file("shape.ntx");
        // Full trees of 1..4 levels hold m, m+(m+1)m, ... entries.
        std::set<int> sizes{0, 1, 2, 3};
        // cap is the number of entries a full tree holds. Another level adds a root of m items
        // over m + 1 full trees. For m = 2 it goes 2, 8, 26, 80; for m = 90 it goes 90, 8280, and
        // the next value ends the loop. Two sizes on either side of each are built as well.
        int64_t cap = maxItems;
        for (int level = 0; level < 4 && cap < 20000; ++level) {
            for (int d = -2; d <= 2; ++d)
                sizes.insert(int(cap) + d);
            cap = maxItems + (maxItems + 1) * cap;
        }
        for (const int n : sizes) {
            std::vector<NtxIndex::Entry> entries;
            // Letters repeat every 26 entries, so larger builds hold many duplicates and arrive
            // unsorted.
            for (int i = 0; i < n; ++i)
                entries.push_back({QByteArray(1, char('a' + i % 26)), uint32_t(i + 1)});
            NtxIndex ix;
            ix.create(path, QStringLiteral("K"), keyLength, 0, false, entries);
            QCOMPARE(ix.verify(), uint64_t(n));
            QCOMPARE(forward(ix).size(), size_t(n));
            // Read while the index is still open, so create() must already have written the
            // header. Offsets 18 and 20 hold the most items a page may have and half of that.
            const QByteArray header = readAll(path);
            QCOMPARE(int(le16(header, 18)), maxItems);
            QCOMPARE(int(le16(header, 20)), maxItems / 2);
            // Inserting into a just-built tree splits its full pages.
            for (int i = 0; i < 40; ++i)
                ix.insert(QByteArray(1, char('a' + i % 26)), uint32_t(n + i + 1));
            // The added records continue after n, so none repeats an earlier entry and each of the
            // 40 inserts must count.
            QCOMPARE(ix.verify(), uint64_t(n + 40));
        }
    }

    void reopenKeepsEntriesAndHeader()
    {
        const QString path = file("reopen.ntx");
        // Starts with B alone, because A is created with it but removed again before the index is
        // closed.
        Model model{{padded("B", 12), 2}};
        {
            NtxIndex ix;
            ix.create(path, QStringLiteral("UPPER(NAME)+STR(AGE,3)"), 12, 2, true, {{"B", 2}, {"A", 1}});
            for (uint32_t r = 3; r < 400; ++r) {
                // 7919 has no factor in common with 1000, so these keys are all different and the
                // unique index has no reason to ignore one.
                const QByteArray k = QByteArray::number(r * 7919 % 1000);
                ix.insert(k, r);
                model.insert(Pair(padded(k, 12), r));
            }
            QVERIFY(ix.remove("A", 1));
        }
        const QByteArray raw = readAll(path);
        QCOMPARE(le16(raw, 0), uint16_t(6));                // signature
        // Eight bytes come before the key in an item, so a 12-byte key makes 20.
        QCOMPARE(le16(raw, 12), uint16_t(20));              // item size
        QCOMPARE(le16(raw, 14), uint16_t(12));              // key size
        QCOMPARE(le16(raw, 16), uint16_t(2));               // decimals
        // The expression has 22 characters; the 23rd byte compared is the zero that ends it.
        QCOMPARE(raw.mid(22, 23), QByteArray("UPPER(NAME)+STR(AGE,3)\0", 23));
        QCOMPARE(int(raw[278]), 1);                         // unique
        QCOMPARE(raw.size() % 1024, 0);

        NtxIndex ix;
        ix.open(path, true, true);
        QCOMPARE(ix.keyExpression(), QStringLiteral("UPPER(NAME)+STR(AGE,3)"));
        QCOMPARE(ix.keyLength(), 12);
        QCOMPARE(ix.keyDecimals(), 2);
        QVERIFY(ix.isUnique());
        QCOMPARE(ix.verify(), uint64_t(model.size()));
        QCOMPARE(forward(ix), std::vector<Pair>(model.begin(), model.end()));
        // The third argument of open() made this open read-only, and an insert must raise an error
        // rather than be dropped silently.
        QCOMPARE(errorCodeOf([&] { ix.insert("C", 500); }), uint32_t(EG_READONLY));
    }

    void twoOpensShareChanges()
    {
        const QString path = file("shared.ntx");
        NtxIndex a;
        a.create(path, QStringLiteral("NAME"), 8, 0, false, {{"MIDDLE", 1}}, true);
        NtxIndex b;
        b.open(path, true, false);
        QCOMPARE(b.seek("MIDDLE")->recno, uint32_t(1)); // b has pages cached now

        for (uint32_t r = 2; r < 300; ++r)
            a.insert(QByteArray::number(r), r);
        QCOMPARE(b.seek("299")->recno, uint32_t(299));
        // A step from where b stands sees what a put right after it meanwhile.
        const auto at = b.seek("298");
        // "2985" sorts between "298" and "299", because the blank that pads "298" is lower than
        // '5'. It becomes the next entry after the one b holds, and b must find it without a new
        // seek.
        a.insert("2985", 300);
        QCOMPARE(b.next(*at)->recno, uint32_t(300));
        QVERIFY(a.remove("2985", 300));
        QCOMPARE(b.next(*at)->recno, uint32_t(299));
        // MIDDLE and the keys 2 to 299 make 299 entries; the pair added and removed above leaves
        // no trace.
        QCOMPARE(b.verify(), uint64_t(299));
        QVERIFY(b.remove("MIDDLE", 1));
        QVERIFY(!a.seek("MIDDLE"));
        QCOMPARE(a.verify(), uint64_t(298));

        // An exclusive open is refused while another open exists, and the other way round.
        NtxIndex c;
        // The whole error is kept, not just its generic code, because the system code and the
        // default flag are checked too.
        ERROR refused;
        try {
            c.open(path, false, false);
        } catch (const ERROR &e) {
            refused = e;
        }
        QCOMPARE(refused.GENCODE, uint32_t(EG_OPEN));
        QCOMPARE(refused.OSCODE, uint32_t(OS_SHARING_VIOLATION));
        QVERIFY(refused.CANDEFAULT);
        // The failed open must leave c closed, since the same object is opened again once a and b
        // have let go.
        QVERIFY(!c.isOpen());
        a.close();
        b.close();
        c.open(path, false, false);
        // Even a shared, read-only open is refused while c holds the file exclusively. A refused
        // create reports EG_CREATE instead of EG_OPEN.
        QCOMPARE(errorCodeOf([&] { b.open(path, true, true); }), uint32_t(EG_OPEN));
        QCOMPARE(errorCodeOf([&] { a.create(path, QStringLiteral("NAME"), 8, 0, false, {}, true); }), uint32_t(EG_CREATE));
        QCOMPARE(c.verify(), uint64_t(298)); // the refused create left the file alone
    }

    void rebuildSeenByOtherOpen()
    {
        const QString path = file("rebuild.ntx");
        NtxIndex a;
        a.create(path, QStringLiteral("NAME"), 4, 0, false, {{"OLD", 1}}, true);
        NtxIndex b;
        b.open(path, true, false);
        QVERIFY(b.seek("OLD"));
        // Record 2 is given before record 1, so the rebuild has to sort. b still has the old pages
        // cached and must notice the change on its next seek.
        a.rebuild({{"NEW", 2}, {"NEW", 1}});
        QVERIFY(!b.seek("OLD"));
        QCOMPARE(asPair(b.first()), std::optional<Pair>(Pair("NEW ", 1)));
        QCOMPARE(b.verify(), uint64_t(2));
    }

    void freedPagesAreReused()
    {
        const QString path = file("reuse.ntx");
        NtxIndex ix;
        ix.create(path, QStringLiteral("NAME"), 20, 0, false, {});
        qint64 firstRound = 0;
        for (int round = 0; round < 3; ++round) {
            // The product wraps in 32 bits, which is well defined for unsigned numbers. The
            // removal loop computes the same keys again. Two records may share a key, but their
            // record numbers keep the entries apart.
            for (uint32_t r = 1; r <= 2000; ++r)
                ix.insert(QByteArray::number(r * 2654435761u % 100000), r);
            QCOMPARE(ix.verify(), uint64_t(2000));
            for (uint32_t r = 1; r <= 2000; ++r)
                QVERIFY(ix.remove(QByteArray::number(r * 2654435761u % 100000), r));
            QCOMPARE(ix.verify(), uint64_t(0));
            // Later rounds live on the pages the first one freed.
            if (round == 0)
                firstRound = QFileInfo(path).size();
            // Holds trivially in the first round; in later rounds the file must have neither grown
            // nor shrunk. A new QFileInfo each time avoids a remembered size.
            QCOMPARE(QFileInfo(path).size(), firstRound);
        }
    }

    // Stops each update at every one of its writes in turn, as a crash would, and
    // opens what is on disk: the tree must be valid and hold the entries from
    // before the update or from after it.
    void interruptedUpdatesLeaveOldOrNewTree()
    {
        // A type of its own, so that the stop cannot be taken for an ERROR raised by the index.
        struct Crash
        {
        };
        const QString path = file("crash.ntx");
        Model model;
        std::vector<NtxIndex::Entry> start;
        for (uint32_t r = 1; r <= 40; ++r) {
            const QByteArray k = padded(QByteArray::number(r * 37 % 100), 250);
            start.push_back({k, r});
            model.insert(Pair(k, r));
        }
        NtxIndex ix;
        ix.create(path, QStringLiteral("K"), 250, 0, false, start); // two items a page
        int writeNo = 0;
        int stopAt = -1;
        // Counts only writes to this file and throws when the count reaches stopAt. With stopAt at
        // -1 it never throws. It is installed after create(), so building the index is not
        // counted.
        const ScopedHook crashAt(DbFile::writeHook(), [&](const QString &p, int64_t, int64_t) {
            if (p == path && ++writeNo == stopAt)
                throw Crash{};
        });

        std::mt19937 rng(99);
        int crashes = 0;
        for (int op = 0; op < 120; ++op) {
            // Below 20 entries it always inserts, so a removal always has something to take. Above
            // that, two in three operations insert during the first half and one in three
            // afterwards, so both splits and merges get interrupted.
            const bool doInsert = model.size() < 20 || (op < 60 ? rng() % 3 != 0 : rng() % 3 == 0);
            Pair target;
            if (doInsert) {
                // Records from 100 up, one per operation, differ from the 1 to 40 of the start, so
                // an insert always adds an entry and the trees before and after differ.
                target = Pair(padded(QByteArray::number(rng() % 100), 250), 100 + uint32_t(op));
            } else {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                target = *it;
            }
            Model after = model;
            if (doInsert)
                after.insert(target);
            else
                after.erase(target);
            // The file as it was before the update; each attempt starts again from these bytes.
            const QByteArray before = readAll(path);
            // Each attempt is stopped one write later than the last. If an update makes five
            // writes, attempts one to five are cut off and the sixth goes through and ends the
            // loop.
            for (stopAt = 1;; ++stopAt) {
                writeNo = 0;
                try {
                    if (doInsert)
                        ix.insert(target.first, target.second);
                    else
                        QVERIFY(ix.remove(target.first, target.second));
                    break; // finished before the chosen write
                } catch (const Crash &) {
                    ++crashes;
                }
                // The count has already reached stopAt and only rises until the next attempt
                // resets it, so writes made while closing and opening are not stopped.
                ix.close();
                ix.open(path, false, false);
                QCOMPARE(ix.verify(), uint64_t(forward(ix).size()));
                const std::vector<Pair> seen = forward(ix);
                // Anything between the two states, such as an entry lost or doubled while a page
                // was being split, fails here with the operation and write number.
                QVERIFY2(seen == std::vector<Pair>(model.begin(), model.end()) || seen == std::vector<Pair>(after.begin(), after.end()),
                         qPrintable(QStringLiteral("op %1 stopped at write %2").arg(op).arg(stopAt)));
                ix.close();
                // Restored while the index is closed, so that no open index holds pages from the
                // interrupted attempt. It writes through QFile and does not pass the hook.
                writeAll(path, before);
                ix.open(path, false, false);
            }
            model = after;
        }
        stopAt = -1;
        // Makes sure the hook really interrupted updates; without it the test would pass even if
        // no write were ever stopped.
        QVERIFY(crashes > 300);
        QCOMPARE(forward(ix), std::vector<Pair>(model.begin(), model.end()));
        QCOMPARE(ix.verify(), uint64_t(model.size()));
    }

    void badArguments()
    {
        NtxIndex ix;
        // Key lengths of 0 and 257 are refused as arguments, whereas a missing file is an error of
        // opening. None of the three failures may leave the object open.
        QCOMPARE(errorCodeOf([&] { ix.create(file("bad.ntx"), QStringLiteral("X"), 0, 0, false, {}); }), uint32_t(EG_ARG));
        QCOMPARE(errorCodeOf([&] { ix.create(file("bad.ntx"), QStringLiteral("X"), 257, 0, false, {}); }), uint32_t(EG_ARG));
        QCOMPARE(errorCodeOf([&] { ix.open(file("missing.ntx"), true, false); }), uint32_t(EG_OPEN));
        QVERIFY(!ix.isOpen());
    }

    void damagedFiles_data()
    {
        // The number selects the case in damagedFiles(), so a new row needs a case with the same
        // number.
        QTest::addColumn<int>("damage");
        QTest::newRow("truncated inside the header") << 0;
        QTest::newRow("truncated before the root") << 1;
        QTest::newRow("root offset out of range") << 2;
        QTest::newRow("root offset not page aligned") << 3;
        QTest::newRow("item count too large") << 4;
        QTest::newRow("child pointer to its own page") << 5;
        QTest::newRow("cycle back to the root") << 6;
        QTest::newRow("item offset past the page") << 7;
        QTest::newRow("item offset inside the offset table") << 8;
        QTest::newRow("wrong signature") << 9;
        QTest::newRow("item size does not match key") << 10;
        QTest::newRow("entries out of order") << 11;
        QTest::newRow("free list outside the file") << 12;
        QTest::newRow("leaf and branch items mixed") << 13;
    }
    void damagedFiles()
    {
        QFETCH(int, damage);
        const QString path = file("damaged.ntx");
        {
            std::vector<NtxIndex::Entry> entries;
            for (uint32_t r = 1; r <= 600; ++r)
                entries.push_back({QByteArray::number(100000 + r), r});
            NtxIndex ix;
            ix.create(path, QStringLiteral("CODE"), 10, 0, false, entries);
        }
        QByteArray raw = readAll(path);
        const uint32_t root = le32(raw, 4);
        // Bytes at the start of a page taken by the item count and the offset table, which has one
        // slot more than the most items: with 90 items it is 2 + 2 * 91 = 184. Items cannot begin
        // below this.
        const int base = 2 + 2 * (le16(raw, 18) + 1);
        // A page begins with its item count, then a 2-byte offset for each slot, counted from the
        // start of the page. For slot 3 of a page at 1024 the offset is read at 1032.
        const auto itemAt = [&](uint32_t page, int slot) { return int(page) + le16(raw, int(page) + 2 + 2 * slot); };
        // An item's first four bytes are the offset of its child page, zero in a leaf.
        const uint32_t child = le32(raw, itemAt(root, 0));
        QVERIFY(child != 0); // the fixture has two levels
        switch (damage) {
        case 0: raw.truncate(100); break;
        case 1: raw.truncate(int(root)); break;
        // A multiple of 1024, so the offset is aligned and only its range is wrong.
        case 2: put32(raw, 4, 0x7FFFFC00); break;
        case 3: put32(raw, 4, root + 100); break;
        case 4: put16(raw, int(root), 0xFFFF); break;
        case 5: put32(raw, itemAt(root, 1), root); break;
        case 6:
            // Runs to the count inclusive, since a page has one child pointer more than it has
            // keys. With every slot changed the page is a consistent branch, and the cycle is the
            // damage left to find.
            for (int slot = 0; slot <= le16(raw, int(child)); ++slot)
                put32(raw, itemAt(child, slot), root);
            break;
        // An item starting at 1020 would run over the end of its 1024-byte page.
        case 7: put16(raw, int(child) + 2, 1020); break;
        // The second slot now points into the last two words of the offset table, four bytes below
        // where items may start.
        case 8: put16(raw, int(child) + 2 + 2, uint16_t(base - 4)); break;
        case 9: put16(raw, 0, 0x1234); break;
        case 10: put16(raw, 12, 30); break;
        // The key starts 8 bytes into the item, so its first digit changes: 100004 would become
        // 900004 and sort after its right-hand neighbours.
        case 11: raw[itemAt(child, 3) + 8] = '9'; break;
        // One page beyond the end, and still page aligned like the file size itself.
        case 12: put32(raw, 8, uint32_t(raw.size()) + 1024); break;
        // One item of a leaf gets a child while its neighbours have none.
        case 13: put32(raw, itemAt(child, 2), root); break;
        }
        writeAll(path, raw);

        NtxIndex ix;
        ERROR err;
        bool raised = false;
        try {
            // Some damage may be noticed on opening and some only by verify(); the test accepts
            // either, as long as an ERROR comes.
            ix.open(path, false, false);
            ix.verify();
        } catch (const ERROR &e) {
            err = e;
            raised = true;
        }
        QVERIFY(raised);
        QCOMPARE(err.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(err.FILENAME, path);
        QVERIFY(!err.DESCRIPTION.isEmpty());

        // Whatever still opens must fail cleanly or answer, never crash or hang.
        if (!ix.isOpen())
            return;
        // Each call may succeed or raise an ERROR; anything else thrown would fail the test. The
        // changes run on the damaged tree too, and the walks come after them.
        auto tryAll = [&] {
            errorCodeOf([&] { ix.first(); });
            errorCodeOf([&] { ix.last(); });
            errorCodeOf([&] { ix.seek("100300"); });
            errorCodeOf([&] { ix.insert("100300", 9999); });
            errorCodeOf([&] { ix.remove("100300", 300); });
            errorCodeOf([&] { ix.remove("100001", 1); });
            int steps = 0;
            errorCodeOf([&] {
                for (auto e = ix.first(); e && steps < 5000; e = ix.next(*e))
                    ++steps;
            });
            // The file was built with 600 entries, so reaching 5000 steps means the walk is going
            // round in circles. The same limit holds for the way back.
            QVERIFY(steps < 5000);
            steps = 0;
            errorCodeOf([&] {
                for (auto e = ix.last(); e && steps < 5000; e = ix.prev(*e))
                    ++steps;
            });
            QVERIFY(steps < 5000);
        };
        tryAll();
    }
};

QTEST_GUILESS_MAIN(TestNtxIndex)
#include "test_ntxindex.moc"
