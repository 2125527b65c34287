// The picture drawing every card painter shares: a background ANDed in, a frame with
// its key colour transparent (exact matches only), the keyed drawing refusing pictures
// of another depth, a replaced file drawn as it now is, and the DIB walks that must stay
// inside their buffers.
#include "render/ImageDrawing.h"

#include "platform/imaging/Image.h"

#include "support_images.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace render;
using namespace testsupport;
using platform::imaging::Image;

namespace {

constexpr QRgb kKey = qRgb(220, 196, 223);

// A destination whose every pixel differs, so an untouched pixel is told from a drawn one.
QImage destination(int w, int h) { return allDifferent(w, h); }

QRgb andOf(QRgb a, QRgb b) { return qRgb(qRed(a) & qRed(b), qGreen(a) & qGreen(b), qBlue(a) & qBlue(b)); }

// Where pixel (x, y) of a picture h rows high lands after a quarter turn clockwise.
QPoint turned(int x, int y, int h) { return {h - 1 - y, x}; }

} // namespace

class TestImageDrawing : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString bmp(const QString &name, const QImage &img) { return writeFile(tmp_.filePath(name), encodedByQt(img, "BMP")); }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // A background is ANDed in: white leaves the destination, black blackens it, any
    // other colour keeps the bits both have. Each source pixel becomes a 2 x 2 block.
    void backgroundIsAnded_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("throughPicture");
        QTest::newRow("upright") << 0 << false;
        QTest::newRow("quarter turn") << 90 << false;
        QTest::newRow("recorded in a picture and played") << 0 << true;
    }

    void backgroundIsAnded()
    {
        QFETCH(int, degrees);
        QFETCH(bool, throughPicture);
        QImage src(3, 2, QImage::Format_RGB888);
        const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0x33, 0xCC, 0x55),
                                qRgb(0xFF, 0x00, 0xFF), qRgb(0x0F, 0xF0, 0x81), qRgb(0xA5, 0x5A, 0xC3)};
        for (int i = 0; i < 6; ++i)
            src.setPixel(i % 3, i / 3, colours[i]);
        const QString file = bmp(QStringLiteral("background.bmp"), src);
        const QImage turnedSrc = degrees ? [&] {
            QImage t(2, 3, QImage::Format_RGB888);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    t.setPixel(turned(x, y, 2), src.pixel(x, y));
            return t;
        }() : src;

        const QImage before = destination(10, 9);
        QImage target = before;
        const int w = turnedSrc.width() * 2, h = turnedSrc.height() * 2;
        if (throughPicture) {
            QPicture recorded;
            {
                QPainter p(&recorded);
                QVERIFY(_STRETCHDIBA(p, 1, 2, w, h, file, degrees));
            }
            QPainter p(&target);
            recorded.play(&p);
        } else {
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            QVERIFY(_STRETCHDIBA(p, 1, 2, w, h, file, degrees));
        }
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const bool inside = x >= 1 && x < 1 + w && y >= 2 && y < 2 + h;
                const QRgb want = inside ? andOf(before.pixel(x, y), turnedSrc.pixel((x - 1) / 2, (y - 2) / 2)) : before.pixel(x, y);
                QCOMPARE(target.pixel(x, y), want);
            }
    }


    // A frame: exactly the key colour lets the destination through, whatever its fourth
    // byte; one unit off in any channel, and white, are drawn.
    void keyColourExactOnly()
    {
        QImage src(6, 1, QImage::Format_ARGB32);
        const QRgb colours[] = {kKey, qRgb(221, 196, 223), qRgb(220, 195, 223), qRgb(220, 196, 222),
                                qRgb(255, 255, 255), qRgb(10, 20, 30)};
        for (int i = 0; i < 6; ++i)
            src.setPixel(i, 0, colours[i]);
        src.setPixel(0, 0, qRgba(220, 196, 223, 17)); // the key colour with any fourth byte
        const QString file = writeFile(tmp_.filePath(QStringLiteral("keys.png")), encodedByQt(src, "PNG"));

        const QImage before = destination(14, 3);
        QImage target = before;
        {
            QPainter p(&target);
            QVERIFY(_STRETCHDIBT(p, 1, 0, 12, 3, file, 0));
        }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 14; ++x) {
                QRgb want = before.pixel(x, y);
                if (x >= 1 && x < 13 && (x - 1) / 2 > 0)
                    want = colours[(x - 1) / 2] | 0xFF000000u;
                QCOMPARE(target.pixel(x, y), want);
            }
    }


    // The keyed drawing walks width x height x 4 bytes of pixels: a picture held at
    // another depth has fewer, and is refused before any walk, drawing nothing.
    void keyedDrawingNeeds32Bits_data()
    {
        QTest::addColumn<int>("bits");
        for (int bits : {1, 8, 24, 32})
            QTest::addRow("%d bits", bits) << bits;
    }

    void keyedDrawingNeeds32Bits()
    {
        QFETCH(int, bits);
        const QImage before = destination(10, 6);
        QImage target = before;
        {
            QPainter p(&target);
            const Image picture = Image::fromQImage(pattern(5, 3, bits == 32 ? 24 : bits)).convertedTo(bits);
            QCOMPARE(detail::drawKeyedDib(p, 0, 0, 10, 6, picture), bits == 32);
            QCOMPARE(detail::drawKeyedDib(p, 0, 0, 10, 6, Image()), false);
        }
        QCOMPARE(target == before, bits != 32);
    }

    // Decoded pictures are kept between paints, but a file replaced under the same name
    // (rewritten in place, or another file renamed into it) is drawn as it now is.
    void replacedFileDrawnAnew_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("rewritten") << false;
        QTest::newRow("renamed into the name") << true;
    }

    void replacedFileDrawnAnew()
    {
        QFETCH(bool, byRename);
        const QString file = tmp_.filePath(byRename ? QStringLiteral("kept-r.bmp") : QStringLiteral("kept-w.bmp"));
        const auto drawn = [&] {
            QImage target = destination(4, 4);
            QPainter p(&target);
            _STRETCHDIBT(p, 0, 0, 4, 4, file, 0);
            p.end();
            return target.pixel(1, 1);
        };
        bmp(QFileInfo(file).fileName(), solid(4, 4, qRgb(200, 0, 0)));
        QCOMPARE(drawn(), qRgb(200, 0, 0));
        QCOMPARE(drawn(), qRgb(200, 0, 0)); // from the kept copy
        const QByteArray blue = encodedByQt(solid(4, 4, qRgb(0, 0, 200)), "BMP"); // same size on disk
        if (byRename) {
            const QString other = writeFile(tmp_.filePath(QStringLiteral("other.bmp")), blue);
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(other, file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite)); // rewritten in place, no new file
            QCOMPARE(f.write(blue), blue.size());
            // The file system's clock may not have moved since the first write: date the
            // rewrite the way a later save would.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }
        QCOMPARE(drawn(), qRgb(0, 0, 200));
    }


    void paletteSize_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("bytes");
        QTest::newRow("1") << 1 << 8;
        QTest::newRow("4") << 4 << 64;
        QTest::newRow("8") << 8 << 1024;
        QTest::newRow("16") << 16 << 0;
        QTest::newRow("24") << 24 << 0;
        QTest::newRow("32") << 32 << 0;
    }

    void paletteSize()
    {
        QFETCH(int, bits);
        QFETCH(int, bytes);
        platform::imaging::BitmapInfoHeader header;
        header.biBitCount = quint16(bits);
        header.biClrUsed = 3; // not consulted
        QCOMPARE(__WCPALETTESIZE(&header), bytes);
        QCOMPARE(__WCPALETTESIZE(nullptr), 0);
    }


    // The walks take whole pixels only: a count that is no multiple of 4 never reads or
    // writes past it (the address checker watches the exact-size buffers).
    void maskWalksStayInside()
    {
        const qsizetype n = 11; // two whole pixels and three stray bytes
        auto source = std::make_unique<uchar[]>(size_t(n));
        auto mask = std::make_unique<uchar[]>(size_t(n));
        const uchar pixels[] = {0xDF, 0xC4, 0xDC, 0x42, 0xDF, 0xC4, 0xDD, 0x07, 0xDF, 0xC4, 0xDC};
        std::copy(std::begin(pixels), std::end(pixels), source.get());
        std::fill(mask.get(), mask.get() + n, uchar(0x5A));
        QCOMPARE(_MASKCOPY(mask.get(), source.get(), n), mask.get());
        const uchar wantMask[] = {0xFF, 0xFF, 0xFF, 0x42, 0x00, 0x00, 0x00, 0x07, 0x5A, 0x5A, 0x5A};
        QVERIFY(std::equal(std::begin(wantMask), std::end(wantMask), mask.get()));
        QCOMPARE(_TRANCOPY(source.get(), mask.get(), n), source.get());
        const uchar wantImage[] = {0x00, 0x00, 0x00, 0x42, 0xDF, 0xC4, 0xDD, 0x07, 0xDF, 0xC4, 0xDC};
        QVERIFY(std::equal(std::begin(wantImage), std::end(wantImage), source.get()));
    }
};

QTEST_MAIN(TestImageDrawing)
#include "test_imagedrawing.moc"
