// Writes seed inputs for fuzz_rtf: a stream as RichEdit writes one with every format we
// read, one in our own form from a document (characters beyond the BMP included), the
// ways \uN and its fallback come (surrogate pairs as negative and positive numbers,
// with \'hh fallback, \uc0 and \uc2, lone halves, values out of range), a word
// processor's stream full of destinations we skip, and text with no \fs or font table.
#include "platform/rtf/Rtf.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(out.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            ok = false;
        }
    };

    put(QStringLiteral("richedit"),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fcharset238 Times New Roman CE;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\qc\\cf1\\b\\f0\\fs28 In Loving Memory\\cf0\\b0\\par\r\n"
        "\\pard\\fi-360\\li720\\ri360\\qj\\i Ave Mar\\'eda\\i0\\tab \\ul one\\ulnone\\line \\highlight2 two\\highlight0"
        " \\f1\\'b3\\'b9 \\f2\\'b7\\f0  \\u1488?\\emdash\\~\\{x\\}\\\\\\par\r\n"
        "\\pard\\qr\\fs40\\par\r\n\\fs20 end\\par\r\n}\r\n");

    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Amen \U0001F54A \U0001D11E \u05d0\u20ac"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    cursor.insertText(QStringLiteral(" \U0001F339"), bold);
    put(QStringLiteral("ours"), platform::rtf::writeRtf(doc));

    put(QStringLiteral("unicode"),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Noto \\u-10179?\\u-8704?;}}\\f0\\fs24 "
        "\\u-10179?\\u-8704? \\u55357?\\u56832? \\u55348?\\u-8930? \\u-10179\\'3f\\u-8704\\'3f "
        "{\\uc0\\u-10179 \\u-8704 } {\\uc2\\u-10179\\'81\\'40\\u-8704\\'81\\'40}\\par\r\n"
        "\\u-10179?x \\u-8704?y \\u-8704?\\u-10179? \\u-10179?\\u-10179?\\u-8704?\\par\r\n"
        "\\u-32768?\\u-1?\\u65535?\\u-32769?\\u65536?\\u-65536? \\u1488\\tab x\\u b\\par\r\n}\r\n");

    put(QStringLiteral("word"),
        "{\\rtf1\\ansi\\ansicpg1250\\uc1\\deff0{\\fonttbl{\\f0\\froman\\fcharset238\\fprq2{\\*\\panose 02020603050405020304}"
        "Times New Roman{\\*\\falt Times};}{\\f1\\fmodern\\fcharset128\\cpg932 MS Mincho;}}"
        "{\\colortbl;\\red0\\green0\\blue255;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
        "{\\*\\generator Msftedit 5.41.21.2510;}\\pard\\plain\\f0\\fs24 \\'b3\\'b9 {\\f1 \\'82\\'a0}"
        "{\\pict\\wmetafile8\\picw10 0102ff}{\\*\\blob\\bin3 }}}}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}"
        "{\\upr{ansi}{\\*\\ud{uni\\u8217\\'92}}}\\cell\\row\\page\\sect\\par}");

    put(QStringLiteral("unsized"), "{\\rtf1 Psalm {\\b 23}\\par\\fs40 big\\fs plain\\plain  again\\par}");

    return ok ? 0 : 1;
}
