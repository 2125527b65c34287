// KIVREGKEYINFO: a key's counts and its last change as DOS date and time words, in
// local time. The process runs in a time zone half an hour off whole hours from UTC, so
// a time shown without the conversion is caught.
#include "classlib/registry/KivRegKeyInfo.h"
#include "classlib/registry/KivRegistry.h"

#include "RegistryFixtures.h"

#include <QDateTime>
#include <QTest>

#include <ctime>
#include <memory>

using namespace library;
using platform::Value;

namespace {

// Checks KIVREGKEYINFO along two routes: filled directly from five counts and a file time, and
// filled by KIVREGISTRY from values written into a fresh store. Expected dates and times are
// spelled out in the data rows, so a conversion mistake cannot hide by being repeated here. The
// rows hold just for the zone that main sets before the application object and the tests exist.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;

registry::FILETIME fileTimeOf(const QDateTime &when)
{
    // Milliseconds times 10000 give file-time units of 100 ns; the constant then shifts the
    // origin. One second after the Unix epoch becomes 10000000 plus the constant.
    return registry::FILETIME(when.toMSecsSinceEpoch()) * 10000 + kUnixEpochInFileTime;
}

} // namespace

class TestKivRegKeyInfo : public QObject
{
    Q_OBJECT

    std::unique_ptr<regtest::FreshStore> store_;

private slots:
    void init() { store_ = std::make_unique<regtest::FreshStore>(); }
    // Releasing here matters: init builds the new store before the assignment would drop an old
    // one, so without this two stores would be alive at once.
    void cleanup() { store_.reset(); }

    // The first row's words unpack as 0x3C21 = year 30 after 1980, month 1, day 1, and 0x6C2F = 13
    // hours, 33 minutes, 15 two-second steps.
    void datesAndTimes_data()
    {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("time");
        // Asia/Kolkata is UTC+05:30 all year.
        QTest::newRow("words 0x3C21 and 0x6C2F") << QDateTime(QDate(2010, 1, 1), QTime(8, 3, 30), Qt::UTC)
                                                 << QDate(2010, 1, 1) << "13:33:30";
        // 04:45:37 plus 5:30 is 10:15:37; DOS time stores 37 / 2 = 18, which reads back as 36.
        QTest::newRow("odd second shown even") << QDateTime(QDate(2024, 6, 30), QTime(4, 45, 37), Qt::UTC)
                                               << QDate(2024, 6, 30) << "10:15:36";
        QTest::newRow("local day after the UTC day") << QDateTime(QDate(2025, 12, 31), QTime(20, 0, 0), Qt::UTC)
                                                     << QDate(2026, 1, 1) << "01:30:00";
        QTest::newRow("before 1980: no date, no time") << QDateTime(QDate(1979, 12, 31), QTime(12, 0, 0), Qt::UTC)
                                                       << QDate() << "00:00:00";
        // The DOS year field has seven bits, so its last year is 1980 + 127 = 2107.
        QTest::newRow("after 2107: no date, no time") << QDateTime(QDate(2108, 1, 2), QTime(12, 0, 0), Qt::UTC)
                                                      << QDate() << "00:00:00";
    }
    void datesAndTimes()
    {
        QFETCH(QDateTime, utc);
        QFETCH(QDate, date);
        QFETCH(QString, time);
        const registry::FILETIME ft = fileTimeOf(utc);
        KIVREGKEYINFO info;
        info.INIT(1, 2, 3, 4, 5, &ft);
        QCOMPARE(info.LASTWRITEDATE(), date);
        QCOMPARE(info.LASTWRITETIME(), time);
        QCOMPARE(info.SUBKEYS(), 1u);
        QCOMPARE(info.MAXSUBKEYLEN(), 2u);
        QCOMPARE(info.VALUES(), 3u);
        QCOMPARE(info.MAXVALUENAMELEN(), 4u);
        QCOMPARE(info.MAXVALUELEN(), 5u);

        // The late-bound entries take the file time as a number.
        KIVREGKEYINFO late;
        // File times here exceed 2^53, yet whole seconds are multiples of 10000000 and so of 128,
        // which a double of this size holds exactly.
        late.send("INIT", {Value(7), Value(0), Value(0), Value(0), Value(0), Value(double(ft))});
        QCOMPARE(late.send("LASTWRITEDATE"), Value(date));
        QCOMPARE(late.send("LASTWRITETIME").toText(), time);
        QCOMPARE(late.send("SUBKEYS").toNumber(), 7.0);
    }

    void noTime()
    {
        KIVREGKEYINFO info;
        const registry::FILETIME ft = fileTimeOf(QDateTime(QDate(2010, 1, 1), QTime(8, 3, 30), Qt::UTC));
        info._SETDATETIME(&ft);
        QCOMPARE(info.LASTWRITEDATE(), QDate(2010, 1, 1));
        // A real date was set first, so a null time has to clear it and not just leave the fields
        // alone.
        info._SETDATETIME(nullptr);
        QCOMPARE(info.LASTWRITEDATE(), QDate());
        QCOMPARE(info.LASTWRITETIME(), QString("00:00:00"));
        bool known = true;
        info.send("NOSUCH", {}, &known);
        QVERIFY(!known);
    }

    // A key's information comes from the store: its counts, and its last change as the
    // clock read it.
    void fromTheRegistry()
    {
        KIVREGISTRY reg(Value("Software\\Vellora"), Value(double(registry::HKEY_CURRENT_USER)));
        const QDateTime before = QDateTime::currentDateTime();
        reg.WRITESTRING("", "Greeting", Value("Shalom"));
        reg.WRITEINT("", "N", Value(3));
        reg.WRITESTRING("Cards", "x", Value(""));
        const QDateTime after = QDateTime::currentDateTime();
        const std::unique_ptr<KIVREGKEYINFO> info = reg.KEYINFO();
        QVERIFY(info);
        QCOMPARE(info->SUBKEYS(), 1u);
        QCOMPARE(info->MAXSUBKEYLEN(), 5u);
        QCOMPARE(info->VALUES(), 2u);
        QCOMPARE(info->MAXVALUENAMELEN(), 8u);
        // "Shalom" has six characters; the seventh is the terminating zero stored with it.
        QCOMPARE(info->MAXVALUELEN(), 7u);
        // The shown time drops to an even second, so it can lie almost two seconds before the
        // write; hence the slack below.
        const QDateTime shown(info->LASTWRITEDATE(), QTime::fromString(info->LASTWRITETIME(), "hh:mm:ss"));
        QVERIFY2(shown >= before.addSecs(-2) && shown <= after, qPrintable(shown.toString(Qt::ISODate)));

        reg.setSUBKEY(Value("Software\\Nowhere"));
        QVERIFY(!reg.KEYINFO());
        QCOMPARE(reg.LASTERROR(), int32_t(registry::ERROR_FILE_NOT_FOUND));
    }
};

int main(int argc, char **argv)
{
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    QCoreApplication app(argc, argv);
    TestKivRegKeyInfo test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kivregkeyinfo.moc"
