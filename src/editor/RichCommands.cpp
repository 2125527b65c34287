// Formatting the text of the rich-text field being edited: paragraph alignment, the
// font toggles and colour, the font dialog and the field's background colour.
//
// The toolbar shows the shell's font state: its bold, italic and underline buttons are
// pressed while LBOLD, LITALIC and LUNDERLINE are set (SETFONTINFO), its alignment
// buttons by NALIGN (SETALIGNMENT). So the commands keep the state and the buttons in
// step by setting the state and asking the shell to show it.
#include "editor/CardPainter.h"
#include "editor/EditorHost.h"
#include "editor/Velloras.h"
#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "platform/gui/ModalDialog.h"
#include "tools/NewGetFont.h"

#include <QPointer>

namespace editor {

using objects::FontState;
using objects::MULTIRICH;

using enum objects::AlignmentCode;
using enum objects::FontAttributeCode;

MULTIRICH *VELLORAS::selectedRichText() const
{
    if (!LTEDIT())
        return nullptr;
    auto *field = qobject_cast<MULTIRICH *>(selected_.widget());
    return field && __GETLAYOUTBYOBJECT(field) ? field : nullptr;
}

namespace {

// Presses the button of the alignment (0: none) and releases the other three.
void showAlignment(EditorHost &host, int alignment)
{
    host.fontState().NALIGN = alignment;
    host.SETALIGNMENT();
}

void align(VELLORAS &e, int alignment)
{
    showAlignment(e.host(), alignment);
    MULTIRICH *field = e.selectedRichText();
    if (!field)
        return;
    field->ALIGNMENT(alignment);
    e.EDITCHANGE(field);
    field->setFocus(Qt::OtherFocusReason);
}

// The button shows the flag: it turns over, and the selected text follows it.
void toggle(VELLORAS &e, bool FontState::*flag, int code)
{
    FontState &font = e.host().fontState();
    font.*flag = !(font.*flag);
    e.host().SETFONTINFO();
    if (MULTIRICH *field = e.selectedRichText())
        e.RTFSETFONT(field, code);
}

} // namespace

void VELLORAS::RTFSETFONT(QObject *control, int code)
{
    auto *field = qobject_cast<objects::RICHEDIT20 *>(control);
    if (field && field->setSelectionFont(host_.fontState(), code))
        EDITCHANGE(field);
}

void VELLORAS::TEXTLEFT() { align(*this, kAlignLeft); }

void VELLORAS::TEXTCENTER() { align(*this, kAlignCentre); }

void VELLORAS::TEXTRIGHT() { align(*this, kAlignRight); }

void VELLORAS::TEXTJUSTIFY()
{
    int inForce = 0;
    if (MULTIRICH *field = selectedRichText()) {
        field->ALIGNMENT(kAlignJustify);
        inForce = field->ALIGNMENT();
        // Justified text is as much a change of the card as centred text.
        EDITCHANGE(field);
    }
    showAlignment(host_, inForce);
}

void VELLORAS::FONTBOLD() { toggle(*this, &FontState::LBOLD, kCodeBold); }

void VELLORAS::FONTITALIC() { toggle(*this, &FontState::LITALIC, kCodeItalic); }

void VELLORAS::FONTUNDERLINE() { toggle(*this, &FontState::LUNDERLINE, kCodeUnderline); }

void VELLORAS::FONTCOLOR()
{
    // Off while its dialog is open, so it cannot be asked for twice.
    host_.setToolbarItemEnabled(IDT_FONTCOLOR, false);
    const std::optional<QColor> colour = objects::chooseColour(host_.fontState().colour(), this);
    if (colour) {
        host_.fontState().setColour(*colour);
        // The field selected now: the dialog may have outlived the one selected before.
        if (MULTIRICH *field = selectedRichText())
            RTFSETFONT(field, kCodeColour);
    }
    host_.setToolbarItemEnabled(IDT_FONTCOLOR, true);
}

void VELLORAS::SELECTFONT()
{
    if (MULTIRICH *field = selectedRichText())
        RTFSELECTFONT(field);
}

void VELLORAS::RTFSELECTFONT(QObject *control)
{
    QPointer<MULTIRICH> field = qobject_cast<MULTIRICH *>(control);
    if (!field)
        return;
    tools::NEWGETFONT dialog(this);
    dialog.fillFrom(field->selectionFormat());
    dialog.SETVALUES();
    if (platform::gui::runModal(dialog) != 1)
        return;

    // The toolbar shows everything the dialog shows.
    dialog.writeTo(host_.fontState());
    host_.SETFONTINFO();

    // The text takes only what the user changed: a selection of several faces, sizes
    // or colours keeps them in everything left alone.
    const QTextCharFormat changes = dialog.changes();
    if (!field || changes.properties().isEmpty())
        return;
    field->mergeSelectionFormat(changes);
    EDITCHANGE(field);
}

void VELLORAS::BGCOLOR()
{
    const std::optional<QColor> colour = objects::chooseColour(QColor(), this);
    // The field selected now: the one selected before may have gone with the dialog open.
    MULTIRICH *field = selectedRichText();
    if (!colour || !field)
        return;
    // The field takes the colour from the card, opaque with it.
    document_.setBackgroundColour(__GETLAYOUTBYOBJECT(field), *colour);
    canvas()->repaintArea();
}

void VELLORAS::BGCOLORCLEAR()
{
    MULTIRICH *field = selectedRichText();
    if (!field)
        return;
    // The field gives its colour back and keeps its text, its undo history and its
    // caret; being edited it stays opaque, and the card shows through once it is left.
    document_.setBackgroundColour(__GETLAYOUTBYOBJECT(field), std::nullopt);
    field->setFocus(Qt::OtherFocusReason);
    canvas()->repaintArea();
}

} // namespace editor
