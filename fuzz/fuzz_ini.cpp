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
    {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    KIVINIFILE in(file);
    const std::vector<Section> before = readAll(in);
    // Reads that find what they ask for write nothing.
    {
        QFile f(file);
        check(f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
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
