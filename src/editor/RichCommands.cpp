// Formatting the text of the rich-text field being edited: the formatting commands the
// editor shares with the prayer manager (tools/RichTextCommands.h) bound to the field
// selected in text mode, and the field's background colour, which is the card's alone.
#include "editor/CardPainter.h"
#include "editor/EditorHost.h"
#include "editor/Velloras.h"
#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "tools/RichTextCommands.h"
#include "platform/gui/ModalDialog.h"

#include <QPointer>

namespace editor {

using objects::FontState;
using objects::MULTIRICH;

MULTIRICH *VELLORAS::selectedRichText() const
{
    if (!LTEDIT())
        return nullptr;
    auto *field = qobject_cast<MULTIRICH *>(selected_.widget());
    return field && __GETLAYOUTBYOBJECT(field) ? field : nullptr;
}

namespace {

// The editor's side of the formatting commands: the rich-text field selected in text
// mode, the layout marked changed through the field's content. Outside text mode the
// commands still show their state on the toolbar, whose items are off then.
class EditorRichText : public tools::RichTextTarget
{
public:
    explicit EditorRichText(VELLORAS &editor) : e_(editor) {}

    MULTIRICH *richTextField() const override { return e_.selectedRichText(); }
    bool formattingAllowed() const override { return true; }
    bool formattingOffered() const override { return e_.LTEDIT(); }
    void richTextChanged(objects::RICHEDIT20 &field) override { e_.EDITCHANGE(&field); }
    FontState &fontState() override { return e_.host().fontState(); }
    void showFontInfo() override { e_.host().SETFONTINFO(); }
    void showAlignment() override { e_.host().SETALIGNMENT(); }
    void commandStateChanged() override { e_.host().commandStateChanged(e_.commandTable()); }
    // The card's alignment is the toolbar's: every alignment command sets it.
    bool alignmentIntoFontState() const override { return true; }
    QWidget *dialogOwner() override { return &e_; }

private:
    VELLORAS &e_;
};

} // namespace

std::unique_ptr<tools::RichTextTarget> VELLORAS::makeRichTextTarget() { return std::make_unique<EditorRichText>(*this); }

void VELLORAS::RTFSETFONT(QObject *control, int code)
{
    if (auto *field = qobject_cast<objects::RICHEDIT20 *>(control))
        richText_->setFont(*field, code);
}

void VELLORAS::SELECTFONT() { richText_->chooseFont(); }

void VELLORAS::RTFSELECTFONT(QObject *control)
{
    if (auto *field = qobject_cast<MULTIRICH *>(control))
        richText_->chooseFont(*field);
}

void VELLORAS::ALLSELECT() { richText_->selectAll(); }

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
