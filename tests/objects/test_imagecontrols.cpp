// The image view control and the two image object controls of the card: zoom and
// scroll rules, taking an image over, painting, the mouse, and picture file names
// looked up in "assets\" with a warning only for the user's own choice.
#include "objects/AControl.h"
#include "render/CardRenderer.h"
#include "objects/KivPaintLibCtrl.h"
#include "objects/TControl.h"

#include "card/Card.h"
#include "card/ObjectDescriptor.h"
#include "platform/runtime/Settings.h"
#include "render/PictureCache.h"

#include "support_images.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

using namespace objects;
using namespace testsupport;
using platform::imaging::Image;

namespace {

// A window holding controls, hearing what they pass on.
class Window : public QWidget, public KivPaintLibCtrlListener, public TrackSelectionListener
{
public:
    QStringList heard;
    int tracked = 0;
    void ONKIVPAINTLIB(KIVPAINTLIBCTRL &control, ImageEvent event) override
    {
        heard.append(QStringLiteral("%1 %2").arg(control.controlId()).arg(eventName(event)));
    }
    void ONTRACKSELECTION() override { ++tracked; }
};

class ImageOwner : public QObject, public KivPaintLibListener
{
public:
    QStringList heard;
    void ONKIVPAINTLIB(KIVPAINTLIB &, ImageEvent event) override { heard.append(eventName(event)); }
};

void send(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(&w, &event);
}

} // namespace

class TestImageControls : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void zoomRule()
    {
        KIVPAINTLIBCTRL control(nullptr, 1, QRect(0, 0, 100, 100));
        QVERIFY(control.IMAGE()->CREATEFROMHBITMAP(solid(400, 200, qRgb(9, 9, 9))));
        QCOMPARE(control.ZOOM(-4), -4.0);
        QCOMPARE(control.__REALZOOM(), 0.25);
        QCOMPARE(control.IMAGEWIDTH(), 100);
        QCOMPARE(control.IMAGEHEIGHT(), 50);
        control.ZOOM(2);
        QCOMPARE(control.IMAGEWIDTH(), 800);
        control.ZOOM(0);
        QCOMPARE(control.__REALZOOM(), 1.0);
        control.ZOOM(2);
        control.WANTSCROLLBAR(true);
        QCOMPARE(control.ZOOM(), 0.0);
        QCOMPARE(control.__REALZOOM(), 1.0);

        KIVPAINTLIBCTRL empty(nullptr, 2, QRect(0, 0, 100, 100));
        QVERIFY(!empty.ISVALID());
        QCOMPARE(empty.IMAGEWIDTH(), 0);
        QVERIFY(!empty.BACKGROUNDCOLOR());
    }

    void scrollBars_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<int>("hRange");
        QTest::addColumn<int>("vRange");
        const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QTest::newRow("wider than the control") << QSize(500, 300) << false << 104 << 0;
        QTest::newRow("taller") << QSize(300, 500) << false << 0 << 104;
        QTest::newRow("both ways") << QSize(500, 450) << false << 104 + bar << 54 + bar;
        QTest::newRow("fit mode") << QSize(500, 300) << true << 0 << 0;
        QTest::newRow("fits as it is") << QSize(400, 400) << false << 0 << 0;
    }
    void scrollBars()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, fit);
        QFETCH(int, hRange);
        QFETCH(int, vRange);
        KIVPAINTLIBCTRL control(nullptr, 1, QRect(0, 0, 400, 400));
        control.IMAGE()->CREATEFROMHBITMAP(solid(picture.width(), picture.height(), qRgb(9, 9, 9)));
        control.IMAGEFIT(fit);
        control.WANTSCROLLBAR(true);
        QCOMPARE(control.NHRANGE(), hRange);
        QCOMPARE(control.NVRANGE(), vRange);
        QCOMPARE(control.LHSCROLL(), hRange > 0);
        QCOMPARE(control.LVSCROLL(), vRange > 0);
        QCOMPARE(control.horizontalBar()->isVisibleTo(&control), hRange > 0);
        QCOMPARE(control.verticalBar()->isVisibleTo(&control), vRange > 0);
        if (hRange) {
            QCOMPARE(control.horizontalBar()->minimum(), 1);
            QCOMPARE(control.horizontalBar()->maximum(), hRange);
            QCOMPARE(control.horizontalBar()->value(), 1);
        }
        QCOMPARE(control.NHPOS(), 0);
        QCOMPARE(control.NVPOS(), 0);
    }

    void scrollingIsClamped()
    {
        KIVPAINTLIBCTRL control(nullptr, 1, QRect(0, 0, 400, 400));
        control.IMAGE()->CREATEFROMHBITMAP(solid(300, 500, qRgb(9, 9, 9)));
        control.WANTSCROLLBAR(true);
        control.VERTICALSCROLL(SB_PAGEUP);
        QCOMPARE(control.NVPOS(), 0);
        control.VERTICALSCROLL(SB_LINEDOWN);
        control.VERTICALSCROLL(SB_PAGEDOWN);
        QCOMPARE(control.NVPOS(), 24);
        control.VERTICALSCROLL(SB_THUMBPOSITION, 50); // re-applied, not moved
        QCOMPARE(control.NVPOS(), 24);
        control.VERTICALSCROLL(SB_THUMBTRACK, 104);
        control.VERTICALSCROLL(SB_LINEDOWN);
        QCOMPARE(control.NVPOS(), 104);
        QCOMPARE(control.verticalBar()->value(), 104);
        control.HORIZONTALSCROLL(SB_LINEDOWN); // no horizontal range
        QCOMPARE(control.NHPOS(), 0);

        // Dragging: the content follows the pointer, each axis within the control only.
        send(control, QEvent::MouseButtonPress, QPoint(10, 50), Qt::LeftButton, Qt::LeftButton);
        send(control, QEvent::MouseMove, QPoint(10, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(control.NVPOS(), 94);
        send(control, QEvent::MouseMove, QPoint(10, 50), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(control.NVPOS(), 104);
        send(control, QEvent::MouseMove, QPoint(10, -5), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(control.NVPOS(), 104);
        send(control, QEvent::MouseMove, QPoint(10, 90), Qt::NoButton, Qt::RightButton);
        QCOMPARE(control.NVPOS(), 104);
        send(control, QEvent::MouseButtonRelease, QPoint(10, 50), Qt::LeftButton, Qt::NoButton);

        // Without a picture the handlers do nothing.
        control.IMAGE()->DESTROY();
        control.VERTICALSCROLL(SB_PAGEUP);
        QCOMPARE(control.NVPOS(), 104);
    }

    // Taking an image object over: the very object shown, an empty one and a null are
    // left alone; a picture replaces the old one, which is destroyed.
    void takingAnImage()
    {
        Window window;
        auto *control = new KIVPAINTLIBCTRL(&window, 7, QRect(0, 0, 50, 50));
        QVERIFY(control->IMAGE()->CREATEFROMHBITMAP(solid(5, 5, qRgb(1, 2, 3))));
        KIVPAINTLIB *shown = control->IMAGE();
        QCOMPARE(window.heard, QStringList{QStringLiteral("7 CREATEFROMHBITMAP")});

        QCOMPARE(control->IMAGE(shown), shown);
        QVERIFY(shown->ISVALID());
        QCOMPARE(control->IMAGE(nullptr), shown);
        KIVPAINTLIB empty;
        QCOMPARE(control->IMAGE(&empty), shown);
        QCOMPARE(window.heard.size(), 1);

        ImageOwner other;
        auto *foreign = new KIVPAINTLIB(Image::fromQImage(solid(8, 4, qRgb(4, 5, 6))), &other);
        QCOMPARE(control->IMAGE(foreign), foreign);
        QCOMPARE(window.heard.last(), QStringLiteral("7 DESTROY"));
        QCOMPARE(control->IMAGEWIDTH(), 8);
        // Its notifications still go to the owner it was made with.
        foreign->ROTATEDEG(90);
        QCOMPARE(other.heard.last(), QStringLiteral("ROTATE"));
        QCOMPARE(window.heard.last(), QStringLiteral("7 DESTROY"));
        delete control; // deletes the image it took over
        QCOMPARE(other.heard.last(), QStringLiteral("DESTROY"));
    }

    void painting()
    {
        KIVPAINTLIBCTRL control(nullptr, 1, QRect(0, 0, 300, 300));
        QImage client = control.renderClient();
        QCOMPARE(client.pixel(0, 0), control.shadowColour().rgb());
        QCOMPARE(client.pixel(299, 299), control.shadowColour().rgb());

        const QImage src = pattern(100, 50, 24);
        control.IMAGE()->CREATEFROMHBITMAP(src);
        client = control.renderClient(); // stretched over the whole control, unsmoothed
        for (const QPoint at : {QPoint(0, 0), QPoint(299, 299), QPoint(150, 7), QPoint(2, 298)})
            QCOMPARE(client.pixel(at), src.pixel(at.x() / 3, at.y() / 6));

        control.IMAGEFIT(true); // at its own size in the top-left corner, the rest the face colour
        client = control.renderClient();
        QVERIFY(differences(client.copy(0, 0, 100, 50), src).isEmpty());
        QCOMPARE(client.pixel(100, 10), control.faceColour().rgb());
        QCOMPARE(client.pixel(10, 50), control.faceColour().rgb());

        // Fitted into a client area of 299 x 299: halved.
        KIVPAINTLIBCTRL bordered(nullptr, 2, QRect(0, 0, 301, 301), true);
        bordered.IMAGE()->CREATEFROMHBITMAP(solid(600, 300, qRgb(200, 10, 10)));
        bordered.IMAGEFIT(true);
        client = bordered.renderClient();
        QCOMPARE(client.size(), QSize(299, 299));
        QCOMPARE(client.pixel(298, 149), qRgb(200, 10, 10));
        QCOMPARE(client.pixel(10, 150), bordered.faceColour().rgb());

        // A transparent picture shows the face colour through its transparent pixels.
        QImage see(2, 1, QImage::Format_ARGB32);
        see.setPixel(0, 0, qRgba(0, 0, 255, 255));
        see.setPixel(1, 0, qRgba(0, 0, 0, 0));
        control.IMAGEFIT(false);
        control.IMAGE()->CREATEFROMHBITMAP(see);
        QVERIFY(control.IMAGE()->ISTRANSPARENT());
        client = control.renderClient();
        QCOMPARE(client.pixel(10, 10), qRgb(0, 0, 255));
        QCOMPARE(client.pixel(290, 10), control.faceColour().rgb());
    }

    // The background alone, painted from within the control's own painting.
    void backgroundAlone()
    {
        struct BackgroundOnly : KIVPAINTLIBCTRL
        {
            using KIVPAINTLIBCTRL::KIVPAINTLIBCTRL;
            void paintEvent(QPaintEvent *) override { DRAWBACKGROUND(); }
        };
        BackgroundOnly control(nullptr, 1, QRect(0, 0, 30, 20));
        control.IMAGE()->CREATEFROMHBITMAP(solid(3, 3, qRgb(200, 0, 0)));
        const QImage shot = control.grab().toImage();
        QCOMPARE(shot.pixel(0, 0), control.faceColour().rgb());
        QCOMPARE(shot.pixel(29, 19), control.faceColour().rgb());
        control.DRAWBACKGROUND(); // not painting: nothing
    }

    void clicks()
    {
        Window window;
        auto *control = new KIVPAINTLIBCTRL(&window, 3, QRect(0, 0, 50, 50));
        control->IMAGE()->CREATEFROMHBITMAP(solid(5, 5, qRgb(1, 2, 3)));
        control->TRACKSELECTION(true);
        send(*control, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(window.tracked, 1);
        send(*control, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(window.tracked, 1);

        QWidget plain; // no listener: nothing happens
        KIVPAINTLIBCTRL lone(&plain, 4, QRect(0, 0, 50, 50));
        lone.IMAGE()->CREATEFROMHBITMAP(solid(5, 5, qRgb(1, 2, 3)));
        lone.TRACKSELECTION(true);
        send(lone, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);

        // The plain image object hands a right click to the window beneath.
        ACONTROL image(&window, 4101, QRect(0, 0, 50, 50));
        send(image, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(image.isEnabled());
        send(image, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
        QVERIFY(!image.isEnabled());

        TCONTROL frame(nullptr, &window, 4701, QRect(0, 0, 50, 50));
        send(frame, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(frame.isEnabled());
        send(frame, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
        QVERIFY(!frame.isEnabled());
    }

    // Picture names: the name itself, else the same file in "assets\" below the default
    // folder; found nowhere: nothing changes and nothing is said.
    void fileNames_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::newRow("plain image") << false;
        QTest::newRow("frame image") << true;
    }
    void fileNames()
    {
        QFETCH(bool, frame);
        QTemporaryDir folder;
        const DefaultFolder inFolder(folder.path());
        BoxScript boxes;
        writeFile(folder.filePath(QStringLiteral("assets/rose.jpg")), encodedByQt(solid(6, 4, qRgb(200, 0, 0)), "BMP"));
        writeFile(folder.filePath(QStringLiteral("lily.bmp")), encodedByQt(solid(3, 2, qRgb(0, 200, 0)), "BMP"));

        QWidget canvas;
        ACONTROL plain(&canvas, 4101, QRect(0, 0, 50, 50));
        TCONTROL framed(nullptr, &canvas, 4701, QRect(0, 0, 50, 50));
        ObjectControl &control = frame ? static_cast<ObjectControl &>(framed) : plain;
        const auto assign = [&](const QString &name) {
            if (frame)
                framed.FILENAME(name);
            else
                plain.FILENAME(name);
        };
        const auto width = [&] { return frame ? framed.IMAGEWIDTH() : plain.IMAGEWIDTH(); };

        assign(QStringLiteral("C:\\old\\pics\\rose.jpg"));
        const QString inAssets = platform::GetDefault() + QStringLiteral("assets\\rose.jpg");
        QCOMPARE(control.content(), inAssets);
        QCOMPARE(width(), 6);

        assign(QStringLiteral("lily.bmp")); // found in the default folder: kept as given
        QCOMPARE(control.content(), QStringLiteral("lily.bmp"));
        QCOMPARE(width(), 3);

        assign(QStringLiteral("nowhere.bmp"));
        QCOMPARE(control.content(), QStringLiteral("lily.bmp"));
        QCOMPARE(width(), 3);
        // Each answers what it took: nothing here, the path where it took one.
        QCOMPARE(frame ? framed.FILENAME(QStringLiteral("nowhere.bmp")) : plain.FILENAME(QStringLiteral("nowhere.bmp")), QString());
        QCOMPARE(frame ? framed.FILENAME(QStringLiteral("lily.bmp")) : plain.FILENAME(QStringLiteral("lily.bmp")),
                 QStringLiteral("lily.bmp"));
        QVERIFY(boxes.boxes.empty());
    }

    // A good picture beyond the imaging limits is not called invalid: the user is told it
    // is too large, by how much, and what the limits are.
    void oversizedPicturesNamedTooLarge_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::newRow("plain image") << false;
        QTest::newRow("frame image") << true;
    }
    void oversizedPicturesNamedTooLarge()
    {
        QFETCH(bool, frame);
        BoxScript boxes;
        const QString wide = writeFile(tmp_.filePath(QStringLiteral("wide.png")), encodedByQt(solid(30001, 2, qRgb(9, 9, 9)), "PNG"));
        QWidget canvas;
        ACONTROL plain(&canvas, 4101, QRect(0, 0, 50, 50));
        TCONTROL framed(nullptr, &canvas, 4701, QRect(0, 0, 50, 50));
        QCOMPARE(frame ? framed.FILENAME(wide) : plain.FILENAME(wide), QString());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Picture too large"));
        QVERIFY(boxes.boxes[0].warning);
        const QString text = boxes.boxes[0].text;
        for (const char *says : {"30001 x 2", "at most 30000 x 30000 pixels", "64 million", "512 MB"})
            QVERIFY2(text.contains(QLatin1String(says)), qPrintable(text));
    }

    // A file that exists but is no picture: refused with a warning when the user picks
    // it; loading a saved layout takes it silently and keeps its path.
    void unreadablePictures_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::newRow("plain image") << false;
        QTest::newRow("frame image") << true;
    }
    void unreadablePictures()
    {
        QFETCH(bool, frame);
        BoxScript boxes;
        const QString good = writeFile(tmp_.filePath(QStringLiteral("good.bmp")), encodedByQt(solid(6, 4, qRgb(1, 1, 1)), "BMP"));
        const QString text = writeFile(tmp_.filePath(QStringLiteral("notes.jpg")), QByteArray("not a picture\n").repeated(9));
        QWidget canvas;
        ACONTROL plain(&canvas, 4101, QRect(0, 0, 50, 50));
        TCONTROL framed(nullptr, &canvas, 4701, QRect(0, 0, 50, 50));
        ObjectControl &control = frame ? static_cast<ObjectControl &>(framed) : plain;
        const auto width = [&] { return frame ? framed.IMAGEWIDTH() : plain.IMAGEWIDTH(); };

        control.setContent(good);
        QCOMPARE(frame ? framed.FILENAME(text) : plain.FILENAME(text), QString());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Invalid image file"));
        QCOMPARE(boxes.boxes[0].text, frame ? QStringLiteral("File chosen is invalid for use as frame image.")
                                            : QStringLiteral("File chosen is invalid for use as image."));
        QVERIFY(boxes.boxes[0].warning);
        QCOMPARE(control.content(), good);
        QCOMPARE(width(), 6);

        control.setContent(text);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(control.content(), text);
        QCOMPARE(width(), 0);

        // A layout naming a picture that is nowhere on this machine: blank, silent, and
        // the name kept for saving.
        control.setContent(good);
        const QString gone = QStringLiteral("C:\\gone\\lily.bmp");
        control.setContent(gone);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(control.content(), gone);
        QCOMPARE(width(), 0);
    }

    // The frame picture fitted: never enlarged, shrunk by the smaller ratio, truncated,
    // in the top-left corner of the client area.
    void framePictureFitted_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("shrunk") << QSize(400, 300) << true << QSize(200, 150);
        QTest::newRow("small") << QSize(30, 20) << true << QSize(30, 20);
        QTest::newRow("stretched") << QSize(30, 20) << false << QSize(200, 200);
    }
    void framePictureFitted()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, fit);
        QFETCH(QSize, drawn);
        TCONTROL frame(nullptr, nullptr, 4701, QRect(0, 0, 202, 202));
        QCOMPARE(frame.IMAGEWIDTH(), 0);
        frame.setContent(writeFile(tmp_.filePath(QStringLiteral("fit.bmp")),
                                   encodedByQt(solid(picture.width(), picture.height(), qRgb(0, 0, 255)), "BMP")));
        frame.IMAGEFIT(fit);
        QCOMPARE(frame.IMAGEFIT(), fit);
        const QImage client = frame.__DRAW(QImage());
        QCOMPARE(client.size(), QSize(200, 200));
        for (int y = 0; y < 200; y += 3)
            for (int x = 0; x < 200; x += 3)
                QCOMPARE(client.pixel(x, y), x < drawn.width() && y < drawn.height() ? qRgb(0, 0, 255) : qRgb(255, 255, 255));
    }
    // The picture a control shows and the one the renderer draws of the same file come
    // from one decode: a plain picture, a background and a frame, each shown by its
    // control and drawn into the card, cost one decode a file.
    void controlsAndRendererShareOneDecode()
    {
        QTemporaryDir folder;
        const DefaultFolder inFolder(folder.path());
        const QString plainFile = writeFile(folder.filePath(QStringLiteral("Plain.bmp")),
                                            encodedByQt(solid(30, 20, qRgb(0, 120, 0)), "BMP"));
        const QString backFile = writeFile(folder.filePath(QStringLiteral("Back.bmp")),
                                           encodedByQt(solid(100, 80, qRgb(250, 250, 200)), "BMP"));
        QImage frameImage = solid(40, 40, qRgb(120, 0, 0));
        QPainter(&frameImage).fillRect(QRect(5, 5, 30, 30), QColor(220, 196, 223));
        const QString frameFile = writeFile(folder.filePath(QStringLiteral("Frame.bmp")), encodedByQt(frameImage, "BMP"));

        card::Card card;
        card.size = QSize(100, 80);
        using card::ObjectDescriptor;
        card[1].descriptor = ObjectDescriptor::picture({5, 5, 40, 40}, QLatin1Char('O'), QLatin1Char('S'), true, 90);
        card[1].content = frameFile;
        card[2].descriptor = ObjectDescriptor::picture({50, 40, 30, 20}, QLatin1Char('O'), QLatin1Char('S'), false, 0);
        card[2].content = plainFile;
        card[3].descriptor = ObjectDescriptor::picture({0, 0, 100, 80}, QLatin1Char('B'), QLatin1Char(' '), false, 0);
        card[3].content = backFile;

        const int before = render::pictureCache().decodes();
        QWidget canvas;
        TCONTROL frame(nullptr, &canvas, 4701, QRect(5, 35, 40, 40));
        frame.setContent(frameFile);
        ACONTROL plain(&canvas, 4101, QRect(50, 20, 30, 20));
        plain.setContent(plainFile);
        ACONTROL back(&canvas, 4102, QRect(0, 0, 100, 80));
        back.setContent(backFile);
        QCOMPARE(render::pictureCache().decodes() - before, 3);

        // Drawn twice, as a card is painted and printed.
        for (const double dpi : {96.0, 600.0}) {
            const QImage drawn = render::CardRenderer(card, render::pictureCache()).printedPictures(dpi);
            QVERIFY(!drawn.isNull());
        }
        QCOMPARE(render::pictureCache().decodes() - before, 3);
    }
};

QTEST_MAIN(TestImageControls)
#include "test_imagecontrols.moc"
