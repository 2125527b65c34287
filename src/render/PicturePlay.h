#pragma once
// Playing a recorded picture (QPicture) into a rectangle of any device: the card picture
// of a print, a prayer's text into its cell of a prayer page. The picture's bounding
// rectangle is its frame; playing stretches the frame over the target.
#include <QPicture>
#include <QRect>
#include <QRectF>

class QPainter;

namespace render {

// Sets the painter so that picture units of the frame land in the target, the frame
// stretched over it. False, leaving the painter as it was, when the frame or the target
// is empty or the device has no resolution.
bool placeFrame(QPainter &painter, const QRect &frame, const QRectF &target);

// Plays the picture at the painter's origin, one picture unit to one unit of the
// painter. Qt scales a picture by the device's resolution over the picture's own when
// it plays it; that is undone here, so the painter's transform alone decides the size.
void playUnscaled(QPainter &painter, const QPicture &picture);

// Plays the picture into the target rectangle (device coordinates of the painter as it
// stands), its frame stretched over the rectangle. The painter is left as it was.
void playPicture(QPainter &painter, const QPicture &picture, const QRectF &target);

} // namespace render
