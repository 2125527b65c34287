#pragma once
// The formatting commands of a rich-text field: the paragraph alignments, bold, italic,
// underline, the text colour, the font dialog and select-all. The shell's formatting
// toolbar and the field's context menu send them by name to the window that holds the
// field; every such window keeps one RichTextCommands bound to a RichTextTarget, its
// side of the matter, and puts the commands' rows into its command table.
//
// The toolbar shows the shell's font state: bold, italic and underline are pressed while
// LBOLD, LITALIC and LUNDERLINE are set, the alignment items by the alignment shown
// (shownAlignment below). The commands keep the state and the buttons in step by setting
// the state and asking the target to show it; the rows' checked() read the same state.
#include "objects/FontStateHost.h"
#include "platform/gui/CommandTable.h"

class QWidget;

namespace objects {
class MULTIRICH;
class RICHEDIT20;
} // namespace objects

namespace tools {

// What the formatting commands work on: a window's rich-text field, the toolbar's font
// state and the toolbar's items.
class RichTextTarget
{
public:
    virtual ~RichTextTarget();

    // The field the commands format now; nullptr when there is none, the commands then
    // show their state on the toolbar and leave every text alone.
    virtual objects::MULTIRICH *richTextField() const = 0;
    // False: the commands leave the text and the toolbar as they are (a text that may
    // only be viewed).
    virtual bool formattingAllowed() const = 0;
    // The toolbar offers the formatting items now (they show enabled).
    virtual bool formattingOffered() const = 0;
    // A command changed the field's text or format.
    virtual void richTextChanged(objects::RICHEDIT20 &field) = 0;

    // The toolbar's font state, and showing it: the character format (SETFONTINFO) and
    // the alignment (SETALIGNMENT, which presses the item of shownAlignment()).
    virtual objects::FontState &fontState() = 0;
    virtual void showFontInfo() = 0;
    virtual void showAlignment() = 0;
    // The rows' enabled() or checked() may say otherwise now (the colour dialog opened
    // or closed): the toolbar shows them again.
    virtual void commandStateChanged() = 0;

    // Left, centre and right: true, the alignment chosen becomes the font state's
    // alignment (NALIGN); false, its item alone shows pressed and NALIGN stays, to be
    // changed by the text's next report of its format.
    virtual bool alignmentIntoFontState() const = 0;

    // The dialogs' owners: the colour dialog's and the font dialog's.
    virtual QWidget *dialogOwner() = 0;
    virtual QWidget *fontDialogOwner() { return dialogOwner(); }
};

// The alignment item the toolbar shows pressed for a font state: the one a command chose
// without making it the state's alignment, else NALIGN's (0: none).
int shownAlignment(const objects::FontState &state);

class RichTextCommands
{
public:
    explicit RichTextCommands(RichTextTarget &target) : target_(target) {}
    RichTextCommands(const RichTextCommands &) = delete;
    RichTextCommands &operator=(const RichTextCommands &) = delete;

    // Puts the formatting rows into a window's table: TEXTLEFT, TEXTCENTER, TEXTRIGHT,
    // TEXTJUSTIFY, FONTBOLD, FONTITALIC, FONTUNDERLINE, FONTCOLOR, SELECTFONT and
    // ALLSELECT, with their toolbar ids, bound to this object (which must outlive the
    // table's use).
    void addRows(platform::gui::CommandTable &table);

    // The commands. Left, centre and right press their item (see alignmentIntoFontState),
    // align the paragraphs of the selection, mark the text changed and give the field
    // the keyboard.
    void align(int alignment);
    // Justify: the alignment in force (0 without a field) becomes the font state's and
    // shows; the keyboard stays where it is.
    void justify();
    // Bold, italic or underline turned over on the toolbar, then that attribute onto the
    // selection (or the word at the caret).
    void toggle(bool objects::FontState::*flag, int code);
    // The colour dialog; the colour item is off while it is open.
    void chooseColour();
    // The font dialog for the field now (SELECTFONT) or a given one: only what the user
    // changed reaches the text; the toolbar takes all of it.
    void chooseFont();
    void chooseFont(objects::MULTIRICH &field);
    void selectAll();
    // One attribute of the font state onto the field's selection (RTFSETFONT); true when
    // the text changed.
    bool setFont(objects::RICHEDIT20 &field, int code);

    bool colourDialogOpen() const { return colourDialogOpen_; }

private:
    RichTextTarget &target_;
    bool colourDialogOpen_ = false;
};

} // namespace tools
