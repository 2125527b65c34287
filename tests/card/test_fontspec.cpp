// Font specifications: every column read by one set of rules, and the marked form
// written from a font choice.
#include "card/FontSpec.h"

#include <QtTest>

#include "support_fontspec.h"

namespace fontspec = card::fontspec;

using testsupport::face32;
using testsupport::spec;

// A specification has 51 columns. Unmarked, it holds the points in 1-2 and the height in 3-5;
// marked by "!" in column 1, it holds the points in 2-5 and no height. Both forms go on with the
// weight in 6-8, the italic and underline flags in 9 and 10, the face in 11-42 and the colour in
// 43-51.
class TestFontSpec : public QObject
{
    Q_OBJECT

private slots:
    void builtIns()
    {
        // The built-in specifications differ only in their weight: 400, 700 and 800. The lengths
        // add up as 15 + 27 + 9 = 51.
        QCOMPARE(fontspec::newPrayer(), QStringLiteral("10-1340000Arial") + QString(27, u' ') + QStringLiteral("000000000"));
        QCOMPARE(fontspec::newRotatableText(), QStringLiteral("10-1370000Arial") + QString(27, u' ') + QStringLiteral("000000000"));
        QCOMPARE(fontspec::emptyRotatable(), QStringLiteral("10-1380000Arial") + QString(27, u' ') + QStringLiteral("000000000"));
        for (const QString &s : {fontspec::newPrayer(), fontspec::newRotatableText(), fontspec::emptyRotatable()})
            QCOMPARE(s.size(), 51);
        // normalised() pads a short text with blanks on the right and cuts a long one, so either
        // way the result has 51 columns.
        QCOMPARE(fontspec::normalised(QStringLiteral("!  10")), QStringLiteral("!  10").leftJustified(51, u' '));
        QCOMPARE(fontspec::normalised(QString(60, u'x')), QString(51, u'x'));
    }

    // Every column of both forms, by the same rules for every reader.
    void columns_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("points");
        // For a marked specification the height is worked out from the points: 12 * 96 / 72 gives
        // -16. An unmarked one brings its own height in columns 3-5.
        QTest::addColumn<int>("height"); // at 96 dpi
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("italic");
        QTest::addColumn<int>("underline");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("new prayer") << fontspec::newPrayer() << false << 10 << -13 << 400 << 0 << 0 << "Arial" << QColor(0, 0, 0);
        // A flag is the code of the character in its column, so "a" reads as 97. The blank in
        // front of the face is dropped.
        QTest::newRow("marked") << spec("!  12700ab Times New Roman", QStringLiteral("200 10  0")) << true << 12 << -16 << 700
                                << int('a') << int('b') << "Times New Roman" << QColor(200, 10, 0);
        QTest::newRow("leading zeros") << spec("!001240000Arial", QStringLiteral("005005005")) << true << 12 << -16 << 400 << 0
                                       << 0 << "Arial" << QColor(5, 5, 5);
        // The digit 0, a blank and, in the next row, a nul character all read as flag 0.
        QTest::newRow("blank flags are off") << spec("10-13400  Arial") << false << 10 << -13 << 400 << 0 << 0 << "Arial"
                                             << QColor(0, 0, 0);
        QTest::newRow("nul flags are off") << spec(QStringLiteral("10-13400") + QChar(0) + QChar(0) + QStringLiteral("Arial"))
                                           << false << 10 << -13 << 400 << 0 << 0 << "Arial" << QColor(0, 0, 0);
        QTest::newRow("blank colour is black") << spec("10-1370000Arial", QString(9, u' ')) << false << 10 << -13 << 700 << 0
                                               << 0 << "Arial" << QColor(0, 0, 0);
        QTest::newRow("malformed numbers read 0") << spec("xx?? 1x1  Arial", QStringLiteral("ab1999-12")) << false << 0 << 0
                                                  << 1 << 0 << 0 << "Arial" << QColor(0, 255, 0);
        // The stored height of -10 is returned as it stands; working it out from 7 points would
        // give -9.
        QTest::newRow("digit in column 1 is unmarked") << spec("7 -10400  Arial") << false << 7 << -10 << 400 << 0 << 0
                                                        << "Arial" << QColor(0, 0, 0);
        QTest::newRow("no face") << QString(51, u' ') << false << 0 << 0 << 0 << 0 << 0 << "" << QColor(0, 0, 0);
        // The first two of the 32 letters fall into the flag columns 9 and 10, which leaves 30 for
        // the face.
        QTest::newRow("face at its longest") << spec(QStringLiteral("!  10400") + QString(32, u'F')) << true << 10 << -13 << 400
                                             << int('F') << int('F') << QString(30, u'F') << QColor(0, 0, 0);
        // The face columns hold 30 letters, a blank and an H. The H in the last of them is not
        // part of the face that is read, and the blank before it is trimmed.
        QTest::newRow("face cut before a blank") << spec(QStringLiteral("!  10400  ") + QString(30, u'G') + QStringLiteral(" H"))
                                                 << true << 10 << -13 << 400 << 0 << 0 << QString(30, u'G') << QColor(0, 0, 0);
        QTest::newRow("blank after a nul") << spec(QStringLiteral("!  10400  ") + QChar(0) + QStringLiteral(" Arial"))
                                           << true << 10 << -13 << 400 << 0 << 0 << "Arial" << QColor(0, 0, 0);
        // Columns beyond the end of the text read as blanks, so weight and face are missing. The
        // height is rounded: 11 * 96 / 72 is 14.67, giving -15.
        QTest::newRow("short text") << QStringLiteral("!  11") << true << 11 << -15 << 0 << 0 << 0 << "" << QColor(0, 0, 0);
    }
    void columns()
    {
        // This local variable hides the helper spec() for the rest of the method.
        QFETCH(QString, spec);
        QFETCH(bool, marked);
        QFETCH(int, points);
        QFETCH(int, height);
        QFETCH(int, weight);
        QFETCH(int, italic);
        QFETCH(int, underline);
        QFETCH(QString, face);
        QFETCH(QColor, colour);
        QCOMPARE(fontspec::isMarked(spec), marked);
        QCOMPARE(fontspec::pointSize(spec), points);
        QCOMPARE(fontspec::logicalHeight(spec, 96), height);
        QCOMPARE(fontspec::weight(spec), weight);
        QCOMPARE(fontspec::italicFlag(spec), italic);
        QCOMPARE(fontspec::underlineFlag(spec), underline);
        QCOMPARE(fontspec::face(spec), face);
        QCOMPARE(fontspec::hasFace(spec), !face.isEmpty());
        QCOMPARE(fontspec::colour(spec), colour);
    }

    // The marked form the font choice writes.
    void written_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("tenths");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("italic");
        QTest::addColumn<int>("underline");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("expected");
        // A flag of 0 is written as the digit "0" and not as a nul character.
        QTest::newRow("arial 10 regular") << "Arial" << 100 << 400 << 0 << 0 << QColor(0, 0, 0)
                                          << QStringLiteral("!  10400") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("72 points") << "Arial" << 720 << 700 << 0 << 0 << QColor(5, 10, 255)
                                   << QStringLiteral("!  72700") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  5 10255");
        // Tenths of a point are cut off, not rounded: 95 becomes 9.
        QTest::newRow("9.5 points is 9") << "Arial" << 95 << 400 << 0 << 0 << QColor(0, 0, 0)
                                         << QStringLiteral("!   9400") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        // A size outside the accepted range falls back to 10 points, not to the nearest limit. 401
        // points does the same, while 400 is still accepted.
        QTest::newRow("3 points is 10") << "Arial" << 30 << 400 << 0 << 0 << QColor(0, 0, 0)
                                        << QStringLiteral("!  10400") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("401 points is 10") << "Arial" << 4010 << 400 << 0 << 0 << QColor(0, 0, 0)
                                          << QStringLiteral("!  10400") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("400 points") << "Arial" << 4000 << 400 << 0 << 0 << QColor(0, 0, 0)
                                    << QStringLiteral("! 400400") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        // A face of nothing but blanks counts as empty and is replaced.
        QTest::newRow("empty face is Arial") << "  " << 120 << 400 << 0 << 0 << QColor(0, 0, 0)
                                             << QStringLiteral("!  12400") + QStringLiteral("00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        // A non-zero flag is stored as the character with that code, here 255 and 1, which is how
        // the exact value survives being read back.
        QTest::newRow("italic underlined") << "Times New Roman" << 140 << 400 << 255 << 1 << QColor(0, 0, 0)
                                           << QStringLiteral("!  14400") + QChar(255) + QChar(1) + face32(QStringLiteral("Times New Roman"))
                                                  + QStringLiteral("  0  0  0");
        // Cutting the face at 32 keeps the colour in columns 43-51.
        QTest::newRow("face cut to 32") << QString(40, u'N') << 100 << 400 << 0 << 0 << QColor(0, 0, 0)
                                        << QStringLiteral("!  10400") + QStringLiteral("00") + QString(32, u'N') + QStringLiteral("  0  0  0");
    }
    void written()
    {
        QFETCH(QString, face);
        QFETCH(int, tenths);
        QFETCH(int, weight);
        QFETCH(int, italic);
        QFETCH(int, underline);
        QFETCH(QColor, colour);
        QFETCH(QString, expected);
        fontspec::FontChoice choice;
        choice.face = face;
        choice.pointTenths = tenths;
        choice.weight = weight;
        choice.italic = italic;
        choice.underline = underline;
        choice.colour = colour;
        const QString written = fontspec::write(choice);
        // The width is checked on its own, so that a shifted column is reported as a wrong length
        // before the texts are compared.
        QCOMPARE(written.size(), 51);
        QCOMPARE(written, expected);
        // Read back, the flags give the same non-zero values to a logical font.
        QCOMPARE(fontspec::italicFlag(written), italic);
        QCOMPARE(fontspec::underlineFlag(written), underline);
        // The writer pads colours with blanks and the built-in texts use zeros; the reader must
        // take both.
        QCOMPARE(fontspec::colour(written), colour);
    }
};

QTEST_GUILESS_MAIN(TestFontSpec)
#include "test_fontspec.moc"
