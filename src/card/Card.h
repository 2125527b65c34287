#pragma once
// The card as the program keeps it, apart from any window: its format, its size in card
// pixels and its 42 slots, each an Object descriptor and an Object content. Slot 1 is
// the front-most object. The card editor keeps one in its Layout slots (a live control
// beside each slot); a card read straight from a layout record is drawn the same way.
#include "card/CardGeometry.h"
#include "card/ObjectDescriptor.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace platform::db {
class DBSERVER;
}

namespace card {

// One slot: the Object descriptor, and the Object content: a picture's file name, the
// plain text of a rotatable text field, the RTF of a rich-text field.
struct Slot
{
    ObjectDescriptor descriptor;
    QString content;

    bool operator==(const Slot &) const = default;
};

class Card
{
public:
    static constexpr int kSlots = 42;

    QString format; // Format identifier
    QSize size;     // SWID x SHIG of the format, card pixels
    // The editor's canvas, when the card is shown on one: the boxes are placed as its
    // object controls are. None: the card's own canvas.
    std::optional<CardGeometry> canvas;

    // Slot n, 1 to 42. Throws std::out_of_range for any other number.
    Slot &operator[](int slot) { return slots_.at(size_t(slot - 1)); }
    const Slot &operator[](int slot) const { return slots_.at(size_t(slot - 1)); }

    // The canvas the boxes are placed on; the card's own has its top-left corner at the
    // card's and no scroll-bar strip.
    CardGeometry geometry() const { return canvas ? *canvas : CardGeometry{size.height(), false}; }
    // The slot's box on the card, in card pixels with the origin at the card's top-left
    // corner: where a control made from the descriptor lies on the editor's canvas. A
    // window takes no negative size, and neither does the box.
    QRect placeOf(int slot) const;

    bool operator==(const Card &) const = default;

private:
    std::array<Slot, kSlots> slots_;
};

// "OB7", "OT42": the layout record's fields of slot n, the number without blanks or zeros.
QString descriptorField(int slot);
QString contentField(int slot);

// Slot n of the layout record the server stands on; a picture's content (its file name)
// trimmed. Throws platform::ERROR when a field cannot be read.
Slot readSlot(platform::db::DBSERVER &layout, int slot);

// Puts slot n into the layout record the server stands on: the descriptor's 80
// characters into OBn and the content, as it is, into OTn; an empty content leaves OTn
// blank. Every writer of layout records goes through here, so the editor's saves and the
// shipped layouts come out alike. The record changes in the server's buffer only, until
// the caller commits it. Throws platform::ERROR when a field cannot be written.
void writeSlot(platform::db::DBSERVER &layout, int slot, const Slot &s);

// The card of the layout record the layout server stands on: its format (FOID, trimmed),
// its slots, and its size from the format record the format server stands on. Throws
// platform::ERROR when a field of the layout record cannot be read.
Card readCard(platform::db::DBSERVER &format, platform::db::DBSERVER &layout);

} // namespace card
