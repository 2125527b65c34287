#pragma once
// The Object descriptor: the 80-character fixed-position text that describes one card
// object. It is stored as it is in layout.dbf (OB1 .. OB42), read by every painter and
// rewritten by every object command, so it stays an 80-character text; this class is
// the one place that knows where each column lies and how it is read and written (the
// font part and colour of a rotatable text field are a Font specification, read by
// card/FontSpec.h).
//
//   1-42  font part (rotatable text), ".RTF" (rich text), blanks (image)
//  43-51  colour triple: text colour (rotatable text), background (rich text)
//  52-71  x, y, width, height: five characters each, y the BOTTOM edge of the box
//     72  layer letter (image: U, B, O, blank) / alignment letter (text)
//     73  fit letter (image: B fit, else stretch) / side letter (rotatable: R, L)
//     74  frame flag (image: T) / "D" (rotatable) / "0" (rich text)
//  75-76  reserved
//  77-79  rotation in degrees (image), three digits
//     80  kind letter: I image, R rich text, D rotatable text, blank empty slot
#include <QChar>
#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

namespace card {

// A colour as nine characters: red, green and blue, each a number right-aligned in
// three characters (leading blanks or zeros); nine blanks mean no colour.
namespace colourTriple {
std::optional<QColor> read(QStringView nine);
// Right-aligned with leading blanks, as the colour commands write it; no colour: 9 blanks.
QString write(const std::optional<QColor> &colour);
} // namespace colourTriple

// An object's box as the descriptor holds it: x from the card's left edge, y the bottom
// edge of the box above the card's bottom edge.
struct DescriptorBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const DescriptorBox &) const = default;
};

class ObjectDescriptor
{
public:
    static constexpr int kWidth = 80;

    // A column: first position (1-based) and width.
    struct Column
    {
        int first;
        int width;
    };
    static constexpr Column kFontPart{1, 42};
    static constexpr Column kFontSpecification{1, 51};
    static constexpr Column kColour{43, 9};
    static constexpr Column kX{52, 5};
    static constexpr Column kY{57, 5};
    static constexpr Column kBoxWidth{62, 5};
    static constexpr Column kBoxHeight{67, 5};
    static constexpr Column kLetter72{72, 1};
    static constexpr Column kLetter73{73, 1};
    static constexpr Column kFlag74{74, 1};
    static constexpr Column kReserved{75, 2};
    static constexpr Column kRotation{77, 3};
    static constexpr Column kKind{80, 1};
    // Columns 72-80: the letters, flags, rotation and kind after the box.
    static constexpr Column kLetters{72, 9};

    enum class Kind { None, Image, FrameImage, RichText, RotatableText };
    // New objects are written with leading zeros; geometry refreshed from a live control
    // (end of a move, saving) right-aligned with leading blanks. Both read back alike.
    enum class NumberStyle { LeadingZeros, LeadingBlanks };

    ObjectDescriptor(); // 80 blanks: an empty slot
    // As a field delivers it: cut or padded with blanks to 80 characters.
    explicit ObjectDescriptor(const QString &text);

    const QString &text() const { return text_; }
    bool isBlank() const;

    // The kind by the letter in position 80 (and the frame flag for images). A letter
    // the program does not know gives None, like a blank one.
    Kind kind() const;
    QChar kindLetter() const { return letter(kKind); }

    // Any column as text, and written from text (cut or padded to the column's width).
    QString column(Column c) const;
    void setColumn(Column c, const QString &value);
    QChar letter(Column c) const { return text_.at(c.first - 1); }
    void setLetter(Column c, QChar ch) { setColumn(c, QString(ch)); }

    // Columns 1-51 of a rotatable text field: its whole font specification.
    QString fontSpecification() const { return column(kFontSpecification); }
    void setFontSpecification(const QString &spec) { setColumn(kFontSpecification, spec); }
    std::optional<QColor> colour() const { return colourTriple::read(column(kColour)); }
    void setColour(const std::optional<QColor> &colour) { setColumn(kColour, colourTriple::write(colour)); }

    int x() const { return number(kX); }
    int y() const { return number(kY); }
    int width() const { return number(kBoxWidth); }
    int height() const { return number(kBoxHeight); }
    DescriptorBox box() const { return {x(), y(), width(), height()}; }
    // Columns 52-71 only; everything else stays.
    void setBox(const DescriptorBox &box, NumberStyle style);

    // Image columns.
    QChar layerLetter() const { return letter(kLetter72); }
    bool fits() const { return letter(kLetter73) == QLatin1Char('B'); } // anything else stretches
    bool isFrame() const { return letter(kFlag74) == QLatin1Char('T'); }
    // The picture's turn: the stored degrees rounded to a quarter turn (0, 90, 180 or
    // 270). Pictures only turn by quarter turns on the screen; every reader of the
    // angle (the controls, the card renderer, the rotate command) goes through here, so
    // an odd stored angle shows and prints alike.
    int rotation() const { return quarterTurn(number(kRotation)); }
    void setRotation(int degrees); // three digits with leading zeros, 0 .. 359
    // Any angle in degrees to the nearest quarter turn, 0 .. 270 (halfway rounds on:
    // 45 gives 90).
    static int quarterTurn(int degrees);

    // Text columns.
    QChar alignmentLetter() const { return letter(kLetter72); }
    QChar sideLetter() const { return letter(kLetter73); }

    // A column read as the runtime reads a number: leading blanks, an optional sign,
    // digits up to the first other character; no digits read as 0.
    int number(Column c) const;
    // Written right-aligned in the column's width; a value that does not fit is held
    // at the nearest value that does.
    void setNumber(Column c, int value, NumberStyle style);

    // The descriptors of new objects, as the add commands write them (box 50 x 50 at
    // the placement point, with leading zeros).
    static ObjectDescriptor newImage(int x, int y);
    static ObjectDescriptor newFrameImage(int x, int y);
    // The background picture: the card less a 40-pixel border.
    static ObjectDescriptor newBackground(int width, int height);
    static ObjectDescriptor newRichText(int x, int y);
    // side: 'R' reads top to bottom, 'L' bottom to top.
    static ObjectDescriptor newRotatableText(int x, int y, QChar side);

    // The same with every column given (box with leading zeros): a picture of a layer
    // ("U", "B", "O" or blank) and fit letter, a frame or not, its rotation (none:
    // blanks); a rich-text field of an alignment letter and a background colour; a
    // rotatable text field of a Font specification (columns 1-51), an alignment and a
    // side letter.
    static ObjectDescriptor picture(const DescriptorBox &box, QChar layer, QChar fit, bool frame,
                                    std::optional<int> rotation = std::nullopt);
    static ObjectDescriptor richText(const DescriptorBox &box, QChar alignment,
                                     const std::optional<QColor> &background = std::nullopt);
    static ObjectDescriptor rotatableText(const DescriptorBox &box, const QString &fontSpecification, QChar alignment,
                                          QChar side);

    bool operator==(const ObjectDescriptor &) const = default;

private:
    QString text_;
};

} // namespace card
