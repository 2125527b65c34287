/*
 * Builds picture files in memory, each paired with the picture a decoder should give back, and
 * offers the checks that compare the two. corpus() draws small test pictures, encodes them and
 * works out by hand what the lossy or narrowed formats turn them into; damagedCorpus() spoils
 * encoded files. Tests write the bytes out with writeFile, decode them, and pass the result with
 * the entry's source and tolerance to differences.
 */
#include "support_images.h"

#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <climits>

namespace testsupport {

QImage solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor::fromRgb(colour));
    return img;
}

QImage allDifferent(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Red steps by 17 along a row and green by 13 down a column, neither a multiple of 256, so
    // neighbours differ even where a value wraps. Pixel 0,0 has red 90 and green 200; 1,0 has red
    // 107; 0,1 has green 187.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((90 + 17 * x) & 0xFF, (200 - 13 * y) & 0xFF, (x * y * 29) & 0xFF));
    return img;
}

QList<CorpusFile> corpus()
{
    // Odd widths leave rows that do not fill whole units: 13 one-bit pixels take a byte and five
    // bits, and 7 pixels of 24 bits take 21 bytes, which BMP pads to 24. A decoder that gets the
    // row length wrong therefore shows up as shifted pixels.
    const QImage p1 = pattern(13, 5, 1), p4 = pattern(4, 4, 4), p8 = pattern(7, 5, 8), p24 = pattern(7, 5, 24),
                 p32 = pattern(7, 5, 32);
    // The grey is copied into all three channels because setPixel takes a colour here. qGray
    // weighs them 11, 16 and 5 out of 32, so three equal values come back as the same grey.
    QImage grey(7, 5, QImage::Format_Grayscale8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            grey.setPixel(x, y, qGray(patternColour(x, y)) * 0x010101u);
    // Sixteen bits a channel: each value a byte repeated, so it narrows exactly.
    QImage grey16(7, 5, QImage::Format_Grayscale16);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            reinterpret_cast<quint16 *>(grey16.scanLine(y))[x] = quint16(qGray(patternColour(x, y)) * 0x0101);
    // Five or six bits a channel widen by repeating their top bits.
    QImage p555(7, 5, QImage::Format_RGB888), p565(7, 5, QImage::Format_RGB888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb c = patternColour(x, y);
            // The expected value is what is left after the low bits are dropped and the top bits
            // repeated in their place. For 200, five bits give 200 | 6 = 206 and six bits give 200
            // | 3 = 203; 0 and 255 stay as they are.
            const auto five = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
            const auto six = [](int v) { return ((v >> 2) << 2) | (v >> 6); };
            p555.setPixel(x, y, qRgb(five(qRed(c)), five(qGreen(c)), five(qBlue(c))));
            p565.setPixel(x, y, qRgb(five(qRed(c)), six(qGreen(c)), five(qBlue(c))));
        }
    // A GIF with one colour transparent comes in as a 32-bit picture.
    QImage gifAlpha = p8;
    // Index 3 is the one passed to gifFile as transparent below, so the two must change together.
    // Only the alpha byte is cleared; the colour under it is kept, so a comparison of colours
    // alone still expects the palette entry there.
    QImage gifAlphaSource = p8.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            if (p8.pixelIndex(x, y) == 3)
                gifAlphaSource.setPixel(x, y, gifAlphaSource.pixel(x, y) & 0x00FFFFFFu);
    // JPEG is lossy: flat quarters, looked at with a tolerance.
    QImage quarters(32, 32, QImage::Format_RGB888);
    // The colours meet at 16, a multiple of the 8-pixel JPEG block and of the 16-pixel unit used
    // when chroma is halved, so no block mixes two colours. The bottom right quarter keeps the red
    // of the fill.
    quarters.fill(QColor(200, 30, 40));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (x >= 16 && y < 16)
                quarters.setPixel(x, y, qRgb(20, 180, 60));
            else if (x < 16 && y >= 16)
                quarters.setPixel(x, y, qRgb(250, 250, 250));
    // The expected depth is that of the decoded picture, not of the file: four-bit files become 8,
    // sixteen-bit BMPs and sixteen-bit grey become 24, and 64-bit TIFF becomes 32. The 16-bit BMPs
    // are encoded from p24 but compared with p555 and p565, and the 16-bit grey with the 8-bit
    // one. Only the JPEG entries have a tolerance.
    return {
        {QStringLiteral("bmp1.bmp"), encodedByQt(p1, "BMP"), p1, 1, 0},
        {QStringLiteral("bmp4.bmp"), bmpFile(p4, Bmp::FourBit), p4, 8, 0},
        {QStringLiteral("bmp8.bmp"), encodedByQt(p8, "BMP"), p8, 8, 0},
        {QStringLiteral("bmp8rle.bmp"), bmpFile(p8, Bmp::Rle8), p8, 8, 0},
        {QStringLiteral("bmp16.bmp"), bmpFile(p24, Bmp::Rgb555), p555, 24, 0},
        {QStringLiteral("bmp16masks.bmp"), bmpFile(p24, Bmp::Rgb565), p565, 24, 0},
        {QStringLiteral("bmp24.bmp"), encodedByQt(p24, "BMP"), p24, 24, 0},
        {QStringLiteral("bmp32.bmp"), bmpFile(p24, Bmp::Rgb32), p24, 24, 0},
        {QStringLiteral("bmp32alpha.bmp"), bmpFile(p32, Bmp::Argb32), p32, 32, 0},
        {QStringLiteral("pcx1.pcx"), pcxFile(p1, 1), p1, 1, 0},
        {QStringLiteral("pcx4.pcx"), pcxFile(p4, 4), p4, 8, 0},
        {QStringLiteral("pcx8.pcx"), pcxFile(p8, 8), p8, 8, 0},
        {QStringLiteral("pcx24.pcx"), pcxFile(p24, 24), p24, 24, 0},
        {QStringLiteral("tif1.tif"), encodedByQt(p1, "TIFF"), p1, 1, 0},
        {QStringLiteral("tif8.tif"), encodedByQt(p8, "TIFF"), p8, 8, 0},
        {QStringLiteral("tifgrey.tif"), encodedByQt(grey, "TIFF"), grey, 8, 0},
        {QStringLiteral("tifgrey16.tif"), encodedByQt(grey16, "TIFF"), grey, 24, 0},
        {QStringLiteral("tif64.tif"), encodedByQt(p32.convertToFormat(QImage::Format_RGBA64), "TIFF"), p32, 32, 0},
        {QStringLiteral("tif24.tif"), encodedByQt(p24.convertToFormat(QImage::Format_RGB32), "TIFF"), p24, 24, 0},
        {QStringLiteral("tif32.tif"), encodedByQt(p32, "TIFF"), p32, 32, 0},
        {QStringLiteral("png1.png"), encodedByQt(p1, "PNG"), p1, 1, 0},
        {QStringLiteral("png8.png"), encodedByQt(p8, "PNG"), p8, 8, 0},
        {QStringLiteral("pnggrey.png"), encodedByQt(grey, "PNG"), grey, 8, 0},
        {QStringLiteral("png24.png"), encodedByQt(p24, "PNG"), p24, 24, 0},
        {QStringLiteral("png32.png"), encodedByQt(p32, "PNG"), p32, 32, 0},
        {QStringLiteral("gif8.gif"), gifFile(p8), p8, 8, 0},
        {QStringLiteral("gifalpha.gif"), gifFile(gifAlpha, 3), gifAlphaSource, 32, 0},
        {QStringLiteral("jpg24.jpg"), encodedByQt(quarters, "JPEG", 95), quarters, 24, 12},
        {QStringLiteral("jpggrey.jpg"), encodedByQt(quarters.convertToFormat(QImage::Format_Grayscale8), "JPEG", 95),
         quarters.convertToFormat(QImage::Format_Grayscale8), 8, 12},
    };
}

QList<CorpusFile> damagedCorpus()
{
    const QImage big = pattern(60, 50, 24);
    QImage bigGif(64, 64, QImage::Format_Indexed8);
    bigGif.setColorTable(pattern(16, 16, 8).colorTable());
    // The largest index is 63 + 3 * 63 = 252, so the remainder never wraps and each row starts
    // three indexes after the one above.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            bigGif.setPixel(x, y, uint((x + 3 * y) % 256));
    QByteArray lyingBmp = encodedByQt(pattern(8, 8, 24), "BMP");
    // The width field sits at byte 18, after the 14-byte file header and the 4-byte size of the
    // info header. BMP numbers are little-endian whatever the host.
    qToLittleEndian<qint32>(40000, lyingBmp.data() + 18); // claims 40000 x 8 over 8 x 8 of pixels
    // There is no picture to compare with, so source is null and the depth 0; only the way the
    // file is handled can be tested.
    return {
        {QStringLiteral("cut.bmp"), cut(encodedByQt(big, "BMP")), QImage(), 0, 0},
        {QStringLiteral("cut.pcx"), cut(pcxFile(big, 24)), QImage(), 0, 0},
        {QStringLiteral("cut.tif"), cut(encodedByQt(big, "TIFF")), QImage(), 0, 0},
        {QStringLiteral("cut.png"), cut(encodedByQt(big, "PNG")), QImage(), 0, 0},
        {QStringLiteral("cut.jpg"), cut(encodedByQt(big, "JPEG", 90)), QImage(), 0, 0},
        {QStringLiteral("cut.gif"), cut(gifFile(bigGif)), QImage(), 0, 0},
        {QStringLiteral("lying.bmp"), lyingBmp, QImage(), 0, 0},
        {QStringLiteral("text.jpg"), QByteArray("no picture in here\n").repeated(10), QImage(), 0, 0},
        {QStringLiteral("empty.bmp"), QByteArray(), QImage(), 0, 0},
    };
}

QString differences(const QImage &got, const QImage &want, int tolerance, bool alpha)
{
    // The sizes must agree before the loop, which reads both pictures at the coordinates of want.
    // pixel() resolves palettes, so pictures of different formats can be compared.
    if (got.size() != want.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
            // The tolerance is inclusive and applies to each colour channel by itself: with 12, a
            // 200 may come back as 212 but not 213. Alpha, when asked for, must match exactly.
            const bool near = qAbs(qRed(g) - qRed(w)) <= tolerance && qAbs(qGreen(g) - qGreen(w)) <= tolerance
                              && qAbs(qBlue(g) - qBlue(w)) <= tolerance;
            if (!near || (alpha && qAlpha(g) != qAlpha(w)))
                return QStringLiteral("pixel %1,%2 is %3, expected %4")
                    .arg(x).arg(y).arg(g, 8, 16, QLatin1Char('0')).arg(w, 8, 16, QLatin1Char('0'));
        }
    return QString();
}

QRect inkBox(const QImage &image, QRect area)
{
    // Only a rectangle of zero width and height stands for the whole picture. Any other area is
    // walked as given, so it must lie within the image.
    if (area.isNull())
        area = image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 150) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right is still -1 when no pixel was dark enough. Otherwise both corners belong to the box:
    // ink at 3,4 and 7,2 gives left 3, top 2, width 5 and height 3.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open or a short write ends the test program, so callers use the returned path
    // without checking it. The file is closed on leaving the function, before the caller reads it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// The old folder is read in the initializer, before the body replaces it. Nested objects must end
// in reverse order, or an outer folder is put back too early.
DefaultFolder::DefaultFolder(const QString &folder) : previous(platform::GetDefault()) { platform::SetDefault(folder); }

DefaultFolder::~DefaultFolder() { platform::SetDefault(previous); }

} // namespace testsupport
