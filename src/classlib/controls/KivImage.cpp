#include "classlib/controls/KivImage.h"

#include "platform/imaging/Dib.h"

#include <QPainter>

#include <cstring>
#include <vector>

namespace library {

namespace {

int32_t readInt32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

uint16_t readUint16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace


KIVIMAGE &KIVIMAGE::SETHANDLE(void *handle)
{
    if (!handle || handle == handle_)
        return *this;
    DESTROY();
    handle_ = handle;
    return *this;
}

KIVIMAGE &KIVIMAGE::DESTROY()
{
    if (handle_) {
        release(handle_);
        handle_ = nullptr;
    }
    return *this;
}

void KIVBITMAP::release(void *handle) { delete static_cast<HBITMAP>(handle); }

DIMENSION KIVBITMAP::measure(void *handle) const { return static_cast<HBITMAP>(handle)->size(); }

void KIVDIB::release(void *handle) { GlobalFree(static_cast<HGLOBAL>(handle)); }

DIMENSION KIVDIB::measure(void *handle) const
{
    auto *block = static_cast<HGLOBAL>(handle);
    const uint8_t *p = GlobalLock(block);
    DIMENSION size(0, 0);
    // A block too short for the header it announces has no size to read.
    if (p && GlobalSize(block) >= 12) {
        if (platform::imaging::DIBHASINFOHEADER(p)) {
            if (GlobalSize(block) >= 40)
                size = DIMENSION(readInt32(p + 4), readInt32(p + 8));
        } else {
            size = DIMENSION(readUint16(p + 4), readUint16(p + 6));
        }
    }
    GlobalUnlock(block);
    return size;
}

void KIVICON::release(void *handle) { delete static_cast<HICON>(handle); }

DIMENSION KIVICON::measure(void *handle) const
{
    DIMENSION size(0, 0);
    for (const QSize &s : static_cast<HICON>(handle)->availableSizes()) {
        if (s.width() * s.height() > size.width() * size.height())
            size = s;
    }
    return size;
}

BITMAP::BITMAP(const QString &resource, uint32_t loadOption, int width, int height) : loadOption_(loadOption)
{
    QImage picture = bitmapResource(resource);
    if (picture.isNull())
        return;
    if (width > 0 && height > 0 && picture.size() != QSize(width, height))
        picture = picture.scaled(width, height);
    handle_ = new QImage(std::move(picture));
}

KIVVOBITMAP &KIVVOBITMAP::SETHANDLE(HBITMAP bitmap)
{
    if (!bitmap || bitmap == handle_)
        return *this;
    delete handle_;
    handle_ = bitmap;
    return *this;
}

KIVVOICON &KIVVOICON::SETHANDLE(HICON icon)
{
    if (!icon || icon == handle_)
        return *this;
    delete handle_;
    handle_ = icon;
    return *this;
}

namespace {

// The sixteen colours of a 4-bit bitmap, in the order every 16-colour table has them.
const QList<QRgb> &sixteenColours()
{
    static const QList<QRgb> table = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return table;
}

// One tool picture of 16 x 16 at cell `index`: a shape of its own in a colour of its own
// on the button face, so every cell of the strip can be told from the others.
void drawToolCell(QPainter &p, int index)
{
    const int x = index * 16;
    // Any colour but black and the face itself.
    int colour = 1 + (index * 5) % 14;
    if (colour == 7)
        colour = 15;
    const QColor ink = QColor::fromRgb(sixteenColours().at(colour));
    p.setPen(QPen(QColor(Qt::black), 1));
    p.setBrush(ink);
    switch (index % 8) {
    case 0: p.drawRect(x + 3, 3, 9, 9); break;
    case 1: p.drawEllipse(x + 3, 3, 10, 10); break;
    case 2: {
        const QPoint tri[3] = {QPoint(x + 8, 2), QPoint(x + 14, 13), QPoint(x + 2, 13)};
        p.drawPolygon(tri, 3);
        break;
    }
    case 3:
        p.drawRect(x + 2, 6, 12, 4);
        p.drawRect(x + 6, 2, 4, 12);
        break;
    case 4: {
        const QPoint arrow[7] = {QPoint(x + 2, 6), QPoint(x + 9, 6), QPoint(x + 9, 2), QPoint(x + 14, 8),
                                 QPoint(x + 9, 14), QPoint(x + 9, 10), QPoint(x + 2, 10)};
        p.drawPolygon(arrow, 7);
        break;
    }
    case 5:
        for (int row = 3; row <= 12; row += 3)
            p.drawLine(x + 3, row, x + 12, row);
        p.fillRect(x + 3, 3, 3, 10, ink);
        break;
    case 6: {
        const QPoint diamond[4] = {QPoint(x + 8, 1), QPoint(x + 14, 8), QPoint(x + 8, 14), QPoint(x + 2, 8)};
        p.drawPolygon(diamond, 4);
        break;
    }
    default:
        p.drawRect(x + 2, 2, 11, 11);
        p.drawLine(x + 4, 4, x + 11, 11);
        p.drawLine(x + 11, 4, x + 4, 11);
        break;
    }
    // The cell's number in dots along its foot, two per row of eight cells.
    for (int dot = 0; dot < index / 8 + 1; ++dot)
        p.fillRect(x + 1 + dot * 2, 15, 1, 1, Qt::black);
}

QImage toolsBarPicture()
{
    QImage strip(752, 16, QImage::Format_RGB32);
    strip.fill(QColor::fromRgb(sixteenColours().at(7)));
    QPainter p(&strip);
    for (int cell = 0; cell < 752 / 16; ++cell)
        drawToolCell(p, cell);
    p.end();
    // Stored as the 16-colour bitmap it is: every pixel one of the table's colours.
    return strip.convertToFormat(QImage::Format_Indexed8, sixteenColours(), Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

QImage bitmapResource(const QString &name)
{
    if (name.compare(QLatin1String("KivtoolsBar1"), Qt::CaseInsensitive) == 0)
        return toolsBarPicture();
    return QImage();
}

} // namespace library
