/*
 * Turns named formatting commands into changes of two things, the toolbar's font state and the
 * text of the current field, both reached through the RichTextTarget. addRows wires each table row
 * to a method here, while the rows' enabled and checked functions ask the target afresh whenever
 * they are called. Methods that change formatting first ask formattingAllowed, and they look up
 * the field at the moment of use because there may be none. After the field is altered,
 * richTextChanged reports it to the window.
 */
#include "tools/RichTextCommands.h"

#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "objects/ToolbarIds.h"
#include "platform/gui/ModalDialog.h"
#include "tools/NewGetFont.h"

#include <QPointer>

namespace tools {

using objects::FontState;
using objects::MULTIRICH;
using enum objects::AlignmentCode;
using enum objects::FontAttributeCode;
using enum objects::ToolbarCommandId;

RichTextTarget::~RichTextTarget() = default;

// An alignmentShown of 0 means no override, so NALIGN decides; clearing it is how align() and
// justify() hand the display back to NALIGN.
int shownAlignment(const FontState &state) { return state.alignmentShown ? state.alignmentShown : state.NALIGN; }

namespace {

struct AlignmentRow
{
    const char *name;
    int id;
    int alignment;
    const char *label;
    const char *description;
};

constexpr AlignmentRow kAlignmentRows[] = {
    {"TEXTLEFT", IDT_TEXTLEFT, kAlignLeft, "&Left", "Left Align Text"},
    {"TEXTCENTER", IDT_TEXTCENTER, kAlignCentre, "&Center", "Center Text"},
    {"TEXTRIGHT", IDT_TEXTRIGHT, kAlignRight, "&Right", "Right Align Text"},
    {"TEXTJUSTIFY", IDT_TEXTJUSTIFY, kAlignJustify, "&Justify", "Justify Text"},
};

struct ToggleRow
{
    const char *name;
    int id;
    // A pointer to the member lets one toggle() serve all three rows; it must name the same
    // attribute as code, since the flag drives the button and the code picks what reaches the
    // text.
    bool FontState::*flag;
    int code;
    const char *label;
    const char *description;
};

constexpr ToggleRow kToggleRows[] = {
    {"FONTBOLD", IDT_FONTBOLD, &FontState::LBOLD, kCodeBold, "&Bold", "Bold"},
    {"FONTITALIC", IDT_FONTITALIC, &FontState::LITALIC, kCodeItalic, "&Italic", "Italic"},
    {"FONTUNDERLINE", IDT_FONTUNDERLINE, &FontState::LUNDERLINE, kCodeUnderline, "&Underline", "Underline"},
};

platform::gui::Command row(const char *name, int id, const char *label, const char *description)
{
    platform::gui::Command command;
    command.name = QString::fromLatin1(name);
    command.id = id;
    command.label = QString::fromLatin1(label);
    command.description = QString::fromLatin1(description);
    return command;
}

} // namespace

void RichTextCommands::addRows(platform::gui::CommandTable &table)
{
    // The lambdas below capture this reference by reference, which binds them to the target itself
    // and not to the local name, so they stay valid after addRows returns, as long as the target
    // lives.
    RichTextTarget &target = target_;
    const auto offered = [&target] { return target.formattingOffered(); };
    for (const AlignmentRow &a : kAlignmentRows) {
        platform::gui::Command command = row(a.name, a.id, a.label, a.description);
        const int alignment = a.alignment;
        // The two lambdas have different types, so each is wrapped in std::function to give the
        // conditional one common type. Justify has its own method because it reads the alignment
        // back from the field.
        command.handler = alignment == kAlignJustify ? std::function<void()>([this] { justify(); })
                                                     : std::function<void()>([this, alignment] { align(alignment); });
        command.enabled = offered;
        command.checked = [&target, alignment] { return shownAlignment(target.fontState()) == alignment; };
        table.add(std::move(command));
    }
    for (const ToggleRow &t : kToggleRows) {
        platform::gui::Command command = row(t.name, t.id, t.label, t.description);
        const auto flag = t.flag;
        const int code = t.code;
        command.handler = [this, flag, code] { toggle(flag, code); };
        command.enabled = offered;
        command.checked = [&target, flag] { return target.fontState().*flag; };
        table.add(std::move(command));
    }
    platform::gui::Command colour = row("FONTCOLOR", IDT_FONTCOLOR, "&Color", "Color");
    colour.handler = [this] { chooseColour(); };
    // Off while its dialog is open, so it cannot be asked for twice.
    colour.enabled = [this, &target] { return target.formattingOffered() && !colourDialogOpen_; };
    table.add(std::move(colour));
    platform::gui::Command font = row("SELECTFONT", IDT_SELECTFONT, "&Select Font", "");
    font.handler = [this] { chooseFont(); };
    font.enabled = offered;
    table.add(std::move(font));
    // Selecting alters no text, so this row sets no enabled test and selectAll() does not ask
    // formattingAllowed.
    platform::gui::Command all = row("ALLSELECT", 0, "&Select All", "");
    all.handler = [this] { selectAll(); };
    table.add(std::move(all));
}

// State and toolbar are updated before the field is looked up, so the button responds even when
// there is no text to align.
void RichTextCommands::align(int alignment)
{
    if (!target_.formattingAllowed())
        return;
    FontState &font = target_.fontState();
    if (target_.alignmentIntoFontState()) {
        font.NALIGN = alignment;
        // An override left from an earlier command would otherwise keep hiding the alignment just
        // stored in NALIGN.
        font.alignmentShown = 0;
    } else {
        font.alignmentShown = alignment;
    }
    target_.showAlignment();
    MULTIRICH *field = target_.richTextField();
    if (!field)
        return;
    field->ALIGNMENT(alignment);
    target_.richTextChanged(*field);
    field->setFocus(Qt::OtherFocusReason);
}

// Works in the opposite order to align(): the text first, then the toolbar from what the field
// reports. If the field ends up with another alignment, the toolbar shows that one. The result
// goes into NALIGN whatever alignmentIntoFontState() says.
void RichTextCommands::justify()
{
    if (!target_.formattingAllowed())
        return;
    int inForce = 0;
    if (MULTIRICH *field = target_.richTextField()) {
        field->ALIGNMENT(kAlignJustify);
        inForce = field->ALIGNMENT();
        // Justified text is as much a change of the text as centred text.
        target_.richTextChanged(*field);
    }
    FontState &font = target_.fontState();
    font.NALIGN = inForce;
    font.alignmentShown = 0;
    target_.showAlignment();
}

void RichTextCommands::toggle(bool FontState::*flag, int code)
{
    if (!target_.formattingAllowed())
        return;
    // The button shows the flag: it turns over, and the selected text follows it.
    FontState &font = target_.fontState();
    // The flip must come before setFont, which passes this state on to the text. The new value
    // comes from the flag and not from the text, so the button decides what a mixed selection
    // gets.
    font.*flag = !(font.*flag);
    target_.showFontInfo();
    if (MULTIRICH *field = target_.richTextField())
        setFont(*field, code);
}

// Repeats the permission test because it is public and can be called without going through a
// command. The change is reported only when setSelectionFont says it did something.
bool RichTextCommands::setFont(objects::RICHEDIT20 &field, int code)
{
    if (!target_.formattingAllowed() || !field.setSelectionFont(target_.fontState(), code))
        return false;
    target_.richTextChanged(field);
    return true;
}

void RichTextCommands::chooseColour()
{
    if (!target_.formattingAllowed())
        return;
    // The flag is set before the target refreshes its items, because the colour row's enabled test
    // reads it. A cancelled dialog also runs on to the reset at the end; an early return in
    // between would leave the item off for good.
    colourDialogOpen_ = true;
    target_.commandStateChanged();
    const std::optional<QColor> colour = objects::chooseColour(target_.fontState().colour(), target_.dialogOwner());
    if (colour) {
        target_.fontState().setColour(*colour);
        // The field now: the dialog may have outlived the one there before.
        if (MULTIRICH *field = target_.richTextField())
            setFont(*field, kCodeColour);
    }
    colourDialogOpen_ = false;
    // Back as the window offers it: outside the card editor's text mode it stays off.
    target_.commandStateChanged();
}

void RichTextCommands::chooseFont()
{
    if (MULTIRICH *field = target_.richTextField())
        chooseFont(*field);
}

void RichTextCommands::chooseFont(MULTIRICH &control)
{
    if (!target_.formattingAllowed())
        return;
    // The dialog runs its own event loop, during which the field can be destroyed. QPointer then
    // turns null, and the test before the merge keeps the code from using a dead widget.
    QPointer<MULTIRICH> field = &control;
    NEWGETFONT dialog(target_.fontDialogOwner());
    dialog.fillFrom(field->selectionFormat());
    dialog.SETVALUES();
    // A result other than 1 leaves both the toolbar and the text untouched.
    if (platform::gui::runModal(dialog) != 1)
        return;

    // The toolbar shows everything the dialog shows.
    dialog.writeTo(target_.fontState());
    target_.showFontInfo();

    // The text takes only what the user changed: a selection of several faces, sizes
    // or colours keeps them in everything left alone.
    const QTextCharFormat changes = dialog.changes();
    // OK without any choice gives a format with no properties; stopping here keeps such a text
    // from being reported as changed. The toolbar has been updated by then, even if the field is
    // gone.
    if (!field || changes.properties().isEmpty())
        return;
    field->mergeSelectionFormat(changes);
    target_.richTextChanged(*field);
}

void RichTextCommands::selectAll()
{
    if (MULTIRICH *field = target_.richTextField())
        field->selectAll();
}

} // namespace tools
