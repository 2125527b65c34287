#pragma once
// The bitmap button with a drop-down arrow at its right edge: a strip 14 pixels wide with
// a small downward triangle, set off from the rest by an etched line. The arrow is a
// matter of looks: a click anywhere on the button is the button's one click.
#include "classlib/controls/KivBitmapButton.h"

#include <array>

namespace library {

// One row of pixels: x from first to last, both drawn.
struct PixelRow
{
    int y = 0;
    int first = 0;
    int last = 0;
    bool operator==(const PixelRow &) const = default;
};

// The arrow's three rows (5, 3 and 1 pixels) on a button of that client size; focused
// moves it 1 pixel left, pressed 1 pixel down.
std::array<PixelRow, 3> dropDownArrowRows(QSize client, bool focused, bool pressed);
// The etched separator: the highlight column and the shadow column left of it, from 4
// below the top to 4 above the bottom; 1 pixel further left when focused.
struct SeparatorLines
{
    int highlightX = 0;
    int shadowX = 0;
    int top = 0;
    int bottom = 0; // the last row drawn
    bool operator==(const SeparatorLines &) const = default;
};
SeparatorLines dropDownSeparator(QSize client, bool focused);

class KIVDROPDOWNBITMAPBUTTON : public KIVBITMAPBUTTON
{
    Q_OBJECT
public:
    using KIVBITMAPBUTTON::KIVBITMAPBUTTON;

    static constexpr int kArrowStrip = 14;

    void _DRAWCONTROL(QPainter &dc) override;
    // The area left of the arrow strip: caption, picture and focus mark keep to it.
    QRect _GETCLIENTRECT() const override;
};

} // namespace library
