/*
 * Checks the RTF reader and writer, and the field value built on them, by feeding byte streams in
 * and comparing what comes out. The reading tests put a stream through readRtf and flatten the
 * resulting document into one compact string, so text, formats and paragraph settings are compared
 * together. Most tests then pass the document through writeRtf and read it again, since a loss in
 * either direction shows up as a difference. The RichText tests hold to another rule: the stored
 * bytes come back untouched until the document is edited. The last two groups separate damage that
 * is read as far as possible from streams that are refused with an ERROR.
 */
#include "platform/rtf/RichText.h"
#include "platform/rtf/Rtf.h"
#include "platform/runtime/Error.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace platform;
using namespace platform::rtf;

namespace {

// A stream as a RichEdit 2.0 control writes it: header, font table, colour table, body.
QByteArray re(const QByteArray &body, const QByteArray &fonts = "{\\f0\\fswiss\\fcharset0 Arial;}",
              const QByteArray &colours = {})
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl" + fonts + "}\r\n";
    // The lone semicolon is entry 0, the automatic colour, so the first colour passed in is \cf1.
    // Without colours the whole table is left out, which the byte-for-byte comparisons rely on.
    if (!colours.isEmpty())
        out += "{\\colortbl ;" + colours + "}\r\n";
    // The line break after the closing brace belongs to the written form too; writesWhatItReads
    // compares it.
    return out + "\\viewkind4\\uc1" + body + "}\r\n";
}

// With `defaults`, what the format leaves unset is shown as the document's default font.
QString describe(const QTextCharFormat &f, const QFont *defaults)
{
    QStringList parts;
    // The property holds a list of families and just the first is shown. An unset property gives
    // an empty list, not a list with an empty name.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        parts << families.first();
    else
        parts << (defaults ? defaults->family() : QStringLiteral("-"));
    // An unset size would read as 0, so the property itself is tested. Rows that expect "<- 12>"
    // rely on this: the reader must set 12 points explicitly while leaving the family unset.
    if (f.hasProperty(QTextFormat::FontPointSize))
        parts << QString::number(f.fontPointSize());
    else
        parts << (defaults ? QString::number(defaults->pointSizeF()) : QStringLiteral("?"));
    // An unset, normal or medium weight shows nothing, so \b0 and text that was never bold look
    // alike here.
    if (f.fontWeight() > QFont::Medium)
        parts << QStringLiteral("B");
    if (f.fontItalic())
        parts << QStringLiteral("I");
    if (f.fontUnderline())
        parts << QStringLiteral("U");
    if (f.fontStrikeOut())
        parts << QStringLiteral("S");
    // Testing for the property keeps "no colour" apart from black: after \cf0 the run must show no
    // fg part at all.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        parts << QStringLiteral("fg") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        parts << QStringLiteral("bg") + f.background().color().name();
    return QLatin1Char('<') + parts.join(QLatin1Char(' ')) + QLatin1Char('>');
}

// One line per paragraph: [alignment and indents in twips], then each run as <format>text.
// An empty paragraph shows the format of its mark, which sets the line's height.
QString describe(const QTextDocument &doc, bool resolved = false)
{
    // A copy, kept in a local so that the pointer taken on the next line stays valid through the
    // loop.
    const QFont defaults = doc.defaultFont();
    // Resolving is meant for comparing a document with its rewritten self: the writer names a font
    // even where the source left it unset, so the unresolved descriptions of the two could differ.
    const QFont *d = resolved ? &defaults : nullptr;
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // With none of the flags tested below, as for an unset alignment, the paragraph shows as
        // L.
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        QString line = QStringLiteral("[") + (a & Qt::AlignHCenter ? u'C' : a & Qt::AlignRight ? u'R' : a & Qt::AlignJustify ? u'J' : u'L');
        // Margins are held in document units and turned back into twips here. The number prints
        // with at most six significant digits, so a tiny rounding error from the conversion does
        // not show and \li720 stays li720.
        if (bf.leftMargin() != 0)
            line += QStringLiteral(" li%1").arg(bf.leftMargin() * kTwipsPerUnit);
        if (bf.rightMargin() != 0)
            line += QStringLiteral(" ri%1").arg(bf.rightMargin() * kTwipsPerUnit);
        if (bf.textIndent() != 0)
            line += QStringLiteral(" fi%1").arg(bf.textIndent() * kTwipsPerUnit);
        line += u']';
        // The length of a block counts its paragraph separator, so 1 means no text. Such a block
        // has no fragments for the loop below, and its format would otherwise go unseen.
        if (b.length() == 1)
            line += describe(b.charFormat(), d);
        // Neighbouring text of equal format comes as one fragment, so a run is shown once however
        // many control words or groups the stream split it into.
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            QString t = it.fragment().text();
            // Tabs and line separators become visible two-character marks. This keeps a line break
            // within a paragraph apart from the real newline that joins paragraphs.
            t.replace(u'\t', QStringLiteral("\\t")).replace(QChar(0x2028), QStringLiteral("\\n"));
            line += describe(it.fragment().charFormat(), d) + t;
        }
        lines << line;
    }
    return lines.join(u'\n');
}

// Describes without resolving, so the default font of the machine running the tests cannot leak
// into the expected strings.
QString read(const QByteArray &rtf)
{
    QTextDocument doc;
    readRtf(rtf, doc);
    return describe(doc);
}

} // namespace

// Qt Test runs the slot with the _data suffix first, then calls its namesake once per row. The
// class has no fields and the tests make their own documents, so no row depends on an earlier one.
class TestRtf : public QObject
{
    Q_OBJECT
private slots:
    // What RichEdit writes for each formatting the program offers.
    void reads_data()
    {
        // Columns must be added before the first row, and their names and types must match the
        // QFETCH calls in the test that reads them.
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        const QByteArray twoFonts = "{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}";
        QTest::newRow("plain") << re("\\pard\\f0\\fs20 Hello\\par\r\n") << "[L]<Arial 10>Hello";
        // One space after a control word ends it and is not text. In "\b0  \i" the second space is
        // therefore the text, shown as a plain run of its own.
        QTest::newRow("styles") << re("\\pard\\f0\\fs20 a \\b bold\\b0  \\i it\\i0  \\ul u\\ulnone  \\b\\i\\ul all\\par\r\n")
                                << "[L]<Arial 10>a <Arial 10 B>bold<Arial 10> <Arial 10 I>it<Arial 10> <Arial 10 U>u"
                                   "<Arial 10> <Arial 10 B I U>all";
        // \fs counts half points: 28 gives 14 and 21 gives 10.5, so sizes must not be rounded to
        // whole points.
        QTest::newRow("fonts and sizes") << re("\\pard\\f0\\fs20 Arial \\f1\\fs28 Times\\fs21  half\\par\r\n", twoFonts)
                                         << "[L]<Arial 10>Arial <Times New Roman 14>Times<Times New Roman 10.5> half";
        // \highlight uses the same table as \cf, so \highlight2 and \cf2 are both yellow. Index 0
        // takes the colour away rather than setting one.
        QTest::newRow("colours") << re("\\pard\\cf1\\f0\\fs20 red\\cf0  auto \\highlight2 marked\\highlight0  \\cf2 yellow\\par\r\n",
                                       "{\\f0\\fswiss\\fcharset0 Arial;}", "\\red255\\green0\\blue0;\\red255\\green255\\blue0;")
                                 << "[L]<Arial 10 fg#ff0000>red<Arial 10> auto <Arial 10 bg#ffff00>marked<Arial 10> "
                                    "<Arial 10 fg#ffff00>yellow";
        QTest::newRow("struck out") << re("\\pard\\f0\\fs20 a \\strike gone\\strike0  b\\par\r\n")
                                    << "[L]<Arial 10>a <Arial 10 S>gone<Arial 10> b";
        // \pard puts the alignment back to left but leaves the character format alone, so Arial 10
        // carries through all four paragraphs.
        QTest::newRow("alignment") << re("\\pard\\qc\\f0\\fs20 c\\par\r\n\\pard\\qr r\\par\r\n\\pard\\qj j\\par\r\n\\pard l\\par\r\n")
                                   << "[C]<Arial 10>c\n[R]<Arial 10>r\n[J]<Arial 10>j\n[L]<Arial 10>l";
        // The second paragraph has no \pard and so inherits the indents of the first; the third
        // one drops them.
        QTest::newRow("indents") << re("\\pard\\fi-360\\li720\\ri360\\f0\\fs20 hanging\\par\r\nsame\\par\r\n\\pard next\\par\r\n")
                                 << "[L li720 ri360 fi-360]<Arial 10>hanging\n[L li720 ri360 fi-360]<Arial 10>same\n[L]<Arial 10>next";
        QTest::newRow("tab and line") << re("\\pard\\f0\\fs20 a\\tab b\\line c\\par\r\n") << "[L]<Arial 10>a\\tb\\nc";
        QTest::newRow("cp1252 escapes") << re("\\pard\\f0\\fs20 Ave Mar\\'eda \\'80 \\'93q\\'94\\par\r\n")
                                        << QStringLiteral("[L]<Arial 10>Ave Mar\u00eda \u20ac \u201cq\u201d");
        QTest::newRow("unicode") << re("\\pard\\f0\\fs20 \\u1488?\\u-10179?\\u-8704?!\\par\r\n")
                                 << QStringLiteral("[L]<Arial 10>\u05d0\U0001F600!");
        // Each \'e0 counts as one fallback character, so x is the first one kept.
        QTest::newRow("uc2 skips two bytes") << re("\\pard\\f0\\fs20{\\uc2\\u1488\\'e0\\'e0x}y\\par\r\n")
                                             << QStringLiteral("[L]<Arial 10>\u05d0xy");
        QTest::newRow("uc0 skips nothing") << re("\\pard\\f0\\fs20\\uc0\\u1488 x\\par\r\n") << QStringLiteral("[L]<Arial 10>\u05d0x");
        QTest::newRow("escaped braces") << re("\\pard\\f0\\fs20 \\{x\\} \\\\\\par\r\n") << "[L]<Arial 10>{x} \\";
        // The size in force at \par belongs to the paragraph mark, so the lone \fs40 paragraph is
        // 20 points high. Four \par give four paragraphs: the last one ends its paragraph without
        // opening a fifth.
        QTest::newRow("empty paragraphs keep their size")
            << re("\\pard\\f0\\fs20 top\\par\r\n\\fs40\\par\r\n\\fs20 end\\par\r\n\\par\r\n")
            << "[L]<Arial 10>top\n[L]<Arial 20>\n[L]<Arial 10>end\n[L]<Arial 10>";
        QTest::newRow("no final par") << QByteArray("{\\rtf1 Hello}") << "[L]<- 12>Hello";
        QTest::newRow("group scope") << re("\\pard\\f0\\fs20 a{\\b\\cf1 b}c\\par\r\n", "{\\f0\\fswiss\\fcharset0 Arial;}", "\\red0\\green0\\blue255;")
                                     << "[L]<Arial 10>a<Arial 10 B fg#0000ff>b<Arial 10>c";
        // \plain goes back to the \deff0 font and 12 points, not to the format the paragraph began
        // with.
        QTest::newRow("plain resets") << re("\\pard\\b\\i\\f0\\fs20 x\\plain y\\par\r\n") << "[L]<Arial 10 B I>x<Arial 12>y";
        // An unknown destination is dropped when marked with \*, while without the mark its text
        // is kept. Of the field, the instruction goes and the result stays, so a, kept, b and link
        // join into one run.
        QTest::newRow("skipped destinations")
            << re("{\\*\\generator Msftedit 5.41.21.2510;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                  "\\pard\\f0\\fs20 a{\\pict\\wmetafile8\\picw10 0102ff}{\\*\\unknown hidden}{\\mydest kept}\\foo b"
                  "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\par\r\n")
            << "[L]<Arial 10>akeptblink";
        // The groups nested in a font entry must not add to its name. \f7 is not in the table, and
        // its text stays in Times New Roman, which is both the font in force and the default.
        QTest::newRow("word font table")
            << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
                          "Times New Roman{\\*\\falt Times};}{\\f1\\fswiss Arial;}}\\f1\\fs24 x\\f0 y\\f7 z\\par}")
            << "[L]<Arial 12>x<Times New Roman 12>yz";
        // Entries without braces of their own are told apart by their semicolons.
        QTest::newRow("flat font table") << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\fmodern Courier;}\\f1 c}")
                                         << "[L]<Courier 12>c";
        // The three braces after \bin3 are raw data; the fourth closes the group. Counting them as
        // braces would end the document before "after".
        QTest::newRow("binary data skipped") << QByteArray("{\\rtf1{\\*\\blob\\bin3 }}}}after}") << "[L]<- 12>after";
        QTest::newRow("code page 1250") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'b3\\'b9}") << QStringLiteral("[L]<- 12>\u0142\u0105");
        // The charset of the font wins over \ansicpg: byte b3 is read by charset 238 although the
        // document says 1252.
        QTest::newRow("font charset 238") << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial CE;}}\\f0 \\'b3}")
                                          << QStringLiteral("[L]<Arial CE 12>\u0142");
        QTest::newRow("unknown code page as 1252") << QByteArray("{\\rtf1\\ansi\\ansicpg9999 \\'e9}") << QStringLiteral("[L]<- 12>\u00e9");
        // Two \' escapes form one character here, so bytes must be gathered before they are
        // decoded; one at a time neither would give U+3042.
        QTest::newRow("shift-jis pair") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}") << QStringLiteral("[L]<- 12>\u3042");
        QTest::newRow("symbols") << QByteArray("{\\rtf1 \\emdash\\endash\\~\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}")
                                 << QStringLiteral("[L]<- 12>\u2014\u2013\u00a0\u2018\u2019\u201c\u201d\u2022");
        QTest::newRow("raw newlines ignored, backslash newline is par") << QByteArray("{\\rtf1 a\r\nb\\\nc}")
                                                                        << "[L]<- 12>ab\n[L]<- 12>c";
        // \par inside nested groups ends the paragraph but not the groups, so e keeps all three
        // formats, and each closing brace then takes one off.
        QTest::newRow("nested groups restore their formats")
            << QByteArray("{\\rtf1 a{\\b b{\\i c{\\ul d\\par e}f}g}h}")
            << "[L]<- 12>a<- 12 B>b<- 12 B I>c<- 12 B I U>d\n[L]<- 12 B I U>e<- 12 B I>f<- 12 B>g<- 12>h";
        // Skipping covers everything inside the destination, even the ordinary \b group.
        // \nonshppict is dropped without a \* mark.
        QTest::newRow("unknown destinations, nested") << QByteArray("{\\rtf1 a{\\*\\x {\\y z}{\\b w}}b{\\*\\shppict{\\pict 00}}"
                                                                    "{\\nonshppict {\\pict x}}{\\*\\bkmkstart p}c}")
                                                      << "[L]<- 12>abc";
        // A paragraph takes the format in force at its \par. The closing brace comes after that,
        // so it restores left alignment for the next paragraph alone.
        QTest::newRow("paragraph formats inside a group last to its par")
            << re("\\pard\\f0\\fs20 {\\qc centred\\par}left\\par\r\n") << "[C]<Arial 10>centred\n[L]<Arial 10>left";
    }
    void reads()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(read(rtf), expected);
        // A field holding the stream gives back every byte while nobody edits it.
        const RichText value(rtf);
        QVERIFY(!value.isChanged());
        QCOMPARE(value.rtf(), rtf);
        // Whatever we read, writing and reading again gives the same text and formats
        // (what the stream left unset comes back as the default font it stood for).
        QTextDocument doc;
        readRtf(rtf, doc);
        QTextDocument again;
        readRtf(writeRtf(doc), again);
        QCOMPARE(describe(again, true), describe(doc, true));
    }

    // \uN is a signed 16-bit number followed by \ucN fallback characters to skip (a
    // \'hh or a control word counts as one). A character beyond the BMP comes as its
    // surrogate pair; what is no whole character reads as U+FFFD, never as another one.
    void unicodeEscapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("fallback as hex") << QByteArray("\\u1488\\'e0x") << QStringLiteral("\u05d0x");
        // The skipped \tab must not leave a tab in the text.
        QTest::newRow("fallback is a control word") << QByteArray("\\u1488\\tab x") << QStringLiteral("\u05d0x");
        QTest::newRow("-32768 is 32768") << QByteArray("\\u-32768?\\u32768?") << QStringLiteral("\u8000\u8000");
        // 65536 - 1000 is 64536, or FC18, which lies above the surrogates and so is a character by
        // itself.
        QTest::newRow("negative is N+65536") << QByteArray("\\u-1000?\\u64536?") << QStringLiteral("\ufc18\ufc18");
        QTest::newRow("pair, negative") << QByteArray("\\u-10179?\\u-8704?x") << QStringLiteral("\U0001F600x");
        QTest::newRow("pair, positive") << QByteArray("\\u55357?\\u56832?x") << QStringLiteral("\U0001F600x");
        // 55348 is D834 and -8930 is DD1E, giving U+1D11E. The sign of one half says nothing about
        // the other.
        QTest::newRow("pair, mixed signs") << QByteArray("\\u55348?\\u-8930?x") << QStringLiteral("\U0001D11Ex");
        QTest::newRow("pair, fallback as hex") << QByteArray("\\u-10179\\'3f\\u-8704\\'3fx") << QStringLiteral("\U0001F600x");
        QTest::newRow("pair, uc0") << QByteArray("\\uc0\\u-10179 \\u-8704 x") << QStringLiteral("\U0001F600x");
        // The fallback bytes of the high half stand between the two halves, so the half must be
        // kept waiting while they are skipped.
        QTest::newRow("pair, two bytes of fallback each")
            << QByteArray("{\\uc2\\u-10179\\'81\\'40\\u-8704\\'81\\'40x}y") << QStringLiteral("\U0001F600xy");
        QTest::newRow("pair, last in the paragraph") << QByteArray("a\\u-10179?\\u-8704?") << QStringLiteral("a\U0001F600");
        // A waiting high half followed by anything but a low half becomes U+FFFD before that next
        // item is handled, so the order of the text is kept.
        QTest::newRow("high, then text") << QByteArray("\\u-10179?x") << QStringLiteral("\ufffdx");
        QTest::newRow("high, then a paragraph end") << QByteArray("\\u-10179?\\par x") << QStringLiteral("\ufffd\nx");
        // The second high half replaces nothing: the first becomes U+FFFD and the second still
        // finds its partner.
        QTest::newRow("high, then a pair") << QByteArray("\\u-10179?\\u-10179?\\u-8704?") << QStringLiteral("\ufffd\U0001F600");
        QTest::newRow("high, last") << QByteArray("a\\u-10179?") << QStringLiteral("a\ufffd");
        QTest::newRow("lone low") << QByteArray("\\u-8704?x") << QStringLiteral("\ufffdx");
        QTest::newRow("low, then high") << QByteArray("\\u-8704?\\u-10179?x") << QStringLiteral("\ufffd\ufffdx");
        // Wrapping -32769 by 65536 would give 7FFF, a wrong but valid character, so the range must
        // be checked before the conversion.
        QTest::newRow("just below -32768") << QByteArray("\\u-32769?x") << QStringLiteral("\ufffdx");
        QTest::newRow("below -32768") << QByteArray("\\u-40000?x") << QStringLiteral("\ufffdx");
        // This number and 65536 below would both come down to character 0 if cut to 16 bits.
        QTest::newRow("-65536") << QByteArray("\\u-65536?x") << QStringLiteral("\ufffdx");
        QTest::newRow("above 65535") << QByteArray("\\u65536?x") << QStringLiteral("\ufffdx");
        // Without a number there is no character and hence no fallback either: b must not be
        // skipped.
        QTest::newRow("no number, no character") << QByteArray("a\\u b") << QStringLiteral("ab");
    }
    void unicodeEscapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QTextDocument doc;
        readRtf(re("\\pard\\f0\\fs20 " + body + "\\par\r\n"), doc);
        QCOMPARE(doc.toPlainText(), text);
        // U+FFFD must survive the trip as well, so the rows with lone halves give the same text
        // the second time.
        QTextDocument again;
        readRtf(writeRtf(doc), again);
        QCOMPARE(again.toPlainText(), text);
    }

    // A face name in the font table is held to the same rule, and cut to length before
    // a pair rather than through it.
    void unicodeInFaceNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("face");
        QTest::newRow("pair") << QByteArray("Noto \\u-10179?\\u-8704?") << QStringLiteral("Noto \U0001F600");
        QTest::newRow("lone halves") << QByteArray("A\\u-10179?B\\u-8704?") << QStringLiteral("A\ufffdB\ufffd");
        QTest::newRow("out of range") << QByteArray("A\\u-40000?") << QStringLiteral("A\ufffd");
        QTest::newRow("pair, uc0") << QByteArray("\\uc0 A\\u-10179 \\u-8704 B") << QStringLiteral("A\U0001F600B");
        QTest::newRow("pair, uc2") << QByteArray("\\uc2 A\\u-10179\\'81\\'40\\u-8704\\'81\\'40B")
                                   << QStringLiteral("A\U0001F600B");
        // These two rows fix the limit at 31 UTF-16 units: 30 letters and a pair make 32, so the
        // whole pair is dropped, while 29 and a pair make 31 and fit.
        QTest::newRow("pair across the length limit")
            << QByteArray(30, 'x') + "\\u-10179?\\u-8704?" << QString(30, u'x');
        QTest::newRow("pair within the length limit")
            << QByteArray(29, 'x') + "\\u-10179?\\u-8704?" << QString(29, u'x') + QStringLiteral("\U0001F600");
    }
    void unicodeInFaceNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, face);
        QTextDocument doc;
        readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil " + name + ";}}\\f0\\fs20 x\\par}", doc);
        QTextCursor at(&doc);
        // A cursor reports the format of the character before it, so position 1 gives that of x.
        at.setPosition(1);
        QCOMPARE(at.charFormat().fontFamilies().toStringList(), QStringList{face});
        QTextDocument again;
        readRtf(writeRtf(doc), again);
        // A cursor belongs to one document, so a new one is needed for the second.
        at = QTextCursor(&again);
        at.setPosition(1);
        QCOMPARE(at.charFormat().fontFamilies().toStringList(), QStringList{face});
    }

    // We write a character beyond the BMP as its surrogate pair, which reads back as
    // that one character; half a character in a document goes out as the replacement
    // character it would read as.
    void writesCharactersBeyondTheBmp()
    {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        const QString text = QStringLiteral("\U0001F600 \U0001D11E\u05d0\U0010FFFD");
        QTextCursor(&doc).insertText(text);
        const QByteArray rtf = writeRtf(doc);
        // U+10FFFD checks the top of the range: its halves DBFF and DFFD go out as -9217 and
        // -8195. The one plain space is text, because a question mark needs no delimiter after it.
        QVERIFY2(rtf.contains("\\fs20\\u-10179?\\u-8704? \\u-10188?\\u-8930?\\u1488?\\u-9217?\\u-8195?\\par"), rtf);
        QTextDocument back;
        readRtf(rtf, back);
        QCOMPARE(back.toPlainText(), text);
        // This document was not given the Arial 10 default, so equal bytes show that the font and
        // size came from the stream.
        QCOMPARE(writeRtf(back), rtf);
        const RichText value = RichText::fromDocument(doc);
        QCOMPARE(value.toPlainText(), text);
        QVERIFY(!value.isChanged());

        QTextDocument halves;
        // The last two units are a low half followed by a high one, which is no pair, so three
        // halves stay single. U+FFFD is 65533 and is written as -3.
        halves.setPlainText(QString(QChar(0xd83d)) + u'x' + QChar(0xde00) + QChar(0xd83d));
        const QByteArray written = writeRtf(halves);
        QVERIFY2(written.contains("\\u-3?x\\u-3?\\u-3?\\par"), written);
        // The document still holds the earlier text; reading must replace it, not add to it.
        readRtf(written, back);
        QCOMPARE(back.toPlainText(), QStringLiteral("\ufffdx\ufffd\ufffd"));
    }

    // Text the stream gives no size is RTF's default 12 points, not the size of the font
    // the field shows unformatted text in, so writing it back keeps its size.
    void unsizedTextIsTwelvePoints()
    {
        // 30 points would be written as \fs60, which makes a leak of the field's font easy to spot
        // below.
        const QFont large(QStringLiteral("Arial"), 30);
        // Covers the ways to have no size: none given yet, an empty paragraph, a bold group, \fs
        // without a number, and \plain after \fs40.
        const QByteArray stored = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 Psalm\\par\\par{\\b 23}\\fs40 x\\fs y"
                                  "\\fs40\\plain z\\par}";
        QTextDocument doc;
        doc.setDefaultFont(large);
        readRtf(stored, doc);
        const QString expected = "[L]<Arial 12>Psalm\n[L]<Arial 12>\n[L]<Arial 12 B>23<Arial 20>x<Arial 12>yz";
        QCOMPARE(describe(doc, true), expected);
        const QByteArray written = writeRtf(doc);
        QVERIFY2(written.contains("\\f0\\fs24 Psalm\\par"), written);
        QVERIFY2(!written.contains("\\fs60"), written);
        QTextDocument back;
        back.setDefaultFont(large);
        readRtf(written, back);
        QCOMPARE(describe(back, true), expected);

        // As a field: unedited it keeps its bytes; edited, the unsized text stays 12 points.
        RichText value(stored);
        // The font is changed after reading here, so the 12 points must already be set on the text
        // itself.
        value.document().setDefaultFont(large);
        QVERIFY(!value.isChanged());
        QCOMPARE(value.rtf(), stored);
        QTextCursor end(&value.document());
        end.movePosition(QTextCursor::End);
        // Typed text takes the format of the character before it, so the mark joins the run of z
        // and "yz!" is written unbroken.
        end.insertText(QStringLiteral("!"));
        QVERIFY2(value.rtf().contains("\\f0\\fs24 Psalm\\par"), value.rtf());
        QVERIFY2(value.rtf().contains(" yz!\\par"), value.rtf());
        QVERIFY(!value.rtf().contains("\\fs60"));
    }

    // Streams in the exact form we write come back byte for byte.
    void writesWhatItReads_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        // The class words \fswiss and \froman must come back as well, so what the reader learns
        // about a font has to reach the writer along with the document.
        const QByteArray twoFonts = "{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}";
        QTest::newRow("plain") << re("\\pard\\f0\\fs20 Hello\\par\r\n");
        QTest::newRow("empty") << re("\\pard\\f0\\fs20\\par\r\n");
        // Fixes the order of the control words (colour, bold, font, size) and shows that just the
        // changes between runs are written.
        QTest::newRow("character formats")
            << re("\\pard\\cf1\\b\\f0\\fs20 Bold red\\cf0\\b0  plain \\i italic\\i0  \\ul under\\ulnone  \\f1\\fs28 Times\\par\r\n",
                  twoFonts, "\\red255\\green0\\blue0;");
        QTest::newRow("struck out") << re("\\pard\\f0\\fs20 a \\strike gone\\strike0  b\\par\r\n");
        // Later paragraphs repeat \pard but not \f0\fs20, because \pard does not reset character
        // formats.
        QTest::newRow("paragraph formats")
            << re("\\pard\\qc\\f0\\fs20 Centre\\par\r\n\\pard\\qr Right\\par\r\n\\pard\\qj Justified text\\par\r\n"
                  "\\pard\\fi-360\\li720\\ri360 Indented\\par\r\n\\pard Left\\par\r\n");
        QTest::newRow("text escapes") << re("\\pard\\f0\\fs20 Ave Mar\\'eda\\tab 1\\line\\'80 \\u1488?\\u-10179?\\u-8704? \\{x\\} \\\\\\par\r\n");
        QTest::newRow("highlight and empty lines")
            << re("\\pard\\f0\\fs20 Top\\par\r\n\\fs32\\par\r\n\\highlight1\\fs20 marked\\highlight0  after\\par\r\n",
                  "{\\f0\\fswiss\\fcharset0 Arial;}", "\\red255\\green255\\blue0;");
        QTest::newRow("symbol font") << re("\\pard\\f0\\fs20 x \\f1\\'b7\\par\r\n",
                                           "{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}");
    }
    void writesWhatItReads()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument doc;
        readRtf(rtf, doc);
        QCOMPARE(writeRtf(doc), rtf);
    }

    // A document made in the program (unset properties come from its default font).
    void writesDocument()
    {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("Plain "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("bold"), bold);
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        // This format sets a colour alone and replaces the bold one, so the writer has to turn
        // bold off with \b0.
        c.insertText(QStringLiteral(" red \u00e9\u05d0"), red);
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignHCenter);
        // The empty character format clears the red, hence the \cf0 at the start of the second
        // paragraph.
        c.insertBlock(centre, QTextCharFormat());
        c.insertText(QStringLiteral("Centred"));
        // No stream has told the class of this Arial, so it is written as \fnil, unlike the fonts
        // in writesWhatItReads. The size comes from the default font, 10 points as \fs20.
        const QByteArray expected = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                                    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                                    "\\viewkind4\\uc1\\pard\\f0\\fs20 Plain \\b bold\\cf1\\b0  red \\'e9\\u1488?\\par\r\n"
                                    "\\pard\\qc\\cf0 Centred\\par\r\n}\r\n";
        QCOMPARE(writeRtf(doc), expected);
        QTextDocument back;
        readRtf(expected, back);
        QCOMPARE(back.toPlainText(), doc.toPlainText());
    }

    void richTextKeepsStoredBytes()
    {
        // Not our own form: extra tables, \lang, odd spacing. Kept as is until edited.
        const QByteArray stored = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}{\\stylesheet{\\s0 Normal;}}"
                                  "\\lang1031\\pard\\plain\\f0\\fs24   Psalm {\\b 23}\\par }";
        RichText text(stored);
        // Of the three spaces after \fs24 one ends the control word and two are text.
        QCOMPARE(text.toPlainText(), QStringLiteral("  Psalm 23"));
        QVERIFY(!text.isChanged());
        QCOMPARE(text.rtf(), stored);

        // The control giving the document its own font is no edit.
        text.document().setDefaultFont(QFont(QStringLiteral("Courier New"), 30));
        QCOMPARE(text.rtf(), stored);

        RichText copy = text;
        QCOMPARE(copy.rtf(), stored);

        QTextCursor c(&text.document());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("!"));
        QVERIFY(text.isChanged());
        // After an edit the stored bytes no longer count and the value is whatever the writer
        // makes of the document.
        QCOMPARE(text.rtf(), writeRtf(text.document()));
        QVERIFY(text.rtf().contains("23!\\par"));
        QCOMPARE(copy.rtf(), stored); // the copy has a document of its own

        // The change state follows the undo history: back at the loaded state, the original bytes
        // are returned again instead of a rewritten form.
        text.document().undo();
        QVERIFY(!text.isChanged());
        QCOMPARE(text.rtf(), stored);

        // A change of format alone is an edit too.
        c.setPosition(2);
        c.setPosition(7, QTextCursor::KeepAnchor);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        c.mergeCharFormat(italic);
        QVERIFY(text.isChanged());
        // Taken before markSaved so that the new stored bytes can be compared with what was last
        // written out.
        const QByteArray edited = text.rtf();
        QVERIFY(edited.contains("\\i Psalm\\i0"));

        text.markSaved();
        QCOMPARE(text.stored(), edited);
        QVERIFY(!text.isChanged());
        QCOMPARE(RichText(edited).toPlainText(), QStringLiteral("  Psalm 23"));
    }

    // Copies carry every paragraph format, the first one's and empty lines' included.
    void richTextCopies()
    {
        const QByteArray stored = re("\\pard\\qc\\f0\\fs40\\par\r\n\\fs20 x\\par\r\n\\pard\\li720\\fs60\\par\r\n");
        RichText original(stored);
        const RichText unchanged = original;
        // Writes the document itself, because rtf() would return the stored bytes and hide a
        // format lost in copying.
        QCOMPARE(writeRtf(unchanged.document()), stored);
        QVERIFY(!unchanged.isChanged());

        QTextCursor(&original.document()).insertText(QStringLiteral("y"));
        // Assigned to an existing value, to cover the assignment operator after the copy
        // constructor above.
        RichText changed;
        changed = original;
        QVERIFY(changed.isChanged());
        QCOMPARE(changed.rtf(), original.rtf());
        // The helper ends with a brace and a line break; cutting these three characters leaves a
        // prefix. The typed y takes the 20 points of the empty paragraph's mark.
        QVERIFY(changed.rtf().startsWith(re("\\pard\\qc\\f0\\fs40 y\\par").chopped(3)));
    }

    void richTextPlainValue()
    {
        // Bytes that are no RTF are taken as plain text: the line break makes two paragraphs and
        // byte e9 reads as an accented e.
        const QByteArray stored = "The Lord is my shepherd;\r\nI shall not want. \xe9";
        RichText text(stored);
        QCOMPARE(text.document().blockCount(), 2);
        QCOMPARE(text.toPlainText(), QStringLiteral("The Lord is my shepherd;\nI shall not want. \u00e9"));
        QCOMPARE(text.rtf(), stored);
        // An edited plain value turns into RTF, since a document with formats has no plain form to
        // go back to.
        QTextCursor(&text.document()).insertText(QStringLiteral(">"));
        QVERIFY(isRtf(text.rtf()));

        RichText empty;
        // An empty value gives no bytes at all, not an RTF shell around nothing.
        QCOMPARE(empty.rtf(), QByteArray());
        QCOMPARE(RichText(QByteArray()).toPlainText(), QString());

        QTextDocument doc;
        doc.setPlainText(QStringLiteral("made here"));
        const RichText made = RichText::fromDocument(doc);
        QCOMPARE(made.rtf(), writeRtf(doc));
        QVERIFY(!made.isChanged());
    }

    // Damaged or hostile streams: read as far as they make sense, never crash or hang.
    void toleratesDamage_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 {\\b bold {\\i more") << "bold more";
        // Reading ends at the brace that closes the outermost group, and what follows is ignored.
        QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}} b {") << "a";
        QTest::newRow("unbalanced inside") << QByteArray("{\\rtf1 a}b}") << "a";
        // The values lie beyond 32 bits on purpose; parsing must not overflow, and the text around
        // them must stay whole.
        QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999999999 a\\li-99999999999 b\\cf4294967296 c"
                                                    "\\f-2147483649 d\\uc99999999999 e}")
                                      << "abcde";
        QTest::newRow("huge unicode") << QByteArray("{\\rtf1 \\u99999999999?x\\u-99999999999?y}") << QStringLiteral("\ufffdx\ufffdy");
        QTest::newRow("lone surrogates") << QByteArray("{\\rtf1 \\u-10179?x\\u-8704?}") << QStringLiteral("\ufffdx\ufffd");
        QTest::newRow("truncated hex") << QByteArray("{\\rtf1 a\\'4") << "a";
        // With bad digits just the \' is dropped and the characters after it are kept as text.
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb}") << "azzb";
        QTest::newRow("trailing backslash") << QByteArray("{\\rtf1 a\\") << "a";
        QTest::newRow("truncated unicode") << QByteArray("{\\rtf1 a\\u") << "a";
        // A length beyond the end takes all that is left, while the negative one below takes
        // nothing.
        QTest::newRow("bin past the end") << QByteArray("{\\rtf1 a\\bin999999 xyz") << "a";
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
        QTest::newRow("long control word") << QByteArray("{\\rtf1 a\\" + QByteArray(100000, 'b') + " c}") << "ac";
        QTest::newRow("long number") << QByteArray("{\\rtf1 a\\fs" + QByteArray(100000, '9') + " c}") << "ac";
        // U+FDD0 and U+FFFC become U+FFFD, while U+2029 and U+2028 both show as newlines. The
        // literal is split after \x01 because the b would otherwise count as another hex digit.
        QTest::newRow("control characters") << QByteArray("{\\rtf1 a\\'00\\'0d\\'0a\\u64976?\\u65532?\\u8233?\\u8232?\x01" "b}")
                                            << QStringLiteral("a\ufffd\ufffd\n\nb");
        // The length is given because the constructor would otherwise stop at the first zero byte.
        QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b}\0", 12) << "ab";
        // The fallback count stops at the closing brace: a is skipped, but b outside the group is
        // not.
        QTest::newRow("uc skips over group end") << QByteArray("{\\rtf1 {\\uc5\\u1488 a}b}") << QStringLiteral("\u05d0b");
        QTest::newRow("endless font name") << QByteArray("{\\rtf1{\\fonttbl{\\f0 " + QByteArray(100000, 'x') + "}}\\f0 a}") << "a";
        // With the outermost group this makes exactly kMaxGroupDepth levels, the deepest nesting
        // accepted; refuses_data goes one deeper.
        QTest::newRow("nested just under the limit")
            << QByteArray("{\\rtf1 " + QByteArray(kMaxGroupDepth - 1, '{') + "deep" + QByteArray(kMaxGroupDepth - 1, '}') + "}")
            << "deep";
        // Bold switches on and off 20000 times, giving as many short runs, so work that grows with
        // the square of the run count would be felt.
        QByteArray toggles("{\\rtf1 ");
        for (int i = 0; i < 20000; ++i)
            toggles += i % 2 ? "\\b0 x{}" : "\\b y{}";
        // A null string means that the text is not compared; the test checks isNull, so an empty
        // expected text would still count.
        QTest::newRow("many runs") << toggles + "}" << QString();
        QTest::newRow("many paragraphs") << QByteArray("{\\rtf1 " + QByteArray(20000, 'p').replace("p", "\\par ") + "z}")
                                         << QString();
    }
    void toleratesDamage()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument doc;
        readRtf(rtf, doc);
        if (!text.isNull())
            QCOMPARE(doc.toPlainText(), text);
        QTextDocument again;
        readRtf(writeRtf(doc), again);
        QCOMPARE(again.toPlainText(), doc.toPlainText());
        // Once written, the form must be stable: a second read and write may not change a byte.
        QCOMPARE(writeRtf(again), writeRtf(doc));
        const RichText value(rtf);
        // Damaged input is also kept byte for byte as long as nobody edits it.
        QCOMPARE(value.rtf(), rtf);
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<uint>("genCode");
        QTest::newRow("not rtf") << QByteArray("Psalm 23") << uint(EG_DATATYPE);
        // The reader refuses empty input, although a RichText accepts it as an empty value.
        QTest::newRow("empty") << QByteArray() << uint(EG_DATATYPE);
        QTest::newRow("nested too deep") << QByteArray("{\\rtf1 " + QByteArray(kMaxGroupDepth, '{') + "x") << uint(EG_LIMIT);
        // The limit must stop this early; handling a million open groups by recursion could
        // exhaust the stack.
        QTest::newRow("nested far too deep") << QByteArray("{\\rtf1 " + QByteArray(1000000, '{')) << uint(EG_LIMIT);
        QByteArray fonts("{\\rtf1{\\fonttbl");
        // Runs up to and including kMaxFonts, one entry more than the limit.
        for (int i = 0; i <= kMaxFonts; ++i)
            fonts += "{\\f" + QByteArray::number(i) + " F;}";
        QTest::newRow("too many fonts") << fonts + "}x}" << uint(EG_LIMIT);
        QTest::newRow("too many colours") << QByteArray("{\\rtf1{\\colortbl " + QByteArray(kMaxColours + 1, ';') + "}x}")
                                          << uint(EG_LIMIT);
    }
    void refuses()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(uint, genCode);
        QTextDocument doc;
        // Gives the document known content, so a refusal that comes halfway through a stream can
        // be seen to leave it alone.
        doc.setPlainText(QStringLiteral("before"));
        try {
            // The third argument names the source of the stream and must come back in the FILENAME
            // of the error.
            readRtf(rtf, doc, QStringLiteral("LAYOUTS.DBT"));
            QFAIL("accepted");
        } catch (const ERROR &e) {
            QCOMPARE(e.SUBSYSTEM, QStringLiteral("RTF"));
            QCOMPARE(e.GENCODE, genCode);
            QCOMPARE(e.FILENAME, QStringLiteral("LAYOUTS.DBT"));
            QVERIFY(!e.DESCRIPTION.isEmpty());
        }
        QCOMPARE(doc.toPlainText(), QStringLiteral("before")); // left as it was
        // Limited to EG_LIMIT because RichText takes input that is not RTF as plain text and so
        // does not throw for it.
        if (genCode == EG_LIMIT)
            QVERIFY_THROWS_EXCEPTION(ERROR, RichText{rtf});
    }
};

// Creates the application object that fonts and documents need before the tests run. The moc
// output is included afterwards because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestRtf)
#include "test_rtf.moc"
