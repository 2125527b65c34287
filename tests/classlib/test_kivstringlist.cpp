// The string list: lines split from and joined into one text, the ways of storing a line
// (CR LF removed on every one, tabs expanded on some), and the case-blind line search.
#include "classlib/files/KivStringList.h"

#include <QTest>

using namespace library;
using platform::Value;
using platform::ValueArray;

namespace {

// Feeds KIVSTRINGLIST and SPLITSTRING texts whose resulting lines are written out in each test.
// Results are read back either entry by entry through this helper or joined through TEXTVALUE,
// which ends every line with CR LF. Joining also moves the list's position to the last line, so
// the order of calls matters wherever POS or CURRENT is checked.
QStringList lines(const KIVSTRINGLIST &list)
{
    QStringList out;
    for (const Value &v : list.CONTENTS().toArray())
        out << v.toText();
    return out;
}

} // namespace

class TestKivStringList : public QObject
{
    Q_OBJECT

private slots:
    void splitString_data();
    void splitString();
    void textValueRoundTrips_data();
    void textValueRoundTrips();
    void storingPaths();
    void emptyListStoresNothing();
    void scanLower();
    void fillUsing();
    void lateBound();
};

void TestKivStringList::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    // Empty text gives no line at all, not one empty line.
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("two lines") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("empty line in the middle") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("trailing break adds nothing") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("blank last line kept") << "a\r\n  " << QStringList{"a", "  "};
    QTest::newRow("spaces only") << "   " << QStringList{"   "};
    // Just the full CR LF pair separates; a CR or LF alone is part of the line.
    QTest::newRow("lone CR and LF stay") << "a\rb\nc" << QStringList{"a\rb\nc"};
}

void TestKivStringList::splitString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QStringList got;
    for (const Value &v : SPLITSTRING(text, QStringLiteral("\r\n")))
        got << v.toText();
    QCOMPARE(got, parts);
}

void TestKivStringList::textValueRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("answer");
    QTest::newRow("two lines") << "one\r\ntwo" << 2 << "one\r\ntwo\r\n";
    QTest::newRow("middle empty") << "one\r\n\r\ntwo" << 3 << "one\r\n\r\ntwo\r\n";
    QTest::newRow("blank last line") << "one\r\n   " << 2 << "one\r\n   \r\n";
    QTest::newRow("empty") << QString() << 0 << QString();
}

void TestKivStringList::textValueRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, answer);
    KIVSTRINGLIST list;
    QCOMPARE(list.setTEXTVALUE(text), answer);
    QCOMPARE(list.COUNT(), uint32_t(count));
    // An empty list still reports position 1; otherwise reading the text leaves the position on
    // the last line.
    QCOMPARE(list.POS(), uint32_t(count == 0 ? 1 : count));
    // What was read out reads back to the same lines.
    KIVSTRINGLIST again(Value(list.TEXTVALUE()));
    QCOMPARE(lines(again), lines(list));
    QCOMPARE(again.TEXTVALUE(), answer);
}

void TestKivStringList::storingPaths()
{
    KIVSTRINGLIST list(Value(), true);
    list.ADD(Value(12));
    list.APPEND();
    list.ADD(Value("x\r\ny"));
    list.ADD(Value("a\tb"));
    list.INS(Value("c\td\r\ne"), Value(1));
    list.PUT(2, Value("p\tq\r\nr"));
    QCOMPARE(list.CURRENT(), Value("p qr"));
    // Removing CR LF once from this text leaves m CR LF n, a new pair formed by the outer halves.
    // The result must be "mn", so one pass over the pairs is not enough.
    list.setCURRENT(Value("m\r\r\n\nn"));
    QCOMPARE(lines(list), (QStringList{"c\tde", "mn", "", "xy", "a\tb"}));
    // APPEND without an argument stores an empty text, not NIL.
    QVERIFY(list.CONTENTS().toArray()[2].isText());
    // Every line read out comes back as itself.
    const QString text = list.TEXTVALUE();
    // Five lines give five breaks, which shows that no stored line carries a break of its own.
    QCOMPARE(text.count(QStringLiteral("\r\n")), 5);
    KIVSTRINGLIST plain;
    plain.setTEXTVALUE(text);
    QCOMPARE(lines(plain), lines(list));

    // Text given to the constructor takes the tab-expanding way, like PUT.
    KIVSTRINGLIST tabs(Value(QStringLiteral("a\tb")), true);
    QCOMPARE(lines(tabs), QStringList{"a b"});
}

void TestKivStringList::emptyListStoresNothing()
{
    KIVSTRINGLIST list;
    // With no current line there is nothing to replace: the assignment answers NIL and must not
    // create a line.
    QVERIFY(list.setCURRENT(Value("x")).isNil());
    QCOMPARE(list.COUNT(), 0u);
    QCOMPARE(list.TEXTVALUE(), QString());
}

void TestKivStringList::scanLower()
{
    KIVSTRINGLIST list(Value(QStringLiteral("alpha\r\nword\r\nWord")));
    list.GOTO(1);
    QCOMPARE(list.SCANLOWER(QStringLiteral("WORD")), 2);
    // The whole line has to match; a beginning such as "wor" finds nothing and answers 0.
    QCOMPARE(list.SCANLOWER(QStringLiteral("wor")), 0);
    // SEEK respects case, so it misses both spellings that SCANLOWER accepts.
    QCOMPARE(list.SEEK(Value("WORD")), 0);
    // Neither search moved the position from where GOTO put it.
    QCOMPARE(list.POS(), 1u);
    QCOMPARE(list.TEXTVALUE(), QStringLiteral("alpha\r\nword\r\nWord\r\n"));
    QCOMPARE(list.POS(), 3u);
}

void TestKivStringList::fillUsing()
{
    KIVSTRINGLIST list(Value(QStringLiteral("a\r\nb")));
    // A number is neither text nor array, so the list stays as it was and answers its present
    // text.
    QCOMPARE(list.FILLUSING(Value(5)), Value("a\r\nb\r\n"));
    QCOMPARE(list.COUNT(), 2u);
    // The answer is the text from before the filling, not the new content.
    QCOMPARE(list.FILLUSING(Value("c")), Value("a\r\nb\r\n"));
    QCOMPARE(lines(list), QStringList{"c"});
}

void TestKivStringList::lateBound()
{
    KIVSTRINGLIST list;
    QCOMPARE(list.assign(QStringLiteral("TEXTVALUE"), {Value("a\r\nB")}), Value("a\r\nB\r\n"));
    QCOMPARE(list.send(QStringLiteral("COUNT")), Value(2));
    QCOMPARE(list.send(QStringLiteral("SCANLOWER"), {Value("b")}), Value(2));
    // The array's entries reach the list's own operations.
    QCOMPARE(list.send(QStringLiteral("FILLUSING"), {Value("z")}), Value("a\r\nB\r\n"));
    // Even when called by name, ADD strips the break, so "1" and "2" join into one line.
    list.send(QStringLiteral("ADD"), {Value("1\r\n2")});
    QCOMPARE(lines(list), (QStringList{"z", "12"}));
}

QTEST_GUILESS_MAIN(TestKivStringList)
#include "test_kivstringlist.moc"
