/*
 * Keeps icons in the desktop's notification area for widgets and turns clicks on them into
 * messages. Below, a list of Qt tray icons keyed by window address and id is changed through
 * Shell_NotifyIconA; above, KIVTRAYOBJECT edits one record and hands it down through notify. Its
 * setters write the record first and then call REFRESH, which reaches the area only while the icon
 * shows. Clicks travel the other way, from Qt's activated signal through the list to a
 * WindowMessage posted to the window. Once DESTROY has freed the record, the operations and
 * setters do nothing.
 */
#include "classlib/system/KivTrayObject.h"

#include "classlib/system/WindowMessage.h"
#include "platform/runtime/Codepage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstring>
#include <vector>

namespace library {

using platform::Value;
using platform::ValueArray;

namespace {

// One icon of the area. The window is kept twice: its address names the icon even while
// the window is being destroyed (when a guarded pointer already answers null), and the
// guarded pointer is what clicks are posted to.
struct AreaIcon
{
    const QWidget *key = nullptr;
    QPointer<QWidget> window;
    uint32_t id = 0;
    bool reportsClicks = false;
    uint32_t message = 0;
    // Owned by the application object, so none outlives it.
    QPointer<QSystemTrayIcon> icon;
};

std::vector<AreaIcon> &areaIcons()
{
    static std::vector<AreaIcon> icons;
    return icons;
}

// Icons the application took with it on its way out are gone from the area too.
void forgetVanishedIcons()
{
    auto &icons = areaIcons();
    icons.erase(std::remove_if(icons.begin(), icons.end(), [](const AreaIcon &a) { return a.icon.isNull(); }),
                icons.end());
}

// Purging first means an entry found here has a live icon. The iterator holds only until the list
// next changes, and another call of this function may itself erase entries.
std::vector<AreaIcon>::iterator findAreaIcon(const QWidget *window, uint32_t id)
{
    forgetVanishedIcons();
    auto &icons = areaIcons();
    return std::find_if(icons.begin(), icons.end(),
                        [&](const AreaIcon &a) { return a.key == window && a.id == id; });
}

void removeAreaIcon(const QWidget *window, uint32_t id)
{
    auto it = findAreaIcon(window, id);
    if (it == areaIcons().end())
        return;
    // The pointer is copied out because erasing destroys the entry. The entry goes before the
    // icon, so a lookup made while the icon is being hidden or deleted no longer finds it.
    QSystemTrayIcon *icon = it->icon;
    areaIcons().erase(it);
    icon->hide();
    delete icon;
}

uint32_t mouseMessage(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: return WM_LBUTTONUP;
    case QSystemTrayIcon::DoubleClick: return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context: return WM_RBUTTONUP;
    case QSystemTrayIcon::MiddleClick: return WM_MBUTTONUP;
    case QSystemTrayIcon::Unknown: break;
    }
    // Zero stands for a click with nothing to report; clicked drops it.
    return 0;
}

void clicked(const QWidget *window, uint32_t id, QSystemTrayIcon::ActivationReason reason)
{
    // The entry is looked up at each click, so a message number changed by NIM_MODIFY counts from
    // the next click on.
    auto it = findAreaIcon(window, id);
    const uint32_t mouse = mouseMessage(reason);
    if (it == areaIcons().end() || !it->reportsClicks || !it->window || mouse == 0)
        return;
    // Posted rather than sent, so the window handles it from the event loop and not inside the
    // icon's signal. A double click on icon 3 with the default message arrives as 0x8002 with 3
    // and 0x203.
    QCoreApplication::postEvent(it->window, new WindowMessage(it->message, id, mouse));
}

// Puts the record's picture, tooltip and message on the area's icon; a part whose flag
// is clear is shown empty.
void apply(AreaIcon &entry, const NOTIFYICONDATA &data)
{
    entry.reportsClicks = data.uFlags & NIF_MESSAGE;
    entry.message = data.uCallbackMessage;
    entry.icon->setIcon((data.uFlags & NIF_ICON) && data.hIcon ? *data.hIcon : QIcon());
    QString tip;
    if (data.uFlags & NIF_TIP)
        tip = platform::fromCp1252(QByteArrayView(data.szTip, qsizetype(strnlen(data.szTip, sizeof data.szTip))));
    // The text was read up to its NUL or the end of the 64-byte field, whichever comes first, so a
    // field without a NUL is not overrun.
    entry.icon->setToolTip(tip);
}

// Two objects of one window each have an icon of their own.
uint32_t nextIconId()
{
    static uint32_t last = 0;
    // Ids begin at 1, and 0 is skipped when the counter wraps: 4294967295 is followed by 1.
    if (++last == 0)
        ++last;
    return last;
}

// A late-bound argument, NIL when missing.
Value arg(const ValueArray &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

} // namespace

bool Shell_NotifyIconA(uint32_t message, const NOTIFYICONDATA *data)
{
    // QSystemTrayIcon belongs to Qt Widgets, so a program with no application object, or one that
    // is no QApplication, gets false here.
    if (!data || data->cbSize != sizeof(NOTIFYICONDATA) || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    auto it = findAreaIcon(data->hWnd, data->uID);
    const bool present = it != areaIcons().end();
    switch (message) {
    case NIM_ADD: {
        if (present)
            return false;
        // Copied out of the record because the handlers below run long after this call, when the
        // caller may have changed or freed it.
        const QWidget *key = data->hWnd;
        const uint32_t id = data->uID;
        auto *icon = new QSystemTrayIcon(QCoreApplication::instance());
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [key, id](QSystemTrayIcon::ActivationReason reason) { clicked(key, id, reason); });
        // The address is only compared with stored keys and never followed, so it still serves
        // while the window is being destroyed. With the icon as context, the connection ends when
        // the icon is deleted.
        if (data->hWnd)
            QObject::connect(data->hWnd, &QObject::destroyed, icon, [key, id] { removeAreaIcon(key, id); });
        AreaIcon entry;
        entry.key = key;
        entry.window = data->hWnd;
        entry.id = id;
        entry.icon = icon;
        apply(entry, *data);
        entry.icon->show();
        areaIcons().push_back(entry);
        return true;
    }
    case NIM_MODIFY:
        if (!present)
            return false;
        // Window and id are what the entry was found by, so a change cannot move an icon to
        // another window; that takes a delete and an add.
        apply(*it, *data);
        return true;
    case NIM_DELETE:
        if (!present)
            return false;
        removeAreaIcon(data->hWnd, data->uID);
        return true;
    default:
        return false;
    }
}

QSystemTrayIcon *notifyAreaIcon(const QWidget *window, uint32_t id)
{
    auto it = findAreaIcon(window, id);
    return it == areaIcons().end() ? nullptr : it->icon.data();
}

int notifyAreaIconCount()
{
    forgetVanishedIcons();
    return int(areaIcons().size());
}

KIVTRAYOBJECT::KIVTRAYOBJECT(const Value &window, const Value &icon, const Value &tooltip, const Value &message,
                             QObject *parent)
    : QObject(parent), record_(std::make_unique<NOTIFYICONDATA>()), id_(nextIconId())
{
    record_->uID = id_;
    record_->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    auto *widget = qobject_cast<QWidget *>(window.toObject());
    if (!widget)
        return;
    setWINDOW(window);
    if (qobject_cast<library::ICON *>(icon.toObject())) {
        setICON(icon);
    } else {
        // The window's own picture, held by this object for as long as it shows it.
        const QIcon own = widget->windowIcon();
        std::unique_ptr<library::ICON> taken(own.isNull() ? nullptr : new library::ICON(new QIcon(own)));
        setIconObject(taken.get());
        // Moving the pointer leaves the ICON at the same address, so icon_ and the handle already
        // in the record stay valid.
        windowIcon_ = std::move(taken);
    }
    setTOOLTIP(tooltip.isText() ? tooltip : Value(widget->windowTitle()));
    setMESSAGE(message);
}

KIVTRAYOBJECT::~KIVTRAYOBJECT()
{
    DESTROY();
}

void KIVTRAYOBJECT::notify(uint32_t message)
{
    // The class reaches the area only through here, so a freed picture is dropped from the record
    // before each reading of it.
    dropVanishedIcon();
    Shell_NotifyIconA(message, record_.get());
}

KIVTRAYOBJECT *KIVTRAYOBJECT::SHOW()
{
    if (!record_)
        return this;
    // A second NIM_ADD for the same window and id would be refused, so a repeated SHOW sends the
    // current record as a change.
    if (visible_) {
        notify(NIM_MODIFY);
    } else {
        notify(NIM_ADD);
        visible_ = true;
    }
    return this;
}

KIVTRAYOBJECT *KIVTRAYOBJECT::HIDE()
{
    if (record_ && visible_) {
        notify(NIM_DELETE);
        visible_ = false;
    }
    return this;
}

KIVTRAYOBJECT *KIVTRAYOBJECT::REFRESH()
{
    // While hidden, a changed property just waits in the record and appears with the next SHOW.
    if (visible_)
        SHOW();
    return this;
}

KIVTRAYOBJECT *KIVTRAYOBJECT::DESTROY()
{
    if (!record_)
        return this;
    // Hiding needs the record to name the icon, so it comes before the reset. The empty record_
    // then marks the object as finished, which also makes a second DESTROY, such as the
    // destructor's, harmless.
    HIDE();
    record_.reset();
    QObject::disconnect(windowWatch_);
    icon_ = nullptr;
    windowIcon_.reset();
    return this;
}

void KIVTRAYOBJECT::setWINDOW(const Value &window)
{
    setWindowWidget(qobject_cast<QWidget *>(window.toObject()));
}

void KIVTRAYOBJECT::setWindowWidget(QWidget *window)
{
    if (!record_)
        return;
    // The former window's destruction must no longer reach windowGone, which would take away the
    // icon of the new one.
    QObject::disconnect(windowWatch_);
    if (window) {
        // An icon whose window went can no longer be reached by clicks: it leaves.
        windowWatch_ = connect(window, &QObject::destroyed, this, &KIVTRAYOBJECT::windowGone);
    } else {
        // Done while the record still names the old window; with hWnd already null the area would
        // not find the icon.
        HIDE();
    }
    // A visible icon that moves to another window is another icon of the area: the old
    // one leaves and the new one comes.
    if (visible_ && record_->hWnd != window) {
        // The order matters: moving icon 3 from window A to B deletes (A, 3), then adds (B, 3).
        // Were hWnd changed first, the delete would look for (B, 3) and leave the old icon
        // standing.
        HIDE();
        window_ = window;
        record_->hWnd = window;
        SHOW();
        return;
    }
    window_ = window;
    record_->hWnd = window;
    REFRESH();
}

// The area watches the window's destruction too. If it removed the icon first, the delete sent by
// HIDE finds nothing and only visible_ is cleared.
void KIVTRAYOBJECT::windowGone()
{
    // The record still holds the dying window's address, which names the icon to remove.
    HIDE();
    window_ = nullptr;
    if (record_)
        record_->hWnd = nullptr;
    windowWatch_ = {};
}

void KIVTRAYOBJECT::setICON(const Value &icon)
{
    setIconObject(qobject_cast<library::ICON *>(icon.toObject()));
}

void KIVTRAYOBJECT::setIconObject(library::ICON *icon)
{
    if (!record_)
        return;
    icon_ = icon;
    if (icon) {
        record_->uFlags |= NIF_ICON;
        record_->hIcon = icon->HANDLE();
    } else {
        // The old handle may stay in hIcon, since the area reads it only while the flag is set.
        record_->uFlags &= ~uint32_t(NIF_ICON);
    }
    // The picture taken from the window is freed only after icon_ and the record have let go of
    // it. Assigning that same ICON again keeps it.
    if (windowIcon_ && windowIcon_.get() != icon)
        windowIcon_.reset();
    REFRESH();
}

void KIVTRAYOBJECT::dropVanishedIcon()
{
    // The picture's owner may free it at any time; its handle must not be read after.
    if (record_ && !icon_ && (record_->uFlags & NIF_ICON)) {
        // The guarded icon_ is null with the flag still set when the ICON was destroyed, or when
        // the object was built without a window and never given a picture.
        record_->uFlags &= ~uint32_t(NIF_ICON);
        record_->hIcon = nullptr;
    }
}

void KIVTRAYOBJECT::setTOOLTIP(const Value &text)
{
    if (!record_)
        return;
    // Clearing all 64 bytes and copying at most 63 keeps the closing NUL and leaves nothing of a
    // longer earlier text.
    std::memset(record_->szTip, 0, sizeof record_->szTip);
    if (text.isText()) {
        tooltip_ = text.toText();
        record_->uFlags |= NIF_TIP;
        // At most 63 characters, cut between whole characters.
        const QString shown = tooltip_.left(63);
        // QString counts UTF-16 units, so 62 letters followed by an emoji are cut after the first
        // half of its surrogate pair; that half is dropped and 62 units remain.
        const QByteArray bytes = platform::toCp1252(shown.size() == 63 && shown.back().isHighSurrogate()
                                                        ? QStringView(shown).chopped(1)
                                                        : QStringView(shown));
        std::memcpy(record_->szTip, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), 63)));
    } else {
        tooltip_.clear();
        record_->uFlags &= ~uint32_t(NIF_TIP);
    }
    REFRESH();
}

void KIVTRAYOBJECT::setMESSAGE(const Value &number)
{
    if (!record_)
        return;
    const double n = number.toNumber();
    // A fraction is cut off, so 32770.7 gives 32770. Both -1 and 4294967296 fall outside the range
    // and give DefaultMessage, as does NaN, which fails the comparisons.
    message_ = number.isNumber() && n >= 0 && n <= double(UINT32_MAX) ? uint32_t(n) : DefaultMessage;
    record_->uCallbackMessage = message_;
    REFRESH();
}

Value KIVTRAYOBJECT::send(const QString &name, const ValueArray &args, bool *known)
{
    Q_UNUSED(args);
    if (known)
        *known = true;
    const QString n = name.toUpper();
    if (n == QLatin1String("SHOW")) return Value(SHOW());
    if (n == QLatin1String("HIDE")) return Value(HIDE());
    if (n == QLatin1String("REFRESH")) return Value(REFRESH());
    // Either name only retires the icon and the record; the C++ object lives on and can still be
    // answered.
    if (n == QLatin1String("DESTROY") || n == QLatin1String("AXIT")) return Value(DESTROY());
    if (n == QLatin1String("ISVISIBLE")) return ISVISIBLE();
    if (n == QLatin1String("WINDOW") || n == QLatin1String("OWNER")) return Value(static_cast<QObject *>(WINDOW()));
    if (n == QLatin1String("ICON")) return Value(static_cast<QObject *>(ICON()));
    if (n == QLatin1String("TOOLTIP")) return TOOLTIP();
    // Widened to 64 bits so that numbers above 2147483647 stay positive.
    if (n == QLatin1String("MESSAGE")) return qint64(MESSAGE());
    if (known)
        *known = false;
    return {};
}

Value KIVTRAYOBJECT::assign(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    const QString n = name.toUpper();
    // A missing argument counts as NIL, so assigning MESSAGE without one sets DefaultMessage.
    const Value a0 = arg(args, 0);
    if (n == QLatin1String("WINDOW") || n == QLatin1String("OWNER")) { setWINDOW(a0); return a0; }
    if (n == QLatin1String("ICON")) { setICON(a0); return a0; }
    if (n == QLatin1String("TOOLTIP")) { setTOOLTIP(a0); return a0; }
    // The answer is the argument as given, not what was stored: assigning -1 answers -1 while
    // MESSAGE becomes 32770.
    if (n == QLatin1String("MESSAGE")) { setMESSAGE(a0); return a0; }
    if (known)
        *known = false;
    return {};
}

} // namespace library
