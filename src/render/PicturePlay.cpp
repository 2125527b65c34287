#include "render/PicturePlay.h"

#include <QPaintDevice>
#include <QPainter>

namespace render {

bool placeFrame(QPainter &painter, const QRect &frame, const QRectF &target)
{
    const QPaintDevice *device = painter.device();
    if (frame.isEmpty() || target.isEmpty() || !device || device->logicalDpiX() <= 0 || device->logicalDpiY() <= 0)
        return false;
    painter.translate(target.topLeft());
    painter.scale(target.width() / frame.width(), target.height() / frame.height());
    painter.translate(-frame.topLeft());
    return true;
}

void playUnscaled(QPainter &painter, const QPicture &picture)
{
    const QPaintDevice *device = painter.device();
    painter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                  double(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
}

void playPicture(QPainter &painter, const QPicture &picture, const QRectF &target)
{
    painter.save();
    if (placeFrame(painter, picture.boundingRect(), target))
        playUnscaled(painter, picture);
    painter.restore();
}

} // namespace render
