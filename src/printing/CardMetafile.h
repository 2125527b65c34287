#pragma once
// The card as printing plays it into every card position of a sheet (the card editor's METAGET, the print job).
// Its frame is the card itself, card width x card height in card pixels. The pictures
// are one image composed for the device it will be played into; the texts are a
// QPicture of vectors. The image is kept apart from the texts because a picture played
// from a QPicture reaches the printer as a new image each time, while the same QImage
// drawn again is sent once for the whole job (a PDF holds it once, not once per card).
#include <QImage>
#include <QPicture>
#include <QRect>
#include <QRectF>

class QPainter;

namespace render {
class CardRenderer;
} // namespace render

namespace printing {

struct CardPicture
{
    QImage pictures; // null when the card has no pictures
    QPicture texts;  // its bounding rectangle is the card's frame

    QRect frame() const { return texts.boundingRect(); }
};

// The card the renderer draws, for a device of dpi dots per inch.
CardPicture cardPicture(render::CardRenderer &renderer, double dpi);

// Plays the card picture into the target rectangle of the painter's device (device
// coordinates of the painter as it stands), its frame stretched over the rectangle: the
// card's pictures drawn over the rectangle, then its texts played over them as
// objects::playPicture plays a picture, so the rectangle alone decides the card's size
// on paper.
void playCard(QPainter &painter, const CardPicture &card, const QRectF &target);

} // namespace printing
