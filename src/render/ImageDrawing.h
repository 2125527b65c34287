#pragma once
// The drawing and fitting functions every card painter shares for image objects: the
// size a fitted picture is drawn at, and a picture file drawn stretched and rotated,
// ANDed onto what lies beneath (a background) or with the key colour RGB(220,196,223)
// transparent (a frame). Pictures come from the program's picture cache
// (render/PictureCache.h), decoded once while their file stays as it was read.
//
// Drawing follows the painter's stretch mode (its smooth-pixmap hint); the card
// painters turn smoothing off, as the key colour must never be blended into a frame's
// edges. The AND of a background is a raster operation: a QImage target does it
// exactly; on any other device the picture is multiplied in where the device can blend,
// else drawn over.
#include "platform/imaging/Image.h"
#include "platform/runtime/Error.h"
#include "render/PictureCache.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

class QPainter;

namespace render {

// The width and height at which a picture is drawn when its object is set to fit its box
// (the box less 2 pixels): its own size when smaller both ways, else scaled down by the
// limiting side, that side exact and the other truncated plus 1; 0 both ways for a
// picture of no size. The picture's size is its size as shown.
QSize fittedSize(const QSize &box, const QSize &picture);

// Decodes the file, makes a 32-bit copy, turns it by the given degrees (+90 a quarter
// turn clockwise) and draws it stretched to the rectangle (x, y is its upper-left corner;
// a negative size mirrors) combined with the destination by AND: white parts of the
// picture leave the destination as it was, black parts make it black. A picture with
// transparent parts (a PNG) is laid over white first, so what is transparent leaves the
// destination as it was too. FALSE, drawing nothing, when the file does not exist or
// cannot be decoded.
bool _STRETCHDIBA(QPainter &painter, int x, int y, int width, int height, const QString &fileName, int degrees);

// The same, drawn over the destination with every pixel of exactly the key colour
// transparent (the fourth byte of a pixel takes no part in that test); every other
// pixel keeps its own alpha, so a picture's transparent parts show what lies beneath as
// the key colour does. FALSE, drawing nothing, when the file does not exist or cannot
// be decoded, or the copy is not 32 bits per pixel.
bool _STRETCHDIBT(QPainter &painter, int x, int y, int width, int height, const QString &fileName, int degrees);

// Size in bytes of the colour table of a packed DIB of this header: 8, 64 or 1024 for
// 1, 4 and 8 bits per pixel, else 0. 0 for no header.
int __WCPALETTESIZE(const platform::imaging::BitmapInfoHeader *header);

// Over count bytes of 32-bit pixels (blue, green, red, fourth byte), whole pixels only:
// the mask pixel is white where the source pixel is exactly the key colour and black
// elsewhere, keeping the source's fourth byte. Returns dest.
uchar *_MASKCOPY(uchar *dest, const uchar *source, qsizetype count);
// Blackens the image's pixels under the white pixels of the mask (their fourth byte
// taken from the mask) and leaves the others. Returns image.
uchar *_TRANCOPY(uchar *image, const uchar *mask, qsizetype count);

namespace detail {
// The picture copied to 32 bits and turned, from the program's picture cache; the empty
// picture on any failure.
// opaque, when given, tells whether every pixel's fourth byte is 255 (worked out once
// per decoded picture, not on every call).
// failure, when given, receives why the file did not decode.
platform::imaging::Image loadTurned(const QString &fileName, int degrees, bool *opaque = nullptr,
                                    std::optional<platform::ERROR> *failure = nullptr);
// What tells one version of a picture file from another (its size, times and inode), for
// a key to what was drawn from it; empty when the file is not there.
QByteArray fileVersion(const QString &fileName);
// The 32-bit picture keyed for drawing as a frame, through the mask of _MASKCOPY and
// _TRANCOPY over its packed DIB; null when it is not a whole 32-bit DIB.
KeyedFrame keyedFrame(platform::imaging::Image picture);
// Draws a keyed frame stretched to the rectangle; false when nothing was drawn.
bool drawKeyedFrame(QPainter &painter, int x, int y, int width, int height, const KeyedFrame &frame);
// A plain picture (shown: as its image object holds it) drawn stretched to the rectangle
// as the object draws it, through a copy scaled once and kept in the cache (known by
// the file's version and the turn) where that gives the same pixels.
void stretchPlain(QPainter &painter, int x, int y, int width, int height, PictureCache &cache, const QString &fileName,
                  int degrees, const platform::imaging::Image &shown);
// _STRETCHDIBA and _STRETCHDIBT with the pictures taken from the cache given, through
// scaled copies kept there as stretchPlain keeps them.
bool stretchAnded(QPainter &painter, int x, int y, int width, int height, PictureCache &cache,
                  const QString &fileName, int degrees);
bool stretchKeyed(QPainter &painter, int x, int y, int width, int height, PictureCache &cache,
                  const QString &fileName, int degrees);
// Draws a 32-bit picture with its key-coloured pixels transparent, through the mask
// of _MASKCOPY and _TRANCOPY over its packed DIB, and its other pixels with their own
// alpha. False when the picture is not a whole 32-bit DIB or nothing was drawn.
bool drawKeyedDib(QPainter &painter, int x, int y, int width, int height, platform::imaging::Image picture);
} // namespace detail

} // namespace render
