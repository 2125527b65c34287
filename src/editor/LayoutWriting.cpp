#include "editor/LayoutWriting.h"

#include "card/Card.h"
#include "data/LayoutStore.h"
#include "data/Layouts.h"
#include "editor/CardDocument.h"
#include "editor/LayoutRecord.h"
#include "editor/LayoutSlots.h"
#include "platform/db/DbFile.h"

namespace editor {

platform::ERROR tableFailure(const data::LAYOUTS &server, const QString &operation)
{
    if (server.STATUS())
        return *server.STATUS();
    return platform::makeError(QStringLiteral("VELLORAS"), platform::EG_WRITE, operation,
                               QStringLiteral("The layout table refused %1").arg(operation), server.fileName());
}

bool tableInPlace(data::LAYOUTS &server)
{
    if (!server.isOpen())
        return false;
    platform::db::DbfTable &table = server.area().table();
    const auto inPlace = [](const auto &look) {
        try {
            look();
        } catch (const platform::ERROR &e) {
            return e.SUBCODE != platform::db::kSubcodeNotInPlace && e.GENCODE != platform::EG_CORRUPTION;
        }
        return true;
    };
    return inPlace([&] { table.checkInPlace(QStringLiteral("CHECK")); })
           && inPlace([&] { table.checkMemoInPlace(QStringLiteral("CHECK")); });
}

WriteOutcome writeLayout(data::LAYOUTS &server, uint32_t &locked, CardDocument &document, const LayoutSlots &layoutSlots,
                         bool viewOnly, const QString &name, QWidget *owner, std::optional<platform::ERROR> *unconfirmed)
{
    data::LayoutStore store(server);
    store.requireFields();
    platform::db::DbfTable &table = server.area().table();

    // The record to write: the layout of that name, locked by this editor before
    // anything is written, or a new one.
    uint32_t target = 0;
    bool appended = false;
    for (;;) {
        if (!store.locate(document.format(), name)) {
            // The new record waits in the server's buffer and reaches the table whole at
            // the commit, or not at all; until then the editor keeps the lock it holds.
            appended = server.APPEND();
            if (!appended)
                throw tableFailure(server, QStringLiteral("APPEND"));
            break;
        }
        target = server.RECNO();
        if (table.isRecordLocked(target))
            break;
        if (viewOnly)
            return WriteOutcome::Refused;
        if (!lockWithRetry(server, target, QStringLiteral("Record can not be saved at this time."), owner))
            return WriteOutcome::Refused;
        if (store.standsOn(document.format(), name))
            break;
        // Renamed or deleted between the search and the lock: search again.
        table.unlockRecord(target);
    }

    // The record changes in its buffer until the commit writes it whole. A failure on
    // the way must drop the change: a half-made one would be written when the editor
    // next moves or closes. A new record goes with it, never written, and the editor
    // goes on with its layout, held as before the save.
    try {
        if (appended)
            store.setKey(document.format(), name);
        document.compress();
        card::Card saved;
        saved.format = document.format();
        for (int n = 1; n <= LayoutSlots::kCount; ++n) {
            // A live object's box is stored as a moved one is, whether or not it moved.
            if (layoutSlots[n].control())
                document.restateBox(n);
            saved[n] = document.slot(n);
        }
        // Blank slots clear the fields of slots that no longer hold an object. The record
        // holds the card also when the save could not be finished: it is written.
        std::optional<platform::ERROR> doubt = store.save(saved);
        if (unconfirmed)
            *unconfirmed = std::move(doubt);
    } catch (const platform::ERROR &) {
        server.area().revert();
        throw;
    }
    // A new record's number is the one the table gave it as it was written (the table
    // may have grown or shrunk since the search), and it is the one record the table
    // now holds locked for this editor.
    if (appended)
        target = server.RECNO();

    // The editor goes on with the record it wrote, and holds no other.
    if (locked && locked != target)
        table.unlockRecord(locked);
    locked = target;
    return WriteOutcome::Written;
}

} // namespace editor
