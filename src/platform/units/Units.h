#pragma once
// The measures the program works in, each a small value type that knows how many of it
// make an inch, so every conversion between two of them is done here and nowhere else:
//
//   CardPixels  the card's own pixels, 96 to the inch whatever the screen: descriptor
//               boxes, the card's size (SWID x SHIG), the card's fonts and text layout
//   Points      72 to the inch: font sizes
//   Twips       1440 to the inch: rich text's indents and page formatting
//   Inches      the format table's sheet, card and origin measures
//   Steps32     1/32 inch: the printer adjustments of a format (XDEV, YDEV)
//
// A device of some resolution (a printer, an image drawn at 600 dpi) counts dots per
// inch; the functions at the end convert between those dots and the measures above.
#include <cmath>
#include <compare>

namespace platform::units {

template <int PerInch>
struct Measure
{
    static constexpr int kPerInch = PerInch;

    double value = 0;

    constexpr Measure() = default;
    constexpr explicit Measure(double v) : value(v) {}

    // The same length in another measure.
    template <class To>
    constexpr To as() const
    {
        return To(value * To::kPerInch / kPerInch);
    }

    constexpr auto operator<=>(const Measure &) const = default;
};

using Inches = Measure<1>;
using CardPixels = Measure<96>;
using Points = Measure<72>;
using Twips = Measure<1440>;
using Steps32 = Measure<32>;

// How many twips make one card pixel (a whole number: 15).
inline constexpr int kTwipsPerCardPixel = Twips::kPerInch / CardPixels::kPerInch;
static_assert(kTwipsPerCardPixel * CardPixels::kPerInch == Twips::kPerInch);

// The card drawn for a device of dpi dots per inch: device dots per card pixel.
constexpr double cardScale(double dpi) { return dpi / CardPixels::kPerInch; }

// Dots of a device of dpi dots per inch, from and to points and twips.
constexpr double pointsToDots(double points, double dpi) { return points * dpi / Points::kPerInch; }
constexpr double dotsToPoints(double dots, double dpi) { return dots * Points::kPerInch / dpi; }
constexpr double dotsToTwips(double dots, double dpi) { return dots * Twips::kPerInch / dpi; }

// Points at dpi as a font's logical height asks for them: value x dpi / 72 in whole
// dots, halves rounded away from zero, as the system's MulDiv does.
constexpr int pointsToWholeDots(int points, int dpi)
{
    const long long product = static_cast<long long>(points) * dpi;
    const long long half = Points::kPerInch / 2;
    return static_cast<int>(product >= 0 ? (product + half) / Points::kPerInch : -((-product + half) / Points::kPerInch));
}

// An image's resolution in dots per metre, as QImage keeps it, for dpi dots per inch.
inline constexpr double kMetresPerInch = 0.0254;
inline int dotsPerMetre(double dpi) { return static_cast<int>(std::lround(dpi / kMetresPerInch)); }

} // namespace platform::units
