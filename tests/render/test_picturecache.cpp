// The picture cache through its public face, on real picture files in a folder of the
// test's own: one decode for every user of a file, a changed file decoded again, the
// turns kept apart, the bound giving up the least recently used picture, the keyed frame
// transparent exactly where the key colour is, and failures reported as the decoder
// reports them and never kept.
#include "render/PictureCache.h"

#include "platform/imaging/Image.h"

#include "support_images.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using platform::imaging::Image;
using render::PictureCache;

namespace {

constexpr QRgb kKey = qRgb(220, 196, 223);

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString bmp(const QString &name, const QImage &img) { return writeFile(tmp_.filePath(name), encodedByQt(img, "BMP")); }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // Two users of one file (an image control, then the renderer in every form it asks
    // for) cost one decode, and share the pixels until one of them changes its own.
    void oneDecodeForTwoUsers()
    {
        PictureCache cache;
        const QString file = bmp(QStringLiteral("one.bmp"), allDifferent(6, 4));
        Image control = cache.decoded(file);
        const Image renderer = cache.decoded(file);
        QVERIFY(!control.isNull());
        QCOMPARE(cache.decodes(), 1);
        QCOMPARE(renderer.toQImage().cacheKey(), control.toQImage().cacheKey());

        bool opaque = false;
        const Image turned = cache.turned(file, 0, &opaque);
        QVERIFY(opaque);
        QCOMPARE(turned.bitsPerPixel(), 32);
        QVERIFY(!cache.keyed(file, 0).isNull());
        QCOMPARE(cache.decodes(), 1);

        // A holder that changes its picture changes only its own copy.
        control.rotate(90);
        QCOMPARE(control.size(), QSize(4, 6));
        QCOMPARE(cache.decoded(file).size(), QSize(6, 4));
        QCOMPARE(cache.decoded(file).toQImage(), renderer.toQImage());
        QCOMPARE(cache.decodes(), 1);
    }

    // A file rewritten in place (a later modification time) or replaced by another
    // renamed into its name is decoded again, and what is drawn from it is the new one.
    void changedFileDecodedAgain_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("rewritten") << false;
        QTest::newRow("renamed into the name") << true;
    }
    void changedFileDecodedAgain()
    {
        QFETCH(bool, byRename);
        PictureCache cache;
        const QString file = bmp(byRename ? QStringLiteral("r.bmp") : QStringLiteral("w.bmp"), solid(4, 4, qRgb(200, 0, 0)));
        QCOMPARE(cache.turned(file, 0).toQImage().pixel(1, 1), qRgb(200, 0, 0));
        QCOMPARE(cache.keyed(file, 0).pixels.pixel(1, 1), qRgb(200, 0, 0));
        QCOMPARE(cache.decodes(), 1);

        const QByteArray blue = encodedByQt(solid(4, 4, qRgb(0, 0, 200)), "BMP"); // same size on disk
        if (byRename) {
            const QString other = writeFile(tmp_.filePath(QStringLiteral("other.bmp")), blue);
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(other, file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(blue), blue.size());
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        }
        QCOMPARE(cache.turned(file, 0).toQImage().pixel(1, 1), qRgb(0, 0, 200));
        QCOMPARE(cache.keyed(file, 0).pixels.pixel(1, 1), qRgb(0, 0, 200));
        QCOMPARE(cache.decoded(file).toQImage().pixel(1, 1) | 0xFF000000u, qRgb(0, 0, 200));
        QCOMPARE(cache.decodes(), 2);
    }

    // Each turn is its own picture, made from the one decode and kept.
    void rotationKeys()
    {
        PictureCache cache;
        const QImage source = allDifferent(3, 2);
        const QString file = bmp(QStringLiteral("turns.bmp"), source);
        const QImage upright = cache.turned(file, 0).toQImage();
        const QImage quarter = cache.turned(file, 90).toQImage();
        QCOMPARE(upright.size(), QSize(3, 2));
        QCOMPARE(quarter.size(), QSize(2, 3));
        // A quarter turn clockwise: the bottom-left pixel comes to the top left.
        QCOMPARE(quarter.pixel(0, 0), source.pixel(0, 1));
        QCOMPARE(quarter.pixel(1, 0), source.pixel(0, 0));
        QCOMPARE(upright.pixel(2, 1), source.pixel(2, 1));
        QCOMPARE(cache.turned(file, 90).toQImage().cacheKey(), quarter.cacheKey());
        QCOMPARE(cache.turned(file, 0).toQImage().cacheKey(), upright.cacheKey());
        QCOMPARE(cache.keyed(file, 90).pixels.size(), QSize(2, 3));
        QCOMPARE(cache.decodes(), 1);
    }

    // Under the bound the least recently used picture goes first; one larger than the
    // bound is handed out but not kept; emptying the cache forgets everything.
    void boundEvictsLeastRecentlyUsed()
    {
        const QString a = bmp(QStringLiteral("a.bmp"), solid(10, 10, qRgb(1, 2, 3)));
        const QString b = bmp(QStringLiteral("b.bmp"), solid(10, 10, qRgb(4, 5, 6)));
        const QString c = bmp(QStringLiteral("c.bmp"), solid(10, 10, qRgb(7, 8, 9)));
        const QString big = bmp(QStringLiteral("big.bmp"), solid(40, 40, qRgb(7, 8, 9)));
        PictureCache probe;
        const qint64 one = probe.decoded(a).toQImage().sizeInBytes();
        QCOMPARE(probe.heldBytes(), one);

        PictureCache cache(2 * one);
        QCOMPARE(cache.limit(), 2 * one);
        cache.decoded(a);
        cache.decoded(b);
        cache.decoded(a); // a is now the most recently used
        QCOMPARE(cache.decodes(), 2);
        cache.decoded(c); // b goes
        QCOMPARE(cache.decodes(), 3);
        QCOMPARE(cache.heldBytes(), 2 * one);
        cache.decoded(a);
        cache.decoded(c);
        QCOMPARE(cache.decodes(), 3);
        cache.decoded(b);
        QCOMPARE(cache.decodes(), 4);

        QVERIFY(!cache.decoded(big).isNull());
        QVERIFY(!cache.decoded(big).isNull());
        QCOMPARE(cache.decodes(), 6);
        QVERIFY(cache.heldBytes() <= 2 * one);

        cache.setLimit(one);
        QVERIFY(cache.heldBytes() <= one);
        cache.clear();
        QCOMPARE(cache.heldBytes(), 0);
        cache.decoded(b);
        QCOMPARE(cache.decodes(), 7);
    }

    // The keyed frame is transparent at exactly the key colour's pixels (a near miss in
    // any channel stays), every other pixel as the file has it.
    void keyedFrameTransparentExactlyAtKey()
    {
        QImage source = allDifferent(5, 3);
        source.setPixel(1, 0, kKey);
        source.setPixel(3, 2, kKey);
        source.setPixel(0, 2, qRgb(220, 196, 222));
        source.setPixel(4, 1, qRgb(221, 196, 223));
        source.setPixel(2, 1, qRgb(220, 197, 223));
        PictureCache cache;
        const QString file = bmp(QStringLiteral("frame.bmp"), source);
        const render::KeyedFrame frame = cache.keyed(file, 0);
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.pixels.size(), source.size());
        QCOMPARE(frame.pixels.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < source.height(); ++y) {
            const int row = frame.bottomUp ? source.height() - 1 - y : y;
            for (int x = 0; x < source.width(); ++x) {
                const QRgb got = frame.pixels.pixel(x, row);
                if (source.pixel(x, y) == kKey)
                    QCOMPARE(qAlpha(got), 0);
                else
                    QCOMPARE(got, source.pixel(x, y));
            }
        }
        // Made once, whoever draws it.
        QCOMPARE(cache.keyed(file, 0).pixels.cacheKey(), frame.pixels.cacheKey());
        QCOMPARE(cache.decodes(), 1);
    }

    // A vanished or damaged file gives what decoding it gives (the same error, for the
    // same message), each time it is asked for: a failure is never kept.
    void failuresReportedAndNotKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("vanished") << QStringLiteral("vanished.bmp") << QByteArray();
        for (const CorpusFile &c : damagedCorpus())
            QTest::newRow(qPrintable(c.name)) << c.name << c.bytes;
    }
    void failuresReportedAndNotKept()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        PictureCache cache;
        QString file = tmp_.filePath(QStringLiteral("bad/") + name);
        if (bytes.isEmpty()) {
            file = writeFile(file, encodedByQt(solid(2, 2, qRgb(1, 1, 1)), "BMP"));
            QVERIFY(!cache.decoded(file).isNull());
            QVERIFY(!cache.keyed(file, 0).isNull());
            QVERIFY(QFile::remove(file)); // gone after it was read and kept
        } else {
            file = writeFile(file, bytes);
        }
        std::optional<platform::ERROR> expected;
        try {
            Image::fromFile(file);
        } catch (const platform::ERROR &e) {
            expected = e;
        }
        QVERIFY(expected);

        for (int round = 1; round <= 2; ++round) {
            const int before = cache.decodes();
            std::optional<platform::ERROR> failure;
            QVERIFY(cache.decoded(file, &failure).isNull());
            QCOMPARE(cache.decodes(), before + 1); // tried again, not answered from memory
            QVERIFY(failure);
            QCOMPARE(failure->GENCODE, expected->GENCODE);
            QCOMPARE(failure->SUBCODE, expected->SUBCODE);
            QCOMPARE(failure->OSCODE, expected->OSCODE);
            QCOMPARE(failure->DESCRIPTION, expected->DESCRIPTION);
            QCOMPARE(failure->FILENAME, expected->FILENAME);
            QVERIFY(cache.turned(file, 0).isNull());
            QVERIFY(cache.keyed(file, 0).isNull());
        }
        QCOMPARE(cache.heldBytes(), 0);
    }
};

QTEST_MAIN(TestPictureCache)
#include "test_picturecache.moc"
