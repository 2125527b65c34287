/*
 * Exercises decoding, turning, converting, drawing, resizing and saving of pictures, and the
 * editing of multi-page documents, mostly on fixtures built in memory. Small helpers at the top
 * forge or patch BMP, TIFF, PCX, JPEG and PNG bytes, so a header can claim sizes or resolutions
 * its data does not bear out. The tests feed such bytes to Image, ImageCodec or ImageDocument and
 * compare pixels, packed DIBs, metadata or the GENCODE of a thrown ERROR. Where two decoders can
 * read a file, GraphicsMagick's result is the reference. Tests that need files share one temporary
 * directory.
 */
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/ImageDocument.h"
#include "platform/imaging/KeyColour.h"
#include "platform/runtime/Error.h"

#include "TestImages.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPicture>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <functional>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::imaging;

namespace {

using testsupport::Bmp;
using testsupport::bmpFile;
using testsupport::bmpWithResolution;
using testsupport::cmykJpeg;
using testsupport::cut;
using testsupport::encodedByQt;
using testsupport::exifBlock;
using testsupport::gifFile;
using testsupport::greyPattern;
using testsupport::jpegWithExif;
using testsupport::multiPageTiff;
using testsupport::pattern;
using testsupport::patternColour;
using testsupport::pcxFile;
using testsupport::withExif;

// Builds a 14-byte file header, a 40-byte info header and a zeroed colour table, then appends data
// as it comes. The claimed size is not checked against data, so a test can announce 40 x 40 pixels
// and supply no rows.
QByteArray bmpHeader(qint32 w, qint32 h, quint16 bits, const QByteArray &data = QByteArray())
{
    // Four bytes for each of the 2^bits palette entries: 8 bytes at 1 bit, 1024 at 8 bits. Deeper
    // bitmaps have no table.
    const int table = bits <= 8 ? 4 << bits : 0;
    QByteArray out(14 + 40 + table, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(out.size() + data.size()), p + 2);
    // The offset of the pixel rows, which start where headers and table end: 54 for a 24-bit
    // bitmap.
    qToLittleEndian<quint32>(quint32(out.size()), p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(w, p + 18);
    qToLittleEndian<qint32>(h, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(bits, p + 28);
    return out + data;
}

// A little-endian grey TIFF of one strip that claims w x h pixels while only 16 bytes are set
// aside for them. The layout is 8 header bytes, the strip from offset 8, then the directory at 24.
QByteArray tiffHeader(quint32 w, quint32 h)
{
    struct Entry { quint16 tag, type; quint32 value; };
    // Entries stand in ascending tag order, as TIFF requires; type 4 is a 32-bit LONG and type 3 a
    // 16-bit SHORT. The strip byte count w * h is computed in 32 bits and wraps for huge claims:
    // 100000 x 100000 gives 1410065408.
    const Entry entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                             {273, 4, 8}, {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
    QByteArray out("II*\0", 4);
    out.append(QByteArray(4, '\0'));
    qToLittleEndian<quint32>(24, out.data() + 4);
    out.append(QByteArray(16, '\0')); // the "strip"
    // Two bytes of entry count, nine entries of 12 bytes, and four zero bytes meaning that no
    // further directory follows: 114 bytes in all.
    QByteArray ifd(2 + 12 * int(std::size(entries)) + 4, '\0');
    auto *p = reinterpret_cast<uchar *>(ifd.data());
    qToLittleEndian<quint16>(quint16(std::size(entries)), p);
    for (size_t i = 0; i < std::size(entries); ++i) {
        uchar *e = p + 2 + 12 * i;
        qToLittleEndian(entries[i].tag, e);
        qToLittleEndian(entries[i].type, e + 2);
        qToLittleEndian<quint32>(1, e + 4);
        // A SHORT fills the first two bytes of the four-byte value field; the other two stay zero.
        if (entries[i].type == 3)
            qToLittleEndian<quint16>(quint16(entries[i].value), e + 8);
        else
            qToLittleEndian<quint32>(entries[i].value, e + 8);
    }
    return out + ifd;
}

// Takes a real 1 x 1 picture and rewrites its size fields, so the header claims w x h over the
// data of a single pixel. PCX stores the last column and row instead of counts, so 60000 goes in
// as 59999.
QByteArray pcxHeader(quint16 w, quint16 h)
{
    QImage one(1, 1, QImage::Format_RGB888);
    one.fill(Qt::white);
    QByteArray out = pcxFile(one, 24);
    qToLittleEndian<quint16>(quint16(w - 1), out.data() + 8);
    qToLittleEndian<quint16>(quint16(h - 1), out.data() + 10);
    // PCX wants an even number of bytes per line: a width of 7 gives 8, while 60000 stays as it
    // is.
    qToLittleEndian<quint16>(quint16(w + w % 2), out.data() + 66);
    return out;
}

// A grey baseline JPEG with the claimed size in its frame header: a quantisation table of ones,
// one scan header and 200 zero bytes in place of coded data. It has no end marker; a caller that
// wants one appends it.
QByteArray jpegHeader(quint16 w, quint16 h)
{
    // The segment length 0x43 is 67: its own two bytes, one for the table number and the 64
    // entries appended next.
    QByteArray out("\xFF\xD8\xFF\xDB\x00\x43\x00", 7);
    out.append(QByteArray(64, '\1'));
    out.append(QByteArray("\xFF\xC0\x00\x0B\x08", 5));
    // JPEG stores the height before the width, each with its high byte first.
    out.append(char(h >> 8)).append(char(h)).append(char(w >> 8)).append(char(w));
    out.append(QByteArray("\x01\x01\x11\x00\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 14));
    out.append(QByteArray(200, '\0'));
    return out;
}

// The checksum PNG uses, worked out bit by bit: the register starts as all ones and is inverted at
// the end. A table would be faster, but the inputs here are tiny.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Joins length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data. The type must point to at least four characters.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + body + crc;
}

// A PNG whose every chunk is whole and sound, claiming w x h pixels over a few rows.
QByteArray pngHeader(quint32 w, quint32 h)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(w, ihdr.data());
    qToBigEndian<quint32>(h, ihdr.data() + 4);
    ihdr[8] = 8; // bits
    ihdr[9] = 2; // RGB
    // qCompress puts a four-byte length in front of the zlib stream. PNG wants the bare stream,
    // hence mid(4).
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4))
           + pngChunk("IEND", QByteArray());
}

// The bitmap stored top-down: a negative height, the rows in reading order.
QByteArray topDown(const QByteArray &bmp)
{
    const qint32 h = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const quint32 offset = qFromLittleEndian<quint32>(bmp.constData() + 10);
    // The stride comes from the bytes present, padding included: a 7 x 5 picture at 24 bits has
    // 120 bytes of rows, so 24 each. This needs a height above zero and nothing stored after the
    // rows.
    const qsizetype stride = (bmp.size() - offset) / h;
    QByteArray out = bmp.left(offset);
    qToLittleEndian<qint32>(-h, out.data() + 22);
    // In a bottom-up file the last stored row is the top of the picture, so the rows are copied
    // from the end backwards.
    for (qint32 row = h - 1; row >= 0; --row)
        out += bmp.mid(offset + row * stride, stride);
    return out;
}

// The JPEG (as Qt writes it, JFIF first) with the density of its JFIF segment set.
QByteArray withJfifDensity(QByteArray jpeg, int units, quint16 x, quint16 y)
{
    // The start marker takes 2 bytes and the segment's marker and length 4 more, so the identifier
    // begins at 6. Its closing zero and two version bytes follow, which puts the density unit at
    // 13.
    if (!jpeg.mid(6, 5).startsWith("JFIF"))
        qFatal("no JFIF segment first");
    jpeg[13] = char(units);
    qToBigEndian<quint16>(x, jpeg.data() + 14);
    qToBigEndian<quint16>(y, jpeg.data() + 16);
    return jpeg;
}

// The little-endian TIFF (as Qt writes it) with one field of its first directory
// changed: a SHORT to value, a RATIONAL to value / den.
QByteArray withTiffField(QByteArray tiff, quint16 tag, quint32 value, quint32 den = 1)
{
    // Bytes 4 to 7 of a TIFF give the offset of the first directory, which is a two-byte count
    // followed by entries of 12 bytes.
    const quint32 ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + ifd);
    for (quint16 i = 0; i < entries; ++i) {
        char *entry = tiff.data() + ifd + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(entry) != tag)
            continue;
        const quint16 type = qFromLittleEndian<quint16>(entry + 2);
        if (type == 3) {
            qToLittleEndian<quint16>(quint16(value), entry + 8);
        } else if (type == 5) {
            // A RATIONAL takes eight bytes and cannot fit in the entry, which holds the offset of
            // its numerator and denominator instead. Both are overwritten where they lie, so the
            // file keeps its length.
            const quint32 at = qFromLittleEndian<quint32>(entry + 8);
            qToLittleEndian<quint32>(value, tiff.data() + at);
            qToLittleEndian<quint32>(den, tiff.data() + at + 4);
        } else {
            qFatal("not a SHORT or RATIONAL field");
        }
        return tiff;
    }
    // A missing tag ends the program instead of handing back the file unchanged, so no test row
    // can pass on a fixture that was never patched. qFatal does not return, so no value is needed
    // here.
    qFatal("no such field");
}

// Goes through QImageWriter because QImage::save offers no switch for progressive scans.
QByteArray progressiveJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        qFatal("Qt cannot write a progressive JPEG");
    return bytes;
}

// A picture like a photograph: smooth ramps and some detail.
QImage photo()
{
    // At this size blue runs from 200 down to 42 without wrapping, while red and green pass 255
    // and start again, which puts sharp edges among the ramps.
    QImage img(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 3 + (x ^ y)) & 0xFF, (200 - x - y) & 0xFF));
    return img;
}

// Red, green and blue must each lie within the tolerance; alpha is not looked at, so comparePixels
// checks it separately.
bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Every pixel of the decoded picture against the source (alpha ignored unless kept).
void comparePixels(const QImage &got, const QImage &want, int tolerance, bool alpha)
{
    // The Qt Test macros return from this helper alone by default. A mismatch is recorded as a
    // failure, but the calling test carries on with its next statement.
    QCOMPARE(got.size(), want.size());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            // QImage::pixel resolves palettes and storage formats to a colour, so an indexed
            // picture can be compared with a true-colour one.
            const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
            if (!near(g, w, tolerance) || (alpha && qAlpha(g) != qAlpha(w)))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")
                                     .arg(x).arg(y).arg(g, 8, 16, QLatin1Char('0')).arg(w, 8, 16, QLatin1Char('0'))));
        }
}

// Runs the call and returns the ERROR it throws (GENCODE 0 when it throws none).
ERROR errorOf(const std::function<void()> &call)
{
    // Only ERROR is caught; an exception of another type leaves through the caller.
    try {
        call();
    } catch (const ERROR &e) {
        return e;
    }
    return ERROR();
}

// Rounds to whole quarter turns and folds them into 0 to 3. 450 degrees is 5 turns, which leaves
// 1. -90 is -1, and as C++ keeps the sign of a remainder, 4 is added to make 3.
int quarterTurns(double degrees)
{
    const int q = int(std::lround(degrees / 90)) % 4;
    return q < 0 ? q + 4 : q;
}

// Where source pixel (x, y) of a w x h picture lands after clockwise quarter turns.
QPoint turned(int x, int y, int w, int h, int turns)
{
    // After one turn an 11 x 3 picture is 3 x 11: its corner (0, 0) lands at (2, 0) and (10, 0) at
    // (2, 10).
    switch (turns) {
    case 1: return {h - 1 - y, x};
    case 2: return {w - 1 - x, h - 1 - y};
    case 3: return {y, w - 1 - x};
    default: return {x, y};
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test once for each row
// its _data slot adds. The temporary directory is shared by all of them and removed with the
// object, so a file name used twice is simply overwritten.
class TestImaging : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString path(const QString &name) const { return tmp_.filePath(name); }
    // Replaces whatever the name held before, which lets the rows of one test reuse a single name.
    // A failed or short write ends the program, because the tests would otherwise judge a partial
    // fixture.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return f.fileName();
    }

private slots:
    // Qt Test calls this slot before the others and skips them if it fails.
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // The decoder starts on first use, whichever thread gets there first.
    void firstUseFromSeveralThreads()
    {
        // This test has to stay ahead of the others that decode. Once an earlier slot had started
        // the decoder, the race between the threads would no longer be tried.
        const QByteArray bmp = encodedByQt(pattern(9, 4, 24), "BMP");
        // The threads only count their successes, and the one check runs on the main thread after
        // the joins. The counter is atomic because several threads may raise it at once.
        std::atomic<int> good{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                // An exception that leaves a std::thread ends the process. Swallowed here, it
                // shows up as a count below 4.
                try {
                    const Image img = Image::fromData(bmp);
                    if (img.width() == 9 && img.toQImage().pixel(8, 3) == patternColour(8, 3))
                        ++good;
                } catch (...) {
                }
            });
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(good.load(), 4);
    }

    // A row holds the file, the picture it was made from, the depth the decoder should report and
    // the allowed error per channel, which is 0 wherever the format is lossless.
    void decodeFormats_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("source");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("tolerance");
        const QImage p1 = pattern(13, 5, 1), p8 = pattern(7, 5, 8), p24 = pattern(7, 5, 24), p32 = pattern(7, 5, 32);
        QTest::newRow("bmp 1 bit") << encodedByQt(p1, "BMP") << p1 << 1 << 0;
        QTest::newRow("bmp 8 bits") << encodedByQt(p8, "BMP") << p8 << 8 << 0;
        QTest::newRow("bmp 24 bits") << encodedByQt(p24, "BMP") << p24 << 24 << 0;
        QTest::newRow("pcx 1 bit") << pcxFile(p1, 1) << p1 << 1 << 0;
        QTest::newRow("pcx 8 bits") << pcxFile(p8, 8) << p8 << 8 << 0;
        QTest::newRow("pcx 24 bits") << pcxFile(p24, 24) << p24 << 24 << 0;
        QTest::newRow("tif 1 bit") << encodedByQt(p1, "TIFF") << p1 << 1 << 0;
        QTest::newRow("tif 8 bits") << encodedByQt(p8, "TIFF") << p8 << 8 << 0;
        // Format_RGB32 has no alpha, so the picture is expected back at 24 bits although it is
        // held in four bytes a pixel here.
        QTest::newRow("tif 24 bits") << encodedByQt(p24.convertToFormat(QImage::Format_RGB32), "TIFF") << p24 << 24 << 0;
        const QImage grey = greyPattern(7, 5);
        QTest::newRow("tif grey 8 bits") << encodedByQt(grey, "TIFF") << grey << 8 << 0;
        QTest::newRow("tif 32 bits with alpha") << encodedByQt(p32, "TIFF") << p32 << 32 << 0;
        QTest::newRow("png 32 bits with alpha") << encodedByQt(p32, "PNG") << p32 << 32 << 0;
        // JPEG is lossy: flat quarters, looked at away from their edges.
        QImage quarters(32, 32, QImage::Format_RGB888);
        quarters.fill(QColor(200, 30, 40));
        // The temporary painter ends with the statement, which leaves the image free for the next
        // painter.
        QPainter(&quarters).fillRect(16, 0, 16, 16, QColor(20, 180, 60));
        QPainter(&quarters).fillRect(0, 16, 16, 16, QColor(250, 250, 250));
        QTest::newRow("jpg 24 bits") << encodedByQt(quarters, "JPEG", 95) << quarters << 24 << 12;
    }
    void decodeFormats()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, source);
        QFETCH(int, bits);
        QFETCH(int, tolerance);
        // The same bytes are decoded from memory and from a file whose extension names no picture
        // format. Both ways must give equal pictures.
        const Image fromMemory = Image::fromData(file);
        const Image fromDisk = Image::fromFile(write(QStringLiteral("decode.bin"), file));
        QCOMPARE(fromMemory.bitsPerPixel(), bits);
        QVERIFY(fromDisk == fromMemory);
        if (tolerance == 0) {
            comparePixels(fromMemory.toQImage(), source, 0, bits == 32);
        } else {
            // One point in each quarter, at least 11 pixels from the colour boundary at 16, since
            // JPEG smears colours across such edges.
            for (const QPoint at : {QPoint(4, 4), QPoint(27, 4), QPoint(4, 27), QPoint(27, 27)})
                QVERIFY(near(fromMemory.toQImage().pixel(at), source.pixel(at), tolerance));
        }
    }

    // Qt's readers take the plain variants of BMP, JPEG, PNG and TIFF (less memory, less
    // time), GraphicsMagick the rest. Either way a file decodes to just what GraphicsMagick
    // alone makes of it: depth, colours, palette order, resolution and EXIF block, the
    // packed DIB byte for byte.
    void decodersAgree_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("page");
        // Which decoder ImageCodec::decode should pick. A row fails when that choice changes, even
        // if the pixels still agree.
        QTest::addColumn<bool>("byQt");
        const QImage p1 = pattern(13, 5, 1), p4 = pattern(6, 5, 4), p8 = pattern(7, 5, 8), p24 = pattern(7, 5, 24),
                     p32 = pattern(7, 5, 32), grey = greyPattern(7, 5), picture = photo();
        QImage whiteFirst = p1, twoColours = p1, translucent = p8;
        // Only the table is replaced and the stored bits stay, so these files test that palette
        // entries keep their order, not just that the picture looks right.
        whiteFirst.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        twoColours.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 250)});
        QList<QRgb> table = translucent.colorTable();
        // One entry becomes fully clear and one half transparent, so both kinds of palette alpha
        // have to survive.
        table[3] = qRgba(1, 2, 3, 0);
        table[4] = qRgba(100, 50, 25, 128);
        translucent.setColorTable(table);
        QImage dense = picture;
        dense.setDotsPerMeterX(11811); // 300 x 150 dpi
        dense.setDotsPerMeterY(5906);
        const QImage opaque24 = p24.convertToFormat(QImage::Format_RGB32);
        const bool qt = true, gm = false;

        QTest::newRow("bmp 1 bit") << encodedByQt(p1, "BMP") << 0 << qt;
        QTest::newRow("bmp 1 bit, white first") << encodedByQt(whiteFirst, "BMP") << 0 << qt;
        QTest::newRow("bmp 1 bit, two colours") << encodedByQt(twoColours, "BMP") << 0 << qt;
        QTest::newRow("bmp 4 bits") << bmpFile(p4, Bmp::FourBit) << 0 << qt;
        QTest::newRow("bmp 8 bits") << encodedByQt(p8, "BMP") << 0 << qt;
        QTest::newRow("bmp 8 bits, run lengths") << bmpFile(p8, Bmp::Rle8) << 0 << gm;
        QTest::newRow("bmp 16 bits, 5-5-5") << bmpFile(p24, Bmp::Rgb555) << 0 << gm;
        QTest::newRow("bmp 16 bits, 5-6-5") << bmpFile(p24, Bmp::Rgb565) << 0 << gm;
        QTest::newRow("bmp 24 bits") << encodedByQt(p24, "BMP") << 0 << qt;
        QTest::newRow("bmp 24 bits, top-down") << topDown(encodedByQt(p24, "BMP")) << 0 << qt;
        QTest::newRow("bmp 32 bits, fourth byte 0") << bmpFile(p24, Bmp::Rgb32) << 0 << qt;
        QTest::newRow("bmp 32 bits with alpha") << bmpFile(p32, Bmp::Argb32) << 0 << qt;
        QTest::newRow("bmp 32 bits, as the program saves it") << Image::fromQImage(p32).encode(FileFormat::Bmp) << 0 << qt;
        // The program's own 8-bit bitmap goes to GraphicsMagick, while the one Qt wrote from the
        // same picture goes to Qt. The choice therefore depends on more than format and depth.
        QTest::newRow("bmp 8 bits, as the program saves it") << Image::fromQImage(p8).encode(FileFormat::Bmp) << 0 << gm;
        QTest::newRow("bmp resolution -5181") << bmpWithResolution(-5181, 2834) << 0 << qt;
        QTest::newRow("bmp resolution 2^31 - 1") << bmpWithResolution(INT_MAX, INT_MAX) << 0 << qt;
        QTest::newRow("jpg colour") << encodedByQt(picture, "JPEG", 90) << 0 << qt;
        QTest::newRow("jpg grey") << encodedByQt(grey, "JPEG") << 0 << qt;
        QTest::newRow("jpg progressive") << progressiveJpeg(picture) << 0 << qt;
        QTest::newRow("jpg 300 x 150 dpi") << encodedByQt(dense, "JPEG") << 0 << qt;
        QTest::newRow("jpg density 1") << withJfifDensity(encodedByQt(picture, "JPEG"), 1, 1, 1) << 0 << qt;
        // Unit 2 means dots per centimetre, so 118 and 59 stand for 11800 and 5900 per metre.
        QTest::newRow("jpg dots per cm") << withJfifDensity(encodedByQt(picture, "JPEG"), 2, 118, 59) << 0 << qt;
        QTest::newRow("jpg with EXIF, turned by the camera") << jpegWithExif(picture) << 0 << qt;
        QTest::newRow("jpg cmyk") << cmykJpeg(picture) << 0 << gm;
        QTest::newRow("png 1 bit") << encodedByQt(p1, "PNG") << 0 << qt;
        QTest::newRow("png 1 bit, as the program saves it") << Image::fromQImage(p1).encode(FileFormat::Png) << 0 << qt;
        QTest::newRow("png 4 bits") << encodedByQt(p4, "PNG") << 0 << qt;
        QTest::newRow("png 8 bits") << encodedByQt(p8, "PNG") << 0 << qt;
        QTest::newRow("png 8 bits, translucent palette") << encodedByQt(translucent, "PNG") << 0 << qt;
        QTest::newRow("png grey") << encodedByQt(grey, "PNG") << 0 << qt;
        QTest::newRow("png 24 bits") << encodedByQt(p24, "PNG") << 0 << qt;
        QTest::newRow("png 32 bits") << encodedByQt(p32, "PNG") << 0 << qt;
        QTest::newRow("png grey, 16 bits") << encodedByQt(grey.convertToFormat(QImage::Format_Grayscale16), "PNG") << 0 << gm;
        QTest::newRow("png 64 bits") << encodedByQt(p32.convertToFormat(QImage::Format_RGBA64), "PNG") << 0 << gm;
        QTest::newRow("tif 1 bit") << encodedByQt(p1, "TIFF") << 0 << qt;
        QTest::newRow("tif grey") << encodedByQt(grey, "TIFF") << 0 << qt;
        QTest::newRow("tif 24 bits") << encodedByQt(opaque24, "TIFF") << 0 << qt;
        QTest::newRow("tif 24 bits, as the program saves it") << Image::fromQImage(picture).encode(FileFormat::Tiff) << 0 << qt;
        // Tag 296 is the resolution unit; the value 3 makes the stored figures count per
        // centimetre instead of per inch.
        QTest::newRow("tif dots per cm") << withTiffField(encodedByQt(opaque24, "TIFF"), 296, 3) << 0 << qt;
        QTest::newRow("tif 8 bits, palette") << encodedByQt(p8, "TIFF") << 0 << gm;
        QTest::newRow("tif 32 bits with alpha") << encodedByQt(p32, "TIFF") << 0 << gm;
        QTest::newRow("tif grey, 16 bits") << encodedByQt(grey.convertToFormat(QImage::Format_Grayscale16), "TIFF") << 0 << gm;
        QTest::newRow("tif 64 bits") << encodedByQt(p32.convertToFormat(QImage::Format_RGBA64), "TIFF") << 0 << gm;
        // The decoder is chosen for the page asked for, not for the file: in this one file two
        // pages go to Qt and one to GraphicsMagick. Row names count pages from 1, the column from
        // 0.
        const QByteArray pages = multiPageTiff({picture, p8, p1});
        QTest::newRow("tif page 1 of 3, 24 bits") << pages << 0 << qt;
        QTest::newRow("tif page 2 of 3, palette") << pages << 1 << gm;
        QTest::newRow("tif page 3 of 3, 1 bit") << pages << 2 << qt;
        QTest::newRow("gif") << gifFile(p8) << 0 << gm;
        QTest::newRow("pcx") << pcxFile(p24, 24) << 0 << gm;
    }
    void decodersAgree()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, page);
        QFETCH(bool, byQt);
        // Preset to GraphicsMagick, so a row that expects Qt can pass only if decode reports its
        // choice here.
        ImageCodec::Decoder used = ImageCodec::Decoder::GraphicsMagick;
        const Image chosen = ImageCodec::decode(file, QString(), page, &used);
        const Image reference = ImageCodec::decodeWithGraphicsMagick(file, QString(), page);
        QCOMPARE(used == ImageCodec::Decoder::Qt, byQt);
        QCOMPARE(chosen.bitsPerPixel(), reference.bitsPerPixel());
        QCOMPARE(chosen.size(), reference.size());
        // Equal colours could still hide another storage format or a reordered palette, and either
        // would change the packed DIB. That is why format, table and DIB are compared besides the
        // pixels.
        QCOMPARE(chosen.toQImage().format(), reference.toQImage().format());
        comparePixels(chosen.toQImage(), reference.toQImage(), 0, true);
        QCOMPARE(chosen.toQImage().colorTable(), reference.toQImage().colorTable());
        QCOMPARE(chosen.toQImage().dotsPerMeterX(), reference.toQImage().dotsPerMeterX());
        QCOMPARE(chosen.toQImage().dotsPerMeterY(), reference.toQImage().dotsPerMeterY());
        QCOMPARE(chosen.exifBlock(), reference.exifBlock());
        QVERIFY(chosen.packedDib() == reference.packedDib());
    }

    // A file's resolution fields may hold anything: fuzzing found a 7 x 5 bitmap with
    // biXPelsPerMeter -5181, which the decoder read as a huge unsigned figure and turned
    // into an int beyond range. A figure past belief (or none at all) is no resolution:
    // through either decoder the picture keeps the default, and its packed DIB says so.
    void resolutionFieldsOfAnyValue_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("xPerMetre"); // 0: the default
        QTest::addColumn<int>("yPerMetre");
        QTest::newRow("bmp -5181 (found by fuzzing)") << bmpWithResolution(-5181, 2834) << 0 << 0;
        QTest::newRow("bmp 2^31 - 1") << bmpWithResolution(INT_MAX, INT_MAX) << 0 << 0;
        QTest::newRow("bmp -2^31, -1") << bmpWithResolution(INT_MIN, -1) << 0 << 0;
        QTest::newRow("bmp none") << bmpWithResolution(0, 0) << 0 << 0;
        // Only the horizontal figure is out of range, yet both are expected to fall back to the
        // default: the two are kept or dropped together.
        QTest::newRow("bmp one over the most") << bmpWithResolution(DecodeLimits::maxDotsPerMetre + 1, 11811) << 0 << 0;
        QTest::newRow("bmp the most") << bmpWithResolution(DecodeLimits::maxDotsPerMetre, 11811)
                                      << DecodeLimits::maxDotsPerMetre << 11811;
        QTest::newRow("bmp 300 x 600 dpi") << bmpWithResolution(11811, 23622) << 11811 << 23622;
        const QByteArray jpeg = encodedByQt(pattern(7, 5, 24), "JPEG");
        QTest::newRow("jpg 65535 dpi") << withJfifDensity(jpeg, 1, 65535, 65535) << 0 << 0;
        QTest::newRow("jpg 0 dpi") << withJfifDensity(jpeg, 1, 0, 300) << 0 << 0;
        // 300 dots per inch divided by 0.0254 metres per inch is 11811.02, kept as 11811.
        QTest::newRow("jpg 300 dpi") << withJfifDensity(jpeg, 1, 300, 300) << 11811 << 11811;
        const QByteArray tiff = encodedByQt(pattern(7, 5, 24).convertToFormat(QImage::Format_RGB32), "TIFF");
        QTest::newRow("tif 4294967295 dpi") << withTiffField(tiff, 282, 0xFFFFFFFFu, 1) << 0 << 0;
        // Tag 282 is the horizontal resolution. A fraction over 0 has no value, so it has to count
        // as no resolution instead of being divided out.
        QTest::newRow("tif 1 / 0 dpi") << withTiffField(tiff, 282, 1, 0) << 0 << 0;
        // Tag 283 is the vertical resolution. The axes are written as 300 / 1 and 600 / 2, so both
        // come to 300 only if the denominator is taken into account.
        QTest::newRow("tif 300 dpi") << withTiffField(withTiffField(tiff, 282, 300), 283, 600, 2) << 11811 << 11811;
    }
    void resolutionFieldsOfAnyValue()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, xPerMetre);
        QFETCH(int, yPerMetre);
        // A new QImage supplies the default resolution, so the test follows Qt instead of fixing a
        // number.
        const QImage fresh(1, 1, QImage::Format_Mono);
        const int wantX = xPerMetre ? xPerMetre : fresh.dotsPerMeterX();
        const int wantY = yPerMetre ? yPerMetre : fresh.dotsPerMeterY();
        QList<Image> decoded{Image::fromData(file), ImageCodec::decodeWithGraphicsMagick(file, QString(), 0)};
        // Without its 14-byte file header a bitmap is a packed DIB, so a third way in can be tried
        // on the same bytes.
        if (file.startsWith("BM")) // and as a scanner hands it over
            decoded.append(Image::fromPackedDib(file.mid(14)));
        for (const Image &img : decoded) {
            QCOMPARE(img.size(), QSize(7, 5));
            QCOMPARE(img.toQImage().dotsPerMeterX(), wantX);
            QCOMPARE(img.toQImage().dotsPerMeterY(), wantY);
            QCOMPARE(img.infoHeader().biXPelsPerMeter, wantX);
            QCOMPARE(img.infoHeader().biYPelsPerMeter, wantY);
            // Saved again, the figure is one other readers take.
            const Image back = Image::fromData(img.encode(FileFormat::Bmp));
            // Less than 40 dots per metre is about one dot per inch (39.4), which leaves room for
            // rounding when the figure is stored.
            QVERIFY(qAbs(back.toQImage().dotsPerMeterX() - wantX) < 40);
        }
    }

    // libtiff's message handlers are the whole process's, and both decoders use libtiff.
    // Decoding TIFFs from several threads at once, damaged ones among them, every
    // picture comes out whole or refused as damaged; afterwards Qt's own TIFF reader
    // still meets a damaged file with a failed read of its own, not a crash.
    void tiffDecodersShareLibtiff()
    {
        const QByteArray byQt = encodedByQt(pattern(7, 5, 24).convertToFormat(QImage::Format_RGB32), "TIFF");
        const QByteArray byMagick = encodedByQt(pattern(7, 5, 8), "TIFF");
        // The header promises 1600 bytes of pixels, while the whole file is 138 bytes long.
        const QByteArray stripMissing = tiffHeader(40, 40);
        const QByteArray cutShort = cut(encodedByQt(pattern(60, 50, 24), "TIFF"));
        std::atomic<int> whole{0}, damaged{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 10; ++i) {
                    // A comparison adds 1 or 0. A decode that throws an ERROR adds nothing, and
                    // the total after the joins then falls short of 80.
                    try {
                        whole += Image::fromData(byQt).width() == 7;
                        whole += Image::fromData(byMagick).width() == 7;
                    } catch (const ERROR &) {
                    }
                    for (const QByteArray &bad : {stripMissing, cutShort}) {
                        try {
                            Image::fromData(bad);
                        } catch (const ERROR &e) {
                            // An ERROR with another code adds 0, so a damaged file refused for the
                            // wrong reason is noticed in the total as well.
                            damaged += e.GENCODE == EG_CORRUPTION;
                        }
                    }
                }
            });
        for (std::thread &t : threads)
            t.join();
        // Four threads, ten rounds and two files of each kind make 80 pictures and 80 refusals.
        QCOMPARE(whole.load(), 80);
        QCOMPARE(damaged.load(), 80);
        QVERIFY(QImage::fromData(stripMissing, "TIFF").isNull());
        QVERIFY(QImage::fromData(cutShort, "TIFF").isNull());
    }

    // The content decides the decoder; the name is only a name, in any case, written
    // the Windows way.
    void fileNameDoesNotDecide()
    {
        write(QStringLiteral("Rose.jpg"), encodedByQt(pattern(6, 4, 24), "BMP"));
        // On a case-sensitive file system this path does not name Rose.jpg, so fromFile has to
        // find the entry regardless of case, besides reading the backslashes as separators.
        const Image img = Image::fromFile(tmp_.path().replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("\\ROSE.JPG"));
        QCOMPARE(img.size(), QSize(6, 4));
        comparePixels(img.toQImage(), pattern(6, 4, 24), 0, false);
    }

    void damagedInputRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<uint>("code");
        QImage big = pattern(60, 50, 24);
        QTest::newRow("empty file") << QByteArray() << uint(EG_CORRUPTION);
        // EG_UNSUPPORTED is expected where the content is no format the decoder takes,
        // EG_CORRUPTION where a format it takes is broken. An empty file counts as broken.
        QTest::newRow("text named .jpg") << QByteArray("this is not a picture\n").repeated(20) << uint(EG_UNSUPPORTED);
        QTest::newRow("svg is not decoded") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << uint(EG_UNSUPPORTED);
        QTest::newRow("bmp of zero width") << bmpHeader(0, 10, 24, QByteArray(120, '\0')) << uint(EG_CORRUPTION);
        QTest::newRow("bmp of zero height") << bmpHeader(10, 0, 24, QByteArray(120, '\0')) << uint(EG_CORRUPTION);
        QTest::newRow("truncated bmp") << cut(encodedByQt(big, "BMP")) << uint(EG_CORRUPTION);
        QTest::newRow("truncated jpg") << cut(encodedByQt(big, "JPEG", 90)) << uint(EG_CORRUPTION);
        QTest::newRow("truncated tif") << cut(encodedByQt(big, "TIFF")) << uint(EG_CORRUPTION);
        QTest::newRow("truncated png") << cut(encodedByQt(big, "PNG")) << uint(EG_CORRUPTION);
        QTest::newRow("truncated pcx") << cut(pcxFile(big, 24)) << uint(EG_CORRUPTION);
        // 40 x 40 pixels at 24 bits need 4800 bytes of rows, and none follow.
        QTest::newRow("header only bmp") << bmpHeader(40, 40, 24) << uint(EG_CORRUPTION);
        // Hostile headers: refused before the pixels are allocated.
        QTest::newRow("bmp 100000 x 100000") << bmpHeader(100000, 100000, 24) << uint(EG_LIMIT);
        QTest::newRow("bmp 100000 x 100000, 8 bits") << bmpHeader(100000, 100000, 8, QByteArray(4096, '\0')) << uint(EG_LIMIT);
        QTest::newRow("bmp 20000 x 20000 (too many pixels)") << bmpHeader(20000, 20000, 24) << uint(EG_LIMIT);
        QTest::newRow("tif 100000 x 100000") << tiffHeader(100000, 100000) << uint(EG_LIMIT);
        QTest::newRow("pcx 60000 x 60000") << pcxHeader(60000, 60000) << uint(EG_LIMIT);
        QTest::newRow("jpg 65000 x 65000") << jpegHeader(65000, 65000) << uint(EG_LIMIT);
        // Whole files Qt's readers would take, but for their size.
        QTest::newRow("bmp 30001 x 2, every row there")
            << bmpHeader(30001, 2, 24, QByteArray(2 * 90004, '\0')) << uint(EG_LIMIT);
        QTest::newRow("jpg 65000 x 65000, to its end") << jpegHeader(65000, 65000) + "\xFF\xD9" << uint(EG_LIMIT);
        QTest::newRow("png 40000 x 10") << pngHeader(40000, 10) << uint(EG_LIMIT);
        // 8001 x 8001 is 64016001 pixels, so this row is about the product of the sides. The 40000
        // x 10 picture above has just 400000 pixels and is refused for the length of one side.
        QTest::newRow("png 8001 x 8001 (too many pixels)") << pngHeader(8001, 8001) << uint(EG_LIMIT);
        QTest::newRow("tif 40000 x 2") << tiffHeader(40000, 2) << uint(EG_LIMIT);
        // Width times height in bytes past what 64 bits hold (found by fuzzing).
        QTest::newRow("bmp whose size overflows")
            << QByteArray::fromBase64("Qk3CAAAAAAAAADYAAAAoAAAAB3dibXAAAFIBACAAAAAAAIwAAAAAAKGhAAAAAPoeFADvHisA5B5CANkeWQDOHnAA"
                                      "wx6HANVbFADKWysAv1tCALQkWQCpW3AAnluHALCYAwMDAwMDAwMDAwMDAwMDAwMDpZgrAJqYQgCPmFkAhJhwAHmY"
                                      "hwBumJ4A1VsUAMpbKwC/W0IAtFtZAKlbcACeW4cAk1ueAPoeFADvHisA5B5CANkeWQDOHnAAwx6HALgengA=")
            << uint(EG_LIMIT);
        // Damage Qt's readers would let pass.
        const QByteArray jpeg = encodedByQt(big, "JPEG", 90), png = encodedByQt(big, "PNG"), bmp = encodedByQt(big, "BMP");
        // The end marker is the last two bytes; the coded data before it is complete.
        QTest::newRow("jpg without its end") << jpeg.chopped(2) << uint(EG_CORRUPTION);
        // Offset 20 is where the JFIF segment ends: 2 bytes of start marker, 2 of segment marker
        // and a length of 16. The insertion works on a copy, because later rows still need the
        // intact file.
        QTest::newRow("jpg with bytes between segments") << QByteArray(jpeg).insert(20, "junk") << uint(EG_CORRUPTION);
        QByteArray jpegHit = jpeg; // a restart marker where none belongs, inside the coded data
        // Overwrites two bytes halfway between the start of the scan and the end of the file. The
        // length does not change, so it gives no hint of the damage.
        jpegHit.replace(int(jpeg.indexOf("\xFF\xDA") + (jpeg.size() - jpeg.indexOf("\xFF\xDA")) / 2), 2, "\xFF\xD0");
        QTest::newRow("jpg with damage inside") << jpegHit << uint(EG_CORRUPTION);
        // The closing IEND chunk has no data, so it is 12 bytes long: length, type and checksum.
        QTest::newRow("png without its end") << png.chopped(12) << uint(EG_CORRUPTION);
        // 60 pixels of 3 bytes are 180, already a multiple of 4. There is no padding, and exactly
        // one row goes.
        QTest::newRow("bmp a row short") << bmp.chopped(60 * 3) << uint(EG_CORRUPTION);
        QTest::newRow("tif whose strip is missing") << tiffHeader(40, 40) << uint(EG_CORRUPTION);
    }
    void damagedInputRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(uint, code);
        // Every row is stored under a .jpg name, whatever it holds, so the code returned has to
        // come from the content.
        const QString name = write(QStringLiteral("damaged.jpg"), file);
        const ERROR fromDisk = errorOf([&] { Image::fromFile(name); });
        QCOMPARE(fromDisk.GENCODE, code);
        QCOMPARE(fromDisk.SUBSYSTEM, QStringLiteral("IMAGING"));
        QCOMPARE(fromDisk.FILENAME, name);
        QVERIFY(!fromDisk.DESCRIPTION.isEmpty());
        if (code == EG_LIMIT)
            QVERIFY2(fromDisk.DESCRIPTION.startsWith(QLatin1String("The picture is too large")), qPrintable(fromDisk.DESCRIPTION));
        // The same bytes must be refused with the same code from disk, from memory and as a
        // document page. For the document, either open or page may be the call that throws.
        QCOMPARE(errorOf([&] { Image::fromData(file); }).GENCODE, code);
        QCOMPARE(errorOf([&] { ImageDocument::open(name).page(0); }).GENCODE, code);
    }

    // A plain 24-bit bitmap read from its file (the picture then made in the file's own
    // bytes) is the picture the reference decoder reads: every width's row padding,
    // bottom-up and top-down rows, rows starting past a gap after the header, the
    // resolution kept. The same bytes handed over in memory by a caller that keeps them
    // decode alike and stay as they were.
    void plainBitmapFromItsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Widths 1 to 5 at three bytes a pixel leave 1, 2, 3, 0 and 1 bytes of padding, so every
        // possible amount occurs.
        for (int width = 1; width <= 5; ++width) {
            const QByteArray bmp = encodedByQt(pattern(width, 3, 24), "BMP");
            QTest::addRow("%d wide", width) << bmp;
            QTest::addRow("%d wide, top-down", width) << topDown(bmp);
        }
        QByteArray gap = encodedByQt(pattern(7, 5, 24), "BMP");
        // The headers of a 24-bit bitmap end at 54. Six filler bytes there move the rows along, so
        // the row offset at 10 and the file size at 2 have to be raised to match.
        gap.insert(54, QByteArray(6, '\x5A'));
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(gap.constData() + 10) + 6, gap.data() + 10);
        qToLittleEndian<quint32>(quint32(gap.size()), gap.data() + 2);
        QTest::newRow("rows after a gap") << gap;
        QTest::newRow("300 dpi") << bmpWithResolution(11811, 11811);
        QTest::newRow("a photo") << encodedByQt(photo().convertToFormat(QImage::Format_RGB888), "BMP");
    }
    void plainBitmapFromItsFile()
    {
        QFETCH(QByteArray, file);
        // Each row gets a file of its own, named after its tag without the blanks: "3 wide"
        // becomes plain3wide.bmp.
        const QString name = path(QStringLiteral("plain%1.bmp").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();
        const QByteArray kept = file;
        const Image reference = ImageCodec::decodeWithGraphicsMagick(file, QString(), 0);
        for (const Image &got : {Image::fromFile(name), Image::fromData(file)}) {
            QCOMPARE(got.bitsPerPixel(), 24);
            QCOMPARE(got.size(), reference.size());
            QCOMPARE(got.toQImage().format(), reference.toQImage().format());
            comparePixels(got.toQImage(), reference.toQImage(), 0, true);
            QCOMPARE(got.toQImage().dotsPerMeterX(), reference.toQImage().dotsPerMeterX());
            QCOMPARE(got.toQImage().dotsPerMeterY(), reference.toQImage().dotsPerMeterY());
            QVERIFY(got.packedDib() == reference.packedDib());
            // A picture made over the file's bytes is a picture like any other: changed
            // in a copy, the original stays.
            QImage changed = got.toQImage();
            changed.setPixel(0, 0, qRgb(1, 2, 3));
            QVERIFY(got.packedDib() == reference.packedDib());
        }
        QCOMPARE(file, kept);
    }

    void missingFile()
    {
        const ERROR e = errorOf([&] { Image::fromFile(path(QStringLiteral("nothing.bmp"))); });
        QCOMPARE(e.GENCODE, uint(EG_OPEN));
        // 2 is the system's code for a file that was not found, among Windows error codes as well
        // as errno values.
        QCOMPARE(e.OSCODE, 2u);
    }

    void rotate_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("degrees");
        // Negative angles and more than a full turn belong to the set: 90, -270 and 450 degrees
        // must all give the same single clockwise turn, and 360 must change nothing.
        for (int bits : {1, 8, 24, 32})
            for (double degrees : {90.0, -270.0, 450.0, 180.0, -180.0, 270.0, -90.0, 360.0})
                QTest::addRow("%d bits, %g degrees", bits, degrees) << bits << degrees;
    }
    void rotate()
    {
        QFETCH(int, bits);
        QFETCH(double, degrees);
        const int w = 11, h = 3; // odd sizes, and 1-bit rows that spill into a second byte
        const QImage source = pattern(w, h, bits);
        Image img = Image::fromQImage(source);
        QCOMPARE(img.bitsPerPixel(), bits);
        img.rotate(degrees);
        const int turns = quarterTurns(degrees);
        // Quarter turns only move pixels, so the depth must stay, even at 1 bit.
        QCOMPARE(img.bitsPerPixel(), bits);
        // An odd number of quarter turns swaps the sides: 11 x 3 becomes 3 x 11.
        QCOMPARE(img.width(), turns % 2 ? h : w);
        QCOMPARE(img.height(), turns % 2 ? w : h);
        const QImage got = img.toQImage();
        // Walks the source and looks up where each pixel should have landed. As the sizes match,
        // this accounts for every pixel of the result.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QCOMPARE(got.pixel(turned(x, y, w, h, turns)), source.pixel(x, y));
    }

    // A quarter turn clockwise: the top-left corner goes to the top right.
    void plusNinetyIsClockwise()
    {
        // Red to the left of blue must end up above it. A counter-clockwise turn would put blue on
        // top.
        QImage src(2, 1, QImage::Format_RGB888);
        src.setPixel(0, 0, qRgb(255, 0, 0));
        src.setPixel(1, 0, qRgb(0, 0, 255));
        Image img = Image::fromQImage(src);
        img.rotate(90);
        QCOMPARE(img.toQImage().size(), QSize(1, 2));
        QCOMPARE(img.toQImage().pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(img.toQImage().pixel(0, 1), qRgb(0, 0, 255));
    }

    // A picture's transparency survives decoding, the 32-bit copy and every turn: a
    // frame 20 pixels square with an opaque border 4 wide, a half-transparent ring 4
    // wide and a clear inside, whatever the file holds it as.
    void transparencyKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("degrees");
        QImage argb(20, 20, QImage::Format_ARGB32);
        argb.fill(qRgb(0, 0, 128));
        {
            QPainter p(&argb);
            // Source mode replaces pixels together with their alpha. The default mode would blend
            // the black over the opaque navy, and the frame would stay opaque throughout.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(4, 4, 12, 12), QColor::fromRgba(qRgba(0, 0, 0, 128)));
            p.fillRect(QRect(8, 8, 4, 4), QColor::fromRgba(qRgba(0, 0, 0, 0)));
        }
        QImage palette(20, 20, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(0, 0, 128), qRgba(0, 0, 0, 128), qRgba(0, 0, 0, 0)});
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // The distance to the nearest edge: 0 to 3 is the border, 4 to 7 the ring, 8 and 9
                // the clear middle. These are the same shapes as the rectangles filled above.
                const int ring = std::min({x, y, 19 - x, 19 - y});
                palette.setPixel(x, y, ring < 4 ? 0 : ring < 8 ? 1 : 2);
            }
        const QByteArray files[] = {encodedByQt(argb, "PNG"), encodedByQt(argb.convertToFormat(QImage::Format_RGBA64), "PNG"),
                                    encodedByQt(palette, "PNG")};
        const char *names[] = {"PNG, 8 bits a channel", "PNG, 16 bits a channel", "PNG palette with transparency"};
        for (int i = 0; i < 3; ++i)
            for (double degrees : {0.0, 90.0, 180.0, 45.0})
                QTest::addRow("%s, turned %g", names[i], degrees) << files[i] << degrees;
    }
    void transparencyKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, degrees);
        Image img = Image::fromData(file).convertedTo(32);
        QCOMPARE(img.size(), QSize(20, 20));
        QVERIFY(img.hasAlpha());
        img.rotate(degrees);
        const QImage got = img.toQImage();
        const QPoint middle(got.width() / 2, got.height() / 2);
        QCOMPARE(qAlpha(got.pixel(middle)), 0);
        // Along the line from the middle to the right edge: clear, half, opaque navy.
        const double a = qDegreesToRadians(degrees);
        // Gives the pixel that lay r to the right of the middle before the turn. As y grows
        // downwards, positive angles run clockwise: at 90 degrees, 4.5 from the middle (10, 10) is
        // (10, 14). Distances 4.5 and 8.5 fall inside ring and border, away from their edges.
        const auto along = [&](double r) {
            return got.pixel(QPoint(int(std::floor(middle.x() + r * std::cos(a))), int(std::floor(middle.y() + r * std::sin(a)))));
        };
        // The half-transparent alpha may be off by one step from rounding, but the opaque border
        // has to be exact.
        QVERIFY(std::abs(qAlpha(along(4.5)) - 128) <= 1);
        QCOMPARE(along(8.5), qRgb(0, 0, 128));
    }

    // Other angles turn unsmoothed: every pixel is the picture's colour or the background.
    void oddAngleKeepsColoursExact()
    {
        QImage src(40, 20, QImage::Format_RGB888);
        src.fill(QColor::fromRgb(kKeyColour));
        Image img = Image::fromQImage(src);
        img.rotate(30);
        // Unlike a quarter turn, this one raises the 24-bit source to 32 bits.
        QCOMPARE(img.bitsPerPixel(), 32);
        // 40 x 20 turned by 30 degrees: 40 cos 30 + 20 sin 30 = 44.6 wide, 40 sin 30 + 20 cos 30 = 37.3 high.
        QCOMPARE(img.width(), 45);
        // Both sides are rounded up, 44.6 to 45 and 37.3 to 38, so the turned corners still fit.
        QCOMPARE(img.height(), 38);
        const QImage got = img.toQImage();
        int key = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) {
                const QRgb c = got.pixel(x, y);
                QVERIFY2(c == kKeyColour || c == qRgb(255, 255, 255), qPrintable(QString::number(c, 16)));
                key += c == kKeyColour;
            }
        // 40 x 20 is 800 pixels. The turned edges are jagged, so the count may be off by less than
        // a tenth.
        QVERIFY(qAbs(key - 800) < 80); // the area is kept
        QCOMPARE(got.pixel(0, 0), qRgb(255, 255, 255));
        // The middle of a 45 x 38 picture, which must be covered whichever way it turned.
        QCOMPARE(got.pixel(22, 19), kKeyColour);
    }

    void packedDib_data()
    {
        QTest::addColumn<int>("bits");
        for (int bits : {1, 8, 24, 32})
            QTest::addRow("%d bits", bits) << bits;
    }
    // Read back as a DIB reader would: header, full colour table, rows bottom-up, each
    // padded to 4 bytes, pixels blue-green-red(-alpha).
    void packedDib()
    {
        QFETCH(int, bits);
        const int w = 5, h = 3;
        const QImage source = pattern(w, h, bits);
        const Image img = Image::fromQImage(source);
        const QByteArray dib = img.packedDib();
        const auto *p = reinterpret_cast<const uchar *>(dib.constData());
        QCOMPARE(qFromLittleEndian<quint32>(p), 40u);
        QCOMPARE(qFromLittleEndian<qint32>(p + 4), w);
        QCOMPARE(qFromLittleEndian<qint32>(p + 8), h);
        QCOMPARE(qFromLittleEndian<quint16>(p + 14), quint16(bits));
        const BitmapInfoHeader header = img.infoHeader();
        QCOMPARE(header.biBitCount, quint16(bits));
        // The header handed out on its own must equal the one at the front of the packed DIB byte
        // for byte, including the fields not read one by one above.
        QCOMPARE(std::memcmp(&header, p, sizeof header), 0);
        // Bits are rounded up to whole 32-bit units: five pixels at 24 bits are 120 bits, which
        // gives 16 bytes, and at 1 bit they still take 4.
        const int stride = ((w * bits + 31) / 32) * 4;
        const int table = colourTableBytes(bits);
        QCOMPARE(table, bits == 1 ? 8 : bits == 8 ? 1024 : 0);
        QCOMPARE(dib.size(), 40 + table + stride * h);
        QCOMPARE(header.biSizeImage, quint32(stride * h));
        const uchar *bitsStart = p + 40 + table;
        for (int y = 0; y < h; ++y) {
            // With three rows, the top row of the picture starts two strides into the data.
            const uchar *row = bitsStart + stride * (h - 1 - y);
            for (int x = 0; x < w; ++x) {
                QRgb c;
                if (bits == 1 || bits == 8) {
                    // The leftmost pixel is the highest bit of its byte: pixel 0 is bit 7 and
                    // pixel 4 is bit 3.
                    const int index = bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
                    const uchar *q = p + 40 + 4 * index;
                    c = qRgb(q[2], q[1], q[0]);
                } else {
                    const uchar *q = row + x * (bits / 8);
                    c = qRgba(q[2], q[1], q[0], bits == 32 ? q[3] : 255);
                }
                QCOMPARE(c, source.pixel(x, y));
            }
            // Starts at the first byte no pixel reaches: byte 15 of 16 at 24 bits. At 1 bit the
            // first byte is only partly used, so its three spare bits are checked on their own
            // below.
            for (int pad = (w * bits + 7) / 8; pad < stride; ++pad)
                QCOMPARE(row[pad], uchar(0));
            if (bits == 1)
                QCOMPARE(row[0] & 0x07, 0); // past the fifth pixel
        }
        // And a DIB comes back as the picture it was, as a scanner's would.
        const Image back = Image::fromPackedDib(dib);
        QCOMPARE(back.size(), QSize(w, h));
        comparePixels(back.toQImage(), source, 0, false);
    }

    void emptyImageAnswersEverything()
    {
        Image empty;
        QVERIFY(empty.isNull());
        QCOMPARE(empty.width(), 0);
        QCOMPARE(empty.bitsPerPixel(), 0);
        QVERIFY(empty.packedDib().isEmpty());
        QCOMPARE(empty.infoHeader().biSize, 0u);
        QVERIFY(empty.convertedTo(32).isNull());
        // The depth is checked even when there is nothing to convert, so a wrong argument does not
        // go unnoticed on an empty picture.
        QCOMPARE(errorOf([&] { empty.convertedTo(4); }).GENCODE, uint(EG_ARG));
        QVERIFY(empty.encode(FileFormat::Bmp).isEmpty());
        empty.rotate(90);
        // Saving nothing is expected neither to throw nor to leave a file behind.
        empty.save(path(QStringLiteral("never.bmp")));
        QVERIFY(!QFile::exists(path(QStringLiteral("never.bmp"))));
        QImage canvas(4, 4, QImage::Format_RGB32);
        canvas.fill(Qt::blue);
        QPainter painter(&canvas);
        empty.stretchDraw(painter, 0, 0, 4, 4);
        drawKeyed(painter, empty, 0, 0, 4, 4);
        painter.end();
        QCOMPARE(canvas.pixel(1, 1), qRgb(0, 0, 255));
    }

    void convertedCopies_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("8 to 32") << 8 << 32;
        QTest::newRow("1 to 32") << 1 << 32;
        QTest::newRow("24 to 32") << 24 << 32;
        // A 6 x 4 picture has at most 24 colours. They all fit in a palette of 256, so the pixels
        // can be compared exactly after the reduction.
        QTest::newRow("24 to 8, few colours") << 24 << 8;
        QTest::newRow("32 to 24") << 32 << 24;
    }
    void convertedCopies()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        Image img = Image::fromQImage(pattern(6, 4, from));
        const Image copy = img.convertedTo(to);
        QCOMPARE(copy.bitsPerPixel(), to);
        // Header, full table and four padded rows. For 6 pixels at 24 bits a row is 18 bytes
        // padded to 20, so the DIB is 40 + 0 + 80 = 120 bytes.
        QCOMPARE(copy.packedDib().size(), 40 + colourTableBytes(to) + ((6 * to + 31) / 32) * 4 * 4);
        comparePixels(copy.toQImage(), pattern(6, 4, from), 0, false);
        img.rotate(90); // the copy is its own picture
        QCOMPARE(copy.width(), 6);
        // 16 bits is a depth files may have, but not one that can be asked for here.
        QCOMPARE(errorOf([&] { img.convertedTo(16); }).GENCODE, uint(EG_ARG));
    }

    // A 2 x 2 picture stretched ten times, unsmoothed: four solid quarters, nothing
    // outside the rectangle; a negative height mirrors it upwards from y.
    void stretchDraw_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("viaPicture");
        QTest::newRow("upright") << 10 << 20 << false;
        // From y = 30 upwards by 20 is rows 10 to 29, the same area as the upright case, now with
        // the bottom source row on top.
        QTest::newRow("mirrored by a negative height") << 30 << -20 << false;
        // A QPicture records the painter's calls and repeats them later, so this row shows that
        // the drawing also works when no pixels lie under the painter.
        QTest::newRow("recorded in a picture, then played") << 10 << 20 << true;
    }
    void stretchDraw()
    {
        QFETCH(int, y);
        QFETCH(int, height);
        QFETCH(bool, viaPicture);
        QImage src(2, 2, QImage::Format_RGB888);
        src.setPixel(0, 0, qRgb(255, 0, 0));
        src.setPixel(1, 0, qRgb(0, 255, 0));
        src.setPixel(0, 1, qRgb(0, 0, 255));
        src.setPixel(1, 1, qRgb(255, 255, 255));
        const Image img = Image::fromQImage(src);
        QImage canvas(40, 40, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPicture picture;
        {
            // The painter has its own scope because it must end before the recording is played or
            // the canvas is read.
            QPainter painter;
            if (viaPicture)
                painter.begin(&picture);
            else
                painter.begin(&canvas);
            img.stretchDraw(painter, 10, y, 20, height);
            img.stretchDraw(painter, 0, 0, 0, 5); // zero size: nothing
        }
        if (viaPicture) {
            QPainter painter(&canvas);
            picture.play(&painter);
        }
        const bool mirrored = height < 0;
        for (int cy = 0; cy < 40; ++cy)
            for (int cx = 0; cx < 40; ++cx) {
                QRgb want = qRgb(0, 0, 0);
                if (cx >= 10 && cx < 30 && cy >= 10 && cy < 30) {
                    // Ten canvas pixels per source pixel: columns 10 to 19 show source column 0,
                    // and 20 to 29 column 1. Mirroring swaps the two rows.
                    const int sx = (cx - 10) / 10, sy = (cy - 10) / 10;
                    want = src.pixel(sx, mirrored ? 1 - sy : sy);
                }
                if (canvas.pixel(cx, cy) != want)
                    QFAIL(qPrintable(QStringLiteral("canvas %1,%2").arg(cx).arg(cy)));
            }
    }

    void keyColour_data()
    {
        QTest::addColumn<int>("bits");
        for (int bits : {8, 24, 32})
            QTest::addRow("%d bits", bits) << bits;
    }
    // Only the exact key colour is transparent, drawn unsmoothed even when the painter
    // asks for smoothing: every canvas pixel is a picture colour or the background.
    void keyColour()
    {
        QFETCH(int, bits);
        // This is not the key colour, so it must stay opaque at every depth, also at 8 bits, where
        // pixels are palette entries.
        const QRgb nearKey = qRgb(220, 196, 224);
        QImage src(3, 1, QImage::Format_RGB888);
        src.setPixel(0, 0, kKeyColour);
        src.setPixel(1, 0, nearKey);
        src.setPixel(2, 0, qRgb(255, 255, 255));
        const Image img = Image::fromQImage(src).convertedTo(bits);

        const QImage keyed = keyedTransparent(img);
        QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
        QCOMPARE(keyed.pixel(1, 0), nearKey);
        QCOMPARE(keyed.pixel(2, 0), qRgb(255, 255, 255));

        QImage canvas(40, 10, QImage::Format_RGB32);
        canvas.fill(QColor(0, 0, 255));
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawKeyed(painter, img, 5, 0, 30, 10);
        painter.end();
        for (int x = 0; x < 40; ++x) {
            // Three source pixels fill 30 canvas pixels from x = 5. 5 to 14 is the key and shows
            // the blue canvas, 15 to 24 is nearKey and 25 to 34 white. A smoothed drawing would
            // leave mixed colours at the borders between them.
            const QRgb want = x < 5 || x >= 35 ? qRgb(0, 0, 255) : x < 15 ? qRgb(0, 0, 255) : x < 25 ? nearKey : qRgb(255, 255, 255);
            QCOMPARE(canvas.pixel(x, 5), want);
        }
    }

    void saveAndReread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("tolerance");
        // Twelve combinations that must come back without any change. Pictures with alpha are
        // tried in two formats only, and JPEG gets a tolerance because it loses detail.
        for (int bits : {1, 8, 24})
            for (const char *ext : {"bmp", "pcx", "tif", "png"})
                QTest::addRow("%s, %d bits", ext, bits) << QStringLiteral("saved.%1").arg(QLatin1String(ext)) << bits << 0;
        QTest::newRow("tif, 32 bits") << QStringLiteral("saved.tif") << 32 << 0;
        QTest::newRow("bmp, 32 bits") << QStringLiteral("saved.bmp") << 32 << 0;
        QTest::newRow("jpg, 24 bits") << QStringLiteral("saved.jpg") << 24 << 6;
    }
    void saveAndReread()
    {
        QFETCH(QString, name);
        QFETCH(int, bits);
        QFETCH(int, tolerance);
        QImage source = pattern(9, 6, bits);
        if (tolerance) { // JPEG: flat colour
            source = QImage(16, 16, QImage::Format_RGB888);
            source.fill(QColor(90, 160, 30));
        }
        const Image img = Image::fromQImage(source);
        // Saving goes by the extension of the name, while reading the file back goes by its
        // content.
        img.save(path(name));
        const Image back = Image::fromFile(path(name));
        QCOMPARE(back.size(), img.size());
        comparePixels(back.toQImage(), source, tolerance, bits == 32);
        // A file may come back at a smaller depth than was saved, as long as the colours match,
        // but not at a larger one.
        if (tolerance == 0 && bits != 32 && !name.endsWith(QLatin1String(".jpg")))
            QVERIFY(back.bitsPerPixel() <= bits);
        // The string form is the same encoding, held in memory.
        QCOMPARE(img.encode(formatForFileName(name)).size(), QFileInfo(path(name)).size());
    }

    // A scanned bitmap goes out with the plain 40-byte header that every reader knows,
    // keeping its resolution.
    void bmpForOtherReaders()
    {
        QImage scan = pattern(8, 8, 24);
        scan.setDotsPerMeterX(11811); // 300 dpi
        scan.setDotsPerMeterY(11811);
        const QByteArray bmp = Image::fromQImage(scan).encode(FileFormat::Bmp);
        // The info header starts after the 14-byte file header, and its first field is its own
        // length. The longer, later kinds of header would show a larger number here.
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 14), 40u);
        QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(24));
        const QImage byQt = QImage::fromData(bmp, "BMP");
        comparePixels(byQt, scan, 0, false);
        QVERIFY(qAbs(Image::fromData(bmp).toQImage().dotsPerMeterX() - 11811) < 40);
    }

    void saveFailures()
    {
        const Image img = Image::fromQImage(pattern(4, 4, 24));
        // save is expected not to create missing folders, and the ERROR has to name the file it
        // was asked for.
        const ERROR noFolder = errorOf([&] { img.save(path(QStringLiteral("no/such/folder/x.bmp"))); });
        QCOMPARE(noFolder.GENCODE, uint(EG_CREATE));
        QVERIFY(noFolder.FILENAME.endsWith(QLatin1String("x.bmp")));
        // An unwritable format leaves the existing file as it was.
        const QString existing = write(QStringLiteral("keep.ico"), "old bytes");
        QCOMPARE(errorOf([&] { img.save(existing); }).GENCODE, uint(EG_UNSUPPORTED));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old bytes"));
    }

    // What the decoder gets wrong about some bitmaps, put right: the unused fourth byte of
    // a plain 32-bit bitmap is no alpha (old writers leave it 0, which would make the
    // picture invisible), and 16-bit channels widen to full range (white is 255).
    void bitmapsDecodedAsWindowsReadsThem_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QList<QRgb>>("pixels");
        // Writes one row as blue, green, red and a chosen fourth byte. At four bytes a pixel it
        // needs no padding.
        const auto pixels32 = [](std::initializer_list<QRgb> colours, uchar fourth) {
            QByteArray row;
            for (QRgb c : colours)
                row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(fourth));
            return row;
        };
        // bmpHeader leaves the compression field at zero, which means plain RGB without an alpha
        // channel. The picture is therefore expected at 24 bits, whether the fourth byte is 0 or
        // 200.
        QTest::newRow("32 bits, fourth byte 0")
            << bmpHeader(3, 1, 32, pixels32({qRgb(255, 255, 255), qRgb(1, 2, 3), kKeyColour}, 0)) << 24
            << QList<QRgb>{qRgb(255, 255, 255), qRgb(1, 2, 3), kKeyColour};
        QTest::newRow("32 bits, fourth byte 200")
            << bmpHeader(3, 1, 32, pixels32({qRgb(255, 255, 255), qRgb(1, 2, 3), kKeyColour}, 200)) << 24
            << QList<QRgb>{qRgb(255, 255, 255), qRgb(1, 2, 3), kKeyColour};
        // Three pixels of 16 bits take 6 bytes, and the row is padded to 8.
        QByteArray row555(8, '\0');
        qToLittleEndian<quint16>(0x7FFF, row555.data());                            // white
        // Five bits widen to eight by repeating the top bits: 16 gives 128 + 4 = 132, 8 gives 64 +
        // 2 = 66 and 24 gives 192 + 6 = 198. Scaling by 255 / 31 would make the last one 197, so
        // the expected values tell the two methods apart.
        qToLittleEndian<quint16>(quint16((16 << 10) | (8 << 5) | 24), row555.data() + 2); // 132, 66, 198
        qToLittleEndian<quint16>(quint16((2 << 10) | (3 << 5) | 1), row555.data() + 4);   // 16, 24, 8
        QTest::newRow("16 bits, 5-5-5") << bmpHeader(3, 1, 16, row555) << 24
                                        << QList<QRgb>{qRgb(255, 255, 255), qRgb(132, 66, 198), qRgb(16, 24, 8)};
    }
    void bitmapsDecodedAsWindowsReadsThem()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, bits);
        QFETCH(QList<QRgb>, pixels);
        const Image img = Image::fromData(file);
        QCOMPARE(img.bitsPerPixel(), bits);
        QVERIFY(!img.hasAlpha());
        for (int x = 0; x < pixels.size(); ++x)
            QCOMPARE(img.toQImage().pixel(x, 0), pixels[x]);
    }

    void exifTagsOfAPhoto()
    {
        const QByteArray jpeg = withExif(encodedByQt(pattern(8, 8, 24), "JPEG"), exifBlock());
        Image photo = Image::fromData(jpeg);
        QCOMPARE(photo.exifBlock(), exifBlock());
        const QList<ExifTag> tags = exifTags(photo.exifBlock());
        QCOMPARE(tags.size(), 3);
        QCOMPARE(tags[0].number, quint16(0x010F));
        QCOMPARE(tags[0].name, QStringLiteral("Make"));
        QCOMPARE(tags[0].value, QStringLiteral("Acme"));
        QCOMPARE(tags[1].name, QStringLiteral("Model"));
        QCOMPARE(tags[1].value, QStringLiteral("X1"));
        QCOMPARE(tags[2].number, quint16(0x0112));
        QCOMPARE(tags[2].value, QStringLiteral("6"));
        // The tags travel with the picture through copies and turns.
        photo.rotate(90);
        QCOMPARE(photo.convertedTo(32).exifBlock(), exifBlock());
        // No block, a damaged one, one that lies about its offsets: no tags, no harm.
        QVERIFY(exifTags(QByteArray()).isEmpty());
        QVERIFY(Image::fromData(encodedByQt(pattern(8, 8, 24), "JPEG")).exifBlock().isEmpty());
        // The first entry begins at 16, after 6 bytes of identifier, 8 of TIFF header and 2 of
        // count, so a cut at 20 falls inside it.
        QVERIFY(exifTags(exifBlock().left(20)).size() <= 3);
        QByteArray lying = exifBlock();
        // The sum leads to the value field of the first entry: identifier, TIFF header, entry
        // count, then eight bytes into the entry.
        qToLittleEndian<quint32>(0x7FFFFFF0, lying.data() + 6 + 8 + 2 + 8); // the maker's text far beyond the end
        // The tag may be left out or come back with a short text. Either passes, but a long run of
        // bytes from elsewhere does not.
        for (const ExifTag &tag : exifTags(lying))
            QVERIFY(tag.number != 0x010F || tag.value.size() < 64);
        // 70000 bytes is more than one JPEG segment can carry, and no TIFF header follows the
        // identifier.
        QVERIFY(exifTags(QByteArray("Exif\0\0", 6) + QByteArray(70000, 'x')).isEmpty());
    }

    // Resized with each filter: a flat picture stays exactly its colour (and alpha), at
    // 32 bits; sizes out of range are refused.
    void resized_data()
    {
        QTest::addColumn<int>("filter");
        QTest::newRow("box") << int(ResizeFilter::Box);
        QTest::newRow("bilinear") << int(ResizeFilter::Triangle);
        QTest::newRow("gaussian") << int(ResizeFilter::Gaussian);
        QTest::newRow("hamming") << int(ResizeFilter::Hamming);
    }
    void resized()
    {
        QFETCH(int, filter);
        const auto f = ResizeFilter(filter);
        QImage flat(6, 4, QImage::Format_ARGB32);
        // If a filter's weights did not add up to one, or alpha were applied twice, a flat
        // half-transparent picture would change its value. An exact comparison shows either.
        flat.fill(qRgba(200, 100, 50, 128));
        // One enlargement, one halving, and one case where width and height go different ways: 6
        // to 7 and 4 to 1.
        for (const QSize to : {QSize(12, 8), QSize(3, 2), QSize(7, 1)}) {
            const Image out = Image::fromQImage(flat).resized(to.width(), to.height(), f, 0.5);
            QCOMPARE(out.size(), to);
            QCOMPARE(out.bitsPerPixel(), 32);
            for (int y = 0; y < to.height(); ++y)
                for (int x = 0; x < to.width(); ++x)
                    QCOMPARE(out.toQImage().pixel(x, y), qRgba(200, 100, 50, 128));
        }
        // An opaque picture stays opaque; halves of two colours stay apart at the ends.
        QImage halves(8, 2, QImage::Format_RGB888);
        halves.fill(Qt::black);
        QPainter(&halves).fillRect(4, 0, 4, 2, Qt::white);
        const Image out = Image::fromQImage(halves).resized(16, 2, f);
        QVERIFY(!out.hasAlpha());
        // Only the outer ends are checked, because a filter may blend black and white near the
        // middle.
        QCOMPARE(out.toQImage().pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(out.toQImage().pixel(15, 1), qRgb(255, 255, 255));

        QVERIFY(Image().resized(4, 4, f).isNull());
        QCOMPARE(errorOf([&] { Image::fromQImage(flat).resized(0, 4, f); }).GENCODE, uint(EG_ARG));
        // 40000 x 2 has few pixels but one side too long; 20000 x 20000 is refused at 400 million
        // pixels.
        QCOMPARE(errorOf([&] { Image::fromQImage(flat).resized(40000, 2, f); }).GENCODE, uint(EG_LIMIT));
        QCOMPARE(errorOf([&] { Image::fromQImage(flat).resized(20000, 20000, f); }).GENCODE, uint(EG_LIMIT));
    }

    void multiPageDocument()
    {
        // Each page has a size and a colour of its own, so a page in the wrong place cannot pass
        // for another.
        QImage red(4, 3, QImage::Format_RGB888), green(5, 2, QImage::Format_RGB888), blue(2, 6, QImage::Format_RGB888);
        red.fill(Qt::red);
        green.fill(Qt::green);
        blue.fill(Qt::blue);
        const QString file = path(QStringLiteral("pages.tif"));

        ImageDocument doc = ImageDocument::create(file);
        QVERIFY(doc.isOpen());
        QCOMPARE(doc.pageCount(), 0);
        // A document without pages cannot be saved, and the attempt is reported as a wrong
        // argument.
        QCOMPARE(errorOf([&] { doc.save(); }).GENCODE, uint(EG_ARG));
        QVERIFY(doc.addPage(Image::fromQImage(red)));
        QVERIFY(doc.addPage(Image::fromQImage(blue)));
        // Green goes in between, so the order is red, green, blue. Converted to 8 bits, it also
        // gives the file pages of different depths.
        QVERIFY(doc.insertPage(1, Image::fromQImage(green).convertedTo(8)));
        // Three pages exist, so index 5 lies past the end. The refusal is a false result, not an
        // ERROR.
        QVERIFY(!doc.insertPage(5, Image::fromQImage(red)));
        QVERIFY(!doc.addPage(Image()));
        QVERIFY(doc.isModified());
        doc.save();
        QVERIFY(!doc.isModified());

        ImageDocument reopened = ImageDocument::open(file);
        QCOMPARE(reopened.pageCount(), 3);
        const QList<QPair<QSize, QRgb>> want = {{red.size(), qRgb(255, 0, 0)}, {green.size(), qRgb(0, 255, 0)}, {blue.size(), qRgb(0, 0, 255)}};
        for (int i = 0; i < 3; ++i) {
            const Image page = reopened.page(i);
            QCOMPARE(page.size(), want[i].first);
            QCOMPARE(page.toQImage().pixel(1, 1), want[i].second);
            QVERIFY(Image::fromFile(file, i) == page);
        }
        // A document answers a page number past its end with an empty picture, whereas
        // Image::fromFile throws EG_BOUND for it.
        QVERIFY(reopened.page(3).isNull());
        QCOMPARE(errorOf([&] { Image::fromFile(file, 3); }).GENCODE, uint(EG_BOUND));

        // Edit: drop the first page, replace the last, write, read again.
        QVERIFY(reopened.deletePage(0));
        QVERIFY(reopened.replacePage(1, Image::fromQImage(red)));
        QVERIFY(!reopened.deletePage(2));
        // The untouched green page comes from the very file now being written, so its content has
        // to survive that file's replacement.
        reopened.save();
        const ImageDocument third = ImageDocument::open(file);
        QCOMPARE(third.pageCount(), 2);
        QCOMPARE(third.page(0).size(), green.size());
        QCOMPARE(third.page(1).size(), red.size());

        // A closed document behaves like an empty one: it has no pages, returns an empty picture
        // and refuses additions without throwing.
        reopened.close();
        QVERIFY(!reopened.isOpen());
        QCOMPARE(reopened.pageCount(), 0);
        QVERIFY(reopened.page(0).isNull());
        QVERIFY(!reopened.addPage(Image::fromQImage(red)));

        // Any single picture opens as a document of one page.
        const ImageDocument single = ImageDocument::open(write(QStringLiteral("one.pcx"), pcxFile(pattern(5, 5, 8), 8)));
        QCOMPARE(single.pageCount(), 1);
        QCOMPARE(single.page(0).size(), QSize(5, 5));
    }
};

// Runs with a QCoreApplication and no GUI. Painting on QImage and QPicture works that way, but a
// test that used QPixmap would need a GUI application.
QTEST_GUILESS_MAIN(TestImaging)
#include "test_imaging.moc"
