#include "render/ImageDrawing.h"

#include "render/PictureCache.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>


namespace render {

using platform::imaging::BitmapInfoHeader;
using platform::imaging::Image;

namespace {

// Key colour as the bytes of a 32-bit DIB pixel: blue, green, red.
constexpr uchar kKeyBlue = 0xDF, kKeyGreen = 0xC4, kKeyRed = 0xDC;

// One side of the fitted size; the other side's figures come second.
int fittedSide(int box, int image, int otherBox, int otherImage)
{
    const double n = box - 2, nOther = otherBox - 2;
    const double r = n / image, rOther = nOther / otherImage;
    if (r > 1 && rOther > 1)
        return image; // never enlarged
    if (rOther <= r)
        return int(image * rOther) + 1; // the other side limits
    return int(n);
}

} // namespace

QSize fittedSize(const QSize &box, const QSize &picture)
{
    // A picture of no size has nothing to fit, and must not be divided by.
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSize(0, 0);
    return QSize(fittedSide(box.width(), picture.width(), box.height(), picture.height()),
                 fittedSide(box.height(), picture.height(), box.width(), picture.width()));
}

int __WCPALETTESIZE(const BitmapInfoHeader *header)
{
    if (!header)
        return 0;
    switch (header->biBitCount) {
    case 1: return 2 * 4;
    case 4: return 16 * 4;
    case 8: return 256 * 4;
    default: return 0;
    }
}

uchar *_MASKCOPY(uchar *dest, const uchar *source, qsizetype count)
{
    for (qsizetype i = 0; i + 4 <= count; i += 4) {
        const bool key = source[i] == kKeyBlue && source[i + 1] == kKeyGreen && source[i + 2] == kKeyRed;
        const uchar v = key ? 0xFF : 0x00;
        dest[i] = dest[i + 1] = dest[i + 2] = v;
        dest[i + 3] = source[i + 3];
    }
    return dest;
}

uchar *_TRANCOPY(uchar *image, const uchar *mask, qsizetype count)
{
    for (qsizetype i = 0; i + 4 <= count; i += 4) {
        if (mask[i] == 0xFF && mask[i + 1] == 0xFF && mask[i + 2] == 0xFF) {
            image[i] = image[i + 1] = image[i + 2] = 0;
            image[i + 3] = mask[i + 3];
        }
    }
    return image;
}

namespace {

// The picture laid over white, opaque. White is what ANDs in as nothing: a
// transparent pixel of a background then leaves what lies beneath it as it was, and a
// half-transparent one lets it through by as much. Null when memory runs out.
// An opaque 32-bit picture read in place as RGB32: copying a page-sized scan on every
// paint would cost more than drawing it.
QImage opaqueView(const QImage &picture)
{
    return QImage(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(), QImage::Format_RGB32);
}

QImage onWhite(const QImage &picture)
{
    try {
        QImage out(picture.size(), QImage::Format_RGB32);
        if (out.isNull())
            return out;
        out.fill(Qt::white);
        QPainter painter(&out);
        painter.drawImage(QPoint(0, 0), picture);
        return out;
    } catch (const std::bad_alloc &) {
        return QImage();
    }
}

} // namespace

namespace detail {

Image loadTurned(const QString &fileName, int degrees, bool *opaque, std::optional<platform::ERROR> *failure)
{
    // Shares the pixels kept; a caller's change copies them first.
    return pictureCache().turned(fileName, degrees, opaque, failure);
}

QByteArray fileVersion(const QString &fileName)
{
    // Asked for every picture on every paint: the path is resolved and looked at once
    // where the file is there; only a file not found by its own name takes the search.
    if (fileName.isEmpty())
        return QByteArray();
    const QString path = platform::resolvePath(fileName);
    FileStamp stamp = fileStamp(path);
    if (stamp.size < 0) {
        if (!platform::File(fileName))
            return QByteArray();
        stamp = fileStamp(path);
    }
    QByteArray version = path.toUtf8();
    version.append('\0');
    for (const qint64 n : {stamp.size, stamp.modifiedNs, stamp.changedNs, qint64(stamp.device), qint64(stamp.inode)})
        version.append(reinterpret_cast<const char *>(&n), sizeof n);
    return version;
}

KeyedFrame keyedFrame(Image picture)
{
    if (picture.bitsPerPixel() != 32)
        return KeyedFrame();
    try {
        QByteArray dib = picture.packedDib();
        picture = Image(); // only the DIB from here on
        // Walk only what the DIB really holds: its header says how much that is.
        if (dib.size() < qsizetype(sizeof(BitmapInfoHeader)))
            return KeyedFrame();
        BitmapInfoHeader header;
        std::memcpy(&header, dib.constData(), sizeof header);
        header.biSize = qFromLittleEndian(header.biSize);
        header.biWidth = qFromLittleEndian(header.biWidth);
        header.biHeight = qFromLittleEndian(header.biHeight);
        header.biBitCount = qFromLittleEndian(header.biBitCount);
        if (header.biBitCount != 32 || header.biSize < sizeof(BitmapInfoHeader) || header.biWidth <= 0
            || header.biHeight == 0)
            return KeyedFrame();
        const qint64 rows = header.biHeight < 0 ? -qint64(header.biHeight) : qint64(header.biHeight);
        const qint64 offset = qint64(header.biSize) + __WCPALETTESIZE(&header);
        const qint64 n = qint64(header.biWidth) * rows * 4;
        if (offset + n > dib.size())
            return KeyedFrame();

        uchar *bits = reinterpret_cast<uchar *>(dib.data()) + offset;
        QByteArray mask(qsizetype(n), Qt::Uninitialized);
        auto *maskBits = reinterpret_cast<uchar *>(mask.data());
        _MASKCOPY(maskBits, bits, n);
        _TRANCOPY(bits, maskBits, n);
        // One picture whose key pixels are fully transparent (and black, as a
        // premultiplied pixel must be): the same as the mask ANDed in and the blackened
        // picture ORed over it, on any device. Every other pixel keeps its own alpha,
        // multiplied in, so a frame with transparent parts of its own (a PNG with a
        // clear inside) lets the card through there too, instead of showing the colour
        // a transparent pixel happens to hold (black, mostly).
        for (qint64 i = 0; i < n; i += 4) {
            if (maskBits[i] == 0xFF && maskBits[i + 1] == 0xFF && maskBits[i + 2] == 0xFF) {
                bits[i + 3] = 0x00;
                continue;
            }
            const uint alpha = bits[i + 3];
            if (alpha == 0xFF)
                continue;
            for (int c = 0; c < 3; ++c)
                bits[i + c] = uchar((bits[i + c] * alpha + 127) / 255);
        }
        mask.clear();

        const QImage view(bits, int(header.biWidth), int(rows), qsizetype(header.biWidth) * 4,
                          QImage::Format_ARGB32_Premultiplied);
        KeyedFrame frame;
        frame.pixels = view.copy(); // its own pixels: the DIB goes now
        frame.bottomUp = header.biHeight > 0;
        return frame;
    } catch (const std::bad_alloc &) {
        return KeyedFrame();
    }
}

bool drawKeyedFrame(QPainter &painter, int x, int y, int width, int height, const KeyedFrame &frame)
{
    if (frame.isNull() || width == 0 || height == 0)
        return false;
    if (frame.bottomUp) // bottom-up rows: drawn upside down to come out right
        platform::imaging::drawStretched(painter, frame.pixels, x, y + height, width, -height, false);
    else
        platform::imaging::drawStretched(painter, frame.pixels, x, y, width, height, false);
    return true;
}

bool drawKeyedDib(QPainter &painter, int x, int y, int width, int height, Image picture)
{
    if (picture.bitsPerPixel() != 32 || width == 0 || height == 0)
        return false;
    return drawKeyedFrame(painter, x, y, width, height, keyedFrame(std::move(picture)));
}

} // namespace detail

namespace {

// Pictures larger than this on the device are not kept scaled: a card printed at 600
// dpi is composed once per job, and keeping it would only add to the peak.
constexpr qint64 kMostScaledPixels = qint64(4) << 20;

// Draws a picture through a copy of it drawn once at its size and place on the device,
// and kept in the cache: drawing a page-sized scan to a card's size costs far more than
// drawing the card's few hundred thousand pixels. The copy is drawn by draw with the
// painter's own transform, only moved by whole device pixels, and blitted pixel for
// pixel with the composition given, so what lands on the device is what draw would have
// put there: onto white for a picture ANDed in (white ANDs as nothing), else onto
// transparent and laid over. False, drawing nothing, where a copy gains nothing (the
// picture is no larger than its place) or cannot be blitted pixel for pixel (the painter
// turns or shears); the caller then draws the picture itself.
//
// fill, when given, may make the copy's pixels itself (the copy, its transform and the
// smoothing); where it answers false, draw draws them.
bool drawThroughScaled(QPainter &painter, PictureCache &cache, const QByteArray &what, QSize source, const QRect &target,
                       bool onWhite, QPainter::CompositionMode blit, const std::function<void(QPainter &)> &draw,
                       const std::function<bool(QImage &, const QTransform &, bool)> &fill = {})
{
    // Only an image is drawn pixel for pixel; a recording or a printer gets the picture.
    if (what.isEmpty() || !painter.isActive() || !painter.device() || painter.device()->devType() != QInternal::Image)
        return false;
    const QTransform world = painter.worldTransform();
    if (world.type() > QTransform::TxScale || painter.combinedTransform() != world)
        return false;
    const QRect device = world.mapRect(QRectF(target).normalized()).toAlignedRect();
    if (device.isEmpty() || qint64(device.width()) * device.height() > kMostScaledPixels
        || qint64(device.width()) * device.height() >= qint64(source.width()) * source.height())
        return false;
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform moved = world * QTransform::fromTranslate(-device.x(), -device.y());

    QByteArray key = what;
    for (const double d : {moved.m11(), moved.m22(), moved.dx(), moved.dy()})
        key.append(reinterpret_cast<const char *>(&d), sizeof d);
    for (const int n : {target.x(), target.y(), target.width(), target.height(), device.width(), device.height(),
                        int(smooth), int(onWhite)})
        key.append(reinterpret_cast<const char *>(&n), sizeof n);
    const QImage scaled = cache.scaled(key, [&] {
        try {
            QImage copy(device.size(), onWhite ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            if (copy.isNull())
                return copy;
            copy.fill(onWhite ? Qt::white : Qt::transparent);
            if (fill && fill(copy, moved, smooth))
                return copy;
            QPainter p(&copy);
            p.setTransform(moved);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            draw(p);
            return copy;
        } catch (const std::bad_alloc &) {
            return QImage();
        }
    });
    if (scaled.isNull())
        return false;
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setCompositionMode(blit);
    painter.drawImage(device.topLeft(), scaled);
    painter.restore();
    return true;
}

// A strip of width x height pixels each holding its own row number (rows) or column
// number. The same strips serve every copy drawn of a picture at one scale (a repaint
// draws one for the window and one for each frame): the last few are kept.
QImage numberStrip(int width, int height, bool rows)
{
    struct Kept
    {
        int width, height;
        bool rows;
        QImage strip;
    };
    static std::mutex mutex;
    static std::list<Kept> kept; // most recently used first
    std::lock_guard lock(mutex);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->width == width && it->height == height && it->rows == rows) {
            kept.splice(kept.begin(), kept, it);
            return kept.front().strip;
        }
    }
    QImage strip(width, height, QImage::Format_RGB32);
    if (strip.isNull())
        return strip;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | uint(rows ? y : x);
    }
    kept.push_front({width, height, rows, strip});
    if (kept.size() > 4)
        kept.pop_back();
    return strip;
}

// The line of a picture (of size source, drawn unsmoothed stretched to target under
// world) that lands on each row (rows) or column of the device, as the painter samples
// it; -1 where none does. Found by drawing, the same way onto the device itself (white,
// which no line number is, and white again afterwards), a strip of the picture's full
// height (or width) whose pixels hold their own row (or column) number: a stretched
// drawing picks its rows and its columns apart from each other and from the pixels'
// values, so the strip lands its lines where the picture lands them. Empty when memory
// runs out.
std::vector<int> sampledLines(QImage &device, const QTransform &world, const QRect &target, const QSize &source, bool rows)
{
    std::vector<int> lines(size_t(rows ? device.height() : device.width()), -1);
    const double sx = double(target.width()) / source.width(), sy = double(target.height()) / source.height();
    const QTransform full = QTransform::fromScale(sx, sy) * QTransform::fromTranslate(target.x(), target.y()) * world;
    const QRectF shown = full.mapRect(QRectF(QPointF(0, 0), QSizeF(source))).intersected(QRectF(device.rect()));
    if (shown.isEmpty())
        return lines;
    // Wide enough across to cover a few device pixels, placed where the picture shows.
    const int across = rows ? source.width() : source.height();
    const double perLine = rows ? full.m11() : full.m22();
    const int width = std::min(across, int(std::ceil(3.0 / std::max(perLine, 1e-9))) + 1);
    const QPointF centre = full.inverted().map(shown.center());
    const int start = std::clamp(int(std::floor(rows ? centre.x() : centre.y())) - width / 2, 0, across - width);
    const QImage numbers = numberStrip(rows ? width : source.width(), rows ? source.height() : width, rows);
    if (numbers.isNull())
        return {};
    const QPointF at = rows ? QPointF(start, 0) : QPointF(0, start);
    {
        QPainter p(&device);
        p.setTransform(world);
        p.translate(target.x(), target.y());
        p.scale(sx, sy);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(at, numbers);
    }
    // Only where the strip can have landed is read, and made white again.
    const QRect landed = full.mapRect(QRectF(at, QSizeF(numbers.size()))).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(device.rect());
    constexpr QRgb kWhite = 0xFFFFFFFFu; // no line number: a picture is far smaller
    for (int y = landed.top(); y <= landed.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(device.scanLine(y));
        for (int x = landed.left(); x <= landed.right(); ++x) {
            if (line[x] != kWhite)
                lines[size_t(rows ? y : x)] = int(line[x] & 0xFFFFFF);
            line[x] = kWhite;
        }
    }
    return lines;
}

// An opaque 24-bit picture stretched unsmoothed to target under world (a scale and a
// shift) onto a white 32-bit image: the pixels drawing its 32-bit copy would give, taken from
// the 24-bit pixels as they are. A page-sized scan then never needs its 32-bit copy
// (a third larger than itself) beside it just to be drawn at a card's size. False,
// drawing nothing, where it cannot be done this way.
bool drawSampled24(QImage &device, const QTransform &world, const QImage &picture, const QRect &target)
{
    if (picture.format() != QImage::Format_BGR888 || device.format() != QImage::Format_RGB32 || target.width() <= 0
        || target.height() <= 0 || world.type() > QTransform::TxScale || world.m11() <= 0 || world.m22() <= 0
        || picture.width() >= 0xFFFFFF || picture.height() >= 0xFFFFFF)
        return false;
    const std::vector<int> rows = sampledLines(device, world, target, picture.size(), true);
    const std::vector<int> columns = sampledLines(device, world, target, picture.size(), false);
    if (rows.size() != size_t(device.height()) || columns.size() != size_t(device.width()))
        return false;
    for (int y = 0; y < device.height(); ++y) {
        const int from = rows[size_t(y)];
        if (from < 0 || from >= picture.height())
            continue;
        const uchar *source = picture.constScanLine(from);
        auto *line = reinterpret_cast<QRgb *>(device.scanLine(y));
        for (int x = 0; x < device.width(); ++x) {
            const int column = columns[size_t(x)];
            if (column < 0 || column >= picture.width())
                continue;
            const uchar *pixel = source + 3 * column; // blue, green, red
            line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
    return true;
}

// What a picture of the cache is drawn from: its file's version and turn, and the form
// it is drawn in.
QByteArray pictureKey(const QString &fileName, int degrees, char form)
{
    QByteArray key = detail::fileVersion(fileName);
    if (key.isEmpty())
        return key;
    key.append(form);
    key.append(reinterpret_cast<const char *>(&degrees), sizeof degrees);
    return key;
}

} // namespace

void detail::stretchPlain(QPainter &painter, int x, int y, int width, int height, PictureCache &cache,
                          const QString &fileName, int degrees, const Image &shown)
{
    if (shown.isNull() || width == 0 || height == 0)
        return;
    const auto draw = [&](QPainter &p) { shown.stretchDraw(p, x, y, width, height); };
    if (!drawThroughScaled(painter, cache, pictureKey(fileName, degrees, 'P'), shown.size(), QRect(x, y, width, height), false,
                           QPainter::CompositionMode_SourceOver, draw))
        draw(painter);
}

bool detail::stretchAnded(QPainter &painter, int x, int y, int width, int height, PictureCache &cache,
                          const QString &fileName, int degrees)
{
    QPaintEngine *engine = painter.paintEngine();
    const bool rasterOp = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    const bool multiply = !rasterOp && engine && engine->hasFeature(QPaintEngine::BlendModes);
    // Once made (a card printed at full resolution needs it), the 32-bit copy serves:
    // asking for the decoded picture beside it would only decode the file again where
    // the cache has no room for both.
    if (degrees == 0 && width != 0 && height != 0 && (rasterOp || multiply) && !cache.holdsTurned(fileName, 0)) {
        // The usual background, a 24-bit scan, drawn at the card's size from its own
        // pixels: the 32-bit copy is made only where that cannot be done.
        const Image decoded = cache.decoded(fileName);
        if (decoded.isNull())
            return false;
        const QImage pixels = decoded.toQImage();
        if (pixels.format() == QImage::Format_BGR888) {
            const QRect target(x, y, width, height);
            const auto sampled = [&](QImage &copy, const QTransform &world, bool smooth) {
                return !smooth && drawSampled24(copy, world, pixels, target);
            };
            const auto drawn = [&](QPainter &p) {
                const QImage whole = cache.turned(fileName, 0).toQImage();
                if (whole.format() == QImage::Format_ARGB32)
                    platform::imaging::drawStretched(p, opaqueView(whole), x, y, width, height,
                                                     p.testRenderHint(QPainter::SmoothPixmapTransform));
            };
            if (drawThroughScaled(painter, cache, pictureKey(fileName, degrees, 'A'), pixels.size(), target, true,
                                  rasterOp ? QPainter::RasterOp_SourceAndDestination : QPainter::CompositionMode_Multiply,
                                  drawn, sampled))
                return true;
        }
    }
    bool opaque = true;
    // Shares the pixels kept; nothing here changes them.
    Image picture = cache.turned(fileName, degrees, &opaque);
    if (picture.bitsPerPixel() != 32 || width == 0 || height == 0)
        return false;
    const QImage decoded = picture.toQImage();
    picture = Image();
    // A fully opaque picture (the usual background) is read in place; a transparent
    // pixel ANDed in must leave what lies beneath, so such a picture goes over white
    // first; drawn over, its transparent parts simply stay undrawn. Made only where it
    // is drawn: a kept copy needs none of it.
    const auto drawable = [&] {
        if (opaque && decoded.format() == QImage::Format_ARGB32)
            return opaqueView(decoded);
        return rasterOp || multiply ? onWhite(decoded) : decoded;
    };
    if (rasterOp || multiply) {
        // A copy ANDed in (or multiplied) over white leaves what lies beneath alike.
        const auto draw = [&](QPainter &p) {
            const QImage pixels = drawable();
            if (!pixels.isNull())
                platform::imaging::drawStretched(p, pixels, x, y, width, height,
                                                 p.testRenderHint(QPainter::SmoothPixmapTransform));
        };
        if (drawThroughScaled(painter, cache, pictureKey(fileName, degrees, 'A'), decoded.size(),
                              QRect(x, y, width, height), true,
                              rasterOp ? QPainter::RasterOp_SourceAndDestination : QPainter::CompositionMode_Multiply,
                              draw))
            return true;
    }
    const QImage pixels = drawable();
    if (pixels.isNull())
        return false;

    painter.save();
    if (rasterOp)
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    else if (multiply)
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    platform::imaging::drawStretched(painter, pixels, x, y, width, height,
                                     painter.testRenderHint(QPainter::SmoothPixmapTransform));
    painter.restore();
    return true;
}

bool detail::stretchKeyed(QPainter &painter, int x, int y, int width, int height, PictureCache &cache,
                          const QString &fileName, int degrees)
{
    if (width == 0 || height == 0)
        return false;
    // The keyed picture is made once per file and turn, not on every paint.
    const KeyedFrame frame = cache.keyed(fileName, degrees);
    if (frame.isNull())
        return false;
    const auto draw = [&](QPainter &p) { detail::drawKeyedFrame(p, x, y, width, height, frame); };
    if (drawThroughScaled(painter, cache, pictureKey(fileName, degrees, 'K'), frame.pixels.size(),
                          QRect(x, y, width, height), false, QPainter::CompositionMode_SourceOver, draw))
        return true;
    return detail::drawKeyedFrame(painter, x, y, width, height, frame);
}

bool _STRETCHDIBA(QPainter &painter, int x, int y, int width, int height, const QString &fileName, int degrees)
{
    return detail::stretchAnded(painter, x, y, width, height, pictureCache(), fileName, degrees);
}

bool _STRETCHDIBT(QPainter &painter, int x, int y, int width, int height, const QString &fileName, int degrees)
{
    return detail::stretchKeyed(painter, x, y, width, height, pictureCache(), fileName, degrees);
}

} // namespace render
