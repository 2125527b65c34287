// Typed values, binary blocks and NUL-separated lists on top of a store's text
// operations, through a store that keeps its text in memory.
#include "classlib/files/KivConfigFile.h"

#include <QMap>
#include <QTest>

#include <cstring>

using namespace library;
using platform::Value;
using platform::ValueArray;

// Lets Value travel through QVariant, which addColumn and QFETCH use for the data tables. It has
// to stand at global scope and before the first use.
Q_DECLARE_METATYPE(platform::Value)

namespace {

// The least a subclass supplies: GETSTRING answering the text or the right-trimmed
// default, WRITESTRING keeping it.
class MemoryStore : public KIVCONFIGFILE
{
public:
    // Keyed by section and entry joined with a slash, such as "S/E". The tests read and fill it
    // directly to see the raw text or to plant one.
    QMap<QString, QString> texts;

    // The default goes through toText() because a store answers text only. Trailing blanks are cut
    // from a stored text as well as from the default: "x  " comes back as "x".
    Value GETSTRING(const QString &s, const QString &e, const Value &deflt) override
    {
        QString t = texts.value(s + QLatin1Char('/') + e, deflt.toText());
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    }
    // Keeps the text untrimmed, as the cutting happens on reading, and answers the store itself as
    // an object value.
    Value WRITESTRING(const QString &s, const QString &e, const Value &text) override
    {
        texts[s + QLatin1Char('/') + e] = text.toText();
        return Value(static_cast<QObject *>(this));
    }
};

} // namespace

// Each test works on a new MemoryStore or on plain blocks, so no entry outlives its test. Values
// go in through SETVALUE or WRITEBINARY and are compared as raw text before they are read back;
// the list functions are checked apart and then against each other.
class TestKivConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void getValueOfMissingEntry_data();
    void getValueOfMissingEntry();
    void typedValuesRoundTrip_data();
    void typedValuesRoundTrip();
    void storedTextIsRead_data();
    void storedTextIsRead();
    void binaryAsHexDigits();
    void splitDoubleNulList_data();
    void splitDoubleNulList();
    void buildDoubleNulList();
    void buildAndSplitLongList();
};

void TestKivConfigFile::getValueOfMissingEntry_data()
{
    QTest::addColumn<Value>("deflt");
    QTest::addColumn<Value>("expected");
    // Without a default the answer is an empty text and not an empty Value.
    QTest::newRow("no default") << Value() << Value(QString());
    // The answer keeps the type of the default: a date comes back as a date and not as its digits.
    QTest::newRow("date") << Value(QDate(2024, 2, 29)) << Value(QDate(2024, 2, 29));
    QTest::newRow("logical true") << Value(true) << Value(true);
    QTest::newRow("logical false") << Value(false) << Value(false);
    QTest::newRow("number") << Value(42) << Value(42);
    QTest::newRow("text") << Value("abc") << Value("abc");
}

void TestKivConfigFile::getValueOfMissingEntry()
{
    QFETCH(Value, deflt);
    QFETCH(Value, expected);
    MemoryStore store;
    QCOMPARE(store.GETVALUE("S", "E", deflt), expected);
}

void TestKivConfigFile::typedValuesRoundTrip_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("date") << Value(QDate(1999, 12, 31)) << "19991231";
    QTest::newRow("logical") << Value(true) << ".T.";
    QTest::newRow("number") << Value(-17) << "-17";
    // The stored form has two decimals, so 2.5 becomes "2.50" and reads back as the same number.
    QTest::newRow("fraction") << Value(2.5) << "2.50";
    QTest::newRow("text") << Value("Psalm 23") << "Psalm 23";
}

void TestKivConfigFile::typedValuesRoundTrip()
{
    QFETCH(Value, value);
    QFETCH(QString, stored);
    MemoryStore store;
    store.SETVALUE("S", "E", value);
    // Checks the raw text on its own, since a writer and a reader with the same mistake would
    // still agree in the round trip.
    QCOMPARE(store.texts.value("S/E"), stored);
    // The default only gives the type here.
    const Value deflt = value.isDate() ? Value(QDate(2000, 1, 1)) : value.isLogical() ? Value(false)
                      : value.isNumber() ? Value(0) : Value("x");
    QCOMPARE(store.GETVALUE("S", "E", deflt), value);
}

void TestKivConfigFile::storedTextIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<Value>("expected");
    QTest::newRow("logical lower case") << ".t." << "L" << Value(true);
    // Anything but the true mark reads as false, even a word that means yes.
    QTest::newRow("logical other text") << "yes" << "L" << Value(false);
    // Reading a number stops at the first character that does not belong to it; a text with no
    // number at all gives 0, as the next row shows.
    QTest::newRow("number with tail") << "12.5 cm" << "N" << Value(12.5);
    QTest::newRow("number not a number") << "abc" << "N" << Value(0);
    QTest::newRow("date not a date") << "hello" << "D" << Value(QDate());
    QTest::newRow("text") << "x" << "C" << Value("x");
    // A type that GETVALUE cannot build from text gives an empty Value and not the text.
    QTest::newRow("other type") << "x" << "A" << Value();
    // "U" is no value type but this table's own mark for the row that calls GETSTRINGUPPER.
    QTest::newRow("upper") << "abc" << "U" << Value("ABC");
}

void TestKivConfigFile::storedTextIsRead()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(Value, expected);
    MemoryStore store;
    store.texts["S/E"] = text;
    if (type == "U")
        QCOMPARE(Value(store.GETSTRINGUPPER("S", "E")), expected);
    else
        QCOMPARE(store.GETVALUE("S", "E", Value(), type), expected);
}

void TestKivConfigFile::binaryAsHexDigits()
{
    MemoryStore store;
    const unsigned char bytes[] = {0x00, 0x0A, 0xFF};
    store.WRITEBINARY("S", "E", bytes, 3);
    // Two digits per byte with leading zeros kept, so 0x0A is "0A". Upper-casing first leaves the
    // letter case open.
    QCOMPARE(store.texts.value("S/E").toUpper(), QString("000AFF"));

    // Filled with 9 so that the zero in the last byte must come from GETBINARY: three bytes are
    // stored and four asked for.
    unsigned char back[4] = {9, 9, 9, 9};
    QCOMPARE(store.GETBINARY("S", "E", back, 4).toUpper(), QString("000AFF"));
    QCOMPARE(back[0], 0x00);
    QCOMPARE(back[1], 0x0A);
    QCOMPARE(back[2], 0xFF);
    QCOMPARE(back[3], 0x00);

    store.texts["S/L"] = "aBc"; // lower case, and a pair cut short
    unsigned char two[2] = {};
    // The pair "aB" gives 0xAB, and the single "c" left over counts as a low digit, 0x0C.
    store.GETBINARY("S", "L", two, 2);
    QCOMPARE(two[0], 0xAB);
    QCOMPARE(two[1], 0x0C);

    store.WRITEBINARY("S", "Z", bytes, 0);
    // value() answers an empty string for an unknown key too, so contains() is what proves that
    // the entry was written.
    QVERIFY(store.texts.contains("S/Z"));
    QCOMPARE(store.texts.value("S/Z"), QString());
}

void TestKivConfigFile::splitDoubleNulList_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QStringList>("expected");
    // The lengths are given because a QByteArray built from a bare literal would end at its first
    // NUL.
    QTest::newRow("empty") << QByteArray("\0\0", 2) << QStringList();
    QTest::newRow("one") << QByteArray("a\0\0", 3) << QStringList{"a"};
    QTest::newRow("stops at the double NUL") << QByteArray("a\0\0b\0\0", 6) << QStringList{"a"};
    QTest::newRow("three") << QByteArray("ab\0c\0def\0\0", 10) << QStringList{"ab", "c", "def"};
}

void TestKivConfigFile::splitDoubleNulList()
{
    QFETCH(QByteArray, block);
    QFETCH(QStringList, expected);
    QStringList got;
    // The function gets a pointer without a length, so the double NUL is its only sign of the end
    // and each block must have one.
    for (const Value &v : SPLITDOUBLENULLIST(block.constData()))
        got << v.toText();
    QCOMPARE(got, expected);
}

void TestKivConfigFile::buildDoubleNulList()
{
    std::size_t size = 99;
    // An empty list makes no block, and the size variable keeps what it held, here 99.
    QVERIFY(!BUILDDOUBLENULLIST({}, size));
    QCOMPARE(size, std::size_t(99));

    const auto block = BUILDDOUBLENULLIST({Value("ab"), Value("c")}, size);
    QVERIFY(block);
    // 2 + 1 for "ab", 1 + 1 for "c" and one closing NUL make 6, so the size includes the
    // terminators.
    QCOMPARE(size, std::size_t(6));
    QCOMPARE(QByteArray(block.get(), 6), QByteArray("ab\0c\0\0", 6));

    // Items that are not text are written in their text form, the logical as .T.
    const auto numbers = BUILDDOUBLENULLIST({Value(7), Value(true)}, size);
    QCOMPARE(QByteArray(numbers.get(), qsizetype(size)), QByteArray("7\0.T.\0\0", 7));
}

void TestKivConfigFile::buildAndSplitLongList()
{
    // Far more than any fixed buffer of the old profile calls held, and more than
    // 65,535 elements.
    ValueArray many;
    // Gives name0 to name69999. With the long item below the list has 70,001 elements and takes
    // 758,892 bytes, closing NUL included.
    for (int i = 0; i < 70000; ++i)
        many.emplace_back(QStringLiteral("name%1").arg(i));
    // One item that is itself longer than 65,535 characters, to test the length of an item apart
    // from their number.
    many.emplace_back(QString(70000, QLatin1Char('x')));
    std::size_t size = 0;
    const auto block = BUILDDOUBLENULLIST(many, size);
    QVERIFY(block);
    QVERIFY(size > 65535 * 2);
    const ValueArray back = SPLITDOUBLENULLIST(block.get());
    QCOMPARE(back.size(), many.size());
    QCOMPARE(back.back(), many.back());
    // Index 69999 is the last short name, beyond what a 16-bit index could reach.
    QCOMPARE(back[69999], many[69999]);
}

// Nothing here needs a window, so the tests run with a core application only.
QTEST_GUILESS_MAIN(TestKivConfigFile)
#include "test_kivconfigfile.moc"
