#pragma once
// Font specifications turned into Qt fonts for widgets: the prayer windows give one of
// their controls the prayer's font with FONTOBJECT. The three variants read a
// specification by the same rules (both size forms, blank/NUL/"0" flags off); they
// differ only in the scale they accept and in PRINTFONT's sizing for a device.
#include "platform/runtime/Hook.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>

namespace objects {

// Scale factor accepted above 0 and up to 100 (otherwise 1). No face: Arial,
// trunc(10 x scale) points, normal. Else the point size x scale, rounded; weight above
// 500 bold, below 300 light, otherwise normal.
QFont FONTOBJECT(const QString &spec, std::optional<double> scale = std::nullopt);
// The same with the scale accepted only up to 40.
QFont RFONTOBJECT(const QString &spec, std::optional<double> scale = std::nullopt);
QFont PFONTOBJECT(const QString &spec, std::optional<double> scale = std::nullopt);
// As FONTOBJECT; with a device resolution, the font is instead sized in that device's
// pixels: trunc(the points in the device's dots x scale) (scale 1 when not a number above 0). Only
// the height is set: a width as large would stretch every letter.
QFont PRINTFONT(const QString &spec, std::optional<double> scale = std::nullopt, std::optional<int> deviceDpi = std::nullopt);

// The font choice as the system's font dialog exchanges it: the logical font and the
// colour (red in bits 0-7, green 8-15, blue 16-23).
struct LogFont
{
    int lfHeight = 0;
    int lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    QString lfFaceName;
};
struct FontChoiceRecord
{
    LogFont *lpLogFont = nullptr;
    uint32_t rgbColors = 0;
};

// The parts of a colour value.
int colourRed(uint32_t colour);
int colourGreen(uint32_t colour);
int colourBlue(uint32_t colour);

// The custom font dialog (the editor tools' NEWGETFONT), shown modally for a record;
// the tools install it. Without one, nothing is shown.
using CustomFontDialog = std::function<void(FontChoiceRecord *record)>;
platform::Hook<CustomFontDialog> &customFontDialogHook();

// A diagnostic: writes the record's height, face name, italic, weight, underline and
// strike-out, then its colour's red, green and blue, one per line, shows the custom
// font dialog for it and answers false. The record is left as it is; a missing logical
// font leaves its six lines out.
bool NEWCHOOSEFONT(FontChoiceRecord *record, std::ostream &out);
bool NEWCHOOSEFONT(FontChoiceRecord *record);

} // namespace objects
