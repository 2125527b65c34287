#include "TestImages.h"

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageDocument.h"

#include <Magick++.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

namespace testsupport {

QRgb patternColour(int x, int y) { return qRgb((20 + 23 * x) & 0xFF, (30 + 61 * y) & 0xFF, (250 - 11 * x - 37 * y) & 0xFF); }

QImage pattern(int w, int h, int bits)
{
    if (bits == 1) {
        QImage img(w, h, QImage::Format_Mono);
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, (x * 7 + y * 3) % 4 == 0 ? 1 : 0);
        return img;
    }
    if (bits == 4 || bits == 8) {
        QImage img(w, h, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < (bits == 4 ? 16 : w * h); ++i)
            table.append(patternColour(i % w, i / w));
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, uint((y * w + x) % table.size()));
        return img;
    }
    QImage img(w, h, bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, bits == 32 ? (patternColour(x, y) & 0x00FFFFFF) | (uint(100 + 20 * x) << 24) : patternColour(x, y));
    return img;
}

QImage greyPattern(int w, int h)
{
    QImage grey(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.setPixel(x, y, qGray(patternColour(x, y)) * 0x010101u);
    return grey;
}

QByteArray encodedByQt(const QImage &img, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, format, quality))
        qFatal("Qt cannot write %s", format);
    return bytes;
}

QByteArray pcxFile(const QImage &img, int bits)
{
    const int w = img.width(), h = img.height();
    const int planes = bits == 24 ? 3 : bits == 4 ? 4 : 1;
    const int bitsPerPlane = bits == 1 || bits == 4 ? 1 : 8;
    int bytesPerLine = (w * bitsPerPlane + 7) / 8;
    bytesPerLine += bytesPerLine % 2;
    QByteArray out(128, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    p[0] = 0x0A; // manufacturer
    p[1] = 5;    // version 3.0
    p[2] = 1;    // run-length encoded
    p[3] = uchar(bitsPerPlane);
    qToLittleEndian<quint16>(quint16(w - 1), p + 8);
    qToLittleEndian<quint16>(quint16(h - 1), p + 10);
    qToLittleEndian<quint16>(72, p + 12);
    qToLittleEndian<quint16>(72, p + 14);
    if (bits == 1)
        p[19] = p[20] = p[21] = 255; // header palette: black, white
    if (bits == 4) // header palette: sixteen colours
        for (int i = 0; i < 16; ++i) {
            p[16 + 3 * i] = uchar(qRed(img.color(i)));
            p[17 + 3 * i] = uchar(qGreen(img.color(i)));
            p[18 + 3 * i] = uchar(qBlue(img.color(i)));
        }
    p[65] = uchar(planes);
    qToLittleEndian<quint16>(quint16(bytesPerLine), p + 66);
    p[68] = 1;
    for (int y = 0; y < h; ++y) {
        for (int plane = 0; plane < planes; ++plane) {
            QByteArray line(bytesPerLine, '\0');
            for (int x = 0; x < w; ++x) {
                const QRgb c = img.pixel(x, y);
                if (bits == 1)
                    line[x / 8] = char(line[x / 8] | ((qRed(c) ? 0x80 : 0) >> (x % 8)));
                else if (bits == 4) // one bit of the colour number in each plane
                    line[x / 8] = char(line[x / 8] | ((((img.pixelIndex(x, y) >> plane) & 1) ? 0x80 : 0) >> (x % 8)));
                else if (bits == 8)
                    line[x] = char(img.pixelIndex(x, y));
                else
                    line[x] = char(plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c));
            }
            for (int i = 0; i < bytesPerLine;) {
                int run = 1;
                while (i + run < bytesPerLine && run < 63 && line[i + run] == line[i])
                    ++run;
                if (run > 1 || uchar(line[i]) >= 0xC0)
                    out.append(char(0xC0 | run));
                out.append(line[i]);
                i += run;
            }
        }
    }
    if (bits == 8) {
        out.append(char(0x0C));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < img.colorCount() ? img.color(i) : 0;
            out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    return out;
}

namespace {

bool bits16(Bmp kind) { return kind == Bmp::Rgb555 || kind == Bmp::Rgb565; }

} // namespace

// Rows bottom-up, padded to 4 bytes.
QByteArray bmpFile(const QImage &img, Bmp kind)
{
    const int w = img.width(), h = img.height();
    const int bits = kind == Bmp::FourBit ? 4 : kind == Bmp::Rle8 ? 8 : bits16(kind) ? 16 : 32;
    const int colours = bits == 4 ? 16 : bits == 8 ? 256 : 0;
    const int headerSize = kind == Bmp::Argb32 ? 108 : 40;
    const int masks = kind == Bmp::Rgb565 ? 12 : 0; // after the header
    const int stride = ((w * bits + 31) / 32) * 4;
    QByteArray pixels;
    for (int y = h - 1; y >= 0; --y) {
        if (kind == Bmp::Rle8) {
            for (int x = 0; x < w;) {
                int run = 1;
                while (x + run < w && run < 255 && img.pixelIndex(x + run, y) == img.pixelIndex(x, y))
                    ++run;
                pixels.append(char(run)).append(char(img.pixelIndex(x, y)));
                x += run;
            }
            pixels.append('\0').append('\0'); // end of the row
            continue;
        }
        QByteArray row(stride, '\0');
        auto *r = reinterpret_cast<uchar *>(row.data());
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            switch (kind) {
            case Bmp::FourBit: r[x / 2] = uchar(r[x / 2] | (img.pixelIndex(x, y) << (x % 2 ? 0 : 4))); break;
            case Bmp::Rgb555:
                qToLittleEndian<quint16>(quint16(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3)), r + 2 * x);
                break;
            case Bmp::Rgb565:
                qToLittleEndian<quint16>(quint16(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3)), r + 2 * x);
                break;
            default:
                r[4 * x] = uchar(qBlue(c));
                r[4 * x + 1] = uchar(qGreen(c));
                r[4 * x + 2] = uchar(qRed(c));
                r[4 * x + 3] = kind == Bmp::Argb32 ? uchar(qAlpha(c)) : 0;
                break;
            }
        }
        pixels += row;
    }
    if (kind == Bmp::Rle8)
        pixels.append('\0').append('\1'); // end of the picture
    QByteArray out(14 + headerSize + masks + 4 * colours, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(out.size() + pixels.size()), p + 2);
    qToLittleEndian<quint32>(quint32(out.size()), p + 10);
    qToLittleEndian<quint32>(quint32(headerSize), p + 14);
    qToLittleEndian<qint32>(w, p + 18);
    qToLittleEndian<qint32>(h, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(quint16(bits), p + 28);
    qToLittleEndian<quint32>(kind == Bmp::Rle8 ? 1 : kind == Bmp::Argb32 || kind == Bmp::Rgb565 ? 3 : 0, p + 30);
    qToLittleEndian<quint32>(quint32(pixels.size()), p + 34);
    qToLittleEndian<quint32>(quint32(colours), p + 46);
    if (kind == Bmp::Argb32) { // red, green, blue and alpha masks, then "sRGB"
        qToLittleEndian<quint32>(0x00FF0000, p + 54);
        qToLittleEndian<quint32>(0x0000FF00, p + 58);
        qToLittleEndian<quint32>(0x000000FF, p + 62);
        qToLittleEndian<quint32>(0xFF000000, p + 66);
        std::memcpy(p + 70, "BGRs", 4);
    }
    if (kind == Bmp::Rgb565) {
        qToLittleEndian<quint32>(0xF800, p + 54);
        qToLittleEndian<quint32>(0x07E0, p + 58);
        qToLittleEndian<quint32>(0x001F, p + 62);
    }
    for (int i = 0; i < colours && i < img.colorCount(); ++i) {
        uchar *q = p + 14 + headerSize + 4 * i;
        q[0] = uchar(qBlue(img.color(i)));
        q[1] = uchar(qGreen(img.color(i)));
        q[2] = uchar(qRed(img.color(i)));
    }
    return out + pixels;
}

// A GIF of up to 256 colours, one frame, with colour transparent when asked. The
// pixels go out as 9-bit codes that the decoder's table never gets to widen: a clear
// code before every 254 of them.
QByteArray gifFile(const QImage &img, int transparent)
{
    const int w = img.width(), h = img.height();
    QByteArray out("GIF89a");
    const auto put16 = [&](int v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    put16(w);
    put16(h);
    out.append(char(0xF7)).append('\0').append('\0'); // a global table of 256 colours
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < img.colorCount() ? img.color(i) : 0;
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (transparent >= 0)
        out.append(QByteArray("\x21\xF9\x04\x01\0\0", 6)).append(char(transparent)).append('\0');
    out.append(',');
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    out.append('\0').append(char(8)); // no local table; codes start at 8 bits + 1

    QList<int> codes;
    for (int i = 0; i < w * h; ++i) {
        if (i % 254 == 0)
            codes.append(256);
        codes.append(img.pixelIndex(i % w, i / w));
    }
    codes.append(257);
    QByteArray data;
    quint32 acc = 0;
    int held = 0;
    for (int code : codes) {
        acc |= quint32(code) << held;
        held += 9;
        while (held >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        data.append(char(acc & 0xFF));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(';');
    return out;
}

QByteArray bmpWithResolution(qint32 xPerMetre, qint32 yPerMetre)
{
    QByteArray bmp = encodedByQt(pattern(7, 5, 24), "BMP");
    qToLittleEndian<qint32>(xPerMetre, bmp.data() + 38);
    qToLittleEndian<qint32>(yPerMetre, bmp.data() + 42);
    return bmp;
}

QByteArray cmykJpeg(const QImage &image)
{
    // Through the imaging library first, so GraphicsMagick is started as it starts it.
    const QByteArray rgb = platform::imaging::Image::fromQImage(image.convertToFormat(QImage::Format_RGB888))
                               .encode(platform::imaging::FileFormat::Jpeg);
    Magick::Image cmyk(Magick::Blob(rgb.constData(), size_t(rgb.size())));
    cmyk.colorSpace(Magick::CMYKColorspace);
    cmyk.magick("JPEG");
    cmyk.quality(95);
    Magick::Blob blob;
    cmyk.write(&blob);
    return QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
}

QByteArray cut(const QByteArray &b) { return b.left(b.size() * 3 / 5); }

QByteArray exifBlock()
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto put16 = [&](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    put16(3);
    put16(0x010F), put16(2), put32(5), put32(8 + 2 + 3 * 12 + 4); // Make, after the entries
    put16(0x0110), put16(2), put32(3), tiff.append("X1\0\0", 4);   // Model, in its entry
    put16(0x0112), put16(3), put32(1), put16(6), put16(0);        // Orientation
    put32(0);
    tiff.append("Acme\0", 5);
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray withExif(const QByteArray &jpeg, const QByteArray &block)
{
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((block.size() + 2) >> 8)).append(char((block.size() + 2) & 0xFF)).append(block);
    return QByteArray(jpeg).insert(2, segment);
}

QByteArray jpegWithExif(const QImage &image) { return withExif(encodedByQt(image, "JPEG", 95), exifBlock()); }

QByteArray multiPageTiff(const QList<QImage> &pages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.tif"));
    platform::imaging::ImageDocument doc = platform::imaging::ImageDocument::create(file);
    for (const QImage &page : pages)
        doc.addPage(platform::imaging::Image::fromQImage(page));
    doc.save();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the pages back");
    return f.readAll();
}

} // namespace testsupport
