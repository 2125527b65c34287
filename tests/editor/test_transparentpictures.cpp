// Pictures with transparent parts of their own (a PNG or GIF frame with a clear inside, a
// background with a clear half, a plain picture with a hole): what lies beneath shows
// through them everywhere the card is drawn: the card picture for printing, the card
// drawn from its record alone, the canvas, each frame control's own paint and a PDF
// printed from the card. Never black. A frame's key colour keys as ever, half-transparent
// pixels blend, and opaque pictures draw as they always did.
#include "support_card.h"
#include "support_editor.h"
#include "support_images.h"
#include "support_opened.h"
#include "support_pdf.h"

#include "printing/CardMetafile.h"
#include "editor/CardPainter.h"
#include "objects/TControl.h"

#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QtTest>

#include <vector>

using namespace testsupport;
using editor::VELLORAS;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kNavy = 0xFF000080, kRed = 0xFFFF0000, kGrey = 0xFF808080, kGreen = 0xFF00FF00,
               kDarkRed = 0xFF800000;
constexpr QRgb kClear = 0x00000000; // fully transparent, its colour black: what used to show

// A point of the card as the descriptors count (y up from the bottom edge of PC01's
// 408 pixels), as a pixel of an image of the card.
QPoint at(int x, int y) { return QPoint(x, 408 - 1 - y); }

// A square frame picture of 120 pixels: an opaque navy border 12 wide, a ring 12 wide
// of half-transparent black, and inside, the given pixel.
QImage framePng(QRgb inside)
{
    QImage img(120, 120, QImage::Format_ARGB32);
    img.fill(kNavy);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(12, 12, 96, 96), QColor::fromRgba(qRgba(0, 0, 0, 128)));
    p.fillRect(QRect(24, 24, 72, 72), QColor::fromRgba(inside));
    return img;
}

// The same frame as a GIF of two colours, the second transparent (no ring: a GIF has no
// half transparency).
QByteArray frameGif()
{
    QImage img(120, 120, QImage::Format_Indexed8);
    img.setColorTable({kNavy, qRgb(0, 0, 0)});
    img.fill(0);
    for (int y = 24; y < 96; ++y)
        for (int x = 24; x < 96; ++x)
            img.setPixel(x, y, 1);
    return gifFile(img, 1);
}

// A picture whose left half is opaque and whose right half is clear.
QImage halfClear(QRgb left)
{
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(kClear);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, 50, 100), QColor::fromRgba(left));
    return img;
}

// A picture with a clear hole inside a green border 15 wide.
QImage holed()
{
    QImage img(60, 60, QImage::Format_ARGB32);
    img.fill(kGreen);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(15, 15, 30, 30), QColor::fromRgba(kClear));
    return img;
}

// What a card point must show: the colour, within tolerance on each channel; inFrame
// when it lies inside the frame control of slot 1 (its own paint shows it too).
struct Probe
{
    QPoint card;
    QRgb want;
    int tolerance;
    bool inFrame;
};

bool near(QRgb got, QRgb want, int tolerance)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance
           && std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

QString describe(QRgb c) { return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// Checks every probe on an image of the card placed at offset; the failures, listed.
QStringList misses(const QImage &img, QPoint offset, const std::vector<Probe> &probes, const QString &surface,
                   bool framesOnly = false)
{
    QStringList out;
    for (const Probe &p : probes) {
        if (framesOnly && !p.inFrame)
            continue;
        const QPoint pixel = offset + at(p.card.x(), p.card.y());
        if (!img.rect().contains(pixel)) {
            out << QStringLiteral("%1: (%2,%3) lies outside").arg(surface).arg(p.card.x()).arg(p.card.y());
            continue;
        }
        const QRgb got = img.pixel(pixel);
        if (!near(got, p.want, p.tolerance))
            out << QStringLiteral("%1: at (%2,%3) %4, want %5")
                       .arg(surface)
                       .arg(p.card.x())
                       .arg(p.card.y())
                       .arg(describe(got), describe(p.want));
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<StoredObject>)
Q_DECLARE_METATYPE(std::vector<Probe>)

class TestTransparentPictures : public QObject
{
    Q_OBJECT

private slots:
    void throughEverySurface_data()
    {
        // Files are named here and written in the test's own data folder. The frame box
        // (slot 1 where there is one) is 160 x 160 at (40, 150): its border covers x 41
        // to 56, its half-transparent ring 57 to 72, its inside 73 to 168; the card
        // point (120, 230) is its middle.
        QTest::addColumn<std::vector<StoredObject>>("objects");
        QTest::addColumn<std::vector<Probe>>("probes");

        const QString frame = frameDescriptor(40, 150, 160, 160);
        const QString background = imageDescriptor(20, 20, 200, 368, QLatin1Char('B'));
        const Probe border{{48, 230}, kNavy, 8, true};

        QTest::newRow("PNG frame, clear inside, on white")
            << std::vector<StoredObject>{{1, frame, QStringLiteral("clear-frame.png")}}
            << std::vector<Probe>{{{120, 230}, kWhite, 8, true}, border, {{64, 230}, qRgb(127, 127, 127), 12, true},
                                  {{20, 60}, kWhite, 4, false}};
        QTest::newRow("PNG frame over the background")
            << std::vector<StoredObject>{{1, frame, QStringLiteral("clear-frame.png")},
                                         {2, background, QStringLiteral("grey.bmp")}}
            << std::vector<Probe>{{{120, 230}, kGrey, 8, true}, border, {{64, 230}, qRgb(64, 64, 64), 12, true},
                                  {{30, 60}, kGrey, 4, false}};
        QTest::newRow("PNG frame over a picture")
            << std::vector<StoredObject>{{1, frame, QStringLiteral("clear-frame.png")},
                                         {2, imageDescriptor(90, 180, 60, 100, QLatin1Char('O')), QStringLiteral("red.bmp")}}
            << std::vector<Probe>{{{120, 230}, kRed, 8, true}, border, {{160, 230}, kWhite, 8, true}};
        QTest::newRow("PNG frame, key-coloured inside")
            << std::vector<StoredObject>{{1, frame, QStringLiteral("key-frame.png")},
                                         {2, background, QStringLiteral("grey.bmp")}}
            << std::vector<Probe>{{{120, 230}, kGrey, 8, true}, border, {{64, 230}, qRgb(64, 64, 64), 12, true}};
        QTest::newRow("GIF frame, transparent inside")
            << std::vector<StoredObject>{{1, frame, QStringLiteral("clear-frame.gif")},
                                         {2, background, QStringLiteral("grey.bmp")}}
            << std::vector<Probe>{{{120, 230}, kGrey, 8, true}, border, {{64, 230}, kNavy, 8, true}};
        QTest::newRow("opaque BMP frame, keyed as before")
            << std::vector<StoredObject>{{1, frame, QStringLiteral("key-frame.bmp")},
                                         {2, background, QStringLiteral("grey.bmp")}}
            << std::vector<Probe>{{{120, 230}, kGrey, 8, true}, {{44, 230}, kDarkRed, 8, true}};
        // The background is ANDed in: its opaque half darkens the red beneath, its
        // clear half leaves it as it was.
        QTest::newRow("PNG background, clear half")
            << std::vector<StoredObject>{{1, imageDescriptor(20, 100, 200, 250, QLatin1Char('U')), QStringLiteral("red.bmp")},
                                         {2, imageDescriptor(20, 100, 200, 250, QLatin1Char('B')),
                                          QStringLiteral("half-clear.png")}}
            << std::vector<Probe>{{{60, 220}, qRgb(0xC0, 0, 0), 8, false},
                                  {{180, 220}, kRed, 8, false},
                                  {{120, 50}, kWhite, 4, false}};
        QTest::newRow("PNG plain picture with a hole")
            << std::vector<StoredObject>{{1, imageDescriptor(60, 150, 120, 120, QLatin1Char('O')), QStringLiteral("holed.png")},
                                         {2, background, QStringLiteral("grey.bmp")}}
            << std::vector<Probe>{{{120, 210}, kGrey, 8, false}, {{70, 210}, kGreen, 8, false}};
        QTest::newRow("opaque pictures as before")
            << std::vector<StoredObject>{{1, imageDescriptor(60, 150, 120, 120, QLatin1Char('O')), QStringLiteral("red.bmp")},
                                         {2, background, QStringLiteral("grey.bmp")}}
            << std::vector<Probe>{{{120, 210}, kRed, 4, false}, {{30, 60}, kGrey, 4, false}};
    }
    void throughEverySurface()
    {
        QFETCH(std::vector<StoredObject>, objects);
        QFETCH(std::vector<Probe>, probes);

        EditorFolder folder;
        writeFile(folder.path(QStringLiteral("clear-frame.png")), encodedByQt(framePng(kClear), "PNG"));
        writeFile(folder.path(QStringLiteral("key-frame.png")), encodedByQt(framePng(kKeyColour), "PNG"));
        writeFile(folder.path(QStringLiteral("clear-frame.gif")), frameGif());
        writeFile(folder.path(QStringLiteral("half-clear.png")), encodedByQt(halfClear(qRgb(0xC0, 0xC0, 0xC0)), "PNG"));
        writeFile(folder.path(QStringLiteral("holed.png")), encodedByQt(holed(), "PNG"));
        writePicture(folder.path(QStringLiteral("key-frame.bmp")), framePicture(20, 20, 3, kDarkRed));
        writePicture(folder.path(QStringLiteral("grey.bmp")), solidPicture(4, 4, kGrey));
        writePicture(folder.path(QStringLiteral("red.bmp")), solidPicture(4, 4, kRed));
        for (StoredObject &o : objects)
            o.content = folder.path(o.content);
        addLayout(QStringLiteral("PC01"), QStringLiteral("Clear"), QStringLiteral("2024010110:00:00"), objects);

        QStringList failed;
        // Drawn from the record alone, as a card printed from the table is.
        const card::Card alone = cardFromTables(QStringLiteral("PC01"), QStringLiteral("Clear"));
        QCOMPARE(alone.size, QSize(240, 408));
        failed << misses(drawnCard(alone, 96), {}, probes, QStringLiteral("card drawn alone"));

        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Clear"), OpenMode::AsLoaded, QSize(600, 900));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(QLatin1Char(','))));
        QCOMPARE(e->cardSize(), QSize(240, 408));

        // The card picture for printing, and the canvas in preview, which shows it.
        const printing::CardPicture picture = e->METAGET(300);
        keepShot(playedCard(picture, e->cardSize(), 96), QStringLiteral("clear-") + QTest::currentDataTag());
        failed << misses(playedCard(picture, e->cardSize(), 96), {}, probes, QStringLiteral("card picture"));
        e->FORMVIEW();
        failed << misses(shownCard(*e), {}, probes, QStringLiteral("preview"));

        // In select mode the frame control paints itself over the card it composes.
        e->EDITLAYOUT();
        if (auto *frameControl = dynamic_cast<objects::TCONTROL *>(e->ALAYOUT()[1].control())) {
            QVERIFY(frameControl->isVisible());
            const QImage own = frameControl->grab().toImage().convertToFormat(QImage::Format_RGB32);
            failed << misses(own, -frameControl->geometry().topLeft(), probes, QStringLiteral("frame control"), true);
            failed << misses(shownCard(*e), {}, probes, QStringLiteral("select mode"), true);
        }

        // Printed into a PDF, one inch in from the paper's corner, looked at at 96 dpi.
        if (!havePdfTools())
            QSKIP("poppler's tools are not installed");
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("card.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(300);
            printer.setFullPage(true);
            QPainter painter(&printer);
            printing::playCard(painter, picture, QRectF(QPointF(300, 300), QSizeF(e->cardSize()) * 300.0 / 96.0));
        }
        const QImage page = pdfPage(pdf, 1, 96);
        QVERIFY(!page.isNull());
        failed << misses(page, QPoint(96, 96), probes, QStringLiteral("PDF"));

        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTransparentPictures)
#include "test_transparentpictures.moc"
