// The image objects' fitting and drawing: fitted sizes of a control, a picture's own
// transparency in every way a picture is drawn, the frame control's keyed drawing
// against the imaging library's, bad files, and opaque copies.
#include "objects/AControl.h"
#include "objects/DibDrawing.h"
#include "objects/ImageFit.h"
#include "objects/KivPaintLib.h"
#include "objects/TControl.h"
#include "render/ImageDrawing.h"

#include "platform/imaging/KeyColour.h"

#include "support_images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace objects;
using namespace render;
using namespace testsupport;
using platform::imaging::Image;

namespace {

// Pixels of this colour separate the two families of drawing: _STRETCHDIBT and _STRETCHDIBTC leave
// them out, and the other ways draw them like any colour.
constexpr QRgb kKey = qRgb(220, 196, 223);

// A destination whose every pixel differs, so an untouched pixel is told from a drawn one.
QImage destination(int w, int h) { return allDifferent(w, h); }

// The result a background drawing should leave for an opaque pixel: each channel of the
// destination ANDed with that of the picture.
QRgb andOf(QRgb a, QRgb b) { return qRgb(qRed(a) & qRed(b), qGreen(a) & qGreen(b), qBlue(a) & qBlue(b)); }

} // namespace

// The tests draw small pictures onto small images and check the pixels, mostly at whole-number
// scales so that the expected values can be worked out by hand. Files go into a temporary folder
// shared by all of them.
class TestDrawing : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString bmp(const QString &name, const QImage &img) { return writeFile(tmp_.filePath(name), encodedByQt(img, "BMP")); }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void fitToWindow_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("drawn");
        // The box is one pixel larger than the client size given: 399 x 299 counts as 400 x 300,
        // which is half of 800 x 600.
        QTest::newRow("halved into a box one pixel larger") << QSize(800, 600) << QSize(399, 299) << QSize(400, 300);
        QTest::newRow("small stays its size") << QSize(100, 50) << QSize(399, 299) << QSize(100, 50);
        // The box is 500 x 500. The width needs a scale of one half and the height none, so the
        // smaller scale is used for both: 500 x 50.
        QTest::newRow("the width decides") << QSize(1000, 100) << QSize(499, 499) << QSize(500, 50);
        QTest::newRow("square client") << QSize(600, 300) << QSize(299, 299) << QSize(300, 150);
        // An empty picture gives an empty size, so the ratio is not worked out from a zero side.
        QTest::newRow("no picture") << QSize(0, 0) << QSize(299, 299) << QSize(0, 0);
    }
    void fitToWindow()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        QFETCH(QSize, drawn);
        QCOMPARE(DIBFITTOWINDOWSIZE(picture, client), drawn);
    }

    // A capture reaching beyond the screen is cut back to it; nothing left, nothing taken.
    void screenCapture_data()
    {
        // The rows are built from the real screen size so that they hold on whatever screen the
        // test runs on. This needs the application object, which exists by the time data slots
        // run.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QTest::addColumn<QRect>("asked"); // left, top, right, bottom
        QTest::addColumn<QSize>("taken");
        // The size is the difference of the edges: 40 - 10 by 30 - 20 gives 30 x 10.
        QTest::newRow("inside") << QRect(QPoint(10, 20), QPoint(40, 30)) << QSize(30, 10);
        // The left and top edges are moved to 0 while the right and bottom stay, which leaves 30 x
        // 20 of the 40 x 25 asked for.
        QTest::newRow("beyond the top left") << QRect(QPoint(-10, -5), QPoint(30, 20)) << QSize(30, 20);
        QTest::newRow("beyond the bottom right")
            << QRect(QPoint(screen.width() - 8, screen.height() - 6), QPoint(screen.width() + 50, screen.height() + 50))
            << QSize(8, 6);
        // A default QSize is invalid and stands for no capture at all. The test then expects a
        // null image.
        QTest::newRow("inverted") << QRect(QPoint(50, 50), QPoint(40, 40)) << QSize();
        QTest::newRow("wholly off the screen") << QRect(QPoint(-50, -50), QPoint(-10, -10)) << QSize();
    }
    void screenCapture()
    {
        QFETCH(QRect, asked);
        QFETCH(QSize, taken);
        // QRect's right and bottom are inclusive; the capture's are the edges themselves.
        const QImage shot = DIBCOPYSCREENTOBITMAP(asked.left(), asked.top(), asked.right(), asked.bottom());
        QCOMPARE(shot.isNull(), !taken.isValid());
        if (taken.isValid())
            QCOMPARE(shot.size(), taken);
        KIVPAINTLIB image;
        // The image object must succeed and fail on the same rectangles as the plain function.
        QCOMPARE(image.CREATEFROMSCREEN(asked.left(), asked.top(), asked.right(), asked.bottom()), taken.isValid());
    }

    void zoomedSizes_data()
    {
        QTest::addColumn<QSize>("control");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("fitted");
        // The box is the control less 2 each way, here 100 x 100. The deciding side fills it and
        // the other side gets one pixel extra: 200 * 100 / 400 + 1 = 51.
        QTest::newRow("wide picture") << QSize(102, 102) << QSize(400, 200) << QSize(100, 51);
        QTest::newRow("tall picture") << QSize(102, 102) << QSize(200, 400) << QSize(51, 100);
        QTest::newRow("never enlarged") << QSize(102, 102) << QSize(50, 40) << QSize(50, 40);
        // The box is 50 x 58, and a picture that just reaches its width is already treated as
        // scaled, so the height goes from 20 to 21. A picture smaller than the box, as in the row
        // above, keeps its exact size.
        QTest::newRow("exactly as wide as the box less 2") << QSize(52, 60) << QSize(50, 20) << QSize(50, 21);
        // The box is 100 x 50 and the picture has the same proportions, so neither side decides
        // and both get the extra pixel.
        QTest::newRow("equal ratios: both sides + 1") << QSize(102, 52) << QSize(200, 100) << QSize(101, 51);
        // The box shrinks to nothing here, and the extra pixel alone keeps the result at 1 x 1.
        QTest::newRow("a 2 x 2 control") << QSize(2, 2) << QSize(10, 10) << QSize(1, 1);
        QTest::newRow("no picture draws nothing") << QSize(102, 102) << QSize(0, 0) << QSize(0, 0);
    }
    void zoomedSizes()
    {
        QFETCH(QSize, control);
        QFETCH(QSize, picture);
        QFETCH(QSize, fitted);
        ACONTROL plain(nullptr, 4101, QRect(QPoint(0, 0), control));
        // In the last row the control is left without a picture, which must give 0 x 0 and not the
        // 100 that a null control gives.
        if (!picture.isEmpty())
            QVERIFY(plain.IMAGE()->CREATEFROMHBITMAP(solid(picture.width(), picture.height(), qRgb(1, 2, 3))));
        QCOMPARE(GETZOOMWIDTH(&plain), fitted.width());
        QCOMPARE(GETZOOMHEIGHT(&plain), fitted.height());

        // The frame takes its picture from a file and the plain control from a bitmap, yet both
        // must come to the same sizes.
        TCONTROL frame(nullptr, nullptr, 4701, QRect(QPoint(0, 0), control));
        if (!picture.isEmpty())
            frame.setContent(bmp(QStringLiteral("zoom.bmp"), solid(picture.width(), picture.height(), qRgb(1, 2, 3))));
        QCOMPARE(GETZOOMWIDTH(&frame), fitted.width());
        QCOMPARE(GETZOOMHEIGHT(&frame), fitted.height());
    }

    void zoomOfNoImageControl()
    {
        // Without a control there is nothing to measure and both functions fall back to 100.
        QCOMPARE(GETZOOMWIDTH(nullptr), 100);
        QCOMPARE(GETZOOMHEIGHT(nullptr), 100);
    }

    // A picture's own transparency holds in every drawing: a clear pixel shows the
    // destination (the AND of a background takes it as white), a half-transparent one
    // blends, an opaque one is drawn as ever. Only a frame's drawing keys the key colour.
    // The picture, one pixel of each kind drawn 2 x 2 over a destination of one colour:
    // clear (its colour black, as PNG writers leave it), clear white, half-transparent
    // black, opaque blue, opaque key colour.
    void transparentPartsShowTheDestination_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QRgb>("destination");
        QTest::addColumn<QList<QRgb>>("want");
        // Black at alpha 128 takes away about half of the destination, so 0x66, 0xCC, 0x99 become
        // 0x33, 0x66, 0x4C.
        const QRgb d = qRgb(0x66, 0xCC, 0x99), half = qRgb(0x33, 0x66, 0x4C), blue = qRgb(0, 0, 255);
        QTest::newRow("frame (_STRETCHDIBT)") << QStringLiteral("T") << d << QList<QRgb>{d, d, half, blue, d};
        QTest::newRow("frame control (_STRETCHDIBTC)") << QStringLiteral("TC") << d << QList<QRgb>{d, d, half, blue, d};
        // ANDed onto a white destination, which the half-transparent black must leave a
        // mid grey (an AND of a grey one unit off on other ground flips whole bits).
        const QRgb white = qRgb(255, 255, 255), grey = qRgb(127, 127, 127);
        // The half-transparent black becomes 0x7F over white, and that is ANDed with the
        // destination: 0x66 stays 0x66, 0xCC becomes 0x4C and 0x99 becomes 0x19.
        QTest::newRow("background (_STRETCHDIBA)") << QStringLiteral("A") << d
                                                   << QList<QRgb>{d, d, qRgb(0x66, 0x4C, 0x19), andOf(d, blue), andOf(d, kKey)};
        // ANDing with white changes nothing, so the picture's own colours come out, key colour
        // included.
        QTest::newRow("background on white") << QStringLiteral("A") << white << QList<QRgb>{white, white, grey, blue, kKey};
        QTest::newRow("background turned") << QStringLiteral("A90") << white << QList<QRgb>{white, white, grey, blue, kKey};
        QTest::newRow("background recorded in a picture")
            << QStringLiteral("Apicture") << white << QList<QRgb>{white, white, grey, blue, kKey};
        QTest::newRow("copy (_STRETCHDIBPTR)") << QStringLiteral("PTR") << d << QList<QRgb>{d, d, half, blue, kKey};
        QTest::newRow("copy of a file (_STRETCHDIB)") << QStringLiteral("DIB") << d << QList<QRgb>{d, d, half, blue, kKey};
        QTest::newRow("plain picture (STRETCHDRAWDC)") << QStringLiteral("plain") << d << QList<QRgb>{d, d, half, blue, kKey};
    }
    void transparentPartsShowTheDestination()
    {
        QFETCH(QString, how);
        QFETCH(QRgb, destination);
        QFETCH(QList<QRgb>, want);
        QImage src(5, 1, QImage::Format_ARGB32);
        // qRgb sets alpha to 255, so the blue and the key colour are opaque. The order matches the
        // five colours in each row's list.
        const QRgb pixels[] = {qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 0), qRgba(0, 0, 0, 128), qRgb(0, 0, 255), kKey};
        for (int i = 0; i < 5; ++i)
            src.setPixel(i, 0, pixels[i]);
        // Each way of drawing gets a file name of its own, so no row reads a picture another row
        // has written.
        const QString file = writeFile(tmp_.filePath(QStringLiteral("clear-%1.png").arg(how)), encodedByQt(src, "PNG"));
        const Image picture = Image::fromFile(file);
        // At 32 bits the alpha channel has come through the file; without it the rows would test
        // an opaque picture.
        QCOMPARE(picture.bitsPerPixel(), 32);

        QImage target(10, 2, QImage::Format_RGB32);
        target.fill(destination);
        {
            QPainter p(&target);
            // Smoothing would mix neighbouring pixels when five are stretched to ten, and the
            // expected colours hold only for unmixed ones.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            if (how == QLatin1String("T")) {
                QVERIFY(_STRETCHDIBT(p, 0, 0, 10, 2, file, 0));
            } else if (how == QLatin1String("TC")) {
                QVERIFY(_STRETCHDIBTC(p, 0, 0, 10, 2, file, 0));
            } else if (how == QLatin1String("A")) {
                QVERIFY(_STRETCHDIBA(p, 0, 0, 10, 2, file, 0));
            } else if (how == QLatin1String("A90")) {
                // Turned a quarter and back: the same pixels where they were.
                Image turned = picture;
                turned.rotate(90);
                const QString upright = writeFile(tmp_.filePath(QStringLiteral("clear-turned.png")),
                                                  encodedByQt(turned.toQImage(), "PNG"));
                QVERIFY(_STRETCHDIBA(p, 0, 0, 10, 2, upright, 270));
            } else if (how == QLatin1String("Apicture")) {
                // The recording painter must be finished before the picture is played, hence its
                // own block. The drawing has to work from recorded commands alone, since a
                // recording has no destination pixels to read.
                QPicture recorded;
                {
                    QPainter r(&recorded);
                    QVERIFY(_STRETCHDIBA(r, 0, 0, 10, 2, file, 0));
                }
                recorded.play(&p);
            } else if (how == QLatin1String("PTR")) {
                QVERIFY(_STRETCHDIBPTR(p, 0, 0, 10, 2, picture));
            } else if (how == QLatin1String("DIB")) {
                QVERIFY(_STRETCHDIB(p, 0, 0, 10, 2, file));
            } else {
                KIVPAINTLIB image;
                QVERIFY(image.CREATEFROMFILE(file));
                // Nothing has set the flag here: an image loaded from a file starts out honouring
                // its alpha.
                QVERIFY(image.ISTRANSPARENT());
                image.STRETCHDRAWDC(p, 0, 0, 10, 2);
            }
        }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x) {
                // Each source pixel covers two columns and both rows, so columns 4 and 5 belong to
                // the third colour.
                const QRgb got = target.pixel(x, y), w = want[x / 2];
                // A difference of one per channel is allowed because blending may round either
                // way.
                QVERIFY2(std::abs(qRed(got) - qRed(w)) <= 1 && std::abs(qGreen(got) - qGreen(w)) <= 1
                             && std::abs(qBlue(got) - qBlue(w)) <= 1,
                         qPrintable(QStringLiteral("(%1,%2): %3 for %4").arg(x).arg(y).arg(got, 8, 16).arg(w, 8, 16)));
            }
    }

    // The frame drawing walks the picture's DIB; it must come out as the imaging
    // library's own keyed drawing does, turned, stretched and mirrored alike.
    void keyedDrawingMatchesTheLibrary_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QRect>("rect");
        // The source is 7 x 5 in each row, so 14 x 10 is exactly double, and the offset leaves
        // untouched pixels around it that must match too.
        QTest::newRow("2x") << 0 << QRect(1, 1, 14, 10);
        QTest::newRow("shrunk") << 0 << QRect(0, 0, 4, 3);
        // After a quarter turn the source is 5 x 7, so 10 x 14 is again exactly double.
        QTest::newRow("turned 90, 100 x 50 picture fitted") << 90 << QRect(2, 0, 10, 14);
        QTest::newRow("turned 270") << 270 << QRect(2, 0, 10, 14);
        // QRect keeps negative sizes as given, so width() and height() pass -14 and -10 on. The
        // drawing runs left and up from (14, 11) and is mirrored both ways.
        QTest::newRow("mirrored") << 0 << QRect(14, 11, -14, -10);
    }
    void keyedDrawingMatchesTheLibrary()
    {
        QFETCH(int, degrees);
        QFETCH(QRect, rect);
        QImage src = pattern(7, 5, 24);
        // One key pixel goes into each column, at rows 0, 3, 1, 4, 2, 0, 3. The scatter shows up a
        // drawing that turns or mirrors the key pixels differently from the rest.
        for (int i = 0; i < 7; ++i)
            src.setPixel(i, (i * 3) % 5, kKey);
        const QString file = bmp(QStringLiteral("frame.bmp"), src);
        // The library gets a picture turned beforehand, while the function under test gets the
        // file and the angle and has to turn it itself.
        Image turnedPicture = Image::fromQImage(src);
        turnedPicture.rotate(degrees);

        // Both images start from the same ground, so a pixel that only one drawing leaves out
        // shows as a difference. Painting on one detaches it from the other.
        QImage got = destination(16, 14), want = got;
        {
            QPainter p(&got);
            QVERIFY(_STRETCHDIBTC(p, rect.x(), rect.y(), rect.width(), rect.height(), file, degrees));
        }
        {
            QPainter p(&want);
            platform::imaging::drawKeyed(p, turnedPicture, rect.x(), rect.y(), rect.width(), rect.height());
        }
        const QString diff = differences(got, want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void nothingDrawnForBadFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << QStringLiteral("missing.bmp") << QByteArray();
        for (const CorpusFile &c : damagedCorpus())
            QTest::newRow(qPrintable(c.name)) << c.name << c.bytes;
    }
    void nothingDrawnForBadFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // The missing file is only named and not written; the damaged ones are written with their
        // bytes.
        const QString file = name == QLatin1String("missing.bmp") ? tmp_.filePath(name) : writeFile(tmp_.filePath(name), bytes);
        const QImage before = destination(8, 8);
        QImage target = before;
        {
            QPainter p(&target);
            QVERIFY(!_STRETCHDIBA(p, 0, 0, 8, 8, file, 0));
            // The angle of 90 takes the bad file through the turning case as well.
            QVERIFY(!_STRETCHDIBT(p, 0, 0, 8, 8, file, 90));
            QVERIFY(!_STRETCHDIBTC(p, 0, 0, 8, 8, file, 0));
            QVERIFY(!_STRETCHDIB(p, 0, 0, 8, 8, file));
        }
        // Returning false is not enough: the destination must be untouched, with no partly decoded
        // rows or filled rectangle left behind.
        QCOMPARE(target, before);
    }

    // Copies of an opaque picture cover their rectangle.
    void opaqueCopies()
    {
        const QImage src = pattern(3, 2, 24);
        const QString file = writeFile(tmp_.filePath(QStringLiteral("copy.png")), encodedByQt(src, "PNG"));
        const Image picture = Image::fromQImage(src);
        // The first way draws an image held in memory and the second reads the same picture from
        // its PNG file.
        for (int way = 0; way < 2; ++way) {
            QImage target = destination(6, 4);
            {
                QPainter p(&target);
                QVERIFY(way == 0 ? _STRETCHDIBPTR(p, 0, 0, 6, 4, picture) : _STRETCHDIB(p, 0, 0, 6, 4, file));
            }
            // The copy is exactly doubled from 3 x 2 to 6 x 4, so target pixel (5, 3) must be
            // source pixel (2, 1). The OR sets the alpha byte, leaving only the colours to matter.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    QCOMPARE(target.pixel(x, y), src.pixel(x / 2, y / 2) | 0xFF000000u);
        }
        QImage target = destination(6, 4);
        QPainter p(&target);
        // An empty image is refused with false.
        QVERIFY(!_STRETCHDIBPTR(p, 0, 0, 6, 4, Image()));
        QVERIFY(!picture.isNull()); // still the caller's
    }

};

// The application object this creates is needed for the controls and for asking the primary
// screen's size.
QTEST_MAIN(TestDrawing)
#include "test_drawing.moc"
