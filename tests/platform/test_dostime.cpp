// Dates and time texts as MS-DOS file date and time words.
#include "platform/runtime/DosTime.h"

#include <QtTest>

using namespace platform;

// A date word holds the year since 1980 in its upper seven bits, then four for the month and five
// for the day; a time word holds five bits of hour, six of minute and five of half seconds. A
// refused date gives 0, a refused time DOSTIME_INVALID.
class TestDosTime : public QObject
{
    Q_OBJECT
private slots:
    void dateWord_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<uint>("word");
        QTest::newRow("first day") << QDate(1980, 1, 1) << 33u;
        // 127 * 512 + 12 * 32 + 31 = 65439, with 127 for 2107 - 1980.
        QTest::newRow("last day") << QDate(2107, 12, 31) << 65439u;
        QTest::newRow("a day") << QDate(2024, 5, 17) << uint((44 << 9) | (5 << 5) | 17);
        // 0 cannot be a date, since month and day count from 1 and the smallest word is 33.
        QTest::newRow("before 1980") << QDate(1979, 12, 31) << 0u;
        QTest::newRow("empty date") << QDate() << 0u;
        // Seven bits of year end with 2107: later years are refused, not wrapped onto 1980.
        QTest::newRow("first day after 2107") << QDate(2108, 1, 1) << 0u;
        QTest::newRow("far future") << QDate(2236, 5, 17) << 0u;
        QTest::newRow("first day of 2107") << QDate(2107, 1, 1) << uint((127 << 9) | (1 << 5) | 1);
    }
    void dateWord()
    {
        QFETCH(QDate, date);
        QFETCH(uint, word);
        QCOMPARE(uint(DATETODOSDATE(date)), word);
    }

    void timeWord_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<uint>("word");
        // 23 * 2048 + 59 * 32 + 29 = 49021; the 59 seconds are halved and rounded down to 29.
        QTest::newRow("last second") << "23:59:59" << 49021u;
        // Half of one second rounds down to 0, so this shares its word with midnight.
        QTest::newRow("one second") << "00:00:01" << 0u;
        QTest::newRow("two seconds") << "00:00:02" << 1u;
        QTest::newRow("hours and minutes only") << "12:30" << 25536u;
        QTest::newRow("separators unchecked") << "12.30.08" << uint(12 * 2048 + 30 * 32 + 4);
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("midnight") << "00:00:00" << 0u;
        QTest::newRow("last minute of noon hour") << "12:59:58" << uint(12 * 2048 + 59 * 32 + 29);
        // Out-of-range fields are refused rather than carried into the next field up.
        QTest::newRow("hour 24") << "24:00:00" << uint(DOSTIME_INVALID);
        // 31 still fits the five bits of the hour, and 60 the six of the minute, so the fields'
        // ranges have to be checked and not just their widths.
        QTest::newRow("hour 31") << "31:00:00" << uint(DOSTIME_INVALID);
        QTest::newRow("minute 60") << "10:60:00" << uint(DOSTIME_INVALID);
        QTest::newRow("second 60") << "10:00:60" << uint(DOSTIME_INVALID);
        QTest::newRow("second 99") << "10:00:99" << uint(DOSTIME_INVALID);
        QTest::newRow("negative hour") << "-1:00:00" << uint(DOSTIME_INVALID);
        QTest::newRow("negative minute") << "10:-5:00" << uint(DOSTIME_INVALID);
        QTest::newRow("minute 60 without seconds") << "10:60" << uint(DOSTIME_INVALID);
    }
    void timeWord()
    {
        QFETCH(QString, time);
        QFETCH(uint, word);
        QCOMPARE(uint(TIMETODOSTIME(time)), word);
    }

    // No accepted time has the refusal's word, so a caller can always tell the two apart.
    void refusalIsNoTime()
    {
        for (int h = 0; h < 24; ++h) {
            for (int m = 0; m < 60; ++m) {
                for (int s = 0; s < 60; ++s) {
                    const QString text = QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
                    const uint16_t word = TIMETODOSTIME(text);
                    QVERIFY2(word != DOSTIME_INVALID, qPrintable(text));
                    QCOMPARE(word >> 11, h);
                    QCOMPARE((word >> 5) & 63, m);
                    // The lost odd second is expected: 59 comes back as 29, which stands for 58.
                    QCOMPARE(word & 31, s / 2);
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDosTime)
#include "test_dostime.moc"
