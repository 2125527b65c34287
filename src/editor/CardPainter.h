#pragma once
// The card on the editor's canvas. The canvas is the widget the object controls lie on;
// its paint handler is the editor's EXPOSE, which draws what the live controls do not
// show in the current mode: the fold guide of a folded card, the pictures (through the
// same layer walk as the printed card) and the texts in preview. A clear layer over the
// controls shows the selection.
#include "card/Card.h"
#include "render/CardRenderer.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

class QChildEvent;
class QMouseEvent;

namespace objects {
class ObjectControl;
}

namespace editor {

class VELLORAS;

class CardCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit CardCanvas(VELLORAS &editor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Every object control that joins the canvas lies beneath the selection layer.
    void childEvent(QChildEvent *event) override;
    // The mouse goes to the editor's handlers, its position as a card point (bottom-up).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The keys the editor acts on go to it; the others go on to the scroll area.
    void keyPressEvent(QKeyEvent *event) override;

public:
    // The controls lying on the canvas (the selection layer is not one), and deleting
    // them all.
    QList<QWidget *> objectControls() const;
    void deleteObjectControls();
    // Has the area (none: the whole canvas) painted again, controls and selection
    // included. A plain update of the canvas is not enough: Qt leaves out the parts a
    // control covers, and a frame picture may cover the whole card.
    void repaintArea(const QRect &area = QRect());
    // The selection layer goes over every control again (after a restacking).
    void keepSelectionOnTop();

private:
    QPoint cardPoint(const QMouseEvent *event) const;
    VELLORAS &editor_;
    // The selection is drawn on a clear layer over every object control: a frame picture
    // covering the whole card would otherwise hide it. The layer takes no mouse and no drop.
    QWidget *selectionLayer_ = nullptr;
};

// The fold guide of a folded card (format "PC03"): a light band half an inch wide down
// the card's middle with a dashed line in it. cardWidthInches is the format's card width
// (Print setting 25): without it, the line alone. Nothing for a card of no width.
struct FoldGuide
{
    int x = 0;         // the dashed line
    int bandWidth = 0; // the light band around it
};
FoldGuide foldGuide(int cardWidthPixels, double cardWidthInches);

// The card's pictures composed at scale x card pixels on white, in the layers asked for;
// with the fold guide beneath them when one is given.
QImage composeCardPictures(const card::Card &card, const render::CardLayers &which, double scale,
                           const std::optional<FoldGuide> &fold = std::nullopt);

} // namespace editor
