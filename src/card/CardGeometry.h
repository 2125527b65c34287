#pragma once
// Where a card lies on the canvas it is shown on, and the one conversion between the
// descriptor's coordinates (origin at the card's lower-left corner, y upwards, y the
// box's bottom edge) and the canvas's (origin top-left, y downwards). The card's top edge
// is canvas y topY (NTOPY), counted from the canvas's bottom edge; while the editor shows
// its horizontal scroll bar the card starts 17 pixels above that bottom edge. A card
// drawn on its own is a canvas of the card's height without the allowance: the top-left
// corner of the card is then the canvas's.
#include "card/ObjectDescriptor.h"

#include <QPoint>
#include <QRect>

namespace card {

struct CardGeometry
{
    static constexpr int kScrollBarAllowance = 17;

    int topY = 0;                 // NTOPY
    bool bottomScrollBar = false; // LBSBAR

    int allowance() const { return bottomScrollBar ? kScrollBarAllowance : 0; }
    QRect toWidget(const DescriptorBox &box) const;
    DescriptorBox fromWidget(const QRect &rect) const;
    // A point of the canvas in the framework's bottom-up coordinates, to and from the
    // widget's. A box holds the points of its left and bottom edges, not of its right
    // and top edges.
    QPoint toWidget(const QPoint &canvasPoint) const;
    QPoint fromWidget(const QPoint &widgetPoint) const;

    bool operator==(const CardGeometry &) const = default;
};

} // namespace card
