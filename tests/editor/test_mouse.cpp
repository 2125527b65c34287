// The card editor's mouse on a real editor with real object controls: a press selects
// and grabs in one click, the handles and the body move and size the selection within
// the card, the release writes the box into the descriptor, the pointer changes over
// the handles, the right press opens the menu that fits, and the stacking-order commands
// reorder the slots as they are saved. The keys that do what the mouse does (Delete, the
// arrows), and a new picture's file chosen through its menu.
#include "support_card.h"
#include "support_editor.h"
#include "support_fontspec.h"
#include "support_opened.h"

#include "editor/Selection.h"
#include "objects/AControl.h"
#include "objects/KivPaintLib.h"
#include "objects/ObjectDialogs.h"
#include "platform/gui/Menu.h"
#include "platform/gui/CommandTable.h"
#include "tools/ContextMenus.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMouseEvent>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;
using editor::CanvasBox;
using editor::Selection;
using editor::SelectionPart;
using editor::VELLORAS;
using tools::DMENU;
using tools::IDMENU;
using tools::ODMENU;
using tools::TDMENU;

Q_DECLARE_METATYPE(CanvasBox)
Q_DECLARE_METATYPE(SelectionPart)

namespace {

const QString kStamp = QStringLiteral("2024010110:00:00");
const QString kSpec = spec(QStringLiteral("10-1370000Arial"));

// Catches the popups the editor shows instead of putting them on the screen.
struct PopupCatcher
{
    QPointer<platform::gui::MENU> menu;
    QObject *owner = nullptr;
    std::optional<QPoint> point;
    int shown = 0;
    platform::ScopedHook<platform::gui::PopupHandler> hook{
        platform::gui::popupHook(), [this](platform::gui::MENU &m, QObject *o, std::optional<QPoint> p) {
            menu = &m;
            owner = o;
            point = p;
            ++shown;
            return true;
        }};
    QString templateName() const
    {
        const auto *context = qobject_cast<const tools::ContextMenu *>(menu.data());
        return context ? context->templateName() : QString();
    }
};

// One layout opened on a real editor, in an area wide enough for the card or narrow
// enough for the horizontal scroll bar.
struct Opened
{
    PopupCatcher popups;
    OpenedEditor card;
    TestHost &host = card.host;
    BoxScript &boxes = card.boxes;
    QMdiArea &area = *card.area;
    VELLORAS *e = card.e;

    Opened(const QString &name, bool scrollBar = false)
        : card(QStringLiteral("PC01"), name, OpenMode::Select, QSize(scrollBar ? 160 : 1000, 1000))
    {
    }
    int allowance() const { return e->cardGeometry().allowance(); }
    // A descriptor point (y above the card's bottom) as a canvas point.
    QPoint up(const QPoint &p) const { return p + QPoint(0, allowance()); }
    QPoint widgetAt(const QPoint &canvasPoint) const { return e->cardGeometry().toWidget(canvasPoint); }
    void press(const QPoint &canvasPoint, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(e->canvas(), button, {}, widgetAt(canvasPoint));
    }
    void drag(const QPoint &canvasPoint) { QTest::mouseMove(e->canvas(), widgetAt(canvasPoint)); }
    void release(const QPoint &canvasPoint, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(e->canvas(), button, {}, widgetAt(canvasPoint));
    }
    void hover(const QPoint &canvasPoint)
    {
        const QPointF at = widgetAt(canvasPoint);
        QMouseEvent move(QEvent::MouseMove, at, e->canvas()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e->canvas(), &move);
    }
    CanvasBox controlBox(int slot) const
    {
        return CanvasBox::fromWidget(e->ALAYOUT()[slot].control()->widget()->geometry(), e->cardGeometry());
    }
    int selectedSlot() const { return e->OSELEDIT() ? e->__GETLAYOUTBYOBJECT(e->OSELEDIT()) : 0; }
};

// Answers the file chooser with a fixed choice (empty: Cancel) and keeps what it was
// asked.
struct ChooserScript
{
    QString choice;
    QList<objects::OpenFileRequest> requests;
    platform::ScopedHook<objects::OpenFileHandler> hook{objects::openFileHook(), [this](const objects::OpenFileRequest &r) {
                                                            requests << r;
                                                            return choice;
                                                        }};
};

// "Two": a picture at (50, 100) 60 x 40 in slot 1 and a rich-text field at (120, 300)
// 80 x 50 in slot 2, on the 240 x 408 card of PC01.
void addTwo(const QString &name = QStringLiteral("Two"))
{
    addLayout(QStringLiteral("PC01"), name, kStamp,
              {{1, imageDescriptor(50, 100, 60, 40, QLatin1Char('O')), QString()},
               {2, richDescriptor(120, 300, 80, 50), richText(QStringLiteral("Amen"))}});
}

// The descriptor with columns 52-71 written as a moved object's box.
QString withBox(const QString &descriptor, const card::DescriptorBox &b)
{
    QString numbers;
    for (int v : {b.x, b.y, b.width, b.height})
        numbers += QString::number(v).rightJustified(5, QLatin1Char(' '));
    return descriptor.left(51) + numbers + descriptor.mid(71);
}

} // namespace

class TestMouse : public QObject
{
    Q_OBJECT

private slots:
    // The rectangle 2 pixels outside the object, the 4 x 4 handles across its edges, and
    // what a press at a point grabs: on a small object the top handle wins over the
    // corner and the right handle over the corner.
    void selectionGeometry()
    {
        const Selection s = Selection::around({100, 200, 50, 30});
        QCOMPARE(s.ORECT, (CanvasBox{98, 198, 54, 34}));
        QCOMPARE(s.ORECTT, (CanvasBox{125, 230, 4, 4}));
        QCOMPARE(s.ORECTR, (CanvasBox{150, 215, 4, 4}));
        QCOMPARE(s.ORECTB, (CanvasBox{125, 196, 4, 4}));
        QCOMPARE(s.ORECTL, (CanvasBox{96, 215, 4, 4}));
        QCOMPARE(s.ORECTD, (CanvasBox{150, 230, 4, 4}));
        QCOMPARE(s.object(), (CanvasBox{100, 200, 50, 30}));
        // An odd width: the middle handles start at the rectangle's left plus half its width.
        QCOMPARE(Selection::around({100, 200, 51, 31}).ORECTT.x, 98 + 55 / 2);
        QCOMPARE(Selection::around({100, 200, 51, 31}).ORECTL.y, 198 + 35 / 2);
    }

    void partAt_data()
    {
        QTest::addColumn<CanvasBox>("object");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<SelectionPart>("press");
        QTest::addColumn<SelectionPart>("hover");
        const CanvasBox big{100, 200, 50, 30};
        QTest::newRow("top") << big << QPoint(126, 231) << editor::kGrabTop << editor::kGrabTop;
        QTest::newRow("right") << big << QPoint(153, 218) << editor::kGrabRight << editor::kGrabRight;
        QTest::newRow("corner") << big << QPoint(152, 233) << editor::kGrabCorner << editor::kGrabCorner;
        QTest::newRow("bottom") << big << QPoint(125, 196) << editor::kGrabBottom << editor::kGrabBottom;
        QTest::newRow("left") << big << QPoint(96, 215) << editor::kGrabLeft << editor::kGrabLeft;
        QTest::newRow("body") << big << QPoint(120, 210) << editor::kGrabBody << editor::kGrabNothing;
        QTest::newRow("margin of the rectangle") << big << QPoint(98, 210) << editor::kGrabBody << editor::kGrabNothing;
        QTest::newRow("right edge is outside") << big << QPoint(152, 210) << editor::kGrabNothing << editor::kGrabNothing;
        QTest::newRow("outside") << big << QPoint(20, 20) << editor::kGrabNothing << editor::kGrabNothing;
        // A 4 x 4 object: rectangle (98, 98) 8 x 8, top (102, 104), right (104, 102),
        // corner (104, 104).
        const CanvasBox small{100, 100, 4, 4};
        QTest::newRow("small: top over corner") << small << QPoint(104, 105) << editor::kGrabTop << editor::kGrabTop;
        QTest::newRow("small: right over corner") << small << QPoint(106, 104) << editor::kGrabRight << editor::kGrabRight;
        QTest::newRow("small: corner alone") << small << QPoint(107, 107) << editor::kGrabCorner << editor::kGrabCorner;
    }
    void partAt()
    {
        QFETCH(CanvasBox, object);
        QFETCH(QPoint, point);
        QFETCH(SelectionPart, press);
        QFETCH(SelectionPart, hover);
        const Selection s = Selection::around(object);
        QCOMPARE(s.partAt(point), press);
        QCOMPARE(s.handleUnder(point), hover);
    }

    // The position line: x and width right-aligned in four, y and height bare.
    void positionLine()
    {
        QCOMPARE(editor::positionText({98, 200, 104, 54}), QStringLiteral("Position:  100,202  Size:  100,50"));
        QCOMPARE(editor::positionText({55, 5, 14, 9}), QStringLiteral("Position:   57,7  Size:   10,5"));
    }

    // The handle pointers: black arrows outlined in white, hot spots as drawn.
    void handleCursors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::addColumn<QPoint>("tip"); // a black pixel near the arrow's end
        QTest::newRow("up and down") << QStringLiteral("IDC_SIZET") << QPoint(15, 16) << QPoint(15, 7);
        QTest::newRow("left and right") << QStringLiteral("IDC_SIZER") << QPoint(16, 16) << QPoint(25, 16);
        QTest::newRow("lower left to upper right") << QStringLiteral("IDC_SIZEDUR") << QPoint(16, 16) << QPoint(22, 10);
        QTest::newRow("upper left to lower right") << QStringLiteral("IDC_SIZED") << QPoint(16, 16) << QPoint(10, 10);
    }
    void handleCursors()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, hotSpot);
        QFETCH(QPoint, tip);
        const QCursor c = editor::handleCursor(name);
        QCOMPARE(c.shape(), Qt::BitmapCursor);
        QCOMPARE(c.hotSpot(), hotSpot);
        const QImage bits = c.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage mask = c.mask().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(bits.size(), QSize(32, 32));
        const auto black = [](const QImage &img, QPoint p) { return qGray(img.pixel(p)) < 128; };
        QVERIFY(black(bits, hotSpot) && black(mask, hotSpot));
        QVERIFY(black(bits, tip));
        // The opposite end: the arrow has two heads.
        QVERIFY(black(bits, 2 * hotSpot - tip));
        int ink = 0, opaque = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                ink += black(bits, {x, y});
                opaque += black(mask, {x, y});
                QVERIFY(!black(bits, {x, y}) || black(mask, {x, y})); // black lies inside the mask
            }
        }
        QVERIFY(opaque > ink + 20); // a white outline around the black
        QVERIFY(!black(mask, {0, 0}) && !black(mask, {31, 31}));   // transparent ground
        QCOMPARE(editor::handleCursor(QStringLiteral("IDC_NONE")).shape(), Qt::ArrowCursor);
    }

    // One press selects the object under the pointer and takes hold of it (its body, or
    // the handle the press lies on); a press outside lets go. The status bar shows the
    // object's place and size.
    void pressSelectsAndGrabs_data()
    {
        QTest::addColumn<QList<QPoint>>("presses"); // descriptor points, pressed and released in turn
        QTest::addColumn<int>("slot");               // selected afterwards, 0 none
        QTest::addColumn<int>("grabbed");            // NRECTNUM after the last press
        QTest::addColumn<QString>("message");        // the last status message
        const QString first = QStringLiteral("Position:   50,100  Size:   60,40");
        QTest::newRow("body at once") << QList<QPoint>{{70, 120}} << 1 << 1 << first;
        QTest::newRow("margin of the selection") << QList<QPoint>{{70, 120}, {49, 110}} << 1 << 1 << first;
        QTest::newRow("top handle") << QList<QPoint>{{70, 120}, {81, 141}} << 1 << 2 << first;
        QTest::newRow("right handle") << QList<QPoint>{{70, 120}, {111, 121}} << 1 << 3 << first;
        QTest::newRow("corner handle") << QList<QPoint>{{70, 120}, {111, 142}} << 1 << 4 << first;
        QTest::newRow("bottom handle") << QList<QPoint>{{70, 120}, {81, 97}} << 1 << 5 << first;
        QTest::newRow("left handle") << QList<QPoint>{{70, 120}, {47, 121}} << 1 << 6 << first;
        QTest::newRow("another object") << QList<QPoint>{{70, 120}, {150, 320}} << 2 << 1
                                        << QStringLiteral("Position:  120,300  Size:   80,50");
        QTest::newRow("empty card lets go") << QList<QPoint>{{70, 120}, {200, 20}} << 0 << 0 << first;
        QTest::newRow("empty card") << QList<QPoint>{{200, 20}} << 0 << 0 << QString();
    }
    void pressSelectsAndGrabs()
    {
        QFETCH(QList<QPoint>, presses);
        QFETCH(int, slot);
        QFETCH(int, grabbed);
        QFETCH(QString, message);
        for (const bool scrollBar : {false, true}) {
            EditorFolder folder;
            addTwo();
            Opened o(QStringLiteral("Two"), scrollBar);
            QVERIFY(o.e);
            QCOMPARE(o.e->LBSBAR(), scrollBar);
            for (int i = 0; i < presses.size(); ++i) {
                o.press(o.up(presses[i]));
                if (i + 1 < presses.size())
                    o.release(o.up(presses[i]));
            }
            QCOMPARE(o.e->NRECTNUM(), grabbed);
            QCOMPARE(o.e->OMDPOINT(), std::optional<QPoint>(o.up(presses.last())));
            QCOMPARE(o.e->OADPOINT(), std::optional<QPoint>(QPoint(0, o.e->NTOPY() - 100)));
            if (slot) {
                QVERIFY(o.e->ORECT());
                QCOMPARE(o.selectedSlot(), slot);
                QCOMPARE(o.e->ORECT()->object(), o.controlBox(slot));
                QCOMPARE(o.e->ORECTSIZ(), o.e->ORECT()->ORECT.size());
                QCOMPARE(o.e->ORECTORI(), o.e->ORECT()->ORECT.origin());
            } else {
                QVERIFY(!o.e->ORECT());
            }
            // The move pointer while the body is held.
            QCOMPARE(o.e->canvas()->cursor().shape(), grabbed == 1 ? Qt::SizeAllCursor : Qt::ArrowCursor);
            // The object's y as the canvas has it, the scroll-bar strip included.
            QString expected = message;
            expected.replace(QLatin1String(",100"), QStringLiteral(",%1").arg(100 + o.allowance()));
            expected.replace(QLatin1String(",300"), QStringLiteral(",%1").arg(300 + o.allowance()));
            QCOMPARE(o.host.messages.isEmpty() ? QString() : o.host.messages.last(), expected);
            // The release lets go and shows the arrow; the selection stays.
            o.release(o.up(presses.last()));
            QCOMPARE(o.e->NRECTNUM(), 0);
            QVERIFY(!o.e->ODRAGORI());
            QCOMPARE(o.e->canvas()->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(bool(o.e->ORECT()), slot != 0);
            QVERIFY(!o.e->LCHANGE());
        }
    }

    // Dragging the body or a handle: the rectangle follows the pointer within the card
    // and never shrinks below 8 pixels (the object 4); the control stays until the
    // release, which moves it and writes its box into the descriptor (columns 52-71
    // right-aligned with blanks, y less the scroll-bar strip, the rest unchanged).
    void dragAndRelease_data()
    {
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<QPoint>("press"); // descriptor point on the part
        QTest::addColumn<QPoint>("to");    // canvas point the pointer goes to
        QTest::addColumn<QRect>("stored"); // the descriptor's box afterwards
        QTest::addColumn<bool>("changed");
        const QPoint top(81, 141), right(111, 121), corner(111, 142), bottom(81, 97), left(47, 121), body(70, 120);
        for (const bool bar : {false, true}) {
            const char *b = bar ? ", scroll bar" : "";
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s%s", name, b) << bar; };
            row("top beyond the card") << top << QPoint(81, 1000) << QRect(50, 100, 60, 304) << true;
            row("top down to the smallest") << top << QPoint(81, 20) << QRect(50, 100, 60, 4) << true;
            row("right beyond the card") << right << QPoint(239, 50) << QRect(50, 100, 186, 40) << true;
            row("right to the smallest") << right << QPoint(5, 50) << QRect(50, 100, 4, 40) << true;
            row("right: pointer off the card") << right << QPoint(240, 50) << QRect(50, 100, 60, 40) << false;
            row("corner to the smallest") << corner << QPoint(1, 1) << QRect(50, 100, 4, 4) << true;
            row("corner beyond the card") << corner << QPoint(239, 1000) << QRect(50, 100, 186, 304) << true;
            row("bottom up to the smallest") << bottom << QPoint(81, 400) << QRect(50, 136, 60, 4) << true;
            // The bottom edge stops where a move stops, above the scroll-bar strip.
            row("bottom below the card") << bottom << QPoint(81, 1) << QRect(50, 4, 60, 136) << true;
            row("bottom: pointer below the canvas") << bottom << QPoint(81, 0) << QRect(50, 100, 60, 40) << false;
            row("left to the smallest") << left << QPoint(200, 50) << QRect(106, 100, 4, 40) << true;
            row("left beyond the card") << left << QPoint(1, 50) << QRect(4, 100, 106, 40) << true;
            row("body beyond the lower left") << body << QPoint(1, 1) << QRect(4, 4, 60, 40) << true;
            row("body beyond the upper right") << body << QPoint(239, 1000) << QRect(176, 364, 60, 40) << true;
            row("body: pointer below the canvas") << body << QPoint(100, 0) << QRect(50, 100, 60, 40) << false;
            row("body held where it is") << body << (body + QPoint(0, bar ? 17 : 0)) << QRect(50, 100, 60, 40) << true;
        }
        QTest::newRow("body 30 right, 10 up") << false << QPoint(70, 120) << QPoint(100, 130) << QRect(80, 110, 60, 40) << true;
        QTest::newRow("body 30 right, 10 up, scroll bar")
            << true << QPoint(70, 120) << QPoint(100, 147) << QRect(80, 110, 60, 40) << true;
    }
    void dragAndRelease()
    {
        QFETCH(bool, scrollBar);
        QFETCH(QPoint, press);
        QFETCH(QPoint, to);
        QFETCH(QRect, stored);
        QFETCH(bool, changed);
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"), scrollBar);
        QVERIFY(o.e);
        const QString before = o.e->ALAYOUT()[1].descriptor.text();
        const QString other = o.e->ALAYOUT()[2].descriptor.text();
        const QRect controlBefore = o.e->ALAYOUT()[1].control()->widget()->geometry();

        o.press(o.up({70, 120})); // select
        o.release(o.up({70, 120}));
        o.press(o.up(press));
        QVERIFY(o.e->NRECTNUM() != 0);
        o.drag(to);
        const CanvasBox object{stored.x(), stored.y() + o.allowance(), stored.width(), stored.height()};
        QCOMPARE(o.e->ORECT()->object(), object);
        QCOMPARE(o.e->LCHANGE(), changed);
        QCOMPARE(o.e->ALAYOUT()[1].control()->widget()->geometry(), controlBefore); // until the release
        if (changed) {
            QCOMPARE(o.host.messages.last(), editor::positionText(o.e->ORECT()->ORECT));
            QVERIFY(o.e->timerRunning());
        }
        // The handles follow the rectangle.
        QCOMPARE(*o.e->ORECT(), Selection::around(object));

        o.release(to);
        QCOMPARE(o.controlBox(1), object);
        const card::DescriptorBox box{stored.x(), stored.y(), stored.width(), stored.height()};
        QCOMPARE(o.e->ALAYOUT()[1].descriptor.text(), withBox(before, box));
        QCOMPARE(o.e->ALAYOUT()[2].descriptor.text(), other);
        QCOMPARE(o.e->LCHANGE(), changed); // the release leaves it
        QCOMPARE(*o.e->ORECT(), Selection::around(object));
        QVERIFY(o.e->timerRunning());
    }

    // Each step starts from the press: a step the pointer may not take leaves the
    // rectangle where the last one put it, and the next jumps straight to the pointer.
    void stepsStartFromThePress()
    {
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"));
        QVERIFY(o.e);
        o.press({70, 120});
        o.drag({80, 125});
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{60, 105, 60, 40}));
        o.drag({80, -5}); // below the canvas: refused
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{60, 105, 60, 40}));
        o.drag({100, 130});
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{80, 110, 60, 40}));
        // Without a button held nothing is dragged, and after the release neither.
        o.release({100, 130});
        o.e->MOUSEDRAG({150, 150}, Qt::LeftButton);
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{80, 110, 60, 40}));
        o.e->TIMER(); // draws, changes nothing
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{80, 110, 60, 40}));
    }

    // A click without a drag writes the box as a moved one is written, and the layout
    // stays unchanged for the save question.
    void clickWritesBlankPaddedBox()
    {
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"), true);
        QVERIFY(o.e);
        const QString before = o.e->ALAYOUT()[1].descriptor.text();
        QCOMPARE(before.mid(51, 20), QStringLiteral("00050001000006000040"));
        o.press(o.up({70, 120}));
        o.release(o.up({70, 120}));
        QCOMPARE(o.e->ALAYOUT()[1].descriptor.text(), withBox(before, {50, 100, 60, 40}));
        QCOMPARE(o.e->ALAYOUT()[1].descriptor.text().mid(51, 20), QStringLiteral("   50  100   60   40"));
        QVERIFY(!o.e->LCHANGE());
        // Text and preview mode leave the mouse to the controls: nothing is selected.
        o.e->FORMVIEW();
        o.press(o.up({70, 120}));
        o.release(o.up({70, 120}));
        QVERIFY(!o.e->ORECT());
        QCOMPARE(o.e->NRECTNUM(), 0);
    }

    // The pointer over the handles: up and down over the top and bottom, left and
    // right over the sides, the diagonal over the corner; the default elsewhere and
    // in the modes where the window does not take the mouse.
    void hoverPointers_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("cursor");
        QTest::newRow("top") << QPoint(81, 141) << QStringLiteral("IDC_SIZET");
        QTest::newRow("bottom") << QPoint(81, 97) << QStringLiteral("IDC_SIZET");
        QTest::newRow("right") << QPoint(111, 121) << QStringLiteral("IDC_SIZER");
        QTest::newRow("left") << QPoint(47, 121) << QStringLiteral("IDC_SIZER");
        QTest::newRow("corner") << QPoint(111, 142) << QStringLiteral("IDC_SIZEDUR");
        QTest::newRow("body") << QPoint(70, 120) << QString();
        QTest::newRow("outside") << QPoint(200, 20) << QString();
    }
    void hoverPointers()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, cursor);
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"));
        QVERIFY(o.e);
        const auto shows = [&](const QString &name) {
            const QCursor c = o.e->canvas()->cursor();
            if (name.isEmpty())
                return !o.e->canvas()->testAttribute(Qt::WA_SetCursor);
            const QCursor want = editor::handleCursor(name);
            return c.shape() == Qt::BitmapCursor && c.hotSpot() == want.hotSpot()
                   && c.bitmap().toImage() == want.bitmap().toImage();
        };
        o.hover(at);
        QVERIFY(shows(QString())); // nothing selected
        o.press({70, 120});
        o.release({70, 120});
        o.hover(at);
        QVERIFY(shows(cursor));
        // Over the same part again, and after a click put another pointer in its place.
        o.hover(at);
        QVERIFY(shows(cursor));
        o.press({70, 120});
        o.release({70, 120});
        o.hover(at);
        QVERIFY(shows(cursor));
        o.hover({200, 20});
        QVERIFY(shows(QString()));
        o.e->EDITFORM();
        o.hover(at);
        QVERIFY(shows(QString()));
    }

    // The right press opens the menu that fits the mode and what lies under it, with
    // its items as the object is.
    void contextMenus_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("select"); // left press first; (-1, -1) none
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("full");      // every slot taken, found by an add
        QTest::addColumn<QString>("menu");   // template; empty: none opens
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QList<int>>("unchecked");
        QTest::addColumn<QList<int>>("disabled");
        QTest::addColumn<QList<int>>("gone");
        const QPoint none(-1, -1);
        const QList<int> adds{DMENU::IDM_ADDIMAGE, DMENU::IDM_ADDRTEXTFIELD, DMENU::IDM_ADDDESC270,
                              DMENU::IDM_ADDDESC90, DMENU::IDM_ADDTIMAGE};
        // The image menu's items whose state the press sets.
        const int stretch = IDMENU::IDM_IMAGESTRETCH;
        const int over = IDMENU::IDM_SETOVER;
        const int under = IDMENU::IDM_SETUNDER;
        const QString all = QStringLiteral("All");
        const QString plain = QStringLiteral("Plain");
        using L = QList<int>;
        // "All": a frame (10, 300) in slot 1, a picture over the background (60, 300),
        // one beneath it fitted (110, 300), a rich-text field (10, 200), a rotatable
        // field (100, 200) and the background (20, 20) 200 x 150.
        QTest::newRow("empty spot: add menu") << all << 1 << none << QPoint(230, 250) << false << "DMenu" << L{} << L{} << L{}
                                              << L{};
        QTest::newRow("empty spot, slots full") << all << 1 << none << QPoint(230, 250) << true << "DMenu" << L{} << L{}
                                                << adds << L{};
        QTest::newRow("object not selected: none") << all << 1 << none << QPoint(70, 310) << false << "" << L{} << L{}
                                                   << L{} << L{};
        // A frame borders the card: over one that is not selected the card still offers
        // its add menu.
        QTest::newRow("frame not selected: add menu") << all << 1 << none << QPoint(20, 310) << false << "DMenu" << L{}
                                                      << L{} << L{} << L{};
        QTest::newRow("picture on top") << all << 1 << QPoint(70, 310) << QPoint(70, 310) << false << "IDMenu"
                                        << L{stretch, over} << L{under} << L{} << L{};
        QTest::newRow("picture beneath, fitted") << all << 1 << QPoint(120, 310) << QPoint(120, 310) << false
                                                 << "IDMenu" << L{under} << L{stretch, over} << L{} << L{};
        // A frame takes no scanned picture.
        QTest::newRow("frame") << all << 1 << QPoint(20, 310) << QPoint(20, 310) << false << "IDMenu"
                               << L{stretch, over} << L{under} << L{IDMENU::IDM_SCANNEW} << L{};
        QTest::newRow("rich text") << all << 1 << QPoint(20, 210) << QPoint(20, 210) << false << "TDMenu" << L{} << L{}
                                   << L{} << L{};
        QTest::newRow("rotatable text") << all << 1 << QPoint(110, 210) << QPoint(110, 210) << false << "ODMenu" << L{}
                                        << L{} << L{} << L{};
        QTest::newRow("picture, no background") << plain << 1 << QPoint(70, 310) << QPoint(70, 310) << false << "IDMenu"
                                                << L{stretch} << L{} << L{} << L{over, under};
        QTest::newRow("background mode: the background")
            << all << 3 << none << QPoint(30, 30) << false << "IDMenu" << L{stretch} << L{} << L{}
            << L{IDMENU::IDM_MOVETOBACK, IDMENU::IDM_MOVETOFRONT, over, under};
        QTest::newRow("background mode: empty spot") << all << 3 << none << QPoint(230, 250) << false << "" << L{} << L{}
                                                     << L{} << L{};
        QTest::newRow("text mode: rotatable") << all << 2 << none << QPoint(110, 210) << false << "DEMenu" << L{} << L{}
                                              << L{} << L{};
        QTest::newRow("text mode: elsewhere") << all << 2 << none << QPoint(230, 250) << false << "" << L{} << L{} << L{}
                                              << L{};
        QTest::newRow("preview anywhere") << all << 4 << none << QPoint(70, 310) << false << "PMenu" << L{} << L{} << L{}
                                          << L{};
    }
    void contextMenus()
    {
        QFETCH(QString, layout);
        QFETCH(int, mode);
        QFETCH(QPoint, select);
        QFETCH(QPoint, at);
        QFETCH(bool, full);
        QFETCH(QString, menu);
        QFETCH(QList<int>, checked);
        QFETCH(QList<int>, unchecked);
        QFETCH(QList<int>, disabled);
        QFETCH(QList<int>, gone);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("All"), kStamp,
                  {{1, frameDescriptor(10, 300, 40, 40), QString()},
                   {2, imageDescriptor(60, 300, 40, 40, QLatin1Char('O')), QString()},
                   {3, imageDescriptor(110, 300, 40, 40, QLatin1Char('U'), QLatin1Char('B')), QString()},
                   {4, richDescriptor(10, 200, 60, 40), richText(QStringLiteral("Text"))},
                   {5, rotatableDescriptor(100, 200, 40, 60, QLatin1Char('R'), QLatin1Char('L'), kSpec), QStringLiteral("Rot")},
                   {6, imageDescriptor(20, 20, 200, 150, QLatin1Char('B')), QString()}});
        addLayout(QStringLiteral("PC01"), QStringLiteral("Plain"), kStamp,
                  {{1, imageDescriptor(60, 300, 40, 40, QLatin1Char('O')), QString()}});
        Opened o(layout);
        QVERIFY(o.e);
        switch (mode) {
        case 2: o.e->EDITFORM(); break;
        case 3: QVERIFY(o.e->EDITBACK()); break;
        case 4: o.e->FORMVIEW(); break;
        default: break;
        }
        if (full)
            runOutOfObjects(*o.e);
        if (select != QPoint(-1, -1)) {
            o.press(select);
            o.release(select);
        }
        const int shownBefore = o.popups.shown;
        o.press(at, Qt::RightButton);
        o.release(at, Qt::RightButton);
        if (menu.isEmpty()) {
            QCOMPARE(o.popups.shown, shownBefore);
            QVERIFY(!o.e->CONTEXTMENU()); // the mode's menu went with the press
            return;
        }
        QCOMPARE(o.popups.shown, shownBefore + 1);
        QCOMPARE(o.popups.templateName(), menu);
        QCOMPARE(o.popups.owner, o.e);
        QCOMPARE(o.e->CONTEXTMENU(), o.popups.menu.data());
        platform::gui::MENU &m = *o.popups.menu;
        for (int id : m.registeredIds()) {
            QAction *a = m.item(id);
            if (!a || a->menu())
                continue;
            QCOMPARE(a->isChecked(), checked.contains(id));
            QCOMPARE(a->isEnabled(), !disabled.contains(id));
        }
        for (int id : unchecked)
            QVERIFY(m.item(id) && !m.isItemChecked(id));
        for (int id : gone)
            QVERIFY(!m.item(id));
        const bool image = menu == QLatin1String("IDMenu");
        if (image)
            QCOMPARE(o.e->OSELIMAGE().get(), o.e->OSELEDIT().get());
        if (menu == QLatin1String("DEMenu"))
            QCOMPARE(o.selectedSlot(), 5);
        // Where new objects go: the right-press point in select and background mode.
        QCOMPARE(o.e->OADPOINT(), std::optional<QPoint>(mode == 1 || mode == 3 ? at : QPoint(0, o.e->NTOPY() - 100)));
    }

    // A chosen item runs its command in the editor once the popup has closed.
    void chosenItemRunsInTheEditor()
    {
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"));
        QVERIFY(o.e);
        o.press({200, 20}, Qt::RightButton);
        o.release({200, 20}, Qt::RightButton);
        QVERIFY(o.popups.menu);
        o.popups.menu->item(DMENU::IDM_ADDIMAGE)->trigger(); // "Add &image"
        QTRY_VERIFY(!o.e->ALAYOUT()[3].descriptor.isBlank());
        QCOMPARE(o.e->ALAYOUT()[3].descriptor.box(), (card::DescriptorBox{188, 20, 50, 50}));
        QVERIFY(o.e->LCHANGE());
    }

    // A frame picked with nothing selected comes to the front, selected and held; one
    // already in front stays, and the layout stays unchanged.
    void pressOnFrame_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("changed");
        QTest::newRow("frame behind") << 3 << true;
        QTest::newRow("frame in front") << 1 << false;
    }
    void pressOnFrame()
    {
        QFETCH(int, slot);
        QFETCH(bool, changed);
        EditorFolder folder;
        std::vector<StoredObject> objects{{1, imageDescriptor(150, 20, 40, 40, QLatin1Char('O')), QString()},
                                          {2, imageDescriptor(150, 80, 40, 40, QLatin1Char('O')), QString()},
                                          {3, imageDescriptor(150, 140, 40, 40, QLatin1Char('O')), QString()}};
        objects[size_t(slot - 1)].descriptor = frameDescriptor(20, 300, 60, 50);
        addLayout(QStringLiteral("PC01"), QStringLiteral("Frame"), kStamp, objects);
        Opened o(QStringLiteral("Frame"));
        QVERIFY(o.e);
        const QString frame = o.e->ALAYOUT()[slot].descriptor.text();
        o.press({40, 320});
        QVERIFY(o.e->ORECT());
        QCOMPARE(o.selectedSlot(), 1);
        QCOMPARE(o.e->ALAYOUT()[1].descriptor.text(), frame);
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{20, 300, 60, 50}));
        QCOMPARE(o.e->NRECTNUM(), 1);
        QCOMPARE(o.e->LCHANGE(), changed);
        o.release({40, 320});
        QCOMPARE(o.e->LCHANGE(), changed);
    }

    // What reaches the screen while dragging over a frame that covers the whole card:
    // the rectangle and handles at the new place at each step, none left at the old one.
    void dragShowsOverAFrame()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Covered"), kStamp,
                  {{1, imageDescriptor(50, 100, 60, 40, QLatin1Char('O')), QString()},
                   {2, frameDescriptor(0, 0, 240, 408), QString()}});
        Opened o(QStringLiteral("Covered"));
        QVERIFY(o.e);
        QVERIFY(QTest::qWaitForWindowExposed(&o.area));
        auto onScreen = [&o] {
            QCoreApplication::processEvents();
            return o.area.screen()->grabWindow(o.area.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        auto blackIn = [&o](const QImage &screen, const CanvasBox &box) {
            const QRect r = box.toWidget(o.e->cardGeometry()).translated(o.e->canvas()->mapTo(&o.area, QPoint(0, 0)));
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += screen.pixel(x, y) == 0xFF000000 ? 1 : 0;
            return n;
        };
        o.press({70, 120});
        QCOMPARE(o.selectedSlot(), 1);
        const Selection before = *o.e->ORECT();
        QCOMPARE(blackIn(onScreen(), before.ORECTD), 16);
        o.drag({110, 180});
        const Selection after = *o.e->ORECT();
        QCOMPARE(after.ORECT.x, before.ORECT.x + 40);
        const QImage screen = onScreen();
        QCOMPARE(blackIn(screen, after.ORECTD), 16);
        QCOMPARE(blackIn(screen, after.ORECTL), 16);
        QCOMPARE(blackIn(screen, before.ORECTD), 0);
        o.release({110, 180});
    }

    // A click in text mode reaches a rich-text field beneath a frame that covers the
    // card: the frame is not a text field and lets the mouse through.
    void textModeClickReachesAFieldUnderAFrame()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Framed"), kStamp,
                  {{1, frameDescriptor(0, 0, 240, 408), QString()},
                   {2, richDescriptor(40, 200, 160, 60), richText(QStringLiteral("Requiescat in pace"))}});
        Opened o(QStringLiteral("Framed"));
        QVERIFY(o.e);
        QVERIFY(QTest::qWaitForWindowActive(&o.area));
        o.e->EDITFORM();
        QWidget *field = o.e->ALAYOUT()[2].control()->widget();
        const QPoint inField = o.widgetAt({60, 230});
        QTest::mouseClick(o.e->canvas()->window()->windowHandle(), Qt::LeftButton, {},
                          o.e->canvas()->mapTo(o.e->canvas()->window(), inField));
        QCoreApplication::processEvents();
        QVERIFY(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(o.e->OSELEDIT().widget(), field);

        // What is being edited shows: the field lies over the frame in text mode.
        o.e->ALLSELECT();
        const QColor highlight = field->palette().color(QPalette::Active, QPalette::Highlight);
        const QImage shown = o.e->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        const QRect box = field->geometry();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                marked += QColor(shown.pixel(x, y)) == highlight ? 1 : 0;
        QVERIFY(marked > 100);
    }

    // In text mode a frame bordering the whole card, in a lower slot, does not hide the
    // rotatable field under a right press: texts lie over the pictures. A mode entry
    // takes the selection's position line off the status bar.
    void textModeMenuOverAFrame()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Bordered"), kStamp,
                  {{1, frameDescriptor(0, 0, 240, 408), QString()},
                   {2, rotatableDescriptor(100, 200, 40, 80, QLatin1Char('R'), QLatin1Char('C'), kSpec), QStringLiteral("Name")}});
        Opened o(QStringLiteral("Bordered"));
        QVERIFY(o.e);
        o.press({110, 210});
        QVERIFY(o.e->ORECT());
        QVERIFY(!o.host.messages.isEmpty() && o.host.messages.last().startsWith(QStringLiteral("Position:")));
        o.e->EDITFORM();
        QCOMPARE(o.host.messages.last(), QString());
        o.press({110, 210}, Qt::RightButton);
        QCOMPARE(o.popups.templateName(), QStringLiteral("DEMenu"));
        QCOMPARE(o.e->OSELEDIT().widget(), o.e->ALAYOUT()[2].control()->widget());
        o.release({110, 210}, Qt::RightButton);
    }

    // Move to back and front: the row goes last (behind the others) or first, the
    // slots close up, and the order is what is saved and opened again.
    void stackingOrder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QList<int>>("order"); // the objects (by x / 10) in slots 1 to 5 afterwards
        QTest::newRow("back from 2") << "MOVETOBACK" << 2 << QList<int>{1, 3, 4, 5, 2};
        QTest::newRow("front from 4") << "MOVETOFRONT" << 4 << QList<int>{4, 1, 2, 3, 5};
        QTest::newRow("back from the last") << "MOVETOBACK" << 5 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("front from 1") << "MOVETOFRONT" << 1 << QList<int>{1, 2, 3, 4, 5};
    }
    void stackingOrder()
    {
        QFETCH(QString, command);
        QFETCH(int, slot);
        QFETCH(QList<int>, order);
        EditorFolder folder;
        std::vector<StoredObject> objects;
        for (int n = 1; n <= 5; ++n) {
            if (n % 2)
                objects.push_back({n, imageDescriptor(10 * n, 10, 8, 8, QLatin1Char('O')), QString()});
            else
                objects.push_back({n, richDescriptor(10 * n, 200, 8, 8), richText(QString::number(n))});
        }
        addLayout(QStringLiteral("PC01"), QStringLiteral("Five"), kStamp, objects);
        Opened o(QStringLiteral("Five"));
        QVERIFY(o.e);
        std::map<int, QString> contents; // by the object's x
        for (int n = 1; n <= 5; ++n)
            contents[o.e->ALAYOUT()[n].descriptor.x()] = o.e->ALAYOUT()[n].control()->content();
        o.e->SETRECT(o.e->ALAYOUT()[slot].control());
        QVERIFY(platform::gui::runCommand(o.e, command));
        const auto objectsInSlots = [](const editor::LayoutSlots &rows) {
            QList<int> seen;
            for (int n = 1; n <= 6; ++n)
                seen << rows[n].descriptor.x() / 10;
            return seen;
        };
        QCOMPARE(objectsInSlots(o.e->ALAYOUT()), order + QList<int>{0});
        QVERIFY(o.e->LCHANGE());
        QCOMPARE(o.e->NMODE(), editor::EditorMode::Select);
        QVERIFY(!o.e->ORECT());
        for (int n = 1; n <= 5; ++n) {
            QVERIFY(o.e->ALAYOUT()[n].control());
            QCOMPARE(o.e->ALAYOUT()[n].control()->widget()->geometry(),
                     o.e->cardGeometry().toWidget(o.e->ALAYOUT()[n].descriptor.box()));
        }
        // The contents went with their rows.
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(o.e->ALAYOUT()[n].control()->content(), contents[o.e->ALAYOUT()[n].descriptor.x()]);

        DialogScript dialogs;
        dialogs.saveNames = {QStringLiteral("Five")};
        QVERIFY(o.e->SAVE());
        o.e->close();
        const StoredLayout stored = readLayout(QStringLiteral("PC01"), QStringLiteral("Five"));
        QVERIFY(stored.found);
        ::card::Card stack;
        for (int n = 1; n <= 6; ++n)
            stack[n].descriptor = card::ObjectDescriptor(stored.descriptors[n - 1]);
        editor::CardDocument savedCard;
        savedCard.load(stack);
        QCOMPARE(objectsInSlots(editor::LayoutSlots(savedCard)), order + QList<int>{0});

        Opened again(QStringLiteral("Five"));
        QVERIFY(again.e);
        QCOMPARE(objectsInSlots(again.e->ALAYOUT()), order + QList<int>{0});
    }

    // Without a selection the stacking commands do nothing.
    void stackingWithoutSelection()
    {
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"));
        QVERIFY(o.e);
        const QString first = o.e->ALAYOUT()[1].descriptor.text();
        o.e->MOVETOBACK();
        o.e->MOVETOFRONT();
        QCOMPARE(o.e->ALAYOUT()[1].descriptor.text(), first);
        QVERIFY(!o.e->LCHANGE());
    }

    // Every mode entry lets go of the selection; select and background mode give the
    // window the add menu, text and preview mode none. Background mode selects the
    // background picture in the highest slot.
    void modesAndSelection_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("menu");
        QTest::newRow("select") << 1 << true;
        QTest::newRow("text") << 2 << false;
        QTest::newRow("background") << 3 << true;
        QTest::newRow("preview") << 4 << false;
    }
    void modesAndSelection()
    {
        QFETCH(int, mode);
        QFETCH(bool, menu);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Backs"), kStamp,
                  {{1, imageDescriptor(100, 300, 40, 40, QLatin1Char('O')), QString()},
                   {2, imageDescriptor(10, 10, 100, 100, QLatin1Char('B')), QString()},
                   {3, imageDescriptor(20, 120, 150, 90, QLatin1Char('B')), QString()}});
        Opened o(QStringLiteral("Backs"));
        QVERIFY(o.e);
        o.press({110, 310});
        o.release({110, 310});
        QVERIFY(o.e->ORECT());
        switch (mode) {
        case 1: o.e->EDITLAYOUT(); break;
        case 2: o.e->EDITFORM(); break;
        case 3: QVERIFY(o.e->EDITBACK()); break;
        default: o.e->FORMVIEW(); break;
        }
        if (mode == 3) {
            QVERIFY(o.e->ORECT());
            QCOMPARE(o.selectedSlot(), 3);
            QCOMPARE(o.e->ORECT()->object(), (CanvasBox{20, 120, 150, 90}));
            // Only a background picture can be picked there.
            o.press({200, 380});
            o.release({200, 380});
            QVERIFY(!o.e->ORECT());
            o.press({50, 50});
            o.release({50, 50});
            QCOMPARE(o.selectedSlot(), 2);
        } else {
            QVERIFY(!o.e->ORECT());
        }
        const auto *context = qobject_cast<const tools::ContextMenu *>(o.e->CONTEXTMENU());
        QCOMPARE(bool(context), menu);
        if (context)
            QCOMPARE(context->templateName(), QStringLiteral("DMenu"));
    }

    // Each arrow key moves the selected object as a press on its middle, a drag by one
    // pixel (ten with Shift) and the release do: the same box within the card's limits,
    // the same descriptor, changed flag, position line and redraw timer.
    void arrowKeysMoveAsADrag_data()
    {
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("at");    // descriptor point of the picture, 60 x 40
        QTest::addColumn<QRect>("stored"); // the descriptor's box afterwards
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
        const QPoint middle(50, 100), foot(50, 6);
        QTest::newRow("Right") << false << int(Qt::Key_Right) << none << middle << QRect(51, 100, 60, 40);
        QTest::newRow("Left") << false << int(Qt::Key_Left) << none << middle << QRect(49, 100, 60, 40);
        QTest::newRow("Up") << false << int(Qt::Key_Up) << none << middle << QRect(50, 101, 60, 40);
        QTest::newRow("Down") << false << int(Qt::Key_Down) << none << middle << QRect(50, 99, 60, 40);
        QTest::newRow("Shift+Right") << false << int(Qt::Key_Right) << shift << middle << QRect(60, 100, 60, 40);
        QTest::newRow("Shift+Left") << false << int(Qt::Key_Left) << shift << middle << QRect(40, 100, 60, 40);
        QTest::newRow("Shift+Up") << false << int(Qt::Key_Up) << shift << middle << QRect(50, 110, 60, 40);
        QTest::newRow("Shift+Down") << false << int(Qt::Key_Down) << shift << middle << QRect(50, 90, 60, 40);
        QTest::newRow("keypad Right") << false << int(Qt::Key_Right) << int(Qt::KeypadModifier) << middle
                                      << QRect(51, 100, 60, 40);
        QTest::newRow("Up, scroll bar") << true << int(Qt::Key_Up) << none << middle << QRect(50, 101, 60, 40);
        // The card's limits hold it as they hold a drag, and the layout counts as changed.
        QTest::newRow("Shift+Down at the foot") << false << int(Qt::Key_Down) << shift << foot << QRect(50, 4, 60, 40);
        QTest::newRow("Shift+Down at the foot, scroll bar")
            << true << int(Qt::Key_Down) << shift << foot << QRect(50, 4, 60, 40);
        QTest::newRow("Down held at the foot") << false << int(Qt::Key_Down) << none << QPoint(50, 4)
                                               << QRect(50, 4, 60, 40);
        QTest::newRow("Shift+Right at the edge") << false << int(Qt::Key_Right) << shift << QPoint(170, 100)
                                                 << QRect(176, 100, 60, 40);
    }
    void arrowKeysMoveAsADrag()
    {
        QFETCH(bool, scrollBar);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, at);
        QFETCH(QRect, stored);
        EditorFolder folder;
        for (const char *name : {"ByKey", "ByMouse"}) {
            addLayout(QStringLiteral("PC01"), QString::fromLatin1(name), kStamp,
                      {{1, imageDescriptor(at.x(), at.y(), 60, 40, QLatin1Char('O')), QString()},
                       {2, richDescriptor(120, 300, 80, 50), richText(QStringLiteral("Amen"))}});
        }
        Opened k(QStringLiteral("ByKey"), scrollBar);
        Opened m(QStringLiteral("ByMouse"), scrollBar);
        QVERIFY(k.e && m.e);
        const QString before = k.e->ALAYOUT()[1].descriptor.text();
        const QPoint inside = k.up(at + QPoint(30, 20));
        for (Opened *o : {&k, &m}) {
            o->press(inside);
            o->release(inside);
            QVERIFY(o->e->ORECT() && !o->e->LCHANGE());
        }
        QCOMPARE(k.e->canvas()->focusPolicy(), Qt::StrongFocus);

        QTest::keyClick(k.e->canvas(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const int n = modifiers & Qt::ShiftModifier ? 10 : 1;
        const QPoint step = key == Qt::Key_Right ? QPoint(n, 0)
                            : key == Qt::Key_Left ? QPoint(-n, 0)
                            : key == Qt::Key_Up   ? QPoint(0, n)
                                                  : QPoint(0, -n);
        const CanvasBox r = m.e->ORECT()->ORECT;
        const QPoint middle(r.x + r.width / 2, r.y + r.height / 2);
        m.press(middle);
        m.drag(middle + step);
        m.release(middle + step);

        const CanvasBox object{stored.x(), stored.y() + k.allowance(), stored.width(), stored.height()};
        QCOMPARE(k.controlBox(1), object);
        QCOMPARE(k.e->ALAYOUT()[1].descriptor.text(), withBox(before, {stored.x(), stored.y(), stored.width(), stored.height()}));
        QVERIFY(k.e->LCHANGE());
        QCOMPARE(*k.e->ORECT(), Selection::around(object));
        QCOMPARE(k.host.messages.last(), editor::positionText(k.e->ORECT()->ORECT));
        QCOMPARE(k.e->NRECTNUM(), 0);
        QVERIFY(!k.e->ODRAGORI());
        QVERIFY(k.e->timerRunning());
        // The mouse did the same.
        QCOMPARE(m.controlBox(1), k.controlBox(1));
        for (int slot = 1; slot <= 2; ++slot)
            QCOMPARE(m.e->ALAYOUT()[slot].descriptor.text(), k.e->ALAYOUT()[slot].descriptor.text());
        QCOMPARE(m.e->LCHANGE(), k.e->LCHANGE());
        QCOMPARE(*m.e->ORECT(), *k.e->ORECT());
        QCOMPARE(m.host.messages.last(), k.host.messages.last());
        QCOMPARE(k.selectedSlot(), 1);
    }

    // Delete removes the selected object as its menu's delete item does: the slots
    // close up, the controls are made again, nothing stays selected.
    void deleteKeyAsTheMenu_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("select"); // (-1, -1): background mode selected it
        QTest::addColumn<int>("item");      // the delete item of the object's menu
        QTest::newRow("picture") << 1 << QPoint(20, 310) << int(IDMENU::IDM_DELETEOBJECT);
        QTest::newRow("rich-text field") << 1 << QPoint(20, 210) << int(TDMENU::IDM_DELETEOBJECT);
        QTest::newRow("rotatable field") << 1 << QPoint(110, 210) << int(ODMENU::IDM_DELETEOBJECT);
        QTest::newRow("background") << 3 << QPoint(-1, -1) << int(IDMENU::IDM_DELETEOBJECT);
    }
    void deleteKeyAsTheMenu()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, select);
        QFETCH(int, item);
        EditorFolder folder;
        for (const char *name : {"ByKey", "ByMenu"}) {
            addLayout(QStringLiteral("PC01"), QString::fromLatin1(name), kStamp,
                      {{1, imageDescriptor(10, 300, 40, 40, QLatin1Char('O')), QString()},
                       {2, richDescriptor(10, 200, 60, 40), richText(QStringLiteral("Text"))},
                       {3, rotatableDescriptor(100, 200, 40, 60, QLatin1Char('R'), QLatin1Char('L'), kSpec), QStringLiteral("Rot")},
                       {4, imageDescriptor(150, 20, 60, 60, QLatin1Char('B')), QString()}});
        }
        Opened k(QStringLiteral("ByKey"));
        Opened m(QStringLiteral("ByMenu"));
        QVERIFY(k.e && m.e);
        QPoint inside = select;
        for (Opened *o : {&k, &m}) {
            runOutOfObjects(*o->e);
            QVERIFY(o->e->OUTOFOBJECTS());
            if (mode == 3) {
                QVERIFY(o->e->EDITBACK());
                inside = QPoint(180, 50);
            } else {
                o->press(select);
                o->release(select);
            }
            QVERIFY(o->e->ORECT());
        }

        QTest::keyClick(k.e->canvas(), Qt::Key_Delete);
        m.press(inside, Qt::RightButton);
        m.release(inside, Qt::RightButton);
        QVERIFY(m.popups.menu && m.popups.menu->item(item));
        QVERIFY(m.popups.menu->item(item)->text().endsWith(QStringLiteral("\tDel"))); // the menu names the key
        m.popups.menu->item(item)->trigger();
        QTRY_VERIFY(m.e->ALAYOUT()[4].descriptor.isBlank());

        for (int slot = 1; slot <= editor::LayoutSlots::kCount; ++slot) {
            QCOMPARE(k.e->ALAYOUT()[slot].descriptor.text(), m.e->ALAYOUT()[slot].descriptor.text());
            QCOMPARE(k.e->ALAYOUT()[slot].content, m.e->ALAYOUT()[slot].content);
        }
        QVERIFY(k.e->ALAYOUT()[4].descriptor.isBlank());
        QCOMPARE(k.e->canvas()->objectControls().size(), 3);
        for (Opened *o : {&k, &m}) {
            QVERIFY(o->e->LCHANGE());
            QVERIFY(!o->e->OUTOFOBJECTS());
            QVERIFY(!o->e->ORECT());
            QVERIFY(!o->e->OSELEDIT());
            QCOMPARE(o->e->NMODE(), editor::EditorMode::Select);
        }
    }

    // The keys act only where the mouse acts on a selection: with nothing selected, in
    // text and preview mode, during a drag and with Ctrl or Alt they do nothing here
    // (an arrow then scrolls the card instead).
    void keysThatDoNothing()
    {
        EditorFolder folder;
        addTwo();
        Opened o(QStringLiteral("Two"));
        QVERIFY(o.e);
        // Nothing selected.
        for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Right), int(Qt::Key_Up)})
            QVERIFY(!o.e->cardKey(key, Qt::NoModifier));
        QVERIFY(!o.e->LCHANGE());
        // A click writes the box back in its blank-padded form; from then on it stays.
        o.press({70, 120});
        o.release({70, 120});
        const QString first = o.e->ALAYOUT()[1].descriptor.text();
        const auto unchanged = [&] {
            QCOMPARE(o.e->ALAYOUT()[1].descriptor.text(), first);
            QVERIFY(!o.e->ALAYOUT()[2].descriptor.isBlank());
            QVERIFY(!o.e->LCHANGE());
        };
        // The selection let go by a press beside it: OSELEDIT stays, but nothing is selected.
        o.press({200, 20});
        o.release({200, 20});
        QVERIFY(o.e->OSELEDIT() && !o.e->ORECT());
        QVERIFY(!o.e->cardKey(Qt::Key_Delete, Qt::NoModifier));
        unchanged();
        // Selected, but with Ctrl or Alt, or another key.
        o.press({70, 120});
        o.release({70, 120});
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
                                                 Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
            QVERIFY(!o.e->cardKey(Qt::Key_Right, mods));
            QVERIFY(!o.e->cardKey(Qt::Key_Delete, mods));
        }
        QVERIFY(!o.e->cardKey(Qt::Key_Backspace, Qt::NoModifier));
        QVERIFY(!o.e->cardKey(Qt::Key_A, Qt::NoModifier));
        unchanged();
        // During a drag the mouse has the object.
        o.press({70, 120});
        QVERIFY(o.e->NRECTNUM() != 0);
        QVERIFY(!o.e->cardKey(Qt::Key_Right, Qt::NoModifier));
        QVERIFY(!o.e->cardKey(Qt::Key_Delete, Qt::NoModifier));
        o.release({70, 120});
        unchanged();
        // Text and preview mode: the card takes no keys; in text mode they are the text's.
        o.e->EDITFORM();
        QCOMPARE(o.e->canvas()->focusPolicy(), Qt::NoFocus);
        QVERIFY(!o.e->cardKey(Qt::Key_Delete, Qt::NoModifier));
        o.e->FORMVIEW();
        QCOMPARE(o.e->canvas()->focusPolicy(), Qt::NoFocus);
        QVERIFY(!o.e->cardKey(Qt::Key_Left, Qt::NoModifier));
        unchanged();
        o.e->EDITLAYOUT();
        QCOMPARE(o.e->canvas()->focusPolicy(), Qt::StrongFocus);
    }

    // "Add image" of the menu a new card opens with adds an empty 50 x 50 picture at the
    // card's top-left corner and asks for no file; its own menu's "&Insert/replace image"
    // then asks the file chooser, and the picture chosen is the object's and is saved
    // with the layout. Cancel there leaves the empty box.
    void newPictureGetsItsFileFromItsMenu()
    {
        EditorFolder folder;
        QVERIFY(QDir().mkpath(folder.path(QStringLiteral("assets"))));
        const QString rose = writePicture(folder.path(QStringLiteral("assets/rose.bmp")), solidPicture(30, 20, qRgb(200, 0, 0)));
        DialogScript dialogs;
        dialogs.picker = pickNew;
        PopupCatcher popups;
        ChooserScript chooser;
        OpenedEditor opened;
        opened.showArea(QSize(1000, 1000));
        VELLORAS *e = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(e);
        QCOMPARE(popups.templateName(), QStringLiteral("DMenu"));
        popups.menu->item(DMENU::IDM_ADDIMAGE)->trigger(); // "Add &image"
        QTRY_VERIFY(!e->ALAYOUT()[1].descriptor.isBlank());
        QCOMPARE(e->ALAYOUT()[1].descriptor, card::ObjectDescriptor::newImage(0, e->NTOPY() - 52));
        QVERIFY(chooser.requests.isEmpty());
        auto *image = dynamic_cast<objects::ACONTROL *>(e->ALAYOUT()[1].control());
        QVERIFY(image);
        QVERIFY(!image->IMAGE()->ISVALID());
        QVERIFY(e->LCHANGE());

        const QPoint inside(25, e->NTOPY() - 27);
        const auto chooseFromItsMenu = [&] {
            QTest::mousePress(e->canvas(), Qt::LeftButton, {}, e->cardGeometry().toWidget(inside));
            QTest::mouseRelease(e->canvas(), Qt::LeftButton, {}, e->cardGeometry().toWidget(inside));
            QTest::mousePress(e->canvas(), Qt::RightButton, {}, e->cardGeometry().toWidget(inside));
            QCOMPARE(popups.templateName(), QStringLiteral("IDMenu"));
            const int asked = chooser.requests.size();
            popups.menu->item(IDMENU::IDM_SELECTIMAGE)->trigger(); // "&Insert/replace image"
            QTRY_COMPARE(chooser.requests.size(), asked + 1);
        };
        chooser.choice.clear(); // Cancel
        chooseFromItsMenu();
        QVERIFY(!image->IMAGE()->ISVALID());
        QVERIFY(image->FILENAME().isEmpty());
        const objects::OpenFileRequest &asked = chooser.requests.first();
        QCOMPARE(asked.caption, QStringLiteral("Image files"));
        QCOMPARE(QFileInfo(asked.folder).canonicalFilePath(), QFileInfo(folder.path(QStringLiteral("assets"))).canonicalFilePath());
        QCOMPARE(asked.filters.first().patterns, QStringLiteral("*.BMP; *.PCX;*.JPG;*.TIF"));

        chooser.choice = rose;
        chooseFromItsMenu();
        QCOMPARE(image->FILENAME(), rose);
        QVERIFY(image->IMAGE()->ISVALID());
        QCOMPARE(image->IMAGE()->WIDTH(), 30);
        dialogs.saveNames = {QStringLiteral("Rose")};
        QVERIFY(e->SAVE());
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Rose")).contents.value(0), rose);
    }

    // Yes to "Add a background image?" adds an empty background box, the card less 40
    // pixels on every side, asks for no file and selects it; its menu's
    // "&Insert/replace image" asks the chooser, and the picture is stretched over that
    // box: the border stays clear until the box's handles are dragged out.
    void backgroundFromTheQuestion()
    {
        EditorFolder folder;
        const QString sky = writePicture(folder.path(QStringLiteral("sky.bmp")), solidPicture(16, 16, qRgb(0, 0, 200)));
        addTwo();
        Opened o(QStringLiteral("Two"));
        QVERIFY(o.e);
        ChooserScript chooser;
        chooser.choice = sky;
        o.boxes.answer(QStringLiteral("No background image currently selected."), {platform::BOXREPLYYES});
        QVERIFY(o.e->EDITBACK());
        QVERIFY(chooser.requests.isEmpty());
        const int endX = o.e->NENDX(), topY = o.e->NTOPY();
        QCOMPARE(o.e->ALAYOUT()[3].descriptor.box(), (card::DescriptorBox{40, 40, endX - 80, topY - 80}));
        QCOMPARE(o.selectedSlot(), 3);
        QCOMPARE(o.e->ORECT()->object(), (CanvasBox{40, 40, endX - 80, topY - 80}));

        o.press({100, 100}, Qt::RightButton);
        QCOMPARE(o.popups.templateName(), QStringLiteral("IDMenu"));
        QVERIFY(o.popups.menu->isItemChecked(IDMENU::IDM_IMAGESTRETCH)); // "&Stretch to fit"
        o.popups.menu->item(IDMENU::IDM_SELECTIMAGE)->trigger();
        QTRY_COMPARE(chooser.requests.size(), 1);
        QCOMPARE(o.e->ALAYOUT()[3].control()->content(), sky);

        const QImage card = editor::composeCardPictures(o.e->card(), {}, 1.0);
        const QRgb blue = qRgb(0, 0, 200);
        QCOMPARE(card.pixel(endX / 2, topY / 2), blue);
        QCOMPARE(card.pixel(41, topY - 41), blue);
        QCOMPARE(card.pixel(endX - 41, 41), blue);
        for (const QPoint &border : {QPoint(20, 20), QPoint(endX - 20, topY / 2), QPoint(endX / 2, topY - 20)})
            QVERIFY2(card.pixel(border) != blue, qPrintable(QStringLiteral("%1,%2").arg(border.x()).arg(border.y())));

        // The corner, left and bottom handles dragged to the card's edges: the box grows
        // as far as a drag may take any object, 4 pixels short of each edge.
        const auto dragHandle = [&o](const CanvasBox &handle, const QPoint &to) {
            o.press(handle.origin() + QPoint(1, 1));
            o.drag(to);
            o.release(to);
        };
        dragHandle(o.e->ORECT()->ORECTD, {endX - 1, topY + 50});
        dragHandle(o.e->ORECT()->ORECTL, {1, 100});
        dragHandle(o.e->ORECT()->ORECTB, {100, 1});
        QCOMPARE(o.e->ALAYOUT()[3].descriptor.box(), (card::DescriptorBox{4, 4, endX - 8, topY - 8}));
    }

    // A new card opens with the add menu shown at the canvas's top-left corner.
    void newCardOffersAddMenu()
    {
        EditorFolder folder;
        DialogScript dialogs;
        dialogs.picker = pickNew;
        PopupCatcher popups;
        TestHost other;
        OpenedEditor opened;
        VELLORAS *e = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(e);
        QCOMPARE(popups.shown, 1);
        QCOMPARE(popups.templateName(), QStringLiteral("DMenu"));
        QCOMPARE(popups.owner, e);
        QCOMPARE(popups.point, std::optional<QPoint>(e->canvas()->mapToGlobal(QPoint(10, 0))));
        QCOMPARE(e->CONTEXTMENU(), popups.menu.data());
        for (int id : {DMENU::IDM_ADDIMAGE, DMENU::IDM_ADDRTEXTFIELD, DMENU::IDM_ADDDESC270, DMENU::IDM_ADDDESC90,
                       DMENU::IDM_ADDTIMAGE})
            QVERIFY(popups.menu->isItemEnabled(id));

        // A layout that was saved opens without it.
        addTwo();
        VELLORAS *loaded = opened.open(QStringLiteral("PC01"), QStringLiteral("Two"), OpenMode::AsLoaded, &other);
        QVERIFY(loaded);
        QCOMPARE(popups.shown, 1);
    }
};

QTEST_MAIN(TestMouse)
#include "test_mouse.moc"
