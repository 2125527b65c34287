#pragma once
// Packed bitmaps made from real pictures, as a scanner hands them over: a 40-byte header
// (or the old 12-byte one), the colour table, rows padded to four bytes.
#include "classlib/controls/KivImage.h"

#include <QImage>

#include <cstring>
#include <vector>

namespace testdib {

struct Options
{
    int bits = 24;          // 1, 4, 8, 24 or 32
    bool topDown = false;   // rows top first, announced by a negative height
    bool countColours = true; // false: the header's colours-used field stays 0
    bool coreHeader = false;  // the 12-byte header, with 3-byte colour entries
};

inline void put16(std::vector<uint8_t> &b, std::size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void put32(std::vector<uint8_t> &b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The picture's bytes as a packed bitmap. For up to 8 bits the picture must already be
// indexed with at most 2^bits colours.
inline std::vector<uint8_t> pack(const QImage &picture, const Options &o = {})
{
    const int w = picture.width(), h = picture.height();
    const QList<QRgb> table = o.bits <= 8 ? picture.colorTable() : QList<QRgb>();
    const std::size_t header = o.coreHeader ? 12 : 40;
    const std::size_t entry = o.coreHeader ? 3 : 4;
    const std::size_t stride = ((std::size_t(w) * o.bits + 31) / 32) * 4;
    std::vector<uint8_t> b(header + entry * table.size() + stride * h, 0);
    put32(b, 0, uint32_t(header));
    if (o.coreHeader) {
        put16(b, 4, uint32_t(w));
        put16(b, 6, uint32_t(h));
        put16(b, 8, 1);
        put16(b, 10, uint32_t(o.bits));
    } else {
        put32(b, 4, uint32_t(w));
        put32(b, 8, uint32_t(o.topDown ? -h : h));
        put16(b, 12, 1);
        put16(b, 14, uint32_t(o.bits));
        put32(b, 20, uint32_t(stride * h));
        put32(b, 32, o.countColours ? uint32_t(table.size()) : 0);
    }
    for (int k = 0; k < table.size(); ++k) {
        b[header + entry * k] = uint8_t(qBlue(table[k]));
        b[header + entry * k + 1] = uint8_t(qGreen(table[k]));
        b[header + entry * k + 2] = uint8_t(qRed(table[k]));
    }
    const std::size_t bitsAt = header + entry * table.size();
    for (int y = 0; y < h; ++y) {
        uint8_t *row = b.data() + bitsAt + stride * std::size_t(o.topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (o.bits <= 8) {
                const int index = picture.pixelIndex(x, y);
                const int bit = x * o.bits;
                row[bit / 8] |= uint8_t(index << (8 - o.bits - bit % 8));
            } else {
                const QRgb c = picture.pixel(x, y);
                uint8_t *px = row + std::size_t(x) * (o.bits / 8);
                px[0] = uint8_t(qBlue(c));
                px[1] = uint8_t(qGreen(c));
                px[2] = uint8_t(qRed(c));
            }
        }
    }
    return b;
}

// The same bytes in a movable block, as a bitmap object takes them over.
inline library::HGLOBAL block(const std::vector<uint8_t> &bytes)
{
    library::HGLOBAL h = library::GlobalAlloc(bytes.size());
    std::memcpy(library::GlobalLock(h), bytes.data(), bytes.size());
    library::GlobalUnlock(h);
    return h;
}

// A picture of w x h whose every pixel tells its place: red grows to the right, green
// downwards; the corners are marked so a flipped or shifted copy shows.
inline QImage placePicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 64));
    picture.setPixel(0, 0, qRgb(0, 0, 255));
    return picture;
}

// An indexed picture: vertical stripes of the given colours.
inline QImage stripes(int w, int h, const QList<QRgb> &colours)
{
    QImage picture(w, h, QImage::Format_Indexed8);
    picture.setColorTable(colours);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, uint((x + y / 2) % colours.size()));
    return picture;
}

} // namespace testdib
