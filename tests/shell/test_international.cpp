// Number, date and time formats from a locale, and the fixed modes.
#include "platform/runtime/Error.h"
#include "platform/runtime/Intl.h"
#include "platform/runtime/Settings.h"
#include "shell/International.h"

#include <QtTest>

#include <map>

using namespace platform;
using namespace shell;

namespace {

// A locale that answers the given items and fails every other call.
LocaleSource answering(std::map<LocaleItem, QString> items)
{
    // The map is captured by value, so the returned source stays usable after the argument is
    // gone. A missing item gives nullopt, which stands for a failed call.
    return [items](LocaleItem item) -> std::optional<QString> {
        const auto it = items.find(item);
        return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
    };
}

} // namespace

// The locale source and the settings read through intl() are shared by the whole process. The
// tests therefore install their source first, then switch the mode, then read the settings, and
// init and cleanup bracket every test.
class TestInternational : public QObject
{
    Q_OBJECT

    LocaleSource previous_;

private slots:
    // replace hands back the source it displaces, which has to be kept here so that cleanup can
    // put it back.
    void init() { previous_ = localeSourceHook().replace({}); }
    void cleanup()
    {
        localeSourceHook().replace(previous_);
        // The mode outlives a test, and modes() expects LEGACY to be in force when it starts.
        SETINTERNATIONAL(QStringLiteral("LEGACY"));
    }

    void fromQtLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QChar>("thousand");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("dateOrder");
        QTest::addColumn<QString>("shown"); // 17 May 2024, century on
        QTest::newRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar('.') << QChar(',')
                                       << true << "MM/DD" << "05/17/2024";
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << QChar(',') << QChar('.') << false
                                 << "DD.MM" << "17.05.2024";
        // Sweden groups thousands with the no-break space U+00A0, hence the numeric code. The
        // order YY-MM-DD is also found inside YYYY-MM-DD, so this column says nothing about the
        // year's width; the shown date does that.
        QTest::newRow("Sweden") << QLocale(QLocale::Swedish, QLocale::Sweden) << QChar(',') << QChar(0x00a0) << false
                                << "YY-MM-DD" << "2024-05-17";
    }
    void fromQtLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QChar, decimal);
        QFETCH(QChar, thousand);
        QFETCH(bool, twelveHour);
        QFETCH(QString, dateOrder);
        QFETCH(QString, shown);
        // The source goes in before the switch to WINDOWS, so that the switch meets this locale
        // and not the empty source from init.
        localeSourceHook().replace(localeItemsOf(locale));
        SETINTERNATIONAL(QStringLiteral("WINDOWS"));
        QCOMPARE(intl().decimalSep, decimal);
        QCOMPARE(intl().thousandSep, thousand);
        QCOMPARE(intl().amPm, twelveHour);
        QVERIFY2(intl().dateFormat.contains(dateOrder), qPrintable(intl().dateFormat));
        QCOMPARE(DToC(QDate(2024, 5, 17)), shown);
        QCOMPARE(intl().decimals, 2);
        QVERIFY(SetCentury());
        QCOMPARE(SetEpoch(), 1910);
        // The first eight characters are the clock digits, which leaves out any am or pm text.
        // 15:04:05 reads 03:04:05 on a twelve-hour clock.
        QCOMPARE(timeText(QTime(15, 4, 5)).left(8), twelveHour ? QStringLiteral("03:04:05") : QStringLiteral("15:04:05"));
    }

    void yearWidthFromShortDate_data()
    {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("format");
        QTest::newRow("four letters") << "dd.MM.yyyy" << "DD.MM.YYYY";
        QTest::newRow("four letters, upper case") << "DD.MM.YYYY" << "DD.MM.YYYY";
        // Day and month come out with two letters although the short date has one of each; only
        // the year follows the letter count, so yy stays YY.
        QTest::newRow("two letters") << "d.M.yy" << "DD.MM.YY";
    }
    void yearWidthFromShortDate()
    {
        QFETCH(QString, shortDate);
        QFETCH(QString, format);
        // LOCALE_IDATE 1 is the day, month, year order. The items left out fail, and the date
        // format must not depend on them.
        localeSourceHook().replace(answering({{LOCALE_IDATE, QStringLiteral("1")}, {LOCALE_SDATE, QStringLiteral(".")},
                                   {LOCALE_SSHORTDATE, shortDate}}));
        SETINTERNATIONAL(QStringLiteral("WINDOWS"));
        QCOMPARE(intl().dateFormat, format);
    }

    void everyCallFailing()
    {
        // With every item failing, WINDOWS must still leave a complete set of values, here those
        // of the United States with a two-digit year.
        localeSourceHook().replace(answering({}));
        SETINTERNATIONAL(QStringLiteral("WINDOWS"));
        QCOMPARE(intl().decimalSep, QChar('.'));
        QCOMPARE(intl().thousandSep, QChar(','));
        QCOMPARE(intl().timeSep, QChar(':'));
        QVERIFY(intl().amPm);
        QCOMPARE(intl().amExt, QStringLiteral(" am"));
        QCOMPARE(intl().pmExt, QStringLiteral(" pm"));
        QCOMPARE(intl().dateFormat, QStringLiteral("MM/DD/YY"));
        QCOMPARE(intl().decimals, 2);
        // Hour 0 is shown as 12, and the extension brings its own leading blank, so 00:07:09
        // becomes "12:07:09 am".
        QCOMPARE(timeText(QTime(0, 7, 9)), QStringLiteral("12:07:09 am"));
    }

    void modes()
    {
        localeSourceHook().replace(answering({}));
        // The return value is the mode in force before the call, so each expected value below is
        // the mode set by the step before it.
        QCOMPARE(SETINTERNATIONAL(QStringLiteral("LEGACY")), QStringLiteral("LEGACY"));
        QCOMPARE(SETINTERNATIONAL(QStringLiteral("WINDOWS")), QStringLiteral("LEGACY"));
        QCOMPARE(SETINTERNATIONAL(), QStringLiteral("WINDOWS")); // asks, changes nothing
        QVERIFY(intl().amPm);
        QCOMPARE(SETINTERNATIONAL(QStringLiteral("BINARY")), QStringLiteral("WINDOWS"));
        QCOMPARE(intl().dict, 2);
        QVERIFY(!intl().amPm);
        QVERIFY(!SetCentury());
        QCOMPARE(DToC(QDate(2024, 5, 17)), QStringLiteral("05/17/24"));
        // A null date keeps the width and separators of the format, with blanks for the digits:
        // eight characters, like 05/17/24.
        QCOMPARE(DToC(QDate()), QStringLiteral("  /  /  "));
        QCOMPARE(SETINTERNATIONAL(QStringLiteral("LEGACY")), QStringLiteral("BINARY"));
        QCOMPARE(intl().intl, 0);
    }

    void unknownModeRaisesAnError()
    {
        SETINTERNATIONAL(QStringLiteral("BINARY"));
        std::vector<ERROR> raised;
        {
            // The hook lives only in this inner block, so the handler is gone again before the
            // collected errors are checked. It stores a copy of the error and answers false, after
            // which the call still returns the current mode.
            const ScopedHook log(errorBlockHook(), [&](ERROR &e) {
                raised.push_back(e);
                return Value(false);
            });
            QCOMPARE(SETINTERNATIONAL(QStringLiteral("ansi")), QStringLiteral("BINARY"));
        }
        QCOMPARE(raised.size(), size_t(1));
        QCOMPARE(raised[0].SUBSYSTEM, QStringLiteral("International"));
        QCOMPARE(raised[0].GENCODE, uint32_t(EG_UNSUPPORTED));
        QVERIFY(raised[0].CANDEFAULT);
        // The mode was passed as "ansi", so the name is upper-cased before it is reported.
        QCOMPARE(raised[0].ARG, QStringLiteral("ANSI"));
        QCOMPARE(intl().intl, 2); // unchanged
    }
};

QTEST_GUILESS_MAIN(TestInternational)
#include "test_international.moc"
