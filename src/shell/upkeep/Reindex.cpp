#include "shell/upkeep/Reindex.h"

#include "data/TableFaults.h"
#include "platform/db/DbCommands.h"
#include "platform/runtime/MessageBox.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QWidget>

namespace shell::upkeep {

namespace {

int ask(QWidget *owner, const QString &caption, const QString &text, uint32_t type)
{
    platform::TEXTBOX box(owner, caption, text, type);
    const int answer = box.SHOW();
    box.DESTROY();
    return answer;
}

void warn(QWidget *owner, const QString &caption, const QString &text)
{
    platform::WARNINGBOX box(owner, caption, text);
    box.SHOW();
    box.DESTROY();
}

} // namespace

ReindexResult reindexFiles(ShellAccess &shell, const QString &folder)
{
    QWidget *owner = shell.ownerWindow();
    if (ask(nullptr, QStringLiteral("WARNING!!.. All other users must close Voveze Zaziviz."),
            QStringLiteral("Please be certain there are no other users of Voveze Zaziviz during this procedure."),
            platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) != platform::BOXREPLYOK)
        return ReindexResult::Cancelled;

    // A write the system refuses (a full disk) fails the command with its reason, as do a
    // damaged prayer table and a data folder that may only be read: the error handler
    // could offer nothing for them but ending the program.
    FailureRecord failures;
    data::TableFaultScope faults;
    const QString cannot = QStringLiteral("the prayers cannot be packed and reindexed");
    const QString table = joinPath(folder, QStringLiteral("prayers.dbf"));
    const QString index = QStringLiteral("prname.ntx");
    const QString tempIndex = QStringLiteral("$prname.ntx");
    WorkAreaHold prayers;
    while (!prayers.open(table, QStringLiteral("prayers"), false)) {
        if (const platform::ERROR *fault = faults.fault()) {
            warn(owner, data::tableFaultCaption(data::tableFault(*fault)), data::tableFaultText(*fault, cannot));
            return ReindexResult::Failed;
        }
        if (ask(owner, QStringLiteral("Exclusive use of Prayer file required."),
                QStringLiteral("Please be certain the Prayer file is closed by all users."),
                platform::MB_RETRYCANCEL | platform::MB_ICONSTOP) != platform::BOXREPLYRETRY)
            return ReindexResult::Cancelled;
    }

    // Held as the start-up holds the folder: a copy of the program starting meanwhile
    // must not take the index being built for a leftover of a killed run.
    const FolderHold folderHold(folder);
    bool ok = guardedTableWork([&] {
        platform::db::DBGOTOP();
        // A pack that fails (a damaged memo, a full disk) leaves the table as it was, and
        // its index still fits it: the index is replaced only by a new one built whole.
        // Once the pack went through, the old index no longer fits: should the new one
        // fail, the old goes (the start-up builds one) rather than stand wrong.
        const bool packed = guardedTableWork([&] { return command("DBPACK", table, [] { return platform::db::DBPACK(); }); });
        const bool indexed = guardedTableWork([&] { return buildIndexFile(folder, tempIndex, index, QStringLiteral("PRNAME")); });
        if (packed && !indexed)
            eraseFile(joinPath(folder, index));
        eraseFile(joinPath(folder, tempIndex)); // left behind when the build broke off
        return packed && indexed;
    });
    prayers.close();

    if (const platform::ERROR *fault = faults.fault()) {
        warn(owner, QStringLiteral("File reindex FAILED!"), data::tableFaultText(*fault, cannot));
        return ReindexResult::Failed;
    }
    QString failed = QStringLiteral("An error has occurred, the Prayer file could not be packed and reindexed. "
                                    "No prayers have been lost.");
    if (const QString reason = failures.reason(); !reason.isEmpty())
        failed += QStringLiteral("\n\nWhat went wrong: ") + reason;
    warn(owner, ok ? QStringLiteral("File reindex complete.") : QStringLiteral("File reindex FAILED!"),
         ok ? QStringLiteral("Files have been sucessfully packed and reindexed.") : failed);
    return ok ? ReindexResult::Done : ReindexResult::Failed;
}

} // namespace shell::upkeep
