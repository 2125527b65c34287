#pragma once
// The Layout slots: the 42 rows {Object descriptor, object control, Object content} of
// one card. Slot n is stored in OBn / OTn; slot order is stacking order, slot 1 the
// front-most object.
#include "card/Card.h"
#include "card/CardGeometry.h"
#include "objects/ObjectControl.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace editor {

// A slot of the card (its descriptor and content) with the live control that shows it.
class LayoutSlot : public card::Slot
{
public:
    // The live control, or nullptr; a control that is gone counts as none.
    objects::ObjectControl *control() const { return control_.get(); }
    void setControl(objects::ObjectControl *control) { control_ = control; }

    // Moves or sizes the object: the descriptor holds the box (written as a moved
    // object's box is, right-aligned with leading blanks), and the control takes its
    // place on the canvas from it. The control is a view of its slot: the card is
    // drawn and saved from the descriptor, never from the control's place.
    void setBox(const card::DescriptorBox &box, const card::CardGeometry &geometry);

    // No descriptor and no control: the row compaction removes it.
    bool isEmpty() const { return descriptor.isBlank() && !control(); }
    // Nothing in it to keep: objects are added here. A row that still has a descriptor
    // (its control not made yet) is taken, as is one that still holds a control.
    bool isFree() const { return isEmpty(); }

private:
    objects::ControlPointer control_;
};

class LayoutSlots
{
public:
    static constexpr int kCount = card::Card::kSlots;

    // Slot n, 1 to 42. Throws std::out_of_range for any other number.
    LayoutSlot &operator[](int slot) { return rows_.at(size_t(slot - 1)); }
    const LayoutSlot &operator[](int slot) const { return rows_.at(size_t(slot - 1)); }

    // Every row empty again: 80 blanks, no control, no content. Controls are not destroyed.
    void clear();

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
    // Moves the empty rows behind the others, keeping both in their order.
    void compress();
    // Takes row `from` out and puts it in at `to`; the rows between close up.
    void move(int from, int to);

private:
    std::array<LayoutSlot, kCount> rows_;
};

} // namespace editor
