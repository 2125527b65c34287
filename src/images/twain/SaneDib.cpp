/*
 * Turns a scanned picture into a packed DIB, or refuses it with a reason. sanePictureToDib() first
 * checks the layout, the depth and the sizes, because sample() and the pixel loops index straight
 * into the planes without checks of their own. It then writes the header, the palette and the rows
 * into one zero-filled block, fetching each sample through sample(), which hides the differences
 * of depth and plane layout. On success the error text is cleared; on a refusal the result is an
 * empty array.
 */
#include "images/twain/SaneDib.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace images::twain {

namespace {

// Sample c (0 red, 1 green, 2 blue; 0 for grey) of pixel x on a line, scaled to 8 bits.
// 1-bit samples are SANE's: for grey 1 is black, for colour 1 is full intensity.
inline uint8_t sample(const SanePicture &p, const uchar *const lines[3], int x, int c)
{
    // Three planes hold one colour each, so `c` picks the plane; in a single colour plane it picks
    // the byte or bit within the pixel instead. Blue of pixel 2 is then index 2 * 3 + 2 = 8, which
    // at one bit is the top bit of byte 1.
    const bool separate = p.planes.size() == 3;
    const uchar *line = lines[separate ? c : 0];
    const int channels = (p.colour && !separate) ? 3 : 1;
    const int index = x * channels + (separate ? 0 : c);
    switch (p.depth) {
    case 1: {
        const bool set = (line[index >> 3] >> (7 - (index & 7))) & 1;
        if (!p.colour)
            return set ? 0 : 255;
        return set ? 255 : 0;
    }
    case 16: {
        uint16_t v;
        std::memcpy(&v, line + 2 * index, 2); // SANE's 16-bit samples are in the host's order
        return uint8_t(v >> 8);
    }
    default:
        return line[index];
    }
}

void put32(uchar *at, qint32 v) { qToLittleEndian<qint32>(v, at); }
void put16(uchar *at, quint16 v) { qToLittleEndian<quint16>(v, at); }

} // namespace

QByteArray sanePictureToDib(const SanePicture &p, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    const bool separate = p.planes.size() == 3;
    if ((p.planes.size() != 1 && !separate) || (separate && !p.colour))
        return fail(QStringLiteral("The scanner sent a picture in a form this program cannot read."));
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return fail(QStringLiteral("The scanner sent %1-bit samples, which this program cannot read.").arg(p.depth));
    if (p.width <= 0 || p.height <= 0)
        return fail(QStringLiteral("The scanner sent an empty picture."));
    const int channelsPerPlane = (p.colour && !separate) ? 3 : 1;
    const qint64 lineBits = qint64(p.width) * channelsPerPlane * p.depth;
    // A line may be longer than its pixels but not shorter: 10 grey pixels at one bit need (10 +
    // 7) / 8 = 2 bytes.
    if (p.bytesPerLine <= 0 || (lineBits + 7) / 8 > p.bytesPerLine)
        return fail(QStringLiteral("The scanner sent lines shorter than their pixels."));

    const bool bilevel = !p.colour && p.depth == 1;
    const int bitCount = bilevel ? 1 : (p.colour ? 24 : 8);
    const int paletteEntries = bilevel ? 2 : (p.colour ? 0 : 256);
    // Rounds a row up to whole 32-bit words: 10 colour pixels are 240 bits, or 30 bytes, and take
    // 32.
    const qint64 stride = ((qint64(p.width) * bitCount + 31) / 32) * 4;
    const qint64 imageBytes = stride * p.height;
    const qint64 total = 40 + 4 * paletteEntries + imageBytes;
    if (total > kMaxDibBytes)
        return fail(QStringLiteral("The scanned picture is too large to hand over (%1 x %2 pixels).")
                        .arg(p.width)
                        .arg(p.height));

    // Dividing counts whole lines and avoids a product that could overflow.
    for (const QByteArray &plane : p.planes)
        if (plane.size() / p.bytesPerLine < p.height)
            return fail(QStringLiteral("The scanner sent fewer lines than it announced."));

    // The zeros matter: they fill the row padding, and the bilevel loop sets bits but clears none.
    // The limit above keeps the total within int.
    QByteArray dib(int(total), '\0');
    auto *out = reinterpret_cast<uchar *>(dib.data());
    put32(out + 0, 40);
    put32(out + 4, p.width);
    put32(out + 8, p.height); // positive: bottom-up rows
    put16(out + 12, 1);
    put16(out + 14, quint16(bitCount));
    put32(out + 16, 0); // BI_RGB
    put32(out + 20, qint32(imageBytes));
    // Dots per inch become pixels per metre: 300 dpi gives 11811.
    put32(out + 24, qint32(std::lround(p.xDpi / 0.0254)));
    put32(out + 28, qint32(std::lround(p.yDpi / 0.0254)));
    put32(out + 32, 0);
    put32(out + 36, 0);
    uchar *palette = out + 40;
    for (int i = 0; i < paletteEntries; ++i) {
        const uchar g = bilevel ? uchar(i * 255) : uchar(i);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = g;
    }
    uchar *bits = palette + 4 * paletteEntries;

    for (int y = 0; y < p.height; ++y) {
        const uchar *lines[3] = {};
        for (size_t k = 0; k < p.planes.size(); ++k)
            lines[k] = reinterpret_cast<const uchar *>(p.planes[k].constData()) + qint64(y) * p.bytesPerLine;
        // The first scanned line goes into the last row of the block.
        uchar *row = bits + (p.height - 1 - y) * stride;
        if (bilevel) {
            // Palette 0 black, 1 white: a bit is set where the picture is white.
            for (int x = 0; x < p.width; ++x)
                if (sample(p, lines, x, 0))
                    row[x >> 3] |= uchar(0x80 >> (x & 7));
        } else if (!p.colour) {
            for (int x = 0; x < p.width; ++x)
                row[x] = sample(p, lines, x, 0);
        } else {
            for (int x = 0; x < p.width; ++x) {
                row[3 * x] = sample(p, lines, x, 2);
                row[3 * x + 1] = sample(p, lines, x, 1);
                row[3 * x + 2] = sample(p, lines, x, 0);
            }
        }
    }
    if (error)
        error->clear();
    return dib;
}

} // namespace images::twain
