// The toolbar's "Select Prayer": the prayer picker, and the chosen prayer's text put
// into the rich-text field being edited.
#include "data/TableFaults.h"
#include "data/VlPrayers.h"
#include "editor/EditorErrors.h"
#include "editor/Velloras.h"
#include "objects/MultiRich.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "printing/PrayerPages.h"
#include "prayers/PrayerPicker.h"

#include <QPointer>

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
    try {
        data::TableFaultScope faults;
        data::VLPRAYERS server(Value(), Value(true), Value(true));
        requireOpen(server);
        // By the title index, or through the table when the index is missing.
        found = printing::findPrayer(server, title);
        if (found)
            text = server.FIELDGET(QStringLiteral("PRTEXT")).toText();
        if (server.STATUS())
            throw *server.STATUS();
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Prayer table error"), QStringLiteral("the prayer cannot be inserted"));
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
    // keeps what the field made of it.
    document_.setContent(slot, text);
    EDITCHANGE(field);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace editor
