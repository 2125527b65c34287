#include "images/carried/TrackMouse.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcTrackMouse, "vellora.images.trackmouse")

namespace images {

// The see-through layer the shape is drawn on. It holds a picture of the target taken
// when the first shape was drawn, inverted, and shows those pixels where the drawing so
// far has inverted an odd number of times: every pixel of drawn_ is either transparent
// or the inverted picture's pixel, so exclusive-or with the inverted picture flips it.
class TrackLayer : public QWidget
{
public:
    explicit TrackLayer(QWidget *target) : QWidget(target)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The picture is taken before the layer is shown, so it never sees itself.
        const QSize size = target->size();
        inverted_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        drawn_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (inverted_.isNull() || drawn_.isNull()) {
            // No memory for the pictures (or nothing to show): the shape goes undrawn.
            inverted_ = drawn_ = QImage();
            return;
        }
        // Parts of the target that paint nothing would come out transparent; laid on the
        // background they show, every inverted pixel stays opaque.
        inverted_.fill(target->palette().color(target->backgroundRole()));
        {
            QPainter painter(&inverted_);
            QPixmap shot = target->grab();
            shot.setDevicePixelRatio(1);
            painter.drawPixmap(inverted_.rect(), shot);
        }
        inverted_.invertPixels(QImage::InvertRgb);
        drawn_.fill(Qt::transparent);
        setGeometry(QRect(QPoint(0, 0), size));
        raise();
        show();
    }

    // Inverts a rectangle (local pixels) of what shows.
    void invertRect(const QRect &area)
    {
        const QRect within = area & drawn_.rect();
        for (int y = within.top(); y <= within.bottom(); ++y)
            for (int x = within.left(); x <= within.right(); ++x)
                flip(x, y);
        update(within);
    }

    // Inverts the pixels a mask covers (any alpha), the mask's corner laid at `at`.
    void invertMask(const QImage &mask, QPoint at)
    {
        const QRect within = QRect(at, mask.size()) & drawn_.rect();
        for (int y = within.top(); y <= within.bottom(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y - at.y()));
            for (int x = within.left(); x <= within.right(); ++x)
                if (qAlpha(row[x - at.x()]))
                    flip(x, y);
        }
        update(within);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), drawn_, event->rect());
    }

private:
    void flip(int x, int y)
    {
        reinterpret_cast<QRgb *>(drawn_.scanLine(y))[x] ^= reinterpret_cast<const QRgb *>(inverted_.constScanLine(y))[x];
    }

    QImage inverted_;
    QImage drawn_;
};

namespace {

bool isMouseInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// A piece of the frame as a pixel rectangle; a negative width or height reaches back
// from the corner given.
QRect span(int x, int y, int width, int height)
{
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    return QRect(x, y, width, height);
}

// A mask of the pixels a one-pixel line covers, and where its corner lies.
std::pair<QImage, QPoint> lineMask(QPoint from, QPoint to)
{
    const QRect box(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                    QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return {};
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(from - box.topLeft(), to - box.topLeft());
    return {mask, box.topLeft()};
}

} // namespace

// While TRACKSTART runs, this watches every event of the program: mouse input moves the
// shape and is taken, keys are held back until the loop ends, anything else (painting,
// timers) goes on as usual.
class KIVMOUSETRACKSELECTION::Loop : public QObject
{
public:
    Loop(KIVMOUSETRACKSELECTION &owner, QPoint start, QSize client) : owner_(owner), start_(start), client_(client) {}

    QEventLoop events;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (isMouseInput(type)) {
            // Once the button is up, the rest of the batch the loop is in goes where
            // it would have gone without tracking.
            if (ended_)
                return false;
            event->accept();
            follow(*static_cast<QMouseEvent *>(event));
            return true;
        }
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            // A fresh copy: the original belongs to whoever sent it.
            const auto &key = *static_cast<QKeyEvent *>(event);
            held_.push_back({watched, std::make_unique<QKeyEvent>(type, key.key(), key.modifiers(),
                                                                  key.nativeScanCode(), key.nativeVirtualKey(),
                                                                  key.nativeModifiers(), key.text(),
                                                                  key.isAutoRepeat(), key.count())});
            event->accept();
            return true;
        }
        if (type == QEvent::ShortcutOverride) {
            // Taken, so no shortcut fires now; the key press itself comes back later
            // and meets the shortcuts then.
            event->accept();
            return true;
        }
        return false;
    }

    // Ends the loop; later mouse input is no longer the tracker's.
    void end()
    {
        ended_ = true;
        events.quit();
    }

    void deliverHeldKeys()
    {
        for (auto &[receiver, event] : held_)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        held_.clear();
    }

private:
    void follow(const QMouseEvent &event)
    {
        QWidget *target = owner_.HWNDTARGET;
        if (!target || !owner_.PTRRECT) {
            end();
            return;
        }
        owner_.__DRAWSELECT();
        QPoint point = target->mapFromGlobal(event.globalPosition().toPoint());
        if (!owner_.LLINEMODE)
            point = QPoint(std::clamp(point.x(), 0, client_.width()), std::clamp(point.y(), 0, client_.height()));
        if (point.x() >= 0 && point.x() <= client_.width() && point.y() >= 0 && point.y() <= client_.height()) {
            const QPoint reached = target->mapToGlobal(point);
            *owner_.PTRRECT = {start_.x(), start_.y(), reached.x(), reached.y()};
        }
        if (!owner_.LLINEMODE)
            owner_.__NORMALIZERECT();
        owner_.__DRAWSELECT();
        if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
            owner_.__DRAWSELECT();
            end();
        }
    }

    KIVMOUSETRACKSELECTION &owner_;
    const QPoint start_;
    const QSize client_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    bool ended_ = false;
};

KIVMOUSETRACKSELECTION::KIVMOUSETRACKSELECTION(QWidget *target) : HWNDTARGET(target), PTRRECT(std::make_unique<TrackShape>())
{
    if (!target)
        qCWarning(lcTrackMouse) << "mouse tracking without a window to track over";
}

KIVMOUSETRACKSELECTION::~KIVMOUSETRACKSELECTION() { DESTROY(); }

void KIVMOUSETRACKSELECTION::DESTROY()
{
    if (running_)
        running_->end();
    delete HDCSCREEN.data();
    HDCSCREEN = nullptr;
    PTRRECT.reset();
}

QRect KIVMOUSETRACKSELECTION::TRACKRECT() const
{
    if (!PTRRECT)
        return {};
    const TrackShape &r = *PTRRECT;
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void KIVMOUSETRACKSELECTION::__NORMALIZERECT()
{
    if (!PTRRECT)
        return;
    TrackShape &r = *PTRRECT;
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
}

void KIVMOUSETRACKSELECTION::__DRAWSELECT()
{
    if (!PTRRECT || !HWNDTARGET) {
        qCWarning(lcTrackMouse) << "nothing to draw on: the tracker was destroyed or its window is gone";
        return;
    }
    const TrackShape r = *PTRRECT;
    if (r.left == r.right && r.top == r.bottom)
        return;
    if (!HDCSCREEN)
        HDCSCREEN = new TrackLayer(HWNDTARGET);
    TrackLayer &layer = *HDCSCREEN;
    // The shape is in screen pixels, the layer in the target's.
    const QPoint local = HWNDTARGET->mapFromGlobal(QPoint(0, 0));

    if (LLINEMODE) {
        const auto [mask, at] = lineMask(QPoint(r.left, r.top) + local, QPoint(r.right, r.bottom) + local);
        layer.invertMask(mask, at);
    } else {
        // One pixel wide each; the four corners are inverted twice and keep their colour.
        layer.invertRect(span(r.left, r.top, r.right - r.left, 1).translated(local));
        layer.invertRect(span(r.left, r.bottom, 1, -(r.bottom - r.top)).translated(local));
        layer.invertRect(span(r.right - 1, r.top, 1, r.bottom - r.top).translated(local));
        layer.invertRect(span(r.right, r.bottom - 1, -(r.right - r.left), 1).translated(local));
    }

    if (LSHOWCOORDS) {
        const QString text = QString::asprintf("%lldx%lld", std::llabs(qint64(r.right) - r.left),
                                               std::llabs(qint64(r.bottom) - r.top));
        QFont font = HWNDTARGET->font();
        // Whole pixels only: a smoothed edge could not be inverted back exactly.
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text);
        const int height = metrics.height();
        QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
        if (!mask.isNull()) {
            mask.fill(Qt::transparent);
            QPainter painter(&mask);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(0, metrics.ascent(), text);
            painter.end();
            // Halved rounding down, also left of or above the screen's origin.
            const int x = int((qint64(r.left) + r.right - width) >> 1);
            const int y = int((qint64(r.top) + r.bottom - height) >> 1);
            layer.invertMask(mask, QPoint(x, y) + local);
        }
    }
}

void KIVMOUSETRACKSELECTION::TRACKSTART()
{
    if (!PTRRECT || !HWNDTARGET || running_) {
        qCWarning(lcTrackMouse) << "mouse tracking refused:"
                                << (running_ ? "it is already running" : "the tracker or its window is gone");
        return;
    }
    QWidget *target = HWNDTARGET;
    if (!target->isVisible()) {
        qCWarning(lcTrackMouse) << "mouse tracking refused: its window is not shown";
        return;
    }
    const QPoint start = QCursor::pos(target->screen());
    Loop loop(*this, start, target->size());
    target->grabMouse(QCursor(Qt::CrossCursor));

    *PTRRECT = {};
    __DRAWSELECT();
    *PTRRECT = {start.x(), start.y(), start.x(), start.y()};

    running_ = &loop;
    QObject::connect(target, &QObject::destroyed, &loop.events, [&loop] { loop.end(); });
    qApp->installEventFilter(&loop);
    loop.events.exec();
    qApp->removeEventFilter(&loop);
    running_ = nullptr;

    if (HWNDTARGET)
        HWNDTARGET->releaseMouse();
    // Every drawing of the loop was taken back by the one after it; the layer goes.
    delete HDCSCREEN.data();
    HDCSCREEN = nullptr;
    loop.deliverHeldKeys();
}

} // namespace images
