// The binary file object over real files in a temporary folder: positions, reads and
// writes, error codes, sizes and the file's last-write date and time.
#include "classlib/files/KivFileBin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace library;

namespace {

// The file is closed when the function returns, so the bytes are on disk before a test opens it. A
// failed write aborts the run, so that it cannot pass for a fault of the class under test.
QString makeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// An empty result stands both for an empty file and for one that cannot be opened.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The tests that need a file make their own temporary folder first and the file object after it.
// Locals die in reverse order, so the object is gone before the folder is removed. Most checks
// read ERRORCODE straight after the call they are about, because later calls may replace it.
class TestKivFileBin : public QObject
{
    Q_OBJECT

private slots:
    void closedObjectRefusesEverything();
    void openMissingFileRecordsNotFound();
    void seekOrigins_data();
    void seekOrigins();
    void readCountsAndEnd();
    void integersAreLittleEndian_data();
    void integersAreLittleEndian();
    void linesEndAtCrLfOrLf();
    void writesExtendTheFileAndSize();
    void sizePastFourGigabytesIsAnError_data();
    void sizePastFourGigabytesIsAnError();
    void writeLineAddsCrLf();
    void copyFromCopiesInChunks();
    void zeroCountShortcut();
    void createEmptiesAndClosesTwiceHarmlessly();
    void createRefusesSymbolicLink();
    void readOnlyFolderReportsAccessDenied();
    void dateAndTimeChange();
    void dateTimeValueAfter2044IsNegative();
};

void TestKivFileBin::closedObjectRefusesEverything()
{
    KIVFILEBIN f;
    QVERIFY(!f.ISOPEN());
    QCOMPARE(f.SIZE(), 0.0);
    QCOMPARE(f.FILEHANDLE(), KIVFILEBIN::CLOSED);
    // A closed object counts as being at its end, so a loop that reads until IsEOF stops at once.
    QVERIFY(f.IsEOF());
    QCOMPARE(f.ERRORCODE(), 6u);
    QVERIFY(f.ERROR());
    QCOMPARE(f.READSTR(4), QByteArray());
    QCOMPARE(f.WRITE("abc"), 0u);
    QCOMPARE(f.SEEK(3, 0), 0.0);
    QCOMPARE(f.COMMIT(), 6u);
    QCOMPARE(f.ERRSTRING(), QStringLiteral("The handle is invalid."));
    QVERIFY(!f.EXIST());
    // Without a path there is nothing to open.
    QCOMPARE(f.OPEN(), KIVFILEBIN::CLOSED);
    // The failed OPEN replaces the earlier 6 with 2, the same code that a missing file gives.
    QCOMPARE(f.ERRORCODE(), 2u);
}

void TestKivFileBin::openMissingFileRecordsNotFound()
{
    QTemporaryDir dir;
    KIVFILEBIN f(dir.filePath(QStringLiteral("none.bin")));
    QCOMPARE(f.OPEN(), KIVFILEBIN::CLOSED);
    QVERIFY(!f.ISOPEN());
    QCOMPARE(f.SIZE(), 0.0);
    QCOMPARE(f.ERRORCODE(), 2u);
    QVERIFY(!f.EXIST());
}

void TestKivFileBin::seekOrigins_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<uint>("origin");
    QTest::addColumn<double>("position");
    QTest::addColumn<uint>("error");
    // The file holds ten bytes and the position is 4 before each move.
    QTest::newRow("from start") << 7.0 << 0u << 7.0 << 0u;
    QTest::newRow("from here") << 3.0 << 1u << 7.0 << 0u;
    QTest::newRow("back from here") << -2.0 << 1u << 2.0 << 0u;
    QTest::newRow("end") << 0.0 << 2u << 10.0 << 0u;
    QTest::newRow("before end") << -1.0 << 2u << 9.0 << 0u;
    // Moving past the end is allowed and raises no error: position 20 in a file of ten bytes.
    QTest::newRow("past end") << 20.0 << 0u << 20.0 << 0u;
    // A refused move leaves the position at 4 and records 25.
    QTest::newRow("before start refused") << -5.0 << 0u << 4.0 << 25u;
}

void TestKivFileBin::seekOrigins()
{
    QFETCH(double, distance);
    QFETCH(uint, origin);
    QFETCH(double, position);
    QFETCH(uint, error);
    QTemporaryDir dir;
    KIVFILEBIN f(makeFile(dir, QStringLiteral("ten.bin"), "0123456789"));
    QVERIFY(f.OPEN() != KIVFILEBIN::CLOSED);
    QCOMPARE(f.GOTO(4), 4.0);
    QCOMPARE(f.SEEK(distance, origin), position);
    QCOMPARE(f.TELL(), position);
    // TELL has run in between and must leave the code of the SEEK standing.
    QCOMPARE(f.ERRORCODE(), error);
    // Returns the end of the data, 10, even in the row that had moved to 20.
    QCOMPARE(f.GOBOTTOM(), 10.0);
    QVERIFY(f.IsEOF());
    QCOMPARE(f.GOTOP(), 0.0);
    QVERIFY(!f.IsEOF());
}

void TestKivFileBin::readCountsAndEnd()
{
    QTemporaryDir dir;
    KIVFILEBIN f(makeFile(dir, QStringLiteral("r.bin"), "abcdefgh"));
    f.OPEN();
    QCOMPARE(f.SIZE(), 8.0);
    QByteArray buf("xyz");
    // READ also cuts the buffer to what was read. Below, five bytes are left of the 2048 asked
    // for, so the buffer ends up with five.
    QCOMPARE(f.READ(buf), 3u); // the buffer's length is the count
    QCOMPARE(buf, QByteArray("abc"));
    buf.clear();
    QCOMPARE(f.READ(buf), 5u); // an empty buffer asks for 2048
    QCOMPARE(buf, QByteArray("defgh"));
    QCOMPARE(f.READ(buf, 4), 0u);
    QCOMPARE(buf, QByteArray());
    // At the end READBYTE gives 0 without an error, so only IsEOF tells this from a stored zero
    // byte.
    QCOMPARE(f.READBYTE(), 0);
    QCOMPARE(f.ERRORCODE(), 0u);
    f.REWIND();
    QCOMPARE(f.READSTR(100), QByteArray("abcdefgh"));
}

void TestKivFileBin::integersAreLittleEndian_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("shortValue");
    QTest::addColumn<uint>("word");
    QTest::addColumn<int>("longValue");
    QTest::addColumn<uint>("dword");
    QTest::newRow("small") << QByteArray("\x01\x02\x03\x04", 4) << 1 << 0x0201 << 0x0201u << 0x04030201
                           << 0x04030201u;
    // The same bytes read as signed and unsigned: FE FF is -2 as a short and 0xFFFE as a word. A
    // single byte is unsigned, so FE is 254.
    QTest::newRow("top bits") << QByteArray("\xFE\xFF\xFF\xFF", 4) << 254 << -2 << 0xFFFEu << -2 << 0xFFFFFFFEu;
}

void TestKivFileBin::integersAreLittleEndian()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    KIVFILEBIN f(makeFile(dir, QStringLiteral("i.bin"), bytes));
    f.OPEN();
    // QTEST compares with the column of that name in the current row. Each read moves the position
    // on, hence the GOTOP before the next one.
    QTEST(f.READBYTE(), "byte");
    f.GOTOP();
    QTEST(int(f.READSHORT()), "shortValue");
    f.GOTOP();
    QTEST(uint(f.READWORD()), "word");
    f.GOTOP();
    QTEST(int(f.READLONG()), "longValue");
    f.GOTOP();
    QTEST(uint(f.READDWORD()), "dword");
}

void TestKivFileBin::linesEndAtCrLfOrLf()
{
    QTemporaryDir dir;
    KIVFILEBIN f(makeFile(dir, QStringLiteral("l.txt"), "ab\r\ncd\nefghij\r\nk\rl"));
    f.OPEN();
    QCOMPARE(f.READLINE(), QByteArray("ab"));
    QCOMPARE(f.READLINE(), QByteArray("cd"));
    // A line longer than the limit is handed out in pieces: "efghij" gives "efg" now and "hij"
    // from the next call.
    QCOMPARE(f.READLINE(3), QByteArray("efg"));
    QCOMPARE(f.READLINE(3), QByteArray("hij")); // cut just before its end: no empty line after
    // A carriage return on its own does not end a line, so it stays in the text.
    QCOMPARE(f.READLINE(), QByteArray("k\rl"));
    QVERIFY(f.IsEOF());
    QCOMPARE(f.READLINE(), QByteArray());
}

void TestKivFileBin::writesExtendTheFileAndSize()
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("w.bin"), "12345");
    KIVFILEBIN f(path);
    f.OPEN(KIVFILEBIN::FO_READWRITE);
    // Writing six bytes at position 3 replaces "45" and goes on past the old end, so the size
    // becomes 3 + 6 = 9.
    f.GOTO(3);
    QCOMPARE(f.WRITE("abcdef"), 6u);
    QCOMPARE(f.SIZE(), 9.0);
    QCOMPARE(f.TELL(), 9.0);
    // The count wins over the length of the data: only "xy" is written, and the size becomes 11.
    QCOMPARE(f.WRITE("xyz", 2), 2u);
    QCOMPARE(f.SIZE(), 11.0);
    QCOMPARE(f.CLOSE(), 0u);
    QCOMPARE(f.SIZE(), 0.0);
    QCOMPARE(contents(path), QByteArray("123abcdefxy"));
}

void TestKivFileBin::sizePastFourGigabytesIsAnError_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<double>("told");
    QTest::addColumn<uint>("error");
    // The LL suffix makes the product 64 bits wide; as plain int it would overflow.
    constexpr qint64 fourGB = 4LL * 1024 * 1024 * 1024;
    QTest::newRow("largest told") << fourGB - 1 << double(fourGB - 1) << 0u;
    // The size told stops at 4294967295, the same number as in the row above, so only the error
    // code tells the two apart.
    QTest::newRow("4 GB") << fourGB << 4294967295.0 << 223u;
    QTest::newRow("5 GB") << fourGB + fourGB / 4 << 4294967295.0 << 223u;
}

void TestKivFileBin::sizePastFourGigabytesIsAnError()
{
    QFETCH(qint64, size);
    QFETCH(double, told);
    QFETCH(uint, error);
    QTemporaryDir dir;
    // Sparse: only the first block holds data.
    const QString path = makeFile(dir, QStringLiteral("big.bin"), "head");
    QVERIFY(QFile::resize(path, size));
    KIVFILEBIN f(path);
    f.OPEN(KIVFILEBIN::FO_READWRITE);
    QVERIFY(f.ISOPEN());
    QCOMPARE(f.SIZE(), told);
    QCOMPARE(f.ERRORCODE(), error);
    // Measured again after a write.
    QCOMPARE(f.WRITE("HEAD"), 4u);
    // Four bytes written over the first four leave the length unchanged, so the same size and code
    // are expected again.
    QCOMPARE(f.SIZE(), told);
    QCOMPARE(f.ERRORCODE(), error);
}

void TestKivFileBin::writeLineAddsCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reg.txt"));
    KIVFILEBIN f(path);
    QVERIFY(f.CREATE() != KIVFILEBIN::CLOSED);
    // The line end is added even though the text already has one: 10 bytes and 2 more make 12, and
    // an empty line follows in the file.
    QCOMPARE(f.WRITELINE("REGEDIT4\r\n"), 12u);
    f.WRITELINE("[k]");
    f.WRITETEXT(QStringLiteral("caf\u00e9"));
    f.CLOSE();
    QCOMPARE(contents(path), QByteArray("REGEDIT4\r\n\r\n[k]\r\ncaf\xE9"));
    KIVFILEBIN r(path);
    r.OPEN();
    // The text begins after the 12 bytes of the first line and the 5 of "[k]" with its line end.
    // The accented letter is stored as the single byte E9, so four bytes give four characters.
    r.GOTO(17);
    QString text;
    QCOMPARE(r.READTEXT(text, 4), 4u);
    QCOMPARE(text, QStringLiteral("caf\u00e9"));
}

void TestKivFileBin::copyFromCopiesInChunks()
{
    QTemporaryDir dir;
    QByteArray data;
    for (int i = 0; i < 70000; ++i)
        data.append(char(i * 7));
    KIVFILEBIN src(makeFile(dir, QStringLiteral("src.bin"), data));
    src.OPEN();
    // The copy starts at the source's current position, not at its beginning.
    src.GOTO(100);
    const QString to = dir.filePath(QStringLiteral("dst.bin"));
    KIVFILEBIN dst(to);
    dst.CREATE();
    QCOMPARE(dst.COPYFROM(src, 65000), 65000u);
    QCOMPARE(dst.SIZE(), 65000.0);
    // Asking for more than is left stops at the source's end.
    QCOMPARE(dst.COPYFROM(src, 10000), 4900u);
    dst.CLOSE();
    QCOMPARE(contents(to), data.mid(100));
    KIVFILEBIN closed;
    QCOMPARE(dst.COPYFROM(closed, 10), 0u);
}

void TestKivFileBin::zeroCountShortcut()
{
    QTemporaryDir dir;
    KIVFILEBIN f(makeFile(dir, QStringLiteral("z.bin"), "ab"));
    f.OPEN();
    f.SEEK(-9, 0); // leaves an error behind
    QCOMPARE(f.ERRORCODE(), 25u);
    char c;
    // READBLOCK returns at once for a count of zero and keeps the old code, whereas READBUFFER
    // below clears it. The byte c is never filled, as nothing is read.
    QCOMPARE(f.READBLOCK(&c, 0), 0u);
    QCOMPARE(f.ERRORCODE(), 25u);
    QCOMPARE(f.READBUFFER(&c, 0), 0u);
    QCOMPARE(f.ERRORCODE(), 0u);
}

void TestKivFileBin::createEmptiesAndClosesTwiceHarmlessly()
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("c.bin"), "old data");
    KIVFILEBIN f(path);
    f.OPEN();
    QVERIFY(f.CREATE() != KIVFILEBIN::CLOSED); // closes the old handle first
    QCOMPARE(f.SIZE(), 0.0);
    QCOMPARE(f.CLOSE(), 0u);
    // Closing a file that is already closed reports no error.
    QCOMPARE(f.CLOSE(), 0u);
    QCOMPARE(contents(path), QByteArray());
}

void TestKivFileBin::createRefusesSymbolicLink()
{
    QTemporaryDir dir;
    const QString target = makeFile(dir, QStringLiteral("target.bin"), "keep");
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    QVERIFY(QFile::link(target, link));
    KIVFILEBIN f(link);
    // Creating would empty the file behind the link, so the link itself is refused. Opening for
    // writing is refused too, and the target must keep its bytes.
    QCOMPARE(f.CREATE(), KIVFILEBIN::CLOSED);
    QVERIFY(f.ERRORCODE() != 0);
    QCOMPARE(f.OPEN(KIVFILEBIN::FO_WRITE), KIVFILEBIN::CLOSED);
    QCOMPARE(contents(target), QByteArray("keep"));
}

void TestKivFileBin::readOnlyFolderReportsAccessDenied()
{
    // Root is not held back by permission bits, so the refusal could not be seen.
    if (::geteuid() == 0)
        QSKIP("root writes anywhere");
    QTemporaryDir dir;
    // Without write permission on the folder no new file can be made in it.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    KIVFILEBIN f(dir.filePath(QStringLiteral("new.bin")));
    QCOMPARE(f.CREATE(), KIVFILEBIN::CLOSED);
    QCOMPARE(f.ERRORCODE(), 5u);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

void TestKivFileBin::dateAndTimeChange()
{
    QTemporaryDir dir;
    KIVFILEBIN f(makeFile(dir, QStringLiteral("d.bin"), "x"));
    // The setter returns the date the file has afterwards, so a refused change shows as the old
    // value.
    QCOMPARE(f.setDATECHANGED(QDate(2001, 2, 3)), QDate(2001, 2, 3));
    QVERIFY(!f.ISOPEN()); // opened for the change and closed again
    QCOMPARE(f.setTIMECHANGED(QStringLiteral("10:20:30")), QStringLiteral("10:20:30"));
    // Setting the time must leave the date as it was.
    QCOMPARE(f.DATECHANGED(), QDate(2001, 2, 3));
    f.OPEN();
    const uint32_t value = uint32_t(f.__GETDATETIME());
    // The upper word is the date, with the year counted from 1980: 2001 is 21, shifted above the
    // month and the day.
    QCOMPARE(value >> 16, uint32_t((21 << 9) | (2 << 5) | 3));
    // The lower word is the time, with seconds kept in steps of two: 30 seconds are stored as 15.
    QCOMPARE(value & 0xFFFF, uint32_t(10 * 2048 + 20 * 32 + 15));
    // Takes the date word first and then the time word: year 30 is 2010, and 8 * 2048 is eight
    // o'clock.
    QVERIFY(f.__SETDATETIME2(uint16_t((30 << 9) | (6 << 5) | 9), uint16_t(8 * 2048)));
    QVERIFY(f.ISOPEN()); // an open file stays open
    QCOMPARE(f.DATECHANGED(), QDate(2010, 6, 9));
    QCOMPARE(f.TIMECHANGED(), QStringLiteral("08:00:00"));
    // A time the word cannot hold changes nothing.
    QCOMPARE(f.setTIMECHANGED(QStringLiteral("25:00:00")), QStringLiteral("08:00:00"));
    KIVFILEBIN none;
    // Without a path there is no file to change, so the answer is an invalid date.
    QCOMPARE(none.setDATECHANGED(QDate(2001, 1, 1)), QDate());
    QCOMPARE(none.TIMECHANGED(), QString());
}

void TestKivFileBin::dateTimeValueAfter2044IsNegative()
{
    // Year 2044 is 64 in the date word, and 64 << 9 is 0x8000. That bit becomes the sign of the
    // joined value, so dates from 2044 on compare as less than earlier ones.
    QVERIFY(WORDSTOLONG(0, uint16_t((64 << 9) | (1 << 5) | 1)) < 0);
    // The low word comes first and the high word second.
    QCOMPARE(WORDSTOLONG(0x1234, 0x0001), 0x00011234);
}

// The file object needs no display, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestKivFileBin)
#include "test_kivfilebin.moc"
