// The read-only mapped file over real files: cursor moves, reads from the view, lines
// ended by CR LF only, the refusal of every write, and reads of a file another program
// shortens while it is mapped: before a read, whatever the program does with SIGBUS;
// between the read's look at the size and its copy, under the class's guard. The same
// tests run a second time against the class built optimised
// (classlib_kivmappedfile_optimised), where the guard against a shortened file once was
// optimised away.
#include "classlib/files/KivMappedFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace library;

namespace {

QString makeFile(const QTemporaryDir &dir, const QByteArray &bytes, const QString &name = QStringLiteral("m.bin"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Another program shortening a mapped file in the moment between the class's look at
// the file's size and its copy from the view: while a FrozenSizes lives, fstat keeps
// answering, for every file, the size it answered first. The copy then meets pages the
// file no longer has, and only the guard around it stands between the read and SIGBUS.
std::mutex frozenMutex;
bool freezing = false;
std::vector<std::tuple<dev_t, ino_t, off_t>> frozenSizes;

struct FrozenSizes
{
    FrozenSizes()
    {
        const std::lock_guard lock(frozenMutex);
        freezing = true;
    }
    ~FrozenSizes()
    {
        const std::lock_guard lock(frozenMutex);
        freezing = false;
        frozenSizes.clear();
    }
};

} // namespace

// Takes the place of the C library's fstat for the whole test program (the class and Qt).
extern "C" int fstat(int fd, struct stat *st)
{
    const int result = ::fstatat(fd, "", st, AT_EMPTY_PATH);
    if (result != 0 || !S_ISREG(st->st_mode))
        return result;
    const std::lock_guard lock(frozenMutex);
    if (!freezing)
        return result;
    for (const auto &[dev, ino, size] : frozenSizes) {
        if (dev == st->st_dev && ino == st->st_ino) {
            st->st_size = size;
            return result;
        }
    }
    frozenSizes.emplace_back(st->st_dev, st->st_ino, st->st_size);
    return result;
}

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
    void guardCatchesPagesCutAfterTheSizeCheck_data();
    void guardCatchesPagesCutAfterTheSizeCheck();
    void guardHoldsInTwoThreads();
    void busSignalSentByAnotherProgramEndsTheProcess();
    void readPastACutWhateverTheProgramDoesWithSignals_data();
    void readPastACutWhateverTheProgramDoesWithSignals();
    void faultWhereBusSignalWasIgnoredEndsTheProcess();
    void readLineInAShortenedFile_data();
    void readLineInAShortenedFile();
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

// 1 MiB of 'A' to 'Z' over and over.
QByteArray letters()
{
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('A' + i % 26);
    return bytes;
}

bool cut(const QString &path, off_t size)
{
    return ::truncate(QFile::encodeName(path).constData(), size) == 0;
}

// A second process of this program: what it is to do, and the file it does it on.
const char *const kChildEnv = "VELLORA_MAPPED_CHILD";
const char *const kChildFileEnv = "VELLORA_MAPPED_FILE";

// How the second process ended: ended is false where it had to be stopped.
struct ChildEnd
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    QByteArray output;
};

ChildEnd runChild(const QByteArray &what, const QString &path)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, QString::fromLatin1(what));
    env.insert(kChildFileEnv, path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildEnd end;
    // A fault that nothing ends repeats for ever: such a child is stopped after a wait
    // far longer than any of them needs, and counts as not ended.
    end.ended = child.waitForFinished(60000);
    if (!end.ended) {
        child.kill();
        child.waitForFinished();
    }
    end.status = child.exitStatus();
    end.code = child.exitCode();
    end.output = child.readAllStandardOutput();
    return end;
}

void say(const QByteArray &text)
{
    std::fputs((text + '\n').constData(), stdout);
    std::fflush(stdout);
}

// busSignalSentByAnotherProgramEndsTheProcess: a program that leaves SIGBUS to its
// default action reads a mapped file, then another program sends it SIGBUS.
int readThenTakeBusSignal(const QString &path)
{
    std::signal(SIGBUS, SIG_DFL);
    KIVMAPPEDFILE f(path);
    f.OPEN();
    if (f.READBYTE() != 'A')
        return 2;
    say("read");
    ::kill(::getpid(), SIGBUS);
    return 0;
}

// faultWhereBusSignalWasIgnoredEndsTheProcess: a program that ignores SIGBUS reads a
// mapped file, so that the class's handler stands in front of the ignoring action, then
// touches a page of a mapping of its own that the file has lost. Ignoring a fault does
// not make the page readable: the process ends, as it would without the class.
int faultWithBusSignalIgnored(const QString &path)
{
    std::signal(SIGBUS, SIG_IGN);
    KIVMAPPEDFILE f(path);
    f.OPEN();
    if (f.READBYTE() != 'A')
        return 2;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    void *own = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 1 << 20, PROT_READ, MAP_PRIVATE, fd, 0);
    if (own == MAP_FAILED || !cut(path, 100))
        return 3;
    say("read");
    return *(static_cast<const volatile char *>(own) + 500000);
}

// Every kind of read at pages a file of 1 MiB cut to 100 bytes no longer has: far past
// its end, the first one past it, the last one of the view. What they answered.
QByteArray readPastTheCut(KIVMAPPEDFILE &f)
{
    const uint page = uint(::sysconf(_SC_PAGESIZE));
    int reads = 0, refused = 0;
    for (const auto &kind : readKinds()) {
        for (const uint position : {500000u, page, (1u << 20) - 8}) {
            ++reads;
            f.GOTO(position);
            if (kind.second(f).isEmpty() && f.ERRORCODE() == 38 && f.TELL() == position)
                ++refused;
        }
    }
    return QByteArray::number(refused) + " of " + QByteArray::number(reads) + " reads answered 38";
}

// readPastACutWhateverTheProgramDoesWithSignals: after its first read of a mapped file a
// program changes what SIGBUS does, or reads in a thread that blocks every signal; then
// another program cuts the file and the reads go past the cut.
int readPastACutWithSignals(const QByteArray &what, const QString &path)
{
    KIVMAPPEDFILE f(path);
    f.OPEN();
    if (f.READBYTE() != 'A')
        return 2;
    if (what == "default action") {
        std::signal(SIGBUS, SIG_DFL);
    } else if (what == "own handler") {
        // A crash reporter's: whatever the signal, the program is done.
        struct sigaction reporter {};
        reporter.sa_handler = [](int) { std::abort(); };
        sigemptyset(&reporter.sa_mask);
        ::sigaction(SIGBUS, &reporter, nullptr);
    }
    if (!cut(path, 100))
        return 3;
    QByteArray answered;
    if (what == "blocking thread") {
        std::thread reader([&] {
            sigset_t all;
            sigfillset(&all);
            ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
            answered = readPastTheCut(f);
        });
        reader.join();
    } else {
        answered = readPastTheCut(f);
    }
    // What the file still holds reads as before.
    f.GOTOP();
    if (f.READSTR(10) != letters().left(10))
        return 4;
    say(answered);
    return 0;
}

int childMain(const QByteArray &what, const QString &path)
{
    // The children that end by a signal leave no core file behind.
    const rlimit noCoreFile{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCoreFile);
    if (what == "signal sent")
        return readThenTakeBusSignal(path);
    if (what == "fault ignored")
        return faultWithBusSignalIgnored(path);
    return readPastACutWithSignals(what, path);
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
    const QByteArray bytes = letters();
    const QString path = makeFile(dir, bytes);
    KIVMAPPEDFILE f(path);
    f.OPEN();
    QVERIFY(f.ISOPEN());
    // What another program may do to a file mapped here.
    QVERIFY(cut(path, 100));
    QCOMPARE(f.GOTO(position), double(position));
    QCOMPARE(readKinds()[kind].second(f), QByteArray());
    QCOMPARE(f.ERRORCODE(), 38u);
    QCOMPARE(f.TELL(), double(position));
    // What the file still holds reads as before.
    f.GOTOP();
    QCOMPARE(f.READSTR(10), bytes.left(10));
    QCOMPARE(f.ERRORCODE(), 0u);
}

void TestKivMappedFile::guardCatchesPagesCutAfterTheSizeCheck_data()
{
    QTest::addColumn<int>("kind");
    for (int k = 0; k < readKinds().size(); ++k)
        QTest::newRow(readKinds()[k].first) << k;
}

void TestKivMappedFile::guardCatchesPagesCutAfterTheSizeCheck()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString path = makeFile(dir, letters());
    const FrozenSizes frozen;
    KIVMAPPEDFILE f(path);
    f.OPEN();
    QVERIFY(f.ISOPEN());
    QVERIFY(cut(path, 100));
    // Pages the file no longer has: far past its end, the first one past it, the last
    // one of the view.
    const uint page = uint(::sysconf(_SC_PAGESIZE));
    for (const uint position : {500000u, page, (1u << 20) - 8}) {
        QCOMPARE(f.GOTO(position), double(position));
        QCOMPARE(readKinds()[kind].second(f), QByteArray());
        QCOMPARE(f.ERRORCODE(), 38u);
        QCOMPARE(f.TELL(), double(position));
    }
    f.GOTOP();
    QCOMPARE(f.READSTR(10), letters().left(10));
}

void TestKivMappedFile::guardHoldsInTwoThreads()
{
    QTemporaryDir dir;
    const QString paths[2] = {makeFile(dir, letters(), QStringLiteral("a.bin")),
                              makeFile(dir, letters(), QStringLiteral("b.bin"))};
    const FrozenSizes frozen;
    KIVMAPPEDFILE first(paths[0]), second(paths[1]);
    KIVMAPPEDFILE *files[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        files[i]->OPEN();
        QVERIFY(files[i]->ISOPEN());
        QVERIFY(cut(paths[i], 100));
    }
    // Each thread reads its own file, every read in pages the file has lost.
    const uint page = uint(::sysconf(_SC_PAGESIZE));
    int refused[2] = {};
    auto readAll = [&](int i) {
        for (uint position = page; position < (1u << 20); position += 997) {
            files[i]->GOTO(position);
            if (files[i]->READSTR(16).isEmpty() && files[i]->ERRORCODE() == 38)
                ++refused[i];
        }
    };
    std::thread one(readAll, 0), two(readAll, 1);
    one.join();
    two.join();
    const int reads = int(((1u << 20) - page + 996) / 997);
    QCOMPARE(refused[0], reads);
    QCOMPARE(refused[1], reads);
}

void TestKivMappedFile::busSignalSentByAnotherProgramEndsTheProcess()
{
    QTemporaryDir dir;
    const ChildEnd end = runChild("signal sent", makeFile(dir, "ABC"));
    QVERIFY2(end.ended, "the process did not end");
    QCOMPARE(end.output, QByteArray("read\n"));
    // Not swallowed: the signal's default action ends the process.
    QCOMPARE(end.status, QProcess::CrashExit);
    QCOMPARE(end.code, SIGBUS);
}

void TestKivMappedFile::readPastACutWhateverTheProgramDoesWithSignals_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::newRow("reading thread blocks every signal") << QByteArray("blocking thread");
    QTest::newRow("SIGBUS set back to its default") << QByteArray("default action");
    QTest::newRow("crash reporter's SIGBUS handler") << QByteArray("own handler");
    QTest::newRow("nothing changed") << QByteArray("as it was");
}

void TestKivMappedFile::readPastACutWhateverTheProgramDoesWithSignals()
{
    QFETCH(QByteArray, what);
    QTemporaryDir dir;
    const ChildEnd end = runChild(what, makeFile(dir, letters()));
    QVERIFY2(end.ended, "the process did not end");
    QVERIFY2(end.status == QProcess::NormalExit,
             qPrintable(QStringLiteral("the process ended by signal %1").arg(end.code)));
    QCOMPARE(end.code, 0);
    const QByteArray all = QByteArray::number(readKinds().size() * 3);
    QCOMPARE(end.output, all + " of " + all + " reads answered 38\n");
}

void TestKivMappedFile::faultWhereBusSignalWasIgnoredEndsTheProcess()
{
    QTemporaryDir dir;
    const ChildEnd end = runChild("fault ignored", makeFile(dir, letters()));
    QVERIFY2(end.ended, "the process did not end: the fault repeats for ever");
    QCOMPARE(end.output, QByteArray("read\n"));
    QCOMPARE(end.status, QProcess::CrashExit);
    QCOMPARE(end.code, SIGBUS);
}

void TestKivMappedFile::readLineInAShortenedFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("maximum");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<uint>("refusedAt");
    // 1 MiB of lines of 11 bytes ("L00000000" and CR LF) mapped, then cut to size.
    QList<QByteArray> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QByteArray("L0000000") + QByteArray::number(i));
    QTest::newRow("whole lines") << 110 << 0u << 256u << ten << 110u;
    QTest::newRow("part of a line left") << 115 << 0u << 256u << ten << 110u;
    QTest::newRow("cut between CR and LF") << 120 << 88u << 256u << ten.mid(8) << 110u;
    QTest::newRow("maximum before the end") << 115 << 110u << 4u << QList<QByteArray>{"L000"} << 114u;
}

void TestKivMappedFile::readLineInAShortenedFile()
{
    QFETCH(int, size);
    QFETCH(uint, start);
    QFETCH(uint, maximum);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(uint, refusedAt);
    QByteArray bytes((1 << 20) / 11 * 11, Qt::Uninitialized);
    for (qsizetype at = 0; at < bytes.size(); at += 11)
        std::snprintf(bytes.data() + at, 12, "L%08d\r\n", int(at / 11));
    QTemporaryDir dir;
    const QString path = makeFile(dir, bytes);
    KIVMAPPEDFILE f(path);
    f.OPEN();
    QVERIFY(cut(path, size));
    f.GOTO(start);
    for (const QByteArray &line : lines) {
        QCOMPARE(f.READLINE(maximum), line);
        QCOMPARE(f.ERRORCODE(), 0u);
    }
    // Only bytes that end no line are left: nothing is read, and the cursor stays.
    QCOMPARE(f.TELL(), double(refusedAt));
    QCOMPARE(f.READLINE(maximum), QByteArray());
    QCOMPARE(f.ERRORCODE(), 38u);
    QCOMPARE(f.TELL(), double(refusedAt));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray child = qgetenv(kChildEnv);
    if (!child.isEmpty())
        return childMain(child, qEnvironmentVariable(kChildFileEnv));
    TestKivMappedFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_kivmappedfile.moc"
