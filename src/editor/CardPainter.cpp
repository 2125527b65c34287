// The card on the editor's canvas, in the current mode, through the same layer walk as
// the printed card.
#include "editor/CardPainter.h"

#include "card/SheetFormat.h"
#include "printing/CardMetafile.h"
#include "editor/Velloras.h"
#include "objects/DeControl.h"
#include "objects/MultiRich.h"
#include "render/PicturePlay.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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

namespace {

class SelectionLayer : public QWidget
{
public:
    SelectionLayer(VELLORAS &editor, QWidget *canvas) : QWidget(canvas), editor_(editor)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        editor_.paintSelection(painter);
    }

private:
    VELLORAS &editor_;
};

} // namespace

CardCanvas::CardCanvas(VELLORAS &editor) : editor_(editor)
{
    // Moves without a button too: the pointer changes over the selection's handles.
    setMouseTracking(true);
    selectionLayer_ = new SelectionLayer(editor, this);
    selectionLayer_->show();
}

void CardCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    editor_.EXPOSE(painter);
}

QList<QWidget *> CardCanvas::objectControls() const
{
    QList<QWidget *> controls = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    controls.removeOne(selectionLayer_);
    return controls;
}

void CardCanvas::deleteObjectControls()
{
    for (QWidget *control : objectControls())
        delete control;
}

void CardCanvas::repaintArea(const QRect &area)
{
    // The selection layer is clear: repainting it repaints everything beneath it.
    if (area.isNull()) {
        update();
        selectionLayer_->update();
    } else {
        update(area);
        selectionLayer_->update(area);
    }
}

void CardCanvas::keepSelectionOnTop() { selectionLayer_->raise(); }

void CardCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    selectionLayer_->setGeometry(rect());
}

void CardCanvas::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() && selectionLayer_ && event->child() != selectionLayer_ && event->child()->isWidgetType())
        selectionLayer_->raise();
}

QPoint CardCanvas::cardPoint(const QMouseEvent *event) const
{
    return editor_.cardGeometry().fromWidget(event->position().toPoint());
}

void CardCanvas::mousePressEvent(QMouseEvent *event) { editor_.MOUSEBUTTONDOWN(cardPoint(event), event->button()); }

void CardCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        editor_.MOUSEMOVE(cardPoint(event));
    else
        editor_.MOUSEDRAG(cardPoint(event), event->buttons());
}

void CardCanvas::mouseReleaseEvent(QMouseEvent *event) { editor_.MOUSEBUTTONUP(cardPoint(event), event->button()); }

void CardCanvas::keyPressEvent(QKeyEvent *event)
{
    if (!editor_.cardKey(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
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

card::Card VELLORAS::card() const
{
    card::Card c = document_.card();
    c.format = CFORMAT().trimmed();
    c.size = cardSize();
    c.canvas = cardGeometry();
    return c;
}

objects::MULTIRICH *VELLORAS::editedRichText() const
{
    const QWidget *focus = QApplication::focusWidget();
    for (int n = 1; focus && n <= LayoutSlots::kCount; ++n) {
        auto *field = dynamic_cast<objects::MULTIRICH *>(slots_[n].control());
        if (field && (field == focus || field->isAncestorOf(focus)))
            return field;
    }
    return nullptr;
}

card::Card VELLORAS::cardBeneathFrames() const
{
    card::Card c = card();
    if (mode_ == EditorMode::Text) {
        if (const int n = slots_.slotOf(editedRichText()))
            c[n] = card::Slot();
    }
    return c;
}

QImage composeCardPictures(const card::Card &card, const render::CardLayers &which, double scale,
                           const std::optional<FoldGuide> &fold)
{
    render::CardRenderer renderer(card, render::pictureCache());
    if (!fold)
        return renderer.pictureLayer(which, scale);
    const int height = card.size.height();
    return renderer.pictureLayer(which, scale, [&](QPainter &painter) { drawFold(painter, *fold, height); });
}

void VELLORAS::EXPOSE(QPainter &painter)
{
    const QRect card(QPoint(0, 0), cardSize());
    if (card.isEmpty())
        return;
    const bool folded = card::SheetFormat::of(CFORMAT()).folded();

    // The pictures the live controls do not show: all of them in text and preview mode,
    // the plain background pictures in select mode (their controls are hidden), none in
    // background mode (the background picture's control shows it). The preview shows
    // the card as it prints; in text mode the picture controls lie over their boxes, so
    // the pictures are placed inside the boxes, as each frame places them beneath
    // itself, and none peeps out beside its control.
    std::optional<render::CardLayers> pictures;
    if (mode_ == EditorMode::Preview)
        pictures = render::CardLayers{};
    else if (!LEDLAY())
        pictures = render::CardLayers{.placement = render::PicturePlacement::Beneath};
    else if (mode_ == EditorMode::Select)
        pictures = render::CardLayers{.pictures = QStringLiteral("B"), .frames = false};
    if (pictures) {
        // Composed again only when something the layers are drawn from has changed: a
        // drag or a window passing over the card repaints it many times unchanged.
        const double scale = painter.device()->devicePixelRatioF();
        QByteArray key = render::CardRenderer(this->card(), render::pictureCache()).drawingKey(*pictures, scale, false);
        const FoldGuide fold = folded ? foldGuide(card.width(), APRINTS()[card::PrintSettings::kCardWidth].toNumber()) : FoldGuide{};
        for (const int n : {int(folded), fold.x, fold.bandWidth})
            key.append(reinterpret_cast<const char *>(&n), sizeof n);
        const QImage layer = shownPictures_.get(key, [&] {
            return composeCardPictures(this->card(), *pictures, scale, folded ? std::optional(fold) : std::nullopt);
        });
        painter.drawImage(QRectF(card), layer);
    } else {
        painter.fillRect(card, Qt::white);
        if (folded)
            drawFold(painter, foldGuide(card.width(), APRINTS()[card::PrintSettings::kCardWidth].toNumber()), card.height());
    }

    // In preview the window draws the texts too, as the printed card has them: recorded
    // and played as the card picture does, so they come out where the printer puts them.
    if (mode_ == EditorMode::Preview) {
        QPicture texts;
        {
            QPainter recorder(&texts);
            render::CardRenderer(this->card(), render::pictureCache()).drawTexts(recorder);
        }
        texts.setBoundingRect(card);
        render::playPicture(painter, texts, QRectF(card));
    }

}

void VELLORAS::paintSelection(QPainter &painter)
{
    // The rectangle, then the top, right, bottom, left and corner handles.
    if (LEDLAY() && selection_) {
        const card::CardGeometry geometry = cardGeometry();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(selection_->ORECT.toWidget(geometry).adjusted(0, 0, -1, -1));
        for (const CanvasBox &h : {selection_->ORECTT, selection_->ORECTR, selection_->ORECTB, selection_->ORECTL, selection_->ORECTD})
            painter.fillRect(h.toWidget(geometry), Qt::black);
        painter.restore();
    }
}

void VELLORAS::METADESC(ObjectControl &control, int slot, QPainter &painter)
{
    if (dynamic_cast<const objects::DECONTROL *>(&control))
        render::CardRenderer(card(), render::pictureCache()).drawRotatableText(painter, slot);
}

bool VELLORAS::METARICH(ObjectControl &control, int slot, QPainter &painter)
{
    if (dynamic_cast<const objects::MULTIRICH *>(&control))
        return render::CardRenderer(card(), render::pictureCache()).drawRichText(painter, slot);
    return false;
}

void VELLORAS::DESCSHOW(ObjectControl &control, int slot, QPainter &painter) { METADESC(control, slot, painter); }

bool VELLORAS::RICHSHOW(ObjectControl &control, int slot, QPainter &painter) { return METARICH(control, slot, painter); }

} // namespace editor
