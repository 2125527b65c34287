// The object descriptor column by column and the card geometry conversions.
#include "card/CardGeometry.h"
#include "card/ObjectDescriptor.h"

#include <QtTest>

using card::CardGeometry;
using card::DescriptorBox;
using card::ObjectDescriptor;
using Kind = ObjectDescriptor::Kind;
using Style = ObjectDescriptor::NumberStyle;

// Lets the type travel in a QVariant, which is how addColumn and QFETCH carry the values of a row.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ObjectDescriptor::Kind)
Q_DECLARE_METATYPE(DescriptorBox)

namespace {

// Returns a QString so that the + chains below join text; two bare string literals could not be
// added to each other.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

} // namespace

// The rows spell out the 80 columns of a descriptor: 1-51 hold the font specification or filler,
// with the colour in 43-51; 52-71 hold x, y, width and height, five columns each; 72-74 hold
// letters, 77-79 the rotation and 80 the kind. Qt Test runs each test once per row of the function
// with the same name plus _data, and QFETCH finds a value by its column name, so names and types
// must agree in both.
class TestDescriptor : public QObject
{
    Q_OBJECT
private slots:
    // The exact texts the add commands and the shipped layouts write.
    void newObjects_data()
    {
        QTest::addColumn<ObjectDescriptor>("made");
        QTest::addColumn<QString>("expected");
        // A new object is 50 by 50 at the given x and y. The rotation columns stay blank here,
        // unlike in the picture() rows below, which write three digits even for 0.
        QTest::newRow("image") << ObjectDescriptor::newImage(40, 7)
                               << blanks(51) + "00040" + "00007" + "0005000050" + "OB" + blanks(6) + "I";
        // The T in column 74 is what sets a frame image apart from a plain one, as both end in the
        // kind letter I.
        QTest::newRow("frame image") << ObjectDescriptor::newFrameImage(0, 308)
                                     << blanks(51) + "00000" + "00308" + "0005000050" + "OST" + blanks(5) + "I";
        // The two arguments are the width and the height here, not a position: the place is fixed
        // at 40, 40.
        QTest::newRow("background") << ObjectDescriptor::newBackground(160, 328)
                                    << blanks(51) + "00040000400016000328" + "B" + blanks(7) + "I";
        QTest::newRow("rich text") << ObjectDescriptor::newRichText(12, 34)
                                   << ".RTF" + blanks(38) + blanks(9) + "00012000340005000050" + "C0000000R";
        // The requested letter goes to column 73, while column 72 is C for both the right and the
        // left variant.
        QTest::newRow("rotatable right") << ObjectDescriptor::newRotatableText(1, 2, QLatin1Char('R'))
                                         << "10-1370000Arial" + blanks(27) + "000000000" + "00001000020005000050" + "CRD00000D";
        QTest::newRow("rotatable left") << ObjectDescriptor::newRotatableText(1, 2, QLatin1Char('L'))
                                        << "10-1370000Arial" + blanks(27) + "000000000" + "00001000020005000050" + "CLD00000D";
        QTest::newRow("picture beneath, turned") << ObjectDescriptor::picture({3, 4, 120, 90}, u'U', u'S', false, 270)
                                                 << blanks(51) + "00003000040012000090" + "US   270I";
        QTest::newRow("frame fitted, not turned") << ObjectDescriptor::picture({0, 0, 240, 408}, u'O', u'B', true, 0)
                                                  << blanks(51) + "00000000000024000408" + "OBT  000I";
        // Colour components are padded with blanks to three columns, so 255, 250, 5 becomes
        // "255250  5".
        QTest::newRow("rich text filled, right") << ObjectDescriptor::richText({8, 9, 100, 60}, u'R', QColor(255, 250, 5))
                                                 << ".RTF" + blanks(38) + "255250  5" + "00008000090010000060" + "R0000000R";
        // The font specification passed in has only 18 characters. It is padded to 51, so that the
        // numbers still begin in column 52.
        QTest::newRow("rotatable, marked font") << ObjectDescriptor::rotatableText({1, 2, 30, 90}, "!  12400" + blanks(10), u'L', u'R')
                                                << "!  12400" + blanks(43) + "00001000020003000090" + "LRD00000D";
    }
    void newObjects()
    {
        QFETCH(ObjectDescriptor, made);
        QFETCH(QString, expected);
        // Checks the row itself first: a miscounted run of blanks in an expected text shows up
        // here and not as a puzzling difference in the next comparison.
        QCOMPARE(expected.size(), 80);
        QCOMPARE(made.text(), expected);
        // Parsing the text again must give an equal descriptor, so nothing the factories set may
        // live outside the 80 columns.
        QCOMPARE(ObjectDescriptor(expected), made);
    }

    // Each kind read column by column from stored texts.
    void columnsByKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<DescriptorBox>("box");
        QTest::addColumn<QString>("letters"); // columns 72, 73, 74
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("colour"); // "r,g,b" or empty
        QTest::newRow("plain image, fitted, turned")
            << blanks(51) + "   10  100   50   60" + "OB   270I" << Kind::Image << DescriptorBox{10, 100, 50, 60} << "OB " << 270
            << true << QString();
        // Only the B in column 73 makes fits() true in these rows; S gives false, and so does the
        // blank in the next row.
        QTest::newRow("frame image, stretched, rotation blank")
            << blanks(51) + "00000000000020000300" + "OST     I" << Kind::FrameImage << DescriptorBox{0, 0, 200, 300} << "OST"
            << 0 << false << QString();
        QTest::newRow("background, blank fit letter")
            << blanks(51) + "00040000400016000328B       I" << Kind::Image << DescriptorBox{40, 40, 160, 328} << "B  " << 0
            << false << QString();
        QTest::newRow("rich text with background colour")
            << ".RTF" + blanks(38) + "255  0 10" + "00012000340005000050" + "R0000000R" << Kind::RichText
            << DescriptorBox{12, 34, 50, 50} << "R00" << 0 << false << "255,0,10";
        // Nine blank colour columns mean no colour at all, so colour() is empty. That differs from
        // black, which has digits in these columns.
        QTest::newRow("rich text transparent")
            << ".RTF" + blanks(38) + blanks(9) + "00012000340005000050" + "C0000000R" << Kind::RichText
            << DescriptorBox{12, 34, 50, 50} << "C00" << 0 << false << QString();
        // Numbers padded with blanks may carry a sign: "   -5" reads as x = -5. The colour
        // "000128255" splits into 0, 128 and 255.
        QTest::newRow("rotatable text")
            << "10-1370000Arial" + blanks(27) + "000128255" + "   -5    3   80   20" + "LLD00000D" << Kind::RotatableText
            << DescriptorBox{-5, 3, 80, 20} << "LLD" << 0 << false << "0,128,255";
        QTest::newRow("empty slot") << blanks(80) << Kind::None << DescriptorBox{} << "   " << 0 << false << QString();
        // An unknown letter in column 80 reads as no kind, the same as a blank one, and raises no
        // error.
        QTest::newRow("unknown kind letter") << blanks(79) + "Q" << Kind::None << DescriptorBox{} << "   " << 0 << false
                                             << QString();
        // The text has 73 characters: 51 blanks, 20 digits and "OB". Padding leaves column 80
        // blank, hence no kind, yet the box, the letters and fits() are still read, because they
        // do not depend on the kind.
        QTest::newRow("short field text is padded") << blanks(51) + "00001000020000300004OB" << Kind::None
                                                    << DescriptorBox{1, 2, 3, 4} << "OB " << 0 << true << QString();
    }
    void columnsByKind()
    {
        QFETCH(QString, text);
        QFETCH(Kind, kind);
        QFETCH(DescriptorBox, box);
        QFETCH(QString, letters);
        QFETCH(int, rotation);
        QFETCH(bool, fits);
        QFETCH(QString, colour);
        const ObjectDescriptor d(text);
        QCOMPARE(d.text().size(), 80);
        QCOMPARE(d.kind(), kind);
        QCOMPARE(d.box(), box);
        // Wrapping the first letter in a QString makes the + signs join text.
        QCOMPARE(QString(d.letter(ObjectDescriptor::kLetter72)) + d.letter(ObjectDescriptor::kLetter73)
                     + d.letter(ObjectDescriptor::kFlag74),
                 letters);
        QCOMPARE(d.rotation(), rotation);
        QCOMPARE(d.fits(), fits);
        const auto c = d.colour();
        // An empty colour in the row stands for "no value", so presence is compared before the
        // components are read through the optional.
        QCOMPARE(c.has_value(), !colour.isEmpty());
        if (c)
            QCOMPARE(QStringLiteral("%1,%2,%3").arg(c->red()).arg(c->green()).arg(c->blue()), colour);
        // Only rotatable text is checked for a font specification; the other kinds use the first
        // 51 columns for filler, a marker or a background colour.
        if (kind == Kind::RotatableText)
            QCOMPARE(d.fontSpecification(), text.left(51));
    }

    // A stored angle is read as the quarter turn nearest to it, whatever its digits, so
    // the screen (which only turns by quarter turns) and the printed card agree.
    void rotationRoundsToAQuarterTurn_data()
    {
        QTest::addColumn<QString>("stored"); // columns 77-79
        QTest::addColumn<int>("rotation");
        QTest::newRow("blank") << "   " << 0;
        QTest::newRow("zero") << "000" << 0;
        QTest::newRow("exact quarter") << "090" << 90;
        QTest::newRow("exact half") << "180" << 180;
        QTest::newRow("three quarters") << "270" << 270;
        // 300 / 90 is 3.33, which is nearest to three quarters, 270.
        QTest::newRow("300 rounds down") << "300" << 270;
        QTest::newRow("44 rounds down") << "044" << 0;
        // Halfway between two quarter turns goes to the higher one, so 45 gives 90 while 44 gives
        // 0.
        QTest::newRow("45 rounds on") << "045" << 90;
        // 316 / 90 is 3.51 and rounds to four quarters. That full turn must come back as 0,
        // because rotation() is expected to stay within 0, 90, 180 and 270.
        QTest::newRow("316 rounds to a full turn") << "316" << 0;
        QTest::newRow("359") << "359" << 0;
        QTest::newRow("360") << "360" << 0;
        // 450 is five quarters, and one full turn is taken off to leave 90. The next row goes the
        // other way: -90 gains a turn and becomes 270.
        QTest::newRow("beyond a turn") << "450" << 90;
        QTest::newRow("negative") << "-90" << 270;
        QTest::newRow("junk") << "x9 " << 0;
    }
    void rotationRoundsToAQuarterTurn()
    {
        QFETCH(QString, stored);
        QFETCH(int, rotation);
        const ObjectDescriptor d(blanks(51) + "00000000000005000050" + "OST  " + stored + "I");
        QCOMPARE(d.rotation(), rotation);
        QCOMPARE(d.column(ObjectDescriptor::kRotation), stored); // read, never rewritten
    }

    // Both number styles read back alike; each writes its own way; blanks and junk read as 0.
    void numberStyles_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("zeros");
        QTest::addColumn<QString>("blanksText");
        QTest::newRow("40") << 40 << "00040" << "   40";
        QTest::newRow("0") << 0 << "00000" << "    0";
        QTest::newRow("widest") << 99999 << "99999" << "99999";
        // The sign takes the first of the five columns and the zeros follow it; with blanks the
        // sign stands directly before the digits.
        QTest::newRow("negative") << -12 << "-0012" << "  -12";
        // A number too wide for its five columns is held at the largest that fits, since a sixth
        // character would push every later column out of place. The negative limit is -9999
        // because the sign uses up one column.
        QTest::newRow("too wide is held") << 123456 << "99999" << "99999";
        QTest::newRow("too negative is held") << -123456 << "-9999" << "-9999";
    }
    void numberStyles()
    {
        QFETCH(int, value);
        QFETCH(QString, zeros);
        QFETCH(QString, blanksText);
        ObjectDescriptor a = ObjectDescriptor::newImage(0, 0);
        ObjectDescriptor b = a;
        a.setNumber(ObjectDescriptor::kX, value, Style::LeadingZeros);
        b.setNumber(ObjectDescriptor::kX, value, Style::LeadingBlanks);
        QCOMPARE(a.column(ObjectDescriptor::kX), zeros);
        QCOMPARE(b.column(ObjectDescriptor::kX), blanksText);
        // The two are compared with each other and not with the value, which differs from what is
        // stored in the rows where the number is held.
        QCOMPARE(a.x(), b.x());
        QCOMPARE(a.text().size(), 80);
    }
    void unreadableNumbers_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("value");
        QTest::newRow("blanks") << "     " << 0;
        QTest::newRow("letters") << "ab12c" << 0;
        // Reading stops at the first character that is no digit, so the 4 after the x is lost.
        // When no digit comes before that point, as in the rows above, the result is 0.
        QTest::newRow("digits then junk") << " 12x4" << 12;
        QTest::newRow("sign alone") << "   - " << 0;
        QTest::newRow("plus") << "  +7 " << 7;
    }
    void unreadableNumbers()
    {
        QFETCH(QString, column);
        QFETCH(int, value);
        ObjectDescriptor d = ObjectDescriptor::newImage(0, 0);
        // setColumn stores the text as given, which lets the test plant contents that setNumber
        // would not write.
        d.setColumn(ObjectDescriptor::kY, column);
        QCOMPARE(d.y(), value);
    }

    // A rewrite touches its own columns and no other.
    void rewritesKeepTheOtherColumns()
    {
        const ObjectDescriptor original(QStringLiteral("10-1370000Arial") + blanks(27) + "000128255" + "00001000020005000050"
                                        + "LRD00000D");
        ObjectDescriptor d = original;
        d.setBox({3, 117, 60, 70}, Style::LeadingBlanks);
        // The pair is a first column counted from 1 and a width: columns 52 to 71. left(51) and
        // mid(71) below are the text on either side of it.
        QCOMPARE(d.column({52, 20}), QStringLiteral("    3  117   60   70"));
        QCOMPARE(d.text().left(51), original.text().left(51));
        QCOMPARE(d.text().mid(71), original.text().mid(71));

        ObjectDescriptor image = ObjectDescriptor::newImage(5, 5);
        image.setRotation(90);
        QCOMPARE(image.column(ObjectDescriptor::kRotation), QStringLiteral("090"));
        // A full turn is stored as "000" and not as "360".
        image.setRotation(360);
        QCOMPARE(image.column(ObjectDescriptor::kRotation), QStringLiteral("000"));
        image.setColour(QColor(1, 22, 255));
        QCOMPARE(image.column(ObjectDescriptor::kColour), QStringLiteral("  1 22255"));
        image.setColour(std::nullopt);
        QCOMPARE(image.column(ObjectDescriptor::kColour), blanks(9));
        // Offset 25 in the tail that starts at column 52 is column 77. The rotation is the only
        // expected difference there: newImage leaves it blank, and setRotation(360) has written
        // zeros.
        QCOMPARE(image.text().mid(51), ObjectDescriptor::newImage(5, 5).text().mid(51).replace(25, 3, QStringLiteral("000")));
        QCOMPARE(image.text().size(), 80);
    }

    // The scroll-bar allowance and the flip between the descriptor's and Qt's y.
    void cardGeometry_data()
    {
        // The widget's top is topY minus the allowance, the box's y and its height. Without a
        // scroll bar, 408 - 0 - 50 is 358; with one, 425 - 17 - 0 - 50 gives the same 358.
        QTest::addColumn<int>("topY");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<DescriptorBox>("box");
        QTest::addColumn<QRect>("widget");
        QTest::newRow("at the card's bottom") << 408 << false << DescriptorBox{0, 0, 50, 50} << QRect(0, 358, 50, 50);
        QTest::newRow("at the card's top") << 408 << false << DescriptorBox{10, 358, 50, 50} << QRect(10, 0, 50, 50);
        QTest::newRow("scroll bar: 17 up") << 425 << true << DescriptorBox{0, 0, 50, 50} << QRect(0, 358, 50, 50);
        // With the scroll bar a control at canvas y 117 is stored with y 100.
        QTest::newRow("scroll bar: canvas y 117") << 425 << true << DescriptorBox{10, 100, 50, 50} << QRect(10, 258, 50, 50);
        // Boxes that reach past the card are converted without clipping: 408 + 10 - 30 is 388.
        QTest::newRow("off the card") << 408 << false << DescriptorBox{-20, -10, 30, 30} << QRect(-20, 388, 30, 30);
    }
    void cardGeometry()
    {
        QFETCH(int, topY);
        QFETCH(bool, scrollBar);
        QFETCH(DescriptorBox, box);
        QFETCH(QRect, widget);
        const CardGeometry g{topY, scrollBar};
        QCOMPARE(g.toWidget(box), widget);
        // The way back must be exact, or a control would drift a little each time its box was
        // stored and shown again.
        QCOMPARE(g.fromWidget(widget), box);
        // A box holds its lower-left pixel and not the pixel beyond its top-right corner.
        QVERIFY(widget.contains(g.toWidget(QPoint(box.x, box.y + g.allowance()))));
        // The point conversion works in canvas coordinates and leaves the allowance alone, so it
        // is added by hand here: a stored y of 100 is canvas y 117 with the scroll bar.
        QVERIFY(!widget.contains(g.toWidget(QPoint(box.x + box.width, box.y + g.allowance() + box.height))));
        QCOMPARE(g.fromWidget(g.toWidget(QPoint(7, 9))), QPoint(7, 9));
    }
};

// The tests need no window or display, so a core application is enough. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDescriptor)
#include "test_descriptor.moc"
