#pragma once
// The Font specification: the 51-character text that is the program's only stored form
// of a font (rotatable text descriptors, prayers, the rotatable text control).
//
//   marked form (column 1 "!")       unmarked form (anything else in column 1)
//    1     "!"                         1-2   point size, two digits
//    2-5   point size, right-aligned   3-5   character height in logical units, signed
//    6-8   weight (400 normal, 700 bold)
//    9     italic flag, 10 underline flag: "0", blank or NUL off, any other character on
//   11-42  face name, blank-padded; all blanks: no font given
//   43-51  colour triple RRRGGGBBB; blanks read as 0 (nine blanks: black)
//
// Every reader goes through here, so every reader takes a flag the same way (blank and
// NUL are off, which keeps a specification looking alike wherever it is drawn). The
// font dialog that lets the user choose one is objects/FontSpec.h.
#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace card::fontspec {

inline constexpr int kWidth = 51;
inline constexpr int kFontPartWidth = 42;
inline constexpr int kFaceWidth = 32;

// The built-in specifications: font part, 27 blanks, "000000000".
QString newPrayer();        // "10-1340000Arial": Arial 10 points, normal
QString newRotatableText(); // "10-1370000Arial": the same, weight 700
QString emptyRotatable();   // "10-1380000Arial": weight 800, for a control given none

// Cut or padded with blanks to 51 characters.
QString normalised(QStringView spec);

// A number column as the runtime reads one: leading blanks, an optional sign, digits up
// to the first other character; no digits read as 0. first is 1-based.
int number(QStringView spec, int first, int width);

bool isMarked(QStringView spec); // column 1 is "!"
bool hasFace(QStringView spec);  // columns 11-42 not all blank
QString face(QStringView spec);  // columns 11-42 trimmed, at most 31 characters
// The point size: columns 2-5 in the marked form, 1-2 in the unmarked one.
int pointSize(QStringView spec);
// The logical font's height: -(the points in whole dots at logPixelsY) in the marked form,
// the signed columns 3-5 in the unmarked one.
int logicalHeight(QStringView spec, int logPixelsY);
int weight(QStringView spec);
// The flag's byte for a logical font: 0 when off ("0", blank, NUL, or missing), else the
// character's code.
int italicFlag(QStringView spec);
int underlineFlag(QStringView spec);
// The colour triple; blank components read as 0, values are held to 0..255.
QColor colour(QStringView spec);

// What the font dialog reports and starts from.
struct FontChoice
{
    QString face;          // empty: the dialog starts without a font
    int pointTenths = 100; // size in tenths of a point
    int height = 0;        // logical height, as the font specification gives it (start only)
    int weight = 400;
    int italic = 0;        // 0 off, else the flag's character code
    int underline = 0;
    QColor colour = Qt::black;
};

// The marked form of a choice: "!" + size(4) + weight(3) + italic + underline + face(32)
// + red(3) + green(3) + blue(3). Sizes outside 4..400 points become 10; an empty face
// becomes "Arial"; components are right-aligned with leading blanks.
QString write(const FontChoice &choice);

// The starting choice the dialog gets for a specification (face empty when none given).
FontChoice startingChoice(QStringView spec, int logPixelsY, int escapement = 0);

} // namespace card::fontspec
