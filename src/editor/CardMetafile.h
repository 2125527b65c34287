#pragma once
// The card as a picture that printing plays into every card position of a sheet
// (VELLORAS::METAGET): a QPicture whose frame is the card itself, card width x card
// height in card pixels. Its pictures are composed for the device it
// will be played into, its texts are vectors.
#include <QRectF>

class QPainter;
class QPicture;

namespace editor {

// Plays the card picture into the target rectangle of the painter's device (device
// coordinates of the painter as it stands), its frame stretched over the rectangle.
// Qt scales a picture by the device's resolution over the picture's own when it plays
// it; that is undone here, so the rectangle alone decides the card's size on paper.
void playCard(QPainter &painter, const QPicture &card, const QRectF &target);

} // namespace editor
