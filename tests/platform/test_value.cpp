/*
 * Checks three small pieces of the runtime: packing two 16-bit words into a dword, converting text
 * to and from CP1252 bytes, and letting the installed error block settle a raised error. The word
 * and code page tests are mostly table-driven: a slot ending in _data lists the rows, and the slot
 * it is named after runs once per row. The error test swaps the shared error block through
 * ScopedHook objects, so the scopes they live in set how long a block applies.
 */
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Value.h"
#include "platform/runtime/Words.h"

#include <QtTest>

using namespace platform;

class TestValue : public QObject
{
    Q_OBJECT
private slots:
    // Both words keep all 16 bits: the high word is not sign-extended into the low one.
    void wordsToDword_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<uint>("packed");
        // 15 is 0x0F and lands in the upper half, 16 is 0x10 and stays in the lower: 15 x 65536 +
        // 16.
        QTest::newRow("button 16 x 15") << 16 << 15 << 0x000F0010u;
        QTest::newRow("zero") << 0 << 0 << 0u;
        QTest::newRow("low only") << 0xFFFF << 0 << 0x0000FFFFu;
        QTest::newRow("high only") << 0 << 0xFFFF << 0xFFFF0000u;
        QTest::newRow("both full") << 0xFFFF << 0xFFFF << 0xFFFFFFFFu;
    }
    void wordsToDword()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(uint, packed);
        QCOMPARE(WORDSTODWORD(uint16_t(low), uint16_t(high)), uint32_t(packed));
    }

    void cp1252RoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Psalm 23") << QByteArray("Psalm 23");
        QTest::newRow("latin") << QStringLiteral("Ave Marí\u00e9") << QByteArray("Ave Mar\xed\xe9");
        // A hex escape takes in as many hex digits as follow it, so the letter after \x93 must not
        // be one; x is not.
        QTest::newRow("euro and quotes") << QStringLiteral("\u20ac \u201cx\u201d \u2014") << QByteArray("\x80 \x93x\x94 \x97");
        QTest::newRow("undefined bytes map through") << QStringLiteral("\u0081\u008d") << QByteArray("\x81\x8d");
    }
    void cp1252RoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(toCp1252(text), bytes);
        QCOMPARE(fromCp1252(bytes), text);
    }
    void cp1252Unmappable()
    {
        QCOMPARE(toCp1252(QStringLiteral("a\u05d0b")), QByteArray("a?b"));
        QCOMPARE(toCp1252(QStringLiteral("x\U0001F600y")), QByteArray("x?y")); // one '?' for a surrogate pair
    }
    // What a text would lose on disk, each character once: what a caller names to the user.
    void cp1252Lost_data()
    {
        // No text here holds a question mark of its own, so one in the stored bytes means a
        // replaced character.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lost");
        QTest::newRow("all storable") << QStringLiteral("Ave Mar\u00ed\u00e9 \u20ac \u201cx\u201d") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("hebrew, repeated") << QStringLiteral("a\u05d0b\u05d1\u05d0") << QStringLiteral("\u05d0\u05d1");
        QTest::newRow("pair kept whole") << QStringLiteral("x\U0001F600y\U0001F600") << QStringLiteral("\U0001F600");
        QTest::newRow("lone half") << QStringLiteral("x\xd800y") << QStringLiteral("\xd800");
        QTest::newRow("polish") << QStringLiteral("\u0141\u00f3d\u017a") << QStringLiteral("\u0141\u017a");
    }
    void cp1252Lost()
    {
        QFETCH(QString, text);
        QFETCH(QString, lost);
        QCOMPARE(notInCp1252(text), lost);
        // Exactly those become '?' when the text is stored.
        QCOMPARE(toCp1252(text).count('?') > 0, !lost.isEmpty());
    }
    void errorBlockDecides()
    {
        ERROR e = makeError(QStringLiteral("DBFNTX"), EG_OPEN, QStringLiteral("OPEN"), QStringLiteral("x"), QString(), OS_SHARING_VIOLATION, true);
        QVERIFY(e.isSharingConflict());
        bool thrown = false;
        try {
            // An empty block leaves nobody to answer, so raiseError throws the error itself.
            const ScopedHook none(errorBlockHook(), ErrorBlock());
            raiseError(e);
        } catch (const ERROR &caught) {
            thrown = caught.GENCODE == EG_OPEN;
        }
        QVERIFY(thrown);
        {
            // With a block installed, raiseError returns its answer: true here, false for the
            // block below.
            const ScopedHook retry(errorBlockHook(), [](ERROR &) { return Value(true); });
            QVERIFY(raiseError(e));
        }
        const ScopedHook giveUp(errorBlockHook(), [](ERROR &) { return Value(false); });
        QVERIFY(!raiseError(e));
    }
};

QTEST_GUILESS_MAIN(TestValue)
#include "test_value.moc"
