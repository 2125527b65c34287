// Writes into table, memo and index files that were damaged, cut, removed or replaced
// while they were open: refused before anything is written, every file left as it was,
// and no record ever reading another record's memo text.
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/db/NtxIndex.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "support_disk.h"
#include "support_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <optional>
#include <unistd.h>

using namespace platform;
using namespace platform::db;

namespace {

const std::vector<FieldDef> kFields = {
    {QStringLiteral("NAME"), 'C', 20, 0, 0},
    {QStringLiteral("NOTES"), 'M', 10, 0, 0},
};

QString nameOf(int i) { return QStringLiteral("name%1").arg(i, 2, 10, QLatin1Char('0')); }

// Two blocks and more each, so that a memo file cut at half ends inside live memos.
QString memoOf(const QString &name) { return QStringLiteral("memo of %1 ").arg(name) + QString(600, QLatin1Char('x')); }

template <class F>
ERROR errorOf(F f)
{
    try {
        f();
    } catch (const ERROR &e) {
        return e;
    }
    return ERROR();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void cutTo(const QString &path, qint64 size) { QVERIFY(QFile::resize(path, size)); }

// A table, its memo file and an index on NAME, in a folder of their own.
struct Files
{
    QString dbf, dbt, ntx;
    std::map<QString, QByteArray> snapshot() const { return {{dbf, bytesOf(dbf)}, {dbt, bytesOf(dbt)}, {ntx, bytesOf(ntx)}}; }
};

// reversed: the same records, the last first (as a table before a pack or a reload
// numbered them).
Files makeFiles(const QString &dir, int records = 4, bool reversed = false)
{
    Files f{dir + QStringLiteral("/t.dbf"), dir + QStringLiteral("/t.dbt"), dir + QStringLiteral("/t.ntx")};
    DbfTable::create(f.dbf, kFields);
    WorkArea a;
    a.open(f.dbf, false, false);
    a.createIndex(f.ntx, QStringLiteral("NAME"), false);
    for (int n = 1; n <= records; ++n) {
        const int i = reversed ? records + 1 - n : n;
        a.append();
        a.fieldPut(u"NAME", nameOf(i));
        a.fieldPut(u"NOTES", memoOf(nameOf(i)));
    }
    a.commit();
    return f;
}

QString nameAt(WorkArea &a) { return a.fieldGet(u"NAME").toText().trimmed(); }

// Walks the index over the table: the names of the records in NAME order (the deleted
// ones so marked), and a note when the index does not verify with one entry a record.
QStringList namesInOrder(const Files &f)
{
    WorkArea a;
    a.open(f.dbf, true, true);
    a.setIndex(f.ntx);
    QStringList names;
    for (a.goTop(); !a.eof(); a.skip(1))
        names << nameAt(a) + (a.deleted() ? QStringLiteral(" (deleted)") : QString());
    a.close();
    NtxIndex index;
    index.open(f.ntx, true, true);
    if (index.verify() != uint64_t(names.size()))
        names << QStringLiteral("(index holds another number of entries)");
    return names;
}

// Every record reads with its own memo (or a part of it, where the memo file was cut
// inside it), or is refused as damaged: never with another record's text.
void checkNoRecordReadsAnothersMemo(const QString &dbf)
{
    DbfTable t;
    const ERROR opened = errorOf([&] { t.open(dbf, {true, true}); });
    if (opened.GENCODE) {
        QVERIFY2(opened.GENCODE == EG_CORRUPTION, opened.what());
        return;
    }
    QByteArray rec;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        QString name, notes;
        const ERROR e = errorOf([&] {
            t.readRecord(r, rec);
            name = t.getField(rec, 0).toText().trimmed();
            notes = t.getField(rec, 1).toText();
        });
        if (e.GENCODE) {
            QVERIFY2(e.GENCODE == EG_CORRUPTION, e.what());
            continue;
        }
        if (notes.isEmpty())
            continue;
        QVERIFY2(memoOf(name).startsWith(notes), qPrintable(QStringLiteral("record %1 (%2) reads: %3").arg(r).arg(name, notes.left(40))));
    }
}

} // namespace

class TestDbfWrites : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    int serial_ = 0;

    QString newFolder()
    {
        const QString dir = tmp_.filePath(QString::number(++serial_));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    // New memo text goes to the memo header's next free block: blocks a killed writer
    // left past it are taken again, and the file's own length plays no part.
    void memoTextGoesToNextFreeBlock()
    {
        const Files f = makeFiles(newFolder());
        const QByteArray before = bytesOf(f.dbt);
        const uint32_t nextFree = uint32_t(uint8_t(before[0])) | uint32_t(uint8_t(before[1])) << 8;
        QCOMPARE(before.size(), qsizetype(nextFree) * 512);
        {
            QFile dbt(f.dbt);
            QVERIFY(dbt.open(QIODevice::Append));
            dbt.write(QByteArray(1024, 'L')); // left behind, unreferenced
        }
        DbfTable t;
        t.open(f.dbf, {true, false});
        QByteArray rec;
        t.readRecord(2, rec);
        t.putField(rec, 1, QStringLiteral("written again"));
        QCOMPARE(t.rawField(rec, 1).trimmed().toUInt(), nextFree);
        t.writeRecord(2, rec);
        t.close();
        const QByteArray after = bytesOf(f.dbt);
        QCOMPARE(uint8_t(after[0]), uint8_t(nextFree + 1));
        QCOMPARE(after.left(int(nextFree) * 512).mid(4), before.left(int(nextFree) * 512).mid(4));
        t.open(f.dbf, {true, true});
        for (uint32_t r = 1; r <= 4; ++r) {
            t.readRecord(r, rec);
            QCOMPARE(t.getField(rec, 1).toText(), r == 2 ? QStringLiteral("written again") : memoOf(nameOf(int(r))));
        }
    }

    void cutMemoRefusesWrites_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("toHalf");
        for (const char *op : {"memo put", "save", "record with memo", "bulk append", "work area append"}) {
            QTest::addRow("%s, memo cut to 20 bytes", op) << QString::fromLatin1(op) << false;
            QTest::addRow("%s, memo cut to half", op) << QString::fromLatin1(op) << true;
        }
    }
    // A memo file cut while its table is open is shorter than its header's next free
    // block says: writing new text past its new end would put it into blocks that other
    // records still point to. Every write is refused, naming the memo file, and no file
    // changes; the other records read as before or are refused as damaged.
    void cutMemoRefusesWrites()
    {
        QFETCH(QString, op);
        QFETCH(bool, toHalf);
        const Files f = makeFiles(newFolder());
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        DbfTable &t = a.table();
        cutTo(f.dbt, toHalf ? bytesOf(f.dbt).size() / 2 : 20);
        const auto before = f.snapshot();
        const ERROR e = errorOf([&] {
            if (op == QLatin1String("memo put")) {
                QByteArray rec = t.blankRecord();
                t.putField(rec, 1, QStringLiteral("In Loving Memory"));
            } else if (op == QLatin1String("save")) {
                a.goTo(3);
                QVERIFY(a.rLock());
                a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
                a.commit();
            } else if (op == QLatin1String("record with memo")) {
                QByteArray rec = t.blankRecord();
                std::vector<DbfTable::MemoText> memo{{1, "In Loving Memory"}};
                t.writeRecord(1, rec, memo);
            } else if (op == QLatin1String("work area append")) {
                // The new record goes in with its text, at its first write.
                a.append();
                a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
                a.commit();
            } else {
                DbfTable::BulkAppend bulk(t);
                QByteArray rec = t.blankRecord();
                bulk.putField(rec, 1, QStringLiteral("In Loving Memory"));
                bulk.add(rec);
                bulk.flush();
            }
        });
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbt"));
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("shorter than its header")), qPrintable(e.DESCRIPTION));
        a.revert();
        a.close();
        QVERIFY(f.snapshot() == before);
        checkNoRecordReadsAnothersMemo(f.dbf);
    }

    void cutTableRefusesWrites_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("toHalf");
        for (const char *op : {"append", "write", "save", "bulk append", "commit"}) {
            QTest::addRow("%s, table cut to 20 bytes", op) << QString::fromLatin1(op) << false;
            QTest::addRow("%s, table cut to half", op) << QString::fromLatin1(op) << true;
        }
    }
    // A table cut while it is open holds fewer records than its header counts: a record
    // written past its new end would leave a file no open reads. Refused, naming the
    // table, with every file as it was.
    void cutTableRefusesWrites()
    {
        QFETCH(QString, op);
        QFETCH(bool, toHalf);
        const Files f = makeFiles(newFolder());
        WorkArea a;
        a.open(f.dbf, true, false);
        DbfTable &t = a.table();
        a.goTo(2);
        QVERIFY(a.rLock());
        a.fieldPut(u"NAME", QStringLiteral("changed"));
        const int headerLen = t.headerLength();
        cutTo(f.dbf, toHalf ? headerLen + 2 * t.recordLength() - 5 : 20);
        const auto before = f.snapshot();
        const ERROR e = errorOf([&] {
            QByteArray rec = t.blankRecord();
            if (op == QLatin1String("append")) {
                t.appendRecord(rec);
            } else if (op == QLatin1String("write")) {
                t.writeRecord(1, rec);
            } else if (op == QLatin1String("save")) {
                a.commit();
            } else if (op == QLatin1String("bulk append")) {
                DbfTable::BulkAppend bulk(t);
                bulk.putField(rec, 1, QStringLiteral("In Loving Memory"));
                bulk.add(rec);
                bulk.flush();
            } else {
                t.commit();
            }
        });
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbf"));
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("short")), qPrintable(e.DESCRIPTION));
        a.revert();
        a.close();
        QVERIFY(f.snapshot() == before);
    }

    void goneFileRefusesWrites_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("append");
        for (const char *file : {"t.dbf", "t.dbt", "t.ntx"}) {
            for (const char *how : {"removed", "replaced", "linked"}) {
                QTest::addRow("%s %s, save", file, how) << QString::fromLatin1(file) << QString::fromLatin1(how) << false;
                QTest::addRow("%s %s, append", file, how) << QString::fromLatin1(file) << QString::fromLatin1(how) << true;
            }
        }
    }
    // A file removed from the folder, or another put in its place (a copy, or a link),
    // while the table is open is no longer the table's: a write into it would be lost,
    // or land in a file that is not under the name. Refused, naming the file and
    // saying it was removed or replaced; the open file, what stands under its name now
    // and the other files are all as they were.
    void goneFileRefusesWrites()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, append);
        const QString dir = newFolder();
        const Files f = makeFiles(dir);
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        const QString path = dir + QLatin1Char('/') + file;
        const QString kept = dir + QStringLiteral("/kept");
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0);
        QVERIFY(QFile::remove(path));
        if (how == QLatin1String("replaced"))
            QVERIFY(QFile::copy(kept, path));
        else if (how == QLatin1String("linked"))
            QVERIFY(QFile::link(kept, path));
        const auto before = f.snapshot();
        const QByteArray keptBefore = bytesOf(kept);
        const ERROR e = errorOf([&] {
            if (append) {
                a.append();
            } else {
                a.goTo(2);
                QVERIFY(a.rLock());
            }
            a.fieldPut(u"NAME", QStringLiteral("zz last"));
            a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
            a.commit();
        });
        QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), file);
        QVERIFY2(e.DESCRIPTION.contains(how == QLatin1String("removed") ? QLatin1String("removed") : QLatin1String("replaced")),
                 qPrintable(e.DESCRIPTION));
        a.revert();
        a.close();
        QVERIFY(f.snapshot() == before);
        QCOMPARE(bytesOf(kept), keptBefore);
    }

    void renamedFolderTakesWrites_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("removed");
        for (const bool shared : {true, false}) {
            const char *mode = shared ? "shared" : "exclusive";
            QTest::addRow("%s", mode) << shared << QString();
            for (const char *file : {"t.dbt", "t.dbf", "t.ntx"})
                QTest::addRow("%s, then %s removed", mode, file) << shared << QString::fromLatin1(file);
        }
    }
    // A data folder renamed or moved while its tables are open still holds their files,
    // each under its own name: a save and an append go into them as before, and read
    // back from the folder's new name. A file then removed from the folder under its new
    // name is refused as removed, with the files as they were.
    void renamedFolderTakesWrites()
    {
        QFETCH(bool, shared);
        QFETCH(QString, removed);
        const QString dir = newFolder();
        const Files f = makeFiles(dir);
        WorkArea a;
        a.open(f.dbf, shared, false);
        a.setIndex(f.ntx);
        const QString moved = dir + QStringLiteral("-moved");
        QVERIFY(QDir().rename(dir, moved));
        const Files m{moved + QStringLiteral("/t.dbf"), moved + QStringLiteral("/t.dbt"), moved + QStringLiteral("/t.ntx")};
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(moved + QLatin1Char('/') + removed));
        const auto before = m.snapshot();
        const ERROR e = errorOf([&] {
            a.goTo(2);
            QVERIFY(a.rLock());
            a.fieldPut(u"NAME", QStringLiteral("aa first"));
            a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
            a.commit();
            a.append();
            a.fieldPut(u"NAME", QStringLiteral("zz last"));
            a.fieldPut(u"NOTES", QStringLiteral("appended"));
            a.commit();
        });
        if (!removed.isEmpty()) {
            QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
            QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
            QCOMPARE(QFileInfo(e.FILENAME).fileName(), removed);
            QVERIFY2(e.DESCRIPTION.contains(QLatin1String("removed from its folder while")), qPrintable(e.DESCRIPTION));
            a.revert();
            a.close();
            QVERIFY(m.snapshot() == before);
            return;
        }
        QVERIFY2(!e.GENCODE, e.what());
        a.close();
        WorkArea b;
        b.open(m.dbf, true, true);
        b.setIndex(m.ntx);
        QCOMPARE(b.table().recordCount(), 5u);
        b.goTop();
        QCOMPARE(b.fieldGet(u"NAME").toText().trimmed(), QStringLiteral("aa first"));
        QCOMPARE(b.fieldGet(u"NOTES").toText(), QStringLiteral("In Loving Memory"));
        b.goBottom();
        QCOMPARE(b.recNo(), 5u);
        QCOMPARE(b.fieldGet(u"NOTES").toText(), QStringLiteral("appended"));
        b.close();
        NtxIndex index;
        index.open(m.ntx, true, true);
        index.verify();
    }

    // An open that holds no descriptor of its folder (one only for reading, as of a
    // read-only folder) looks its file up by the whole name, which cannot tell a file
    // moved out of its folder from a folder renamed: it says both, and only "removed"
    // where the file has no name left.
    void wholeNameLookSaysWhatItCannotTell()
    {
        const QString dir = newFolder();
        const Files f = makeFiles(dir);
        DbFile file;
        file.open(f.dbt, DbFile::Access::ReadOnly);
        const QString moved = dir + QStringLiteral("-moved");
        QVERIFY(QDir().rename(dir, moved));
        ERROR e = errorOf([&] { file.sizeInPlace(QStringLiteral("CHECK")); });
        QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("removed from its folder, or its folder was renamed or moved")),
                 qPrintable(e.DESCRIPTION));
        QVERIFY(QFile::remove(moved + QStringLiteral("/t.dbt")));
        e = errorOf([&] { file.sizeInPlace(QStringLiteral("CHECK")); });
        QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("removed from its folder while")), qPrintable(e.DESCRIPTION));
    }

    void damagedIndexRefusesBeforeWriting_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("save") << false;
        QTest::newRow("append") << true;
    }
    // An index cut while the table is open still answers from the pages it holds in
    // memory; an update would write past the file's end. Refused before the memo text
    // or the record is written, naming the index.
    void damagedIndexRefusesBeforeWriting()
    {
        QFETCH(bool, append);
        const Files f = makeFiles(newFolder());
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        a.goTop();
        cutTo(f.ntx, 1024);
        const auto before = f.snapshot();
        const ERROR e = errorOf([&] {
            if (append) {
                a.append();
            } else {
                a.goTo(2);
                QVERIFY(a.rLock());
            }
            a.fieldPut(u"NAME", QStringLiteral("zz last"));
            a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
            a.commit();
        });
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.ntx"));
        a.revert();
        a.close();
        QVERIFY(f.snapshot() == before);
    }

    // The everyday path beside the refusals: saves and appends through a work area
    // write the memo text with the record, and read back as written.
    void savesAndAppendsOnWholeFiles()
    {
        const Files f = makeFiles(newFolder());
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        a.goTo(2);
        QVERIFY(a.rLock());
        a.fieldPut(u"NOTES", QStringLiteral("new text"));
        QCOMPARE(a.fieldGet(u"NOTES").toText(), QStringLiteral("new text"));
        a.fieldPut(u"NAME", QStringLiteral("aa first"));
        a.commit();
        a.append();
        a.fieldPut(u"NAME", QStringLiteral("zz last"));
        a.fieldPut(u"NOTES", QStringLiteral("appended"));
        a.fieldPut(u"NOTES", QString()); // taken back before the write
        a.fieldPut(u"NOTES", QStringLiteral("appended again"));
        a.commit();
        a.goTop();
        QCOMPARE(a.fieldGet(u"NAME").toText().trimmed(), QStringLiteral("aa first"));
        QCOMPARE(a.fieldGet(u"NOTES").toText(), QStringLiteral("new text"));
        a.goBottom();
        QCOMPARE(a.fieldGet(u"NOTES").toText(), QStringLiteral("appended again"));
        a.close();
        // One text for the save and one for the append: nothing else reached the file.
        QCOMPARE(bytesOf(f.dbt).size(), qsizetype((1 + 4 * 2 + 2) * 512));
        DbfTable t;
        t.open(f.dbf, {true, true});
        QByteArray rec;
        for (uint32_t r : {1u, 3u, 4u}) {
            t.readRecord(r, rec);
            QCOMPARE(t.getField(rec, 1).toText(), memoOf(nameOf(int(r))));
        }
    }

    void exclusiveReadsNoticeACut_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("pack") << "pack";
        QTest::newRow("pack into") << "pack into";
        QTest::newRow("reindex") << "reindex";
        QTest::newRow("copy") << "copy";
    }
    // An exclusive open reads records through a memory map made at its open; bytes cut
    // off the file later read there as zeros. A pack, a reindex or a copy of a table cut
    // meanwhile fails with words, and leaves the files as they are.
    void exclusiveReadsNoticeACut()
    {
        QFETCH(QString, op);
        const QString dir = newFolder();
        const Files f = makeFiles(dir, 6);
        WorkArea a;
        a.open(f.dbf, false, false);
        a.setIndex(f.ntx);
        a.goBottom(); // every record read through the map
        cutTo(f.dbf, a.table().headerLength() + 3 * a.table().recordLength());
        const auto before = f.snapshot();
        const QString target = dir + QStringLiteral("/out.dbf");
        const ERROR e = errorOf([&] {
            if (op == QLatin1String("pack"))
                a.pack();
            else if (op == QLatin1String("pack into"))
                a.packInto(target);
            else if (op == QLatin1String("reindex"))
                a.reindex();
            else
                a.copyTo(target);
        });
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbf"));
        a.close();
        QVERIFY(f.snapshot() == before);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.$*"), QStringLiteral("out.*")}), QStringList());
    }

    void cutAtARecordBoundaryIsNoticed_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("during");
        for (const char *op : {"pack", "pack into", "reindex", "copy"})
            QTest::addRow("%s, cut before it at a page's start", op) << QString::fromLatin1(op) << false;
        for (const char *op : {"pack", "pack into", "copy"})
            QTest::addRow("%s, cut once it read every record", op) << QString::fromLatin1(op) << true;
    }
    // A table cut at a record boundary while an exclusive open reads it through its
    // memory map: every record left in the file is whole and starts with its deletion
    // flag, so that check cannot tell. Cut before the operation at the start of a page,
    // the records past the cut lie in pages wholly past the file's end, where the map
    // reads nothing (the program would end); cut once every record was read, the result
    // would hold records the table no longer has. The operation's own look at the
    // table's size refuses both, with words, and the files stay as they are.
    void cutAtARecordBoundaryIsNoticed()
    {
        QFETCH(QString, op);
        QFETCH(bool, during);
        const QString dir = newFolder();
        const int records = 200;
        const Files f = makeFiles(dir, records);
        WorkArea a;
        a.open(f.dbf, false, false);
        a.setIndex(f.ntx);
        a.goBottom(); // the map covers every record
        // 97 bytes of header and 31 a record: record 130 starts the file's second page.
        const qint64 boundary = a.table().headerLength() + 129 * qint64(a.table().recordLength());
        QCOMPARE(boundary % 4096, 0);
        std::optional<platform::ScopedHook<DbFile::FaultHook>> cutWhenRead;
        int memoReads = 0;
        if (during) {
            // Each record's memo text is read once, after the record: the last read of
            // the memo file comes once every record was read.
            cutWhenRead.emplace(DbFile::faultHook(), [&](DbFile::Step step, const QString &path) {
                if (step == DbFile::Step::Read && path.endsWith(QLatin1String("/t.dbt")) && ++memoReads == records)
                    QFile::resize(f.dbf, boundary);
                return DbFile::Fault::None;
            });
        } else {
            cutTo(f.dbf, boundary);
        }
        const auto before = f.snapshot();
        const QString target = dir + QStringLiteral("/out.dbf");
        const ERROR e = errorOf([&] {
            if (op == QLatin1String("pack"))
                a.pack();
            else if (op == QLatin1String("pack into"))
                a.packInto(target);
            else if (op == QLatin1String("reindex"))
                a.reindex();
            else
                a.copyTo(target);
        });
        cutWhenRead.reset();
        if (during) {
            QVERIFY(memoReads >= records);
            QCOMPARE(bytesOf(f.dbf).size(), boundary);
        }
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbf"));
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("shorter than its header")), qPrintable(e.DESCRIPTION));
        a.close();
        if (!during)
            QVERIFY(f.snapshot() == before);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.$*"), QStringLiteral("out.*")}), QStringList());
    }

    void exclusiveAppendMeetsAFault_data()
    {
        // fault: the seam's, just before the append's first step; none: the file is moved
        // to another folder before the append, which keeps its name there, so that only a
        // look at its name in its own folder finds it gone.
        QTest::addColumn<std::optional<testsupport::StepFault>>("fault");
        QTest::addColumn<uint32_t>("gencode");
        QTest::addColumn<QString>("words");
        using testsupport::StepFault;
        QTest::newRow("cut") << std::optional(StepFault::Cut) << uint32_t(EG_CORRUPTION) << QStringLiteral("cut short");
        QTest::newRow("removed") << std::optional(StepFault::Removed) << uint32_t(EG_WRITE) << QStringLiteral("removed");
        QTest::newRow("older copy put back") << std::optional(StepFault::OlderCopy) << uint32_t(EG_CORRUPTION)
                                             << QStringLiteral("cut short");
        QTest::newRow("I/O error") << std::optional(StepFault::IoError) << uint32_t(EG_WRITE) << QString();
        QTest::newRow("disk full") << std::optional(StepFault::DiskFull) << uint32_t(EG_WRITE) << QString();
        QTest::newRow("moved to another folder") << std::optional<StepFault>() << uint32_t(EG_WRITE)
                                                 << QStringLiteral("removed");
    }
    // An import's appends into a table open exclusively read nothing before they write:
    // the write of the records looks at the table under its name itself, so one cut,
    // removed, moved or put back shorter just before is refused with nothing written,
    // and a write that fails leaves the table as it was.
    void exclusiveAppendMeetsAFault()
    {
        QFETCH(std::optional<testsupport::StepFault>, fault);
        QFETCH(uint32_t, gencode);
        QFETCH(QString, words);
        const QString path = newFolder() + QStringLiteral("/t.dbf");
        DbfTable::create(path, {kFields[0]});
        DbfTable t;
        t.open(path, {false, false});
        QByteArray rec = t.blankRecord();
        std::vector<std::pair<QString, QByteArray>> olderCopy;
        for (int i = 1; i <= 3; ++i) {
            if (i == 3)
                olderCopy = {{path, bytesOf(path)}};
            t.putField(rec, 0, nameOf(i));
            t.appendRecord(rec);
        }
        const QByteArray before = bytesOf(path);
        const QString elsewhere = QFileInfo(path).path() + QStringLiteral("/elsewhere");
        if (!fault) {
            QVERIFY(QDir().mkpath(elsewhere));
            QVERIFY(QFile::rename(path, elsewhere + QStringLiteral("/t.dbf")));
        }
        testsupport::FaultSweep sweep({QStringLiteral("t.dbf")});
        sweep.setOlderCopy(olderCopy);
        if (fault)
            sweep.failAt(1, *fault);
        t.putField(rec, 0, nameOf(4));
        const ERROR e = errorOf([&] { t.appendRecord(rec); });
        sweep.disarm();
        QCOMPARE(sweep.firedAt(), fault ? QStringLiteral("WRITE of t.dbf") : QString());
        QCOMPARE(e.GENCODE, gencode);
        QVERIFY2(e.DESCRIPTION.contains(words), qPrintable(e.DESCRIPTION));
        if (!fault) {
            QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
            QCOMPARE(bytesOf(elsewhere + QStringLiteral("/t.dbf")), before);
            return;
        }
        switch (*fault) {
        case testsupport::StepFault::Cut:
            QCOMPARE(bytesOf(path), before.left(before.size() / 2));
            break;
        case testsupport::StepFault::Removed:
            QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
            QVERIFY(!QFileInfo::exists(path));
            break;
        case testsupport::StepFault::OlderCopy:
            QCOMPARE(bytesOf(path), olderCopy.at(0).second);
            break;
        default:
            QCOMPARE(bytesOf(path), before);
            QCOMPARE(t.recordCount(), 3u);
        }
    }

    // The disk fills as the records go in, part of them written: that part is taken
    // back, to the table as the write's look found it.
    void exclusiveAppendOnAFullDisk()
    {
        testsupport::SmallDisk disk(1024);
        REQUIRE_SMALL_DISK(disk);
        const QString path = disk.folder() + QStringLiteral("t.dbf");
        DbfTable::create(path, {kFields[0]});
        DbfTable t;
        t.open(path, {false, false});
        QByteArray rec = t.blankRecord();
        // Records up to just short of a page's end, so that the next one runs into a page
        // the full disk has no room for.
        const int header = 32 + 32 + 1;
        const int records = (4096 - header - 1) / rec.size();
        for (int i = 1; i <= records; ++i) {
            t.putField(rec, 0, nameOf(i));
            t.appendRecord(rec);
        }
        QCOMPARE(QFileInfo(path).size(), qint64(header + records * rec.size() + 1));
        const QByteArray before = bytesOf(path);
        QVERIFY(disk.fill());
        t.putField(rec, 0, nameOf(records + 1));
        const ERROR e = errorOf([&] { t.appendRecord(rec); });
        QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
        QCOMPARE(e.OSCODE, kOsDiskFull);
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(t.recordCount(), uint32_t(records));
        disk.unfill();
        t.appendRecord(rec);
        t.close();
        DbfTable again;
        again.open(path, {false, true});
        QCOMPARE(again.recordCount(), uint32_t(records + 1));
    }

    void cutOrRemovedAtTheWriteIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("second"); // the file's second write in the change, not its first
        for (const char *file : {"t.dbt", "t.dbf", "t.ntx"}) {
            for (const bool cut : {true, false}) {
                for (const bool append : {false, true})
                    QTest::addRow("%s %s at its first write, %s", file, cut ? "cut" : "removed", append ? "append" : "save")
                        << QString::fromLatin1(file) << QStringLiteral("WRITE") << cut << append << false;
            }
        }
        // The last write of a file that another file's writes follow: the memo file's
        // pointer past the new text (the record follows), the table's count of a new
        // record (its index keys follow); each the file's second write of the change.
        for (const bool cut : {true, false}) {
            for (const bool append : {false, true})
                QTest::addRow("t.dbt %s at its pointer write, %s", cut ? "cut" : "removed", append ? "append" : "save")
                    << QStringLiteral("t.dbt") << QStringLiteral("WRITE") << cut << append << true;
            QTest::addRow("t.dbf %s at its count write, append", cut ? "cut" : "removed")
                << QStringLiteral("t.dbf") << QStringLiteral("WRITE") << cut << true << true;
        }
        for (const char *file : {"t.dbt", "t.dbf"}) {
            QTest::addRow("%s cut at its sync", file) << QString::fromLatin1(file) << QStringLiteral("SYNC") << true << false << false;
            QTest::addRow("%s removed at its sync", file) << QString::fromLatin1(file) << QStringLiteral("SYNC") << false << false << false;
        }
    }
    // A file cut or removed after the change's checks, just as a write or the flush of it
    // comes: the step itself refuses, writing nothing into the file, and the change
    // stops there. The files a change writes after it (memo, then table, then index)
    // are untouched, so an index never counts a record the table did not take.
    void cutOrRemovedAtTheWriteIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, step);
        QFETCH(bool, cut);
        QFETCH(bool, append);
        QFETCH(bool, second);
        const QString dir = newFolder();
        const QString source = dir + QStringLiteral("/source");
        QDir().mkpath(source);
        makeFiles(source);
        const Files f{dir + QStringLiteral("/t.dbf"), dir + QStringLiteral("/t.dbt"), dir + QStringLiteral("/t.ntx")};
        QStringList stepsTaken; // up to the change's end, before any tidying up
        const auto change = [&](testsupport::FaultSweep &sweep, int n) {
            for (const QString &name : {QStringLiteral("t.dbf"), QStringLiteral("t.dbt"), QStringLiteral("t.ntx")}) {
                QFile::remove(dir + QLatin1Char('/') + name);
                QFile::copy(source + QLatin1Char('/') + name, dir + QLatin1Char('/') + name);
            }
            WorkArea a;
            a.open(f.dbf, true, false);
            a.setIndex(f.ntx);
            if (n)
                sweep.failAt(n, cut ? testsupport::StepFault::Cut : testsupport::StepFault::Removed);
            else
                sweep.reset();
            const ERROR e = errorOf([&] {
                if (append) {
                    a.append();
                } else {
                    a.goTo(2);
                    QVERIFY(a.rLock());
                }
                a.fieldPut(u"NAME", QStringLiteral("aa first"));
                a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
                a.commit();
            });
            sweep.disarm();
            stepsTaken = sweep.log();
            errorOf([&] {
                a.revert();
                a.close();
            });
            return e;
        };
        testsupport::FaultSweep sweep;
        QCOMPARE(change(sweep, 0).GENCODE, 0u);
        const QRegularExpression stepOfFile(QStringLiteral(".*\\. %1 of %2").arg(step, QRegularExpression::escape(file)));
        const qsizetype first = stepsTaken.indexOf(stepOfFile);
        const int at = int(second ? stepsTaken.indexOf(stepOfFile, first + 1) : first) + 1;
        QVERIFY2(at > 0 && (!second || first >= 0), qPrintable(stepsTaken.join(u'\n')));
        const ERROR e = change(sweep, at);
        QVERIFY2(sweep.fired(), qPrintable(stepsTaken.join(u'\n')));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), file);
        if (cut) {
            // Refused before writing, the file is damaged; cut once written, the write failed.
            QCOMPARE(e.GENCODE, uint32_t(step == QLatin1String("SYNC") ? EG_WRITE : EG_CORRUPTION));
            QVERIFY2(e.DESCRIPTION.contains(QLatin1String("cut short")), qPrintable(e.DESCRIPTION));
        } else {
            QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
            QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
            QVERIFY2(e.DESCRIPTION.contains(QLatin1String("removed")), qPrintable(e.DESCRIPTION));
        }
        // The change stopped at the refused step: no file it writes after that one (memo,
        // then table, then index) was written, and what it wrote before it took back.
        const QStringList order = {QStringLiteral("t.dbt"), QStringLiteral("t.dbf"), QStringLiteral("t.ntx")};
        for (const QString &later : stepsTaken.mid(at)) {
            if (order.indexOf(later.section(QStringLiteral(" of "), 1)) > order.indexOf(file))
                QVERIFY2(!later.contains(QLatin1String(" WRITE ")) && !later.contains(QLatin1String(" SYNC ")),
                         qPrintable(stepsTaken.join(u'\n')));
        }
        if (file == QLatin1String("t.dbf") && step == QLatin1String("WRITE"))
            QCOMPARE(bytesOf(f.dbt), bytesOf(source + QStringLiteral("/t.dbt")));
        const QString path = dir + QLatin1Char('/') + file;
        // Its first write: nothing had gone into the file before, and nothing went in.
        if (cut && step == QLatin1String("WRITE") && !second) {
            const QByteArray whole = bytesOf(source + QLatin1Char('/') + file);
            QCOMPARE(bytesOf(path), whole.left(whole.size() / 2));
        }
        if (!cut)
            QVERIFY(!QFileInfo::exists(path));
    }

    // An index update that adds pages at the file's end after its first write (a page
    // split): the file cut between two of its writes. A write that reaches the end the
    // open knows looks first, and refuses the cut file: written past the cut, it would
    // fill the file back up to its old size behind a hole of zeros that the last look
    // would take for the whole file.
    void indexPageAddedAfterACutIsRefused()
    {
        const QString dir = newFolder();
        const QString source = dir + QStringLiteral("/source");
        QDir().mkpath(source);
        makeFiles(source, 120);
        const Files f{dir + QStringLiteral("/t.dbf"), dir + QStringLiteral("/t.dbt"), dir + QStringLiteral("/t.ntx")};
        const qint64 indexSize = QFileInfo(source + QStringLiteral("/t.ntx")).size();
        // The appends go on until one of them, after its first index write, writes past
        // the index file's end as it was: that append and write are where the cut comes.
        struct Where
        {
            int append = 0;
            int write = 0;
        };
        const auto change = [&](Where cut) {
            for (const QString &name : {QStringLiteral("t.dbf"), QStringLiteral("t.dbt"), QStringLiteral("t.ntx")}) {
                QFile::remove(dir + QLatin1Char('/') + name);
                QFile::copy(source + QLatin1Char('/') + name, dir + QLatin1Char('/') + name);
            }
            WorkArea a;
            a.open(f.dbf, true, false);
            a.setIndex(f.ntx);
            Where now, reaching;
            const ERROR e = errorOf([&] {
                const ScopedHook watch(DbFile::writeHook(), [&](const QString &path, int64_t offset, int64_t size) {
                    if (QFileInfo(path).fileName() != QLatin1String("t.ntx") || size == 0)
                        return;
                    ++now.write;
                    if (now.write > 1 && !reaching.append && offset + size > indexSize)
                        reaching = now;
                    if (now.append == cut.append && now.write == cut.write)
                        QVERIFY(QFile::resize(path, indexSize / 2));
                });
                for (now.append = 1; now.append <= 40 && !reaching.append; ++now.append) {
                    now.write = 0;
                    a.append();
                    a.fieldPut(u"NAME", QStringLiteral("a%1").arg(now.append, 3, 10, QLatin1Char('0')));
                    a.commit();
                }
            });
            a.revert();
            a.close();
            return std::make_pair(e, reaching);
        };
        const auto [sound, at] = change(Where{});
        QVERIFY2(!sound.GENCODE, sound.what());
        QVERIFY2(at.append > 0, "no append added an index page after its first index write");
        const auto [e, reached] = change(at);
        QCOMPARE(reached.append, at.append);
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.ntx"));
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("cut short")), qPrintable(e.DESCRIPTION));
        // Nothing went in past the cut: the file stays as short as the cut left it.
        QVERIFY(QFileInfo(f.ntx).size() <= indexSize / 2);
    }

    void replacedAtTheWriteIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"t.dbt", "t.dbf", "t.ntx"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    // Another file renamed over one of the table's after the change's checks, just as
    // its first write comes: the open file has no name left, and the write refuses it as
    // replaced. Nothing goes into the file now under the name, and the change goes no
    // further: what it had put into the memo file is taken back, so where the memo or
    // the table was replaced every file under its name holds what it held before the
    // change (the index comes last: the table has its record by then).
    void replacedAtTheWriteIsRefused()
    {
        QFETCH(QString, file);
        const QString dir = newFolder();
        const Files f = makeFiles(dir);
        const QString path = dir + QLatin1Char('/') + file;
        const QString copy = dir + QStringLiteral("/copy");
        QVERIFY(QFile::copy(path, copy));
        const QByteArray copied = bytesOf(copy);
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        a.goTo(2);
        QVERIFY(a.rLock());
        a.fieldPut(u"NAME", QStringLiteral("aa first"));
        a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
        const auto before = f.snapshot();
        bool swapped = false;
        const ERROR e = errorOf([&] {
            const ScopedHook swap(DbFile::writeHook(), [&](const QString &written, int64_t, int64_t) {
                if (!swapped && QFileInfo(written).fileName() == file)
                    swapped = ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
            });
            a.commit();
        });
        QVERIFY(swapped);
        QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
        QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), file);
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("replaced")), qPrintable(e.DESCRIPTION));
        QCOMPARE(bytesOf(path), copied);
        if (file != QLatin1String("t.ntx"))
            for (const auto &[name, bytes] : f.snapshot())
                QVERIFY2(bytes == before.at(name), qPrintable(name + QStringLiteral(" is not as it was")));
        a.revert();
        a.close();
    }

    void refusedNewRecordLeavesTheFilesAsTheyWere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("write"); // which write of the file fails: 1 for its first
        QTest::addColumn<int>("fault"); // a StepFault, or -1: the index cut once appended
        using testsupport::StepFault;
        QTest::newRow("memo text, full disk") << "t.dbt" << 1 << int(StepFault::DiskFull);
        QTest::newRow("memo text, I/O error") << "t.dbt" << 1 << int(StepFault::IoError);
        QTest::newRow("memo header, I/O error") << "t.dbt" << 2 << int(StepFault::IoError);
        QTest::newRow("record, full disk") << "t.dbf" << 1 << int(StepFault::DiskFull);
        QTest::newRow("record, I/O error") << "t.dbf" << 1 << int(StepFault::IoError);
        QTest::newRow("record count, I/O error") << "t.dbf" << 2 << int(StepFault::IoError);
        QTest::newRow("index damaged meanwhile") << "t.ntx" << 0 << -1;
    }
    // A new record, filled and committed, whose write is refused (a full disk, an I/O
    // error, an index damaged since the append): nothing of it stays in the files, which
    // are byte for byte as before the append, no blank record among them. The area then
    // drops the record and holds the locks it held; once the trouble is gone the same
    // record goes in whole, once, the one record the area then holds locked.
    void refusedNewRecordLeavesTheFilesAsTheyWere()
    {
        QFETCH(QString, file);
        QFETCH(int, write);
        QFETCH(int, fault);
        const QString dir = newFolder();
        const QString source = dir + QStringLiteral("/source");
        QDir().mkpath(source);
        makeFiles(source);
        const Files f{dir + QStringLiteral("/t.dbf"), dir + QStringLiteral("/t.dbt"), dir + QStringLiteral("/t.ntx")};
        const auto fresh = [&] {
            for (const QString &name : {QStringLiteral("t.dbf"), QStringLiteral("t.dbt"), QStringLiteral("t.ntx")}) {
                QFile::remove(dir + QLatin1Char('/') + name);
                QFile::copy(source + QLatin1Char('/') + name, dir + QLatin1Char('/') + name);
            }
        };
        const auto fill = [](WorkArea &a) {
            a.fieldPut(u"NAME", QStringLiteral("zz new"));
            a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
            a.commit();
        };
        // The step to fail: the write asked for, as a clean run takes it.
        testsupport::FaultSweep sweep;
        int at = 0;
        if (fault >= 0) {
            fresh();
            WorkArea a;
            a.open(f.dbf, true, false);
            a.setIndex(f.ntx);
            a.append();
            sweep.reset();
            fill(a);
            const QStringList steps = sweep.log();
            for (int i = 0, seen = 0; i < steps.size() && !at; ++i)
                if (steps[i].endsWith(QStringLiteral(". WRITE of ") + file) && ++seen == write)
                    at = i + 1;
            QVERIFY2(at, qPrintable(steps.join(u'\n')));
        }

        fresh();
        const auto before = f.snapshot();
        WorkArea a, b;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        b.open(f.dbf, true, false);
        b.setIndex(f.ntx);
        a.goTo(2);
        QVERIFY(a.rLock());
        a.append();
        if (fault < 0)
            cutTo(f.ntx, 1024);
        else
            sweep.failAt(at, testsupport::StepFault(fault));
        const ERROR e = errorOf([&] { fill(a); });
        sweep.disarm();
        QVERIFY2(e.GENCODE != 0, qPrintable(sweep.log().join(u'\n')));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), file);
        if (fault < 0)
            QVERIFY(testsupport::writeInPlace(f.ntx, before.at(f.ntx)));
        for (const auto &[path, bytes] : f.snapshot())
            QVERIFY2(bytes == before.at(path), qPrintable(path + QStringLiteral(" is not as it was")));
        a.revert();
        QVERIFY(a.eof());
        QCOMPARE(a.recCount(), 4u);
        b.goTo(2);
        QVERIFY(!b.rLock()); // a holds what it held

        a.append();
        QCOMPARE(a.recNo(), 5u);
        fill(a);
        QCOMPARE(a.recNo(), 5u);
        QVERIFY(b.rLock()); // the others went with the append
        QVERIFY(!b.rLock(5));
        a.close();
        b.close();
        QCOMPARE(namesInOrder(f), QStringList({nameOf(1), nameOf(2), nameOf(3), nameOf(4), QStringLiteral("zz new")}));
    }

    // Memo text whose record's write failed is taken back: nothing of it is left for the
    // commit to sync. A later change without memo text commits, also once an older copy
    // of the files (still holding the record) was put back, its memo file shorter than
    // the one the text went to.
    void takenBackMemoTextIsNotSynced()
    {
        const Files f = makeFiles(newFolder(), 3);
        const auto olderCopy = testsupport::snapshotFiles(QFileInfo(f.dbf).path(), {"t.dbf", "t.dbt", "t.ntx"});
        {
            WorkArea w;
            w.open(f.dbf, true, false);
            w.append();
            w.fieldPut(u"NAME", nameOf(4));
            w.fieldPut(u"NOTES", memoOf(nameOf(4)));
            w.close();
        }
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        a.goTo(2);
        QVERIFY(a.rLock());
        a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
        {
            const platform::ScopedHook<DbFile::FaultHook> failTableWrite(DbFile::faultHook(), [&](DbFile::Step step,
                                                                                                  const QString &path) {
                return step == DbFile::Step::Write && path == f.dbf ? DbFile::Fault::IoError : DbFile::Fault::None;
            });
            QCOMPARE(errorOf([&] { a.commit(); }).GENCODE, uint32_t(EG_WRITE));
        }
        a.revert();
        for (const auto &[file, bytes] : olderCopy)
            QVERIFY(testsupport::writeInPlace(file, bytes));
        a.fieldPut(u"NAME", QStringLiteral("aa changed"));
        const ERROR e = errorOf([&] { a.commit(); });
        QVERIFY2(e.GENCODE == 0, e.what());
        a.close();
        QCOMPARE(namesInOrder(f), QStringList({QStringLiteral("aa changed"), nameOf(1), nameOf(3)}));
    }

    // An appended record waits for its first write: another open sees it once it is
    // written, with its fields; a move writes it as a commit does, a blank one too; a
    // record appended by another open meanwhile moves it on to the next number.
    void appendedRecordWaitsForItsWrite()
    {
        const Files f = makeFiles(newFolder());
        WorkArea a, b;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        b.open(f.dbf, true, false);
        b.setIndex(f.ntx);
        a.append();
        QCOMPARE(a.recNo(), 5u);
        QCOMPARE(a.recCount(), 5u);
        QVERIFY(!a.eof() && !a.bof());
        a.fieldPut(u"NAME", QStringLiteral("aa new"));
        QCOMPARE(b.recCount(), 4u);
        b.append();
        b.fieldPut(u"NAME", QStringLiteral("bb new"));
        b.commit();
        QCOMPARE(b.recNo(), 5u);
        a.commit();
        QCOMPARE(a.recNo(), 6u);
        QCOMPARE(nameAt(a), QStringLiteral("aa new"));
        a.append(); // blank, written by the move
        a.goTop();
        QCOMPARE(a.recCount(), 7u);
        QCOMPARE(nameAt(a), QString()); // a blank key comes first
        a.close();
        b.close();
        QCOMPARE(namesInOrder(f), QStringList({QString(), QStringLiteral("aa new"), QStringLiteral("bb new"), nameOf(1),
                                               nameOf(2), nameOf(3), nameOf(4)}));
    }

    void cutMemoIsNotReadAsText_data()
    {
        QTest::addColumn<uint32_t>("recno");
        // The memo file is cut to half: inside the fourth record's text, before the fifth's.
        QTest::newRow("cut inside the text") << 4u;
        QTest::newRow("cut before the text") << 5u;
    }
    // A memo file cut as a text is read, once its size was taken: the text that lost its
    // end (or all of it) reads as damaged, never as a shorter text or none, which a
    // window would show, and a save would then store, as the prayer it was.
    void cutMemoIsNotReadAsText()
    {
        QFETCH(uint32_t, recno);
        const Files f = makeFiles(newFolder());
        const QString longText = memoOf(nameOf(5)) + QString(2000, QLatin1Char('y')); // six blocks
        {
            WorkArea a;
            a.open(f.dbf, false, false);
            a.append();
            a.fieldPut(u"NAME", nameOf(5));
            a.fieldPut(u"NOTES", longText);
            a.close();
        }
        DbfTable t;
        t.open(f.dbf, {true, true});
        QByteArray rec;
        t.readRecord(recno, rec);
        QCOMPARE(t.getField(rec, 1).toText(), recno == 5 ? longText : memoOf(nameOf(int(recno))));
        testsupport::FaultSweep sweep({QStringLiteral("t.dbt")});
        t.getField(rec, 1);
        const int at = int(sweep.log().indexOf(QRegularExpression(QStringLiteral(".*\\. READ of t\\.dbt")))) + 1;
        QVERIFY2(at > 0, qPrintable(sweep.log().join(u'\n')));
        sweep.failAt(at, testsupport::StepFault::Cut);
        const ERROR e = errorOf([&] { t.getField(rec, 1); });
        QVERIFY(sweep.fired());
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbt"));
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("cut short")), qPrintable(e.DESCRIPTION));
        // The texts the cut left whole still read.
        t.readRecord(1, rec);
        QCOMPARE(t.getField(rec, 1).toText(), memoOf(nameOf(1)));
    }

    void olderCopyInPlaceRefusesTheChange_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        for (const char *change : {"title", "text", "delete"}) {
            QTest::addRow("%s, copy without the record", change) << "shorter" << change << true;
            QTest::addRow("%s, copy with other records at its number", change) << "renumbered" << change << true;
        }
        QTest::addRow("delete, copy of table and memo without the record") << "shorter, index kept"
                                                                           << "delete" << true;
        // A change that writes no memo text has no memo file to sync and check: the copy's,
        // shorter than this open knew the memo file, is not taken for one cut short.
        for (const char *change : {"title", "text", "delete"})
            QTest::addRow("%s, copy that still holds the record", change) << "shorter, record kept" << change << false;
    }
    // An older copy of the files written back over them in place (the same files, other
    // bytes) while a record is held for a change: the table now ends before the record,
    // or holds another record at its number. The change is refused as such, with words
    // and a subcode of its own, and writes nothing: not past the count, where no one
    // reads it, not over the record the copy holds there, and no index entry for a
    // record the table does not hold. Where the copy still holds the record as it was
    // read, the change goes in.
    void olderCopyInPlaceRefusesTheChange()
    {
        QFETCH(QString, copy);
        QFETCH(QString, change);
        QFETCH(bool, refused);
        const QString dir = newFolder();
        const bool renumbered = copy == QLatin1String("renumbered");
        // The files as the copy took them, and as they went on from there: a record
        // added, or (a pack and an append) the same records at other numbers.
        const Files f = makeFiles(dir, renumbered ? 4 : 3);
        QStringList copied = {QStringLiteral("t.dbf"), QStringLiteral("t.dbt")};
        if (copy != QLatin1String("shorter, index kept"))
            copied << QStringLiteral("t.ntx");
        const auto olderCopy = testsupport::snapshotFiles(dir, copied);
        QCOMPARE(olderCopy.size(), size_t(copied.size()));
        {
            WorkArea w;
            w.open(f.dbf, renumbered ? false : true, false);
            w.setIndex(f.ntx);
            if (renumbered) {
                w.goTo(1);
                w.deleteRecord();
                w.pack();
            }
            w.append();
            w.fieldPut(u"NAME", nameOf(renumbered ? 1 : 4));
            w.fieldPut(u"NOTES", memoOf(nameOf(renumbered ? 1 : 4)));
            w.close();
        }
        QCOMPARE(namesInOrder(f), QStringList({nameOf(1), nameOf(2), nameOf(3), nameOf(4)}));
        const uint32_t held = copy == QLatin1String("shorter, record kept") ? 2 : renumbered ? 2 : 4;

        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        a.goTo(held);
        QVERIFY(a.rLock());
        if (change != QLatin1String("delete"))
            a.fieldPut(u"NAME", QStringLiteral("aa changed"));
        if (change == QLatin1String("text"))
            a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
        for (const auto &[file, bytes] : olderCopy)
            QVERIFY(testsupport::writeInPlace(file, bytes));
        const auto afterCopy = f.snapshot();
        const ERROR e = errorOf([&] {
            if (change == QLatin1String("delete"))
                a.deleteRecord();
            a.commit();
        });
        a.revert();
        a.close();
        if (!refused) {
            QVERIFY2(e.GENCODE == 0, e.what());
            QCOMPARE(namesInOrder(f), change == QLatin1String("delete")
                                          ? QStringList({nameOf(1), nameOf(2) + QStringLiteral(" (deleted)"), nameOf(3)})
                                          : QStringList({QStringLiteral("aa changed"), nameOf(1), nameOf(3)}));
            return;
        }
        QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
        QCOMPARE(e.SUBCODE, kSubcodeRecordChanged);
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbf"));
        QVERIFY2(e.DESCRIPTION.contains(QStringLiteral("Record %1 ").arg(held))
                     && e.DESCRIPTION.contains(QLatin1String("nothing was written")),
                 qPrintable(e.DESCRIPTION));
        QVERIFY(f.snapshot() == afterCopy);
        if (copy != QLatin1String("shorter, index kept"))
            QCOMPARE(namesInOrder(f), renumbered ? QStringList({nameOf(1), nameOf(2), nameOf(3), nameOf(4)})
                                                 : QStringList({nameOf(1), nameOf(2), nameOf(3)}));
    }

    // The everyday path beside the refusals: what this open itself wrote counts as read,
    // so it changes its own record again (a memo's new place with it), an appended
    // record, and records another open changes beside it; an exclusive open as well.
    void ownWritesCountAsRead()
    {
        const Files f = makeFiles(newFolder());
        WorkArea a, b;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        b.open(f.dbf, true, false);
        b.setIndex(f.ntx);
        a.goTo(1);
        QVERIFY(a.rLock());
        b.goTo(3);
        QVERIFY(b.rLock());
        a.fieldPut(u"NOTES", QStringLiteral("In memory of name01"));
        b.fieldPut(u"NAME", QStringLiteral("name03b"));
        b.commit();
        a.commit(); // b wrote another record: a's is still as a read it
        a.fieldPut(u"NOTES", QStringLiteral("In memory of name01, again"));
        a.fieldPut(u"NAME", QStringLiteral("name01a"));
        a.commit();
        a.fieldPut(u"NAME", QStringLiteral("name01b"));
        a.commit();
        b.fieldPut(u"NAME", QStringLiteral("name03c"));
        b.commit();
        a.append();
        a.fieldPut(u"NAME", QStringLiteral("name05"));
        a.commit();
        a.fieldPut(u"NOTES", QStringLiteral("In memory of name05"));
        a.commit();
        a.close();
        b.close();
        QCOMPARE(namesInOrder(f), QStringList({QStringLiteral("name01b"), nameOf(2), QStringLiteral("name03c"),
                                               nameOf(4), QStringLiteral("name05")}));
        WorkArea x;
        x.open(f.dbf, false, false);
        x.setIndex(f.ntx);
        x.goTo(2);
        x.fieldPut(u"NAME", QStringLiteral("name02x"));
        x.commit();
        x.fieldPut(u"NOTES", QStringLiteral("In memory of name02"));
        x.fieldPut(u"NAME", QStringLiteral("name02y"));
        x.goTop();
        QCOMPARE(nameAt(x), QStringLiteral("name01b"));
        x.close();
        QCOMPARE(namesInOrder(f), QStringList({QStringLiteral("name01b"), QStringLiteral("name02y"),
                                               QStringLiteral("name03c"), nameOf(4), QStringLiteral("name05")}));
    }

    // A table and memo file put back in place by an older copy, whole but shorter than
    // the open last knew them (a copy restored over them): a later change checks them
    // as they are now and goes in; no cut is seen.
    void olderWholeCopyPutBackTakesChanges()
    {
        const Files f = makeFiles(newFolder());
        const QByteArray oldTable = bytesOf(f.dbf);
        const QByteArray oldMemo = bytesOf(f.dbt);
        WorkArea a;
        a.open(f.dbf, true, false);
        a.append();
        a.fieldPut(u"NAME", nameOf(5));
        a.fieldPut(u"NOTES", memoOf(nameOf(5)));
        a.commit();
        for (const auto &[path, bytes] : {std::pair{f.dbf, oldTable}, std::pair{f.dbt, oldMemo}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(0) && file.write(bytes) == bytes.size());
        }
        a.goTo(2);
        QVERIFY(a.rLock());
        a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
        a.commit();
        a.close();
        DbfTable t;
        t.open(f.dbf, {true, true});
        QCOMPARE(t.recordCount(), 4u);
        QByteArray rec;
        t.readRecord(2, rec);
        QCOMPARE(t.getField(rec, 1).toText(), QStringLiteral("In Loving Memory"));
    }

    void olderMemoFileAloneRefusesNewText_data()
    {
        QTest::addColumn<QString>("putBack");
        QTest::addColumn<bool>("append");
        for (const char *putBack : {"in place while open", "renamed over while open", "before the open"}) {
            QTest::addRow("%s, save", putBack) << QString::fromLatin1(putBack) << false;
            QTest::addRow("%s, append", putBack) << QString::fromLatin1(putBack) << true;
        }
    }
    // A memo file put back alone from an older copy, the table and its index kept: its
    // next free block lies where records added since point. New text of a save or an
    // append would go there and become theirs: refused as a memo file that no longer
    // belongs with its table, nothing written to any file, and no record reading another's
    // text. The everyday path beside it (a whole older set put back, whose records point
    // below its next free block) is olderWholeCopyPutBackTakesChanges.
    void olderMemoFileAloneRefusesNewText()
    {
        QFETCH(QString, putBack);
        QFETCH(bool, append);
        const QString dir = newFolder();
        const Files f = makeFiles(dir, 3);
        const QByteArray olderMemo = bytesOf(f.dbt);
        {
            WorkArea w;
            w.open(f.dbf, true, false);
            w.setIndex(f.ntx);
            for (int i : {4, 5}) {
                w.append();
                w.fieldPut(u"NAME", nameOf(i));
                w.fieldPut(u"NOTES", memoOf(nameOf(i)));
            }
            w.close();
        }
        WorkArea a;
        const auto openIt = [&] {
            a.open(f.dbf, true, false);
            a.setIndex(f.ntx);
            a.goTo(1); // its text read: blocks below the older file's next free one
            QCOMPARE(a.fieldGet(u"NOTES").toText(), memoOf(nameOf(1)));
        };
        if (putBack != QLatin1String("before the open"))
            openIt();
        if (putBack == QLatin1String("renamed over while open")) {
            const QString copy = dir + QStringLiteral("/copy.dbt");
            QVERIFY(testsupport::writeInPlace(copy, olderMemo));
            QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(f.dbt).constData()) == 0);
        } else {
            QVERIFY(testsupport::writeInPlace(f.dbt, olderMemo));
        }
        if (putBack == QLatin1String("before the open"))
            openIt();
        const auto before = f.snapshot();
        const auto change = [&] {
            if (append) {
                a.append();
                a.fieldPut(u"NAME", nameOf(6));
            } else {
                a.goTo(2);
                QVERIFY(a.rLock());
            }
            a.fieldPut(u"NOTES", QStringLiteral("Eileen Frances Murphy"));
            a.commit();
        };
        ERROR e = errorOf(change);
        a.revert();
        if (putBack == QLatin1String("renamed over while open")) {
            // The open's memo file is no longer the one under its name: opened anew, the
            // one now there is looked at as any other.
            QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
            a.close();
            openIt();
            e = errorOf(change);
            a.revert();
        }
        a.close();
        QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
        QCOMPARE(e.SUBCODE, kSubcodeFilesApart);
        QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.dbt"));
        QVERIFY2(e.DESCRIPTION.contains(QLatin1String("older than its table")), qPrintable(e.DESCRIPTION));
        QVERIFY(f.snapshot() == before);
        checkNoRecordReadsAnothersMemo(f.dbf);
    }

    void olderIndexAloneIsRefused_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"seek", "save", "append", "walk"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    // An index put back in place from an older copy while the table is open: keys added
    // since are missing from it, so a seek would answer "not there" for a stored title
    // and a save would enter a second record under it. Its header went back: told as
    // damage (a reindex mends it) at every call, the files left as they were.
    void olderIndexAloneIsRefused()
    {
        QFETCH(QString, call);
        const Files f = makeFiles(newFolder(), 3);
        const QByteArray olderIndex = bytesOf(f.ntx);
        WorkArea a, b;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        b.open(f.dbf, true, false);
        b.setIndex(f.ntx);
        // Another open's changes carry the index on: taken as they come.
        b.append();
        b.fieldPut(u"NAME", nameOf(4));
        b.commit();
        QVERIFY(a.seek(Value(nameOf(4))));
        QVERIFY(testsupport::writeInPlace(f.ntx, olderIndex));
        const auto before = f.snapshot();
        const auto run = [&] {
            if (call == QLatin1String("seek")) {
                a.seek(Value(nameOf(4)));
            } else if (call == QLatin1String("walk")) {
                a.goTop();
            } else if (call == QLatin1String("append")) {
                a.append();
                a.fieldPut(u"NAME", nameOf(5));
                a.commit();
            } else {
                a.goTo(2);
                QVERIFY(a.rLock());
                a.fieldPut(u"NAME", QStringLiteral("aa changed"));
                a.commit();
            }
        };
        for (int round = 0; round < 2; ++round) {
            const ERROR e = errorOf(run);
            QVERIFY2(e.GENCODE == EG_CORRUPTION, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(e.what())));
            QCOMPARE(e.SUBCODE, kSubcodeFilesApart);
            QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("t.ntx"));
            a.revert();
        }
        a.close();
        b.close();
        QVERIFY(f.snapshot() == before);
    }

    void replacedFolderRefusesWrites_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("renamed away, a copy put in its place") << "copy";
        QTest::newRow("renamed away, a folder without the table in its place") << "empty";
        QTest::newRow("reached through a link, the link pointed at a copy") << "link";
    }
    // The data folder replaced while its tables are open (renamed away and a copy put
    // under its name, or the link it was reached through pointed elsewhere): a save or an
    // append into the folder renamed away would be read by no later open. Both are
    // refused as not in place, saying the folder was replaced, and neither folder changes.
    // (A folder only renamed takes them: renamedFolderTakesWrites.)
    void replacedFolderRefusesWrites()
    {
        QFETCH(QString, how);
        const QString base = newFolder();
        const QString real = base + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(real));
        makeFiles(real);
        const QString reached = how == QLatin1String("link") ? base + QStringLiteral("/current") : real;
        if (how == QLatin1String("link"))
            QVERIFY(QFile::link(real, reached));
        const Files f{reached + QStringLiteral("/t.dbf"), reached + QStringLiteral("/t.dbt"), reached + QStringLiteral("/t.ntx")};
        for (const bool append : {false, true}) {
            WorkArea a;
            a.open(f.dbf, true, false);
            a.setIndex(f.ntx);
            a.goTo(2);
            QVERIFY(a.rLock());
            a.fieldPut(u"NOTES", QStringLiteral("In Loving Memory"));
            const QString away = base + QStringLiteral("/away%1").arg(int(append));
            const QString copy = base + QStringLiteral("/copy%1").arg(int(append));
            QVERIFY(QDir().mkpath(copy));
            for (const char *name : {"t.dbf", "t.dbt", "t.ntx"}) {
                if (how != QLatin1String("empty"))
                    QVERIFY(QFile::copy(real + QLatin1Char('/') + QLatin1String(name), copy + QLatin1Char('/') + QLatin1String(name)));
            }
            if (how == QLatin1String("link")) {
                QVERIFY(QFile::remove(reached));
                QVERIFY(QFile::link(copy, reached));
            } else {
                QVERIFY(QDir().rename(real, away));
                QVERIFY(QDir().rename(copy, real));
            }
            const QString heldFolder = how == QLatin1String("link") ? real : away;
            const Files held{heldFolder + QStringLiteral("/t.dbf"), heldFolder + QStringLiteral("/t.dbt"),
                             heldFolder + QStringLiteral("/t.ntx")};
            const auto heldBefore = held.snapshot();
            const auto nowBefore = f.snapshot();
            const ERROR e = errorOf([&] {
                if (append) {
                    a.append();
                    a.fieldPut(u"NAME", nameOf(9));
                }
                a.commit();
            });
            a.revert();
            a.close();
            QCOMPARE(e.GENCODE, uint32_t(EG_WRITE));
            QCOMPARE(e.SUBCODE, kSubcodeNotInPlace);
            QVERIFY2(e.DESCRIPTION.contains(QLatin1String("folder was replaced")), qPrintable(e.DESCRIPTION));
            QVERIFY(held.snapshot() == heldBefore);
            QVERIFY(f.snapshot() == nowBefore);
            // The folder the name leads to now is the one the next open reads: put the
            // first back for the next round.
            if (how == QLatin1String("link")) {
                QVERIFY(QFile::remove(reached));
                QVERIFY(QFile::link(real, reached));
            } else {
                QVERIFY(QDir(real).removeRecursively());
                QVERIFY(QDir().rename(away, real));
            }
        }
    }

    // Another open that makes the index anew, in place, may leave it shorter than this
    // open last saw it: no cut, and this open's next change goes in.
    void indexMadeAnewShorterByAnotherOpen()
    {
        const QString dir = newFolder();
        const Files f = makeFiles(dir, 0);
        WorkArea a;
        a.open(f.dbf, true, false);
        a.setIndex(f.ntx);
        // Keys added out of order split pages half full; a rebuild packs them.
        for (int i = 0; i < 300; ++i) {
            a.append();
            a.fieldPut(u"NAME", nameOf((i * 37) % 300));
        }
        a.commit();
        const qint64 grown = QFileInfo(f.ntx).size();
        {
            WorkArea b;
            b.open(f.dbf, true, false);
            b.createIndex(f.ntx, QStringLiteral("NAME"), false);
            b.close();
        }
        QVERIFY2(QFileInfo(f.ntx).size() < grown, "the index made anew is no shorter");
        a.goTo(5);
        QVERIFY(a.rLock());
        a.fieldPut(u"NAME", QStringLiteral("aa first"));
        a.commit();
        a.goTop();
        QCOMPARE(a.fieldGet(u"NAME").toText().trimmed(), QStringLiteral("aa first"));
        a.close();
        NtxIndex index;
        index.open(f.ntx, true, true);
        index.verify();
    }
};

QTEST_GUILESS_MAIN(TestDbfWrites)
#include "test_dbfwrites.moc"
