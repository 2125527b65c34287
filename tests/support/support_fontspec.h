#pragma once
// Font specifications written out in tests: the 42-character font part and its colour.
#include <QString>

namespace testsupport {

inline QString spec(const QString &fontPart, const QString &colour = QStringLiteral("000000000"))
{
    return fontPart.leftJustified(42, u' ') + colour;
}

// A face name in its 32-character column.
inline QString face32(const QString &face) { return face.leftJustified(32, u' '); }

} // namespace testsupport
