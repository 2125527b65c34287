#pragma once
// Access to the two joysticks of the Linux joystick interface (/dev/input/js0 and js1):
// whether they are there, what they can do, their buttons and axes now, and, while a
// control holds one open, every button press and movement as a call of its owner.
#include "classlib/controls/HiddenControl.h"
#include "classlib/system/WindowMessage.h"
#include "platform/runtime/Hook.h"
#include "platform/runtime/Value.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace library {

// A span of whole numbers from MIN to MAX, both reached.
struct RANGE
{
    int MIN = 0;
    int MAX = 0;
    bool operator==(const RANGE &) const = default;
};

// A raw axis position (0 .. 65,535) scaled into a range: 0 gives MIN, 65,535 gives MAX,
// and what lies between is rounded to the nearest whole number.
int64_t scaleJoystickPosition(uint16_t raw, const RANGE &range);

// The joystick messages, by the numbers the multimedia joystick interface gives them.
enum JoystickMessageNumber : uint32_t {
    MM_JOY1MOVE = 0x3A0, MM_JOY2MOVE = 0x3A1, MM_JOY1ZMOVE = 0x3A2, MM_JOY2ZMOVE = 0x3A3,
    MM_JOY1BUTTONDOWN = 0x3B5, MM_JOY2BUTTONDOWN = 0x3B6, MM_JOY1BUTTONUP = 0x3B7, MM_JOY2BUTTONUP = 0x3B8,
};
// Button flags of a message's wParam: held now (1 .. 8), changed by this message (0x100 ..).
enum JoystickButtonFlag : uint32_t {
    JOY_BUTTON1 = 0x1, JOY_BUTTON2 = 0x2, JOY_BUTTON3 = 0x4, JOY_BUTTON4 = 0x8,
    JOY_BUTTON1CHG = 0x100, JOY_BUTTON2CHG = 0x200, JOY_BUTTON3CHG = 0x400, JOY_BUTTON4CHG = 0x800,
};

// Where the device file of joystick 0 or 1 is. The folder of joystick 0's file standing
// there is what tells that the system has joysticks at all.
using JoystickPaths = std::function<QString(uint32_t number)>;
platform::Hook<JoystickPaths> &joystickPathHook();

class KIVJOYSTICKCTRL;

// One joystick message with its positions scaled to the control's ranges.
class KIVJOYSTICKEVENT : public QObject
{
    Q_OBJECT
public:
    KIVJOYSTICKEVENT(QWidget *hWnd, uint32_t uMsg, uint64_t wParam, int64_t lParam, KIVJOYSTICKCTRL *window);

    QPointer<QWidget> HWND;
    uint32_t UMSG;
    uint64_t WPARAM;
    int64_t LPARAM;
    QPointer<KIVJOYSTICKCTRL> OWINDOW;

    Q_INVOKABLE bool ISBUTTON1DOWN() const { return buttons_ & JOY_BUTTON1; }
    Q_INVOKABLE bool ISBUTTON2DOWN() const { return buttons_ & JOY_BUTTON2; }
    Q_INVOKABLE bool ISBUTTON3DOWN() const { return buttons_ & JOY_BUTTON3; }
    Q_INVOKABLE bool ISBUTTON4DOWN() const { return buttons_ & JOY_BUTTON4; }
    // Scaled positions; -1 for the axes a message does not carry (x and y of a z move,
    // z of any other).
    Q_INVOKABLE int32_t POSX() const { return x_; }
    Q_INVOKABLE int32_t POSY() const { return y_; }
    Q_INVOKABLE int32_t POSZ() const { return z_; }

private:
    int32_t x_;
    int32_t y_;
    int32_t z_;
    uint32_t buttons_;
};

class JoystickDevice;

class KIVJOYSTICKCTRL : public HiddenControl
{
    Q_OBJECT
public:
    // Hidden, on joystick 0, closed, each axis ranging 0 .. 65,535.
    KIVJOYSTICKCTRL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);
    ~KIVJOYSTICKCTRL() override;

    // Takes the joystick's messages (switching to joystick n first, when given). Answers
    // the open flag. A number other than 0 or 1 changes nothing.
    Q_INVOKABLE bool OPEN();
    Q_INVOKABLE bool OPEN(const platform::Value &number);
    Q_INVOKABLE void CLOSE();
    Q_INVOKABLE void DESTROY();

    // A joystick message calls the owner's ONKIVJOYBUTTONDOWN, ONKIVJOYBUTTONUP,
    // ONKIVJOYMOVE or ONKIVJOYZMOVE (KIVJOYSTICKEVENT *), when the owner has it.
    int DISPATCH(QEvent *event) override;

    // What the joystick tells of itself; 0 or empty when it does not answer.
    Q_INVOKABLE uint32_t AXESCOUNT();
    Q_INVOKABLE uint32_t BUTTONSCOUNT();
    Q_INVOKABLE uint32_t MAXAXES();
    Q_INVOKABLE uint32_t MAXBUTTONS();
    Q_INVOKABLE QString PRODUCTNAME();

    Q_INVOKABLE uint32_t IDENTIFIER() const { return identifier_; }
    // 0 or 1, only while closed; the movement threshold goes along to the new joystick.
    Q_INVOKABLE uint32_t setIDENTIFIER(const platform::Value &number);
    // How far an axis must move (in raw units) before a move message is sent; kept by
    // the system for each joystick, 0 when none answers.
    Q_INVOKABLE uint32_t INTERVAL();
    Q_INVOKABLE uint32_t setINTERVAL(const platform::Value &threshold);

    Q_INVOKABLE bool ISBUTTON1DOWN() { return buttonDown(JOY_BUTTON1); }
    Q_INVOKABLE bool ISBUTTON2DOWN() { return buttonDown(JOY_BUTTON2); }
    Q_INVOKABLE bool ISBUTTON3DOWN() { return buttonDown(JOY_BUTTON3); }
    Q_INVOKABLE bool ISBUTTON4DOWN() { return buttonDown(JOY_BUTTON4); }
    Q_INVOKABLE bool ISDRIVER() const { return deviceCount_ != 0; }
    Q_INVOKABLE bool ISOPEN() const { return open_; }
    Q_INVOKABLE bool ISPLUGGED();
    // Positions now, scaled to the axis ranges; a scaled value below 0 answers 0.
    Q_INVOKABLE uint32_t POSX() { return position(0); }
    Q_INVOKABLE uint32_t POSY() { return position(1); }
    Q_INVOKABLE uint32_t POSZ() { return position(2); }

    RANGE XRANGE() const { return ranges_[0]; }
    RANGE YRANGE() const { return ranges_[1]; }
    RANGE ZRANGE() const { return ranges_[2]; }
    RANGE setXRANGE(const RANGE &r) { return ranges_[0] = r; }
    RANGE setYRANGE(const RANGE &r) { return ranges_[1] = r; }
    RANGE setZRANGE(const RANGE &r) { return ranges_[2] = r; }

protected:
    // The capabilities of the joystick at IDENTIFIER.
    struct JOYCAPS
    {
        uint32_t wNumAxes = 0;
        uint32_t wNumButtons = 0;
        uint32_t wMaxAxes = 0;
        uint32_t wMaxButtons = 0;
        QString szPname;
    };
    bool __GETDEVCAPS(JOYCAPS &caps);

private:
    JOYCAPS capabilities();
    JoystickDevice *device();
    bool buttonDown(uint32_t flag);
    uint32_t position(int axis);
    void releaseCapture();

    uint32_t deviceCount_;
    uint32_t identifier_ = 0;
    bool open_ = false;
    RANGE ranges_[3];
    std::unique_ptr<JoystickDevice> device_;
};

} // namespace library
