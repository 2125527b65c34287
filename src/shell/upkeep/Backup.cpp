#include "shell/upkeep/Backup.h"

#include "platform/db/DbCommands.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <sys/stat.h>
#include <optional>
#include <vector>

namespace shell::upkeep {

namespace {

const QString kPrayerIndex = QStringLiteral("prname.ntx");

// The temporary name a file of the set is written under before the swap. A table and
// its memo file keep a matching pair of names ("$layout.dbf", "$layout.dbt"), so the
// copy can be opened and read whole before it replaces anything.
QString tempName(const QString &name) { return QStringLiteral("$") + name; }

// The busy pointer on the shell's window while a command works; taken off before any
// message.
class BusyPointer
{
public:
    explicit BusyPointer(QWidget *window) : window_(window)
    {
        if (window_)
            window_->setCursor(Qt::WaitCursor);
    }
    ~BusyPointer() { reset(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    void reset()
    {
        if (window_)
            window_->unsetCursor();
        window_ = nullptr;
    }

private:
    QPointer<QWidget> window_;
};

void warn(QWidget *owner, const QString &caption, const QString &text)
{
    platform::WARNINGBOX box(owner, caption, text);
    box.SHOW();
    box.DESTROY();
}

bool statOf(const QString &name, struct stat &st)
{
    return ::stat(QFile::encodeName(platform::resolvePath(name)).constData(), &st) == 0;
}

// The text form of a folder name for the same-folder test.
QString folderText(const QString &folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.toUpper();
}

// The tables of the set the restore holds exclusively until the swap is done.
const QStringList &heldTables()
{
    static const QStringList tables = {QStringLiteral("formats.dbf"), QStringLiteral("layout.dbf"), QStringLiteral("prayers.dbf")};
    return tables;
}

// Copies each file of the set from one folder into another under its temporary name;
// every copy is attempted. False when any failed or would have copied a file onto itself.
bool copySet(const QString &from, const QString &to)
{
    bool ok = true;
    for (const QString &name : backupSet()) {
        const QString source = joinPath(from, name);
        // A target that is its own source (a link to it) is neither written nor removed.
        if (sameFile(source, joinPath(to, name)) || sameFile(source, joinPath(to, tempName(name))) ||
            !copyFile(source, joinPath(to, tempName(name))))
            ok = false;
    }
    return ok;
}

// Each table of the copied set must open with its memo file and read whole.
bool copiesReadable(const QString &folder)
{
    for (const QString &name : heldTables())
        if (!tableReadable(joinPath(folder, tempName(name))))
            return false;
    return true;
}

std::vector<SwapPair> setPairs()
{
    std::vector<SwapPair> pairs;
    for (const QString &name : backupSet())
        pairs.push_back({tempName(name), name});
    return pairs;
}

// The temporary files go, unless an unfinished swap still needs them.
void eraseTemps(const QString &folder, const QStringList &extra = {})
{
    if (fileExists(joinPath(folder, journalName())))
        return;
    for (const QString &name : backupSet() + extra)
        eraseFile(joinPath(folder, tempName(name)));
}

// The prayer index of the restored prayer table, built on its copy so that it goes in
// with the tables.
bool buildRestoredIndex(const QString &folder)
{
    const QString table = joinPath(folder, tempName(QStringLiteral("prayers.dbf")));
    const QString index = joinPath(folder, tempName(kPrayerIndex));
    return eraseFile(index) && guardedTableWork([&] {
               WorkAreaHold prayers;
               return prayers.open(table, QStringLiteral("prayers"), false) &&
                      command("DBCREATEINDEX", index, [&] { return platform::db::DBCREATEINDEX(index, QStringLiteral("PRNAME")); });
           });
}

} // namespace

platform::Hook<int> &backupWaitHook()
{
    static platform::Hook<int> hook(10000);
    return hook;
}

const QStringList &backupSet()
{
    static const QStringList set = {QStringLiteral("formats.dbf"), QStringLiteral("layout.dbf"), QStringLiteral("layout.dbt"),
                                    QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt")};
    return set;
}

bool NEWERDATE(const QString &first, const QString &second)
{
    const platform::FILESPEC a(first);
    const platform::FILESPEC b(second);
    if (!a.FIND() || !b.FIND())
        return false;
    const QDate da = a.DATECHANGED();
    const QDate db = b.DATECHANGED();
    if (!da.isValid() || !db.isValid())
        return false;
    if (da != db)
        return da > db;
    return a.TIMECHANGED() > b.TIMECHANGED();
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return statOf(a, sa) && statOf(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFolder(const QString &a, const QString &b)
{
    if (folderText(a) == folderText(b))
        return true;
    const QString ra = platform::resolvePath(withSeparator(a.trimmed()));
    const QString rb = platform::resolvePath(withSeparator(b.trimmed()));
    const QString ca = QFileInfo(ra).canonicalFilePath();
    const QString cb = QFileInfo(rb).canonicalFilePath();
    if (!ca.isEmpty() && ca == cb)
        return true;
    return sameFile(ra, rb);
}

// Backup and restore begin alike: the confirmation, the folder, and the rule that the
// folder is not the data folder itself. Empty when the command ends there, with the
// command's answer in answer.
static std::optional<QString> pickSetFolder(QWidget *owner, int mode, const QString &defaultFolder, const QString &title,
                                            const QString &sameFolderText, bool &answer)
{
    {
        DLGBACKUP confirm(owner, mode, defaultFolder);
        if (showModal(confirm) != 1) {
            answer = false;
            return std::nullopt;
        }
    }
    const QString picked = chooseFolder(owner, title, joinPath(defaultFolder, QStringLiteral("backup"))).trimmed();
    if (picked.isEmpty()) {
        answer = true;
        return std::nullopt;
    }
    const QString folder = withSeparator(picked);
    bool same = false;
    {
        BusyPointer busy(owner);
        same = sameFolder(folder, defaultFolder);
    }
    if (same) {
        warn(owner, QStringLiteral("WARNING!!!"), sameFolderText);
        answer = false;
        return std::nullopt;
    }
    return folder;
}

bool saveDataFiles(ShellAccess &shell, const QString &defaultFolder)
{
    QWidget *owner = shell.ownerWindow();
    bool answer = true;
    const std::optional<QString> folder =
        pickSetFolder(owner, 1, defaultFolder, QStringLiteral("Select folder to which data files will be copied."),
                      QStringLiteral("Backup FAILED! Destination folder can not be the same as the source folder. Choose another destination."), answer);
    if (!folder)
        return answer;
    const QString picked = *folder;
    BusyPointer busy(owner);
    for (const QString &name : backupSet()) {
        if (!fileExists(joinPath(defaultFolder, name))) {
            busy.reset();
            warn(owner, QStringLiteral("WARNING!!!"), QStringLiteral("Data file missing, backup is unusable and will be terminated."));
            return true;
        }
    }

    // An earlier backup into this folder that a crash cut short is finished first. It
    // touches the backup folder only, so it is done before every workstation's saves
    // are made to wait.
    const bool recovered = recoverSwaps(picked);

    // The set is read while no one writes to it, so each table goes with its own memo
    // file; saves wait the few moments of the copy.
    QStringList tables;
    for (const QString &name : heldTables())
        tables << joinPath(defaultFolder, name);
    WriterHold hold;
    const WriterHold::Result held = hold.take(tables, backupWaitHook().get());
    if (held == WriterHold::Result::Busy) {
        busy.reset();
        warn(owner, QStringLiteral("WARNING!!!"),
             QStringLiteral("Backup FAILED! The data files are in use by another workstation. Wait until it has "
                            "finished with them, and try again."));
        return true;
    }

    // The new set goes in beside the old one and replaces it only once it is whole.
    bool ok = held == WriterHold::Result::Held && recovered && copySet(defaultFolder, picked);
    hold.release();
    ok = ok && copiesReadable(picked) && commitSwap(picked, setPairs());
    eraseTemps(picked);
    busy.reset();
    if (!ok) {
        warn(owner, QStringLiteral("WARNING!!!"), QStringLiteral("An error has occurred, backup is unusable and will be terminated."));
        return true;
    }
    warn(owner, QStringLiteral("Backup is complete"), QStringLiteral("Data files have been successfully copied to ") + picked + QLatin1Char('.'));
    return true;
}

bool getDataFiles(ShellAccess &shell, const QString &defaultFolder)
{
    QWidget *owner = shell.ownerWindow();
    bool answer = true;
    const std::optional<QString> folder =
        pickSetFolder(owner, 2, defaultFolder, QStringLiteral("Select folder from which data files will be taken"),
                      QStringLiteral("Restore FAILED! Destination folder can not be the same as the source folder. Choose another source."), answer);
    if (!folder)
        return answer;
    const QString picked = *folder;
    BusyPointer busy(owner);
    // A backup into that folder that a crash cut short is finished before it is read.
    const bool sourceWhole = recoverSwaps(picked);
    for (const QString &name : backupSet()) {
        if (!fileExists(joinPath(picked, name))) {
            busy.reset();
            warn(owner, QStringLiteral("WARNING!!!"), QStringLiteral("Data file missing, restore can not continue."));
            return true;
        }
    }

    const QString inUse = QStringLiteral("Restore FAILED! The data files are in use. Close all layout and prayer windows, "
                                         "make sure no other workstation is using the data files, and try again.");
    if (shell.dataWindowsOpen()) {
        busy.reset();
        warn(owner, QStringLiteral("WARNING!!!"), inUse);
        return true;
    }

    for (const QString &name : backupSet()) {
        if (NEWERDATE(joinPath(defaultFolder, name), joinPath(picked, name))) {
            DLGNEWER newer(owner);
            if (showModal(newer) != 1) {
                busy.reset();
                return false;
            }
            break;
        }
    }

    // The current tables stay held exclusively from here until the restored set is in
    // place, so nothing opens a table while its files change under it.
    QStringList tables;
    for (const QString &name : heldTables())
        tables << joinPath(defaultFolder, name);
    TableHold hold;
    if (hold.take(tables, true) != TableHold::Result::Held) {
        busy.reset();
        warn(owner, QStringLiteral("WARNING!!!"), inUse);
        return true;
    }
    std::vector<SwapPair> pairs = setPairs();
    pairs.push_back({tempName(kPrayerIndex), kPrayerIndex});
    const bool ok = sourceWhole && recoverSwaps(defaultFolder) && copySet(picked, defaultFolder) &&
                    copiesReadable(defaultFolder) && buildRestoredIndex(defaultFolder) && commitSwap(defaultFolder, pairs);
    hold.release();
    eraseTemps(defaultFolder, {kPrayerIndex});
    if (!ok) {
        busy.reset();
        warn(owner, QStringLiteral("WARNING!!!"), QStringLiteral("An error has occurred, restore could not be completed."));
        return true;
    }

    rebuildRecentSelections(shell, defaultFolder);
    busy.reset();
    warn(owner, QStringLiteral("Restore is complete"), QStringLiteral("Data files have been successfully restored from ") + picked + QLatin1Char('.'));
    return true;
}

} // namespace shell::upkeep
