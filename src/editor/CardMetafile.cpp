// The card as a picture for printing, drawn by the same walk as the screen.
#include "editor/CardMetafile.h"

#include "editor/Velloras.h"
#include "platform/runtime/Files.h"
#include "platform/units/Units.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPicture>

namespace editor {

namespace {

// Whether some picture of the card is there to be drawn.
bool hasPictures(const VELLORAS &e)
{
    for (int n = 1; n <= LayoutSlots::kCount; ++n) {
        const objects::ObjectControl *c = e.ALAYOUT[n].control();
        if (c && c->isImage() && platform::File(c->content().trimmed()))
            return true;
    }
    return false;
}

} // namespace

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
    const QSize card = cardSize();
    if (card.isEmpty())
        return;
    if (hasPictures(*this)) {
        const QImage pictures = composeCardPictures({}, platform::units::cardScale(dpi > 0 ? dpi : platform::units::CardPixels::kPerInch), false);
        if (!pictures.isNull())
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(card)), pictures);
    }
    painter.save();
    objects::drawCardTexts(cardHost(), painter);
    painter.restore();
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
