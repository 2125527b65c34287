/*
 * Switches the runtime's number, date and time formats between the user's locale and fixed values.
 * SETINTERNATIONAL checks the mode, then runs setFromLocale or setFixed, which push their values
 * through the runtime's setters. The locale's values come item by item from a LocaleSource, either
 * the one in the hook or one built by localeItemsOf from a QLocale. An item without an answer is
 * an empty optional, and setFromLocale puts its own fallback in its place.
 */
#include "shell/International.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Intl.h"
#include "platform/runtime/Settings.h"

namespace shell {

using namespace platform;

namespace {

// The first character of a pattern that is neither a letter nor a quote after the
// first field (the separator between the fields of "dd.MM.yy" or "h:mm a").
std::optional<QString> separatorIn(const QString &pattern)
{
    // Marks before the first letter are passed over, and so are spaces and quotes. "d MMM yyyy"
    // therefore has no separator, and the caller's fallback is used.
    bool inField = false;
    for (const QChar c : pattern) {
        if (c.isLetter()) {
            inField = true;
        } else if (inField && c != QLatin1Char('\'') && !c.isSpace()) {
            return QString(c);
        }
    }
    return std::nullopt;
}

// Compares where the first d, M and y stand. "dd.MM.yy" has them at 0, 3 and 6 and gives "1";
// "M/d/yy" has M before d and gives "0"; "yyyy-MM-dd" starts with y and gives "2". A pattern
// lacking one of them gives no answer.
std::optional<QString> dateOrder(const QString &pattern)
{
    const qsizetype d = pattern.indexOf(QLatin1Char('d'));
    const qsizetype m = pattern.indexOf(QLatin1Char('M'));
    const qsizetype y = pattern.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return std::nullopt;
    if (y < d && y < m)
        return QStringLiteral("2");
    return d < m ? QStringLiteral("1") : QStringLiteral("0");
}

// Turns empty text into no answer, since value_or would otherwise keep the empty text and skip the
// fallback.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The separator setters are given one character, so only the first of a longer text counts.
QChar firstOf(const std::optional<QString> &text, char fallback)
{
    return text && !text->isEmpty() ? text->at(0) : QLatin1Char(fallback);
}

void setFromLocale(const LocaleSource &item)
{
    SetIntl(1);
    SetDecimalSep(firstOf(item(LOCALE_SDECIMAL), '.'));
    SetThousandSep(firstOf(item(LOCALE_STHOUSAND), ','));
    SetTimeSep(firstOf(item(LOCALE_STIME), ':'));
    // "0" stands for the 12-hour clock, so a source that does not answer also turns am/pm on.
    SetAmPm(item(LOCALE_ITIME).value_or(QStringLiteral("0")).toInt() == 0);
    SetAMExt(QLatin1Char(' ') + item(LOCALE_S1159).value_or(QStringLiteral("am")));
    SetPMExt(QLatin1Char(' ') + item(LOCALE_S2359).value_or(QStringLiteral("pm")));
    const int order = item(LOCALE_IDATE).value_or(QStringLiteral("0")).toInt();
    const QString sep = firstOf(item(LOCALE_SDATE), '/');
    const QString shortDate = item(LOCALE_SSHORTDATE).value_or(QStringLiteral("mm/dd/yy"));
    // Upper case lets "yyyy" and "YYYY" both count as a four-digit year. With order 1 and
    // separator ".", "d.M.yyyy" becomes "DD.MM.YYYY": order, separator and year length are kept,
    // but day and month are written with two places.
    const QString year = shortDate.toUpper().contains(QLatin1String("YYYY")) ? QStringLiteral("YYYY") : QStringLiteral("YY");
    QString format;
    if (order == 1)
        format = QStringLiteral("DD") + sep + QStringLiteral("MM") + sep + year;
    else if (order == 2)
        format = year + sep + QStringLiteral("MM") + sep + QStringLiteral("DD");
    else
        format = QStringLiteral("MM") + sep + QStringLiteral("DD") + sep + year;
    SetDateFrmt(format);
    const std::optional<QString> digits = item(LOCALE_IDIGITS);
    SetDecimal(digits ? digits->toInt() : 2);
    SetDict(1);
    SetCentury(true);
    SetEpoch(1910);
}

// BINARY comes here with flag 2 and LEGACY with 0; the formats are the same for both, and only the
// dictionary and intl settings differ.
void setFixed(int flag)
{
    SetDecimalSep(QLatin1Char('.'));
    SetThousandSep(QLatin1Char(','));
    SetTimeSep(QLatin1Char(':'));
    SetAmPm(false);
    SetAMExt(QString());
    SetPMExt(QString());
    SetDateFrmt(QStringLiteral("MM/DD/YY"));
    SetDecimal(2);
    SetDict(flag);
    SetIntl(flag);
    SetCentury(false);
}

} // namespace

LocaleSource localeItemsOf(const QLocale &locale)
{
    // The locale is captured by value, so the returned source stays usable after the caller's
    // locale is gone.
    return [locale](LocaleItem item) -> std::optional<QString> {
        const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
        const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
        switch (item) {
        case LOCALE_SDECIMAL: return nonEmpty(locale.decimalPoint());
        case LOCALE_STHOUSAND: return nonEmpty(locale.groupSeparator());
        case LOCALE_STIME: return separatorIn(shortTime);
        case LOCALE_ITIME:
            // An "a" in either case is the am/pm mark: "h:mm AP" gives "0", "HH:mm" gives "1".
            return shortTime.contains(QLatin1Char('a'), Qt::CaseInsensitive) ? QStringLiteral("0") : QStringLiteral("1");
        case LOCALE_S1159: return locale.amText();
        case LOCALE_S2359: return locale.pmText();
        case LOCALE_IDATE: return dateOrder(shortDate);
        case LOCALE_SDATE: return separatorIn(shortDate);
        case LOCALE_SSHORTDATE: return nonEmpty(shortDate);
        case LOCALE_IDIGITS: return std::nullopt;
        }
        return std::nullopt;
    };
}

platform::Hook<LocaleSource> &localeSourceHook()
{
    static platform::Hook<LocaleSource> hook;
    return hook;
}

// The mode is matched without regard to case. The result is one of the names accepted here, so a
// caller can keep it and pass it back later to return to that mode.
QString SETINTERNATIONAL(const QString &mode)
{
    // Read before any setter runs, since the setters below change this value.
    const int flag = intl().intl;
    const QString previous = flag == 1 ? QStringLiteral("WINDOWS") : flag == 2 ? QStringLiteral("BINARY") : QStringLiteral("LEGACY");
    if (mode.isEmpty())
        return previous;
    const QString wanted = mode.toUpper();
    if (wanted != QLatin1String("WINDOWS") && wanted != QLatin1String("BINARY") && wanted != QLatin1String("LEGACY")) {
        ERROR e;
        e.SUBSYSTEM = QStringLiteral("International");
        e.GENCODE = EG_UNSUPPORTED;
        e.CANDEFAULT = true;
        e.ARG = wanted;
        // THROW may return, depending on the error block; the function then leaves with the
        // formats untouched.
        e.THROW();
        return previous;
    }
    // A failure while the settings are made ends them quietly; what was set stays.
    const ScopedHook breakOff(errorBlockHook(), [](ERROR &e) -> Value { throw ErrorBreak(e); });
    try {
        RecoverPoint recover;
        if (wanted == QLatin1String("WINDOWS"))
            setFromLocale(localeSourceHook() ? localeSourceHook().get() : localeItemsOf(QLocale::system()));
        else
            setFixed(wanted == QLatin1String("BINARY") ? 2 : 0);
    } catch (const ErrorBreak &) {
    }
    return previous;
}

} // namespace shell
