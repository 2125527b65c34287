#pragma once
// One painter per kind of object on the card: here the pictures (plain, background and
// frame), in render/TextDrawing.h the rotatable text (drawRotatableText) and the rich
// text (drawRichText). Each draws its object from what the object is drawn from (the
// slot's box, its look and its content, the picture cache) at a named placement, and
// the renderer and the object controls on the canvas both call it, so the few pixels
// by which one placement differs from another are kept in one function per kind
// (pictureRect, rotatableLayout) instead of in every painter.
//
// Where a picture lies, for the box X, top, W x H (its slot's box on the card; for the
// edit placement the control's rectangle, its one-pixel border included):
//
//   kind          printed                 beneath a frame          edit mode
//   background    X+1, top+1, W x (H+1)   the same                 as a plain picture
//   frame         X+1, top-1, W x H       X+1, top-2, W x (H+1)    X+1, top+1, (W-2) x (H-2)
//   plain         X+1, top-2, W x H       X+2, top, (W-2) x (H-2)  X+1, top+1, W x H
//
// A fitted picture takes the fitted size in place of W x H (keeping the +1 of its
// height where the table adds one). Printed and beneath a frame it is fittedSize of the
// box and the picture; in edit mode a plain picture (or background) is fitted to the
// area inside the border measured one pixel larger (windowFitSize), a frame into that
// area exactly (frameFitSize). In edit mode the drawing never leaves the area inside
// the border: the stretched plain picture shows only its part that falls there.
//
// The picture fitted is the one shown: a plain picture or background turned by its
// rotation, a frame unturned (it is turned when drawn).
#include "platform/imaging/Image.h"
#include "render/PictureCache.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace render {

// Where a painter puts its object in the object's box.
enum class PicturePlacement {
    Printed,  // the printed card and the preview
    Beneath,  // the card composed beneath a frame, in the frame's own view
    EditMode, // the object's own control on the canvas (select, text and background mode)
};

// How a picture is drawn.
enum class PictureKind {
    Background, // in the background layer "B": ANDed onto what lies beneath
    Frame,      // with its key colour transparent
    Plain,      // any other picture, as its image object shows it
};

// The size a plain picture is drawn at when fitted into a control's client area: its
// own size when it fits, else scaled down by the larger of the two ratios, aspect kept,
// truncated. The area is measured one pixel wider and taller than it is, as image
// controls have always measured it. 0 x 0 for a picture of no size.
QSize windowFitSize(const QSize &picture, const QSize &clientArea);
// The size a frame's picture is drawn at when fitted into its control's client area:
// scaled by the smaller of the two ratios of the sides that do not fit, never enlarged,
// truncated. 0 x 0 for a picture of no size.
QSize frameFitSize(const QSize &picture, const QSize &clientArea);

// The rectangle a picture of that kind is drawn to for the box, by the table above;
// picture is the size it is fitted from (only used when fits). Nothing (no rectangle)
// when a fitted picture comes out of no size: nothing is drawn then.
std::optional<QRect> pictureRect(PictureKind kind, PicturePlacement placement, const QRect &box, const QSize &picture,
                                 bool fits);

// What a picture is drawn from.
struct PictureSource
{
    PictureCache *cache = nullptr; // where the file is decoded, turned, keyed and scaled
    QString file;                  // the picture file (a background or frame is drawn from it)
    int rotation = 0;              // the turn of the file, degrees clockwise
    platform::imaging::Image shown; // a plain picture as its image object holds it, turned
    QSize fitFrom;                 // the size a fitted picture is worked out from
    bool fits = false;             // fitted into the box rather than stretched over it
    // In edit mode, a stretched plain picture covers its rectangle whatever its alpha
    // says (its image object does not take it as transparent).
    bool opaque = false;
};

// Draws the picture of that kind at the placement for the box. Printed and beneath a
// frame, a background is ANDed in from its file, a frame keyed from its file and a
// plain picture drawn from shown (nothing without it), each through the copies the
// cache keeps scaled. In edit mode a frame is keyed from its file, anything else drawn
// from shown as it stands. False when nothing was to be drawn.
bool drawPicture(QPainter &painter, PictureKind kind, PicturePlacement placement, const QRect &box,
                 const PictureSource &source);

} // namespace render
