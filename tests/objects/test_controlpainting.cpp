// The object controls on the canvas show their objects as the object painters draw them
// in edit mode: a plain picture, a background and a frame (stretched, fitted, turned),
// and a rotatable text field. Each control is painted for real (grabbed) and compared
// with the painter's drawing worked out from the picture file alone, inside the
// control's border, over the face the control fills its client area with.
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/TControl.h"
#include "render/ObjectPainters.h"
#include "render/PictureCache.h"
#include "render/TextDrawing.h"

#include "card/FontSpec.h"
#include "platform/imaging/Image.h"

#include "support_images.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace objects;
using namespace testsupport;
using platform::imaging::Image;

namespace {

// The colour a frame's drawing leaves out. framePicture paints its window with it, so the ground
// below must show there, while a plain picture keeps such pixels.
constexpr QRgb kKey = qRgb(220, 196, 223);

// The control's client area as it painted itself.
QImage clientOf(QWidget &control)
{
    // The grab holds the whole control with its border, and the copy cuts out the contents
    // rectangle. RGB32 drops the alpha channel, so only visible colours are compared.
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(control.contentsRect());
}

// A picture with some pixels half transparent.
QImage withAlpha(int w, int h)
{
    // ARGB32 gives each pixel its own alpha. Rows 0, 2, 4 and so on get alpha 100 of 255 and keep
    // their red, so ground and picture mix there, while the rows between stay as they were.
    QImage picture = allDifferent(w, h).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgba(qRed(picture.pixel(x, y)), 40, 90, 100));
    return picture;
}

// A frame: a coloured border around a window of the key colour.
QImage framePicture(int w, int h)
{
    QImage picture = allDifferent(w, h).convertToFormat(QImage::Format_RGB32);
    // The window is half the picture each way and centred: a 40 x 40 picture gets 20 x 20 pixels
    // at (10, 10). The unnamed painter ends with this statement, so the picture is no longer being
    // painted on when it is returned.
    QPainter(&picture).fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor(kKey));
    return picture;
}

} // namespace

// Each test builds the same scene twice, once through a control and once by calling the render
// function directly on an image, and expects no differing pixel. The _data slots supply the rows
// for the slot of the same name.
class TestControlPainting : public QObject
{
    Q_OBJECT

private slots:
    void imageControls_data()
    {
        QTest::addColumn<QString>("kind");  // "plain", "background" or "frame"
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("transparent"); // the image object takes its alpha
        QTest::addColumn<QSize>("size");

        // The three shapes reach different limits when fitted into 50 x 30. At 90 x 40 the width
        // decides, at 20 x 70 the height decides, and 12 x 9 is smaller than the control both
        // ways.
        const QImage wide = allDifferent(90, 40), tall = allDifferent(20, 70), small = allDifferent(12, 9);
        QTest::newRow("plain stretched") << "plain" << wide << QByteArray("BMP") << false << 0 << true << QSize(50, 30);
        QTest::newRow("plain fitted wide") << "plain" << wide << QByteArray("BMP") << true << 0 << true << QSize(50, 30);
        QTest::newRow("plain fitted tall") << "plain" << tall << QByteArray("BMP") << true << 0 << true << QSize(50, 30);
        QTest::newRow("plain fitted small") << "plain" << small << QByteArray("BMP") << true << 0 << true << QSize(50, 30);
        // A quarter turn makes the 90 x 40 picture 40 x 90, so the control is upright here too.
        QTest::newRow("plain turned") << "plain" << wide << QByteArray("BMP") << false << 90 << true << QSize(40, 60);
        // The alpha rows are written as PNG so that the half-transparent pixels survive in the
        // file.
        QTest::newRow("plain with alpha") << "plain" << withAlpha(30, 20) << QByteArray("PNG") << false << 0 << true
                                          << QSize(44, 28);
        // The same picture and size as the row before; only the transparent flag differs, so the
        // two rows separate blending with the face from covering it.
        QTest::newRow("plain alpha covered") << "plain" << withAlpha(30, 20) << QByteArray("PNG") << false << 0 << false
                                             << QSize(44, 28);
        QTest::newRow("plain alpha fitted") << "plain" << withAlpha(30, 20) << QByteArray("PNG") << true << 0 << false
                                            << QSize(20, 20);
        QTest::newRow("background") << "background" << allDifferent(120, 90) << QByteArray("BMP") << false << 0 << true
                                    << QSize(100, 80);
        QTest::newRow("frame stretched") << "frame" << framePicture(40, 40) << QByteArray("BMP") << false << 0 << true
                                         << QSize(50, 30);
        QTest::newRow("frame fitted") << "frame" << framePicture(80, 40) << QByteArray("BMP") << true << 0 << true
                                      << QSize(50, 30);
        QTest::newRow("frame fitted tall") << "frame" << framePicture(20, 60) << QByteArray("BMP") << true << 0 << true
                                           << QSize(50, 30);
        QTest::newRow("frame turned") << "frame" << framePicture(40, 24) << QByteArray("BMP") << false << 90 << true
                                      << QSize(30, 50);
    }

    void imageControls()
    {
        QFETCH(QString, kind);
        QFETCH(QImage, picture);
        QFETCH(QByteArray, format);
        QFETCH(bool, fits);
        QFETCH(int, rotation);
        QFETCH(bool, transparent);
        QFETCH(QSize, size);

        QTemporaryDir folder;
        const QString file = writeFile(folder.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower()),
                                       encodedByQt(picture, format.constData()));
        // The expected drawing is built from this image. Stopping here on an unreadable file keeps
        // the test from comparing two drawings without a picture.
        const Image decoded = Image::fromFile(file);
        QVERIFY(!decoded.isNull());

        // The canvas is declared before the controls, so they are destroyed first. A QWidget
        // deletes the children it still has, which must not happen to objects on the stack.
        QWidget canvas;
        canvas.resize(200, 200);
        render::PictureSource source;
        source.fits = fits;
        // The border takes one pixel on each side, so a 50 x 30 control has a 48 x 28 client area.
        QImage want(size - QSize(2, 2), QImage::Format_RGB32);
        QImage got;
        if (kind == QLatin1String("frame")) {
            TCONTROL frame(nullptr, &canvas, 4701, QRect(QPoint(10, 10), size));
            // FILENAME answers with the file now set, so a control that did not take it fails here
            // and not later as a puzzling pixel difference.
            QCOMPARE(frame.FILENAME(file), file);
            frame.IMAGEFIT(fits);
            frame.ROTATION(rotation);
            got = clientOf(frame);
            // Nothing beneath the frame: its client area starts white.
            want.fill(Qt::white);
            // A frame's source names the file and the angle and leaves the turning to the painter,
            // so fitFrom is the size before the turn. The other kinds pass a picture that is
            // already turned.
            source.cache = &render::pictureCache();
            source.file = file;
            source.rotation = rotation;
            source.fitFrom = decoded.size();
            QPainter painter(&want);
            // The rectangle is the whole control seen from its client area, hence the origin (-1,
            // -1). For 50 x 30 it spans columns -1 to 48, and the image of 48 columns clips the
            // outermost one on each side, where the control has its border.
            QVERIFY(render::drawPicture(painter, render::PictureKind::Frame, render::PicturePlacement::EditMode,
                                        QRect(QPoint(-1, -1), size), source));
        } else {
            ACONTROL plain(&canvas, 4101, QRect(QPoint(10, 10), size));
            QCOMPARE(plain.FILENAME(file), file);
            plain.IMAGEFIT(fits);
            if (rotation)
                plain.IMAGE()->ROTATEDEG(rotation, 0);
            plain.IMAGE()->ISTRANSPARENT(transparent);
            got = clientOf(plain);
            // The face shows wherever the picture leaves the client area bare or lets it through,
            // so it must be down before the picture is drawn.
            want.fill(plain.faceColour());
            // The picture as shown: decoded, turned by the object as the card's pictures are.
            const Image shown = rotation ? render::pictureCache().turned(file, rotation) : decoded;
            source.shown = shown;
            source.fitFrom = shown.size();
            // Covering matters only for a picture that has alpha. The BMP rows pass transparent as
            // true and so leave this false; "plain alpha covered" sets it.
            source.opaque = !transparent && shown.hasAlpha();
            QPainter painter(&want);
            // The control is set up alike for both kinds. Only the expected drawing changes, so
            // the background row requires the painter's Background drawing to match what this same
            // control shows.
            const auto k = kind == QLatin1String("background") ? render::PictureKind::Background : render::PictureKind::Plain;
            QVERIFY(render::drawPicture(painter, k, render::PicturePlacement::EditMode, QRect(QPoint(-1, -1), size), source));
        }
        // An empty string means no difference; otherwise the failure message carries the
        // description.
        QCOMPARE(differences(got, want), QString());
    }

    // The side is the way the text reads and the alignment is a letter. Both are passed to the
    // painter as single characters through front(), so neither may be empty.
    void rotatableText_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("align");
        QTest::newRow("reads down, left") << "R" << "L";
        QTest::newRow("reads down, centre") << "R" << "C";
        QTest::newRow("reads up, right") << "L" << "R";
        QTest::newRow("reads up, centre") << "L" << "C";
    }

    void rotatableText()
    {
        QFETCH(QString, side);
        QFETCH(QString, align);
        QWidget canvas;
        canvas.resize(200, 200);
        DECONTROL field(&canvas, 3301, QRect(10, 10, 60, 120));
        const QString spec = card::fontspec::emptyRotatable();
        field.SETFONT(spec, side);
        field.CALIGN = align;
        field.setContent(QStringLiteral("In loving\nmemory"));
        // The whole control is taken, border area included, unlike clientOf, because the expected
        // image has the field's full size.
        const QImage got = field.grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage want(field.size(), QImage::Format_ARGB32_Premultiplied);
        want.fill(DECONTROL::kBoxColour);
        {
            // The block ends the painter before the image is converted and compared.
            QPainter painter(&want);
            painter.setRenderHint(QPainter::TextAntialiasing);
            render::drawRotatableText(painter, want.rect(), spec, align.front(), side.front(),
                                      QStringLiteral("In loving\nmemory"), render::PicturePlacement::EditMode);
        }
        QCOMPARE(differences(got, want.convertToFormat(QImage::Format_RGB32)), QString());
        // Something was written.
        QImage blank(field.size(), QImage::Format_RGB32);
        // Two empty boxes would also agree with each other, so the field must differ from its bare
        // box colour as well.
        blank.fill(DECONTROL::kBoxColour);
        QVERIFY(!differences(got, blank).isEmpty());
    }
};

// The controls are widgets and need a running application object, which this macro creates before
// the tests run. The moc include below it is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(TestControlPainting)
#include "test_controlpainting.moc"
