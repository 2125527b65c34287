#pragma once
// Fonts, measures and drawing of the card's text objects, shared by every painter: the
// rotatable text control, the editor's preview, the card picture that printing plays
// and the frame composition. Everything here works in card pixels, with the origin at
// the top left; a painter for another resolution scales its transform by the card's
// scale for it and gets the same layout, because fonts are sized in card pixels and text
// is laid out and measured against one reference device of the card's own resolution,
// never the target.
#include "card/ObjectDescriptor.h"
#include "render/ObjectPainters.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace render {

// The device all card text is laid out and measured against.
QPaintDevice *cardReferenceDevice();

// A font turned by an escapement: tenths of a degree counterclockwise as the eye sees
// it on the card (2700: the line reads downward, 900: upward).
struct RotatedFont
{
    QFont font;
    int escapement = 0;
};

// The font of a Font specification, in card pixels: the marked form's points as card pixels,
// the unmarked form's signed height (negative: character height; positive: cell
// height). Italic and underline are off for "0", blank and NUL. A specification
// without a face gets "Arial", with the turn asked for, so the text still reads turned.
RotatedFont ROTFONT(const QString &spec, int escapement);

// The extent of a line in the font, unrotated, in card pixels: its length along the
// baseline and its cell height.
int GETTXLEN(const QFont &font, const QString &text);
int GETTXHGT(const QFont &font, const QString &text);

// The lines of a rotatable text (breaks at CR LF, LF or CR), each trimmed of blanks at
// both ends. A line is kept whole however long it is.
QStringList rotatableLines(const QString &text);

// Draws one line with the turn of the font, the reference point being the top of the
// character cell at the line's start (alignOffset 0), middle (0.5) or end (1).
void drawTurnedLine(QPainter &painter, const RotatedFont &font, QPointF reference, const QString &line, double alignOffset = 0);

// Where one line of a rotatable text field lies on the card.
struct RotatedLine
{
    QString text;  // the line as drawn, trimmed
    QPoint start;  // the reference point: the top of the character cell where the line begins
    int length = 0; // GETTXLEN: along the reading direction
    int height = 0; // GETTXHGT: across it
    QRect cell;     // the rectangle the line's character cells cover
    // Where along the line the reference point lies: 0 its start, 0.5 its middle, 1 its end.
    double alignOffset = 0;
};

// The lines of a rotatable text field as drawRotatableText places them at the
// placement, in the painter's pixels (card pixels, the origin at the card's top left).
//
// Printed (and beneath a frame): side "R" (reads downward): every line's start is 3
// pixels in from the box's right edge, each further line one line height to the left;
// alignment "L" starts at the box's top edge, "R" ends at its bottom edge, anything
// else centres on trunc(H / 2) above the bottom edge, by the line's whole-pixel length.
// Side "L" (reads upward) mirrors this from the left edge, alignment "L" starting at
// the bottom edge.
//
// Edit mode (the field's own control, the box its rectangle): the lines lie 2 pixels in
// from the side's edge; alignment "L" starts 2 pixels in from the reading start, "R"
// ends 2 pixels in from the far end, anything else centres on trunc(H / 2) above the
// bottom edge, each by the line's exact length (alignOffset).
//
// Empty for any other side letter.
QList<RotatedLine> rotatableLayout(const QRect &box, const QString &spec, QChar alignment, QChar side,
                                   const QString &text, PicturePlacement placement = PicturePlacement::Printed);

// The rotatable text painter: a field laid out by rotatableLayout at the placement (the
// printed one for the preview, the card picture and the frame composition; edit mode
// for the field's own control), in its specification's colour. No background is
// painted, whatever the painter (the card, or the control's face, shows through). Side
// letters other than "R" and "L" draw nothing.
void drawRotatableText(QPainter &painter, const QRect &box, const QString &spec, QChar alignment, QChar side,
                       const QString &text, PicturePlacement placement = PicturePlacement::Printed);
// The same, the look read from the field's Object descriptor: its Font specification,
// alignment letter and side letter.
void drawRotatableField(QPainter &painter, const QRect &box, const card::ObjectDescriptor &descriptor, const QString &text);

// A rich-text field on the card: returns false, drawing nothing, when the document
// holds no text. With a background colour, the box less 2 pixels at the sides and the
// top is filled first. The text is laid out in the box less 3 pixels on the left, 4 on
// the right and 1 at the top, and only the lines that fit whole are drawn.
bool drawRichText(QPainter &painter, const QRect &box, const QTextDocument &document,
                  const std::optional<QColor> &background);

// Lays the document out at the width of the area (card pixels, no margins) and draws
// the lines that fit whole into its height at the area's top left. The lines below are
// not drawn at all (not merely clipped), so a PDF or a picture holds no text of them. Returns the bottom
// of the drawn text, relative to the area's top. whole, when given, tells whether every
// line of the document was drawn (false when the text was cut at the area's bottom).
double drawDocumentFitting(QPainter &painter, const QTextDocument &document, const QRectF &area, bool *whole = nullptr);

} // namespace render
