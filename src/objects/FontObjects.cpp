/*
 * Turns font specifications into Qt fonts and reports a font choice as text. Each font function
 * limits the scale with factor, lets read collect face, size and flags into a Reading, and builds
 * the font from that. PRINTFONT leaves this path when it gets a device resolution and sizes the
 * font in pixels.
 */
#include "objects/FontObjects.h"

#include "card/FontSpec.h"
#include "platform/units/Units.h"

#include <cmath>
#include <iostream>

namespace objects {

namespace {

// A scale outside the range is dropped, not clamped: with upTo 40, a scale of 50 gives 1.
double factor(std::optional<double> scale, double upTo)
{
    return scale && *scale > 0 && *scale <= upTo ? *scale : 1.0;
}

struct Reading
{
    QString face;
    double points = 10;
    int weight = 400;
    bool italic = false;
    bool underline = false;
};

Reading read(const QString &spec, double f)
{
    Reading r;
    if (!card::fontspec::hasFace(spec)) {
        r.face = QStringLiteral("Arial");
        // Truncated here but rounded below: at scale 1.25 a missing face gives 12 points, while a
        // stored 10-point font gives 13.
        r.points = std::trunc(10 * f);
        return r;
    }
    r.face = card::fontspec::face(spec);
    r.points = std::round(card::fontspec::pointSize(spec) * f);
    r.weight = card::fontspec::weight(spec);
    r.italic = card::fontspec::italicFlag(spec) != 0;
    r.underline = card::fontspec::underlineFlag(spec) != 0;
    return r;
}

void style(QFont &font, const Reading &r)
{
    font.setItalic(r.italic);
    font.setWeight(r.weight > 500 ? QFont::Bold : r.weight < 300 ? QFont::Light : QFont::Normal);
    font.setUnderline(r.underline);
    font.setStrikeOut(false);
}

QFont make(const Reading &r)
{
    QFont font(r.face);
    // Qt refuses a size of 0 and keeps its default; a font specification's size 0 stays 0 in
    // effect as the smallest size Qt draws.
    font.setPointSizeF(r.points > 0 ? r.points : 1);
    style(font, r);
    return font;
}

} // namespace

QFont FONTOBJECT(const QString &spec, std::optional<double> scale)
{
    return make(read(spec, factor(scale, 100)));
}

QFont RFONTOBJECT(const QString &spec, std::optional<double> scale)
{
    return make(read(spec, factor(scale, 40)));
}

QFont PFONTOBJECT(const QString &spec, std::optional<double> scale)
{
    return RFONTOBJECT(spec, scale);
}

QFont PRINTFONT(const QString &spec, std::optional<double> scale, std::optional<int> deviceDpi)
{
    // With a device resolution the size is read unscaled, because the scale is applied to the dots
    // further down; scaling here too would count it twice. That later scale has no upper limit.
    const Reading r = read(spec, deviceDpi ? 1.0 : factor(scale, 100));
    if (!deviceDpi)
        return make(r);
    const double s = scale && *scale > 0 ? *scale : 1.0;
    const int pixels = int(std::trunc(platform::units::pointsToDots(r.points, *deviceDpi) * s));
    QFont font(r.face);
    // Qt refuses a pixel size of 0 or less, so a tiny result becomes 1.
    font.setPixelSize(pixels > 0 ? pixels : 1);
    style(font, r);
    return font;
}

// Red sits in the lowest byte, the reverse of Qt's QRgb: 0xB9F9F5 gives red 245, green 249 and
// blue 185.
int colourRed(uint32_t colour) { return int(colour & 0xff); }
int colourGreen(uint32_t colour) { return int((colour >> 8) & 0xff); }
int colourBlue(uint32_t colour) { return int((colour >> 16) & 0xff); }

platform::Hook<CustomFontDialog> &customFontDialogHook()
{
    static platform::Hook<CustomFontDialog> hook;
    return hook;
}

bool NEWCHOOSEFONT(FontChoiceRecord *record, std::ostream &out)
{
    if (!record)
        return false;
    if (const LogFont *font = record->lpLogFont) {
        out << font->lfHeight << '\n'
            << font->lfFaceName.toStdString() << '\n'
            << int(font->lfItalic) << '\n'
            << font->lfWeight << '\n'
            << int(font->lfUnderline) << '\n'
            << int(font->lfStrikeOut) << '\n';
    }
    out << colourRed(record->rgbColors) << '\n' << colourGreen(record->rgbColors) << '\n'
        << colourBlue(record->rgbColors) << '\n';
    // Flushed before the dialog runs, so the lines are out while it is open and show the record as
    // it was before the dialog could change it.
    out.flush();
    if (const CustomFontDialog &dialog = customFontDialogHook().get())
        dialog(record);
    return false;
}

bool NEWCHOOSEFONT(FontChoiceRecord *record) { return NEWCHOOSEFONT(record, std::cout); }

} // namespace objects
