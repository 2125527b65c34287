#include "objects/TControl.h"

#include "objects/AControl.h"
#include "objects/DibDrawing.h"
#include "render/ImageDrawing.h"
#include "platform/runtime/MessageBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace objects {

using platform::imaging::Image;

TCONTROL::TCONTROL(CardSource card, QWidget *parent, int id, const QRect &geometry, const QString &fileName,
                   bool thinBorder, render::PictureCache &cache)
    : QWidget(parent), id_(id), thinBorder_(thinBorder), card_(std::move(card)), cache_(&cache)
{
    setGeometry(geometry);
    if (thinBorder_)
        setContentsMargins(1, 1, 1, 1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!fileName.isEmpty())
        picture_ = cache_->turned(fileName, 0);
}

TCONTROL::~TCONTROL() = default;

QString TCONTROL::FILENAME(const QString &fileName)
{
    const QString path = acceptedImagePath(fileName);
    if (path.isEmpty())
        return QString();
    std::optional<platform::ERROR> failure;
    Image copy = cache_->turned(path, 0, nullptr, &failure);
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
    picture_ = path.isEmpty() ? Image() : cache_->turned(path, 0);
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

QSize TCONTROL::canvasOf(const card::Card &card) { return QSize(card.size.width(), card.geometry().topY); }

void TCONTROL::EXPOSEIT(QPainter &painter)
{
    if (!card_)
        return;
    // The whole card in its layers but for this frame itself, each picture inside its
    // box, where the picture controls lying over the card show theirs.
    render::CardRenderer renderer(card_(), *cache_);
    renderer.drawPictures(painter, {.exceptSlot = slot(), .placement = render::PicturePlacement::Beneath});
    renderer.drawTexts(painter);
}

QImage TCONTROL::composeCard()
{
    if (!card_)
        return QImage();
    return composeCard(card_());
}

QImage TCONTROL::composeCard(const card::Card &c) { return composePiece(c, QRect(QPoint(0, 0), canvasOf(c))); }

QImage TCONTROL::composePiece(const card::Card &c, const QRect &piece)
{
    const QRect area = piece.intersected(QRect(QPoint(0, 0), canvasOf(c)));
    if (area.isEmpty())
        return QImage();
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    // Whole pixels only, so every picture and glyph lands where it lands on the whole card.
    painter.translate(-area.topLeft());
    painter.setClipRect(area);
    render::CardRenderer renderer(c, *cache_);
    // What lies elsewhere on the card would be clipped away: it is not drawn at all.
    renderer.drawPictures(painter, {.exceptSlot = slot(), .placement = render::PicturePlacement::Beneath, .area = area});
    renderer.drawTexts(painter, area);
    return image;
}

QRect TCONTROL::clientPiece() const
{
    // The card's height is NTOPY: the canvas counts from the card's top-left corner.
    const int nW = contentsRect().width(), nH = contentsRect().height();
    return QRect(originX() + 2, geometry().y() + geometry().height() - 2 - nH, nW, nH);
}

QImage TCONTROL::__DRAW(const QImage &card, QPoint cardOrigin)
{
    const int nW = contentsRect().width(), nH = contentsRect().height();
    QImage client(std::max(nW, 1), std::max(nH, 1), QImage::Format_RGB32);
    if (client.isNull())
        return client;
    client.fill(Qt::white);
    QPainter painter(&client);
    if (!card.isNull()) {
        // The piece of the card beneath the client area.
        const QRect piece = clientPiece();
        painter.drawImage(QPoint(0, 0), card, piece.translated(-cardOrigin));
    }
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The fit is worked out from the unturned picture; the turned one is drawn into
        // that rectangle.
        render::PictureSource source;
        source.cache = cache_;
        source.file = frameFile_;
        source.rotation = rotation_;
        source.fitFrom = QSize(IMAGEWIDTH(), IMAGEHEIGHT());
        source.fits = fit_;
        // The painter counts from the client area's corner, inside a one-pixel border.
        render::drawPicture(painter, render::PictureKind::Frame, render::PicturePlacement::EditMode,
                            QRect(QPoint(-1, -1), QSize(nW + 2, nH + 2)), source);
    }
    return client;
}

void TCONTROL::__DRAWBACKGROUNDDC(QPainter &painter)
{
    painter.fillRect(QRect(QPoint(0, 0), contentsRect().size()), palette().color(QPalette::Button));
}

QByteArray TCONTROL::clientKey(const card::Card &card) const
{
    QByteArray key;
    if (card_) {
        // Only what reaches the piece beneath the client area: an object moved elsewhere
        // on the card leaves this frame as it was painted.
        const QRect piece = clientPiece().intersected(QRect(QPoint(0, 0), canvasOf(card)));
        key = render::CardRenderer(card, *cache_).drawingKey({.exceptSlot = slot(), .area = piece}, 1.0, true);
        const QSize canvas = canvasOf(card);
        for (const int n : {canvas.width(), canvas.height()})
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
    const card::Card card = card_ ? card_() : card::Card();
    // Only the piece beneath the client area is composed: a frame shows no more of the
    // card, and composing all of it for every frame after each change made repaints slow.
    const QImage client = composed_.get(clientKey(card), [&] {
        if (!card_)
            return __DRAW(QImage());
        const QRect piece = clientPiece().intersected(QRect(QPoint(0, 0), canvasOf(card)));
        return __DRAW(composePiece(card, piece), piece.topLeft());
    });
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
