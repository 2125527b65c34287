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
                         bool viewOnly, const QString &name, QWidget *owner)
{
    data::LayoutStore store(server);
    store.requireFields();
    platform::db::DbfTable &table = server.area().table();

    // The record to write: the layout of that name, locked by this editor before
    // anything is written, or a new one.
    uint32_t target = 0;
    bool appended = false;
    const uint32_t loaded = locked;
    for (;;) {
        if (!store.locate(document.format(), name)) {
            // Appending gives up the lock of the loaded record; a failed append takes it back.
            auto relock = [&] {
                if (locked && !server.RLOCK(locked))
                    locked = 0;
            };
            try {
                appended = server.APPEND();
            } catch (const platform::ERROR &) {
                relock();
                throw;
            }
            if (!appended) {
                const platform::ERROR error = tableFailure(server, QStringLiteral("APPEND"));
                relock();
                throw error;
            }
            target = server.RECNO();
            locked = 0; // appending released it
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
    // next moves or closes. A record appended for it goes again.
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
        // Blank slots clear the fields of slots that no longer hold an object.
        store.save(saved);
    } catch (const platform::ERROR &) {
        server.area().revert();
        if (appended) {
            try {
                server.DELETE();
                server.COMMIT();
                table.unlockRecord(target);
                // The editor goes on with its layout, held as before the save.
                if (loaded && server.RLOCK(loaded))
                    locked = loaded;
            } catch (const platform::ERROR &) {
                // A blank record belongs to no format: no list shows it.
            }
            // A deletion the table did not take must not wait in the buffer: the next
            // move would write it, maybe into files put back meanwhile that hold no
            // such record.
            server.area().revert();
        }
        throw;
    }

    // The editor goes on with the record it wrote, and holds no other.
    if (locked && locked != target)
        table.unlockRecord(locked);
    locked = target;
    return WriteOutcome::Written;
}

} // namespace editor
