#pragma once
// A layout record of layout.dbf as the card editor holds it: the record lock that
// guards a record while the card is open or written, and what the user is asked while
// another editor or workstation holds it. Reading and writing the record are the layout
// store's (data/LayoutStore.h).
#include "data/LayoutStore.h"
#include "data/RecordLock.h"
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

using data::lockWithRetry;

// How often a layout is searched for by its name when the record found holds another
// layout once locked (renamed or deleted meanwhile, or the table's files changed under
// the search): a table changing under every search is given up after these.
inline constexpr int kLayoutSearches = 3;

} // namespace editor
