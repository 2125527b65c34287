// The bitmap drawing object: rows and palettes of real pictures packed as a scanner packs
// them, and what a window shows once the object is attached to it.
#include "KivDibFixtures.h"
#include "classlib/controls/KivDibObject.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

using namespace library;

Q_DECLARE_METATYPE(testdib::Options)

namespace {

// Deep copy, so the vector that pack returns may die as soon as the test row is built.
// paletteFromColourTable turns the bytes back into a vector.
QByteArray bytesOf(const std::vector<uint8_t> &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

// Red climbs, blue falls and green steps by seven, so the entries differ in all three channels and
// swapped channels show up. greys(3) gives (0,0,255), (127,7,128) and (255,14,0). std::max keeps
// the divisor at 1 for a table of one entry, where n - 1 would be zero.
QList<QRgb> greys(int n)
{
    QList<QRgb> table;
    for (int i = 0; i < n; ++i)
        table.append(qRgb(i * 255 / std::max(1, n - 1), (i * 7) % 256, 255 - i * 255 / std::max(1, n - 1)));
    return table;
}

// A picture of 13 x 7 for a bitmap of that many bits a pixel (indexed up to 8): the odd
// width makes every row need padding.
QImage paddedPicture(int bits) { return bits <= 8 ? testdib::stripes(13, 7, greys(1 << bits)) : testdib::placePicture(13, 7); }

// Shared, because a drawing object and the test may both hold the bitmap; the destroy test relies
// on looking at it after the object has let go.
std::shared_ptr<KIVDIB> dibOf(const QImage &picture, const testdib::Options &o = {})
{
    return std::make_shared<KIVDIB>(testdib::block(testdib::pack(picture, o)));
}

// A window of white that shows what is drawn on it.
struct Window
{
    QWidget widget;
    Window()
    {
        // Large enough for the rectangles that the placement and sharing tests draw, with the
        // pixels just past their right and bottom edges still inside.
        widget.resize(160, 100);
        QPalette white = widget.palette();
        white.setColor(QPalette::Window, Qt::white);
        widget.setPalette(white);
        // Has Qt fill the widget with the palette's Window colour before anything is painted, so a
        // pixel that no object touched reads as white.
        widget.setAutoFillBackground(true);
    }
    // grab paints the widget anew on each call without showing it on a screen, so a change made
    // since the last call, such as an object detached, is seen in the next picture.
    QImage shown() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once for
// each of its rows. The slots build their own bitmaps, objects and windows, so none depends on
// another having run. Bitmaps come from real pictures packed into bytes; damage is done to those
// bytes before they are put into a block.
class TestKivDibObject : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfRealPictures_data();
    void rowsOfRealPictures();
    void paletteFromColourTable_data();
    void paletteFromColourTable();
    void drawnAtOriginAndSize_data();
    void drawnAtOriginAndSize();
    void destroyFreesTheBitmapAndDrawsNothing();
    void damagedBitmapDrawsNothing();
    void rowsCutShortAreRefused_data();
    void rowsCutShortAreRefused();
    void extremeSizes_data();
    void extremeSizes();
    void objectsShareAWindow();
};

// Ten rows: five depths, each in both row orders. Depths up to 8 go through a colour table, while
// 24 and 32 bits carry the colour in the pixel itself.
void TestKivDibObject::rowsOfRealPictures_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("topDown");
    for (int bits : {1, 4, 8, 24, 32}) {
        QTest::addRow("%d bits bottom-up", bits) << bits << false;
        QTest::addRow("%d bits top-down", bits) << bits << true;
    }
}

// A round trip: the picture is packed, read back through dibPicture and compared pixel by pixel
// with its source. At 24 bits a row of 13 pixels has 39 bytes and is padded to 40, so a reader
// that ignored the padding would slip by one byte a row.
void TestKivDibObject::rowsOfRealPictures()
{
    QFETCH(int, bits);
    QFETCH(bool, topDown);
    const QImage picture = paddedPicture(bits);
    testdib::Options o;
    o.bits = bits;
    o.topDown = topDown;
    KIVDIB dib(testdib::block(testdib::pack(picture, o)));
    const QImage rows = dibPicture(dib.block()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(rows.size(), QSize(13, 7));
    // Both sides are brought to RGB32 so that indexed pictures are compared by colour and not by
    // palette index.
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            QCOMPARE(QColor(rows.pixel(x, y)), QColor(expected.pixel(x, y)));
}

void TestKivDibObject::paletteFromColourTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QRgb>>("palette");
    testdib::Options eight;
    eight.bits = 8;
    testdib::Options eightUncounted = eight;
    // Leaves the header's colour count at zero, in which case the table's length follows from the
    // depth: 256 entries at 8 bits.
    eightUncounted.countColours = false;
    testdib::Options four;
    four.bits = 4;
    testdib::Options one;
    one.bits = 1;
    testdib::Options core = eight;
    core.coreHeader = true;
    const QList<QRgb> full = greys(256);
    QTest::newRow("8 bits, 0 colours used: 256 entries") << bytesOf(testdib::pack(testdib::stripes(5, 3, full), eightUncounted)) << full;
    QTest::newRow("8 bits, 3 colours used") << bytesOf(testdib::pack(testdib::stripes(5, 3, greys(3)), eight)) << greys(3);
    QTest::newRow("4 bits") << bytesOf(testdib::pack(testdib::stripes(5, 3, greys(16)), four)) << greys(16);
    QTest::newRow("1 bit") << bytesOf(testdib::pack(testdib::stripes(5, 3, {qRgb(0, 0, 0), qRgb(255, 255, 255)}), one))
                           << QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    QTest::newRow("24 bits: none") << bytesOf(testdib::pack(testdib::placePicture(5, 3))) << QList<QRgb>();
    // With the count at zero the table is taken to be 256 entries of four bytes, 1024 bytes after
    // the header. The picture brings only three colours and three padded rows of 8 bytes, so such
    // a table would end past the block, and an empty palette is expected.
    QTest::newRow("table longer than the block: none")
        << bytesOf(testdib::pack(testdib::stripes(5, 3, greys(3)), eightUncounted)) << QList<QRgb>();
    // The picture has three colours, yet the palette is expected to be empty for this kind of
    // header.
    QTest::newRow("12-byte header: none") << bytesOf(testdib::pack(testdib::stripes(5, 3, greys(3)), core)) << QList<QRgb>();
}

// The palette is asked of an object that was never given a window, so it has to come from the
// bitmap alone.
void TestKivDibObject::paletteFromColourTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QRgb>, palette);
    auto dib = std::make_shared<KIVDIB>(testdib::block(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    KIVDIBOBJECT object(QPoint(0, 0), std::nullopt, dib);
    QCOMPARE(object.PALETTE(), palette);
}

// The size column is used only where givenSize is true; drawn is the extent expected on the
// window.
void TestKivDibObject::drawnAtOriginAndSize_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<bool>("givenSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<bool>("topDown");
    QTest::newRow("no size: the bitmap's own") << QPoint(30, 10) << false << QSize() << QSize(20, 12) << false;
    QTest::newRow("no size, top-down bitmap") << QPoint(30, 10) << false << QSize() << QSize(20, 12) << true;
    QTest::newRow("stretched twice") << QPoint(5, 7) << true << QSize(40, 24) << QSize(40, 24) << false;
    QTest::newRow("wider only") << QPoint(0, 0) << true << QSize(60, 12) << QSize(60, 12) << false;
    // A zero in one direction drops the whole given size: the result is 20 x 12, not 20 x 50.
    QTest::newRow("width 0: own size") << QPoint(30, 10) << true << QSize(0, 50) << QSize(20, 12) << false;
    QTest::newRow("height 0: own size") << QPoint(12, 40) << true << QSize(70, 0) << QSize(20, 12) << true;
}

void TestKivDibObject::drawnAtOriginAndSize()
{
    QFETCH(QPoint, origin);
    QFETCH(bool, givenSize);
    QFETCH(QSize, size);
    QFETCH(QSize, drawn);
    QFETCH(bool, topDown);
    const QImage picture = testdib::placePicture(20, 12);
    testdib::Options o;
    o.topDown = topDown;
    KIVDIBOBJECT object(origin, givenSize ? std::optional<QSize>(size) : std::nullopt, dibOf(picture, o));
    // With no size given, the object reports the bitmap's own. The top-down row checks that a
    // negative height in the header comes out as 12.
    if (!givenSize)
        QCOMPARE(object.SIZE(), QSize(20, 12));
    Window window;
    // Attaching is enough for the object to appear at the widget's next painting; DRAW is not
    // called here.
    object.__SETWINDOW(&window.widget);
    const QImage shown = window.shown();
    // QRect's right and bottom are inclusive: origin (30,10) with 20 x 12 ends at (49,21). One
    // more than either is therefore the first pixel outside.
    const QRect r(origin, drawn);
    // The corners land where they belong, and nothing outside the rectangle is touched.
    QCOMPARE(QColor(shown.pixel(r.topLeft())), QColor(picture.pixel(0, 0)));
    // The four corners must keep their exact colours even when stretched. They also tell a flipped
    // or mirrored picture from an upright one.
    QCOMPARE(QColor(shown.pixel(r.bottomRight())), QColor(picture.pixel(19, 11)));
    QCOMPARE(QColor(shown.pixel(r.right(), r.top())), QColor(picture.pixel(19, 0)));
    QCOMPARE(QColor(shown.pixel(r.left(), r.bottom())), QColor(picture.pixel(0, 11)));
    QCOMPARE(QColor(shown.pixel(r.right() + 1, r.top())), QColor(Qt::white));
    QCOMPARE(QColor(shown.pixel(r.left(), r.bottom() + 1)), QColor(Qt::white));
    // A rectangle that starts at 0 has no pixel to its left, and reading x = -1 would be outside
    // the image. The "wider only" row skips this check and the one above the top edge.
    if (r.left() > 0)
        QCOMPARE(QColor(shown.pixel(r.left() - 1, r.top())), QColor(Qt::white));
    if (r.top() > 0)
        QCOMPARE(QColor(shown.pixel(r.left(), r.top() - 1)), QColor(Qt::white));
}

void TestKivDibObject::destroyFreesTheBitmapAndDrawsNothing()
{
    // Counted before the bitmap is made, so the later checks hold whatever other blocks are alive.
    const std::size_t before = liveGlobalBlocks();
    auto dib = dibOf(testdib::placePicture(20, 12));
    QCOMPARE(liveGlobalBlocks(), before + 1);
    KIVDIBOBJECT object(QPoint(30, 10), std::nullopt, dib);
    // Declared after the object, so it is destroyed first, with the object still attached. The
    // object's own destruction must cope with a window that is already gone.
    Window window;
    object.__SETWINDOW(&window.widget);
    object.DRAW();
    QCOMPARE(QColor(window.shown().pixel(30, 10)), QColor(qRgb(0, 0, 255)));
    // The object drops its reference and the memory is freed at once, although the local pointer
    // still keeps the KIVDIB alive. That is why its HANDLE is empty afterwards and the block count
    // is back where it began.
    object.DESTROY();
    QVERIFY(!object.DIB());
    QVERIFY(!dib->HANDLE());
    QCOMPARE(liveGlobalBlocks(), before);
    QCOMPARE(QColor(window.shown().pixel(30, 10)), QColor(Qt::white));
    // Drawing an emptied object paints nothing and fails nothing.
    QImage canvas(50, 50, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Painted through a painter of the test's own, which reaches the emptied object without going
    // through a window.
    object.paint(painter);
    painter.end();
    QCOMPARE(QColor(canvas.pixel(30, 10)), QColor(Qt::white));
}

void TestKivDibObject::damagedBitmapDrawsNothing()
{
    QImage canvas(60, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    std::vector<uint8_t> bytes = testdib::pack(testdib::stripes(8, 8, greys(3)), [] {
        testdib::Options o;
        o.bits = 8;
        return o;
    }());
    // A colour count that would put the pixels far past the block's end.
    testdib::put32(bytes, 32, 0x40000000);
    // The count multiplied by four bytes an entry is 0x100000000, which wraps to zero in 32 bits.
    // The bounds check has to work in a wider type, or this table would seem to take no room at
    // all.
    KIVDIB damaged(testdib::block(bytes));
    QVERIFY(!paintDib(painter, damaged.block(), 0, 0, 0, 0));
    // Thirty bytes are fewer than the 40 of the header itself, so not even its fields may all be
    // read. A given size of 40 x 40 must not get round that check.
    KIVDIB truncated(testdib::block(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30)));
    QVERIFY(!paintDib(painter, truncated.block(), 0, 0, 40, 40));
    QVERIFY(!paintDib(painter, nullptr, 0, 0, 0, 0));
    painter.end();
    QCOMPARE(QColor(canvas.pixel(0, 0)), QColor(Qt::white));
}

void TestKivDibObject::rowsCutShortAreRefused_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<bool>("coreHeader");
    QTest::addColumn<int>("cut"); // bytes taken off the end of the rows
    // The byte taken off is padding: 39 of the row's 40 bytes are pixels. The block is refused all
    // the same, as rows must be there in full.
    QTest::newRow("24 bits, one byte short") << 24 << false << false << 1;
    QTest::newRow("24 bits top-down, one row short") << 24 << true << false << 40;
    // A row is 13 pixels of 4 bytes, 52 in all, and needs no padding; four of them make 208 bytes.
    QTest::newRow("32 bits, four rows short") << 32 << false << false << 13 * 4 * 4;
    QTest::newRow("8 bits, one byte short") << 8 << false << false << 1;
    // Thirteen bits fit in two bytes, which are padded to four, so four bytes are one row.
    QTest::newRow("1 bit, 12-byte header, one row short") << 1 << false << true << 4;
    // The control row: it shows that the refusals above come from the missing bytes and not from
    // the way the test is set up.
    QTest::newRow("whole: drawn") << 24 << false << false << 0;
}

void TestKivDibObject::rowsCutShortAreRefused()
{
    QFETCH(int, bits);
    QFETCH(bool, topDown);
    QFETCH(bool, coreHeader);
    QFETCH(int, cut);
    const QImage picture = paddedPicture(bits);
    testdib::Options o;
    o.bits = bits;
    o.topDown = topDown;
    o.coreHeader = coreHeader;
    std::vector<uint8_t> bytes = testdib::pack(picture, o);
    // The rows lie at the end of the block, so only they are shortened. The header still announces
    // all seven.
    bytes.resize(bytes.size() - std::size_t(cut));
    KIVDIB dib(testdib::block(bytes));
    // Reading and painting must agree: where dibPicture gives a null image, paintDib returns false
    // and leaves the canvas white.
    QCOMPARE(dibPicture(dib.block()).isNull(), cut > 0);

    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QCOMPARE(paintDib(painter, dib.block(), 0, 0, 0, 0), cut == 0);
    painter.end();
    const QColor first = QColor(picture.convertToFormat(QImage::Format_RGB32).pixel(0, 0));
    QCOMPARE(QColor(canvas.pixel(0, 0)), cut > 0 ? QColor(Qt::white) : first);
}

void TestKivDibObject::extremeSizes_data()
{
    QTest::addColumn<int>("dibWidth"); // as the header says
    QTest::addColumn<int>("dibHeight");
    QTest::addColumn<bool>("givenSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("objectSize");
    QTest::addColumn<bool>("drawn");
    // The least int has no positive counterpart: negating -2147483648 overflows. The rows below
    // expect the largest int as its magnitude.
    const int least = std::numeric_limits<int>::min();
    const int most = std::numeric_limits<int>::max();
    QTest::newRow("bitmap of the least height") << 20 << least << false << QSize() << QSize(20, most) << false;
    QTest::newRow("bitmap of the least width and height") << least << least << false << QSize() << QSize(most, most) << false;
    // A given size is reported back as it is, even when negative. The bitmap is still expected at
    // the origin, with nothing to its left.
    QTest::newRow("object of the least width") << 20 << 12 << true << QSize(least, 12) << QSize(least, 12) << true;
    // The right edge would be 30 + 2147483647, more than an int holds, so the drawing must not
    // depend on that sum.
    QTest::newRow("object of the largest size") << 20 << 12 << true << QSize(most, most) << QSize(most, most) << true;
}

void TestKivDibObject::extremeSizes()
{
    QFETCH(int, dibWidth);
    QFETCH(int, dibHeight);
    QFETCH(bool, givenSize);
    QFETCH(QSize, size);
    QFETCH(QSize, objectSize);
    QFETCH(bool, drawn);
    std::vector<uint8_t> bytes = testdib::pack(testdib::placePicture(20, 12));
    // Offsets 4 and 8 are the width and height in the 40-byte header. The rows stay those of a 20
    // x 12 picture, so a huge height claims far more than the block holds.
    testdib::put32(bytes, 4, uint32_t(dibWidth));
    testdib::put32(bytes, 8, uint32_t(dibHeight));
    KIVDIBOBJECT object(QPoint(30, 10), givenSize ? std::optional<QSize>(size) : std::nullopt,
                        std::make_shared<KIVDIB>(testdib::block(bytes)));
    QCOMPARE(object.SIZE(), objectSize);
    Window window;
    object.__SETWINDOW(&window.widget);
    object.DRAW();
    const QImage shown = window.shown();
    // A bitmap that cannot be drawn leaves the window as it was; one stretched past the
    // window fills it from the object's origin on.
    QCOMPARE(QColor(shown.pixel(30, 10)), drawn ? QColor(qRgb(0, 0, 255)) : QColor(Qt::white));
    QCOMPARE(QColor(shown.pixel(29, 10)), QColor(Qt::white));
    QCOMPARE(QColor(shown.pixel(30, 9)), QColor(Qt::white));
}

void TestKivDibObject::objectsShareAWindow()
{
    // Three bitmaps of one colour each; the second overlaps the first's lower right corner.
    auto plain = [](QRgb colour) {
        // Every bitmap is 20 x 12: the first covers (10,10) to (29,21) and the second (20,16) to
        // (39,27). They overlap from (20,16) to (29,21), where the probe at (25,18) lies.
        QImage picture(20, 12, QImage::Format_RGB32);
        picture.fill(colour);
        return dibOf(picture);
    };
    KIVDIBOBJECT first(QPoint(10, 10), std::nullopt, plain(qRgb(255, 0, 0)));
    KIVDIBOBJECT second(QPoint(20, 16), std::nullopt, plain(qRgb(0, 0, 255)));
    // Held by pointer so that it can be destroyed in mid-test while still attached.
    auto third = std::make_unique<KIVDIBOBJECT>(QPoint(100, 60), std::nullopt, plain(qRgb(0, 160, 0)));
    Window window;
    // The order of attaching is the order of painting, so the second object covers the first where
    // they overlap.
    first.__SETWINDOW(&window.widget);
    second.__SETWINDOW(&window.widget);
    third->__SETWINDOW(&window.widget);
    QImage shown = window.shown();
    QCOMPARE(QColor(shown.pixel(10, 10)), QColor(qRgb(255, 0, 0)));
    QCOMPARE(QColor(shown.pixel(25, 18)), QColor(qRgb(0, 0, 255))); // the later one on top
    QCOMPARE(QColor(shown.pixel(39, 27)), QColor(qRgb(0, 0, 255)));
    QCOMPARE(QColor(shown.pixel(100, 60)), QColor(qRgb(0, 160, 0)));

    // One leaving, one going away: the others stay.
    first.__SETWINDOW(nullptr);
    // The object must take itself off the window as it dies; otherwise the next grab would paint
    // through a dangling pointer.
    third.reset();
    shown = window.shown();
    QCOMPARE(QColor(shown.pixel(10, 10)), QColor(Qt::white));
    QCOMPARE(QColor(shown.pixel(100, 60)), QColor(Qt::white));
    QCOMPARE(QColor(shown.pixel(25, 18)), QColor(qRgb(0, 0, 255)));
    // Back again, it is drawn last, over the other.
    first.__SETWINDOW(&window.widget);
    shown = window.shown();
    QCOMPARE(QColor(shown.pixel(10, 10)), QColor(qRgb(255, 0, 0)));
    QCOMPARE(QColor(shown.pixel(25, 18)), QColor(qRgb(255, 0, 0)));
}

// The widgets need an application object, which this macro creates before it runs the slots.
QTEST_MAIN(TestKivDibObject)
#include "test_kivdibobject.moc"
