// The registry class's export of a key's subtree as a REGEDIT4 text file, the registry
// editor's import format.
#include "classlib/registry/KivRegistry.h"

#include "classlib/files/KivFileBin.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Hex.h"

namespace library {

using namespace registry;
using platform::Value;
using platform::ValueArray;

// Where the lines go: an open file of the caller's, or kept here until the whole
// subtree is known to export.
class KIVREGISTRY::LineSink
{
public:
    explicit LineSink(KIVFILEBIN *file) : file_(file) {}
    bool isOpen() const { return !file_ || file_->ISOPEN(); }
    void line(const QByteArray &text)
    {
        if (file_)
            file_->WRITELINE(text);
        else
            lines_ << text;
    }
    const QByteArrayList &lines() const { return lines_; }
    QByteArray text() const
    {
        QByteArray out;
        for (const QByteArray &l : lines_)
            out += l + "\r\n";
        return out;
    }

private:
    KIVFILEBIN *file_;
    QByteArrayList lines_;
};

namespace {

// What a file that took a line only in part says when it gives no error of its own.
constexpr int32_t ERROR_WRITE_FAULT = 29;

QByteArray hexByte(uint8_t b)
{
    return platform::NUMBERTOHEX(Value(double(b))).right(2).toLatin1();
}

QByteArray hexBytes(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += hexByte(uint8_t(data.at(i)));
    }
    return out;
}

// A text the importer reads back as it was: no line break or other control character
// inside (a quoted string cannot carry one), and ended by its NUL.
bool quotable(const QByteArray &data)
{
    if (data.isEmpty())
        return true;
    if (data.back() != '\0')
        return false;
    for (qsizetype i = 0; i + 1 < data.size(); ++i) {
        const auto c = uint8_t(data.at(i));
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// A name the importer reads back: a control character (a line break above all) would
// end the line or the name early, and give a file that no longer parses.
bool exportable(const QString &name)
{
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QByteArray escaped(QByteArray text)
{
    text.replace("\\", "\\\\");
    text.replace("\"", "\\\"");
    return text;
}

} // namespace

QByteArray KIVREGISTRY::_EXPORTENTRYTOSTRING(const QString &section, const QString &entry)
{
    uint32_t type = 0;
    bool ok = false;
    const QByteArray data = readData(section, entry, type, ok);
    if (!ok)
        return {};
    QByteArray line = entry.isEmpty() ? QByteArray("@")
                                      : '"' + escaped(platform::toCp1252(entry)) + '"';
    line += '=';
    if (type == REG_SZ && quotable(data)) {
        line += '"' + escaped(data.left(std::max<qsizetype>(0, data.size() - 1))) + '"';
    } else if (type == REG_DWORD && data.size() == 4) {
        const uint32_t n = uint32_t(uint8_t(data[0])) | uint32_t(uint8_t(data[1])) << 8
                           | uint32_t(uint8_t(data[2])) << 16 | uint32_t(uint8_t(data[3])) << 24;
        line += "dword:" + platform::hexWord(n).toLatin1();
    } else if (type == REG_BINARY) {
        line += "hex:" + hexBytes(data);
    } else {
        // The type in hexadecimal, as the importer reads it (a QWORD, 11, is hex(b)).
        line += "hex(" + QByteArray::number(type, 16) + "):" + hexBytes(data);
    }
    return line;
}

bool KIVREGISTRY::exportSection(const QString &section, LineSink &sink)
{
    const QString path = BUILDSUBKEY(section);
    const QByteArray head = '[' + platform::toCp1252(USEKEYSTRING() + QLatin1Char('\\') + path) + ']';
    const ValueArray names = GETENTRIES(section);
    bool sound = exportable(path);
    for (const Value &name : names)
        sound = sound && exportable(name.toText());
    if (!sound) {
        lastError_ = ERROR_INVALID_NAME;
        return false;
    }
    if (!sink.isOpen())
        return true;
    sink.line(head);
    for (const Value &name : names)
        sink.line(_EXPORTENTRYTOSTRING(section, name.toText()));
    sink.line(QByteArray());
    return true;
}

KIVREGISTRY &KIVREGISTRY::_EXPORTSECTIONTOFILE(const QString &section, KIVFILEBIN &file)
{
    LineSink sink(&file);
    exportSection(section, sink);
    return *this;
}

bool KIVREGISTRY::exportTo(const QString &section, LineSink &sink)
{
    if (!KEYEXIST(section) || !exportSection(section, sink))
        return false;
    const ValueArray subs = GETSECTIONS(section);
    for (const Value &s : subs)
        if (!exportTo(subkeyPath(section, s.toText()), sink))
            return false;
    return true;
}

bool KIVREGISTRY::EXPORTTOFILE(const QString &section, const Value &file)
{
    QString path;
    KIVFILEBIN *given = nullptr;
    if (file.isText()) {
        path = file.toText();
    } else if ((given = qobject_cast<KIVFILEBIN *>(file.toObject()))) {
        if (!given->ISOPEN())
            path = given->FILESPEC() ? given->FILESPEC()->FULLPATH() : QString();
    } else {
        classCheckFailed("EXPORTTOFILE", file, "KIVFILEBIN");
        return false;
    }
    if (!KEYEXIST(section))
        return false;
    // Whole or not at all: the lines gather here first, so a name met late in the
    // subtree that no line can carry stops the export before anything is written, into
    // the caller's file as into a file of its own.
    LineSink gathered(nullptr);
    if (given && given->ISOPEN()) {
        if (!exportTo(section, gathered))
            return false;
        // A line that does not go whole (a full disk, a file that takes no writes: a
        // mapped one, one opened for reading) ends the export with the file's own error:
        // the caller must not take a part for the whole.
        for (const QByteArray &line : gathered.lines()) {
            if (given->WRITELINE(line) != uint32_t(line.size()) + 2) {
                lastError_ = int32_t(given->ERRORCODE() ? given->ERRORCODE() : ERROR_WRITE_FAULT);
                return false;
            }
        }
        return true;
    }
    if (path.isEmpty())
        return false;
    // A file of its own goes to disk through a temporary renamed over it, so a failed
    // export never leaves half a file, or none where one was.
    gathered.line("REGEDIT4\r\n");
    if (!exportTo(section, gathered))
        return false;
    const QByteArray text = gathered.text();
    if (!platform::FWriteWhole(platform::FILESPEC(path).FULLPATH(), {{text.constData(), std::size_t(text.size())}})) {
        // Why: a full disk, a folder that is not there or not ours to write ...
        lastError_ = platform::FError();
        return false;
    }
    return true;
}

bool KIVREGISTRY::EXPORTTOFILE(const QString &section, const platform::FILESPEC &file)
{
    return EXPORTTOFILE(section, Value(file.FULLPATH()));
}

} // namespace library
