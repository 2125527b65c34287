#pragma once
// What setting up a card editor asks besides its layout record: the card's size from the
// format's record, whether the layout table may only be read, and the word to the user
// about pictures the loaded card cannot show.
#include <QSize>
#include <QString>

#include <optional>

namespace editor {

class VELLORAS;

// The card's size, SWID x SHIG of the format's record; none when the format has no
// record. Throws the format table's error when the table cannot be read, and its
// refusal when another workstation holds it.
std::optional<QSize> readCardSize(const QString &format);

// The editor's layout table may only be read (a read-only data folder): layouts open as
// view-only copies and nothing can be saved. False while no table is open.
bool tableReadOnly(const VELLORAS &editor);

// After loading: names the pictures of the card that show nothing, and why.
void tellUnshownPictures(VELLORAS &editor);

} // namespace editor
