// The link control on a real owner window: its look, its size, its pointer and what a
// click opens or runs.
#include "classlib/controls/KivHyperlink.h"

#include "platform/gui/Desktop.h"
#include "platform/runtime/Hook.h"

#include <QImage>
#include <QtTest>

using namespace library;

namespace {

// An owner window with a command that a link may be named after.
class Owner : public QWidget
{
    Q_OBJECT
public:
    // Counts the runs of SHOWHELP, so a test can tell a command that ran twice from one that ran
    // once.
    int opened = 0;
    int mouseEvents = 0; // presses and releases that reached the owner itself
    // Q_INVOKABLE puts the method in the meta-object, where it can be found by its name at run
    // time. The tests name their links "ShowHelp" and "SHOWHELP" and both reach it, so the match
    // ignores case.
    Q_INVOKABLE void SHOWHELP() { ++opened; }

protected:
    // An owner that takes every press it is offered.
    void mousePressEvent(QMouseEvent *e) override
    {
        // Qt passes a mouse event that a child ignores on to its parent. A count above zero
        // therefore means that a link let an event through.
        ++mouseEvents;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        ++mouseEvents;
        e->accept();
    }
};

// Keeps every address the desktop is asked to open, opening none.
struct OpenedUrls
{
    // Declared before the hook, so that the list exists before an address can arrive and outlives
    // the hook when the struct is destroyed.
    QList<QUrl> urls;
    // The hook holds this, so the object has to stay where it was made. It must also be made
    // before the click under test. Returning true reports the address as opened, although nothing
    // was.
    platform::ScopedHook<platform::gui::UrlOpener> hook{platform::gui::urlOpenerHook(), [this](const QUrl &u) {
                                                             urls.append(u);
                                                             return true;
                                                         }};
};

// Sends the release with no press before it. The point (2, 2) lies inside the 60 x 16 link that
// click() makes.
void releaseLeft(QWidget &w)
{
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
}

// Searches the whole picture, not a single row, and stops at the first exact match. Blended edge
// pixels of smoothed text do not count, so at least one pixel must have the pure colour.
bool rowHasColour(const QImage &img, QColor colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

// Most slots build an Owner and one or more links on it, then either send mouse events or paint
// the widgets into a picture. Where a click may open an address, an OpenedUrls made first catches
// it, so no browser starts.
class TestKivHyperlink : public QObject
{
    Q_OBJECT
private slots:
    void startsBlueUnderlinedInAStockFont();
    void underlinesACopyOfTheOwnersFont();
    void showsTheHandPointer();
    void click_data();
    void click();
    void onlyTheLeftButtonClicks();
    void clickOnlyOnAReleaseOverTheLink_data();
    void clickOnlyOnAReleaseOverTheLink();
    void clickStaysWithTheLink();
    void autoSizeFollowsTheCaption();
    void transparentLinkLeavesTheOwnerVisible();
};

void TestKivHyperlink::startsBlueUnderlinedInAStockFont()
{
    Owner owner;
    // This owner has had no font set, so the link takes the stock font.
    // underlinesACopyOfTheOwnersFont covers the owner that has one.
    KIVHYPERLINK link(&owner, 101, QPoint(5, 5), QSize(10, 10));
    QVERIFY(!link.isHidden());
    QCOMPARE(link.TEXTCOLOR(), QColor(0, 0, 255));
    QVERIFY(link.AUTOSIZE());
    QVERIFY(!link.TRANSPARENT());
    QVERIFY(link.ACTION().isEmpty());
    QVERIFY(link.font().underline());
    // The expected font is built as the link should build it, the stock font with the underline
    // added, and is then compared by family and size.
    QFont expected = stockFont(ANSI_VAR_FONT);
    expected.setUnderline(true);
    QCOMPARE(link.font().family(), expected.family());
    QCOMPARE(link.font().pointSize(), expected.pointSize());
}

void TestKivHyperlink::underlinesACopyOfTheOwnersFont()
{
    Owner owner;
    // A font set on the owner takes the place of the stock font. The link must underline a copy:
    // if it changed the owner's own font, the owner's text and its other children would be
    // underlined too.
    owner.setFont(QFont(QStringLiteral("Times New Roman"), 13));
    KIVHYPERLINK link(&owner, 101, QPoint(5, 5), QSize(10, 10));
    QCOMPARE(link.font().family(), owner.font().family());
    QCOMPARE(link.font().pointSize(), 13);
    QVERIFY(link.font().underline());
    QVERIFY(!owner.font().underline());
    // A second link on the same owner finds the owner's font as it was.
    KIVHYPERLINK second(&owner, 102, QPoint(5, 30), QSize(10, 10));
    QVERIFY(!owner.font().underline());
    QVERIFY(second.font().underline());
}

void TestKivHyperlink::showsTheHandPointer()
{
    Owner owner;
    KIVHYPERLINK link(&owner, 101, QPoint(5, 5), QSize(10, 10));
    QCOMPARE(link.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(link.cursor().hotSpot(), QPoint(12, 1));
    // The picture is checked apart from the cursor, because the hot spot (12, 1) is of use only if
    // the drawing has its fingertip there.
    const QImage hand = CURSOR_HAND::picture().toImage();
    QCOMPARE(hand.size(), QSize(32, 32));
    // The hot spot is on the drawn fingertip, with nothing above it.
    QCOMPARE(hand.pixelColor(12, 1), QColor(Qt::black));
    QCOMPARE(hand.pixelColor(12, 0).alpha(), 0);
    // Black alone would be lost on a dark background, so the hand must hold white pixels as well.
    QVERIFY(rowHasColour(hand, QColor(Qt::white)));
    // The owner keeps its own pointer.
    QCOMPARE(owner.cursor().shape(), Qt::ArrowCursor);
}

void TestKivHyperlink::click_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("commandRuns");
    QTest::addColumn<QString>("opened");
    // The rows fix the order in which a click looks for its target: the ACTION first, then the
    // owner's command that bears the link's name, then the caption. The first that applies ends
    // the search, so here the command runs 0 times although the name matches.
    QTest::newRow("action wins over the owner's command")
        << "ShowHelp" << "https://example.org/help" << "Help" << 0 << "https://example.org/help";
    QTest::newRow("owner's command named after the link") << "ShowHelp" << "" << "https://example.org" << 1 << "";
    QTest::newRow("caption when the owner has no such command")
        << "Other" << "" << "https://example.org/news" << 0 << "https://example.org/news";
    QTest::newRow("caption of a link without a name") << "" << "" << "mailto:info@example.org" << 0 << "mailto:info@example.org";
    // A path without a scheme opens nothing, whether it stands in the action, as here, or in the
    // caption, as in the next row. Web and mailto addresses do open.
    QTest::newRow("a file is never opened") << "" << "/etc/passwd" << "x" << 0 << "";
    QTest::newRow("a program is never opened") << "" << "" << "/usr/bin/xterm" << 0 << "";
    QTest::newRow("nothing to open") << "" << "" << "" << 0 << "";
}

void TestKivHyperlink::click()
{
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(int, commandRuns);
    QFETCH(QString, opened);
    OpenedUrls urls;
    Owner owner;
    KIVHYPERLINK link(&owner, 101, QPoint(5, 5), QSize(60, 16));
    // The object name is what ties the link to a command of its owner. An empty name matches none
    // and leaves the caption as the target.
    link.setObjectName(name);
    link.setACTION(action);
    link.setCAPTION(caption);

    // The release alone is the click: no press on the link comes first.
    releaseLeft(link);
    QCOMPARE(owner.opened, commandRuns);
    if (opened.isEmpty()) {
        QVERIFY(urls.urls.isEmpty());
    } else {
        // The count is checked before the address, so a click that opened the same address twice
        // fails as well.
        QCOMPARE(urls.urls.size(), 1);
        QCOMPARE(urls.urls.front(), QUrl(opened));
    }
}

void TestKivHyperlink::onlyTheLeftButtonClicks()
{
    OpenedUrls urls;
    Owner owner;
    KIVHYPERLINK link(&owner, 101, QPoint(5, 5), QSize(60, 16));
    link.setObjectName(QStringLiteral("SHOWHELP"));
    // The link is named after the owner's command, so a button that wrongly counted as a click
    // would show in owner.opened. The left click at the end shows that the setup does work.
    QTest::mouseRelease(&link, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(&link, Qt::MiddleButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(owner.opened, 0);
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(owner.opened, 1);
}

void TestKivHyperlink::clickOnlyOnAReleaseOverTheLink_data()
{
    QTest::addColumn<QPoint>("release"); // pressed at (2, 2) of a 60 x 16 link
    QTest::addColumn<int>("clicks");
    QTest::newRow("released where pressed") << QPoint(2, 2) << 1;
    // A 60 x 16 link covers x from 0 to 59 and y from 0 to 15. So (59, 15) is its last pixel,
    // while x = 60 or y = 16 in the rows below is the first position outside.
    QTest::newRow("released on the far corner") << QPoint(59, 15) << 1;
    QTest::newRow("dragged off to the right") << QPoint(60, 2) << 0;
    QTest::newRow("dragged off below") << QPoint(2, 16) << 0;
    QTest::newRow("dragged off to the left, far") << QPoint(-200, -50) << 0;
}

void TestKivHyperlink::clickOnlyOnAReleaseOverTheLink()
{
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    OpenedUrls urls;
    Owner owner;
    owner.resize(300, 100);
    KIVHYPERLINK link(&owner, 101, QPoint(20, 20), QSize(60, 16));
    // With AUTOSIZE on, the paint after show() would fit the link to its caption. The release
    // points of the rows hold only while the link stays 60 x 16.
    link.setAUTOSIZE(false);
    link.setObjectName(QStringLiteral("SHOWHELP"));
    // The second link opens an address where the first runs a command, so both outcomes are put to
    // the same rule.
    KIVHYPERLINK address(&owner, 102, QPoint(20, 60), QSize(60, 16));
    address.setAUTOSIZE(false);
    address.setACTION(QStringLiteral("https://example.org"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Each link gets a full drag: press inside, move, then release at the row's point. The
    // coordinates are relative to the link, so they may be negative or beyond its size.
    for (KIVHYPERLINK *l : {&link, &address}) {
        QTest::mousePress(l, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QTest::mouseMove(l, release);
        QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, release);
    }
    // Each link contributes to its own count, so both must equal the row's number, 0 or 1.
    QCOMPARE(owner.opened, clicks);
    QCOMPARE(urls.urls.size(), clicks);
}

void TestKivHyperlink::clickStaysWithTheLink()
{
    OpenedUrls urls;
    Owner owner;
    owner.resize(300, 60);
    KIVHYPERLINK link(&owner, 101, QPoint(5, 5), QSize(60, 16));
    link.setCAPTION(QStringLiteral("https://example.org"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The first paint has fitted the link to its caption by now. The point (3, 3) near the corner
    // stays inside whatever width the font gives.
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(urls.urls.size(), 1);
    // Both the press and the release have to end at the link. Had it ignored either, Qt would have
    // offered that event to the owner, which counts it.
    QCOMPARE(owner.mouseEvents, 0);
}

void TestKivHyperlink::autoSizeFollowsTheCaption()
{
    Owner owner;
    owner.resize(400, 100);
    KIVHYPERLINK link(&owner, 101, QPoint(7, 9), QSize(10, 10));
    link.setCAPTION(QStringLiteral("Short"));
    // grab() paints the link, and the paint is what applies the automatic size. Without it the
    // link would still be 10 x 10.
    link.grab();
    // Taken once and used for both captions, since a new caption changes the text but not the
    // font.
    const QFontMetrics metrics(link.font());
    QCOMPARE(link.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Short")), metrics.height()));
    const int narrow = link.width();

    link.setCAPTION(QStringLiteral("A much longer caption"));
    QCOMPARE(link.width(), narrow); // not before the next paint
    link.grab();
    QCOMPARE(link.width(), metrics.horizontalAdvance(QStringLiteral("A much longer caption")));
    // Only the size follows the caption; the top left corner stays at the place given to the
    // constructor.
    QCOMPARE(link.pos(), QPoint(7, 9));

    link.setAUTOSIZE(false);
    // With AUTOSIZE off a paint must leave the size alone, even though the caption needs far more
    // than 30 pixels.
    link.resize(30, 30);
    link.grab();
    QCOMPARE(link.size(), QSize(30, 30));
}

void TestKivHyperlink::transparentLinkLeavesTheOwnerVisible()
{
    Owner owner;
    owner.resize(200, 60);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    owner.setPalette(red);
    owner.setAutoFillBackground(true);
    KIVHYPERLINK link(&owner, 101, QPoint(10, 10), QSize(10, 10));
    link.setBACKGROUND(QBrush(Qt::yellow));
    link.setCAPTION(QStringLiteral("WWWW"));
    owner.show();

    QImage shot = owner.grab().toImage();
    // The link's top left corner is at (10, 10) of the owner, so this pixel belongs to the link's
    // background and not to a letter.
    QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::yellow));
    // The geometry is read after the grab, because that paint has changed the link's size to fit
    // "WWWW".
    QVERIFY(rowHasColour(shot.copy(link.geometry()), QColor(0, 0, 255)));

    // BACKGROUND stays set to yellow, so this also shows that TRANSPARENT overrides the brush and
    // does not merely replace a missing one. The blue text must still be drawn over the owner's
    // red.
    link.setTRANSPARENT(true);
    shot = owner.grab().toImage();
    QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::red));
    QVERIFY(!rowHasColour(shot.copy(link.geometry()), QColor(Qt::yellow)));
    QVERIFY(rowHasColour(shot.copy(link.geometry()), QColor(0, 0, 255)));
}

// Widgets, fonts and cursors need an application object; this macro makes it before the slots run.
QTEST_MAIN(TestKivHyperlink)
#include "test_kivhyperlink.moc"
