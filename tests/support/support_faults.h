#pragma once
// Fault sweeps over the table engine's file steps: run an operation once to count the
// steps it takes on the files a test names, then run it again with the n-th step
// failing, for every n and every kind of fault. A sweep asks the engine's seam
// (DbFile::faultHook), so it sees every open, read, write, size, lock and sync of a
// table, memo or index, whichever window or command takes it.
#include "platform/db/DbFile.h"
#include "platform/runtime/Hook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace testsupport {

// What a step meets: the engine's own faults, a foreign upkeep journal ($upkeep.jnl)
// appearing in the file's folder just before the step, as another workstation's
// unfinished or damaged upkeep leaves one, and an older copy of the files written back
// over them in place (same files, the copy's bytes), as a copy made by hand over the
// shared folder does. OlderCopy needs the copy given first (FaultSweep::setOlderCopy),
// and is not among allStepFaults(): a sweep that has a copy to put back asks for it. A
// copy of one file of a set alone (a memo file or an index older than its table) is an
// OlderCopy given that file alone. FolderReplaced renames the file's folder away and puts
// a copy of it (its files as they are just then) under its name, as a restore by folder
// or a share's folder swapped does; what was open stays open in the folder renamed away.
// It is not among allStepFaults() either.
enum class StepFault { IoError, DiskFull, ShortRead, Cut, Removed, Journal, OlderCopy, FolderReplaced };

QString stepFaultName(StepFault fault);
QString fileStepName(platform::db::DbFile::Step step);
// The faults a sweep tries at each step: all of them.
const std::vector<StepFault> &allStepFaults();

class FaultSweep
{
public:
    // Counts (and, once armed, fails) the steps on files whose name (without folder,
    // any case) is one of names; an empty list takes every file.
    explicit FaultSweep(QStringList names = {});

    // Steps seen since the sweep began or was last reset.
    int steps() const { return seen_; }
    // From now on the n-th step seen (1 = the next) meets fault; the count starts anew.
    void failAt(int n, StepFault fault);
    // Counts anew with no fault armed.
    void reset();
    // The older copy OlderCopy writes back: each file's path and the bytes it is to
    // hold. All of them are written at once, before the step the fault meets, whichever
    // of the sweep's files that step is on.
    void setOlderCopy(std::vector<std::pair<QString, QByteArray>> files) { olderCopy_ = std::move(files); }
    // Lifts an armed fault that has not fired yet; counting goes on.
    void disarm() { armed_.reset(); }
    // Whether the armed fault has met its step, and which step it was ("WRITE of
    // prayers.dbt").
    bool fired() const { return !firedAt_.isEmpty(); }
    const QString &firedAt() const { return firedAt_; }
    // Where FolderReplaced put the folder it renamed away (empty when it did not fire),
    // and the files it put under the folder's name: their names and bytes.
    const QString &replacedFolder() const { return replacedFolder_; }
    const std::map<QString, QByteArray> &folderCopy() const { return folderCopy_; }
    // The steps seen, one line each, for a failing check's message.
    const QStringList &log() const { return log_; }
    // Puts right what the fault that fired left behind, as the user would once told: a
    // file cut or removed gets back the bytes it had just before, under its name (a
    // removed file as a new file); a foreign journal is removed. The one-shot faults
    // (an I/O error, a full disk, a short read) leave nothing to put right, and nor do
    // an older copy and a folder replaced: they are what the folder holds from then on.
    // True when there was nothing to do or it was done.
    bool lift();

private:
    platform::db::DbFile::Fault onStep(platform::db::DbFile::Step step, const QString &path);

    QStringList names_;
    int seen_ = 0;
    std::optional<std::pair<int, StepFault>> armed_;
    QString firedAt_;
    QStringList log_;
    // What lift() puts back: the file and its bytes before a cut or a removal, or the
    // journal written.
    QString liftPath_;
    std::optional<QByteArray> liftBytes_;
    std::vector<std::pair<QString, QByteArray>> olderCopy_;
    QString replacedFolder_;
    std::map<QString, QByteArray> folderCopy_;
    platform::ScopedHook<platform::db::DbFile::FaultHook> hook_;
};

// Writes a journal that the program did not write into folder, as a foreign or damaged
// one appears there; true when it was written.
bool writeForeignJournal(const QString &folder);

// The bytes of each of the named files of folder (those that exist), to be written back
// later as an older copy.
std::vector<std::pair<QString, QByteArray>> snapshotFiles(const QString &folder, const QStringList &names);
// Writes bytes over the file at path in place: the same file (its inode, so whoever has
// it open reads and writes the new bytes), cut or grown to their length. True when done.
bool writeInPlace(const QString &path, const QByteArray &bytes);
// Renames folder to away and puts a copy of its files under its name. True when done.
bool replaceFolder(const QString &folder, const QString &away);

} // namespace testsupport
