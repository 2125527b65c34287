/*
 * Draws pictures into framed controls, and moves the focus or opens an editor in answer to keys
 * and clicks. The picture controls are placed by placeControl and redraw from a borrowed image
 * pointer at each paint. In the smart edits a released key picks a step, and stepTo searches the
 * parent's current controls for the edit to focus. The browser turns down edit requests and sends
 * a double click on a cell to its grandparent widget as a command.
 */
#include "tools/carried/CarriedControls.h"

#include "objects/DibDrawing.h"
#include "platform/gui/CommandTable.h"

#include <QKeyEvent>
#include <QPainter>

namespace tools {

namespace {

void placeControl(QFrame &control, int id, QPoint origin, QSize size, uint32_t style)
{
    control.setObjectName(QStringLiteral("control%1").arg(id));
    control.setGeometry(QRect(origin, size));
    if (style & WS_BORDER) {
        control.setFrameShape(QFrame::Box);
        control.setLineWidth(1);
    }
}

bool isEnter(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

QList<QWidget *> controlsOf(const QWidget *owner)
{
    if (!owner)
        return {};
    if (const auto *window = qobject_cast<const DATAWINDOW *>(owner))
        return window->ACONTROLS();
    return owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

enum class Step { Next, Down, Up };

// Walks the owner's controls from `start` to the next (or previous) SMARTSLE; past the
// end, the first or last one as the step says.
void stepTo(SMARTSLE *start, Step step)
{
    const QList<QWidget *> controls = controlsOf(start->parentWidget());
    const qsizetype from = controls.indexOf(start);
    // Reached when the edit has no parent or is not among its controls. Past this point the list
    // holds at least one SMARTSLE, start itself, so the two searches further down always find one
    // to dereference.
    if (from < 0)
        return;
    const auto isSmart = [](QWidget *w) { return qobject_cast<SMARTSLE *>(w) != nullptr; };
    SMARTSLE *target = nullptr;
    const int direction = step == Step::Up ? -1 : 1;
    // Other kinds of control are stepped over. With edit A at 0, a label at 1 and edit B at 2,
    // Down from A reaches B; from B the loop ends at once, and Next then takes A while Down takes
    // B.
    for (qsizetype i = from + direction; i >= 0 && i < controls.size(); i += direction) {
        if (isSmart(controls[i])) {
            target = static_cast<SMARTSLE *>(controls[i]);
            break;
        }
    }
    if (!target) {
        const auto first = std::find_if(controls.begin(), controls.end(), isSmart);
        const auto last = std::find_if(controls.rbegin(), controls.rend(), isSmart);
        target = static_cast<SMARTSLE *>(step == Step::Down ? *last : *first);
    }
    target->setSelection(0, int(target->text().size()));
    target->setFocus(Qt::TabFocusReason);
}

} // namespace

QList<QWidget *> DATAWINDOW::ACONTROLS() const { return findChildren<QWidget *>(Qt::FindDirectChildrenOnly); }

ICONTROL::ICONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style, bool dataAware,
                   const platform::imaging::Image *bitmap)
    : QFrame(owner), OWN(owner), PBITMAP(bitmap)
{
    Q_UNUSED(dataAware);
    placeControl(*this, id, origin, size, style);
}

void ICONTROL::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Lent to DRAW for this paint only: the painter dies with this function, so the pointer is
    // cleared before the return, and a DRAW called at another time does nothing.
    HCDC = &painter;
    DRAW();
    HCDC = nullptr;
}

void ICONTROL::DRAW()
{
    if (!PBITMAP || !HCDC)
        return;
    // Colour on colour: pixels are dropped or repeated, never blended.
    HCDC->setRenderHint(QPainter::SmoothPixmapTransform, false);
    objects::_STRETCHDIBPTR(*HCDC, 0, 0, width(), height(), *PBITMAP);
}

ISCONTROL::ISCONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style, bool dataAware,
                     const platform::imaging::Image *bitmap)
    : QFrame(owner), PBITMAP(bitmap)
{
    Q_UNUSED(dataAware);
    placeControl(*this, id, origin, size, style);
    // Taken after placeControl, since the frame decides contentsRect: a one-pixel box gives 2 for
    // both, no border gives 0.
    CX = width() - contentsRect().width();
    CY = height() - contentsRect().height();
}

QSize ISCONTROL::drawnSize() const
{
    // A picture without pixels has no ratio to keep: nothing is drawn.
    if (!PBITMAP || PBITMAP->width() <= 0 || PBITMAP->height() <= 0)
        return {};
    const double bw = PBITMAP->width();
    const double bh = PBITMAP->height();
    // The tighter side sets the scale. Sides are compared by the full control size, but the scale
    // leaves out the frame. A 102 by 52 control with CX and CY of 2 and a 200 by 50 picture
    // compares 0.51 with 1.04, so the scale is 100 / 200 = 0.5 and the picture is drawn 100 by 25.
    const double scale = double(width()) / bw < double(height()) / bh ? (width() - CX) / bw : (height() - CY) / bh;
    return QSize(int(bw * scale), int(bh * scale));
}

void ISCONTROL::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const QSize drawn = drawnSize();
    if (drawn.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPoint at = contentsRect().topLeft();
    objects::_STRETCHDIBPTR(painter, at.x(), at.y(), drawn.width(), drawn.height(), *PBITMAP);
}

void SLESPECIAL::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (isEnter(event))
        focusNextChild();
}

SMARTSLE::SMARTSLE(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style) : QLineEdit(owner)
{
    setObjectName(QStringLiteral("control%1").arg(id));
    setGeometry(QRect(origin, size));
    setFrame(style & WS_BORDER);
}

void SMARTSLE::NEXTSLE(SMARTSLE *start) { stepTo(start, Step::Next); }
void SMARTSLE::SLEDOWN(SMARTSLE *start) { stepTo(start, Step::Down); }
void SMARTSLE::SLEUP(SMARTSLE *start) { stepTo(start, Step::Up); }

void SMARTSLE::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (isEnter(event))
        NEXTSLE(this);
    else if (event->key() == Qt::Key_Down)
        SLEDOWN(this);
    else if (event->key() == Qt::Key_Up)
        SLEUP(this);
}

ROBROWSER::ROBROWSER(QWidget *owner) : QTableView(owner) { setEditTriggers(QAbstractItemView::NoEditTriggers); }

bool ROBROWSER::__BEGINEDITFIELD(QWidget *window, QChar character) const
{
    Q_UNUSED(window);
    Q_UNUSED(character);
    return false;
}

// Qt's views ask this virtual method to open an editor, for a trigger as for an edit(index) call;
// the false answer keeps the cell closed whatever the triggers are set to.
bool ROBROWSER::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    Q_UNUSED(index);
    Q_UNUSED(trigger);
    Q_UNUSED(event);
    return __BEGINEDITFIELD(this, QChar());
}

void ROBROWSER::CELLDOUBLECLICK()
{
    QWidget *owner = parentWidget();
    QWidget *ownersOwner = owner ? owner->parentWidget() : nullptr;
    if (ownersOwner && platform::gui::hasCommand(ownersOwner, QStringLiteral("OPENEDIT")))
        platform::gui::runCommand(ownersOwner, QStringLiteral("OPENEDIT"));
}

void ROBROWSER::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Empty space beside or below the cells gives an invalid index and opens nothing.
    if (indexAt(event->position().toPoint()).isValid())
        CELLDOUBLECLICK();
}

} // namespace tools
