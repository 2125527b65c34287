#include "platform/runtime/Intl.h"

#include "platform/runtime/Settings.h"

#include <QTime>

#include <utility>

namespace platform {

IntlSettings &intl()
{
    static IntlSettings s;
    return s;
}

QChar SetDecimalSep(QChar c) { return std::exchange(intl().decimalSep, c); }
QChar SetThousandSep(QChar c) { return std::exchange(intl().thousandSep, c); }
QChar SetTimeSep(QChar c) { return std::exchange(intl().timeSep, c); }
bool SetAmPm(bool twelveHour) { return std::exchange(intl().amPm, twelveHour); }
QString SetAMExt(const QString &suffix) { return std::exchange(intl().amExt, suffix); }
QString SetPMExt(const QString &suffix) { return std::exchange(intl().pmExt, suffix); }
int SetDecimal(int decimals) { return std::exchange(intl().decimals, decimals); }
int SetIntl(int mode) { return std::exchange(intl().intl, mode); }
int SetDict(int mode) { return std::exchange(intl().dict, mode); }

QString SetDateFrmt(const QString &format)
{
    const QString old = std::exchange(intl().dateFormat, format.toUpper());
    SetCentury(intl().dateFormat.contains(QLatin1String("YYYY")));
    return old;
}

QDate Today() { return QDate::currentDate(); }

QString DToC(QDate date)
{
    const QString &format = intl().dateFormat;
    const bool valid = date.isValid();
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        i += run;
        int width = 0;
        int number = 0;
        if (c == QLatin1Char('D')) {
            width = 2;
            number = valid ? date.day() : 0;
        } else if (c == QLatin1Char('M')) {
            width = 2;
            number = valid ? date.month() : 0;
        } else if (c == QLatin1Char('Y')) {
            width = SetCentury() ? 4 : 2;
            number = valid ? (SetCentury() ? date.year() : date.year() % 100) : 0;
        } else {
            out += QString(run, c);
            continue;
        }
        out += valid ? QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')) : QString(width, QLatin1Char(' '));
    }
    return out;
}

QString timeText(QTime time)
{
    const IntlSettings &s = intl();
    int hour = time.hour();
    QString suffix;
    if (s.amPm) {
        suffix = hour < 12 ? s.amExt : s.pmExt;
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(hour) + s.timeSep + two(time.minute()) + s.timeSep + two(time.second()) + suffix;
}

QString Time() { return timeText(QTime::currentTime()); }

} // namespace platform
