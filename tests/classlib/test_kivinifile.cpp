// INI files through KIVINIFILE and KIVWININIFILE: real files in a temporary folder.
#include "classlib/files/KivIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace library;
using platform::Value;
using platform::ValueArray;

namespace {

// The errno with which the file system refuses an open-file-description lock, or 0 for
// the real answer: what a file system that keeps no locks says.
std::atomic<int> lockRefusal{0};

struct RefusedLocks
{
    // Sets the refusal for as long as the object lives, so a test that leaves early through a
    // failed check still puts the real locks back.
    explicit RefusedLocks(int error) { lockRefusal = error; }
    ~RefusedLocks() { lockRefusal = 0; }
    // Copies are ruled out because the destructor of a copy would end the refusal while the
    // original is still in scope.
    RefusedLocks(const RefusedLocks &) = delete;
    RefusedLocks &operator=(const RefusedLocks &) = delete;
};

} // namespace

// This program's own code (the INI engine and the runtime below it, linked in
// statically) calls this fcntl in place of the C library's; hidden, so that the shared
// libraries keep the real one. Everything but a refused lock goes on to the real one.
extern "C" __attribute__((visibility("hidden"))) int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    // The type of the third argument depends on cmd, so it is taken as one pointer-sized word and
    // handed on as it came.
    void *arg = va_arg(ap, void *);
    va_end(ap);
    // Both the form that returns at once and the form that waits are refused, so the caller meets
    // the error whichever it uses.
    if ((cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW) && lockRefusal != 0) {
        // The failure is reported as the C library does it, with -1 and errno, since the caller
        // decides by errno whether to go on without a lock.
        errno = lockRefusal;
        return -1;
    }
    using Fcntl = int (*)(int, int, ...);
    // RTLD_NEXT finds the next fcntl in the search order after this program's own. Calling fcntl
    // by name here would recurse without end. The static keeps the address after the first
    // look-up.
    static const auto real = reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, "fcntl"));
    return real(fd, cmd, arg);
}

namespace {

// A file that is missing or cannot be opened reads as empty, the same as a file with no bytes.
// Tests that care about the difference ask for the file's existence as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes as given, with no translation of line ends. A failing QVERIFY here marks the
// test as failed but returns only from this helper, not from the slot that called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList texts(const ValueArray &a)
{
    QStringList out;
    for (const Value &v : a)
        out << v.toText();
    return out;
}

// The inode and contents of a file: a rewrite gives a new inode, even with the same text.
QPair<ino_t, QByteArray> fileState(const QString &path)
{
    // Zeroed first, so a file that does not exist gives inode 0 and empty contents instead of
    // random values.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_ino, readAll(path)};
}

// Set only for the child processes; main() looks at it to decide between running the tests and
// acting as a writer.
const char *const kChildEnv = "VELLORA_INI_CHILD";
constexpr int kChildKeys = 200;

// One of the two writers of twoProcessesLoseNoChanges: its keys into the shared file,
// one change each.
int runChild(const QString &tag)
{
    KIVINIFILE ini(qEnvironmentVariable("VELLORA_INI_FILE"));
    // Every WRITESTRING is a complete change of the file, so the two children interleave up to 200
    // times each. The tag in the key keeps their entries apart: "one-0" and "two-0" never collide.
    for (int i = 0; i < kChildKeys; ++i)
        ini.WRITESTRING("Shared", QStringLiteral("%1-%2").arg(tag).arg(i), QStringLiteral("value %1").arg(i));
    return 0;
}

// One file for many rules: blanks around names and values, both kinds of quotes, a number with
// text after it, a number above the signed 32-bit range, an empty value and a section name with
// blanks inside its brackets. Other tests count on its seven entries in [Cards], so a change here
// affects them too.
const QByteArray sample = "; prayers\r\n"
                          "[Cards]\r\n"
                          "  Font  =  Times New Roman  \r\n"
                          "Quoted=\"  with blanks  \"\r\n"
                          "Single='x'\r\n"
                          "Count=12 copies\r\n"
                          "Negative=-5\r\n"
                          "Big=3000000000\r\n"
                          "Empty=\r\n"
                          "\r\n"
                          "[ Printer ]\r\n"
                          "Queue=front\r\n";

} // namespace

// Nearly every slot makes its own temporary folder, prepares a file, works on it through
// KIVINIFILE and then compares the raw bytes, because reading back through the same class would
// hide an error made both ways. Where it matters that nothing was written, the inode is compared
// as well.
class TestKivIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsWithProfileSemantics_data();
    void readsWithProfileSemantics();
    void getIntTable_data();
    void getIntTable();
    void missingEntryIsCreatedOnRead();
    void getIntDefaultIsWrittenBack();
    void listings();
    void longListingIsWhole();
    void writeReplacesAddsAndKeepsTheRest();
    void deletes();
    void lineBreaksStayInOneLine();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void typedValuesInTheFile();
    void symlinkIsNotFollowed();
    void writeThatFailsChangesNothing();
    void fileNameProperties();
    void winIniInConfigFolder();
    void changesKeepTheFileMode_data();
    void changesKeepTheFileMode();
    void nothingChangedNothingWritten_data();
    void nothingChangedNothingWritten();
    void unreadableNamesAreRefused_data();
    void unreadableNamesAreRefused();
    void byteOrderMarkKept();
    void loneCarriageReturnEndsALine();
    void twoProcessesLoseNoChanges();
    void refusedLocks_data();
    void refusedLocks();
};

void TestKivIniFile::readsWithProfileSemantics_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed") << "Cards" << "Font" << "Times New Roman";
    QTest::newRow("any case") << "cARDS" << "FONT" << "Times New Roman";
    QTest::newRow("section name trimmed") << "printer" << "queue" << "front";
    // The file holds two blanks on either side inside the quotes. The quotes go first and the
    // trailing blanks after them, so only the leading blanks are left.
    QTest::newRow("double quotes stripped") << "Cards" << "Quoted" << "  with blanks";
    QTest::newRow("single quotes stripped") << "Cards" << "Single" << "x";
    // An entry that is present but empty counts as found, so its empty text is returned and not
    // the default.
    QTest::newRow("empty value") << "Cards" << "Empty" << "";
    QTest::newRow("missing gives default") << "Cards" << "None" << "dflt";
    QTest::newRow("missing section") << "Nowhere" << "Font" << "dflt";
}

void TestKivIniFile::readsWithProfileSemantics()
{
    QFETCH(QString, section);
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("vellora.ini");
    writeAll(path, sample);
    KIVINIFILE ini(path);
    QCOMPARE(ini.GETSTRING(section, entry, "dflt").toText(), expected);
}

void TestKivIniFile::getIntTable_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("signedValue");
    QTest::addColumn<QByteArray>("writtenBack");
    QTest::newRow("number with tail") << "Count" << 12.0 << QByteArray("Count=12");
    QTest::newRow("negative") << "Negative" << -5.0 << QByteArray("Negative=-5");
    // The value is read as a signed 32-bit number: 3000000000 - 4294967296 = -1294967296. That
    // form is also what ends up in the file.
    QTest::newRow("top bit set") << "Big" << -1294967296.0 << QByteArray("Big=-1294967296");
    // GETINT treats an empty value like a missing entry and takes the default, where GETSTRING
    // would return the empty text.
    QTest::newRow("empty gives default") << "Empty" << 7.0 << QByteArray("Empty=7");
    QTest::newRow("missing gives default") << "None" << 7.0 << QByteArray("None=7");
}

void TestKivIniFile::getIntTable()
{
    QFETCH(QString, entry);
    QFETCH(double, signedValue);
    QFETCH(QByteArray, writtenBack);
    QTemporaryDir dir;
    const QString path = dir.filePath("vellora.ini");
    writeAll(path, sample);
    KIVINIFILE ini(path);
    QCOMPARE(ini.GETINT("Cards", entry, 7).toNumber(), signedValue);
    // The line end is part of the search. Without it the untouched "Count=12 copies" would also
    // contain "Count=12" and the write-back would not be tested.
    QVERIFY2(readAll(path).contains(writtenBack + "\r\n"), readAll(path));
}

void TestKivIniFile::missingEntryIsCreatedOnRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    KIVINIFILE ini(path);
    // The file does not exist yet. The read returns the default, here empty, and stores it, which
    // creates the file, the section and the entry.
    QCOMPARE(ini.GETSTRING("Cards", "Title").toText(), QString());
    QCOMPARE(readAll(path), QByteArray("[Cards]\r\nTitle=\r\n"));
    // A read that finds the entry has nothing to write back: the file stays as it is.
    writeAll(path, "[Cards]\r\nTitle=In memory  \r\n");
    QCOMPARE(ini.GETSTRING("cards", "title", "x").toText(), QString("In memory"));
    QCOMPARE(readAll(path), QByteArray("[Cards]\r\nTitle=In memory  \r\n"));
}

void TestKivIniFile::getIntDefaultIsWrittenBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("n.ini");
    writeAll(path, "[A]\r\nx=1\r\n");
    KIVINIFILE ini(path);
    QCOMPARE(ini.GETINT("A", "Copies", 5).toNumber(), 5.0);
    // The default goes to the end of its section, and the entry already there is untouched.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nx=1\r\nCopies=5\r\n"));
    // Without a default GETINT answers 0.
    QCOMPARE(ini.GETINT("A", "Other").toNumber(), 0.0);
}

void TestKivIniFile::listings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("l.ini");
    // Adds a second section that differs from [Cards] only in case, and a section without entries
    // at the end of the file.
    writeAll(path, sample + "[cards]\r\nLater=1\r\n[Empty]\r\n");
    KIVINIFILE ini(path);
    // Both spellings of the name count as one section, listed under the first spelling. The
    // entries come from the first of the two as well, so Later is missing from the list below.
    QCOMPARE(texts(ini.GETSECTIONS()), (QStringList{"Cards", "Printer", "Empty"}));
    QCOMPARE(texts(ini.GETENTRIES("CARDS")),
             (QStringList{"Font", "Quoted", "Single", "Count", "Negative", "Big", "Empty"}));
    QCOMPARE(ini.GETENTRIES("Nowhere").size(), std::size_t(0));
    // An empty section and a missing one both give an empty array, so a caller has to use
    // GETSECTIONS to tell them apart.
    QCOMPARE(ini.GETSECTION("Empty").size(), std::size_t(0));
    QCOMPARE(ini.GETSECTION("Nowhere").size(), std::size_t(0));

    // GETSECTION gives one pair of name and value for each entry, with the name spelled as in the
    // file.
    const ValueArray pairs = ini.GETSECTION("printer");
    QCOMPARE(pairs.size(), std::size_t(1));
    QCOMPARE(texts(pairs[0].toArray()), (QStringList{"Queue", "front"}));

    KIVINIFILE missing(dir.filePath("none.ini"));
    // Unlike GETSTRING and GETINT, a listing writes nothing back, so asking for it does not create
    // the file.
    QCOMPARE(missing.GETSECTIONS().size(), std::size_t(0));
    QVERIFY(!QFile::exists(dir.filePath("none.ini")));
}

void TestKivIniFile::longListingIsWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.ini");
    QByteArray text = "[Many]\r\n";
    // The 500 names alone come to 4390 characters, and the value written later has 5000. A fixed
    // buffer of 4096 would cut both short.
    for (int i = 0; i < 500; ++i)
        text += "Prayer" + QByteArray::number(i) + "=" + QByteArray(30, 'v') + "\r\n";
    writeAll(path, text);
    KIVINIFILE ini(path);
    const ValueArray keys = ini.GETENTRIES("Many");
    QCOMPARE(keys.size(), std::size_t(500));
    QCOMPARE(keys.back().toText(), QString("Prayer499"));
    QString longValue(5000, QLatin1Char('w'));
    ini.WRITESTRING("Many", "Long", longValue);
    QCOMPARE(ini.GETSTRING("Many", "Long").toText(), longValue);
}

void TestKivIniFile::writeReplacesAddsAndKeepsTheRest()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.ini");
    writeAll(path, "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    KIVINIFILE ini(path);
    // Finds the entry despite the different case and changes only its value; the file keeps its
    // own spelling, "x" in "[A]".
    ini.WRITESTRING("a", "X", "10");
    // A new entry goes after the last one of its section and before the blank line, so the gap
    // between sections is kept.
    ini.WRITESTRING("A", "z", "3");
    // A section that does not exist is added at the end of the file, with a blank line before it.
    ini.SETSTRING("C", "w", "4");
    ini.SETINT("B", "n", -8);
    QCOMPARE(readAll(path), QByteArray("; keep me\r\n[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\nn=-8\r\n"
                                       "\r\n[C]\r\nw=4\r\n"));
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"w.ini"});
}

void TestKivIniFile::deletes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d.ini");
    writeAll(path, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\nq=4\r\n");
    KIVINIFILE ini(path);
    ini.DELETEENTRY("a", "X");
    ini.WRITESTRING("A", "y", Value()); // no text deletes the entry
    ini.DELETESECTION("b");
    ini.WRITESTRING("C", QString(), "ignored"); // no entry deletes the section
    // Deleting from a section that does not exist does nothing and does not create it.
    ini.DELETEENTRY("Nowhere", "x");
    // Both entries of [A] are gone but its header stays; only the deletion of a section removes
    // the header line.
    QCOMPARE(readAll(path), QByteArray("[A]\r\n"));
}

void TestKivIniFile::lineBreaksStayInOneLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nl.ini");
    KIVINIFILE ini(path);
    // Written with its line breaks, this value would add a section named Evil and an entry named
    // key to the file. The two listings show that all of it stayed in the line of x.
    ini.WRITESTRING("A", "x", "one\r\n[Evil]\r\nkey=2");
    QCOMPARE(texts(ini.GETSECTIONS()), QStringList{"A"});
    QCOMPARE(texts(ini.GETENTRIES("A")), QStringList{"x"});
}

void TestKivIniFile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "Abide with me" << QByteArray("k=Abide with me");
    // A read trims blanks, so a value that starts with some is written inside quotes, which the
    // read then takes off.
    QTest::newRow("leading blanks") << "  indented" << QByteArray("k=\"  indented\"");
    // A read strips one pair of quotes. A value that has its own pair gets a second one around it,
    // and the inner pair survives.
    QTest::newRow("in quotes") << "\"cited\"" << QByteArray("k=\"\"cited\"\"");
    // A single quote mark inside the text is not a pair, so nothing would be stripped and nothing
    // is added.
    QTest::newRow("one quote") << "it's" << QByteArray("k=it's");
    QTest::newRow("empty") << "" << QByteArray("k=");
}

void TestKivIniFile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("q.ini");
    KIVINIFILE ini(path);
    ini.WRITESTRING("A", "k", value);
    // Checks the exact line in the file first. A wrong form that the class happens to read back
    // correctly would pass the comparisons below.
    QVERIFY2(readAll(path).contains(line + "\r\n"), readAll(path));
    // Read twice: the write-back of the first read changes nothing.
    QCOMPARE(ini.GETSTRING("A", "k", "x").toText(), value);
    QCOMPARE(ini.GETSTRING("A", "k", "x").toText(), value);
}

void TestKivIniFile::typedValuesInTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    KIVINIFILE ini(path);
    ini.WRITEVALUE("V", "Died", QDate(2023, 7, 4));
    ini.SETVALUE("V", "Border", true);
    ini.WRITEVALUE("V", "Width", 12.5);
    // The stored forms are plain text: the date as year, month and day without separators, true as
    // .T., and 12.5 with two decimals.
    QCOMPARE(readAll(path), QByteArray("[V]\r\nDied=20230704\r\nBorder=.T.\r\nWidth=12.50\r\n"));
    // Each read passes a default of the type it expects back. The last one passes none and gets
    // empty text for an entry that is missing.
    QCOMPARE(ini.GETVALUE("V", "Died", QDate()).toDate(), QDate(2023, 7, 4));
    QCOMPARE(ini.GETVALUE("V", "Border", false).toBool(), true);
    QCOMPARE(ini.GETVALUE("V", "Width", 0).toNumber(), 12.5);
    QCOMPARE(ini.GETVALUE("V", "Missing").toText(), QString());
}

void TestKivIniFile::symlinkIsNotFollowed()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("elsewhere.txt");
    writeAll(target, "untouched");
    const QString path = dir.filePath("link.ini");
    QVERIFY(QFile::link(target, path));
    KIVINIFILE ini(path);
    // The write goes to a name that is a symbolic link. It must neither pass through to the target
    // nor put a regular file in the link's place, and both are checked.
    ini.WRITESTRING("A", "x", "1");
    QCOMPARE(readAll(target), QByteArray("untouched"));
    QVERIFY(QFileInfo(path).isSymLink());
}

void TestKivIniFile::writeThatFailsChangesNothing()
{
    QTemporaryDir dir;
    // No folder to hold the file: nothing is made, reads give the default.
    const QString lost = dir.filePath("gone/x.ini");
    KIVINIFILE ini(lost);
    // The missing folder is not created and no error reaches the caller. The reads after it give
    // their defaults, so a program goes on with its standard settings.
    ini.WRITESTRING("A", "x", "2");
    QCOMPARE(ini.GETSTRING("A", "x", "d").toText(), QString("d"));
    QCOMPARE(ini.GETINT("A", "n", 4).toNumber(), 4.0);
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));

    // A folder in the file's place stays a folder with what it holds.
    const QString folder = dir.filePath("busy.ini");
    QVERIFY(QDir().mkpath(folder + "/inner"));
    KIVINIFILE busy(folder);
    busy.WRITESTRING("A", "x", "2");
    // A deletion must leave the folder alone just as the write does; the inner folder would be
    // lost if the path were removed or replaced.
    busy.DELETESECTION("A");
    QVERIFY(QFileInfo(folder + "/inner").isDir());
    QCOMPARE(busy.GETSECTIONS().size(), std::size_t(0));
}

void TestKivIniFile::fileNameProperties()
{
    // Nothing is read or written here: the name is only taken apart, and the file need not exist.
    // Its case is kept.
    KIVINIFILE ini(QString("/tmp/some/Vellora.INI"));
    QCOMPARE(ini.FILENAME(), QString("Vellora.INI"));
    QCOMPARE(ini.FULLPATH(), QString("/tmp/some/Vellora.INI"));
    // A file name that is not text gives an empty name instead of "3".
    KIVINIFILE none(Value(3));
    QCOMPARE(none.FILENAME(), QString());
}

void TestKivIniFile::winIniInConfigFolder()
{
    QTemporaryDir home;
    // Must be set before KIVWININIFILE is made, so that its file lands in the temporary folder and
    // not among the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    KIVWININIFILE win;
    QVERIFY2(win.FULLPATH().startsWith(home.path() + "/"), qPrintable(win.FULLPATH()));
    QCOMPARE(win.FILENAME(), QString("WIN.INI"));
    // The folder has to exist by now, since a write does not create missing folders.
    QVERIFY(QFileInfo(KIVWININIFILE::folder()).isDir());

    // Reads write nothing back.
    QCOMPARE(win.GETSTRING("Windows", "Device", "none  ").toText(), QString("none"));
    QCOMPARE(win.GETINT("Windows", "Copies", 3).toNumber(), 3.0);
    // This is where KIVWININIFILE differs from KIVINIFILE: the two reads above gave their
    // defaults, and still there is no file.
    QVERIFY(!QFile::exists(win.FULLPATH()));

    win.WRITESTRING("Windows", "Device", "vellora-test,CUPS");
    win.WRITEINT("Windows", "Big", 3000000000.0);
    QCOMPARE(win.GETSTRING("windows", "device").toText(), QString("vellora-test,CUPS"));
    // KIVWININIFILE keeps the number unsigned, so 3000000000 comes back as it was written.
    QCOMPARE(win.GETINT("Windows", "Big").toNumber(), 3000000000.0);
    KIVINIFILE same(win.FULLPATH());
    // The same entry read through KIVINIFILE is taken as signed 32 bits and gives 3000000000 -
    // 4294967296 = -1294967296. As getIntTable shows, that read also stores the signed form, so
    // Big is a different number in the file from here on.
    QCOMPARE(same.GETINT("Windows", "Big").toNumber(), -1294967296.0);
    QCOMPARE(texts(win.GETSECTIONS()), QStringList{"Windows"});
    win.DELETESECTION("WINDOWS");
    QCOMPARE(win.GETSECTIONS().size(), std::size_t(0));
}

// Every change, and every read that writes back, leaves a private file private.
void TestKivIniFile::changesKeepTheFileMode_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *op : {"WRITESTRING", "GETSTRING missing", "GETINT rewritten", "DELETEENTRY", "DELETESECTION"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TestKivIniFile::changesKeepTheFileMode()
{
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString path = dir.filePath("private.ini");
    writeAll(path, "[A]\r\nx=1\r\nn=12 copies\r\n[B]\r\ny=2\r\n");
    // Readable and writable by the owner alone, which is narrower than the mode a new file usually
    // gets. A mode that was not carried over would show.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const auto before = fileState(path);
    KIVINIFILE ini(path);
    if (operation == "WRITESTRING")
        ini.WRITESTRING("A", "x", "2");
    else if (operation == "GETSTRING missing")
        ini.GETSTRING("A", "new", "d");
    else if (operation == "GETINT rewritten")
        ini.GETINT("A", "n");
    else if (operation == "DELETEENTRY")
        ini.DELETEENTRY("A", "x");
    else
        ini.DELETESECTION("B");
    // Proves that the operation really rewrote the file. Without this check a call that did
    // nothing would keep the mode and pass. GETINT takes part because "12 copies" is stored again
    // as "12".
    QVERIFY(fileState(path) != before);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the bits for the kind of file and keeps the permission bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

// Reads that find what they ask for, and writes of what is there, leave the file as it is.
void TestKivIniFile::nothingChangedNothingWritten_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *op : {"GETSTRING", "GETSTRING trimmed", "GETSTRING quoted", "GETINT", "GETSECTION", "WRITESTRING same",
                           "WRITEINT same", "DELETEENTRY missing", "DELETESECTION missing"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TestKivIniFile::nothingChangedNothingWritten()
{
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString path = dir.filePath("still.ini");
    writeAll(path, sample);
    // The inode is part of the state, so a rewrite with the very same bytes is found too.
    const auto before = fileState(path);
    KIVINIFILE ini(path);
    // The rows read entries whose stored text already equals the result. GETINT uses Negative and
    // not Count, because "12 copies" would be rewritten as 12.
    if (operation == "GETSTRING")
        QCOMPARE(ini.GETSTRING("Cards", "Negative").toText(), QString("-5"));
    else if (operation == "GETSTRING trimmed")
        QCOMPARE(ini.GETSTRING("cards", "font").toText(), QString("Times New Roman"));
    else if (operation == "GETSTRING quoted")
        QCOMPARE(ini.GETSTRING("Cards", "Quoted").toText(), QString("  with blanks"));
    else if (operation == "GETINT")
        QCOMPARE(ini.GETINT("Cards", "Negative").toNumber(), -5.0);
    else if (operation == "GETSECTION")
        QCOMPARE(ini.GETSECTION("Cards").size(), std::size_t(7));
    else if (operation == "WRITESTRING same")
        ini.WRITESTRING("Printer", "Queue", "front");
    else if (operation == "WRITEINT same")
        ini.WRITEINT("Cards", "Negative", -5);
    else if (operation == "DELETEENTRY missing")
        ini.DELETEENTRY("Cards", "None");
    else if (operation == "DELETESECTION missing")
        ini.DELETESECTION("None");
    QCOMPARE(fileState(path), before);
}

// Names a read could never find are not written, nor values it could never give back;
// a read of them gives the default and adds nothing, however often it is asked.
namespace {
// Also serves as a marker: the rows with this value are those whose section or entry name is the
// refused part. The test method compares with it.
const QString kAnyValue = QStringLiteral("v");
}

void TestKivIniFile::unreadableNamesAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value");
    // The first "=" ends a name, so this line would be read back as entry "a" with the value
    // "b=v". The next rows would read back as a comment, a section header and an entry without a
    // name.
    QTest::newRow("key holding =") << "A" << "a=b" << kAnyValue;
    QTest::newRow("key starting with ;") << "A" << ";note" << kAnyValue;
    QTest::newRow("key starting with [") << "A" << "[x" << kAnyValue;
    QTest::newRow("empty key") << "A" << "" << kAnyValue;
    QTest::newRow("blank key") << "A" << "  " << kAnyValue;
    // The header would end at the first "]" and the section would be found as "A".
    QTest::newRow("section holding ]") << "A]B" << "k" << kAnyValue;
    // The file is Windows-1252: these would be written with "?" in their place.
    QTest::newRow("key outside the code page") << "A" << "Ωmega" << kAnyValue;
    QTest::newRow("section outside the code page") << "Štĕp" << "k" << kAnyValue;
    QTest::newRow("key beyond 16 bits") << "A" << "Dove 🕊" << kAnyValue;
    QTest::newRow("value outside the code page") << "A" << "n" << "Ω";
    // One character that the code page lacks is enough to refuse the whole value; the "x" and the
    // "é" could be stored, but not without the rest.
    QTest::newRow("value partly outside the code page") << "A" << "n" << "Ωx é";
    QTest::newRow("value beyond 16 bits") << "A" << "n" << "Dove 🕊";
    // Half of a surrogate pair is not a character, so no code page can hold it.
    QTest::newRow("value holding half a character") << "A" << "n" << QString(QChar(0xD800)) + "x";
}

void TestKivIniFile::unreadableNamesAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, entry);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("names.ini");
    writeAll(path, "[A]\r\nk=1\r\n");
    const auto before = fileState(path);
    KIVINIFILE ini(path);
    ini.WRITESTRING(section, entry, value);
    // The write above was refused, so the entry is missing and the default is returned, which here
    // is the same text. Twice, because a default stored by the first read would show in the second
    // or in the file.
    QCOMPARE(ini.GETSTRING(section, entry, value).toText(), value);
    QCOMPARE(ini.GETSTRING(section, entry, value).toText(), value);
    QCOMPARE(fileState(path), before);
    // A refused name takes no number either (any name that is taken, takes one).
    if (value == kAnyValue) {
        // Only for the refused names. In the other rows the name is a valid "n", and GETINT would
        // store n=4 and change the file.
        QCOMPARE(ini.GETINT(section, entry, 4).toNumber(), 4.0);
        ini.DELETEENTRY(section, entry);
        QCOMPARE(fileState(path), before);
    }

    // A value that is there is not replaced by one the file cannot hold.
    ini.WRITESTRING("A", "k", "Ω");
    // The entry exists, so its own value wins and the default that cannot be stored plays no part.
    QCOMPARE(ini.GETSTRING("A", "k", "Ω").toText(), QString("1"));
    QCOMPARE(fileState(path), before);

    // A name with blanks around it is the name without them, written or read.
    ini.WRITESTRING(" A ", " k ", "2");
    QCOMPARE(ini.GETSTRING("A", "k").toText(), QString("2"));
    QCOMPARE(ini.GETSTRING("A", " k ", "d").toText(), QString("2"));
    // Both spellings led to the one entry: k is replaced, and no second section or entry with
    // blanks in its name is added.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nk=2\r\n"));

    // Names the code page holds are written in it, letters beyond ASCII and all.
    ini.WRITESTRING("Prières", "Œuvre €", "3");
    // The comparison without case covers accented letters as well: È finds è, and œ finds Œ.
    QCOMPARE(ini.GETSTRING("PRIÈRES", "œuvre €").toText(), QString("3"));
    // Each of these letters takes one byte in Windows-1252: è is E8, Œ is 8C and the euro sign is
    // 80. UTF-8 would need two or three.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nk=2\r\n\r\n[Pri\xE8res]\r\n\x8Cuvre \x80=3\r\n"));
    // So are values, and a default is written as it is given.
    ini.WRITESTRING("A", "k", "Œuvre à 5 €");
    QCOMPARE(ini.GETSTRING("A", "n", "Prière").toText(), QString("Prière"));
    // The default for n was added at the end of [A], before the blank line, and the section after
    // it kept its bytes.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nk=\x8Cuvre \xE0 5 \x80\r\nn=Pri\xE8re\r\n\r\n[Pri\xE8res]\r\n\x8Cuvre \x80=3\r\n"));
}

void TestKivIniFile::byteOrderMarkKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bom.ini");
    // The three bytes before the bracket are the UTF-8 byte order mark. Taken as part of the line,
    // they would hide the first header, and First would be missing from the list.
    writeAll(path, "\xEF\xBB\xBF[First]\r\nk=v\r\n[Second]\r\nx=1\r\n");
    KIVINIFILE ini(path);
    QCOMPARE(texts(ini.GETSECTIONS()), (QStringList{"First", "Second"}));
    QCOMPARE(ini.GETSTRING("First", "k").toText(), QString("v"));
    ini.WRITESTRING("First", "n", "2");
    // The mark is skipped in reading but must be written out again in front of the first header.
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[First]\r\nk=v\r\nn=2\r\n[Second]\r\nx=1\r\n"));
}

// The writer makes a blank of every CR in a name or value, so no entry can hold one: a
// CR alone ends a line as CR LF and LF do.
void TestKivIniFile::loneCarriageReturnEndsALine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cr.ini");
    writeAll(path, "[A]\rk=one\rj=two\r\n");
    KIVINIFILE ini(path);
    QCOMPARE(texts(ini.GETENTRIES("A")), (QStringList{"k", "j"}));
    QCOMPARE(ini.GETSTRING("A", "k").toText(), QString("one"));
    ini.WRITESTRING("A", "k", "1");
    // The change rewrites the line ends too: the single CR after the header and after k become CR
    // LF, though only k was changed.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nk=1\r\nj=two\r\n"));
}

// Two programs writing one file at once: each change reads the file again under a lock,
// so neither loses the other's.
void TestKivIniFile::twoProcessesLoseNoChanges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.ini");
    QProcess first, second;
    for (QProcess *p : {&first, &second}) {
        // Each child gets a copy of this process's environment plus its tag and the shared path.
        // The tag turns the same executable into a writer.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, p == &first ? "one" : "two");
        env.insert("VELLORA_INI_FILE", path);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    first.start(QCoreApplication::applicationFilePath(), QStringList());
    // Started before either is waited for, so that the two overlap; one after the other would
    // prove nothing.
    second.start(QCoreApplication::applicationFilePath(), QStringList());
    for (QProcess *p : {&first, &second}) {
        // The limit of 300000 milliseconds is five minutes, so slow disks do not fail the test and
        // a child that hangs still ends it.
        QVERIFY(p->waitForFinished(300000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    KIVINIFILE ini(path);
    // Two children with 200 keys each give 400 entries. A change that overwrote the other's would
    // leave fewer.
    QCOMPARE(ini.GETENTRIES("Shared").size(), std::size_t(2 * kChildKeys));
    // A sample is enough for the values: steps of 37 reach the keys 0, 37, 74, 111, 148 and 185 of
    // each writer.
    for (const char *tag : {"one", "two"})
        for (int i = 0; i < kChildKeys; i += 37)
            QCOMPARE(ini.GETSTRING("Shared", QStringLiteral("%1-%2").arg(tag).arg(i)).toText(), QStringLiteral("value %1").arg(i));
    // No lock file or temporary file may be left beside the shared one, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shared.ini"});
}

// A file system that keeps no locks refuses them (NFS without its lock service with
// ENOLCK, others with EINVAL or EOPNOTSUPP): the changes are written all the same,
// unlocked. A lock refused for another reason writes nothing, and leaves no file made
// to hold it.
void TestKivIniFile::refusedLocks_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("written");
    QTest::newRow("no lock service") << ENOLCK << true;
    QTest::newRow("locks not understood") << EINVAL << true;
    QTest::newRow("locks not supported") << EOPNOTSUPP << true;
    // This error does not mean that locks are missing, so going on without one could lose another
    // program's change. The write is given up instead.
    QTest::newRow("deadlock") << EDEADLK << false;
}

void TestKivIniFile::refusedLocks()
{
    QFETCH(int, error);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("nolocks.ini");
    // Lives to the end of the method, so every operation below meets the refusal. The destructor
    // clears it for the next row.
    const RefusedLocks refused(error);
    KIVINIFILE ini(path);
    // The answer is the default in all rows; whether it was also stored is seen only in the file.
    QCOMPARE(ini.GETSTRING("A", "x", "1").toText(), QString("1"));
    ini.WRITESTRING("A", "y", "2");
    QCOMPARE(ini.GETINT("A", "n", 3).toNumber(), 3.0);
    if (!written) {
        // The file did not exist before, so an empty folder shows that nothing was written and
        // nothing created for the lock was left.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        return;
    }
    // All three calls added their entry, in the order they were made, although no lock was ever
    // granted.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nx=1\r\ny=2\r\nn=3\r\n"));
    ini.DELETEENTRY("A", "x");
    ini.WRITESTRING("A", "y", "two");
    QCOMPARE(readAll(path), QByteArray("[A]\r\ny=two\r\nn=3\r\n"));
    ini.DELETESECTION("a");
    QCOMPARE(readAll(path), QByteArray());
    // Deleting the last section leaves an empty file, not a missing one. The check before this
    // cannot tell the two apart, because readAll gives empty bytes for both.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"nolocks.ini"});
}

// Written out in place of a QTest macro, because the same program also serves as the two writers
// of twoProcessesLoseNoChanges.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable(kChildEnv);
    // Must come before qExec: a child that ran the tests would reach twoProcessesLoseNoChanges
    // itself and start further children.
    if (!child.isEmpty())
        return runChild(child);
    TestKivIniFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_kivinifile.moc"
