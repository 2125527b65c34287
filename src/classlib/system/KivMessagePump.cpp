#include "classlib/system/KivMessagePump.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QWindow>

namespace library {

namespace {

bool isInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The window system's close button is the user's input; a close the program
        // itself asks for is not.
        return event->spontaneous();
    default:
        return false;
    }
}

// The widget an event is meant for: the widget itself, or the widget a window belongs to.
QWidget *widgetOf(QObject *target)
{
    if (target->isWidgetType())
        return static_cast<QWidget *>(target);
    if (target->isWindowType()) {
        QWidget *w = QWidget::find(static_cast<QWindow *>(target)->winId());
        return w && w->windowHandle() == target ? w : nullptr;
    }
    return nullptr;
}

bool belongsTo(const QWidget *w, const QWidget *window)
{
    for (; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

} // namespace

void KIVCURSORARROW()
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
}

WindowList KIVENUMTHREADWINDOWS()
{
    WindowList windows;
    QThread *thread = QThread::currentThread();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->thread() == thread)
            windows.append(w);
    return windows;
}

WindowList KIVDISABLEWINDOWS(const WindowList &list, const WindowList &leave)
{
    WindowList disabled;
    for (const QPointer<QWidget> &w : list) {
        if (!w || !w->isVisible() || !w->isEnabled() || leave.contains(w))
            continue;
        w->setEnabled(false);
        disabled.append(w);
    }
    return disabled;
}

void KIVENABLEWINDOWS(const WindowList &list, const WindowList &leave)
{
    for (const QPointer<QWidget> &w : list)
        if (w && !leave.contains(w))
            w->setEnabled(true);
}

KIVMESSAGEPUMP::KIVMESSAGEPUMP(QWidget *window, bool childrenBlocked)
    : window_(window), childrenBlocked_(childrenBlocked)
{
}

KIVMESSAGEPUMP::~KIVMESSAGEPUMP()
{
    if (loop_)
        qApp->removeEventFilter(this);
}

void KIVMESSAGEPUMP::PREMODAL()
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget *grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    // Open menus and drop-down lists go, as they would on a click elsewhere.
    for (int i = 0; i < 32; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || popup == window_)
            break;
        popup->close();
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    cursorPushed_ = true;
    KIVCURSORARROW();

    const WindowList windows = KIVENUMTHREADWINDOWS();
    if (!activeWindow_)
        activeWindow_ = QApplication::activeWindow();
    const bool wasEnabled = window_ && window_->isEnabled();
    disabled_ = KIVDISABLEWINDOWS(windows, WindowList{window_});
    if (!window_)
        return;
    // A window disables the windows it owns along with itself: the modal window must not
    // go with a disabled parent.
    if (wasEnabled && !window_->isEnabled())
        window_->setEnabled(true);
    if (!window_->isVisible())
        window_->showNormal();
}

void KIVMESSAGEPUMP::POSTMODAL()
{
    if (cursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        cursorPushed_ = false;
    }
    KIVENABLEWINDOWS(disabled_, WindowList{});
    if (activeWindow_) {
        activeWindow_->activateWindow();
        if (!activeWindow_->focusWidget())
            activeWindow_->setFocus(Qt::ActiveWindowFocusReason);
    }
    activeWindow_ = nullptr;
    disabled_.clear();
}

void KIVMESSAGEPUMP::DOMODAL()
{
    if (loop_)
        return; // already running: one loop per pump
    PREMODAL();
    stop_ = false;
    bool quit = false;
    int quitCode = 0;
    if (window_) {
        QEventLoop loop;
        loop_ = &loop;
        const QMetaObject::Connection gone = connect(window_, &QObject::destroyed, this, [this] { endLoop(); });
        loopLevel_ = QThread::currentThread()->loopLevel() + 1;
        qApp->installEventFilter(this);
        for (;;) {
            exitAsked_ = false;
            const int code = loop.exec();
            if (!exitAsked_) {
                // Only the application ends a loop without the pump asking: it is quitting.
                quit = true;
                quitCode = code;
                break;
            }
            // The loop looks at STOP once the event in hand is done: a handler that asked
            // to stop and then took it back (STOP := FALSE) keeps the loop running. A
            // window gone or hidden meanwhile ends it all the same.
            if (stop_ || !window_ || !window_->isVisible())
                break;
        }
        stop_ = stop_ || !quit;
        qApp->removeEventFilter(this);
        disconnect(gone);
        loop_ = nullptr;
        loopLevel_ = -1;
    }
    POSTMODAL();
    // Loops around this one have heard the quit themselves; with none running yet, it
    // waits for the application's own.
    if (quit && QThread::currentThread()->loopLevel() == 0)
        QMetaObject::invokeMethod(qApp, [quitCode] { QCoreApplication::exit(quitCode); }, Qt::QueuedConnection);
}

void KIVMESSAGEPUMP::endLoop()
{
    stop_ = true;
    if (loop_) {
        exitAsked_ = true;
        loop_->exit(0);
    }
}

void KIVMESSAGEPUMP::STOPMODAL() { endLoop(); }

void KIVMESSAGEPUMP::setSTOP(bool stop)
{
    if (stop)
        endLoop();
    else
        stop_ = false;
}

bool KIVMESSAGEPUMP::FILTERMESSAGE(QObject *target, QEvent *event)
{
    if (!isInput(event))
        return false;
    const bool isWindowTarget = target->isWindowType();
    QWidget *w = widgetOf(target);
    if (!w)
        return isWindowTarget; // a window of no widget is another window; other objects pass
    if (w == window_)
        return false;
    if (!childrenBlocked_ && belongsTo(w, window_))
        return false;
    return true;
}

bool KIVMESSAGEPUMP::eventFilter(QObject *watched, QEvent *event)
{
    // Closing a window only hides it: a modal window closed (or hidden) by the user or the
    // program could never end its loop again, so it ends the loop as its destruction does.
    if (loop_ && watched == window_ && event->type() == QEvent::Hide && !event->spontaneous())
        endLoop();
    // Only while this pump's loop is the innermost: a dialog or menu run from inside it
    // runs a loop of its own, whose events are that loop's business.
    if (!loop_ || QThread::currentThread()->loopLevel() != loopLevel_)
        return false;
    return FILTERMESSAGE(watched, event);
}

} // namespace library
