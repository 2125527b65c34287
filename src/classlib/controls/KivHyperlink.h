#pragma once
// A text control that looks and acts like a link of a web page: blue, underlined, a hand
// over it, and a left click that opens its target or runs a command of its owner.
#include "classlib/controls/KivCustomTextCntrl.h"

#include <QCursor>
#include <QPixmap>

namespace library {

// The pointing hand shown over links: 32 x 32, the tip of the index finger at (12, 1) is
// the hot spot. Drawn here, so it looks the same on every desktop.
class CURSOR_HAND : public QCursor
{
public:
    CURSOR_HAND();
    static QPixmap picture();
    static constexpr QPoint kHotSpot{12, 1};
};

class KIVHYPERLINK : public KIVCUSTOMTEXTCNTRL
{
    Q_OBJECT
    Q_PROPERTY(QString ACTION READ ACTION WRITE setACTION)
    Q_PROPERTY(bool AUTOSIZE READ AUTOSIZE WRITE setAUTOSIZE)
    Q_PROPERTY(bool TRANSPARENT READ TRANSPARENT WRITE setTRANSPARENT)
public:
    // Visible from the start, in the owner's font (or the stock one) underlined, blue.
    KIVHYPERLINK(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);

    void DRAW(QPainter &dc) override;

    // What a click opens: a web or mail address. Empty: the owner's command named after
    // the control, or else the caption itself.
    QString ACTION() const { return action_; }
    QString setACTION(const QString &action);
    // Each paint sizes the control to its caption; the origin stays.
    bool AUTOSIZE() const { return autoSize_; }
    bool setAUTOSIZE(bool on);
    // Nothing is painted behind the caption: the owner shows through.
    bool TRANSPARENT() const { return transparent_; }
    bool setTRANSPARENT(bool on);

    const CURSOR_HAND &pointer() const { return pointer_; }

    // What a left click does; answers true when it ran the owner's command.
    bool click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString action_;
    CURSOR_HAND pointer_;
    bool transparent_ = false;
    bool autoSize_ = true;
};

} // namespace library
