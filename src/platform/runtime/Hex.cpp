#include "platform/runtime/Hex.h"

#include "platform/runtime/Codepage.h"

#include <bit>
#include <cmath>

namespace platform {

QString hexWord(uint32_t word) { return QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper(); }

QString STRINGTOHEXBYTES(const QString &text)
{
    QString out;
    for (const char byte : platform::toCp1252(text))
        out += QStringLiteral("%1 ").arg(uint8_t(byte), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString NUMBERTOHEX(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Text: return STRINGTOHEXBYTES(value.toText());
    case Value::Type::Number: {
        const double n = value.toNumber();
        const bool large = !std::isfinite(n) || n != std::trunc(n) || n > 4294967295.0 || n < -2147483647.0;
        if (!large)
            return hexWord(n < 0 ? uint32_t(int32_t(n)) : uint32_t(n));
        const uint64_t bits = std::bit_cast<uint64_t>(n);
        return hexWord(uint32_t(bits)) + hexWord(uint32_t(bits >> 32));
    }
    case Value::Type::Logical: return hexWord(value.toBool() ? 1 : 0);
    case Value::Type::Date: return hexWord(value.toDate().isValid() ? uint32_t(value.toDate().toJulianDay()) : 0);
    default: return hexWord(0);
    }
}

} // namespace platform
