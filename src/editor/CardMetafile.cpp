// The card as a picture for printing, drawn by the same walk as the screen.
#include "editor/CardMetafile.h"

#include "editor/Velloras.h"
#include "platform/units/Units.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPicture>

namespace editor {

QPicture VELLORAS::METAGET(int dpi)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        METASET(painter, dpi);
    }
    // The card, never the canvas around it: a card printed from an editor with a
    // scroll bar is not squashed by the bar's strip.
    picture.setBoundingRect(QRect(QPoint(0, 0), cardSize()));
    return picture;
}

void VELLORAS::METASET(QPainter &painter, int dpi)
{
    objects::CardRenderer(card(), slotControls()).render(painter, dpi > 0 ? dpi : platform::units::CardPixels::kPerInch, &printedPictures_);
}

void playCard(QPainter &painter, const QPicture &card, const QRectF &target)
{
    const QRect frame = card.boundingRect();
    const QPaintDevice *device = painter.device();
    if (frame.isEmpty() || target.isEmpty() || !device || device->logicalDpiX() <= 0 || device->logicalDpiY() <= 0)
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / frame.width(), target.height() / frame.height());
    painter.translate(-frame.topLeft());
    painter.scale(double(card.logicalDpiX()) / device->logicalDpiX(), double(card.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, card);
    painter.restore();
}

} // namespace editor
