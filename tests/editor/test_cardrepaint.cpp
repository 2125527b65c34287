// The canvas keeps what it composed between paints, and so does each frame: a change to
// the card must show at the very next paint all the same. Each case paints one editor
// (filling what it keeps), changes the card, paints it again and compares that with a
// second editor of the same layout that had the same change made before it was ever
// painted, so composed everything afresh.
#include "support_card.h"
#include "support_editor.h"
#include "support_images.h"
#include "support_opened.h"

#include "editor/Velloras.h"
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/KivPaintLib.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"

#include <QPainter>
#include <QTextCursor>
#include <QtTest>

using namespace testsupport;
using editor::VELLORAS;

namespace {

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

const QString kSpec = QStringLiteral("14-1370000Arial");

// A picture whose every pixel differs from its neighbours', so a picture moved, turned
// or stretched by a pixel shows.
QImage rampPicture(int width, int height, int tint)
{
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb((tint + x * 7) % 256, (y * 5) % 256, (tint + x + y) % 256));
    return img;
}

enum class Change {
    PictureReplaced,
    PictureMoved,
    PictureStretched,
    PictureToBeneath,
    PictureRemoved,
    FrameMoved,
    FrameTurned,
    FramePictureReplaced,
    BackgroundReplaced,
    BackgroundFileRewritten,
    RotatableTextChanged,
    RichTextEdited,
};

// The card of PC01 (240 x 408): a frame over a picture and both kinds of text, a
// picture beneath the background, the background, a second frame and a fitted picture.
void addLayouts(EditorFolder &folder)
{
    const auto pic = [&](const char *name, const QImage &img) { return writePicture(folder.path(QLatin1String(name)), img); };
    // A frame whose turn shows: a blue notch in its top border.
    QImage notchedFrame = framePicture(20, 20, 3, kRed);
    QPainter(&notchedFrame).fillRect(QRect(4, 0, 5, 3), QColor::fromRgb(kBlue));
    const std::vector<StoredObject> stored = {
        {1, frameDescriptor(20, 200, 120, 120), pic("frame.bmp", framePicture(30, 30, 4, kYellow))},
        {2, imageDescriptor(40, 240, 60, 50, QLatin1Char('O')), pic("picture.bmp", rampPicture(30, 20, 40))},
        {3, rotatableDescriptor(60, 230, 30, 20, QLatin1Char('R'), QLatin1Char('C'), kSpec), QStringLiteral("Ave")},
        {4, richDescriptor(30, 205, 80, 30, QStringLiteral("255255  0")), richText(QStringLiteral("Maria"))},
        {5, imageDescriptor(10, 10, 100, 100, QLatin1Char('U')), pic("green.bmp", solidPicture(4, 4, kGreen))},
        {6, imageDescriptor(0, 0, 240, 408, QLatin1Char('B')), pic("background.bmp", rampPicture(48, 80, 200))},
        {7, frameDescriptor(150, 20, 80, 80), pic("frame2.bmp", notchedFrame)},
        {8, imageDescriptor(150, 300, 60, 60, QLatin1Char('O')), pic("wide.bmp", rampPicture(60, 20, 90))},
    };
    addLayout(QStringLiteral("PC01"), QStringLiteral("Kept"), QStringLiteral("2024010110:00:00"), stored);
    addLayout(QStringLiteral("PC01"), QStringLiteral("Fresh"), QStringLiteral("2024010110:00:00"), stored);
}

template <typename Control> Control *controlOf(VELLORAS &e, int slot)
{
    return dynamic_cast<Control *>(e.ALAYOUT()[slot].control());
}

// Moves a slot's object as the end of a drag does: the descriptor's box, and the
// control placed from it.
void moveBy(VELLORAS &e, int slot, int dx, int dy)
{
    card::DescriptorBox box = e.ALAYOUT()[slot].descriptor.box();
    box.x += dx;
    box.y += dy;
    e.document().setBox(slot, box);
}

// The change made to one editor; shared is false for the second editor of a change that
// touches a file both editors read (made once).
void makeChange(VELLORAS &e, Change change, EditorFolder &folder, bool shared)
{
    using card::ObjectDescriptor;
    switch (change) {
    case Change::PictureReplaced:
        QVERIFY(e.takePicture(2, writePicture(folder.path(QStringLiteral("blue.bmp")), solidPicture(5, 5, kBlue))));
        break;
    case Change::PictureMoved: moveBy(e, 2, 9, -6); break;
    case Change::PictureStretched:
        e.document().setFit(8, true);
        controlOf<objects::ACONTROL>(e, 8)->IMAGEFIT(true);
        break;
    case Change::PictureToBeneath: e.document().setLayer(2, QLatin1Char('U')); break;
    case Change::PictureRemoved:
        delete e.ALAYOUT()[2].control()->widget();
        e.document().remove(2);
        break;
    case Change::FrameMoved: moveBy(e, 1, -7, 11); break;
    case Change::FrameTurned:
        e.document().setRotation(7, 90);
        controlOf<objects::TCONTROL>(e, 7)->ROTATION(90);
        break;
    case Change::FramePictureReplaced:
        controlOf<objects::TCONTROL>(e, 7)->FILENAME(
            writePicture(folder.path(QStringLiteral("frame3.bmp")), framePicture(24, 16, 5, kBlue)));
        e.document().setContent(7, controlOf<objects::TCONTROL>(e, 7)->content());
        break;
    case Change::BackgroundReplaced:
        QVERIFY(e.takePicture(6, writePicture(folder.path(QStringLiteral("background2.bmp")), rampPicture(40, 90, 10))));
        break;
    case Change::BackgroundFileRewritten:
        // Another program writes the file anew under its name: the card shows the new one.
        if (shared)
            writePicture(folder.path(QStringLiteral("background.bmp")), rampPicture(50, 70, 120));
        break;
    case Change::RotatableTextChanged:
        // Longer than its box, so the frame beneath shows it also where the field's own
        // control covers the box in select mode.
        controlOf<objects::DECONTROL>(e, 3)->setContent(QStringLiteral("Gloria in excelsis Deo"));
        e.document().setContent(3, QStringLiteral("Gloria in excelsis Deo"));
        break;
    case Change::RichTextEdited: {
        QTextCursor cursor(controlOf<objects::MULTIRICH>(e, 4)->document());
        cursor.insertText(QStringLiteral("O ")); // at the start: the first line changes
        break;
    }
    }
}

} // namespace

class TestCardRepaint : public QObject
{
    Q_OBJECT

private slots:
    void changeShowsAtOnce_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("preview");
        const std::pair<const char *, Change> changes[] = {
            {"picture replaced", Change::PictureReplaced},
            {"picture moved", Change::PictureMoved},
            {"picture stretched to fit", Change::PictureStretched},
            {"picture put beneath the background", Change::PictureToBeneath},
            {"picture removed", Change::PictureRemoved},
            {"frame moved", Change::FrameMoved},
            {"frame turned", Change::FrameTurned},
            {"frame picture replaced", Change::FramePictureReplaced},
            {"background replaced", Change::BackgroundReplaced},
            {"background file written anew", Change::BackgroundFileRewritten},
            {"rotatable text changed", Change::RotatableTextChanged},
            {"rich text edited", Change::RichTextEdited},
        };
        for (const auto &[name, change] : changes) {
            QTest::newRow((QByteArray(name) + ", select mode").constData()) << change << false;
            QTest::newRow((QByteArray(name) + ", preview").constData()) << change << true;
        }
    }

    void changeShowsAtOnce()
    {
        QFETCH(Change, change);
        QFETCH(bool, preview);
        EditorFolder folder;
        addLayouts(folder);
        OpenedEditor opened;
        VELLORAS *kept = opened.open(QStringLiteral("PC01"), QStringLiteral("Kept"));
        VELLORAS *fresh = opened.open(QStringLiteral("PC01"), QStringLiteral("Fresh"));
        QVERIFY(kept && fresh);
        for (VELLORAS *e : {kept, fresh}) {
            if (preview)
                e->FORMVIEW();
            else
                e->EDITLAYOUT();
        }

        const QImage before = shownCard(*kept);
        QCOMPARE(shownCard(*kept), before); // painted again from what it kept
        makeChange(*kept, change, folder, true);
        makeChange(*fresh, change, folder, false);
        const QImage after = shownCard(*kept);
        keepShot(after, QStringLiteral("repaint-after"));
        QVERIFY2(after != before, "the change shows nowhere on the card");
        const QString diff = differences(after, shownCard(*fresh));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(opened.boxes.boxes.empty());
    }
};

QTEST_MAIN(TestCardRepaint)
#include "test_cardrepaint.moc"
