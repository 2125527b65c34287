#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <functional>

#include "images/carried/TrackMouse.h"

using namespace images;

namespace {

constexpr QSize kClient(300, 200);

// A window showing a picture in which no two nearby pixels are alike, so an inverted
// pixel, or one put back in the wrong place, shows. A press of the left button starts
// tracking when a tracker is given, as a window using one would.
class Canvas : public QWidget
{
public:
    explicit Canvas(QWidget *parent = nullptr) : QWidget(parent), picture_(kClient, QImage::Format_RGB32)
    {
        for (int y = 0; y < picture_.height(); ++y)
            for (int x = 0; x < picture_.width(); ++x)
                picture_.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x + 2 * y) % 256));
        setFixedSize(kClient);
    }
    KIVMOUSETRACKSELECTION *tracker = nullptr;

    QImage look() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, picture_); }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (tracker && event->button() == Qt::LeftButton)
            tracker->TRACKSTART();
    }

private:
    QImage picture_;
};

void sendMouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Where tracking starts. The platform may also announce the move as a mouse event:
// that one arrives now, not in the middle of a later drag.
void pointAt(QPoint global)
{
    QCursor::setPos(global);
    QCoreApplication::processEvents();
}

bool inverted(QRgb now, QRgb before) { return (now & 0xffffff) == (~before & 0xffffff); }

// A shown canvas with its tracker. Every test drags from a timer inside the tracking
// loop; should a fault keep the loop running, a left release ends it after a while so
// the test fails instead of hanging.
struct Fixture
{
    Canvas canvas;
    KIVMOUSETRACKSELECTION tracker{&canvas};
    QImage before;
    QTimer rescue;
    bool rescued = false;

    Fixture()
    {
        canvas.move(100, 80);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        before = canvas.look();
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [this] {
            rescued = true;
            sendMouse(&canvas, QEvent::MouseButtonRelease, {}, Qt::LeftButton, Qt::NoButton);
        });
    }

    QPoint global(QPoint local) const { return canvas.mapToGlobal(local); }
    QRect global(QRect local) const { return local.translated(canvas.mapToGlobal(QPoint(0, 0))); }

    // Presses the left button at `from` (which starts tracking) and lets `user` move the
    // mouse from the loop.
    void drag(QPoint from, const std::function<void()> &user)
    {
        canvas.tracker = &tracker;
        pointAt(global(from));
        QTimer::singleShot(0, &canvas, user);
        rescue.start(20000);
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        rescue.stop();
    }

    struct Looks
    {
        QImage during; // with the shape shown
        QImage again;  // once it was drawn a second time
        QImage thrice; // and a third
    };
    // Drags from `from` to `to` and, before letting go, draws the shape twice more.
    Looks dragAndRedraw(QPoint from, QPoint to)
    {
        Looks looks;
        drag(from, [&] {
            QTest::mouseMove(&canvas, to);
            looks.during = canvas.look();
            tracker.__DRAWSELECT();
            looks.again = canvas.look();
            tracker.__DRAWSELECT();
            looks.thrice = canvas.look();
            QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
        });
        return looks;
    }
};

} // namespace

class TrackMouseTest : public QObject
{
    Q_OBJECT
private slots:
    void releaseWithoutMovingLeavesEmptyShapeAtStart()
    {
        Fixture f;
        const int childrenBefore = f.canvas.children().size();
        QWidget *grabber = nullptr;
        f.drag({50, 40}, [&] {
            grabber = QWidget::mouseGrabber();
            QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, {50, 40});
        });
        QVERIFY(!f.rescued);
        QCOMPARE(grabber, &f.canvas);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        const QRect shape = f.tracker.TRACKRECT();
        QCOMPARE(shape.topLeft(), f.global({50, 40}));
        QCOMPARE(shape.size(), QSize(0, 0));
        QCOMPARE(f.canvas.look(), f.before);
        QCOMPARE(f.canvas.children().size(), childrenBefore);
    }

    void dragShape_data()
    {
        QTest::addColumn<bool>("line");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QList<QPoint>>("moves"); // the last one is where the button goes up
        QTest::addColumn<QRect>("shape");         // canvas pixels; a line ends at x+w, y+h

        QTest::newRow("rectangle inside") << false << QPoint(50, 40) << QList<QPoint>{{90, 60}, {170, 85}}
                                          << QRect(50, 40, 120, 45);
        QTest::newRow("rectangle beyond right and bottom stops at the edge")
            << false << QPoint(50, 40) << QList<QPoint>{{250, 150}, {420, 390}, {500, 260}} << QRect(50, 40, 250, 160);
        QTest::newRow("rectangle beyond left and top") << false << QPoint(50, 40) << QList<QPoint>{{-30, -20}}
                                                       << QRect(0, 0, 50, 40);
        QTest::newRow("rectangle up and left is normalised")
            << false << QPoint(200, 150) << QList<QPoint>{{120, 100}, {80, 60}} << QRect(80, 60, 120, 90);
        QTest::newRow("rectangle back through the start")
            << false << QPoint(100, 100) << QList<QPoint>{{40, 30}, {160, 130}} << QRect(100, 100, 60, 30);
        QTest::newRow("line inside") << true << QPoint(50, 40) << QList<QPoint>{{120, 150}} << QRect(50, 40, 70, 110);
        QTest::newRow("line up and left keeps its direction")
            << true << QPoint(200, 150) << QList<QPoint>{{80, 60}} << QRect(200, 150, -120, -90);
        QTest::newRow("line freezes outside") << true << QPoint(50, 40)
                                              << QList<QPoint>{{250, 190}, {400, 100}, {260, -5}, {500, 300}}
                                              << QRect(50, 40, 200, 150);
        QTest::newRow("line reaches the right and bottom edges")
            << true << QPoint(50, 40) << QList<QPoint>{{300, 200}, {301, 200}} << QRect(50, 40, 250, 160);
        QTest::newRow("line comes back inside") << true << QPoint(50, 40)
                                                << QList<QPoint>{{-10, 60}, {30, 180}} << QRect(50, 40, -20, 140);
    }
    void dragShape()
    {
        QFETCH(bool, line);
        QFETCH(QPoint, from);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QRect, shape);
        Fixture f;
        f.tracker.setLINEMODE(line);
        f.drag(from, [&] {
            for (qsizetype i = 0; i + 1 < moves.size(); ++i)
                QTest::mouseMove(&f.canvas, moves[i]);
            QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, moves.last());
        });
        QVERIFY(!f.rescued);
        QCOMPARE(f.tracker.TRACKRECT(), f.global(shape));
        QCOMPARE(f.canvas.look(), f.before);
    }

    // While dragging the frame inverts what the window shows, except at its corners,
    // and the size shows centred in it; drawing the same again takes it all away.
    void rectangleDrawing()
    {
        Fixture f;
        f.tracker.setSHOWCOORDS(true);
        const auto [during, again, thrice] = f.dragAndRedraw({50, 40}, {170, 85});
        QVERIFY(!f.rescued);
        QCOMPARE(again, f.before);
        QCOMPARE(thrice, during);
        QCOMPARE(f.canvas.look(), f.before);

        const QImage &b = f.before;
        // The frame covers x 50..169 and y 40..84.
        for (QPoint corner : {QPoint(50, 40), QPoint(169, 40), QPoint(50, 84), QPoint(169, 84)})
            QCOMPARE(during.pixel(corner), b.pixel(corner));
        for (QPoint edge : {QPoint(51, 40), QPoint(168, 40), QPoint(50, 41), QPoint(50, 83), QPoint(169, 41),
                            QPoint(169, 83), QPoint(51, 84), QPoint(168, 84)})
            QVERIFY2(inverted(during.pixel(edge), b.pixel(edge)), qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));
        for (QPoint outside : {QPoint(49, 50), QPoint(170, 50), QPoint(100, 39), QPoint(100, 85)})
            QCOMPARE(during.pixel(outside), b.pixel(outside));

        // Inside the frame exactly the pixels of the text "120x45" are inverted, the text
        // centred (halves rounded down) on the rectangle.
        QFont font = f.canvas.font();
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(font);
        const QString text = QStringLiteral("120x45");
        const QPoint at((50 + 170 - metrics.horizontalAdvance(text)) >> 1, (40 + 85 - metrics.height()) >> 1);
        QImage expected(kClient, QImage::Format_ARGB32);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.drawText(at.x(), at.y() + metrics.ascent(), text);
        }
        int textPixels = 0;
        for (int y = 41; y < 84; ++y)
            for (int x = 51; x < 169; ++x) {
                const bool inText = qAlpha(expected.pixel(x, y)) != 0;
                textPixels += inText;
                if (inText)
                    QVERIFY2(inverted(during.pixel(x, y), b.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                else
                    QVERIFY2(during.pixel(x, y) == b.pixel(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        QVERIFY(textPixels > 30);
    }

    void lineDrawing_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<QPoint>>("on");
        QTest::addColumn<QList<QPoint>>("off");
        QTest::newRow("shallow, down and right") << QPoint(20, 20) << QPoint(220, 120)
                                                 << QList<QPoint>{{22, 21}, {120, 70}, {218, 119}}
                                                 << QList<QPoint>{{120, 60}, {120, 80}, {20, 120}};
        QTest::newRow("steep, one pixel to the left")
            << QPoint(100, 20) << QPoint(99, 180) << QList<QPoint>{{100, 20}, {99, 180}}
            << QList<QPoint>{{110, 100}, {90, 100}, {100, 190}};
        QTest::newRow("level, right to left") << QPoint(250, 30) << QPoint(40, 30)
                                              << QList<QPoint>{{250, 30}, {150, 30}, {40, 30}}
                                              << QList<QPoint>{{150, 29}, {150, 31}, {39, 30}};
    }
    void lineDrawing()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<QPoint>, on);
        QFETCH(QList<QPoint>, off);
        Fixture f;
        f.tracker.setLINEMODE(true);
        const auto [during, again, thrice] = f.dragAndRedraw(from, to);
        QVERIFY(!f.rescued);
        QCOMPARE(again, f.before);
        QCOMPARE(thrice, during);
        QCOMPARE(f.canvas.look(), f.before);
        for (QPoint p : on)
            QVERIFY2(inverted(during.pixel(p), f.before.pixel(p)), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (QPoint p : off)
            QVERIFY2(during.pixel(p) == f.before.pixel(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }

    // The button was already up: a press does not end tracking, nor does the right
    // button; the next left release does, and what follows it is not tracked.
    void buttonAlreadyUpTracksUntilNextRelease()
    {
        Fixture f;
        pointAt(f.global({60, 50}));
        QTimer::singleShot(0, &f.canvas, [&] {
            sendMouse(&f.canvas, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
            sendMouse(&f.canvas, QEvent::MouseButtonPress, {120, 90}, Qt::LeftButton, Qt::LeftButton);
            sendMouse(&f.canvas, QEvent::MouseButtonPress, {130, 90}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
            sendMouse(&f.canvas, QEvent::MouseButtonRelease, {140, 95}, Qt::RightButton, Qt::LeftButton);
            sendMouse(&f.canvas, QEvent::MouseButtonDblClick, {145, 95}, Qt::LeftButton, Qt::LeftButton);
            sendMouse(&f.canvas, QEvent::MouseButtonRelease, {150, 110}, Qt::LeftButton, Qt::NoButton);
            // Still on the way out of the loop: no longer part of the shape.
            sendMouse(&f.canvas, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::NoButton);
        });
        f.rescue.start(20000);
        f.tracker.TRACKSTART();
        QVERIFY(!f.rescued);
        QCOMPARE(f.tracker.TRACKRECT(), f.global(QRect(60, 50, 90, 60)));
        QCOMPARE(f.canvas.look(), f.before);
    }

    // Keys neither end tracking nor reach the window while it runs (not even Escape in a
    // dialog); they arrive once the button is up.
    void keysWaitUntilTrackingEnds()
    {
        QDialog dialog;
        auto *edit = new QLineEdit(&dialog);
        auto *canvas = new Canvas(&dialog);
        auto *layout = new QHBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(canvas);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        edit->setFocus();
        KIVMOUSETRACKSELECTION tracker(canvas);
        canvas->tracker = &tracker;

        QString textDuring = QStringLiteral("unset");
        bool shownDuring = false;
        pointAt(canvas->mapToGlobal(QPoint(10, 10)));
        QTimer::singleShot(0, canvas, [&] {
            QTest::keyClick(edit, Qt::Key_A);
            QTest::keyClick(edit, Qt::Key_Escape);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::mouseMove(canvas, {70, 50});
            textDuring = edit->text();
            shownDuring = dialog.isVisible();
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, {70, 50});
        });
        QTest::mousePress(canvas, Qt::LeftButton, {}, {10, 10});

        QCOMPARE(tracker.TRACKRECT(), QRect(canvas->mapToGlobal(QPoint(10, 10)), QSize(60, 40)));
        QCOMPARE(textDuring, QString());
        QVERIFY(shownDuring);
        QTRY_COMPARE(edit->text(), QStringLiteral("a"));
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void destroy()
    {
        Fixture f;
        const int childrenBefore = f.canvas.children().size();
        f.drag({50, 40}, [&] { QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, {90, 70}); });
        QCOMPARE(f.tracker.TRACKRECT().size(), QSize(40, 30));

        f.tracker.DESTROY();
        f.tracker.DESTROY();
        QCOMPARE(f.tracker.TRACKRECT(), QRect());
        QCOMPARE(f.canvas.children().size(), childrenBefore);

        // A destroyed tracker tracks nothing: no loop runs, the mouse stays free.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mouse tracking refused"));
        f.tracker.TRACKSTART();
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(f.tracker.TRACKRECT(), QRect());
    }

    // Destroyed while it tracks (from a timer, say): the loop ends and nothing stays drawn.
    void destroyWhileTracking()
    {
        Fixture f;
        QImage during;
        f.drag({50, 40}, [&] {
            QTest::mouseMove(&f.canvas, {150, 140});
            during = f.canvas.look();
            f.tracker.DESTROY();
        });
        QVERIFY(!f.rescued);
        QVERIFY(during != f.before);
        QCOMPARE(f.canvas.look(), f.before);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(f.tracker.TRACKRECT(), QRect());
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, {150, 140});
    }

    // The window goes away while the user drags: tracking ends, the tracker survives it.
    void windowClosedWhileTracking()
    {
        auto *canvas = new Canvas;
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas));
        KIVMOUSETRACKSELECTION tracker(canvas);
        pointAt(canvas->mapToGlobal(QPoint(5, 5)));
        QTimer::singleShot(0, canvas, [&] {
            sendMouse(canvas, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::LeftButton);
            delete canvas;
        });
        tracker.TRACKSTART();
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mouse tracking refused"));
        tracker.TRACKSTART();
    }
};

QTEST_MAIN(TrackMouseTest)
#include "test_trackmouse.moc"
