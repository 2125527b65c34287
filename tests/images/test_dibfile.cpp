/*
 * Checks the saving of a packed DIB held in a global memory block as a .bmp file. Hand-built
 * blocks go through SAVEDIBFILE, and the result is judged three ways: by the raw bytes of the file
 * header, by Qt's own BMP reader, and by what remains on disk after a refused save. Each test
 * works in a temporary folder of its own and frees the blocks it allocated, since the saver leaves
 * them with the caller.
 */
#include <QtTest>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>

#include "images/DibFile.h"

using namespace images;

namespace {

// A packed DIB: header of headerSize bytes, `colours` table entries of entrySize, pixels.
HGLOBAL makeDib(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed, uint32_t compression, int tableBytes,
                int pixelBytes, int width = 2, int height = 2)
{
    // The caller owns the returned block and must free it. Sizes are taken as given, so a test may
    // leave out the colour table that its header implies.
    HGLOBAL block = globalAlloc(headerSize + tableBytes + pixelBytes);
    auto *p = static_cast<unsigned char *>(globalLock(block));
    std::memcpy(p, &headerSize, 4);
    // The 12-byte core header holds 16-bit dimensions and has no compression or colour count, so
    // those two arguments are ignored here. The other branch writes up to byte 36 and needs a
    // header at least that long.
    if (headerSize == 12) {
        const uint16_t w = uint16_t(width), h = uint16_t(height), planes = 1;
        std::memcpy(p + 4, &w, 2);
        std::memcpy(p + 6, &h, 2);
        std::memcpy(p + 8, &planes, 2);
        std::memcpy(p + 10, &bitCount, 2);
    } else {
        const int32_t w = width, h = height;
        const uint16_t planes = 1;
        std::memcpy(p + 4, &w, 4);
        std::memcpy(p + 8, &h, 4);
        std::memcpy(p + 12, &planes, 2);
        std::memcpy(p + 14, &bitCount, 2);
        std::memcpy(p + 16, &compression, 4);
        std::memcpy(p + 32, &clrUsed, 4);
    }
    globalUnlock(block);
    return block;
}

uint32_t fileU32(const QByteArray &bytes, int at)
{
    uint32_t v = 0;
    // Copied rather than cast because the fields read here, at offsets 2 and 10, are not four-byte
    // aligned. The value comes out in host byte order, and four bytes must exist from that offset
    // on.
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

} // namespace

class DibFileTest : public QObject
{
    Q_OBJECT
private slots:
    // The expected offset is 14 bytes of file header, plus the DIB header, any separate masks and
    // the colour table. A zero clrUsed means a full palette at 8 bits: 14 + 40 + 256 * 4 = 1078,
    // while ten colours give 14 + 40 + 40 = 94.
    void bitsOffset_data()
    {
        QTest::addColumn<uint>("headerSize");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<uint>("clrUsed");
        QTest::addColumn<uint>("compression");
        QTest::addColumn<uint>("offBits");
        QTest::newRow("24-bit") << 40u << 24 << 0u << 0u << 54u;
        QTest::newRow("8-bit full palette") << 40u << 8 << 0u << 0u << 1078u;
        QTest::newRow("8-bit ten colours") << 40u << 8 << 10u << 0u << 94u;
        // Core header palettes use three-byte entries: 14 + 12 + 16 * 3 = 74.
        QTest::newRow("4-bit core header") << 12u << 4 << 0u << 0u << 74u;
        QTest::newRow("1-bit") << 40u << 1 << 0u << 0u << 62u;
        QTest::newRow("16-bit") << 40u << 16 << 0u << 0u << 54u;
        // Compression 3 puts three four-byte masks after a 40-byte header, hence 14 + 40 + 12 =
        // 66. The 124-byte header below already contains its masks, so nothing is added.
        QTest::newRow("32-bit bit fields") << 40u << 32 << 0u << 3u << 66u;
        QTest::newRow("V5 header masks inside") << 124u << 32 << 0u << 3u << 138u;
        QTest::newRow("V4 header 8-bit") << 108u << 8 << 0u << 0u << 14u + 108u + 1024u;
    }
    void bitsOffset()
    {
        QFETCH(uint, headerSize);
        QFETCH(int, bitCount);
        QFETCH(uint, clrUsed);
        QFETCH(uint, compression);
        QFETCH(uint, offBits);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.bmp");
        // No table bytes are allocated even for palette rows, so the expected offset follows from
        // the header fields alone and may lie beyond the end of the file.
        HGLOBAL dib = makeDib(headerSize, uint16_t(bitCount), clrUsed, compression, 0, 64);
        // The block the system hands over may be larger than the bitmap: all of it is written.
        QVERIFY(SAVEDIBFILE(dib, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        // Compared with globalSize, not with the size requested, because the allocator may round a
        // block up.
        QCOMPARE(fileU32(bytes, 2), uint32_t(14 + globalSize(dib)));
        QCOMPARE(qsizetype(fileU32(bytes, 2)), bytes.size());
        QCOMPARE(fileU32(bytes, 10), offBits);
        globalFree(dib);
    }

    void writtenPictureReadsBack()
    {
        // 8-bit grey, 3 x 2, rows bottom-up padded to four bytes.
        const int table = 256 * 4, stride = 4;
        HGLOBAL dib = makeDib(40, 8, 0, 0, table, stride * 2, 3, 2);
        auto *p = static_cast<unsigned char *>(globalLock(dib));
        // Entry i gets blue, green and red all equal to i, so a pixel's index is also its grey
        // level. The fourth byte of the entry is reserved and is left alone.
        for (int i = 0; i < 256; ++i)
            std::memset(p + 40 + i * 4, i, 3);
        const unsigned char bottom[] = {10, 20, 30}, top[] = {200, 210, 220};
        std::memcpy(p + 40 + table, bottom, 3);
        std::memcpy(p + 40 + table + stride, top, 3);
        globalUnlock(dib);
        QTemporaryDir dir;
        const QString path = dir.filePath("Dove.BMP");
        QVERIFY(SAVEDIBFILE(dib, path));
        globalFree(dib);
        const QImage image(path, "BMP");
        QCOMPARE(image.size(), QSize(3, 2));
        // The row stored second is the top one, so (0, 0) reads 200, and (2, 1) reads 30 from the
        // row stored first.
        QCOMPARE(qGray(image.pixel(0, 0)), 200);
        QCOMPARE(qGray(image.pixel(2, 1)), 30);
    }

    void failureLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.bmp");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old picture");
        old.close();
        HGLOBAL dib = makeDib(40, 24, 0, 0, 0, 16);
        {
            // The inner braces remove the hook before the later cases, which must fail for their
            // own reasons and use the same block again.
            platform::ScopedHook refuse(globalMemoryFaultHook(), GlobalMemoryFaults{{}, [](HGLOBAL) { return false; }});
            QVERIFY(!SAVEDIBFILE(dib, path));
        }
        // A block claiming a header larger than itself is no picture.
        HGLOBAL broken = globalAlloc(8);
        const uint32_t huge = 4000;
        std::memcpy(globalLock(broken), &huge, 4);
        globalUnlock(broken);
        QVERIFY(!SAVEDIBFILE(broken, path));
        globalFree(broken);
        // A missing folder: nothing made anywhere.
        QVERIFY(!SAVEDIBFILE(dib, dir.filePath("nofolder/x.bmp")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old picture"));
        old.close();
        // A link in the target's place is not followed.
        const QString target = dir.filePath("target.txt");
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("precious");
        t.close();
        QVERIFY(QFile::link(target, dir.filePath("link.bmp")));
        QVERIFY(!SAVEDIBFILE(dib, dir.filePath("link.bmp")));
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("precious"));
        globalFree(dib);
        // The three are kept.bmp, target.txt and link.bmp. Hidden and system entries are counted
        // too, so a leftover temporary file would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    }
};

// QImage reads files without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(DibFileTest)
#include "test_dibfile.moc"
