// The painters of the card's objects: where each kind of picture lies in its box at
// each placement (printed, beneath a frame, the control's edit mode), and the edit-mode
// drawing kept inside the control's border; the rotatable text laid out the control's
// way in edit mode and the printed way elsewhere.
#include "render/ObjectPainters.h"
#include "render/TextDrawing.h"

#include "card/FontSpec.h"
#include "platform/imaging/Image.h"

#include "support_images.h"

#include <QPainter>
#include <QtTest>

#include <optional>

using namespace render;
using namespace testsupport;
using platform::imaging::Image;

Q_DECLARE_METATYPE(render::PictureKind)
Q_DECLARE_METATYPE(render::PicturePlacement)
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// Every case lies in this box: X 10, top 20, 60 x 40.
const QRect kBox(10, 20, 60, 40);

} // namespace

class TestObjectPainters : public QObject
{
    Q_OBJECT

private slots:
    void pictureRectangles_data()
    {
        QTest::addColumn<PictureKind>("kind");
        QTest::addColumn<PicturePlacement>("placement");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<std::optional<QRect>>("want");

        using K = PictureKind;
        using P = PicturePlacement;
        const QSize wide(118, 36), tall(36, 156), small(20, 10), none(0, 0);
        const auto row = [](const char *name, K k, P p, bool fits, QSize picture, std::optional<QRect> want) {
            QTest::newRow(name) << k << p << fits << picture << want;
        };
        // Stretched over the box.
        row("background printed", K::Background, P::Printed, false, wide, QRect(11, 21, 60, 41));
        row("background beneath", K::Background, P::Beneath, false, wide, QRect(11, 21, 60, 41));
        row("background edit", K::Background, P::EditMode, false, wide, QRect(11, 21, 60, 40));
        row("frame printed", K::Frame, P::Printed, false, wide, QRect(11, 19, 60, 40));
        row("frame beneath", K::Frame, P::Beneath, false, wide, QRect(11, 18, 60, 41));
        row("frame edit", K::Frame, P::EditMode, false, wide, QRect(11, 21, 58, 38));
        row("plain printed", K::Plain, P::Printed, false, wide, QRect(11, 18, 60, 40));
        row("plain beneath", K::Plain, P::Beneath, false, wide, QRect(12, 20, 58, 38));
        row("plain edit", K::Plain, P::EditMode, false, wide, QRect(11, 21, 60, 40));
        // Fitted, a picture wider than the box: the width limits. Printed and beneath
        // a frame into the box less 2 (58 wide, the height truncated plus 1); a plain
        // control into its client area plus 1 (59 x 39); a frame's into its client
        // area (58 x 38).
        row("background printed fitted", K::Background, P::Printed, true, wide, QRect(11, 21, 58, 19));
        row("background beneath fitted", K::Background, P::Beneath, true, wide, QRect(11, 21, 58, 19));
        row("background edit fitted", K::Background, P::EditMode, true, wide, QRect(11, 21, 59, 18));
        row("frame printed fitted", K::Frame, P::Printed, true, wide, QRect(11, 19, 58, 18));
        row("frame beneath fitted", K::Frame, P::Beneath, true, wide, QRect(11, 18, 58, 19));
        row("frame edit fitted", K::Frame, P::EditMode, true, QSize(116, 36), QRect(11, 21, 58, 18));
        row("plain printed fitted", K::Plain, P::Printed, true, wide, QRect(11, 18, 58, 18));
        row("plain beneath fitted", K::Plain, P::Beneath, true, wide, QRect(12, 20, 58, 18));
        row("plain edit fitted", K::Plain, P::EditMode, true, wide, QRect(11, 21, 59, 18));
        // Fitted, a picture taller than the box: the height limits.
        row("plain printed fitted tall", K::Plain, P::Printed, true, tall, QRect(11, 18, 9, 38));
        row("plain edit fitted tall", K::Plain, P::EditMode, true, tall, QRect(11, 21, 9, 39));
        row("frame edit fitted tall", K::Frame, P::EditMode, true, QSize(36, 152), QRect(11, 21, 9, 38));
        // The ratios are doubles and the sizes truncated: 58/100 of 50 comes out just
        // under 29, and every card already drawn was drawn so.
        row("plain printed fitted, truncated", K::Plain, P::Printed, true, QSize(100, 50), QRect(11, 18, 58, 29));
        row("plain edit fitted, truncated", K::Plain, P::EditMode, true, QSize(30, 200), QRect(11, 21, 5, 38));
        row("frame edit fitted, truncated", K::Frame, P::EditMode, true, QSize(100, 50), QRect(11, 21, 57, 28));
        // Fitted, a picture smaller than the box keeps its own size.
        row("plain printed fitted small", K::Plain, P::Printed, true, small, QRect(11, 18, 20, 10));
        row("frame beneath fitted small", K::Frame, P::Beneath, true, small, QRect(11, 18, 20, 11));
        row("plain edit fitted small", K::Plain, P::EditMode, true, small, QRect(11, 21, 20, 10));
        row("frame edit fitted small", K::Frame, P::EditMode, true, small, QRect(11, 21, 20, 10));
        // A fitted picture of no size is not drawn at all; stretched, its size does not count.
        row("plain printed fitted none", K::Plain, P::Printed, true, none, std::nullopt);
        row("frame beneath fitted none", K::Frame, P::Beneath, true, none, std::nullopt);
        row("background printed fitted none", K::Background, P::Printed, true, none, std::nullopt);
        row("plain edit fitted none", K::Plain, P::EditMode, true, none, std::nullopt);
        row("frame edit fitted none", K::Frame, P::EditMode, true, none, std::nullopt);
        row("frame printed stretched none", K::Frame, P::Printed, false, none, QRect(11, 19, 60, 40));
    }

    void pictureRectangles()
    {
        QFETCH(PictureKind, kind);
        QFETCH(PicturePlacement, placement);
        QFETCH(bool, fits);
        QFETCH(QSize, picture);
        QFETCH(std::optional<QRect>, want);
        const std::optional<QRect> got = pictureRect(kind, placement, kBox, picture, fits);
        QCOMPARE(got.has_value(), want.has_value());
        if (want)
            QCOMPARE(*got, *want);
    }

    // A control of no client area (narrower than its border) fits nothing into it.
    void editModeFitIntoNothing()
    {
        QCOMPARE(pictureRect(PictureKind::Plain, PicturePlacement::EditMode, QRect(0, 0, 1, 1), QSize(10, 10), true),
                 std::nullopt);
        QCOMPARE(windowFitSize(QSize(10, 10), QSize(-2, 5)), QSize(0, 0));
        QCOMPARE(frameFitSize(QSize(0, 10), QSize(50, 50)), QSize(0, 0));
    }

    // In edit mode a stretched plain picture spans the control's outer size from inside
    // its border, but only what falls inside the border is drawn; the border and beyond
    // stay as they were.
    void editModeStaysInsideTheBorder()
    {
        const QImage picture = allDifferent(30, 20);
        PictureSource source;
        source.shown = Image::fromQImage(picture);
        source.fitFrom = picture.size();
        QImage target(40, 30, QImage::Format_RGB32);
        const QRgb untouched = qRgb(1, 2, 3);
        target.fill(untouched);
        {
            QPainter painter(&target);
            // The control 30 x 20 at (5, 5).
            QVERIFY(drawPicture(painter, PictureKind::Plain, PicturePlacement::EditMode, QRect(5, 5, 30, 20), source));
        }
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                const bool inside = x >= 6 && x < 34 && y >= 6 && y < 24;
                if (inside) {
                    // The picture unscaled (stretched to its own size), its corner at (6, 6).
                    QCOMPARE(target.pixel(x, y), picture.pixel(x - 6, y - 6));
                } else {
                    QCOMPARE(target.pixel(x, y), untouched);
                }
            }
        }
    }

    // A picture the control covers with (its alpha ignored) shows its colours where it
    // is transparent when stretched; fitted, the control has always drawn it with its
    // alpha.
    void editModeOpaqueOnlyWhenStretched_data()
    {
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<bool>("showsBeneath");
        QTest::newRow("stretched, opaque") << false << true << false;
        QTest::newRow("stretched, with its alpha") << false << false << true;
        QTest::newRow("fitted, opaque") << true << true << true;
    }

    void editModeOpaqueOnlyWhenStretched()
    {
        QFETCH(bool, fits);
        QFETCH(bool, opaque);
        QFETCH(bool, showsBeneath);
        QImage picture(12, 12, QImage::Format_ARGB32);
        picture.fill(qRgba(0, 0, 255, 0)); // clear, blue beneath the alpha
        PictureSource source;
        source.shown = Image::fromQImage(picture);
        source.fitFrom = picture.size();
        source.fits = fits;
        source.opaque = opaque;
        QImage target(14, 14, QImage::Format_RGB32);
        target.fill(Qt::white);
        {
            QPainter painter(&target);
            drawPicture(painter, PictureKind::Plain, PicturePlacement::EditMode, QRect(0, 0, 14, 14), source);
        }
        QCOMPARE(target.pixel(5, 5), showsBeneath ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
    }

    // Rotatable text: printed 3 pixels in from the side's edge, the control 2; the
    // reading start and end by the alignment.
    void rotatableLayoutByPlacement_data()
    {
        QTest::addColumn<QChar>("side");
        QTest::addColumn<QChar>("alignment");
        QTest::addColumn<PicturePlacement>("placement");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<double>("alignOffset");
        // Box (10, 20) 60 x 40: right edge 70, bottom 60.
        QTest::newRow("R L printed") << QChar(u'R') << QChar(u'L') << PicturePlacement::Printed << QPoint(67, 20) << 0.0;
        QTest::newRow("R L beneath") << QChar(u'R') << QChar(u'L') << PicturePlacement::Beneath << QPoint(67, 20) << 0.0;
        QTest::newRow("R L edit") << QChar(u'R') << QChar(u'L') << PicturePlacement::EditMode << QPoint(68, 22) << 0.0;
        QTest::newRow("R R edit") << QChar(u'R') << QChar(u'R') << PicturePlacement::EditMode << QPoint(68, 58) << 1.0;
        QTest::newRow("R C edit") << QChar(u'R') << QChar(u'C') << PicturePlacement::EditMode << QPoint(68, 40) << 0.5;
        QTest::newRow("L L printed") << QChar(u'L') << QChar(u'L') << PicturePlacement::Printed << QPoint(13, 60) << 0.0;
        QTest::newRow("L L edit") << QChar(u'L') << QChar(u'L') << PicturePlacement::EditMode << QPoint(12, 58) << 0.0;
        QTest::newRow("L R edit") << QChar(u'L') << QChar(u'R') << PicturePlacement::EditMode << QPoint(12, 22) << 1.0;
    }

    void rotatableLayoutByPlacement()
    {
        QFETCH(QChar, side);
        QFETCH(QChar, alignment);
        QFETCH(PicturePlacement, placement);
        QFETCH(QPoint, start);
        QFETCH(double, alignOffset);
        const QString spec = card::fontspec::emptyRotatable();
        const QList<RotatedLine> lines = rotatableLayout(kBox, spec, alignment, side, QStringLiteral("One\nTwo"), placement);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].start, start);
        QCOMPARE(lines[0].alignOffset, alignOffset);
        // The next line one line height further in from the side's edge.
        const int step = side == u'R' ? -lines[0].height : lines[0].height;
        QCOMPARE(lines[1].start, start + QPoint(step, 0));
        QVERIFY(lines[0].height > 0);
    }
};

QTEST_MAIN(TestObjectPainters)
#include "test_objectpainters.moc"
