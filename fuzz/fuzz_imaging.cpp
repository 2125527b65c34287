// Decodes fuzzed bytes as a picture file (any page of it), as a scanner's packed DIB and
// as a camera's EXIF block.
// Any input must end in a picture or an ERROR, never a crash, a hang, a read out of
// bounds or an allocation past the decoder's limits; and a decoded picture must hold
// together: its packed DIB reads back as the same colours, it turns a quarter and
// back to itself, and the keyed drawing walks stay inside its pixels. A file Qt's
// readers take must decode through GraphicsMagick alone to the very same picture.
#include "FuzzCheck.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/KeyColour.h"
#include "platform/runtime/Error.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

using namespace platform;
using namespace platform::imaging;

namespace {

// Same colours and alpha, whatever the depth holding them.
bool samePixels(const Image &a, const Image &b)
{
    return a.toQImage().convertToFormat(QImage::Format_ARGB32) == b.toQImage().convertToFormat(QImage::Format_ARGB32);
}

// Same colours, alpha aside: a packed DIB's fourth byte is no alpha once read back.
bool sameColours(const Image &a, const Image &b)
{
    const QImage qa = a.toQImage(), qb = b.toQImage();
    for (int y = 0; y < qa.height(); ++y)
        for (int x = 0; x < qa.width(); ++x)
            if ((qa.pixel(x, y) ^ qb.pixel(x, y)) & 0x00FFFFFFu)
                return false;
    return true;
}

// What GraphicsMagick alone makes of a file Qt's reader took: the same in every respect.
void sameAsGraphicsMagick(const QByteArray &bytes, int page, const Image &byQt)
{
    Image reference;
    try {
        reference = ImageCodec::decodeWithGraphicsMagick(bytes, QString(), page);
    } catch (const ERROR &) {
        std::abort(); // Qt took a file GraphicsMagick calls damaged
    }
    const QImage a = byQt.toQImage(), b = reference.toQImage();
    check(byQt.bitsPerPixel() == reference.bitsPerPixel() && a.format() == b.format());
    check(samePixels(byQt, reference) && a.colorTable() == b.colorTable());
    check(a.dotsPerMeterX() == b.dotsPerMeterX() && a.dotsPerMeterY() == b.dotsPerMeterY());
    check(byQt.exifBlock() == reference.exifBlock());
}

void exercise(const Image &picture)
{
    (void)exifTags(picture.exifBlock());
    const int bits = picture.bitsPerPixel();
    check(!picture.isNull() && picture.width() > 0 && picture.height() > 0);
    check(bits == 1 || bits == 8 || bits == 24 || bits == 32);
    check(qint64(picture.width()) <= DecodeLimits::maxWidth && qint64(picture.height()) <= DecodeLimits::maxHeight);
    check(qint64(picture.width()) * picture.height() <= DecodeLimits::maxPixels);

    // Large pictures are checked for their limits only: the rest costs time, not coverage.
    if (qint64(picture.width()) * picture.height() > 512 * 512)
        return;
    const QByteArray dib = picture.packedDib();
    const qint64 stride = ((qint64(picture.width()) * bits + 31) / 32) * 4;
    check(dib.size() == 40 + colourTableBytes(bits) + stride * picture.height());
    const Image back = Image::fromPackedDib(dib);
    check(back.size() == picture.size());
    check(!back.hasAlpha() && sameColours(back, picture));

    Image turned = picture;
    turned.rotate(90);
    check(turned.width() == picture.height() && turned.height() == picture.width());
    turned.rotate(-90);
    check(samePixels(turned, picture));

    QImage canvas(16, 16, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    drawKeyed(painter, picture, 0, 0, 16, 16);
    picture.stretchDraw(painter, 15, 15, -15, -15);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Page 0 always; a second page too, so the page walk of TIFF (and the refusal of
    // pages that are not there) gets its share.
    for (int page : {0, 1}) {
        try {
            ImageCodec::Decoder used = ImageCodec::Decoder::GraphicsMagick;
            const Image picture = ImageCodec::decode(bytes, QString(), page, &used);
            if (used == ImageCodec::Decoder::Qt)
                sameAsGraphicsMagick(bytes, page, picture);
            exercise(picture);
        } catch (const ERROR &) {
            // A clear error is the right answer to a damaged or hostile file.
        }
    }
    try {
        exercise(Image::fromPackedDib(bytes));
    } catch (const ERROR &) {
    }
    // The same bytes as a camera's EXIF block, which a JPEG may carry in any state.
    for (const ExifTag &tag : exifTags(QByteArray("Exif\0\0", 6) + bytes))
        check(tag.name.size() > 0);
    return 0;
}
