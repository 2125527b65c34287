// Reads fuzzed bytes as RTF, writes the document back and reads that again.
// Any input must end in a document or an ERROR, never a crash, a hang or a read out
// of bounds; the document holds whole characters only (no lone surrogate in its text
// or face names); and what we write must read back to the same text.
//
// Seeds: fuzz_rtf_seeds corpus/rtf, then fuzz_rtf corpus/rtf with
// ASAN_OPTIONS=leak_check_at_exit=0 (the application lives to the end of the process,
// so fontconfig still holds its caches at exit; leaks within an input are still found).
#include "platform/rtf/RichText.h"
#include "platform/rtf/Rtf.h"
#include "platform/runtime/Error.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

using namespace platform;

static bool wholeCharacters(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return false;
    }
    return true;
}

static bool wholeCharacters(const QTextDocument &doc)
{
    if (!wholeCharacters(doc.toRawText()))
        return false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            for (const QString &face : it.fragment().charFormat().fontFamilies().toStringList())
                if (!wholeCharacters(face))
                    return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Layout needs fonts, and fonts need an application.
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rtf";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!rtf::isRtf(bytes))
        bytes.prepend("{\\rtf1 "); // spend the effort on the reader, not its first check
    try {
        QTextDocument doc;
        rtf::readRtf(bytes, doc);
        if (!wholeCharacters(doc))
            std::abort();
        const QByteArray written = rtf::writeRtf(doc);
        QTextDocument again;
        rtf::readRtf(written, again);
        if (again.toRawText() != doc.toRawText())
            std::abort();
        if (rtf::writeRtf(again) != written)
            std::abort();
        if (size < 4096)
            (void)doc.size(); // lay it out: sizes and indents must stay sane for the layout
        rtf::RichText value(bytes);
        if (value.isChanged() || value.rtf() != bytes)
            std::abort();
    } catch (const ERROR &) {
        // A clear error is the right answer to a stream beyond our limits.
    }
    return 0;
}
