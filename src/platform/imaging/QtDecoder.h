#pragma once
// Inside the imaging library only: decoding through Qt's own image readers.
//
// Qt reads the usual BMP, JPEG, PNG and TIFF files at 8 bits a channel in less memory
// and time than GraphicsMagick, whose pixel cache holds 16 bits a channel. It takes a
// file only when the file's own headers show a variant it decodes to exactly the
// pixels GraphicsMagick gives, and only when the file is whole: Qt shows a cut-short
// file as a picture with a grey or black end, where the program must say it is
// damaged. Everything else (PCX, GIF, 16 bits a channel, CMYK, TIFFs with alpha, a
// palette, tiles or a turned orientation, bitmaps packed with run lengths or 16 bits
// a pixel, damaged files) goes to GraphicsMagick, which also words the errors.
#include "platform/imaging/Image.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace platform::imaging {

struct DecodedPixels
{
    QImage pixels; // in the format Image keeps for bitsPerPixel
    int bitsPerPixel = 0;
    QByteArray exif;
};

// Decodes page `page` of a file whose content says it is `format` ("BMP", "JPEG", "PNG",
// "TIFF"; any other gives nothing). Nothing (std::nullopt) when GraphicsMagick should
// decode it; then `encoded` is as it was. A picture too large is refused from its header
// (refuseOversized) whichever decoder would read it. On success `encoded` has been emptied before
// the pixels were converted, so a caller handing over its only copy does not hold the
// file and two copies of the pixels at once. Throws ERROR EG_LIMIT when the picture is
// larger than DecodeLimits allow, EG_LIMIT when memory runs out.
std::optional<DecodedPixels> decodeWithQt(QByteArray &encoded, const char *format, int page, const QString &fileName);

// Throws ERROR EG_LIMIT when the page's header, as Qt reads it, gives a picture beyond
// DecodeLimits. GraphicsMagick refuses such pictures too, but for some formats in other
// words ("damaged"); checking here first, both decoders say the same.
void refuseOversized(const QByteArray &encoded, const char *format, int page, const QString &operation,
                     const QString &fileName);

// Throws ERROR EG_LIMIT, worded for the operation, when a picture of width x height is
// beyond DecodeLimits.
void checkDecodeLimits(qint64 width, qint64 height, const QString &operation, const QString &fileName);

// Sets the picture's resolution from the file's figures in dots per metre, both or
// neither: a figure that is no number, not above zero or beyond
// DecodeLimits::maxDotsPerMetre (a negative one read as unsigned, a byte gone astray)
// is no resolution at all, and the picture keeps Qt's default.
void setResolution(QImage &image, double xDotsPerMetre, double yDotsPerMetre);

} // namespace platform::imaging
