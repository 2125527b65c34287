// Reads fuzzed bytes as an INI file through the INI class, writes every entry it read
// into a new file through the class's writes and reads that back: the same sections,
// keys and values. Then changes the fuzzed file itself (a section added and removed
// again) and reads it once more: still the same entries. Nothing may crash, and no read
// of an entry that is listed may miss it.
//
// The files are in a temporary folder of this process, in memory where the system has
// one (every change is synced to disk).
#include "FuzzCheck.h"
#include "classlib/files/KivIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

using library::KIVINIFILE;
using platform::Value;

namespace {

struct Section
{
    QString name;
    std::vector<std::pair<QString, QString>> entries;
    bool operator==(const Section &) const = default;
};

// What a read of the file gives, entry by entry.
std::vector<Section> readAll(KIVINIFILE &ini)
{
    static const QString missing = QStringLiteral("\x01missing");
    std::vector<Section> out;
    for (const Value &s : ini.GETSECTIONS()) {
        Section sec{s.toText(), {}};
        for (const Value &k : ini.GETENTRIES(sec.name)) {
            const QString value = ini.GETSTRING(sec.name, k.toText(), missing).toText();
            check(value != missing);
            sec.entries.emplace_back(k.toText(), value);
        }
        out.push_back(std::move(sec));
    }
    return out;
}

size_t entryCount(const std::vector<Section> &sections)
{
    size_t n = 0;
    for (const Section &s : sections)
        n += s.entries.size() + 1;
    return n;
}

// A section and a key name for a caller's writes, made from the input's first two lines:
// printable ASCII stands for itself, any other byte for one of the characters below,
// most of which Windows-1252 cannot hold (a file read from the fuzzed bytes never
// gives such a name, but a caller may).
std::pair<QString, QString> namesFrom(const uint8_t *data, size_t size)
{
    static const char16_t *const others[] = {u"\u03A9", u"\u0115", u"\u0416", u"\u4E2D", u"\U0001F54A", u"\xD800",
                                             u"\u0160", u"\u20AC", u"\u00E9", u"\u017F", u"\u212A", u"\u0130",
                                             u"\u0131", u"\u0153", u"\t", u"\u00B5"};
    QString names[2];
    size_t line = 0;
    for (size_t i = 0; i < size && line < 2 && names[line].size() < 40; ++i) {
        const uint8_t b = data[i];
        if (b == '\n')
            ++line;
        else if (b >= 0x20 && b < 0x7F)
            names[line] += QLatin1Char(char(b));
        else
            names[line] += QString::fromUtf16(others[b % std::size(others)]);
    }
    return {names[0], names[1]};
}

QString folder()
{
    const QString shm = QStringLiteral("/dev/shm");
    return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root(folder() + QStringLiteral("/fuzz_ini-XXXXXX"));
    check(root.isValid());
    const QString file = root.filePath(QStringLiteral("fuzzed.ini"));
    const QString copy = root.filePath(QStringLiteral("copy.ini"));
    QFile::remove(file);
    QFile::remove(copy);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    put(file, input);

    KIVINIFILE in(file);
    const std::vector<Section> before = readAll(in);
    // Reads that find what they ask for write nothing.
    check(slurp(file) == input);

    // Names from the caller: a read of a missing entry writes it once, however often it
    // is asked, and a write reads back as written, or is refused and makes no file.
    {
        const auto [section, key] = namesFrom(data, size);
        const QString path = root.filePath(QStringLiteral("names.ini"));
        QFile::remove(path);
        KIVINIFILE names(path);
        check(names.GETSTRING(section, key, QStringLiteral("d")).toText() == QStringLiteral("d"));
        const std::optional<QByteArray> once = slurp(path);
        check(names.GETSTRING(section, key, QStringLiteral("d")).toText() == QStringLiteral("d"));
        check(slurp(path) == once);
        QFile::remove(path);
        names.WRITESTRING(section, key, QStringLiteral("written"));
        check(names.GETSTRING(section, key, QStringLiteral("d")).toText() == QStringLiteral("written")
              || !QFile::exists(path));
    }

    // Each write is a whole synced rewrite: a file of very many entries takes too long.
    if (entryCount(before) > 200)
        return 0;

    KIVINIFILE out(copy);
    for (const Section &s : before)
        for (const auto &[key, value] : s.entries)
            out.WRITESTRING(s.name, key, value);
    std::vector<Section> copied = readAll(out);
    // A section without entries is not made by writing entries.
    std::vector<Section> expected;
    for (const Section &s : before)
        if (!s.entries.empty())
            expected.push_back(s);
    check(copied == expected);

    const QString marker = QStringLiteral("Fuzz marker section");
    for (const Section &s : before)
        if (s.name.compare(marker, Qt::CaseInsensitive) == 0)
            return 0;
    in.WRITESTRING(marker, QStringLiteral("k"), QStringLiteral("v"));
    in.DELETESECTION(marker);
    check(readAll(in) == before);
    return 0;
}
