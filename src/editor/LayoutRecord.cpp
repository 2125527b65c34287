/*
 * Works on the record a table server stands on: reads its slots, checks the table's fields, makes
 * save stamps, tests which layout the record holds and takes its lock. A record is locked first
 * and tested afterwards, because another workstation can rename or delete it until the lock is
 * held.
 */
#include "editor/LayoutRecord.h"

#include "data/Layouts.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

using platform::db::DBSERVER;

namespace editor {

void readSlots(DBSERVER &server, LayoutSlots &rows)
{
    rows.clear();
    for (int n = 1; n <= LayoutSlots::kCount; ++n)
        static_cast<card::Slot &>(rows[n]) = card::readSlot(server, n);
}

// Four fixed names plus two per slot, 88 for 42 slots; the first one missing throws, so call this
// before writing anything.
void requireLayoutFields(DBSERVER &server)
{
    QStringList names{QStringLiteral("FOID"), QStringLiteral("LODE"), QStringLiteral("DSTAMP"), QStringLiteral("TSTAMP")};
    for (int n = 1; n <= LayoutSlots::kCount; ++n)
        names << descriptorField(n) << contentField(n);
    for (const QString &name : names) {
        if (!server.FIELDPOS(name))
            throw platform::makeError(QStringLiteral("VELLORAS"), platform::EG_CORRUPTION, QStringLiteral("SAVE"),
                                      QStringLiteral("The layout table has no field %1").arg(name), server.fileName());
    }
}

// Zero-padded with the largest unit first, so stamps sort as text in time order: "09:07:00" comes
// before "10:00:00".
SaveStamp SaveStamp::of(const QDateTime &moment)
{
    return {moment.date().toString(QStringLiteral("yyyyMMdd")), moment.time().toString(QStringLiteral("HH:mm:ss"))};
}

bool standsOnLayout(DBSERVER &server, const QString &format, const QString &name)
{
    // Both sides are trimmed, so padding never decides the match, but letter case does.
    auto field = [&](const char *f) { return server.FIELDGET(QString::fromLatin1(f)).toText().trimmed(); };
    return !server.EOF_() && !server.DELETED() && field("FOID") == format.trimmed()
           && field("LODE") == data::LAYOUTS::layoutName(name).trimmed();
}

bool lockWithRetry(DBSERVER &server, uint32_t recno, const QString &text, QWidget *owner)
{
    for (;;) {
        if (server.RLOCK(recno))
            return true;
        // A defaulted failure is no refusal: the user cannot wait it away.
        if (server.STATUS())
            throw *server.STATUS();
        platform::TEXTBOX box(owner, QStringLiteral("Network lock unattainable"), text,
                              platform::MB_RETRYCANCEL | platform::MB_ICONQUESTION);
        const int reply = box.SHOW();
        box.DESTROY();
        // Any reply but Retry, closing the box included, ends without the lock.
        if (reply != platform::BOXREPLYRETRY)
            return false;
    }
}

} // namespace editor
