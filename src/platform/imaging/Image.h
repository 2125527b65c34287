#pragma once
// The program's imaging library: pictures decoded from files or memory, their 32-bit
// copies, rotation, the packed-DIB view the card drawing code walks, stretched drawing
// onto any QPainter, and encoding back to files. Qt's own readers decode the usual BMP,
// JPEG, PNG and TIFF files and GraphicsMagick the rest (PCX, GIF, unusual variants), to
// the same pixels either way; GraphicsMagick encodes. Pixels live in a QImage.
//
// An Image is a value: copying it is cheap (the pixels are shared until one side
// changes) and the copies are independent. A default-constructed Image is the empty
// picture ("handle 0"): every query on it returns 0 or an empty result, and drawing
// and edits do nothing.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

class QPainter;

namespace platform::imaging {

// Encoded file formats, numbered as the string form of the image object numbers them.
enum class FileFormat : int {
    Bmp = 0, Ico = 1, Jpeg = 2, Pcx = 10, Png = 13, Tiff = 18, Gif = 25, Jpeg2000 = 30,
};

// The format a file name's extension asks for; BMP when the extension says nothing we know.
FileFormat formatForFileName(const QString &fileName);

// What a decode may cost. A picture beyond any of these is refused with EG_LIMIT before
// its pixels are allocated, so a hostile header cannot exhaust the machine; Qt's readers
// and GraphicsMagick are held to the same figures. A scan of
// 8 1/2 x 11 inches at 600 dpi (5100 x 6600) is well inside.
struct DecodeLimits
{
    static constexpr int maxWidth = 30000;
    static constexpr int maxHeight = 30000;
    static constexpr qint64 maxPixels = 64'000'000;
    static constexpr qint64 maxMemoryBytes = qint64(1) << 30;  // the decoder's pixel cache
    static constexpr qint64 maxFileBytes = qint64(512) << 20;  // encoded input
    // A resolution beyond this (25 400 dots per inch) is no resolution a file means.
    static constexpr int maxDotsPerMetre = 1'000'000;
};

// BITMAPINFOHEADER, laid out as on disk (little-endian, 40 bytes).
struct BitmapInfoHeader
{
    quint32 biSize = 0;
    qint32 biWidth = 0;
    qint32 biHeight = 0;
    quint16 biPlanes = 0;
    quint16 biBitCount = 0;
    quint32 biCompression = 0;
    quint32 biSizeImage = 0;
    qint32 biXPelsPerMeter = 0;
    qint32 biYPelsPerMeter = 0;
    quint32 biClrUsed = 0;
    quint32 biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Size in bytes of the colour table that follows the header of a packed DIB of this
// depth: 8, 64 or 1024 for 1, 4 and 8 bits, else 0. The colour table is always full.
int colourTableBytes(int bitsPerPixel);

// The filters a picture can be resized with. Triangle is bilinear.
enum class ResizeFilter { Box, Triangle, Gaussian, Hamming };

// One tag of a picture's EXIF data: its number, its short name ("Make", or "#9C9B" for
// a tag without one) and its value as text.
struct ExifTag
{
    quint16 number = 0;
    QString name;
    QString value;
};

// The tags of an EXIF block as a JPEG carries it ("Exif", two zero bytes, then the TIFF
// structure), in the order the block holds them. None for an empty or damaged block, or
// one larger than 64 KiB (no JPEG segment is).
QList<ExifTag> exifTags(const QByteArray &exifBlock);

class Image
{
public:
    Image() = default;

    // Decodes a BMP, JPEG, PCX, TIFF, PNG or GIF file (the format is read from the
    // content, not the name); page picks the page of a multi-page file, from 0. The name
    // may be written the Windows way (resolvePath). Throws ERROR: EG_OPEN when the file
    // cannot be opened, EG_CORRUPTION when it is empty, truncated or damaged,
    // EG_UNSUPPORTED when it is no picture we decode, EG_LIMIT when it is too large,
    // EG_BOUND when the page does not exist.
    static Image fromFile(const QString &fileName, int page = 0);
    // The same over encoded bytes in memory; fileName only labels the errors.
    static Image fromData(const QByteArray &encoded, const QString &fileName = QString(), int page = 0);
    // A packed DIB (header, colour table, bits), as a scanner hands one over.
    static Image fromPackedDib(const QByteArray &packedDib);
    // Pixels the program already holds (a capture, a scan). Mono stays 1 bit, indexed
    // and grey 8 bits, pictures with alpha 32 bits, everything else 24 bits.
    static Image fromQImage(const QImage &image);

    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    QSize size() const { return image_.size(); }
    // 1, 8, 24 or 32 (0 when empty). A decoded picture keeps the depth of its file where
    // we can hold it: 4-bit palettes read as 8 bits, 16-bit channels as 24 or 32.
    int bitsPerPixel() const { return bitsPerPixel_; }
    // True for a 32-bit picture with at least one pixel not fully opaque.
    bool hasAlpha() const;

    // An independent copy at 1, 8, 24 or 32 bits per pixel (EG_ARG for any other depth).
    // Colours are exact going up; going down to 8 bits keeps up to 256 colours exactly,
    // 1 bit thresholds. The empty image copies to the empty image.
    Image convertedTo(int bitsPerPixel) const;

    // A copy scaled to width x height (the aspect ratio is the caller's) with that
    // filter, at 32 bits per pixel, alpha kept. blur above 1 blurs, below 1 sharpens;
    // 0 or less means 1. Throws ERROR: EG_ARG for a size of 0 or less, EG_LIMIT beyond
    // what a decode may hold. The empty image resizes to the empty image.
    Image resized(int width, int height, ResizeFilter filter, double blur = 1.0) const;

    // The EXIF block the file carried (empty when it had none); it travels with the
    // picture through copies, conversions and turns.
    QByteArray exifBlock() const { return exif_; }

    // Turns the picture by the given degrees in place: +90 is a quarter turn clockwise.
    // Right angles move pixels exactly and keep the depth; any other angle turns the
    // picture unsmoothed (colours stay exact, alpha too) onto a canvas just large enough,
    // filled with the background, and leaves it at 32 bits per pixel.
    void rotate(double degrees, const QColor &background = Qt::white);

    // The header a packed DIB of this picture carries (all zero when empty).
    BitmapInfoHeader infoHeader() const;
    // The picture as a packed DIB: BITMAPINFOHEADER, the full colour table, then the
    // rows bottom-up, each padded to 4 bytes. 32-bit pixels are blue, green, red, alpha.
    // Empty for an empty image. The bytes are the caller's: later edits do not touch them.
    QByteArray packedDib() const;

    // The pixels: Format_Mono, Format_Indexed8, Format_BGR888 or Format_ARGB32 for
    // 1, 8, 24 and 32 bits.
    QImage toQImage() const { return image_; }

    // Draws the whole picture stretched to the rectangle at (x, y) of width by height in
    // the painter's coordinates. A negative width or height mirrors the picture, with
    // (x, y) still where its first column and top row land. Zero draws nothing. The
    // painter's SmoothPixmapTransform hint decides the stretching, as the stretch mode
    // of a device context does.
    void stretchDraw(QPainter &painter, int x, int y, int width, int height) const;

    // The picture encoded as a file of that format. Throws ERROR: EG_UNSUPPORTED for a
    // format we cannot write (ICO, JPEG 2000), EG_LIMIT when too large to encode. Empty
    // for an empty image.
    QByteArray encode(FileFormat format) const;
    // Writes the file atomically (the old file stays whole if anything fails), in the
    // format of the name's extension or the one given. An empty image writes nothing.
    // Throws ERROR (EG_CREATE, EG_WRITE, or as encode).
    void save(const QString &fileName) const;
    void save(const QString &fileName, FileFormat format) const;

    friend bool operator==(const Image &a, const Image &b)
    {
        return a.bitsPerPixel_ == b.bitsPerPixel_ && a.image_ == b.image_;
    }

private:
    Image(QImage image, int bitsPerPixel) : image_(std::move(image)), bitsPerPixel_(bitsPerPixel) {}
    friend class ImageCodec;

    QImage image_;
    int bitsPerPixel_ = 0;
    QByteArray exif_;
};

// Draws a QImage stretched exactly as Image::stretchDraw does; smooth false forces
// nearest-pixel stretching whatever the painter's hints.
void drawStretched(QPainter &painter, const QImage &image, int x, int y, int width, int height, bool smooth);

} // namespace platform::imaging
