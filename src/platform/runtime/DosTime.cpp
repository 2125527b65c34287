#include "platform/runtime/DosTime.h"

namespace platform {

namespace {

// The numeric value of a short piece of text as the runtime reads one: leading blanks
// skipped, an optional sign, then digits up to the first other character.
int valueOf(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    int sign = 1;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        sign = text.at(i) == QLatin1Char('-') ? -1 : 1;
        ++i;
    }
    int n = 0;
    for (; i < text.size() && text.at(i).isDigit(); ++i)
        n = n * 10 + text.at(i).digitValue();
    return sign * n;
}

int part(const QString &time, qsizetype from)
{
    return from < time.size() ? valueOf(QStringView(time).mid(from, 2)) : 0;
}

} // namespace

uint16_t DATETODOSDATE(QDate date)
{
    if (!date.isValid() || date.year() < 1980 || date.year() > 2107)
        return 0;
    const uint32_t word = (uint32_t(date.year() - 1980) << 9) | (uint32_t(date.month()) << 5) | uint32_t(date.day());
    return uint16_t(word);
}

uint16_t TIMETODOSTIME(const QString &time)
{
    const int hours = part(time, 0);
    const int minutes = part(time, 3);
    const int seconds = part(time, 6);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return DOSTIME_INVALID;
    return uint16_t(hours * 2048 + minutes * 32 + seconds / 2);
}

} // namespace platform
