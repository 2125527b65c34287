// KIVREGISTRY's keys and values, through its public face on a store of the test's own.
#include "classlib/registry/KivRegKeyInfo.h"
#include "classlib/registry/KivRegistry.h"

#include "RegistryFixtures.h"

#include "platform/runtime/Codepage.h"

#include <QTest>

#include <memory>

using namespace library;
using namespace library::registry;
using platform::Value;
using platform::ValueArray;
using regtest::Raw;

// Needed to put these types in data columns and fetch them with QFETCH.
Q_DECLARE_METATYPE(platform::Value)
Q_DECLARE_METATYPE(Raw)

namespace {

// Turns an array into plain texts, so that it can be compared with a QStringList and a failure
// shows readable entries.
QStringList texts(const ValueArray &a)
{
    QStringList out;
    for (const Value &v : a)
        out << v.toText();
    return out;
}

// The number's four bytes as they lie in memory. On a little-endian machine 255 gives FF 00 00 00,
// the byte order of REG_DWORD.
QByteArray dword(uint32_t n)
{
    return QByteArray(reinterpret_cast<const char *>(&n), 4);
}

} // namespace

class TestKivRegistry : public QObject
{
    Q_OBJECT

    std::unique_ptr<regtest::FreshStore> store_;

private slots:
    // QtTest calls init and cleanup around every data row, so each row gets a store of its own.
    // Tests that check for absent keys or whole listings depend on that.
    void init() { store_ = std::make_unique<regtest::FreshStore>(); }
    void cleanup() { store_.reset(); }

    void rootsAndUseKey_data()
    {
        QTest::addColumn<Value>("root");
        // The roots lie above the range of a signed 32-bit int: 0x80000002 is 2147483650. A double
        // holds them exactly, and numbers in a Value are compared as doubles here.
        QTest::addColumn<double>("useKey");
        QTest::addColumn<QString>("name");
        QTest::newRow("classes root") << Value(double(0x80000000u)) << double(0x80000000u) << "HKEY_CLASSES_ROOT";
        QTest::newRow("current user") << Value(double(0x80000001u)) << double(0x80000001u) << "HKEY_CURRENT_USER";
        QTest::newRow("local machine") << Value(double(0x80000002u)) << double(0x80000002u) << "HKEY_LOCAL_MACHINE";
        QTest::newRow("users") << Value(double(0x80000003u)) << double(0x80000003u) << "HKEY_USERS";
        QTest::newRow("missing: local machine") << Value() << double(0x80000002u) << "HKEY_LOCAL_MACHINE";
        // An unknown number does not fall back to local machine as a missing one does. It leaves
        // the null handle, and its name is empty.
        QTest::newRow("5 is no root") << Value(5) << 0.0 << "";
        QTest::newRow("a root's name is no root") << Value("HKEY_USERS") << 0.0 << "";
    }
    void rootsAndUseKey()
    {
        QFETCH(Value, root);
        QFETCH(double, useKey);
        QFETCH(QString, name);
        KIVREGISTRY reg(Value("Software\\Vellora"), root);
        QCOMPARE(double(reg.USEKEY()), useKey);
        QCOMPARE(reg.USEKEYSTRING(), name);
        QCOMPARE(reg.send("USEKEYSTRING").toText(), name);
        // Writing a value also makes its key, so KEYEXIST is true afterwards for a real root and
        // false for the null handle.
        reg.WRITESTRING("", "Probe", Value("x"));
        QCOMPARE(reg.KEYEXIST(), useKey != 0);
        QCOMPARE(reg.LASTERROR() == 0, useKey != 0);
        if (useKey == 0) {
            // Every call on the null handle fails, and the error stays in the object.
            QCOMPARE(reg.LASTERROR(), int32_t(ERROR_INVALID_HANDLE));
            QCOMPARE(reg.GETSTRING("", "Probe", Value("dflt")).toText(), QString("dflt"));
            return;
        }
        // Roots are kept apart: the key made under this root is under no other.
        for (HKEY other : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
            QCOMPARE(regtest::keyExists(other, "Software\\Vellora"), double(other) == useKey);
        // Only a root is taken by the assignment.
        QCOMPARE(reg.assign("USEKEY", {Value(12345)}).toNumber(), useKey);
        QCOMPARE(reg.assign("USEKEY", {Value(double(HKEY_USERS))}).toNumber(), double(HKEY_USERS));
    }

    void pathsAndLevels_data()
    {
        QTest::addColumn<Value>("given");
        QTest::addColumn<QString>("subKey");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("built");
        QTest::newRow("plain") << Value("A\\B\\C") << "A\\B\\C" << 3 << "A\\B\\C\\X";
        // Blanks go first and then the outer backslashes: "  \\Soft\\Kiv  " becomes "Soft\\Kiv".
        // Its one remaining backslash makes two levels.
        QTest::newRow("trimmed, leading backslash gone") << Value("  \\Soft\\Kiv  ") << "Soft\\Kiv" << 2 << "Soft\\Kiv\\X";
        QTest::newRow("trailing backslash gone") << Value("Soft\\Kiv\\") << "Soft\\Kiv" << 2 << "Soft\\Kiv\\X";
        // The root counts as level 1 although its path is empty, the same level as a single name.
        // Joining a name to it adds no backslash.
        QTest::newRow("root") << Value("") << "" << 1 << "X";
        // A number is not turned into the text "12"; it is treated like an empty path.
        QTest::newRow("not a text") << Value(12) << "" << 1 << "X";
    }
    void pathsAndLevels()
    {
        QFETCH(Value, given);
        QFETCH(QString, subKey);
        QFETCH(int, level);
        QFETCH(QString, built);
        KIVREGISTRY reg(given);
        QCOMPARE(reg.SUBKEY(), subKey);
        QCOMPARE(reg.FILENAME(), subKey);
        QCOMPARE(int(reg.KEYLEVEL()), level);
        QCOMPARE(reg.BUILDSUBKEY("X"), built);
        // An empty section means the object's own key, so no trailing backslash may appear.
        QCOMPARE(reg.BUILDSUBKEY(""), subKey);
        const auto sub = reg.CREATESUBKEYOBJECT("X");
        QCOMPARE(sub->SUBKEY(), built);
        QCOMPARE(sub->USEKEY(), reg.USEKEY());
        // The store takes the sections' paths.
        reg.WRITESTRING("X", "v", Value("kept"));
        QCOMPARE(reg.LASTERROR(), 0);
        QCOMPARE(reg.GETSTRING("X", "v").toText(), QString("kept"));
        // Only X is listed: the value "v" lies inside it, and values are no sections.
        QCOMPARE(texts(reg.GETSECTIONS()), QStringList{"X"});
    }

    void moveUpTo_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<Value>("levels");
        QTest::addColumn<QString>("result");
        QTest::newRow("one by default") << "A\\B\\C" << Value() << "A\\B";
        QTest::newRow("two") << "A\\B\\C" << Value(2) << "A";
        // As many levels as the path has parts leads to the root. One more, as in the next row, is
        // refused as a whole instead of stopping at the root.
        QTest::newRow("three: the root") << "A\\B\\C" << Value(3) << "";
        QTest::newRow("four: nothing changes") << "A\\B\\C" << Value(4) << "A\\B\\C";
        // One level up leaves "C:\\Data", and the drive part is then dropped from the result, so
        // only "Data" remains.
        QTest::newRow("drive letter dropped") << "C:\\Data\\Keys" << Value(1) << "Data";
        QTest::newRow("from the root") << "" << Value(1) << "";
    }
    void moveUpTo()
    {
        QFETCH(QString, start);
        QFETCH(Value, levels);
        QFETCH(QString, result);
        // The braces matter: with round brackets, Value(start) would be read as a parameter and
        // the line would declare a function.
        KIVREGISTRY reg{Value(start)};
        QCOMPARE(reg.MOVEUPTO(levels), result);
        QCOMPARE(reg.SUBKEY(), result);
    }

    void moveDownTo()
    {
        KIVREGISTRY reg{Value("")};
        // Starting from the root, the cleaned name becomes the whole path, without a backslash
        // before it.
        QCOMPARE(reg.MOVEDOWNTO(" \\Soft "), QString("Soft"));
        QCOMPARE(reg.MOVEDOWNTO("Kiv\\Cards"), QString("Soft\\Kiv\\Cards"));
        QCOMPARE(reg.MOVEDOWNTO(""), QString("Soft\\Kiv\\Cards"));
        // "Soft\\Kiv\\Cards" less two levels is "Soft", which also shows that a message changes
        // the same object.
        QCOMPARE(reg.send("MOVEUPTO", {Value(2)}).toText(), QString("Soft"));
    }

    // A read of a missing value fills it in with the default, unless the object is
    // read-only; stored and read is what the kind of value says.
    void defaultsStoredOnRead_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<Value>("deflt");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<Value>("answer");
        QTest::addColumn<Raw>("stored");
        // A default Raw has type 0. The checks below take that to mean that no value may have been
        // stored.
        const Raw none;
        // Without a default a single blank is stored, two bytes with its NUL. The answer is still
        // empty, because reading trims blanks on the right.
        QTest::newRow("text, no default") << "GETSTRING" << Value() << false << Value("") << Raw{REG_SZ, QByteArray(" \0", 2)};
        QTest::newRow("text, read-only") << "GETSTRING" << Value() << true << Value("") << none;
        // The default is stored untrimmed: nine characters and the NUL make ten bytes. Only the
        // answer loses its trailing blanks, while the leading ones stay.
        QTest::newRow("text, default kept trimmed right")
            << "GETSTRING" << Value("  Times  ") << false << Value("  Times") << Raw{REG_SZ, QByteArray("  Times  \0", 10)};
        QTest::newRow("number, no default") << "GETINT" << Value() << false << Value(0) << Raw{REG_DWORD, dword(0)};
        // -2 is kept as its 32-bit two's complement, 0xFFFFFFFE, and read back as signed.
        QTest::newRow("number") << "GETINT" << Value(-2) << false << Value(-2) << Raw{REG_DWORD, dword(0xFFFFFFFEu)};
        QTest::newRow("number, read-only") << "GETINT" << Value(7) << true << Value(7) << none;
        // A missing list default counts as a list of one empty text. One NUL ends that text and a
        // second one ends the list.
        QTest::newRow("list, no default") << "GETSTRINGARRAY" << Value() << false << Value(ValueArray{Value("")})
                                          << Raw{REG_MULTI_SZ, QByteArray("\0\0", 2)};
        // Each text has its own NUL and the list one more: 1 + 1 + 2 + 1 + 1 = 6 bytes.
        QTest::newRow("list") << "GETSTRINGARRAY" << Value(ValueArray{Value("a"), Value("bc")}) << false
                              << Value(ValueArray{Value("a"), Value("bc")}) << Raw{REG_MULTI_SZ, QByteArray("a\0bc\0\0", 6)};
        QTest::newRow("list, read-only") << "GETSTRINGARRAY" << Value(ValueArray{Value("a")}) << true
                                         << Value(ValueArray{Value("a")}) << none;
    }
    void defaultsStoredOnRead()
    {
        QFETCH(QString, read);
        QFETCH(Value, deflt);
        QFETCH(bool, readOnly);
        QFETCH(Value, answer);
        QFETCH(Raw, stored);
        KIVREGISTRY reg(Value("Software\\Missing"), Value(double(HKEY_CURRENT_USER)));
        reg.setREADONLY(readOnly);
        // Sending by name lets one body test all three read methods with the same arguments.
        QCOMPARE(reg.send(read, {Value("Deeper"), Value("Entry"), deflt}), answer);
        // With a writable object the store that follows the failed read succeeds and clears the
        // error. A read-only object keeps the error of the read.
        QCOMPARE(reg.LASTERROR(), int32_t(readOnly ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS));
        const auto raw = regtest::rawValue(HKEY_CURRENT_USER, "Software\\Missing\\Deeper", "Entry");
        QCOMPARE(raw.has_value(), stored.type != 0);
        if (raw)
            QCOMPARE(*raw, stored);
        // Filling in a default makes the missing keys on the way as well; a read-only read must
        // leave no trace of them.
        QCOMPARE(regtest::keyExists(HKEY_CURRENT_USER, "Software\\Missing"), !readOnly);
    }

    // An existing value is read as its type allows and never replaced by a default.
    void typeConversions_data()
    {
        QTest::addColumn<Raw>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("list");
        // A text of digits is not parsed: GETINT answers 0, not 12. It is not the default 99
        // either, because the value exists.
        QTest::newRow("REG_SZ 12") << Raw{REG_SZ, QByteArray("12\0", 3)} << "12" << 0 << QStringList();
        // The stored bytes are in code page 1252, where the single byte E9 is é.
        QTest::newRow("REG_SZ cp1252") << Raw{REG_SZ, QByteArray("Jos\xe9\0", 5)} << QString::fromUtf8("José") << 0
                                       << QStringList();
        QTest::newRow("REG_EXPAND_SZ not expanded") << Raw{REG_EXPAND_SZ, QByteArray("%HOME%\0", 7)} << "%HOME%" << 0
                                                    << QStringList();
        QTest::newRow("REG_DWORD 255") << Raw{REG_DWORD, dword(255)} << "255" << 255 << QStringList();
        QTest::newRow("REG_DWORD negative") << Raw{REG_DWORD, dword(0xFFFFFFFFu)} << "-1" << -1 << QStringList();
        // The highest byte comes first: 01 02 is 1 * 256 + 2 = 258.
        QTest::newRow("REG_DWORD_BIG_ENDIAN 258") << Raw{REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\x01\x02", 4)} << "258"
                                                  << 258 << QStringList();
        // Read as a text, the value loses just its last NUL, so five bytes give four characters
        // with the inner NULs kept. Read as a list, it gives the two texts.
        QTest::newRow("REG_MULTI_SZ") << Raw{REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)} << QString::fromLatin1("a\0b\0", 4)
                                      << 0 << QStringList{"a", "b"};
        // The text reading drops the last byte whatever it is, so "ab" becomes "a". The list
        // reading keeps a text that has no NUL after it.
        QTest::newRow("REG_MULTI_SZ without its NULs") << Raw{REG_MULTI_SZ, QByteArray("ab", 2)} << "a" << 0
                                                       << QStringList{"ab"};
        QTest::newRow("REG_MULTI_SZ empty") << Raw{REG_MULTI_SZ, QByteArray()} << "" << 0 << QStringList();
        // The NUL goes first and then the trailing blank, so "AB \\0" reads as "AB".
        QTest::newRow("REG_BINARY") << Raw{REG_BINARY, QByteArray("AB \0", 4)} << "AB" << 0 << QStringList();
        QTest::newRow("type 11") << Raw{11, QByteArray("xyz\0", 4)} << "" << 0 << QStringList();
    }
    void typeConversions()
    {
        QFETCH(Raw, value);
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QStringList, list);
        // Written past KIVREGISTRY, so types and unterminated bytes that its own write methods
        // would not produce can be tested.
        QVERIFY(regtest::putRaw(HKEY_LOCAL_MACHINE, "Soft", "V", value.type, value.bytes));
        KIVREGISTRY reg{Value("Soft")};
        // The defaults passed here differ from the expected answers in every row, so one that
        // slipped through would show.
        QCOMPARE(reg.GETSTRING("", "V", Value("default")).toText(), text);
        QCOMPARE(reg.GETINT("", "V", Value(99)), number);
        QCOMPARE(texts(reg.GETSTRINGARRAY("", "V", Value(ValueArray{Value("default")}))), list);
        QCOMPARE(reg.GETDATATYPE("", "V"), value.type);
        QCOMPARE(reg.GETDATASIZE("", "V"), uint32_t(value.bytes.size()));
        // Compared after all the reads, to show that none of them wrote anything back.
        QCOMPARE(*regtest::rawValue(HKEY_LOCAL_MACHINE, "Soft", "V"), value);
    }

    void writesWholeTexts()
    {
        KIVREGISTRY reg(Value("Soft"), Value(double(HKEY_USERS)));
        QString long3000;
        // The letters run through the alphabet, so a text that was cut, repeated or shifted would
        // not compare equal.
        for (int i = 0; i < 3000; ++i)
            long3000 += QChar(u'a' + i % 26);
        reg.WRITESTRING("", "Long", Value(long3000));
        QCOMPARE(reg.LASTERROR(), 0);
        // The size counts the closing NUL: 3000 characters and one more.
        QCOMPARE(reg.GETDATASIZE("", "Long"), 3001u);
        QCOMPARE(reg.GETSTRING("", "Long").toText(), long3000);

        reg.send("SETSTRING", {Value("Sub"), Value(""), Value(QString::fromUtf8("Prière"))});
        // The empty value name is the key's default value. In code page 1252 è takes one byte, so
        // six characters and the NUL make seven.
        QCOMPARE(*regtest::rawValue(HKEY_USERS, "Soft\\Sub", ""), (Raw{REG_SZ, QByteArray("Pri\xe8re\0", 7)}));
        QCOMPARE(reg.GETSTRING("Sub", "").toText(), QString::fromUtf8("Prière"));

        // Typed values of the base go through the texts.
        reg.SETVALUE("", "When", Value(QDate(2026, 12, 13)));
        QCOMPARE(*regtest::rawValue(HKEY_USERS, "Soft", "When"), (Raw{REG_SZ, QByteArray("20261213\0", 9)}));
        QCOMPARE(reg.GETVALUE("", "When", Value(QDate())).toDate(), QDate(2026, 12, 13));

        // 4294967295 is 0xFFFFFFFF; all 32 bits are kept and GETINT reads them as signed, giving
        // -1.
        reg.WRITEINT("", "Count", Value(4294967295.0));
        QCOMPARE(reg.GETINT("", "Count"), -1);
        // An empty list is stored with no bytes at all. That keeps it apart from a list holding
        // one empty text, which is stored as two NULs.
        reg.WRITESTRINGARRAY("", "None", Value(ValueArray{}));
        QCOMPARE(*regtest::rawValue(HKEY_USERS, "Soft", "None"), (Raw{REG_MULTI_SZ, QByteArray()}));
        QVERIFY(reg.GETSTRINGARRAY("", "None").empty());
    }

    void listing()
    {
        KIVREGISTRY reg{Value("Soft")};
        reg.WRITESTRING("beta", "x", Value("1"));
        reg.WRITESTRING("Alpha", "x", Value("1"));
        // This makes two keys, gamma and deep below it. The listing of sections names only the
        // direct child gamma.
        reg.WRITESTRING("gamma\\deep", "x", Value("1"));
        reg.WRITEINT("", "Zed", Value(5));
        reg.WRITESTRING("", "", Value("default"));
        reg.WRITESTRING("", "apple", Value("red"));
        // A value of a type that the write methods here do not produce. GETENTRIES names it, but
        // GETSECTION leaves it out.
        QVERIFY(regtest::putRaw(HKEY_LOCAL_MACHINE, "Soft", "Odd", 12, "z"));
        reg.WRITESTRINGARRAY("", "List", Value(ValueArray{Value("p"), Value("q")}));

        // Sections come sorted without regard to case, although "beta" was written before "Alpha".
        QCOMPARE(texts(reg.GETSECTIONS()), (QStringList{"Alpha", "beta", "gamma"}));
        QCOMPARE(reg.LASTERROR(), 0);
        // Entries, unlike sections, come in the order they were written, with the default value
        // under its empty name.
        QCOMPARE(texts(reg.GETENTRIES()), (QStringList{"Zed", "", "apple", "Odd", "List"}));
        const ValueArray rows = reg.GETSECTION("");
        QCOMPARE(rows.size(), size_t(4));
        // Each row holds the name, the value and the number of its type: 4 is REG_DWORD, 1 is
        // REG_SZ and 7 is REG_MULTI_SZ.
        QCOMPARE(rows[0], Value(ValueArray{Value("Zed"), Value(5), Value(4)}));
        QCOMPARE(rows[1], Value(ValueArray{Value(""), Value("default"), Value(1)}));
        QCOMPARE(rows[2], Value(ValueArray{Value("apple"), Value("red"), Value(1)}));
        // Here a list comes as one text: "p" and "q" each keep their NUL, and only the NUL that
        // ends the list is gone.
        QCOMPARE(rows[3], Value(ValueArray{Value("List"), Value(QString::fromLatin1("p\0q\0", 4)), Value(7)}));

        QVERIFY(reg.GETSECTIONS("Alpha").empty());
        // An existing key without subkeys and a missing key both give an empty array. Only
        // LASTERROR tells them apart.
        QCOMPARE(reg.LASTERROR(), 0);
        QVERIFY(reg.GETSECTIONS("Nowhere").empty());
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        QVERIFY(reg.GETENTRIES("Nowhere").empty());
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        QVERIFY(reg.GETSECTION("Nowhere").empty());
        // Listing opens no key that is not there.
        QVERIFY(!regtest::keyExists(HKEY_LOCAL_MACHINE, "Soft\\Nowhere"));
    }

    void existAndDelete()
    {
        KIVREGISTRY reg{Value("Soft")};
        reg.WRITESTRING("Cards", "Font", Value("Arial"));
        reg.WRITEINT("Cards", "Size", Value(12));
        QVERIFY(reg.KEYEXIST("Cards"));
        QVERIFY(!reg.KEYEXIST("Prayers"));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        // Value names are found without regard to case: "font" matches "Font".
        QVERIFY(reg.ENTRYEXIST("Cards", "font"));
        QVERIFY(!reg.ENTRYEXIST("Cards", "Colour"));
        QVERIFY(!reg.ENTRYEXIST("Prayers", "Font"));

        // A read-only object opens for reading only: its deletions are refused.
        reg.setREADONLY(true);
        QVERIFY(!reg.DELETEENTRY("Cards", "Font"));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_ACCESS_DENIED));
        QVERIFY(reg.ENTRYEXIST("Cards", "Font"));
        reg.setREADONLY(false);

        QVERIFY(reg.DELETEENTRY("Cards", "Font"));
        QVERIFY(!reg.ENTRYEXIST("Cards", "Font"));
        // Deleting what is already gone fails and reports it, so false does not always mean that
        // the entry is still there.
        QVERIFY(!reg.DELETEENTRY("Cards", "Font"));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        reg.WRITESTRING("Cards", "A", Value("1"));
        // Takes away the values Size and A but keeps the key. A second call on the emptied key
        // succeeds too; only a missing key gives false.
        QVERIFY(reg.DELETEENTRIES("Cards"));
        QVERIFY(reg.GETENTRIES("Cards").empty());
        QVERIFY(reg.KEYEXIST("Cards"));
        QVERIFY(reg.DELETEENTRIES("Cards"));
        QVERIFY(!reg.DELETEENTRIES("Prayers"));
    }

    void rawData()
    {
        KIVREGISTRY reg{Value("Soft")};
        const char bytes[] = {1, 2, 3, 4, 5};
        reg.PUTDATA("Bin", "B", bytes, 5, REG_BINARY);
        QCOMPARE(reg.LASTERROR(), 0);
        char small[2] = {0, 0};
        // Too small a buffer gives the full size of 5 together with ERROR_MORE_DATA, so a caller
        // can make room and ask again.
        QCOMPARE(reg.GETDATA("Bin", "B", small, 2), 5u);
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_MORE_DATA));
        char room[8] = {};
        QCOMPARE(reg.GETDATA("Bin", "B", room, 8), 5u);
        QCOMPARE(QByteArray(room, 5), QByteArray(bytes, 5));
        // For a missing key the answer is the buffer size that was passed in, so the returned
        // number alone does not show that data was read.
        QCOMPARE(reg.GETDATA("Nowhere", "B", room, 8), 8u);
        QCOMPARE(reg.GETDATASIZE("Nowhere", "B"), 0u);
        QCOMPARE(reg.GETDATATYPE("Bin", "Missing"), 0u);
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));

        // Through a message the data is a text and no more of it is taken than it holds.
        reg.send("PUTDATA", {Value("Bin"), Value("T"), Value("abc"), Value(100), Value(double(REG_BINARY))});
        QCOMPARE(*regtest::rawValue(HKEY_LOCAL_MACHINE, "Soft\\Bin", "T"), (Raw{REG_BINARY, "abc"}));
        QCOMPARE(reg.send("GETDATASIZE", {Value("Bin"), Value("T")}).toNumber(), 3.0);
    }

    void keyInfoAndClones()
    {
        KIVREGISTRY reg(Value("Soft"), Value(double(HKEY_CURRENT_USER)));
        // A missing key gives a null result and is not created by the question.
        QVERIFY(!reg.KEYINFO());
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        reg.WRITESTRING("", "Name", Value("abcdef"));
        reg.WRITESTRING("LongerName", "x", Value("y"));
        reg.WRITESTRING("Sub", "x", Value("y"));
        const auto info = reg.KEYINFO();
        QVERIFY(info);
        QCOMPARE(info->SUBKEYS(), 2u);
        // The longest names decide: "LongerName" has 10 characters and "Name" has 4. The value
        // length counts bytes with the NUL, so "abcdef" gives 7.
        QCOMPARE(info->MAXSUBKEYLEN(), 10u);
        QCOMPARE(info->VALUES(), 1u);
        QCOMPARE(info->MAXVALUENAMELEN(), 4u);
        QCOMPARE(info->MAXVALUELEN(), 7u);

        reg.setTYPE(Value("KivClass"));
        reg.setREADONLY(true);
        reg.setLASTERROR(5);
        // The clone takes over path, root and type, but starts out writable and without an error,
        // whatever the state of the original.
        const auto clone = reg.CLONESELF();
        QCOMPARE(clone->SUBKEY(), QString("Soft"));
        QCOMPARE(clone->TYPE(), QString("KivClass"));
        QCOMPARE(clone->USEKEY(), HKEY_CURRENT_USER);
        QVERIFY(!clone->READONLY());
        QCOMPARE(clone->LASTERROR(), 0);
        // These are the Windows masks KEY_ALL_ACCESS and, for the read-only original below,
        // KEY_READ.
        QCOMPARE(clone->KEY_ACCESS(), uint32_t(0x000F003F));
        QCOMPARE(reg.KEY_ACCESS(), uint32_t(0x00020019));
    }

    void lateBound()
    {
        KIVREGISTRY reg{Value("Soft")};
        bool known = false;
        // Method names are matched without regard to case, and a missing section stands for the
        // object's own key. This read also stores "dflt", which the next lines build on.
        QCOMPARE(reg.send("getstring", {Value(), Value("Missing"), Value("dflt")}, &known).toText(), QString("dflt"));
        QVERIFY(known);
        // "Missing" now holds the text "dflt", and a text read as a number gives 0.
        QCOMPARE(reg.send("GETINT", {Value(""), Value("Missing")}).toNumber(), 0.0);
        QVERIFY(reg.ENTRYEXIST("", "Missing"));
        const Value info = reg.send("KEYINFO");
        auto *keyInfo = qobject_cast<KIVREGKEYINFO *>(info.toObject());
        QVERIFY(keyInfo);
        QCOMPARE(keyInfo->send("VALUES").toNumber(), 1.0);
        const Value sub = reg.send("CREATESUBKEYOBJECT", {Value("Deeper")});
        auto *subReg = qobject_cast<KIVREGISTRY *>(sub.toObject());
        QVERIFY(subReg);
        QCOMPARE(subReg->send("SUBKEY").toText(), QString("Soft\\Deeper"));
        QCOMPARE(reg.assign("SUBKEY", {Value("\\Other ")}).toText(), QString("Other"));
        // Unlike in the constructor, a value that is no text leaves the path as it was instead of
        // emptying it.
        QCOMPARE(reg.assign("SUBKEY", {Value(3)}).toText(), QString("Other"));
        QCOMPARE(reg.send("KEYLEVEL").toNumber(), 1.0);
        QCOMPARE(reg.assign("READONLY", {Value(true)}), Value(true));
        QCOMPARE(reg.send("KEY_ACCESS").toNumber(), double(0x00020019));
        // An unknown name is reported through the flag, so a caller can tell it from a method that
        // answers with an empty value.
        reg.send("NOSUCHMETHOD", {}, &known);
        QVERIFY(!known);
    }
};

// These tests need no windows, so the main function is made without a GUI application.
QTEST_GUILESS_MAIN(TestKivRegistry)
#include "test_kivregistry.moc"
