// The debug log and the module versions: where the log goes, continuing or starting it
// afresh, a log another program is writing to (a second process holding it), the error
// dump, and which module names report the program's version.
#include "platform/db/DbFile.h"
#include "platform/runtime/Codepage.h"
#include "shell/ErrorHandler.h"
#include "shell/carried/LogFile.h"
#include "shell/Version.h"
#include "support_upkeep.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace shell;
using platform::db::DbFile;
using upkeeptest::fileBytes;

namespace {

// When this variable is set, main runs this same executable as the lock holder instead of running
// the tests. Its value is the path of the log to hold.
const char *kHolderRole = "VELLORA_LOG_HOLDER";

// The other program: holds the log named in the environment locked, the way a LOGFILE
// holds it while writing, until a line arrives on its input.
int runHolder()
{
    // The opened log must stay in scope until the function returns, because the lock is meant to
    // last until the parent sends its line.
    const OpenedLog log = OPENLOGRETRY(qEnvironmentVariable(kHolderRole));
    std::fprintf(stdout, log.file ? "held\n" : "failed\n");
    // Output to a pipe is buffered, so without the flush the parent would wait for a word that is
    // still in this process.
    std::fflush(stdout);
    char line[16] = {};
    // fgets blocks until the parent writes. If the input ends without a line, the exit code is 2,
    // which the parent can tell from a log that could not be opened, 1.
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    return log.file ? 0 : 1;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The program's version as the three numbers a module reports.
QList<uint> versionNumbers()
{
    // Callers read the entries 0 to 2, so the version needs at least three parts separated by
    // dots. A part that is no number counts as 0.
    QList<uint> n;
    for (const QString &part : productVersion().split(QLatin1Char('.')))
        n << part.toUInt();
    return n;
}

// Sets an environment variable for the span of one test.
struct ScopedEnv
{
    // The old value and whether there was one are taken before the new value is set in the body.
    ScopedEnv(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was unset reads as empty, just like one set to nothing; had_ keeps the
        // two apart, so an unset one is removed again. That matters where the mere presence of a
        // variable is tested.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *name_;
    QByteArray old_;
    bool had_;
};

} // namespace

// Most checks here read the log back from disk as bytes, so line ends and encoding count as well
// as the text. Files are kept in temporary folders, except where the log belongs beside the test
// program itself.
class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void besideTheProgram();
    void startingALog_data();
    void startingALog();
    void webServerFolder();
    void debugOutputWithoutFile();
    void assignments();
    void dumpError();
    void heldByAnotherProcess();
    void busyLogRetried_data();
    void busyLogRetried();
    void moduleVersions_data();
    void moduleVersions();
    void unknownModuleKeepsNumbers();
};

void TestLogFile::names_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("web");
    QTest::addColumn<QString>("webFolder");
    QTest::addColumn<QString>("expected");
    // These rows only compose paths as text, which lets Windows and Unix forms be checked on one
    // system. An empty name stands for the program's own base name.
    const QString prog = QStringLiteral("/opt/app/prog.exe");
    QTest::newRow("name beside the program") << prog << "trace" << false << "" << "/opt/app/trace.log";
    QTest::newRow("named after the program") << prog << "" << false << "" << "/opt/app/prog.log";
    QTest::newRow("program without extension") << "/opt/app/vellora" << "" << false << "" << "/opt/app/vellora.log";
    QTest::newRow("extension replaced") << prog << "trace.txt" << false << "" << "/opt/app/trace.log";
    QTest::newRow("folder taken as given") << prog << "/var/tmp/trace" << false << "" << "/var/tmp/trace.log";
    // Backslashes come back as forward slashes, and the drive counts as part of the folder.
    QTest::newRow("windows folder taken as given") << prog << "C:\\logs\\trace" << false << "" << "C:/logs/trace.log";
    QTest::newRow("relative folder") << prog << "logs\\trace.txt" << false << "" << "logs/trace.log";
    // A dot in a folder's name is no extension: the log stays in its folder.
    QTest::newRow("dot in the program's folder") << "/opt/my.app/prog" << "" << false << "" << "/opt/my.app/prog.log";
    QTest::newRow("dot in the named folder") << prog << "/var/my.logs/trace" << false << "" << "/var/my.logs/trace.log";
    QTest::newRow("web folder") << prog << "" << true << "/srv/weblogs" << "/srv/weblogs/prog.log";
    QTest::newRow("web folder with separator") << prog << "" << true << "/srv/weblogs/" << "/srv/weblogs/prog.log";
    QTest::newRow("web folder the windows way") << prog << "" << true << "C:\\Windows\\System32\\LogFiles"
                                                << "C:/Windows/System32/LogFiles/prog.log";
    QTest::newRow("web folder, named log") << prog << "trace" << true << "/srv/weblogs" << "/srv/weblogs/trace.log";
    QTest::newRow("web folder, no extension") << "/opt/app/vellora" << "" << true << "/srv/weblogs" << "/srv/weblogs/vellora.log";
    // The web flag alone does not move the log: with an empty web folder, the program's folder is
    // used.
    QTest::newRow("no web folder: beside the program") << prog << "" << true << "" << "/opt/app/prog.log";
}

void TestLogFile::names()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(bool, web);
    QFETCH(QString, webFolder);
    QFETCH(QString, expected);
    QCOMPARE(LOGFILE::logFileName(program, name, web, webFolder), expected);
}

void TestLogFile::besideTheProgram()
{
    const QString folder = QCoreApplication::applicationDirPath();
    // The process id keeps test runs going on at the same time from sharing one log.
    const QString name = QStringLiteral("trace-%1").arg(QCoreApplication::applicationPid());
    const QString expected = folder + QLatin1Char('/') + name + QStringLiteral(".log");
    QFile::remove(expected);
    {
        LOGFILE log(name);
        QCOMPARE(log.SERVERPATH(), folder + QLatin1Char('/'));
        QCOMPARE(log.FNAME(), expected);
        QCOMPARE(log.LOGPATH(), folder);
        QVERIFY(log.LOG2FILE());
        QVERIFY(log.APPEND());
        // The file is there before the first message, so constructing a LOGFILE already creates
        // it.
        QVERIFY(QFileInfo::exists(expected));
        QVERIFY(log.DEBUGMSG(QStringLiteral("hello")));
    }
    const QByteArray written = fileBytes(expected);
    // The file is removed before the comparison, because a failing QCOMPARE returns at once and
    // would leave it behind.
    QFile::remove(expected);
    QCOMPARE(written, QByteArray("hello\r\n"));

    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".log");
    // This has to be asked before the LOGFILE below is constructed, since that creates the file.
    // Only a log that this test created is deleted.
    const bool existed = QFileInfo::exists(folder + QLatin1Char('/') + own);
    LOGFILE named;
    if (!existed)
        QFile::remove(named.FNAME());
    QCOMPARE(named.FNAME(), folder + QLatin1Char('/') + own);
}

void TestLogFile::startingALog_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("backup"); // empty: no backup made
    QTest::newRow("continued") << true << QByteArray("old line\r\nnew line\r\n") << QByteArray();
    QTest::newRow("started afresh") << false << QByteArray("new line\r\n") << QByteArray("old line\r\n");
}

void TestLogFile::startingALog()
{
    QFETCH(bool, append);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, backup);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.log"));
    writeFile(path, "old line\r\n");
    // The second argument chooses the web server folder, the third whether to append. The name x
    // gains the extension and so meets the x.log written above.
    LOGFILE file(dir.filePath(QStringLiteral("x")), false, append);
    QCOMPARE(file.FNAME(), path);
    QCOMPARE(file.APPEND(), append);
    QVERIFY(file.LOG2FILE());
    QVERIFY(file.DEBUGMSG(QStringLiteral("new line")));
    QCOMPARE(fileBytes(path), log);
    const QString bak = dir.filePath(QStringLiteral("x.bak"));
    // A backup appears only when the log is started afresh: the old line moves to x.bak and the
    // new one stands alone in x.log.
    QCOMPARE(QFileInfo::exists(bak), !backup.isEmpty());
    if (!backup.isEmpty()) {
        QCOMPARE(file.BACKUPNAME(), bak);
        QCOMPARE(fileBytes(bak), backup);
    }
}

void TestLogFile::webServerFolder()
{
    QTemporaryDir web;
    // Declared after the folder, so the variable is restored before the folder is deleted. It must
    // be set before the LOGFILE is constructed.
    const ScopedEnv env("VELLORA_WEB_LOG_FOLDER", QFile::encodeName(web.path()));
    QCOMPARE(W3SVCLOGFOLDER(), web.path());
    // The part after the last dot is taken as an extension, so site.trace becomes site.log.
    LOGFILE log(QStringLiteral("site.trace"), true);
    QCOMPARE(log.FNAME(), web.filePath(QStringLiteral("site.log")));
    QVERIFY(log.DEBUGMSG(QStringLiteral("request")));
    QCOMPARE(fileBytes(log.FNAME()), QByteArray("request\r\n"));
}

void TestLogFile::debugOutputWithoutFile()
{
    QTemporaryDir dir;
    // The folder "gone" is never created, so the log cannot be opened and LOG2FILE turns false;
    // messages then go to the debug output.
    const QString missing = dir.filePath(QStringLiteral("gone/trace"));
    LOGFILE log(missing);
    QVERIFY(!log.LOG2FILE());
    QVERIFY(!log.DEBUGMSG(QString()));
    // This must come before the call that logs. It also makes the test fail if the message never
    // arrives.
    QTest::ignoreMessage(QtDebugMsg, "to the debug output");
    QVERIFY(log.DEBUGMSG(QStringLiteral("to the debug output")));
    QVERIFY(QDir(dir.path()).isEmpty());

    // Switched to the file while the file cannot be opened: the message is not written.
    QVERIFY(log.LOG2FILE(true));
    QVERIFY(!log.DEBUGMSG(QStringLiteral("lost")));
}

void TestLogFile::assignments()
{
    QTemporaryDir dir;
    LOGFILE log(dir.filePath(QStringLiteral("a")));
    // Assigning a name normalises its separators and brings LOGPATH along with it.
    QCOMPARE(log.FNAME(QStringLiteral("C:\\logs\\b.log")), QStringLiteral("C:/logs/b.log"));
    QCOMPARE(log.LOGPATH(), QStringLiteral("C:/logs"));
    QCOMPARE(log.FNAME(QStringLiteral("plain.log")), QStringLiteral("plain.log"));
    QCOMPARE(log.LOGPATH(), QStringLiteral("plain.log"));
    QCOMPARE(log.BACKUPNAME(QStringLiteral("old.bak")), QStringLiteral("old.bak"));
    QCOMPARE(log.APPEND(false), false);
    QCOMPARE(log.LOG2FILE(false), false);

    // A backup name given before the log is started afresh is the one used.
    const QString path = dir.filePath(QStringLiteral("c.log"));
    writeFile(path, "kept\r\n");
    LOGFILE fresh(dir.filePath(QStringLiteral("c.txt")), false, false);
    // The backup takes the log's base name, so c.txt gives the log c.log and the backup c.bak.
    QCOMPARE(fresh.BACKUPNAME(), dir.filePath(QStringLiteral("c.bak")));
    QCOMPARE(fileBytes(fresh.BACKUPNAME()), QByteArray("kept\r\n"));
    QCOMPARE(fileBytes(path), QByteArray());
}

void TestLogFile::dumpError()
{
    QTemporaryDir dir;
    platform::ERROR e;
    e.SUBSYSTEM = QStringLiteral("DBFNTX");
    e.SUBCODE = 1001;
    e.GENCODE = platform::EG_OPEN;
    e.OSCODE = 2;
    e.CANDEFAULT = true;
    e.OPERATION = QStringLiteral("DBUSEAREA");
    // The umlaut tells the encodings apart: in code page 1252 it is the single byte C4, in UTF-8
    // it would be two bytes.
    e.DESCRIPTION = QStringLiteral("Datei fehlt: \u00c4");
    e.FILENAME = QStringLiteral("layout.dbf");

    LOGFILE log(dir.filePath(QStringLiteral("dump")));
    QVERIFY(log.DEBUGMSG(QStringLiteral("before")));
    log.LOG2FILE(false); // the dump goes to the file all the same
    QCOMPARE(&log.DUMPERROR(e), &log);

    const QByteArray bytes = fileBytes(log.FNAME());
    // Splitting at the line feed leaves the carriage return on each line, so the banner's 61 bytes
    // are 60 characters and one carriage return.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.at(0), QByteArray("before\r"));
    QCOMPARE(lines.at(1), QByteArray("***********************ERROR********************************\r"));
    QCOMPARE(lines.at(1).size(), 61);
    QCOMPARE(lines.at(2), platform::toCp1252(runtimeVersion()) + '\r');
    // Only the shape of this line is checked, two words parted by a blank, so its content may
    // differ from run to run.
    QVERIFY(QRegularExpression(QStringLiteral("^\\S+ \\S+")).match(QString::fromLatin1(lines.at(3))).hasMatch());
    const QByteArray hyphens(20, '-');
    // Together with endsWith this fixes everything from the end of the fourth line on, so nothing
    // may follow the closing hyphens.
    const QByteArray tail = " \r\nError Object created:\r\n" + hyphens + "\r\n" + platform::toCp1252(errorFieldBlock(e))
        + hyphens + "\r\n";
    QVERIFY(bytes.endsWith(tail));
    QVERIFY(!bytes.contains("Application: "));
    QVERIFY(bytes.contains("Description     :Datei fehlt: \xc4\r\n"));
    QCOMPARE(errorFieldBlock(e).count(QStringLiteral("\r\n")), 23);

    // The same block the error report writes.
    QFile report(dir.filePath(QStringLiteral("report.log")));
    QVERIFY(report.open(QIODevice::WriteOnly));
    WRITEERRORREPORT(report, QStringLiteral("message"), e);
    report.close();
    // No line break stands before the closing hyphens, because the field block ends with its own.
    QVERIFY(fileBytes(report.fileName()).contains(hyphens + "\r\n" + platform::toCp1252(errorFieldBlock(e)) + hyphens));

    // A log that cannot be opened takes no dump and raises nothing.
    LOGFILE nowhere(dir.filePath(QStringLiteral("gone/dump")));
    nowhere.DUMPERROR(e);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

void TestLogFile::heldByAnotherProcess()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.log"));
    writeFile(path, "first\r\n");

    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHolderRole), path);
    holder.setProcessEnvironment(env);
    // The child is this same executable; the variable in its environment makes main call
    // runHolder.
    holder.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(holder.waitForStarted());
    // The holder reports only after its attempt to open the log, so waiting here ensures the lock
    // is in place before the tests below run into it.
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    {
        // Busy at the start: the log is still the place to write to.
        LOGFILE log(dir.filePath(QStringLiteral("held")));
        QVERIFY(log.LOG2FILE());
        // The message is refused, not queued: the final comparison finds no trace of it in the
        // file.
        QVERIFY(!log.DEBUGMSG(QStringLiteral("while held")));
        // Started afresh while busy: the holder's lines are not emptied away.
        LOGFILE fresh(dir.filePath(QStringLiteral("held")), false, false);
        QVERIFY(fresh.LOG2FILE());
        QCOMPARE(fileBytes(path), QByteArray("first\r\n"));

        // The line ends the holder's wait, and its exit frees the lock. Waiting for the exit
        // before the next message keeps that message from meeting the lock again.
        holder.write("go\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(20000));
        QCOMPARE(holder.exitCode(), 0);
        // The LOGFILE that was refused before now succeeds, so a busy log does not put it out of
        // use.
        QVERIFY(log.DEBUGMSG(QStringLiteral("after")));
    }
    QCOMPARE(fileBytes(path), QByteArray("first\r\nafter\r\n"));
}

void TestLogFile::busyLogRetried_data()
{
    QTest::addColumn<int>("freedAtOpen"); // the open at which the holder lets go; 0 never
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("opens");
    QTest::newRow("free at the first try") << 1 << true << 1;
    QTest::newRow("free at the third try") << 3 << true << 3;
    // Ten opens are the limit: a lock released at the tenth still lets the line through, and one
    // never released gives up after the same ten.
    QTest::newRow("free at the last try") << 10 << true << 10;
    QTest::newRow("never free") << 0 << false << 10;
}

void TestLogFile::busyLogRetried()
{
    QFETCH(int, freedAtOpen);
    QFETCH(bool, written);
    QFETCH(int, opens);
    QTemporaryDir dir;
    LOGFILE log(dir.filePath(QStringLiteral("busy")));
    QVERIFY(log.LOG2FILE());

    // Another open of the file holding its lock conflicts as another program's would.
    DbFile holder;
    // Opened before the counting hook is installed, so this open is not counted among the tries.
    holder.open(log.FNAME(), DbFile::Access::ReadWrite);
    QVERIFY(holder.tryLock(0, 0, DbFile::LockKind::Exclusive));
    int seen = 0;
    // The hook runs at each open, before the lock is tried, so closing the holder here frees the
    // log for that very try. With 3, two tries fail, the third writes the line and seen ends at 3.
    // With 0 the comparison is never true and the holder keeps its lock. Opens of other paths are
    // not counted.
    const platform::ScopedHook counting(DbFile::openHook(), [&](const QString &path, DbFile::Access) {
        if (path == log.FNAME() && ++seen == freedAtOpen)
            holder.close();
        return 0;
    });
    QCOMPARE(log.DEBUGMSG(QStringLiteral("line")), written);
    QCOMPARE(seen, opens);
    // Without a write the file is still there but empty, as constructing the LOGFILE created it.
    QCOMPARE(fileBytes(log.FNAME()), written ? QByteArray("line\r\n") : QByteArray());
}

void TestLogFile::moduleVersions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("library") << "shell" << true;
    // Neither case nor extension matters for a match, and a leading "lib" is ignored too. The rest
    // must match as a whole: shell32 is not shell.
    QTest::newRow("library as a dll") << "SHELL.DLL" << true;
    QTest::newRow("static library file") << "libplatform.a" << true;
    QTest::newRow("shared library file") << "libtools.so" << true;
    QTest::newRow("editor") << "Editor.dll" << true;
    QTest::newRow("the program file") << QFileInfo(QCoreApplication::applicationFilePath()).fileName() << true;
    QTest::newRow("the program's original name") << "VORAPP.EXE" << true;
    QTest::newRow("a system dll") << "shell32.dll" << false;
    QTest::newRow("common controls") << "comctl32.dll" << false;
    QTest::newRow("lib alone") << "lib" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLogFile::moduleVersions()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    const WINDLLVERSION v(name);
    QCOMPARE(v.DLL(), name);
    // A module that is not ours reports zeros in every number.
    const QList<uint> n = ours ? versionNumbers() : QList<uint>{0, 0, 0};
    QCOMPARE(v.MAJORVERSION, n.at(0));
    QCOMPARE(v.MINORVERSION, n.at(1));
    QCOMPARE(v.BUILD, n.at(2));
    QCOMPARE(v.ISWINNT(), ours);
    // 2 is the platform id of Windows NT; our modules report it whatever system the test runs on.
    QCOMPARE(v.PLATFORMID, ours ? 2u : 0u);
}

void TestLogFile::unknownModuleKeepsNumbers()
{
    WINDLLVERSION v(QStringLiteral("shell"));
    // Assigning an unknown name changes the name only. The numbers of the former module stay,
    // whereas constructing with that name gives zeros.
    v.DLL(QStringLiteral("shell32.dll"));
    QCOMPARE(v.DLL(), QStringLiteral("shell32.dll"));
    QCOMPARE(v.MAJORVERSION, versionNumbers().at(0));
    QVERIFY(v.ISWINNT());
}

int main(int argc, char **argv)
{
    // This must come before the tests are run: a holder that ran them would start a holder of its
    // own, and so on.
    if (qEnvironmentVariableIsSet(kHolderRole))
        return runHolder();
    // The application object has to exist before the tests, which ask it for the program's path
    // and folder.
    QCoreApplication application(argc, argv);
    TestLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_logfile.moc"
