#include "data/LayoutStore.h"

#include "data/Layouts.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"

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

void LayoutStore::save(const card::Card &card, const QDateTime &moment)
{
    requireFields();
    try {
        for (int n = 1; n <= card::Card::kSlots; ++n)
            card::writeSlot(server_, n, card[n]);
        const SaveStamp stamp = SaveStamp::of(moment);
        if (!server_.FIELDPUT(QStringLiteral("DSTAMP"), stamp.date) || !server_.FIELDPUT(QStringLiteral("TSTAMP"), stamp.time)
            || !server_.COMMIT())
            throw failureOf(server_, QStringLiteral("SAVE"));
    } catch (const platform::ERROR &) {
        server_.area().revert();
        throw;
    }
}

} // namespace data
