#include "card/CardGeometry.h"

namespace card {

QRect CardGeometry::toWidget(const DescriptorBox &box) const
{
    const int canvasBottom = box.y + allowance();
    return QRect(box.x, topY - (canvasBottom + box.height), box.width, box.height);
}

DescriptorBox CardGeometry::fromWidget(const QRect &rect) const
{
    const int canvasBottom = topY - (rect.y() + rect.height());
    return {rect.x(), canvasBottom - allowance(), rect.width(), rect.height()};
}

QPoint CardGeometry::toWidget(const QPoint &canvasPoint) const
{
    return QPoint(canvasPoint.x(), topY - 1 - canvasPoint.y());
}

QPoint CardGeometry::fromWidget(const QPoint &widgetPoint) const
{
    return QPoint(widgetPoint.x(), topY - 1 - widgetPoint.y());
}

} // namespace card
