/*
 * Draws the base button, then lays a three-row arrow and a two-column separator over its right
 * edge. The two free functions only work out coordinates from size and state; _DRAWCONTROL fills
 * them in.
 */
#include "classlib/controls/KivDropDownBitmapButton.h"

#include <QPainter>

namespace library {

std::array<PixelRow, 3> dropDownArrowRows(QSize client, bool focused, bool pressed)
{
    int x0 = client.width() - 11;
    int r = client.width();
    if (focused) {
        --x0;
        --r;
    }
    // For a 100x24 button at rest y0 is 10, and the rows cover x 89 to 93, 90 to 92, and 91 alone.
    const int y0 = (client.height() >> 1) - 2 + (pressed ? 1 : 0);
    // Each row ends one short of its reference point.
    return {PixelRow{y0, x0, r - 7}, PixelRow{y0 + 1, x0 + 1, r - 8}, PixelRow{y0 + 2, x0 + 2, r - 9}};
}

SeparatorLines dropDownSeparator(QSize client, bool focused)
{
    const int right = client.width() - (focused ? 1 : 0);
    return SeparatorLines{right - 14, right - 15, 4, client.height() - 5};
}

void KIVDROPDOWNBITMAPBUTTON::_DRAWCONTROL(QPainter &dc)
{
    KIVBITMAPBUTTON::_DRAWCONTROL(dc);
    // Arrow and separator look the same with and without a visual style.
    for (const PixelRow &row : dropDownArrowRows(size(), focused_, pressed_))
        if (row.last >= row.first)
            dc.fillRect(QRect(row.first, row.y, row.last - row.first + 1, 1), Qt::black);
    const SeparatorLines sep = dropDownSeparator(size(), focused_);
    // A button less than 9 pixels high gets no separator: at height 8 the bottom is 3, above the
    // top at 4.
    if (sep.bottom >= sep.top) {
        const int height = sep.bottom - sep.top + 1;
        dc.fillRect(QRect(sep.highlightX, sep.top, 1, height), Qt::white);
        dc.fillRect(QRect(sep.shadowX, sep.top, 1, height), palette().color(QPalette::Active, QPalette::Dark));
    }
}

QRect KIVDROPDOWNBITMAPBUTTON::_GETCLIENTRECT() const { return rect().adjusted(0, 0, -kArrowStrip, 0); }

} // namespace library
