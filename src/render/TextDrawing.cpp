#include "render/TextDrawing.h"

#include "card/FontSpec.h"
#include "platform/units/Units.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <optional>

namespace render {

namespace {

// A font that says no size gets 10 points on the card, in whole card pixels.
const int kDefaultPixels = int(platform::units::Points(10).as<platform::units::CardPixels>().value);

// Outline fonts without hinting scale exactly, so a line is as long at 600 dpi as on
// the screen.
void prepare(QFont &font)
{
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
    font.setKerning(true);
}

QFontMetricsF metrics(const QFont &font)
{
    return QFontMetricsF(font, cardReferenceDevice());
}

// How far above the first line that does not fit the drawing's clip ends: more than the
// 1/64 pixel the layout rounds positions to, far less than any line is high.
constexpr double kAboveCut = 1.0 / 16;

} // namespace

QPaintDevice *cardReferenceDevice()
{
    static QImage reference = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = platform::units::dotsPerMetre(platform::units::CardPixels::kPerInch);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &reference;
}

RotatedFont ROTFONT(const QString &spec, int escapement)
{
    RotatedFont result;
    result.escapement = escapement;
    QFont &font = result.font;
    if (!card::fontspec::hasFace(spec)) {
        font = QFont(QStringLiteral("Arial"));
        font.setPixelSize(kDefaultPixels);
        prepare(font);
        return result;
    }
    font = QFont(card::fontspec::face(spec));
    prepare(font);
    const int height = card::fontspec::logicalHeight(spec, platform::units::CardPixels::kPerInch);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A positive height asks for the cell (ascent + descent) of that height.
        font.setPixelSize(100);
        const double cell = metrics(font).ascent() + metrics(font).descent();
        font.setPixelSize(std::max(1, int(std::lround(height * 100.0 / (cell > 0 ? cell : 100.0)))));
    } else {
        font.setPixelSize(kDefaultPixels);
    }
    const int w = card::fontspec::weight(spec);
    font.setWeight(w > 0 ? QFont::Weight(std::clamp(w, 1, 1000)) : QFont::Normal);
    font.setItalic(card::fontspec::italicFlag(spec) != 0);
    font.setUnderline(card::fontspec::underlineFlag(spec) != 0);
    font.setStrikeOut(false);
    return result;
}

int GETTXLEN(const QFont &font, const QString &text)
{
    return text.isEmpty() ? 0 : int(std::lround(metrics(font).horizontalAdvance(text)));
}

int GETTXHGT(const QFont &font, const QString &text)
{
    Q_UNUSED(text); // every line of a font has the cell height of the font
    const QFontMetricsF m = metrics(font);
    return int(std::lround(m.ascent() + m.descent()));
}

QStringList rotatableLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

void drawTurnedLine(QPainter &painter, const RotatedFont &font, QPointF reference, const QString &line, double alignOffset)
{
    if (line.isEmpty())
        return;
    const QFontMetricsF m = metrics(font.font);
    painter.save();
    painter.translate(reference);
    painter.rotate(-font.escapement / 10.0);
    painter.setFont(font.font);
    const double length = m.horizontalAdvance(line);
    painter.drawText(QPointF(-length * alignOffset, m.ascent()), line);
    painter.restore();
}

QList<RotatedLine> rotatableLayout(const QRect &box, const QString &spec, QChar alignment, QChar side,
                                   const QString &text, PicturePlacement placement)
{
    QList<RotatedLine> lines;
    if (side != u'R' && side != u'L')
        return lines;
    const RotatedFont font = ROTFONT(spec, side == u'R' ? 2700 : 900);
    const int x = box.x();
    const int w = box.width();
    const int h = box.height();
    const int top = box.y();
    const int bottom = box.y() + h; // the row below the box, where the card's y of the box lies
    const bool control = placement == PicturePlacement::EditMode;
    int offset = 0;
    for (const QString &line : rotatableLines(text)) {
        RotatedLine placed;
        placed.text = line;
        placed.length = GETTXLEN(font.font, line);
        placed.height = GETTXHGT(font.font, line);
        const int e = placed.length;
        if (control) {
            // The control places each line by its own end or middle, 2 pixels inside.
            placed.alignOffset = alignment == u'L' ? 0 : alignment == u'R' ? 1 : 0.5;
            int row;
            if (side == u'R')
                row = alignment == u'L' ? top + 2 : alignment == u'R' ? bottom - 2 : bottom - h / 2;
            else
                row = alignment == u'L' ? bottom - 2 : alignment == u'R' ? top + 2 : bottom - h / 2;
            const int along = int(e * placed.alignOffset);
            if (side == u'R') {
                placed.start = QPoint(x + w - 2 - offset, row);
                placed.cell = QRect(placed.start.x() - placed.height, row - along, placed.height, e);
            } else {
                placed.start = QPoint(x + 2 + offset, row);
                placed.cell = QRect(placed.start.x(), row + along - e, placed.height, e);
            }
        } else if (side == u'R') {
            // Reads downward: the start is the line's top end, the cell lies to its left.
            const int row = alignment == u'L' ? top : alignment == u'R' ? bottom - e : bottom - (h / 2 + e / 2);
            placed.start = QPoint(x + w - 3 - offset, row);
            placed.cell = QRect(placed.start.x() - placed.height, row, placed.height, e);
        } else {
            // Reads upward: the start is the line's bottom end, the cell lies to its right.
            const int row = alignment == u'L' ? bottom : alignment == u'R' ? top + e : bottom - (h / 2 - e / 2);
            placed.start = QPoint(x + 3 + offset, row);
            placed.cell = QRect(placed.start.x(), row - e, placed.height, e);
        }
        offset += placed.height;
        lines.append(placed);
    }
    return lines;
}

void drawRotatableText(QPainter &painter, const QRect &box, const QString &spec, QChar alignment, QChar side,
                       const QString &text, PicturePlacement placement)
{
    const QList<RotatedLine> lines = rotatableLayout(box, spec, alignment, side, text, placement);
    if (lines.isEmpty())
        return;
    const RotatedFont font = ROTFONT(spec, side == u'R' ? 2700 : 900);
    painter.save();
    painter.setPen(card::fontspec::colour(spec));
    for (const RotatedLine &line : lines)
        drawTurnedLine(painter, font, line.start, line.text, line.alignOffset);
    painter.restore();
}

void drawRotatableField(QPainter &painter, const QRect &box, const card::ObjectDescriptor &descriptor, const QString &text)
{
    drawRotatableText(painter, box, descriptor.fontSpecification(), descriptor.alignmentLetter(), descriptor.sideLetter(), text);
}

double drawDocumentFitting(QPainter &painter, const QTextDocument &document, const QRectF &area, bool *whole)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    // clone() leaves the formats of an empty first paragraph behind (its alignment,
    // indents and the height of its empty line): give them back.
    {
        QTextCursor first(copy->begin());
        first.setBlockFormat(document.begin().blockFormat());
        first.setBlockCharFormat(document.begin().charFormat());
    }
    copy->documentLayout()->setPaintDevice(cardReferenceDevice());
    copy->setDocumentMargin(0);
    copy->setTextWidth(area.width());
    QAbstractTextDocumentLayout *layout = copy->documentLayout();
    // The lines that fit whole: the page ends above the first line that reaches below.
    double fits = 0;
    std::optional<double> cut; // the top of the first line that does not fit
    for (QTextBlock block = copy->begin(); block.isValid() && !cut; block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double lineTop = blockRect.top() + line.y();
            const double lineBottom = lineTop + line.height();
            if (lineBottom > area.height() + 0.01) {
                cut = lineTop;
                break;
            }
            fits = lineBottom;
        }
    }
    if (whole)
        *whole = !cut;
    if (fits <= 0)
        return 0;
    painter.save();
    painter.translate(area.topLeft());
    const QRectF clip(0, 0, area.width(), fits);
    painter.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout draws every line whose top lies within the context's clip, and leaves the
    // painter's clip to hide what reaches below it: a PDF or a card picture would still
    // hold the text of a line the card does not show. So the context's clip ends just
    // above the first line that does not fit, and that line and all after it are never
    // drawn; the painter's clip stays where it was, so the lines drawn look as they did.
    context.clip = cut ? QRectF(0, 0, area.width(), *cut - kAboveCut) : clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    layout->draw(&painter, context);
    painter.restore();
    return fits;
}

bool drawRichText(QPainter &painter, const QRect &box, const QTextDocument &document,
                  const std::optional<QColor> &background)
{
    if (document.isEmpty())
        return false;
    if (background)
        painter.fillRect(QRect(QPoint(box.x() + 2, box.y() + 2), QPoint(box.right() - 2, box.bottom())), *background);
    const QRectF area(box.x() + 3, box.y() + 1, box.width() - 7, box.height() - 1);
    if (area.width() > 0 && area.height() > 0)
        drawDocumentFitting(painter, document, area);
    return true;
}

} // namespace render
