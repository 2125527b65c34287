// The joystick control and its events, on fake joysticks: files and pipes in a temporary
// folder that speak the Linux joystick event format.
#include "classlib/system/KivJoystick.h"

#include "platform/runtime/Commands.h"

#include <QtTest>

#include <linux/joystick.h>
#include <sys/stat.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace library;
using platform::Value;

namespace {

// Builds one event as the raw bytes a read from a Linux joystick device returns. Events can be
// joined with + because each is a fixed 8 bytes with no separator. The time is a constant, so no
// test can depend on it.
QByteArray jsEvent(uint8_t type, uint8_t number, int16_t value)
{
    js_event e{};
    e.time = 1000;
    e.type = type;
    e.number = number;
    e.value = value;
    // QByteArray copies the bytes here, so the result outlives the local struct.
    return QByteArray(reinterpret_cast<const char *>(&e), sizeof e);
}

QByteArray button(uint8_t number, bool down, bool initial = false)
{
    // JS_EVENT_INIT is a flag added to the type, not a type of its own: an initial button event
    // has 0x81 where a live one has 0x01. A reader must mask it off to learn the kind.
    return jsEvent(JS_EVENT_BUTTON | (initial ? JS_EVENT_INIT : 0), number, down ? 1 : 0);
}

QByteArray axis(uint8_t number, int16_t value, bool initial = false)
{
    return jsEvent(JS_EVENT_AXIS | (initial ? JS_EVENT_INIT : 0), number, value);
}

// Joysticks 0 and 1 are files js0 and js1 of a temporary folder.
class FakeJoysticks
{
public:
    // Sends the control's device paths into the temporary folder for as long as this object lives.
    // `sub` is put before the file name, so a folder that does not exist stands for a system
    // without the joystick interface. The path() method leaves `sub` out, so plugFile and plugPipe
    // are of use only with the default.
    explicit FakeJoysticks(const QString &sub = QString())
        : hook_(joystickPathHook(), [this, sub](uint32_t n) {
              return dir_.filePath(sub + QStringLiteral("js%1").arg(n));
          })
    {
    }
    ~FakeJoysticks()
    {
        for (int fd : pipes_)
            ::close(fd);
    }
    QString path(uint32_t n) const { return dir_.filePath(QStringLiteral("js%1").arg(n)); }

    // A joystick whose whole story is already told: a file of events.
    void plugFile(uint32_t n, const QByteArray &events)
    {
        // QVERIFY and QCOMPARE return from this helper only; the calling test goes on, though it
        // is marked as failed. The events reach the disk when `f` goes out of scope, before a
        // control can read them.
        QFile f(path(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(events), events.size());
    }
    // A live joystick: a named pipe the test keeps open and writes events into.
    int plugPipe(uint32_t n)
    {
        const QByteArray p = QFile::encodeName(path(n));
        // Fails if the name is already taken, so a test that plugs the same number in again has to
        // remove the old file first.
        if (::mkfifo(p.constData(), 0600) != 0)
            return -1;
        // On Linux, opening a named pipe for reading and writing succeeds without a partner at the
        // other end. It also keeps a writer present, so the control finds an empty pipe between
        // events, not an end of file.
        const int fd = ::open(p.constData(), O_RDWR | O_NONBLOCK);
        pipes_.append(fd);
        return fd;
    }
    static void send(int fd, const QByteArray &events)
    {
        // One write carries the whole batch, so events joined by the caller arrive together and in
        // order.
        QCOMPARE(::write(fd, events.constData(), size_t(events.size())), ssize_t(events.size()));
    }

private:
    // Declared before hook_, which captures this object and uses dir_. Members are destroyed in
    // reverse order, so the hook is gone before the folder is.
    QTemporaryDir dir_;
    platform::ScopedHook<JoystickPaths> hook_;
    // Keeps the descriptor of a pipe even after its file has been removed, so both the old and the
    // new pipe of a replugged joystick are closed at the end.
    QList<int> pipes_;
};

// The values of one event, copied inside the handler so that a test can check them later without
// holding on to the event pointer.
struct Seen
{
    QString method;
    uint32_t message;
    uint64_t wParam;
    int32_t x, y, z;
    bool b1, b2, b3, b4;
};

// An owner window that notes every joystick event it is called with.
class Owner : public QWidget
{
    Q_OBJECT
public:
    QList<Seen> seen;
    // Q_INVOKABLE puts the handler into the meta-object, where it can be found by name. The
    // parameter type is written with its namespace because moc records the spelling as it stands.
    Q_INVOKABLE void ONKIVJOYBUTTONDOWN(library::KIVJOYSTICKEVENT *e) { note("down", e); }
    Q_INVOKABLE void ONKIVJOYBUTTONUP(library::KIVJOYSTICKEVENT *e) { note("up", e); }
    Q_INVOKABLE void ONKIVJOYMOVE(library::KIVJOYSTICKEVENT *e) { note("move", e); }
    Q_INVOKABLE void ONKIVJOYZMOVE(library::KIVJOYSTICKEVENT *e) { note("zmove", e); }
    int count(const QString &method) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.method == method; }));
    }

private:
    void note(const char *method, KIVJOYSTICKEVENT *e)
    {
        // Filled by position: the order here must match the order of the fields in Seen.
        seen.append({QString::fromLatin1(method), e->UMSG, e->WPARAM, e->POSX(), e->POSY(), e->POSZ(),
                     e->ISBUTTON1DOWN(), e->ISBUTTON2DOWN(), e->ISBUTTON3DOWN(), e->ISBUTTON4DOWN()});
    }
};

// An owner that listens to moves only.
class MoveOwner : public QWidget
{
    Q_OBJECT
public:
    int moves = 0;
    Q_INVOKABLE void ONKIVJOYMOVE(library::KIVJOYSTICKEVENT *) { ++moves; }
};

} // namespace

// Each test sets up its FakeJoysticks before any control. Locals are destroyed in reverse order,
// so the controls go while the path hook and the folder still stand.
class TestKivJoystick : public QObject
{
    Q_OBJECT
private slots:
    void withoutJoystickInterface();
    void interfaceWithoutJoystick();
    void readsTheStateADeviceStartsWith();
    void scaling_data();
    void scaling();
    void identifierRules();
    void messagesReachTheOwner();
    void ownerHearsOnlyWhatItHasMethodsFor();
    void thresholdHoldsBackSmallMoves();
    void openingTheOtherJoystickReleasesTheFirst();
    void oneWindowHoldsAJoystickAtATime();
    void unpluggedJoystickAnswersAsNone();
    void heldJoystickPluggedInAgainSendsAgain_data();
    void heldJoystickPluggedInAgainSendsAgain();
    void endlessOrTornDeviceIsReadSafely();
};

void TestKivJoystick::withoutJoystickInterface()
{
    // With the folder itself missing, ISDRIVER answers false. The next test has the folder but no
    // device in it, and there ISDRIVER is true while ISPLUGGED is false.
    FakeJoysticks none(QStringLiteral("no-such-folder/"));
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.isHidden());
    QCOMPARE(joy.ISDRIVER(), false);
    QCOMPARE(joy.ISPLUGGED(), false);
    QCOMPARE(joy.OPEN(), false);
    QCOMPARE(joy.ISOPEN(), false);
    QCOMPARE(joy.ISBUTTON1DOWN(), false);
    QCOMPARE(joy.AXESCOUNT(), 0u);
    QCOMPARE(joy.BUTTONSCOUNT(), 0u);
    QCOMPARE(joy.MAXAXES(), 0u);
    QCOMPARE(joy.MAXBUTTONS(), 0u);
    QCOMPARE(joy.PRODUCTNAME(), QString());
    QCOMPARE(joy.POSX(), 0u);
    // The setter answers the threshold now in force. Without a joystick the 100 is not taken, so
    // both calls give 0.
    QCOMPARE(joy.setINTERVAL(100), 0u);
    QCOMPARE(joy.INTERVAL(), 0u);
}

void TestKivJoystick::interfaceWithoutJoystick()
{
    FakeJoysticks folder;
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QCOMPARE(joy.ISDRIVER(), true);
    QCOMPARE(joy.ISPLUGGED(), false);
    QCOMPARE(joy.OPEN(), false);
    QCOMPARE(joy.OPEN(Value(1)), false);
    // The failed OPEN(Value(1)) has still moved the control to joystick 1, although no device is
    // there.
    QCOMPARE(joy.IDENTIFIER(), 1u);
    QCOMPARE(joy.setINTERVAL(100), 0u);
    QCOMPARE(joy.POSY(), 0u);
}

void TestKivJoystick::readsTheStateADeviceStartsWith()
{
    FakeJoysticks sticks;
    // What the joystick interface sends first: every axis and button as it stands.
    sticks.plugFile(0, axis(0, -32767, true) + axis(1, 32767, true) + axis(2, 0, true) + button(0, true, true)
                           + button(1, false, true) + button(2, true, true) + button(3, false, true)
                           + button(4, true, true));
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.ISPLUGGED());
    QCOMPARE(joy.AXESCOUNT(), 3u);
    QCOMPARE(joy.BUTTONSCOUNT(), 5u);
    QCOMPARE(joy.MAXAXES(), 3u);
    QCOMPARE(joy.MAXBUTTONS(), 5u);
    QCOMPARE(joy.POSX(), 0u);
    QCOMPARE(joy.POSY(), 65535u);
    // An event of value 0 becomes (0 + 32767) * 65535 / 65534 = 32767.5, rounded up to 32768. An
    // axis that has sent nothing reads 32767 instead, as other tests here show.
    QCOMPARE(joy.POSZ(), 32768u); // the interface's centre is half way, 32,767.5
    QCOMPARE(joy.ISBUTTON1DOWN(), true);
    QCOMPARE(joy.ISBUTTON2DOWN(), false);
    QCOMPARE(joy.ISBUTTON3DOWN(), true);
    QCOMPARE(joy.ISBUTTON4DOWN(), false);
    // Positions follow the ranges; below 0 a position answers 0.
    joy.setXRANGE({-100, 100});
    joy.setYRANGE({0, 10});
    joy.setZRANGE({-100, 100});
    // The raw 0 scales to -100, which the unsigned POSX answers as 0. POSZ below is 0 for another
    // reason: raw 32768 scales to about 0.0015 and rounds to 0.
    QCOMPARE(joy.POSX(), 0u);
    QCOMPARE(joy.POSY(), 10u);
    QCOMPARE(joy.POSZ(), 0u);
    QCOMPARE(joy.XRANGE(), (RANGE{-100, 100}));
}

void TestKivJoystick::scaling_data()
{
    QTest::addColumn<QString>("axisName");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("expected");
    QTest::newRow("full range, left") << "x" << 0 << 65535 << 0 << 0;
    QTest::newRow("full range, right reaches the top") << "x" << 0 << 65535 << 65535 << 65535;
    QTest::newRow("full range, centre") << "x" << 0 << 65535 << 32767 << 32767;
    QTest::newRow("signed, left") << "x" << -100 << 100 << 0 << -100;
    QTest::newRow("signed, right reaches the top") << "x" << -100 << 100 << 65535 << 100;
    QTest::newRow("signed, centre rounds to 0") << "x" << -100 << 100 << 32767 << 0;
    // 49151 * 200 / 65535 is about 149.999; added to -100 this gives 49.999, rounded to 50.
    QTest::newRow("signed, three quarters") << "x" << -100 << 100 << 49151 << 50;
    // 3276 * 10 / 65535 is about 0.4999 and rounds to 0; 3277 gives about 0.50004 and rounds to 1.
    // The pair pins the rounding to nearest.
    QTest::newRow("small, just below a half") << "x" << 0 << 10 << 3276 << 0;
    QTest::newRow("small, just above a half") << "x" << 0 << 10 << 3277 << 1;
    // With both ends equal, the raw value no longer matters and the answer is that end.
    QTest::newRow("empty range") << "x" << 1000 << 1000 << 40000 << 1000;
    QTest::newRow("y in the high word") << "y" << -100 << 100 << 65535 << 100;
    QTest::newRow("z of a z move") << "z" << 0 << 1000 << 65535 << 1000;
}

void TestKivJoystick::scaling()
{
    QFETCH(QString, axisName);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, raw);
    QFETCH(int, expected);
    // No device is needed: the events are built by hand, and only the control's ranges enter the
    // result.
    FakeJoysticks none(QStringLiteral("no-such-folder/"));
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    const RANGE range{min, max};
    if (axisName == "x") {
        joy.setXRANGE(range);
        // The position travels packed, x in the low 16 bits and y in the next 16. With `raw` as
        // the whole value y is 0, and z, which this message does not carry, answers -1.
        KIVJOYSTICKEVENT e(&joy, MM_JOY1MOVE, 0, raw, &joy);
        QCOMPARE(e.POSX(), expected);
        QCOMPARE(e.POSY(), 0);
        QCOMPARE(e.POSZ(), -1);
    } else if (axisName == "y") {
        joy.setYRANGE(range);
        // Widened to 64 bits before the shift, since 65535 << 16 does not fit a 32-bit int. A
        // button message carries x and y just as a move does.
        KIVJOYSTICKEVENT e(&joy, MM_JOY2BUTTONDOWN, 0, int64_t(raw) << 16, &joy);
        QCOMPARE(e.POSY(), expected);
        QCOMPARE(e.POSZ(), -1);
    } else {
        joy.setZRANGE(range);
        // A z move has z in the low word, the place of x in other messages, so x and y answer -1
        // here.
        KIVJOYSTICKEVENT e(&joy, MM_JOY1ZMOVE, 0, raw, &joy);
        QCOMPARE(e.POSZ(), expected);
        QCOMPARE(e.POSX(), -1);
        QCOMPARE(e.POSY(), -1);
    }
    QCOMPARE(scaleJoystickPosition(uint16_t(raw), range), int64_t(expected));
}

void TestKivJoystick::identifierRules()
{
    FakeJoysticks sticks;
    sticks.plugFile(0, axis(0, 0, true));
    sticks.plugFile(1, axis(0, 0, true));
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QCOMPARE(joy.IDENTIFIER(), 0u);
    // A refused number is not an error: the setter answers the identifier still in force. Out of
    // range, fractional, text and negative values all leave it at 0, even the text "1".
    QCOMPARE(joy.setIDENTIFIER(2), 0u);
    QCOMPARE(joy.setIDENTIFIER(0.5), 0u);
    QCOMPARE(joy.setIDENTIFIER(Value("1")), 0u);
    QCOMPARE(joy.setIDENTIFIER(-1), 0u);
    // The threshold goes along to the other joystick.
    QCOMPARE(joy.setINTERVAL(500), 500u);
    QCOMPARE(joy.setIDENTIFIER(1), 1u);
    QCOMPARE(joy.INTERVAL(), 500u);
    // Open, the number stays.
    QVERIFY(joy.OPEN());
    QCOMPARE(joy.setIDENTIFIER(0), 1u);
    // Neither does asking to open a joystick that cannot be there change anything.
    QCOMPARE(joy.OPEN(Value(2)), true);
    QCOMPARE(joy.IDENTIFIER(), 1u);
    joy.CLOSE();
    QCOMPARE(joy.ISOPEN(), false);
    QCOMPARE(joy.setIDENTIFIER(0), 0u);
}

void TestKivJoystick::messagesReachTheOwner()
{
    FakeJoysticks sticks;
    const int pipe = sticks.plugPipe(0);
    QVERIFY(pipe >= 0);
    Owner owner;
    // The owner is the parent and deletes the control. As `owner` is declared after `sticks`, this
    // happens before the fake devices are taken away.
    auto *joy = new KIVJOYSTICKCTRL(&owner, 1, QPoint(), QSize(1, 1));
    joy->setXRANGE({-100, 100});
    QVERIFY(joy->OPEN());
    QVERIFY(joy->ISOPEN());

    FakeJoysticks::send(pipe, button(0, true));
    // QTRY_COMPARE runs the event loop until the count is reached, which gives the control its
    // chance to read the pipe and call the owner.
    QTRY_COMPARE(owner.seen.size(), 1);
    Seen s = owner.seen.at(0);
    QCOMPARE(s.method, QString("down"));
    QCOMPARE(s.message, uint32_t(MM_JOY1BUTTONDOWN));
    // The word joins the button that changed with the buttons now held: 0x0100 | 0x0001. On
    // release further down only the change bit 0x0100 is left.
    QCOMPARE(s.wParam, uint64_t(JOY_BUTTON1CHG | JOY_BUTTON1));
    QVERIFY(s.b1 && !s.b2);
    QCOMPARE(s.z, -1);

    FakeJoysticks::send(pipe, axis(0, 32767));
    QTRY_COMPARE(owner.seen.size(), 2);
    s = owner.seen.at(1);
    QCOMPARE(s.method, QString("move"));
    QCOMPARE(s.message, uint32_t(MM_JOY1MOVE));
    // Raw 65535 in the range -100 to 100 is its top, 100.
    QCOMPARE(s.x, 100);
    QCOMPARE(s.y, 32767); // y still at the centre, in the default range
    QCOMPARE(s.z, -1);
    QVERIFY(s.b1);

    FakeJoysticks::send(pipe, axis(2, -32767));
    QTRY_COMPARE(owner.seen.size(), 3);
    s = owner.seen.at(2);
    QCOMPARE(s.method, QString("zmove"));
    QCOMPARE(s.message, uint32_t(MM_JOY1ZMOVE));
    QCOMPARE(s.x, -1);
    QCOMPARE(s.y, -1);
    QCOMPARE(s.z, 0);

    FakeJoysticks::send(pipe, button(0, false));
    QTRY_COMPARE(owner.seen.size(), 4);
    s = owner.seen.at(3);
    QCOMPARE(s.method, QString("up"));
    QCOMPARE(s.message, uint32_t(MM_JOY1BUTTONUP));
    QCOMPARE(s.wParam, uint64_t(JOY_BUTTON1CHG));
    QVERIFY(!s.b1);

    // Closed, nothing more comes.
    joy->CLOSE();
    FakeJoysticks::send(pipe, button(1, true));
    // Absence cannot be waited for with QTRY_COMPARE, so a fixed time is given in which a wrong
    // message could arrive.
    QTest::qWait(50);
    QCOMPARE(owner.seen.size(), 4);
    // The event sent after CLOSE was still in the pipe. Asking for the state reads it, so queries
    // work on a closed control while messages do not.
    QCOMPARE(joy->ISBUTTON2DOWN(), true);
}

void TestKivJoystick::ownerHearsOnlyWhatItHasMethodsFor()
{
    FakeJoysticks sticks;
    const int pipe = sticks.plugPipe(0);
    MoveOwner owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.OPEN());
    // Four events in one write, of which just the one for axis 1 is a move; axis 2 is z and has a
    // handler name of its own. The buttons and z must be dropped without stopping the events after
    // them.
    FakeJoysticks::send(pipe, button(0, true) + axis(1, 100) + button(0, false) + axis(2, 5));
    QTRY_COMPARE(owner.moves, 1);
    QTest::qWait(30);
    QCOMPARE(owner.moves, 1);
}

void TestKivJoystick::thresholdHoldsBackSmallMoves()
{
    FakeJoysticks sticks;
    const int pipe = sticks.plugPipe(0);
    Owner owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.OPEN());
    QCOMPARE(joy.setINTERVAL(1000), 1000u);
    // 400 and 900 interface units are about 400 and 900 raw units from the centre.
    FakeJoysticks::send(pipe, axis(0, 400) + axis(1, -900));
    FakeJoysticks::send(pipe, button(3, true)); // marks the end of the small moves
    // Events are handled in order, so once the button has been heard, the two small moves before
    // it have been judged as well and the count of 0 is final.
    QTRY_COMPARE(owner.count("down"), 1);
    QCOMPARE(owner.count("move"), 0);
    FakeJoysticks::send(pipe, axis(0, 2000));
    QTRY_COMPARE(owner.count("move"), 1);
    // (2000 + 32767) * 65535 / 65534 is about 34767.53, so x is 34768, some 2000 from the centre
    // and past the threshold of 1000.
    QCOMPARE(owner.seen.last().x, int(std::lround((2000 + 32767.0) * 65535 / 65534)));
    // A move carries the held buttons without a change bit; button 4 is still down from the
    // marker.
    QCOMPARE(owner.seen.last().wParam, uint64_t(JOY_BUTTON4));
}

void TestKivJoystick::openingTheOtherJoystickReleasesTheFirst()
{
    FakeJoysticks sticks;
    const int first = sticks.plugPipe(0);
    const int second = sticks.plugPipe(1);
    Owner ownerA, ownerB;
    KIVJOYSTICKCTRL a(&ownerA, 1, QPoint(), QSize(1, 1));
    KIVJOYSTICKCTRL b(&ownerB, 1, QPoint(), QSize(1, 1));
    QVERIFY(a.OPEN());
    QCOMPARE(a.setINTERVAL(700), 700u);
    QCOMPARE(a.INTERVAL(), 700u);
    // Both controls start with identifier 0, and a second control cannot open a joystick another
    // one holds.
    QVERIFY(!b.OPEN()); // joystick 0 is a's
    // Opening a different, present joystick while one is held moves the control over: joystick 0
    // becomes free for b, and the threshold of 700 goes along.
    QVERIFY(a.OPEN(Value(1)));
    QCOMPARE(a.IDENTIFIER(), 1u);
    QCOMPARE(a.INTERVAL(), 700u);
    QVERIFY(b.OPEN());

    FakeJoysticks::send(second, button(1, true));
    FakeJoysticks::send(first, button(2, true));
    QTRY_COMPARE(ownerA.seen.size(), 1);
    QTRY_COMPARE(ownerB.seen.size(), 1);
    // Joystick numbers count from 0 but the message names from 1, so joystick 1 sends the MM_JOY2
    // messages. Buttons shift the same way: number 1 is JOY_BUTTON2.
    QCOMPARE(ownerA.seen.at(0).message, uint32_t(MM_JOY2BUTTONDOWN));
    QCOMPARE(ownerA.seen.at(0).wParam, uint64_t(JOY_BUTTON2CHG | JOY_BUTTON2));
    QCOMPARE(ownerB.seen.at(0).message, uint32_t(MM_JOY1BUTTONDOWN));
    QCOMPARE(ownerB.seen.at(0).wParam, uint64_t(JOY_BUTTON3CHG | JOY_BUTTON3));
}

void TestKivJoystick::oneWindowHoldsAJoystickAtATime()
{
    FakeJoysticks sticks;
    QVERIFY(sticks.plugPipe(0) >= 0);
    QWidget owner;
    // Held by a unique_ptr so that the test decides when it goes, although the owner is its parent
    // too.
    auto b = std::make_unique<KIVJOYSTICKCTRL>(&owner, 2, QPoint(), QSize(1, 1));
    {
        KIVJOYSTICKCTRL a(&owner, 1, QPoint(), QSize(1, 1));
        QVERIFY(a.OPEN());
        QCOMPARE(b->OPEN(), false);
        a.CLOSE();
        // CLOSE alone frees the joystick for another control of the same owner; `a` need not be
        // destroyed first.
        QVERIFY(b->OPEN());
        b->CLOSE();
        QVERIFY(a.OPEN());
    } // a control that goes lets its joystick go
    QVERIFY(b->OPEN());
    // By name, as a menu or an owner reaches it; DESTROY lets the joystick go at once.
    bool open = false;
    QVERIFY(QMetaObject::invokeMethod(b.get(), "ISOPEN", Q_RETURN_ARG(bool, open)));
    QVERIFY(open);
    QVERIFY(platform::runCommand(b.get(), QStringLiteral("DESTROY")));
    QVERIFY(!b->ISOPEN());
    KIVJOYSTICKCTRL c(&owner, 3, QPoint(), QSize(1, 1));
    QVERIFY(c.OPEN());
    // Without release() the unique_ptr would delete the control a second time. The wait below
    // gives the event loop its turn while the owner and the folder still exist.
    b.release(); // DESTROY hands it to the event loop to delete
    QTest::qWait(0);
}

void TestKivJoystick::unpluggedJoystickAnswersAsNone()
{
    FakeJoysticks sticks;
    sticks.plugFile(0, axis(0, 32767, true) + button(0, true, true));
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.OPEN());
    QCOMPARE(joy.POSX(), 65535u);
    QVERIFY(QFile::remove(sticks.path(0)));
    QCOMPARE(joy.ISPLUGGED(), false);
    // The last known position, 65535, must not linger once the device file is gone.
    QCOMPARE(joy.POSX(), 0u);
    QCOMPARE(joy.ISBUTTON1DOWN(), false);
    QCOMPARE(joy.AXESCOUNT(), 0u);
    // Holding and being plugged in are separate states: the control keeps its claim on the
    // joystick until CLOSE.
    QCOMPARE(joy.ISOPEN(), true);
    joy.CLOSE();
    QCOMPARE(joy.ISOPEN(), false);
}

void TestKivJoystick::heldJoystickPluggedInAgainSendsAgain_data()
{
    // In the first row nothing asks the control while the device is away, so it must notice the
    // new file by itself. In the second, ISPLUGGED has already found the joystick missing, and
    // that must not stop later messages.
    QTest::addColumn<bool>("askedMeanwhile"); // whether the program asked for it unplugged
    QTest::newRow("waiting for its messages") << false;
    QTest::newRow("asked while unplugged") << true;
}

void TestKivJoystick::heldJoystickPluggedInAgainSendsAgain()
{
    QFETCH(bool, askedMeanwhile);
    FakeJoysticks sticks;
    const int pipe = sticks.plugPipe(0);
    QVERIFY(pipe >= 0);
    Owner owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.OPEN());
    FakeJoysticks::send(pipe, button(0, true));
    QTRY_COMPARE(owner.seen.size(), 1);

    // Unplugged, its device file goes; plugged in again, a new one takes its place and
    // starts with the state of the joystick.
    QVERIFY(QFile::remove(sticks.path(0)));
    if (askedMeanwhile)
        QCOMPARE(joy.ISPLUGGED(), false);
    // The first pipe's descriptor is still open in `sticks`, so its reader sees no end of file.
    // What tells the control of the change is the file at the path.
    const int again = sticks.plugPipe(0);
    QVERIFY(again >= 0);
    // The initial event sets the state without calling the owner, so the count goes from 1 to 2
    // and not to 3. It still shows in the next message: 0x0200 for the change of button 2, plus
    // 0x0003 for both buttons held.
    FakeJoysticks::send(again, button(0, true, true) + button(1, true));
    QTRY_COMPARE(owner.seen.size(), 2);
    QCOMPARE(owner.seen.at(1).message, uint32_t(MM_JOY1BUTTONDOWN));
    QCOMPARE(owner.seen.at(1).wParam, uint64_t(JOY_BUTTON2CHG | JOY_BUTTON1 | JOY_BUTTON2));
    QVERIFY(joy.ISOPEN());
    QVERIFY(joy.ISPLUGGED());
}

void TestKivJoystick::endlessOrTornDeviceIsReadSafely()
{
    FakeJoysticks sticks;
    // A device that never runs dry: each question reads a bounded piece of it.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), sticks.path(0)));
    // A file whose last event is cut short: the whole ones count, the torn one waits.
    sticks.plugFile(1, axis(0, 32767, true) + button(1, true, true) + button(0, true, true).left(5));
    QWidget owner;
    KIVJOYSTICKCTRL joy(&owner, 1, QPoint(), QSize(1, 1));
    QVERIFY(joy.ISPLUGGED());
    // Zero bytes form events of type 0, neither axis nor button, so x stays at its untouched
    // centre and no axis is counted.
    QCOMPARE(joy.POSX(), 32767u);
    QCOMPARE(joy.AXESCOUNT(), 0u);
    QVERIFY(joy.OPEN());
    joy.CLOSE();
    QCOMPARE(joy.setIDENTIFIER(1), 1u);
    QCOMPARE(joy.POSX(), 65535u);
    QCOMPARE(joy.ISBUTTON2DOWN(), true);
    // Its event was cut to 5 of 8 bytes, so the press is not taken in.
    QCOMPARE(joy.ISBUTTON1DOWN(), false);
    // Just button number 1 was reported whole, yet the count is 2: it follows from the highest
    // number seen, plus one, and not from how many buttons have sent something.
    QCOMPARE(joy.BUTTONSCOUNT(), 2u);
}

// The moc output included below also covers Owner and MoveOwner; all three Q_OBJECT classes are
// defined in a .cpp, so the include has to come after them.
QTEST_MAIN(TestKivJoystick)
#include "test_kivjoystick.moc"
