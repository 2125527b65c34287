// The registry store: real SQLite files in a temporary configuration folder of each test.
#include "library/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

using namespace library::registry;

namespace {

// Points the configuration folder at a folder of its own, so each test starts with no
// store, and closes the store when it goes.
class FreshStore
{
public:
    // dir_ is built before this body runs, so its path is already there to export. The store is
    // closed first so that the next registry call opens one under the new folder instead of going
    // on with a store left open.
    FreshStore()
    {
        closeRegistryStore();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    // Runs before dir_ is destroyed, so the database is closed by the time QTemporaryDir removes
    // its folder. A failed QCOMPARE returns early from the test function and still comes through
    // here.
    ~FreshStore() { closeRegistryStore(); }
    // A copy going out of scope would close the store under the test that still uses it.
    FreshStore(const FreshStore &) = delete;
    FreshStore &operator=(const FreshStore &) = delete;
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Makes the key together with missing ones on the way, or opens it if it is there. The path is
// relative to root, which may also be an open key. The result is 0 on failure; otherwise the
// caller closes the handle.
HKEY create(const QString &path, HKEY root = HKEY_CURRENT_USER, uint32_t access = KEY_ALL_ACCESS)
{
    HKEY h = 0;
    const int32_t rc = RegCreateKeyEx(root, path, 0, QString(), 0, access, &h, nullptr);
    return rc == ERROR_SUCCESS ? h : 0;
}

// Unlike create() this makes nothing: a missing key gives 0. Mind the argument order, access
// before root, which is the reverse of create().
HKEY open(const QString &path, uint32_t access = KEY_ALL_ACCESS, HKEY root = HKEY_CURRENT_USER)
{
    HKEY h = 0;
    return RegOpenKeyEx(root, path, 0, access, &h) == ERROR_SUCCESS ? h : 0;
}

// Stores exactly the bytes given and adds no terminator. For an empty array constData() is still a
// valid pointer, so the call passes a size of 0 with a non-null address.
int32_t setBytes(HKEY h, const QString &name, uint32_t type, const QByteArray &bytes)
{
    return RegSetValueEx(h, name, 0, type, reinterpret_cast<const uint8_t *>(bytes.constData()), uint32_t(bytes.size()));
}

// The terminating NUL is part of the stored data and of its size: "Arial" is kept as 6 bytes,
// which is why the expected arrays are written with an explicit length.
int32_t setText(HKEY h, const QString &name, const QByteArray &text)
{
    return setBytes(h, name, REG_SZ, text + '\0');
}

// The value's bytes, or a null array when it cannot be read.
QByteArray valueBytes(HKEY h, const QString &name, uint32_t *type = nullptr)
{
    uint32_t size = 0;
    // With no buffer the call only reports type and size; the second call below then fills a
    // buffer of just that size.
    if (RegQueryValueEx(h, name, type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    QByteArray out(qsizetype(size), '\0');
    if (RegQueryValueEx(h, name, type, reinterpret_cast<uint8_t *>(out.data()), &size) != ERROR_SUCCESS)
        return {};
    // A value of no bytes must come back as an empty array that is not null, because null is how
    // callers recognise a failed read.
    return out.left(qsizetype(size)).isNull() ? QByteArray("") : out.left(qsizetype(size));
}

// Walks the indexes from 0 until the first error. An invalid handle or one without the right to
// enumerate therefore gives an empty list too, the same as a key with no subkeys.
QStringList subkeys(HKEY h)
{
    QStringList out;
    for (uint32_t i = 0;; ++i) {
        QString name;
        // Set anew on each turn because the call overwrites it with the length of the name found.
        // 300 leaves room for the longest key name, 255 characters, and its NUL.
        uint32_t len = 300;
        if (RegEnumKeyEx(h, i, &name, &len) != ERROR_SUCCESS)
            return out;
        out << name;
    }
}

// Works like subkeys(), in the order the store lists values. The value with the empty name appears
// as an empty string.
QStringList valueNames(HKEY h)
{
    QStringList out;
    for (uint32_t i = 0;; ++i) {
        QString name;
        // Above the 16383 characters a value name may have, plus the NUL; set anew on each turn as
        // the call changes it.
        uint32_t len = 20000;
        if (RegEnumValue(h, i, &name, &len) != ERROR_SUCCESS)
            return out;
        out << name;
    }
}

// A result of 0 means the query failed, so a test should check for it before comparing two times.
FILETIME lastWrite(HKEY h)
{
    FILETIME t = 0;
    return RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, &t) == ERROR_SUCCESS ? t : 0;
}

[[maybe_unused]] QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as tests, and one with a matching _data slot once per row. Each
// test makes its own FreshStore as a local, so none depends on keys left by another or on the
// order they run in.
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
};

// Follows handles through their life: made, closed, closed twice, refused, and opened relative to
// a root or another key.
void TestRegistryStore::createOpenClose()
{
    FreshStore fresh;
    HKEY h = 0;
    uint32_t disposition = 0;
    // None of the three levels exists yet; one call makes them all, and the disposition speaks of
    // the last one.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "Vellora\\Cards\\Layouts", 0, "CardClass", 0, KEY_ALL_ACCESS, &h,
                            &disposition),
             ERROR_SUCCESS);
    QVERIFY(h != 0);
    QCOMPARE(disposition, uint32_t(REG_CREATED_NEW_KEY));
    QCOMPARE(RegCloseKey(h), ERROR_SUCCESS);
    // A closed handle is forgotten at once, so closing it again is an error and not a silent
    // success.
    QCOMPARE(RegCloseKey(h), ERROR_INVALID_HANDLE);

    // "Cards" came into being on the way to "Layouts", so creating it now finds an existing key
    // and leaves its subkey alone.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "Vellora\\Cards", 0, "", 0, KEY_ALL_ACCESS, &h, &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, uint32_t(REG_OPENED_EXISTING_KEY));
    QCOMPARE(subkeys(h), QStringList{"Layouts"});
    QCOMPARE(RegCloseKey(h), ERROR_SUCCESS);

    // Each root is a tree of its own.
    QCOMPARE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Vellora", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // h still held the number of the handle closed above; a failed open has to reset it to 0.
    QCOMPARE(h, HKEY(0));
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Vellora\\Missing", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // The key exists here, so the missing place for the result is the sole reason to refuse.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, "Vellora", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

    // A root opened with no path is the root itself; closing it or 0 does nothing.
    QCOMPARE(RegOpenKeyEx(HKEY_USERS, "", 0, KEY_READ, &h), ERROR_SUCCESS);
    // No new handle is given out for a root: the caller gets the predefined constant back.
    QCOMPARE(h, HKEY_USERS);
    QCOMPARE(RegCloseKey(HKEY_USERS), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(0), ERROR_SUCCESS);
    // Any number that is neither 0, a root nor a handle given out is refused, here and as the
    // parent of an open.
    QCOMPARE(RegCloseKey(0x12345), ERROR_INVALID_HANDLE);
    QCOMPARE(RegOpenKeyEx(0, "Vellora", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
    QCOMPARE(RegOpenKeyEx(0x12345, "Vellora", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);

    // Opening below an open key, and the key itself again.
    const HKEY v = open("Vellora");
    QVERIFY(v != 0);
    HKEY sub = 0;
    QCOMPARE(RegOpenKeyEx(v, "cards\\LAYOUTS", 0, KEY_READ, &sub), ERROR_SUCCESS);
    HKEY same = 0;
    QCOMPARE(RegOpenKeyEx(v, "", 0, KEY_READ, &same), ERROR_SUCCESS);
    // An empty path on an ordinary key, unlike on a root, gives a second handle to the same key.
    // Both have to be closed, and the loop below shows that closing v leaves same valid.
    QVERIFY(same != v && same != 0);
    QCOMPARE(subkeys(same), QStringList{"Cards"});
    for (HKEY k : {v, sub, same})
        QCOMPARE(RegCloseKey(k), ERROR_SUCCESS);
    QVERIFY(QFileInfo::exists(registryStorePath()));
}

void TestRegistryStore::badPaths_data()
{
    // Each row holds the path, the result of creating it, and the result of opening it while it
    // does not exist. A malformed path must give its own error in both cases and not "not found".
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("create");
    QTest::addColumn<int>("openMissing");
    const QString c255(255, QLatin1Char('k'));
    const QString c256(256, QLatin1Char('k'));
    QTest::newRow("leading backslash") << "\\A" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    QTest::newRow("empty component") << "A\\\\B" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    // One trailing backslash is tolerated, but two leave an empty component between them, which is
    // refused like the one in the middle of "A\\B".
    QTest::newRow("two trailing") << "A\\\\" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    QTest::newRow("only backslash") << "\\" << int(ERROR_BAD_PATHNAME) << int(ERROR_BAD_PATHNAME);
    QTest::newRow("one trailing") << "A\\B\\" << int(ERROR_SUCCESS) << int(ERROR_FILE_NOT_FOUND);
    QTest::newRow("255 characters") << "A\\" + c255 << int(ERROR_SUCCESS) << int(ERROR_FILE_NOT_FOUND);
    // The limit of 255 characters counts for each component, not the whole path: the row above has
    // 257 characters in all and passes. Here "A" alone would be a valid key, so finding no subkeys
    // afterwards shows that the whole path is checked before anything is made.
    QTest::newRow("256 characters") << "A\\" + c256 << int(ERROR_INVALID_PARAMETER) << int(ERROR_INVALID_PARAMETER);
    // A space is an ordinary name; nothing is trimmed away to an empty path, which would mean the
    // root.
    QTest::newRow("blank name") << " " << int(ERROR_SUCCESS) << int(ERROR_FILE_NOT_FOUND);
}

void TestRegistryStore::badPaths()
{
    QFETCH(QString, path);
    QFETCH(int, create);
    QFETCH(int, openMissing);
    FreshStore fresh;
    HKEY h = 0;
    // The open has to come before the create, while the path is well formed at best but names
    // nothing.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &h), openMissing);
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, QString(), 0, KEY_ALL_ACCESS, &h, nullptr), create);
    if (create == ERROR_SUCCESS) {
        QCOMPARE(RegCloseKey(h), ERROR_SUCCESS);
        // The same spelling, trailing backslash included, must find the key just made.
        QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &h), ERROR_SUCCESS);
        RegCloseKey(h);
    } else {
        // Nothing of a refused path was made.
        QCOMPARE(subkeys(HKEY_CURRENT_USER), QStringList());
    }
}

// Writes through one handle and reads through another, so it also shows that two handles to one
// key see the same values at once.
void TestRegistryStore::namesMatchInAnyCaseAndKeepTheirSpelling()
{
    FreshStore fresh;
    const HKEY h = create("Prayers\\Psalm23");
    uint32_t disposition = 0;
    HKEY again = 0;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, "PRAYERS\\psalm23", 0, "", 0, KEY_READ, &again, &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, uint32_t(REG_OPENED_EXISTING_KEY));
    QCOMPARE(subkeys(HKEY_CURRENT_USER), QStringList{"Prayers"});

    QCOMPARE(setText(h, "Font", "Times"), ERROR_SUCCESS);
    QCOMPARE(setText(h, "Size", "12"), ERROR_SUCCESS);
    // Matches "Font", so the data is replaced while the name keeps its first spelling and its
    // place before "Size".
    QCOMPARE(setText(h, "FONT", "Arial"), ERROR_SUCCESS);
    QCOMPARE(valueNames(again), (QStringList{"Font", "Size"}));
    QCOMPARE(valueBytes(again, "fOnT"), QByteArray("Arial", 6));
    // Letters beyond ASCII fold too.
    QCOMPARE(setText(h, QString::fromUtf8("Éloge"), "x"), ERROR_SUCCESS);
    QCOMPARE(valueBytes(again, QString::fromUtf8("éLOGE")), QByteArray("x", 2));
    // Deleting looks names up with the same folding as reading and writing.
    QCOMPARE(RegDeleteValue(h, "size"), ERROR_SUCCESS);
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
    // Names are compared character by character, not as numbers: "Key10" comes before "key2"
    // because '1' sorts before '2', and a name that is the start of another comes first.
    QTest::newRow("digits and prefixes") << QStringList{"Key10", "key2", "KEY1", "Key"}
                                         << QStringList{"Key", "KEY1", "Key10", "key2"};
}

void TestRegistryStore::subkeysSortedCaseBlind()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, listed);
    FreshStore fresh;
    const HKEY root = create("Order");
    // Closing 0 succeeds as well, so this line does not prove that the key was made; the list
    // compared below does.
    for (const QString &n : made)
        QCOMPARE(RegCloseKey(create(n, root)), ERROR_SUCCESS);
    QCOMPARE(subkeys(root), listed);
    RegCloseKey(root);
}

// Subkeys are sorted but values are not: they stay in the order in which they were first set.
void TestRegistryStore::valuesKeepCreationOrder()
{
    FreshStore fresh;
    const HKEY h = create("Values");
    for (const char *n : {"c", "a", "", "b"})
        QCOMPARE(setText(h, n, "1"), ERROR_SUCCESS);
    // "A" matches "a", so type and data are replaced in place and no fifth value appears. The
    // length is given because the literal contains NUL bytes.
    QCOMPARE(setBytes(h, "A", REG_DWORD, QByteArray("\x05\0\0\0", 4)), ERROR_SUCCESS);
    QCOMPARE(valueNames(h), (QStringList{"c", "a", "", "b"}));
    uint32_t type = 0;
    QCOMPARE(valueBytes(h, "a", &type), QByteArray("\x05\0\0\0", 4));
    QCOMPARE(type, uint32_t(REG_DWORD));
    QCOMPARE(RegDeleteValue(h, "a"), ERROR_SUCCESS);
    // A deleted value loses its place. From c, a, "", b the deletion leaves c, "", b, and setting
    // "a" again appends it at the end.
    QCOMPARE(setText(h, "a", "2"), ERROR_SUCCESS);
    QCOMPARE(valueNames(h), (QStringList{"c", "", "b", "a"}));
    QCOMPARE(RegDeleteValue(h, "a"), ERROR_SUCCESS);
    QCOMPARE(RegDeleteValue(h, "a"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

// Pins down the size argument of a query: on entry it is the room in the buffer, on return the
// size of the data, whether or not it was copied.
void TestRegistryStore::valueBuffers()
{
    FreshStore fresh;
    const HKEY h = create("Buffers");
    // Holds zero bytes inside and at the end, so the data survives only if its length is taken
    // from the count and not from a terminator.
    const QByteArray data("\x01\x00\x02\xff\x00", 5);
    QCOMPARE(setBytes(h, "", 0x4000, data), ERROR_SUCCESS); // a type of nobody's is kept
    QCOMPARE(setBytes(h, "Empty", REG_BINARY, QByteArray()), ERROR_SUCCESS);

    uint32_t type = 0, size = 0;
    QCOMPARE(RegQueryValueEx(h, "", &type, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(type, 0x4000u);
    QCOMPARE(size, 5u);
    // With all results left out the call just tells whether the value exists.
    QCOMPARE(RegQueryValueEx(h, "", nullptr, nullptr, nullptr), ERROR_SUCCESS);

    uint8_t buf[8];
    std::memset(buf, 0xAA, sizeof buf);
    // One byte too few for the 5 stored: the call must report the size needed and leave the buffer
    // as it was, not fill it in part.
    size = 4;
    QCOMPARE(RegQueryValueEx(h, "", &type, buf, &size), ERROR_MORE_DATA);
    QCOMPARE(size, 5u);
    QCOMPARE(buf[0], uint8_t(0xAA)); // nothing copied
    size = 5;
    QCOMPARE(RegQueryValueEx(h, "", &type, buf, &size), ERROR_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 5), data);
    // The byte behind the data keeps its filler, so exactly 5 bytes were written.
    QCOMPARE(buf[5], uint8_t(0xAA));
    // size was overwritten by the last query and must state the room in buf again.
    size = 8;
    QCOMPARE(RegQueryValueEx(h, "Empty", &type, buf, &size), ERROR_SUCCESS);
    QCOMPARE(size, 0u);
    QCOMPARE(type, uint32_t(REG_BINARY));

    // A buffer without a size cannot be filled within bounds, so it is refused.
    QCOMPARE(RegQueryValueEx(h, "", &type, buf, nullptr), ERROR_INVALID_PARAMETER);
    QCOMPARE(RegQueryValueEx(h, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Null data is refused when the count says there are 3 bytes to read.
    QCOMPARE(RegSetValueEx(h, "Bad", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
    // The longest value name accepted. One character more is an invalid parameter for reading too,
    // not a value that was not found.
    const QString longest(16383, QLatin1Char('v'));
    QCOMPARE(setText(h, longest, "x"), ERROR_SUCCESS);
    QCOMPARE(setText(h, longest + "v", "x"), ERROR_INVALID_PARAMETER);
    QCOMPARE(RegQueryValueEx(h, longest + "v", &type, nullptr, &size), ERROR_INVALID_PARAMETER);
    RegCloseKey(h);
}

void TestRegistryStore::enumerationBuffers()
{
    FreshStore fresh;
    const HKEY h = create("Enum");
    RegCloseKey(create("Subkey", h));
    QCOMPARE(setText(h, "Value", "x"), ERROR_SUCCESS);
    for (const bool keys : {true, false}) {
        // Both functions have the same signature, so one set of checks serves keys and values
        // through a function pointer.
        const auto enumerate = keys ? RegEnumKeyEx : RegEnumValue;
        const QString expected = keys ? "Subkey" : "Value";
        QString name = "untouched";
        uint32_t len = uint32_t(expected.size()); // no room for the NUL
        QCOMPARE(enumerate(h, 0, &name, &len), ERROR_MORE_DATA);
        QCOMPARE(name, QString("untouched"));
        // The length counts the NUL on entry but not on return: "Subkey" needs 7 and comes back as
        // 6.
        len = uint32_t(expected.size()) + 1;
        QCOMPARE(enumerate(h, 0, &name, &len), ERROR_SUCCESS);
        QCOMPARE(name, expected);
        QCOMPARE(len, uint32_t(expected.size()));
        len = 100;
        // The key holds one subkey and one value. Index 1 is past the end in both passes, so
        // neither list contains entries of the other kind.
        QCOMPARE(enumerate(h, 1, &name, &len), ERROR_NO_MORE_ITEMS);
        QCOMPARE(enumerate(h, 0, nullptr, &len), ERROR_INVALID_PARAMETER);
        QCOMPARE(enumerate(h, 0, &name, nullptr), ERROR_INVALID_PARAMETER);
    }
    RegCloseKey(h);
}

// The results are, in order, the number of subkeys, the longest subkey name, the number of values,
// the longest value name and the largest data.
void TestRegistryStore::queryInfo()
{
    FreshStore fresh;
    const HKEY h = create("Info");
    // Starts at 9 so that the zeros expected for an empty key can only come from the call.
    uint32_t subKeys = 9, keyLen = 9, values = 9, nameLen = 9, dataLen = 9;
    QCOMPARE(RegQueryInfoKey(h, &subKeys, &keyLen, &values, &nameLen, &dataLen, nullptr), ERROR_SUCCESS);
    QCOMPARE(QList<uint32_t>({subKeys, keyLen, values, nameLen, dataLen}), QList<uint32_t>({0, 0, 0, 0, 0}));

    RegCloseKey(create("ab", h));
    // This name has 7 characters but 11 bytes in UTF-8; the 7 expected below shows that lengths
    // are counted in characters.
    RegCloseKey(create(QString::fromUtf8("Ünïcødé"), h));
    QCOMPARE(setBytes(h, "v", REG_BINARY, QByteArray(300, 'x')), ERROR_SUCCESS);
    QCOMPARE(setText(h, "longer name", "y"), ERROR_SUCCESS);
    FILETIME t = 0;
    QCOMPARE(RegQueryInfoKey(h, &subKeys, &keyLen, &values, &nameLen, &dataLen, &t), ERROR_SUCCESS);
    // "longer name" gives 11 without a NUL, and the 300 bytes of "v" outweigh the 2 of the text.
    // Each maximum is taken on its own, so they may stem from different values.
    QCOMPARE(QList<uint32_t>({subKeys, keyLen, values, nameLen, dataLen}), QList<uint32_t>({2, 7, 2, 11, 300}));
    // Within a minute of now, 100 ns steps since 1601.
    const FILETIME nowFt = FILETIME(QDateTime::currentMSecsSinceEpoch()) * 10000 + 116444736000000000ull;
    // 600000000 steps of 100 ns are 60 seconds. The margin is added on both sides instead of
    // subtracted, as the numbers are unsigned.
    QVERIFY(t <= nowFt + 600000000ull && t + 600000000ull >= nowFt);
    QCOMPARE(RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(h);
}

// Each row gives the rights asked for on opening and the result expected from each group of calls:
// reading values, changing values, making a subkey, listing subkeys.
void TestRegistryStore::accessRights_data()
{
    QTest::addColumn<uint32_t>("access");
    QTest::addColumn<int>("query");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("createSub");
    QTest::addColumn<int>("enumKeys");
    const int ok = ERROR_SUCCESS, no = ERROR_ACCESS_DENIED;
    QTest::newRow("all") << uint32_t(KEY_ALL_ACCESS) << ok << ok << ok << ok;
    QTest::newRow("read") << uint32_t(KEY_READ) << ok << no << no << ok;
    QTest::newRow("write") << uint32_t(KEY_WRITE) << no << ok << ok << no;
    QTest::newRow("query only") << uint32_t(KEY_QUERY_VALUE) << ok << no << no << no;
    // Setting values does not include making subkeys; KEY_WRITE above covers both.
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
    const HKEY full = create("Rights\\Existing");
    QCOMPARE(setText(full, "Old", "1"), ERROR_SUCCESS);
    RegCloseKey(full);

    // Opening succeeds even with no rights at all; they are checked when the handle is used. h, on
    // the parent, serves the subkey calls and e, on the child, the value calls.
    const HKEY h = open("Rights", access);
    QVERIFY(h != 0);
    uint32_t type = 0, size = 0;
    const HKEY e = open("Rights\\Existing", access);
    QCOMPARE(RegQueryValueEx(e, "Old", &type, nullptr, &size), query);
    QString name;
    uint32_t len = 100;
    QCOMPARE(RegEnumValue(e, 0, &name, &len), query);
    QCOMPARE(RegQueryInfoKey(e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), query);
    // The value calls go from reading to setting to deleting, so "Old" is still there for the
    // queries above in every row.
    QCOMPARE(setText(e, "New", "1"), set);
    QCOMPARE(RegDeleteValue(e, "Old"), set);
    len = 100;
    QCOMPARE(RegEnumKeyEx(h, 0, &name, &len), enumKeys);
    HKEY sub = 0;
    QCOMPARE(RegCreateKeyEx(h, "Made", 0, "", 0, KEY_ALL_ACCESS, &sub, nullptr), createSub);
    RegCloseKey(sub);
    // An existing key opens through any handle.
    QCOMPARE(RegCreateKeyEx(h, "EXISTING", 0, "", 0, KEY_READ, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(e);
    RegCloseKey(h);
}

// A handle stays bound to the key it was opened for, not to the path.
void TestRegistryStore::deletedKeyHandles()
{
    FreshStore fresh;
    const HKEY stale = create("Gone\\Child");
    QCOMPARE(setText(stale, "v", "1"), ERROR_SUCCESS);
    // An open handle does not prevent the deletion. From here on stale is still a known handle, so
    // its calls report a deleted key and not an invalid handle, and it can be closed normally at
    // the end.
    QCOMPARE(RegDeleteKey(HKEY_CURRENT_USER, "Gone\\Child"), ERROR_SUCCESS);
    uint32_t type = 0, size = 0;
    QCOMPARE(RegQueryValueEx(stale, "v", &type, nullptr, &size), ERROR_KEY_DELETED);
    QCOMPARE(setText(stale, "v", "1"), ERROR_KEY_DELETED);
    QCOMPARE(RegDeleteValue(stale, "v"), ERROR_KEY_DELETED);
    QCOMPARE(RegQueryInfoKey(stale, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    HKEY h = 0;
    QCOMPARE(RegCreateKeyEx(stale, "Below", 0, "", 0, KEY_ALL_ACCESS, &h, nullptr), ERROR_KEY_DELETED);
    QCOMPARE(RegOpenKeyEx(stale, "", 0, KEY_READ, &h), ERROR_KEY_DELETED);
    // A key of the same name made again is another key.
    const HKEY again = create("Gone\\Child");
    QCOMPARE(setText(stale, "v", "1"), ERROR_KEY_DELETED);
    // Neither the old value nor the write just refused through stale shows up in the new key.
    QCOMPARE(valueNames(again), QStringList());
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

    // With its one subkey gone, the parent can be deleted below.
    QCOMPARE(RegDeleteKey(parent, "KID"), ERROR_SUCCESS);
    // The key itself through its own handle, which was opened with the right to delete.
    const HKEY reader = open("Del\\Parent", KEY_READ);
    // An empty path means the key of the handle itself, and deleting it needs a right that
    // KEY_READ does not include.
    QCOMPARE(RegDeleteKey(reader, ""), ERROR_ACCESS_DENIED);
    // Works although reader is still open on the same key.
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
    // Making "Deeper" changes the key "Old", whose parent is "Times"; a change reaches just the
    // key directly above and does not travel further up.
    QTest::newRow("grandchild made") << "grandchild" << false;
}

// Value and subkey are set up before the first time is read, so their own changes are not counted.
void TestRegistryStore::timesMoveOnChange()
{
    QFETCH(QString, change);
    QFETCH(bool, moves);
    FreshStore fresh;
    const HKEY h = create("Times");
    QCOMPARE(setText(h, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(create("Old", h));
    const FILETIME before = lastWrite(h);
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
    // There is no pause between the two readings, so a change must move the time strictly forward
    // even when it follows the last one at once.
    const FILETIME after = lastWrite(h);
    if (moves)
        QVERIFY2(after > before, qPrintable(QString::number(after - before)));
    else
        QCOMPARE(after, before);
}

void TestRegistryStore::storeKeptAcrossClose()
{
    FreshStore fresh;
    const HKEY h = create("Kept\\Sub");
    // The length is explicit because the text list has NULs between its entries and one more at
    // its end.
    QCOMPARE(setBytes(h, "Multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)), ERROR_SUCCESS);
    closeRegistryStore();
    // Every handle went with the store.
    uint32_t type = 0, size = 0;
    // Compare deletedKeyHandles: there the handle is known but its key is gone, here the handle
    // itself is unknown.
    QCOMPARE(RegQueryValueEx(h, "Multi", &type, nullptr, &size), ERROR_INVALID_HANDLE);
    QCOMPARE(RegCloseKey(h), ERROR_INVALID_HANDLE);
    // No call reopens the store; the first use after closing does so, from the same folder. The
    // other spelling shows that matching in any case also holds for names read back from disk.
    const HKEY again = open("KEPT\\sub", KEY_READ);
    QCOMPARE(valueBytes(again, "multi", &type), QByteArray("a\0b\0\0", 5));
    QCOMPARE(type, uint32_t(REG_MULTI_SZ));
    RegCloseKey(again);
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestRegistryStore)
#include "test_registrystore.moc"
