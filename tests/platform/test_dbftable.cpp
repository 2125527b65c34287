/*
 * Tests DbfTable, which keeps records in a .dbf file and memo text in a .dbt file beside it. A
 * typical test creates a table with newTable(), fills a record buffer with blankRecord() and
 * putField(), appends it, then reads it back through another open or compares the raw bytes. Memo
 * text goes to the memo file as soon as DbfTable::putField() runs, and the record keeps only a
 * block number. Other tests open one table several times, here or in a second process, to check
 * sharing, locks, buffering and bulk appends. Scopes matter: a table left open makes a later
 * exclusive open fail.
 */
#include "platform/db/DbfTable.h"
#include "platform/runtime/Error.h"
#include "support_process.h"

#include <cerrno>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

using namespace platform;
using namespace platform::db;

// addColumn<Value>() and QFETCH carry Value through Qt's meta-type system, which needs this
// declaration at global scope, ahead of the first use.
Q_DECLARE_METATYPE(platform::Value)

namespace {

// Tests address these fields by index, 0 for NAME to 5 for NOTES, and by byte position. A record
// is one flag byte plus 20 + 10 + 5 + 1 + 8 + 10, so 55 bytes, and NOTES starts at byte 45. A
// change in order or width here also changes the positions written out in layoutOnDisk() and
// damagedFiles().
std::vector<FieldDef> allTypes()
{
    return {
        {QStringLiteral("NAME"), 'C', 20, 0},
        {QStringLiteral("AMOUNT"), 'N', 10, 2},
        {QStringLiteral("COUNT"), 'N', 5, 0},
        {QStringLiteral("ACTIVE"), 'L', 1, 0},
        {QStringLiteral("BORN"), 'D', 8, 0},
        {QStringLiteral("NOTES"), 'M', 10, 0},
    };
}

// The options are filled by position: first whether the open is shared, then whether it is
// read-only. Some tests write the braces themselves, where {true, true} equals shared(true).
DbfTable::OpenOptions shared(bool readOnly = false) { return {true, readOnly}; }

DbfTable::OpenOptions exclusive(bool readOnly = false) { return {false, readOnly}; }

// Runs f and hands back the ERROR it raised (GENCODE 0 when it raised none).
template <class F>
ERROR errorOf(F f)
{
    // Only an ERROR is caught. Any other exception passes through to the test, so it can't be
    // taken for a call that raised nothing.
    try {
        f();
    } catch (const ERROR &e) {
        return e;
    }
    return ERROR();
}

// A file that can't be opened gives the same empty array as an empty file, so a test that needs
// the file to be there has to check its size or content as well.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The old content is dropped before the write, so a shortened image leaves a shorter file. The
// rows of damagedFiles() that cut a file depend on this.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives n ASCII characters, which take n bytes in the memo file, so block counts can be worked out
// from n. The seed shifts the starting letter: memoText(5, 1) is "bcdef". Seeds that differ by 26
// give the same text, while neighbouring seeds differ from the first character on, which shows up
// a memo read from the wrong record.
QString memoText(int n, char seed)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QLatin1Char(char('a' + (seed + i) % 26));
    return s;
}

// One expected row. Tests keep these in record order, so record r is compared with element r - 1.
struct Person
{
    QString name;
    double amount;
    QString notes;
};

// Appends records with a name, an amount and a memo each.
void fill(DbfTable &t, const std::vector<Person> &rows)
{
    // The fields are looked up by name once for the whole list. A table without one of them gives
    // index -1, which putField() refuses with EG_ARG.
    const int name = t.fieldIndex(u"NAME"), amount = t.fieldIndex(u"AMOUNT"), notes = t.fieldIndex(u"NOTES");
    for (const Person &p : rows) {
        // A new blank buffer for each row keeps values of the previous row out of this one and
        // leaves COUNT, ACTIVE and BORN blank.
        QByteArray rec = t.blankRecord();
        t.putField(rec, name, p.name);
        t.putField(rec, amount, p.amount);
        // Non-empty text is written to the memo file here, before the record that points to it is
        // appended. Empty text leaves the field blank and takes no block.
        t.putField(rec, notes, p.notes);
        t.appendRecord(rec);
    }
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row when a slot of the same name
// ending in _data exists. The members live as long as the test object, so files of earlier tests
// stay in tmp_ until the run ends, and each test has to use its own file name.
class TestDbfTable : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;
    // Number of the last table made by newTable(). Tests build the memo file's name from it, which
    // works only until newTable() is called again.
    int serial_ = 0;

    // A fresh table with every field type, in its own file.
    QString newTable(const std::vector<FieldDef> &fields = allTypes())
    {
        // The number goes up before the name is built, so the first table is t1.dbf with t1.dbt
        // beside it. Data-driven tests get a new file for every row.
        const QString path = tmp_.filePath(QStringLiteral("t%1.dbf").arg(++serial_));
        DbfTable::create(path, fields);
        return path;
    }

private slots:
    // Each row gives the value put in, the exact bytes expected in the record and the value
    // expected back. The two values differ where storing loses something: text comes back padded
    // to the field width or cut to it, numbers are rounded to the field's decimals, and nil comes
    // back as the type's blank value.
    void fieldValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Value>("in");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<Value>("out");
        const QString text = QStringLiteral("Mar\u00ed \u20ac \u201cq\u201d");
        // The text has ten characters, each a single byte in Windows-1252 (the euro sign is 0x80),
        // so ten blanks fill the 20-byte field. Blanks are not trimmed on reading, hence the
        // padding in the expected value.
        QTest::newRow("cp1252 text") << "NAME" << Value(text) << QByteArray("Mar\xed \x80 \x93q\x94          ") << Value(text + QString(10, QLatin1Char(' ')));
        // The text has 21 characters and loses its last one without an error, unlike a number that
        // is too wide. The lower-case field name also checks that lookup ignores case.
        QTest::newRow("text cut to width") << "name" << Value(QStringLiteral("Twenty-one characters"))
                                           << QByteArray("Twenty-one character") << Value(QStringLiteral("Twenty-one character"));
        QTest::newRow("text nil") << "NAME" << Value() << QByteArray(20, ' ') << Value(QString(20, QLatin1Char(' ')));
        QTest::newRow("decimals") << "AMOUNT" << Value(1234.5) << QByteArray("   1234.50") << Value(1234.5);
        QTest::newRow("rounded") << "AMOUNT" << Value(2.126) << QByteArray("      2.13") << Value(2.13);
        QTest::newRow("negative") << "AMOUNT" << Value(-12.25) << QByteArray("    -12.25") << Value(-12.25);
        // Rounding -0.001 to two decimals leaves zero, which has to be stored without a minus
        // sign.
        QTest::newRow("negative zero") << "AMOUNT" << Value(-0.001) << QByteArray("      0.00") << Value(0.0);
        QTest::newRow("widest") << "AMOUNT" << Value(-99999.99) << QByteArray(" -99999.99") << Value(-99999.99);
        QTest::newRow("integer") << "COUNT" << Value(42) << QByteArray("   42") << Value(42);
        QTest::newRow("negative integer") << "COUNT" << Value(-9999) << QByteArray("-9999") << Value(-9999);
        // Nil is stored as blanks, and blanks in a number field read back as 0. A nil number and a
        // stored zero therefore differ in the file but not in the value returned.
        QTest::newRow("number nil") << "COUNT" << Value() << QByteArray("     ") << Value(0);
        QTest::newRow("true") << "ACTIVE" << Value(true) << QByteArray("T") << Value(true);
        QTest::newRow("false") << "ACTIVE" << Value(false) << QByteArray("F") << Value(false);
        QTest::newRow("logical nil") << "ACTIVE" << Value() << QByteArray(" ") << Value(false);
        QTest::newRow("date") << "BORN" << Value(QDate(1931, 2, 28)) << QByteArray("19310228") << Value(QDate(1931, 2, 28));
        QTest::newRow("empty date") << "BORN" << Value(QDate()) << QByteArray(8, ' ') << Value(QDate());
        QTest::newRow("date nil") << "BORN" << Value() << QByteArray(8, ' ') << Value(QDate());
        QTest::newRow("memo empty") << "NOTES" << Value(QString()) << QByteArray(10, ' ') << Value(QString());
        // Block 0 of the memo file is its header, so the first text of a new table lands in block
        // 1, and that number is stored right-aligned in ten characters.
        QTest::newRow("memo short") << "NOTES" << Value(QStringLiteral("Rest in peace")) << QByteArray("         1") << Value(QStringLiteral("Rest in peace"));
    }
    void fieldValues()
    {
        QFETCH(QString, field);
        QFETCH(Value, in);
        QFETCH(QByteArray, raw);
        QFETCH(Value, out);
        const QString path = newTable();
        {
            // This scope closes the exclusive open before the shared one below, which would
            // otherwise be refused. It also makes the check read from the file and not from
            // buffers of the writing object.
            DbfTable t;
            t.open(path, exclusive());
            const int f = t.fieldIndex(field);
            QVERIFY(f >= 0);
            QByteArray rec = t.blankRecord();
            t.putField(rec, f, in);
            // The bytes are compared before the append, so a wrong encoding shows up apart from a
            // fault in writing or reading records.
            QCOMPARE(t.rawField(rec, f), raw);
            QCOMPARE(t.appendRecord(rec), 1u);
        }
        DbfTable t;
        t.open(path, shared());
        QByteArray rec;
        t.readRecord(1, rec);
        const Value got = t.getField(rec, t.fieldIndex(field));
        QVERIFY2(got == out, qPrintable(got.asString() + QStringLiteral(" != ") + out.asString()));
    }

    // The field is given by index into allTypes(). The rows separate three failures: a value of
    // the right type that does not fit, a value of the wrong type, and an index outside 0 to 5.
    void fieldErrors_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<Value>("in");
        QTest::addColumn<int>("genCode");
        // With two decimals 1e9 needs 13 characters and the field has 10. In the next row 123456
        // needs six digits where COUNT has five.
        QTest::newRow("number too wide") << 1 << Value(1e9) << int(EG_DATAWIDTH);
        QTest::newRow("integer too wide") << 2 << Value(123456) << int(EG_DATAWIDTH);
        QTest::newRow("not a number") << 1 << Value(std::numeric_limits<double>::quiet_NaN()) << int(EG_DATAWIDTH);
        // A date is stored as eight digits, four of them for the year, so the year 10000 has no
        // place.
        QTest::newRow("date out of range") << 4 << Value(QDate(10000, 1, 1)) << int(EG_DATAWIDTH);
        QTest::newRow("text into number") << 1 << Value(QStringLiteral("12")) << int(EG_DATATYPE);
        QTest::newRow("number into text") << 0 << Value(5) << int(EG_DATATYPE);
        QTest::newRow("text into logical") << 3 << Value(QStringLiteral("T")) << int(EG_DATATYPE);
        QTest::newRow("number into memo") << 5 << Value(5) << int(EG_DATATYPE);
        QTest::newRow("field below range") << -1 << Value(1) << int(EG_ARG);
        QTest::newRow("field above range") << 6 << Value(1) << int(EG_ARG);
    }
    void fieldErrors()
    {
        QFETCH(int, field);
        QFETCH(Value, in);
        QFETCH(int, genCode);
        DbfTable t;
        t.open(newTable(), exclusive());
        QByteArray rec = t.blankRecord();
        // The copy shows that a refused putField() leaves the buffer exactly as it was, so a
        // caller can carry on with the same record after the error.
        const QByteArray before = rec;
        QCOMPARE(int(errorOf([&] { t.putField(rec, field, in); }).GENCODE), genCode);
        QCOMPARE(rec, before);
    }

    void boundsAndBuffers()
    {
        DbfTable t;
        t.open(newTable(), shared());
        QByteArray rec = t.blankRecord();
        t.appendRecord(rec);
        // The table holds one record and numbering starts at 1, so 0 and 2 are the nearest numbers
        // outside the range. Writing to record 2 is refused as well: writeRecord() does not extend
        // the table, only an append does.
        QCOMPARE(errorOf([&] { t.readRecord(0, rec); }).GENCODE, uint32_t(EG_BOUND));
        QCOMPARE(errorOf([&] { t.readRecord(2, rec); }).GENCODE, uint32_t(EG_BOUND));
        QCOMPARE(errorOf([&] { t.writeRecord(2, rec); }).GENCODE, uint32_t(EG_BOUND));
        // A record buffer has to be exactly 55 bytes long here. Three bytes are refused by
        // writing, appending and reading a field alike.
        QCOMPARE(errorOf([&] { t.writeRecord(1, QByteArray(3, ' ')); }).GENCODE, uint32_t(EG_ARG));
        QCOMPARE(errorOf([&] { t.appendRecord(QByteArray(3, ' ')); }).GENCODE, uint32_t(EG_ARG));
        QCOMPARE(errorOf([&] { t.getField(QByteArray(3, ' '), 0); }).GENCODE, uint32_t(EG_ARG));
    }

    void layoutOnDisk()
    {
        const QString path = newTable();
        QVERIFY(QFileInfo::exists(tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_))));
        {
            DbfTable t;
            t.open(path, exclusive());
            // The header is 32 bytes, then 32 for each of the six fields and one terminator, 225
            // in all. Records follow from byte 225.
            QCOMPARE(t.headerLength(), 32 + 32 * 6 + 1);
            QCOMPARE(t.recordLength(), 1 + 20 + 10 + 5 + 1 + 8 + 10);
            QCOMPARE(t.lastUpdate(), QDate::currentDate());
            QByteArray rec = t.blankRecord();
            t.putField(rec, 0, QStringLiteral("x"));
            t.appendRecord(rec);
            t.appendRecord(rec);
            t.commit();
        }
        // The file is read only after the table has been closed by the end of the scope above.
        const QByteArray dbf = fileBytes(path);
        QCOMPARE(uint8_t(dbf[0]), uint8_t(0x83));
        const QDate today = QDate::currentDate();
        // The year is a single byte counted from 1900, so 2025 is stored as 125.
        QCOMPARE(int(uint8_t(dbf[1])), today.year() - 1900);
        QCOMPARE(int(dbf[2]), today.month());
        QCOMPARE(int(dbf[3]), today.day());
        // The record count is a four-byte number with the low byte first. The two lengths after it
        // are two-byte numbers in the same order.
        QCOMPARE(dbf.mid(4, 4), QByteArray("\x02\x00\x00\x00", 4));
        QCOMPARE(dbf.mid(8, 2), QByteArray("\xE1\x00", 2));                    // 225
        QCOMPARE(dbf.mid(10, 2), QByteArray("\x37\x00", 2));                   // 55
        QCOMPARE(dbf.mid(12, 17), QByteArray(17, '\0'));
        QCOMPARE(dbf[29], '\x03'); // language driver: Windows-1252
        QCOMPARE(dbf.mid(30, 2), QByteArray(2, '\0'));
        QCOMPARE(dbf.mid(32, 11), QByteArray("NAME\0\0\0\0\0\0\0", 11));
        QCOMPARE(dbf[32 + 11], 'C');
        // The second field's descriptor starts at byte 64. Its length is at offset 16 and its
        // decimals at offset 17, giving 0x0A and 0x02.
        QCOMPARE(dbf.mid(32 + 32 + 16, 2), QByteArray("\x0A\x02", 2));          // AMOUNT N(10,2)
        QCOMPARE(dbf[224], '\r');
        // Header 225, two records of 55 and the one-byte end marker make 336 bytes. The marker
        // comes once, after the last record.
        QCOMPARE(dbf.size(), 225 + 2 * 55 + 1);
        QCOMPARE(dbf.back(), '\x1A');
        QCOMPARE(dbf[225], ' ');

        const QByteArray dbt = fileBytes(tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_)));
        // No memo text was put, so the memo file is just its 512-byte header block, and the next
        // free block recorded at its start is 1.
        QCOMPARE(dbt.size(), 512);
        QCOMPARE(dbt.left(4), QByteArray("\x01\x00\x00\x00", 4));
        QCOMPARE(dbt[16], '\x03');

        // Without a memo field the first byte is 0x03 in place of 0x83 and no memo file is made.
        // The next table shows that the memo file's extension follows the case of the table's,
        // which matters on file systems that tell the two apart.
        DbfTable::create(tmp_.filePath(QStringLiteral("PLAIN.DBF")), {{QStringLiteral("A"), 'C', 1, 0}});
        QCOMPARE(uint8_t(fileBytes(tmp_.filePath(QStringLiteral("PLAIN.DBF")))[0]), uint8_t(0x03));
        QVERIFY(!QFileInfo::exists(tmp_.filePath(QStringLiteral("PLAIN.DBT"))));
        DbfTable::create(tmp_.filePath(QStringLiteral("UPPER.DBF")), allTypes());
        QVERIFY(QFileInfo::exists(tmp_.filePath(QStringLiteral("UPPER.DBT"))));
    }

    // Each row describes the second field of a table whose first field is a valid NAME, so the row
    // alone is the reason for the refusal.
    void createRejects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<char>("type");
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("dec");
        QTest::newRow("empty name") << "" << 'C' << 5 << 0;
        QTest::newRow("name too long") << "ELEVENCHARS" << 'C' << 5 << 0;
        QTest::newRow("leading digit") << "1ST" << 'C' << 5 << 0;
        QTest::newRow("blank in name") << "A B" << 'C' << 5 << 0;
        // Lower-case "name" collides with the first field NAME, because field names are compared
        // without regard to case.
        QTest::newRow("duplicate name") << "name" << 'C' << 5 << 0;
        QTest::newRow("unknown type") << "X" << 'F' << 5 << 0;
        QTest::newRow("empty text") << "X" << 'C' << 0 << 0;
        // 255 is one more than the longest text field accepted: exclusiveReadsFollowTheFile()
        // creates one of 254.
        QTest::newRow("text too long") << "X" << 'C' << 255 << 0;
        QTest::newRow("number too long") << "X" << 'N' << 20 << 0;
        // Four decimals need a point and at least one digit before it, six characters in all, and
        // the field has five.
        QTest::newRow("too many decimals") << "X" << 'N' << 5 << 4;
        QTest::newRow("date of 9") << "X" << 'D' << 9 << 0;
        QTest::newRow("logical of 2") << "X" << 'L' << 2 << 0;
        QTest::newRow("memo of 4") << "X" << 'M' << 4 << 0;
    }
    void createRejects()
    {
        QFETCH(QString, name);
        QFETCH(char, type);
        QFETCH(int, len);
        QFETCH(int, dec);
        const QString path = tmp_.filePath(QStringLiteral("rejected.dbf"));
        const std::vector<FieldDef> fields{{QStringLiteral("NAME"), 'C', 10, 0}, {name, type, len, dec}};
        QCOMPARE(errorOf([&] { DbfTable::create(path, fields); }).GENCODE, uint32_t(EG_ARG));
        // A table without any fields is refused with the same code.
        QCOMPARE(errorOf([&] { DbfTable::create(path, {}); }).GENCODE, uint32_t(EG_ARG));
    }

    void createRefusesOpenTable()
    {
        const QString path = newTable();
        DbfTable t;
        t.open(path, shared());
        // Creating a table over an open one would replace the file under its reader, so it fails
        // as a sharing violation, even though the open is a shared one.
        const ERROR e = errorOf([&] { DbfTable::create(path, allTypes()); });
        QCOMPARE(e.GENCODE, uint32_t(EG_CREATE));
        QCOMPARE(e.OSCODE, uint32_t(OS_SHARING_VIOLATION));
        t.close();
        DbfTable::create(path, allTypes()); // free again
    }

    void fieldLookupAndDeletedFlag()
    {
        const QString path = newTable();
        {
            DbfTable t;
            t.open(path, exclusive());
            QCOMPARE(t.fieldIndex(u"amount"), 1);
            QCOMPARE(t.fieldIndex(u"Notes"), 5);
            // NOTE is only the beginning of NOTES. The lookup compares whole names and answers -1
            // when nothing matches.
            QCOMPARE(t.fieldIndex(u"NOTE"), -1);
            // Offsets count from the start of the record including its flag byte: 1 for the flag,
            // 20 for NAME and 10 for AMOUNT put COUNT at 31.
            QCOMPARE(t.fields()[2].offset, 1 + 20 + 10);
            QCOMPARE(t.memoPath(), tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_)));
            QByteArray rec = t.blankRecord();
            QVERIFY(!DbfTable::isDeleted(rec));
            t.appendRecord(rec);
            // setDeleted() changes the buffer only. Record 1 is already in the file without the
            // mark, and the next append stores the same content with it.
            DbfTable::setDeleted(rec, true);
            t.appendRecord(rec);
        }
        DbfTable t;
        t.open(path, shared());
        QByteArray rec;
        t.readRecord(1, rec);
        QVERIFY(!DbfTable::isDeleted(rec));
        t.readRecord(2, rec);
        QVERIFY(DbfTable::isDeleted(rec));
        DbfTable::setDeleted(rec, false);
        // Taking the mark off in the buffer has no effect on the file until this write, and the
        // record is then read again to prove it.
        t.writeRecord(2, rec);
        t.readRecord(2, rec);
        QVERIFY(!DbfTable::isDeleted(rec));
    }

    void memos()
    {
        const QString path = newTable();
        const QString memoPath = tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_));
        const QString longText = QStringLiteral("\u00c9l\u00e9gie \u2014 ") + memoText(3000, 3);
        {
            DbfTable t;
            t.open(path, shared());
            QByteArray rec = t.blankRecord();
            // 510 characters and two end markers are exactly 512 bytes. The memo file grows to two
            // blocks, header and text, before any record is appended.
            t.putField(rec, 5, QString(510, QLatin1Char('a'))); // with its two markers: one block
            QCOMPARE(QFileInfo(memoPath).size(), 2 * 512);
            t.appendRecord(rec);
            // One more character makes 513 bytes, so this text takes blocks 2 and 3 and the file
            // grows to four blocks.
            t.putField(rec, 5, QString(511, QLatin1Char('b'))); // spills into a second block
            QCOMPARE(t.rawField(rec, 5), QByteArray("         2"));
            QCOMPARE(QFileInfo(memoPath).size(), 4 * 512);
            t.appendRecord(rec);
            t.putField(rec, 5, longText);
            t.appendRecord(rec);
        }
        const QByteArray dbt = fileBytes(memoPath);
        // The first text starts at byte 512, so its two 0x1A markers are the last two bytes of
        // block 1.
        QCOMPARE(dbt.mid(512 + 510, 2), QByteArray("\x1A\x1A"));
        // The long text has 9 + 3000 characters, 3011 bytes with its markers, which takes six
        // blocks, 4 to 9.
        QCOMPARE(dbt.left(4), QByteArray("\x0A\x00\x00\x00", 4)); // header, 1, 2 and 6 blocks: next free 10
        {
            DbfTable t;
            t.open(path, shared());
            QByteArray rec;
            t.readRecord(1, rec);
            QCOMPARE(t.getField(rec, 5).toText(), QString(510, QLatin1Char('a')));
            t.readRecord(2, rec);
            QCOMPARE(t.getField(rec, 5).toText(), QString(511, QLatin1Char('b')));
            t.readRecord(3, rec);
            QCOMPARE(t.getField(rec, 5).toText(), longText);
            // Rewrite: the new text goes to new blocks, the old ones stay as they were.
            t.putField(rec, 5, QStringLiteral("short now"));
            t.writeRecord(3, rec);
            t.readRecord(2, rec);
            // Empty text clears the block number in the record. The old text stays in the memo
            // file, but nothing points to it any more.
            t.putField(rec, 5, QString());
            QCOMPARE(t.rawField(rec, 5), QByteArray(10, ' '));
            t.writeRecord(2, rec);
        }
        // "short now" took block 10, so the file has 11 blocks. Clearing the memo of record 2
        // neither added nor gave back any. Unused blocks go only when the table is packed or
        // zapped.
        QCOMPARE(QFileInfo(memoPath).size(), 11 * 512);
        DbfTable t;
        t.open(path, shared(true));
        QByteArray rec;
        t.readRecord(3, rec);
        QCOMPARE(t.getField(rec, 5).toText(), QStringLiteral("short now"));
        t.readRecord(2, rec);
        QCOMPARE(t.getField(rec, 5).toText(), QString());
        t.readRecord(1, rec);
        QCOMPARE(t.getField(rec, 5).toText(), QString(510, QLatin1Char('a')));
    }

    void sharedAppendsFromTwoOpens()
    {
        const QString path = newTable();
        DbfTable a, b;
        a.open(path, shared());
        b.open(path, shared());
        // The opens take turns, so each append has to find the current end of both files and not
        // the one its own object saw last. Otherwise "two" would overwrite record 1, or its memo
        // would land on the block of "memo one".
        fill(a, {{QStringLiteral("one"), 1, QStringLiteral("memo one")}});
        fill(b, {{QStringLiteral("two"), 2, QStringLiteral("memo two")}});
        fill(a, {{QStringLiteral("three"), 3, QStringLiteral("memo three")}});
        QCOMPARE(a.recordCount(), 3u);
        QCOMPARE(b.recordCount(), 3u);
        const QStringList names{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        // Both opens have to see the same three records, whichever of them wrote each one.
        for (DbfTable *t : {&a, &b}) {
            QByteArray rec;
            for (uint32_t i = 1; i <= 3; ++i) {
                t->readRecord(i, rec);
                QCOMPARE(t->getField(rec, 0).toText().trimmed(), names[int(i) - 1]);
                QCOMPARE(t->getField(rec, 1).toNumber(), double(i));
                QCOMPARE(t->getField(rec, 5).toText(), QStringLiteral("memo ") + names[int(i) - 1]);
            }
        }
        // A record another open appended is readable without asking for the count first.
        DbfTable c;
        // This open starts with three records on file, and the fourth is added afterwards.
        // readRecord() therefore has to look at the file's count again before it reports a number
        // as out of bounds.
        c.open(path, shared());
        fill(a, {{QStringLiteral("four"), 4, QString()}});
        QByteArray rec;
        c.readRecord(4, rec);
        QCOMPARE(c.getField(rec, 0).toText().trimmed(), QStringLiteral("four"));
    }

    // Records and memo text appended in bulk read back as appended one by one would,
    // batches written by add() and by flush() alike, with another open's appends
    // between the batches; each record's number is handed on once it is written.
    void bulkAppend()
    {
        const QString path = newTable();
        DbfTable t, other;
        t.open(path, shared());
        other.open(path, shared());
        std::vector<uint32_t> written;
        std::vector<Person> expected;
        // The callback gets the final record number together with the record as written, and the
        // memo can be read through it. It uses t, written and expected by reference, so those are
        // declared before bulk and outlive it.
        DbfTable::BulkAppend bulk(t, [&](uint32_t recno, const QByteArray &rec) {
            written.push_back(recno);
            QCOMPARE(t.getField(rec, 0).toText().trimmed(), expected[recno - 1].name);
        });
        auto add = [&](int i) {
            // Every fourth row has no memo. The other lengths run from 100 to 1913 characters, so
            // the texts take different numbers of blocks and a wrong block number in a batch would
            // show.
            const Person p{QStringLiteral("r%1").arg(i), double(i), i % 4 == 3 ? QString() : memoText(100 + 37 * (i % 50), char(i))};
            QByteArray rec = t.blankRecord();
            bulk.putField(rec, 0, p.name);
            bulk.putField(rec, 1, p.amount);
            // Memo text put twice into the same record before the add must count once, with the
            // later text winning.
            bulk.putField(rec, 5, QStringLiteral("replaced before the add"));
            bulk.putField(rec, 5, p.notes);
            // The expected row has to be in place before add(), because add() may write a full
            // batch and run the callback, which looks the row up by record number.
            expected.push_back(p);
            bulk.add(rec);
        };
        int i = 0;
        for (; i < 5; ++i)
            add(i);
        QCOMPARE(other.recordCount(), 0u); // queued, not yet written
        bulk.flush();
        QCOMPARE(other.recordCount(), 5u);
        fill(other, {{QStringLiteral("theirs"), -1, QStringLiteral("their memo")}});
        // This record takes number 6, so it gets its place in the list too. Without it every later
        // row would be compared with the wrong record.
        expected.push_back({QStringLiteral("theirs"), -1, QStringLiteral("their memo")});
        // Memo text enough for several batches: add() writes them as they fill.
        for (; i < 2000; ++i)
            add(i);
        // No flush has been called since the first five rows, so a count above 6 proves that add()
        // has written batches by itself.
        QVERIFY(other.recordCount() > 6u);
        // Text put before a flush belongs to the record added after it.
        QByteArray rec = t.blankRecord();
        // rec has not been added yet when flush() runs. The flush must write the queued records
        // and still keep this text for the add() that follows.
        bulk.putField(rec, 0, QStringLiteral("late"));
        bulk.putField(rec, 5, QStringLiteral("put before the flush"));
        bulk.flush();
        // AMOUNT was left blank in this record and reads back as 0.
        expected.push_back({QStringLiteral("late"), 0, QStringLiteral("put before the flush")});
        bulk.add(rec);
        bulk.flush();
        bulk.flush(); // nothing left: no write

        QCOMPARE(other.recordCount(), uint32_t(expected.size()));
        // The callback reports the records of this bulk append only, so the one appended through
        // the other open is the single difference.
        QCOMPARE(written.size(), expected.size() - 1);
        QVERIFY(std::is_sorted(written.begin(), written.end()));
        QCOMPARE(std::count(written.begin(), written.end(), 6u), 0); // the other open's record
        DbfTable reader;
        reader.open(path, shared(true));
        for (uint32_t r = 1; r <= expected.size(); ++r) {
            reader.readRecord(r, rec);
            const Person &p = expected[r - 1];
            QCOMPARE(reader.getField(rec, 0).toText().trimmed(), p.name);
            QCOMPARE(reader.getField(rec, 1).toNumber(), p.amount);
            QCOMPARE(reader.getField(rec, 5).toText(), p.notes);
        }
        // Raw records in one call, and buffers that are no whole number of records.
        QByteArray two = t.blankRecord() + t.blankRecord();
        // Byte 0 of a record is its flag, so byte 1 is the first character of NAME.
        two[1] = 'x';
        // Appending several records returns the number of the first one. The two records take the
        // numbers size + 1 and size + 2, and an empty buffer returns 0.
        QCOMPARE(t.appendRecords(two), uint32_t(expected.size() + 1));
        QCOMPARE(reader.recordCount(), uint32_t(expected.size() + 2));
        QCOMPARE(t.appendRecords(QByteArray()), 0u);
        // 109 bytes are no multiple of 55, so nothing is written. add() is stricter and takes
        // exactly one record, so it refuses the two that appendRecords() accepts. The unchanged
        // count below confirms both refusals.
        QCOMPARE(errorOf([&] { t.appendRecords(two.chopped(1)); }).GENCODE, uint32_t(EG_ARG));
        QCOMPARE(errorOf([&] { bulk.add(two); }).GENCODE, uint32_t(EG_ARG));
        QCOMPARE(reader.recordCount(), uint32_t(expected.size() + 2));
    }

    // Another workstation, a process of its own, finds every batch once it is written:
    // the header counts it as soon as the writer lets go of the table's lock.
    void bulkAppendSeenByAnotherProcess()
    {
        const QString path = newTable();
        DbfTable t;
        t.open(path, shared());
        // The child reports how many records it finds and whether the last is whole.
        auto seenElsewhere = [&path]() -> int {
            // The result is the number of records found, at most 30 here, or 101 when the last
            // record's memo is wrong, so the two can't be confused.
            return inAnotherProcess([&path] {
                DbfTable reader;
                reader.open(path, {true, true});
                const uint32_t n = reader.recordCount();
                QByteArray rec;
                if (n > 0) {
                    reader.readRecord(n, rec);
                    if (reader.getField(rec, 5).toText() != memoText(900, char(n)))
                        return 101;
                }
                return int(n);
            });
        };
        DbfTable::BulkAppend bulk(t);
        for (int round = 1; round <= 3; ++round) {
            for (int i = 0; i < 10; ++i) {
                QByteArray rec = t.blankRecord();
                // The seed equals the record's number: the first record of round 2 gets 11 and is
                // record 11. That lets the reading process work out the expected memo from the
                // count alone.
                bulk.putField(rec, 5, memoText(900, char((round - 1) * 10 + i + 1)));
                bulk.add(rec);
            }
            // Ten memos of 900 characters have to stay below the size at which add() writes by
            // itself. If batches became smaller than that, this check would find records too
            // early.
            QCOMPARE(seenElsewhere(), (round - 1) * 10);
            bulk.flush();
            QCOMPARE(seenElsewhere(), round * 10);
        }
    }

    // Two processes appending to one shared table side by side, each opening it anew for
    // every record as a workstation does: every open succeeds while the other appends, no
    // record overwrites another and the count holds them all.
    void appendsFromTwoProcesses()
    {
        const QString path = newTable();
        constexpr int kEach = 500;
        int go[2];
        // The pipe holds the child back until the parent is ready to append as well, so the two
        // runs overlap instead of following each other.
        QCOMPARE(::pipe(go), 0);
        auto appendAll = [&path](const QString &prefix) {
            for (int i = 0; i < kEach; ++i) {
                DbfTable t;
                t.open(path, shared());
                QByteArray rec = t.blankRecord();
                t.putField(rec, 0, prefix + QString::number(i));
                t.putField(rec, 2, double(i));
                t.appendRecord(rec);
            }
        };
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            char byte;
            // The read blocks until the parent sends its byte. Code 103 means the start signal
            // never came, 102 that an append threw.
            if (::read(go[0], &byte, 1) != 1)
                _exit(103);
            try {
                appendAll(QStringLiteral("child "));
            } catch (...) {
                code = 102;
            }
            // The child must not return from this function, or it would carry on with the rest of
            // the test run. _exit also leaves out exit handlers and the flushing of output buffers
            // copied from the parent.
            _exit(code);
        }
        ::close(go[0]);
        QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
        ::close(go[1]);
        appendAll(QStringLiteral("parent "));
        int status = 0;
        // The child has to be finished before the exclusive open below, which fails while any
        // other open of the table exists.
        waitpid(pid, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        DbfTable t;
        t.open(path, exclusive(true));
        QCOMPARE(t.recordCount(), uint32_t(2 * kEach));
        // Each process's records are all there, in the order it appended them.
        std::map<QString, int> next{{QStringLiteral("child"), 0}, {QStringLiteral("parent"), 0}};
        QByteArray rec;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            t.readRecord(r, rec);
            const QStringList parts = t.getField(rec, 0).toText().trimmed().split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 2);
            // This check has to come before next[...], which would silently add an unknown prefix
            // with the value 0.
            QVERIFY(next.count(parts[0]));
            // Records of the two processes may interleave in any way, but each process's own
            // numbers have to come in order without a gap. A lost or overwritten record would
            // break the sequence.
            QCOMPARE(parts[1].toInt(), next[parts[0]]);
            QCOMPARE(t.getField(rec, 2).toNumber(), double(next[parts[0]]));
            ++next[parts[0]];
        }
        QCOMPARE(next[QStringLiteral("child")], kEach);
        QCOMPARE(next[QStringLiteral("parent")], kEach);
    }

    // An open that keeps other writers out (a backup) can itself append and commit; it
    // goes on keeping them out, other readers may still join it, and once it lets go
    // another process appends.
    void appendWhileHoldingWriters()
    {
        const QString path = newTable();
        DbfTable t;
        t.open(path, shared());
        // The hold is taken on a shared open. The table's own append and commit below still have
        // to work under it.
        QVERIFY(t.holdWriters());
        fill(t, {{QStringLiteral("mine"), 1, QStringLiteral("memo")}});
        t.commit();
        // In another process: 0 when it appends a record (append), or when it may hold the
        // writers too, as a second backup, and reads what this open wrote (!append).
        auto elsewhere = [&path](bool append) -> int {
            return inAnotherProcess([&path, append] {
                DbfTable other;
                // Opening with write access succeeds while the writers are held. The hold stops
                // the writes, not the open.
                other.open(path, shared());
                if (append) {
                    QByteArray rec = other.blankRecord();
                    other.putField(rec, 0, QStringLiteral("theirs"));
                    other.appendRecord(rec);
                    return 0;
                }
                // Several opens can hold writers out at the same time. Code 104 means the second
                // hold was refused, and 105, which replaces it, that the record of the first open
                // was not readable.
                int code = other.holdWriters() ? 0 : 104;
                QByteArray rec;
                other.readRecord(1, rec);
                if (other.getField(rec, 0).toText().trimmed() != QStringLiteral("mine"))
                    code = 105;
                return code;
            });
        };
        QCOMPARE(elsewhere(false), 0);
        t.releaseWriters();
        // The append in the other process runs only after the release. Open t then has to count
        // and read that record without being reopened.
        QCOMPARE(elsewhere(true), 0);
        QCOMPARE(t.recordCount(), 2u);
        QByteArray rec;
        t.readRecord(2, rec);
        QCOMPARE(t.getField(rec, 0).toText().trimmed(), QStringLiteral("theirs"));
    }

    void readAheadFollowsWritesAndRefresh()
    {
        const QString path = newTable();
        DbfTable a, b;
        a.open(path, shared());
        b.open(path, shared());
        fill(a, {{QStringLiteral("r1"), 1, {}}, {QStringLiteral("r2"), 2, {}}, {QStringLiteral("r3"), 3, {}}});
        QByteArray rec;
        // Reading records 1 and 2 lets a fill its read-ahead buffer, so the write below has to
        // update or drop what is buffered.
        a.readRecord(1, rec);
        a.readRecord(2, rec);
        // Our own write shows at once.
        a.putField(rec, 0, QStringLiteral("mine"));
        a.writeRecord(2, rec);
        a.readRecord(2, rec);
        QCOMPARE(a.getField(rec, 0).toText().trimmed(), QStringLiteral("mine"));
        // Another open's write shows after refresh, and after any lock call.
        b.readRecord(3, rec);
        b.putField(rec, 0, QStringLiteral("theirs"));
        b.writeRecord(3, rec);
        a.refresh();
        a.readRecord(3, rec);
        QCOMPARE(a.getField(rec, 0).toText().trimmed(), QStringLiteral("theirs"));
        // This read after the refresh fills a's buffer again, possibly with the old record 1,
        // before b changes that record. The lock call then has to make the buffer stale, so that a
        // locked record is seen in its current state.
        a.readRecord(2, rec);
        b.readRecord(1, rec);
        b.putField(rec, 0, QStringLiteral("again"));
        b.writeRecord(1, rec);
        QVERIFY(a.lockRecord(1));
        a.readRecord(1, rec);
        QCOMPARE(a.getField(rec, 0).toText().trimmed(), QStringLiteral("again"));
    }

    void sequentialScanBothWays()
    {
        // The single field makes records of 8 bytes, the flag and 7 digits, so 5000 of them take
        // 40,000 bytes.
        const QString path = newTable({{QStringLiteral("N"), 'N', 7, 0}});
        constexpr uint32_t n = 5000; // several read-ahead buffers
        {
            DbfTable t;
            t.open(path, exclusive());
            QByteArray rec = t.blankRecord();
            for (uint32_t i = 1; i <= n; ++i) {
                t.putField(rec, 0, int(i));
                t.appendRecord(rec);
            }
        }
        DbfTable t;
        t.open(path, shared());
        QByteArray rec;
        for (uint32_t i = 1; i <= n; ++i) {
            t.readRecord(i, rec);
            QCOMPARE(t.getField(rec, 0).toNumber(), double(i));
        }
        // The loop ends when i reaches 0. A test for i >= 0 would never end, as the counter is
        // unsigned.
        for (uint32_t i = n; i >= 1; --i) {
            t.readRecord(i, rec);
            QCOMPARE(t.getField(rec, 0).toNumber(), double(i));
        }
        // Long jumps in both directions, then neighbouring records around 2500, check that the
        // position within the buffer is worked out afresh for each read.
        for (uint32_t i : {4000u, 17u, 4999u, 2500u, 2501u, 2499u}) {
            t.readRecord(i, rec);
            QCOMPARE(t.getField(rec, 0).toNumber(), double(i));
        }
    }

    void locksBetweenOpens()
    {
        const QString path = newTable();
        // Held by pointer so that this open can be destroyed in the middle of the test, before the
        // exclusive open.
        auto a = std::make_unique<DbfTable>();
        DbfTable b;
        a->open(path, shared());
        b.open(path, shared());
        // The table is empty, so a lock on a record number does not need the record to exist. Both
        // opens belong to this process and still have to exclude each other.
        QVERIFY(a->lockRecord(1));
        QVERIFY(a->isRecordLocked(1));
        QVERIFY(!b.isRecordLocked(1));
        QVERIFY(!b.lockRecord(1));
        QVERIFY(b.lockRecord(2));
        QVERIFY(!a->lockFile()); // b holds record 2
        b.unlockRecord(2);
        QVERIFY(a->lockFile());  // a's own record lock does not stand in the way
        // A file lock covers every record, so record 7 counts as locked without a lock of its own,
        // and the other open gets neither a record nor the file.
        QVERIFY(a->isRecordLocked(7));
        QVERIFY(!b.lockRecord(3));
        QVERIFY(!b.lockFile());
        // This gives up both the file lock and the earlier lock on record 1, which b can take
        // afterwards.
        a->unlockAll();
        QVERIFY(!a->isRecordLocked(1));
        QVERIFY(b.lockRecord(1));
        QVERIFY(!a->lockRecord(1));
        b.close(); // closing releases every lock
        QVERIFY(a->lockRecord(1));
        QVERIFY(a->lockFile());

        // Exclusive mode grants every lock.
        a.reset();
        DbfTable x;
        x.open(path, exclusive());
        QVERIFY(x.lockRecord(1));
        QVERIFY(x.lockFile());
        QVERIFY(x.isRecordLocked(99));
    }

    // A conflict is expected whenever either side is exclusive. Opening the first one read-only
    // does not soften that, in either mode.
    void openConflicts_data()
    {
        QTest::addColumn<bool>("firstShared");
        QTest::addColumn<bool>("firstReadOnly");
        QTest::addColumn<bool>("secondShared");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("shared, shared") << true << false << true << false;
        QTest::newRow("shared read-only, shared") << true << true << true << false;
        QTest::newRow("shared, exclusive") << true << false << false << true;
        QTest::newRow("shared read-only, exclusive") << true << true << false << true;
        QTest::newRow("exclusive, shared") << false << false << true << true;
        QTest::newRow("exclusive, exclusive") << false << false << false << true;
        QTest::newRow("exclusive read-only, shared") << false << true << true << true;
    }
    void openConflicts()
    {
        QFETCH(bool, firstShared);
        QFETCH(bool, firstReadOnly);
        QFETCH(bool, secondShared);
        QFETCH(bool, conflict);
        const QString path = newTable();
        DbfTable first, second;
        first.open(path, {firstShared, firstReadOnly});
        // The second open always asks for write access, so the rows differ only in its sharing
        // mode.
        const ERROR e = errorOf([&] { second.open(path, {secondShared, false}); });
        if (!conflict) {
            QCOMPARE(e.GENCODE, 0u);
            QVERIFY(second.isOpen());
            return;
        }
        QCOMPARE(e.GENCODE, uint32_t(EG_OPEN));
        QCOMPARE(e.OSCODE, uint32_t(OS_SHARING_VIOLATION));
        QVERIFY(e.CANDEFAULT);
        QVERIFY(e.isSharingConflict());
        QCOMPARE(e.FILENAME, path);
        QVERIFY(!second.isOpen());
        first.close();
        // The same object is used again after its failed open, which therefore must not leave it
        // half open.
        second.open(path, {secondShared, false});
        QVERIFY(second.isOpen());
    }

    void missingFile()
    {
        DbfTable t;
        const ERROR e = errorOf([&] { t.open(tmp_.filePath(QStringLiteral("none.dbf")), shared()); });
        QCOMPARE(e.GENCODE, uint32_t(EG_OPEN));
        // Code 2 stands for a file that does not exist, as opposed to the sharing violation
        // checked in openConflicts().
        QCOMPARE(e.OSCODE, 2u);
    }

    void readOnlyRefusesWrites()
    {
        const QString path = newTable();
        {
            DbfTable t;
            t.open(path, exclusive());
            fill(t, {{QStringLiteral("keep"), 1, QStringLiteral("memo")}});
        }
        // Both files are copied before the refused calls and compared after them, so a call that
        // raises its error but has already changed something is caught too.
        const QByteArray dbf = fileBytes(path);
        const QByteArray dbt = fileBytes(tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_)));
        for (bool isShared : {true, false}) {
            DbfTable t;
            t.open(path, {isShared, true});
            QVERIFY(t.isReadOnly());
            QByteArray rec;
            t.readRecord(1, rec);
            QCOMPARE(errorOf([&] { t.writeRecord(1, rec); }).GENCODE, uint32_t(EG_READONLY));
            QCOMPARE(errorOf([&] { t.appendRecord(rec); }).GENCODE, uint32_t(EG_READONLY));
            QCOMPARE(errorOf([&] { t.appendRecords(rec + rec); }).GENCODE, uint32_t(EG_READONLY));
            // Putting memo text counts as a write, because the text goes to the memo file at once.
            QCOMPARE(errorOf([&] { t.putField(rec, 5, QStringLiteral("new memo")); }).GENCODE, uint32_t(EG_READONLY));
            {
                DbfTable::BulkAppend bulk(t);
                QCOMPARE(errorOf([&] { bulk.putField(rec, 5, QStringLiteral("new memo")); }).GENCODE, uint32_t(EG_READONLY));
                // add() only queues the record, so no error comes here. The refusal appears when
                // flush() tries to write the batch.
                bulk.add(rec);
                QCOMPARE(errorOf([&] { bulk.flush(); }).GENCODE, uint32_t(EG_READONLY));
            }
            QCOMPARE(errorOf([&] { t.commit(); }).GENCODE, uint32_t(EG_READONLY));
            // pack() and zap() check for a shared open first, so a table that is both shared and
            // read-only reports EG_SHARED.
            const uint32_t expected = isShared ? EG_SHARED : EG_READONLY;
            QCOMPARE(errorOf([&] { t.zap(); }).GENCODE, expected);
            QCOMPARE(errorOf([&] { t.pack(); }).GENCODE, expected);
        }
        QCOMPARE(fileBytes(path), dbf);
        QCOMPARE(fileBytes(tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_))), dbt);
    }

    // Files the user may only read: a shared open goes on read-only and shows the
    // records, every write is refused, the files stay as they were; an exclusive open,
    // which is for changing the table, fails with access denied. Injected: the file
    // layer refuses write access as a read-only mount does (root included); by
    // permission bits: the real system refuses (not for root, whom they do not stop).
    void filesOnlyReadable_data()
    {
        QTest::addColumn<QString>("refuse"); // "mount": both files, "memo": the memo file only, "mode": chmod
        QTest::newRow("read-only mount") << "mount";
        QTest::newRow("memo file only") << "memo";
        QTest::newRow("permission bits") << "mode";
    }
    void filesOnlyReadable()
    {
        QFETCH(QString, refuse);
        if (refuse == QLatin1String("mode") && ::geteuid() == 0)
            QSKIP("permission bits do not stop root; the injected rows cover the same path");
        const QString path = newTable();
        const QString memo = tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_));
        {
            DbfTable t;
            t.open(path, exclusive());
            fill(t, {{QStringLiteral("kept"), 2, QStringLiteral("memo kept")}});
        }
        const QByteArray dbf = fileBytes(path);
        const QByteArray dbt = fileBytes(memo);
        // Gives the files their write permission back when the test function ends, also when a
        // failed check returns early. It is declared before the tables, so it runs after they are
        // closed.
        struct Restore
        {
            QStringList files;
            ~Restore()
            {
                for (const QString &f : files)
                    QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
            }
        } restore;
        // Filled only in the injected rows. The hook then stays in place until the test function
        // ends, so it covers the exclusive open as well.
        std::optional<ScopedHook<DbFile::OpenHook>> refusing;
        if (refuse == QLatin1String("mode")) {
            restore.files = {path, memo};
            for (const QString &f : restore.files)
                QVERIFY(QFile::setPermissions(f, QFile::ReadOwner));
        } else {
            // An empty name means both files are refused. In the "memo" row the table file itself
            // could be opened for writing, yet the whole open has to go on read-only.
            const QString refused = refuse == QLatin1String("memo") ? memo : QString();
            refusing.emplace(DbFile::openHook(), [=](const QString &file, DbFile::Access access) {
                const bool ours = refused.isEmpty() ? file == path || file == memo : file == refused;
                // A result other than 0 is the error the open fails with. Read access and other
                // files pass, which lets the table fall back to reading.
                return ours && access == DbFile::Access::ReadWrite ? EROFS : 0;
            });
        }

        DbfTable t;
        t.open(path, shared());
        QVERIFY(t.isReadOnly());
        QByteArray rec;
        t.readRecord(1, rec);
        QCOMPARE(t.getField(rec, t.fieldIndex(u"NAME")).toText().trimmed(), QStringLiteral("kept"));
        QCOMPARE(t.getField(rec, t.fieldIndex(u"NOTES")).toText(), QStringLiteral("memo kept"));
        QCOMPARE(errorOf([&] { t.writeRecord(1, rec); }).GENCODE, uint32_t(EG_READONLY));
        QCOMPARE(errorOf([&] { t.appendRecord(rec); }).GENCODE, uint32_t(EG_READONLY));
        QCOMPARE(errorOf([&] { t.putField(rec, t.fieldIndex(u"NOTES"), QStringLiteral("new")); }).GENCODE,
                 uint32_t(EG_READONLY));
        // Without this close the exclusive open would fail as a sharing violation and the check
        // for access denied would never be reached.
        t.close();

        DbfTable x;
        const ERROR e = errorOf([&] { x.open(path, exclusive()); });
        QCOMPARE(e.GENCODE, uint32_t(EG_OPEN));
        // Code 5 is access denied. Unlike the shared open, the exclusive one does not fall back to
        // read-only.
        QCOMPARE(e.OSCODE, 5u);
        QVERIFY(!x.isOpen());
        QCOMPARE(fileBytes(path), dbf);
        QCOMPARE(fileBytes(memo), dbt);
    }

    void packCompacts()
    {
        const QString path = newTable();
        const QString memoPath = tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_));
        std::vector<Person> rows;
        // Rows 3, 6 and 9 have no memo. The others have 300 characters times the row number, from
        // 300 to 3000.
        for (int i = 1; i <= 10; ++i)
            rows.push_back({QStringLiteral("row %1").arg(i), double(i), i % 3 == 0 ? QString() : memoText(300 * i, char(i))});
        {
            DbfTable t;
            t.open(path, shared());
            fill(t, rows);
            QCOMPARE(errorOf([&] { t.pack(); }).GENCODE, uint32_t(EG_SHARED));
            QCOMPARE(errorOf([&] { t.zap(); }).GENCODE, uint32_t(EG_SHARED));
            QByteArray rec;
            // The deleted records are a single one, a neighbouring pair and the last of the table.
            // Record 6 has no memo.
            for (uint32_t i : {2u, 5u, 6u, 10u}) {
                t.readRecord(i, rec);
                DbfTable::setDeleted(rec, true);
                t.writeRecord(i, rec);
            }
            t.readRecord(1, rec); // a memo rewritten leaves its old blocks behind
            t.putField(rec, 5, QStringLiteral("rewritten"));
            t.writeRecord(1, rec);
            rows[0].notes = QStringLiteral("rewritten");
        }
        const qint64 dbfBefore = QFileInfo(path).size();
        // The memo file has 27 blocks now: the header, 25 for the seven texts and one for the
        // rewritten memo. The header and the texts still in use need only 15.
        const qint64 dbtBefore = QFileInfo(memoPath).size();

        DbfTable t;
        t.open(path, exclusive());
        std::vector<std::pair<uint32_t, uint32_t>> moves;
        t.pack([&](uint32_t from, uint32_t to) { moves.emplace_back(from, to); });
        // The callback runs for every kept record in rising order, also for one that stays where
        // it is: 1 to 1, 3 to 2, 4 to 3, 7 to 4, 8 to 5 and 9 to 6.
        const std::vector<uint32_t> kept{1, 3, 4, 7, 8, 9};
        QCOMPARE(t.recordCount(), uint32_t(kept.size()));
        QCOMPARE(moves.size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            QCOMPARE(moves[i], std::make_pair(kept[i], uint32_t(i + 1)));
        QVERIFY(QFileInfo(path).size() < dbfBefore);
        QVERIFY(QFileInfo(memoPath).size() < dbtBefore);
        // Used twice: on the table that was packed, and later on a new open, which can only see
        // what reached the files.
        auto check = [&](DbfTable &table) {
            QByteArray rec;
            for (size_t i = 0; i < kept.size(); ++i) {
                table.readRecord(uint32_t(i + 1), rec);
                const Person &p = rows[kept[i] - 1];
                QVERIFY(!DbfTable::isDeleted(rec));
                QCOMPARE(table.getField(rec, 0).toText().trimmed(), p.name);
                QCOMPARE(table.getField(rec, 1).toNumber(), p.amount);
                QCOMPARE(table.getField(rec, 5).toText(), p.notes);
            }
        };
        check(t);
        // Still held exclusively, still writable, no files left beside it.
        DbfTable other;
        // Packing must not let go of the exclusive hold, not even if it replaces the files, so
        // another open is still refused.
        QCOMPARE(errorOf([&] { other.open(path, shared()); }).OSCODE, uint32_t(OS_SHARING_VIOLATION));
        fill(t, {{QStringLiteral("after"), 11, QStringLiteral("after pack")}});
        // Looks for working files that share the table's base name and have an extension starting
        // with a dollar sign.
        const QStringList left = QDir(tmp_.path()).entryList({QStringLiteral("t%1.$*").arg(serial_)});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
        t.close();
        other.open(path, shared());
        check(other);
        QCOMPARE(other.recordCount(), 7u);
    }

    // An exclusive open reads through a memory map of the table: it shows every write
    // at once, follows the table as it grows past the mapped length, and goes on
    // reading the right file after pack and zap.
    void exclusiveReadsFollowTheFile()
    {
        const QString path = newTable({{QStringLiteral("TEXT"), 'C', 254, 0}, {QStringLiteral("N"), 'N', 7, 0}});
        DbfTable t;
        t.open(path, exclusive());
        QByteArray rec;
        auto numberAt = [&](uint32_t r) {
            t.readRecord(r, rec);
            return int(t.getField(rec, 1).toNumber());
        };
        // A record is 1 + 254 + 7 = 262 bytes. Each round reads the newest record and also record
        // 1, so both ends are checked every time the file grows.
        for (int i = 1; i <= 6000; ++i) { // 1.5 MB, past the first view
            // numberAt() reads into the same buffer, so the record has to be built anew in each
            // round.
            rec = t.blankRecord();
            t.putField(rec, 0, QString::number(i));
            t.putField(rec, 1, i);
            t.appendRecord(rec);
            QCOMPARE(numberAt(uint32_t(i)), i);
            QCOMPARE(numberAt(1), 1);
        }
        t.readRecord(3000, rec);
        t.putField(rec, 1, -5);
        t.writeRecord(3000, rec);
        QCOMPARE(numberAt(3000), -5);
        // Deletes the odd numbers. Old record 2r becomes record r, so record 3000, which now holds
        // -5, is expected at 1500.
        for (uint32_t r = 1; r <= 6000; r += 2) {
            t.readRecord(r, rec);
            DbfTable::setDeleted(rec, true);
            t.writeRecord(r, rec);
        }
        t.pack();
        QCOMPARE(t.recordCount(), 3000u);
        for (uint32_t r = 1; r <= 3000; ++r)
            QCOMPARE(numberAt(r), r == 1500 ? -5 : int(2 * r));
        t.zap();
        rec = t.blankRecord();
        t.putField(rec, 1, 42);
        t.appendRecord(rec);
        QCOMPARE(numberAt(1), 42);
        // The file held thousands of records earlier, so a bound or view kept from before the zap
        // would let this read succeed.
        QCOMPARE(errorOf([&] { t.readRecord(2, rec); }).GENCODE, uint32_t(EG_BOUND));
    }

    void zapEmpties()
    {
        const QString path = newTable();
        const QString memoPath = tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_));
        DbfTable t;
        t.open(path, exclusive());
        fill(t, {{QStringLiteral("a"), 1, memoText(2000, 1)}, {QStringLiteral("b"), 2, memoText(10, 2)}});
        t.zap();
        QCOMPARE(t.recordCount(), 0u);
        // What remains is the header and the one-byte end marker, and the memo file shrinks to its
        // header block.
        QCOMPARE(QFileInfo(path).size(), qint64(t.headerLength() + 1));
        QCOMPARE(QFileInfo(memoPath).size(), 512);
        fill(t, {{QStringLiteral("c"), 3, QStringLiteral("fresh")}});
        QByteArray rec;
        t.readRecord(1, rec);
        // The block number starts again at 1, so zap() also resets the next free block and not
        // just the file's size.
        QCOMPARE(t.rawField(rec, 5), QByteArray("         1"));
        QCOMPARE(t.getField(rec, 5).toText(), QStringLiteral("fresh"));
        t.close();
        t.open(path, shared());
        QCOMPARE(t.recordCount(), 1u);
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("genCode");
        QTest::addColumn<QString>("message");
        // The message column is a part of the expected description. It tells apart the causes that
        // share one error code. Rows with code 0 are files that still have to be readable.
        QTest::newRow("empty file") << "empty" << int(EG_CORRUPTION) << "too short";
        QTest::newRow("cut inside header") << "cut header" << int(EG_CORRUPTION) << "does not fit";
        QTest::newRow("truncated records") << "truncate" << int(EG_CORRUPTION) << "shorter than its header";
        QTest::newRow("count too high") << "count" << int(EG_CORRUPTION) << "shorter than its header";
        QTest::newRow("header length past end") << "header long" << int(EG_CORRUPTION) << "does not fit";
        QTest::newRow("header length too small") << "header short" << int(EG_CORRUPTION) << "too small";
        QTest::newRow("no terminator") << "no terminator" << int(EG_CORRUPTION) << "too small";
        QTest::newRow("no fields") << "no fields" << int(EG_CORRUPTION) << "no fields";
        QTest::newRow("bad field type") << "type" << int(EG_CORRUPTION) << "invalid type";
        QTest::newRow("bad field length") << "length" << int(EG_CORRUPTION) << "invalid length";
        QTest::newRow("record length mismatch") << "reclen" << int(EG_CORRUPTION) << "Record length";
        QTest::newRow("missing memo file") << "no memo" << int(EG_CORRUPTION) << "Memo file is missing";
        QTest::newRow("memo pointer past end") << "memo past end" << int(EG_CORRUPTION) << "past the end";
        QTest::newRow("memo pointer garbage") << "memo garbage" << int(EG_CORRUPTION) << "invalid block number";
        QTest::newRow("memo cut short reads to end") << "memo cut" << 0 << "";
        QTest::newRow("extra header byte") << "header plus" << 0 << "";
        QTest::newRow("bytes after the records") << "tail" << 0 << "";
        // Tables from other tools carry other language drivers (none, DOS 850, ...).
        QTest::newRow("no code page") << "code page 0x00" << 0 << "";
        QTest::newRow("code page 850") << "code page 0x02" << 0 << "";
        QTest::newRow("code page 1250") << "code page 0xC8" << 0 << "";
    }
    void damagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(int, genCode);
        QFETCH(QString, message);
        const QString path = newTable();
        const QString memoPath = tmp_.filePath(QStringLiteral("t%1.dbt").arg(serial_));
        {
            DbfTable t;
            t.open(path, exclusive());
            // With their markers the memos take one, one and two blocks: 1, 2, and 3 to 4. The
            // last one is long enough to be cut in the middle.
            fill(t, {{QStringLiteral("a"), 1, memoText(5, 1)}, {QStringLiteral("b"), 2, memoText(20, 2)}, {QStringLiteral("c"), 3, memoText(700, 3)}});
        }
        QByteArray dbf = fileBytes(path);
        QByteArray dbt = fileBytes(memoPath);
        const int headerLen = 225, recLen = 55;
        // Stores a header length or record length with the low byte first: 401 becomes 0x91, 0x01.
        auto setLe16 = [&](int at, int v) { dbf[at] = char(v & 0xFF); dbf[at + 1] = char(v >> 8); };
        // Undamaged, the file has 225 + 3 * 55 + 1 = 391 bytes. The memo rows change the NOTES
        // field of record 2, which starts at 225 + 55 + 45 = 325. "memo cut" leaves 100 bytes of
        // the last text, which starts at block 3. For the code-page rows the driver byte is taken
        // from the row's name after the 12 characters "code page 0x", so "C8" becomes 200.
        if (damage == QLatin1String("empty")) dbf.clear();
        else if (damage == QLatin1String("cut header")) dbf.truncate(100);
        else if (damage == QLatin1String("truncate")) dbf.truncate(headerLen + recLen + 20);
        else if (damage == QLatin1String("count")) dbf[4] = char(100);
        else if (damage == QLatin1String("header long")) setLe16(8, int(dbf.size()) + 10);
        else if (damage == QLatin1String("header short")) setLe16(8, 40);
        else if (damage == QLatin1String("no terminator")) dbf[headerLen - 1] = 'X';
        else if (damage == QLatin1String("no fields")) { dbf[32] = '\r'; setLe16(8, 33); }
        else if (damage == QLatin1String("type")) dbf[32 + 32 + 11] = 'Q';
        else if (damage == QLatin1String("length")) dbf[32 + 4 * 32 + 16] = 9; // BORN D(9)
        else if (damage == QLatin1String("reclen")) setLe16(10, recLen + 1);
        else if (damage == QLatin1String("no memo")) QVERIFY(QFile::remove(memoPath));
        else if (damage == QLatin1String("memo past end")) dbf.replace(headerLen + recLen + 45, 10, "      9999");
        else if (damage == QLatin1String("memo garbage")) dbf.replace(headerLen + recLen + 45, 10, "   12abc  ");
        else if (damage == QLatin1String("memo cut")) dbt.truncate(3 * 512 + 100); // inside the last memo
        else if (damage == QLatin1String("header plus")) { dbf.insert(headerLen, '\0'); setLe16(8, headerLen + 1); }
        else if (damage == QLatin1String("tail")) dbf.append(QByteArray(recLen * 2 - 3, 'z'));
        else if (damage.startsWith(QLatin1String("code page "))) dbf[29] = char(damage.mid(12).toInt(nullptr, 16));
        else QFAIL("unknown damage");
        writeBytes(path, dbf);
        // In the "no memo" row the file was just removed, and writing it back would undo the
        // damage.
        if (QFileInfo::exists(memoPath))
            writeBytes(memoPath, dbt);

        // Open and read every field of every record.
        QStringList seen;
        // Open and reads share one errorOf(), because some damage sits in the header and some in a
        // record's memo field, and the table need not notice both at the same moment.
        const ERROR e = errorOf([&] {
            DbfTable t;
            t.open(path, shared());
            QByteArray rec;
            for (uint32_t i = 1; i <= t.recordCount(); ++i) {
                t.readRecord(i, rec);
                for (int f = 0; f < int(t.fields().size()); ++f)
                    seen << t.getField(rec, f).asString();
            }
        });
        QVERIFY2(int(e.GENCODE) == genCode, e.what());
        if (genCode) {
            QVERIFY2(e.DESCRIPTION.contains(message, Qt::CaseInsensitive), qPrintable(e.DESCRIPTION));
            QVERIFY(!e.FILENAME.isEmpty());
            return;
        }
        // Three records of six fields give 18 values in record order, so index 12 is NAME of
        // record 3 and index 17 its NOTES.
        QCOMPARE(seen.size(), 18);
        QCOMPARE(seen[0].trimmed(), QStringLiteral("a"));
        QCOMPARE(seen[12].trimmed(), QStringLiteral("c"));
        if (damage == QLatin1String("memo cut"))
            QCOMPARE(seen[17], memoText(100, 3));
    }

    // Has the Python library dbfread read a table written here, so that a mistake made alike in
    // writing and reading by DbfTable does not go unnoticed. Where Python or the library is
    // missing, the test is skipped and does not fail.
    void readByDbfread()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python))
            QSKIP("no /usr/bin/python3");
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbfread")}) != 0)
            QSKIP("python3-dbfread is not installed");

        const QString path = tmp_.filePath(QStringLiteral("cards.dbf"));
        DbfTable::create(path, allTypes());
        const QString longMemo = QStringLiteral("Psalm 23 \u2013 ") + memoText(1500, 7);
        {
            DbfTable t;
            t.open(path, shared());
            QByteArray rec = t.blankRecord();
            t.putField(rec, 0, QStringLiteral("Ren\u00e9e \u20ac"));
            t.putField(rec, 1, -12.5);
            t.putField(rec, 2, 7);
            t.putField(rec, 3, true);
            t.putField(rec, 4, QDate(1931, 2, 28));
            t.putField(rec, 5, longMemo);
            t.appendRecord(rec);
            QByteArray gone = t.blankRecord();
            t.putField(gone, 0, QStringLiteral("deleted"));
            DbfTable::setDeleted(gone, true);
            t.appendRecord(gone);
            // A record left completely blank shows how another reader takes the blank form of each
            // field type.
            t.appendRecord(t.blankRecord());
            rec = t.blankRecord();
            t.putField(rec, 0, QStringLiteral("second"));
            t.putField(rec, 3, false);
            t.putField(rec, 5, QStringLiteral("rewritten later"));
            t.appendRecord(rec);
            // Rewriting the memo puts a new block number into the buffer. Only the writeRecord()
            // call after it makes record 4 in the file point to the new text.
            t.putField(rec, 5, QStringLiteral("R\u00e9quiem"));
            t.writeRecord(4, rec);
            t.commit();
        }
        // Strict decoding turns a byte outside the table's encoding into an error instead of a
        // replacement character. Dates are turned into ISO text, since JSON has no date type.
        const QString script = QStringLiteral(
            "import sys, json, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
            "rows = [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]\n"
            "print(json.dumps({'version': t.header.dbversion, 'count': t.header.numrecords, 'rows': rows,\n"
            "                  'driver': t.header.language_driver, 'encoding': t.encoding}))\n");
        QProcess p;
        // With -c the arguments after the script start at sys.argv[1], which is the table's path.
        p.start(python, {QStringLiteral("-c"), script, path});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(out.value(u"version").toInt(), 0x83);
        // The encoding comes from the table's own code-page byte.
        QCOMPARE(out.value(u"driver").toInt(), 0x03);
        QCOMPARE(out.value(u"encoding").toString(), QStringLiteral("cp1252"));
        // The header counts all four records, the deleted one included, while the rows below leave
        // it out.
        QCOMPARE(out.value(u"count").toInt(), 4);
        const QJsonArray rows = out.value(u"rows").toArray();
        QCOMPARE(rows.size(), 3); // the deleted one is skipped
        const QJsonObject first = rows[0].toObject();
        QCOMPARE(first.value(u"NAME").toString(), QStringLiteral("Ren\u00e9e \u20ac"));
        QCOMPARE(first.value(u"AMOUNT").toDouble(), -12.5);
        QCOMPARE(first.value(u"COUNT").toInt(), 7);
        QCOMPARE(first.value(u"ACTIVE").toBool(), true);
        QCOMPARE(first.value(u"BORN").toString(), QStringLiteral("1931-02-28"));
        QCOMPARE(first.value(u"NOTES").toString(), longMemo);
        const QJsonObject blank = rows[1].toObject();
        // Blank text comes back as an empty string, whereas blank number, logical, date and memo
        // fields come back as null.
        QCOMPARE(blank.value(u"NAME").toString(), QString());
        QVERIFY(blank.value(u"AMOUNT").isNull());
        QVERIFY(blank.value(u"ACTIVE").isNull());
        QVERIFY(blank.value(u"BORN").isNull());
        QVERIFY(blank.value(u"NOTES").isNull());
        const QJsonObject last = rows[2].toObject();
        QCOMPARE(last.value(u"NAME").toString(), QStringLiteral("second"));
        // The default of true makes a missing or null value fail, so only a stored false passes.
        QCOMPARE(last.value(u"ACTIVE").toBool(true), false);
        QCOMPARE(last.value(u"NOTES").toString(), QStringLiteral("R\u00e9quiem"));
    }
};

// Supplies main() with a QCoreApplication and no GUI. The .moc file is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDbfTable)
#include "test_dbftable.moc"
