// Finishes a swap from a fuzzed upkeep journal ("$upkeep.jnl", "VELLORA SWAP 1"), as the
// start-up does in a data folder a crash or another workstation left it in.
// Whatever the journal says, the recovery works inside the data folder only (no file
// beside or above it is moved, replaced or removed), makes no content up, and leaves
// the folder without a journal when it reports success; a journal it does not take
// leaves the folder's files as they were.
//
// Each input gets a data folder of its own fixture files, inside a temporary folder of
// this process that also holds a file and a folder beside the data folder.
#include "FuzzCheck.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <set>

using namespace shell::upkeep;

namespace {

// Every file under root (links as links), by its path relative to root, with its bytes.
std::map<QString, QByteArray> snapshot(const QString &root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            files[name] = "link to " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            files[name] = "folder";
        else
            files[name] = slurp(info.filePath()).value_or(QByteArray("unreadable"));
    }
    return files;
}

// The files a swap works on: temporary copies and the tables they replace, in the names
// the upkeep gives them (the seeds' journals name them).
const char *const kFixture[][2] = {
    {"$layout.dbf", "new layout"}, {"$layout.dbt", "new layout memo"}, {"layout.dbf", "old layout"},
    {"layout.dbt", "old layout memo"}, {"_formats.dbf", "shipped formats"}, {"formats.dbf", "old formats"},
    {"$prname.ntx", "new index"}, {"Prayers.DBF", "prayers in capitals"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    check(root.isValid());
    const QString outside = root.filePath(QStringLiteral("beside"));
    const QString folder = root.filePath(QStringLiteral("data"));
    QDir(folder).removeRecursively();
    QDir(outside).removeRecursively();
    QFile::remove(root.filePath(QStringLiteral("above.dbf")));
    check(QDir().mkpath(folder) && QDir().mkpath(outside));
    put(root.filePath(QStringLiteral("above.dbf")), "the parent's file");
    put(outside + QStringLiteral("/layout.dbf"), "another folder's layout");
    for (const auto &[name, bytes] : kFixture)
        put(folder + QLatin1Char('/') + QString::fromLatin1(name), bytes);
    QDir(folder).mkdir(QStringLiteral("sub"));
    const QByteArray journal(reinterpret_cast<const char *>(data), qsizetype(size));
    put(folder + QLatin1Char('/') + journalName(), journal);

    const std::map<QString, QByteArray> before = snapshot(folder);
    const std::map<QString, QByteArray> aroundBefore = snapshot(root.path());
    const bool done = recoverSwaps(folder);
    const std::map<QString, QByteArray> after = snapshot(folder);

    // Nothing outside the data folder changed.
    std::map<QString, QByteArray> around = snapshot(root.path());
    std::erase_if(around, [](const auto &e) { return e.first.startsWith(QLatin1String("data/")); });
    std::map<QString, QByteArray> aroundThen = aroundBefore;
    std::erase_if(aroundThen, [](const auto &e) { return e.first.startsWith(QLatin1String("data/")); });
    check(around == aroundThen);

    // Files were renamed over others, never made up.
    std::set<QByteArray> contents;
    for (const auto &[name, bytes] : before)
        contents.insert(bytes);
    for (const auto &[name, bytes] : after)
        check(contents.count(bytes) == 1);
    check(after.size() <= before.size());

    if (done)
        check(!after.count(journalName()));
    // A journal that is not whole is not followed: the files stay as they were.
    if (!journal.startsWith("VELLORA SWAP 1\n") || !journal.endsWith("\nEND\n"))
        check(!done && after == before);
    return 0;
}
