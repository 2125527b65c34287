// The card renderer on cards made of real picture files: where each kind of picture
// lies in its box for each placement, a rich-text field's content read once for any
// number of paints, and the card drawn from the slots of a real layout table alike
// whoever draws it.
#include "render/CardRenderer.h"
#include "render/ImageDrawing.h"

#include "card/FontSpec.h"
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

    // A 24-bit background far larger than the card (a scanned page) is drawn from its own
    // pixels: every pixel is the one its 32-bit copy, ANDed in, gives, over the whole card
    // at any scale and in a piece of it as a frame composes it; and no 32-bit copy of the
    // page is made (the cache holds the decoded picture alone).
    void scanDrawnWithoutItsCopy_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("piece"); // card pixels; none: the whole card
        QTest::addColumn<bool>("fits");
        for (const double scale : {1.0, 1.25, 2.0, 6.25 / 4}) {
            QTest::addRow("whole card at %g", scale) << scale << QRect() << false;
            QTest::addRow("whole card at %g, fitted", scale) << scale << QRect() << true;
        }
        QTest::newRow("piece at the top left") << 1.0 << QRect(0, 0, 41, 37) << false;
        QTest::newRow("piece inside") << 1.0 << QRect(33, 21, 59, 48) << false;
        QTest::newRow("piece across the right edge") << 1.0 << QRect(101, 60, 60, 60) << false;
        QTest::newRow("piece inside, fitted") << 1.0 << QRect(17, 9, 70, 50) << true;
    }

    void scanDrawnWithoutItsCopy()
    {
        QFETCH(double, scale);
        QFETCH(QRect, piece);
        QFETCH(bool, fits);
        // Every pixel unlike its neighbours, on odd sizes, so a row or column taken one off shows.
        const QImage scan = allDifferent(1213, 1571).convertToFormat(QImage::Format_RGB888);
        const QString file = bmp(QStringLiteral("scan.bmp"), scan);
        const QString under = bmp(QStringLiteral("underscan.bmp"), solid(3, 3, qRgb(200, 40, 90)));
        card::Card card;
        card.size = QSize(131, 97);
        card[1].descriptor = ObjectDescriptor::picture({3, 2, 123, 91}, QLatin1Char('B'), fits ? QLatin1Char('B') : QLatin1Char('S'), false, 0);
        card[1].content = file;
        card[2].descriptor = ObjectDescriptor::picture({20, 20, 60, 50}, QLatin1Char('U'), QLatin1Char('S'), false, 0);
        card[2].content = under;

        const QRect box = card.placeOf(1);
        const QSize size = fits ? render::fittedSize(box.size(), scan.size()) : box.size();
        const auto drawnOn = [&](QImage &image, const QTransform &world, PictureCache &cache, bool afresh) {
            QPainter painter(&image);
            painter.setTransform(world);
            if (!piece.isNull())
                painter.setClipRect(piece);
            CardRenderer renderer(card, cache);
            renderer.drawPictures(painter, {.pictures = QStringLiteral("U")});
            if (!afresh) {
                renderer.drawPictures(painter, {.pictures = QStringLiteral("B"), .area = piece});
                return;
            }
            // The background's 32-bit copy stretched straight on, ANDed in.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            platform::imaging::drawStretched(painter, cache.turned(file, 0).toQImage().convertToFormat(QImage::Format_RGB32),
                                             box.x() + 1, box.y() + 1, size.width(), size.height() + 1, false);
        };
        const QRect area = piece.isNull() ? QRect(QPoint(0, 0), card.size) : piece;
        const QSize device(int(std::ceil(area.width() * scale - 1e-9)), int(std::ceil(area.height() * scale - 1e-9)));
        const QTransform world = QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(scale, scale);
        QImage want(device, QImage::Format_RGB32);
        want.fill(Qt::white);
        {
            PictureCache cache;
            drawnOn(want, world, cache, true);
        }
        PictureCache cache;
        QImage got(device, QImage::Format_RGB32);
        got.fill(Qt::white);
        drawnOn(got, world, cache, false);
        const QString diff = differences(got, want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const qint64 decodedBytes = cache.decoded(file).toQImage().sizeInBytes()
                                    + cache.decoded(under).toQImage().sizeInBytes();
        QCOMPARE(cache.heldBytes(), decodedBytes);
    }

    // A card printed at full resolution draws its background from the 32-bit copy; where
    // the cache has room for that copy or the decoded picture but not both, the card
    // shown again afterwards is drawn from the copy kept, not from the file decoded
    // anew, and looks as it did.
    void screenAfterPrintDecodesNothingAgain()
    {
        const QImage scan = allDifferent(300, 200).convertToFormat(QImage::Format_RGB888);
        const QString file = bmp(QStringLiteral("printed.bmp"), scan);
        card::Card card;
        card.size = QSize(100, 60);
        card[1].descriptor = ObjectDescriptor::picture({0, 0, 100, 60}, QLatin1Char('B'), QLatin1Char('S'), false, 0);
        card[1].content = file;
        const QImage shown = [&] {
            PictureCache fresh;
            return CardRenderer(card, fresh).pictureLayer({}, 1.0);
        }();
        PictureCache cache(qint64(scan.width()) * scan.height() * 4 + 1024);
        CardRenderer renderer(card, cache);
        QVERIFY(!renderer.pictureLayer({}, 30.0).isNull()); // 3000 x 1800: drawn straight, no scaled copy
        QCOMPARE(cache.decodes(), 1);
        QCOMPARE(renderer.pictureLayer({}, 1.0), shown);
        QCOMPARE(renderer.pictureLayer({}, 1.0), shown);
        QCOMPARE(cache.decodes(), 1);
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

    // A piece of the card drawn alone (as a frame composes the few pixels beneath it)
    // is that piece of the whole card: the objects left out for lying elsewhere are
    // only those that could not have reached it. The pieces touch each object's edges,
    // where a picture lands a pixel or two outside its box.
    void pieceIsThePieceOfTheWholeCard_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("piece");
        const int printed = int(PicturePlacement::Printed), beneath = int(PicturePlacement::Beneath);
        // The objects' boxes (see pieceCard): picture 20,16 40x30; frame 70,40 36x30;
        // rich text 12,60 50x24; rotatable text 110,10 24x70.
        const QList<std::pair<const char *, QRect>> pieces = {
            {"left of the picture", QRect(16, 20, 4, 10)},   {"right of the picture", QRect(60, 20, 3, 10)},
            {"above the picture", QRect(25, 11, 10, 5)},     {"below the picture", QRect(25, 46, 10, 4)},
            {"inside the frame", QRect(80, 45, 8, 8)},       {"under the frame's edge", QRect(104, 62, 6, 12)},
            {"across the rich text", QRect(8, 56, 30, 10)},  {"off every box", QRect(138, 84, 10, 10)},
            {"beside the rotatable text", QRect(132, 30, 8, 8)}, {"one pixel", QRect(60, 46, 1, 1)},
        };
        for (const auto &[name, piece] : pieces) {
            QTest::addRow("%s, printed", name) << printed << piece;
            QTest::addRow("%s, beneath", name) << beneath << piece;
        }
    }

    void pieceIsThePieceOfTheWholeCard()
    {
        QFETCH(int, placement);
        QFETCH(QRect, piece);
        const card::Card card = pieceCard();
        PictureCache cache;
        CardRenderer renderer(card, cache);
        const CardLayers whole{.placement = PicturePlacement(placement)};
        QImage all(card.size, QImage::Format_RGB32);
        all.fill(Qt::white);
        {
            QPainter painter(&all);
            renderer.drawPictures(painter, whole);
            renderer.drawTexts(painter);
        }
        QImage alone(piece.size(), QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.translate(-piece.topLeft());
            painter.setClipRect(piece);
            CardLayers layers = whole;
            layers.area = piece;
            renderer.drawPictures(painter, layers);
            renderer.drawTexts(painter, piece);
        }
        const QString diff = differences(alone, all.copy(piece));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The key to a piece changes with whatever can reach into it and with nothing else:
    // an object moved elsewhere leaves the piece's key (and so the frame's painted
    // pixels) alone; moved to within a pixel or two of it, or changed where the piece
    // shows it, the key changes. Rotatable text may run out of its box: any change of
    // it counts everywhere.
    void pieceKeyFollowsWhatReachesIt_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("keyChanges");
        QTest::newRow("picture moved, still far") << 0 << false;
        QTest::newRow("picture moved to just beside the piece") << 1 << true;
        QTest::newRow("rich text far away edited") << 2 << false;
        QTest::newRow("rotatable text edited") << 3 << true;
        QTest::newRow("background picture changed") << 4 << true;
        QTest::newRow("picture beneath the piece turned") << 5 << true;
        QTest::newRow("frame far away given another picture") << 6 << false;
    }

    void pieceKeyFollowsWhatReachesIt()
    {
        QFETCH(int, change);
        QFETCH(bool, keyChanges);
        card::Card card = pieceCard();
        // A background under everything, and a second picture under the piece.
        const auto place = [&card](const QRect &r) { return card.geometry().fromWidget(r); };
        card[5].descriptor = ObjectDescriptor::picture(place(QRect(0, 0, 150, 100)), QLatin1Char('B'), QLatin1Char('S'), false, 0);
        card[5].content = bmp(QStringLiteral("paper.bmp"), solid(5, 5, qRgb(250, 240, 220)));
        card[6].descriptor = ObjectDescriptor::picture(place(QRect(128, 4, 20, 14)), QLatin1Char('O'), QLatin1Char('S'), false, 0);
        card[6].content = bmp(QStringLiteral("seal.bmp"), solid(4, 3, qRgb(150, 0, 0)));
        const QRect piece(130, 5, 16, 12); // top right, off the picture (slot 1) and the frame
        PictureCache cache;
        const CardLayers layers{.exceptSlot = 2, .placement = PicturePlacement::Beneath, .area = piece};
        const QByteArray before = CardRenderer(card, cache).drawingKey(layers, 1.0, true);
        QCOMPARE(CardRenderer(card, cache).drawingKey(layers, 1.0, true), before);
        const auto moveTo = [&](int slot, const QRect &r) {
            card[slot].descriptor.setBox(place(r), ObjectDescriptor::NumberStyle::LeadingBlanks);
        };
        switch (change) {
        case 0: moveTo(1, QRect(30, 50, 40, 30)); break;
        case 1:
            // Its box ends just left of the piece; the picture is drawn a pixel past it.
            moveTo(1, QRect(piece.left() - 40, 10, 40, 30));
            QVERIFY(!card.placeOf(1).intersects(piece));
            break;
        case 2: card[3].content = richText(QStringLiteral("Gloria"), 10); break;
        case 3: card[4].content = QStringLiteral("Pax"); break;
        case 4: card[5].content = bmp(QStringLiteral("paper2.bmp"), solid(5, 5, qRgb(230, 250, 220))); break;
        case 5: card[6].descriptor.setRotation(90); break;
        case 6: card[2].content = bmp(QStringLiteral("frame2.bmp"), solid(6, 6, qRgb(0, 90, 0))); break;
        }
        QCOMPARE(CardRenderer(card, cache).drawingKey(layers, 1.0, true) != before, keyChanges);
    }

private:
    // A card of each kind of object, for drawing pieces of: a stretched picture, a
    // frame (its key colour in the middle), a rich-text field with a fill and a
    // rotatable text field, over a card of 150 x 100.
    card::Card pieceCard()
    {
        card::Card card;
        card.size = QSize(150, 100);
        QImage ramp(23, 17, QImage::Format_RGB888);
        for (int y = 0; y < ramp.height(); ++y)
            for (int x = 0; x < ramp.width(); ++x)
                ramp.setPixel(x, y, qRgb((x * 11) % 256, (y * 13) % 256, (x * y * 3) % 256));
        const auto up = [&card](int x, int top, int w, int h) { return card.geometry().fromWidget(QRect(x, top, w, h)); };
        card[1].descriptor = ObjectDescriptor::picture(up(20, 16, 40, 30), QLatin1Char('O'), QLatin1Char('S'), false, 0);
        card[1].content = bmp(QStringLiteral("ramp.bmp"), ramp);
        QImage frame(12, 12, QImage::Format_RGB888);
        frame.fill(QColor::fromRgb(qRgb(220, 196, 223)));
        QPainter(&frame).fillRect(QRect(0, 0, 12, 3), QColor(0, 120, 0));
        card[2].descriptor = ObjectDescriptor::picture(up(70, 40, 36, 30), QLatin1Char('O'), QLatin1Char('S'), true, 0);
        card[2].content = bmp(QStringLiteral("frame.bmp"), frame);
        card[3].descriptor = ObjectDescriptor::richText(up(12, 60, 50, 24), QLatin1Char('L'));
        card[3].descriptor.setColour(QColor(255, 255, 0));
        card[3].content = richText(QStringLiteral("Requiescat"), 10);
        card[4].descriptor = ObjectDescriptor::rotatableText(up(110, 10, 24, 70), card::fontspec::newRotatableText(),
                                                             QLatin1Char('C'), QLatin1Char('R'));
        card[4].content = QStringLiteral("In memoriam");
        return card;
    }
};

QTEST_MAIN(TestCardRenderer)
#include "test_cardrenderer.moc"
