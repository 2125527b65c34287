#include "classlib/controls/KivDibObject.h"

#include "platform/imaging/Dib.h"

#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>

namespace library {

namespace {

constexpr int64_t kLargest = std::numeric_limits<int>::max();

// A width or height as a count of pixels: its size without sign, no larger than a size
// can be. Worked out in 64 bits, where the smallest int still has a positive opposite.
int64_t extent(int n) { return std::min<int64_t>(n < 0 ? -int64_t(n) : int64_t(n), kLargest); }

QSize positive(QSize size) { return QSize(int(extent(size.width())), int(extent(size.height()))); }

// The rectangle of that extent at (x, y), cut where its far side would pass the largest
// coordinate (a rectangle works its far side out as x + width).
QRect areaAt(int x, int y, int64_t width, int64_t height)
{
    return QRect(x, y, int(std::min(width, kLargest - x)), int(std::min(height, kLargest - y)));
}

uint32_t readUint32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t readUint16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The one paint hook of a window with drawing objects: the window paints itself, then
// every object attached to it, in the order they came. A hook of each object's own would
// answer the paint for all of them, and only one object would ever be seen.
class ShapePainter : public QObject
{
public:
    static ShapePainter *of(QWidget *window)
    {
        for (QObject *child : window->children())
            if (auto *hook = dynamic_cast<ShapePainter *>(child))
                return hook;
        return nullptr;
    }

    static void attach(QWidget *window, SHAPEOBJECT *shape)
    {
        ShapePainter *hook = of(window);
        if (!hook) {
            // A child of the window: it goes with the window.
            hook = new ShapePainter(window);
            window->installEventFilter(hook);
        }
        hook->shapes_.append(shape);
    }

    static void detach(QWidget *window, SHAPEOBJECT *shape)
    {
        if (ShapePainter *hook = of(window))
            hook->shapes_.removeAll(shape);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::Paint || painting_ || shapes_.isEmpty())
            return false;
        auto *window = static_cast<QWidget *>(parent());
        // The window paints itself first, the objects on top of it.
        painting_ = true;
        static_cast<QObject *>(window)->event(event);
        painting_ = false;
        QPainter painter(window);
        // A copy: an object's painting may take objects off the window.
        const QList<QPointer<SHAPEOBJECT>> shapes = shapes_;
        for (const QPointer<SHAPEOBJECT> &shape : shapes) {
            if (!shape || shape->WINDOW() != window)
                continue;
            painter.save();
            shape->paint(painter);
            painter.restore();
        }
        return true;
    }

private:
    explicit ShapePainter(QWidget *window) : QObject(window) {}

    QList<QPointer<SHAPEOBJECT>> shapes_;
    bool painting_ = false;
};

// Whether the rows of an uncompressed bitmap lie whole in a block of `size` bytes whose
// pixels begin at `bits`: each row is padded to four bytes, and a top-down bitmap counts
// its rows by the opposite of its height. Compressed rows have no fixed length, so this
// cannot judge them.
bool rowsFit(const uint8_t *p, uint64_t headerSize, uint64_t bits, uint64_t size)
{
    constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    int64_t width = 0, height = 0;
    uint64_t bitCount = 0;
    if (headerSize == 12) {
        width = readUint16(p + 4);
        height = readUint16(p + 6);
        bitCount = readUint16(p + 10);
    } else {
        const uint32_t compression = readUint32(p + 16);
        if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
            return true;
        width = int32_t(readUint32(p + 4));
        height = int32_t(readUint32(p + 8));
        bitCount = readUint16(p + 14);
    }
    const uint64_t stride = (uint64_t(width < 0 ? -width : width) * bitCount + 31) / 32 * 4;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    // Divided rather than multiplied: a hostile height times the stride passes 64 bits.
    return stride == 0 || rows <= (size - bits) / stride;
}

} // namespace

SHAPEOBJECT::~SHAPEOBJECT()
{
    if (window_)
        ShapePainter::detach(window_, this);
}

QRect SHAPEOBJECT::area() const { return areaAt(origin_.x(), origin_.y(), extent(size_.width()), extent(size_.height())); }

void SHAPEOBJECT::__SETWINDOW(QWidget *window)
{
    if (window_ == window)
        return;
    if (window_) {
        ShapePainter::detach(window_, this);
        window_->update(area());
    }
    window_ = window;
    if (window_)
        ShapePainter::attach(window_, this);
}

void SHAPEOBJECT::DRAW()
{
    if (window_)
        window_->repaint(area());
}

KIVDIBOBJECT::KIVDIBOBJECT(QPoint origin, std::optional<QSize> size, std::shared_ptr<KIVDIB> dib)
    : SHAPEOBJECT(origin, size ? *size : (dib ? positive(dib->SIZE()) : QSize(0, 0))), dib_(std::move(dib))
{
}

void KIVDIBOBJECT::DESTROY()
{
    if (dib_) {
        dib_->DESTROY();
        dib_.reset();
    }
    SHAPEOBJECT::DESTROY();
}

QList<QRgb> KIVDIBOBJECT::PALETTE() const { return dib_ ? dibPalette(dib_->block()) : QList<QRgb>(); }

void KIVDIBOBJECT::paint(QPainter &painter)
{
    if (dib_)
        paintDib(painter, dib_->block(), ORIGIN().x(), ORIGIN().y(), SIZE().width(), SIZE().height());
}

QList<QRgb> dibPalette(HGLOBAL dib)
{
    QList<QRgb> palette;
    const uint8_t *p = GlobalLock(dib);
    const std::size_t size = GlobalSize(dib);
    if (!p || size < 40 || !platform::imaging::DIBHASINFOHEADER(p)) {
        GlobalUnlock(dib);
        return palette;
    }
    const uint64_t count = platform::imaging::DIBCOLORCOUNT(p);
    // A count the block cannot hold is a damaged header, not a palette.
    if (count > 0 && 40 + 4 * count <= size) {
        palette.reserve(int(count));
        for (uint64_t k = 0; k < count; ++k) {
            const uint8_t *entry = p + 40 + 4 * k;
            palette.append(qRgb(entry[2], entry[1], entry[0]));
        }
    }
    GlobalUnlock(dib);
    return palette;
}

QImage dibPicture(HGLOBAL dib)
{
    const uint8_t *p = GlobalLock(dib);
    const std::size_t size = GlobalSize(dib);
    const uint64_t headerSize = p && size >= 12 ? readUint32(p) : 0;
    // The header must lie whole in the block, and the colour table must be one the block
    // could hold, before anything past the header is read or counted.
    if (headerSize < 12 || headerSize > size || (headerSize > 12 && headerSize < 40)
        || platform::imaging::DIBCOLORCOUNT(p) > size / 3) {
        GlobalUnlock(dib);
        return QImage();
    }
    const uint64_t bits = headerSize + platform::imaging::DIBBITSOFFSET(p);
    // Rows cut short would be read past what the block holds: the reader leaves the
    // pixels it finds no bytes for as the memory happened to be.
    if (bits > size || !rowsFit(p, headerSize, bits, size)) {
        GlobalUnlock(dib);
        return QImage();
    }
    // The block is a bitmap file without its 14-byte file header: put one in front and
    // let the image reader, which checks every length against the data, decode it.
    QByteArray file;
    file.reserve(int(14 + size));
    const uint32_t fileSize = uint32_t(14 + size);
    const uint32_t offset = uint32_t(14 + bits);
    file.append("BM", 2);
    file.append(reinterpret_cast<const char *>(&fileSize), 4);
    file.append(4, '\0');
    file.append(reinterpret_cast<const char *>(&offset), 4);
    file.append(reinterpret_cast<const char *>(p), qsizetype(size));
    GlobalUnlock(dib);
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

bool paintDib(QPainter &painter, HGLOBAL dib, int x, int y, int width, int height)
{
    QImage picture = dibPicture(dib);
    if (picture.isNull())
        return false;
    // Copied as it is: the fourth byte of a 32-bit pixel is no transparency.
    if (picture.hasAlphaChannel())
        picture = picture.convertToFormat(QImage::Format_RGB32);
    if (width == 0 || height == 0)
        painter.drawImage(QPoint(x, y), picture);
    else
        painter.drawImage(areaAt(x, y, extent(width), extent(height)), picture);
    return true;
}

} // namespace library
