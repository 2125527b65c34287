#pragma once
// An icon with a tooltip in the desktop's notification area on behalf of a window. The
// icon follows every change of its window, picture, tooltip and callback message at
// once while it shows; clicks on it reach the window as the callback message, which the
// window handles as it likes.
//
// Below the class sits the notification area itself as the class talks to it: a record
// naming the icon by (window, id) and a call that adds, changes or removes it. The icons
// are Qt's system tray icons.
#include "classlib/controls/KivImage.h"
#include "platform/runtime/Value.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QSystemTrayIcon;

namespace library {

// What Shell_NotifyIconA is asked to do.
enum NotifyIconMessage : uint32_t { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
// Which parts of the record count: a part whose flag is clear is shown empty.
enum NotifyIconFlag : uint32_t { NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4 };
// The mouse messages a click on an icon reports in lParam.
enum NotifyIconMouse : uint32_t {
    WM_LBUTTONUP = 0x202, WM_LBUTTONDBLCLK = 0x203, WM_RBUTTONUP = 0x205, WM_MBUTTONUP = 0x208,
};

struct NOTIFYICONDATA
{
    uint32_t cbSize = sizeof(NOTIFYICONDATA);
    QWidget *hWnd = nullptr;      // the window told of clicks; with uID it names the icon
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    HICON hIcon = nullptr;        // read only while NIF_ICON is set
    char szTip[64] = {};          // Windows-1252, NUL-terminated
};

// Adds, changes or removes the icon the record names. False (and nothing changes) for a
// record of another size, an icon added twice, or one changed or removed that is not
// there. The area copies the picture and the tooltip; it keeps no pointer into the record.
// The icon of a window that is destroyed goes with it.
bool Shell_NotifyIconA(uint32_t message, const NOTIFYICONDATA *data);

// The area's icon for (window, id), or null; for tests and for looking at what shows.
QSystemTrayIcon *notifyAreaIcon(const QWidget *window, uint32_t id);
// How many icons the area holds.
int notifyAreaIconCount();

class KIVTRAYOBJECT : public QObject
{
    Q_OBJECT

public:
    // WM_APP + 2.
    static constexpr uint32_t DefaultMessage = 0x8002;

    // INIT: with a window (any widget), the icon (or the window's own), the tooltip (or
    // the window's title) and the message (or DefaultMessage); without a window none of
    // them is set. Nothing shows before SHOW.
    explicit KIVTRAYOBJECT(const platform::Value &window = {}, const platform::Value &icon = {},
                           const platform::Value &tooltip = {}, const platform::Value &message = {},
                           QObject *parent = nullptr);
    // AXIT: the icon leaves the area.
    ~KIVTRAYOBJECT() override;

    // Each answers the object. After DESTROY nothing does anything any more.
    KIVTRAYOBJECT *SHOW();
    KIVTRAYOBJECT *HIDE();
    KIVTRAYOBJECT *REFRESH();
    KIVTRAYOBJECT *DESTROY();

    bool ISVISIBLE() const { return visible_; }
    QWidget *WINDOW() const { return window_; }
    QWidget *OWNER() const { return WINDOW(); }
    // The member function hides the class name inside this class: library::ICON is the class.
    library::ICON *ICON() const { return icon_; }
    // The whole text, however much of it the area shows.
    QString TOOLTIP() const { return tooltip_; }
    uint32_t MESSAGE() const { return message_; }

    // A value that is no widget takes the icon out of the area and leaves no window.
    void setWINDOW(const platform::Value &window);
    void setOWNER(const platform::Value &window) { setWINDOW(window); }
    // A value that is no ICON shows no picture; no text shows no tooltip.
    void setICON(const platform::Value &icon);
    void setTOOLTIP(const platform::Value &text);
    // A value that is no number, or a number no 32-bit message holds, is DefaultMessage.
    void setMESSAGE(const platform::Value &number);

    // The id that, with the window, names this object's icon in the area: every object
    // has one of its own, so two objects of one window show two icons. It is the wParam
    // of the callback message.
    uint32_t iconId() const { return id_; }

    // The late-bound entries: a message by name with dynamic arguments. The operations
    // answer the object; an unknown name answers NIL and sets *known false.
    platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr);
    // WINDOW, OWNER, ICON, TOOLTIP, MESSAGE; answers the value assigned.
    platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr);

private:
    void setWindowWidget(QWidget *window);
    void setIconObject(library::ICON *icon);
    void windowGone();
    // A picture freed by its owner is no picture any more.
    void dropVanishedIcon();
    void notify(uint32_t message);

    QPointer<QWidget> window_;
    QMetaObject::Connection windowWatch_;
    QPointer<library::ICON> icon_;
    // The window's own picture, when INIT took it; freed with the object.
    std::unique_ptr<library::ICON> windowIcon_;
    QString tooltip_;
    std::unique_ptr<NOTIFYICONDATA> record_;
    bool visible_ = false;
    uint32_t message_ = 0;
    uint32_t id_ = 0;
};

} // namespace library
