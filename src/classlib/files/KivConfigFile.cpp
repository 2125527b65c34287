/*
 * Layers typed values and binary blocks over the virtual text calls GETSTRING and WRITESTRING. A
 * write turns the value into text with storedText and passes it to WRITESTRING; a read sends the
 * default through the same conversion, then decodes whatever text GETSTRING answers by type
 * letter. Binary blocks take the same route as hexadecimal digits. Two free functions convert
 * between value arrays and NUL-separated lists in code page 1252.
 */
#include "classlib/files/KivConfigFile.h"

#include "platform/runtime/Codepage.h"

#include <cstring>

namespace library {

using platform::Value;

namespace {

// The number the text begins with, as the runtime's Val reads it.
double leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Takes the sign, digits and one fraction, then converts just that prefix: "12.5abc" gives
    // 12.5, and "1e3" gives 1 because an exponent is not taken.
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
    }
    bool ok = false;
    const double n = t.left(i).toDouble(&ok);
    return ok ? n : 0.0;
}

int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Val("0x" + pair): the hexadecimal value of the digits the pair begins with.
unsigned char hexPair(QStringView pair)
{
    unsigned v = 0;
    for (QChar c : pair) {
        const int d = hexDigit(c);
        // The first character that is no digit ends the number: "1F" gives 1*16+15 = 31, "4G"
        // gives 4 and "G4" gives 0.
        if (d < 0)
            break;
        v = v * 16 + unsigned(d);
    }
    return static_cast<unsigned char>(v);
}

} // namespace

QString KIVCONFIGFILE::storedText(const Value &value)
{
    // An invalid date keeps the eight-character width as blanks, which GETVALUE trims and reads
    // back as an invalid date.
    if (value.isDate())
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("yyyyMMdd"))
                                        : QStringLiteral("        ");
    return value.asString();
}

Value KIVCONFIGFILE::GETSTRING(const QString &, const QString &, const Value &)
{
    return Value(static_cast<QObject *>(this));
}

QString KIVCONFIGFILE::GETSTRINGUPPER(const QString &section, const QString &entry, const Value &deflt)
{
    return GETSTRING(section, entry, deflt).toText().toUpper();
}

Value KIVCONFIGFILE::GETVALUE(const QString &section, const QString &entry, const Value &deflt,
                              const Value &type)
{
    const Value def = deflt.isNil() ? Value(QStringLiteral(" ")) : deflt;
    // The first letter of type decides, in either case; an empty or non-text type falls back to
    // the letter of the default.
    const QChar letter = type.isText() && !type.toText().isEmpty() ? type.toText().at(0).toUpper()
                                                                    : def.typeLetter();
    const QString text = GETSTRING(section, entry, storedText(def)).toText();
    switch (letter.unicode()) {
    case 'C': return text;
    case 'D': return QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
    // The text is not trimmed here, so ".t." is true while "T" or " .T." is false.
    case 'L': return text.toUpper() == QLatin1String(".T.");
    case 'N': return leadingNumber(text);
    default: return {};
    }
}

Value KIVCONFIGFILE::SETSTRING(const QString &, const QString &, const Value &)
{
    return Value(static_cast<QObject *>(this));
}

Value KIVCONFIGFILE::SETVALUE(const QString &section, const QString &entry, const Value &value)
{
    // Going through the virtual WRITEVALUE lets a subclass that replaces it change both calls.
    return WRITEVALUE(section, entry, value);
}

Value KIVCONFIGFILE::WRITESTRING(const QString &, const QString &, const Value &)
{
    return Value(static_cast<QObject *>(this));
}

Value KIVCONFIGFILE::WRITEVALUE(const QString &section, const QString &entry, const Value &value)
{
    // The answer of WRITESTRING is dropped here, whereas WRITEBINARY hands it on.
    WRITESTRING(section, entry, storedText(value));
    return Value(static_cast<QObject *>(this));
}

Value KIVCONFIGFILE::WRITEBINARY(const QString &section, const QString &entry, const void *data,
                                 std::size_t count)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    QString text;
    text.reserve(qsizetype(count * 2));
    // Padding to two digits keeps byte i at characters 2i and 2i+1, where GETBINARY looks for it:
    // 10 becomes "0A".
    for (std::size_t i = 0; i < count; ++i)
        text += QStringLiteral("%1").arg(unsigned(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    return WRITESTRING(section, entry, text);
}

QString KIVCONFIGFILE::GETBINARY(const QString &section, const QString &entry, void *buffer,
                                 std::size_t count)
{
    const QString text = GETSTRING(section, entry, QString()).toText();
    auto *bytes = static_cast<unsigned char *>(buffer);
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(2 * i);
        // With the text "0A1" and a count of 3 the bytes become 10, 1 and 0. The buffer must have
        // room for count bytes.
        bytes[i] = at < text.size() ? hexPair(QStringView(text).mid(at, 2)) : 0;
    }
    return text;
}

platform::ValueArray SPLITDOUBLENULLIST(const char *block)
{
    platform::ValueArray result;
    if (!block)
        return result;
    // An empty string ends the walk, so the block must carry its closing NUL.
    while (*block) {
        const std::size_t n = std::strlen(block);
        result.emplace_back(platform::fromCp1252(QByteArrayView(block, qsizetype(n))));
        block += n + 1;
    }
    return result;
}

std::unique_ptr<char[]> BUILDDOUBLENULLIST(const platform::ValueArray &array, std::size_t &size)
{
    if (array.empty())
        return nullptr;
    std::vector<QByteArray> texts;
    texts.reserve(array.size());
    // Starts at 1 for the closing NUL; "ab" and "c" then add 3 and 2, which makes 6 bytes.
    std::size_t total = 1;
    for (const Value &v : array) {
        texts.push_back(platform::toCp1252(v.asString()));
        total += std::size_t(texts.back().size()) + 1;
    }
    // The non-throwing new reports failure as null, and size then becomes 0, unlike for an empty
    // array.
    std::unique_ptr<char[]> block(new (std::nothrow) char[total]);
    if (!block) {
        size = 0;
        return nullptr;
    }
    char *p = block.get();
    for (const QByteArray &t : texts) {
        std::memcpy(p, t.constData(), std::size_t(t.size()));
        p += t.size();
        *p++ = '\0';
    }
    *p = '\0';
    size = total;
    return block;
}

} // namespace library
