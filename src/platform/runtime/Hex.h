#pragma once
// Numbers and texts written as hexadecimal digits, as error reports and exported
// registry keys show them.
#include "platform/runtime/Value.h"

#include <QString>

#include <cstdint>

namespace platform {

// Hexadecimal text (upper-case digits). A text gives STRINGTOHEXBYTES of it; a number
// that is whole and within -2147483647..4294967295 gives the eight digits of its 32-bit
// word (a negative one as two's complement); any other number the sixteen digits of its
// double, lower-addressed word first; a logical 0 or 1, a date its day number, NIL 0.
QString NUMBERTOHEX(const platform::Value &value);
// Eight digits of a 32-bit word.
QString hexWord(uint32_t word);
// Each byte of the text (as Windows-1252) as two digits and a blank: "abc" -> "61 62 63 ".
QString STRINGTOHEXBYTES(const QString &text);

} // namespace platform
