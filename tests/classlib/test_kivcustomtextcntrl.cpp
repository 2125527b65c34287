// The caption, font and colour rules of the text controls' base, seen through a real
// control on a real owner window.
#include "classlib/controls/KivCustomTextCntrl.h"

#include "support_seams.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace library;

// Each test puts a control on a plain QWidget and compares two places where a setting may live:
// the control's own field and the window underneath. Captions and fonts can differ between the
// two, and the tests fix which one answers and when one is copied into the other. The colour tests
// read the result from a painter on an image, and the last test makes sure that the base class
// draws none of it.
class TestKivCustomTextCntrl : public QObject
{
    Q_OBJECT
private slots:
    void captionReadsWindowTextUntilItHoldsOne();
    void fontMethodAndAssignPutStockFonts();
    void fontAccessBorrowsACopyOfTheOwnersFont();
    void fontAccessKeepsTheWindowsFont();
    void textColourRefusesNoColour();
    void coloursOfThePainter_data();
    void coloursOfThePainter();
    void baseControlPaintsNothing();
};

void TestKivCustomTextCntrl::captionReadsWindowTextUntilItHoldsOne()
{
    QWidget owner;
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(4, 4), QSize(80, 20));
    // This first access finds nothing, and an empty result does not count as held, so the next
    // access looks at the window again.
    QCOMPARE(c.CAPTION(), QString());
    // While the caption is empty, every access reads the window again.
    c.setWindowTitle(QStringLiteral("First"));
    QCOMPARE(c.CAPTION(), QStringLiteral("First"));
    // Now the field holds text: a change made past the control is not seen.
    c.setWindowTitle(QStringLiteral("Second"));
    QCOMPARE(c.CAPTION(), QStringLiteral("First"));
    // __GETTEXT goes past the field to the window, which is how the two are seen to differ.
    QCOMPARE(c.__GETTEXT(), QStringLiteral("Second"));

    // An assign writes both the field and the window, ending the difference built up above.
    c.setCAPTION(QStringLiteral("&Third"));
    QCOMPARE(c.CAPTION(), QStringLiteral("&Third"));
    QCOMPARE(c.__GETTEXT(), QStringLiteral("&Third"));
    // The late-bound names reach the same caption.
    QVERIFY(c.setProperty("TEXTVALUE", QStringLiteral("Fourth")));
    QCOMPARE(c.property("CAPTION").toString(), QStringLiteral("Fourth"));
    QCOMPARE(c.__GETTEXT(), QStringLiteral("Fourth"));
}

void TestKivCustomTextCntrl::fontMethodAndAssignPutStockFonts()
{
    QWidget owner;
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(0, 0), QSize(80, 20));
    const QFont courier(QStringLiteral("Courier New"), 12);

    // Called with an argument, FONT sets the font and answers the one held before; at the start
    // there is none.
    QVERIFY(!c.FONT(courier).has_value());
    QCOMPARE(c.font().family(), courier.family());
    QCOMPARE(c.font().pointSize(), 12);

    // None: the stock variable-pitch font goes on the window; the answer is what was set.
    const std::optional<QFont> previous = c.FONT(std::nullopt);
    QVERIFY(previous.has_value());
    QCOMPARE(previous->family(), courier.family());
    // The field is empty although the window now has a font of its own;
    // fontAccessKeepsTheWindowsFont shows what the next access makes of this.
    QVERIFY(!c.fontField().has_value());
    QCOMPARE(c.font(), stockFont(ANSI_VAR_FONT));

    // The assign with none puts the desktop's font for controls instead.
    QVERIFY(!c.setFONT(std::nullopt).has_value());
    QCOMPARE(c.font(), stockFont(DEFAULT_GUI_FONT));

    // Unlike the method, the assign answers the new font and not the previous one.
    QCOMPARE(c.setFONT(courier)->family(), courier.family());
    QCOMPARE(c.font().family(), courier.family());
}

void TestKivCustomTextCntrl::fontAccessBorrowsACopyOfTheOwnersFont()
{
    QWidget owner;
    const QFont ownerFont(QStringLiteral("Times New Roman"), 14);
    owner.setFont(ownerFont);
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(0, 0), QSize(80, 20));

    // With neither a field nor a font of its own, the control answers the owner's font.
    QFont borrowed = c.FONT();
    QCOMPARE(borrowed.family(), ownerFont.family());
    QCOMPARE(borrowed.pointSize(), 14);
    // The borrowed font is not kept, so the field still says that the control has none of its own.
    QVERIFY(!c.fontField().has_value());

    // Changing what the control answered never reaches the owner.
    borrowed.setUnderline(true);
    // The underline tells the two fonts apart: it must show on the control and be absent from the
    // owner.
    c.setFONT(borrowed);
    QVERIFY(!owner.font().underline());
    QVERIFY(c.font().underline());
}

void TestKivCustomTextCntrl::fontAccessKeepsTheWindowsFont()
{
    QWidget owner;
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(0, 0), QSize(80, 20));
    // Gives the window a font while the field stays empty, which is the case this test needs.
    c.FONT(std::nullopt);
    const QFont f = c.FONT();
    QCOMPARE(f, stockFont(ANSI_VAR_FONT));
    // A font found on the control's own window is stored in the field by the access, unlike one
    // borrowed from the owner.
    QVERIFY(c.fontField().has_value());
    QCOMPARE(*c.fontField(), f);
}

void TestKivCustomTextCntrl::textColourRefusesNoColour()
{
    // Stands ahead of the control so that it is in place before the first refused assign.
    testsupport::ErrorLog log;
    QWidget owner;
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(0, 0), QSize(80, 20));
    // A known colour to start from; without it an assign that wiped the colour could not be told
    // from one that was refused.
    c.setTEXTCOLOR(QColor(10, 20, 30));

    // A QColor made without arguments is invalid and stands for "no colour".
    c.setTEXTCOLOR(QColor());
    QCOMPARE(log.errors.size(), size_t(1));
    const platform::ERROR &e = log.errors.front();
    QCOMPARE(e.DESCRIPTION, QStringLiteral("Invalid argument type."));
    QCOMPARE(e.FUNCSYM, QStringLiteral("TEXTCOLOR"));
    QCOMPARE(e.GENCODE, uint32_t(platform::EG_ARG));
    QCOMPARE(e.ARGNUM, uint32_t(1));
    // Only the start of the text is compared, which leaves the rest of the operation's wording
    // free.
    QVERIFY(e.OPERATION.startsWith(QStringLiteral("KIVCUSTOMTEXTCNTRL")));
    QCOMPARE(c.TEXTCOLOR(), QColor(10, 20, 30));

    // By name, with nothing: the same error, the colour as it was.
    c.setProperty("TEXTCOLOR", QVariant());
    QCOMPARE(log.errors.size(), size_t(2));
    QCOMPARE(c.TEXTCOLOR(), QColor(10, 20, 30));
}

void TestKivCustomTextCntrl::coloursOfThePainter_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expectedText");
    QTest::addColumn<QColor>("expectedBackground");
    // A default palette carries the application's colours, so the expected values follow the
    // desktop and not fixed numbers.
    const QPalette p;
    const QColor windowText = p.color(QPalette::Active, QPalette::WindowText);
    const QColor face = p.color(QPalette::Active, QPalette::Button);
    // An invalid colour in the first two columns means that the test leaves that setting alone.
    QTest::newRow("system colours") << QColor() << QColor() << windowText << face;
    QTest::newRow("own text colour") << QColor(0, 0, 255) << QColor() << QColor(0, 0, 255) << face;
    QTest::newRow("own background") << QColor() << QColor(250, 240, 200) << windowText << QColor(250, 240, 200);
    QTest::newRow("both") << QColor(200, 0, 0) << QColor(0, 90, 0) << QColor(200, 0, 0) << QColor(0, 90, 0);
}

void TestKivCustomTextCntrl::coloursOfThePainter()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QColor, expectedText);
    QFETCH(QColor, expectedBackground);
    QWidget owner;
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(0, 0), QSize(80, 20));
    // Skipped for an invalid colour, because setTEXTCOLOR would treat it as an error and not as a
    // way back to the system colour.
    if (text.isValid())
        c.setTEXTCOLOR(text);
    if (background.isValid())
        c.setBACKGROUND(QBrush(background));

    QImage target(8, 8, QImage::Format_ARGB32);
    QPainter dc(&target);
    // The painter receives both colours, and the background also comes back as a brush, so the two
    // must agree.
    const QBrush brush = c.__SETCOLORS(dc);
    QCOMPARE(dc.pen().color(), expectedText);
    QCOMPARE(dc.background().color(), expectedBackground);
    QCOMPARE(brush.color(), expectedBackground);
}

void TestKivCustomTextCntrl::baseControlPaintsNothing()
{
    QWidget owner;
    owner.resize(120, 40);
    QPalette red;
    // A strong colour under the control, so that a single pixel painted by it would stand out.
    red.setColor(QPalette::Window, Qt::red);
    owner.setPalette(red);
    owner.setAutoFillBackground(true);
    KIVCUSTOMTEXTCNTRL c(&owner, 100, QPoint(10, 10), QSize(80, 20));
    c.setCAPTION(QStringLiteral("Hidden words"));
    // Caption and colour are both set, so there would be something to see if the base class drew
    // its text.
    c.setTEXTCOLOR(Qt::black);
    c.show();
    const QImage shot = owner.grab().toImage();
    // Exactly the control's area in the owner's coordinates: 80 by 20 from (10, 10), so x ends at
    // 89 and y at 29.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 90; ++x)
            QCOMPARE(shot.pixelColor(x, y), QColor(Qt::red));
}

QTEST_MAIN(TestKivCustomTextCntrl)
#include "test_kivcustomtextcntrl.moc"
