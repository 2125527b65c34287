// Window timers and the timer control, on real owner windows and a real event loop.
#include "classlib/system/KivTimer.h"

#include "platform/runtime/Commands.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace library;
using platform::Value;

namespace {

// Counts the ticks of each identifier that reach it.
class TickCounter : public QObject
{
public:
    // Keyed by identifier, so a tick from a foreign timer shows up as an extra entry.
    QMap<uint16_t, int> ticks;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == TimerTickEvent::eventType()) {
            ++ticks[static_cast<TimerTickEvent *>(e)->ID()];
            // True marks the tick as handled; it goes no further.
            return true;
        }
        return QObject::event(e);
    }
};

// An owner window that listens to its timer controls.
class Owner : public QWidget
{
    Q_OBJECT
public:
    Value answer;        // what ONKIVTIMER answers
    int calls = 0;
    int depth = 0;       // ONKIVTIMER calls running now
    int deepest = 0;
    int pumpFor = 0;     // ms of events each call runs itself
    // Starts as true so that a control which never calls, or calls with its timer running, fails
    // the check for false.
    bool runningDuringCall = true;
    KIVTIMERCONTROL *seen = nullptr;

    // The control finds this method by name through Qt's meta-object, so it must stay invokable,
    // and the types are spelled with their namespaces because moc records them as written.
    Q_INVOKABLE platform::Value ONKIVTIMER(library::KIVTIMERCONTROL *control)
    {
        ++calls;
        seen = control;
        // Depth goes up before the events are pumped and down after, so a tick that re-enters the
        // method during the wait raises deepest to 2.
        deepest = std::max(deepest, ++depth);
        runningDuringCall = control->RUNNING();
        if (pumpFor > 0)
            QTest::qWait(pumpFor);
        --depth;
        return answer;
    }
};

// An owner whose method answers nothing at all.
class SilentOwner : public QWidget
{
    Q_OBJECT
public:
    int calls = 0;
    // Differs from Owner's method in both the parameter type and the missing answer; the control
    // has to cope with either.
    Q_INVOKABLE void ONKIVTIMER(QObject *) { ++calls; }
};

// Creates timers and lets them go until the last identifier given is `last`, keeping
// those whose identifiers are in `keep`.
void giveIdentifiersUpTo(uint16_t last, const QList<uint16_t> &keep, std::vector<std::unique_ptr<KIVTIMER>> &kept)
{
    // This owner dies when the helper returns, while the kept timers live on and go on holding
    // their identifiers.
    QObject owner;
    // One full round has 65535 identifiers, so 70000 attempts reach any of them from any starting
    // point.
    for (int i = 0; i < 70000; ++i) {
        auto t = std::make_unique<KIVTIMER>(&owner);
        // Read before the move below, since t is empty afterwards.
        const uint16_t id = t->ID();
        if (keep.contains(id))
            kept.push_back(std::move(t));
        // Tested after the keeping step, so the last identifier can itself be one of those kept. A
        // timer that is not kept dies at the end of each turn and frees its identifier.
        if (id == last)
            return;
    }
    // This leaves just the helper; the calling test goes on, which is why it checks the number
    // kept afterwards.
    QFAIL("identifier never given");
}

} // namespace

// Identifiers come from one sequence shared by the whole process, so outside the wrap-around test
// no fixed number is expected. Expected ticks are awaited with QTRY macros, which tolerate a slow
// machine; absent ticks are checked by waiting several intervals and comparing counts.
class TestKivTimer : public QObject
{
    Q_OBJECT
private slots:
    void identifiersFollowCreation();
    void identifiersStartAgainAfterTheLast_data();
    void identifiersStartAgainAfterTheLast();
    void startsOnceAndTicksToItsOwner();
    void intervalAndOwnerChanges();
    void startWithoutOwnerFails();
    void intervalIsCutToSixteenBits_data();
    void intervalIsCutToSixteenBits();
    void controlCallsItsOwner_data();
    void controlCallsItsOwner();
    void controlWithoutListenerSwallowsItsTicks();
    void controlIsNotReenteredByItsOwnTicks();
    void controlPassesOtherTicksOn();
    void destroyStopsForGood();
    void answersByName();
};

void TestKivTimer::identifiersFollowCreation()
{
    QObject owner;
    KIVTIMER first(&owner);
    std::unique_ptr<KIVTIMER> second = std::make_unique<KIVTIMER>(&owner);
    const uint16_t secondId = second->ID();
    // Holds because nothing else creates timers in between and the sequence is far from its end:
    // this test runs first, before the one that forces the wrap.
    QCOMPARE(secondId, uint16_t(first.ID() + 1));
    second.reset(); // a timer gone gives its identifier to nobody before the wrap
    KIVTIMER third(&owner);
    QCOMPARE(third.ID(), uint16_t(secondId + 1));
    QVERIFY(first.ID() >= 1);
}

// Held lists must be ascending, since the test uses the last entry as the point where its second
// round stops.
void TestKivTimer::identifiersStartAgainAfterTheLast_data()
{
    QTest::addColumn<QList<uint16_t>>("held");
    QTest::addColumn<uint16_t>("expected");
    QTest::newRow("none held") << QList<uint16_t>{} << uint16_t(1);
    QTest::newRow("1 held") << QList<uint16_t>{1} << uint16_t(2);
    QTest::newRow("1 to 3 held") << QList<uint16_t>{1, 2, 3} << uint16_t(4);
    QTest::newRow("1 and 3 held") << QList<uint16_t>{1, 3} << uint16_t(2);
}

void TestKivTimer::identifiersStartAgainAfterTheLast()
{
    QFETCH(QList<uint16_t>, held);
    QFETCH(uint16_t, expected);
    std::vector<std::unique_ptr<KIVTIMER>> kept;
    // First round: reach the end; the next round then hands out the identifiers to hold.
    giveIdentifiersUpTo(65535, {}, kept);
    // For 1 and 3 held, the round creates 1, 2 and 3, keeps the first and third and stops. An
    // empty list has no last entry, hence the check.
    if (!held.isEmpty())
        giveIdentifiersUpTo(held.last(), held, kept);
    QCOMPARE(int(kept.size()), int(held.size()));
    // Stops one short of the end, so the next two timers are 65535 and the first free identifier
    // after the wrap: 2 when 1 and 3 are held.
    giveIdentifiersUpTo(65534, {}, kept);
    QObject owner;
    KIVTIMER last(&owner);
    QCOMPARE(last.ID(), uint16_t(65535));
    KIVTIMER wrapped(&owner);
    QCOMPARE(wrapped.ID(), expected);
    for (const auto &t : kept)
        QVERIFY(t->ID() != wrapped.ID());
}

void TestKivTimer::startsOnceAndTicksToItsOwner()
{
    TickCounter owner;
    KIVTIMER timer(&owner, 10);
    QCOMPARE(timer.RUNNING(), false);
    QCOMPARE(timer.START(), true);
    // Starting a running timer answers false but leaves it running.
    QCOMPARE(timer.START(), false);
    QVERIFY(timer.RUNNING());
    QTRY_VERIFY(owner.ticks.value(timer.ID()) >= 2);
    timer.STOP();
    QCOMPARE(timer.RUNNING(), false);
    const int after = owner.ticks.value(timer.ID());
    // Six intervals long, enough for a timer that had not really stopped to tick again.
    QTest::qWait(60);
    QCOMPARE(owner.ticks.value(timer.ID()), after);
    // One entry means that no other identifier's ticks reached this owner.
    QCOMPARE(owner.ticks.size(), 1);
}

void TestKivTimer::intervalAndOwnerChanges()
{
    TickCounter first, second;
    KIVTIMER timer(&first, 1000);
    QCOMPARE(timer.INTERVAL(), uint16_t(1000));
    // On a stopped timer a new interval is only kept.
    QCOMPARE(timer.setINTERVAL(10), uint16_t(10));
    QCOMPARE(timer.RUNNING(), false);
    // Values that are no number are ignored, and the setter answers the interval still in force.
    QCOMPARE(timer.setINTERVAL(Value("fast")), uint16_t(10));
    QCOMPARE(timer.setINTERVAL(Value()), uint16_t(10));

    QVERIFY(timer.START());
    QTRY_VERIFY(first.ticks.value(timer.ID()) >= 1);
    // Another owner takes the running timer along.
    QCOMPARE(timer.setOWNER(Value(static_cast<QObject *>(&second))), static_cast<QObject *>(&second));
    QVERIFY(timer.RUNNING());
    // Taken after the handover, so any later tick at the old owner would change it.
    const int firstTicks = first.ticks.value(timer.ID());
    QTRY_VERIFY(second.ticks.value(timer.ID()) >= 1);
    QCOMPARE(first.ticks.value(timer.ID()), firstTicks);
    // Something that is no object changes nothing.
    QCOMPARE(timer.setOWNER(Value(5)), static_cast<QObject *>(&second));
    // NIL does not detach the owner either; it is treated like any other value that is no object.
    QCOMPARE(timer.setOWNER(Value()), static_cast<QObject *>(&second));
    QCOMPARE(timer.OWNER(), static_cast<QObject *>(&second));
    // A new interval while running keeps it running.
    QCOMPARE(timer.setINTERVAL(20), uint16_t(20));
    QVERIFY(timer.RUNNING());
}

void TestKivTimer::startWithoutOwnerFails()
{
    KIVTIMER none(nullptr);
    QCOMPARE(none.START(), false);
    QCOMPARE(none.RUNNING(), false);

    auto owner = std::make_unique<TickCounter>();
    KIVTIMER orphan(owner.get(), 10);
    // The timer outlives its owner here, so START must notice that the owner is gone and refuse.
    owner.reset();
    QCOMPARE(orphan.START(), false);
    QCOMPARE(orphan.RUNNING(), false);
}

void TestKivTimer::intervalIsCutToSixteenBits_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<uint16_t>("kept");
    QTest::newRow("zero") << 0.0 << uint16_t(0);
    QTest::newRow("largest") << 65535.0 << uint16_t(65535);
    // Limited, not wrapped: dropping the high bits would give 70000 - 65536 = 4464.
    QTest::newRow("too large") << 70000.0 << uint16_t(65535);
    QTest::newRow("negative") << -5.0 << uint16_t(0);
    // Rounded to the nearest whole number; cutting the fraction off would give 99.
    QTest::newRow("fraction") << 99.6 << uint16_t(100);
}

void TestKivTimer::intervalIsCutToSixteenBits()
{
    QFETCH(double, given);
    QFETCH(uint16_t, kept);
    QObject owner;
    // The same limits have to hold on both ways in, the constructor and the setter.
    KIVTIMER made(&owner, given);
    QCOMPARE(made.INTERVAL(), kept);
    KIVTIMER set(&owner);
    QCOMPARE(set.setINTERVAL(given), kept);
}

// Just a logical FALSE stops the timer. The number 0 and NIL are not taken for FALSE, so an owner
// that answers nothing useful keeps its ticks.
void TestKivTimer::controlCallsItsOwner_data()
{
    QTest::addColumn<Value>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("TRUE") << Value(true) << true;
    QTest::newRow("FALSE") << Value(false) << false;
    QTest::newRow("NIL") << Value() << true;
    QTest::newRow("number 0") << Value(0) << true;
    QTest::newRow("text") << Value("no") << true;
}

void TestKivTimer::controlCallsItsOwner()
{
    QFETCH(Value, answer);
    QFETCH(bool, goesOn);
    Owner owner;
    owner.answer = answer;
    auto *control = new KIVTIMERCONTROL(&owner, 101, QPoint(0, 0), QSize(10, 10));
    QVERIFY(control->isHidden());
    QCOMPARE(control->TIMER()->INTERVAL(), uint16_t(100));
    // The control is the owner of its inner timer: ticks reach the control first, which then calls
    // the window's method.
    QCOMPARE(control->TIMER()->OWNER(), static_cast<QObject *>(control));
    QCOMPARE(control->RUNNING(), false);
    control->TIMER()->setINTERVAL(10);
    control->START();
    QTRY_VERIFY(owner.calls >= 1);
    QCOMPARE(owner.seen, control);
    // The timer stands still while the owner works and is started again after the call, depending
    // on the answer.
    QCOMPARE(owner.runningDuringCall, false);
    QCOMPARE(control->RUNNING(), goesOn);
    if (goesOn) {
        const int calls = owner.calls;
        // Two more calls prove that the timer was really restarted, not merely reported as
        // running.
        QTRY_VERIFY(owner.calls >= calls + 2);
    } else {
        QTest::qWait(60);
        QCOMPARE(owner.calls, 1);
        // The answer is still FALSE, so this start yields one further call.
        control->START(); // stopped until started again
        QTRY_COMPARE(owner.calls, 2);
    }
}

void TestKivTimer::controlWithoutListenerSwallowsItsTicks()
{
    QWidget plainOwner;
    auto *control = new KIVTIMERCONTROL(&plainOwner, 1, QPoint(), QSize(1, 1));
    int ticks = 0;
    // Watches the control's events from outside, because a plain owner has no method that could
    // count them. It answers false so that the control still handles each tick itself.
    struct Spy : QObject
    {
        int *ticks;
        uint16_t id;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == TimerTickEvent::eventType() && static_cast<TimerTickEvent *>(e)->ID() == id)
                ++*ticks;
            return false;
        }
    } spy;
    spy.ticks = &ticks;
    spy.id = control->TIMER()->ID();
    control->installEventFilter(&spy);
    control->TIMER()->setINTERVAL(10);
    control->START();
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(control->RUNNING());

    // An owner whose method answers nothing keeps its timer too.
    SilentOwner silent;
    auto *other = new KIVTIMERCONTROL(&silent, 2, QPoint(), QSize(1, 1));
    other->TIMER()->setINTERVAL(10);
    other->START();
    QTRY_VERIFY(silent.calls >= 2);
    QVERIFY(other->RUNNING());
}

void TestKivTimer::controlIsNotReenteredByItsOwnTicks()
{
    Owner owner;
    owner.answer = Value(true);
    // Were the timer left running during the call, these waits would deliver ticks into a call not
    // yet finished.
    owner.pumpFor = 60; // six intervals of events inside each call
    auto *control = new KIVTIMERCONTROL(&owner, 1, QPoint(), QSize(1, 1));
    control->TIMER()->setINTERVAL(10);
    control->START();
    QTRY_VERIFY(owner.calls >= 3);
    QCOMPARE(owner.deepest, 1);
    control->STOP();
}

void TestKivTimer::controlPassesOtherTicksOn()
{
    // A tick of another timer on the control's window is not the control's business.
    Owner owner;
    owner.answer = Value(true);
    auto *control = new KIVTIMERCONTROL(&owner, 1, QPoint(), QSize(1, 1));
    // Owned by the control but with its own identifier; the control must tell the two apart and
    // not call its owner for this one.
    KIVTIMER foreign(control, 10);
    QVERIFY(foreign.START());
    QTest::qWait(60);
    QCOMPARE(owner.calls, 0);
    QCOMPARE(control->RUNNING(), false);
}

void TestKivTimer::destroyStopsForGood()
{
    Owner owner;
    owner.answer = Value(true);
    // Becomes null when the control is really deleted, which happens some time after DESTROY
    // returns.
    QPointer<KIVTIMERCONTROL> control = new KIVTIMERCONTROL(&owner, 1, QPoint(), QSize(1, 1));
    control->TIMER()->setINTERVAL(10);
    control->START();
    QTRY_VERIFY(owner.calls >= 1);
    control->DESTROY();
    QCOMPARE(control->RUNNING(), false);
    // The object still exists at this point, so a late START must be refused and not revive the
    // timer.
    control->START();
    QCOMPARE(control->RUNNING(), false);
    QTRY_VERIFY(control.isNull());
    const int calls = owner.calls;
    QTest::qWait(50);
    QCOMPARE(owner.calls, calls);
}

void TestKivTimer::answersByName()
{
    // Owners and menus reach the operations by their names alone.
    Owner owner;
    // FALSE ends the ticking after one call, which makes the exact count below dependable.
    owner.answer = Value(false);
    auto *control = new KIVTIMERCONTROL(&owner, 1, QPoint(), QSize(1, 1));
    control->TIMER()->setINTERVAL(10);
    QVERIFY(platform::runCommand(control, QStringLiteral("START")));
    bool running = false;
    QVERIFY(QMetaObject::invokeMethod(control, "RUNNING", Q_RETURN_ARG(bool, running)));
    QVERIFY(running);
    QTRY_COMPARE(owner.calls, 1);
    QVERIFY(QMetaObject::invokeMethod(control, "RUNNING", Q_RETURN_ARG(bool, running)));
    QVERIFY(!running);

    KIVTIMER *timer = nullptr;
    // The return type is matched by its name, so it has to be written with the namespace.
    QVERIFY(QMetaObject::invokeMethod(control, "TIMER", Q_RETURN_ARG(library::KIVTIMER *, timer)));
    QCOMPARE(timer, control->TIMER());
    bool started = false;
    // Goes to the inner timer directly; it can be started again although the owner's answer
    // stopped it before.
    QVERIFY(QMetaObject::invokeMethod(timer, "START", Q_RETURN_ARG(bool, started)));
    QVERIFY(started);
    QVERIFY(platform::runCommand(timer, QStringLiteral("STOP")));
    QVERIFY(!timer->RUNNING());
}

QTEST_MAIN(TestKivTimer)
#include "test_kivtimer.moc"
