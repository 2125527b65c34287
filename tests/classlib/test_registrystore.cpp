// The registry store: real SQLite files in a temporary configuration folder of each test.
#include "platform/runtime/Files.h"
#include "classlib/registry/RegistryStore.h"

#include "RegistryFixtures.h"
#include "support_disk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace library::registry;

namespace {

using regtest::FreshStore;

// Makes the missing keys along the path and answers a handle the caller has to close, or 0 on
// failure. A 0 passed on to another call is refused there as an invalid handle.
HKEY create(const QString &path, HKEY root = HKEY_CURRENT_USER, uint32_t access = KEY_ALL_ACCESS)
{
    HKEY h = 0;
    const int32_t rc = RegCreateKeyEx(root, path, 0, QString(), 0, access, &h, nullptr);
    return rc == ERROR_SUCCESS ? h : 0;
}

// Unlike create(), this leaves a missing key missing and answers 0. The access comes before the
// root here, the other way round from create().
HKEY open(const QString &path, uint32_t access = KEY_ALL_ACCESS, HKEY root = HKEY_CURRENT_USER)
{
    HKEY h = 0;
    return RegOpenKeyEx(root, path, 0, access, &h) == ERROR_SUCCESS ? h : 0;
}

// An empty array still hands over a pointer that is not null, with size 0, which is how values
// without data are stored.
int32_t setBytes(HKEY h, const QString &name, uint32_t type, const QByteArray &bytes)
{
    return RegSetValueEx(h, name, 0, type, reinterpret_cast<const uint8_t *>(bytes.constData()), uint32_t(bytes.size()));
}

// The closing NUL is stored and counted: "Arial" takes six bytes, so the tests compare with
// QByteArray("Arial", 6).
int32_t setText(HKEY h, const QString &name, const QByteArray &text)
{
    return setBytes(h, name, REG_SZ, text + '\0');
}

// The value's bytes, or a null array when it cannot be read.
QByteArray valueBytes(HKEY h, const QString &name, uint32_t *type = nullptr)
{
    // Asks twice: first without a buffer for the size, then with a buffer of that size for the
    // data.
    uint32_t size = 0;
    if (RegQueryValueEx(h, name, type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    // The second call reads size as the room in the buffer and writes back how much it filled.
    QByteArray out(qsizetype(size), '\0');
    if (RegQueryValueEx(h, name, type, reinterpret_cast<uint8_t *>(out.data()), &size) != ERROR_SUCCESS)
        return {};
    out.resize(qsizetype(size));
    // An empty value must come back as an empty array that is not null, or callers could not tell
    // it from a failed read.
    return out.isNull() ? QByteArray("") : out;
}

QStringList subkeys(HKEY h)
{
    QStringList out;
    // Whatever is not success ends the list, so a handle that may not list its subkeys looks like
    // one without subkeys.
    for (uint32_t i = 0;; ++i) {
        QString name;
        // Set afresh in each round, because the call replaces the room with the length of the
        // name. 300 holds the longest key name, 255 characters and the NUL.
        uint32_t len = 300;
        if (RegEnumKeyEx(h, i, &name, &len) != ERROR_SUCCESS)
            return out;
        out << name;
    }
}

QStringList valueNames(HKEY h)
{
    QStringList out;
    for (uint32_t i = 0;; ++i) {
        QString name;
        // Room for the longest value name, 16383 characters, and its NUL.
        uint32_t len = 20000;
        if (RegEnumValue(h, i, &name, &len) != ERROR_SUCCESS)
            return out;
        out << name;
    }
}

FILETIME lastWrite(HKEY h)
{
    // 0 stands for a failed query, so a test that compares times should first see that it has a
    // real one.
    FILETIME t = 0;
    return RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, &t) == ERROR_SUCCESS ? t : 0;
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads like an empty one; where that matters, the tests check
    // for content or existence as well.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Writes into the file that is already there instead of putting a new one in its place. A
    // program that has the file open sees the new bytes.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Everything below a key, one line a value, keys depth first in listed order.
QStringList dump(HKEY h, const QString &at = QString())
{
    // Paths are written relative to the starting key, so copies of a tree under different keys
    // give equal dumps. Raw in key c becomes "\c:Raw=", its type number, and ":000102". Times and
    // classes are not part of it.
    QStringList out;
    for (const QString &v : valueNames(h)) {
        uint32_t type = 0;
        const QByteArray bytes = valueBytes(h, v, &type);
        out << QStringLiteral("%1:%2=%3:%4").arg(at, v).arg(type).arg(QString::fromLatin1(bytes.toHex()));
    }
    for (const QString &k : subkeys(h)) {
        HKEY sub = 0;
        // A key that cannot be opened leaves a line of its own, so the dump cannot pass for that
        // of a smaller tree.
        if (RegOpenKeyEx(h, k, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            return out << QStringLiteral("unreadable ") + k;
        out << at + QLatin1Char('\\') + k;
        out << dump(sub, at + QLatin1Char('\\') + k);
        RegCloseKey(sub);
    }
    return out;
}

// A tree of every kind of value under the key.
void fillTree(HKEY h)
{
    // The names are out of alphabetical order on purpose: values have to be listed as they were
    // made, which a sorted listing would not match.
    QCOMPARE(setText(h, "Zeta", "last made first"), ERROR_SUCCESS);
    // The length is given because the data has a NUL in the middle, where a plain string constant
    // would end.
    QCOMPARE(setBytes(h, "Text", REG_SZ, QByteArray("in\0side\0", 8)), ERROR_SUCCESS);
    QCOMPARE(setBytes(h, "Number", REG_DWORD, QByteArray("\x2a\0\0\0", 4)), ERROR_SUCCESS);
    QCOMPARE(setBytes(h, "Big", REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\x01\x02", 4)), ERROR_SUCCESS);
    QCOMPARE(setBytes(h, "List", REG_MULTI_SZ, QByteArray("one\0two\0\0", 9)), ERROR_SUCCESS);
    QCOMPARE(setBytes(h, "Nothing", REG_BINARY, QByteArray()), ERROR_SUCCESS);
    // The value without a name, of a type that is none of the known ones, and with data far larger
    // than one database page.
    QCOMPARE(setBytes(h, "", 0xDEADBEEF, QByteArray(70000, '\xfe')), ERROR_SUCCESS);
    HKEY deep = 0;
    // One call makes three levels. Made as b, A, c, the subkeys have to be listed as A, b, c.
    QCOMPARE(RegCreateKeyEx(h, "b\\Inner\\Deepest", 0, "Deep class", 0, KEY_ALL_ACCESS, &deep, nullptr), ERROR_SUCCESS);
    QCOMPARE(setText(deep, "Where", "bottom"), ERROR_SUCCESS);
    RegCloseKey(deep);
    RegCloseKey(create("A", h));
    const HKEY c = create("c", h);
    QCOMPARE(setBytes(c, "Raw", REG_BINARY, QByteArray("\0\x01\x02", 3)), ERROR_SUCCESS);
    RegCloseKey(c);
}

// Changes a hive file through SQLite itself.
void editHive(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    // Opened without the flag that creates files, so a wrong path fails here instead of leaving a
    // new, empty database.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    // Closed before the result is checked, since a failed QCOMPARE leaves the function at once.
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

// When this variable is set, main() runs one of the writers below instead of the tests; its value
// picks the writer.
const char *const kChildEnv = "VELLORA_REGSTORE_CHILD";
// Shared by the writer and the test that counts afterwards: two writers with 150 values each leave
// 300 in the key they share.
constexpr int kChildValues = 150;

// A writer that is killed: restores the two hives onto the key by turns, without end.
int runRestorer()
{
    const QString first = qEnvironmentVariable("VELLORA_REGSTORE_HIVE1");
    const QString second = qEnvironmentVariable("VELLORA_REGSTORE_HIVE2");
    // If the key is missing, h is 0, the first restore fails and the process ends with code 5.
    const HKEY h = open("Target");
    for (int round = 0;; ++round) {
        // Round 0 restores the second hive, round 1 the first, and so on in turn.
        if (RegRestoreKey(h, round % 2 ? first : second, 0) != ERROR_SUCCESS)
            return 5;
        // Reported after both hives have gone in once. From then on the key holds one of the two
        // trees, never the empty key it began as.
        if (round == 1) {
            fputs("restoring\n", stdout);
            // Output into a pipe is held back in a buffer; without the flush the waiting test
            // would not see the line.
            fflush(stdout);
        }
    }
}

// The other process of the two-writer test: its share of values, each its own change.
int runChild(const QString &tag)
{
    if (tag == "restore")
        return runRestorer();
    // A failed call names itself, its code and how long it waited, and ends the writer.
    QElapsedTimer clock;
    // The clock is started again ahead of each call that can fail, so the time printed belongs to
    // that call and not to the whole run.
    const auto failed = [&](const char *call, int32_t rc) {
        fprintf(stderr, "writer %s: %s answered %d after %lld ms\n", qPrintable(tag), call, int(rc), clock.elapsed());
        return 2;
    };
    for (int i = 0; i < kChildValues; ++i) {
        HKEY h = 0;
        clock.start();
        // The values are spread over seven keys of the writer's own: for tag "one" and i = 8 the
        // key is Shared\one\1.
        int32_t rc = RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Shared\\%1\\%2").arg(tag).arg(i % 7), 0,
                                    QString(), 0, KEY_ALL_ACCESS, &h, nullptr);
        if (rc != ERROR_SUCCESS)
            return failed("RegCreateKeyEx", rc);
        // The text is both name and data, so the test can work out afterwards what each value must
        // hold.
        const QByteArray text = QStringLiteral("%1-%2").arg(tag).arg(i).toUtf8();
        clock.start();
        rc = setText(h, QString::fromUtf8(text), text);
        RegCloseKey(h);
        if (rc != ERROR_SUCCESS)
            return failed("RegSetValueEx", rc);
        // The same value also goes into the key both writers use, where the two compete for one
        // list of values.
        HKEY shared = 0;
        clock.start();
        // Any code other than 0 is a failure, so the assignment itself serves as the condition.
        if ((rc = RegCreateKeyEx(HKEY_CURRENT_USER, "Shared", 0, QString(), 0, KEY_ALL_ACCESS, &shared, nullptr)))
            return failed("RegCreateKeyEx", rc);
        clock.start();
        rc = setText(shared, QString::fromUtf8(text), text);
        RegCloseKey(shared);
        if (rc != ERROR_SUCCESS)
            return failed("RegSetValueEx", rc);
    }
    // The store is closed before the process ends normally; the exit code 0 tells the test that no
    // call failed.
    closeRegistryStore();
    return 0;
}

} // namespace

// Nearly every test starts with a FreshStore and reaches the store through the registry calls
// alone. The first call that needs the store opens it, and closeRegistryStore() ends that, so a
// close followed by another call stands in for a restart of the program. Tests of damage, links
// and full disks change the files in between and then look at both the answer and the bytes on
// disk. Tests that need a second process start this same program again, with an environment
// variable that turns it into a writer.
class TestRegistryStore : public QObject
{
    Q_OBJECT

private slots:
    void createOpenClose();
    void badPaths_data();
    void badPaths();
    void namesMatchInAnyCaseAndKeepTheirSpelling();
    void subkeysSortedCaseBlind_data();
    void subkeysSortedCaseBlind();
    void valuesKeepCreationOrder();
    void valueBuffers();
    void enumerationBuffers();
    void queryInfo();
    void accessRights_data();
    void accessRights();
    void deletedKeyHandles();
    void deleteKeyRules();
    void timesMoveOnChange_data();
    void timesMoveOnChange();
    void storeKeptAcrossClose();
    void hiveRoundTrip();
    void hiveSaveReplacesFileRefusesLink();
    void hiveSaveFailureLeavesOldFile();
    void restoreRefusesBadHive_data();
    void restoreRefusesBadHive();
    void replaceAppliedWhenStoreOpensAgain();
    void replaceOfDeletedKeyDropped();
    void replaceRefusedLeavesNothingBehind();
    void damagedStoreRefused_data();
    void damagedStoreRefused();
    void storeDamagedWhileInUse();
    void linkedStoreRefused();
    void linkedJournalRefused();
    void linkedFolderOnTheWay();
    void storeAndNewHivesArePrivate();
    void readOnlyDisk();
    void fullDisk();
    void killedWriterLeavesStoreWhole();
    void twoProcessesWriteAtOnce_data();
    void twoProcessesWriteAtOnce();
};

void TestRegistryStore::createOpenClose()
{
    FreshStore fresh;
    HKEY h = 0;
    uint32_t disposition = 0;
    // All three levels are missing and made at once; the disposition speaks of the last one.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "Vellora\\Cards\\Layouts", 0, "CardClass", 0, KEY_ALL_ACCESS, &h,
                            &disposition),
             ERROR_SUCCESS);
    QVERIFY(h != 0);
    QCOMPARE(disposition, uint32_t(REG_CREATED_NEW_KEY));
    QCOMPARE(RegCloseKey(h), ERROR_SUCCESS);
    // A handle is spent once closed, and closing it again is reported.
    QCOMPARE(RegCloseKey(h), ERROR_INVALID_HANDLE);

    // Cards came into being on the way to Layouts, so it counts as an existing key here.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "Vellora\\Cards", 0, "", 0, KEY_ALL_ACCESS, &h, &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, uint32_t(REG_OPENED_EXISTING_KEY));
    QCOMPARE(subkeys(h), QStringList{"Layouts"});
    QCOMPARE(RegCloseKey(h), ERROR_SUCCESS);

    // Each root is a tree of its own.
    QCOMPARE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Vellora", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // The failed open has to write 0 over the old handle that h still held.
    QCOMPARE(h, HKEY(0));
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Vellora\\Missing", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Vellora", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

    // A root opened with no path is the root itself; closing it or 0 does nothing.
    QCOMPARE(RegOpenKeyEx(HKEY_USERS, "", 0, KEY_READ, &h), ERROR_SUCCESS);
    // Roots are fixed handles; no new one is handed out for them.
    QCOMPARE(h, HKEY_USERS);
    QCOMPARE(RegCloseKey(HKEY_USERS), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(0), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(0x12345), ERROR_INVALID_HANDLE);
    QCOMPARE(RegOpenKeyEx(0, "Vellora", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
    QCOMPARE(RegOpenKeyEx(0x12345, "Vellora", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);

    // Opening below an open key, and the key itself again.
    const HKEY v = open("Vellora");
    QVERIFY(v != 0);
    HKEY sub = 0;
    // The path is relative to the open key and matches in any case.
    QCOMPARE(RegOpenKeyEx(v, "cards\\LAYOUTS", 0, KEY_READ, &sub), ERROR_SUCCESS);
    HKEY same = 0;
    QCOMPARE(RegOpenKeyEx(v, "", 0, KEY_READ, &same), ERROR_SUCCESS);
    // An empty path below an ordinary key gives a second handle to the same key, and both have to
    // be closed.
    QVERIFY(same != v && same != 0);
    QCOMPARE(subkeys(same), QStringList{"Cards"});
    for (HKEY k : {v, sub, same})
        QCOMPARE(RegCloseKey(k), ERROR_SUCCESS);
    QVERIFY(QFileInfo::exists(registryStorePath()));
}

void TestRegistryStore::badPaths_data()
{
    QTest::addColumn<QString>("path");
    // The codes are kept as int, so each constant is converted to suit the column type.
    QTest::addColumn<int>("create");
    QTest::addColumn<int>("openMissing");
    const QString c255(255, QLatin1Char('k'));
    const QString c256(256, QLatin1Char('k'));
    QTest::newRow("leading backslash") << "\\A" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    QTest::newRow("empty component") << "A\\\\B" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    QTest::newRow("two trailing") << "A\\\\" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    QTest::newRow("only backslash") << "\\" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    // A single backslash at the end is dropped, so this names the key A\B.
    QTest::newRow("one trailing") << "A\\B\\" << int(ERROR_SUCCESS) << int(ERROR_FILE_NOT_FOUND);
    // The limit of 255 characters applies to one name, not to the path: the "A\" in front does not
    // count.
    QTest::newRow("255 characters") << "A\\" + c255 << int(ERROR_SUCCESS) << int(ERROR_FILE_NOT_FOUND);
    QTest::newRow("256 characters") << "A\\" + c256 << int(ERROR_INVALID_PARAMETER) << int(ERROR_INVALID_PARAMETER);
    QTest::newRow("blank name") << " " << int(ERROR_SUCCESS) << int(ERROR_FILE_NOT_FOUND);
}

void TestRegistryStore::badPaths()
{
    QFETCH(QString, path);
    QFETCH(int, create);
    QFETCH(int, openMissing);
    FreshStore fresh;
    HKEY h = 0;
    // Opening comes before creating, while the store is still empty; a well-formed path must
    // therefore be reported as not found.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &h), openMissing);
    // The path has to be checked as a whole before the first key is made. In "A\\B" the A is a
    // good name, and making keys along the way would leave it behind.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, QString(), 0, KEY_ALL_ACCESS, &h, nullptr), create);
    if (create == ERROR_SUCCESS) {
        QCOMPARE(RegCloseKey(h), ERROR_SUCCESS);
        // The same spelling must find what it made, trailing backslash included.
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &h), ERROR_SUCCESS);
        RegCloseKey(h);
    } else {
        // Nothing of a refused path was made.
        QCOMPARE(subkeys(HKEY_CURRENT_USER), QStringList());
    }
}

void TestRegistryStore::namesMatchInAnyCaseAndKeepTheirSpelling()
{
    FreshStore fresh;
    const HKEY h = create("Prayers\\Psalm23");
    uint32_t disposition = 0;
    HKEY again = 0;
    // Creating with another spelling opens the existing key, and read access is enough for that.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "PRAYERS\\psalm23", 0, "", 0, KEY_READ, &again, &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, uint32_t(REG_OPENED_EXISTING_KEY));
    QCOMPARE(subkeys(HKEY_CURRENT_USER), QStringList{"Prayers"});

    QCOMPARE(setText(h, "Font", "Times"), ERROR_SUCCESS);
    QCOMPARE(setText(h, "Size", "12"), ERROR_SUCCESS);
    // Overwrites Font. The value keeps both its first spelling and its place before Size.
    QCOMPARE(setText(h, "FONT", "Arial"), ERROR_SUCCESS);
    QCOMPARE(valueNames(again), (QStringList{"Font", "Size"}));
    QCOMPARE(valueBytes(again, "fOnT"), QByteArray("Arial", 6));
    // Letters beyond ASCII fold too.
    QCOMPARE(setText(h, QString::fromUtf8("Éloge"), "x"), ERROR_SUCCESS);
    QCOMPARE(valueBytes(again, QString::fromUtf8("éLOGE")), QByteArray("x", 2));
    QCOMPARE(RegDeleteValue(h, "size"), ERROR_SUCCESS);
    // Deleting by "size" removed Size, so the match ignores case here as well.
    QCOMPARE(valueNames(again), (QStringList{"Font", QString::fromUtf8("Éloge")}));
    RegCloseKey(h);
    RegCloseKey(again);
}

void TestRegistryStore::subkeysSortedCaseBlind_data()
{
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("letters") << QStringList{"beta", "Alpha", "GAMMA", "delta"}
                             << QStringList{"Alpha", "beta", "delta", "GAMMA"};
    // Upper-case folding puts '_' (after 'Z') behind the letters, '-' before them.
    QTest::newRow("punctuation") << QStringList{"_x", "a", "Z", "-m"} << QStringList{"-m", "a", "Z", "_x"};
    // Names are compared character by character, not as numbers: Key10 comes before key2 because
    // '1' is less than '2'. A name that begins another comes before it.
    QTest::newRow("digits and prefixes") << QStringList{"Key10", "key2", "KEY1", "Key"}
                                         << QStringList{"Key", "KEY1", "Key10", "key2"};
}

void TestRegistryStore::subkeysSortedCaseBlind()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, listed);
    FreshStore fresh;
    const HKEY root = create("Order");
    // Made in the given order, which differs from the expected one in each row, so a listing in
    // order of creation would fail.
    for (const QString &n : made)
        QCOMPARE(RegCloseKey(create(n, root)), ERROR_SUCCESS);
    QCOMPARE(subkeys(root), listed);
    RegCloseKey(root);
}

void TestRegistryStore::valuesKeepCreationOrder()
{
    FreshStore fresh;
    const HKEY h = create("Values");
    for (const char *n : {"c", "a", "", "b"})
        QCOMPARE(setText(h, n, "1"), ERROR_SUCCESS);
    // Overwrites "a" with another type and other data; its place in the list must not change.
    QCOMPARE(setBytes(h, "A", REG_DWORD, QByteArray("\x05\0\0\0", 4)), ERROR_SUCCESS);
    QCOMPARE(valueNames(h), (QStringList{"c", "a", "", "b"}));
    uint32_t type = 0;
    QCOMPARE(valueBytes(h, "a", &type), QByteArray("\x05\0\0\0", 4));
    QCOMPARE(type, uint32_t(REG_DWORD));
    QCOMPARE(RegDeleteValue(h, "a"), ERROR_SUCCESS);
    QCOMPARE(setText(h, "a", "2"), ERROR_SUCCESS);
    // Deleted and set again, "a" is a new value and goes to the end.
    QCOMPARE(valueNames(h), (QStringList{"c", "", "b", "a"}));
    QCOMPARE(RegDeleteValue(h, "a"), ERROR_SUCCESS);
    QCOMPARE(RegDeleteValue(h, "a"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

void TestRegistryStore::valueBuffers()
{
    FreshStore fresh;
    const HKEY h = create("Buffers");
    // Zero bytes in the middle and at the end show that data is measured by its size and not by a
    // NUL.
    const QByteArray data("\x01\x00\x02\xff\x00", 5);
    QCOMPARE(setBytes(h, "", 0x4000, data), ERROR_SUCCESS); // a type of nobody's is kept
    QCOMPARE(setBytes(h, "Empty", REG_BINARY, QByteArray()), ERROR_SUCCESS);

    uint32_t type = 0, size = 0;
    // Without a buffer the call succeeds and reports the size needed.
    QCOMPARE(RegQueryValueEx(h, "", &type, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(type, 0x4000u);
    QCOMPARE(size, 5u);
    // With nothing to fill in, the call only tells whether the value is there.
    QCOMPARE(RegQueryValueEx(h, "", nullptr, nullptr, nullptr), ERROR_SUCCESS);

    uint8_t buf[8];
    std::memset(buf, 0xAA, sizeof buf);
    // Four bytes of room for five: the call fails, answers the five it needs and must not copy a
    // part.
    size = 4;
    QCOMPARE(RegQueryValueEx(h, "", &type, buf, &size), ERROR_MORE_DATA);
    QCOMPARE(size, 5u);
    QCOMPARE(buf[0], uint8_t(0xAA)); // nothing copied
    size = 5;
    QCOMPARE(RegQueryValueEx(h, "", &type, buf, &size), ERROR_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 5), data);
    // The byte after the data still has its filler, so nothing was written past the end.
    QCOMPARE(buf[5], uint8_t(0xAA));
    // Room for eight and a value of no bytes: the size must come back as 0, not stay at 8.
    size = 8;
    QCOMPARE(RegQueryValueEx(h, "Empty", &type, buf, &size), ERROR_SUCCESS);
    QCOMPARE(size, 0u);
    QCOMPARE(type, uint32_t(REG_BINARY));

    QCOMPARE(RegQueryValueEx(h, "", &type, buf, nullptr), ERROR_INVALID_PARAMETER);
    QCOMPARE(RegQueryValueEx(h, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Data of three bytes announced without a pointer is refused.
    QCOMPARE(RegSetValueEx(h, "Bad", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
    const QString longest(16383, QLatin1Char('v'));
    QCOMPARE(setText(h, longest, "x"), ERROR_SUCCESS);
    QCOMPARE(setText(h, longest + "v", "x"), ERROR_INVALID_PARAMETER);
    // A name beyond the limit is a wrong parameter even when asked for; it is not reported as
    // missing.
    QCOMPARE(RegQueryValueEx(h, longest + "v", &type, nullptr, &size), ERROR_INVALID_PARAMETER);
    RegCloseKey(h);
}

void TestRegistryStore::enumerationBuffers()
{
    FreshStore fresh;
    const HKEY h = create("Enum");
    RegCloseKey(create("Subkey", h));
    QCOMPARE(setText(h, "Value", "x"), ERROR_SUCCESS);
    // Both calls take the same parameters, so one loop holds them to the same rules.
    for (const bool keys : {true, false}) {
        const auto enumerate = keys ? RegEnumKeyEx : RegEnumValue;
        const QString expected = keys ? "Subkey" : "Value";
        QString name = "untouched";
        // The room counts the NUL, the answer does not: for "Subkey" 6 is refused, 7 is accepted,
        // and 6 comes back.
        uint32_t len = uint32_t(expected.size()); // no room for the NUL
        QCOMPARE(enumerate(h, 0, &name, &len), ERROR_MORE_DATA);
        QCOMPARE(name, QString("untouched"));
        len = uint32_t(expected.size()) + 1;
        QCOMPARE(enumerate(h, 0, &name, &len), ERROR_SUCCESS);
        QCOMPARE(name, expected);
        QCOMPARE(len, uint32_t(expected.size()));
        // There is one item, so index 1 is already past the end.
        len = 100;
        QCOMPARE(enumerate(h, 1, &name, &len), ERROR_NO_MORE_ITEMS);
        QCOMPARE(enumerate(h, 0, nullptr, &len), ERROR_INVALID_PARAMETER);
        QCOMPARE(enumerate(h, 0, &name, nullptr), ERROR_INVALID_PARAMETER);
    }
    RegCloseKey(h);
}

void TestRegistryStore::queryInfo()
{
    FreshStore fresh;
    const HKEY h = create("Info");
    // Started at 9 so that the zeros expected next can only have been written by the call.
    uint32_t subKeys = 9, keyLen = 9, values = 9, nameLen = 9, dataLen = 9;
    QCOMPARE(RegQueryInfoKey(h, &subKeys, &keyLen, &values, &nameLen, &dataLen, nullptr), ERROR_SUCCESS);
    QCOMPARE(QList<uint32_t>({subKeys, keyLen, values, nameLen, dataLen}), QList<uint32_t>({0, 0, 0, 0, 0}));

    RegCloseKey(create("ab", h));
    RegCloseKey(create(QString::fromUtf8("Ünïcødé"), h));
    QCOMPARE(setBytes(h, "v", REG_BINARY, QByteArray(300, 'x')), ERROR_SUCCESS);
    QCOMPARE(setText(h, "longer name", "y"), ERROR_SUCCESS);
    FILETIME t = 0;
    QCOMPARE(RegQueryInfoKey(h, &subKeys, &keyLen, &values, &nameLen, &dataLen, &t), ERROR_SUCCESS);
    // Two subkeys, the longest name 7 characters (not its bytes in UTF-8), two values, the longest
    // name 11 characters and the largest data 300 bytes.
    QCOMPARE(QList<uint32_t>({subKeys, keyLen, values, nameLen, dataLen}), QList<uint32_t>({2, 7, 2, 11, 300}));
    // Within a minute of now, 100 ns steps since 1601.
    const FILETIME nowFt = FILETIME(QDateTime::currentMSecsSinceEpoch()) * 10000 + 116444736000000000ull;
    // 600000000 steps of 100 ns make 60 seconds. The slack is added on either side in turn, so no
    // subtraction is needed.
    QVERIFY(t <= nowFt + 600000000ull && t + 600000000ull >= nowFt);
    QCOMPARE(RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(h);
}

void TestRegistryStore::accessRights_data()
{
    QTest::addColumn<uint32_t>("access");
    QTest::addColumn<int>("query");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("createSub");
    QTest::addColumn<int>("enumKeys");
    // Each row is a set of rights followed by the expected answers for reading values, setting
    // values, making a subkey and listing subkeys.
    const int ok = ERROR_SUCCESS, no = ERROR_ACCESS_DENIED;
    QTest::newRow("all") << uint32_t(KEY_ALL_ACCESS) << ok << ok << ok << ok;
    QTest::newRow("read") << uint32_t(KEY_READ) << ok << no << no << ok;
    QTest::newRow("write") << uint32_t(KEY_WRITE) << no << ok << ok << no;
    // Reading values does not bring the right to list subkeys, and setting them, in the next row,
    // does not bring the right to make one.
    QTest::newRow("query only") << uint32_t(KEY_QUERY_VALUE) << ok << no << no << no;
    QTest::newRow("set only") << uint32_t(KEY_SET_VALUE) << no << ok << no << no;
    QTest::newRow("none") << uint32_t(0) << no << no << no << no;
}

void TestRegistryStore::accessRights()
{
    QFETCH(uint32_t, access);
    QFETCH(int, query);
    QFETCH(int, set);
    QFETCH(int, createSub);
    QFETCH(int, enumKeys);
    FreshStore fresh;
    // Set up through a handle with full rights, so that a refusal later comes from the rights
    // under test.
    const HKEY full = create("Rights\\Existing");
    QCOMPARE(setText(full, "Old", "1"), ERROR_SUCCESS);
    RegCloseKey(full);

    const HKEY h = open("Rights", access);
    // Opening succeeds even with no rights at all; what is missing shows when the handle is used.
    QVERIFY(h != 0);
    uint32_t type = 0, size = 0;
    const HKEY e = open("Rights\\Existing", access);
    QCOMPARE(RegQueryValueEx(e, "Old", &type, nullptr, &size), query);
    QString name;
    uint32_t len = 100;
    QCOMPARE(RegEnumValue(e, 0, &name, &len), query);
    QCOMPARE(RegQueryInfoKey(e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), query);
    QCOMPARE(setText(e, "New", "1"), set);
    QCOMPARE(RegDeleteValue(e, "Old"), set);
    // Set again because an allowed RegEnumValue has put the length of the name here.
    len = 100;
    QCOMPARE(RegEnumKeyEx(h, 0, &name, &len), enumKeys);
    HKEY sub = 0;
    QCOMPARE(RegCreateKeyEx(h, "Made", 0, "", 0, KEY_ALL_ACCESS, &sub, nullptr), createSub);
    // When the creation was refused, sub is still 0, and closing 0 does nothing.
    RegCloseKey(sub);
    // An existing key opens through any handle.
    QCOMPARE(RegCreateKeyEx(h, "EXISTING", 0, "", 0, KEY_READ, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(e);
    RegCloseKey(h);
}

void TestRegistryStore::deletedKeyHandles()
{
    FreshStore fresh;
    // The handle stays open while its key is deleted through the root; an open handle does not
    // prevent that.
    const HKEY stale = create("Gone\\Child");
    QCOMPARE(setText(stale, "v", "1"), ERROR_SUCCESS);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Gone\\Child"), ERROR_SUCCESS);
    uint32_t type = 0, size = 0;
    // The answer differs from that for a wrong handle: this one is still valid, but its key is
    // gone.
    QCOMPARE(RegQueryValueEx(stale, "v", &type, nullptr, &size), ERROR_KEY_DELETED);
    QCOMPARE(setText(stale, "v", "1"), ERROR_KEY_DELETED);
    QCOMPARE(RegDeleteValue(stale, "v"), ERROR_KEY_DELETED);
    QCOMPARE(RegQueryInfoKey(stale, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    HKEY h = 0;
    QCOMPARE(RegCreateKeyEx(stale, "Below", 0, "", 0, KEY_ALL_ACCESS, &h, nullptr), ERROR_KEY_DELETED);
    QCOMPARE(RegOpenKeyEx(stale, "", 0, KEY_READ, &h), ERROR_KEY_DELETED);
    // A key of the same name made again is another key.
    const HKEY again = create("Gone\\Child");
    // If handles went by path, this write would land in the new key; the empty list below shows
    // that it did not.
    QCOMPARE(setText(stale, "v", "1"), ERROR_KEY_DELETED);
    QCOMPARE(valueNames(again), QStringList());
    // A handle to a deleted key still has to be closed, and closing it succeeds.
    QCOMPARE(RegCloseKey(stale), ERROR_SUCCESS);
    RegCloseKey(again);
}

void TestRegistryStore::deleteKeyRules()
{
    FreshStore fresh;
    const HKEY parent = create("Del\\Parent");
    RegCloseKey(create("Kid", parent));
    QCOMPARE(setText(parent, "v", "1"), ERROR_SUCCESS);

    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Del\\Parent"), ERROR_ACCESS_DENIED); // has a subkey
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);            // a root
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Del\\Missing"), ERROR_FILE_NOT_FOUND);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "\\Del"), ERROR_BAD_PATHNAME);
    QCOMPARE(RegDeleteKey(0, "Del"), ERROR_INVALID_HANDLE);

    // With its last subkey gone, the parent can be deleted further down.
    QCOMPARE(RegDeleteKey(parent, "KID"), ERROR_SUCCESS);
    // The key itself through its own handle, which was opened with the right to delete.
    const HKEY reader = open("Del\\Parent", KEY_READ);
    QCOMPARE(RegDeleteKey(reader, ""), ERROR_ACCESS_DENIED);
    QCOMPARE(RegDeleteKey(parent, ""), ERROR_SUCCESS);
    QCOMPARE(open("Del\\Parent"), HKEY(0));
    // Its values went with it.
    const HKEY made = create("Del\\Parent");
    QCOMPARE(valueNames(made), QStringList());
    for (HKEY k : {parent, reader, made})
        RegCloseKey(k);
}

void TestRegistryStore::timesMoveOnChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("moves");
    QTest::newRow("value set") << "set" << true;
    QTest::newRow("value rewritten") << "rewrite" << true;
    QTest::newRow("value deleted") << "deleteValue" << true;
    QTest::newRow("subkey made") << "create" << true;
    QTest::newRow("subkey deleted") << "deleteKey" << true;
    QTest::newRow("value read") << "read" << false;
    QTest::newRow("subkey opened") << "open" << false;
    // A new key changes the time of the key directly above it, here Old, and not of the one
    // further up.
    QTest::newRow("grandchild made") << "grandchild" << false;
}

void TestRegistryStore::timesMoveOnChange()
{
    QFETCH(QString, change);
    QFETCH(bool, moves);
    FreshStore fresh;
    const HKEY h = create("Times");
    QCOMPARE(setText(h, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(create("Old", h));
    // Taken after the value and the subkey are made, since both move the time themselves.
    const FILETIME before = lastWrite(h);
    // lastWrite() answers 0 on failure, and two failures would look like an unchanged time.
    QVERIFY(before != 0);
    if (change == "set")
        QCOMPARE(setText(h, "w", "1"), ERROR_SUCCESS);
    else if (change == "rewrite")
        QCOMPARE(setText(h, "v", "2"), ERROR_SUCCESS);
    else if (change == "deleteValue")
        QCOMPARE(RegDeleteValue(h, "v"), ERROR_SUCCESS);
    else if (change == "create")
        RegCloseKey(create("New", h));
    else if (change == "deleteKey")
        QCOMPARE(RegDeleteKey(h, "Old"), ERROR_SUCCESS);
    else if (change == "read")
        QVERIFY(!valueBytes(h, "v").isNull());
    else if (change == "open")
        RegCloseKey(open("Times\\Old"));
    else if (change == "grandchild")
        RegCloseKey(create("Times\\Old\\Deeper"));
    const FILETIME after = lastWrite(h);
    // There is no wait before the change, so the time has to grow even when one write follows
    // another at once.
    if (moves)
        QVERIFY2(after > before, qPrintable(QString::number(after - before)));
    else
        QCOMPARE(after, before);
}

void TestRegistryStore::storeKeptAcrossClose()
{
    FreshStore fresh;
    const HKEY h = create("Kept\\Sub");
    QCOMPARE(setBytes(h, "Multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)), ERROR_SUCCESS);
    // Closed while h is still open, as at the end of a program that left a handle behind.
    closeRegistryStore();
    // Every handle went with the store.
    uint32_t type = 0, size = 0;
    QCOMPARE(RegQueryValueEx(h, "Multi", &type, nullptr, &size), ERROR_INVALID_HANDLE);
    QCOMPARE(RegCloseKey(h), ERROR_INVALID_HANDLE);
    // The store opens again by itself on this call, and the path matches in another case.
    const HKEY again = open("KEPT\\sub", KEY_READ);
    QCOMPARE(valueBytes(again, "multi", &type), QByteArray("a\0b\0\0", 5));
    QCOMPARE(type, uint32_t(REG_MULTI_SZ));
    RegCloseKey(again);
}

void TestRegistryStore::hiveRoundTrip()
{
    FreshStore fresh;
    const HKEY src = create("Source");
    fillTree(src);
    const QStringList saved = dump(src);
    // Seven values in the key, the five keys A, b, b\Inner, b\Inner\Deepest and c, and one value
    // each in Deepest and c make 14 lines. The count guards against comparing two empty dumps
    // later.
    QCOMPARE(saved.size(), 14);
    const QString hive = fresh.path("tree.hive");
    QCOMPARE(RegSaveKey(src, hive), ERROR_SUCCESS);
    // A hive is an SQLite database, which begins with this text.
    QVERIFY(readFile(hive).startsWith("SQLite format 3"));

    // The target's own values and keys give way to the hive's.
    const HKEY dst = create("Target\\Old\\Older");
    QCOMPARE(setText(dst, "Gone", "x"), ERROR_SUCCESS);
    RegCloseKey(dst);
    const HKEY target = create("Target");
    QCOMPARE(setText(target, "AlsoGone", "x"), ERROR_SUCCESS);
    const HKEY inner = open("Source\\b\\Inner");
    // Read before the restore, to be compared with the restored copy of the same key.
    const FILETIME innerTime = lastWrite(inner);
    QCOMPARE(RegRestoreKey(target, hive, 0), ERROR_SUCCESS);
    QCOMPARE(dump(target), saved);
    // Keys below keep the times they were saved with.
    const HKEY restoredInner = open("Target\\B\\inner");
    QCOMPARE(lastWrite(restoredInner), innerTime);
    // The source is as it was, and the hive can be restored again (onto a root too).
    QCOMPARE(dump(src), saved);
    QCOMPARE(RegRestoreKey(HKEY_USERS, hive, 0), ERROR_SUCCESS);
    QCOMPARE(dump(HKEY_USERS), saved);
    // Saving a root and a key without anything works as well.
    const HKEY empty = create("Empty");
    // Written over the hive used so far. Restoring it next has to empty the target, as an empty
    // hive is still a valid one.
    QCOMPARE(RegSaveKey(empty, hive), ERROR_SUCCESS);
    QCOMPARE(RegRestoreKey(target, hive, 0), ERROR_SUCCESS);
    QCOMPARE(dump(target), QStringList());
    QCOMPARE(RegSaveKey(HKEY_USERS, hive), ERROR_SUCCESS);
    QCOMPARE(RegRestoreKey(target, hive, 0), ERROR_SUCCESS);
    QCOMPARE(dump(target), saved);

    // Restoring needs a handle that may change the key.
    const HKEY reader = open("Target", KEY_READ);
    // Saving reads and is allowed to a read handle; restoring changes the key and is not.
    QCOMPARE(RegRestoreKey(reader, hive, 0), ERROR_ACCESS_DENIED);
    QCOMPARE(RegSaveKey(reader, hive), ERROR_SUCCESS);
    QCOMPARE(RegSaveKey(0, hive), ERROR_INVALID_HANDLE);
    QCOMPARE(RegSaveKey(reader, QString()), ERROR_INVALID_PARAMETER);
    // Handles to keys the restore replaced see them gone.
    uint32_t type = 0, size = 0;
    QCOMPARE(RegQueryValueEx(restoredInner, "", &type, nullptr, &size), ERROR_KEY_DELETED);
    for (HKEY k : {src, target, inner, restoredInner, empty, reader})
        RegCloseKey(k);
}

void TestRegistryStore::hiveSaveReplacesFileRefusesLink()
{
    FreshStore fresh;
    const HKEY h = create("Linked");
    QCOMPARE(setText(h, "v", "1"), ERROR_SUCCESS);
    const QString elsewhere = fresh.path("elsewhere.txt");
    writeFile(elsewhere, "keep me");
    const QString hive = fresh.path("linked.hive");
    QVERIFY(QFile::link(elsewhere, hive));
    // A link in the file's place is refused, and what it points at stays as it was.
    QCOMPARE(RegSaveKey(h, hive), ERROR_ACCESS_DENIED);
    // The link itself must still be there: replacing it with a regular file would be wrong as
    // well.
    QVERIFY(QFileInfo(hive).isSymLink());
    QCOMPARE(readFile(elsewhere), QByteArray("keep me"));
    QVERIFY(QFile::remove(hive));
    QCOMPARE(RegSaveKey(h, hive), ERROR_SUCCESS);
    QCOMPARE(RegRestoreKey(create("Copy"), hive, 0), ERROR_SUCCESS);
    QCOMPARE(dump(open("Copy")), dump(h));
    // An older file in the place is replaced whole, and no temporary is left about.
    writeFile(hive, QByteArray(100000, 'o'));
    QCOMPARE(RegSaveKey(h, hive), ERROR_SUCCESS);
    // Smaller than the 100000 bytes before, so nothing of the older file is left behind the new
    // data.
    QVERIFY(readFile(hive).size() < 100000);
    // Hidden and system entries are listed too, since a temporary file left behind might not show
    // in a plain listing.
    QCOMPARE(QDir(fresh.path(".")).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(platform::copyTempPrefix()), QStringList());
    // The missing folders are not created for the caller.
    QCOMPARE(RegSaveKey(h, fresh.path("no/such/folder/x.hive")), ERROR_FILE_NOT_FOUND);
    QCOMPARE(RegSaveKey(h, fresh.path(".")), ERROR_ACCESS_DENIED);
    QCOMPARE(RegRestoreKey(h, fresh.path("."), 0), ERROR_ACCESS_DENIED);
}

void TestRegistryStore::hiveSaveFailureLeavesOldFile()
{
    FreshStore fresh;
    testsupport::SmallDisk disk(1024);
    REQUIRE_SMALL_DISK(disk);
    const HKEY h = create("Big");
    QCOMPARE(setBytes(h, "Data", REG_BINARY, QByteArray(600 * 1024, 'b')), ERROR_SUCCESS);
    const QString hive = disk.folder() + "big.hive";
    // An older hive has to be in place before the disk is full, as its survival is what is
    // checked.
    writeFile(hive, "the old hive");
    QVERIFY(disk.fill());
    // The new hive needs at least the 600 KB of Data, which do not fit. The old file must be whole
    // and no temporary left.
    QCOMPARE(RegSaveKey(h, hive), ERROR_DISK_FULL);
    QCOMPARE(readFile(hive), QByteArray("the old hive"));
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden).filter(platform::copyTempPrefix()), QStringList());
    disk.unfill();
    // The second way to fail: there is room again, but the disk takes no writes.
    disk.setReadOnly(true);
    QCOMPARE(RegSaveKey(h, hive), ERROR_ACCESS_DENIED);
    QCOMPARE(readFile(hive), QByteArray("the old hive"));
    disk.setReadOnly(false);
    RegCloseKey(h);
}

void TestRegistryStore::restoreRefusesBadHive_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("code");
    const int bad = ERROR_NOT_REGISTRY_FILE;
    QTest::newRow("missing file") << "missing" << int(ERROR_FILE_NOT_FOUND);
    QTest::newRow("empty file") << "empty" << bad;
    QTest::newRow("garbage") << "garbage" << bad;
    QTest::newRow("cut short") << "truncate" << bad;
    // The store is an SQLite database too, yet it must not pass for a hive.
    QTest::newRow("store file") << "store" << bad;
    // From here on most entries are SQL run on a good hive. They pick rows by id, so they depend
    // on the tree fillTree() makes and on the order in which saving numbers it.
    QTest::newRow("other magic") << "PRAGMA application_id = 7" << bad;
    QTest::newRow("other version") << "PRAGMA user_version = 2" << bad;
    QTest::newRow("two tops") << "UPDATE hkeys SET parent = NULL WHERE id = 2" << bad;
    QTest::newRow("orphan key") << "UPDATE hkeys SET parent = 999 WHERE id = 3" << bad;
    // A key whose parent lies below it is never reached from the top, and following its parents
    // would not end.
    QTest::newRow("loop") << "UPDATE hkeys SET parent = 4 WHERE id = 3" << bad;
    QTest::newRow("name with backslash") << "UPDATE hkeys SET name = 'a\\b' WHERE id = 2" << bad;
    QTest::newRow("empty name") << "UPDATE hkeys SET name = '' WHERE id = 2" << bad;
    QTest::newRow("twin names") << "INSERT INTO hkeys(parent, name, class, written) SELECT parent, upper(name), class,"
                                   " written FROM hkeys WHERE id = 2"
                                << bad;
    QTest::newRow("twin values") << "INSERT INTO hvals(key, name, type, data) SELECT key, lower(name), type, data"
                                    " FROM hvals WHERE id = 1"
                                 << bad;
    QTest::newRow("value of no key") << "UPDATE hvals SET key = 999 WHERE id = 1" << bad;
    // The column accepts text in place of bytes, so the kind of data has to be checked when the
    // hive is read.
    QTest::newRow("text as data") << "UPDATE hvals SET data = 'text' WHERE id = 1" << bad;
    QTest::newRow("negative type") << "UPDATE hvals SET type = -1 WHERE id = 1" << bad;
    QTest::newRow("missing table") << "DROP TABLE hvals" << bad;
}

void TestRegistryStore::restoreRefusesBadHive()
{
    QFETCH(QString, damage);
    QFETCH(int, code);
    FreshStore fresh;
    const HKEY src = create("Src");
    fillTree(src);
    const QString hive = fresh.path("bad.hive");
    QCOMPARE(RegSaveKey(src, hive), ERROR_SUCCESS);
    const QByteArray good = readFile(hive);
    // The words are handled one by one; what is none of them is taken as SQL for editHive().
    if (damage == "missing")
        QVERIFY(QFile::remove(hive));
    else if (damage == "empty")
        writeFile(hive, QByteArray());
    else if (damage == "garbage")
        writeFile(hive, QByteArray(8192, '\x5a'));
    else if (damage == "truncate")
        writeFile(hive, good.left(good.size() / 2));
    else if (damage == "store") {
        // Closed first so that the copy is of a store at rest. This ends the handle src, which is
        // not used again.
        closeRegistryStore();
        QVERIFY(QFile::copy(registryStorePath(), hive + ".store"));
        QVERIFY(QFile::remove(hive) && QFile::rename(hive + ".store", hive));
    } else
        editHive(hive, damage.toUtf8().constData());

    const HKEY target = create("Target");
    QCOMPARE(setText(target, "Mine", "stays"), ERROR_SUCCESS);
    RegCloseKey(create("Kept", target));
    const QStringList before = dump(target);
    // Taken after Kept is made, because making a subkey moves the time.
    const FILETIME time = lastWrite(target);
    QCOMPARE(RegRestoreKey(target, hive, 0), code);
    // A refused restore must leave values, subkeys and the time alone, whether the fault shows in
    // the header or deep in the tree.
    QCOMPARE(dump(target), before);
    QCOMPARE(lastWrite(target), time);
    RegCloseKey(target);
}

void TestRegistryStore::replaceAppliedWhenStoreOpensAgain()
{
    FreshStore fresh;
    const HKEY incoming = create("Incoming");
    fillTree(incoming);
    // Kept to show at the end that the first of two registrations was not the one carried out.
    const QStringList wanted = dump(incoming);
    const QString newFile = fresh.path("new.hive"), oldFile = fresh.path("old.hive");
    QCOMPARE(RegSaveKey(incoming, newFile), ERROR_SUCCESS);
    RegCloseKey(incoming);

    const HKEY live = create("Live\\Sub");
    QCOMPARE(setText(live, "Before", "1"), ERROR_SUCCESS);
    RegCloseKey(live);
    const HKEY parent = open("Live");
    const QStringList was = dump(parent);
    // Registering checks the new hive and notes the replacement for the next opening of the store.
    QCOMPARE(RegReplaceKey(HKEY_CURRENT_USER, "live", newFile, oldFile), ERROR_SUCCESS);
    // Nothing changes until the store is opened again; the file may go meanwhile.
    QCOMPARE(dump(parent), was);
    // With the file gone, the later replacement can only work from content taken in when it was
    // registered.
    QVERIFY(QFile::remove(newFile));
    // A second registration for the same key wins over the first.
    QCOMPARE(RegSaveKey(open("Incoming\\c"), newFile), ERROR_SUCCESS);
    // Names the same key through its own handle and an empty path; it still has to count as the
    // key registered as "live".
    QCOMPARE(RegReplaceKey(parent, "", newFile, fresh.path("old2.hive")), ERROR_SUCCESS);
    QVERIFY(QFile::remove(newFile));
    closeRegistryStore();

    const HKEY after = open("Live");
    QCOMPARE(dump(after), dump(open("Incoming\\c")));
    // Incoming\c holds just the value Raw, while the first hive had 14 lines, so the two cannot be
    // confused.
    QVERIFY(dump(after) != wanted);
    // The backup holds what was there, and is a hive like any other.
    QCOMPARE(RegRestoreKey(after, oldFile, 0), ERROR_SUCCESS);
    QCOMPARE(dump(after), was);
    // Once carried out, a replacement is not carried out again.
    QCOMPARE(setText(after, "Later", "1"), ERROR_SUCCESS);
    closeRegistryStore();
    // If the replacement ran again, Live would hold Raw instead of Later.
    QCOMPARE(valueNames(open("Live")), QStringList{"Later"});
}

void TestRegistryStore::replaceOfDeletedKeyDropped()
{
    FreshStore fresh;
    const HKEY doomed = create("Doomed");
    QCOMPARE(setText(doomed, "v", "1"), ERROR_SUCCESS);
    const QString hive = fresh.path("doomed.hive");
    QCOMPARE(RegSaveKey(doomed, hive), ERROR_SUCCESS);
    QCOMPARE(RegReplaceKey(doomed, "", hive, fresh.path("backup.hive")), ERROR_SUCCESS);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Doomed"), ERROR_SUCCESS);
    // A key made again under the name is another key: the replacement is not for it.
    RegCloseKey(create("Doomed"));
    closeRegistryStore();
    // Announced before the call that opens the store. The test also fails if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("replacement of a key deleted"));
    const HKEY again = open("Doomed");
    QVERIFY(again != 0);
    QCOMPARE(valueNames(again), QStringList());
    // Closed once more so that the next call opens the store again and would repeat a replacement
    // still on record.
    closeRegistryStore();
    // Dropped for good: no second warning.
    QTest::failOnWarning(QRegularExpression("replacement"));
    QVERIFY(open("Doomed") != 0);
}

void TestRegistryStore::replaceRefusedLeavesNothingBehind()
{
    FreshStore fresh;
    const HKEY h = create("Stay");
    QCOMPARE(setText(h, "v", "1"), ERROR_SUCCESS);
    const QString garbage = fresh.path("garbage.hive"), backup = fresh.path("backup.hive");
    writeFile(garbage, "not a hive at all");
    // The new hive is checked before the backup is written, so a refusal leaves no backup file.
    QCOMPARE(RegReplaceKey(h, "", garbage, backup), ERROR_NOT_REGISTRY_FILE);
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(RegReplaceKey(h, "", fresh.path("missing.hive"), backup), ERROR_FILE_NOT_FOUND);
    // The hive is garbage here too, but the missing key is what gets reported.
    QCOMPARE(RegReplaceKey(h, "Missing", garbage, backup), ERROR_FILE_NOT_FOUND);
    const QString good = fresh.path("good.hive");
    QCOMPARE(RegSaveKey(create("Other"), good), ERROR_SUCCESS);
    QCOMPARE(RegReplaceKey(h, "", good, QString()), ERROR_INVALID_PARAMETER);
    // A backup that cannot be written stops the replacement.
    QCOMPARE(RegReplaceKey(h, "", good, fresh.path("no/folder/backup.hive")), ERROR_FILE_NOT_FOUND);
    closeRegistryStore();
    // The good hive is empty. Had one of the refused calls been registered, v would be gone after
    // the store opened again.
    QCOMPARE(valueNames(open("Stay")), QStringList{"v"});
}

void TestRegistryStore::damagedStoreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage bytes") << "garbage";
    QTest::newRow("other program's database") << "foreign";
    QTest::newRow("our magic, other version") << "version";
    QTest::newRow("cut short") << "truncated";
}

void TestRegistryStore::damagedStoreRefused()
{
    QFETCH(QString, kind);
    FreshStore fresh;
    const QString path = registryStorePath();
    // No call has opened the store yet, so its folder may not exist when the test writes the file
    // itself.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == "garbage") {
        // The bytes follow from their index, so they are the same in each run: byte 0 is 0, byte 1
        // is 7919 % 251 = 138. That is no SQLite header.
        QByteArray junk(20000, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char(i * 7919 % 251);
        writeFile(path, junk);
    } else if (kind == "foreign") {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // A sound database, though of another program, even with a table called keys; it must be
        // neither used nor altered.
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE keys(a, b); INSERT INTO keys VALUES(1, 2)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    } else {
        // 200 values of 500 bytes give 100000 bytes of data, so cutting the file in half takes
        // away pages that are needed.
        const HKEY h = create("Filled");
        for (int i = 0; i < 200; ++i)
            QCOMPARE(setBytes(h, QString::number(i), REG_BINARY, QByteArray(500, 'x')), ERROR_SUCCESS);
        // Closed before the file is changed, so the damage is met on opening and not by a store
        // already in use.
        closeRegistryStore();
        if (kind == "version") {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 9", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            const QByteArray whole = readFile(path);
            writeFile(path, whole.left(whole.size() / 2));
        }
    }
    const QByteArray before = readFile(path);
    QVERIFY(!before.isEmpty());

    // One warning is expected, from the first call that tries the store. The next line makes any
    // further one a failure.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path) + ".* is not used"));
    QTest::failOnWarning(QRegularExpression("Registry store"));
    HKEY h = 0;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "New", 0, "", 0, KEY_ALL_ACCESS, &h, nullptr), ERROR_BADDB);
    // In two of the cases the store did hold Filled. The answer must speak of the store and not of
    // a missing key.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Filled", 0, KEY_READ, &h), ERROR_BADDB);
    QCOMPARE(setText(HKEY_CURRENT_USER, "v", "1"), ERROR_BADDB);
    QCOMPARE(RegQueryInfoKey(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Filled"), ERROR_BADDB);
    QCOMPARE(RegSaveKey(HKEY_CURRENT_USER, fresh.path("x.hive")), ERROR_BADDB);
    QVERIFY(!QFileInfo::exists(fresh.path("x.hive")));
    // Not a byte may change: the damaged file is left for its owner to recover, not repaired or
    // replaced.
    QCOMPARE(readFile(path), before);
    const QStringList beside = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    // No journal, copy or fresh store may appear next to it.
    QCOMPARE(beside, QStringList{"registry.sqlite"});
}

void TestRegistryStore::storeDamagedWhileInUse()
{
    FreshStore fresh;
    const HKEY h = create("Filled");
    // 100 values of 1000 bytes spread the data well past the first 8192 bytes, which the loop
    // below leaves alone.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(setBytes(h, QString::number(i), REG_BINARY, QByteArray(1000, 'x')), ERROR_SUCCESS);
    // Someone else spoils the pages behind the open store, and says the file changed.
    const QString path = registryStorePath();
    QByteArray bytes = readFile(path);
    for (qsizetype i = 8192; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 253);
    // In the header of an SQLite file these are the change counter and the number that must agree
    // with it, four bytes each with the lowest last. Without the step SQLite could go on with the
    // pages it has in memory.
    for (int at : {24, 92})
        bytes[at + 3] = char(bytes[at + 3] + 1);
    writeFile(path, bytes);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path) + ".* damaged"));
    // The first read after the change finds the damage and gives the one warning; the calls after
    // it answer the same code in silence.
    QCOMPARE(RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    QTest::failOnWarning(QRegularExpression("Registry store"));
    QCOMPARE(setText(h, "v", "1"), ERROR_BADDB);
    QCOMPARE(setText(HKEY_CURRENT_USER, "v", "1"), ERROR_BADDB);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Filled"), ERROR_BADDB);
    QCOMPARE(readFile(path), bytes);
}

void TestRegistryStore::linkedStoreRefused()
{
    FreshStore fresh;
    const QString path = registryStorePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QString real = fresh.path("real.sqlite");
    // An empty file is a valid empty database to SQLite. If the link were followed, a store would
    // be made in it, and its size would show that.
    writeFile(real, QByteArray());
    QVERIFY(QFile::link(real, path));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("symbolic link"));
    HKEY h = 0;
    // The link is refused with another code than a damaged file.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "New", 0, "", 0, KEY_ALL_ACCESS, &h, nullptr), ERROR_CANTOPEN);
    QCOMPARE(setText(HKEY_CURRENT_USER, "v", "1"), ERROR_CANTOPEN);
    QCOMPARE(readFile(real), QByteArray());
    QVERIFY(QFileInfo(path).isSymLink());
}

void TestRegistryStore::linkedJournalRefused()
{
    FreshStore fresh;
    HKEY h = create("Kept");
    QCOMPARE(setText(h, "v", "1"), ERROR_SUCCESS);
    // A link where SQLite keeps its journal: the change is refused, the store is as it
    // was and what the link points at is not touched.
    const QString victim = fresh.path("victim.txt");
    writeFile(victim, "precious");
    // SQLite puts its rollback journal at the path of the database with "-journal" added.
    QVERIFY(QFile::link(victim, registryStorePath() + "-journal"));
    const QByteArray before = readFile(registryStorePath());
    // The handle and the store are already open, so the link has to be noticed at each change and
    // not just on opening.
    QCOMPARE(setText(h, "w", "2"), ERROR_ACCESS_DENIED);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Kept"), ERROR_ACCESS_DENIED);
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QCOMPARE(readFile(registryStorePath()), before);
    // Found when the store is opened: refused the same way, and not taken for damage.
    closeRegistryStore();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Registry store .* not used"));
    uint32_t size = 0;
    // Even a plain read is refused, as it has to open the store first.
    QCOMPARE(RegQueryValueEx(HKEY_CURRENT_USER, "", nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFile::remove(registryStorePath() + "-journal"));
    // The handle ended when the store was closed, so this close has nothing left to do; a new one
    // is opened next.
    RegCloseKey(h);
    h = open("Kept");
    // With the link gone the store works again, and the refused value w is not in it.
    QCOMPARE(valueNames(h), QStringList{"v"});
    RegCloseKey(h);
}

// Only a link in the store's own place is refused: a folder on the way to it may be one
// (homes under a linked /home).
void TestRegistryStore::linkedFolderOnTheWay()
{
    FreshStore fresh;
    QVERIFY(QDir().mkpath(fresh.path("real")));
    QVERIFY(QFile::link(fresh.path("real"), fresh.path("home")));
    // Set before the first registry call, because that call opens the store where the variable
    // points.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fresh.path("home")));
    QTest::failOnWarning(QRegularExpression("Registry store"));
    const HKEY h = create("Linked");
    QVERIFY(h != 0);
    QCOMPARE(setText(h, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(h);
    closeRegistryStore();
    // Resolving the links shows that the store really lies in the folder behind the link.
    QVERIFY(QFileInfo(registryStorePath()).canonicalFilePath().startsWith(QFileInfo(fresh.path("real")).canonicalFilePath() + "/"));
    QCOMPARE(valueBytes(open("Linked"), "v"), QByteArray("1", 2));
}

// HKEY_CURRENT_USER is its user's alone: a new store and a new hive file are made so;
// a hive file saved over an old one keeps the old one's mode.
void TestRegistryStore::storeAndNewHivesArePrivate()
{
    FreshStore fresh;
    // Under this mask a file made in the usual way would be readable by everyone (0644). A result
    // of 0600 must therefore come from the code that makes the file.
    const mode_t mask = ::umask(022);
    const HKEY h = create("Private");
    const int32_t saved = RegSaveKey(h, fresh.path("new.hive"));
    writeFile(fresh.path("old.hive"), "old");
    QCOMPARE(::chmod(QFile::encodeName(fresh.path("old.hive")).constData(), 0640), 0);
    const int32_t resaved = RegSaveKey(h, fresh.path("old.hive"));
    ::umask(mask);
    // The two saves are compared only after the old mask is back, so a failure here does not leave
    // the changed mask to later tests.
    QCOMPARE(saved, ERROR_SUCCESS);
    QCOMPARE(resaved, ERROR_SUCCESS);
    RegCloseKey(h);
    const auto mode = [](const QString &path) {
        struct stat st {};
        // A file that cannot be examined answers 07777, which none of the expected modes equals.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    };
    QCOMPARE(mode(registryStorePath()), mode_t(0600));
    QCOMPARE(mode(fresh.path("new.hive")), mode_t(0600));
    QCOMPARE(mode(fresh.path("old.hive")), mode_t(0640));
}

void TestRegistryStore::readOnlyDisk()
{
    // Declared before the store, so it is destroyed after it.
    testsupport::SmallDisk disk(2048);
    REQUIRE_SMALL_DISK(disk);
    FreshStore fresh;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.folder()));
    const HKEY made = create("Kept");
    QCOMPARE(setText(made, "v", "stored"), ERROR_SUCCESS);
    // Closed so that the bytes read next are those of a store at rest; they are compared once the
    // disk is writable again.
    closeRegistryStore();
    const QByteArray before = readFile(registryStorePath());

    disk.setReadOnly(true);
    const HKEY h = open("Kept", KEY_ALL_ACCESS);
    // Full access is granted although the disk is read-only. The refusal comes with the first
    // change, so programs that ask for all rights can still read.
    QVERIFY(h != 0);
    QCOMPARE(valueBytes(h, "v"), QByteArray("stored", 7));
    QCOMPARE(subkeys(HKEY_CURRENT_USER), QStringList{"Kept"});
    QCOMPARE(setText(h, "w", "1"), ERROR_ACCESS_DENIED);
    QCOMPARE(RegDeleteValue(h, "v"), ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    QCOMPARE(RegCreateKeyEx(h, "Sub", 0, "", 0, KEY_ALL_ACCESS, &sub, nullptr), ERROR_ACCESS_DENIED);
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Kept"), ERROR_ACCESS_DENIED);
    // The refused deletion and the refused value w have left the list as it was.
    QCOMPARE(valueNames(h), QStringList{"v"});
    closeRegistryStore();
    disk.setReadOnly(false);
    QCOMPARE(readFile(registryStorePath()), before);
    // Writable again, the same store takes changes.
    QCOMPARE(setText(open("Kept"), "w", "1"), ERROR_SUCCESS);
    closeRegistryStore();

    // No store yet on a read-only disk: every call says so, with one warning.
    disk.setReadOnly(true);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.sub("other")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Registry store .* cannot be opened"));
    QTest::failOnWarning(QRegularExpression("Registry store"));
    HKEY none = 0;
    // The store cannot be made, so even a read answers that access is denied rather than that the
    // key is missing.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Kept", 0, KEY_READ, &none), ERROR_ACCESS_DENIED);
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "Kept", 0, "", 0, KEY_READ, &none, nullptr), ERROR_ACCESS_DENIED);
    QVERIFY(!QFileInfo::exists(registryStorePath()));
    disk.setReadOnly(false);
}

void TestRegistryStore::fullDisk()
{
    testsupport::SmallDisk disk(2048);
    REQUIRE_SMALL_DISK(disk);
    FreshStore fresh;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.folder()));
    const HKEY h = create("Full");
    QCOMPARE(setText(h, "v", "stored"), ERROR_SUCCESS);
    QVERIFY(disk.fill());
    // 256 KB do not fit on the full disk. The change has to be undone as a whole, without the name
    // of the value staying behind.
    QCOMPARE(setBytes(h, "big", REG_BINARY, QByteArray(256 * 1024, 'f')), ERROR_DISK_FULL);
    QCOMPARE(valueNames(h), QStringList{"v"});
    QCOMPARE(valueBytes(h, "v"), QByteArray("stored", 7));
    disk.unfill();
    // The same handle works as soon as there is room; a full disk does not end the store the way
    // damage does.
    QCOMPARE(setBytes(h, "big", REG_BINARY, QByteArray(256 * 1024, 'f')), ERROR_SUCCESS);
    closeRegistryStore();
}

void TestRegistryStore::killedWriterLeavesStoreWhole()
{
    FreshStore fresh;
    // Two subtrees that differ in every value and key.
    QList<QStringList> dumps;
    for (const char *name : {"One", "Two"}) {
        const HKEY h = create(name);
        for (int k = 0; k < 20; ++k) {
            // Key names carry the name of their tree, and the data is its second letter repeated,
            // so a mixture of the two trees matches neither dump.
            const HKEY sub = create(QStringLiteral("%1-%2\\Deeper").arg(name).arg(k), h);
            // 20 keys with 20 values of 200 bytes make 80000 bytes for each tree, enough that a
            // restore takes some time.
            for (int v = 0; v < 20; ++v)
                QCOMPARE(setBytes(sub, QStringLiteral("%1").arg(v), REG_BINARY, QByteArray(200, name[1])), ERROR_SUCCESS);
            RegCloseKey(sub);
        }
        QCOMPARE(RegSaveKey(h, fresh.path(name)), ERROR_SUCCESS);
        dumps.append(dump(h));
        RegCloseKey(h);
    }
    RegCloseKey(create("Target"));
    // Closed here so that the writer is the only one using the store while it runs.
    closeRegistryStore();

    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, "restore");
    env.insert("VELLORA_REGSTORE_HIVE1", fresh.path("One"));
    env.insert("VELLORA_REGSTORE_HIVE2", fresh.path("Two"));
    writer.setProcessEnvironment(env);
    // Starts this same program; the variable set above sends main() into the writer.
    writer.start(QCoreApplication::applicationFilePath(), QStringList());
    // The line comes after two complete restores, so the kill cannot fall before Target holds one
    // of the trees.
    QVERIFY(writer.waitForReadyRead(120000));
    QCOMPARE(writer.readLine(), QByteArray("restoring\n"));
    // Somewhere in the middle of a restore, most likely.
    QTest::qWait(150);
    // The process gets no chance to finish or tidy up, so a restore under way is cut off where it
    // stands.
    writer.kill();
    QVERIFY(writer.waitForFinished(30000));

    // Opening after the kill has to bring the store back to a whole state quietly, without calling
    // it damaged.
    QTest::failOnWarning(QRegularExpression("Registry store"));
    const HKEY target = open("Target", KEY_READ);
    QVERIFY(target != 0);
    const QStringList after = dump(target);
    // A restore has to take effect entirely or not at all: the key holds one tree or the other,
    // never a part or a mixture. A failure prints the first five lines.
    QVERIFY2(after == dumps[0] || after == dumps[1], qPrintable(after.mid(0, 5).join(' ')));
    // The next writer finds the store whole.
    QCOMPARE(setText(open("Target"), "after", "1"), ERROR_SUCCESS);
    RegCloseKey(target);
}

void TestRegistryStore::twoProcessesWriteAtOnce_data()
{
    QTest::addColumn<bool>("storeExists");
    QTest::newRow("store made before") << true;
    // Both find no store and race to make it.
    QTest::newRow("no store yet") << false;
}

void TestRegistryStore::twoProcessesWriteAtOnce()
{
    QFETCH(bool, storeExists);
    FreshStore fresh;
    if (storeExists) {
        // With the key made and the store closed, the writers find a finished file and only
        // compete for changes.
        RegCloseKey(create("Shared"));
        closeRegistryStore();
    }
    QProcess first, second;
    for (QProcess *p : {&first, &second}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, p == &first ? "one" : "two");
        p->setProcessEnvironment(env);
        // The writers' own messages, such as the name of a failed call and its waiting time, go to
        // the output of the test.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // Both are started before either is waited for, so that they run side by side.
    first.start(QCoreApplication::applicationFilePath(), QStringList());
    second.start(QCoreApplication::applicationFilePath(), QStringList());
    for (QProcess *p : {&first, &second}) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    const HKEY shared = open("Shared", KEY_READ);
    const QStringList names = valueNames(shared);
    // 2 * 150 = 300 names: no value of one writer may have been lost to the other.
    QCOMPARE(names.size(), 2 * kChildValues);
    for (const char *tag : {"one", "two"}) {
        // The writers number their keys i % 7, so there are seven, 0 to 6.
        QCOMPARE(subkeys(open(QStringLiteral("Shared\\%1").arg(tag), KEY_READ)).size(), 7);
        for (int i = 0; i < kChildValues; ++i) {
            const QByteArray text = QStringLiteral("%1-%2").arg(tag).arg(i).toUtf8();
            QCOMPARE(valueBytes(shared, QString::fromUtf8(text)), text + '\0');
            // Value two-149 must be in Shared\two\2, as 149 % 7 is 2.
            const HKEY sub = open(QStringLiteral("Shared\\%1\\%2").arg(tag).arg(i % 7), KEY_READ);
            QCOMPARE(valueBytes(sub, QString::fromUtf8(text)), text + '\0');
            RegCloseKey(sub);
        }
    }
}

// Written out instead of using a QTest macro because the program is also its own second process.
// The choice is made before any test runs, and a writer's return value becomes the exit code the
// waiting test sees.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable(kChildEnv);
    if (!child.isEmpty())
        return runChild(child);
    TestRegistryStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_registrystore.moc"
