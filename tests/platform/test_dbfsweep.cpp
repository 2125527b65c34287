// Every file step of every table operation that writes, failed in turn with every fault
// the disk can answer with (as SQLite's I/O-error tests fail each I/O call of an
// operation): the operation either succeeds whole or reports its failure, and the
// files it leaves open and check clean, or are refused as damaged; no record ever reads
// as another record's data.
#include "platform/db/DbfTable.h"
#include "platform/db/NtxIndex.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"
#include "support_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace platform;
using namespace platform::db;
using testsupport::FaultSweep;
using testsupport::StepFault;

namespace {

const std::vector<FieldDef> kFields = {
    {QStringLiteral("NAME"), 'C', 10, 0, 0},
    {QStringLiteral("NOTES"), 'M', 10, 0, 0},
};

// Each memo begins with the name of its record, so that a record reading another
// record's text shows.
QString tagOf(const QString &name) { return QStringLiteral("memo of %1|").arg(name); }
QString memoOf(const QString &name, int length = 40) { return tagOf(name) + QString(length, QLatin1Char('m')); }

struct Outcome
{
    bool done = false;
    ERROR error;
};

// The files of a run: four records, the third deleted, an index on NAME. order: which
// of them, in which order (the records of an older copy of the files).
void makeFixture(const QString &dir, const QList<int> &order = {1, 2, 3, 4})
{
    DbfTable::create(dir + QStringLiteral("/t.dbf"), kFields);
    WorkArea a;
    a.open(dir + QStringLiteral("/t.dbf"), false, false);
    a.createIndex(dir + QStringLiteral("/t.ntx"), QStringLiteral("NAME"), false);
    for (const int i : order) {
        a.append();
        a.fieldPut(u"NAME", QStringLiteral("name%1").arg(i));
        a.fieldPut(u"NOTES", memoOf(QStringLiteral("name%1").arg(i), i == 2 ? 600 : 40));
        if (i == 3)
            a.deleteRecord();
    }
    a.close();
}

void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

void lockOrFail(WorkArea &a)
{
    if (!a.rLock())
        throw makeError(QStringLiteral("TEST"), EG_LOCK, QStringLiteral("RLOCK"), QStringLiteral("Lock refused"));
}

// What an operation leaves when it succeeds: every name and memo as given (the
// deleted ones as flagged), in the table at path.
struct Expected
{
    QStringList names;  // in record order
    QStringList memos;
    QList<bool> deleted;
};

struct Op
{
    bool exclusive;
    std::function<void(WorkArea &, const QString &dir)> run;
    std::function<Expected()> expected;
    QString resultTable = QStringLiteral("t.dbf"); // where the result is looked for
};

Expected fixtureExpected()
{
    Expected e;
    for (int i = 1; i <= 4; ++i) {
        e.names << QStringLiteral("name%1").arg(i);
        e.memos << memoOf(QStringLiteral("name%1").arg(i), i == 2 ? 600 : 40);
        e.deleted << (i == 3);
    }
    return e;
}

const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> ops = {
        {QStringLiteral("append"),
         {false,
          [](WorkArea &a, const QString &) {
              a.append();
              a.fieldPut(u"NAME", QStringLiteral("name5"));
              a.fieldPut(u"NOTES", memoOf(QStringLiteral("name5")));
              a.commit();
          },
          [] {
              Expected e = fixtureExpected();
              e.names << QStringLiteral("name5");
              e.memos << memoOf(QStringLiteral("name5"));
              e.deleted << false;
              return e;
          }}},
        {QStringLiteral("replace"),
         {false,
          [](WorkArea &a, const QString &) {
              a.goTo(2);
              lockOrFail(a);
              a.fieldPut(u"NAME", QStringLiteral("name2x"));
              a.fieldPut(u"NOTES", memoOf(QStringLiteral("name2x"), 20));
              a.commit();
          },
          [] {
              Expected e = fixtureExpected();
              e.names[1] = QStringLiteral("name2x");
              e.memos[1] = memoOf(QStringLiteral("name2x"), 20);
              return e;
          }}},
        {QStringLiteral("delete"),
         {false,
          [](WorkArea &a, const QString &) {
              a.goTo(4);
              lockOrFail(a);
              a.deleteRecord();
              a.commit();
          },
          [] {
              Expected e = fixtureExpected();
              e.deleted[3] = true;
              return e;
          }}},
        {QStringLiteral("memo write"),
         {false,
          [](WorkArea &a, const QString &) {
              DbfTable &t = a.table();
              QByteArray rec;
              t.readRecord(1, rec);
              t.putField(rec, 1, memoOf(QStringLiteral("name1"), 10));
              t.writeRecord(1, rec);
              t.commit();
          },
          [] {
              Expected e = fixtureExpected();
              e.memos[0] = memoOf(QStringLiteral("name1"), 10);
              return e;
          }}},
        {QStringLiteral("memo growth"),
         {false,
          [](WorkArea &a, const QString &) {
              a.goTo(1);
              lockOrFail(a);
              a.fieldPut(u"NOTES", memoOf(QStringLiteral("name1"), 1500));
              a.commit();
          },
          [] {
              Expected e = fixtureExpected();
              e.memos[0] = memoOf(QStringLiteral("name1"), 1500);
              return e;
          }}},
        {QStringLiteral("index update"),
         {false,
          [](WorkArea &a, const QString &) {
              a.goTo(1);
              lockOrFail(a);
              a.fieldPut(u"NAME", QStringLiteral("zz"));
              a.fieldPut(u"NOTES", memoOf(QStringLiteral("zz")));
              a.commit();
          },
          [] {
              Expected e = fixtureExpected();
              e.names[0] = QStringLiteral("zz");
              e.memos[0] = memoOf(QStringLiteral("zz"));
              return e;
          }}},
        {QStringLiteral("pack"),
         {true, [](WorkArea &a, const QString &) { a.pack(); },
          [] {
              Expected e = fixtureExpected();
              e.names.removeAt(2);
              e.memos.removeAt(2);
              e.deleted.removeAt(2);
              return e;
          }}},
        {QStringLiteral("reindex"), {true, [](WorkArea &a, const QString &) { a.reindex(); }, [] { return fixtureExpected(); }}},
        {QStringLiteral("copy"),
         {false, [](WorkArea &a, const QString &dir) { a.copyTo(dir + QStringLiteral("/out.dbf")); },
          [] {
              // A copy takes the records shown: a deleted one only while they are shown.
              Expected e = fixtureExpected();
              if (SetDeleted()) {
                  e.names.removeAt(2);
                  e.memos.removeAt(2);
                  e.deleted.removeAt(2);
              }
              return e;
          },
          QStringLiteral("out.dbf")}},
    };
    return ops;
}

// The changes of a work area, whose table writes are taken back whole when a later step
// of theirs fails: refused at any step up to their last write of the table, they leave
// every file byte for byte as it was. The others leave them so when refused before their
// first write (a memo written by itself stays, unreferenced, and a pack or a copy writes
// new files first).
bool takesBack(const QString &op)
{
    return op == QLatin1String("append") || op == QLatin1String("replace") || op == QLatin1String("delete")
           || op == QLatin1String("memo growth") || op == QLatin1String("index update");
}

// The bytes of a file of the folder; a missing one reads as no bytes at all.
QByteArray bytesIn(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Reads the table at path whole. Returns an empty string when every record reads with
// its own memo and, given expected, holds what was expected; "refused" when an open or
// read was refused as damaged (or the file is not there); else what is wrong.
QString checkTable(const QString &path, const Expected *expected)
{
    DbfTable t;
    const auto refusal = [](const ERROR &e) {
        return e.GENCODE == EG_CORRUPTION || (e.GENCODE == EG_OPEN && e.OSCODE == 2);
    };
    try {
        t.open(path, {true, true});
    } catch (const ERROR &e) {
        return refusal(e) ? QStringLiteral("refused") : QStringLiteral("open failed: %1").arg(QString::fromUtf8(e.what()));
    }
    QString outcome;
    QByteArray rec;
    const uint32_t count = t.recordCount();
    if (expected && count != uint32_t(expected->names.size()))
        return QStringLiteral("%1 records, %2 expected").arg(count).arg(expected->names.size());
    for (uint32_t r = 1; r <= count; ++r) {
        QString name, notes;
        bool deleted = false;
        try {
            t.readRecord(r, rec);
            deleted = DbfTable::isDeleted(rec);
            name = t.getField(rec, 0).toText().trimmed();
            notes = t.getField(rec, 1).toText();
        } catch (const ERROR &e) {
            if (!refusal(e))
                return QStringLiteral("record %1: %2").arg(r).arg(QString::fromUtf8(e.what()));
            outcome = QStringLiteral("refused");
            continue;
        }
        const QString tag = tagOf(name);
        if (!notes.isEmpty() && !notes.startsWith(tag) && !tag.startsWith(notes))
            return QStringLiteral("record %1 (%2) reads another's memo: %3").arg(r).arg(name, notes.left(30));
        if (expected) {
            const int i = int(r) - 1;
            if (name != expected->names[i] || notes != expected->memos[i] || deleted != expected->deleted[i])
                return QStringLiteral("record %1 is %2 (%3 characters of memo), not as expected").arg(r).arg(name).arg(notes.size());
        }
    }
    return outcome;
}

// The index verifies and leads only to records the table holds, or is refused.
QString checkIndex(const QString &dir)
{
    NtxIndex index;
    try {
        index.open(dir + QStringLiteral("/t.ntx"), true, true);
        index.verify();
    } catch (const ERROR &e) {
        return e.GENCODE == EG_CORRUPTION || e.GENCODE == EG_OPEN ? QStringLiteral("refused")
                                                                   : QStringLiteral("index: %1").arg(QString::fromUtf8(e.what()));
    }
    return QString();
}

// Every record of the table at path, one line each (name, memo text, deletion flag), or
// what kept it from being read.
QStringList recordsOf(const QString &path)
{
    QStringList lines;
    try {
        DbfTable t;
        t.open(path, {true, true});
        QByteArray rec;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            t.readRecord(r, rec);
            lines << QStringLiteral("%1 %2 %3")
                         .arg(t.getField(rec, 0).toText().trimmed(), t.getField(rec, 1).toText(),
                              DbfTable::isDeleted(rec) ? QStringLiteral("deleted") : QString());
        }
    } catch (const ERROR &e) {
        lines << QStringLiteral("not read: %1").arg(QString::fromUtf8(e.what()));
    }
    return lines;
}

// The index and the table are one set: the index verifies, holds one entry a record,
// and each entry's key is its record's NAME. Empty when so, else what is wrong.
QString indexMatchesTable(const QString &dir)
{
    try {
        DbfTable t;
        t.open(dir + QStringLiteral("/t.dbf"), {true, true});
        NtxIndex index;
        index.open(dir + QStringLiteral("/t.ntx"), true, true);
        if (const uint64_t entries = index.verify(); entries != t.recordCount())
            return QStringLiteral("the index holds %1 entries for %2 records").arg(entries).arg(t.recordCount());
        QByteArray rec;
        for (auto e = index.first(); e; e = index.next(*e)) {
            if (!t.hasRecord(e->recno))
                return QStringLiteral("the index leads to record %1 of %2").arg(e->recno).arg(t.recordCount());
            t.readRecord(e->recno, rec);
            if (t.rawField(rec, 0) != e->key)
                return QStringLiteral("the index has \"%1\" for record %2, which holds \"%3\"")
                    .arg(QString::fromLatin1(e->key), QString::number(e->recno), QString::fromLatin1(t.rawField(rec, 0)));
        }
    } catch (const ERROR &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestDbfSweep : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    QString pristine_;

private slots:
    void initTestCase()
    {
        pristine_ = tmp_.filePath(QStringLiteral("pristine"));
        QDir().mkpath(pristine_);
        makeFixture(pristine_);
        QCOMPARE(checkTable(pristine_ + QStringLiteral("/t.dbf"), nullptr), QString());
    }

    void olderCopy_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("copy");
        for (const char *op : {"append", "replace", "delete", "memo growth", "index update"}) {
            QTest::addRow("%s, copy without the last record", op) << QString::fromLatin1(op) << "shorter";
            QTest::addRow("%s, copy with other records at the numbers", op) << QString::fromLatin1(op) << "renumbered";
            QTest::addRow("%s, memo file alone from a copy without the last record", op) << QString::fromLatin1(op)
                                                                                        << "memo file alone";
            QTest::addRow("%s, index alone from a copy without the last record", op) << QString::fromLatin1(op)
                                                                                    << "index alone";
        }
    }
    // An older copy of the files written back over them in place, at each step of a
    // change up to its last look at the files before its first write (the change then
    // reads, locks and checks either the files it began with or the copy): the copy is
    // shorter than the table, or the same size with other records at the same numbers. A
    // change reported done is the one the same change makes on the copy itself (it reads
    // back by its key, once, and no other record of the copy changed); a refused one
    // leaves all three files as the copy left them; the index and the memo file always
    // belong with the table. (A copy that lands after that last look, or between two
    // writes of one change, takes the place of what was checked or written: no look of
    // the program's can come between a copy made by hand and its own next write.)
    void olderCopy()
    {
        QFETCH(QString, op);
        QFETCH(QString, copy);
        const Op &operation = operations().at(op);
        const QString base = tmp_.filePath(
            QStringLiteral("older-%1-%2").arg(op, copy).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString dir = base + QStringLiteral("/run");
        const QString copyDir = base + QStringLiteral("/copy");
        const QString onCopy = base + QStringLiteral("/on-copy");
        QDir().mkpath(copyDir);
        // One file of the set alone from the copy: the others stay as they are.
        const QString alone = copy == QLatin1String("memo file alone") ? QStringLiteral("t.dbt")
                              : copy == QLatin1String("index alone")   ? QStringLiteral("t.ntx")
                                                                       : QString();
        makeFixture(copyDir, copy == QLatin1String("renumbered") ? QList<int>{4, 3, 2, 1} : QList<int>{1, 2, 3});
        // The copy is older: its index's version is before the one of the files it goes
        // over (a change of an index moves its version on; the two fixtures were each made
        // with the same number of changes).
        {
            const QByteArray live = testsupport::snapshotFiles(pristine_, {QStringLiteral("t.ntx")}).at(0).second;
            QFile ntx(copyDir + QStringLiteral("/t.ntx"));
            QVERIFY(ntx.open(QIODevice::ReadWrite));
            const uint16_t version = uint16_t(uint8_t(live[2]) | uint8_t(live[3]) << 8) - 1;
            const char bytes[2] = {char(version & 0xFF), char(version >> 8)};
            QVERIFY(ntx.seek(2) && ntx.write(bytes, 2) == 2);
        }
        const QStringList names = {QStringLiteral("t.dbf"), QStringLiteral("t.dbt"), QStringLiteral("t.ntx")};
        const auto copyBytes = testsupport::snapshotFiles(copyDir, alone.isEmpty() ? names : QStringList{alone});
        // The files as the copy leaves them: a refused change leaves them so.
        std::vector<std::pair<QString, QByteArray>> leftByCopy;
        for (const QString &name : names) {
            const bool copied = alone.isEmpty() || name == alone;
            leftByCopy.emplace_back(name, bytesIn(copied ? copyDir : pristine_, name));
        }
        std::vector<std::pair<QString, QByteArray>> olderCopy;
        for (const auto &[path, bytes] : copyBytes)
            olderCopy.emplace_back(dir + QLatin1Char('/') + QFileInfo(path).fileName(), bytes);

        const auto runOn = [&](const QString &from, FaultSweep &sweep, int n) {
            copyFolder(from, dir);
            Outcome outcome;
            WorkArea a;
            a.open(dir + QStringLiteral("/t.dbf"), true, false);
            a.setIndex(dir + QStringLiteral("/t.ntx"));
            if (n > 0)
                sweep.failAt(n, StepFault::OlderCopy);
            else
                sweep.reset();
            try {
                operation.run(a, dir);
                outcome.done = true;
            } catch (const ERROR &e) {
                outcome.error = e;
            }
            sweep.disarm();
            try {
                a.revert();
                a.close();
            } catch (const ERROR &) {
                // The files are checked below.
            }
            return outcome;
        };

        FaultSweep sweep;
        sweep.setOlderCopy(olderCopy);
        // What the change makes of the copy itself, and how far it goes on the files it
        // begins with before its first write.
        const Outcome madeOnCopy = runOn(copyDir, sweep, 0);
        const QStringList expected = recordsOf(dir + QStringLiteral("/t.dbf"));
        QCOMPARE(indexMatchesTable(dir), QString());
        copyFolder(dir, onCopy);
        const Outcome clean = runOn(pristine_, sweep, 0);
        QVERIFY2(clean.done, clean.error.what());
        const QStringList steps = sweep.log();
        const int firstWrite = int(steps.indexOf(QRegularExpression(QStringLiteral(".*\\. (WRITE|TRUNCATE) .*")))) + 1;
        QVERIFY2(firstWrite > 0, qPrintable(steps.join(u'\n')));
        const int lastLook =
            int(steps.mid(0, firstWrite - 1).lastIndexOf(QRegularExpression(QStringLiteral(".*\\. (READ|SIZE) .*")))) + 1;
        QVERIFY2(lastLook > 0, qPrintable(steps.join(u'\n')));

        // Which changes must be refused with one file older than the table: those that
        // write into that file (new memo text; an index entry added or moved).
        const bool writesMemo = op != QLatin1String("delete");
        const bool writesIndex =
            op == QLatin1String("append") || op == QLatin1String("replace") || op == QLatin1String("index update");
        const bool writesAlone = (alone == QLatin1String("t.dbt") && writesMemo) || (alone == QLatin1String("t.ntx") && writesIndex);
        // Put back before the change reads that file's header (the memo file's next free
        // block, the index's version), the change must see it; put back later, it lands
        // in the middle of the change, where no look can come between it and the writes.
        const int headerRead = int(steps.indexOf(QRegularExpression(QStringLiteral(".*\\. READ of %1").arg(alone)))) + 1;
        for (int n = 1; n <= lastLook; ++n) {
            const bool mustRefuse = writesAlone && n <= headerRead;
            const Outcome outcome = runOn(pristine_, sweep, n);
            const QString where = QStringLiteral("copy put back at step %1 (%2)").arg(n).arg(sweep.firedAt());
            QVERIFY2(sweep.fired(), qPrintable(where));
            if (!alone.isEmpty()) {
                // Done only where it did not write into the older file; no record ever reads
                // another's text; refused, every file as the copy left it.
                QVERIFY2(!outcome.done || !mustRefuse, qPrintable(where + QStringLiteral(": done into the older file")));
                const QString table = checkTable(dir + QStringLiteral("/t.dbf"), nullptr);
                QVERIFY2(table.isEmpty() || table == QLatin1String("refused"), qPrintable(where + QStringLiteral(": ") + table));
                if (mustRefuse) {
                    QVERIFY2(outcome.error.GENCODE == EG_CORRUPTION && outcome.error.SUBCODE == kSubcodeFilesApart,
                             qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(outcome.error.what())));
                    for (const auto &[name, bytes] : leftByCopy)
                        QVERIFY2(bytesIn(dir, name) == bytes,
                                 qPrintable(where + QStringLiteral(": refused, and %1 is not as the copy left it").arg(name)));
                }
                continue;
            }
            if (outcome.done) {
                QVERIFY2(madeOnCopy.done, qPrintable(where + QStringLiteral(": done, but refused on the copy itself")));
                QCOMPARE(recordsOf(dir + QStringLiteral("/t.dbf")), expected);
                QVERIFY2(indexMatchesTable(dir).isEmpty(),
                         qPrintable(where + QStringLiteral(": ") + indexMatchesTable(dir)));
            } else {
                QVERIFY2(outcome.error.GENCODE != 0, qPrintable(where));
                for (const auto &[path, bytes] : olderCopy)
                    QVERIFY2(testsupport::snapshotFiles(dir, {QFileInfo(path).fileName()}).at(0).second == bytes,
                             qPrintable(where
                                        + QStringLiteral(": refused (%1), and %2 is not as the copy left it")
                                              .arg(QString::fromUtf8(outcome.error.what()), QFileInfo(path).fileName())));
            }
        }
    }

    void sweep_data()
    {
        QTest::addColumn<QString>("op");
        for (const auto &[name, op] : operations())
            QTest::newRow(qPrintable(name)) << name;
    }

    void sweep()
    {
        QFETCH(QString, op);
        const Op &operation = operations().at(op);
        const QString dir = tmp_.filePath(QStringLiteral("run-") + QString(op).replace(QLatin1Char(' '), QLatin1Char('-')));
        const Expected expected = operation.expected();
        const QString result = dir + QLatin1Char('/') + operation.resultTable;

        // Runs the operation on fresh files, failing step n (0: none) with fault.
        const auto runOnce = [&](FaultSweep &sweep, int n, StepFault fault) {
            copyFolder(pristine_, dir);
            Outcome outcome;
            WorkArea a;
            a.open(dir + QStringLiteral("/t.dbf"), !operation.exclusive, false);
            a.setIndex(dir + QStringLiteral("/t.ntx"));
            if (n > 0)
                sweep.failAt(n, fault);
            else
                sweep.reset();
            try {
                operation.run(a, dir);
                outcome.done = true;
            } catch (const ERROR &e) {
                outcome.error = e;
            }
            sweep.disarm();
            try {
                a.revert();
                a.close();
            } catch (const ERROR &) {
                // Closing after a failure may fail again; the files are checked below.
            }
            return outcome;
        };

        FaultSweep sweep;
        const Outcome clean = runOnce(sweep, 0, StepFault::IoError);
        const int steps = sweep.steps();
        // The last step at which a refusal leaves the files as they were: the first write,
        // or for a change taken back, the write of its record (an append's: its count,
        // after the record itself).
        int untouchedUpTo = 0;
        int tableWrites = 0;
        for (int i = 1; i <= steps; ++i) {
            const QString step = sweep.log().value(i - 1);
            const bool writes = step.contains(QLatin1String(". WRITE ")) || step.contains(QLatin1String(". TRUNCATE "));
            if (!writes)
                continue;
            if (!takesBack(op)) {
                untouchedUpTo = i;
                break;
            }
            if (step.endsWith(QLatin1String(" of t.dbf")) && ++tableWrites == (op == QLatin1String("append") ? 2 : 1)) {
                untouchedUpTo = i;
                break;
            }
        }
        const QStringList files = {QStringLiteral("t.dbf"), QStringLiteral("t.dbt"), QStringLiteral("t.ntx")};
        const auto pristineFiles = testsupport::snapshotFiles(pristine_, files);
        // Each file's last step that writes: past it, the operation's work in that file
        // is whole (or the operation does not write the file at all).
        const QStringList cleanLog = sweep.log();
        const auto writesAtOrAfter = [&](int n, const QString &file) {
            for (int i = n; i <= steps; ++i) {
                const QString step = cleanLog.value(i - 1);
                if (step.endsWith(QStringLiteral(" of ") + file)
                    && (step.contains(QLatin1String(". WRITE ")) || step.contains(QLatin1String(". TRUNCATE "))
                        || step.contains(QLatin1String(". SYNC "))))
                    return true;
            }
            return false;
        };
        QVERIFY2(clean.done, clean.error.what());
        QCOMPARE(checkTable(result, &expected), QString());
        QCOMPARE(checkIndex(dir), QString());
        QVERIFY(steps > 0);

        // The data folder replaced under the changes of an open shared with others (an
        // exclusive open's pack or reindex holds the tables to itself meanwhile).
        std::vector<StepFault> faults = testsupport::allStepFaults();
        if (!operation.exclusive)
            faults.push_back(StepFault::FolderReplaced);
        for (int n = 1; n <= steps; ++n) {
            for (const StepFault fault : faults) {
                if (fault == StepFault::Journal)
                    continue; // the data upkeep's business
                const Outcome outcome = runOnce(sweep, n, fault);
                const QString where = QStringLiteral("%1 at step %2 (%3)").arg(testsupport::stepFaultName(fault)).arg(n).arg(sweep.firedAt());
                if (!outcome.done) {
                    QVERIFY2(outcome.error.GENCODE != 0, qPrintable(where));
                    QVERIFY2(!outcome.error.FILENAME.isEmpty() || outcome.error.SUBSYSTEM == QLatin1String("TEST"),
                             qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(outcome.error.what())));
                }
                // Done is done whole: a file cut or removed before a step that writes it
                // is refused by that step. Only a file cut or removed once the operation
                // is through writing it is damaged by the fault alone, after the work in
                // it was whole: it may be refused as damaged now, or read short, but
                // never read as another record's data.
                const QString faulted = sweep.firedAt().section(QStringLiteral(" of "), 1);
                const bool ofResult = faulted.section(QLatin1Char('.'), 0, 0) == operation.resultTable.section(QLatin1Char('.'), 0, 0);
                const bool afterWork = (fault == StepFault::Cut || fault == StepFault::Removed) && ofResult
                                       && !writesAtOrAfter(n, faulted);
                const bool whole = outcome.done && !afterWork;
                const QString table = checkTable(result, whole ? &expected : nullptr);
                QVERIFY2(table.isEmpty() || (!whole && table == QLatin1String("refused")),
                         qPrintable(where + QStringLiteral(": ") + table + QStringLiteral("\n") + sweep.log().join(u'\n')));
                if (operation.resultTable == QLatin1String("t.dbf")) {
                    const QString index = checkIndex(dir);
                    QVERIFY2(index.isEmpty() || (!whole && index == QLatin1String("refused")),
                             qPrintable(where + QStringLiteral(": ") + index));
                }
                // Refused before it wrote, or with what it wrote taken back: every file
                // as it was, byte for byte (but the one the fault itself cut or removed),
                // in the folder now under the name and in one renamed away.
                // (A change that is not taken back stops at a step that fails it; a file
                // cut, removed or replaced stops it only at its next look.) The folder
                // renamed away is read by no one: it is the one under the name that must
                // be as it was.
                const bool oneShot = fault == StepFault::IoError || fault == StepFault::DiskFull || fault == StepFault::ShortRead;
                if (!outcome.done && n <= untouchedUpTo && (takesBack(op) || oneShot) && fault != StepFault::FolderReplaced) {
                    for (const auto &[path, bytes] : pristineFiles) {
                        const QString name = QFileInfo(path).fileName();
                        if ((fault == StepFault::Cut || fault == StepFault::Removed) && name == faulted)
                            continue;
                        QVERIFY2(bytesIn(dir, name) == bytes,
                                 qPrintable(where + QStringLiteral(": refused (%1), and %2 is not as it was")
                                                        .arg(QString::fromUtf8(outcome.error.what()), name)));
                    }
                }
                if (fault == StepFault::FolderReplaced) {
                    // What went on in the folder renamed away is read by no one: a change
                    // into it is never told done. Nor is anything written into the copy
                    // the change did not open.
                    QVERIFY2(!sweep.replacedFolder().isEmpty(), qPrintable(where));
                    QVERIFY2(!outcome.done
                                 || testsupport::snapshotFiles(sweep.replacedFolder(), files)
                                        == testsupport::snapshotFiles(dir, files),
                             qPrintable(where + QStringLiteral(": done in the folder renamed away")));
                    for (const QString &name : files)
                        QVERIFY2(bytesIn(dir, name) == sweep.folderCopy().at(name),
                                 qPrintable(where + QStringLiteral(": %1 of the copy was written").arg(name)));
                }
                // The source of a copy is only read: only the fault itself may damage it.
                const bool damagedByFault = fault == StepFault::Cut || fault == StepFault::Removed;
                if (operation.resultTable != QLatin1String("t.dbf") && !damagedByFault)
                    QCOMPARE(checkTable(dir + QStringLiteral("/t.dbf"), nullptr), QString());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDbfSweep)
#include "test_dbfsweep.moc"
