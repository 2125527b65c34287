#pragma once
// What a frame image control needs of the card editor that holds it: the canvas's size,
// and the card as the editor holds it now with the editor's live controls, from which
// the frame composes the card beneath itself (CardRenderer). The card editor implements
// this; the object controls never include the editor.
#include "card/Card.h"
#include "objects/CardRenderer.h"

namespace objects {

class CardHost
{
public:
    virtual ~CardHost();

    // The canvas in pixels: NENDX wide, NTOPY high. The object controls' widgets lie on
    // it, and the card's top-left corner is its own.
    virtual int NTOPY() const = 0;
    virtual int NENDX() const = 0;

    // The card, placed on the canvas as the controls are, and the live control of each
    // slot.
    virtual card::Card card() const = 0;
    virtual SlotControls slotControls() const = 0;
};

} // namespace objects
