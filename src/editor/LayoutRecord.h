#pragma once
// A layout record of layout.dbf as the card editor holds it: the record lock that
// guards a record while the card is open or written, and what the user is asked while
// another editor or workstation holds it. Reading and writing the record are the layout
// store's (data/LayoutStore.h).
#include "data/LayoutStore.h"
#include "editor/LayoutSlots.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace platform::db {
class DBSERVER;
}

namespace editor {

// "OB7", "OT42": the field names of slot n.
using card::contentField;
using card::descriptorField;

// The layout table's data steps live with the layout store.
using data::requireLayoutFields;
using data::SaveStamp;
using data::standsOnLayout;

// Locks record recno for the server, adding it to the locks the server holds. While
// another server, of this or another workstation, holds it, asks in a box captioned
// "Network lock unattainable" with the given text, Retry and Cancel: Retry tries again,
// Cancel gives up (false). Throws platform::ERROR when the lock fails for another
// reason than a lock held elsewhere.
bool lockWithRetry(platform::db::DBSERVER &server, uint32_t recno, const QString &text, QWidget *owner = nullptr);

} // namespace editor
