// The toolbar's "Select Prayer": the prayer picker, and the chosen prayer's text put
// into the rich-text field being edited.
#include "data/TableFaults.h"
#include "data/VlPrayers.h"
#include "editor/EditorErrors.h"
#include "editor/Velloras.h"
#include "objects/MultiRich.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ErrorCatch.h"
#include "platform/runtime/MessageBox.h"
#include "printing/PrayerPages.h"
#include "prayers/PrayerPicker.h"

#include <QPointer>

#include <optional>

namespace editor {

using platform::Value;

void VELLORAS::SELECTPRAYER()
{
    QPointer<objects::MULTIRICH> field = selectedRichText();
    if (!field) {
        platform::TEXTBOX(this, kSelectPrayerCaption, kNoFieldForPrayerText, platform::MB_OK | platform::MB_ICONINFORMATION)
            .SHOW();
        return;
    }
    QString title;
    {
        prayers::DLGPRAYERSELECTION picker(this);
        if (platform::gui::runModal(picker) != 1 || !picker.LSELECT)
            return;
        title = picker.CPNAME;
    }
    // No prayer shown at the end (an empty table, a new prayer left unsaved): nothing
    // to insert.
    if (title.isEmpty())
        return;
    QString text;
    bool found = false;
    std::optional<platform::ERROR> trouble;
    {
        // Every failure of the prayers here is the picker's table failing after it was
        // closed (a journal of another workstation's upkeep, a file damaged or gone): it
        // is told in this window's words, and the card stays as it was.
        platform::ErrorCatch errors;
        data::VLPRAYERS server(Value(), Value(true), Value(true));
        if (server.isOpen()) {
            // By the title index, or through the table when the index is missing.
            found = printing::findPrayer(server, title);
            if (found && !errors.caught())
                text = server.FIELDGET(QStringLiteral("PRTEXT")).toText();
            server.CLOSE();
        }
        trouble = errors.first;
        if (!trouble && !server.isOpen() && server.STATUS())
            trouble = *server.STATUS();
    }
    if (trouble) {
        reportError(this, *trouble, QStringLiteral("Prayer table error"), QStringLiteral("the prayer cannot be inserted"));
        return;
    }
    if (!found) {
        // Another workstation renamed or deleted it meanwhile: some other prayer would
        // be the wrong text on the card.
        platform::WARNINGBOX(this, kPrayerMissingCaption, kPrayerMissingText.arg(title)).SHOW();
        return;
    }
    // The picker is modal; yet the field must still be the card's.
    const int slot = field && selectedRichText() == field ? __GETLAYOUTBYOBJECT(field) : 0;
    if (!slot)
        return;
    // The prayer's own formatting is in its text; the whole field takes it, and the card
    // keeps what the field made of it. Taken as the user's edit of the field: Ctrl+Z
    // gives the field its text back, should the prayer be the wrong one.
    try {
        field->replaceContent(text);
    } catch (const platform::ERROR &e) {
        platform::WARNINGBOX(this, QStringLiteral("Invalid text"),
                             e.DESCRIPTION + QStringLiteral("\nThe prayer has not been inserted."))
            .SHOW();
        return;
    }
    EDITCHANGE(field);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace editor
