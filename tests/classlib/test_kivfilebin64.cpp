// The 64-bit binary file object: sizes and positions past 2 and 4 GB, on a sparse file
// that takes no disk space for its hole.
#include "classlib/files/KivFileBin64.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace library;

namespace {

// The LL suffix makes the product 64-bit. In 32-bit int arithmetic 5 * GB would overflow.
constexpr qint64 GB = 1024LL * 1024 * 1024;

// A sparse file of `size` bytes whose last byte is 'Z'.
QString sparseFile(const QTemporaryDir &dir, qint64 size)
{
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // For size 100 the file is first stretched to 99 bytes without writing them, then one byte
    // lands at offset 99, so the length is exact and only the end holds data.
    if (fd < 0 || ::ftruncate(fd, size - 1) != 0 || ::pwrite(fd, "Z", 1, size - 1) != 1)
        qFatal("cannot make the sparse file");
    ::close(fd);
    return path;
}

} // namespace

class TestKivFileBin64 : public QObject
{
    Q_OBJECT

private slots:
    void bigFileHasItsRealSize_data();
    void bigFileHasItsRealSize();
    void writePastFourGigabytes();
    void refusedMoves();
    void closedObject();
};

void TestKivFileBin64::bigFileHasItsRealSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("target");
    QTest::newRow("3 GB") << 3 * GB << 2 * GB + 12345;
    // Cut to 32 bits, this size would read as 7 and this target as 99. The 3 GB row catches signed
    // 32-bit numbers instead.
    QTest::newRow("5 GB") << 5 * GB + 7 << 4 * GB + 99;
}

void TestKivFileBin64::bigFileHasItsRealSize()
{
    QFETCH(qint64, size);
    QFETCH(qint64, target);
    QTemporaryDir dir;
    KIVFILEBIN64 f(sparseFile(dir, size));
    QVERIFY(f.OPEN() != KIVFILEBIN::CLOSED);
    QCOMPARE(f.SIZE(), double(size));
    QCOMPARE(f.TELL(), 0.0);
    QCOMPARE(f.GOTO(double(target)), double(target));
    QCOMPARE(f.TELL(), double(target));
    QCOMPARE(f.FTELL64(), double(target));
    // Origin 2 counts from the end, so -1 lands on the 'Z'. The read then asks for five bytes and
    // gets one.
    QCOMPARE(f.SEEK64(-1, 2), double(size - 1));
    QCOMPARE(f.READSTR(5), QByteArray("Z"));
    QVERIFY(f.IsEOF());
    QCOMPARE(f.GOBOTTOM(), double(size));
    QCOMPARE(f.ERRORCODE(), 0u);
    f.CLOSE();
    QCOMPARE(f.SIZE(), double(size)); // the last measurement stays
}

void TestKivFileBin64::writePastFourGigabytes()
{
    QTemporaryDir dir;
    KIVFILEBIN64 f(sparseFile(dir, 4 * GB + 10));
    f.OPEN(KIVFILEBIN::FO_READWRITE);
    f.GOBOTTOM();
    QCOMPARE(f.WRITE("abc"), 3u);
    QCOMPARE(f.SIZE(), double(4 * GB + 13));
    QCOMPARE(f.TELL(), double(4 * GB + 13));
    // Origin 1 counts from the current position: 4 GB + 13 less 4 is the old last byte, so 'Z'
    // precedes the new text.
    QCOMPARE(f.SEEK(-4, 1), double(4 * GB + 9));
    QCOMPARE(f.READSTR(4), QByteArray("Zabc"));
}

void TestKivFileBin64::refusedMoves()
{
    QTemporaryDir dir;
    KIVFILEBIN64 f(sparseFile(dir, 100));
    f.OPEN();
    f.GOTO(40);
    QCOMPARE(f.SEEK64(-1, 0), -1.0);
    QCOMPARE(f.ERRORCODE(), 25u);
    QCOMPARE(f.TELL(), 40.0);
    // 40 - 41 is before the start, so the move is refused and position 40 stays.
    QCOMPARE(f.SEEK64(-41, 1), -1.0);
    QCOMPARE(f.TELL(), 40.0);
    QCOMPARE(f.SEEK64(2.9, 1), 42.0); // a fraction of a byte is dropped
    QCOMPARE(KIVFILEBIN64::I64EXP(), 2147483647.0);
}

void TestKivFileBin64::closedObject()
{
    KIVFILEBIN64 f;
    QCOMPARE(f.TELL(), 0.0);
    QCOMPARE(f.ERRORCODE(), 6u);
    // A fresh object is needed, since f already holds error 6 from TELL.
    KIVFILEBIN64 g;
    QCOMPARE(g.FTELL64(), 0.0);
    QCOMPARE(g.ERRORCODE(), 6u);
    QCOMPARE(g.SIZE(), 0.0);
}

QTEST_GUILESS_MAIN(TestKivFileBin64)
#include "test_kivfilebin64.moc"
