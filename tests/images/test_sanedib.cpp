// Pictures as SANE devices send them, turned into the packed DIBs a native transfer
// hands over: header fields, palettes, row order and padding, odd frames refused.
#include <QtTest>
#include <cstring>

#include "images/twain/SaneDib.h"

using images::twain::SanePicture;
using images::twain::sanePictureToDib;

namespace {

// The fields of a BITMAPINFOHEADER in their order in the file. Tests fill it through headerOf and
// never lay it over the bytes directly.
struct Header {
    qint32 size, width, height;
    quint16 planes, bits;
    qint32 compression, imageSize, xPpm, yPpm, used, important;
};

// Copies each field from its fixed offset, so neither the alignment of the array nor padding in
// Header matters. The array must hold at least 32 bytes; callers check first that it is not empty.
// The two colour counts are not read and stay 0.
Header headerOf(const QByteArray &dib)
{
    Header h{};
    std::memcpy(&h.size, dib.constData(), 4);
    std::memcpy(&h.width, dib.constData() + 4, 4);
    std::memcpy(&h.height, dib.constData() + 8, 4);
    std::memcpy(&h.planes, dib.constData() + 12, 2);
    std::memcpy(&h.bits, dib.constData() + 14, 2);
    std::memcpy(&h.compression, dib.constData() + 16, 4);
    std::memcpy(&h.imageSize, dib.constData() + 20, 4);
    std::memcpy(&h.xPpm, dib.constData() + 24, 4);
    std::memcpy(&h.yPpm, dib.constData() + 28, 4);
    return h;
}

// The cast makes a byte of 0xff compare as 255; a plain char could give -1.
uchar at(const QByteArray &dib, qint64 offset) { return uchar(dib.at(offset)); }

} // namespace

class SaneDibTest : public QObject
{
    Q_OBJECT
private slots:
    void blackAndWhiteKeepsBlackBlack()
    {
        // SANE: a set bit is black. Two lines of 10 pixels, 2 bytes a line.
        SanePicture p;
        p.width = 10;
        p.height = 2;
        p.depth = 1;
        p.bytesPerLine = 2;
        // The leftmost pixel is the highest bit: 0x80 sets pixel 0, and 0x40 in the second byte
        // sets pixel 9. The last six bits of each line are padding.
        p.planes = {QByteArray("\x80\x40\xff\xc0", 4)}; // line 0: pixels 0 and 9 black; line 1 all black
        p.xDpi = 300;
        p.yDpi = 150;
        QString why;
        const QByteArray dib = sanePictureToDib(p, &why);
        QVERIFY2(!dib.isEmpty(), qPrintable(why));
        const Header h = headerOf(dib);
        QCOMPARE(h.size, 40);
        QCOMPARE(h.width, 10);
        QCOMPARE(h.height, 2);
        QCOMPARE(h.bits, quint16(1));
        // Ten pixels need two bytes, padded to four, times two lines.
        QCOMPARE(h.imageSize, 8); // rows padded to four bytes
        QCOMPARE(h.xPpm, 11811);  // 300 dpi
        // 150 / 0.0254 is 5905.5, so the result is rounded, not cut.
        QCOMPARE(h.yPpm, 5906);
        // Header, two palette entries of four bytes, then two rows of four: the pixels start at
        // offset 48.
        QCOMPARE(dib.size(), 40 + 8 + 8);
        // Palette: 0 black, 1 white.
        QCOMPARE(at(dib, 40), uchar(0));
        QCOMPARE(at(dib, 44), uchar(255));
        QCOMPARE(at(dib, 46), uchar(255));
        // Bottom-up: the file's first row is the last line (all black: no bit set).
        QCOMPARE(at(dib, 48), uchar(0));
        QCOMPARE(at(dib, 49), uchar(0));
        // The top line: white everywhere but pixels 0 and 9; padding bits stay clear.
        QCOMPARE(at(dib, 52), uchar(0x7f));
        // The second byte 0x40 inverted is 0xBF, and only its top two bits are pixels: 8 is white,
        // 9 black, leaving 0x80.
        QCOMPARE(at(dib, 53), uchar(0x80));
        QCOMPARE(at(dib, 54), uchar(0));
    }

    void samplesBecomeEightBit_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("threePass");
        QTest::newRow("grey 8") << 8 << false << false;
        QTest::newRow("grey 16") << 16 << false << false;
        QTest::newRow("colour 8") << 8 << true << false;
        QTest::newRow("colour 16") << 16 << true << false;
        QTest::newRow("colour three-pass") << 8 << true << true;
    }
    void samplesBecomeEightBit()
    {
        QFETCH(int, depth);
        QFETCH(bool, colour);
        QFETCH(bool, threePass);
        // Three pixels a line, two lines; sample value of pixel x, line y, channel c.
        auto value = [](int x, int y, int c) { return uchar(10 * x + 100 * y + 3 * c + 1); };
        const int channels = colour && !threePass ? 3 : 1;
        const int bytes = depth / 8;
        SanePicture p;
        p.width = 3;
        p.height = 2;
        p.depth = depth;
        p.colour = colour;
        p.bytesPerLine = 3 * channels * bytes + 1; // a spare byte at the end of each line
        const int planes = threePass ? 3 : 1;
        for (int k = 0; k < planes; ++k) {
            // The filler 0x55 is 85, which no sample has, so a spare byte taken for a pixel would
            // be noticed.
            QByteArray plane(p.bytesPerLine * 2, '\x55');
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    for (int c = 0; c < channels; ++c) {
                        // In three passes each plane holds one colour, so the plane number stands
                        // for the channel; otherwise a single plane holds the channels side by
                        // side.
                        const uchar v = value(x, y, threePass ? k : c);
                        const int at = y * p.bytesPerLine + (x * channels + c) * bytes;
                        if (depth == 16) {
                            // The sample goes into the high byte, in the machine's own byte order.
                            // The low byte 0x7f has to vanish in the eight-bit result.
                            const quint16 wide = quint16(v << 8 | 0x7f);
                            std::memcpy(plane.data() + at, &wide, 2);
                        } else {
                            plane[at] = char(v);
                        }
                    }
            p.planes.push_back(plane);
        }
        const QByteArray dib = sanePictureToDib(p);
        QVERIFY(!dib.isEmpty());
        const Header h = headerOf(dib);
        QCOMPARE(h.bits, quint16(colour ? 24 : 8));
        const int palette = colour ? 0 : 1024;
        if (!colour)
            for (int i = 0; i < 256; i += 51)
                QCOMPARE(at(dib, 40 + 4 * i + 1), uchar(i));
        // Three pixels take nine bytes in colour and three in grey, padded to 12 and 4. The spare
        // byte of the source line must not count.
        const int stride = colour ? 12 : 4;
        QCOMPARE(h.imageSize, 2 * stride);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const qint64 row = 40 + palette + (1 - y) * stride;
                if (!colour) {
                    QCOMPARE(at(dib, row + x), value(x, y, 0));
                } else {
                    QCOMPARE(at(dib, row + 3 * x), value(x, y, 2)); // blue first
                    QCOMPARE(at(dib, row + 3 * x + 1), value(x, y, 1));
                    QCOMPARE(at(dib, row + 3 * x + 2), value(x, y, 0));
                }
            }
    }

    void oddPicturesAreRefused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bytesPerLine");
        QTest::addColumn<int>("dataBytes");
        QTest::newRow("no lines") << 10 << 0 << 8 << 10 << 0;
        QTest::newRow("no pixels") << 0 << 5 << 8 << 0 << 0;
        // Five lines of ten bytes need 50; 45 leave the last line half there.
        QTest::newRow("fewer lines than announced") << 10 << 5 << 8 << 10 << 45;
        QTest::newRow("lines shorter than pixels") << 10 << 2 << 8 << 8 << 16;
        // The sizes agree here, ten 4-bit pixels in five bytes, so the depth is the only reason to
        // refuse.
        QTest::newRow("4-bit samples") << 10 << 2 << 4 << 5 << 10;
        // 60000 times 60000 is 3.6 billion bytes, more than a signed 32-bit size can hold. Just
        // one line of data is supplied, which keeps the test itself small.
        QTest::newRow("too large") << 60000 << 60000 << 8 << 60000 << 60000;
    }
    void oddPicturesAreRefused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, depth);
        QFETCH(int, bytesPerLine);
        QFETCH(int, dataBytes);
        SanePicture p;
        p.width = width;
        p.height = height;
        p.depth = depth;
        p.bytesPerLine = bytesPerLine;
        p.planes = {QByteArray(dataBytes, '\0')};
        QString why;
        // A refusal is an empty array together with a reason in words; both are required.
        QVERIFY(sanePictureToDib(p, &why).isEmpty());
        QVERIFY(!why.isEmpty());
    }
};

// The conversion works on plain byte arrays, so the test runs without an application object.
QTEST_APPLESS_MAIN(SaneDibTest)
#include "test_sanedib.moc"
