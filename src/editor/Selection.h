#pragma once
// The selection of the card editor in select and background mode: the rectangle drawn 2
// pixels outside the selected object and its five 4 x 4 handles, in the canvas's
// bottom-up coordinates (origin at the canvas's lower-left corner, y upwards: the
// coordinates the descriptors and the mouse handlers speak). Also what a drag does to it
// (one row of rules per grabbed part), the position line the status bar shows, and the
// pointers shown over the handles.
#include "card/CardGeometry.h"

#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace editor {

// A box on the canvas, bottom-up: (x, y) its lower-left corner. It holds the points of
// its left and bottom edges, not those of its right and top edges.
struct CanvasBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    QPoint origin() const { return {x, y}; }
    QSize size() const { return {width, height}; }
    int right() const { return x + width; }
    int top() const { return y + height; }
    bool contains(const QPoint &p) const { return p.x() >= x && p.x() < right() && p.y() >= y && p.y() < top(); }
    // The box grown by n pixels on every side.
    CanvasBox grown(int n) const { return {x - n, y - n, width + 2 * n, height + 2 * n}; }
    // The same box in the canvas widget's own (top-down) coordinates, and back.
    QRect toWidget(const card::CardGeometry &geometry) const;
    static CanvasBox fromWidget(const QRect &rect, const card::CardGeometry &geometry);
    bool operator==(const CanvasBox &) const = default;
};

// What a press grabbed (NRECTNUM): nothing, the body (a move), or one of the handles.
enum SelectionPart : int {
    kGrabNothing = 0,
    kGrabBody = 1,
    kGrabTop = 2,
    kGrabRight = 3,
    kGrabCorner = 4,
    kGrabBottom = 5,
    kGrabLeft = 6,
};

// The selection rectangle ORECT and its handles ORECTT (top), ORECTR (right), ORECTB
// (bottom), ORECTL (left) and ORECTD (top-right corner). They exist together or not at
// all: the editor holds one of these, or none.
struct Selection
{
    CanvasBox ORECT;
    CanvasBox ORECTT, ORECTR, ORECTB, ORECTL, ORECTD;

    // The selection around an object's box.
    static Selection around(const CanvasBox &object);
    // The selection with the rectangle given; the handles follow it.
    static Selection ofRectangle(const CanvasBox &rect);

    // The object's box: the rectangle less 2 pixels on every side.
    CanvasBox object() const { return ORECT.grown(-2); }
    // What the rectangle and its handles cover: the rectangle grown by 2 pixels.
    CanvasBox area() const { return ORECT.grown(2); }
    // The handle of that part (top, right, corner, bottom, left).
    const CanvasBox &handle(SelectionPart part) const;

    // What a press at the point grabs: the first handle that holds it, tried top,
    // right, corner, bottom, left (on a small object the top handle wins over the
    // corner, the right one over the corner); else the body when the rectangle holds it;
    // else nothing.
    SelectionPart partAt(const QPoint &point) const;
    // The handle the pointer rests on, tried top, right, bottom, left, corner; nothing
    // over the body or outside.
    SelectionPart handleUnder(const QPoint &point) const;

    bool operator==(const Selection &) const = default;
};

// The card's limits a drag keeps to, in canvas pixels: the top NTOPY, the right end
// NENDX, the margin NMARGIN, and the scroll-bar allowance (17 under a horizontal scroll
// bar, else 0). The canvas's left and bottom edges are 0.
struct DragLimits
{
    int topY = 0;
    int endX = 0;
    int margin = 0;
    int allowance = 0;
};

// What the press recorded: the part grabbed (NRECTNUM), its origin (ODRAGORI: the
// handle's, or the rectangle's for the body), the pointer (OMDPOINT) and the rectangle
// as it stood (ORECTORI, ORECTSIZ).
struct DragStart
{
    SelectionPart part = kGrabNothing;
    QPoint dragOrigin;
    QPoint press;
    CanvasBox rect;
};

// One drag step: the selection rectangle for the pointer, computed from the press and
// the pointer's whole displacement since (never from the step before), clamped to the
// card. current is the rectangle as the last accepted step left it. None when the
// pointer lies outside what the grabbed part allows (the rectangle then stays) or
// nothing was grabbed. Resizing never makes the rectangle smaller than 8 pixels (the
// object 4) either way, and the bottom edge never goes below where a move may take it.
std::optional<CanvasBox> dragStep(const DragStart &start, const CanvasBox &current, const QPoint &pointer,
                                  const DragLimits &limits);

// "Position: " x "," y "  Size: " w "," h of the object inside the rectangle: x and w
// right-aligned in four characters, y and h without blanks.
QString positionText(const CanvasBox &rect);

// The pointers shown over the handles, made by name: "IDC_SIZET" (up and down),
// "IDC_SIZER" (left and right), "IDC_SIZEDUR" (lower left to upper right), "IDC_SIZED"
// (upper left to lower right). An unknown name gives the arrow.
QCursor handleCursor(const QString &name);
// The name of the pointer shown over a part; empty for the body and nothing.
QString handleCursorName(SelectionPart part);

} // namespace editor
