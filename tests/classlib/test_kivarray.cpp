// The array with a cursor: moves and flags, writing and deleting at the cursor, shared
// contents, scans under the exact-comparison setting, the count limit and the late-bound
// entries.
#include "classlib/files/KivArray.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"

#include <QTest>

using namespace library;
using platform::Value;
using platform::ValueArray;

// Lets a Value stand in a test table. The tests drive KIVARRAY through its public calls and
// compare three things after them: the contents, the count and the cursor with its begin and end
// flags. Several calls move the cursor as a side effect, so the order of lines within a test
// matters, and a check often depends on where the call before it left the cursor. The contents are
// a shared array that several objects can hold, while count and cursor belong to each object. The
// last tests cover the count limit and calls by name.
Q_DECLARE_METATYPE(platform::Value)

namespace {

ValueArray texts(const QStringList &list)
{
    ValueArray a;
    for (const QString &s : list)
        a.push_back(s);
    return a;
}

// Nil elements become the text NIL, and numbers their text, so 1 compares as "1". A mixed array
// can thus be checked against a plain list of texts, but the types are no longer told apart.
QStringList asTexts(const Value &contents)
{
    QStringList out;
    for (const Value &v : contents.toArray())
        out << (v.isNil() ? QStringLiteral("NIL") : v.asString());
    return out;
}

// Filled by position in the order pos, bof, eof: {0, true, true} is a new object, {1, false,
// false} one standing on its first element.
struct State
{
    uint32_t pos;
    bool bof;
    bool eof;
};

// A failed QCOMPARE returns from this helper only, so the calling test runs on, and the failure is
// reported with a line in here.
void checkState(const KIVARRAY &a, State s)
{
    QCOMPARE(a.POS(), s.pos);
    QCOMPARE(a.BOF(), s.bof);
    QCOMPARE(a.EOF_(), s.eof);
}

// Restores the exact-comparison setting whatever a test does.
struct ExactGuard
{
    // SETEXACT returns the setting it replaces, and the destructor puts that back. The setting is
    // not tied to one array, so a test that left it changed would alter the scans of later ones.
    explicit ExactGuard(bool on) : previous(KIVARRAY::SETEXACT(on)) {}
    ~ExactGuard() { KIVARRAY::SETEXACT(previous); }
    bool previous;
};

} // namespace

class TestKivArray : public QObject
{
    Q_OBJECT

private slots:
    void newObjectIsEmpty();
    void addPutsCursorOnFirstAndClearsFlags();
    void skipMoves_data();
    void skipMoves();
    void gotoAndTop();
    void emptyContentsTakenOver();
    void insertKeepsCursorNumber_data();
    void insertKeepsCursorNumber();
    void putAndReplace();
    void deleting();
    void sharedContents();
    void scans();
    void sortKeepsCursor();
    void countLimitRaisesOverflow();
    void lateBound();
};

void TestKivArray::newObjectIsEmpty()
{
    KIVARRAY a;
    QCOMPARE(a.SIZE(), 0u);
    checkState(a, {0, true, true});
    QVERIFY(a.CURRENT().isNil());
    QVERIFY(a.EMPTY());
    // With no elements there is no top to go to, so both moves fail; an empty array taken over by
    // setCONTENTS answers GOTOP differently, as emptyContentsTakenOver shows.
    QVERIFY(!a.GOTOP());
    QVERIFY(!a.GOBOTTOM());
    QVERIFY(a.setCURRENT(Value(5)).isNil());
    QVERIFY(a.PUT(0, Value(5)).isNil());
    QVERIFY(a.DEL(0).isNil());
    QCOMPARE(a.SIZE(), 0u);
    // A step on an empty object goes before the top, as a table with no record does.
    QVERIFY(!a.SKIP(Value(0)));
    checkState(a, {1, true, false}); // PUT's move to the current element cleared the end flag
    QVERIFY(a.CURRENT().isNil());
}

void TestKivArray::addPutsCursorOnFirstAndClearsFlags()
{
    KIVARRAY a;
    a.ADD(Value("a"));
    checkState(a, {1, false, false});
    // APPEND adds a nil element and leaves the cursor on 1. It is the GET(2) after it that moves
    // the cursor to 2, since reading by index also goes there.
    a.APPEND();
    QCOMPARE(a.SIZE(), 2u);
    QCOMPARE(a.POS(), 1u);
    QVERIFY(a.GET(2).isNil());
    QCOMPARE(a.POS(), 2u);
}

void TestKivArray::skipMoves_data()
{
    QTest::addColumn<uint32_t>("startAt");
    QTest::addColumn<QList<int>>("steps"); // 99 stands for a step without a number
    QTest::addColumn<bool>("lastResult");
    QTest::addColumn<uint32_t>("pos");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::newRow("one forward") << 1u << QList<int>{1} << true << 2u << false << false;
    QTest::newRow("no number moves one") << 1u << QList<int>{99} << true << 2u << false << false;
    // A step off the end keeps the cursor number on the last element, 3, and sets both flags, so
    // the number alone does not show that the end was passed.
    QTest::newRow("off the end") << 3u << QList<int>{1} << false << 3u << true << true;
    // Once the end is passed, steps back count from behind the last element: -1 lands on 3 and -2
    // on 2.
    QTest::newRow("back after the end lands on the last") << 3u << QList<int>{1, -1} << true << 3u << false << false;
    QTest::newRow("two back after the end") << 3u << QList<int>{1, -2} << true << 2u << false << false;
    QTest::newRow("before the top") << 1u << QList<int>{-1} << false << 1u << true << false;
    QTest::newRow("far before the top") << 2u << QList<int>{-5} << false << 1u << true << false;
    // There is no such extra place before the top: after a failed step back the cursor counts as
    // standing on 1, so one step forward gives 2.
    QTest::newRow("forward after the top") << 1u << QList<int>{-1, 1} << true << 2u << false << false;
    QTest::newRow("zero stays and clears") << 2u << QList<int>{-5, 0} << true << 1u << false << false;
    QTest::newRow("far beyond") << 1u << QList<int>{70000} << false << 3u << true << true;
}

void TestKivArray::skipMoves()
{
    QFETCH(uint32_t, startAt);
    QFETCH(QList<int>, steps);
    QFETCH(bool, lastResult);
    KIVARRAY a(Value(texts({"a", "b", "c"})));
    QVERIFY(a.GOTO(startAt));
    bool result = false;
    for (int s : steps)
        result = s == 99 ? a.SKIP(Value()) : a.SKIP(Value(s));
    QCOMPARE(result, lastResult);
    QFETCH(uint32_t, pos);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    checkState(a, {pos, bof, eof});
}

void TestKivArray::gotoAndTop()
{
    KIVARRAY a(Value(texts({"a", "b", "c"})));
    // Taking over contents leaves the begin flag as INIT set it.
    checkState(a, {1, true, false});
    QVERIFY(a.GOTO(2));
    // Index 0 means the current element, so this succeeds without moving. An index beyond the
    // count is refused, by GOTO as by GET, and leaves the cursor on 2.
    QVERIFY(a.GOTO(0));
    QCOMPARE(a.POS(), 2u);
    QVERIFY(!a.GOTO(4));
    QCOMPARE(a.POS(), 2u);
    QVERIFY(a.GET(4).isNil());
    QCOMPARE(a.POS(), 2u);
    QVERIFY(a.GOBOTTOM());
    QCOMPARE(a.CURRENT(), Value("c"));
    a.SKIP(Value(-9));
    QVERIFY(a.GOTOP());
    QVERIFY(a.BOF()); // only a step inside the array clears it
    QCOMPARE(a.CURRENT(), Value("a"));
}

void TestKivArray::emptyContentsTakenOver()
{
    KIVARRAY a;
    a.setCONTENTS(Value(ValueArray{}));
    QCOMPARE(a.SIZE(), 0u);
    // An empty array taken over is not the same as a new object: the position is 1 instead of 0,
    // the end flag is clear and GOTOP succeeds, though there is still no element to read.
    checkState(a, {1, true, false});
    QVERIFY(a.GOTOP());
    QVERIFY(a.CURRENT().isNil());
    // Neither a text nor a number is taken over.
    a.ADD(Value(1));
    a.setCONTENTS(Value("abc"));
    QCOMPARE(a.SIZE(), 1u);
    const Value before = a.CONTENTS();
    // Compares the shared arrays themselves, not their elements: after refusing the number, the
    // object still holds the very same array.
    QCOMPARE(a.FILLUSING(Value(7)).sharedArray(), before.sharedArray());
    QCOMPARE(a.SIZE(), 1u);
}

void TestKivArray::insertKeepsCursorNumber_data()
{
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<uint32_t>("on");
    QTest::addColumn<Value>("position");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<uint32_t>("pos");
    // The cursor keeps its number, not its element: it stood on b at 2, and after x goes in at the
    // front, 2 is a.
    QTest::newRow("at 1 while on b") << QStringList{"a", "b", "c"} << 2u << Value(1) << QStringList{"x", "a", "b", "c"} << 2u;
    QTest::newRow("beyond appends") << QStringList{"a", "b", "c"} << 2u << Value(9) << QStringList{"a", "b", "c", "x"} << 2u;
    QTest::newRow("NIL at the cursor") << QStringList{"a", "b", "c"} << 2u << Value() << QStringList{"a", "x", "b", "c"} << 2u;
    QTest::newRow("0 taken as 1") << QStringList{"a", "b"} << 2u << Value(0) << QStringList{"x", "a", "b"} << 2u;
    QTest::newRow("negative taken as 1") << QStringList{"a", "b"} << 1u << Value(-3) << QStringList{"x", "a", "b"} << 1u;
    QTest::newRow("into an empty object") << QStringList{} << 0u << Value() << QStringList{"x"} << 1u;
}

void TestKivArray::insertKeepsCursorNumber()
{
    QFETCH(QStringList, initial);
    QFETCH(uint32_t, on);
    QFETCH(Value, position);
    KIVARRAY a;
    // Filled with ADD rather than through the constructor, so that an empty list leaves a new
    // object at position 0 and the last row can show the first insertion moving it to 1.
    for (const QString &s : initial)
        a.ADD(Value(s));
    a.GOTO(on);
    a.INSERT(Value("x"), position);
    QFETCH(QStringList, after);
    QFETCH(uint32_t, pos);
    QCOMPARE(asTexts(a.CONTENTS()), after);
    QCOMPARE(a.SIZE(), uint32_t(after.size()));
    QCOMPARE(a.POS(), pos);
}

void TestKivArray::putAndReplace()
{
    KIVARRAY a(Value(texts({"a", "b", "c"})));
    a.GOTO(2);
    // An index beyond the count writes nothing, not even the current element.
    QVERIFY(a.PUT(7, Value("v")).isNil());
    QCOMPARE(asTexts(a.CONTENTS()), (QStringList{"a", "b", "c"}));
    QCOMPARE(a.POS(), 2u);
    // A successful PUT returns the value written and takes the cursor along to that index.
    QCOMPARE(a.PUT(3, Value("v")), Value("v"));
    QCOMPARE(a.POS(), 3u);
    QCOMPARE(a.SETAT(Value("w"), 1), Value("w"));
    a.setITEM(Value("y"), 2);
    QCOMPARE(a.ITEM(2), Value("y"));
    // With a nil position REPLACE works on the current element, which is 2 after ITEM(2). It
    // returns the value it displaced, y, where PUT and SETAT return the new one; setCURRENT below
    // also hands back the old value, z.
    QCOMPARE(a.REPLACE(Value("z"), Value()), Value("y"));
    QVERIFY(a.REPLACE(Value("q"), Value(4)).isNil());
    QCOMPARE(a.setCURRENT(Value("m")), Value("z"));
    QCOMPARE(asTexts(a.CONTENTS()), (QStringList{"w", "m", "v"}));
}

void TestKivArray::deleting()
{
    KIVARRAY a(Value(texts({"a", "b", "c"})));
    a.GOTO(3);
    QCOMPARE(a.DEL(1), Value("a"));
    // Two elements are left, so the cursor comes down from 3 to 2 and still stands on c.
    QCOMPARE(a.POS(), 2u);
    QCOMPARE(a.CURRENT(), Value("c"));
    QVERIFY(!a.EOF_());
    QVERIFY(a.DEL(5).isNil());
    QCOMPARE(a.SIZE(), 2u);
    // Index 0 deletes the current element, c at 2. As it was the last one, the cursor falls back
    // to 1, on b.
    QCOMPARE(a.DELETE(0), Value("c"));
    QCOMPARE(a.POS(), 1u);
    QCOMPARE(a.DEL(0), Value("b"));
    QCOMPARE(a.SIZE(), 0u);
    // Deleting the only element brings back the state of a new object.
    checkState(a, {0, true, true});
    QVERIFY(a.CONTENTS().toArray().empty());
}

void TestKivArray::sharedContents()
{
    KIVARRAY a(Value(texts({"a", "b"})));
    KIVARRAY b;
    // Given another array object, setCONTENTS takes over that object's array without copying, so a
    // write through b is seen through a.
    b.setCONTENTS(Value(static_cast<QObject *>(&a)));
    QCOMPARE(b.CONTENTS().sharedArray(), a.CONTENTS().sharedArray());
    b.PUT(1, Value("B"));
    QCOMPARE(a.GET(1), Value("B"));
    b.ADD(Value("c"));
    // Each object counts for itself: ADD through b makes the shared array 3 long, while a still
    // counts 2.
    QCOMPARE(a.SIZE(), 2u);
    QCOMPARE(a.CONTENTS().toArray().size(), size_t(3));
    // Elements removed behind the object's back read as missing, never out of bounds.
    b.CLEAR();
    // Empties the shared array directly, so a goes on counting elements that no longer exist.
    a.CONTENTS().sharedArray()->clear();
    QVERIFY(a.GET(2).isNil());
    QVERIFY(a.setCURRENT(Value("x")).isNil());
    QCOMPARE(a.DEL(1), Value());
    a.INS(Value("x"), Value(2));
    QCOMPARE(a.SIZE(), 2u);
}

void TestKivArray::scans()
{
    // The order matters: "apple" stands before "app", so a search that accepts a beginning stops
    // at 1 and an exact one goes on to 2.
    KIVARRAY a(Value(ValueArray{Value("apple"), Value("app"), Value(3), Value("Apple")}));
    a.GOTO(4);
    {
        ExactGuard off(false);
        QCOMPARE(a.SEEK(Value("app")), 1);
        QCOMPARE(a.SCANEXACT(Value("app")), 2);
        // The second argument is where the scan starts: from 2 "apple" is passed over, 0 is taken
        // as 1, and 5 lies beyond the four elements, so the answer is 0 for not found.
        QCOMPARE(a.SCAN(Value("app"), 2), 2);
        QCOMPARE(a.SCAN(Value("app"), 0), 1);
        QCOMPARE(a.SCAN(Value("app"), 5), 0);
        QCOMPARE(a.SEEK(Value(3)), 3);
        QCOMPARE(a.SEEK(Value("APP")), 0);
    }
    {
        ExactGuard on(true);
        // With the setting on, SEEK compares whole texts and answers as SCANEXACT did above.
        QCOMPARE(a.SEEK(Value("app")), 2);
    }
    // Unlike GET, the scans report an index and leave the cursor where it was.
    QCOMPARE(a.POS(), 4u);
}

void TestKivArray::sortKeepsCursor()
{
    KIVARRAY a(Value(ValueArray{Value("d"), Value("c"), Value(2), Value("a"), Value(1)}));
    a.GOTO(2);
    // Sorting starts at the given index, so d stays first and c, 2, a, 1 become 1, 2, a, c:
    // numbers come before texts. A nil start, below, sorts the whole array.
    a.SORT(Value(2));
    QCOMPARE(asTexts(a.CONTENTS()), (QStringList{"d", "1", "2", "a", "c"}));
    QCOMPARE(a.POS(), 2u);
    a.SORT(Value());
    QCOMPARE(asTexts(a.CONTENTS()), (QStringList{"1", "2", "a", "c", "d"}));
}

void TestKivArray::countLimitRaisesOverflow()
{
    // Exactly MaxCount elements are still taken over; the limit is passed only by one more.
    ValueArray full(KIVARRAY::MaxCount);
    KIVARRAY a{Value(full)};
    QCOMPARE(a.SIZE(), KIVARRAY::MaxCount);
    int raised = 0;
    uint32_t code = 0;
    // Replaces the error block for this test, so that each overflow is counted and its code kept.
    // It answers false, and the test goes on after the refused call.
    platform::ScopedHook<platform::ErrorBlock> block(platform::errorBlockHook(), [&](platform::ERROR &e) {
        ++raised;
        code = e.GENCODE;
        return Value(false);
    });
    a.ADD(Value(1));
    a.INS(Value(1), Value(1));
    QCOMPARE(raised, 2);
    QCOMPARE(code, 4u);
    QCOMPARE(a.SIZE(), KIVARRAY::MaxCount);
    QCOMPARE(a.CONTENTS().toArray().size(), size_t(KIVARRAY::MaxCount));
    KIVARRAY b;
    // One element too many refuses the whole array; b stays empty instead of taking the first
    // MaxCount.
    b.setCONTENTS(Value(ValueArray(KIVARRAY::MaxCount + 1)));
    QCOMPARE(raised, 3);
    QCOMPARE(b.SIZE(), 0u);
}

void TestKivArray::lateBound()
{
    KIVARRAY a;
    bool known = false;
    // Names are matched without regard to case. The known flag is needed because ADD returns nil,
    // which by itself would look the same as a name that was not found.
    QVERIFY(a.send(QStringLiteral("add"), {Value("a")}, &known).isNil());
    QVERIFY(known);
    a.send(QStringLiteral("ADD"), {Value("b")});
    // A missing index is 0: the current element.
    QCOMPARE(a.send(QStringLiteral("GET")), Value("a"));
    QCOMPARE(a.send(QStringLiteral("GOTO"), {Value(2)}), Value(true));
    QCOMPARE(a.send(QStringLiteral("POS")), Value(2));
    // The new value comes first and the index after it, as in setITEM. ELEMENT and ITEM reach the
    // same element.
    QCOMPARE(a.assign(QStringLiteral("ELEMENT"), {Value("z"), Value(1)}), Value("z"));
    QCOMPARE(a.send(QStringLiteral("ITEM"), {Value(1)}), Value("z"));
    // The late-bound name is plain EOF; the C++ method is called EOF_ because EOF is a macro of
    // the C library.
    QCOMPARE(a.send(QStringLiteral("EOF")), Value(false));
    a.send(QStringLiteral("NOSUCH"), {}, &known);
    QVERIFY(!known);
}

QTEST_GUILESS_MAIN(TestKivArray)
#include "test_kivarray.moc"
