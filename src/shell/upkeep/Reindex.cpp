#include "shell/upkeep/Reindex.h"

#include "data/TableFaults.h"
#include "editor/EditorErrors.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"
#include "prayers/PrayerSelection.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QWidget>

#include <optional>

namespace shell::upkeep {

namespace {

// The names the packed files are built under, beside the ones they replace.
const QString kStagedTable = QStringLiteral("$prayers.dbf");
const QString kStagedMemo = QStringLiteral("$prayers.dbt");
const QString kStagedIndex = QStringLiteral("$prname.ntx");

int ask(QWidget *owner, const QString &caption, const QString &text, uint32_t type)
{
    platform::TEXTBOX box(owner, caption, text, type);
    const int answer = box.SHOW();
    box.DESTROY();
    return answer;
}

using editor::warn; // a warning box over owner, until the user closes it

} // namespace

ReindexResult reindexFiles(ShellAccess &shell, const QString &folder)
{
    QWidget *owner = shell.ownerWindow();
    if (ask(nullptr, QStringLiteral("WARNING!!.. All other users must close Voveze Zaziviz."),
            QStringLiteral("Please be certain there are no other users of Voveze Zaziviz during this procedure."),
            platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) != platform::BOXREPLYOK)
        return ReindexResult::Cancelled;

    // The prayer manager of this program holds the table open, and is where a box told
    // the user to reindex (a damaged title index): it lets go of the table, keeping what
    // it shows and what was typed, and opens it anew at its next action. Another
    // workstation's windows are asked for through the warning above.
    for (QObject *child : shell.childWindows())
        if (auto *manager = qobject_cast<prayers::PRAYERSELECTION *>(child))
            manager->letGoOfTable();

    // A write the system refuses (a full disk) fails the command with its reason, as do a
    // damaged prayer table and a data folder that may only be read: the error handler
    // could offer nothing for them but ending the program.
    FailureRecord failures(FailureRecord::Catch::FileErrors);
    data::TableFaultScope faults;
    const QString cannot = QStringLiteral("the prayers cannot be packed and reindexed");
    const QString table = joinPath(folder, QStringLiteral("prayers.dbf"));
    const QString index = QStringLiteral("prname.ntx");
    WorkAreaHold prayers;
    while (!prayers.open(table, QStringLiteral("prayers"), false)) {
        if (const platform::ERROR *fault = faults.fault()) {
            warn(owner, data::tableFaultCaption(data::tableFault(*fault)), data::tableFaultText(*fault, cannot));
            return ReindexResult::Failed;
        }
        // A table that is gone, or that the disk could not give, is no table in use: no
        // retry brings it back.
        if (const FileFailure *failure = failures.first(); failure && !failure->inUse) {
            warn(owner, QStringLiteral("File reindex FAILED!"),
                 QStringLiteral("The Prayer file could not be opened, so the prayers cannot be packed and reindexed.\n\n"
                                "What went wrong: ") + failures.reason());
            return ReindexResult::Failed;
        }
        if (ask(owner, QStringLiteral("Exclusive use of Prayer file required."),
                QStringLiteral("Please be certain the Prayer file is closed by all users."),
                platform::MB_RETRYCANCEL | platform::MB_ICONSTOP) != platform::BOXREPLYRETRY)
            return ReindexResult::Cancelled;
    }

    failures.clear(); // a refusal while another window held the table is over
    // Held as the start-up holds the folder: a copy of the program starting meanwhile
    // must not take the files being built for leftovers of a killed run. Held for the
    // file work only: opens of tables on other workstations that meet the journal wait
    // for the hold, so it goes before the user is told anything.
    std::optional<FolderHold> folderHold(std::in_place, folder);
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    bool ok = true;
    // A swap left half made (a rename refused after others were made) keeps its journal
    // and the packed files it names: the next open or start finishes it.
    bool unfinished = false;
    // A swap another run left unfinished goes first: its journal must not be replaced by
    // this one's, and the table held may be one it replaces, so it is opened again.
    if (journalExists(folder)) {
        prayers.close();
        ok = recoverSwaps(folder) && prayers.open(table, QStringLiteral("prayers"), false);
    }
    const QStringList staged = {kStagedTable, kStagedMemo, kStagedIndex};
    ok = ok && guardedTableWork([&] {
        platform::db::DBGOTOP();
        for (const QString &name : staged)
            if (!eraseFile(at(name)))
                return false;
        // The packed table, its memo file and their new index are made whole beside the
        // old ones and replace them together through the journal: a run cut short at any
        // moment leaves the old three or the new three, never a packed table with the
        // index of the unpacked one.
        const bool packed = command("DBPACK", at(kStagedTable), [&] {
            return underErrorBlock([&] { platform::db::currentArea()->packInto(platform::resolvePath(at(kStagedTable))); });
        });
        if (!packed) {
            // The table stays as it was (a damaged memo, a full disk); its index is made
            // again all the same, so a missing or damaged one comes back.
            guardedTableWork([&] { return buildIndexFile(folder, kStagedIndex, index, QStringLiteral("PRNAME")); });
            return false;
        }
        // The packed files are checked again just before they take the old ones' place:
        // one cut or removed since it was written must not replace the prayers.
        return buildIndexOf(at(kStagedTable), QStringLiteral("packed"), at(kStagedIndex), QStringLiteral("PRNAME"))
               && underErrorBlock([&] { platform::db::DbfTable::checkFiles(platform::resolvePath(at(kStagedTable))); })
               && commitSwap(folder,
                             {{kStagedMemo, QStringLiteral("prayers.dbt")},
                              {kStagedTable, QStringLiteral("prayers.dbf")},
                              {kStagedIndex, index}},
                             &unfinished);
    });
    // The staged files go, unless an unfinished swap still needs them.
    if (!journalExists(folder))
        for (const QString &name : staged)
            eraseFile(at(name));
    prayers.close();
    folderHold.reset();

    if (const platform::ERROR *fault = faults.fault()) {
        warn(owner, QStringLiteral("File reindex FAILED!"), data::tableFaultText(*fault, cannot));
        return ReindexResult::Failed;
    }
    // Once the swap has begun, the prayer files are no longer the ones the user had: the
    // user must not take them for those, nor for the packed ones yet.
    QString failed = QStringLiteral("An error has occurred, the Prayer file could not be packed and reindexed.");
    if (!unfinished)
        failed += QStringLiteral(" No prayers have been lost.");
    if (const QString reason = failures.reason(); !reason.isEmpty())
        failed += QStringLiteral("\n\nWhat went wrong: ") + reason;
    if (unfinished)
        failed += QStringLiteral("\n\nThe packed prayer files were being brought into place when a file could not be "
                                 "renamed. The program tries this again before the prayers are next opened and at every "
                                 "start; until it succeeds they are not opened, so that no prayer is shown with the "
                                 "text of another. No prayers have been lost.");
    warn(owner, ok ? QStringLiteral("File reindex complete.") : QStringLiteral("File reindex FAILED!"),
         ok ? QStringLiteral("Files have been sucessfully packed and reindexed.") : failed);
    return ok ? ReindexResult::Done : ReindexResult::Failed;
}

} // namespace shell::upkeep
