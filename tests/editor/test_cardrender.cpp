// The card as it prints and as the canvas shows it, drawn by one walk over the slots:
// the card picture's frame is the card itself, it plays at any resolution and into a
// printer at the size asked for; pictures stack by layer and slot, texts lie over them
// (rotatable text without a background, an empty rich-text field not at all); the
// canvas paints what each mode leaves to the window.
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "printing/CardMetafile.h"
#include "editor/CardObjects.h"
#include "editor/CardPainter.h"
#include "objects/AControl.h"
#include "objects/KivPaintLib.h"
#include "objects/TControl.h"
#include "platform/db/WorkArea.h"

#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace testsupport;
using editor::VELLORAS;

namespace {

constexpr QRgb kRed = 0xFFFF0000, kGrey = 0xFF808080, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00,
               kMagenta = 0xFFFF00FF, kCyan = 0xFF00FFFF, kWhite = 0xFFFFFFFF, kDarkRed = 0xFF800000;

const QString kSpec = QStringLiteral("10-1370000Arial");

// A point of the card given as the descriptors count (x from the left, y up from the
// bottom edge of a card height high), as a pixel of an image of the card.
QPoint at(int x, int y, int height = 408) { return QPoint(x, height - 1 - y); }

QRgb rgb(const QImage &img, QPoint p) { return img.pixel(p) | 0xFF000000; }

// The stacking card of PC01 (240 x 408): every layer, a frame, every kind of text.
void addStackingLayout(EditorFolder &folder)
{
    const auto pic = [&](const char *name, QRgb c) { return writePicture(folder.path(QLatin1String(name)), solidPicture(4, 4, c)); };
    const QString frame = writePicture(folder.path(QStringLiteral("frame.bmp")), framePicture(20, 20, 3, kYellow));
    addLayout(QStringLiteral("PC01"), QStringLiteral("Stack"), QStringLiteral("2024010110:00:00"),
              {{1, imageDescriptor(10, 300, 100, 60, QLatin1Char('U')), pic("red.bmp", kRed)},
               {2, imageDescriptor(0, 200, 240, 208, QLatin1Char('B')), pic("grey.bmp", kGrey)},
               {3, imageDescriptor(120, 300, 60, 60, QLatin1Char('O')), pic("green.bmp", kGreen)},
               {4, imageDescriptor(150, 310, 60, 60, QLatin1Char('O')), pic("blue.bmp", kBlue)},
               {5, frameDescriptor(10, 100, 100, 80), frame},
               {6, imageDescriptor(30, 120, 60, 40, QLatin1Char('O')), pic("magenta.bmp", kMagenta)},
               {7, richDescriptor(130, 100, 100, 60, QStringLiteral("  0255255")), richText(QStringLiteral("Ave"))},
               {8, rotatableDescriptor(10, 20, 40, 60, QLatin1Char('R'), QLatin1Char('L'), kSpec), QStringLiteral("Maria")},
               {9, imageDescriptor(0, 0, 100, 100, QLatin1Char('O')), pic("blue2.bmp", kBlue)},
               {10, richDescriptor(30, 20, 60, 30, QStringLiteral("  0255255")), richText(QStringLiteral("."), 8)},
               {11, richDescriptor(60, 60, 30, 30, QStringLiteral("255  0  0")), QString()}});
}

// The canvas painted in the editor's current mode, into an image of the canvas.
QImage painted(VELLORAS &e)
{
    QImage img(e.canvas()->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    e.EXPOSE(p);
    p.end();
    return img.copy(QRect(QPoint(0, 0), e.cardSize()));
}

// The smallest rectangle holding every pixel of that colour; empty when there is none.
QRect extentOf(const QImage &img, QRgb colour)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000) == colour)
                r |= QRect(x, y, 1, 1);
    return r;
}

// Each edge of a rectangle found at 600 dpi lies within a pixel of the 96 dpi one scaled.
bool scaledAlike(const QRect &at600, const QRect &at96)
{
    const QRectF want(QPointF(at96.topLeft()) * 6.25, QSizeF(at96.size()) * 6.25);
    return std::abs(at600.left() - want.left()) <= 1 && std::abs(at600.top() - want.top()) <= 1
           && std::abs(at600.x() + at600.width() - want.right()) <= 1
           && std::abs(at600.y() + at600.height() - want.bottom()) <= 1;
}

int count(const QImage &img, const QRect &r, const std::function<bool(QRgb)> &which)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += which(img.pixel(x, y) | 0xFF000000);
    return n;
}

} // namespace

class TestCardRender : public QObject
{
    Q_OBJECT

private slots:
    // Pictures stack by layer, the background ANDed onto what lies beneath it, a lower
    // slot in front within a layer, a frame's key colour letting the card through; text
    // lies over every picture, rich text over rotatable text; rotatable text has no
    // background; an empty rich-text field paints nothing, not even its colour. The
    // preview is the same card.
    void layersStackAsPrinted()
    {
        EditorFolder folder;
        addStackingLayout(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Stack"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QImage card = playedCard(e->METAGET(96), e->cardSize(), 96);
        keepShot(card, QStringLiteral("render-stack"));

        QCOMPARE(rgb(card, at(20, 310)), kDarkRed);  // red beneath the grey background
        QCOMPARE(rgb(card, at(200, 250)), kGrey);    // the background alone
        QCOMPARE(rgb(card, at(160, 330)), kGreen);   // slot 3 in front of slot 4
        QCOMPARE(rgb(card, at(200, 365)), kBlue);
        QCOMPARE(rgb(card, at(60, 140)), kMagenta);  // through the frame's key colour
        QCOMPARE(rgb(card, at(14, 140)), kYellow);   // the frame's border
        QCOMPARE(rgb(card, at(220, 105)), kCyan);    // a rich-text field's colour
        QCOMPARE(rgb(card, at(45, 24)), kCyan);      // rich text over rotatable text
        QCOMPARE(rgb(card, at(75, 75)), kBlue);      // the empty field shows nothing

        // The rotatable text is drawn, and only its letters cover the picture.
        const QRect rotatable(at(10, 79).x(), at(10, 79).y(), 40, 28); // above the rich-text field
        QVERIFY(count(card, rotatable, [](QRgb c) { return c != kBlue; }) > 10);
        QCOMPARE(count(card, rotatable, [](QRgb c) { return c == kWhite; }), 0);

        QCOMPARE(meanDifference(shownCard(*e), card, card.rect()), 0.0);
        QVERIFY(opened.boxes.boxes.empty());
    }

    // What the canvas paints in each mode: everything in preview, the pictures in text
    // mode, the plain background pictures in select mode with the selection, nothing in
    // background mode.
    void canvasPaintsByMode()
    {
        EditorFolder folder;
        addStackingLayout(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Stack"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QImage printed = playedCard(e->METAGET(96), e->cardSize(), 96);
        QCOMPARE(meanDifference(painted(*e), printed, printed.rect()), 0.0);

        e->EDITFORM(); // the pictures, the texts are the controls'
        QImage img = painted(*e);
        QCOMPARE(rgb(img, at(160, 330)), kGreen);
        QCOMPARE(rgb(img, at(60, 140)), kMagenta);
        QCOMPARE(rgb(img, at(220, 105)), kWhite);
        QCOMPARE(rgb(img, at(45, 24)), kBlue);
        const QRect rotatable(at(10, 79).x(), at(10, 79).y(), 40, 28);
        QCOMPARE(count(img, rotatable, [](QRgb c) { return c != kBlue; }), 0);

        e->EDITLAYOUT(); // select mode: the plain background picture alone
        img = painted(*e);
        QCOMPARE(rgb(img, at(200, 250)), kGrey);
        QCOMPARE(rgb(img, at(20, 310)), kGrey);
        QCOMPARE(rgb(img, at(160, 330)), kGrey);
        QCOMPARE(rgb(img, at(60, 140)), kWhite);
        QCOMPARE(rgb(img, at(75, 75)), kWhite);

        // The selection: a frame 2 pixels outside the box and five handles, over every
        // control (the canvas as the screen shows it, controls and all).
        e->SETRECT(e->ALAYOUT()[3].control());
        QVERIFY(e->ORECT());
        img = e->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect box = e->OSELEDIT()->widget()->geometry();
        const card::CardGeometry geometry = e->cardGeometry();
        const QRect frame = e->ORECT()->ORECT.toWidget(geometry);
        QCOMPARE(frame, box.adjusted(-2, -2, 2, 2));
        QCOMPARE(rgb(img, frame.topLeft()), 0xFF000000);
        QCOMPARE(rgb(img, frame.bottomRight()), 0xFF000000);
        QList<QRect> handles;
        for (const editor::CanvasBox &h : {e->ORECT()->ORECTT, e->ORECT()->ORECTR, e->ORECT()->ORECTB, e->ORECT()->ORECTL, e->ORECT()->ORECTD})
            handles << h.toWidget(geometry);
        for (const QRect &h : handles) {
            QCOMPARE(h.size(), QSize(4, 4));
            QCOMPARE(count(img, h, [](QRgb c) { return c == 0xFF000000; }), 16);
        }
        QCOMPARE(handles[0].topLeft(), QPoint(frame.left() + frame.width() / 2, frame.top() - 2));
        QCOMPARE(handles[4].topLeft(), QPoint(frame.right() - 1, frame.top() - 2));

        QVERIFY(e->EDITBACK()); // nothing; the background picture is the one selected
        QCOMPARE(e->OSELEDIT().get(), e->ALAYOUT()[2].control());
        img = painted(*e);
        for (const QPoint p : {at(200, 250), at(160, 330), at(60, 140), at(220, 105)})
            QCOMPARE(rgb(img, p), kWhite);
        img = e->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect bottomHandle = e->ORECT()->ORECTB.toWidget(geometry);
        QCOMPARE(count(img, bottomHandle, [](QRgb c) { return c == 0xFF000000; }), 16); // the selection shows
    }

    // Where a picture lands in its box (X 40, top 168, 60 x 40 on a card of PC01): on the
    // printed card at 96 and 600 dpi and in the preview a plain picture from X + 1, two
    // rows above the box, at the box's full size, a frame from X + 1, a row above it, at
    // its full size; in text mode and beneath another frame, where the picture controls
    // lie over their boxes, as frames have always composed the card beneath them.
    void picturePlacement_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QRect>("printed");
        QTest::addColumn<QRect>("beneath");
        // A fitted picture of 20 x 10 is smaller than the box both ways: its own size.
        QTest::newRow("plain") << false << false << QRect(41, 166, 60, 40) << QRect(42, 168, 58, 38);
        QTest::newRow("plain fitted") << false << true << QRect(41, 166, 20, 10) << QRect(42, 168, 20, 10);
        QTest::newRow("frame") << true << false << QRect(41, 167, 60, 40) << QRect(41, 166, 60, 41);
        QTest::newRow("frame fitted") << true << true << QRect(41, 167, 20, 10) << QRect(41, 166, 20, 11);
    }
    void picturePlacement()
    {
        QFETCH(bool, frame);
        QFETCH(bool, fits);
        QFETCH(QRect, printed);
        QFETCH(QRect, beneath);
        EditorFolder folder;
        const QString red = writePicture(folder.path(QStringLiteral("red.bmp")), fits ? solidPicture(20, 10, kRed) : solidPicture(4, 4, kRed));
        const QString composer = writePicture(folder.path(QStringLiteral("frame.bmp")), framePicture(20, 20, 3, kYellow));
        const QChar fit = fits ? QLatin1Char('B') : QLatin1Char('S');
        addLayout(QStringLiteral("PC01"), QStringLiteral("Placed"), QStringLiteral("2024010110:00:00"),
                  {{1, frameDescriptor(150, 20, 60, 60), composer},
                   {2, frame ? frameDescriptor(40, 200, 60, 40, QLatin1Char('O'), fit) : imageDescriptor(40, 200, 60, 40, QLatin1Char('O'), fit), red}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Placed"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(e->ALAYOUT()[2].control()->widget()->geometry(), QRect(40, 168, 60, 40));

        const QImage at96 = playedCard(e->METAGET(96), e->cardSize(), 96);
        QCOMPARE(extentOf(at96, kRed), printed);
        const QRect at600 = extentOf(playedCard(e->METAGET(600), e->cardSize(), 600), kRed);
        QVERIFY2(scaledAlike(at600, printed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at600.x()).arg(at600.y()).arg(at600.width()).arg(at600.height())));

        e->FORMVIEW();
        QCOMPARE(extentOf(shownCard(*e), kRed), printed);
        QCOMPARE(shownCard(*e), at96);

        auto *composing = dynamic_cast<objects::TCONTROL *>(e->ALAYOUT()[1].control());
        QVERIFY(composing);
        QCOMPARE(extentOf(composing->composeCard(), kRed), beneath);
        e->EDITFORM();
        QCOMPARE(extentOf(painted(*e), kRed), beneath);
        QVERIFY(opened.boxes.boxes.empty());
    }

    // On the screen a frame in front of a text field covers it (the frame control lies
    // over the text control); on paper every text lies over every picture.
    void frameCoversTextOnScreenOnly()
    {
        EditorFolder folder;
        const QString yellow = writePicture(folder.path(QStringLiteral("yellow.bmp")), solidPicture(8, 8, kYellow));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Covered"), QStringLiteral("2024010110:00:00"),
                  {{1, frameDescriptor(20, 100, 120, 150), yellow},
                   {2, rotatableDescriptor(50, 120, 40, 110, QLatin1Char('R'), QLatin1Char('L'), kSpec), QStringLiteral("Beneath")}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Covered"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QRect text = e->ALAYOUT()[2].control()->widget()->geometry().adjusted(2, 2, -2, -2);
        const QImage printed = playedCard(e->METAGET(96), e->cardSize(), 96);
        QVERIFY(count(printed, text, [](QRgb c) { return c != kYellow; }) > 20);

        e->EDITLAYOUT();
        const QImage shown = shownCard(*e);
        QCOMPARE(count(shown, text, [](QRgb c) { return c != kYellow; }), 0);

        // The covered field selected: its selection shows over the frame all the same.
        e->SETRECT(e->ALAYOUT()[2].control());
        QVERIFY(e->ORECT());
        const QImage selected = e->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const card::CardGeometry geometry = e->cardGeometry();
        for (const editor::CanvasBox &h : {e->ORECT()->ORECTT, e->ORECT()->ORECTR, e->ORECT()->ORECTB, e->ORECT()->ORECTL, e->ORECT()->ORECTD})
            QCOMPARE(count(selected, h.toWidget(geometry), [](QRgb c) { return c == 0xFF000000; }), 16);
    }

    // A folded card shows its fold on the screen in every mode, never on paper.
    void foldGuideOnScreenOnly_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("folded");
        QTest::newRow("PC03") << QStringLiteral("PC03") << true;
        QTest::newRow("PC01") << QStringLiteral("PC01") << false;
    }
    void foldGuideOnScreenOnly()
    {
        QFETCH(QString, format);
        QFETCH(bool, folded);
        EditorFolder folder;
        {
            // The format's card width in inches (the canvas's width over it is the
            // screen's pixels per inch).
            platform::db::WorkArea formats;
            formats.open(folder.path(QStringLiteral("formats.dbf")), false, false);
            for (formats.goTop(); !formats.eof(); formats.skip(1))
                formats.fieldPut(u"SUBW", 5.5);
            formats.close();
        }
        addLayout(format, QStringLiteral("Plain"), QStringLiteral("2024010110:00:00"));
        OpenedEditor opened(format, QStringLiteral("Plain"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QSize card = e->cardSize();
        const editor::FoldGuide fold = editor::foldGuide(card.width(), e->APRINTS()[::card::PrintSettings::kCardWidth].toNumber());
        QCOMPARE(fold.x, card.width() / 2);
        QCOMPARE(fold.bandWidth, 2 * int(std::floor(card.width() / e->APRINTS()[::card::PrintSettings::kCardWidth].toNumber() / 4 + 0.5)));
        const QRect line(fold.x, 0, 1, card.height());
        const QRect band(fold.x - fold.bandWidth / 2, 0, fold.bandWidth / 2 - 1, card.height());
        const QImage printed = playedCard(e->METAGET(96), card, 96);
        QCOMPARE(count(printed, printed.rect(), [](QRgb c) { return c != kWhite; }), 0);
        // The plain card has no background: background mode, entered last, adds an empty one.
        opened.boxes.answer(QStringLiteral("No background image currently selected."), {platform::BOXREPLYYES});
        for (const editor::EditorMode mode : {editor::EditorMode::Select, editor::EditorMode::Text, editor::EditorMode::Preview,
                                              editor::EditorMode::Background}) {
            enterMode(*e, mode);
            QCOMPARE(e->NMODE(), mode);
            const QImage img = painted(*e);
            const int dashes = count(img, line, [](QRgb c) { return c == 0xFF000000; });
            QCOMPARE(dashes > card.height() / 4 && dashes < card.height(), folded);
            QCOMPARE(count(img, band, [](QRgb c) { return c == qRgb(230, 230, 230); }) == band.width() * band.height(), folded);
        }
    }

    // The card picture's frame is the card, also in an editor that shows a scroll bar
    // (whose canvas is 17 pixels taller); played at 600 dpi and into a printer it keeps
    // the card's size and places.
    void cardPictureIsTheCard()
    {
        EditorFolder folder;
        const QString red = writePicture(folder.path(QStringLiteral("red.bmp")), solidPicture(4, 4, kRed));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Wide"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(20, 300, 60, 40, QLatin1Char('O')), red}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Wide"), OpenMode::AsLoaded, QSize(160, 900));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(e->LBSBAR());
        QCOMPARE(e->NTOPY(), 408 + 17);
        const QSize card(240, 408);
        QCOMPARE(e->cardSize(), card);
        const printing::CardPicture picture = e->METAGET(600);
        QCOMPARE(picture.frame(), QRect(QPoint(0, 0), card));

        const QImage at96 = playedCard(e->METAGET(96), card, 96);
        const QImage at600 = playedCard(picture, card, 600);
        QCOMPARE(rgb(at96, at(50, 320)), kRed);
        QCOMPARE(rgb(at600, at(50, 320) * 6.25), kRed);
        QCOMPARE(rgb(at96, at(50, 290)), kWhite);
        QCOMPARE(rgb(at600, at(50, 290) * 6.25), kWhite);
        // The picture's edges land where the card's scale puts them.
        const auto redColumns = [](const QImage &img, int row) {
            int first = -1, last = -1;
            for (int x = 0; x < img.width(); ++x)
                if (rgb(img, QPoint(x, row)) == kRed) {
                    last = x;
                    if (first < 0)
                        first = x;
                }
            return std::pair(first, last + 1);
        };
        const auto [left96, right96] = redColumns(at96, at(50, 320).y());
        const auto [left600, right600] = redColumns(at600, int(at(50, 320).y() * 6.25));
        QVERIFY(std::abs(left600 - left96 * 6.25) <= 1 && std::abs(right600 - right96 * 6.25) <= 1);

        // Into a printer, one inch in from the paper's corner: Qt's own scaling of a
        // picture by the device's resolution is undone.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm is not installed");
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("card.pdf")));
        printer.setResolution(600);
        printer.setFullPage(true);
        {
            QPainter painter(&printer);
            printing::playCard(painter, picture, QRectF(QPointF(600, 600), QSizeF(card) * 6.25));
        }
        QProcess render;
        render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                out.filePath(QStringLiteral("card.pdf")), out.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000));
        const QImage page(out.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        keepShot(page, QStringLiteral("render-printed-page"));
        const QPoint inch(96, 96);
        const auto near = [](QRgb c, QRgb want) {
            return std::abs(qRed(c) - qRed(want)) < 16 && std::abs(qGreen(c) - qGreen(want)) < 16 && std::abs(qBlue(c) - qBlue(want)) < 16;
        };
        QVERIFY(near(rgb(page, inch + at(50, 320)), kRed));
        QVERIFY(near(rgb(page, inch + at(50, 290)), kWhite));
        int firstRed = -1;
        for (int x = 0; x < page.width() && firstRed < 0; ++x)
            if (near(rgb(page, QPoint(x, inch.y() + at(50, 320).y())), kRed))
                firstRed = x;
        QVERIFY(std::abs(firstRed - (inch.x() + left96)) <= 1);
        // Nothing beyond the card's own extent.
        QVERIFY(near(rgb(page, inch + QPoint(card.width() + 2, 10)), kWhite));
        QVERIFY(near(rgb(page, inch + QPoint(10, card.height() + 2)), kWhite));
    }

    // Read from the layout table with no editor, a card draws as the editor prints it,
    // pixel for pixel at 96 and 600 dpi: every layer, turned and fitted pictures and
    // frames, a picture found in the image library by its name alone, a plain-text
    // rich-text field taking its descriptor's alignment, an empty one drawing nothing.
    void drawnAlikeWithoutAnEditor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("stack") << QStringLiteral("Stack");
        QTest::newRow("turned") << QStringLiteral("Turned");
    }
    void drawnAlikeWithoutAnEditor()
    {
        QFETCH(QString, name);
        EditorFolder folder;
        addStackingLayout(folder);
        const auto ramp = [&](const char *file, int w, int h) {
            QImage img(w, h, QImage::Format_RGB888);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 120));
            return writePicture(folder.path(QLatin1String(file)), img);
        };
        const QString frame = writePicture(folder.path(QStringLiteral("tall-frame.bmp")), framePicture(12, 30, 3, kDarkRed));
        writePicture(folder.path(QStringLiteral("assets/library.bmp")), solidPicture(6, 6, kGreen));
        QString plain = richDescriptor(60, 20, 65, 70, QStringLiteral("255255  0"));
        plain[71] = QLatin1Char('R'); // plain text takes the descriptor's alignment
        addLayout(QStringLiteral("PC01"), QStringLiteral("Turned"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(10, 300, 60, 80, QLatin1Char('O'), QLatin1Char('B'), 90), ramp("a.bmp", 40, 20)},
                   {2, imageDescriptor(80, 300, 60, 80, QLatin1Char(' '), QLatin1Char('S'), 180), ramp("b.bmp", 30, 20)},
                   {3, imageDescriptor(150, 300, 80, 60, QLatin1Char('O'), QLatin1Char('B'), 270), ramp("c.bmp", 10, 30)},
                   {4, frameDescriptor(10, 180, 50, 100, QLatin1Char('O'), QLatin1Char('B'), 90), frame},
                   {5, frameDescriptor(70, 180, 50, 100, QLatin1Char(' '), QLatin1Char('S'), 270), frame},
                   {6, imageDescriptor(130, 180, 40, 40, QLatin1Char('O')), QStringLiteral("C:\\elsewhere\\library.bmp")},
                   {7, richDescriptor(130, 20, 100, 70, QStringLiteral("255255  0")), richText(QStringLiteral("Requiescat in pace"), 14)},
                   {8, plain, QStringLiteral("Eternal rest")},
                   {9, rotatableDescriptor(10, 20, 40, 140, QLatin1Char('L'), QLatin1Char('R'), kSpec), QStringLiteral("Upward\r\nsecond")},
                   {10, imageDescriptor(0, 100, 240, 300, QLatin1Char('B'), QLatin1Char('B'), 90), ramp("back.bmp", 50, 30)}});

        const card::Card c = cardFromTables(QStringLiteral("PC01"), name);
        QCOMPARE(c.size, QSize(240, 408));
        const QImage at96 = drawnCard(c, 96);
        const QImage at600 = drawnCard(c, 600);
        keepShot(at96, QStringLiteral("render-alone-") + name);

        OpenedEditor opened(QStringLiteral("PC01"), name);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(at96, playedCard(e->METAGET(96), c.size, 96));
        QCOMPARE(at600, playedCard(e->METAGET(600), c.size, 600));
        if (name == QLatin1String("Turned"))
            QCOMPARE(rgb(at96, at(150, 200)), kGreen); // found in the library by its name
    }

    // The preview's text drawing is the printed card's, field by field: an empty
    // rich-text field draws nothing and says so, a control of another kind draws nothing.
    void screenTextsAsPrinted()
    {
        EditorFolder folder;
        addStackingLayout(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Stack"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const auto drawn = [&](const std::function<void(QPainter &)> &draw) {
            QImage img(e->cardSize(), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            draw(p);
            return img;
        };
        objects::ObjectControl &rich = *e->ALAYOUT()[7].control();
        objects::ObjectControl &rotatable = *e->ALAYOUT()[8].control();
        objects::ObjectControl &empty = *e->ALAYOUT()[11].control();
        bool shown = false, printed = false;
        const QImage screen = drawn([&](QPainter &p) { shown = e->RICHSHOW(rich, 7, p); });
        QCOMPARE(screen, drawn([&](QPainter &p) { printed = e->METARICH(rich, 7, p); }));
        QVERIFY(shown && printed);
        QVERIFY(count(screen, screen.rect(), [](QRgb c) { return c == kCyan; }) > 100);
        const QImage text = drawn([&](QPainter &p) { e->DESCSHOW(rotatable, 8, p); });
        QCOMPARE(text, drawn([&](QPainter &p) { e->METADESC(rotatable, 8, p); }));
        QVERIFY(count(text, text.rect(), [](QRgb c) { return c != kWhite; }) > 10);
        const QImage blank = drawn([](QPainter &) {});
        QCOMPARE(drawn([&](QPainter &p) { QVERIFY(!e->RICHSHOW(empty, 11, p)); }), blank);
        QCOMPARE(drawn([&](QPainter &p) { e->DESCSHOW(rich, 7, p); }), blank);
    }

    // An object moved through its slot prints and shows at its new box, its control with
    // it: the card is drawn from the slots, the controls follow them.
    void movedObjectDrawnFromItsSlot()
    {
        EditorFolder folder;
        addStackingLayout(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Stack"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(rgb(playedCard(e->METAGET(96), e->cardSize(), 96), at(160, 330)), kGreen);
        e->document().setBox(3, {150, 30, 60, 40}); // slot 3, the green picture, on top of the background
        QCOMPARE(e->ALAYOUT()[3].control()->widget()->geometry(), QRect(150, 408 - 30 - 40, 60, 40));
        const QImage card = playedCard(e->METAGET(96), e->cardSize(), 96);
        QCOMPARE(rgb(card, at(180, 50)), kGreen);
        QCOMPARE(rgb(card, at(130, 335)), kGrey); // the background where it was
        QCOMPARE(meanDifference(shownCard(*e), card, card.rect()), 0.0);
    }

    // Rendering leaves the editor as it was and gives the same card every time; a
    // picture whose file has gone is missing from the print though its control still
    // shows it.
    void renderingChangesNothing()
    {
        EditorFolder folder;
        addStackingLayout(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Stack"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        e->document().saved();
        QStringList descriptors;
        for (int n = 1; n <= 11; ++n)
            descriptors << e->ALAYOUT()[n].descriptor.text();
        const QImage first = playedCard(e->METAGET(96), e->cardSize(), 96);
        const QImage second = playedCard(e->METAGET(96), e->cardSize(), 96);
        QCOMPARE(first, second);
        QCOMPARE(e->NMODE(), editor::EditorMode::Select);
        QVERIFY(!e->LCHANGE());
        for (int n = 1; n <= 11; ++n) {
            QCOMPARE(e->ALAYOUT()[n].descriptor.text(), descriptors[n - 1]);
            if (auto *plain = dynamic_cast<objects::ACONTROL *>(e->ALAYOUT()[n].control()))
                QVERIFY(plain->IMAGE()->USEGDI());
        }

        // The card beneath a frame is the same card, less the frame itself.
        auto *frame = dynamic_cast<objects::TCONTROL *>(e->ALAYOUT()[5].control());
        QVERIFY(frame);
        const QImage beneath = frame->composeCard();
        QCOMPARE(rgb(beneath, at(60, 140)), kMagenta);
        QCOMPARE(rgb(beneath, at(14, 140)), kWhite); // the frame leaves itself out
        QCOMPARE(rgb(beneath, at(200, 250)), kGrey);

        QVERIFY(QFile::remove(folder.path(QStringLiteral("green.bmp"))));
        const QImage without = playedCard(e->METAGET(96), e->cardSize(), 96);
        QVERIFY(dynamic_cast<objects::ACONTROL *>(e->ALAYOUT()[3].control())->ISVALID());
        QCOMPARE(rgb(without, at(160, 330)), kBlue); // the picture behind it shows now
    }
};

QTEST_MAIN(TestCardRender)
#include "test_cardrender.moc"
