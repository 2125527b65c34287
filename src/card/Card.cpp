#include "card/Card.h"

#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"

#include <algorithm>

namespace card {

QRect Card::placeOf(int slot) const
{
    const QRect box = geometry().toWidget((*this)[slot].descriptor.box());
    return QRect(box.topLeft(), QSize(std::max(0, box.width()), std::max(0, box.height())));
}

QString descriptorField(int slot) { return QStringLiteral("OB%1").arg(slot); }

QString contentField(int slot) { return QStringLiteral("OT%1").arg(slot); }

Slot readSlot(platform::db::DBSERVER &layout, int slot)
{
    // A field that could not be read must not pass for an empty one: the layout would
    // lose it at its next save.
    const auto field = [&layout](const QString &name) {
        const platform::Value value = layout.FIELDGET(name);
        if (layout.STATUS())
            throw *layout.STATUS();
        return value.toText();
    };
    Slot s;
    s.descriptor = ObjectDescriptor(field(descriptorField(slot)));
    s.content = field(contentField(slot));
    if (s.descriptor.kind() == ObjectDescriptor::Kind::Image || s.descriptor.kind() == ObjectDescriptor::Kind::FrameImage)
        s.content = s.content.trimmed();
    return s;
}

void writeSlot(platform::db::DBSERVER &layout, int slot, const Slot &s)
{
    if (!layout.FIELDPUT(descriptorField(slot), s.descriptor.text()) || !layout.FIELDPUT(contentField(slot), s.content)) {
        // The server keeps the reason of every failure it reports.
        if (layout.STATUS())
            throw *layout.STATUS();
        throw platform::makeError(QStringLiteral("CARD"), platform::EG_WRITE, QStringLiteral("FIELDPUT"),
                                  QStringLiteral("The layout table refused slot %1").arg(slot), layout.fileName());
    }
}

Card readCard(platform::db::DBSERVER &format, platform::db::DBSERVER &layout)
{
    Card c;
    c.format = layout.FIELDGET(QStringLiteral("FOID")).toText().trimmed();
    c.size = QSize(int(format.FIELDGET(QStringLiteral("SWID")).toNumber()), int(format.FIELDGET(QStringLiteral("SHIG")).toNumber()));
    for (int n = 1; n <= Card::kSlots; ++n)
        c[n] = readSlot(layout, n);
    return c;
}

} // namespace card
