// A writer killed at every single write in turn must leave a table that opens, with
// every record but the one being written intact and that one entirely old or new; a
// writer appending in bulk leaves each batch whole or absent, and a plain dBASE reader
// reads the same records (and perhaps the batch being written, which it finds by the
// end marker).
#include "platform/db/DbfTable.h"
#include "platform/runtime/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace platform::db;

namespace {

constexpr int kName = 0, kAmount = 1, kNotes = 2;

struct Row
{
    bool deleted = false;
    QString name;
    double amount = 0;
    QString notes;
    bool operator==(const Row &o) const = default;
};
using Snapshot = std::vector<Row>;

QString text(int n, char seed)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QLatin1Char(char('a' + (seed + i) % 26));
    return s;
}

Snapshot snapshot(DbfTable &t)
{
    Snapshot rows;
    QByteArray rec;
    const uint32_t n = t.recordCount();
    for (uint32_t i = 1; i <= n; ++i) {
        t.readRecord(i, rec);
        rows.push_back({DbfTable::isDeleted(rec), t.getField(rec, kName).toText().trimmed(),
                        t.getField(rec, kAmount).toNumber(), t.getField(rec, kNotes).toText()});
    }
    return rows;
}

QString describe(const Snapshot &s)
{
    QStringList out;
    for (const Row &r : s)
        out << QStringLiteral("%1%2/%3/%4").arg(r.deleted ? QStringLiteral("*") : QString(), r.name).arg(r.amount).arg(r.notes.left(12));
    return out.join(QStringLiteral(" | "));
}

void update(DbfTable &t, uint32_t recno, const std::function<void(QByteArray &)> &change)
{
    QByteArray rec;
    t.readRecord(recno, rec);
    change(rec);
    t.writeRecord(recno, rec);
}

void append(DbfTable &t, const QString &name, double amount, const QString &notes)
{
    QByteArray rec = t.blankRecord();
    t.putField(rec, kName, name);
    t.putField(rec, kAmount, amount);
    t.putField(rec, kNotes, notes);
    t.appendRecord(rec);
}

// Runs each piece of a writer's work as one numbered step, telling the callback when it
// begins and when it ends.
auto stepsOf(DbfTable &t, const std::function<void(int step, DbfTable &t, bool done)> &at)
{
    return [&t, &at, step = 0](const std::function<void()> &work) mutable {
        ++step;
        at(step, t, false);
        work();
        at(step, t, true);
    };
}

// The writer's work: each step changes at most one record, or packs. The callback
// learns when each step begins and ends.
void runSteps(const QString &path, const std::function<void(int step, DbfTable &t, bool done)> &at)
{
    DbfTable t;
    auto next = stepsOf(t, at);
    next([&] { t.open(path, {true, false}); });
    next([&] { update(t, 2, [&](QByteArray &r) { t.putField(r, kName, QStringLiteral("renamed")); t.putField(r, kNotes, QStringLiteral("new short memo")); }); });
    next([&] { update(t, 4, [&](QByteArray &r) { t.putField(r, kNotes, text(1500, 9)); }); });
    next([&] { append(t, QStringLiteral("appended"), 77.5, text(700, 4)); });
    next([&] { update(t, 1, [&](QByteArray &r) { t.putField(r, kAmount, -3.25); t.putField(r, kNotes, QString()); }); });
    next([&] { update(t, 3, [&](QByteArray &r) { DbfTable::setDeleted(r, true); }); });
    next([&] { append(t, QStringLiteral("plain"), 1, QString()); });
    next([&] { t.commit(); });
    next([&] { update(t, 5, [&](QByteArray &r) { DbfTable::setDeleted(r, true); }); });
    next([&] { t.close(); t.open(path, {false, false}); });
    next([&] { t.pack(); });
    next([&] { update(t, 1, [&](QByteArray &r) { t.putField(r, kNotes, text(900, 2)); }); });
    next([&] { append(t, QStringLiteral("after pack"), 9, QStringLiteral("last memo")); });
    next([&] { t.close(); });
}

// Another writer's work, appending in bulk: each step writes one batch (or none), so
// the table after a step is the table before it plus that batch.
void runBulkSteps(const QString &path, const std::function<void(int step, DbfTable &t, bool done)> &at)
{
    DbfTable t;
    auto next = stepsOf(t, at);
    auto batch = [&](DbfTable::BulkAppend &bulk, int from, int n, int memoLength) {
        for (int i = from; i < from + n; ++i) {
            QByteArray rec = t.blankRecord();
            bulk.putField(rec, kName, QStringLiteral("bulk %1").arg(i));
            bulk.putField(rec, kAmount, double(i));
            bulk.putField(rec, kNotes, i % 3 == 2 ? QString() : text(memoLength, char(i)));
            bulk.add(rec);
        }
    };
    next([&] { t.open(path, {true, false}); });
    next([&] {
        DbfTable::BulkAppend bulk(t);
        batch(bulk, 1, 3, 600);
        bulk.flush();
    });
    // Text of two whole blocks a record: the 256th add fills the batch and writes it.
    next([&] {
        DbfTable::BulkAppend bulk(t);
        for (int i = 0; i < 256; ++i) {
            QByteArray rec = t.blankRecord();
            bulk.putField(rec, kName, QStringLiteral("auto %1").arg(i));
            bulk.putField(rec, kNotes, text(1022, char(i)));
            bulk.add(rec);
        }
    });
    next([&] {
        QByteArray two = t.blankRecord() + t.blankRecord();
        two.replace(1, 5, "raw 1");
        two.replace(t.recordLength() + 1, 5, "raw 2");
        t.appendRecords(two);
    });
    next([&] { t.commit(); });
    next([&] { t.close(); t.open(path, {false, false}); });
    next([&] {
        DbfTable::BulkAppend bulk(t);
        batch(bulk, 10, 5, 1500);
        bulk.flush();
    });
    next([&] { t.close(); });
}

using Writer = void (*)(const QString &, const std::function<void(int, DbfTable &, bool)> &);

// The records a plain dBASE reader finds in the table: its names and memo texts, in
// record order with the deleted ones left out; empty when no such reader is installed.
std::optional<QStringList> readByDbfread(const QString &path)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbfread")}) != 0)
        return std::nullopt;
    const QString script = QStringLiteral("import sys, json, dbfread\n"
                                          "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
                                          "print(json.dumps([[r['NAME'], r['NOTES'] or ''] for r in t]))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringList{QStringLiteral("dbfread failed: ") + QString::fromUtf8(p.readAllStandardError())};
    QStringList rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        rows << row.toArray()[0].toString() + QLatin1Char('/') + row.toArray()[1].toString();
    return rows;
}

QStringList liveRows(const Snapshot &s)
{
    QStringList rows;
    for (const Row &r : s) {
        if (!r.deleted)
            rows << r.name + QLatin1Char('/') + r.notes;
    }
    return rows;
}

void makeFixture(const QString &path)
{
    DbfTable::create(path, {{QStringLiteral("NAME"), 'C', 12, 0}, {QStringLiteral("AMOUNT"), 'N', 8, 2}, {QStringLiteral("NOTES"), 'M', 10, 0}});
    DbfTable t;
    t.open(path, {false, false});
    for (int i = 1; i <= 6; ++i)
        append(t, QStringLiteral("row %1").arg(i), i * 1.5, i == 6 ? QString() : text(200 * i * i, char(i)));
    update(t, 6, [](QByteArray &r) { DbfTable::setDeleted(r, true); });
}

void copyFixture(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

} // namespace

class TestDbfCrash : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    QString fixture_;
    std::vector<Snapshot> expected_; // [k]: the table after step k; [0]: before the first
    int totalWrites_ = 0;

    // Runs the writer in a child process that dies at its n-th write (never when n is 0).
    // Returns the step the writer was in when it died, 0 when it finished.
    int runKilled(const QString &path, int n, const std::function<bool(const QString &)> &killHere = {}, Writer writer = runSteps)
    {
        auto *shared = static_cast<int *>(mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        *shared = 0;
        const pid_t pid = fork();
        if (pid == 0) {
            int writes = 0;
            DbFile::writeHook().replace([&](const QString &file, int64_t, int64_t) {
                if (++writes == n || (killHere && killHere(file)))
                    raise(SIGKILL);
            });
            try {
                writer(path, [&](int step, DbfTable &, bool done) { *shared = done ? 0 : step; });
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const int step = *shared;
        munmap(shared, sizeof(int));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return 0;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return -1;
        return step;
    }

    // Kills the writer at its n-th write and reads what it left: the table must open and
    // hold what it held before the step the writer died in, or what it held after it.
    void checkKilledAt(const QString &path, int n, const std::vector<Snapshot> &expected, Writer writer, Snapshot &got, int &step)
    {
        step = runKilled(path, n, {}, writer);
        QVERIFY2(step > 0, qPrintable(QStringLiteral("writer not killed at write %1").arg(n)));
        DbfTable t;
        try {
            t.open(path, {true, false});
        } catch (const ERROR &e) {
            QFAIL(qPrintable(QStringLiteral("write %1: table does not open: %2").arg(n).arg(QString::fromUtf8(e.what()))));
        }
        got = snapshot(t);
        const Snapshot &before = expected[size_t(step - 1)];
        const Snapshot &after = expected[size_t(step)];
        QVERIFY2(got == before || got == after,
                 qPrintable(QStringLiteral("write %1 in step %2:\n got    %3\n before %4\n after  %5")
                                .arg(n).arg(step).arg(describe(got).left(600), describe(before).left(600), describe(after).left(600))));
    }

    QString freshCopy(int n)
    {
        const QString dir = tmp_.filePath(QStringLiteral("run%1").arg(n));
        copyFixture(QFileInfo(fixture_).absolutePath(), dir);
        return QDir(dir).filePath(QStringLiteral("cards.dbf"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        fixture_ = tmp_.filePath(QStringLiteral("fixture/cards.dbf"));
        QDir().mkpath(QFileInfo(fixture_).absolutePath());
        makeFixture(fixture_);

        // The reference run: what the table holds after each step, and how many writes
        // the whole sequence makes.
        const QString path = freshCopy(0);
        {
            DbfTable t;
            t.open(path, {true, true});
            expected_.push_back(snapshot(t));
        }
        const ScopedHook countWrites(DbFile::writeHook(), [this](const QString &, int64_t, int64_t) { ++totalWrites_; });
        runSteps(path, [this, &path](int step, DbfTable &t, bool done) {
            if (!done)
                return;
            if (t.isOpen()) {
                expected_.push_back(snapshot(t));
            } else {
                DbfTable reader;
                reader.open(path, {true, true});
                expected_.push_back(snapshot(reader));
            }
            Q_UNUSED(step);
        });
        QVERIFY(totalWrites_ > 20);
        QVERIFY(expected_.size() == 15);
        QVERIFY(expected_[11].size() == 5); // the pack dropped two records
    }

    void killedAtEveryWrite()
    {
        for (int n = 1; n <= totalWrites_; ++n) {
            const QString path = freshCopy(n);
            Snapshot got;
            int step = 0;
            checkKilledAt(path, n, expected_, runSteps, got, step);
            if (QTest::currentTestFailed())
                return;

            // And it goes on working: new memo text must not land on a live memo.
            DbfTable t;
            t.open(path, {false, false});
            QVERIFY(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.$*")}).isEmpty());
            update(t, 1, [&](QByteArray &r) { t.putField(r, kNotes, text(1100, 5)); });
            append(t, QStringLiteral("check"), 2, text(600, 6));
            Snapshot later = snapshot(t);
            QCOMPARE(later.size(), got.size() + 1);
            QCOMPARE(later[0].notes, text(1100, 5));
            QCOMPARE(later.back().notes, text(600, 6));
            for (size_t i = 1; i < got.size(); ++i)
                QVERIFY2(later[i] == got[i], qPrintable(QStringLiteral("write %1: record %2 changed").arg(n).arg(i + 1)));
            t.close();
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
        }
        // Past the last write the writer finishes.
        QCOMPARE(runKilled(freshCopy(0), totalWrites_ + 1), 0);
    }

    void bulkAppendKilledAtEveryWrite()
    {
        // The reference run: the table after each step, and the writes of the whole run.
        std::vector<Snapshot> expected;
        int writes = 0;
        const QString path = freshCopy(2000);
        {
            DbfTable t;
            t.open(path, {true, true});
            expected.push_back(snapshot(t));
        }
        {
            const ScopedHook countWrites(DbFile::writeHook(), [&writes](const QString &, int64_t, int64_t) { ++writes; });
            runBulkSteps(path, [&](int, DbfTable &t, bool done) {
                if (!done)
                    return;
                if (t.isOpen()) {
                    expected.push_back(snapshot(t));
                    return;
                }
                DbfTable reader;
                reader.open(path, {true, true});
                expected.push_back(snapshot(reader));
            });
        }
        QCOMPARE(expected.size(), size_t(9));
        QCOMPARE(expected[2].size(), expected[1].size() + 3);
        QCOMPARE(expected[3].size(), expected[2].size() + 256); // written by the add that filled it
        QCOMPARE(expected[3].back().notes, text(1022, char(255)));
        QCOMPARE(expected[7][expected[7].size() - 2].notes, text(1500, char(13)));
        QCOMPARE(expected[7].back().notes, QString()); // none put: no block
        QVERIFY(writes >= 16);

        for (int n = 1; n <= writes; ++n) {
            const QString run = freshCopy(2000 + n);
            Snapshot got;
            int step = 0;
            checkKilledAt(run, n, expected, runBulkSteps, got, step);
            if (QTest::currentTestFailed())
                return;
            const Snapshot &after = expected[size_t(step)];
            // dbfread reads on to the end marker whatever the count says: it finds every
            // record the engine does, and past them at most the batch being written,
            // whole, with its memo text.
            if (const auto rows = readByDbfread(run)) {
                const QStringList engine = liveRows(got), whole = liveRows(after);
                QVERIFY2(rows->mid(0, engine.size()) == engine && whole.mid(0, rows->size()) == *rows,
                         qPrintable(QStringLiteral("write %1: dbfread reads %2 records, the engine %3, the step makes %4: %5")
                                        .arg(n).arg(rows->size()).arg(engine.size()).arg(whole.size()).arg(rows->value(0).left(40))));
            }
            // Text written later never lands on a memo the table holds.
            DbfTable t;
            t.open(run, {false, false});
            append(t, QStringLiteral("check"), 2, text(800, 6));
            const Snapshot later = snapshot(t);
            QCOMPARE(later.size(), got.size() + 1);
            QVERIFY(std::equal(got.begin(), got.end(), later.begin()));
            QCOMPARE(later.back().notes, text(800, 6));
            t.close();
            QDir(QFileInfo(run).absolutePath()).removeRecursively();
        }
        QCOMPARE(runKilled(freshCopy(2999), writes + 1, {}, runBulkSteps), 0);
    }

    // A pack killed once its marker exists, at each point of the swap, is rolled forward
    // by the next open.
    void interruptedPackRollsForward_data()
    {
        QTest::addColumn<int>("renamed");
        QTest::newRow("nothing renamed") << 0;
        QTest::newRow("memo renamed") << 1;
        QTest::newRow("both renamed") << 2;
    }
    void interruptedPackRollsForward()
    {
        QFETCH(int, renamed);
        const QString path = freshCopy(1000 + renamed);
        const int step = runKilled(path, 0, [](const QString &file) { return file.endsWith(QLatin1String(".$pk")); });
        QCOMPARE(step, 11);
        const QDir dir = QFileInfo(path).absoluteDir();
        QVERIFY(dir.exists(QStringLiteral("cards.$pk")));
        QVERIFY(dir.exists(QStringLiteral("cards.$db")));
        QVERIFY(dir.exists(QStringLiteral("cards.$dt")));
        auto swapIn = [&](const QString &from, const QString &to) {
            QVERIFY(QFile::remove(dir.filePath(to)));
            QVERIFY(QFile::rename(dir.filePath(from), dir.filePath(to)));
        };
        if (renamed >= 1)
            swapIn(QStringLiteral("cards.$dt"), QStringLiteral("cards.dbt"));
        if (renamed >= 2)
            swapIn(QStringLiteral("cards.$db"), QStringLiteral("cards.dbf"));
        DbfTable t;
        t.open(path, {true, true});
        QVERIFY2(snapshot(t) == expected_[11], qPrintable(describe(snapshot(t))));
        QVERIFY(dir.entryList({QStringLiteral("cards.$*")}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDbfCrash)
#include "test_dbfcrash.moc"
