#pragma once
// Writing a card editor's layout into its layout table: the record of that name (locked
// first) or a new one, the whole card at once, and the record lock the editor goes on
// with.
#include "platform/runtime/Error.h"

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace data {
class LAYOUTS;
}

namespace editor {

class CardDocument;
class LayoutSlots;

enum class WriteOutcome {
    Written, // the record holds the card; the editor holds its lock
    Refused, // the record stayed another's (a view-only copy, the lock not given)
    Failed,
};

// Writes the document's card as the layout name of its format. locked is the record the
// editor holds locked (0: none) and afterwards the one it goes on with; a view-only copy
// may not write over a record another holds. The boxes of the slots with a live control
// are stored as a moved object's are. owner is the window the lock's retry question
// belongs to. A table failure is thrown, the record and the editor's lock left as they
// were. A failure met once the record held the card (the commit's header stamp, the
// disk's flush) leaves it Written, and goes into unconfirmed when given: the card may
// not have reached the disk.
WriteOutcome writeLayout(data::LAYOUTS &server, uint32_t &locked, CardDocument &document,
                         const LayoutSlots &layoutSlots, bool viewOnly, const QString &name, QWidget *owner,
                         std::optional<platform::ERROR> *unconfirmed = nullptr);

// Whether the layout table and its memo file the server holds are still the files under
// their names in the data folder, as the server knows them: not removed, nor replaced by
// others of the same name (a backup put back, another workstation's upkeep), nor found
// damaged by the look (cut short, a header no longer as opened: maybe put right since by
// a copy written over them in place, which only an open made anew reads as it is now,
// and the lock the server holds may then be on another card's record). Whatever else
// the look meets (a disk that fails) a write meets again, under its locks, and tells.
bool tableInPlace(data::LAYOUTS &server);

// The error a failed operation of the layout table left, or one saying which operation
// failed.
platform::ERROR tableFailure(const data::LAYOUTS &server, const QString &operation);

} // namespace editor
