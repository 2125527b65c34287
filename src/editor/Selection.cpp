#include "editor/Selection.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace editor {

QRect CanvasBox::toWidget(const card::CardGeometry &geometry) const
{
    // The top-left pixel of the box is the bottom-up point (x, top - 1).
    return QRect(geometry.toWidget(QPoint(x, top() - 1)), size());
}

CanvasBox CanvasBox::fromWidget(const QRect &rect, const card::CardGeometry &geometry)
{
    const QPoint lowerLeft = geometry.fromWidget(QPoint(rect.left(), rect.top() + rect.height() - 1));
    return {lowerLeft.x(), lowerLeft.y(), rect.width(), rect.height()};
}

// ---------------------------------------------------------------------------------------

Selection Selection::around(const CanvasBox &object) { return ofRectangle(object.grown(2)); }

Selection Selection::ofRectangle(const CanvasBox &r)
{
    // Each handle straddles its edge, 2 pixels out and 2 in; the side handles start at
    // the edge's middle.
    Selection s;
    s.ORECT = r;
    s.ORECTT = {r.x + r.width / 2, r.top() - 2, 4, 4};
    s.ORECTR = {r.right() - 2, r.y + r.height / 2, 4, 4};
    s.ORECTB = {r.x + r.width / 2, r.y - 2, 4, 4};
    s.ORECTL = {r.x - 2, r.y + r.height / 2, 4, 4};
    s.ORECTD = {r.right() - 2, r.top() - 2, 4, 4};
    return s;
}

const CanvasBox &Selection::handle(SelectionPart part) const
{
    switch (part) {
    case kGrabTop: return ORECTT;
    case kGrabRight: return ORECTR;
    case kGrabCorner: return ORECTD;
    case kGrabBottom: return ORECTB;
    case kGrabLeft: return ORECTL;
    case kGrabNothing:
    case kGrabBody: break;
    }
    return ORECT;
}

SelectionPart Selection::partAt(const QPoint &point) const
{
    for (const SelectionPart part : {kGrabTop, kGrabRight, kGrabCorner, kGrabBottom, kGrabLeft}) {
        if (handle(part).contains(point))
            return part;
    }
    return ORECT.contains(point) ? kGrabBody : kGrabNothing;
}

SelectionPart Selection::handleUnder(const QPoint &point) const
{
    for (const SelectionPart part : {kGrabTop, kGrabRight, kGrabBottom, kGrabLeft, kGrabCorner}) {
        if (handle(part).contains(point))
            return part;
    }
    return kGrabNothing;
}

// ---------------------------------------------------------------------------------------
// Dragging.

namespace {

// One row per grabbed part: whether the pointer may move it at all, where the handle
// point p (the grabbed origin moved by the pointer's displacement) is held, and the
// rectangle that follows from p. Each axis of a clamp tries its outer limit first and
// its inner limit only when the outer one did not apply. r is the rectangle as it stands
// (the last accepted step), s what the press recorded. The smallest rectangle a handle
// leaves is 8 x 8 (the object 4 x 4): the corner and bottom handles keep to it as the
// others do, since an object of no size can no longer be seen, selected or deleted.
struct DragRow
{
    SelectionPart part;
    bool (*guard)(const QPoint &pointer, const DragLimits &l);
    QPoint (*clamp)(QPoint p, const CanvasBox &r, const DragLimits &l);
    CanvasBox (*apply)(const QPoint &p, const CanvasBox &r, const DragStart &s);
};

// The top edge: below the card's top less the margin, at least 8 above the bottom.
int clampTop(int y, const CanvasBox &r, const DragLimits &l)
{
    if (y + 4 >= l.topY - l.margin)
        return l.topY - l.margin - 4;
    if (y <= r.y + 6)
        return r.y + 6;
    return y;
}

// The right edge: left of the card's end less the margin, at least 8 right of the left.
int clampRight(int x, const CanvasBox &r, const DragLimits &l)
{
    if (x + 4 > l.endX - l.margin)
        return l.endX - l.margin - 4;
    if (x <= r.x + 6)
        return r.x + 6;
    return x;
}

constexpr DragRow kDragRows[] = {
    {kGrabTop, [](const QPoint &q, const DragLimits &) { return q.y() > 0; },
     [](QPoint p, const CanvasBox &r, const DragLimits &l) { return QPoint(p.x(), clampTop(p.y(), r, l)); },
     [](const QPoint &p, const CanvasBox &r, const DragStart &s) {
         return CanvasBox{r.x, r.y, s.rect.width, s.rect.height + (p.y() - s.dragOrigin.y())};
     }},
    {kGrabRight, [](const QPoint &q, const DragLimits &l) { return q.x() > 0 && q.x() < l.endX; },
     [](QPoint p, const CanvasBox &r, const DragLimits &l) { return QPoint(clampRight(p.x(), r, l), p.y()); },
     [](const QPoint &p, const CanvasBox &r, const DragStart &s) {
         return CanvasBox{r.x, r.y, s.rect.width + (p.x() - s.dragOrigin.x()), s.rect.height};
     }},
    {kGrabCorner, [](const QPoint &q, const DragLimits &l) { return q.x() > 0 && q.x() < l.endX && q.y() > 0; },
     [](QPoint p, const CanvasBox &r, const DragLimits &l) {
         return QPoint(clampRight(p.x(), r, l), clampTop(p.y(), r, l));
     },
     [](const QPoint &p, const CanvasBox &r, const DragStart &s) {
         return CanvasBox{r.x, r.y, s.rect.width + (p.x() - s.dragOrigin.x()), s.rect.height + (p.y() - s.dragOrigin.y())};
     }},
    // The bottom edge stays above the scroll-bar strip, as a moved object does; the top
    // edge stays where it is.
    {kGrabBottom, [](const QPoint &q, const DragLimits &l) { return q.y() > 0 && q.y() < l.topY; },
     [](QPoint p, const CanvasBox &r, const DragLimits &l) {
         int y = p.y();
         if (y <= l.margin + l.allowance)
             y = l.margin + l.allowance;
         else if (y >= r.top() - 10)
             y = r.top() - 10;
         return QPoint(p.x(), y);
     },
     [](const QPoint &p, const CanvasBox &r, const DragStart &s) {
         return CanvasBox{r.x, p.y() + 2, s.rect.width, s.rect.height + (s.dragOrigin.y() - p.y())};
     }},
    // The left edge; the right edge stays where it is.
    {kGrabLeft, [](const QPoint &q, const DragLimits &l) { return q.x() > 0 && q.x() < l.endX; },
     [](QPoint p, const CanvasBox &r, const DragLimits &l) {
         int x = p.x();
         if (x < l.margin)
             x = l.margin;
         else if (x >= r.right() - 10)
             x = r.right() - 10;
         return QPoint(x, p.y());
     },
     [](const QPoint &p, const CanvasBox &r, const DragStart &s) {
         return CanvasBox{p.x() + 2, r.y, s.rect.width + (s.dragOrigin.x() - p.x()), s.rect.height};
     }},
    // The whole rectangle: the right and top limits win over the left and bottom ones
    // when the card is too small for it.
    {kGrabBody, [](const QPoint &q, const DragLimits &l) { return q.x() < l.endX && q.y() > 0; },
     [](QPoint p, const CanvasBox &r, const DragLimits &l) {
         int x = p.x();
         if (x + r.width > l.endX - 2 - l.margin)
             x = l.endX - 2 - l.margin - r.width;
         else if (x < l.margin + 2)
             x = l.margin + 2;
         int y = p.y();
         if (y + r.height > l.topY - 2 - l.margin)
             y = l.topY - 2 - l.margin - r.height;
         else if (y < l.margin + 2 + l.allowance)
             y = l.margin + 2 + l.allowance;
         return QPoint(x, y);
     },
     [](const QPoint &p, const CanvasBox &r, const DragStart &) { return CanvasBox{p.x(), p.y(), r.width, r.height}; }},
};

} // namespace

std::optional<CanvasBox> dragStep(const DragStart &start, const CanvasBox &current, const QPoint &pointer,
                                  const DragLimits &limits)
{
    for (const DragRow &row : kDragRows) {
        if (row.part != start.part)
            continue;
        if (!row.guard(pointer, limits))
            return std::nullopt;
        const QPoint p = row.clamp(start.dragOrigin + (pointer - start.press), current, limits);
        return row.apply(p, current, start);
    }
    return std::nullopt;
}

QString positionText(const CanvasBox &rect)
{
    const CanvasBox o = rect.grown(-2);
    const auto four = [](int n) { return QString::number(n).rightJustified(4, QLatin1Char(' ')); };
    return QStringLiteral("Position: ") + four(o.x) + QLatin1Char(',') + QString::number(o.y) + QStringLiteral("  Size: ")
           + four(o.width) + QLatin1Char(',') + QString::number(o.height);
}

// ---------------------------------------------------------------------------------------
// Pointers.

namespace {

struct CursorShape
{
    const char *name;
    double angle; // the up-and-down arrow turned clockwise by this many degrees
    QPoint hotSpot;
};

constexpr CursorShape kCursors[] = {
    {"IDC_SIZET", 0, {15, 16}},
    {"IDC_SIZER", 90, {16, 16}},
    {"IDC_SIZEDUR", 45, {16, 16}},
    {"IDC_SIZED", -45, {16, 16}},
};

// A double-headed arrow 23 pixels long around its hot spot: black, outlined in white,
// on a transparent ground (32 x 32, two colours).
QCursor drawCursor(const CursorShape &shape)
{
    const QPolygonF arrow({{0, -11}, {5, -6}, {1, -6}, {1, 6}, {5, 6}, {0, 11}, {-5, 6}, {-1, 6}, {-1, -6}, {-5, -6}});
    const auto paint = [&](bool outline) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(shape.hotSpot.x() + 0.5, shape.hotSpot.y() + 0.5);
        painter.rotate(shape.angle);
        painter.setPen(outline ? QPen(Qt::black, 2.5) : QPen(Qt::NoPen));
        painter.setBrush(Qt::black);
        painter.drawPolygon(arrow);
        painter.end();
        return QBitmap::fromImage(image.createAlphaMask());
    };
    return QCursor(paint(false), paint(true), shape.hotSpot.x(), shape.hotSpot.y());
}

} // namespace

QCursor handleCursor(const QString &name)
{
    // Made afresh each time: a cursor kept beyond the application would outlive the
    // pixmaps' owner.
    for (const CursorShape &shape : kCursors) {
        if (name == QLatin1String(shape.name))
            return drawCursor(shape);
    }
    return QCursor(Qt::ArrowCursor);
}

QString handleCursorName(SelectionPart part)
{
    switch (part) {
    case kGrabTop:
    case kGrabBottom: return QStringLiteral("IDC_SIZET");
    case kGrabRight:
    case kGrabLeft: return QStringLiteral("IDC_SIZER");
    case kGrabCorner: return QStringLiteral("IDC_SIZEDUR");
    case kGrabNothing:
    case kGrabBody: break;
    }
    return QString();
}

} // namespace editor
