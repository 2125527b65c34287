#include "editor/LayoutRecord.h"

#include "data/Layouts.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

using platform::db::DBSERVER;

namespace editor {

QString descriptorField(int slot) { return QStringLiteral("OB%1").arg(slot); }
QString contentField(int slot) { return QStringLiteral("OT%1").arg(slot); }

void readSlots(DBSERVER &server, LayoutSlots &rows)
{
    rows.clear();
    // A field that could not be read must not pass for an empty one: the layout would
    // lose it at its next save.
    const auto field = [&server](const QString &name) {
        const platform::Value value = server.FIELDGET(name);
        if (server.STATUS())
            throw *server.STATUS();
        return value.toText();
    };
    for (int n = 1; n <= LayoutSlots::kCount; ++n) {
        LayoutSlot &s = rows[n];
        s.descriptor = ObjectDescriptor(field(descriptorField(n)));
        s.content = field(contentField(n));
        if (s.descriptor.kind() == ObjectDescriptor::Kind::Image || s.descriptor.kind() == ObjectDescriptor::Kind::FrameImage)
            s.content = s.content.trimmed();
    }
}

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

SaveStamp SaveStamp::of(const QDateTime &moment)
{
    return {moment.date().toString(QStringLiteral("yyyyMMdd")), moment.time().toString(QStringLiteral("HH:mm:ss"))};
}

bool standsOnLayout(DBSERVER &server, const QString &format, const QString &name)
{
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
        if (reply != platform::BOXREPLYRETRY)
            return false;
    }
}

} // namespace editor
