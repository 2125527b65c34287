/*
 * Numbers the file steps the table engine takes and makes a chosen one go wrong. The engine asks
 * onStep through the fault hook before a step; at the armed number it either returns a fault for
 * the engine to act out, or changes the files itself and lets the step go on. A sweep runs the
 * operation unarmed to learn steps(), then repeats it with failAt(n) for n from 1 to that count,
 * calling lift() where the damage must be undone.
 */
#include "support_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace testsupport {

using platform::db::DbFile;

QString stepFaultName(StepFault fault)
{
    switch (fault) {
    case StepFault::IoError: return QStringLiteral("an I/O error");
    case StepFault::DiskFull: return QStringLiteral("a full disk");
    case StepFault::ShortRead: return QStringLiteral("a short read");
    case StepFault::Cut: return QStringLiteral("the file cut");
    case StepFault::Removed: return QStringLiteral("the file removed");
    case StepFault::Journal: return QStringLiteral("a foreign journal");
    case StepFault::OlderCopy: return QStringLiteral("an older copy put back");
    case StepFault::FolderReplaced: return QStringLiteral("the folder replaced");
    }
    // The switch has no default, so a compiler can warn of an enumerator without a name; only a
    // value outside the enum gets here.
    return QString();
}

QString fileStepName(DbFile::Step step)
{
    switch (step) {
    case DbFile::Step::Open: return QStringLiteral("OPEN");
    case DbFile::Step::Read: return QStringLiteral("READ");
    case DbFile::Step::Write: return QStringLiteral("WRITE");
    case DbFile::Step::Size: return QStringLiteral("SIZE");
    case DbFile::Step::Truncate: return QStringLiteral("TRUNCATE");
    case DbFile::Step::Lock: return QStringLiteral("LOCK");
    case DbFile::Step::Sync: return QStringLiteral("SYNC");
    case DbFile::Step::Map: return QStringLiteral("MAP");
    }
    return QString();
}

const std::vector<StepFault> &allStepFaults()
{
    static const std::vector<StepFault> all = {StepFault::IoError, StepFault::DiskFull, StepFault::ShortRead,
                                               StepFault::Cut,     StepFault::Removed,  StepFault::Journal};
    return all;
}

bool writeForeignJournal(const QString &folder)
{
    QFile journal(QDir(folder).filePath(QStringLiteral("$upkeep.jnl")));
    // Truncating replaces a journal that is already there.
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return journal.write("not a journal this program wrote\r\n") > 0;
}

std::vector<std::pair<QString, QByteArray>> snapshotFiles(const QString &folder, const QStringList &names)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        // Files that cannot be opened are left out, so the result may be shorter than names. The
        // full path is kept because writeInPlace needs it later.
        if (file.open(QIODevice::ReadOnly))
            files.emplace_back(file.fileName(), file.readAll());
    }
    return files;
}

bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Opening did not empty the file, so the resize drops the old tail: 60 bytes written over 100
    // would otherwise leave 40 stale ones.
    return file.write(bytes) == bytes.size() && file.resize(bytes.size()) && file.flush();
}

bool replaceFolder(const QString &folder, const QString &away)
{
    // The rename comes first because the name must be free before the new folder is made. If it
    // fails, nothing has changed.
    if (!QDir().rename(folder, away) || !QDir().mkpath(folder))
        return false;
    // Hidden and system files are asked for by name, as a plain listing omits them. Subfolders
    // stay in the folder renamed away.
    for (const QString &name : QDir(away).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::copy(QDir(away).filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    return true;
}

FaultSweep::FaultSweep(QStringList names)
    : names_(std::move(names)),
      hook_(DbFile::faultHook(), [this](DbFile::Step step, const QString &path) { return onStep(step, path); })
{
}

void FaultSweep::failAt(int n, StepFault fault)
{
    // Resetting first makes n count from the next step, and it has to precede arming because it
    // clears armed_.
    reset();
    armed_ = std::make_pair(n, fault);
}

void FaultSweep::reset()
{
    // The names and the older copy are not cleared, so they serve every run of a sweep.
    seen_ = 0;
    armed_.reset();
    firedAt_.clear();
    replacedFolder_.clear();
    folderCopy_.clear();
    log_.clear();
    liftPath_.clear();
    liftBytes_.reset();
}

bool FaultSweep::lift()
{
    // Both are emptied as they are taken, so a second call finds nothing to do and returns true.
    const QString path = std::exchange(liftPath_, QString());
    const std::optional<QByteArray> bytes = std::exchange(liftBytes_, std::nullopt);
    if (path.isEmpty())
        return true;
    // A path without bytes stands for the foreign journal, which is removed; one already gone
    // counts as done.
    if (!bytes)
        return !QFileInfo::exists(path) || QFile::remove(path);
    // In place, so that whoever has the file open sees it whole again.
    QFile file(path);
    // ReadWrite also creates the file, which brings back a removed one.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.write(*bytes) == bytes->size() && file.resize(bytes->size());
}

DbFile::Fault FaultSweep::onStep(DbFile::Step step, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Steps on other files get no number, so n refers to the named files alone.
    if (!names_.isEmpty() && !names_.contains(name, Qt::CaseInsensitive))
        return DbFile::Fault::None;
    ++seen_;
    const QString what = fileStepName(step) + QStringLiteral(" of ") + name;
    log_ << QStringLiteral("%1. %2").arg(seen_).arg(what);
    // After failAt(3), steps 1 and 2 pass here and the third goes on to meet the fault.
    if (!armed_ || armed_->first != seen_)
        return DbFile::Fault::None;
    const StepFault fault = armed_->second;
    // Disarmed as it fires, so one failAt spoils a single step and later ones run normally.
    armed_.reset();
    firedAt_ = what;
    replacedFolder_.clear();
    folderCopy_.clear();
    liftPath_.clear();
    liftBytes_.reset();
    if (fault == StepFault::Cut || fault == StepFault::Removed) {
        QFile file(path);
        // The bytes must be saved now, before the engine acts on the returned fault. If the file
        // cannot be read, lift() has nothing to restore.
        if (file.open(QIODevice::ReadOnly)) {
            liftPath_ = path;
            liftBytes_ = file.readAll();
        }
    } else if (fault == StepFault::Journal) {
        // Only the path is noted, with no bytes, which tells lift() to delete; the journal itself
        // is written in the switch below.
        liftPath_ = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("$upkeep.jnl"));
    } else if (fault == StepFault::OlderCopy) {
        for (const auto &[file, bytes] : olderCopy_)
            writeInPlace(file, bytes);
    } else if (fault == StepFault::FolderReplaced) {
        const QString folder = QFileInfo(path).absolutePath();
        // Looks for the first free name: "data" becomes "data.away1", or "data.away2" if that
        // exists.
        for (int n = 1; replacedFolder_.isEmpty() || QFileInfo::exists(replacedFolder_); ++n)
            replacedFolder_ = folder + QStringLiteral(".away%1").arg(n);
        if (!replaceFolder(folder, replacedFolder_))
            replacedFolder_.clear();
        // Read before the step goes on, so a test can tell whether the new folder was written to
        // afterwards.
        for (const auto &[file, bytes] : snapshotFiles(folder, QDir(folder).entryList(QDir::Files)))
            folderCopy_[QFileInfo(file).fileName()] = bytes;
    }
    switch (fault) {
    case StepFault::IoError: return DbFile::Fault::IoError;
    case StepFault::DiskFull: return DbFile::Fault::DiskFull;
    case StepFault::ShortRead: return DbFile::Fault::ShortRead;
    case StepFault::Cut: return DbFile::Fault::Cut;
    case StepFault::Removed: return DbFile::Fault::Removed;
    case StepFault::Journal:
        writeForeignJournal(QFileInfo(path).absolutePath());
        return DbFile::Fault::None;
    case StepFault::OlderCopy:
    case StepFault::FolderReplaced:
        // The harm is already on disk, so the step itself is let through.
        return DbFile::Fault::None;
    }
    return DbFile::Fault::None;
}

} // namespace testsupport
