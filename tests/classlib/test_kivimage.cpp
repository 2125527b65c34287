// The image handle objects: sizes read from real pictures and bitmap headers, handles
// freed exactly once, replaced handles, and the tool strip drawn by the program.
#include "KivDibFixtures.h"
#include "classlib/controls/KivImage.h"

#include <QBitmap>
#include <QSet>
#include <QTest>

#include <memory>

using namespace library;

// The wrappers take ownership of the handles given to them, so the tests never free one
// themselves. For global memory blocks, liveGlobalBlocks() is compared with a count taken at the
// start of the slot: one more while a wrapper holds a block, none more once it is gone.
class TestKivImage : public QObject
{
    Q_OBJECT

private slots:
    void dibSize_data();
    void dibSize();
    void dibFreedOnceWhetherDestroyedOrCollected();
    void setHandleKeepsOrReplaces();
    void bitmapAndIconSizes_data();
    void bitmapAndIconSizes();
    void frameworkObjectsTakeOverHandles();
    void toolsBarIsSixteenColoursOfDistinctCells();
    void toolsBarScaledOnRequest();
};

void TestKivImage::dibSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // Copies the packed bytes into the QByteArray that the column holds, so the row does not
    // depend on the temporary vector.
    auto bytes = [](const std::vector<uint8_t> &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); };
    const QImage picture = testdib::placePicture(21, 9);
    const QImage indexed = testdib::stripes(13, 5, {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0)});
    testdib::Options topDown;
    topDown.topDown = true;
    testdib::Options core;
    // Asks for the short header with 8-bit pixels, which is why the striped picture of three
    // colours is used with it and not the 24-bit one.
    core.coreHeader = true;
    core.bits = 8;
    QTest::newRow("bottom-up 24 bits") << bytes(testdib::pack(picture)) << QSize(21, 9);
    QTest::newRow("top-down answers its negative height") << bytes(testdib::pack(picture, topDown)) << QSize(21, -9);
    QTest::newRow("12-byte header") << bytes(testdib::pack(indexed, core)) << QSize(13, 5);
    // Eight bytes cannot hold even the 12-byte header, so the size must come out as 0 x 0 without
    // a read past the end of the block.
    QTest::newRow("block shorter than any header") << QByteArray(8, '\x28') << QSize(0, 0);
    // Width and height lie in bytes 4 to 11 and survive the cut to 20 bytes. The answer is still 0
    // x 0: a header has to be complete before its fields count.
    QTest::newRow("40-byte header cut short") << bytes(testdib::pack(picture)).left(20) << QSize(0, 0);
}

void TestKivImage::dibSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    // Taken before the inner scope opens; the comparison after the scope then shows that the
    // wrapper freed its block, for malformed blocks too.
    const std::size_t before = liveGlobalBlocks();
    {
        KIVDIB dib(testdib::block(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        QCOMPARE(dib.SIZE(), size);
    }
    QCOMPARE(liveGlobalBlocks(), before);
}

void TestKivImage::dibFreedOnceWhetherDestroyedOrCollected()
{
    const std::size_t before = liveGlobalBlocks();
    const auto packed = testdib::pack(testdib::placePicture(4, 4));
    {
        // Never destroyed: going out of use frees the block.
        KIVDIB dib(testdib::block(packed));
        QCOMPARE(liveGlobalBlocks(), before + 1);
    }
    QCOMPARE(liveGlobalBlocks(), before);
    {
        KIVDIB dib(testdib::block(packed));
        // After DESTROY the object stays usable: its handle is null and its size 0 x 0. The second
        // DESTROY and the end of the scope must find nothing left to free.
        dib.DESTROY();
        QCOMPARE(liveGlobalBlocks(), before);
        QVERIFY(!dib.HANDLE());
        QCOMPARE(dib.SIZE(), QSize(0, 0));
        dib.DESTROY();
    }
    // The collection after DESTROY frees nothing more.
    QCOMPARE(liveGlobalBlocks(), before);
}

void TestKivImage::setHandleKeepsOrReplaces()
{
    const std::size_t before = liveGlobalBlocks();
    const auto small = testdib::pack(testdib::placePicture(3, 2));
    const auto large = testdib::pack(testdib::placePicture(30, 20));
    KIVDIB dib(testdib::block(small));
    HGLOBAL first = dib.block();

    // Null means no change here. It does not release the block; DESTROY is the call for that.
    dib.SETHANDLE(nullptr);
    QCOMPARE(dib.block(), first);
    QCOMPARE(liveGlobalBlocks(), before + 1);

    // The very handle held: still held, still readable.
    dib.SETHANDLE(first);
    QCOMPARE(dib.block(), first);
    QCOMPARE(liveGlobalBlocks(), before + 1);
    QCOMPARE(dib.SIZE(), QSize(3, 2));

    HGLOBAL second = testdib::block(large);
    // The count stays at one above the start because the small block is freed as the large one is
    // taken. From here on the pointer first is stale and must not be used.
    dib.SETHANDLE(second);
    QCOMPARE(dib.block(), second);
    QCOMPARE(liveGlobalBlocks(), before + 1);
    QCOMPARE(dib.SIZE(), QSize(30, 20));

    // Through the common face too.
    KIVIMAGE &image = dib;
    // The call through the base class must reach KIVDIB's handling. As second is already held, it
    // has to be kept, not freed and then read again.
    image.SETHANDLE(second);
    QCOMPARE(dib.SIZE(), QSize(30, 20));

    // A plain KIVIMAGE holds no picture of its own, so it answers an empty size.
    KIVIMAGE plain;
    QCOMPARE(plain.SIZE(), QSize(0, 0));
}

void TestKivImage::bitmapAndIconSizes_data()
{
    QTest::addColumn<int>("kind"); // 0 bitmap, 1 icon
    QTest::addColumn<QSize>("made");
    QTest::addColumn<bool>("monochrome");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bitmap") << 0 << QSize(33, 17) << false << QSize(33, 17);
    QTest::newRow("one-bit bitmap") << 0 << QSize(8, 40) << true << QSize(8, 40);
    QTest::newRow("colour icon") << 1 << QSize(32, 32) << false << QSize(32, 32);
    // Windows keeps the two masks of a monochrome icon in one bitmap of double height. The answer
    // must be 32 rows, not 64.
    QTest::newRow("monochrome icon: its real height") << 1 << QSize(32, 32) << true << QSize(32, 32);
    QTest::newRow("small monochrome icon") << 1 << QSize(16, 16) << true << QSize(16, 16);
}

void TestKivImage::bitmapAndIconSizes()
{
    QFETCH(int, kind);
    QFETCH(QSize, made);
    QFETCH(bool, monochrome);
    QFETCH(QSize, size);
    QImage picture(made, monochrome ? QImage::Format_Mono : QImage::Format_RGB32);
    // A new QImage has undefined pixels, so they are filled before the picture is copied or turned
    // into an icon.
    picture.fill(1);
    if (kind == 0) {
        // The wrapper takes over the new QImage; the test keeps no pointer and deletes nothing.
        KIVBITMAP bitmap(new QImage(picture));
        QCOMPARE(bitmap.SIZE(), size);
        bitmap.DESTROY();
        QCOMPARE(bitmap.SIZE(), QSize(0, 0));
    } else {
        // An icon built from a QBitmap is the one-bit kind, one built from a QPixmap the colour
        // kind.
        QIcon *icon = monochrome ? new QIcon(QBitmap::fromImage(picture)) : new QIcon(QPixmap::fromImage(picture));
        KIVICON wrapper(icon);
        QCOMPARE(wrapper.SIZE(), size);
        wrapper.SETHANDLE(nullptr);
        QCOMPARE(wrapper.icon(), icon);
        // Handing back the icon already held must not delete it. The SIZE call below would
        // otherwise read a freed object.
        wrapper.SETHANDLE(icon);
        QCOMPARE(wrapper.SIZE(), size);
    }
}

void TestKivImage::frameworkObjectsTakeOverHandles()
{
    KIVVOBITMAP bitmap;
    QCOMPARE(bitmap.SIZE(), QSize(0, 0));
    auto *first = new QImage(10, 5, QImage::Format_RGB32);
    bitmap.SETHANDLE(first);
    QCOMPARE(bitmap.HANDLE(), first);
    // Null and the handle already held both leave the object as it was; only a different handle
    // replaces it.
    bitmap.SETHANDLE(nullptr);
    bitmap.SETHANDLE(first);
    QCOMPARE(bitmap.HANDLE(), first);
    QCOMPARE(bitmap.SIZE(), QSize(10, 5));
    auto *second = new QImage(7, 3, QImage::Format_RGB32);
    bitmap.SETHANDLE(second);
    QCOMPARE(bitmap.HANDLE(), second);
    QCOMPARE(bitmap.SIZE(), QSize(7, 3));

    KIVVOICON icon(new QIcon(QPixmap(24, 24)));
    QIcon *held = icon.HANDLE();
    icon.SETHANDLE(nullptr);
    icon.SETHANDLE(held);
    QCOMPARE(icon.HANDLE(), held);
    // Reads through the held pointer, so an icon freed by the calls above would not go unnoticed
    // by pointer comparison alone.
    QVERIFY(!held->availableSizes().isEmpty());
    auto *other = new QIcon(QPixmap(48, 48));
    icon.SETHANDLE(other);
    QCOMPARE(icon.HANDLE(), other);
}

void TestKivImage::toolsBarIsSixteenColoursOfDistinctCells()
{
    KIVTOOLSBAR1 strip;
    QVERIFY(strip.HANDLE());
    const QImage &picture = *strip.HANDLE();
    // The strip is 47 cells of 16 pixels side by side: 47 x 16 = 752.
    QCOMPARE(strip.SIZE(), QSize(752, 16));
    QCOMPARE(picture.format(), QImage::Format_Indexed8);
    QCOMPARE(picture.colorCount(), 16);
    QSet<QByteArray> cells;
    for (int cell = 0; cell < 47; ++cell) {
        // The last cell, number 46, starts at x = 736 and ends with the strip. RGB32 rows have no
        // padding at this width, so the bytes hold pixel colours and nothing else.
        const QImage one = picture.copy(cell * 16, 0, 16, 16).convertToFormat(QImage::Format_RGB32);
        cells.insert(QByteArray(reinterpret_cast<const char *>(one.constBits()), qsizetype(one.sizeInBytes())));
        // Every cell shows something on the button face.
        QVERIFY2(one.pixel(8, 8) != qRgb(192, 192, 192) || one.pixel(4, 4) != qRgb(192, 192, 192), qPrintable(QString::number(cell)));
    }
    // The set keeps equal cells once. A total of 47 therefore means that no two cells look alike.
    QCOMPARE(cells.size(), 47);
    // An unknown resource name gives a null picture, which the caller has to check for.
    QVERIFY(bitmapResource(QStringLiteral("NoSuchBitmap")).isNull());
}

void TestKivImage::toolsBarScaledOnRequest()
{
    // Half of 752 x 16 in both directions. The row below gives a width with a height of 0, and
    // then the strip keeps its full size: scaling needs both numbers.
    KIVTOOLSBAR1 half(0, 376, 8);
    QCOMPARE(half.SIZE(), QSize(376, 8));
    KIVTOOLSBAR1 widthOnly(0, 376, 0);
    QCOMPARE(widthOnly.SIZE(), QSize(752, 16));
}

QTEST_MAIN(TestKivImage)
#include "test_kivimage.moc"
