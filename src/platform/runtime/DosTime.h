#pragma once
// A date and a time text as the 16-bit date and time words of the MS-DOS file time
// format (what file-time setting takes).
#include <QDate>
#include <QString>

#include <cstdint>

namespace platform {

// Day in bits 0-4, month in 5-8, year - 1980 in 9-15. A date the word cannot hold gives
// 0: the empty date, years before 1980 and years after 2107 (seven bits of year). 0 is
// never the word of a real date (its day field is 0), so a caller tells a refused date
// by it.
uint16_t DATETODOSDATE(QDate date);

// The time word TIMETODOSTIME gives for a time it refuses. Its seconds field reads 62
// seconds, so it is never the word of a real time.
inline constexpr uint16_t DOSTIME_INVALID = 0xFFFF;

// Seconds / 2 in bits 0-4, minutes in 5-10, hours in 11-15, read from "hh:mm:ss" at
// characters 1-2, 4-5 and 7-8; a part the text is too short for reads as 0, and the
// separators are not checked. Hours outside 0-23, minutes or seconds outside 0-59 give
// DOSTIME_INVALID rather than spilling into the neighbouring field.
uint16_t TIMETODOSTIME(const QString &time);

} // namespace platform
