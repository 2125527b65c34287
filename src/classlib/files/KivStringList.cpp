/*
 * Keeps a multi-line text as an array with one line per element. SPLITSTRING cuts the text at CR
 * LF, setTEXTVALUE stores the parts, and TEXTVALUE joins them again. Lines that come in singly
 * through ADD, INS or setCURRENT are first stripped of CR LF, so joining and splitting give back
 * the same lines. The late-bound send and assign answer this class's own names and pass the rest
 * to KIVARRAY.
 */
#include "classlib/files/KivStringList.h"

namespace library {

using platform::Value;
using platform::ValueArray;

namespace {

const QString crlf = QStringLiteral("\r\n");

// Removing one pair can join a CR and an LF into a new one ("\r\r\n\n"), so repeat until
// none is left: a stored line must never split in two when read back.
QString withoutLineBreaks(QString s)
{
    while (s.contains(crlf))
        s.remove(crlf);
    return s;
}

Value withoutLineBreaks(const Value &v)
{
    // A value that is no text goes through unchanged, so INS and setCURRENT can store NIL or a
    // number; lineText turns it into text only on reading.
    return v.isText() ? Value(withoutLineBreaks(v.toText())) : v;
}

QString lineText(const Value &v)
{
    if (v.isText())
        return v.toText();
    return v.isNil() ? QString() : v.asString();
}

} // namespace

ValueArray SPLITSTRING(const QString &text, const QString &delimiter)
{
    ValueArray parts;
    if (text.isEmpty())
        return parts;
    // An empty delimiter would be found at the same place each time and the loop below would never
    // move on.
    if (delimiter.isEmpty())
        return {Value(text)};
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0) {
            // A last line of blanks is kept: dropping it would change the text on the way
            // back.
            if (from < text.size())
                parts.push_back(Value(text.mid(from)));
            break;
        }
        parts.push_back(Value(text.mid(from, at - from)));
        // With "a\r\nb\r\n" the parts start at 0 and 3, and from ends at 6, the text's size, so no
        // empty part follows.
        from = at + delimiter.size();
    }
    return parts;
}

KIVSTRINGLIST::KIVSTRINGLIST(const Value &text, bool expandTabs, QObject *parent)
    : KIVARRAY(Value(), parent), expandTabs_(expandTabs)
{
    if (text.isText())
        setTEXTVALUE(text.toText());
}

void KIVSTRINGLIST::ADD(const Value &value)
{
    KIVARRAY::ADD(Value(withoutLineBreaks(value.isText() ? value.toText() : value.asString())));
}

void KIVSTRINGLIST::APPEND()
{
    ADD(Value(QString()));
}

Value KIVSTRINGLIST::FILLUSING(const Value &text)
{
    // Must be read before the lines are replaced, or the answer would be the new text.
    const QString previous = TEXTVALUE();
    if (text.isText())
        setTEXTVALUE(text.toText());
    return previous;
}

void KIVSTRINGLIST::INS(const Value &value, const Value &position)
{
    KIVARRAY::INS(withoutLineBreaks(value), position);
}

Value KIVSTRINGLIST::setCURRENT(const Value &value)
{
    Value line = withoutLineBreaks(value);
    // Tabs are replaced here and in setTEXTVALUE only; ADD and INS keep them even with expandTabs_
    // set.
    if (expandTabs_ && line.isText())
        line = Value(line.toText().replace(QLatin1Char('\t'), QLatin1Char(' ')));
    return KIVARRAY::setCURRENT(line);
}

QString KIVSTRINGLIST::TEXTVALUE()
{
    QString text;
    for (uint32_t i = 1; i <= LEN(); ++i)
        text += lineText(GET(i)) + crlf;
    return text;
}

QString KIVSTRINGLIST::setTEXTVALUE(const QString &text)
{
    QString source = text;
    if (expandTabs_)
        source.replace(QLatin1Char('\t'), QLatin1Char(' '));
    setCONTENTS(Value(SPLITSTRING(source, crlf)));
    // The answer can differ from the text given: "a" comes back as "a\r\n".
    return TEXTVALUE();
}

int KIVSTRINGLIST::SCANLOWER(const QString &text) const
{
    const QString wanted = text.toLower();
    return arrayScan(CONTENTS().toArray(), [&](const Value &e) { return e.isText() && e.toText().toLower() == wanted; });
}

Value KIVSTRINGLIST::send(const QString &name, const ValueArray &args, bool *known)
{
    const QString n = name.toUpper();
    if (known)
        *known = true;
    if (n == QLatin1String("COUNT"))
        return qint64(COUNT());
    if (n == QLatin1String("TEXTVALUE"))
        return TEXTVALUE();
    if (n == QLatin1String("SCANLOWER"))
        return SCANLOWER(args.empty() ? QString() : args[0].toText());
    // The base class gets known as well and decides it for names not handled above.
    return KIVARRAY::send(name, args, known);
}

Value KIVSTRINGLIST::assign(const QString &name, const ValueArray &args, bool *known)
{
    if (name.toUpper() == QLatin1String("TEXTVALUE")) {
        if (known)
            *known = true;
        // The name still counts as known, but without a text the lines stay as they are and the
        // answer is NIL.
        if (args.empty() || !args[0].isText())
            return {};
        return setTEXTVALUE(args[0].toText());
    }
    return KIVARRAY::assign(name, args, known);
}

} // namespace library
