#include "data/LayoutStore.h"

#include "data/Layouts.h"
#include "platform/db/DbServer.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ErrorCatch.h"

#include <QStringList>

using platform::db::DBSERVER;

namespace data {

namespace {

// The server's reason for a failed step, or one naming the step when it kept none.
platform::ERROR failureOf(const DBSERVER &server, const QString &operation)
{
    if (server.STATUS())
        return *server.STATUS();
    return platform::makeError(QStringLiteral("VELLORAS"), platform::EG_WRITE, operation,
                               QStringLiteral("The layout table refused %1").arg(operation), server.fileName());
}

} // namespace

SaveStamp SaveStamp::of(const QDateTime &moment)
{
    return {moment.date().toString(QStringLiteral("yyyyMMdd")), moment.time().toString(QStringLiteral("HH:mm:ss"))};
}

void requireLayoutFields(DBSERVER &server)
{
    QStringList names{QStringLiteral("FOID"), QStringLiteral("LODE"), QStringLiteral("DSTAMP"), QStringLiteral("TSTAMP")};
    for (int n = 1; n <= card::Card::kSlots; ++n)
        names << card::descriptorField(n) << card::contentField(n);
    for (const QString &name : names) {
        if (!server.FIELDPOS(name))
            throw platform::makeError(QStringLiteral("VELLORAS"), platform::EG_CORRUPTION, QStringLiteral("SAVE"),
                                      QStringLiteral("The layout table has no field %1").arg(name), server.fileName());
    }
}

bool standsOnLayout(DBSERVER &server, const QString &format, const QString &name)
{
    auto field = [&](const char *f) { return server.FIELDGET(QString::fromLatin1(f)).toText().trimmed(); };
    return !server.EOF_() && !server.DELETED() && field("FOID") == format.trimmed()
           && field("LODE") == LAYOUTS::layoutName(name).trimmed();
}

bool LayoutStore::locate(const QString &format, const QString &name)
{
    const bool found = server_.locateLayout(format, name);
    if (server_.STATUS())
        throw *server_.STATUS();
    return found;
}

bool LayoutStore::standsOn(const QString &format, const QString &name) const { return standsOnLayout(server_, format, name); }

void LayoutStore::requireFields() const { requireLayoutFields(server_); }

card::Card LayoutStore::load()
{
    card::Card c;
    const platform::Value foid = server_.FIELDGET(QStringLiteral("FOID"));
    if (server_.STATUS())
        throw *server_.STATUS();
    c.format = foid.toText().trimmed();
    for (int n = 1; n <= card::Card::kSlots; ++n)
        c[n] = card::readSlot(server_, n);
    return c;
}

void LayoutStore::setKey(const QString &format, const QString &name)
{
    if (!server_.FOID(format) || !server_.LODE(LAYOUTS::layoutName(name)))
        throw failureOf(server_, QStringLiteral("FIELDPUT"));
}

std::optional<platform::ERROR> LayoutStore::save(const card::Card &card, const QDateTime &moment)
{
    requireFields();
    bool committing = false;
    std::optional<platform::ERROR> failure;
    try {
        for (int n = 1; n <= card::Card::kSlots; ++n)
            card::writeSlot(server_, n, card[n]);
        const SaveStamp stamp = SaveStamp::of(moment);
        if (!server_.FIELDPUT(QStringLiteral("DSTAMP"), stamp.date) || !server_.FIELDPUT(QStringLiteral("TSTAMP"), stamp.time))
            throw failureOf(server_, QStringLiteral("SAVE"));
        committing = true;
        if (server_.COMMIT())
            return std::nullopt;
        failure = failureOf(server_, QStringLiteral("SAVE"));
    } catch (const platform::ERROR &e) {
        failure = e;
    }
    // A change the commit did not write is dropped: the server would write it when it
    // next moves or closes, after its caller was told it was not saved. The commit
    // writes the record first and then stamps the table's header and flushes the files:
    // a failure there leaves the card in the record, where every reader finds it.
    const QString key[2] = {server_.FIELDGET(QStringLiteral("FOID")).toText(),
                            server_.FIELDGET(QStringLiteral("LODE")).toText()};
    // The record the commit wrote: a new one takes its number as it is written, after
    // whatever another workstation appended meanwhile.
    const uint32_t recno = server_.RECNO();
    server_.area().revert();
    if (committing && recordHolds(recno, key[0], key[1], card, SaveStamp::of(moment)))
        return failure;
    throw *failure;
}

bool LayoutStore::recordHolds(uint32_t recno, const QString &format, const QString &name, const card::Card &card,
                              const SaveStamp &stamp)
{
    // Whatever this look meets only means it cannot tell: the card then counts as not
    // saved, and a save tried again writes it whole.
    platform::ErrorCatch quiet;
    try {
        platform::db::DbfTable &table = server_.area().table();
        table.checkInPlace(QStringLiteral("SAVE"));
        table.checkMemoInPlace(QStringLiteral("SAVE"));
        // Read afresh, as a fresh open of the table would find it.
        if (!server_.GOTO(recno) || server_.EOF_() || server_.DELETED())
            return false;
        const auto field = [&](const char *name) {
            const platform::Value value = server_.FIELDGET(QString::fromLatin1(name));
            if (server_.STATUS())
                throw *server_.STATUS();
            return value.toText();
        };
        if (field("FOID") != format || field("LODE") != name || field("DSTAMP") != stamp.date
            || field("TSTAMP") != stamp.time)
            return false;
        for (int n = 1; n <= card::Card::kSlots; ++n) {
            card::Slot wanted = card[n];
            // A picture's file name reads back trimmed.
            if (wanted.descriptor.kind() == card::ObjectDescriptor::Kind::Image
                || wanted.descriptor.kind() == card::ObjectDescriptor::Kind::FrameImage)
                wanted.content = wanted.content.trimmed();
            if (!(card::readSlot(server_, n) == wanted))
                return false;
        }
    } catch (const platform::ERROR &) {
        return false;
    }
    return !quiet.caught();
}

} // namespace data
