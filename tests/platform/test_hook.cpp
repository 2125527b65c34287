// The replaceable hooks: what replacing one returns, and that a scoped replacement
// puts the previous hook back however its scope ends (an early return, as a failing
// test check makes, or an exception), nested ones in order.
#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"

#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace platform;

namespace {

using Answer = std::function<int()>;

Hook<Answer> &answerHook()
{
    static Hook<Answer> hook;
    return hook;
}

int ask() { return answerHook() ? answerHook().get()() : 0; }

// Leaves its scope early, as a QVERIFY that fails does.
bool leaveEarly(bool fail)
{
    const ScopedHook seven(answerHook(), [] { return 7; });
    if (ask() != 7)
        return false;
    if (fail)
        return false;
    return true;
}

} // namespace

class TestHook : public QObject
{
    Q_OBJECT

private slots:
    void replaceReturnsThePrevious()
    {
        QVERIFY(!answerHook());
        QVERIFY(!answerHook().replace([] { return 1; }));
        QCOMPARE(ask(), 1);
        const Answer one = answerHook().replace([] { return 2; });
        QCOMPARE(one(), 1);
        QCOMPARE(ask(), 2);
        answerHook().replace({});
        QCOMPARE(ask(), 0);
    }

    void scopedHookRestoresHoweverItsScopeEnds()
    {
        const ScopedHook base(answerHook(), [] { return 1; });
        QVERIFY(!leaveEarly(true));
        QCOMPARE(ask(), 1);
        QVERIFY(leaveEarly(false));
        QCOMPARE(ask(), 1);
        try {
            const ScopedHook thrower(answerHook(), [] { return 3; });
            QCOMPARE(ask(), 3);
            throw std::runtime_error("test");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(ask(), 1);
        {
            const ScopedHook outer(answerHook(), [] { return 4; });
            {
                const ScopedHook inner(answerHook(), [&] { return outer.previous()() + 10; });
                QCOMPARE(ask(), 11);
            }
            QCOMPARE(ask(), 4);
        }
        QCOMPARE(ask(), 1);
    }

    // The program's own hooks are of that kind: the error block, for one.
    void programHooks()
    {
        QVERIFY(!errorBlockHook());
        {
            int raised = 0;
            const ScopedHook count(errorBlockHook(), [&](ERROR &) {
                ++raised;
                return Value(false);
            });
            ERROR e = makeError(QStringLiteral("TEST"), EG_WRITE, QStringLiteral("WRITE"), QStringLiteral("Disk full"));
            QVERIFY(!raiseError(e));
            QCOMPARE(raised, 1);
        }
        QVERIFY(!errorBlockHook());
        ERROR e = makeError(QStringLiteral("TEST"), EG_WRITE, QStringLiteral("WRITE"), QStringLiteral("Disk full"));
        QVERIFY_THROWS_EXCEPTION(ERROR, raiseError(e));
    }
};

QTEST_GUILESS_MAIN(TestHook)
#include "test_hook.moc"
