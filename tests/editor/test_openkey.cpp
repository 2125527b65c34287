// The editor open key and the save stamp.
#include "editor/EditorOpenKey.h"
#include "editor/LayoutRecord.h"

#include <QtTest>

using editor::EditorOpenKey;

// Table-driven checks that an open key splits into a format and a digit, and that a moment becomes
// a date text and a time text which sort in time order when joined.
class TestOpenKey : public QObject
{
    Q_OBJECT
private slots:
    void openKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("digit");
        QTest::newRow("sheet 4 up") << "PC030" << "PC03" << 0;
        QTest::newRow("recent entry 2") << "PC032" << "PC03" << 2;
        QTest::newRow("other family") << "XX010" << "PC01" << 0;
        QTest::newRow("four characters") << "PC04" << "PC04" << -1;
        QTest::newRow("blank digit") << "PC01 " << "PC01" << -1;
        // A letter in fifth place counts as digit 0, while a blank there or a key of four
        // characters gives -1.
        QTest::newRow("not a digit") << "PC01x" << "PC01" << 0;
        QTest::newRow("no key") << "" << "" << -1;
        // Four blanks are trimmed to an empty format, yet the digit behind them is still read.
        QTest::newRow("blank format") << "    0" << "" << 0;
    }
    void openKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, format);
        QFETCH(int, digit);
        const EditorOpenKey k = EditorOpenKey::parse(key);
        QCOMPARE(k.format, format);
        QCOMPARE(k.digit, digit);
    }

    void saveStamp_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("afternoon on the 24-hour clock") << QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)) << "20240305" << "14:05:09";
        QTest::newRow("midnight") << QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0)) << "19991231" << "00:00:00";
    }
    void saveStamp()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const auto s = editor::SaveStamp::of(moment);
        QCOMPARE(s.date, date);
        QCOMPARE(s.time, time);
        // Later moments sort later as one key.
        const auto later = editor::SaveStamp::of(moment.addSecs(3600 * 11));
        // The afternoon row crosses midnight: 14:05:09 plus 11 hours is 01:05:09 on 20240306. The
        // time alone would sort earlier, so the date has to come first in the joined key.
        QVERIFY(s.date + s.time < later.date + later.time);
    }
};

QTEST_GUILESS_MAIN(TestOpenKey)
#include "test_openkey.moc"
