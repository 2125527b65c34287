#pragma once
// Inside the imaging library only: the decoders and encoders behind Image. Qt's own
// readers decode the plain variants of BMP, JPEG, PNG and TIFF (QtDecoder.h);
// GraphicsMagick decodes the rest and does the encoding, resizing and EXIF reading. Its
// headers stay in ImageCodec.cpp so nothing else of the program sees them.
#include "platform/imaging/Image.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::imaging {

class ImageCodec
{
public:
    // The bytes of a picture file, refused (ERROR) when it cannot be opened, is empty or
    // is larger than DecodeLimits::maxFileBytes.
    static QByteArray readFile(const QString &fileName);

    enum class Decoder { Qt, GraphicsMagick };

    // Decodes one page. fileName labels the errors. Taken by value so that a caller
    // handing over its only copy frees the file's bytes before the pixels are converted.
    // Qt's readers take the file when they read it as GraphicsMagick does, GraphicsMagick
    // the rest; `used`, when given, tells which one did.
    static Image decode(QByteArray encoded, const QString &fileName, int page, Decoder *used = nullptr);
    // The same through GraphicsMagick alone, whatever the file.
    static Image decodeWithGraphicsMagick(QByteArray encoded, const QString &fileName, int page);
    // Pages in the encoded file, read from its headers alone.
    static int pageCount(const QByteArray &encoded, const QString &fileName);
    // Encodes the pages as one file; several pages need a format that holds them (TIFF).
    static QByteArray encode(const QList<Image> &pages, FileFormat format, const QString &fileName);

    // Writes bytes to the file through a temporary file renamed over it.
    static void writeFile(const QString &fileName, const QByteArray &bytes);

    // Pixels for an Image of the given depth, converted to the format that depth keeps.
    static Image make(const QImage &image, int bitsPerPixel);

    // Image::resized and exifTags, done by GraphicsMagick.
    static Image resize(const Image &image, int width, int height, ResizeFilter filter, double blur);
    static QList<ExifTag> readExif(const QByteArray &exifBlock);
};

} // namespace platform::imaging
