#include "classlib/system/KivTimer.h"

#include "classlib/system/OwnerCallback.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace library {

namespace {

constexpr uint16_t kLastIdentifier = 65535;
// The system's shortest timer: an interval of 0 ticks as often as this, not as often as
// the event loop turns.
constexpr int kShortestInterval = 10;

struct Identifiers
{
    uint16_t last = 0;
    QSet<uint16_t> held;
};

Identifiers &identifiers()
{
    static Identifiers ids;
    return ids;
}

uint16_t takeIdentifier()
{
    Identifiers &ids = identifiers();
    uint16_t next = ids.last;
    // Passing over held identifiers ends after one round; with every one of them held (no
    // program gets there) the timer shares one rather than having none.
    for (int tries = 0; tries < kLastIdentifier; ++tries) {
        next = next == kLastIdentifier ? 1 : uint16_t(next + 1);
        if (!ids.held.contains(next))
            break;
    }
    ids.last = next;
    ids.held.insert(next);
    return next;
}

uint16_t toInterval(const platform::Value &v, uint16_t fallback)
{
    if (!v.isNumber())
        return fallback;
    const double n = v.toNumber();
    if (std::isnan(n))
        return fallback;
    return uint16_t(std::clamp(std::round(n), 0.0, double(kLastIdentifier)));
}

} // namespace

QEvent::Type TimerTickEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

KIVTIMER::KIVTIMER(QObject *owner, const platform::Value &interval)
    : owner_(owner), id_(takeIdentifier()), interval_(toInterval(interval, 1000))
{
}

KIVTIMER::~KIVTIMER()
{
    STOP();
    identifiers().held.remove(id_);
}

bool KIVTIMER::START()
{
    if (running_ || !owner_)
        return false;
    ticker_.start(std::max<int>(interval_, kShortestInterval), Qt::PreciseTimer, this);
    running_ = ticker_.isActive();
    return running_;
}

void KIVTIMER::STOP()
{
    if (!running_)
        return;
    ticker_.stop();
    running_ = false;
}

uint16_t KIVTIMER::setINTERVAL(const platform::Value &milliseconds)
{
    if (!milliseconds.isNumber())
        return interval_;
    const bool wasRunning = running_;
    STOP();
    interval_ = toInterval(milliseconds, interval_);
    if (wasRunning)
        START();
    return interval_;
}

QObject *KIVTIMER::setOWNER(const platform::Value &owner)
{
    if (!owner.isObject() || !owner.toObject())
        return owner_;
    const bool wasRunning = running_;
    STOP();
    owner_ = owner.toObject();
    if (wasRunning)
        START();
    return owner_;
}

void KIVTIMER::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != ticker_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (!owner_) {
        // The window went away: nothing is left to tick to.
        STOP();
        return;
    }
    TimerTickEvent tick(id_);
    QCoreApplication::sendEvent(owner_, &tick);
}

KIVTIMERCONTROL::KIVTIMERCONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : HiddenControl(owner, id, origin, size, style), timer_(new KIVTIMER(this, 100))
{
    timer_->setParent(this);
}

KIVTIMERCONTROL::~KIVTIMERCONTROL() { timer_->STOP(); }

void KIVTIMERCONTROL::START()
{
    if (!destroyed_)
        timer_->START();
}

void KIVTIMERCONTROL::STOP() { timer_->STOP(); }

void KIVTIMERCONTROL::DESTROY()
{
    timer_->STOP();
    destroyed_ = true;
    hide();
    deleteLater();
}

int KIVTIMERCONTROL::DISPATCH(QEvent *event)
{
    if (event->type() != TimerTickEvent::eventType()
        || static_cast<TimerTickEvent *>(event)->ID() != timer_->ID())
        return HiddenControl::DISPATCH(event);
    QWidget *owner = OWNER();
    if (!hasOwnerCallback(owner, "ONKIVTIMER", this))
        return 0;
    // Stopped while the owner works, so a slow owner, or one that runs events itself,
    // never gets a tick of this timer in the middle of its own.
    timer_->STOP();
    QPointer<KIVTIMERCONTROL> self(this);
    const std::optional<platform::Value> answer = callOwner(owner, "ONKIVTIMER", this);
    if (!self)
        return 0;
    const bool goOn = !(answer && answer->isLogical() && !answer->toBool());
    if (goOn)
        START();
    return 0;
}

} // namespace library
