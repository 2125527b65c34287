#include "objects/TControl.h"

#include "objects/AControl.h"
#include "objects/CardHost.h"
#include "objects/CardRenderer.h"
#include "objects/DibDrawing.h"
#include "render/ImageDrawing.h"
#include "platform/runtime/MessageBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace objects {

using platform::imaging::Image;

TCONTROL::TCONTROL(CardHost *owner, QWidget *parent, int id, const QRect &geometry, const QString &fileName, bool thinBorder)
    : QWidget(parent), id_(id), thinBorder_(thinBorder)
{
    setGeometry(geometry);
    if (thinBorder_)
        setContentsMargins(1, 1, 1, 1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!fileName.isEmpty())
        picture_ = render::detail::loadTurned(fileName, 0);
    own_ = owner;
}

TCONTROL::~TCONTROL() = default;

QString TCONTROL::FILENAME(const QString &fileName)
{
    const QString path = acceptedImagePath(fileName);
    if (path.isEmpty())
        return QString();
    std::optional<platform::ERROR> failure;
    Image copy = render::detail::loadTurned(path, 0, nullptr, &failure);
    if (copy.bitsPerPixel() != 32) {
        refusePicture(failure, QStringLiteral("File chosen is invalid for use as frame image."));
        return QString();
    }
    frameFile_ = path;
    picture_ = std::move(copy);
    return path;
}

void TCONTROL::setContent(const QString &content)
{
    const QString path = acceptedImagePath(content);
    // A picture found nowhere leaves the frame without one but keeps its name, so saving
    // the layout does not lose it.
    frameFile_ = path.isEmpty() ? content : path;
    picture_ = path.isEmpty() ? Image() : render::detail::loadTurned(path, 0);
}

void TCONTROL::IMAGEFIT(bool fit)
{
    fit_ = fit;
    update();
}

void TCONTROL::ROTATION(int degrees)
{
    rotation_ = degrees;
    update();
}

int TCONTROL::originX() const { return geometry().x(); }

int TCONTROL::originY() const { return (own_ ? own_->NTOPY() : 0) - (geometry().y() + geometry().height()); }

void TCONTROL::EXPOSEIT(QPainter &painter)
{
    if (!own_)
        return;
    // The whole card in its layers but for this frame itself, each picture inside its
    // box, where the picture controls lying over the card show theirs.
    CardRenderer renderer(own_->card(), own_->slotControls());
    renderer.drawPictures(painter, {.except = this, .placement = PicturePlacement::Beneath});
    renderer.drawTexts(painter);
}

QImage TCONTROL::composeCard()
{
    if (!own_ || own_->NENDX() <= 0 || own_->NTOPY() <= 0)
        return QImage();
    QImage card(own_->NENDX(), own_->NTOPY(), QImage::Format_RGB32);
    if (card.isNull())
        return card;
    card.fill(Qt::white);
    QPainter painter(&card);
    EXPOSEIT(painter);
    return card;
}

QImage TCONTROL::__DRAW(const QImage &card)
{
    const int nW = contentsRect().width(), nH = contentsRect().height();
    QImage client(std::max(nW, 1), std::max(nH, 1), QImage::Format_RGB32);
    if (client.isNull())
        return client;
    client.fill(Qt::white);
    QPainter painter(&client);
    if (!card.isNull() && own_) {
        // The piece of the card beneath the client area.
        const int sx = originX() + 2;
        const int sy = own_->NTOPY() - (originY() + 2 + nH);
        painter.drawImage(QPoint(0, 0), card, QRect(sx, sy, nW, nH));
    }
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (fit_) {
            // Scaled down to fit by the smaller ratio, never enlarged; the unturned size
            // decides, and the turned picture is fitted into that rectangle.
            const int iw = IMAGEWIDTH(), ih = IMAGEHEIGHT();
            if (iw > 0 && ih > 0) {
                const double rv = ih > nH ? double(nH) / ih : 1.0;
                const double rh = iw > nW ? double(nW) / iw : 1.0;
                const double r = std::min(rv, rh);
                _STRETCHDIBTC(painter, 0, 0, int(iw * r), int(ih * r), frameFile_, rotation_);
            }
        } else {
            _STRETCHDIBTC(painter, 0, 0, nW, nH, frameFile_, rotation_);
        }
    }
    return client;
}

void TCONTROL::__DRAWBACKGROUNDDC(QPainter &painter)
{
    painter.fillRect(QRect(QPoint(0, 0), contentsRect().size()), palette().color(QPalette::Button));
}

QByteArray TCONTROL::clientKey() const
{
    QByteArray key;
    if (own_) {
        CardRenderer renderer(own_->card(), own_->slotControls());
        key = renderer.drawingKey({.except = this}, 1.0, true);
        for (const int n : {own_->NENDX(), own_->NTOPY()})
            key.append(reinterpret_cast<const char *>(&n), sizeof n);
    }
    const QRect client = contentsRect();
    for (const int n : {geometry().x(), geometry().y(), geometry().width(), geometry().height(), client.x(), client.y(),
                        client.width(), client.height(), int(fit_), rotation_, IMAGEWIDTH(), IMAGEHEIGHT()})
        key.append(reinterpret_cast<const char *>(&n), sizeof n);
    key.append(render::detail::fileVersion(frameFile_));
    return key;
}

void TCONTROL::paintEvent(QPaintEvent *)
{
    // The card beneath is composed again only when something it is drawn from changed.
    const QImage client = composed_.get(clientKey(), [this] { return __DRAW(composeCard()); });
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), client);
    if (thinBorder_) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    }
}

void TCONTROL::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        setEnabled(false);
}

} // namespace objects
