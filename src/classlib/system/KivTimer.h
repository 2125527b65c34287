#pragma once
// A window timer: ticks every INTERVAL milliseconds to the window of its owner, under an
// identifier of its own; and the invisible control that owns such a timer and calls its
// owner's ONKIVTIMER on every tick.
#include "classlib/controls/HiddenControl.h"
#include "platform/runtime/Value.h"

#include <QBasicTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>

namespace library {

// The tick a KIVTIMER sends to its owner; ID() tells the owner's timers apart.
class TimerTickEvent : public QEvent
{
public:
    explicit TimerTickEvent(uint16_t id) : QEvent(eventType()), id_(id) {}
    static QEvent::Type eventType();
    uint16_t ID() const { return id_; }

private:
    uint16_t id_;
};

class KIVTIMER : public QObject
{
    Q_OBJECT
public:
    // Takes the next identifier; not started. The interval is cut to 0 .. 65,535.
    explicit KIVTIMER(QObject *owner, const platform::Value &interval = 1000);
    ~KIVTIMER() override;

    // Starts ticking when stopped and the owner is there; true when this call started it.
    Q_INVOKABLE bool START();
    Q_INVOKABLE void STOP();

    // Identifiers go 1, 2, 3 ... in order of creation. After 65,535 they start again at
    // 1, passing over those that timers still alive hold.
    Q_INVOKABLE uint16_t ID() const { return id_; }
    Q_INVOKABLE uint16_t INTERVAL() const { return interval_; }
    // A new interval (a number; anything else changes nothing), restarting a running timer
    // so the next tick comes a full new interval from now. Answers the interval.
    Q_INVOKABLE uint16_t setINTERVAL(const platform::Value &milliseconds);
    Q_INVOKABLE QObject *OWNER() const { return owner_; }
    // A new owner (an object; anything else changes nothing), taking a running timer along.
    Q_INVOKABLE QObject *setOWNER(const platform::Value &owner);
    Q_INVOKABLE bool RUNNING() const { return running_; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QPointer<QObject> owner_;
    uint16_t id_;
    uint16_t interval_;
    bool running_ = false;
    QBasicTimer ticker_;
};

class KIVTIMERCONTROL : public HiddenControl
{
    Q_OBJECT
public:
    // Hidden, with a stopped timer of 100 ms that ticks to the control itself.
    KIVTIMERCONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);
    ~KIVTIMERCONTROL() override;

    Q_INVOKABLE bool RUNNING() const { return timer_->RUNNING(); }
    // The timer, to read its ID or set its INTERVAL.
    Q_INVOKABLE KIVTIMER *TIMER() const { return timer_; }
    Q_INVOKABLE void START();
    Q_INVOKABLE void STOP();
    // Stops the timer for good and lets the control go.
    Q_INVOKABLE void DESTROY();

    // A tick of its own timer calls the owner's ONKIVTIMER(control) with the timer stopped,
    // and starts it again unless the answer is the logical FALSE. Owners without the
    // method get nothing; the tick is swallowed either way.
    int DISPATCH(QEvent *event) override;

private:
    KIVTIMER *timer_;
    bool destroyed_ = false;
};

} // namespace library
