// Work areas, the command layer and the data server over real table files.
#include "platform/db/DbCommands.h"
#include "platform/db/DbServer.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Quit.h"
#include "platform/runtime/Settings.h"
#include "support_seams.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>

using namespace platform;
using namespace platform::db;

// Lets a Value travel inside a QVariant, which the key column of valueKeysSeek needs for its rows.
Q_DECLARE_METATYPE(platform::Value)

namespace {

// Records the errors the command layer raises and answers them "default".
using testsupport::ErrorLog;

// Several tests lean on this layout. LODE's width of 40 sets the blanks expected in
// navigationEdges and the padding of the exact key in indexFollowsEveryChange, and
// mergeThroughCommands drops DSTAMP by its position, so it has to stay the fifth entry.
const std::vector<FieldDef> kLayoutFields = {
    {QStringLiteral("LODE"), 'C', 40, 0, 0},
    {QStringLiteral("FOID"), 'C', 4, 0, 0},
    {QStringLiteral("OB1"), 'C', 80, 0, 0},
    {QStringLiteral("OT1"), 'M', 10, 0, 0},
    {QStringLiteral("DSTAMP"), 'C', 8, 0, 0},
};

// Adds one committed record and leaves the area standing on it. OB1 is not set. The callers hold
// the table exclusively, so no record lock is taken here.
void addLayout(WorkArea &a, const QString &name, const QString &foid, const QString &memo, const QString &stamp = QString())
{
    a.append();
    a.fieldPut(u"LODE", name);
    a.fieldPut(u"FOID", foid);
    a.fieldPut(u"OT1", memo);
    a.fieldPut(u"DSTAMP", stamp);
    a.commit();
}

// Collects the names along the controlling order, past whatever the filter and the deleted setting
// hide. The backward loop has to test bof and not a record number: stepping off the top leaves the
// area on the first visible record again, and without the flag that record would be collected over
// and over. The area ends up at the end of file or at its beginning, so callers must reposition
// before using it.
QStringList walkNames(WorkArea &a, bool backwards = false)
{
    QStringList names;
    if (backwards) {
        a.goBottom();
        while (!a.bof()) {
            names << a.fieldGet(u"LODE").toText().trimmed();
            a.skip(-1);
        }
    } else {
        a.goTop();
        while (!a.eof()) {
            names << a.fieldGet(u"LODE").toText().trimmed();
            a.skip(1);
        }
    }
    return names;
}

// A table of numbers, dates and logicals, blanks among them, in no order.
const std::vector<FieldDef> kValueFields = {
    {QStringLiteral("AMOUNT"), 'N', 7, 2, 0},
    {QStringLiteral("COUNT"), 'N', 4, 0, 0},
    {QStringLiteral("BORN"), 'D', 8, 0, 0},
    {QStringLiteral("ACTIVE"), 'L', 1, 0, 0},
};

// The members stand in the order of kValueFields, and valueOf relies on that to pair a field name
// with its value.
struct ValueRow
{
    Value amount, count, born, active; // nil: left blank
};

// The position in this list fixes the record number: the first row becomes record 1. The record
// numbers expected by valueKeysSeek follow from it, so a new row belongs at the end, and the
// sorted keys in valueKeysOnDisk must then grow too. Record 3 is blank throughout.
const std::vector<ValueRow> kValueRows = {
    {12.5, 10, QDate(2024, 1, 5), true},
    {-3.25, -5, QDate(1931, 2, 28), false},
    {Value(), Value(), Value(), Value()},
    {0.0, 0, QDate(1899, 12, 31), true},
    {-120.75, -100, QDate(2024, 1, 4), Value()},
    {7.0, 3, Value(), false},
    {-0.5, 9999, QDate(2000, 2, 29), true},
    {1234.56, -999, QDate(2024, 12, 31), false},
    {-999.99, 1, QDate(1, 1, 1), true},
    {0.01, -1, QDate(9999, 12, 31), Value()},
};

// Writes the rows in list order. The local area goes out of scope on return, which releases the
// exclusive hold and lets the caller open the same file.
void makeValueTable(const QString &path)
{
    DbfTable::create(path, kValueFields);
    WorkArea a;
    a.open(path, false, false);
    for (const ValueRow &r : kValueRows) {
        a.append();
        a.fieldPut(u"AMOUNT", r.amount);
        a.fieldPut(u"COUNT", r.count);
        a.fieldPut(u"BORN", r.born);
        a.fieldPut(u"ACTIVE", r.active);
    }
    a.commit();
}

// The field's position in kValueFields picks the value at the same position of the row. The name
// must be one of those four, since a failed search would give an index past the array.
Value valueOf(const ValueRow &r, const QString &field)
{
    const int i = int(std::find_if(kValueFields.begin(), kValueFields.end(), [&](const FieldDef &f) { return f.name == field; }) - kValueFields.begin());
    return std::array<Value, 4>{r.amount, r.count, r.born, r.active}[size_t(i)];
}

// Orders values as dBASE tools do: numbers by amount, dates by day with a blank date
// first, false (and blank) before true.
bool valueLess(const Value &a, const Value &b)
{
    // One date is enough to compare both sides as dates, because a blank may not come as one. Two
    // blank dates are equal: neither is less than the other, as std::stable_sort requires of its
    // comparison.
    if (a.isDate() || b.isDate()) {
        const QDate x = a.toDate(), y = b.toDate();
        return !x.isValid() ? y.isValid() : (y.isValid() && x < y);
    }
    // A blank converts to false, so blanks and false values tie and the stable sort leaves them in
    // record order.
    if (a.isLogical() || b.isLogical())
        return !a.toBool() && b.toBool();
    return a.toNumber() < b.toNumber();
}

// Returns record numbers in forward order whichever way it walked: the backward list is reversed
// at the end. One expected list can therefore check both directions, and a record skipped or met
// twice on the way back shows up as a difference.
std::vector<uint32_t> walkRecnos(WorkArea &a, bool backwards = false)
{
    std::vector<uint32_t> out;
    if (backwards) {
        for (a.goBottom(); !a.bof(); a.skip(-1))
            out.push_back(a.recNo());
        std::reverse(out.begin(), out.end());
    } else {
        for (a.goTop(); !a.eof(); a.skip(1))
            out.push_back(a.recNo());
    }
    return out;
}

} // namespace

// Tests at three levels: WorkArea objects used directly, the DB commands working on the current
// area, and DBSERVER objects. The tests build their tables from nothing in one temporary
// directory, which is emptied after each run, so no test depends on files left by another.
class TestWorkArea : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The default directory and the deleted setting belong to the whole process. init keeps their
    // former values here and cleanup puts them back.
    QString oldDefault;
    bool oldDeleted = false;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // Qt runs this before every test function and, for table-driven ones, before every row. Making
    // the temporary directory the default lets commands and servers find tables by bare names such
    // as walk.
    void init()
    {
        QVERIFY(dir.isValid());
        oldDefault = GetDefault();
        SetDefault(dir.path());
        // The call returns the former setting, which is what cleanup restores. True hides deleted
        // records, and the expected walks count on that unless a test switches it off.
        oldDeleted = SetDeleted(true);
    }
    void cleanup()
    {
        // Tables left open by the commands are closed first, because Windows refuses to delete a
        // file that is still open.
        DBCLOSEALL();
        SetDefault(oldDefault);
        SetDeleted(oldDeleted);
        // The directory itself goes and is made again under the same path, so the next run starts
        // empty while the QTemporaryDir object still points at a valid place.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    void navigationEdges()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        WorkArea a;
        a.open(path("layout.dbf"), false, false);
        // Empty table: both flags, phantom record after the last.
        QVERIFY(a.eof() && a.bof());
        QCOMPARE(a.recNo(), 1u);
        // The phantom record reads as blanks, and a character field gives its full width of 40
        // even so.
        QCOMPARE(a.fieldGet(u"LODE").toText(), QString(40, QLatin1Char(' ')));

        for (const char *n : {"a", "b", "c", "d"})
            addLayout(a, QString::fromLatin1(n), QStringLiteral("PC01"), QString());
        // Hides b in the middle, so both walks below have to pass over a deleted record between
        // visible ones.
        a.goTo(2);
        a.deleteRecord();
        QCOMPARE(walkNames(a), QStringList({"a", "c", "d"}));
        QCOMPARE(walkNames(a, true), QStringList({"d", "c", "a"}));

        // Off the bottom: end of file on recno 5; one step back is the last record.
        a.goBottom();
        a.skip(1);
        QVERIFY(a.eof());
        QCOMPARE(a.recNo(), 5u);
        a.skip(-1);
        QCOMPARE(a.recNo(), 4u);
        // Off the top: the flag, standing on the first visible record.
        a.goTop();
        a.skip(-1);
        // Running off the top does not also raise end of file. The area still stands on a readable
        // record.
        QVERIFY(a.bof() && !a.eof());
        QCOMPARE(a.recNo(), 1u);

        // Deleted records show when the runtime does not hide them; goTo reaches them anyway.
        SetDeleted(false);
        QCOMPARE(walkNames(a), QStringList({"a", "b", "c", "d"}));
        SetDeleted(true);
        a.goTo(2);
        QVERIFY(a.deleted());
        a.recall();
        QCOMPARE(walkNames(a).size(), 4);

        a.setFilter([](WorkArea &w) { return w.fieldGet(u"LODE").toText().trimmed() != QLatin1String("c"); });
        QCOMPARE(walkNames(a), QStringList({"a", "b", "d"}));
        // The walk before this left the area at end of file, so finding d also shows that locate
        // starts from the top and not from the current record.
        QVERIFY(a.locate([](WorkArea &w) { return w.fieldGet(u"LODE").toText().startsWith(QLatin1Char('d')); }));
        QCOMPARE(a.recNo(), 4u);
        // The record named c exists but the filter hides it. A failed locate leaves the area at
        // end of file.
        QVERIFY(!a.locate([](WorkArea &w) { return w.fieldGet(u"LODE").toText().startsWith(QLatin1Char('c')); }));
        QVERIFY(a.eof());
    }

    // A change dropped before it was written leaves the record, its memo and the index
    // as they were, however the area moves or closes afterwards.
    void revertDropsPendingChange()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        WorkArea a;
        a.open(path("layout.dbf"), false, false);
        addLayout(a, QStringLiteral("kept"), QStringLiteral("PC01"), QStringLiteral("memo kept"));
        addLayout(a, QStringLiteral("other"), QStringLiteral("PC01"), QString());
        a.createIndex(path("lname.ntx"), QStringLiteral("LODE"), false);
        a.goTo(1);
        // The new name would sort behind other. Had the dropped change reached the index, the walk
        // after reopening would give the two names the other way round.
        a.fieldPut(u"LODE", QStringLiteral("zz changed"));
        a.fieldPut(u"OT1", QStringLiteral("memo changed"));
        a.revert();
        QCOMPARE(a.fieldGet(u"LODE").toText().trimmed(), QStringLiteral("kept"));
        // Moving away and closing are moments when a pending change gets written. Both happen
        // after the revert, so a change that was merely hidden would reach the disk here.
        a.goBottom();
        a.close();
        // Reopening makes the checks below read what the files hold and not what the first area
        // kept in memory.
        a.open(path("layout.dbf"), false, false);
        a.setIndex(path("lname.ntx"));
        QCOMPARE(walkNames(a), QStringList({"kept", "other"}));
        a.goTop();
        QCOMPARE(a.fieldGet(u"OT1").toText(), QStringLiteral("memo kept"));
    }

    void indexFollowsEveryChange()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        WorkArea a;
        a.open(path("layout.dbf"), false, false);
        addLayout(a, QStringLiteral("Rose"), QStringLiteral("PC03"), QStringLiteral("m1"));
        addLayout(a, QStringLiteral("Lily"), QStringLiteral("PC01"), QStringLiteral("m2"));
        a.createIndex(path("lname.ntx"), QStringLiteral("LODE+FOID"), false);
        // A new index takes control at once as order 1, so the walks below follow it without a
        // setOrder.
        QCOMPARE(a.order(), 1);
        addLayout(a, QStringLiteral("Dove"), QStringLiteral("PC04"), QStringLiteral("m3"));
        addLayout(a, QStringLiteral("Lily"), QStringLiteral("PC03"), QStringLiteral("m4"));
        // The two records named Lily differ in FOID alone, so PC01 comes before PC03 although both
        // share the name.
        QCOMPARE(walkNames(a), QStringList({"Dove", "Lily", "Lily", "Rose"}));

        // A key change moves the record in the order.
        QVERIFY(a.seek(QStringLiteral("Rose")));
        a.fieldPut(u"LODE", QStringLiteral("Cross"));
        // Skipping by zero names no other record, yet the new key has to be in the index by the
        // time the walk begins.
        a.skip(0);
        QCOMPARE(walkNames(a), QStringList({"Cross", "Dove", "Lily", "Lily"}));
        QCOMPARE(walkNames(a, true), QStringList({"Lily", "Lily", "Dove", "Cross"}));

        // Exact key (name padded to 40, then format), partial key, and a miss.
        QVERIFY(a.seek(QStringLiteral("Lily").leftJustified(40) + QStringLiteral("PC03")));
        QCOMPARE(a.fieldGet(u"OT1").toText(), QStringLiteral("m4"));
        // A shorter key matches any key that begins with it, and the first of them in the order
        // wins: the Lily with PC01.
        QVERIFY(a.seek(QStringLiteral("Li")));
        QCOMPARE(a.fieldGet(u"FOID").toText(), QStringLiteral("PC01"));
        // No key begins with Lz. A plain seek that misses goes to the end of file and not to a
        // neighbour.
        QVERIFY(!a.seek(QStringLiteral("Lz")));
        QVERIFY(a.eof());
        // E falls between Dove and Lily. The result is still false, because soft changes where the
        // area stands and not whether the key was found.
        QVERIFY(!a.seek(QStringLiteral("E"), true)); // soft: stands on the next greater key
        QVERIFY(!a.eof());
        QCOMPARE(a.fieldGet(u"LODE").toText().trimmed(), QStringLiteral("Lily"));

        // A deleted record is passed over by seek.
        QVERIFY(a.seek(QStringLiteral("Dove")));
        // Dove's key occurs once, so after the deletion the seek has nothing visible left to land
        // on.
        a.deleteRecord();
        QVERIFY(!a.seek(QStringLiteral("Dove")));

        // The index file reopened on the table gives the same order.
        a.close();
        a.open(path("layout.dbf"), false, false);
        a.setIndex(path("lname.ntx"));
        QCOMPARE(walkNames(a), QStringList({"Cross", "Lily", "Lily"}));
    }

    // Indexes on one numeric, date or logical field are in the order of the values,
    // negative numbers and blanks included, in both directions, after changes, and
    // when the index file is opened again.
    void valueKeysOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("N(7,2)") << QStringLiteral("AMOUNT");
        QTest::newRow("N(4,0)") << QStringLiteral("COUNT");
        QTest::newRow("D") << QStringLiteral("BORN");
        QTest::newRow("L") << QStringLiteral("ACTIVE");
    }
    void valueKeysOrder()
    {
        QFETCH(QString, field);
        makeValueTable(path("values.dbf"));
        WorkArea a;
        a.open(path("values.dbf"), false, false);
        // Works out the order from the field values, independently of the index. Rows are gathered
        // in record order and sorted stably, so equal values stay in order of record number, as
        // the index is expected to keep equal keys.
        const auto expected = [&] {
            std::vector<std::pair<Value, uint32_t>> rows;
            for (a.goTop(); !a.eof(); a.skip(1))
                rows.emplace_back(a.fieldGet(field), a.recNo());
            std::stable_sort(rows.begin(), rows.end(), [](const auto &x, const auto &y) { return valueLess(x.first, y.first); });
            std::vector<uint32_t> recnos;
            for (const auto &r : rows)
                recnos.push_back(r.second);
            return recnos;
        };
        // The rows must be gathered in record order. Under a controlling index the stable sort
        // would take over that index's order among equal values and could hide a mistake in it.
        a.setOrder(0);
        const std::vector<uint32_t> byValue = expected();
        a.createIndex(path("values.ntx"), field, false);
        QCOMPARE(walkRecnos(a), byValue);
        // The backward walk must give the same list, equal keys included.
        QCOMPARE(walkRecnos(a, true), byValue);

        // A changed value moves its record; an added one takes its place.
        a.goTo(1);
        // Record 1 takes over the value of record 5. For AMOUNT, 12.5 becomes -120.75, and the
        // record has to move ahead of record 5, its equal with the higher number.
        a.fieldPut(field, valueOf(kValueRows[4], field));
        a.append();
        // The new record 11 repeats the value of record 2, so it belongs behind that record among
        // the equal keys.
        a.fieldPut(field, valueOf(kValueRows[1], field));
        a.commit();
        // Order 0 is record order again for gathering the rows, and order 1 then brings the same
        // index back into control.
        a.setOrder(0);
        const std::vector<uint32_t> changed = expected();
        a.setOrder(1);
        QCOMPARE(walkRecnos(a), changed);

        a.close();
        // Opened shared and read-only this time, so the walks have to manage with the index as it
        // was saved.
        a.open(path("values.dbf"), true, true);
        a.setIndex(path("values.ntx"));
        QCOMPARE(walkRecnos(a), changed);
        QCOMPARE(walkRecnos(a, true), changed);
    }

    // The keys on disk are the ones Clipper stores, so other dBASE tools seek in them.
    void valueKeysOnDisk()
    {
        makeValueTable(path("values.dbf"));
        WorkArea a;
        a.open(path("values.dbf"), false, false);
        a.createIndex(path("amount.ntx"), QStringLiteral("AMOUNT"), false);
        a.createIndex(path("born.ntx"), QStringLiteral("BORN"), false);
        a.createIndex(path("active.ntx"), QStringLiteral("ACTIVE"), false);
        a.close();
        // Reads the raw keys with NtxIndex alone, without a work area, so no conversion back to
        // values can mask a wrong key. For a negative, -3.25 is padded to 0003.25, then 0 (code
        // 48) becomes a comma (44), 3 becomes a closing bracket (41), and the point stays. A
        // larger amount gives smaller codes, and 92 - d lies below the digit 0 throughout, so
        // plain byte order puts -999.99 first and the negatives before zero.
        const auto keys = [&](const char *name) {
            NtxIndex ix;
            ix.open(path(QString::fromLatin1(name)), false, true);
            QList<QByteArray> out;
            for (auto e = ix.first(); e; e = ix.next(*e))
                out << e->key;
            return out;
        };
        // STR(n, 7, 2), blanks to zeros; a negative's digits d turned into 92 - d.
        QCOMPARE(keys("amount.ntx"), QList<QByteArray>({",###.##", ",+*,.%'", ",,,).*'", ",,,,.',", "0000.00", "0000.00", "0000.01", "0007.00",
                                                        "0012.50", "1234.56"}));
        // Dates are stored as year, month and day, so byte order is date order. A blank date is
        // eight spaces, which sort before digits; records 3 and 6 have one.
        QCOMPARE(keys("born.ntx"), QList<QByteArray>({"        ", "        ", "00010101", "18991231", "19310228", "20000229", "20240104",
                                                      "20240105", "20241231", "99991231"}));
        // Three rows are false and three are blank, and both kinds are stored as F. The four true
        // rows make up the rest.
        QCOMPARE(keys("active.ntx"), QList<QByteArray>({"F", "F", "F", "F", "F", "F", "T", "T", "T", "T"}));
        NtxIndex ix;
        ix.open(path("amount.ntx"), false, true);
        // The index header carries the width and the decimals of the field, 7 and 2 for AMOUNT.
        QCOMPARE(ix.keyLength(), 7);
        QCOMPARE(ix.keyDecimals(), 2);
    }

    // Seeks by value go through the key conversion of the index.
    void valueKeysSeek_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Value>("key");
        QTest::addColumn<bool>("soft");
        QTest::addColumn<bool>("found");
        QTest::addColumn<uint>("recno"); // 0: end of file
        QTest::newRow("negative") << QStringLiteral("AMOUNT") << Value(-3.25) << false << true << 2u;
        // Records 3 and 4 both have the key 0000.00, one from a blank and one from a real zero.
        // The lower record number comes first.
        QTest::newRow("zero finds the blank") << QStringLiteral("AMOUNT") << Value(0.0) << false << true << 3u;
        // The value is rounded to the field's two decimals before the search, so -120.749 becomes
        // -120.75 and matches record 5.
        QTest::newRow("more decimals than the field") << QStringLiteral("AMOUNT") << Value(-120.749) << false << true << 5u;
        QTest::newRow("miss") << QStringLiteral("AMOUNT") << Value(-1.0) << false << false << 0u;
        // The next amount above -1.00 is -0.50 in record 7.
        QTest::newRow("soft between negatives") << QStringLiteral("AMOUNT") << Value(-1.0) << true << false << 7u;
        // Rounded to two decimals this is zero, so it matches the zero keys exactly and counts as
        // found even though the seek is soft. It must not keep a minus sign, which would give it a
        // key among the negatives.
        QTest::newRow("soft between signs") << QStringLiteral("AMOUNT") << Value(-0.001) << true << true << 3u;
        // The number does not fit in seven characters. It still has to count as greater than the
        // stored amounts, so a soft seek ends at the end of file; its negative in the next row has
        // to land on the smallest, record 9.
        QTest::newRow("soft past the largest") << QStringLiteral("AMOUNT") << Value(1e12) << true << false << 0u;
        QTest::newRow("soft before the smallest") << QStringLiteral("AMOUNT") << Value(-1e12) << true << false << 9u;
        QTest::newRow("whole number") << QStringLiteral("COUNT") << Value(-999) << false << true << 8u;
        QTest::newRow("whole number, soft") << QStringLiteral("COUNT") << Value(2) << true << false << 6u;
        QTest::newRow("date") << QStringLiteral("BORN") << Value(QDate(2024, 1, 4)) << false << true << 5u;
        QTest::newRow("blank date") << QStringLiteral("BORN") << Value(QDate()) << false << true << 3u;
        QTest::newRow("date, soft") << QStringLiteral("BORN") << Value(QDate(1950, 1, 1)) << true << false << 7u;
        // Text is taken as the beginning of a key, so 2024 finds the first date of that year,
        // 20240104 in record 5.
        QTest::newRow("year as partial key") << QStringLiteral("BORN") << Value(QStringLiteral("2024")) << false << true << 5u;
        // Blank and false share the key F. Record 2 is the first of them by number, ahead of the
        // blank record 3.
        QTest::newRow("false finds the blank") << QStringLiteral("ACTIVE") << Value(false) << false << true << 2u;
        QTest::newRow("true") << QStringLiteral("ACTIVE") << Value(true) << false << true << 1u;
    }
    void valueKeysSeek()
    {
        QFETCH(QString, field);
        QFETCH(Value, key);
        QFETCH(bool, soft);
        QFETCH(bool, found);
        QFETCH(uint, recno);
        makeValueTable(path("values.dbf"));
        WorkArea a;
        a.open(path("values.dbf"), false, false);
        a.createIndex(path("values.ntx"), field, false);
        QCOMPARE(a.seek(key, soft), found);
        QCOMPARE(a.found(), found);
        // Recno 0 in the row stands for end of file, where there is no record number to compare.
        QCOMPARE(a.eof(), recno == 0);
        if (recno != 0)
            QCOMPARE(a.recNo(), uint32_t(recno));
    }

    // Walks through the controlling order (which reads entries ahead) mixed with
    // seeks, jumps, key changes, deletions and appends, against a model of the order.
    void indexWalkAgainstModel_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("key");
        QTest::newRow("exclusive, character key") << false << QStringLiteral("NAME");
        QTest::newRow("shared, character key") << true << QStringLiteral("NAME");
        QTest::newRow("exclusive, numeric key") << false << QStringLiteral("AMOUNT");
        QTest::newRow("shared, numeric key") << true << QStringLiteral("AMOUNT");
    }
    void indexWalkAgainstModel()
    {
        QFETCH(bool, shared);
        QFETCH(QString, key);
        const bool numeric = key == QLatin1String("AMOUNT");
        DbfTable::create(path("walk.dbf"), {{QStringLiteral("NAME"), 'C', 8, 0, 0}, {QStringLiteral("AMOUNT"), 'N', 6, 1, 0}});
        // Fixed seeds, one for each sharing mode, so that the operation number in a failure
        // message leads to the same operation on the next run.
        std::mt19937 rng(shared ? 11u : 7u);
        struct Row
        {
            QString name;
            double amount = 0;
            bool deleted = false;
        };
        std::vector<Row> rows;
        // Keys are drawn from a small set so that many are equal: 25 names of two letters from A
        // to E, and 21 amounts from -5.0 to 5.0 in halves. The remainder is turned into an int
        // before 10 is taken off, because the generator's numbers are unsigned and would wrap
        // below zero: a remainder of 3 gives -7 / 2 = -3.5.
        auto randomRow = [&] {
            return Row{QString(QChar(u'A' + int(rng() % 5))) + QChar(u'A' + int(rng() % 5)), double(int(rng() % 21) - 10) / 2, false};
        };
        WorkArea a;
        a.open(path("walk.dbf"), shared, false);
        auto put = [&](const Row &r) {
            a.fieldPut(u"NAME", r.name);
            a.fieldPut(u"AMOUNT", r.amount);
        };
        // Row r - 1 of the model stands for record r from here on. About one record in eight is
        // deleted before the index is built.
        for (int i = 0; i < 600; ++i) {
            rows.push_back(randomRow());
            a.append();
            put(rows.back());
            if (rng() % 8 == 0) {
                rows.back().deleted = true;
                a.deleteRecord();
            }
        }
        a.createIndex(path("walk.ntx"), key, false);

        // The visible records in index order.
        auto order = [&] {
            std::vector<uint32_t> out;
            for (uint32_t r = 1; r <= rows.size(); ++r) {
                if (!rows[r - 1].deleted)
                    out.push_back(r);
            }
            // The record numbers go in ascending, and the stable sort keeps them so among equal
            // keys, the same rule that before applies.
            std::stable_sort(out.begin(), out.end(), [&](uint32_t x, uint32_t y) {
                return numeric ? rows[x - 1].amount < rows[y - 1].amount : rows[x - 1].name < rows[y - 1].name;
            });
            return out;
        };
        // Where a record stands in the order, visible or not: (value, recno) compared.
        auto before = [&](uint32_t x, uint32_t y) {
            // The current record may be deleted and so missing from order(). Comparing keys and
            // then record numbers still gives it a place from which the next visible neighbour can
            // be found.
            const Row &rx = rows[x - 1], &ry = rows[y - 1];
            if (numeric ? rx.amount != ry.amount : rx.name != ry.name)
                return numeric ? rx.amount < ry.amount : rx.name < ry.name;
            return x < y;
        };
        uint32_t at = 0; // 0: end of file
        bool bof = false;
        // Moves the model by one visible record. Going forward past the last one gives 0, the end
        // of file; going back from there gives the last visible record; going back past the first
        // raises bof and stays put. A forward step needs at to be other than 0, since before reads
        // rows[at - 1], and the callers check that first.
        auto stepModel = [&](int direction) {
            const std::vector<uint32_t> o = order();
            if (direction > 0) {
                const auto it = std::find_if(o.begin(), o.end(), [&](uint32_t r) { return before(at, r); });
                at = it == o.end() ? 0 : *it;
            } else if (at == 0) {
                at = o.empty() ? 0 : o.back();
                bof = o.empty();
            } else {
                const auto it = std::find_if(o.rbegin(), o.rend(), [&](uint32_t r) { return before(r, at); });
                if (it == o.rend())
                    bof = true;
                else
                    at = *it;
            }
        };

        a.goTop();
        at = order().empty() ? 0 : order().front();
        for (int op = 0; op < 2500; ++op) {
            // Walking takes most of the draws, since reading ahead is what the other operations
            // can upset. The bands fall through: a change drawn at end of file, or a delete drawn
            // there or on a record already deleted, becomes an append.
            const uint32_t pick = rng() % 100;
            bof = false;
            QString what;
            if (pick < 45) {
                what = QStringLiteral("skip");
                a.skip(1);
                if (at != 0)
                    stepModel(1);
            } else if (pick < 60) {
                what = QStringLiteral("skip back");
                a.skip(-1);
                stepModel(-1);
            } else if (pick < 65) {
                // Between -5 and 5. The model stops early at the end of file or at the top, as a
                // longer skip is expected to.
                const int n = int(rng() % 11) - 5;
                what = QStringLiteral("skip %1").arg(n);
                a.skip(n);
                for (int i = 0; i < n && at != 0; ++i)
                    stepModel(1);
                for (int i = 0; i > n && !bof; --i)
                    stepModel(-1);
                if (n == 0)
                    bof = false;
            } else if (pick < 68) {
                what = QStringLiteral("top");
                a.goTop();
                at = order().empty() ? 0 : order().front();
            } else if (pick < 71) {
                what = QStringLiteral("bottom");
                a.goBottom();
                at = order().empty() ? 0 : order().back();
            } else if (pick < 77) {
                const Row probe = randomRow();
                const QString prefix = probe.name.left(1 + int(rng() % 2));
                what = QStringLiteral("seek");
                if (numeric)
                    a.seek(probe.amount, true);
                else
                    a.seek(prefix, true);
                const std::vector<uint32_t> o = order();
                const auto it = std::find_if(o.begin(), o.end(), [&](uint32_t r) {
                    // Just the first letters are compared, as many as the key has: B stops at the
                    // first name starting with B or a later letter. The list holds visible records
                    // alone, so the seek must also pass over deleted ones.
                    return numeric ? rows[r - 1].amount >= probe.amount : rows[r - 1].name.left(prefix.size()) >= prefix;
                });
                at = it == o.end() ? 0 : *it;
            } else if (pick < 85 && at != 0) {
                what = QStringLiteral("change");
                // A shared table needs the record lock before a change. An exclusive one has to
                // grant it as well, so one path serves both rows.
                QVERIFY(a.rLock());
                // The record keeps its deleted mark and just its values change. The model sees the
                // new key at once, while the area may still hold the change as pending, so the
                // next operation has to work from the new place in the order.
                rows[at - 1] = Row{randomRow().name, randomRow().amount, rows[at - 1].deleted};
                put(rows[at - 1]);
            } else if (pick < 89 && at != 0 && !rows[at - 1].deleted) {
                what = QStringLiteral("delete");
                QVERIFY(a.rLock());
                a.deleteRecord();
                rows[at - 1].deleted = true;
            } else if (pick < 93) {
                what = QStringLiteral("append");
                rows.push_back(randomRow());
                // No rLock is taken here, even when shared: the record just appended can be
                // written straight away.
                a.append();
                put(rows.back());
                at = uint32_t(rows.size());
            } else {
                // A jump may pick a deleted record, and the area must stand on it all the same.
                // The next step then starts from a place that the visible order does not contain.
                at = 1 + rng() % uint32_t(rows.size());
                what = QStringLiteral("go to %1").arg(at);
                a.goTo(at);
            }
            const QByteArray where = QStringLiteral("op %1 (%2)").arg(op).arg(what).toLatin1();
            QVERIFY2(a.eof() == (at == 0), where.constData());
            if (at != 0)
                QVERIFY2(a.recNo() == at, (where + " at " + QByteArray::number(a.recNo()) + " expected " + QByteArray::number(at)).constData());
            // bof is compared after a single step back and not after the other operations, which
            // are checked by end of file and record number.
            if (what.startsWith(QLatin1String("skip back")))
                QVERIFY2(a.bof() == bof, where.constData());
        }
        a.goTop();
        QCOMPARE(walkRecnos(a), order());
    }

    // Damage a walk meets through the data server, each error answered "default" as a
    // caller that goes on answers it: an index naming records the table no longer holds
    // (they were packed away behind its back), or an index page that does not read. A
    // walk passes over a record it cannot read, as over the hidden ones beside it, and
    // ends at a page it cannot read; it never stays put, and every walk that met damage
    // says so.
    void walkMovesOnPastDamage_data()
    {
        QTest::addColumn<QString>("damage"); // "records": ten records lost; "page": a leaf page
        QTest::addColumn<bool>("shared");
        QTest::addColumn<int>("step"); // the SKIP of each turn; below 0 walks from the bottom
        QTest::addColumn<bool>("filtered");
        QTest::newRow("records lost, forward") << "records" << false << 1 << false;
        QTest::newRow("records lost, shared, backward, filtered") << "records" << true << -1 << true;
        QTest::newRow("records lost, three at a time, filtered") << "records" << false << 3 << true;
        QTest::newRow("records lost, shared, two back at a time") << "records" << true << -2 << false;
        QTest::newRow("page damaged, forward") << "page" << false << 1 << false;
        QTest::newRow("page damaged, shared, backward, filtered") << "page" << true << -1 << true;
    }
    void walkMovesOnPastDamage()
    {
        QFETCH(QString, damage);
        QFETCH(bool, shared);
        QFETCH(int, step);
        QFETCH(bool, filtered);
        const bool lose = damage == QLatin1String("records");
        // 300 names in no order, every seventh record deleted; the last ten lost or not.
        const auto nameOf = [](uint32_t r) { return QStringLiteral("N%1").arg(r * 37 % 301, 3, 10, QLatin1Char('0')); };
        const auto hidden = [](uint32_t r) { return r % 7 == 0; };
        // The same rule builds the model and serves as the server's filter below. Without
        // filtering it lets every name through.
        const auto passes = [&](const QString &name) { return !filtered || !name.endsWith(QLatin1Char('5')); };
        // No two records share a name: 37 and 301 have no common factor, so r * 37 % 301 differs
        // for each r from 1 to 300. Record 1 gets N037 and record 9 gets 333 % 301 = 32, so N032.
        // The sorted model therefore has no ties to settle.
        DbfTable::create(path("walk.dbf"), {{QStringLiteral("NAME"), 'C', 20, 0, 0}});
        {
            WorkArea a;
            a.open(path("walk.dbf"), false, false);
            for (uint32_t r = 1; r <= 300; ++r) {
                a.append();
                a.fieldPut(u"NAME", nameOf(r));
                // Marks records 291 to 300, the ones the pack below will drop. The index is built
                // while they are still in the table.
                if (lose && r > 290)
                    a.deleteRecord();
            }
            a.createIndex(path("walk.ntx"), QStringLiteral("NAME"), false);
        }
        if (lose) {
            // Packs through the bare table, with no index attached, so the index keeps ten entries
            // pointing past record 290.
            DbfTable t;
            t.open(path("walk.dbf"), {false, false});
            t.pack();
        }
        {
            WorkArea a;
            a.open(path("walk.dbf"), false, false);
            a.setIndex(path("walk.ntx"));
            // These deletions must come after the pack, which would otherwise remove these records
            // too and renumber the ones behind them, and the names would no longer follow from the
            // record numbers.
            for (uint32_t r = 7; r <= a.recCount(); r += 7) {
                a.goTo(r);
                a.deleteRecord();
            }
        }
        const uint32_t records = lose ? 290 : 300;
        if (!lose) {
            // A leaf page in the middle of the tree (the build writes leaves in key
            // order, each parent after its children) claims more items than fit.
            QFile index(path("walk.ntx"));
            QVERIFY(index.open(QIODevice::ReadWrite));
            const QByteArray head = index.read(8);
            // The header holds the offset of the root page from byte 4, lowest byte first. Three
            // bytes are plenty for a file of this size.
            const qint64 root = qint64(quint8(head[4])) | qint64(quint8(head[5])) << 8 | qint64(quint8(head[6])) << 16;
            QVERIFY(index.size() >= 8 * 1024);
            // The page about to be damaged must not be the root, or the walk would fail before
            // reading a single record.
            QVERIFY(root != 3 * 1024);
            QVERIFY(index.seek(3 * 1024));
            // A page begins with its item count in two bytes. This makes it 65535, far more than
            // 1024 bytes can hold.
            QCOMPARE(index.write("\xff\xff", 2), qint64(2));
        }
        QStringList visible; // the walk's order, from the model
        for (uint32_t r = 1; r <= records; ++r) {
            if (!hidden(r) && passes(nameOf(r)))
                visible << nameOf(r);
        }
        visible.sort();
        // A backward walk starts from the last name, so the model is turned round before the steps
        // are counted off.
        if (step < 0)
            std::reverse(visible.begin(), visible.end());
        QStringList expected;
        // With a step of 3 the walk should show positions 0, 3, 6 and so on. Hidden, filtered and
        // lost records are not in the list, so they must not use up a step either.
        for (qsizetype i = 0; i < visible.size(); i += std::abs(step))
            expected << visible[i];

        DBSERVER s(QStringLiteral("walk"), shared, false);
        QVERIFY(s.isOpen());
        QVERIFY(s.SETINDEX(QStringLiteral("walk")));
        if (filtered)
            QVERIFY(s.SETFILTER([&](WorkArea &a) { return passes(a.fieldGet(u"NAME").toText().trimmed()); }));
        // Set up after the server is open and its index attached, so the errors counted below come
        // from the walk itself.
        ErrorLog log;
        QStringList walked;
        // Bounded, so that a walk that stays put fails here instead of running on.
        for (step > 0 ? s.GOTOP() : s.GOBOTTOM(); !(step > 0 ? s.EOF_() : s.BOF()) && walked.size() <= 400; s.SKIP(step))
            walked << s.FIELDGET(QStringLiteral("NAME")).toText().trimmed();

        QVERIFY(!log.errors.empty());
        // The damage has to be reported against the index file, since the table itself is sound.
        for (const ERROR &e : log.errors) {
            QCOMPARE(e.GENCODE, uint32_t(EG_CORRUPTION));
            QCOMPARE(QFileInfo(e.FILENAME).fileName(), QStringLiteral("walk.ntx"));
        }
        if (lose) {
            QCOMPARE(walked, expected);
            // Ten entries lead nowhere, and each may be reported once at most.
            QVERIFY(log.errors.size() <= 10);
        } else {
            // As far as the index reads, then the end.
            QVERIFY2(!walked.isEmpty() && walked.size() < expected.size(), qPrintable(walked.join(u' ')));
            QCOMPARE(walked, expected.mid(0, walked.size()));
            // The walk ends at the unreadable page, so it must not be met and reported a second
            // time.
            QCOMPARE(log.errors.size(), size_t(1));
            QVERIFY2(log.errors[0].DESCRIPTION.startsWith(QLatin1String("Index page at")), qPrintable(log.errors[0].DESCRIPTION));
        }
    }

    // The start-up merge of a shipped table into the user's, through the command layer.
    void mergeThroughCommands()
    {
        // The two tables differ on purpose. The shipped one has the extra field NEWFLD; the user's
        // lacks DSTAMP and has a field GONE that the shipped one does not know.
        std::vector<FieldDef> shipped = kLayoutFields;
        shipped.push_back({QStringLiteral("NEWFLD"), 'C', 5, 0, 0});
        DbfTable::create(path("_layout.dbf"), shipped);
        std::vector<FieldDef> old = kLayoutFields;
        old.erase(old.begin() + 4); // no DSTAMP in the old table
        old.push_back({QStringLiteral("GONE"), 'C', 3, 0, 0});
        DbfTable::create(path("layout.dbf"), old);
        {
            WorkArea s;
            s.open(path("_layout.dbf"), false, false);
            addLayout(s, QStringLiteral("Shipped A"), QStringLiteral("PC01"), QStringLiteral("shipped a"), QStringLiteral("20260101"));
            // This key also occurs twice in the user's table, which lets the test show whose
            // record survives.
            addLayout(s, QStringLiteral("Both"), QStringLiteral("PC01"), QStringLiteral("shipped both"), QStringLiteral("20260101"));
            WorkArea c;
            c.open(path("layout.dbf"), false, false);
            for (auto [n, m] : {std::pair{"Both", "mine both"}, {"Mine", "mine"}, {"Both", "second mine"}, {"Dead", "x"}}) {
                c.append();
                c.fieldPut(u"LODE", QString::fromLatin1(n));
                c.fieldPut(u"FOID", QStringLiteral("PC01"));
                c.fieldPut(u"OT1", QString::fromLatin1(m));
                c.fieldPut(u"GONE", QStringLiteral("g"));
            }
            c.deleteRecord(); // "Dead" is not carried over
        }

        // The name is in capitals while the file was created in lower case, so the lookup must not
        // depend on case.
        QVERIFY(DBUSEAREA(true, QStringLiteral("DBFNTX"), QStringLiteral("_LAYOUT.DBF"), QStringLiteral("layouts"), false));
        // Copying the shipped table and then zapping the copy gives an empty table with the
        // shipped structure, into which both sets of records are appended.
        QVERIFY(DBCOPY(QStringLiteral("nustru.dbf")));
        QVERIFY(DBCLOSEALL());
        QVERIFY(DBUSEAREA(true, QStringLiteral("DBFNTX"), QStringLiteral("nustru.dbf"), QStringLiteral("nustru"), false));
        QVERIFY(DBZAP());
        // The user's records must go in first. The unique index below keeps the first record of a
        // key, so their order here decides that the user's version of Both wins over the shipped
        // one.
        QVERIFY(DBAPP(QStringLiteral("layout.dbf")));
        QVERIFY(DBAPP(QStringLiteral("_layout.dbf")));
        QVERIFY(DBCREATEINDEX(QStringLiteral("lname"), QStringLiteral("nustru->LODE + nustru->FOID"), Value(), true));
        // The copy follows the controlling unique index. Records with a repeated key are not in
        // it, so they are left behind, and the rest come out sorted by name.
        QVERIFY(DBCOPY(QStringLiteral("temp.dbf")));
        QVERIFY(DBCLOSEALL());

        WorkArea t;
        t.open(path("temp.dbf"), false, true);
        // The result has the six shipped fields: GONE has disappeared, and NEWFLD and DSTAMP are
        // there.
        QCOMPARE(t.table().fields().size(), shipped.size());
        QStringList rows;
        for (t.goTop(); !t.eof(); t.skip(1))
            rows << t.fieldGet(u"LODE").toText().trimmed() + QLatin1Char('|') + t.fieldGet(u"OT1").toText() + QLatin1Char('|') +
                        t.fieldGet(u"DSTAMP").toText().trimmed();
        // Of three records named Both just the user's first is left, with its own memo and a blank
        // stamp. The shipped record without a counterpart keeps its date.
        QCOMPARE(rows, QStringList({"Both|mine both|", "Mine|mine|", "Shipped A|shipped a|20260101"}));
        QVERIFY(QFile::exists(path("temp.dbt")));
    }

    void sharingBetweenTwoOpens()
    {
        DbfTable::create(path("prayers.dbf"), kLayoutFields);
        {
            WorkArea w;
            w.open(path("prayers.dbf"), false, false);
            addLayout(w, QStringLiteral("One"), QStringLiteral("PC01"), QString());
            addLayout(w, QStringLiteral("Two"), QStringLiteral("PC01"), QString());
        }
        // One name in capitals without an extension and one in full: both must lead to the same
        // file.
        DBSERVER first(QStringLiteral("PRAYERS"), true, false);
        DBSERVER second(QStringLiteral("prayers.dbf"), true, false);
        QVERIFY(first.isOpen() && second.isOpen());

        ErrorLog log;
        // Exclusive open refused while the servers hold it, silently defaulted here.
        QVERIFY(!DBUSEAREA(false, QStringLiteral("DBFNTX"), QStringLiteral("prayers"), QStringLiteral("prayers"), false));
        QCOMPARE(log.errors.size(), size_t(1));
        QCOMPARE(log.errors[0].GENCODE, uint32_t(EG_OPEN));
        QCOMPARE(log.errors[0].OSCODE, uint32_t(OS_SHARING_VIOLATION));
        QVERIFY(log.errors[0].CANDEFAULT);

        // A change needs the record lock; a second open cannot take it meanwhile.
        QVERIFY(!first.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("X")));
        QCOMPARE(first.STATUS()->GENCODE, uint32_t(EG_UNLOCKED));
        QVERIFY(first.RLOCK());
        QVERIFY(!second.RLOCK());
        QVERIFY(first.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("Changed")));
        // There is no COMMIT before this. Unlocking has to write the pending change first, or the
        // other server could lock the record and read the old name.
        QVERIFY(first.UNLOCK());
        QVERIFY(second.RLOCK());
        QCOMPARE(second.FIELDGET(QStringLiteral("LODE")).toText().trimmed(), QStringLiteral("Changed"));

        // An append by one is seen by the other.
        QVERIFY(second.APPEND());
        QVERIFY(second.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("Three")));
        QVERIFY(second.COMMIT());
        // The first server must take the count from the shared file, since its own count was two
        // when it opened.
        QCOMPARE(first.RECCOUNT(), 3u);
        QVERIFY(first.GOBOTTOM());
        QCOMPARE(first.FIELDGET(QStringLiteral("LODE")).toText().trimmed(), QStringLiteral("Three"));

        first.CLOSE();
        second.CLOSE();
        // The same exclusive open that was refused above succeeds once both servers have let go of
        // the file.
        QVERIFY(DBUSEAREA(false, QStringLiteral("DBFNTX"), QStringLiteral("prayers"), QStringLiteral("prayers"), false));
    }

    void packAndReindexThroughCommands()
    {
        DbfTable::create(path("prayers.dbf"), kLayoutFields);
        {
            WorkArea w;
            w.open(path("prayers.dbf"), false, false);
            // Names are added from Prayer 29 down to Prayer 00, so record order is the reverse of
            // name order and the check at the end can tell the two apart.
            for (int i = 0; i < 30; ++i)
                addLayout(w, QStringLiteral("Prayer %1").arg(29 - i, 2, 10, QLatin1Char('0')), QStringLiteral("PC01"), QStringLiteral("text %1").arg(i));
            w.createIndex(path("prname.ntx"), QStringLiteral("LODE"), false);
            for (w.goTop(); !w.eof(); w.skip(1)) {
                // The texts 0, 10 and 20 end in 0, so three of the thirty records go and 27
                // remain.
                if (w.fieldGet(u"OT1").toText().endsWith(QLatin1Char('0')))
                    w.deleteRecord();
            }
        }
        QVERIFY(DBUSEAREA(false, QStringLiteral("DBFNTX"), QStringLiteral("prayers"), QStringLiteral("prayers"), false));
        QVERIFY(DBGOTOP());
        QVERIFY(DBSETINDEX(QStringLiteral("Prname")));
        // Packing moves the remaining records to new numbers, so the index has to be rebuilt
        // before the walk below can trust it.
        QVERIFY(DBPACK());
        QVERIFY(DBREINDEX());
        WorkArea *a = currentArea();
        QVERIFY(a);
        QCOMPARE(a->recCount(), 27u);
        // With deleted records showing, one that the pack left behind would appear in the walk
        // instead of being hidden.
        SetDeleted(false);
        QStringList names;
        for (a->goTop(); !a->eof(); a->skip(1)) {
            QVERIFY(!a->deleted());
            QVERIFY(!a->fieldGet(u"OT1").toText().endsWith(QLatin1Char('0')));
            names << a->fieldGet(u"LODE").toText().trimmed();
        }
        QCOMPARE(names.size(), 27);
        QVERIFY(std::is_sorted(names.begin(), names.end()));
        QVERIFY(DBCLOSEAREA());
    }

    // An abort closes every open table, whoever holds it: the pending change is written.
    void abortClosesServersCleanly()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        DBSERVER s(QStringLiteral("layout"), true, false);
        QVERIFY(s.APPEND());
        QVERIFY(s.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("Pending")));
        // The server has an appended record and a changed field but has had no COMMIT. Closing
        // from outside must write both and leave the server knowing that it is closed.
        closeAllAtQuit();
        QVERIFY(!s.isOpen());
        WorkArea check;
        // An exclusive open also proves that the server no longer holds the file.
        check.open(path("layout.dbf"), false, true);
        QCOMPARE(check.fieldGet(u"LODE").toText().trimmed(), QStringLiteral("Pending"));
    }

    void unopenedServerFailsSafely()
    {
        ErrorLog log;
        // The log answers the error, so the constructor finishes and the server exists without a
        // table. The failure stays readable through STATUS.
        DBSERVER s(QStringLiteral("missing.dbf"), true, false);
        QVERIFY(!s.isOpen());
        QVERIFY(s.STATUS());
        QCOMPARE(s.STATUS()->GENCODE, uint32_t(EG_OPEN));
        QVERIFY(!s.GOTOP());
        QVERIFY(!s.APPEND());
        QVERIFY(!s.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("x")));
        QVERIFY(s.FIELDGET(QStringLiteral("LODE")).isNil());
        // End of file is reported without a table, so a loop that runs until EOF_ ends at once.
        QVERIFY(s.EOF_());
        // The status now describes the later calls, which found no table, and no longer the failed
        // open.
        QCOMPARE(s.STATUS()->GENCODE, uint32_t(EG_NOTABLE));
        QVERIFY(!QFile::exists(path("missing.dbf")));

        // With no error block the error reaches the caller.
        const ScopedHook none(errorBlockHook(), ErrorBlock());
        bool thrown = false;
        try {
            DBUSEAREA(true, QString(), QStringLiteral("missing"), QString(), true);
        } catch (const ERROR &e) {
            // System code 2 means that the file was not found.
            thrown = e.GENCODE == EG_OPEN && e.OSCODE == 2;
        }
        QVERIFY(thrown);
    }
};

QTEST_GUILESS_MAIN(TestWorkArea)
#include "test_workarea.moc"
