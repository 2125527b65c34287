// The bitmap button on a real owner window: where caption and picture go, which picture
// each state shows, what the user's mouse and keys make of it, and the classic look it
// draws on a desktop without visual styles.
#include "classlib/controls/KivBitmapButton.h"
#include "classlib/controls/KivThemes.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace library;

namespace {

// Stands in for the user's window. Methods marked Q_INVOKABLE can be called by name through the
// meta-object, and a button's click arrives here under the button's object name: both "OkButton"
// and "OKBUTTON" end in OKBUTTON(), while "Cancel" matches nothing. Qt hands a mouse event that a
// child ignores on to its parent, so the overridden handlers count what a button lets through.
class Owner : public QWidget
{
    Q_OBJECT
public:
    int clicks = 0;
    int previews = 0;
    int mouseEvents = 0; // mouse events that reached the owner itself
    Q_INVOKABLE void OKBUTTON() { ++clicks; }
    Q_INVOKABLE void PREVIEW() { ++previews; }

protected:
    void mousePressEvent(QMouseEvent *) override { ++mouseEvents; }
    void mouseReleaseEvent(QMouseEvent *) override { ++mouseEvents; }
    void mouseMoveEvent(QMouseEvent *) override { ++mouseEvents; }
};

// Four colours that differ from one another, so one sampled pixel tells which picture was painted:
// the colour at index i belongs to picture i.
const QColor kImageColours[4] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255), QColor(255, 160, 0)};

// Picture i is a plain 16 by 16 square in colour i. The count may not exceed 4, the length of the
// colour table, as the index is not checked; 0 gives an empty list.
std::shared_ptr<ImageList> colouredList(int count)
{
    auto list = std::make_shared<ImageList>(QSize(16, 16));
    for (int i = 0; i < count; ++i) {
        QPixmap pm(16, 16);
        pm.fill(kImageColours[i]);
        list->ADD(pm);
    }
    return list;
}

// The colour at the centre of the picture's place, as the button paints it now.
QColor imageCentre(KIVBITMAPBUTTON &b)
{
    // grab() paints the button afresh, so the shot shows the state at this moment and needs no
    // pending repaint to run first.
    const QImage shot = b.grab().toImage();
    // The painter needs some device before the button can calculate with it. One pixel is enough,
    // because the rectangle is only computed here.
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter dc(&scratch);
    const QRect r = b._CALCIMAGERECT(dc);
    // For a picture at (76, 12) sized 16 by 16 this samples (83, 19). The tests that sample put
    // the caption on the left, away from that point.
    return shot.pixelColor(r.center());
}

// Gives the caption's rectangle in the button's own coordinates, for the state the button is in at
// the call.
QRect textRect(KIVBITMAPBUTTON &b)
{
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter dc(&scratch);
    // A painter on an image does not start with the button's font, and the caption would be
    // measured in the wrong one without this.
    dc.setFont(b.FONT());
    return b._CALCTEXTRECT(dc);
}

} // namespace

// Qt Test runs the private slots one by one and calls a test once for each row its _data slot
// adds. The pure functions for states, places and picture numbers are checked on bare values; the
// other tests then look for the same rules on a button, by its rectangles, its pixels or its
// owner's click counts. Every test that needs a button builds a new owner and button, so no focus,
// press or count is carried over.
class TestKivBitmapButton : public QObject
{
    Q_OBJECT
private slots:
    void classicLookWithoutVisualStyles();
    void themeStates_data();
    void themeStates();
    void places_data();
    void places();
    void placesOnARealButton();
    void captionPosKeepsUnknownSymbols();
    void imageIndex_data();
    void imageIndex();
    void paintedImagePerState_data();
    void paintedImagePerState();
    void disabledLook();
    void mouseClicks_data();
    void mouseClicks();
    void hotFollowsThePointer();
    void keyClicks_data();
    void keyClicks();
    void programClicksAndOwnersWithoutCommand();
    void sharedMnemonicOnlyMovesTheFocus();
    void focusedClassicLook();
    void halftoneBrushIsACheckerboard();
    void stockFontLeavesTheOwnerAlone();
};

void TestKivBitmapButton::classicLookWithoutVisualStyles()
{
    // Nothing is bound on this desktop: a button asked to use the style still draws the
    // classic look, pixel for pixel.
    QVERIFY(!KIVXPTHEMESLOADED());
    // The owner is declared before its button here and in the tests below. Locals are destroyed in
    // reverse order, so the button leaves its parent first; the other way round the parent would
    // delete a child that lives on the stack.
    Owner owner;
    KIVBITMAPBUTTON b(&owner, 1, QPoint(0, 0), QSize(80, 30));
    QVERIFY(!b.USEXPTHEME());
    b.setCAPTION(QStringLiteral("Style"));
    // Taken before the style is asked for, as the reference for the second shot.
    const QImage classic = b.grab().toImage();
    // The setting itself is accepted and answered as true although no theme is loaded; only the
    // painting falls back.
    QVERIFY(b.setUSEXPTHEME(true));
    QCOMPARE(b.grab().toImage(), classic);
}

void TestKivBitmapButton::themeStates_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hot");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("state");
    QTest::newRow("normal") << false << false << false << true << 1;
    // Every other flag speaks against "pressed" here, even enabled being false, and 3 still wins.
    QTest::newRow("pressed beats all") << true << true << true << false << 3;
    QTest::newRow("hot beats focus") << false << true << true << true << 2;
    // Focus is looked at before disabled, so a button with both answers 5 and not 4.
    QTest::newRow("focused beats disabled") << false << false << true << false << 5;
    QTest::newRow("disabled") << false << false << false << false << 4;
}

void TestKivBitmapButton::themeStates()
{
    QFETCH(bool, pressed);
    QFETCH(bool, hot);
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    QFETCH(int, state);
    QCOMPARE(buttonThemeState(pressed, hot, focused, enabled), state);
}

void TestKivBitmapButton::places_data()
{
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QSize>("caption");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("pos");
    QTest::addColumn<bool>("lowered");
    QTest::addColumn<QRect>("captionRect");
    QTest::addColumn<QRect>("imageRect");
    const QRect c(0, 0, 100, 40);
    // The rows follow from these sizes. At the side, a caption or picture keeps 8 pixels from the
    // edge: the right one starts at 100 - 8 - 30 = 62 for the caption and 100 - 8 - 16 = 76 for
    // the picture. Across, it is centred: (40 - 13) >> 1 = 13 and (40 - 16) >> 1 = 12.
    const QSize t(30, 13);
    // Rectangles as x, y, width, height.
    QTest::newRow("left") << c << t << false << "LEFT" << false << QRect(8, 13, 30, 13) << QRect(76, 12, 16, 16);
    QTest::newRow("right") << c << t << false << "RIGHT" << false << QRect(62, 13, 30, 13) << QRect(8, 12, 16, 16);
    // The same 8 pixels apply vertically: the caption starts at 8 and the picture at 40 - 8 - 16 =
    // 16. Both are centred across, at 35 and 42.
    QTest::newRow("top") << c << t << false << "TOP" << false << QRect(35, 8, 30, 13) << QRect(42, 16, 16, 16);
    QTest::newRow("bottom") << c << t << false << "BOTTOM" << false << QRect(35, 19, 30, 13) << QRect(42, 8, 16, 16);
    QTest::newRow("center") << c << t << false << "CENTER" << false << QRect(35, 13, 30, 13) << QRect(42, 12, 16, 16);
    QTest::newRow("pressed or disabled: 2 lower")
        << c << t << false << "LEFT" << true << QRect(8, 15, 30, 13) << QRect(76, 14, 16, 16);
    // With no text to measure, the caption's place is the whole content less 6 pixels on each
    // side: 100 - 12 = 88 by 40 - 12 = 28.
    QTest::newRow("empty caption") << c << QSize() << true << "LEFT" << false << QRect(6, 6, 88, 28) << QRect(76, 12, 16, 16);
    // The picture does move, from 12 to 14, as imagePlace is not told whether the caption is
    // empty.
    QTest::newRow("empty caption does not move") << c << QSize() << true << "CENTER" << true << QRect(6, 6, 88, 28)
                                                 << QRect(42, 14, 16, 16);
    // Larger than the room: the odd pixel goes to the top and the left.
    QTest::newRow("caption wider than the button")
        << QRect(0, 0, 20, 9) << QSize(25, 12) << false << "CENTER" << false << QRect(-3, -2, 25, 12) << QRect(2, -4, 16, 16);
    // An even and an odd remainder: (46 - 20) >> 1 = 13 leaves nothing over, while (24 - 13) >> 1
    // = 5 drops the half pixel.
    QTest::newRow("drop-down content") << QRect(0, 0, 46, 24) << QSize(20, 13) << false << "CENTER" << false
                                       << QRect(13, 5, 20, 13) << QRect(15, 4, 16, 16);
}

void TestKivBitmapButton::places()
{
    QFETCH(QRect, content);
    QFETCH(QSize, caption);
    QFETCH(bool, empty);
    QFETCH(QString, pos);
    QFETCH(bool, lowered);
    QFETCH(QRect, captionRect);
    QFETCH(QRect, imageRect);
    // The result is dereferenced unchecked, so each row must name a position that
    // captionPosFromSymbol knows.
    const CaptionPos p = *captionPosFromSymbol(pos);
    QCOMPARE(captionPlace(content, caption, empty, p, lowered), captionRect);
    QCOMPARE(imagePlace(content, QSize(16, 16), p, lowered), imageRect);
}

void TestKivBitmapButton::placesOnARealButton()
{
    Owner owner;
    // The button sits at (3, 3) in the owner, yet the expected rectangles start at x = 8: places
    // count from the button's own corner.
    KIVBITMAPBUTTON b(&owner, 1, QPoint(3, 3), QSize(100, 40));
    b.setIMAGELIST(colouredList(1));
    b.setCAPTION(QStringLiteral("&Open"));
    b.setCAPTIONPOS(QStringLiteral("LEFT"));
    const QFontMetrics metrics(b.FONT());
    // The text size depends on the fonts of the machine, so the expected rectangle is worked out
    // from a measurement and not written as fixed numbers.
    const QSize measured = metrics.size(Qt::TextShowMnemonic, QStringLiteral("&Open"));
    // The ampersand marks the mnemonic and takes no room.
    QCOMPARE(measured.width(), metrics.horizontalAdvance(QStringLiteral("Open")));
    QCOMPARE(textRect(b), QRect(QPoint(8, (40 - measured.height()) >> 1), measured));

    b.setEnabled(false);
    QCOMPARE(textRect(b), QRect(QPoint(8, ((40 - measured.height()) >> 1) + 2), measured));
    // Enabled again before the press, so that the 2 pixels found next come from the pressed state
    // alone.
    b.setEnabled(true);
    b.SETSTATE(true);
    QCOMPARE(textRect(b).top(), ((40 - measured.height()) >> 1) + 2);
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter dc(&scratch);
    // The picture goes down with the caption: 12 for the centred place plus 2.
    QCOMPARE(b._CALCIMAGERECT(dc), QRect(76, 14, 16, 16));
}

void TestKivBitmapButton::captionPosKeepsUnknownSymbols()
{
    Owner owner;
    KIVBITMAPBUTTON b(&owner, 1, QPoint(0, 0), QSize(80, 30));
    QCOMPARE(b.CAPTIONPOS(), QStringLiteral("CENTER"));
    QCOMPARE(b.setCAPTIONPOS(QStringLiteral("TOP")), QStringLiteral("TOP"));
    // An assign answers the position in force afterwards, so an unknown symbol gives back the old
    // one and not the text passed in.
    QCOMPARE(b.setCAPTIONPOS(QStringLiteral("MIDDLE")), QStringLiteral("TOP"));
    // setProperty answers true once the property exists and the value has a fitting type, even
    // when the setter then refuses the symbol. Only reading the property back shows the refusal.
    QVERIFY(b.setProperty("CAPTIONPOS", QStringLiteral("UPPERLEFT")));
    QCOMPARE(b.property("CAPTIONPOS").toString(), QStringLiteral("TOP"));
    QVERIFY(b.setProperty("CAPTIONPOS", QStringLiteral("RIGHT")));
    QCOMPARE(b.captionPosition(), CaptionPos::RIGHT);
}

void TestKivBitmapButton::imageIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("hot");
    // -1 stands for "no picture to draw", which keeps an empty list from being indexed.
    QTest::newRow("none") << 0 << -1 << -1 << -1;
    QTest::newRow("one") << 1 << 0 << 0 << 0;
    QTest::newRow("two: pressed image also when hot") << 2 << 0 << 1 << 1;
    QTest::newRow("three") << 3 << 0 << 1 << 2;
    // The fourth picture does not turn up here, because buttonImageIndex has no argument for the
    // disabled state. The painting test below finds it.
    QTest::newRow("four") << 4 << 0 << 1 << 2;
}

void TestKivBitmapButton::imageIndex()
{
    QFETCH(int, count);
    QFETCH(int, normal);
    QFETCH(int, pressed);
    QFETCH(int, hot);
    QCOMPARE(buttonImageIndex(count, false, false), normal);
    QCOMPARE(buttonImageIndex(count, true, false), pressed);
    // Pressed goes before hot: with three pictures both flags together give 1 and not 2.
    QCOMPARE(buttonImageIndex(count, true, true), pressed);
    QCOMPARE(buttonImageIndex(count, false, true), hot);
}

void TestKivBitmapButton::paintedImagePerState_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("state");
    // Serves as the number of the picture in the list and of its colour in kImageColours.
    QTest::addColumn<int>("shown");
    QTest::newRow("1 normal") << 1 << "normal" << 0;
    QTest::newRow("1 pressed") << 1 << "pressed" << 0;
    QTest::newRow("1 hot") << 1 << "hot" << 0;
    QTest::newRow("2 pressed") << 2 << "pressed" << 1;
    QTest::newRow("2 hot") << 2 << "hot" << 1;
    QTest::newRow("3 hot") << 3 << "hot" << 2;
    // With a full set of four, a disabled button shows picture 3 in its own colours; disabledLook
    // covers shorter lists.
    QTest::newRow("4 disabled") << 4 << "disabled" << 3;
}

void TestKivBitmapButton::paintedImagePerState()
{
    QFETCH(int, count);
    QFETCH(QString, state);
    QFETCH(int, shown);
    Owner owner;
    owner.resize(200, 100);
    KIVBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(100, 40));
    b.setIMAGELIST(colouredList(count));
    b.setCAPTION(QStringLiteral("Go"));
    // Leaves the picture on the right, clear of the caption, so that the sampled pixel cannot fall
    // on a letter.
    b.setCAPTIONPOS(QStringLiteral("LEFT"));
    owner.show();
    // The button has to be on screen before the simulated pointer can enter it.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    if (state == QLatin1String("pressed")) {
        QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(b.isPressed());
    } else if (state == QLatin1String("hot")) {
        // Puts the pointer on bare owner first, outside the button's 10 to 109 by 10 to 49, so
        // that the next move is a real entry.
        QTest::mouseMove(&owner, QPoint(150, 80));
        QTest::mouseMove(&b, QPoint(5, 5));
        // The entry may arrive through the event loop a little later, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(b.isHot());
    } else if (state == QLatin1String("disabled")) {
        b.setEnabled(false);
    }
    QCOMPARE(imageCentre(b), kImageColours[shown]);
    // Ends the press begun above, so that the row does not finish with the mouse button still
    // held.
    if (state == QLatin1String("pressed"))
        QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void TestKivBitmapButton::disabledLook()
{
    Owner owner;
    KIVBITMAPBUTTON b(&owner, 1, QPoint(0, 0), QSize(100, 40));
    b.setIMAGELIST(colouredList(2));
    b.setCAPTION(QStringLiteral("Go"));
    b.setCAPTIONPOS(QStringLiteral("LEFT"));
    b.setEnabled(false);
    // Fewer than four pictures: the first one engraved in the face, in none of its colours.
    const QColor engraved = imageCentre(b);
    for (const QColor &c : kImageColours)
        QVERIFY(engraved != c);
    // The Active group is named because a disabled widget's own current colours come from the
    // Disabled group. Comparing rgb() leaves out how each QColor stores its value.
    QCOMPARE(engraved.rgb(), b.palette().color(QPalette::Active, QPalette::Dark).rgb());
}

void TestKivBitmapButton::mouseClicks_data()
{
    // Points are in the button's coordinates, 0 to 99 by 0 to 39, so (150, 10) and (-5, 10) lie
    // outside and (0, 0) is the first pixel inside.
    QTest::addColumn<QList<QPoint>>("path"); // press at the first point, move along, release at the last
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("pressedBeforeRelease");
    QTest::newRow("press and release inside") << QList<QPoint>{{10, 10}, {12, 12}} << 1 << true;
    QTest::newRow("dragged out, released outside") << QList<QPoint>{{10, 10}, {150, 10}} << 0 << false;
    // Leaving with the mouse held lifts the button but does not end the press: coming back pushes
    // it in again, and the release counts as one click.
    QTest::newRow("dragged out and back in") << QList<QPoint>{{10, 10}, {150, 10}, {20, 20}} << 1 << true;
    QTest::newRow("dragged out, released back on the edge")
        << QList<QPoint>{{10, 10}, {-5, 10}, {0, 0}} << 1 << true;
}

void TestKivBitmapButton::mouseClicks()
{
    QFETCH(QList<QPoint>, path);
    QFETCH(int, clicks);
    QFETCH(bool, pressedBeforeRelease);
    Owner owner;
    owner.resize(300, 100);
    KIVBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(100, 40));
    // Written in mixed case on purpose: the owner's method is OKBUTTON, so a counted click also
    // shows that the case of the name does not matter.
    b.setObjectName(QStringLiteral("OkButton"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, path.front());
    QVERIFY(b.isPressed());
    QVERIFY(b.hasFocus());
    // Starts at 1, as point 0 was the press.
    for (qsizetype i = 1; i < path.size(); ++i) {
        // A move with the button held, as the window system reports a drag.
        QMouseEvent drag(QEvent::MouseMove, QPointF(path[i]), b.mapToGlobal(QPointF(path[i])), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the button even for points outside it, because a widget that holds the
        // mouse goes on receiving its moves. Delivery is immediate, so the state can be read on
        // the next line.
        QApplication::sendEvent(&b, &drag);
    }
    QCOMPARE(b.isPressed(), pressedBeforeRelease);
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, path.back());
    // The owner's method has run by the time the release returns; no event loop is needed in
    // between.
    QCOMPARE(owner.clicks, clicks);
    QVERIFY(!b.isPressed());
    // The button's mouse is its own: nothing of it reaches the owner.
    QCOMPARE(owner.mouseEvents, 0);
}

void TestKivBitmapButton::hotFollowsThePointer()
{
    Owner owner;
    owner.resize(300, 100);
    KIVBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(100, 40));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QTest::mouseMove(&b, QPoint(20, 20));
    QTRY_VERIFY(b.isHot());
    // (250, 80) is on the owner but off the button, so this is a leave.
    QTest::mouseMove(&owner, QPoint(250, 80));
    QTRY_VERIFY(!b.isHot());
    // A program's pushed state clears the hot look.
    QTest::mouseMove(&b, QPoint(20, 20));
    // The button must be hot before SETSTATE, or the check that the hot look is cleared would
    // prove nothing.
    QTRY_VERIFY(b.isHot());
    b.SETSTATE(true);
    QVERIFY(b.isPressed());
    QVERIFY(!b.isHot());
    b.SETSTATE(false);
    QVERIFY(!b.isPressed());
}

void TestKivBitmapButton::keyClicks_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("clicks");
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << 1;
    // Five repeats of a held key still make a single click, because repeated releases must not
    // count as letting go.
    QTest::newRow("space held") << int(Qt::Key_Space) << 5 << 1;
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("return held") << int(Qt::Key_Return) << 5 << 1;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 0 << 1;
    QTest::newRow("another key") << int(Qt::Key_A) << 0 << 0;
}

void TestKivBitmapButton::keyClicks()
{
    QFETCH(int, key);
    QFETCH(int, repeats);
    QFETCH(int, clicks);
    Owner owner;
    KIVBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(100, 40));
    b.setObjectName(QStringLiteral("OKBUTTON"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    b.setFocus();
    QVERIFY(b.isFocused());

    const Qt::Key k = Qt::Key(key);
    // Press and release are sent apart, not as one keyClick, to leave room for the repeats and for
    // a look at the button while the key is down.
    QTest::sendKeyEvent(QTest::KeyAction::Press, &b, k, QString(), Qt::NoModifier);
    for (int i = 0; i < repeats; ++i) {
        // A held key is reported as pairs of release and press, both flagged as auto-repeat by the
        // last argument.
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&b, &release);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&b, &press);
    }
    // Only for Space is the moment of the click pinned down. For the other keys the count is
    // checked after the release.
    if (k == Qt::Key_Space) {
        // Space shows the button pushed in and clicks when it comes up.
        QVERIFY(b.isPressed());
        QCOMPARE(owner.clicks, 0);
    }
    QTest::sendKeyEvent(QTest::KeyAction::Release, &b, k, QString(), Qt::NoModifier);
    QCOMPARE(owner.clicks, clicks);
    QVERIFY(!b.isPressed());
}

void TestKivBitmapButton::programClicksAndOwnersWithoutCommand()
{
    Owner owner;
    KIVBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(100, 40));
    b.setObjectName(QStringLiteral("OkButton"));
    // Works on an owner that has not been shown, as the click goes directly to the owner's method.
    b.CLICK();
    QCOMPARE(owner.clicks, 1);
    // CLICK can also be called by its name through the meta-object, as late-bound callers do.
    QVERIFY(QMetaObject::invokeMethod(&b, "CLICK"));
    QCOMPARE(owner.clicks, 2);

    // Another name: the owner has no such command and hears of nothing.
    b.setObjectName(QStringLiteral("Cancel"));
    b.CLICK();
    // Without a position the click lands in the middle of the button. The press and release still
    // run their course, which is why the pressed state is checked after it.
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(owner.clicks, 2);
    QVERIFY(!b.isPressed());

    // The caption's mnemonic is a click too.
    b.setObjectName(QStringLiteral("OKBUTTON"));
    b.setCAPTION(QStringLiteral("&Print"));
    owner.show();
    // Waits for an active window and not merely a visible one, because Qt matches shortcuts only
    // for the active window.
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    // The keys go to the owner: the mnemonic is found through the window and not through the
    // button having the focus.
    QTest::keyClick(&owner, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(owner.clicks, 3);
    QVERIFY(b.hasFocus());
}

void TestKivBitmapButton::sharedMnemonicOnlyMovesTheFocus()
{
    Owner owner;
    owner.resize(300, 100);
    KIVBITMAPBUTTON print(&owner, 1, QPoint(10, 10), QSize(100, 40));
    print.setObjectName(QStringLiteral("OKBUTTON"));
    print.setCAPTION(QStringLiteral("&Print"));
    // Lies beside the first button, from x = 120, and carries the same letter P with a command of
    // its own, so each click can be told apart.
    KIVBITMAPBUTTON preview(&owner, 2, QPoint(120, 10), QSize(100, 40));
    preview.setObjectName(QStringLiteral("PREVIEW"));
    preview.setCAPTION(QStringLiteral("&Preview"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    // Each Alt+P takes the focus on to the next button of the letter, clicking none.
    QTest::keyClick(&owner, Qt::Key_P, Qt::AltModifier);
    // Which of the two comes first is left open; the test only asks that the second Alt+P reaches
    // the other one.
    QWidget *first = QApplication::focusWidget();
    QVERIFY(first == &print || first == &preview);
    QTest::keyClick(&owner, Qt::Key_P, Qt::AltModifier);
    QWidget *second = QApplication::focusWidget();
    QVERIFY(second == &print || second == &preview);
    QVERIFY(second != first);
    QCOMPARE(owner.clicks, 0);
    QCOMPARE(owner.previews, 0);
    // The user clicks the one chosen with Space.
    QTest::keyClick(second, Qt::Key_Space);
    // The sum shows that exactly one command ran, and the next line that it belongs to the focused
    // button.
    QCOMPARE(owner.clicks + owner.previews, 1);
    QCOMPARE(second == &print ? owner.clicks : owner.previews, 1);
}

void TestKivBitmapButton::focusedClassicLook()
{
    Owner owner;
    owner.resize(200, 100);
    KIVBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(80, 30));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    b.clearFocus(); // a shown window gives its first control the focus
    const QColor black(Qt::black);
    QImage shot = b.grab().toImage();
    // Not focused: the classic raised frame, a highlight top left.
    QCOMPARE(shot.pixelColor(0, 0).rgb(), b.palette().color(QPalette::Active, QPalette::Light).rgb());
    // Halfway along the top edge, where the outline would run if the button had the focus.
    QVERIFY(shot.pixelColor(40, 0) != black);

    b.setFocus();
    QVERIFY(b.isFocused());
    shot = b.grab().toImage();
    // Focused: a black outline round the whole button, the frame inside it, and the dotted
    // focus mark 4 pixels in (no pictures).
    for (int x = 0; x < 80; ++x) {
        QCOMPARE(shot.pixelColor(x, 0), black);
        QCOMPARE(shot.pixelColor(x, 29), black);
    }
    for (int y = 0; y < 30; ++y) {
        QCOMPARE(shot.pixelColor(0, y), black);
        QCOMPARE(shot.pixelColor(79, y), black);
    }
    // The highlight corner seen at (0, 0) without focus has moved in by one pixel to make room for
    // the outline.
    QCOMPARE(shot.pixelColor(1, 1).rgb(), b.palette().color(QPalette::Active, QPalette::Light).rgb());
    const QColor mark = b.palette().color(QPalette::Active, QPalette::WindowText);
    QCOMPARE(shot.pixelColor(4, 4).rgb(), mark.rgb());
    // The dots take every other pixel: 4 and 6 are set, 5 is not.
    QVERIFY(shot.pixelColor(5, 4).rgb() != mark.rgb());
    QCOMPARE(shot.pixelColor(6, 4).rgb(), mark.rgb());
}

void TestKivBitmapButton::halftoneBrushIsACheckerboard()
{
    const QBrush brush = KIVBITMAPBUTTON::_GETHALFTONEBRUSH();
    QCOMPARE(brush.style(), Qt::TexturePattern);
    // In a one-bit image each pixel is just index 0 or 1, which compares the pattern without
    // regard to its colours.
    const QImage pattern = brush.textureImage().convertToFormat(QImage::Format_Mono);
    QCOMPARE(pattern.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Compared with the corner pixel, so it does not matter which index is the light one:
            // (1, 1) has the even sum 2 and must match the corner, (1, 0) has 1 and must differ.
            QCOMPARE(pattern.pixelIndex(x, y) == pattern.pixelIndex(0, 0), (x + y) % 2 == 0);
        }
}

void TestKivBitmapButton::stockFontLeavesTheOwnerAlone()
{
    Owner owner;
    const QFont ownerFont(QStringLiteral("Times New Roman"), 15);
    // Set before the button exists; a child without a font of its own would take this one over.
    owner.setFont(ownerFont);
    KIVBITMAPBUTTON b(&owner, 1, QPoint(0, 0), QSize(80, 30));
    QCOMPARE(b.FONT(), stockFont(ANSI_VAR_FONT));
    QCOMPARE(owner.font(), ownerFont);
    // isHidden() tells whether the button itself was hidden. isVisible() would be false here in
    // any case, as the owner is not shown.
    QVERIFY(!b.isHidden());
}

// Creates the QApplication that widgets need before running the slots.
QTEST_MAIN(TestKivBitmapButton)
#include "test_kivbitmapbutton.moc"
