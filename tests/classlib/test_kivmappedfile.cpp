// The read-only mapped file over real files: cursor moves, reads from the view, lines
// ended by CR LF only, and the refusal of every write.
#include "classlib/files/KivMappedFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <unistd.h>

using namespace library;

namespace {

QString makeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("m.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

} // namespace

class TestKivMappedFile : public QObject
{
    Q_OBJECT

private slots:
    void openMissingAndEmpty();
    void seekMoves_data();
    void seekMoves();
    void readsFromTheView();
    void readLineSplitsAtCrLfOnly_data();
    void readLineSplitsAtCrLfOnly();
    void writesAreRefused();
    void closeReleasesEverything();
    void timesAreNotChanged();
    void readPastAShortenedEnd_data();
    void readPastAShortenedEnd();
};

void TestKivMappedFile::openMissingAndEmpty()
{
    QTemporaryDir dir;
    KIVMAPPEDFILE missing(dir.filePath(QStringLiteral("none")));
    QCOMPARE(missing.OPEN(), KIVFILEBIN::CLOSED);
    QVERIFY(!missing.ISOPEN());
    QCOMPARE(missing.ERRORCODE(), 2u);

    KIVMAPPEDFILE empty(makeFile(dir, QByteArray()));
    QCOMPARE(empty.OPEN(), KIVFILEBIN::CLOSED); // no handle is exposed even on success
    QVERIFY(empty.ISOPEN());
    QCOMPARE(empty.SIZE(), 0.0);
    QVERIFY(empty.IsEOF());
    QCOMPARE(empty.READSTR(), QByteArray());
    QCOMPARE(empty.ERRORCODE(), 0u);
    QCOMPARE(empty.FILEHANDLE(), KIVFILEBIN::CLOSED);
    QCOMPARE(empty.HANDLE(), KIVFILEBIN::CLOSED);
}

void TestKivMappedFile::seekMoves_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<uint>("origin");
    QTest::addColumn<double>("position");
    QTest::addColumn<uint>("error");
    // A five-byte file, the cursor at 2 before each move.
    QTest::newRow("from start") << 4.0 << 0u << 4.0 << 0u;
    QTest::newRow("past the end stops at it") << 10.0 << 0u << 5.0 << 0u;
    QTest::newRow("end") << 0.0 << 2u << 5.0 << 0u;
    QTest::newRow("before end") << -1.0 << 2u << 4.0 << 0u;
    QTest::newRow("from here") << 1.0 << 1u << 3.0 << 0u;
    QTest::newRow("before start refused") << -3.0 << 1u << 2.0 << 131u;
    QTest::newRow("negative refused") << -1.0 << 0u << 2.0 << 131u;
}

void TestKivMappedFile::seekMoves()
{
    QFETCH(double, distance);
    QFETCH(uint, origin);
    QTemporaryDir dir;
    KIVMAPPEDFILE f(makeFile(dir, "abcde"));
    f.OPEN();
    QCOMPARE(f.GOTO(2), 2.0);
    QTEST(f.SEEK(distance, origin), "position");
    QTEST(f.ERRORCODE(), "error");
    QTEST(double(f.POSITION()), "position");
    // The next successful move clears the error.
    QCOMPARE(f.GOTOP(), 0.0);
    QCOMPARE(f.ERRORCODE(), 0u);
    QCOMPARE(f.GOBOTTOM(), 5.0);
    QVERIFY(f.IsEOF());
    QCOMPARE(f.setPOSITION(-1), 5.0);
    QCOMPARE(f.ERRORCODE(), 131u);
}

void TestKivMappedFile::readsFromTheView()
{
    QTemporaryDir dir;
    KIVMAPPEDFILE f(makeFile(dir, QByteArray("\x01\x02\x03\x04" "abcdef", 10)));
    f.OPEN();
    QCOMPARE(f.READDWORD(), 0x04030201u);
    QByteArray buf("xy");
    QCOMPARE(f.READ(buf), 2u);
    QCOMPARE(buf, QByteArray("ab"));
    QCOMPARE(f.READBLOCK(nullptr, 3), 3u); // nothing copied, the cursor stays
    QCOMPARE(f.TELL(), 6.0);
    char out[8] = {};
    QCOMPARE(f.READBLOCK(out, 8), 4u);
    QCOMPARE(QByteArray(out, 4), QByteArray("cdef"));
    QCOMPARE(f.READ(buf, 4), 0u);
    QCOMPARE(buf, QByteArray("ab")); // at the end the buffer is left as it was
    QCOMPARE(f.READBYTE(), 0);
    f.REWIND();
    QCOMPARE(f.READSTR(3), QByteArray("\x01\x02\x03"));
}

void TestKivMappedFile::readLineSplitsAtCrLfOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("maximum");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("crlf and lone lf") << QByteArray("ab\r\ncd\ne\rf") << 256u
                                      << QList<QByteArray>{"ab", "cd\ne\rf"};
    QTest::newRow("double cr") << QByteArray("a\r\rb") << 256u << QList<QByteArray>{"a\rb"};
    QTest::newRow("maximum") << QByteArray("abcdef") << 3u << QList<QByteArray>{"abc", "def"};
}

void TestKivMappedFile::readLineSplitsAtCrLfOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(uint, maximum);
    QFETCH(QList<QByteArray>, lines);
    QTemporaryDir dir;
    KIVMAPPEDFILE f(makeFile(dir, bytes));
    f.OPEN();
    for (const QByteArray &line : lines)
        QCOMPARE(f.READLINE(maximum), line);
    QVERIFY(f.IsEOF());
}

void TestKivMappedFile::writesAreRefused()
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, "keep");
    KIVMAPPEDFILE f(path);
    f.OPEN();
    QCOMPARE(f.WRITE("xx"), 0u);
    QCOMPARE(f.ERRORCODE(), 29u);
    f.GOTOP();
    QCOMPARE(f.WRITELINE("xx"), 0u);
    QCOMPARE(f.WRITEBLOCK("xx", 2), 0u);
    QCOMPARE(f.COMMIT(), 29u);
    KIVFILEBIN other;
    QCOMPARE(f.COPYFROM(other, 2), 0u);
    QCOMPARE(f.CREATE(), KIVFILEBIN::CLOSED);
    QCOMPARE(f.ERRORCODE(), 29u);
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("keep"));
}

void TestKivMappedFile::closeReleasesEverything()
{
    QTemporaryDir dir;
    KIVMAPPEDFILE f(makeFile(dir, "abc"));
    f.OPEN();
    f.GOTO(2);
    QCOMPARE(f.CLOSE(), 0u);
    QVERIFY(!f.ISOPEN());
    QCOMPARE(f.SIZE(), 0.0);
    QCOMPARE(f.TELL(), 0.0);
    QCOMPARE(f.READSTR(1), QByteArray());
    QCOMPARE(f.ERRORCODE(), 6u);
    QCOMPARE(f.CLOSE(), 0u);
    // Reopening maps the file afresh.
    f.OPEN();
    QCOMPARE(f.READSTR(), QByteArray("abc"));
}

void TestKivMappedFile::timesAreNotChanged()
{
    QTemporaryDir dir;
    KIVMAPPEDFILE f(makeFile(dir, "t"));
    const QDate before = f.DATECHANGED();
    QCOMPARE(f.setDATECHANGED(QDate(2001, 1, 1)), before);
    QVERIFY(!f.ISOPEN());
}

namespace {

// One way of reading 16 bytes (fewer for the integers) at the cursor: what it delivered.
using ReadKind = std::function<QByteArray(KIVMAPPEDFILE &)>;

const QList<std::pair<const char *, ReadKind>> &readKinds()
{
    static const QList<std::pair<const char *, ReadKind>> kinds = {
        {"READSTR", [](KIVMAPPEDFILE &f) { return f.READSTR(16); }},
        {"READ", [](KIVMAPPEDFILE &f) {
             QByteArray buffer("kept");
             return f.READ(buffer, 16) ? buffer : QByteArray(buffer == "kept" ? "" : "changed");
         }},
        {"READBLOCK", [](KIVMAPPEDFILE &f) {
             char out[16] = {};
             return QByteArray(out, f.READBLOCK(out, 16));
         }},
        {"READBUFFER", [](KIVMAPPEDFILE &f) {
             char out[16] = {};
             return QByteArray(out, f.READBUFFER(out, 16));
         }},
        {"READLINE", [](KIVMAPPEDFILE &f) { return f.READLINE(16); }},
        {"READTEXT", [](KIVMAPPEDFILE &f) {
             QString text;
             return f.READTEXT(text, 16) ? text.toLatin1() : QByteArray();
         }},
        {"READBYTE", [](KIVMAPPEDFILE &f) { return f.READBYTE() ? QByteArray("read") : QByteArray(); }},
        {"READLONG", [](KIVMAPPEDFILE &f) { return f.READLONG() ? QByteArray("read") : QByteArray(); }},
    };
    return kinds;
}

} // namespace

void TestKivMappedFile::readPastAShortenedEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<uint>("position");
    // A file of 1 MiB mapped, then cut to 100 bytes.
    for (int k = 0; k < readKinds().size(); ++k) {
        QTest::addRow("%s pages past the end", readKinds()[k].first) << k << 500000u;
        QTest::addRow("%s in the last page", readKinds()[k].first) << k << 200u;
    }
    QTest::addRow("READSTR across the end") << 0 << 95u;
    QTest::addRow("READLINE across the end") << 4 << 95u;
}

void TestKivMappedFile::readPastAShortenedEnd()
{
    QFETCH(int, kind);
    QFETCH(uint, position);
    QTemporaryDir dir;
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('A' + i % 26);
    const QString path = makeFile(dir, bytes);
    KIVMAPPEDFILE f(path);
    f.OPEN();
    QVERIFY(f.ISOPEN());
    // What another program may do to a file mapped here.
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), 100), 0);
    QCOMPARE(f.GOTO(position), double(position));
    QCOMPARE(readKinds()[kind].second(f), QByteArray());
    QCOMPARE(f.ERRORCODE(), 38u);
    QCOMPARE(f.TELL(), double(position));
    // What the file still holds reads as before.
    f.GOTOP();
    QCOMPARE(f.READSTR(10), bytes.left(10));
    QCOMPARE(f.ERRORCODE(), 0u);
}

QTEST_GUILESS_MAIN(TestKivMappedFile)
#include "test_kivmappedfile.moc"
