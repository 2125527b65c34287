// The card as a picture for printing, drawn by the same walk as the screen.
#include "printing/CardMetafile.h"

#include "render/CardRenderer.h"
#include "render/PicturePlay.h"

#include <QPainter>
#include <QPicture>

namespace printing {

CardPicture cardPicture(render::CardRenderer &renderer, double dpi)
{
    CardPicture card;
    const QRect frame(QPoint(0, 0), renderer.card().size);
    if (!frame.isEmpty()) {
        card.pictures = renderer.printedPictures(dpi);
        // For an empty card this block is skipped: pictures stays null and texts holds no drawing.
        QPainter painter(&card.texts);
        renderer.drawTexts(painter);
    }
    // Replaces the bounds of the drawn texts: a 400 x 300 card with one word in a corner still has
    // a 400 x 300 frame, which playCard relies on.
    card.texts.setBoundingRect(frame);
    return card;
}

void playCard(QPainter &painter, const CardPicture &card, const QRectF &target)
{
    const QRect frame = card.frame();
    painter.save();
    // When the frame cannot be placed nothing is drawn.
    if (render::placeFrame(painter, frame, target)) {
        if (!card.pictures.isNull())
            painter.drawImage(QRectF(frame), card.pictures);
        render::playUnscaled(painter, card.texts);
    }
    painter.restore();
}

} // namespace printing
