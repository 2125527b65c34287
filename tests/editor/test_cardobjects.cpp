// The live object controls of a card: made from the descriptors (kind, id, place, fit,
// stored rotation), rebuilt after the slots changed (the selection let go with them),
// shown by mode; what the controls ask of the editor; and the commands that add objects,
// move pictures between layers and choose a picture's file.
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "editor/CardPainter.h"
#include "editor/CardObjects.h"
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/KivPaintLib.h"
#include "objects/MultiRich.h"
#include "objects/ObjectDialogs.h"
#include "objects/TControl.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QtTest>

#include <optional>

using namespace testsupport;
using card::ObjectDescriptor;
using editor::VELLORAS;
using objects::ObjectControl;

Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

const QString kInvalid = QStringLiteral("Invalid image file");

// Answers the file-open dialog with a fixed choice and keeps what it was asked.
struct OpenFileScript
{
    QString choice;
    QList<objects::OpenFileRequest> requests;
    platform::ScopedHook<objects::OpenFileHandler> hook{objects::openFileHook(), [this](const objects::OpenFileRequest &r) {
                                                            requests << r;
                                                            return choice;
                                                        }};
};

QString pictureIn(const EditorFolder &folder, const QString &name, int w, int h, QRgb colour)
{
    return writePicture(folder.path(name), solidPicture(w, h, colour));
}

// "Pair" of PC01: a picture in slot 1, its foot at the height given, and a rich-text
// field in slot 2. Returns the picture's file.
QString addPair(const EditorFolder &folder, int pictureY)
{
    const QString picture = pictureIn(folder, QStringLiteral("green.bmp"), 8, 8, qRgb(0, 160, 0));
    addLayout(QStringLiteral("PC01"), QStringLiteral("Pair"), QStringLiteral("2024010110:00:00"),
              {{1, imageDescriptor(0, pictureY, 60, 60, QLatin1Char('O')), picture},
               {2, richDescriptor(70, 10, 120, 60), richText(QStringLiteral("Requiem"))}});
    return picture;
}

template <typename T>
T *controlOf(VELLORAS &e, int slot)
{
    return dynamic_cast<T *>(e.ALAYOUT()[slot].control());
}

} // namespace

class TestCardObjects : public QObject
{
    Q_OBJECT

private slots:
    // IMAGELOAD: the control's class and id by the frame flag, its box (17 pixels up
    // under a horizontal scroll bar), the fit letter, the tooltip; disabled, not shown.
    void imageControlFromDescriptor_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QChar>("fit");
        QTest::addColumn<bool>("scrollBar");
        QTest::newRow("plain, fitted") << false << QChar(u'B') << false;
        QTest::newRow("plain, stretched, scroll bar") << false << QChar(u'S') << true;
        QTest::newRow("frame, stretched") << true << QChar(u'S') << false;
        QTest::newRow("frame, fitted, scroll bar") << true << QChar(u'B') << true;
    }
    void imageControlFromDescriptor()
    {
        QFETCH(bool, frame);
        QFETCH(QChar, fit);
        QFETCH(bool, scrollBar);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Empty"), QStringLiteral("2024010110:00:00"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Empty"), OpenMode::AsLoaded, QSize(scrollBar ? 160 : 1000, 1000));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(e->LBSBAR(), scrollBar);

        const ObjectDescriptor d(frame ? frameDescriptor(10, 40, 60, 30, QLatin1Char('O'), fit)
                                       : imageDescriptor(10, 40, 60, 30, QLatin1Char('O'), fit));
        QVERIFY(!e->IMAGELOAD(ObjectDescriptor(), 7));
        ObjectControl *c = e->IMAGELOAD(d, 7);
        QVERIFY(c);
        QCOMPARE(c->widget()->parentWidget(), e->canvas());
        QVERIFY(!c->widget()->isVisibleTo(e->canvas()));
        QVERIFY(!c->widget()->isEnabled());
        QVERIFY(!c->widget()->acceptDrops()); // the canvas beneath takes the drops for it
        QVERIFY(e->canvas()->acceptDrops());
        const QRect box = c->widget()->geometry();
        QCOMPARE(box.size(), QSize(60, 30));
        QCOMPARE(e->NTOPY() - (box.y() + box.height()), 40 + (scrollBar ? 17 : 0)); // canvas y of the bottom edge
        if (frame) {
            auto *t = dynamic_cast<objects::TCONTROL *>(c);
            QVERIFY(t);
            QCOMPARE(t->controlId(), 4707);
            QCOMPARE(t->IMAGEFIT(), fit == u'B');
            QCOMPARE(t->toolTip(), QStringLiteral("Image -  (Frame)"));
            QVERIFY(t->cardBeneath() == e->card()); // the card of the editor that made it
        } else {
            auto *a = dynamic_cast<objects::ACONTROL *>(c);
            QVERIFY(a);
            QCOMPARE(a->controlId(), 4107);
            QCOMPARE(a->IMAGEFIT(), fit == u'B');
            QCOMPARE(a->toolTip(), QStringLiteral("Image - "));
        }
        delete c->widget();
    }

    // A loaded layout: a live control for every object, texts given their text, the
    // stored rotation applied to the picture, and all of them hidden in preview.
    void loadedLayoutHasLiveControls()
    {
        EditorFolder folder;
        QImage across(30, 10, QImage::Format_RGB888);
        across.fill(Qt::red);
        const QString picture = writePicture(folder.path(QStringLiteral("across.bmp")), across);
        const QString frame = writePicture(folder.path(QStringLiteral("frame.bmp")), framePicture(20, 20, 3, qRgb(0, 0, 255)));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Four"), QStringLiteral("2024010110:00:00"),
                  {{1, rotatableDescriptor(10, 10, 30, 100, QLatin1Char('L'), QLatin1Char('R'), QStringLiteral("10-1370000Arial")),
                    QStringLiteral("one\r\ntwo")},
                   {2, richDescriptor(50, 10, 120, 60), richText(QStringLiteral("Ave"))},
                   {3, imageDescriptor(50, 100, 60, 60, QLatin1Char('O'), QLatin1Char('B'), 90), picture},
                   {4, frameDescriptor(120, 100, 60, 60, QLatin1Char('O'), QLatin1Char('B'), 180), frame},
                   {5, imageDescriptor(0, 200, 60, 60, QLatin1Char('O'), QLatin1Char('S'), 0), picture}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Four"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(e->NMODE(), editor::EditorMode::Preview);

        auto *rotatable = controlOf<objects::DECONTROL>(*e, 1);
        QVERIFY(rotatable);
        QCOMPARE(rotatable->controlId(), 3301);
        QCOMPARE(rotatable->CTEXT, QStringLiteral("one\r\ntwo"));
        QCOMPARE(rotatable->CROT, QStringLiteral("L"));
        QCOMPARE(rotatable->CALIGN, QStringLiteral("R"));
        auto *rich = controlOf<objects::MULTIRICH>(*e, 2);
        QVERIFY(rich);
        QCOMPARE(rich->controlId(), 4002);
        QCOMPARE(rich->toPlainText(), QStringLiteral("Ave"));
        auto *turned = controlOf<objects::ACONTROL>(*e, 3);
        QVERIFY(turned);
        QCOMPARE(QSize(turned->IMAGE()->WIDTH(), turned->IMAGE()->HEIGHT()), QSize(10, 30)); // a quarter turn
        QVERIFY(turned->IMAGEFIT());
        auto *framed = controlOf<objects::TCONTROL>(*e, 4);
        QVERIFY(framed);
        QCOMPARE(framed->ROTATION(), 180);
        QVERIFY(framed->IMAGEFIT());
        QCOMPARE(framed->FILENAME(), frame);
        auto *upright = controlOf<objects::ACONTROL>(*e, 5);
        QCOMPARE(QSize(upright->IMAGE()->WIDTH(), upright->IMAGE()->HEIGHT()), QSize(30, 10));
        for (int n = 1; n <= 5; ++n)
            QVERIFY(!e->ALAYOUT()[n].control()->widget()->isVisibleTo(e->canvas()));
        QVERIFY(!e->LCHANGE());
        QVERIFY(opened.boxes.boxes.empty());
    }

    // The rebuild: ids follow the new slot numbers, texts and pictures come back, a
    // picture whose file is missing keeps its stored name, the editor is in select mode
    // with the layout changed, and the caption names format and layout.
    void rebuildFollowsTheSlots()
    {
        EditorFolder folder;
        const QString picture = pictureIn(folder, QStringLiteral("green.bmp"), 8, 8, qRgb(0, 160, 0));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Mixed"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(0, 0, 60, 60, QLatin1Char('O')), picture},
                   {2, imageDescriptor(0, 100, 60, 60, QLatin1Char('B')), QStringLiteral("C:\\gone\\missing.bmp")},
                   {5, richDescriptor(70, 10, 120, 60), richText(QStringLiteral("Requiem"))},
                   {6, rotatableDescriptor(10, 200, 30, 100, QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                    QStringLiteral("Name")}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Mixed"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(e->ALAYOUT()[2].content, QStringLiteral("C:\\gone\\missing.bmp"));
        // The rich-text field is moved to the front, as the move command does, and the
        // missing picture before the found one.
        e->document().moveSlot(5, 1);
        e->document().moveSlot(3, 2);
        QPointer<QWidget> oldRich = e->ALAYOUT()[1].control()->widget();
        e->__RELOAD();
        QVERIFY(!oldRich);

        auto *rich = controlOf<objects::MULTIRICH>(*e, 1);
        QVERIFY(rich);
        QCOMPARE(rich->controlId(), 4001);
        QCOMPARE(rich->toPlainText(), QStringLiteral("Requiem"));
        auto *plain = controlOf<objects::ACONTROL>(*e, 3);
        QVERIFY(plain);
        QCOMPARE(plain->controlId(), 4103);
        QCOMPARE(plain->FILENAME(), picture);
        QCOMPARE(e->ALAYOUT()[2].content, QStringLiteral("C:\\gone\\missing.bmp")); // not lost to the rebuild
        QCOMPARE(controlOf<objects::ACONTROL>(*e, 2)->controlId(), 4102);
        QCOMPARE(controlOf<objects::DECONTROL>(*e, 4)->CTEXT, QStringLiteral("Name"));
        QCOMPARE(e->canvas()->objectControls().size(), 4);
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->NMODE(), editor::EditorMode::Select);
        QVERIFY(e->ALAYOUT()[1].control()->widget()->isVisibleTo(e->canvas()));
        QVERIFY(!e->ALAYOUT()[2].control()->widget()->isVisibleTo(e->canvas())); // the background: the window paints it
        QCOMPARE(e->windowTitle(), QStringLiteral("Prayer Card 8 up, 2 1/2 x 4 1/4 prayer cards  -  Mixed"));
    }

    // The selected object and image let go of controls a rebuild or a fresh load deleted:
    // the commands on them then do nothing, and the selection is not painted.
    void selectionLetsGoOfDeletedControls()
    {
        EditorFolder folder;
        const QString picture = addPair(folder, 0);
        OpenFileScript files;
        files.choice = picture;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Pair"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(chooseImage(*e, e->ALAYOUT()[1].control()));
        QVERIFY(selectObject(*e, e->ALAYOUT()[2].control()));
        QVERIFY(e->OSELIMAGE() && e->OSELEDIT());
        QCOMPARE(e->selectedObject(), e->ALAYOUT()[2].control()->widget());
        const QString descriptor = e->ALAYOUT()[1].descriptor.text();

        e->__RELOAD();
        QVERIFY(!e->OSELIMAGE());
        QVERIFY(!e->OSELEDIT());
        QVERIFY(!e->selectedObject());
        e->SETOVER();
        e->SELECTIMAGE();
        QCOMPARE(e->ALAYOUT()[1].descriptor.text(), descriptor);
        QVERIFY(files.requests.isEmpty());
        const QImage shown = shownCard(*e); // no selection marks, nothing reached
        QCOMPARE(shown.size(), e->cardSize());

        // A control deleted by other means (the window closing) is let go of the same way.
        QVERIFY(selectObject(*e, e->ALAYOUT()[2].control()));
        QVERIFY(e->OSELEDIT());
        delete e->ALAYOUT()[2].control()->widget();
        QVERIFY(!e->OSELEDIT());
    }

    // A press on a rich-text field repaints every object of the card (a frame shows the
    // card beneath it, which the field is part of).
    void pressOnFieldRepaintsTheCard()
    {
        EditorFolder folder;
        addPair(folder, 300);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Pair"), OpenMode::AsLoaded, QSize(600, 600));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        e->EDITFORM(); // the fields take the mouse
        QVERIFY(QTest::qWaitForWindowExposed(opened.area.get()));
        auto *field = controlOf<objects::MULTIRICH>(*e, 2);
        QWidget *image = e->ALAYOUT()[1].control()->widget();
        QVERIFY(field && field->isEnabled() && image->isVisible());
        QVERIFY(!image->geometry().intersects(field->geometry()));

        struct PaintCount : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        image->installEventFilter(&counter);
        QCoreApplication::processEvents();
        counter.paints = 0;
        QTest::mousePress(field->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(field->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(counter.paints > 0);
    }

    // Where a new object goes: clamped to the card, the placement point counted above
    // the scroll-bar strip; the default place subtracts the strip too, and a point in
    // the strip below the card gives the lowest place on it.
    void placement_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<std::optional<QPoint>>("point");
        QTest::addColumn<int>("topY");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QPoint>("expected");
        const std::optional<QPoint> none;
        QTest::newRow("image near the right edge") << true << std::optional(QPoint(400, 10)) << 600 << 0 << QPoint(368, 10);
        QTest::newRow("image near the top") << true << std::optional(QPoint(100, 580)) << 600 << 0 << QPoint(100, 548);
        QTest::newRow("image left of the card") << true << std::optional(QPoint(-5, 100)) << 600 << 0 << QPoint(0, 100);
        QTest::newRow("rich text near the right edge") << false << std::optional(QPoint(400, 10)) << 600 << 0 << QPoint(344, 22);
        QTest::newRow("rich text near the top") << false << std::optional(QPoint(100, 590)) << 600 << 0 << QPoint(100, 524);
        QTest::newRow("image, scroll bar") << true << std::optional(QPoint(100, 300)) << 617 << 17 << QPoint(100, 283);
        QTest::newRow("image near the top, scroll bar") << true << std::optional(QPoint(100, 580)) << 617 << 17 << QPoint(100, 548);
        QTest::newRow("image in the strip") << true << std::optional(QPoint(100, 5)) << 617 << 17 << QPoint(100, 0);
        QTest::newRow("rich text in the strip") << false << std::optional(QPoint(100, 10)) << 617 << 17 << QPoint(100, 22);
        QTest::newRow("image, no point") << true << none << 600 << 0 << QPoint(0, 548);
        QTest::newRow("image, no point, scroll bar") << true << none << 617 << 17 << QPoint(0, 548);
        QTest::newRow("rich text, no point") << false << none << 600 << 0 << QPoint(0, 524);
        QTest::newRow("rich text, no point, scroll bar") << false << none << 617 << 17 << QPoint(0, 524);
    }
    void placement()
    {
        QFETCH(bool, image);
        QFETCH(std::optional<QPoint>, point);
        QFETCH(int, topY);
        QFETCH(int, bar);
        QFETCH(QPoint, expected);
        const QPoint at = image ? editor::imagePlacement(point, 420, topY, 0, bar) : editor::richTextPlacement(point, 420, topY, bar);
        QCOMPARE(at, expected);
        // The new 50 x 50 box lies on the card.
        QVERIFY(at.x() >= 0 && at.x() + 50 <= 420 && at.y() >= 0 && at.y() + 50 <= topY - bar);
    }

    // Adding: the descriptor of its kind in the first free slot, a live control, the
    // layout changed; with no slot free nothing is added and nothing marked changed.
    void addingObjects()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Empty"), QStringLiteral("2024010110:00:00"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Empty"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        rightPress(*e, QPoint(30, 40));

        QVERIFY(e->ADDIMAGE());
        QCOMPARE(e->ALAYOUT()[1].descriptor, ObjectDescriptor::newImage(30, 40));
        auto *image = controlOf<objects::ACONTROL>(*e, 1);
        QVERIFY(image);
        QCOMPARE(image->controlId(), 4101);
        QVERIFY(image->isVisibleTo(e->canvas()) && !image->isEnabled());
        QVERIFY(e->LCHANGE());
        QVERIFY(e->ALAYOUT()[1].content.isEmpty());

        e->document().saved();
        e->ADDRTEXTFIELD();
        QCOMPARE(e->ALAYOUT()[2].descriptor, ObjectDescriptor::newRichText(30, 40));
        auto *rich = controlOf<objects::MULTIRICH>(*e, 2);
        QVERIFY(rich);
        QCOMPARE(rich->controlId(), 4002);
        QVERIFY(rich->isVisibleTo(e->canvas()));
        QVERIFY(e->LCHANGE());

        e->document().saved();
        ObjectControl *background = e->ADDBACKGROUND();
        QVERIFY(background);
        QCOMPARE(e->ALAYOUT()[3].control(), background);
        QCOMPARE(e->ALAYOUT()[3].descriptor, ObjectDescriptor::newBackground(e->NENDX() - 80, e->NTOPY() - 80));
        QCOMPARE(e->ALAYOUT()[3].descriptor.box(), (card::DescriptorBox{40, 40, 160, 328}));
        QVERIFY(e->LCHANGE());
        QVERIFY(e->__ISBACKGROUND());

        // Every slot taken, each object with its control.
        while (e->document().add(ObjectDescriptor::newImage(0, 0))) {
        }
        const qsizetype controls = e->canvas()->objectControls().size();
        QCOMPARE(controls, qsizetype(editor::LayoutSlots::kCount));
        e->document().saved();
        QVERIFY(e->ADDIMAGE());
        QVERIFY(e->OUTOFOBJECTS());
        QVERIFY(!e->LCHANGE());
        e->ADDRTEXTFIELD();
        QVERIFY(!e->LCHANGE()); // nothing added, nothing to save
        QVERIFY(!e->ADDBACKGROUND());
        QVERIFY(!e->LCHANGE());
        QCOMPARE(e->canvas()->objectControls().size(), controls); // nothing added, no control made
    }

    // The layer commands rewrite column 72 of the selected picture, frames as plain
    // ones; a text field or a selection that is not on the card changes nothing.
    void layerCommands()
    {
        EditorFolder folder;
        const QString picture = pictureIn(folder, QStringLiteral("blue.bmp"), 8, 8, qRgb(0, 0, 255));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Layers"), QStringLiteral("2024010110:00:00"),
                  {{1, frameDescriptor(0, 0, 60, 60), picture},
                   {2, imageDescriptor(70, 0, 60, 60, QLatin1Char('O')), picture},
                   {3, richDescriptor(0, 100, 100, 60), richText(QStringLiteral("x"))}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Layers"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString before3 = e->ALAYOUT()[3].descriptor.text();

        QVERIFY(chooseImage(*e, e->ALAYOUT()[1].control()));
        e->SETUNDER();
        QCOMPARE(e->ALAYOUT()[1].descriptor.layerLetter(), QChar(u'U'));
        QVERIFY(e->LCHANGE());
        QVERIFY(chooseImage(*e, e->ALAYOUT()[2].control()));
        e->SETUNDER();
        e->SETOVER();
        QCOMPARE(e->ALAYOUT()[2].descriptor.layerLetter(), QChar(u'O'));
        QCOMPARE(e->ALAYOUT()[2].descriptor.text().left(71), imageDescriptor(70, 0, 60, 60, QLatin1Char('O')).left(71));

        // A text field opens no image menu: the picture chosen before stays the one.
        QVERIFY(!chooseImage(*e, e->ALAYOUT()[3].control()));
        QCOMPARE(e->OSELIMAGE().get(), e->ALAYOUT()[2].control());
        QCOMPARE(e->ALAYOUT()[3].descriptor.text(), before3);
        e->ALAYOUT()[2].control()->widget()->hide();
        e->document().saved();
        e->SETUNDER();
        QCOMPARE(e->ALAYOUT()[2].descriptor.layerLetter(), QChar(u'O'));
        QVERIFY(!e->LCHANGE());
    }

    // Choosing a picture: the dialog as asked for the kind of object; a picture that is
    // taken resets the rotation, on the frame control as in the descriptor; one that is
    // refused, or no choice, leaves picture and rotation as they were.
    void choosingAPicture_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::newRow("frame") << true;
        QTest::newRow("plain") << false;
    }
    void choosingAPicture()
    {
        QFETCH(bool, frame);
        EditorFolder folder;
        const QString old = writePicture(folder.path(QStringLiteral("pics/old.bmp")), framePicture(20, 20, 4, qRgb(255, 0, 0)));
        const QString fresh = writePicture(folder.path(QStringLiteral("new.bmp")), framePicture(20, 20, 4, qRgb(0, 0, 255)));
        QFile junk(folder.path(QStringLiteral("junk.bmp")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("no picture at all");
        junk.close();
        addLayout(QStringLiteral("PC01"), QStringLiteral("Turned"), QStringLiteral("2024010110:00:00"),
                  {{1, frame ? frameDescriptor(0, 0, 60, 60, QLatin1Char('O'), QLatin1Char('S'), 180)
                             : imageDescriptor(0, 0, 60, 60, QLatin1Char('O'), QLatin1Char('S'), 180),
                    old}});
        OpenFileScript files;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Turned"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(chooseImage(*e, e->ALAYOUT()[1].control()));
        auto *t = dynamic_cast<objects::TCONTROL *>(e->OSELIMAGE().get());
        QCOMPARE(t != nullptr, frame);

        // Cancelled.
        e->SELECTIMAGE();
        QCOMPARE(files.requests.size(), 1);
        const objects::OpenFileRequest &r = files.requests.first();
        QCOMPARE(r.caption, QStringLiteral("Image files"));
        QCOMPARE(r.fileName, old);
        QCOMPARE(QFileInfo(r.folder).canonicalFilePath(), QFileInfo(folder.path(QStringLiteral("pics"))).canonicalFilePath());
        QCOMPARE(r.filters.size(), 2);
        QCOMPARE(r.filters[0].patterns, frame ? QStringLiteral("*.BMP") : QStringLiteral("*.BMP; *.PCX;*.JPG;*.TIF"));
        QCOMPARE(r.filters[0].description, r.filters[0].patterns);
        QCOMPARE(r.filters[1].description, QStringLiteral("All files"));
        QCOMPARE(r.filters[1].patterns, QStringLiteral("*.*"));
        QCOMPARE(e->ALAYOUT()[1].descriptor.rotation(), 180);
        QVERIFY(!e->LCHANGE());

        // A file that is no picture: refused with a word, the rotation kept.
        files.choice = folder.path(QStringLiteral("junk.bmp"));
        e->SELECTIMAGE();
        QCOMPARE(opened.boxes.count(kInvalid), 1);
        QCOMPARE(e->ALAYOUT()[1].descriptor.rotation(), 180);
        QCOMPARE(e->OSELIMAGE()->content(), old);
        if (t)
            QCOMPARE(t->ROTATION(), 180);
        QVERIFY(!e->LCHANGE());

        // A picture: taken, turned back to none.
        files.choice = fresh;
        e->SELECTIMAGE();
        QCOMPARE(e->OSELIMAGE()->content(), fresh);
        QCOMPARE(e->ALAYOUT()[1].descriptor.column(ObjectDescriptor::kRotation), QStringLiteral("000"));
        if (t)
            QCOMPARE(t->ROTATION(), 0);
        QVERIFY(e->LCHANGE());

        // The old picture gone: the dialog opens in the image library.
        QFile::remove(fresh);
        e->SELECTIMAGE();
        QCOMPARE(QDir(files.requests.last().folder).absolutePath(), QDir(folder.path(QStringLiteral("assets"))).absolutePath());
    }

    // The mode decides which controls are on the canvas and which take the mouse.
    void modesShowTheControls_data()
    {
        QTest::addColumn<int>("mode");
        // shown and enabled for: background picture, other picture, background frame,
        // other frame, rich text, rotatable text
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("enabled");
        // The window takes the mouse (LEDLAY), the fields are edited (LTEDIT); the status line.
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<QString>("status");
        QTest::newRow("select") << 1 << "010111" << "000000" << true << false << "SELECT MODE - Click '?' for options";
        QTest::newRow("text") << 2 << "010111" << "000010" << false << true << "TEXT MODE - Click '?' for options";
        QTest::newRow("background") << 3 << "100000" << "000000" << true << false << "BACKGROUND MODE - Click '?' for options";
        QTest::newRow("preview") << 4 << "000000" << "000000" << false << false << "PREVIEW MODE - Click '?' for options";
    }
    void modesShowTheControls()
    {
        QFETCH(int, mode);
        QFETCH(QString, shown);
        QFETCH(QString, enabled);
        QFETCH(bool, window);
        QFETCH(bool, fields);
        QFETCH(QString, status);
        EditorFolder folder;
        const QString picture = pictureIn(folder, QStringLiteral("p.bmp"), 8, 8, qRgb(9, 9, 9));
        addLayout(QStringLiteral("PC01"), QStringLiteral("All"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(0, 0, 40, 40, QLatin1Char('B')), picture},
                   {2, imageDescriptor(0, 50, 40, 40, QLatin1Char('O')), picture},
                   {3, frameDescriptor(0, 100, 40, 40, QLatin1Char('B')), picture},
                   {4, frameDescriptor(0, 150, 40, 40, QLatin1Char('U')), picture},
                   {5, richDescriptor(50, 0, 80, 40), richText(QStringLiteral("x"))},
                   {6, rotatableDescriptor(50, 50, 30, 80, QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                    QStringLiteral("y")}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("All"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        enterMode(*e, editor::EditorMode(mode));
        QCOMPARE(e->NMODE(), editor::EditorMode(mode));
        for (int n = 1; n <= 6; ++n) {
            const QWidget *w = e->ALAYOUT()[n].control()->widget();
            QCOMPARE(w->isVisibleTo(e->canvas()), shown.at(n - 1) == u'1');
            QCOMPARE(w->isEnabled(), enabled.at(n - 1) == u'1');
        }
        QCOMPARE(e->LEDLAY(), window);
        QCOMPARE(e->LTEDIT(), fields);
        QCOMPARE(e->WINSTATUS(), status);
    }

    // A text field is disabled only so that the window takes the mouse over it: it looks
    // as it prints, not greyed.
    void disabledFieldsKeepTheirLook_data()
    {
        QTest::addColumn<int>("kind"); // 0 rich text, 1 rotatable text
        QTest::newRow("rich text") << 0;
        QTest::newRow("rotatable text") << 1;
    }
    void disabledFieldsKeepTheirLook()
    {
        QFETCH(int, kind);
        EditorFolder folder;
        if (kind == 0)
            addLayout(QStringLiteral("PC01"), QStringLiteral("All"), QStringLiteral("2024010110:00:00"),
                      {{1, richDescriptor(50, 0, 80, 40), richText(QStringLiteral("Requiem"))}});
        else
            addLayout(QStringLiteral("PC01"), QStringLiteral("All"), QStringLiteral("2024010110:00:00"),
                      {{1, rotatableDescriptor(50, 50, 30, 80, QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                        QStringLiteral("Requiem")}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("All"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QWidget *w = e->ALAYOUT()[1].control()->widget();
        QVERIFY(w->isVisibleTo(e->canvas()));
        QVERIFY(!w->isEnabled());
        const QImage disabled = w->grab().toImage();
        w->setEnabled(true);
        QCOMPARE(w->grab().toImage(), disabled);
    }
};

QTEST_MAIN(TestCardObjects)
#include "test_cardobjects.moc"
