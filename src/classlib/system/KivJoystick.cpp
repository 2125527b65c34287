/*
 * Reads joystick device files and turns their events into button and axis state, and into messages
 * for the control that holds the joystick. A KIVJOYSTICKCTRL creates its JoystickDevice on first
 * use, and questions about buttons, axes and capabilities go through ISPLUGGED, which opens the
 * file if needed and reads what is waiting. OPEN claims the joystick in a table shared by all
 * controls and switches on the notifier, so events arrive from the event loop. The device posts
 * them as WindowMessage events, and DISPATCH wraps each joystick message in a KIVJOYSTICKEVENT and
 * calls the owner. Thresholds sit in the same shared table, so they outlive a single control.
 */
#include "classlib/system/KivJoystick.h"

#include "classlib/system/OwnerCallback.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace library {

namespace {

constexpr uint32_t kJoysticks = 2;
constexpr uint16_t kCentre = 32767;
constexpr std::size_t kReadAtOnce = 64 * 1024;

// What the system keeps for each joystick, whoever asks: the movement threshold and the
// control holding its messages.
struct JoystickSystem
{
    std::array<uint32_t, kJoysticks> threshold{};
    std::array<QPointer<KIVJOYSTICKCTRL>, kJoysticks> capturedBy{};
};

JoystickSystem &joystickSystem()
{
    static JoystickSystem system;
    return system;
}

QString joystickPath(uint32_t number)
{
    if (const JoystickPaths &paths = joystickPathHook().get())
        return paths(number);
    return QStringLiteral("/dev/input/js%1").arg(number);
}

// The joystick interface reports an axis from -32,767 to 32,767; the messages carry
// 0 to 65,535, both ends reached.
uint16_t rawPosition(int16_t value)
{
    // An axis value of 0 comes to 32,767.5 and rounds up to 32,768, one above kCentre, while
    // -32,768 is first raised to -32,767 and gives 0.
    const double v = std::clamp<int>(value, -32767, 32767) + 32767.0;
    return uint16_t(std::lround(v * 65535.0 / 65534.0));
}

std::optional<uint32_t> toWhole(const platform::Value &v)
{
    // Anything but a number, as well as NaN and negatives, gives no value. A fraction is cut, so
    // 1.9 gives 1, and a number too large is held at the maximum because converting it directly
    // would be undefined.
    if (!v.isNumber() || std::isnan(v.toNumber()) || v.toNumber() < 0)
        return std::nullopt;
    return uint32_t(std::min(v.toNumber(), double(std::numeric_limits<uint32_t>::max())));
}

} // namespace

int64_t scaleJoystickPosition(uint16_t raw, const RANGE &range)
{
    // The span is taken in doubles, where MAX - MIN cannot overflow an int. A range with MIN above
    // MAX runs backwards: from 100 to 0, raw 0 gives 100 and raw 65,535 gives 0.
    const double q = raw / 65535.0;
    return std::llround(q * (double(range.MAX) - double(range.MIN)) + double(range.MIN));
}

platform::Hook<JoystickPaths> &joystickPathHook()
{
    static platform::Hook<JoystickPaths> hook;
    return hook;
}

// One open of a joystick's device file: its state as the events so far left it, and,
// while its control holds the joystick, each event turned into a message to the control.
class JoystickDevice : public QObject
{
public:
    JoystickDevice(uint32_t number, KIVJOYSTICKCTRL *control)
        : number_(number), path_(joystickPath(number)), control_(control)
    {
    }
    ~JoystickDevice() override { shut(); }

    // Whether the joystick answers now; brings the state up to date.
    bool answers()
    {
        // An open descriptor stays tied to the old file even when a new one stands at the path, so
        // it is dropped before the path is opened again.
        if (fd_ >= 0 && unplugged())
            shut();
        if (fd_ < 0 && !openDevice())
            return false;
        // Without capture the notifier is off, so this read is what brings the state up to date.
        readPending();
        if (failed_) {
            shut();
            return false;
        }
        return true;
    }

    // While captured, a joystick unplugged and plugged in again is taken up again as it
    // comes back: its control holds it still and waits for its messages.
    void setCaptured(bool on)
    {
        captured_ = on;
        reported_ = raw_;
        if (notifier_)
            notifier_->setEnabled(captured_ && !ended_);
        if (!captured_) {
            watcher_.reset();
        } else if (!watcher_) {
            // Device files come and go in their folder as joysticks are plugged.
            watcher_ = std::make_unique<QFileSystemWatcher>(QStringList(QFileInfo(path_).absolutePath()));
            QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { replug(); });
        }
    }

    std::array<uint16_t, 3> raw_{kCentre, kCentre, kCentre};
    uint32_t buttons_ = 0;
    uint32_t axesCount = 0;
    uint32_t buttonsCount = 0;
    QString name;

private:
    // The device file went away, or another stands in its place: the joystick was unplugged
    // (and maybe plugged in again) since it was opened.
    bool unplugged() const
    {
        // Device and inode number together identify a file, so a new file under the same name is
        // told from the open one.
        struct stat now {}, opened {};
        if (::stat(QFile::encodeName(path_).constData(), &now) != 0 || ::fstat(fd_, &opened) != 0)
            return true;
        return now.st_dev != opened.st_dev || now.st_ino != opened.st_ino;
    }

    void replug()
    {
        if (fd_ >= 0 && unplugged())
            shut();
        if (captured_ && fd_ < 0 && openDevice())
            readPending();
    }

    bool openDevice()
    {
        const QByteArray path = QFile::encodeName(path_);
        // O_NONBLOCK lets readPending drain the file until EAGAIN instead of hanging there when no
        // event waits.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        // Everything learned from the previous open is cleared, since half an event left in
        // partial_ would shift all that follows.
        failed_ = ended_ = false;
        partial_.clear();
        raw_ = {kCentre, kCentre, kCentre};
        buttons_ = axesCount = buttonsCount = 0;
        // A real device says what it has; a device that cannot be asked tells it by the
        // state events it starts with, one for every axis and button.
        uint8_t count = 0;
        if (::ioctl(fd_, JSIOCGAXES, &count) == 0) {
            axesCount = count;
            countsAsked_ = true;
            if (::ioctl(fd_, JSIOCGBUTTONS, &count) == 0)
                buttonsCount = count;
            char text[128] = {};
            if (::ioctl(fd_, JSIOCGNAME(sizeof text - 1), text) >= 0)
                name = QString::fromUtf8(text, int(strnlen(text, sizeof text)));
        }
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        notifier_->setEnabled(captured_);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readPending(); });
        return true;
    }

    void shut()
    {
        // The notifier goes before the descriptor is closed, as it must not watch a number the
        // system may hand out again.
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        countsAsked_ = false;
        name.clear();
    }

    void readPending()
    {
        if (fd_ < 0)
            return;
        // A joystick has a few events waiting at most. A file that never ends (a wrong
        // device, a huge file) is read a bounded piece at a time, the rest on the next turn.
        char buffer[512];
        for (std::size_t total = 0; total < kReadAtOnce;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                total += std::size_t(n);
                partial_.append(buffer, int(n));
                takeWholeEvents();
                continue;
            }
            if (n == 0) {
                // The end of what a file or a closed pipe holds; a joystick never ends.
                // Stop watching, or the end would be reported again and again.
                ended_ = true;
                if (notifier_)
                    notifier_->setEnabled(false);
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Unplugged (ENODEV): the file stays readable, so stop watching it.
                failed_ = true;
                if (notifier_)
                    notifier_->setEnabled(false);
            }
            break;
        }
    }

    void takeWholeEvents()
    {
        // A read may stop inside an event. With 8-byte events, 20 bytes give two events and leave
        // 4 bytes for the next read to complete.
        const qsizetype whole = partial_.size() / qsizetype(sizeof(js_event));
        for (qsizetype i = 0; i < whole; ++i) {
            js_event e;
            std::memcpy(&e, partial_.constData() + i * sizeof(js_event), sizeof e);
            take(e);
        }
        partial_.remove(0, whole * qsizetype(sizeof(js_event)));
    }

    void take(const js_event &e)
    {
        // State events sent at opening carry this flag; they set the state but never become
        // messages.
        const bool initial = e.type & JS_EVENT_INIT;
        const uint8_t kind = e.type & ~JS_EVENT_INIT;
        if (kind == JS_EVENT_BUTTON) {
            if (!countsAsked_)
                buttonsCount = std::max<uint32_t>(buttonsCount, e.number + 1u);
            // A shift by 32 or more is undefined, so higher buttons are counted but have no bit in
            // buttons_.
            if (e.number >= 32)
                return;
            const uint32_t bit = 1u << e.number;
            const uint32_t before = buttons_;
            buttons_ = e.value ? (buttons_ | bit) : (buttons_ & ~bit);
            if (!initial && captured_ && e.number < 4 && before != buttons_) {
                const uint32_t message = (e.value ? MM_JOY1BUTTONDOWN : MM_JOY1BUTTONUP) + number_;
                // Low bits tell which buttons are held, high bits which one changed. Pressing
                // button 2 while button 1 is held gives 0x200 | 0x3 = 0x203, and xyParam adds the
                // position.
                post(message, (JOY_BUTTON1CHG << e.number) | (buttons_ & 0xF), xyParam());
            }
        } else if (kind == JS_EVENT_AXIS) {
            if (!countsAsked_)
                axesCount = std::max<uint32_t>(axesCount, e.number + 1u);
            if (e.number >= 3)
                return;
            raw_[e.number] = rawPosition(e.value);
            if (initial || !captured_)
                return;
            const uint32_t threshold = joystickSystem().threshold[number_];
            // Distance counts from the last reported position, so slow drift adds up until it is
            // sent. With a threshold of 100, a difference of 100 stays silent and 101 is reported.
            auto moved = [&](int axis) { return uint32_t(std::abs(raw_[axis] - reported_[axis])) > threshold; };
            if (e.number < 2 && (moved(0) || moved(1))) {
                reported_[0] = raw_[0];
                reported_[1] = raw_[1];
                post(MM_JOY1MOVE + number_, buttons_ & 0xF, xyParam());
            } else if (e.number == 2 && moved(2)) {
                reported_[2] = raw_[2];
                post(MM_JOY1ZMOVE + number_, buttons_ & 0xF, raw_[2]);
            }
        }
    }

    // X fills the low 16 bits and y the next 16, the layout KIVJOYSTICKEVENT takes apart: x 1 and
    // y 2 give 0x20001.
    int64_t xyParam() const { return int64_t(raw_[0]) | (int64_t(raw_[1]) << 16); }

    void post(uint32_t message, uint64_t wParam, int64_t lParam)
    {
        // Posting defers the owner's handler to the event loop, so it cannot close or delete this
        // device in the middle of a read. The queue takes over the event and deletes it.
        if (control_)
            QCoreApplication::postEvent(control_, new WindowMessage(message, wParam, lParam));
    }

    uint32_t number_;
    QString path_;
    QPointer<KIVJOYSTICKCTRL> control_;
    int fd_ = -1;
    bool failed_ = false;
    bool ended_ = false;
    bool captured_ = false;
    bool countsAsked_ = false;
    QByteArray partial_;
    std::array<uint16_t, 3> reported_{kCentre, kCentre, kCentre};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

KIVJOYSTICKEVENT::KIVJOYSTICKEVENT(QWidget *hWnd, uint32_t uMsg, uint64_t wParam, int64_t lParam,
                                   KIVJOYSTICKCTRL *window)
    : HWND(hWnd), UMSG(uMsg), WPARAM(wParam), LPARAM(lParam), OWINDOW(window), buttons_(uint32_t(wParam))
{
    const RANGE full{0, 65535};
    auto scaled = [](uint16_t raw, const RANGE &r) {
        return int32_t(std::clamp<int64_t>(scaleJoystickPosition(raw, r), std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
    };
    const uint16_t low = uint16_t(uint64_t(lParam) & 0xFFFF);
    const uint16_t high = uint16_t((uint64_t(lParam) >> 16) & 0xFFFF);
    if (uMsg == MM_JOY1ZMOVE || uMsg == MM_JOY2ZMOVE) {
        x_ = y_ = -1;
        z_ = scaled(low, window ? window->ZRANGE() : full);
    } else {
        x_ = scaled(low, window ? window->XRANGE() : full);
        y_ = scaled(high, window ? window->YRANGE() : full);
        z_ = -1;
    }
}

KIVJOYSTICKCTRL::KIVJOYSTICKCTRL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : HiddenControl(owner, id, origin, size, style)
{
    // The joystick interface is there when its folder is; it serves two joysticks.
    const QFileInfo first(joystickPath(0));
    // Must be set before setINTERVAL below, whose ISPLUGGED check reads it. The threshold is
    // shared, so a new control puts joystick 0's back to 0 for other controls too, if the joystick
    // answers.
    deviceCount_ = QDir(first.absolutePath()).exists() ? kJoysticks : 0;
    for (RANGE &r : ranges_)
        r = RANGE{0, 65535};
    setINTERVAL(0);
}

KIVJOYSTICKCTRL::~KIVJOYSTICKCTRL() { CLOSE(); }

JoystickDevice *KIVJOYSTICKCTRL::device()
{
    if (!device_)
        device_ = std::make_unique<JoystickDevice>(identifier_, this);
    return device_.get();
}

// Not a plain question: it may open, close or read the device. Callers ask it first so that the
// state they then take from device() is current.
bool KIVJOYSTICKCTRL::ISPLUGGED() { return ISDRIVER() && device()->answers(); }

bool KIVJOYSTICKCTRL::OPEN() { return OPEN(platform::Value(double(identifier_))); }

bool KIVJOYSTICKCTRL::OPEN(const platform::Value &number)
{
    // An unusable number becomes kJoysticks and leaves at the next test with the open flag
    // unchanged.
    const uint32_t n = number.isNil() ? identifier_ : toWhole(number).value_or(kJoysticks);
    if (n >= kJoysticks)
        return open_;
    if (n != identifier_) {
        // Closing comes first, because setIDENTIFIER refuses to switch while open.
        CLOSE();
        setIDENTIFIER(double(n));
    }
    if (!ISPLUGGED())
        return open_;
    // A QPointer turns null when its control is destroyed, so a dead holder never blocks the
    // joystick.
    QPointer<KIVJOYSTICKCTRL> &holder = joystickSystem().capturedBy[identifier_];
    if (holder && holder != this)
        return open_; // another window holds this joystick's messages
    holder = this;
    device()->setCaptured(true);
    open_ = true;
    return open_;
}

void KIVJOYSTICKCTRL::CLOSE()
{
    if (!open_)
        return;
    releaseCapture();
    open_ = false;
}

void KIVJOYSTICKCTRL::releaseCapture()
{
    QPointer<KIVJOYSTICKCTRL> &holder = joystickSystem().capturedBy[identifier_];
    if (holder == this)
        holder = nullptr;
    if (device_)
        device_->setCaptured(false);
}

void KIVJOYSTICKCTRL::DESTROY()
{
    CLOSE();
    hide();
    // Deletion waits for the event loop, so an owner's handler can call this while DISPATCH is
    // still running.
    deleteLater();
}

uint32_t KIVJOYSTICKCTRL::setIDENTIFIER(const platform::Value &number)
{
    const std::optional<uint32_t> n = toWhole(number);
    // The comparison with the original number refuses fractions: 1.5 is cut to 1 by toWhole and no
    // longer equals the number given.
    if (open_ || !n || *n >= kJoysticks || double(*n) != number.toNumber() || *n == identifier_)
        return identifier_;
    // Read while identifier_ still names the old joystick; the old device is then dropped because
    // its number and path are fixed at creation.
    const uint32_t threshold = INTERVAL();
    identifier_ = *n;
    device_.reset();
    setINTERVAL(double(threshold));
    return identifier_;
}

uint32_t KIVJOYSTICKCTRL::INTERVAL()
{
    if (!ISPLUGGED())
        return 0;
    return joystickSystem().threshold[identifier_];
}

uint32_t KIVJOYSTICKCTRL::setINTERVAL(const platform::Value &threshold)
{
    if (!ISPLUGGED())
        return 0;
    // A value that is no number counts as 0. At 65,535 no move message is sent, since no
    // difference between two positions can exceed it.
    const uint32_t n = std::min<uint32_t>(toWhole(threshold).value_or(0), 65535);
    joystickSystem().threshold[identifier_] = n;
    return n;
}

bool KIVJOYSTICKCTRL::buttonDown(uint32_t flag) { return ISPLUGGED() && (device()->buttons_ & flag); }

uint32_t KIVJOYSTICKCTRL::position(int axis)
{
    if (!ISPLUGGED())
        return 0;
    // A range may reach below zero, but the answer is unsigned: with -100 to 100, raw 0 scales to
    // -100 and answers 0. KIVJOYSTICKEVENT keeps the sign.
    const int64_t scaled = scaleJoystickPosition(device()->raw_[axis], ranges_[axis]);
    return uint32_t(std::clamp<int64_t>(scaled, 0, std::numeric_limits<uint32_t>::max()));
}

bool KIVJOYSTICKCTRL::__GETDEVCAPS(JOYCAPS &caps)
{
    if (!ISPLUGGED())
        return false;
    const JoystickDevice *d = device();
    // The joystick interface knows no limits beyond what the device has.
    caps.wNumAxes = caps.wMaxAxes = d->axesCount;
    caps.wNumButtons = caps.wMaxButtons = d->buttonsCount;
    caps.szPname = d->name;
    return true;
}

KIVJOYSTICKCTRL::JOYCAPS KIVJOYSTICKCTRL::capabilities()
{
    JOYCAPS caps;
    if (!__GETDEVCAPS(caps))
        caps = JOYCAPS{}; // every member 0, the name empty
    return caps;
}

uint32_t KIVJOYSTICKCTRL::AXESCOUNT() { return capabilities().wNumAxes; }
uint32_t KIVJOYSTICKCTRL::BUTTONSCOUNT() { return capabilities().wNumButtons; }
uint32_t KIVJOYSTICKCTRL::MAXAXES() { return capabilities().wMaxAxes; }
uint32_t KIVJOYSTICKCTRL::MAXBUTTONS() { return capabilities().wMaxButtons; }
QString KIVJOYSTICKCTRL::PRODUCTNAME() { return capabilities().szPname; }

int KIVJOYSTICKCTRL::DISPATCH(QEvent *event)
{
    if (event->type() == WindowMessage::eventType()) {
        const auto *m = static_cast<WindowMessage *>(event);
        const char *method = nullptr;
        switch (m->UMSG) {
        case MM_JOY1BUTTONDOWN:
        case MM_JOY2BUTTONDOWN: method = "ONKIVJOYBUTTONDOWN"; break;
        case MM_JOY1BUTTONUP:
        case MM_JOY2BUTTONUP: method = "ONKIVJOYBUTTONUP"; break;
        case MM_JOY1MOVE:
        case MM_JOY2MOVE: method = "ONKIVJOYMOVE"; break;
        case MM_JOY1ZMOVE:
        case MM_JOY2ZMOVE: method = "ONKIVJOYZMOVE"; break;
        default: break;
        }
        if (method) {
            // The event lives on the stack, so the owner can use its pointer only during the call.
            KIVJOYSTICKEVENT joystickEvent(this, m->UMSG, m->WPARAM, m->LPARAM, this);
            QPointer<KIVJOYSTICKCTRL> self(this);
            callOwner(OWNER(), method, &joystickEvent);
            // The handler may have deleted this control; the base class must not run on it then.
            if (!self)
                return 0;
        }
    }
    return HiddenControl::DISPATCH(event);
}

} // namespace library
