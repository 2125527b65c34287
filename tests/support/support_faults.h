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
#include <optional>
#include <vector>

namespace testsupport {

// What a step meets: the engine's own faults, and a foreign upkeep journal
// ($upkeep.jnl) appearing in the file's folder just before the step, as another
// workstation's unfinished or damaged upkeep leaves one.
enum class StepFault { IoError, DiskFull, ShortRead, Cut, Removed, Journal };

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
    // Lifts an armed fault that has not fired yet; counting goes on.
    void disarm() { armed_.reset(); }
    // Whether the armed fault has met its step, and which step it was ("WRITE of
    // prayers.dbt").
    bool fired() const { return !firedAt_.isEmpty(); }
    const QString &firedAt() const { return firedAt_; }
    // The steps seen, one line each, for a failing check's message.
    const QStringList &log() const { return log_; }
    // Puts right what the fault that fired left behind, as the user would once told: a
    // file cut or removed gets back the bytes it had just before, under its name (a
    // removed file as a new file); a foreign journal is removed. The one-shot faults
    // (an I/O error, a full disk, a short read) leave nothing to put right. True when
    // there was nothing to do or it was done.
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
    platform::ScopedHook<platform::db::DbFile::FaultHook> hook_;
};

// Writes a journal that the program did not write into folder, as a foreign or damaged
// one appears there; true when it was written.
bool writeForeignJournal(const QString &folder);

} // namespace testsupport
