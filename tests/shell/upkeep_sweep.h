#pragma once
// The fault sweeps of backup, restore and reindex: the commands run with their dialogs
// and boxes answered, the errors that reached the error block, and the checks every run
// makes (what the data folder holds, what was left half-made, what the user was told).
#include "platform/db/DbFile.h"
#include "shell/upkeep/Backup.h"
#include "shell/upkeep/Reindex.h"
#include "support_faults.h"
#include "support_upgrade.h"

#include <QtTest>

#include <optional>

namespace sweeptest {

using namespace upkeeptest;
using namespace shell::upkeep;
using testsupport::FaultSweep;
using testsupport::StepFault;

inline const QString kBackupError = QStringLiteral("An error has occurred, backup is unusable and will be terminated.");
inline const QString kRestoreError = QStringLiteral("An error has occurred, restore could not be completed.");
inline const QString kRetryCaption = QStringLiteral("Exclusive use of Prayer file required.");

// The folder dialog answers with a set folder.
struct FolderPick
{
    QString answer;
    platform::ScopedHook<FolderDialog> hook{folderDialogHook(), [this](QWidget *, const QString &, const QString &) { return answer; }};
};

// The table files a command works on, under their own names and the temporary names
// the upkeep writes them under.
inline QStringList tableFiles()
{
    QStringList names = backupSet();
    names << QStringLiteral("prname.ntx");
    for (const QString &name : QStringList(names))
        names << QLatin1Char('$') + name;
    return names;
}

// The errors that reached the error block and are no refused open, which the handler
// answers silently: each one a table error the program's box would have shown.
inline QStringList tableErrors(const ErrorLog &log)
{
    QStringList out;
    for (const platform::ERROR &e : log.errors)
        if (!e.isSharingConflict())
            out << QStringLiteral("%1 %2 (%3): %4").arg(e.SUBSYSTEM, e.OPERATION, QFileInfo(e.FILENAME).fileName(),
                                                        e.DESCRIPTION.left(200));
    return out;
}

// A folder's files by name, without the upkeep's lock file and a foreign journal the
// sweep wrote there.
inline std::map<QString, QByteArray> dataFiles(const QString &folder)
{
    auto files = folderBytes(folder);
    files.erase(FolderHold::lockFileName());
    files.erase(journalName());
    return files;
}

// Names of a folder (and the folder beside it) that show work left half-way.
inline QStringList halfWay(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("$*")}, QDir::Files | QDir::Hidden);
    names.removeAll(FolderHold::lockFileName());
    names.removeAll(journalName());
    return names;
}

inline void writeFiles(const QString &folder, const std::map<QString, QByteArray> &files)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(folder).filePath(name));
    for (const auto &[name, bytes] : files) {
        QFile out(QDir(folder).filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
}

inline std::optional<DataSet> readSetQuietly(const QString &folder)
{
    try {
        return readSet(folder);
    } catch (const platform::ERROR &) {
        return std::nullopt;
    }
}

// The file a fault met, as the user knows it: its name without the temporary "$".
inline QString firedFile(const FaultSweep &sweep)
{
    QString name = sweep.firedAt().section(QLatin1Char(' '), -1);
    if (name.startsWith(QLatin1Char('$')))
        name.remove(0, 1);
    return name;
}

// Whether the fault changed the file it met (cut it, or removed it).
inline bool changesFile(StepFault fault) { return fault == StepFault::Cut || fault == StepFault::Removed; }

// Whether a message tells of the fault: it names the file the fault met, or, for a
// foreign journal, the journal; a full disk may name the folder whose disk needs room.
inline bool namesFault(const QString &text, const FaultSweep &sweep, StepFault fault, const QString &folder)
{
    if (fault == StepFault::Journal)
        return text.contains(journalName());
    if (fault == StepFault::DiskFull && text.contains(QDir::toNativeSeparators(QDir::cleanPath(folder))))
        return true;
    return text.contains(firedFile(sweep), Qt::CaseInsensitive);
}

// The box that told the outcome, and what went into the error block.
struct Run
{
    std::vector<platform::MessageBoxRequest> boxes;
    QStringList errors;
    QString what() const
    {
        QStringList parts;
        for (const auto &b : boxes)
            parts << b.caption + QStringLiteral(" / ") + b.text;
        return parts.join(QStringLiteral(" | ")) + (errors.isEmpty() ? QString() : QStringLiteral(" || errors: ") + errors.join(QStringLiteral("; ")));
    }
};

// A backup of the data folder into backupDir; boxes answered, errors noted.
inline Run backupOnce(const QString &dataFolder, const QString &backupDir)
{
    Run run;
    ErrorLog errors;
    BoxScript boxes;
    FolderPick pick;
    pick.answer = backupDir;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
    FakeShell shell;
    saveDataFiles(shell, dataFolder);
    run.boxes = boxes.boxes;
    run.errors = tableErrors(errors);
    return run;
}

inline Run restoreOnce(const QString &dataFolder, const QString &source)
{
    Run run;
    ErrorLog errors;
    BoxScript boxes;
    FolderPick pick;
    pick.answer = source;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2")); // the confirmation
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2")); // newer files: go on
    FakeShell shell;
    getDataFiles(shell, dataFolder);
    run.boxes = boxes.boxes;
    run.errors = tableErrors(errors);
    return run;
}

inline Run reindexOnce(const QString &dataFolder, ReindexResult *result = nullptr)
{
    Run run;
    ErrorLog errors;
    BoxScript boxes;
    boxes.answer(kRetryCaption, {platform::BOXREPLYCANCEL});
    FakeShell shell;
    const ReindexResult r = reindexFiles(shell, dataFolder);
    if (result)
        *result = r;
    run.boxes = boxes.boxes;
    run.errors = tableErrors(errors);
    return run;
}

inline void addFaultRows()
{
    QTest::addColumn<StepFault>("fault");
    for (StepFault fault : testsupport::allStepFaults())
        QTest::newRow(qPrintable(testsupport::stepFaultName(fault))) << fault;
}

} // namespace sweeptest

Q_DECLARE_METATYPE(testsupport::StepFault)
