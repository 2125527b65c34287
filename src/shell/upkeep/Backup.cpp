#include "shell/upkeep/Backup.h"

#include "editor/EditorErrors.h"
#include "platform/db/DbCommands.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Files.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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

using editor::warn; // a warning box over owner, until the user closes it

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

// Each table of the copied set must open with its memo file and read whole; one that
// does not is told as the file of the backup it came from.
bool copiesReadable(const QString &folder, const QString &source)
{
    for (const QString &name : heldTables())
        if (!copyReadsBack(joinPath(folder, tempName(name)), source))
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
    if (journalExists(folder))
        return;
    for (const QString &name : backupSet() + extra)
        eraseFile(joinPath(folder, tempName(name)));
}

// The prayer index of the restored prayer table, built on its copy so that it goes in
// with the tables.
bool buildRestoredIndex(const QString &folder)
{
    return buildIndexOf(joinPath(folder, tempName(QStringLiteral("prayers.dbf"))), QStringLiteral("prayers"),
                        joinPath(folder, tempName(kPrayerIndex)), QStringLiteral("PRNAME"));
}

const QString kAssets = QStringLiteral("assets");
const QString kStagingPrefix = QStringLiteral(".vlbackup-");
const QString kAsidePrefix = QStringLiteral(".vlprevious-");

QByteArray native(const QString &path) { return QFile::encodeName(path); }

struct stat lstatOf(const QString &path, bool &exists)
{
    struct stat st {};
    exists = ::lstat(native(path).constData(), &st) == 0;
    return st;
}

// The size of each copy of the set (names in folder) as it was made.
using CopySizes = std::map<QString, qint64>;
CopySizes copySizes(const QString &folder, const QString &prefix)
{
    CopySizes sizes;
    for (const QString &name : backupSet()) {
        bool here = false;
        const struct stat st = lstatOf(joinPath(folder, prefix + name), here);
        sizes[name] = here && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    }
    return sizes;
}

// Each copy must still be there as it was made once it has been read back: one cut or
// removed meanwhile (by another program, or a disk that lost it) read whole only as far
// as the reading went, and must not go in. Told as the file it was copied from.
bool copiesUnchanged(const QString &folder, const QString &prefix, const CopySizes &sizes, const QString &source)
{
    const CopySizes now = copySizes(folder, prefix);
    for (const QString &name : backupSet()) {
        if (now.at(name) == sizes.at(name) && sizes.at(name) >= 0)
            continue;
        const QString file = QDir::toNativeSeparators(platform::resolvePath(joinPath(source, name)));
        noteFailure(FileFailure{file, 0, QString(), false,
                                QStringLiteral("The copy of %1 was cut short or removed by another program, or the disk "
                                               "lost it, while it was being checked.").arg(file)});
        return false;
    }
    return true;
}

bool isRealFolder(const QString &path)
{
    bool exists = false;
    const struct stat st = lstatOf(path, exists);
    return exists && S_ISDIR(st.st_mode);
}

// The pictures of a picture folder that a backup carries: regular files (no links) of
// the kinds the program reads, by name.
QStringList picturesIn(const QString &folder)
{
    QStringList out;
    const QString dir = platform::resolvePath(joinPath(folder, kAssets));
    bool exists = false;
    const struct stat st = lstatOf(dir, exists);
    if (!exists || !S_ISDIR(st.st_mode))
        return out;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        bool here = false;
        const struct stat f = lstatOf(QDir(dir).filePath(name), here);
        if (here && S_ISREG(f.st_mode) && isPictureName(name))
            out << name;
    }
    return out;
}

void syncDir(const QString &dir)
{
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether a name in a backup folder is the backup's own: a file of the set, its picture
// folder, or a work file of the program's.
bool backupEntry(const QString &name)
{
    return backupSet().contains(name) || name == kAssets || name == journalName() || isWorkFileName(name) ||
           name == kPrayerIndex;
}

// What stands in the way of replacing a backup folder whole: empty when the folder holds
// nothing but a backup (or does not exist yet); else the message for the user.
QString notABackupFolder(const QString &folder)
{
    bool exists = false;
    const struct stat st = lstatOf(folder, exists);
    if (!exists)
        return QString();
    const QString shown = QDir::toNativeSeparators(folder);
    const QString own = QStringLiteral("A backup replaces the whole folder it is made in at once, so that the folder "
                                       "always holds one whole backup; it therefore needs a folder of its own. Choose an "
                                       "empty folder, or the folder of an earlier backup, or make a new folder for it.");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("Backup FAILED! %1 is not a folder.").arg(shown);
    bool parentHere = false;
    const struct stat parent = lstatOf(QFileInfo(folder).absolutePath(), parentHere);
    if (parentHere && parent.st_dev != st.st_dev)
        return QStringLiteral("Backup FAILED! %1 is the top folder of a disk.\n\n%2").arg(shown, own);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = backupEntry(name);
        if (ok && name != kAssets) {
            bool here = false;
            const struct stat f = lstatOf(QDir(folder).filePath(name), here);
            ok = here && S_ISREG(f.st_mode);
        }
        QString offending = name;
        if (ok && name == kAssets) {
            const QString assets = QDir(folder).filePath(kAssets);
            ok = isRealFolder(assets);
            for (const QString &picture : QDir(assets).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (!ok)
                    break;
                bool here = false;
                const struct stat f = lstatOf(QDir(assets).filePath(picture), here);
                ok = here && S_ISREG(f.st_mode) && (isPictureName(picture) || isWorkFileName(picture, true));
                if (!ok)
                    offending = QDir::toNativeSeparators(kAssets + QLatin1Char('/') + picture);
            }
        }
        if (!ok)
            return QStringLiteral("Backup FAILED! The folder %1 holds other files besides a backup of the data files "
                                  "(%2, for one), or a link.\n\n%3").arg(shown, offending, own);
    }
    return QString();
}

// Removes a set folder the backup made (or replaced): the set's files, its pictures, its
// picture folder and itself. Only regular files of the backup's names; a folder that
// holds anything else stays.
void removeSetFolder(const QString &folder)
{
    const QString assets = QDir(folder).filePath(kAssets);
    if (isRealFolder(assets)) {
        for (const QString &name : QDir(assets).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            bool here = false;
            const struct stat f = lstatOf(QDir(assets).filePath(name), here);
            if (here && S_ISREG(f.st_mode) && (isPictureName(name) || isWorkFileName(name, true)))
                ::unlink(native(QDir(assets).filePath(name)).constData());
        }
        ::rmdir(native(assets).constData());
    }
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        bool here = false;
        const struct stat f = lstatOf(QDir(folder).filePath(name), here);
        if (here && S_ISREG(f.st_mode) && backupEntry(name))
            ::unlink(native(QDir(folder).filePath(name)).constData());
    }
    ::rmdir(native(folder).constData());
}

// A staging folder is locked for as long as the backup that made it runs (the lock goes
// with the process however it ends), so that only the folders of killed backups count
// as left over.
class StagingLock
{
public:
    explicit StagingLock(const QString &folder) : fd_(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~StagingLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StagingLock(const StagingLock &) = delete;
    StagingLock &operator=(const StagingLock &) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Set folders of backups killed before they were put in place (or after, with the
// earlier set in them), beside the backup folder.
void removeStaleStaging(const QString &parent)
{
    for (const QString &name : QDir(parent).entryList({kStagingPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        if (name.size() != kStagingPrefix.size() + 6)
            continue;
        const QString staging = QDir(parent).filePath(name);
        const StagingLock unused(staging);
        if (unused.held())
            removeSetFolder(staging);
    }
}

// The name the earlier set of a backup folder is kept under while the new set takes the
// folder's place in steps: beside the folder, made from its name (so that the next run
// into that folder finds it), and of one length whatever the name's.
QString asideName(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    const QByteArray digest = QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(info.absolutePath()).filePath(kAsidePrefix + QString::fromLatin1(digest));
}

// A rename of a folder's entry, behind the file-step seam; the failure noted.
bool renameEntry(const QString &from, const QString &to, const QString &noted)
{
    if (!fileStep(QStringLiteral("RENAME"), to)) {
        noteFailure(noted, 0, QStringLiteral("RENAME was refused"));
        return false;
    }
    if (::rename(native(from).constData(), native(to).constData()) != 0) {
        noteFailure(noted, platform::db::osCodeFromErrno(errno));
        return false;
    }
    syncDir(QFileInfo(to).absolutePath());
    return true;
}

// The backup folder holds all the files of a set: the new set went in whole.
bool holdsWholeSet(const QString &folder)
{
    if (!isRealFolder(folder))
        return false;
    for (const QString &name : backupSet()) {
        bool here = false;
        const struct stat st = lstatOf(QDir(folder).filePath(name), here);
        if (!here || !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

// The swap in steps, where the folders cannot be exchanged: the earlier set aside, the
// new one in its place, the earlier one removed. Each step leaves one whole set under
// the folder's name or aside (recoverFolderSwap).
bool putInPlaceInSteps(const QString &staging, const QString &folder)
{
    const QString aside = asideName(folder);
    if (!renameEntry(folder, aside, folder))
        return false;
    if (!renameEntry(staging, folder, folder)) {
        // The earlier set goes back where it was; should that fail too, the next run
        // finds it aside and puts it back.
        ::rename(native(aside).constData(), native(folder).constData());
        syncDir(QFileInfo(folder).absolutePath());
        return false;
    }
    if (fileStep(QStringLiteral("ERASE"), aside))
        removeSetFolder(aside);
    syncDir(QFileInfo(folder).absolutePath());
    return true;
}

// Puts the staged set in the backup folder's place in one step: the folder is the
// earlier backup or the new one at every moment, never a mix. Afterwards the staging
// folder holds the earlier set (or is gone, when there was none or the folders were
// swapped in steps).
bool putInPlace(const QString &staging, const QString &folder)
{
    if (!fileStep(QStringLiteral("EXCHANGE"), folder)) {
        noteFailure(folder, 0, QStringLiteral("EXCHANGE was refused"));
        return false;
    }
    bool exists = false;
    lstatOf(folder, exists);
    int err = 0;
    if (exists) {
        if (const FolderExchangeHook &hook = folderExchangeHook().get())
            err = hook(staging, folder);
        if (!err && ::renameat2(AT_FDCWD, native(staging).constData(), AT_FDCWD, native(folder).constData(), RENAME_EXCHANGE) != 0)
            err = errno;
        // Network shares and some disks (exFAT) do not know the exchange.
        if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
            return putInPlaceInSteps(staging, folder);
    } else if (::rename(native(staging).constData(), native(folder).constData()) != 0) {
        err = errno;
    }
    if (err) {
        noteFailure(folder, platform::db::osCodeFromErrno(err));
        return false;
    }
    syncDir(QFileInfo(folder).absolutePath());
    return true;
}

// The folder a backup or restore names, as it stands on disk: a link picked as the
// folder stands for the folder it leads to.
QString realFolder(const QString &picked)
{
    QString target = QDir::cleanPath(platform::resolvePath(picked));
    if (const QString real = QFileInfo(target).canonicalFilePath(); !real.isEmpty())
        target = real;
    return target;
}

// The new backup: the set and its pictures copied into a staging folder beside the
// backup folder, read back, and put in the folder's place whole. held: released once
// the tables are copied, so saves wait no longer than that.
bool writeBackup(const QString &dataFolder, const QString &folder, WriterHold &held)
{
    const QString parent = QFileInfo(folder).absolutePath();
    removeStaleStaging(parent);
    if (!fileStep(QStringLiteral("MKDIR"), parent)) {
        noteFailure(parent, 0, QStringLiteral("MKDIR was refused"));
        return false;
    }
    QByteArray pattern = native(QDir(parent).filePath(kStagingPrefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data())) {
        // The new backup is made in a folder of its own beside the backup folder: the
        // folder that refused it is the one the user can do something about.
        noteFailure(parent, platform::db::osCodeFromErrno(errno));
        return false;
    }
    const QString staging = QFile::decodeName(pattern);
    const StagingLock mine(staging);
    bool ok = mine.held();
    // The new folder takes the place of the old one with its access rights (mkdtemp
    // makes it for its owner alone), or those a new folder gets.
    bool exists = false;
    const struct stat old = lstatOf(folder, exists);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(pattern.constData(), exists ? (old.st_mode & 07777) : (0777 & ~mask));
    for (const QString &name : backupSet())
        ok = ok && copyFile(joinPath(dataFolder, name), joinPath(staging, name));
    held.release();
    const CopySizes copied = copySizes(staging, QString());
    const QStringList pictures = picturesIn(dataFolder);
    if (ok && !pictures.isEmpty()) {
        const QString assets = QDir(staging).filePath(kAssets);
        if (::mkdir(native(assets).constData(), 0777) != 0) {
            noteFailure(assets, platform::db::osCodeFromErrno(errno));
            ok = false;
        }
        for (const QString &picture : pictures)
            ok = ok && copyFile(joinPath(joinPath(dataFolder, kAssets), picture), QDir(assets).filePath(picture));
        if (ok)
            syncDir(assets);
    }
    // A table or memo file damaged before or while it was copied shows here; it is told
    // as the data file it was copied from.
    for (const QString &name : heldTables())
        ok = ok && copyReadsBack(joinPath(staging, name), dataFolder);
    ok = ok && copiesUnchanged(staging, QString(), copied, dataFolder);
    if (ok)
        syncDir(staging);
    ok = ok && putInPlace(staging, folder);
    removeSetFolder(staging); // the earlier set, or the new one that did not go in
    return ok;
}

// Copies the backup's pictures into the data folder's picture folder under their
// temporary names; the folder is made when missing, and never written through a link.
bool copyPictures(const QString &from, const QString &to, const QStringList &pictures)
{
    if (pictures.isEmpty())
        return true;
    const QString assets = platform::resolvePath(joinPath(to, kAssets));
    bool exists = false;
    const struct stat st = lstatOf(assets, exists);
    if (exists && S_ISLNK(st.st_mode)) {
        noteFailure(assets, platform::db::kOsSymbolicLink);
        return false;
    }
    if (!exists) {
        if (!fileStep(QStringLiteral("MKDIR"), assets)) {
            noteFailure(assets, 0, QStringLiteral("MKDIR was refused"));
            return false;
        }
        if (::mkdir(native(assets).constData(), 0777) != 0) {
            noteFailure(assets, platform::db::osCodeFromErrno(errno));
            return false;
        }
        syncDir(QFileInfo(assets).absolutePath());
    } else if (!S_ISDIR(st.st_mode)) {
        noteFailure(assets, 5, QStringLiteral("not a folder"));
        return false;
    }
    for (const QString &picture : pictures)
        if (!copyFile(joinPath(joinPath(from, kAssets), picture), joinPath(assets, assetTempName(picture))))
            return false;
    return true;
}

} // namespace

bool isPictureName(const QString &name)
{
    static const QStringList kinds = {QStringLiteral("bmp"), QStringLiteral("dib"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("jpe"), QStringLiteral("jfif"), QStringLiteral("pcx"), QStringLiteral("png"),
                                      QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"), QStringLiteral("ico"),
                                      QStringLiteral("jp2"), QStringLiteral("j2k")};
    return !isWorkFileName(name, true) && kinds.contains(QFileInfo(name).suffix().toLower());
}

platform::Hook<FolderExchangeHook> &folderExchangeHook()
{
    static platform::Hook<FolderExchangeHook> hook;
    return hook;
}

bool recoverFolderSwap(const QString &picked)
{
    const QString folder = realFolder(picked);
    const QString aside = asideName(folder);
    bool asideHere = false;
    lstatOf(aside, asideHere);
    if (!asideHere || !isRealFolder(aside))
        return true; // nothing kept aside (a link of that name is not the program's)
    if (holdsWholeSet(folder)) {
        // The new set went in: the earlier one has had its day.
        removeSetFolder(aside);
        syncDir(QFileInfo(folder).absolutePath());
        if (!isRealFolder(aside))
            return true;
        noteFailure(aside, 0, QStringLiteral("an earlier backup kept there while a new one was put in place could not "
                                             "be removed; it holds files the program did not put there"));
        return false;
    }
    // Cut short before the new set went in: the earlier one comes back, in place of an
    // empty folder of that name if someone made one meanwhile.
    bool here = false;
    lstatOf(folder, here);
    if (here && (!isRealFolder(folder) || ::rmdir(native(folder).constData()) != 0)) {
        noteFailure(folder, 0, QStringLiteral("an earlier backup is kept beside it as %1, and the folder now holds "
                                              "other files; move them elsewhere, and try again")
                                   .arg(QDir::toNativeSeparators(aside)));
        return false;
    }
    return renameEntry(aside, folder, folder);
}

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
        if (platform::gui::runModal(confirm) != 1) {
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

    FailureRecord failures(FailureRecord::Catch::FileErrors);
    // An earlier backup into this folder that a crash cut short in the middle of its
    // swap is finished or undone first: one made in steps (the earlier set aside), or
    // one through the journal (as backups once were made).
    const bool swapped = recoverFolderSwap(picked);
    // The backup folder is replaced whole, so it must hold nothing but a backup; a link
    // picked as the folder stands for the folder it leads to.
    const QString target = realFolder(picked);
    if (const QString refused = notABackupFolder(target); !refused.isEmpty()) {
        busy.reset();
        warn(owner, QStringLiteral("WARNING!!!"), refused);
        return true;
    }
    const bool recovered = swapped && (!QFileInfo::exists(target) || recoverSwaps(target));
    // Whether a failure leaves an earlier backup behind to speak of.
    const bool earlier = std::any_of(backupSet().cbegin(), backupSet().cend(),
                                     [&](const QString &name) { return fileExists(joinPath(target, name)); });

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

    const bool ok = held == WriterHold::Result::Held && recovered && writeBackup(defaultFolder, target, hold);
    hold.release();
    busy.reset();
    if (!ok) {
        QString text = QStringLiteral("An error has occurred, backup is unusable and will be terminated.");
        if (const QString reason = failures.reason(); !reason.isEmpty())
            text += QStringLiteral("\n\nWhat went wrong: ") + reason;
        if (earlier)
            text += QStringLiteral("\n\nAn earlier backup in that folder has been left as it was.");
        warn(owner, QStringLiteral("WARNING!!!"), text);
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
    FailureRecord failures(FailureRecord::Catch::FileErrors);
    // A backup into that folder that a crash cut short is finished before it is read.
    const bool sourceWhole = recoverFolderSwap(picked) && recoverSwaps(picked);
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

    const QStringList pictures = picturesIn(picked);
    QStringList compared = backupSet();
    for (const QString &picture : pictures)
        compared << kAssets + QLatin1Char('/') + picture;
    for (const QString &name : compared) {
        if (NEWERDATE(joinPath(defaultFolder, name), joinPath(picked, name))) {
            DLGNEWER newer(owner);
            if (platform::gui::runModal(newer) != 1) {
                busy.reset();
                return false;
            }
            break;
        }
    }

    // The data folder is held as the start-up holds it, so that no copy of the program
    // starting meanwhile takes the restore's files for leftovers of a killed run. Held for
    // the file work only: opens of tables on other workstations that meet the journal
    // wait for the hold, so it goes before the user is told anything.
    std::optional<FolderHold> folderHold(std::in_place, defaultFolder);
    if (folderHold->linked()) {
        busy.reset();
        warn(owner, QStringLiteral("WARNING!!!"),
             QStringLiteral("An error has occurred, restore could not be completed.\n\nWhat went wrong: ") +
                 failureText(FileFailure{platform::resolvePath(joinPath(defaultFolder, FolderHold::lockFileName())),
                                         platform::db::kOsSymbolicLink, QString(), false}));
        return true;
    }

    // The current tables stay held exclusively from here until the restored set is in
    // place, so nothing opens a table while its files change under it.
    QStringList tables;
    for (const QString &name : heldTables())
        tables << joinPath(defaultFolder, name);
    TableHold hold;
    if (hold.take(tables, true) != TableHold::Result::Held) {
        folderHold.reset();
        busy.reset();
        QString text = inUse;
        if (const QString reason = failures.reason(); !reason.isEmpty())
            text += QStringLiteral("\n\nWhat went wrong: ") + reason;
        warn(owner, QStringLiteral("WARNING!!!"), text);
        return true;
    }
    std::vector<SwapPair> pairs = setPairs();
    pairs.push_back({tempName(kPrayerIndex), kPrayerIndex});
    QStringList pictureTemps;
    for (const QString &picture : pictures) {
        pictureTemps << kAssets + QLatin1Char('/') + assetTempName(picture);
        pairs.push_back({pictureTemps.last(), kAssets + QLatin1Char('/') + picture});
    }
    bool ok = sourceWhole && recoverSwaps(defaultFolder) && copySet(picked, defaultFolder);
    const CopySizes copied = copySizes(defaultFolder, tempName(QString()));
    // A swap left half made (renames refused after others were made) keeps its journal
    // and the files it names: the next open or start finishes it.
    bool unfinished = false;
    ok = ok && copyPictures(picked, defaultFolder, pictures) && copiesReadable(defaultFolder, picked) &&
         buildRestoredIndex(defaultFolder) && copiesUnchanged(defaultFolder, tempName(QString()), copied, picked) &&
         commitSwap(defaultFolder, pairs, &unfinished);
    hold.release();
    eraseTemps(defaultFolder, {kPrayerIndex});
    if (!journalExists(defaultFolder))
        for (const QString &temp : pictureTemps)
            if (fileExists(joinPath(defaultFolder, temp)))
                eraseFile(joinPath(defaultFolder, temp));
    // The file work is done; the Recent selections only read.
    folderHold.reset();
    if (!ok) {
        busy.reset();
        QString text = QStringLiteral("An error has occurred, restore could not be completed.");
        if (const QString reason = failures.reason(); !reason.isEmpty())
            text += QStringLiteral("\n\nWhat went wrong: ") + reason;
        // Once the swap has begun, the user's files are no longer those they had: the
        // user must not take them for them, nor for the backup's yet.
        if (unfinished)
            text += QStringLiteral("\n\nThe data files of the backup were being brought into place when a file could "
                                   "not be renamed. The program tries this again before the card layouts, sheet formats "
                                   "or prayers are next opened and at every start; until it succeeds they are not "
                                   "opened, so that no card or prayer is shown with the text of another.");
        else
            text += QStringLiteral("\n\nYour data files have been left as they were.");
        warn(owner, QStringLiteral("WARNING!!!"), text);
        return true;
    }

    rebuildRecentSelections(shell, defaultFolder);
    busy.reset();
    warn(owner, QStringLiteral("Restore is complete"), QStringLiteral("Data files have been successfully restored from ") + picked + QLatin1Char('.'));
    return true;
}

} // namespace shell::upkeep
