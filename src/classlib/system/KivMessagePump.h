#pragma once
// Makes any window modal for a while: the other windows of the program are disabled, the
// window is shown, and an event loop of its own runs until STOPMODAL, until the window is
// closed, hidden or destroyed, or until the application quits. Meanwhile input meant for other windows is
// dropped; everything else (painting, timers, posted events) goes where it was sent.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCursor;
class QEventLoop;

namespace library {

using WindowList = QList<QPointer<QWidget>>;

// Puts up the standard arrow in place of the cursor the program shows for the moment.
void KIVCURSORARROW();
// The program's top-level windows, shown or not.
WindowList KIVENUMTHREADWINDOWS();
// Disables each window of the list that still exists, is visible and enabled, and is not
// in `leave`; answers those it disabled, in the list's order.
WindowList KIVDISABLEWINDOWS(const WindowList &list, const WindowList &leave);
// Enables each window of the list that still exists and is not in `leave`.
void KIVENABLEWINDOWS(const WindowList &list, const WindowList &leave);

class KIVMESSAGEPUMP : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool STOP READ STOP WRITE setSTOP)
public:
    // With children blocked, the window's own controls get no input either.
    explicit KIVMESSAGEPUMP(QWidget *window, bool childrenBlocked = false);
    ~KIVMESSAGEPUMP() override;

    // Runs the window modally; returns when the loop has ended and the windows it disabled
    // are enabled again. A quit that ends the loop is handed on to the application's loop.
    Q_INVOKABLE void DOMODAL();
    // Ends the loop once the event being handled is done.
    Q_INVOKABLE void STOPMODAL();

    bool STOP() const { return stop_; }
    void setSTOP(bool stop);

    // The window given back the activation and the focus afterwards; by default the one
    // active when the loop began.
    QWidget *ACTIVEWINDOW() const { return activeWindow_; }
    void setACTIVEWINDOW(QWidget *window) { activeWindow_ = window; }

    QWidget *window() const { return window_; }
    // The windows this pump disabled and will enable again.
    WindowList disabledWindows() const { return disabled_; }

protected:
    // Before the loop: cancels a mouse grab and open menus, puts up the arrow, disables
    // the other windows and shows the window.
    virtual void PREMODAL();
    // After it: the cursor as it was, the windows enabled again, the activation given back.
    virtual void POSTMODAL();
    // Whether an event of the loop is dropped: input (keys, mouse, touch, drops, a close
    // asked for by the window system) meant for a window other than this one or, unless
    // children are blocked, one of its own.
    virtual bool FILTERMESSAGE(QObject *target, QEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endLoop();

    QPointer<QWidget> window_;
    bool childrenBlocked_;
    bool cursorPushed_ = false;
    WindowList disabled_;
    bool stop_ = false;
    QPointer<QWidget> activeWindow_;
    QEventLoop *loop_ = nullptr;
    bool exitAsked_ = false; // the pump, not the application, ended the loop's last run
    int loopLevel_ = -1; // the event-loop depth at which this pump's loop runs
};

} // namespace library
