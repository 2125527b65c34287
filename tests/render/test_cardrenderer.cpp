// The card renderer on cards made of real picture files: where each kind of picture
// lies in its box for each placement, a rich-text field's content read once for any
// number of paints, and the card drawn from the slots of a real layout table alike
// whoever draws it.
#include "render/CardRenderer.h"
#include "render/ImageDrawing.h"

#include "card/ObjectDescriptor.h"
#include "render/PictureCache.h"
#include "platform/imaging/Image.h"

#include "support_card.h"
#include "support_images.h"

#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <QtTest>

using namespace testsupport;
using card::ObjectDescriptor;
using render::CardLayers;
using render::CardRenderer;
using render::PicturePlacement;
using render::PictureCache;

namespace {

constexpr QRgb kInk = qRgb(40, 90, 160);

// The smallest rectangle holding every pixel that is not white; empty for none.
QRect inked(const QImage &image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

class TestCardRenderer : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString bmp(const QString &name, const QImage &img) { return writeFile(tmp_.filePath(name), encodedByQt(img, "BMP")); }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // Each kind of picture, fitted or stretched, printed and beneath a frame: the
    // rectangle it covers, from the slot's box (X, top, W, H) and the fitted size.
    void placement_data()
    {
        QTest::addColumn<QChar>("layer");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("offsets"); // added to X, top, W (or zW), H (or zH)
        const int printed = int(PicturePlacement::Printed), beneath = int(PicturePlacement::Beneath);
        const QChar O = QLatin1Char('O'), B = QLatin1Char('B');
        QTest::newRow("background, printed") << B << false << false << printed << QRect(1, 1, 0, 1);
        QTest::newRow("background fitted, printed") << B << false << true << printed << QRect(1, 1, 0, 1);
        QTest::newRow("background, beneath") << B << false << false << beneath << QRect(1, 1, 0, 1);
        QTest::newRow("background fitted, beneath") << B << false << true << beneath << QRect(1, 1, 0, 1);
        QTest::newRow("frame, printed") << O << true << false << printed << QRect(1, -1, 0, 0);
        QTest::newRow("frame fitted, printed") << O << true << true << printed << QRect(1, -1, 0, 0);
        QTest::newRow("frame, beneath") << O << true << false << beneath << QRect(1, -2, 0, 1);
        QTest::newRow("frame fitted, beneath") << O << true << true << beneath << QRect(1, -2, 0, 1);
        QTest::newRow("picture, printed") << O << false << false << printed << QRect(1, -2, 0, 0);
        QTest::newRow("picture fitted, printed") << O << false << true << printed << QRect(1, -2, 0, 0);
        QTest::newRow("picture, beneath") << O << false << false << beneath << QRect(2, 0, -2, -2);
        QTest::newRow("picture fitted, beneath") << O << false << true << beneath << QRect(2, 0, 0, 0);
    }

    void placement()
    {
        QFETCH(QChar, layer);
        QFETCH(bool, frame);
        QFETCH(bool, fits);
        QFETCH(int, placement);
        QFETCH(QRect, offsets);

        // Wider than its box, so fitting it shrinks it to the box's width.
        const QImage ink = solid(90, 20, kInk);
        card::Card card;
        card.size = QSize(120, 100);
        card[5].descriptor = ObjectDescriptor::picture({20, 30, 50, 40}, layer, fits ? QLatin1Char('B') : QLatin1Char('S'), frame, 0);
        card[5].content = bmp(QStringLiteral("ink.bmp"), ink);

        PictureCache cache;
        CardRenderer renderer(card, cache);
        const QImage drawn = renderer.pictureLayer({.placement = PicturePlacement(placement)}, 1.0);
        const QRect box = card.placeOf(5);
        const QSize size = fits ? render::fittedSize(box.size(), ink.size()) : box.size();
        const QRect want(box.x() + offsets.x(), box.y() + offsets.y(), size.width() + offsets.width(),
                         size.height() + offsets.height());
        QCOMPARE(inked(drawn), want);
        QCOMPARE(drawn.pixel(want.center()) & 0xFFFFFF, kInk & 0xFFFFFF);
    }

    // A rich-text field's stored content is read once however often the card is drawn,
    // by one renderer or another; a changed content is read again, and drawn as changed.
    void richTextReadOnce()
    {
        PictureCache cache;
        card::Card card;
        card.size = QSize(200, 80);
        card[1].descriptor = ObjectDescriptor::richText({10, 10, 180, 60}, QLatin1Char('L'));
        card[1].content = richText(QStringLiteral("Requiescat in pace"), 14);

        const auto drawn = [&cache](const card::Card &c) {
            QImage image(c.size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            CardRenderer(c, cache).drawTexts(painter);
            return image;
        };
        const QImage first = drawn(card);
        QVERIFY(!inked(first).isEmpty());
        QCOMPARE(cache.textReads(), 1);
        QCOMPARE(drawn(card), first);
        QCOMPARE(cache.textReads(), 1);

        card[1].content = richText(QStringLiteral("Amen"), 14);
        const QImage changed = drawn(card);
        QCOMPARE(cache.textReads(), 2);
        QVERIFY(changed != first);
        // Back to the first text: still kept, drawn as before.
        card[1].content = richText(QStringLiteral("Requiescat in pace"), 14);
        QCOMPARE(drawn(card), first);
        QCOMPARE(cache.textReads(), 2);
    }

    // A picture larger than its place is scaled once and kept: the card composed again
    // (after a move elsewhere, or at once) blits the kept copy, and every pixel is the
    // one drawing the picture afresh gives, at any scale of the painter.
    void scaledOnceSamePixels_data()
    {
        QTest::addColumn<int>("kind"); // 0 background ANDed in, 1 frame keyed, 2 plain picture
        QTest::addColumn<double>("scale");
        const char *const kinds[] = {"background", "frame", "picture"};
        for (int kind = 0; kind < 3; ++kind)
            for (const double scale : {1.0, 1.5, 2.0, 1.3})
                QTest::addRow("%s at %g", kinds[kind], scale) << kind << scale;
    }

    void scaledOnceSamePixels()
    {
        QFETCH(int, kind);
        QFETCH(double, scale);
        // Every pixel unlike its neighbours, some of them the key colour, on an odd size,
        // so a sample taken one pixel off shows.
        QImage big = allDifferent(331, 257).convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < big.height(); y += 7)
            for (int x = y % 5; x < big.width(); x += 9)
                big.setPixel(x, y, qRgb(220, 196, 223));
        const QString file = bmp(QStringLiteral("big%1.bmp").arg(kind), big);
        const QString under = bmp(QStringLiteral("under.bmp"), solid(3, 3, qRgb(200, 40, 90)));

        card::Card card;
        card.size = QSize(150, 110);
        const QChar layer = kind == 0 ? QLatin1Char('B') : QLatin1Char('O');
        card[1].descriptor = ObjectDescriptor::picture({7, 9, 121, 83}, layer, QLatin1Char('S'), kind == 1, 0);
        card[1].content = file;
        // Something beneath, for the background to be ANDed onto and the frame laid over.
        card[2].descriptor = ObjectDescriptor::picture({20, 20, 60, 60}, QLatin1Char('U'), QLatin1Char('S'), false, 0);
        card[2].content = under;

        // Drawn afresh: the same card, each picture scaled straight onto the layer.
        const QRect box = card.placeOf(1);
        const QSize size(int(std::ceil(card.size.width() * scale - 1e-9)), int(std::ceil(card.size.height() * scale - 1e-9)));
        QImage afresh(size, QImage::Format_RGB32);
        afresh.fill(Qt::white);
        {
            PictureCache cache;
            QPainter painter(&afresh);
            painter.scale(double(size.width()) / card.size.width(), double(size.height()) / card.size.height());
            CardRenderer(card, cache).drawPictures(painter, {.pictures = QStringLiteral("U")});
            // Each picture scaled straight onto the layer, as drawn before any was kept
            // scaled: the printed placement of the table in render/CardRenderer.h.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            if (kind == 0) {
                painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                platform::imaging::drawStretched(painter, cache.turned(file, 0).toQImage().convertToFormat(QImage::Format_RGB32),
                                                 box.x() + 1, box.y() + 1, box.width(), box.height() + 1, false);
            } else if (kind == 1) {
                render::detail::drawKeyedFrame(painter, box.x() + 1, box.y() - 1, box.width(), box.height(),
                                               cache.keyed(file, 0));
            } else {
                platform::imaging::drawStretched(painter, cache.decoded(file).toQImage(), box.x() + 1, box.y() - 2,
                                                 box.width(), box.height(), false);
            }
            QCOMPARE(cache.scalings(), 0);
        }

        PictureCache cache;
        CardRenderer renderer(card, cache);
        const QImage first = renderer.pictureLayer({}, scale);
        QCOMPARE(cache.scalings(), 1);
        QString diff = differences(first, afresh);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const QImage again = renderer.pictureLayer({}, scale);
        QCOMPARE(cache.scalings(), 1);
        QCOMPARE(again, first);
    }

    // A frame composing the card beneath itself leaves itself out, and only itself.
    void exceptSlotLeavesOneFrameOut()
    {
        card::Card card;
        card.size = QSize(100, 60);
        const QString red = bmp(QStringLiteral("red.bmp"), solid(4, 4, qRgb(255, 0, 0)));
        const QString blue = bmp(QStringLiteral("blue.bmp"), solid(4, 4, qRgb(0, 0, 255)));
        card[1].descriptor = ObjectDescriptor::picture({5, 10, 30, 30}, QLatin1Char('O'), QLatin1Char('S'), true, 0);
        card[1].content = red;
        card[2].descriptor = ObjectDescriptor::picture({50, 10, 30, 30}, QLatin1Char('O'), QLatin1Char('S'), true, 0);
        card[2].content = blue;
        PictureCache cache;
        CardRenderer renderer(card, cache);
        const QImage all = renderer.pictureLayer({}, 1.0);
        const QImage without1 = renderer.pictureLayer({.exceptSlot = 1}, 1.0);
        QCOMPARE(inked(without1), inked(renderer.pictureLayer({.exceptSlot = 1}, 1.0)));
        QVERIFY(inked(all).contains(card.placeOf(1).center()));
        QCOMPARE(without1.pixel(card.placeOf(1).center()) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(without1.pixel(card.placeOf(2).center()) & 0xFFFFFF, 0x0000FFu);
        QVERIFY(renderer.drawingKey({.exceptSlot = 1}, 1.0, false) != renderer.drawingKey({}, 1.0, false));
    }
};

QTEST_MAIN(TestCardRenderer)
#include "test_cardrenderer.moc"
