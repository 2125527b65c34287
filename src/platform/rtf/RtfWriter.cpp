// Writes a document the way a RichEdit 2.0 control streams it out, so a field saved by
// this program reads the same in the tools that read the old fields.
#include "platform/rtf/Rtf.h"

#include "platform/rtf/RtfCommon.h"

#include "platform/runtime/Codepage.h"

#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <vector>

namespace platform::rtf {

namespace {

using detail::cleanFace;
using detail::kMaxHalfPoints;
using detail::kMaxIndentTwips;

struct FontKey
{
    QString face;
    const char *family = "fnil";
    int charset = 0;
};

struct CharProps
{
    int font = -1;
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fg = 0;
    int bg = 0;
};

struct ParaProps
{
    int align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int li = 0;
    int ri = 0;
    int fi = 0;
    bool operator==(const ParaProps &) const = default;
};

// Windows-1252 bytes 0x80-0xFF by the character they stand for.
const QHash<char16_t, uchar> &cp1252Bytes()
{
    static const QHash<char16_t, uchar> table = [] {
        QHash<char16_t, uchar> t;
        QByteArray all(128, Qt::Uninitialized);
        for (int b = 0; b < 128; ++b)
            all[b] = char(0x80 + b);
        const QString chars = fromCp1252(all);
        for (int b = 0; b < 128; ++b)
            t.insert(chars[b].unicode(), uchar(0x80 + b));
        return t;
    }();
    return table;
}

const char *familyWord(const QTextCharFormat &f)
{
    if (!f.hasProperty(QTextFormat::FontStyleHint))
        return "fnil";
    switch (f.fontStyleHint()) {
    case QFont::Serif: return "froman";
    case QFont::SansSerif: return "fswiss";
    case QFont::TypeWriter:
    case QFont::Monospace: return "fmodern";
    case QFont::Cursive: return "fscript";
    case QFont::Decorative: return "fdecor";
    case QFont::System: return "ftech";
    default: return "fnil";
    }
}


class Writer
{
public:
    explicit Writer(const QFont &defaults) : defaultFont_(defaults) {}

    QByteArray write(const QTextDocument &doc);

private:
    CharProps resolve(const QTextCharFormat &f);
    int fontIndex(const FontKey &key);
    int colourIndex(const QBrush &brush);
    void word(const char *w);
    void word(const char *w, int n);
    void changeTo(const CharProps &to);
    void text(QStringView s);

    QFont defaultFont_;
    std::vector<FontKey> fonts_;
    QHash<QString, int> fontLookup_;
    std::vector<QRgb> colours_;
    QHash<QRgb, int> colourLookup_;
    QByteArray body_;
    bool needSpace_ = false;
    CharProps cur_;
};

int Writer::fontIndex(const FontKey &key)
{
    const QString lookup = key.face + QChar(0) + QLatin1String(key.family) + QChar(0) + QString::number(key.charset);
    const auto it = fontLookup_.constFind(lookup);
    if (it != fontLookup_.cend())
        return *it;
    fonts_.push_back(key);
    fontLookup_.insert(lookup, int(fonts_.size() - 1));
    return int(fonts_.size() - 1);
}

int Writer::colourIndex(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush)
        return 0;
    const QRgb rgb = brush.color().rgb() | 0xff000000u;
    const auto it = colourLookup_.constFind(rgb);
    if (it != colourLookup_.cend())
        return *it;
    colours_.push_back(rgb);
    colourLookup_.insert(rgb, int(colours_.size()));
    return int(colours_.size());
}

CharProps Writer::resolve(const QTextCharFormat &f)
{
    CharProps p;
    FontKey key;
    const QStringList families = f.fontFamilies().toStringList();
    for (const QString &fam : families) {
        key.face = cleanFace(fam);
        if (!key.face.isEmpty())
            break;
    }
    if (key.face.isEmpty())
        key.face = cleanFace(defaultFont_.family());
    if (key.face.isEmpty())
        key.face = QStringLiteral("Arial");
    key.family = familyWord(f);
    key.charset = f.intProperty(kCharsetProperty) == 2 ? 2 : 0;
    p.font = fontIndex(key);

    qreal points = 0;
    if (f.hasProperty(QTextFormat::FontPointSize))
        points = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        points = units::CardPixels(f.intProperty(QTextFormat::FontPixelSize)).as<units::Points>().value;
    else if (defaultFont_.pointSizeF() > 0)
        points = defaultFont_.pointSizeF();
    else if (defaultFont_.pixelSize() > 0)
        points = units::CardPixels(defaultFont_.pixelSize()).as<units::Points>().value;
    if (!(points > 0))
        points = 12;
    p.halfPoints = int(std::clamp<qreal>(qRound(points * 2), 1, kMaxHalfPoints));

    p.bold = (f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : int(defaultFont_.weight())) > QFont::Medium;
    p.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaultFont_.italic();
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        p.underline = f.underlineStyle() != QTextCharFormat::NoUnderline;
    else if (f.hasProperty(QTextFormat::FontUnderline))
        p.underline = f.boolProperty(QTextFormat::FontUnderline);
    else
        p.underline = defaultFont_.underline();
    p.strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : defaultFont_.strikeOut();
    p.fg = f.hasProperty(QTextFormat::ForegroundBrush) ? colourIndex(f.foreground()) : 0;
    p.bg = f.hasProperty(QTextFormat::BackgroundBrush) ? colourIndex(f.background()) : 0;
    return p;
}

void Writer::word(const char *w)
{
    body_.append('\\').append(w);
    needSpace_ = true;
}

void Writer::word(const char *w, int n)
{
    body_.append('\\').append(w).append(QByteArray::number(n));
    needSpace_ = true;
}

void Writer::changeTo(const CharProps &to)
{
    if (to.fg != cur_.fg)
        word("cf", to.fg);
    if (to.bg != cur_.bg)
        word("highlight", to.bg);
    if (to.underline != cur_.underline)
        word(to.underline ? "ul" : "ulnone");
    if (to.strike != cur_.strike)
        to.strike ? word("strike") : word("strike", 0);
    if (to.bold != cur_.bold)
        to.bold ? word("b") : word("b", 0);
    if (to.italic != cur_.italic)
        to.italic ? word("i") : word("i", 0);
    if (to.font != cur_.font)
        word("f", to.font);
    if (to.halfPoints != cur_.halfPoints)
        word("fs", to.halfPoints);
    cur_ = to;
}

void Writer::text(QStringView s)
{
    const QHash<char16_t, uchar> &high = cp1252Bytes();
    static const char hex[] = "0123456789abcdef";
    // Half a character would read back as the replacement character: write that.
    QString checked = s.toString();
    detail::replaceLoneSurrogates(checked);
    for (const QChar qc : std::as_const(checked)) {
        const char16_t c = qc.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            body_.append('\\').append(char(c));
            needSpace_ = false;
        } else if (c == u'\t') {
            word("tab");
        } else if (c == 0x2028 || c == 0x2029) {
            word("line");
        } else if (c < 0x20 || c == 0x7f || c == 0xfffc || c == 0xfdd0 || c == 0xfdd1) {
            // Control characters and object placeholders have no RTF of their own.
        } else if (c < 0x80) {
            if (needSpace_)
                body_.append(' ');
            body_.append(char(c));
            needSpace_ = false;
        } else if (const auto it = high.constFind(c); it != high.cend()) {
            body_.append("\\'").append(hex[*it >> 4]).append(hex[*it & 15]);
            needSpace_ = false;
        } else {
            // RTF's \u takes a signed 16-bit number; one '?' stands in for readers
            // without Unicode (\uc1). A character beyond the BMP goes out as its
            // surrogate pair, each half a \uN? of its own.
            body_.append("\\u").append(QByteArray::number(c > 32767 ? int(c) - 65536 : int(c))).append('?');
            needSpace_ = false;
        }
    }
}

QByteArray Writer::write(const QTextDocument &doc)
{
    bool first = true;
    ParaProps prev;
    cur_ = CharProps();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        ParaProps pp;
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            pp.align = 1;
        else if (a & (Qt::AlignRight | Qt::AlignTrailing))
            pp.align = 2;
        else if (a & Qt::AlignJustify)
            pp.align = 3;
        const auto twips = [](qreal units) {
            return int(std::clamp<qreal>(qRound(units * kTwipsPerUnit), -kMaxIndentTwips, kMaxIndentTwips));
        };
        pp.li = twips(bf.leftMargin() + bf.indent() * doc.indentWidth());
        pp.ri = twips(bf.rightMargin());
        pp.fi = twips(bf.textIndent());
        if (first || !(pp == prev)) {
            word("pard");
            if (pp.fi)
                word("fi", pp.fi);
            if (pp.li)
                word("li", pp.li);
            if (pp.ri)
                word("ri", pp.ri);
            static const char *const aligns[] = {nullptr, "qc", "qr", "qj"};
            if (pp.align)
                word(aligns[pp.align]);
            prev = pp;
        }
        first = false;

        bool empty = true;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || frag.length() == 0)
                continue;
            changeTo(resolve(frag.charFormat()));
            text(frag.text());
            empty = false;
        }
        if (empty)
            changeTo(resolve(block.charFormat())); // the paragraph mark sets an empty line's height
        word("par");
        body_.append("\r\n");
        needSpace_ = false;
    }

    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl");
    for (size_t i = 0; i < fonts_.size(); ++i) {
        out.append("{\\f").append(QByteArray::number(qulonglong(i))).append('\\').append(fonts_[i].family);
        out.append("\\fcharset").append(QByteArray::number(fonts_[i].charset)).append(' ');
        needSpace_ = false;
        body_.swap(out);
        text(fonts_[i].face);
        body_.swap(out);
        out.append(";}");
    }
    out.append("}\r\n");
    if (!colours_.empty()) {
        out.append("{\\colortbl ;");
        for (const QRgb c : colours_)
            out.append("\\red").append(QByteArray::number(qRed(c)))
                .append("\\green").append(QByteArray::number(qGreen(c)))
                .append("\\blue").append(QByteArray::number(qBlue(c))).append(';');
        out.append("}\r\n");
    }
    out.append("\\viewkind4\\uc1").append(body_).append("}\r\n");
    return out;
}

} // namespace

QByteArray writeRtf(const QTextDocument &doc)
{
    return Writer(doc.defaultFont()).write(doc);
}

QByteArray writeRtf(const QTextDocument &doc, const QFont &defaults)
{
    return Writer(defaults).write(doc);
}

} // namespace platform::rtf
