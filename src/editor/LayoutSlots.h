#pragma once
// The Layout slots as the editor window sees them: the card document's 42 slots
// {Object descriptor, Object content}, each with the live control that shows it. The
// document holds the slots; the window holds the controls. Slot order is stacking
// order, slot 1 the front-most object.
#include "card/Card.h"
#include "card/CardGeometry.h"
#include "editor/CardDocument.h"
#include "objects/ObjectControl.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace editor {

// Slot n of the document with its live control; valid while the document's slot is.
class LayoutSlot
{
public:
    LayoutSlot(const card::Slot &slot, objects::ObjectControl *control)
        : descriptor(slot.descriptor), content(slot.content), control_(control)
    {
    }

    const card::ObjectDescriptor &descriptor;
    const QString &content;
    // The live control, or nullptr; a control that is gone counts as none.
    objects::ObjectControl *control() const { return control_; }

    // No descriptor and no control: nothing in it to keep. Objects are added here. A
    // slot that still has a descriptor (its control not made yet) is taken, as is one
    // that still holds a control.
    bool isEmpty() const { return descriptor.isBlank() && !control(); }
    bool isFree() const { return isEmpty(); }

private:
    objects::ObjectControl *control_;
};

// An image control's tooltip names the picture it shows ("Image - " and the file, a
// frame's with " (Frame)" after it). Other controls keep theirs.
void namePicture(objects::ObjectControl &control);

class LayoutSlots
{
public:
    static constexpr int kCount = card::Card::kSlots;

    explicit LayoutSlots(const CardDocument &document) : document_(document) {}

    // Slot n, 1 to 42. Throws std::out_of_range for any other number.
    LayoutSlot operator[](int slot) const { return {document_.slot(slot), entries_.at(size_t(slot - 1)).control.get()}; }

    // The control of a slot, showing the slot's content as the document holds it now.
    void setControl(int slot, objects::ObjectControl *control);
    // No slot has a control any more. Controls are not destroyed.
    void clearControls();
    // The controls follow their slots to a new order (CardDocument::slotsReordered).
    void reorder(const QList<int> &from);

    // The control of the slot shows its slot as the document holds it now (a slot's
    // signal): its box, its content, and what the descriptor says of its look (layer
    // aside, which the window paints). Only what differs is set, so a control that shows
    // its slot already is left untouched; answers whether anything was. The geometry
    // places the descriptor's box on the canvas.
    bool refresh(int slot, const card::CardGeometry &geometry);
    // The control gave the document this content (typed, or what it made of a content
    // it was given): it shows it already, and refresh leaves it alone, so a field being
    // typed in keeps its caret, selection and undo history.
    void contentShown(int slot, const QString &content) { entries_.at(size_t(slot - 1)).shown = content; }

    // The first free slot, searching 1 to 42; 0 when all are taken.
    int firstFree() const;
    // The first slot that holds this control, visible; 0 when none does.
    int slotOf(const objects::ObjectControl *control) const;
    // The control of the first slot, searching 1 to 42, whose visible control's box holds
    // the point (canvas widget coordinates): the front-most object under the point.
    // With a kind, the front-most control of that kind.
    objects::ObjectControl *controlAt(const QPoint &point, std::optional<objects::ObjectControl::Kind> kind = std::nullopt) const;
    // The first visible rich-text control, searching 1 to 42.
    objects::ObjectControl *firstRichText() const;
    // Whether some visible image (plain or frame) control, or some visible text control,
    // holds the point.
    bool imageAt(const QPoint &point) const;
    bool textAt(const QPoint &point) const;
    // Whether some plain image control, shown or hidden, has the layer letter "B".
    bool hasBackground() const;

private:
    // A slot's control, and the content it was last given or gave.
    struct Entry
    {
        objects::ControlPointer control;
        QString shown;
    };

    const CardDocument &document_;
    std::array<Entry, kCount> entries_;
};

} // namespace editor
