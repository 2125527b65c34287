// The drop-down bitmap button: its arrow strip as painted, the narrower content area,
// and the one click it shares with the bitmap button.
#include "classlib/controls/KivDropDownBitmapButton.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace library;

namespace {

// Stands in for the window that owns the button. CHOOSE is invokable by name, and the click test
// makes no connection of its own: it only names the button "Choose" and counts the calls that
// arrive.
class Owner : public QWidget
{
    Q_OBJECT
public:
    int clicks = 0;
    Q_INVOKABLE void CHOOSE() { ++clicks; }
};

} // namespace

// The geometry functions are first checked against fixed numbers. paintedStrip then uses the same
// functions to find the pixels to look at, so its result means something only while arrowRows and
// separatorLines pass.
class TestKivDropDownBitmapButton : public QObject
{
    Q_OBJECT
private slots:
    void arrowRows_data();
    void arrowRows();
    void separatorLines_data();
    void separatorLines();
    void paintedStrip_data();
    void paintedStrip();
    void contentKeepsLeftOfTheStrip();
    void clickOnTheArrowIsTheButtonsClick();
};

void TestKivDropDownBitmapButton::arrowRows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QList<int>>("rows"); // y, first x, last x for each of the three rows
    // Three rows of 5, 3 and 1 pixels, centred on x = 51, make an arrow that points down.
    QTest::newRow("normal") << QSize(60, 24) << false << false << QList<int>{10, 49, 53, 11, 50, 52, 12, 51, 51};
    QTest::newRow("pressed: one lower") << QSize(60, 24) << false << true << QList<int>{11, 49, 53, 12, 50, 52, 13, 51, 51};
    QTest::newRow("focused: one left") << QSize(60, 24) << true << false << QList<int>{10, 48, 52, 11, 49, 51, 12, 50, 50};
    // Twenty pixels narrower than the first row moves 49 to 29, and the focus makes it 28. Height
    // 25 gives the same base row as 24, which is 10, and the press makes it 11.
    QTest::newRow("odd height rounds down") << QSize(40, 25) << true << true << QList<int>{11, 28, 32, 12, 29, 31, 13, 30, 30};
}

void TestKivDropDownBitmapButton::arrowRows()
{
    QFETCH(QSize, size);
    QFETCH(bool, focused);
    QFETCH(bool, pressed);
    QFETCH(QList<int>, rows);
    const auto got = dropDownArrowRows(size, focused, pressed);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(got[i], (PixelRow{rows[i * 3], rows[i * 3 + 1], rows[i * 3 + 2]}));
}

void TestKivDropDownBitmapButton::separatorLines_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("highlight");
    QTest::addColumn<int>("shadow");
    QTest::addColumn<int>("bottom");
    // The highlight is at 60 - 14 = 46 with the shadow just left of it, and the bottom is at 24 -
    // 5 = 19. For 80 x 50 the same distances give 66, 65 and 45.
    QTest::newRow("normal") << QSize(60, 24) << false << 46 << 45 << 19;
    QTest::newRow("focused") << QSize(60, 24) << true << 45 << 44 << 19;
    QTest::newRow("tall") << QSize(80, 50) << false << 66 << 65 << 45;
}

void TestKivDropDownBitmapButton::separatorLines()
{
    QFETCH(QSize, size);
    QFETCH(bool, focused);
    QFETCH(int, highlight);
    QFETCH(int, shadow);
    QFETCH(int, bottom);
    // The top is 4 in each row, whatever the height, so it has no column.
    QCOMPARE(dropDownSeparator(size, focused), (SeparatorLines{highlight, shadow, 4, bottom}));
}

void TestKivDropDownBitmapButton::paintedStrip_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("normal") << false << false;
    QTest::newRow("pressed") << false << true;
    QTest::newRow("focused") << true << false;
}

void TestKivDropDownBitmapButton::paintedStrip()
{
    QFETCH(bool, focused);
    QFETCH(bool, pressed);
    Owner owner;
    owner.resize(200, 80);
    KIVDROPDOWNBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(60, 24));
    owner.show();
    // Focus is settled only after the window is exposed, since showing it may move the focus
    // again.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // A shown window gives its first control the focus.
    if (focused)
        b.setFocus();
    else
        b.clearFocus();
    b.SETSTATE(pressed);
    // Makes sure that the focus really is as wanted before any pixel is judged by it.
    QCOMPARE(b.isFocused(), focused);
    const QImage shot = b.grab().toImage();
    const QColor black(Qt::black);
    // This point lies left of the strip, on a button without caption or picture, so it gives the
    // plain face colour.
    const QColor face = shot.pixelColor(40, 12);
    QVERIFY(face != black);

    for (const PixelRow &row : dropDownArrowRows(b.size(), focused, pressed)) {
        for (int x = row.first; x <= row.last; ++x)
            QCOMPARE(shot.pixelColor(x, row.y), black);
        // The neighbours on both sides must be face, which proves that a row is no wider than
        // stated.
        QCOMPARE(shot.pixelColor(row.first - 1, row.y), face);
        QCOMPARE(shot.pixelColor(row.last + 1, row.y), face);
    }
    const SeparatorLines sep = dropDownSeparator(b.size(), focused);
    for (int y = sep.top; y <= sep.bottom; ++y) {
        // Focused, the black outline round the content area runs over the highlight.
        QCOMPARE(shot.pixelColor(sep.highlightX, y), focused ? black : QColor(Qt::white));
        QCOMPARE(shot.pixelColor(sep.shadowX, y).rgb(), b.palette().color(QPalette::Active, QPalette::Dark).rgb());
    }
    // One pixel below the separator the highlight has ended. Focused, the black outline goes on
    // there; otherwise the pixel is neither black nor white.
    QCOMPARE(shot.pixelColor(sep.highlightX, sep.bottom + 1) == black, focused);
    QVERIFY(shot.pixelColor(sep.highlightX, sep.bottom + 1) != QColor(Qt::white));
}

void TestKivDropDownBitmapButton::contentKeepsLeftOfTheStrip()
{
    Owner owner;
    KIVDROPDOWNBITMAPBUTTON b(&owner, 1, QPoint(0, 0), QSize(60, 24));
    // The content area ends where the highlight begins, 60 - 14 = 46, and keeps the full height.
    QCOMPARE(b._GETCLIENTRECT(), QRect(0, 0, 46, 24));
    auto list = std::make_shared<ImageList>(QSize(16, 16));
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    list->ADD(pm);
    b.setIMAGELIST(list);
    QImage scratch(1, 1, QImage::Format_ARGB32);
    // Only gives the two methods a painter to measure with; the one-pixel image is never looked
    // at.
    QPainter dc(&scratch);
    // Centred in the content area and not in the whole button: (46 - 16) / 2 = 15 and (24 - 16) /
    // 2 = 4.
    QCOMPARE(b._CALCIMAGERECT(dc), QRect(15, 4, 16, 16));
    b.setCAPTION(QStringLiteral("Pick"));
    dc.setFont(b.FONT());
    // Measured at run time, so the expected rectangle holds for whatever font the platform
    // supplies.
    const QSize measured = QFontMetrics(b.FONT()).size(Qt::TextShowMnemonic, QStringLiteral("Pick"));
    QCOMPARE(b._CALCTEXTRECT(dc), QRect(QPoint((46 - measured.width()) >> 1, (24 - measured.height()) >> 1), measured));
}

void TestKivDropDownBitmapButton::clickOnTheArrowIsTheButtonsClick()
{
    Owner owner;
    owner.resize(200, 80);
    KIVDROPDOWNBITMAPBUTTON b(&owner, 1, QPoint(10, 10), QSize(60, 24));
    b.setObjectName(QStringLiteral("Choose"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The point is in the middle row of the arrow, x 50 to 52 at y = 11. The second click, at x =
    // 10, falls in the content area; each must count exactly once.
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(51, 11));
    QCOMPARE(owner.clicks, 1);
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 11));
    QCOMPARE(owner.clicks, 2);
}

QTEST_MAIN(TestKivDropDownBitmapButton)
#include "test_kivdropdownbitmapbutton.moc"
