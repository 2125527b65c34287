#include "platform/runtime/Codepage.h"

#include <unicode/ucnv.h>

#include <QHash>

#include <array>

namespace platform {

namespace {

// Windows-1252 is a single-byte code page, so a 256-entry table built once from
// ICU's converter serves both directions without per-call converter set-up.
struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;

    Tables()
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *cnv = ucnv_open("windows-1252", &status);
        for (int b = 0; b < 256; ++b) {
            char16_t out = char16_t(b); // bytes the code page leaves undefined map through
            if (U_SUCCESS(status) && cnv) {
                const char in = char(b);
                UChar buf[4];
                UErrorCode st = U_ZERO_ERROR;
                const int32_t n = ucnv_toUChars(cnv, buf, 4, &in, 1, &st);
                if (U_SUCCESS(st) && n == 1 && buf[0] != 0xFFFD && buf[0] != 0x1A)
                    out = buf[0];
            }
            toUnicode[size_t(b)] = out;
            fromUnicode.insert(out, char(b));
        }
        if (cnv)
            ucnv_close(cnv);
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString fromCp1252(QByteArrayView bytes)
{
    const Tables &t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(t.toUnicode[uchar(bytes[i])]);
    return out;
}

QByteArray toCp1252(QStringView text)
{
    const Tables &t = tables();
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())) {
            d[i] = 0; // dropped below: one '?' stands for the whole pair
            continue;
        }
        if (c < 0x80) {
            d[i] = char(c);
            continue;
        }
        const auto it = t.fromUnicode.constFind(c);
        d[i] = it == t.fromUnicode.cend() ? '?' : *it;
    }
    if (text.size() != out.size() || out.contains('\0')) {
        // Rebuild without the placeholders of surrogate pairs (a NUL in the text stays).
        QByteArray packed;
        packed.reserve(out.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()))
                continue;
            packed.append(out[i]);
        }
        return packed;
    }
    return out;
}

QString notInCp1252(QStringView text)
{
    const Tables &t = tables();
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        QString character(QChar{c});
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            character += text[++i];
        else if (c < 0x80 || t.fromUnicode.contains(c))
            continue;
        if (!found.contains(character))
            found += character;
    }
    return found;
}

} // namespace platform
