// Writes seed inputs for fuzz_journal: the journals the upkeep writes when it swaps a
// table and its memo, a shipped table into place, a restored set with its index, and
// one file alone, each caught the moment it is written (a refused rename keeps it), over
// the files fuzz_journal puts in its data folder; and journals a damaged or hostile
// folder could hold (cut short, names reaching out of the folder).
#include "SeedFolder.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace shell::upkeep;

int main(int argc, char **argv)
{
    SeedFolder seeds;
    if (!seeds.open(argc, argv))
        return 2;
    const auto put = [&](const QByteArray &bytes) { seeds.put(bytes); };

    const std::vector<std::vector<SwapPair>> swaps = {
        {{QStringLiteral("$layout.dbt"), QStringLiteral("layout.dbt")}, {QStringLiteral("$layout.dbf"), QStringLiteral("layout.dbf")}},
        {{QStringLiteral("_formats.dbf"), QStringLiteral("formats.dbf")}},
        {{QStringLiteral("$layout.dbf"), QStringLiteral("layout.dbf")},
         {QStringLiteral("$prname.ntx"), QStringLiteral("prname.ntx")},
         {QStringLiteral("formats.dbf"), QStringLiteral("prayers.dbf")}},
    };
    for (const std::vector<SwapPair> &pairs : swaps) {
        QTemporaryDir folder;
        for (const SwapPair &p : pairs) {
            QFile f(folder.filePath(p.temp));
            if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
                seeds.fail(QStringLiteral("cannot make ") + f.fileName());
        }
        const QString journal = folder.filePath(journalName());
        QByteArray caught;
        // The first rename of the swap itself is refused: the journal stays as written.
        const platform::ScopedHook hook(fileStepHook(), FileStepHook([&](const QString &step, const QString &file) {
            if (step != QLatin1String("RENAME") || file.endsWith(journalName()))
                return true;
            QFile f(journal);
            if (caught.isEmpty() && f.open(QIODevice::ReadOnly))
                caught = f.readAll();
            return false;
        }));
        commitSwap(folder.path(), pairs);
        if (caught.isEmpty())
            seeds.fail(QStringLiteral("no journal caught"));
        put(caught);
        put(caught.left(caught.size() - 4)); // cut short before its end line
    }
    put("VELLORA SWAP 1\nEND\n");
    put("VELLORA SWAP 1\n..\\above.dbf\tlayout.dbf\nEND\n");
    put("VELLORA SWAP 1\n$layout.dbf\t..\\beside\\layout.dbf\nEND\n");
    put("VELLORA SWAP 1\n$layout.dbf\tsub\nlayout.dbt\t$upkeep.jnl\nEND\n");
    return seeds.result();
}
