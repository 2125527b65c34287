// The card as a picture for printing, drawn by the same walk as the screen.
#include "editor/CardMetafile.h"

#include "editor/Velloras.h"
#include "objects/CardRenderer.h"
#include "platform/units/Units.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPicture>

namespace editor {

CardPicture VELLORAS::METAGET(int dpi)
{
    // The card, never the canvas around it: a card printed from an editor with a
    // scroll bar is not squashed by the bar's strip.
    objects::CardRenderer renderer(card(), slotControls());
    return cardPicture(renderer, dpi > 0 ? dpi : platform::units::CardPixels::kPerInch, &printedPictures_);
}

CardPicture cardPicture(objects::CardRenderer &renderer, double dpi, objects::KeptImage *kept)
{
    CardPicture card;
    const QRect frame(QPoint(0, 0), renderer.card().size);
    if (!frame.isEmpty()) {
        card.pictures = renderer.printedPictures(dpi, kept);
        QPainter painter(&card.texts);
        renderer.drawTexts(painter);
    }
    card.texts.setBoundingRect(frame);
    return card;
}

void VELLORAS::METASET(QPainter &painter, int dpi)
{
    objects::CardRenderer(card(), slotControls()).render(painter, dpi > 0 ? dpi : platform::units::CardPixels::kPerInch, &printedPictures_);
}

namespace {

// Sets the painter so that card pixels land in the target, the frame stretched over it.
bool placeCard(QPainter &painter, const QRect &frame, const QRectF &target)
{
    const QPaintDevice *device = painter.device();
    if (frame.isEmpty() || target.isEmpty() || !device || device->logicalDpiX() <= 0 || device->logicalDpiY() <= 0)
        return false;
    painter.translate(target.topLeft());
    painter.scale(target.width() / frame.width(), target.height() / frame.height());
    painter.translate(-frame.topLeft());
    return true;
}

void playTexts(QPainter &painter, const QPicture &texts)
{
    const QPaintDevice *device = painter.device();
    painter.scale(double(texts.logicalDpiX()) / device->logicalDpiX(), double(texts.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, texts);
}

} // namespace

void playCard(QPainter &painter, const QPicture &card, const QRectF &target)
{
    painter.save();
    if (placeCard(painter, card.boundingRect(), target))
        playTexts(painter, card);
    painter.restore();
}

void playCard(QPainter &painter, const CardPicture &card, const QRectF &target)
{
    const QRect frame = card.frame();
    painter.save();
    if (placeCard(painter, frame, target)) {
        if (!card.pictures.isNull())
            painter.drawImage(QRectF(frame), card.pictures);
        playTexts(painter, card.texts);
    }
    painter.restore();
}

} // namespace editor
