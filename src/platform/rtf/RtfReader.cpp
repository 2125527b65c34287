// Reads RTF in two steps: a single pass over the bytes builds a plain model of
// paragraphs and runs (this is where every limit is checked), then the model goes into
// the QTextDocument. So a stream we refuse never leaves a half-filled document, and
// the pass over the bytes stays linear whatever they contain.
#include "platform/rtf/Rtf.h"

#include "platform/rtf/RtfCommon.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"

#include <unicode/ucnv.h>

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform::rtf {

namespace {

const QString kSubsystem = QStringLiteral("RTF");
const QString kOperation = QStringLiteral("READRTF");

using detail::kMaxFaceLength;
using detail::kMaxHalfPoints;
using detail::kMaxIndentTwips;

// Longest control word RTF allows; a longer run of letters is consumed and ignored.
constexpr int kMaxWordLength = 32;

// Where text goes while a group is open. Only Text reaches the document. The two tables feed their
// own parsers, and Skip is sticky: setDest() will not leave it, so a table word inside a skipped
// group stays skipped until that group closes.
enum class Dest { Text, Skip, FontTable, ColourTable };

// Character format in RTF's own terms, so font and colours are still table numbers here. Builder
// resolves them after the whole stream is read. It is also the key of Builder's cache and decides
// in flushRun() whether neighbouring runs merge.
struct CharState
{
    int font = -1;       // \f number; -1: the default font
    int halfPoints = 24; // RTF's size where no \fs says otherwise: 12 points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fg = 0; // colour table index, 0 is "auto"
    int bg = 0;

    // Covers every field, which merging and caching rely on. A new field joins the comparison by
    // itself but has to be added to qHash() by hand.
    bool operator==(const CharState &) const = default;
};

// Takes the same fields as operator==, so equal states hash alike, as QHash requires.
size_t qHash(const CharState &s, size_t seed = 0)
{
    return qHashMulti(seed, s.font, s.halfPoints, s.bold, s.italic, s.underline, s.strike, s.fg, s.bg);
}

// The order matters: Builder::blockFormat() uses these values as an index into its own array of Qt
// alignments.
enum Align { AlignLeft, AlignCentre, AlignRight, AlignJustify };

struct ParaState
{
    int align = AlignLeft;
    int li = 0; // twips
    int ri = 0;
    int fi = 0;
};

struct Group
{
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
};

// A stretch of text in one format. flushRun() joins neighbours of equal format, so a control word
// that changes nothing does not split the text.
struct Run
{
    QString text;
    CharState ch;
};

// One paragraph of the model. fmt and mark are fixed when the paragraph ends, not when it begins:
// in "{\qc a}\par" the \qc has gone with its group by the time \par is read, so the paragraph is
// left aligned.
struct Para
{
    std::vector<Run> runs;
    ParaState fmt;
    CharState mark; // format of the paragraph mark: the height of an empty line
    bool ended = false;
};

struct Font
{
    QString face;
    int family = 0; // 0 nil, then roman, swiss, modern, script, decor, tech, bidi
    int charset = 0;
    int codepage = 0; // 0: the document's code page
};

// One colour table entry. An entry with no \red, \green or \blue stays automatic, and Builder then
// leaves that colour out of the format altogether.
struct Colour
{
    bool automatic = true;
    QRgb rgb = 0;
};

// Zero is not an error here: callers take it as "no page of its own" and fall back to
// docCodepage_.
int charsetCodepage(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // ANSI, default and symbol fonts use the document's code page
    }
}

// Code pages we decode through ICU; anything else is read as Windows-1252, which
// at worst shows wrong letters, never fails.
const char *icuName(int codepage)
{
    switch (codepage) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 852: return "ibm-852";
    case 866: return "ibm-866";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 1361: return "ibm-1361";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// Lets through only pages decode() can handle and turns the rest into 0. 1252 is named apart
// because it goes through fromCp1252() and so has no entry in icuName().
int knownCodepage(int codepage)
{
    return codepage == 1252 || icuName(codepage) ? codepage : 0;
}

// Decodes bytes with ICU converters that are opened on first use and kept for the life of the
// parser. It owns them and closes them in the destructor, which is why it cannot be copied: two
// copies would close the same converter twice.
class Decoder
{
public:
    Decoder() = default;
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    ~Decoder()
    {
        for (UConverter *c : std::as_const(converters_))
            if (c)
                ucnv_close(c);
    }

    // Each call stands alone, with no state carried over from the last one. The two bytes of a
    // double-byte character therefore have to arrive in the same call, and the parser gathers
    // adjacent bytes before calling. Windows-1252 is the fallback for a missing converter as well
    // as for a failed conversion.
    QString decode(int codepage, QByteArrayView bytes)
    {
        UConverter *cnv = converter(codepage);
        if (!cnv)
            return fromCp1252(bytes);
        ucnv_reset(cnv);
        // A code unit per byte is always enough for the code pages above.
        QString out(bytes.size() + 1, Qt::Uninitialized);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                        bytes.data(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status) || n < 0 || n > out.size())
            return fromCp1252(bytes);
        out.truncate(n);
        return out;
    }

private:
    // Returns a converter the class still owns, or null when the bytes should be read as
    // Windows-1252.
    UConverter *converter(int codepage)
    {
        if (codepage == 1252)
            return nullptr;
        const auto it = converters_.constFind(codepage);
        if (it != converters_.cend())
            return *it;
        UConverter *cnv = nullptr;
        if (const char *name = icuName(codepage)) {
            UErrorCode status = U_ZERO_ERROR;
            cnv = ucnv_open(name, &status);
            if (U_FAILURE(status)) {
                if (cnv)
                    ucnv_close(cnv);
                cnv = nullptr;
            }
        }
        // A null is stored too, so a page that could not be opened is not tried again for every
        // stretch of text.
        converters_.insert(codepage, cnv);
        return cnv;
    }

    QHash<int, UConverter *> converters_;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What a control word does, with synonyms sharing a value. controlWord() takes U, Uc and Char
// first, because these must not end the current run, then the destinations, and then whatever the
// current destination understands.
enum class Kw : uint8_t {
    Unknown, U, Char, Fonttbl, Colortbl, SkipDest, F, Fcharset, Cpg, Family, Red, Green, Blue,
    Ansicpg, Mac, Pc, Pca, Deff, Uc, Par, Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Plain, Fs, B, I, Ul,
    Ulnone, Strike, Cf, Highlight,
};

// The default value is Unknown, which is what a lookup of a word not in the table yields. Such a
// word ends the current run and otherwise does nothing.
struct Keyword
{
    Kw kind = Kw::Unknown;
    char16_t value = 0; // the character of a Char, the family number of a Family
};

// The control words we act on, looked up once per word.
const QHash<QByteArrayView, Keyword> &keywords()
{
    static const QHash<QByteArrayView, Keyword> table = [] {
        QHash<QByteArrayView, Keyword> t;
        const auto add = [&t](const char *w, Kw kind, char16_t value = 0) { t.insert(QByteArrayView(w), Keyword{kind, value}); };
        add("u", Kw::U);
        // Words that stand for a character; cells and rows of a table become tabs and paragraphs.
        const std::pair<const char *, char16_t> chars[] = {
            {"tab", u'\t'}, {"cell", u'\t'}, {"nestcell", u'\t'}, {"line", 0x2028}, {"emdash", 0x2014},
            {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
            {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201c},
            {"rdblquote", 0x201d}, {"zwj", 0x200d}, {"zwnj", 0x200c},
        };
        for (const auto &[w, c] : chars)
            add(w, Kw::Char, c);
        add("fonttbl", Kw::Fonttbl);
        add("colortbl", Kw::Colortbl);
        // Destinations whose content is never text (the two tables above are read apart).
        for (const char *w : {"info", "stylesheet", "pict", "object", "objdata", "header", "headerl", "headerr",
                              "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "annotation",
                              "fldinst", "xe", "tc", "txe", "rxe", "bkmkstart", "bkmkend", "template", "listtable",
                              "listoverridetable", "revtbl", "rsidtbl", "filetbl", "fchars", "lchars", "pgdsctbl",
                              "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
                              "generator", "userprops", "docvar", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
                              "aftnsepc", "aftncn", "panose", "falt", "fname", "shp", "shpinst", "nonshppict",
                              "shppict", "author", "operator", "title", "subject", "keywords", "comment",
                              "doccomm", "company", "manager", "category", "hlinkbase", "private", "mmathPr",
                              "wgrffmtfilter", "pnseclvl", "pn", "listpicture", "bliptag", "blipuid", "picprop",
                              "atnid", "atnauthor", "atndate", "atnref", "atrfstart", "atrfend", "protusertbl",
                              "upr", "ud"})
            add(w, Kw::SkipDest);
        add("f", Kw::F);
        add("fcharset", Kw::Fcharset);
        add("cpg", Kw::Cpg);
        const char *const families[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi"};
        for (int i = 0; i < 8; ++i)
            add(families[i], Kw::Family, char16_t(i));
        add("red", Kw::Red);
        add("green", Kw::Green);
        add("blue", Kw::Blue);
        add("ansicpg", Kw::Ansicpg);
        add("mac", Kw::Mac);
        add("pc", Kw::Pc);
        add("pca", Kw::Pca);
        add("deff", Kw::Deff);
        add("uc", Kw::Uc);
        for (const char *w : {"par", "row", "nestrow", "page", "sect"})
            add(w, Kw::Par);
        add("pard", Kw::Pard);
        add("ql", Kw::Ql);
        add("qc", Kw::Qc);
        add("qr", Kw::Qr);
        add("qj", Kw::Qj);
        add("qd", Kw::Qj);
        add("li", Kw::Li);
        add("ri", Kw::Ri);
        add("fi", Kw::Fi);
        add("plain", Kw::Plain);
        add("fs", Kw::Fs);
        add("b", Kw::B);
        add("i", Kw::I);
        // Every kind of underline is an underline to us.
        for (const char *w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
                              "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
                              "ulwave"})
            add(w, Kw::Ul);
        add("ulnone", Kw::Ulnone);
        add("strike", Kw::Strike);
        add("cf", Kw::Cf);
        for (const char *w : {"highlight", "cb", "chcbpat"})
            add(w, Kw::Highlight);
        return t;
    }();
    return table;
}

// Turns the bytes into paras, fonts and colours. Text passes through three stages: raw bytes in
// bytes_, decoded characters in runText_, and finished runs in the last element of paras.
// flushBytes() and flushRun() move it along, and whatever changes format, group or paragraph must
// call flushRun() first, or earlier text would take the later state. An object parses one stream;
// the public members are complete once parse() returns.
class Parser
{
public:
    Parser(QByteArrayView in, const QString &source) : in_(in), source_(source) {}

    void parse();
    const Font *fontFor(int number) const;

    std::vector<Para> paras;
    std::vector<Font> fonts;
    QHash<int, int> fontIndex; // \f number -> index into fonts
    std::vector<Colour> colours;
    int defaultFont = 0;

private:
    // For exceeded limits only; a stream that is not RTF at all gets a different error code in
    // parse(). Both are thrown before readRtf() touches the document.
    [[noreturn]] void fail(const QString &why) const
    {
        throw makeError(kSubsystem, EG_LIMIT, kOperation, why, source_);
    }

    Group &g() { return stack_.back(); }

    void openGroup();
    bool closeGroup(); // false once the outermost group is closed
    void controlWord(const Keyword &k, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);
    void hexByte(uchar b);
    void appendChar(char16_t c);
    void flushBytes();
    void flushRun();
    void endParagraph();
    void finish();
    int codepageFor(const CharState &ch) const;
    void startFont(int number);
    void finishFont();
    void flushFontName();
    void finishColour();
    // Used for the font and colour tables. In a group already marked with \* or lying inside a
    // skipped one the table is ignored.
    void setDest(Dest d)
    {
        if (g().dest != Dest::Skip)
            g().dest = d;
    }

    // A view, not a copy: the caller's bytes must stay alive until parse() has returned.
    QByteArrayView in_;
    QString source_;
    Decoder decoder_;
    qsizetype pos_ = 0;
    std::vector<Group> stack_;

    // Page for text whose font names none. \ansicpg, \mac, \pc and \pca change it for the bytes
    // that follow.
    int docCodepage_ = 1252;
    int pendingSkip_ = 0; // fallback characters still to drop after \uN

    // All bytes here share bytesCodepage_; textByte() flushes before it lets in a byte of another
    // page.
    QByteArray bytes_; // text bytes waiting to be decoded
    int bytesCodepage_ = 0;
    QString runText_;
    // Format of runText_, taken when its first character or byte arrives.
    CharState runState_;

    // The font entry being read in the font table.
    bool inFont_ = false;
    Font font_;
    int fontNumber_ = 0;
    QByteArray fontName_; // bytes of the face name not yet decoded
    QString fontFace_;
    // Size of stack_ when the entry's \f was read, so closeGroup() can tell the end of the entry
    // from the end of a group nested in it.
    int fontDepth_ = 0;
    // The colour entry being read in the colour table.
    bool colourSet_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
};

// The pointer goes into the fonts vector and is good only until another font is added. It is null
// when the default font is not in the table either, so callers must check it.
const Font *Parser::fontFor(int number) const
{
    // A number missing from the table means the default font, as RichEdit takes it.
    auto it = number < 0 ? fontIndex.cend() : fontIndex.constFind(number);
    if (it == fontIndex.cend())
        it = fontIndex.constFind(defaultFont);
    // Null here means that neither the number asked for nor \deff has an entry.
    return it == fontIndex.cend() ? nullptr : &fonts[size_t(*it)];
}

// The font's own page wins over the document's, so one paragraph can mix, say, Cyrillic and
// Western bytes by switching \f.
int Parser::codepageFor(const CharState &ch) const
{
    const Font *f = fontFor(ch.font);
    return f && f->codepage ? f->codepage : docCodepage_;
}

void Parser::parse()
{
    const qsizetype n = in_.size();
    while (pos_ < n && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\r' || in_[pos_] == '\n'))
        ++pos_;
    // Besides refusing other input, this guarantees that the first byte of the loop is '{'. stack_
    // is therefore never empty when a handler calls g().
    if (!in_.sliced(pos_).startsWith("{\\rtf"))
        throw makeError(kSubsystem, EG_DATATYPE, kOperation, QStringLiteral("The text is not in RTF"), source_);
    // The paragraph being filled is always paras.back(), so one has to exist before any text. It
    // also means a stream without text still yields one empty paragraph.
    paras.emplace_back();
    while (pos_ < n) {
        const char c = in_[pos_++];
        if (pendingSkip_ > 0 && c != '{' && c != '}' && c != '\\' && c != '\r' && c != '\n') {
            --pendingSkip_; // a fallback character of the \uN before it
            continue;
        }
        switch (c) {
        case '{':
            // A fallback does not reach across a brace. Without this a missing fallback character
            // would swallow the first letter of the next group.
            pendingSkip_ = 0;
            openGroup();
            break;
        case '}':
            pendingSkip_ = 0;
            if (!closeGroup())
                return; // anything after the document's closing brace is not ours
            break;
        case '\\': {
            if (pos_ >= n)
                break;
            const char d = in_[pos_];
            if (isLetter(d)) {
                const qsizetype start = pos_;
                while (pos_ < n && isLetter(in_[pos_]))
                    ++pos_;
                const qsizetype len = pos_ - start;
                bool negative = false;
                // The minus belongs to the number only when a digit follows: "\fi-360" gives -360,
                // while in "\b-x" the '-' stays as text.
                if (pos_ + 1 < n && in_[pos_] == '-' && isDigit(in_[pos_ + 1])) {
                    negative = true;
                    ++pos_;
                }
                bool hasParam = false;
                int64_t value = 0;
                while (pos_ < n && isDigit(in_[pos_])) {
                    hasParam = true;
                    // Capped at every digit, so a number of any length cannot overflow: from 2^32
                    // the next step is still far inside 64 bits. "\li99999999999" ends as 2^32, is
                    // clamped to the largest int below, and controlWord() brings it down to 31680.
                    value = std::min<int64_t>(value * 10 + (in_[pos_] - '0'), int64_t(1) << 32);
                    ++pos_;
                }
                // One space ends a control word and is part of it. A second space is text.
                if (pos_ < n && in_[pos_] == ' ')
                    ++pos_;
                if (negative)
                    value = -value;
                const int param = int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
                const QByteArrayView word = in_.sliced(start, len);
                // Comes before the fallback check because the raw bytes must be stepped over in
                // either case. They count as a single fallback character, and a length past the
                // end stops at the end.
                if (word == "bin" && hasParam && param > 0) {
                    // Raw bytes follow; they must not be read as RTF.
                    pos_ += std::min<qsizetype>(param, n - pos_);
                    if (pendingSkip_ > 0)
                        --pendingSkip_;
                    break;
                }
                // Inside a fallback a whole control word, with its number, counts as one character
                // and is not carried out.
                if (pendingSkip_ > 0) {
                    --pendingSkip_;
                    break;
                }
                if (len <= kMaxWordLength)
                    controlWord(keywords().value(word), hasParam, param);
            } else if (d == '\'') {
                ++pos_;
                int value = 0;
                int digits = 0;
                // Takes two hex digits at most. With fewer, the escape yields no character, but
                // the digit that was there is consumed.
                while (digits < 2 && pos_ < n && hexValue(in_[pos_]) >= 0) {
                    value = value * 16 + hexValue(in_[pos_]);
                    ++pos_;
                    ++digits;
                }
                if (pendingSkip_ > 0) {
                    --pendingSkip_;
                    break;
                }
                if (digits == 2)
                    hexByte(uchar(value));
            } else {
                ++pos_;
                if (pendingSkip_ > 0) {
                    --pendingSkip_;
                    break;
                }
                controlSymbol(d);
            }
            break;
        }
        // Bare line breaks only wrap the RTF source. A paragraph needs \par, or a backslash before
        // the line break.
        case '\r':
        case '\n':
        case '\0':
            break;
        case '\t':
            controlWord(Keyword{Kw::Char, u'\t'}, false, 0);
            break;
        default:
            textByte(c);
            break;
        }
    }
    // The stream ended with groups still open: take it as it stands.
    finish();
}

// The new group starts as a copy of the one around it, which is how formats and destinations are
// inherited. The outermost group counts towards the limit: 1000 levels are accepted, the 1001st
// brace is refused.
void Parser::openGroup()
{
    if (stack_.empty()) {
        stack_.emplace_back();
        return;
    }
    // Has to come before the limit check and the push only in the sense that pending text belongs
    // to the outer group's format.
    flushRun();
    if (int(stack_.size()) >= kMaxGroupDepth)
        fail(QStringLiteral("RTF groups are nested deeper than %1").arg(kMaxGroupDepth));
    stack_.push_back(stack_.back());
}

bool Parser::closeGroup()
{
    if (stack_.empty())
        return true;
    if (stack_.size() == 1) {
        finish();
        return false;
    }
    flushRun();
    // Read before the pop, since the checks on both sides of it need the destination of the group
    // that is closing.
    const Dest dest = g().dest;
    // In "{\fonttbl{\f0 Arial}}" the entry starts with three groups open, so fontDepth_ is 3 and
    // the entry ends with the brace that closes the third. A brace closing a deeper group leaves
    // the entry open.
    if (dest == Dest::FontTable && inFont_ && int(stack_.size()) <= fontDepth_)
        finishFont(); // an entry group closed without its ';'
    stack_.pop_back();
    if (dest == Dest::ColourTable && g().dest != Dest::ColourTable && colourSet_)
        finishColour(); // the last entry lacked its ';'
    return true;
}

// Reached from the document's closing brace and from a stream that just ends. It closes what is
// still open and settles the last paragraph. It empties stack_, so no handler may run after it.
void Parser::finish()
{
    if (stack_.empty())
        stack_.emplace_back();
    flushRun();
    if (inFont_)
        finishFont();
    Para &last = paras.back();
    // "a\par b\par" leaves three elements, the last one empty, and becomes two paragraphs. The
    // size check keeps the single paragraph of an empty document.
    if (paras.size() > 1 && last.runs.empty() && !last.ended) {
        // The last \par closes the final paragraph rather than opening an empty one,
        // as RichEdit reads it.
        paras.pop_back();
    } else if (!last.ended) {
        last.fmt = g().para;
        last.mark = g().ch;
    }
    stack_.clear();
}

// A new \f also ends an entry that has no ';' of its own, so tables written without a group for
// each font work too.
void Parser::startFont(int number)
{
    if (inFont_)
        finishFont();
    inFont_ = true;
    font_ = Font();
    fontNumber_ = number;
    fontName_.clear();
    fontFace_.clear();
    fontDepth_ = int(stack_.size());
}

// Stores the entry under its \f number. A number defined twice keeps its index and takes the later
// definition, and only new numbers count against the limit.
void Parser::finishFont()
{
    inFont_ = false;
    if (!fontIndex.contains(fontNumber_)) {
        if (int(fonts.size()) >= kMaxFonts)
            fail(QStringLiteral("The RTF font table has more than %1 fonts").arg(kMaxFonts));
        fontIndex.insert(fontNumber_, int(fonts.size()));
        fonts.push_back(Font());
    }
    Font &f = fonts[size_t(fontIndex.value(fontNumber_))];
    f = font_;
    f.codepage = font_.codepage ? font_.codepage : charsetCodepage(font_.charset);
    // The name is decoded only now, when \fcharset and \cpg are known wherever they stood in the
    // entry.
    flushFontName();
    f.face = detail::cleanFace(fontFace_);
}

// Moves the raw name bytes into fontFace_. An explicit \cpg goes before the charset's page, and
// the document's page comes last.
void Parser::flushFontName()
{
    if (fontName_.isEmpty())
        return;
    const int cp = font_.codepage ? font_.codepage : charsetCodepage(font_.charset);
    fontFace_ += decoder_.decode(cp ? cp : docCodepage_, fontName_);
    fontName_.clear();
}

// Appends one entry for each ';', so position in the table is the colour's number. For
// ";\red255\green0\blue0;" the first ';' adds automatic entry 0 and the second adds red as entry
// 1, the one \cf1 refers to. The fields are then reset, so a component left out of the next entry
// is 0.
void Parser::finishColour()
{
    if (int(colours.size()) >= kMaxColours)
        fail(QStringLiteral("The RTF colour table has more than %1 colours").arg(kMaxColours));
    Colour c;
    c.automatic = !colourSet_;
    c.rgb = qRgb(red_, green_, blue_);
    colours.push_back(c);
    colourSet_ = false;
    red_ = green_ = blue_ = 0;
}

// Must run before a character from any other source is appended, or the text would come out of
// order.
void Parser::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    const QString text = decoder_.decode(bytesCodepage_, bytes_);
    bytes_.clear();
    for (QChar ch : text)
        appendChar(ch.unicode());
}

// The single way into runText_, so what it filters holds for all text of the model. Dropping
// control characters also keeps out '\n', which QTextCursor::insertText() would turn into a new
// block behind the back of paras.
void Parser::appendChar(char16_t c)
{
    if (c < 0x20 && c != u'\t')
        return; // control characters have no place in a text field
    if (c == 0x7f)
        return;
    if (c == 0x2029)
        c = 0x2028; // a paragraph separator inside a run would split the block
    else if (c == 0xfdd0 || c == 0xfdd1 || c == 0xfffc)
        c = 0xfffd; // the text document uses these for frames and objects
    if (runText_.isEmpty())
        runState_ = g().ch;
    runText_.append(QChar(c));
}

// Ends the current run under the format it was started with. Calling it with nothing pending does
// nothing, so callers need not check.
void Parser::flushRun()
{
    flushBytes();
    if (runText_.isEmpty())
        return;
    // A character beyond the BMP comes as two \uN, high surrogate then low; they pair
    // up here, and a half that found no partner becomes the replacement character.
    detail::replaceLoneSurrogates(runText_);
    std::vector<Run> &runs = paras.back().runs;
    if (!runs.empty() && runs.back().ch == runState_)
        runs.back().text += runText_;
    else
        runs.push_back(Run{runText_, runState_});
    runText_.clear();
}

// Format and mark come from the group as it stands at the \par. The group's state is left alone,
// so the next paragraph inherits it until \pard or another paragraph word changes it.
void Parser::endParagraph()
{
    flushRun();
    Para &p = paras.back();
    p.fmt = g().para;
    p.mark = g().ch;
    p.ended = true;
    paras.emplace_back();
}

// Text bytes are only collected here, because a character may take two of them: under code page
// 932, \'82\'a0 is one character, U+3042, and decoding byte by byte would break it.
void Parser::textByte(char c)
{
    switch (g().dest) {
    case Dest::Text: {
        const int cp = codepageFor(g().ch);
        if (!bytes_.isEmpty() && cp != bytesCodepage_)
            flushBytes();
        // Fixes the run's format at its first byte; decoding happens later.
        if (bytes_.isEmpty() && runText_.isEmpty())
            runState_ = g().ch;
        bytesCodepage_ = cp;
        bytes_.append(c);
        break;
    }
    case Dest::FontTable:
        if (!inFont_)
            break;
        // In the font table ';' ends the entry and further characters are ignored until the next
        // \f. The length check stops an overlong name from growing without bound, leaving
        // cleanFace() to cut it to its final length.
        if (c == ';')
            finishFont();
        else if (fontName_.size() + fontFace_.size() < 4 * kMaxFaceLength)
            fontName_.append(c);
        break;
    case Dest::ColourTable:
        if (c == ';')
            finishColour();
        break;
    case Dest::Skip:
        break;
    }
}

// Escaped bytes join the plain ones in the same buffer. In the colour table they are ignored, so
// an escaped ';' adds no entry there.
void Parser::hexByte(uchar b)
{
    if (g().dest == Dest::Text || g().dest == Dest::FontTable)
        textByte(char(b));
}

// Handles a backslash followed by a character that is not a letter or an apostrophe. The escaped
// backslash and braces go through textByte(), since they may also be the second byte of a
// double-byte character.
void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        textByte(c);
        return;
    case '*':
        flushRun();
        // Skips the rest of the group whatever word follows, even one in the keyword table.
        g().dest = Dest::Skip;
        return;
    case '\r':
    case '\n':
        controlWord(Keyword{Kw::Par}, false, 0);
        return;
    default:
        break;
    }
    if (g().dest != Dest::Text)
        return;
    flushBytes();
    switch (c) {
    case '~': appendChar(0x00a0); break;
    case '-': appendChar(0x00ad); break;
    case '_': appendChar(0x2011); break;
    default: break; // \| \: and the rest mean nothing to a text field
    }
}

// Carries out one control word. The order of the tests is the point: words that add a character
// keep the current run open, all others close it first, and formatting words count only where the
// destination is Text.
void Parser::controlWord(const Keyword &k, bool hasParam, int param)
{
    Group &s = g();

    if (k.kind == Kw::U) {
        if (!hasParam)
            return; // no character, so no fallback to skip either
        // A signed 16-bit number (-32768 stands for 32768, -1 for 65535); anything
        // outside that range is no character at all.
        const bool inRange = param >= -32768 && param <= 65535;
        const char16_t u = inRange ? char16_t(param < 0 ? param + 65536 : param) : char16_t(0xfffd);
        if (s.dest == Dest::Text) {
            flushBytes();
            appendChar(u);
        } else if (s.dest == Dest::FontTable && inFont_) {
            flushFontName();
            if (fontFace_.size() < 4 * kMaxFaceLength)
                fontFace_.append(QChar(u));
        }
        pendingSkip_ = std::max(0, s.uc);
        return;
    }
    if (k.kind == Kw::Uc) {
        // In force in every destination: a face name's \uN has its fallback too.
        s.uc = std::clamp(param, 0, 16);
        return;
    }
    if (k.kind == Kw::Char) {
        if (s.dest == Dest::Text) {
            flushBytes();
            appendChar(k.value);
        }
        return;
    }

    // From here on a word may change the format, so the text read so far is closed under the old
    // one. The reference s stays valid, as flushing does not touch stack_.
    flushRun();
    switch (k.kind) {
    case Kw::Fonttbl:
        setDest(Dest::FontTable);
        return;
    case Kw::Colortbl:
        setDest(Dest::ColourTable);
        colourSet_ = false;
        red_ = green_ = blue_ = 0;
        return;
    case Kw::SkipDest:
        s.dest = Dest::Skip;
        return;
    default:
        break;
    }

    // Only words that describe an entry count here. \f opens one instead of choosing a font, and
    // before the first \f the others have nothing to apply to.
    if (s.dest == Dest::FontTable) {
        if (k.kind == Kw::F)
            startFont(hasParam ? param : 0);
        else if (!inFont_)
            return;
        else if (k.kind == Kw::Fcharset)
            font_.charset = param;
        else if (k.kind == Kw::Cpg)
            font_.codepage = knownCodepage(param);
        else if (k.kind == Kw::Family)
            font_.family = k.value;
        return;
    }
    if (s.dest == Dest::ColourTable) {
        // Out-of-range values are pulled in rather than refused: \red300 becomes 255.
        const int v = std::clamp(param, 0, 255);
        switch (k.kind) {
        case Kw::Red: red_ = v; break;
        case Kw::Green: green_ = v; break;
        case Kw::Blue: blue_ = v; break;
        default: return;
        }
        // A single component is enough to make the entry a real colour, so "\red0;" is black and
        // not automatic.
        colourSet_ = true;
        return;
    }
    if (s.dest != Dest::Text)
        return;

    CharState &ch = s.ch;
    ParaState &para = s.para;
    // A toggle without a number switches on, as does any number but 0: \b and \b1 are bold, \b0 is
    // not.
    const bool on = !hasParam || param != 0;
    const int twips = std::clamp(param, -kMaxIndentTwips, kMaxIndentTwips);
    switch (k.kind) {
    // Header.
    case Kw::Ansicpg: docCodepage_ = knownCodepage(param) ? param : 1252; break;
    case Kw::Mac: docCodepage_ = 10000; break;
    case Kw::Pc: docCodepage_ = 437; break;
    case Kw::Pca: docCodepage_ = 850; break;
    case Kw::Deff: defaultFont = std::max(0, param); break;
    // Paragraphs.
    case Kw::Par: endParagraph(); break;
    case Kw::Pard: para = ParaState(); break;
    case Kw::Ql: para.align = AlignLeft; break;
    case Kw::Qc: para.align = AlignCentre; break;
    case Kw::Qr: para.align = AlignRight; break;
    case Kw::Qj: para.align = AlignJustify; break;
    case Kw::Li: para.li = twips; break;
    case Kw::Ri: para.ri = twips; break;
    case Kw::Fi: para.fi = twips; break;
    // Characters.
    case Kw::Plain: ch = CharState(); break;
    case Kw::F: ch.font = hasParam && param >= 0 ? param : -1; break;
    // \fs without a number goes back to 24 half points, and \fs0 becomes 1, so the point size is
    // always above zero.
    case Kw::Fs: ch.halfPoints = hasParam ? std::clamp(param, 1, kMaxHalfPoints) : CharState().halfPoints; break;
    case Kw::B: ch.bold = on; break;
    case Kw::I: ch.italic = on; break;
    case Kw::Ul: ch.underline = on; break;
    case Kw::Ulnone: ch.underline = false; break;
    case Kw::Strike: ch.strike = on; break;
    case Kw::Cf: ch.fg = std::max(0, param); break;
    case Kw::Highlight: ch.bg = std::max(0, param); break;
    default: break;
    }
}

// Turns the parsed model into character and block formats, each distinct one built once.
class Builder
{
public:
    // Keeps a reference, so the parser must be fully parsed and must outlive the builder.
    explicit Builder(const Parser &p) : p_(p) {}

    // Resolves font and colour numbers against the finished tables. That is why it runs after
    // parsing: the result does not depend on whether a table came before or after the text using
    // it.
    QTextCharFormat charFormat(const CharState &ch)
    {
        const auto it = cache_.constFind(ch);
        if (it != cache_.cend())
            return *it;
        QTextCharFormat f;
        if (const Font *fp = p_.fontFor(ch.font)) {
            const Font &font = *fp;
            if (!font.face.isEmpty())
                f.setFontFamilies(QStringList{font.face});
            static const QFont::StyleHint hints[] = {QFont::AnyStyle, QFont::Serif, QFont::SansSerif,
                                                     QFont::TypeWriter, QFont::Cursive, QFont::Decorative,
                                                     QFont::System, QFont::AnyStyle};
            // The family number is the index into hints. 0 and 7 set no hint.
            if (font.family > 0 && font.family < 7)
                f.setFontStyleHint(hints[font.family]);
            if (font.charset == 2)
                f.setProperty(kCharsetProperty, 2);
        }
        // Always given: text the stream leaves unsized is 12 points, not whatever the
        // document's default font is, so writing it back keeps its size.
        f.setFontPointSize(ch.halfPoints / 2.0);
        f.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(ch.italic);
        f.setFontUnderline(ch.underline);
        f.setFontStrikeOut(ch.strike);
        if (const QRgb *c = colour(ch.fg))
            f.setForeground(QColor(*c));
        if (const QRgb *c = colour(ch.bg))
            f.setBackground(QColor(*c));
        cache_.insert(ch, f);
        return f;
    }

    // Converts twips to layout units without rounding, so an indent that is not a whole number of
    // units keeps its fraction.
    static QTextBlockFormat blockFormat(const ParaState &para)
    {
        QTextBlockFormat f;
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        f.setAlignment(aligns[para.align]);
        f.setLeftMargin(para.li / double(kTwipsPerUnit));
        f.setRightMargin(para.ri / double(kTwipsPerUnit));
        f.setTextIndent(para.fi / double(kTwipsPerUnit));
        return f;
    }

private:
    // Null means "leave the colour unset": for number 0, for numbers beyond the table, and for
    // automatic entries.
    const QRgb *colour(int index) const
    {
        if (index <= 0 || size_t(index) >= p_.colours.size() || p_.colours[size_t(index)].automatic)
            return nullptr;
        return &p_.colours[size_t(index)].rgb;
    }

    const Parser &p_;
    QHash<CharState, QTextCharFormat> cache_;
};

} // namespace

// Uses the same blanks and prefix as the start of parse(), so whatever passes here is not refused
// there as not being RTF. The two must be changed together.
bool isRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

void readRtf(QByteArrayView rtf, QTextDocument &doc, const QString &source)
{
    Parser parser(rtf, source);
    // Everything that throws on bad input happens here, before the first change to doc.
    parser.parse();

    Builder builder(parser);
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false); // also drops the history of the previous content
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    bool first = true;
    for (const Para &para : parser.paras) {
        const QTextBlockFormat bf = Builder::blockFormat(para.fmt);
        const QTextCharFormat mark = builder.charFormat(para.mark);
        // A cleared document already holds one empty block. The first paragraph takes it over;
        // inserting a block for it would leave an empty line at the top.
        if (first) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(mark);
            first = false;
        } else {
            cursor.insertBlock(bf, mark);
        }
        for (const Run &run : para.runs)
            cursor.insertText(run.text, builder.charFormat(run.ch));
    }
    cursor.endEditBlock();
    // Restored only after the content is in, so the load itself cannot be undone. The modified
    // flag is cleared last because the edits above set it.
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
}

} // namespace platform::rtf
