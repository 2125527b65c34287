// Reads the printing preferences from a fuzzed sysset.dbf as the start-up does, then
// stores the other values as the "Preferences" dialog's "&Update" does.
// Any table must end in values or in the defaults, never a crash; a store that reports
// success reads back as stored; one that fails leaves the table exactly as it was, as the
// dialog tells the user ("Nothing was changed").
//
// Each input is a sysset.dbf in a data folder of its own inside a temporary folder of
// this process.
#include "FuzzCheck.h"
#include "shell/upkeep/StartupUpkeep.h"
#include "tools/SysSet.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

using namespace shell::upkeep;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    check(root.isValid());
    const QString folder = root.filePath(QStringLiteral("data"));
    QDir(folder).removeRecursively();
    check(QDir().mkpath(folder));
    const QString table = folder + QStringLiteral("/sysset.dbf");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    put(table, bytes);

    const Preferences read = loadPreferences(folder);
    const Preferences other{!read.LPMFEDGE, !read.LRITEDGE, !read.LPSETSIZ};
    const std::optional<QByteArray> before = slurp(table);
    // Held: the table took them (even where the disk failed to finish the save);
    // otherwise it is left exactly as it was.
    const tools::StoredPreferences stored = tools::storePreferences(table, other);
    if (stored.held)
        check(loadPreferences(folder) == other);
    else
        check(slurp(table) == before);
    return 0;
}
