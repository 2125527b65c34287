#include "classlib/controls/KivHyperlink.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/CommandTable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace library {

namespace {

QPainterPath roundedColumn(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), w / 2, w / 2);
    return p;
}

} // namespace

QPixmap CURSOR_HAND::picture()
{
    // A white hand with a black outline: the index finger points up from the fist, the
    // thumb rests to the left. Whole pixels only, so the edge stays crisp at any scale.
    QPainterPath hand = roundedColumn(10.5, 1.5, 4, 16);
    hand = hand.united(roundedColumn(14.5, 8.5, 3.5, 10));
    hand = hand.united(roundedColumn(18, 9.5, 3.5, 9));
    hand = hand.united(roundedColumn(21.5, 11.5, 3.5, 8));
    QPainterPath palm;
    palm.addRoundedRect(QRectF(10.5, 14.5, 14.5, 12), 3, 3);
    hand = hand.united(palm);
    QPainterPath thumb;
    thumb.moveTo(11, 17);
    thumb.lineTo(7, 13.5);
    thumb.lineTo(4.5, 14.5);
    thumb.lineTo(5.5, 17.5);
    thumb.lineTo(11, 24);
    thumb.closeSubpath();
    hand = hand.united(thumb);
    QPainterPath cuff;
    cuff.addRect(QRectF(12.5, 25.5, 11, 4));
    hand = hand.united(cuff);

    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    // Creases between the fingers.
    p.drawLine(QPointF(14.5, 14), QPointF(14.5, 17));
    p.drawLine(QPointF(18, 15), QPointF(18, 17));
    p.drawLine(QPointF(21.5, 15), QPointF(21.5, 17));
    p.drawLine(QPointF(12.5, 25.5), QPointF(23.5, 25.5));
    // The hot spot is the fingertip: it must be part of the picture.
    p.fillRect(QRect(kHotSpot, QSize(1, 1)), Qt::black);
    return pm;
}

CURSOR_HAND::CURSOR_HAND() : QCursor(picture(), kHotSpot.x(), kHotSpot.y()) {}

KIVHYPERLINK::KIVHYPERLINK(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : KIVCUSTOMTEXTCNTRL(owner, id, origin, size, style)
{
    show();
    FONT(std::nullopt);
    // The underline goes on the link's own copy: the owner's font stays as it was.
    QFont f = FONT();
    f.setUnderline(true);
    setFONT(f);
    setTEXTCOLOR(QColor(0, 0, 255));
    setCursor(pointer_);
    update();
}

QString KIVHYPERLINK::setACTION(const QString &action)
{
    action_ = action;
    return action_;
}

bool KIVHYPERLINK::setAUTOSIZE(bool on)
{
    autoSize_ = on;
    return autoSize_;
}

bool KIVHYPERLINK::setTRANSPARENT(bool on)
{
    transparent_ = on;
    UPDATE();
    return transparent_;
}

void KIVHYPERLINK::DRAW(QPainter &dc)
{
    // Without a font of its own (an empty font was assigned) the link writes in the
    // window's font.
    dc.setFont(font_.value_or(font()));
    const QString text = CAPTION();
    const QFontMetrics metrics = dc.fontMetrics();
    QRect r = rect();
    if (autoSize_) {
        const QSize extent(metrics.horizontalAdvance(text), metrics.height());
        if (extent != size())
            resize(extent);
        r = QRect(QPoint(0, 0), extent);
    }
    __SETCOLORS(dc);
    if (!transparent_)
        dc.fillRect(r, dc.background().color());
    dc.drawText(QPoint(r.left(), r.top() + metrics.ascent()), text);
}

bool KIVHYPERLINK::click()
{
    const QString command = NAMESYM();
    if (!action_.isEmpty()) {
        platform::gui::openWebAddress(action_);
        return false;
    }
    if (!command.isEmpty() && platform::gui::hasCommand(OWNER(), command)) {
        platform::gui::runCommand(OWNER(), command);
        return true;
    }
    platform::gui::openWebAddress(CAPTION());
    return false;
}

void KIVHYPERLINK::mousePressEvent(QMouseEvent *event)
{
    // Taken, so the release comes back to the link even when the owner takes presses.
    KIVCUSTOMTEXTCNTRL::mousePressEvent(event);
    event->accept();
}

void KIVHYPERLINK::mouseReleaseEvent(QMouseEvent *event)
{
    // A press on the link keeps the mouse while it is dragged away: only a release over
    // the link is a click, so the user can still back out of one.
    const bool over = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && over && click()) {
        event->accept();
        return;
    }
    KIVCUSTOMTEXTCNTRL::mouseReleaseEvent(event);
    event->accept();
}

} // namespace library
