// Raising the library's error object: to a recover point, to a given error block, or to
// the program's current one as any raised error goes.
#include "classlib/KivError.h"

#include <QTest>

using namespace library;
using platform::ErrorBlock;
using platform::ScopedHook;

namespace {

// Each call gives a fresh object with the same texts. The tests recognise the error by its
// description wherever it comes out.
KIVERROR anError()
{
    KIVERROR e;
    e.SUBSYSTEM = QStringLiteral("KIVLIB");
    e.DESCRIPTION = QStringLiteral("Picture cannot be read");
    return e;
}

} // namespace

// An error can leave by the hook's block, by a block given to the call, or as an exception. The
// tests record which way it took and also that the other ways stayed unused.
class TestKivError : public QObject
{
    Q_OBJECT

private slots:
    void raiseOutsideRecoverPoint_data();
    void raiseOutsideRecoverPoint();
    void raiseInsideRecoverPointBreaks();
    void breakWithoutRecoverPointDoesNothing();
};

void TestKivError::raiseOutsideRecoverPoint_data()
{
    QTest::addColumn<int>("how"); // 0 RAISE, 1 _RAISE
    QTest::addColumn<bool>("ownBlock");
    QTest::newRow("RAISE, current block") << 0 << false;
    QTest::newRow("RAISE, given block") << 0 << true;
    QTest::newRow("_RAISE, current block") << 1 << false;
    QTest::newRow("_RAISE, given block") << 1 << true;
}

void TestKivError::raiseOutsideRecoverPoint()
{
    QFETCH(int, how);
    QFETCH(bool, ownBlock);
    // Two lists rather than flags, so a block that ran twice, or the wrong block, shows up in the
    // comparison.
    QStringList current, given;
    ScopedHook hook(platform::errorBlockHook(), [&](platform::ERROR &e) {
        current << e.DESCRIPTION;
        return platform::Value(false);
    });
    const ErrorBlock own = [&](platform::ERROR &e) {
        given << e.DESCRIPTION;
        return platform::Value(false);
    };
    KIVERROR e = anError();
    // An empty ErrorBlock counts as none given and sends the error to the current block. Outside a
    // recover point RAISE and _RAISE are expected to act alike.
    KIVERROR &answer = how == 0 ? e.RAISE(ownBlock ? own : ErrorBlock()) : e._RAISE(ownBlock ? own : ErrorBlock());
    // Compares addresses: the answer is the very object that was raised, not a copy.
    QCOMPARE(&answer, &e);
    QCOMPARE(current, ownBlock ? QStringList() : QStringList{e.DESCRIPTION});
    QCOMPARE(given, ownBlock ? QStringList{e.DESCRIPTION} : QStringList());

    // With no error block at all the error is thrown to the caller, as any raised error is.
    ScopedHook none(platform::errorBlockHook(), ErrorBlock());
    bool thrown = false;
    try {
        anError().RAISE();
    } catch (const platform::ERROR &caught) {
        thrown = caught.DESCRIPTION == QStringLiteral("Picture cannot be read");
    }
    QVERIFY(thrown);
}

void TestKivError::raiseInsideRecoverPointBreaks()
{
    int evaluated = 0;
    ScopedHook hook(platform::errorBlockHook(), [&](platform::ERROR &) {
        ++evaluated;
        return platform::Value(false);
    });
    const ErrorBlock own = [&](platform::ERROR &) {
        ++evaluated;
        return platform::Value(false);
    };
    for (int how = 0; how < 3; ++how) {
        // Fresh for each round, so a round that throws nothing leaves it empty and fails the
        // comparison.
        QString broke;
        try {
            // Lives inside the try block, so unwinding has ended it by the time the handler runs,
            // and each round gets its own.
            platform::RecoverPoint point;
            KIVERROR e = anError();
            if (how == 0)
                e.RAISE();
            else if (how == 1)
                e.RAISE(own);
            else
                e._BREAK();
        } catch (const platform::ErrorBreak &b) {
            broke = b.error.DESCRIPTION;
        }
        QCOMPARE(broke, QStringLiteral("Picture cannot be read"));
    }
    // Neither the hook nor the given block ran in any of the three rounds.
    QCOMPARE(evaluated, 0);
    // _RAISE goes to the block even inside a recover point.
    platform::RecoverPoint point;
    KIVERROR e = anError();
    e._RAISE(own);
    QCOMPARE(evaluated, 1);
}

void TestKivError::breakWithoutRecoverPointDoesNothing()
{
    // The precondition of this test: no recover point may be left over from an earlier one.
    QVERIFY(!platform::CanBreak());
    int evaluated = 0;
    ScopedHook hook(platform::errorBlockHook(), [&](platform::ERROR &) {
        ++evaluated;
        return platform::Value(false);
    });
    KIVERROR e = anError();
    // Nothing is thrown and the same object comes back, so the caller simply goes on.
    QCOMPARE(&e._BREAK(), &e);
    QCOMPARE(evaluated, 0);
}

QTEST_MAIN(TestKivError)
#include "test_kiverror.moc"
