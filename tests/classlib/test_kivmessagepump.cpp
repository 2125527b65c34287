// The modal message pump on real windows: which windows it disables and enables again,
// which input it lets through, and how its loop ends.
#include "classlib/system/KivMessagePump.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace library;

namespace {

// Runs `step` once the pump's loop is running, then ends the loop.
void duringLoop(KIVMESSAGEPUMP &pump, std::function<void()> step)
{
    // A zero-delay timer fires only when an event loop turns, so this is called before DOMODAL and
    // the step then runs inside it. `step` is copied into the lambda because the parameter is gone
    // by then, while the pump and whatever the step refers to must outlive the loop.
    QTimer::singleShot(0, &pump, [&pump, step] {
        step();
        pump.STOPMODAL();
    });
}

// A window that counts the keys it receives itself and holds an edit field.
class Window : public QWidget
{
public:
    // Qt::Window keeps a window with a parent a top-level window; without it the widget would be
    // embedded in the parent as a control.
    explicit Window(QWidget *parent = nullptr) : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
    {
        edit = new QLineEdit(this);
        // The edit field has no layout and stays in the top left corner, so a click at (150, 50),
        // as in childrenBlocked, lands on the window itself.
        resize(200, 60);
    }
    QLineEdit *edit;
    int keys = 0;
    int clicks = 0;
    int posted = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
    bool event(QEvent *e) override
    {
        // User events are counted and end here. Everything else must go on to QWidget, which calls
        // the key and mouse handlers above.
        if (e->type() == QEvent::User) {
            ++posted;
            return true;
        }
        return QWidget::event(e);
    }
};

// Ends the running loops with -1 should the end under test never come, so a fault fails
// the check instead of leaving a loop waiting.
class Watchdog
{
public:
    Watchdog()
    {
        timer_.setSingleShot(true);
        // exit() ends every running loop of the thread, so nested loops come back too, and exec()
        // then returns -1 instead of the code a test expects.
        QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        // The timer is a member, so leaving the test stops it and no late exit reaches the next
        // test.
        timer_.start(10000);
    }

private:
    QTimer timer_;
};

// The state of the other window when the loop starts. DisabledDuring starts out like
// VisibleEnabled and is disabled by the step inside the loop.
enum class Before { VisibleEnabled, Hidden, Disabled, DisabledDuring };

} // namespace

// addColumn and QFETCH carry the enum in a QVariant and need it as a metatype. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Before)

class TestKivMessagePump : public QObject
{
    Q_OBJECT
private slots:
    void enablesAgainExactlyWhatItDisabled_data();
    void enablesAgainExactlyWhatItDisabled();
    void freeFunctions();
    void showsTheModalWindow();
    void dropsOnlyInputForOtherWindows();
    void childrenBlocked_data();
    void childrenBlocked();
    void dialogsRunFromTheLoopWork();
    void modalWindowWithAParentStaysUsable();
    void stopping_data();
    void stopping();
    void stopTakenBackKeepsTheLoop_data();
    void stopTakenBackKeepsTheLoop();
    void destroyedWindowEndsTheLoop();
    void nestedPumpsKeepTheirOwnSets();
    void arrowCursorWhileModal();
    void quitReachesTheApplicationsLoop();
    void quitBeforeTheApplicationsLoopWaitsForIt();
};

void TestKivMessagePump::enablesAgainExactlyWhatItDisabled_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("disabledDuring");
    QTest::addColumn<bool>("enabledAfter");
    QTest::addColumn<bool>("visibleAfter");
    QTest::newRow("visible and enabled") << Before::VisibleEnabled << true << true << true;
    // A hidden window is passed over: it stays enabled during the loop and is not shown by the
    // pump afterwards.
    QTest::newRow("hidden") << Before::Hidden << false << true << false;
    // It is seen disabled in the loop, but not by the pump's doing, so the pump must leave it
    // disabled at the end.
    QTest::newRow("already disabled") << Before::Disabled << true << false << true;
    // The pump has already disabled this window when the step does so again. It is therefore in
    // the pump's set and comes back enabled.
    QTest::newRow("disabled by the loop's own work") << Before::DisabledDuring << true << true << true;
}

void TestKivMessagePump::enablesAgainExactlyWhatItDisabled()
{
    QFETCH(Before, before);
    QFETCH(bool, disabledDuring);
    QFETCH(bool, enabledAfter);
    QFETCH(bool, visibleAfter);
    Window other;
    if (before != Before::Hidden)
        other.show();
    if (before == Before::Disabled)
        other.setEnabled(false);
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    // The step only records what it sees and the checks follow after DOMODAL, since a failing
    // QVERIFY inside the lambda would leave just the lambda.
    bool seenDisabled = false;
    bool modalEnabled = false;
    duringLoop(pump, [&] {
        if (before == Before::DisabledDuring)
            other.setEnabled(false);
        seenDisabled = !other.isEnabled();
        modalEnabled = modal.isEnabled();
    });
    pump.DOMODAL();
    QCOMPARE(seenDisabled, disabledDuring);
    QVERIFY(modalEnabled);
    QCOMPARE(other.isEnabled(), enabledAfter);
    QCOMPARE(other.isVisible(), visibleAfter);
    QVERIFY(modal.isEnabled());
    QVERIFY(pump.disabledWindows().isEmpty());
}

void TestKivMessagePump::freeFunctions()
{
    Window shown, hidden, disabled, left;
    shown.show();
    disabled.show();
    disabled.setEnabled(false);
    left.show();
    // Held by pointer so that it can be destroyed between the disabling and the enabling call.
    auto gone = std::make_unique<Window>();
    gone->show();
    const WindowList all = KIVENUMTHREADWINDOWS();
    for (QWidget *w : {static_cast<QWidget *>(&shown), static_cast<QWidget *>(&hidden),
                       static_cast<QWidget *>(&disabled), static_cast<QWidget *>(gone.get())})
        QVERIFY(all.contains(w));
    QVERIFY(!all.contains(shown.edit)); // controls are no top-level windows

    const WindowList list{&hidden, &shown, &disabled, &left, gone.get()};
    // Of the five windows, the hidden one and the already disabled one are passed over and `left`
    // is excepted by the second argument. The result names just those really disabled, in the
    // order of the list.
    const WindowList done = KIVDISABLEWINDOWS(list, WindowList{&left});
    QCOMPARE(done, (WindowList{&shown, gone.get()}));
    QVERIFY(!shown.isEnabled());
    QVERIFY(left.isEnabled());
    QVERIFY(hidden.isEnabled());

    gone.reset(); // a window that went in between is passed over
    left.setEnabled(false);
    // `shown` is in this list twice, directly and through `done`, which does no harm. `left` was
    // disabled by the test and is enabled all the same: the function goes by the list, less the
    // exceptions, and not by who disabled a window.
    KIVENABLEWINDOWS(WindowList{&shown, &left, &disabled} + done, WindowList{&disabled});
    QVERIFY(shown.isEnabled());
    QVERIFY(left.isEnabled());
    QVERIFY(!disabled.isEnabled());
}

void TestKivMessagePump::showsTheModalWindow()
{
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    bool visible = false;
    // The test never calls show() on the window, so being visible here is DOMODAL's work. It also
    // stays visible after the loop.
    duringLoop(pump, [&] { visible = modal.isVisible(); });
    pump.DOMODAL();
    QVERIFY(visible);
    QVERIFY(modal.isVisible());
    // The same pump runs again.
    int runs = 0;
    // The first run ended with a stop. If that stop were still in force, the second loop would end
    // before its step and `runs` would stay 0.
    duringLoop(pump, [&] { ++runs; });
    pump.DOMODAL();
    QCOMPARE(runs, 1);
}

void TestKivMessagePump::dropsOnlyInputForOtherWindows()
{
    Window modal;
    Window later; // shown during the loop, so never disabled by it
    KIVMESSAGEPUMP pump(&modal);
    int ticks = 0;
    duringLoop(pump, [&] {
        later.show();
        QTest::keyClicks(modal.edit, "abc");
        // QTest hands the keys straight to the widget. As this window is enabled, only the pump's
        // own filtering can keep them from the edit field.
        QTest::keyClicks(later.edit, "xyz");
        QTest::mouseClick(later.edit, Qt::LeftButton);
        QCoreApplication::postEvent(&later, new QEvent(QEvent::User));
        QTimer::singleShot(0, &later, [&] { ++ticks; });
        QCoreApplication::sendPostedEvents();
        // Turns the event loop while the pump is still modal, so the timer above can fire before
        // duringLoop asks for the stop.
        QTest::qWait(20);
    });
    pump.DOMODAL();
    QCOMPARE(modal.edit->text(), QString("abc"));
    QCOMPARE(later.edit->text(), QString());
    QCOMPARE(later.posted, 1); // posted events are no input: they arrive
    QCOMPARE(ticks, 1);
    // Afterwards input reaches every window again.
    QTest::keyClicks(later.edit, "xyz");
    QCOMPARE(later.edit->text(), QString("xyz"));
}

void TestKivMessagePump::childrenBlocked_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::newRow("children get their input") << false;
    QTest::newRow("children blocked") << true;
}

void TestKivMessagePump::childrenBlocked()
{
    QFETCH(bool, blocked);
    Window modal;
    KIVMESSAGEPUMP pump(&modal, blocked);
    duringLoop(pump, [&] {
        QTest::keyClicks(modal.edit, "abc");
        QTest::mouseClick(modal.edit, Qt::LeftButton);
        // The only key sent to the window itself. Those sent to the edit field are either taken by
        // it or dropped, so `keys` must be exactly 1 in both rows.
        QTest::keyClick(&modal, Qt::Key_A);
        // As the window system delivers it: to the window first, then to the widget.
        QTest::mouseClick(modal.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    });
    pump.DOMODAL();
    QCOMPARE(modal.edit->text(), blocked ? QString() : QString("abc"));
    // The window's own input always passes.
    QCOMPARE(modal.keys, 1);
    QCOMPARE(modal.clicks, 1);
}

void TestKivMessagePump::dialogsRunFromTheLoopWork()
{
    // A dialog the modal window opens runs its own loop: its input is its own business,
    // even with the window's children blocked.
    Window modal;
    KIVMESSAGEPUMP pump(&modal, true);
    QString typed;
    duringLoop(pump, [&] {
        QDialog dialog(&modal);
        auto *edit = new QLineEdit(&dialog);
        // Queued before exec(), so it fires in the dialog's own loop. Were its input blocked,
        // accept() would still end the dialog, but the text would be empty.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(edit, "ok");
            dialog.accept();
        });
        dialog.exec();
        typed = edit->text();
    });
    pump.DOMODAL();
    QCOMPARE(typed, QString("ok"));
}

void TestKivMessagePump::modalWindowWithAParentStaysUsable()
{
    Window parent;
    parent.show();
    // Qt passes disabling on to child windows as well, so disabling the parent would take the
    // modal window with it. Unlike a control, a window can be enabled while its parent is
    // disabled.
    Window modal(&parent);
    KIVMESSAGEPUMP pump(&modal);
    bool parentEnabled = true;
    bool modalEnabled = false;
    duringLoop(pump, [&] {
        parentEnabled = parent.isEnabled();
        modalEnabled = modal.isEnabled();
        QTest::keyClicks(modal.edit, "abc");
    });
    pump.DOMODAL();
    QVERIFY(!parentEnabled);
    QVERIFY(modalEnabled);
    QCOMPARE(modal.edit->text(), QString("abc"));
    QVERIFY(parent.isEnabled());
    QVERIFY(modal.isEnabled());
}

void TestKivMessagePump::stopping_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("STOPMODAL") << "STOPMODAL";
    QTest::newRow("STOP := TRUE") << "STOP";
    // In this row and the next nothing asks the pump to stop. It has to notice that its window is
    // gone from the screen, and STOP() must already say so within the same handler.
    QTest::newRow("window closed") << "close";
    QTest::newRow("window hidden") << "hide";
}

void TestKivMessagePump::stopping()
{
    QFETCH(QString, how);
    Window other;
    other.show();
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    bool finishedHandler = false;
    bool stopSeen = false;
    // duringLoop is not used here, because its own STOPMODAL would end the loop whatever the way
    // under test does.
    QTimer::singleShot(0, &pump, [&] {
        if (how == "STOPMODAL")
            pump.STOPMODAL();
        else if (how == "STOP")
            pump.setSTOP(true);
        else if (how == "close")
            modal.close();
        else
            modal.hide();
        stopSeen = pump.STOP();
        finishedHandler = true; // the event in hand is handled to its end
    });
    const Watchdog watchdog; // a loop that never ends would wait for ever
    pump.DOMODAL();
    QVERIFY(finishedHandler);
    QVERIFY(stopSeen);
    QVERIFY(other.isEnabled());
}

void TestKivMessagePump::stopTakenBackKeepsTheLoop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("STOPMODAL") << "STOPMODAL";
    QTest::newRow("STOP := TRUE") << "STOP";
}

void TestKivMessagePump::stopTakenBackKeepsTheLoop()
{
    QFETCH(QString, how);
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    bool returned = false;
    bool laterInTheLoop = false;
    QTimer::singleShot(0, &pump, [&] {
        if (how == "STOPMODAL")
            pump.STOPMODAL();
        else
            pump.setSTOP(true);
        pump.setSTOP(false); // taken back in the same handler: the loop goes on
        // Had the loop ended despite the withdrawal, this timer would fire only in the exec()
        // below. `returned` would then be true and `laterInTheLoop` would stay false.
        QTimer::singleShot(0, &pump, [&] {
            laterInTheLoop = !returned;
            pump.STOPMODAL();
        });
    });
    const Watchdog watchdog;
    pump.DOMODAL();
    returned = true;
    QVERIFY(laterInTheLoop);
    QVERIFY(pump.STOP());
    // The loop ended at the pump's asking, not as a quit: the application's loop runs.
    QTimer::singleShot(0, &pump, [] { QCoreApplication::exit(3); });
    QCOMPARE(QCoreApplication::exec(), 3);
}

void TestKivMessagePump::destroyedWindowEndsTheLoop()
{
    Window other;
    other.show();
    auto *modal = new Window;
    KIVMESSAGEPUMP pump(modal);
    bool otherDisabled = false;
    QTimer::singleShot(0, &pump, [&] {
        otherDisabled = !other.isEnabled();
        // The pump holds a pointer to this window, so the loop must end, the other window be
        // enabled again and window() turn null without touching the deleted object.
        delete modal;
    });
    pump.DOMODAL();
    QVERIFY(otherDisabled);
    QVERIFY(pump.STOP());
    QVERIFY(other.isEnabled());
    QVERIFY(pump.window() == nullptr);
}

void TestKivMessagePump::nestedPumpsKeepTheirOwnSets()
{
    Window other;
    other.show();
    Window outerWindow;
    Window innerWindow;
    KIVMESSAGEPUMP outer(&outerWindow);
    KIVMESSAGEPUMP inner(&innerWindow);
    bool outerDisabledByInner = false;
    bool otherDisabledInside = false;
    bool otherStillDisabledAfterInner = false;
    bool outerEnabledAfterInner = false;
    WindowList innerSet;
    duringLoop(outer, [&] {
        duringLoop(inner, [&] {
            outerDisabledByInner = !outerWindow.isEnabled();
            otherDisabledInside = !other.isEnabled();
            // Copied while the inner loop runs, because a pump's set is empty once DOMODAL has
            // returned.
            innerSet = inner.disabledWindows();
        });
        inner.DOMODAL();
        outerEnabledAfterInner = outerWindow.isEnabled();
        otherStillDisabledAfterInner = !other.isEnabled();
    });
    outer.DOMODAL();
    QVERIFY(outerDisabledByInner);
    QVERIFY(otherDisabledInside);
    // `other` was already disabled by the outer pump, so it is not in the inner set. That is why
    // it stays disabled when the inner loop ends and is enabled only by the outer one.
    QCOMPARE(innerSet, WindowList{&outerWindow});
    QVERIFY(outerEnabledAfterInner);
    QVERIFY(otherStillDisabledAfterInner);
    QVERIFY(other.isEnabled());
}

void TestKivMessagePump::arrowCursorWhileModal()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    // A shape that is neither the arrow nor the wait cursor, so a step that never ran cannot pass
    // the check.
    Qt::CursorShape during = Qt::BlankCursor;
    duringLoop(pump, [&] { during = QGuiApplication::overrideCursor()->shape(); });
    pump.DOMODAL();
    QCOMPARE(during, Qt::ArrowCursor);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Override cursors form a stack. One restore takes off the test's own cursor, and nothing may
    // be left over from the pump.
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(pump.ACTIVEWINDOW() == nullptr);
}

void TestKivMessagePump::quitReachesTheApplicationsLoop()
{
    Window other;
    other.show();
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    bool returned = false;
    bool otherEnabledAfter = false;
    // DOMODAL runs here inside exec(), so the exit in the inner timer meets two loops. The pump's
    // loop must return first and exec() then end with the same 7.
    QTimer::singleShot(0, &pump, [&] {
        QTimer::singleShot(0, &pump, [] { QCoreApplication::exit(7); });
        pump.DOMODAL();
        returned = true;
        otherEnabledAfter = other.isEnabled();
    });
    const Watchdog watchdog;
    QCOMPARE(QCoreApplication::exec(), 7);
    QVERIFY(returned);
    QVERIFY(otherEnabledAfter);
    // A quit ends the loop without counting as a stop of the pump.
    QVERIFY(!pump.STOP());
}

void TestKivMessagePump::quitBeforeTheApplicationsLoopWaitsForIt()
{
    Window modal;
    KIVMESSAGEPUMP pump(&modal);
    QTimer::singleShot(0, &pump, [] { QCoreApplication::exit(5); });
    pump.DOMODAL();
    // The quit is kept for the application's loop, which ends with it at once.
    const Watchdog watchdog;
    // Nothing queued for this exec() asks for an end, so 5 can only come from the quit met in
    // DOMODAL; a lost quit would give the watchdog's -1.
    QCOMPARE(QCoreApplication::exec(), 5);
}

// Creates the QApplication that widgets need before it runs the tests.
QTEST_MAIN(TestKivMessagePump)
#include "test_kivmessagepump.moc"
