#pragma once
// Rules the reader and the writer must agree on, so what one writes the other reads
// back the same.
#include <QString>

#include <algorithm>

namespace platform::rtf::detail {

// RichEdit's own limit on a face name (LF_FACESIZE less the terminating zero).
inline constexpr int kMaxFaceLength = 31;
// Indents beyond 22 inches and sizes beyond 1638 points are no real layout; both sides
// clamp to these so a hostile value cannot blow up the layout engine.
inline constexpr int kMaxIndentTwips = 31680;
inline constexpr int kMaxHalfPoints = 3276;

// Characters a face name cannot hold in a font table.
inline bool unfitForFace(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7f || u == u';' || u == u'{' || u == u'}' || u == u'\\' || u == 0x2028
        || u == 0x2029 || u == 0xfffc || u == 0xfdd0 || u == 0xfdd1;
}

// Surrogates stand for a character only in pairs, high then low; a lone one becomes the
// replacement character, so no text of ours ever holds half a character.
inline void replaceLoneSurrogates(QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar(0xfffd);
    }
}

inline QString cleanFace(QString face)
{
    face.removeIf(unfitForFace);
    replaceLoneSurrogates(face);
    face = face.trimmed();
    // Cut before a pair rather than through it.
    qsizetype length = std::min(face.size(), qsizetype(kMaxFaceLength));
    if (length < face.size() && face.at(length - 1).isHighSurrogate())
        --length;
    return face.left(length).trimmed();
}

} // namespace platform::rtf::detail
