// Writes seed inputs for fuzz_journal: the journals the upkeep writes when it swaps a
// table and its memo, a shipped table into place, a restored set with its index, and
// one file alone, each caught the moment it is written (a refused rename keeps it), over
// the files fuzz_journal puts in its data folder; and journals a damaged or hostile
// folder could hold (cut short, names reaching out of the folder).
#include "shell/upkeep/UpkeepFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace shell::upkeep;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;
    int n = 0;
    const auto put = [&](const QByteArray &bytes) {
        QFile f(out.filePath(QStringLiteral("seed%1").arg(++n)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            ok = false;
        }
    };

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
            ok = f.open(QIODevice::WriteOnly) && f.write("x") == 1 && ok;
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
        if (caught.isEmpty()) {
            std::fprintf(stderr, "no journal caught\n");
            ok = false;
        }
        put(caught);
        put(caught.left(caught.size() - 4)); // cut short before its end line
    }
    put("VELLORA SWAP 1\nEND\n");
    put("VELLORA SWAP 1\n..\\above.dbf\tlayout.dbf\nEND\n");
    put("VELLORA SWAP 1\n$layout.dbf\t..\\beside\\layout.dbf\nEND\n");
    put("VELLORA SWAP 1\n$layout.dbf\tsub\nlayout.dbt\t$upkeep.jnl\nEND\n");
    return ok ? 0 : 1;
}
