// The card on the editor's canvas, in the current mode, through the same layer walk as
// the printed card.
#include "editor/CardPainter.h"

#include "editor/CardMetafile.h"
#include "editor/Velloras.h"
#include "objects/DeControl.h"
#include "objects/MultiRich.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPicture>

#include <cmath>
#include <optional>

using objects::ObjectControl;

namespace editor {

namespace {

// The light band and the dashed line of the fold guide, down the whole card.
void drawFold(QPainter &painter, const FoldGuide &fold, int height)
{
    if (fold.x <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (fold.bandWidth > 0)
        painter.fillRect(QRect(fold.x - fold.bandWidth / 2, 0, fold.bandWidth, height), QColor(230, 230, 230));
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawLine(fold.x, 0, fold.x, height - 1);
    painter.restore();
}

} // namespace

CardCanvas::CardCanvas(VELLORAS &editor) : editor_(editor) {}

void CardCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    editor_.EXPOSE(painter);
}

SelectionMarks selectionMarks(const QRect &box)
{
    SelectionMarks m;
    const QRect f = box.adjusted(-2, -2, 2, 2);
    m.frame = f;
    const int midX = f.left() + f.width() / 2;
    const int midY = f.top() + f.height() - f.height() / 2 - 4; // the middle, counted up from the bottom
    m.handles = {QRect(midX, f.top() - 2, 4, 4),                   // top
                 QRect(f.left() + f.width() - 2, midY, 4, 4),      // right
                 QRect(midX, f.top() + f.height() - 2, 4, 4),      // bottom
                 QRect(f.left() - 2, midY, 4, 4),                  // left
                 QRect(f.left() + f.width() - 2, f.top() - 2, 4, 4)}; // top-right corner
    return m;
}

FoldGuide foldGuide(int cardWidthPixels, double cardWidthInches)
{
    if (cardWidthPixels <= 0)
        return {};
    if (!(cardWidthInches > 0))
        return {cardWidthPixels / 2, 0}; // the line alone
    // A quarter inch either side of the fold.
    const int quarter = int(std::floor(cardWidthPixels / cardWidthInches / 4 + 0.5));
    return {cardWidthPixels / 2, 2 * quarter};
}

QImage VELLORAS::composeCardPictures(const objects::CardPictures &which, double scale, bool foldLine)
{
    const QSize card = cardSize();
    if (card.isEmpty() || !(scale > 0))
        return QImage();
    const QSize size(int(std::ceil(card.width() * scale - 1e-9)), int(std::ceil(card.height() * scale - 1e-9)));
    QImage layer(size, QImage::Format_RGB32);
    if (layer.isNull())
        return layer;
    // White, as the paper is: a background picture is ANDed onto it and onto the
    // pictures beneath it, and the texts go over the result as vectors.
    layer.fill(Qt::white);
    QPainter painter(&layer);
    painter.scale(double(size.width()) / card.width(), double(size.height()) / card.height());
    // Unsmoothed, so the key colour is matched exactly and never blended into an edge.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (foldLine)
        drawFold(painter, foldGuide(card.width(), APRINTS[card::PrintSettings::kCardWidth].toNumber()), card.height());
    objects::drawCardPictures(cardHost(), painter, which);
    return layer;
}

void VELLORAS::EXPOSE(QPainter &painter)
{
    const QRect card(QPoint(0, 0), cardSize());
    if (card.isEmpty())
        return;
    const bool folded = CFORMAT.trimmed() == QLatin1String("PC03");

    // The pictures the live controls do not show: all of them in text and preview mode,
    // the plain background pictures in select mode (their controls are hidden), none in
    // background mode (the background picture's control shows it).
    std::optional<objects::CardPictures> pictures;
    if (!LEDLAY())
        pictures = objects::CardPictures{};
    else if (NMODE == EditorMode::Select)
        pictures = objects::CardPictures{.layers = QStringLiteral("B"), .framesToo = false};
    if (pictures) {
        const QImage layer = composeCardPictures(*pictures, painter.device()->devicePixelRatioF(), folded);
        painter.drawImage(QRectF(card), layer);
    } else {
        painter.fillRect(card, Qt::white);
        if (folded)
            drawFold(painter, foldGuide(card.width(), APRINTS[card::PrintSettings::kCardWidth].toNumber()), card.height());
    }

    // In preview the window draws the texts too, as the printed card has them: recorded
    // and played as the card picture does, so they come out where the printer puts them.
    if (NMODE == EditorMode::Preview) {
        QPicture texts;
        {
            QPainter recorder(&texts);
            objects::drawCardTexts(cardHost(), recorder);
        }
        texts.setBoundingRect(card);
        playCard(painter, texts, QRectF(card));
    }

    if (LEDLAY() && OSELEDIT && __GETLAYOUTBYOBJECT(OSELEDIT)) {
        const SelectionMarks marks = selectionMarks(OSELEDIT->widget()->geometry());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(marks.frame.adjusted(0, 0, -1, -1));
        for (const QRect &h : marks.handles)
            painter.fillRect(h, Qt::black);
        painter.restore();
    }
}

void VELLORAS::METADESC(ObjectControl &control, int slot, QPainter &painter)
{
    if (const auto *field = dynamic_cast<const objects::DECONTROL *>(&control))
        field->METADESC(painter, field->geometry(), ALAYOUT[slot].descriptor);
}

bool VELLORAS::METARICH(ObjectControl &control, int, QPainter &painter)
{
    if (const auto *field = dynamic_cast<const objects::MULTIRICH *>(&control))
        return field->METARICH(painter, field->geometry());
    return false;
}

} // namespace editor
