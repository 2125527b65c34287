#pragma once
// The runtime's number, date and time formats taken from the user's locale (mode
// "WINDOWS"), or set to fixed formats ("BINARY", "LEGACY").
#include "platform/runtime/Hook.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace shell {

// The locale items the formats are read from (numbered as Windows numbers them).
enum LocaleItem : int {
    LOCALE_SDECIMAL = 14, LOCALE_STHOUSAND = 15, LOCALE_IDIGITS = 17, LOCALE_SDATE = 29,
    LOCALE_STIME = 30, LOCALE_SSHORTDATE = 31, LOCALE_IDATE = 33, LOCALE_ITIME = 35,
    LOCALE_S1159 = 40, LOCALE_S2359 = 41,
};

// Answers one item as text, or nothing when the locale cannot tell it (the item's
// fallback is taken then).
using LocaleSource = std::function<std::optional<QString>(LocaleItem)>;

// The items of a Qt locale: separators and patterns from its short formats, IDATE "0"
// month-day-year, "1" day-month-year, "2" year-month-day, ITIME "0" for a 12-hour
// clock. IDIGITS is not answered: no locale database keeps it apart from the number
// pattern, so it falls back to 2.
LocaleSource localeItemsOf(const QLocale &locale);

// Where mode "WINDOWS" reads from; without a source, the user's locale,
// QLocale::system().
platform::Hook<LocaleSource> &localeSourceHook();

// Sets the formats for a mode and returns the mode in force before, "WINDOWS", "BINARY"
// or "LEGACY". Without a mode nothing changes. Any other mode raises an "International"
// error (generic code 30, may be defaulted) through the error block and changes nothing.
QString SETINTERNATIONAL(const QString &mode = QString());

} // namespace shell
