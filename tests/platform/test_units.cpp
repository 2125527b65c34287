// The measures and their conversions: whole measures convert exactly, a font's height
// rounds halves away from zero as the system's MulDiv does, and a device's dots convert
// to twips and points at its own resolution.
#include "platform/units/Units.h"

#include <QtTest>

using namespace platform::units;

class TestUnits : public QObject
{
    Q_OBJECT
private slots:
    // Lengths from one measure to another, each given as the same length in every measure.
    void sameLength_data()
    {
        QTest::addColumn<double>("inches");
        QTest::addColumn<double>("cardPixels");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("twips");
        QTest::addColumn<double>("steps");
        QTest::newRow("an inch") << 1.0 << 96.0 << 72.0 << 1440.0 << 32.0;
        QTest::newRow("a card pixel") << 1.0 / 96 << 1.0 << 0.75 << 15.0 << 1.0 / 3;
        QTest::newRow("a step") << 0.03125 << 3.0 << 2.25 << 45.0 << 1.0;
        QTest::newRow("a PC01 card's width") << 2.5 << 240.0 << 180.0 << 3600.0 << 80.0;
        QTest::newRow("a step to the left") << -0.03125 << -3.0 << -2.25 << -45.0 << -1.0;
        QTest::newRow("none") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void sameLength()
    {
        QFETCH(double, inches);
        QFETCH(double, cardPixels);
        QFETCH(double, points);
        QFETCH(double, twips);
        QFETCH(double, steps);
        QCOMPARE(Inches(inches).as<CardPixels>().value, cardPixels);
        QCOMPARE(Inches(inches).as<Twips>().value, twips);
        QCOMPARE(Inches(inches).as<Steps32>().value, steps);
        QCOMPARE(CardPixels(cardPixels).as<Points>().value, points);
        QCOMPARE(CardPixels(cardPixels).as<Inches>(), Inches(inches));
        QCOMPARE(Points(points).as<Twips>().value, twips);
        QCOMPARE(Twips(twips).as<CardPixels>().value, cardPixels);
        QCOMPARE(Steps32(steps).as<Inches>().value, inches);
    }

    // A font's height in whole dots: points x dpi / 72, halves away from zero.
    void fontHeights_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("dots");
        QTest::newRow("12 points on the card") << 12 << 96 << 16;
        QTest::newRow("12 points at 120 dpi") << 12 << 120 << 20;
        QTest::newRow("10 points on the card") << 10 << 96 << 13;
        QTest::newRow("a half rounds up") << 3 << 12 << 1;   // 0.5
        QTest::newRow("below a half rounds down") << 5 << 7 << 0; // 0.486
        QTest::newRow("a negative half rounds down") << -3 << 12 << -1;
        QTest::newRow("600 dpi") << 9 << 600 << 75;
        QTest::newRow("none") << 0 << 96 << 0;
    }
    void fontHeights()
    {
        QFETCH(int, points);
        QFETCH(int, dpi);
        QFETCH(int, dots);
        QCOMPARE(pointsToWholeDots(points, dpi), dots);
    }

    // A device's dots at its own resolution.
    void deviceDots()
    {
        QCOMPARE(cardScale(96), 1.0);
        QCOMPARE(cardScale(600), 6.25);
        QCOMPARE(dotsToTwips(23, 96), 345.0);
        QCOMPARE(dotsToTwips(1000, 600), 2400.0);
        QCOMPARE(dotsToPoints(16, 96), 12.0);
        QCOMPARE(pointsToDots(12, 600), 100.0);
        QCOMPARE(kTwipsPerCardPixel, 15);
        QCOMPARE(dotsPerMetre(96), 3780);
        QCOMPARE(dotsPerMetre(600), 23622);
    }
};

QTEST_MAIN(TestUnits)
#include "test_units.moc"
