/*
 * Moves pictures between packed bitmap blocks, Qt images and encoded files, and turns, resizes and
 * draws them. The checks on arguments, the bitmap layout and the rotation are done here, while
 * ImageCodec does the decoding, encoding, resampling and depth conversion. The Qt image and
 * bitsPerPixel_ have to agree, because packedDib copies rows by that depth without converting
 * them. Encoding, saving, turning or resizing an empty picture quietly yields nothing, whereas
 * damaged blocks and impossible sizes throw.
 */
#include "platform/imaging/Image.h"

#include "platform/imaging/ImageCodec.h"
#include "platform/runtime/Error.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace platform::imaging {

namespace {

const QString kSubsystem = QStringLiteral("IMAGING");

// Bitmap rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, which gives 8
// units or 32 bytes for 30 bytes of pixels.
qint64 dibStride(qint64 width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

// A quarter turn clockwise (turns 1) or counter-clockwise (turns 3) of an image of
// whole bytes per pixel, moving every pixel exactly.
QImage quarterTurn(const QImage &src, int turns)
{
    const int w = src.width(), h = src.height();
    // This would be 0 for a 1-bit image, so rotate expands such pictures to a byte per pixel
    // before calling.
    const int bytes = src.depth() / 8;
    QImage out(h, w, src.format());
    if (out.isNull())
        throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("ROTATE"), QStringLiteral("Not enough memory to turn the picture"));
    out.setColorTable(src.colorTable());
    // The two resolutions change places along with the sides, so the picture keeps its physical
    // proportions.
    out.setDotsPerMeterX(src.dotsPerMeterY());
    out.setDotsPerMeterY(src.dotsPerMeterX());
    for (int y = 0; y < h; ++y) {
        const uchar *line = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Clockwise, the top row becomes the right-hand column read downwards.
            const int dx = turns == 1 ? h - 1 - y : y;
            // In a picture 3 wide and 2 high, the top left pixel lands at column 1, row 0 when
            // turned clockwise, and at column 0, row 2 when turned the other way.
            const int dy = turns == 1 ? x : w - 1 - x;
            std::memcpy(out.scanLine(dy) + qsizetype(dx) * bytes, line + qsizetype(x) * bytes, size_t(bytes));
        }
    }
    return out;
}

} // namespace

FileFormat formatForFileName(const QString &fileName)
{
    // Backslashes are changed first so that only the last path part is searched for a suffix:
    // "a.b\c" has none, where "b\c" would otherwise be found.
    const QString ext = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe") || ext == QLatin1String("jfif"))
        return FileFormat::Jpeg;
    if (ext == QLatin1String("pcx"))
        return FileFormat::Pcx;
    if (ext == QLatin1String("png"))
        return FileFormat::Png;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return FileFormat::Tiff;
    if (ext == QLatin1String("gif"))
        return FileFormat::Gif;
    if (ext == QLatin1String("ico"))
        return FileFormat::Ico;
    if (ext == QLatin1String("jp2") || ext == QLatin1String("j2k"))
        return FileFormat::Jpeg2000;
    // An unknown or missing suffix means BMP, and save() without a format relies on this too.
    return FileFormat::Bmp;
}

int colourTableBytes(int bitsPerPixel)
{
    // The size is that of a full table at four bytes an entry, even when the picture uses fewer
    // colours.
    switch (bitsPerPixel) {
    case 1: return 2 * 4;
    case 4: return 16 * 4;
    case 8: return 256 * 4;
    default: return 0;
    }
}

Image Image::fromFile(const QString &fileName, int page)
{
    return ImageCodec::decode(ImageCodec::readFile(fileName), fileName, page);
}

Image Image::fromData(const QByteArray &encoded, const QString &fileName, int page)
{
    return ImageCodec::decode(encoded, fileName, page);
}

Image Image::fromPackedDib(const QByteArray &dib)
{
    const auto damaged = [](const QString &why) {
        return makeError(kSubsystem, EG_CORRUPTION, QStringLiteral("LOAD"), why);
    };
    // This must come before the field reads below, which reach up to byte 36.
    if (dib.size() < qsizetype(sizeof(BitmapInfoHeader)))
        throw damaged(QStringLiteral("The bitmap is shorter than its header"));
    const auto *p = reinterpret_cast<const uchar *>(dib.constData());
    // The fields are read as little-endian bytes, so neither the machine's byte order nor the
    // block's alignment matters.
    const quint32 headerSize = qFromLittleEndian<quint32>(p);
    const quint16 bitCount = qFromLittleEndian<quint16>(p + 14);
    const quint32 compression = qFromLittleEndian<quint32>(p + 16);
    const quint32 coloursUsed = qFromLittleEndian<quint32>(p + 32);
    if (headerSize < sizeof(BitmapInfoHeader) || headerSize > quint32(dib.size()))
        throw damaged(QStringLiteral("The bitmap header is damaged"));
    // At 4 bits, for example, at most 16 colours are accepted. The depth is tested first, which
    // also keeps the shift small.
    if (bitCount <= 8 && coloursUsed > (1u << bitCount))
        throw damaged(QStringLiteral("The bitmap's colour table is damaged"));
    // Zero colours used means a full table up to 8 bits and no table above that. The sum is done
    // in 64 bits because a count read from the header, times 4, can exceed 32.
    qint64 tableBytes = bitCount <= 8 ? qint64(coloursUsed ? coloursUsed : (1u << bitCount)) * 4 : qint64(coloursUsed) * 4;
    if (headerSize == sizeof(BitmapInfoHeader) && compression == 3) // BI_BITFIELDS: three masks follow
        tableBytes += 12;
    if (headerSize + tableBytes > dib.size())
        throw damaged(QStringLiteral("The bitmap is shorter than its colour table"));
    // Made into a bitmap file, the decoder checks the rest as it checks any BMP.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    // The pixels start after the file header, the bitmap header and the table: 14 + 40 + 1024 =
    // 1078 for a plain 8-bit bitmap with a full table.
    qToLittleEndian<quint32>(quint32(14 + headerSize + tableBytes), file.data() + 10);
    file += dib;
    return ImageCodec::decode(file, QString(), 0);
}

Image Image::fromQImage(const QImage &image)
{
    if (image.isNull())
        return Image();
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return ImageCodec::make(image, 1);
    case QImage::Format_Indexed8: {
        // A palette entry that is not fully opaque would lose its alpha at 8 bits, so one such
        // colour takes the whole picture to 32.
        for (QRgb c : image.colorTable())
            if (qAlpha(c) != 255)
                return ImageCodec::make(image, 32);
        return ImageCodec::make(image, 8);
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        QImage indexed(grey.size(), QImage::Format_Indexed8);
        if (indexed.isNull())
            throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"));
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        indexed.setColorTable(table);
        // Entry i of the table is grey level i, so the grey bytes serve as indexes unchanged. Rows
        // are copied one at a time and only to the picture's width, leaving out the padding.
        for (int y = 0; y < grey.height(); ++y)
            std::memcpy(indexed.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
        indexed.setDotsPerMeterX(image.dotsPerMeterX());
        indexed.setDotsPerMeterY(image.dotsPerMeterY());
        return ImageCodec::make(indexed, 8);
    }
    default:
        return ImageCodec::make(image, image.hasAlphaChannel() ? 32 : 24);
    }
}

bool Image::hasAlpha() const
{
    // A depth of 32 alone does not count as alpha: the scan must find at least one pixel that is
    // not opaque.
    if (bitsPerPixel_ != 32)
        return false;
    for (int y = 0; y < height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image_.constScanLine(y));
        for (int x = 0; x < width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

Image Image::convertedTo(int bitsPerPixel) const
{
    // 4 bits is refused here, although colourTableBytes knows that depth.
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw makeError(kSubsystem, EG_ARG, QStringLiteral("CONVERT"),
                        QStringLiteral("Pictures are held at 1, 8, 24 or 32 bits per pixel, not %1").arg(bitsPerPixel));
    Image copy = ImageCodec::make(image_, bitsPerPixel);
    // The Exif data is carried over separately from the pixels, here and in resized().
    copy.exif_ = exif_;
    return copy;
}

Image Image::resized(int width, int height, ResizeFilter filter, double blur) const
{
    if (isNull())
        return Image();
    if (width <= 0 || height <= 0)
        throw makeError(kSubsystem, EG_ARG, QStringLiteral("RESIZE"),
                        QStringLiteral("A picture cannot be resized to %1 x %2").arg(width).arg(height));
    // The product is taken in 64 bits: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds.
    if (width > DecodeLimits::maxWidth || height > DecodeLimits::maxHeight
        || qint64(width) * height > DecodeLimits::maxPixels)
        throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("RESIZE"),
                        QStringLiteral("The picture would be too large: %1 x %2").arg(width).arg(height));
    // A blur that is zero, negative, infinite or not a number is replaced by 1.0 rather than
    // refused.
    Image out = ImageCodec::resize(*this, width, height, filter, blur > 0 && std::isfinite(blur) ? blur : 1.0);
    out.exif_ = exif_;
    return out;
}

QList<ExifTag> exifTags(const QByteArray &exifBlock)
{
    // An oversized block gives an empty list, just as an empty one does, and is not parsed.
    if (exifBlock.isEmpty() || exifBlock.size() > 65536)
        return {};
    return ImageCodec::readExif(exifBlock);
}

void Image::rotate(double degrees, const QColor &background)
{
    if (isNull() || !std::isfinite(degrees))
        return;
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below, which is three quarter turns.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    const double quarters = turn / 90.0;
    const long whole = std::lround(quarters);
    // The tolerance lets an angle that misses a multiple of 90 only by rounding take the exact
    // path, which keeps the depth and the colours.
    if (std::abs(quarters - double(whole)) < 1e-9) {
        // An angle just below a full turn rounds to 4 quarters, and the remainder makes that 0.
        const int turns = int(whole % 4);
        if (turns == 0)
            return;
        if (turns == 2) {
            // Mirroring both ways is a half turn. It keeps the sides and the format, so 1-bit
            // pictures need no detour here.
            image_ = image_.mirrored(true, true);
            return;
        }
        if (image_.format() == QImage::Format_Mono) {
            // Bits are turned as bytes and packed again with the same two colours.
            const QList<QRgb> table = image_.colorTable();
            const QImage bytes = quarterTurn(image_.convertToFormat(QImage::Format_Indexed8), turns);
            image_ = bytes.convertToFormat(QImage::Format_Mono, table, Qt::ThresholdDither);
            return;
        }
        image_ = quarterTurn(image_, turns);
        return;
    }

    // Any other angle: unsmoothed, so a key colour stays exactly itself, onto a canvas
    // that just holds the turned picture.
    const QTransform turnBy = QTransform().rotate(turn);
    // Turning about the origin moves part of the picture to negative coordinates. At 45 degrees,
    // 100 x 50 becomes about 106.07 on each side, with its left edge near -35.36.
    const QRectF bounds = turnBy.mapRect(QRectF(0, 0, width(), height()));
    // The small amount taken off before rounding up keeps a rounding residue from adding an empty
    // row or column: 106.07 still gives 107, but 100.0000001 gives 100.
    QImage out(qMax(1, int(std::ceil(bounds.width() - 1e-6))), qMax(1, int(std::ceil(bounds.height() - 1e-6))),
               QImage::Format_ARGB32);
    if (out.isNull())
        throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("ROTATE"), QStringLiteral("Not enough memory to turn the picture"));
    out.fill(background);
    out.setDotsPerMeterX(image_.dotsPerMeterX());
    out.setDotsPerMeterY(image_.dotsPerMeterY());
    {
        // The inner block ends the painter before out is assigned to the picture.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The picture's pixels replace the background, alpha and all: a transparent
        // part stays transparent rather than turning into the background's colour.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The shift is set first and the turn combined into it, so points are turned and then
        // moved, which brings the bounds' top left corner to 0, 0.
        painter.translate(-bounds.topLeft());
        painter.setTransform(turnBy, true);
        painter.drawImage(QPointF(0, 0), image_);
    }
    image_ = out;
    // The canvas is 32-bit whatever the picture was before, so the recorded depth has to follow.
    bitsPerPixel_ = 32;
}

BitmapInfoHeader Image::infoHeader() const
{
    BitmapInfoHeader h;
    if (isNull())
        return h;
    h.biSize = sizeof(BitmapInfoHeader);
    h.biWidth = width();
    h.biHeight = height(); // positive: rows are stored bottom-up
    h.biPlanes = 1;
    h.biBitCount = quint16(bitsPerPixel_);
    h.biCompression = 0; // BI_RGB
    h.biSizeImage = quint32(dibStride(width(), bitsPerPixel_) * height());
    h.biXPelsPerMeter = image_.dotsPerMeterX();
    h.biYPelsPerMeter = image_.dotsPerMeterY();
    return h;
}

QByteArray Image::packedDib() const
{
    if (isNull())
        return QByteArray();
    const BitmapInfoHeader h = infoHeader();
    const qint64 stride = dibStride(width(), bitsPerPixel_);
    const int tableBytes = colourTableBytes(bitsPerPixel_);
    // The block starts out zeroed, which leaves row padding, reserved bytes and unused table
    // entries at 0. A 10 x 2 picture at 24 bits takes 40 + 0 + 2 * 32 = 104 bytes.
    QByteArray dib(qsizetype(sizeof h + tableBytes + stride * height()), '\0');
    uchar *out = reinterpret_cast<uchar *>(dib.data());

    // The fields are written one after another in little-endian form, so the order of the calls
    // below is the layout of the header.
    uchar *field = out;
    const auto put32 = [&](quint32 v) { qToLittleEndian(v, field); field += 4; };
    const auto put16 = [&](quint16 v) { qToLittleEndian(v, field); field += 2; };
    put32(h.biSize);
    put32(quint32(h.biWidth));
    put32(quint32(h.biHeight));
    put16(h.biPlanes);
    put16(h.biBitCount);
    put32(h.biCompression);
    put32(h.biSizeImage);
    put32(quint32(h.biXPelsPerMeter));
    put32(quint32(h.biYPelsPerMeter));
    put32(h.biClrUsed);
    put32(h.biClrImportant);

    const QList<QRgb> table = image_.colorTable();
    // A short palette leaves the rest of the table zero and a long one is cut off at the table's
    // end, so the pixels' offset never depends on it.
    for (int i = 0; i < table.size() && i * 4 < tableBytes; ++i) {
        uchar *q = out + sizeof h + i * 4; // RGBQUAD: blue, green, red, reserved
        q[0] = uchar(qBlue(table[i]));
        q[1] = uchar(qGreen(table[i]));
        q[2] = uchar(qRed(table[i]));
    }

    uchar *bits = out + sizeof h + tableBytes;
    // Only the bytes that hold pixels are copied: 10 pixels at 1 bit fill 2 bytes of a 4-byte row.
    const qint64 payload = (qint64(width()) * bitsPerPixel_ + 7) / 8;
    for (int y = 0; y < height(); ++y) {
        // Rows are stored bottom-up to match the positive height in the header, so the picture's
        // top row goes last.
        uchar *row = bits + stride * (height() - 1 - y);
        const uchar *src = image_.constScanLine(y);
        // A QRgb is a 32-bit number in the machine's order. On a little-endian machine its bytes
        // already lie as blue, green, red, alpha; otherwise they are swapped pixel by pixel.
        if (bitsPerPixel_ == 32 && QSysInfo::ByteOrder == QSysInfo::BigEndian) {
            for (int x = 0; x < width(); ++x)
                qToLittleEndian<quint32>(reinterpret_cast<const QRgb *>(src)[x], row + 4 * x);
        } else {
            std::memcpy(row, src, size_t(payload));
        }
        // Bits past the last pixel of a 1-bit row are left clear.
        if (bitsPerPixel_ == 1 && width() % 8)
            row[payload - 1] &= uchar(0xFF00u >> (width() % 8));
    }
    return dib;
}

void Image::stretchDraw(QPainter &painter, int x, int y, int width, int height) const
{
    // Smoothing follows the hint the caller has set on the painter.
    drawStretched(painter, image_, x, y, width, height, painter.testRenderHint(QPainter::SmoothPixmapTransform));
}

QByteArray Image::encode(FileFormat format) const
{
    if (isNull())
        return QByteArray();
    return ImageCodec::encode({*this}, format, QString());
}

void Image::save(const QString &fileName) const { save(fileName, formatForFileName(fileName)); }

void Image::save(const QString &fileName, FileFormat format) const
{
    // Nothing is written for an empty picture, so a file already there stays as it was.
    if (isNull())
        return;
    // Encoding finishes before writeFile is called, so an error in it leaves the target file
    // untouched.
    ImageCodec::writeFile(fileName, ImageCodec::encode({*this}, format, fileName));
}

void drawStretched(QPainter &painter, const QImage &image, int x, int y, int width, int height, bool smooth)
{
    // A negative size is let through and mirrors the picture: drawn at x 200 with width -50, it
    // covers 150 to 200.
    if (image.isNull() || width == 0 || height == 0)
        return;
    // Saving and restoring gives the caller's painter back its own transform and smoothing hint.
    painter.save();
    painter.translate(x, y);
    painter.scale(double(width) / image.width(), double(height) / image.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

} // namespace platform::imaging
