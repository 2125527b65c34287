/*
 * Holds the figures of one registry key and its change time, packed into a DOS date word and a DOS
 * time word. INIT stores the counts and lengths and leaves the time to _SETDATETIME, which turns a
 * UTC file time into local time and packs it. LASTWRITETIME and LASTWRITEDATE unpack the words on
 * each call. The late-bound send reaches the same operations by name.
 */
#include "classlib/registry/KivRegKeyInfo.h"

#include "platform/runtime/DosTime.h"

#include <QDateTime>

#include <cmath>

namespace library {

using platform::Value;
using platform::ValueArray;

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;

// Brings a number into 32 bits by clamping, not wrapping: 3.7 gives 3, 5000000000 gives
// 0xFFFFFFFF, and a negative, missing or non-finite one gives 0.
uint32_t unsignedArg(const ValueArray &args, size_t i)
{
    if (i >= args.size() || !args[i].isNumber())
        return 0;
    const double n = args[i].toNumber();
    if (!std::isfinite(n) || n <= 0)
        return 0;
    return n >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(n);
}

// A file time given to a late-bound entry: a number, else no time at all.
bool fileTimeArg(const ValueArray &args, size_t i, registry::FILETIME &out)
{
    if (i >= args.size() || !args[i].isNumber())
        return false;
    const double n = args[i].toNumber();
    // As a double the limit is 2 to the 64th, so whatever passes fits the 64-bit conversion below.
    if (!std::isfinite(n) || n < 0 || n >= 18446744073709551615.0)
        return false;
    out = registry::FILETIME(n);
    return true;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

KIVREGKEYINFO &KIVREGKEYINFO::INIT(uint32_t subKeys, uint32_t maxSubKeyLen, uint32_t values,
                                   uint32_t maxValueNameLen, uint32_t maxValueLen,
                                   const registry::FILETIME *lastWrite)
{
    subKeys_ = subKeys;
    maxSubKeyLen_ = maxSubKeyLen;
    values_ = values;
    maxValueNameLen_ = maxValueNameLen;
    maxValueLen_ = maxValueLen;
    return _SETDATETIME(lastWrite);
}

KIVREGKEYINFO &KIVREGKEYINFO::_SETDATETIME(const registry::FILETIME *utc)
{
    // Cleared first, so each early return below leaves "no time" and not the words of an earlier
    // call.
    dateWord_ = 0;
    timeWord_ = 0;
    // The difference below is unsigned and would wrap to a huge value for a time before 1970.
    if (!utc || *utc < kUnixEpochInFileTime)
        return *this;
    const qint64 ms = qint64((*utc - kUnixEpochInFileTime) / 10000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
    if (!local.isValid())
        return *this;
    const uint16_t date = platform::DATETODOSDATE(local.date());
    const uint16_t time = platform::TIMETODOSTIME(local.time().toString(QStringLiteral("HH:mm:ss")));
    // The words are stored together or not at all, so a date never stands beside a time that
    // failed.
    if (date == 0 || time == platform::DOSTIME_INVALID)
        return *this;
    dateWord_ = date;
    timeWord_ = time;
    return *this;
}

QString KIVREGKEYINFO::LASTWRITETIME() const
{
    // Hours take the top 5 bits, minutes 6, half seconds 5: 13:45:30 is 13 * 2048 + 45 * 32 + 15 =
    // 28079. An odd second is lost, and a word of 0 reads "00:00:00".
    const int seconds = (timeWord_ & 31) * 2;
    const int minutes = (timeWord_ >> 5) & 63;
    const int hours = (timeWord_ >> 11) & 31;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

QDate KIVREGKEYINFO::LASTWRITEDATE() const
{
    // The year since 1980 takes 7 bits, the month 4, the day 5: 2024-03-05 is 44 * 512 + 3 * 32 +
    // 5 = 22629.
    const int day = dateWord_ & 31;
    const int month = (dateWord_ >> 5) & 15;
    const int year = ((dateWord_ >> 9) & 127) + 1980;
    // Made from its YYYYMMDD text, so day 0 or a 13th month gives the empty date.
    return QDate::fromString(QStringLiteral("%1%2%3").arg(year, 4, 10, QLatin1Char('0')).arg(twoDigits(month), twoDigits(day)),
                             QStringLiteral("yyyyMMdd"));
}

Value KIVREGKEYINFO::send(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    const QString n = name.toUpper();
    if (n == QLatin1String("_SETDATETIME") || n == QLatin1String("INIT")) {
        // INIT has the file time after its five numbers, _SETDATETIME has it first; a nonzero
        // position also marks INIT below.
        const size_t at = n == QLatin1String("INIT") ? 5 : 0;
        registry::FILETIME t = 0;
        const bool hasTime = fileTimeArg(args, at, t);
        if (at)
            INIT(unsignedArg(args, 0), unsignedArg(args, 1), unsignedArg(args, 2), unsignedArg(args, 3),
                 unsignedArg(args, 4), hasTime ? &t : nullptr);
        else
            _SETDATETIME(hasTime ? &t : nullptr);
        return Value(static_cast<QObject *>(this));
    }
    if (n == QLatin1String("LASTWRITETIME")) return LASTWRITETIME();
    if (n == QLatin1String("LASTWRITEDATE")) return LASTWRITEDATE();
    if (n == QLatin1String("SUBKEYS")) return qint64(SUBKEYS());
    if (n == QLatin1String("MAXSUBKEYLEN")) return qint64(MAXSUBKEYLEN());
    if (n == QLatin1String("VALUES")) return qint64(VALUES());
    if (n == QLatin1String("MAXVALUENAMELEN")) return qint64(MAXVALUENAMELEN());
    if (n == QLatin1String("MAXVALUELEN")) return qint64(MAXVALUELEN());
    if (known)
        *known = false;
    return {};
}

} // namespace library
