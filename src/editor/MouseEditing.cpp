// The card editor's mouse: selecting an object, moving and sizing it by its selection
// rectangle, the pointer over the handles, the context menus, and the commands that
// change an object's place in the stacking order. Also the keys that do to the selected
// object what the mouse and its menu do: Delete, and the arrows that move it.
#include "editor/CardPainter.h"
#include "editor/EditorHost.h"
#include "editor/Velloras.h"
#include "platform/gui/CommandTable.h"
#include "tools/ContextMenus.h"

#include <QTimer>

#include <algorithm>

using objects::ObjectControl;

namespace editor {

namespace {

using Kind = ObjectControl::Kind;

// The add menu's items that add an object.
constexpr int kAddItems[] = {tools::DMENU::IDM_ADDIMAGE, tools::DMENU::IDM_ADDRTEXTFIELD, tools::DMENU::IDM_ADDDESC270,
                             tools::DMENU::IDM_ADDDESC90, tools::DMENU::IDM_ADDTIMAGE};

// Items of the image menu whose state the press sets.
constexpr int kImageStretch = tools::IDMENU::IDM_IMAGESTRETCH;
constexpr int kImageScanNew = tools::IDMENU::IDM_SCANNEW;
constexpr int kImageMoveToBack = tools::IDMENU::IDM_MOVETOBACK;
constexpr int kImageMoveToFront = tools::IDMENU::IDM_MOVETOFRONT;
constexpr int kImageSetOver = tools::IDMENU::IDM_SETOVER;
constexpr int kImageSetUnder = tools::IDMENU::IDM_SETUNDER;

CanvasBox boxOf(const ObjectControl &control, const card::CardGeometry &geometry)
{
    return CanvasBox::fromWidget(control.widget()->geometry(), geometry);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The selection.

void VELLORAS::SETRECT(ObjectControl *control)
{
    if (!control || !control->widget()->isVisibleTo(canvas()))
        return;
    selection_ = Selection::around(boxOf(*control, cardGeometry()));
    selected_ = control;
    const CanvasBox &r = selection_->ORECT;
    repaintBox({r.x, r.y, r.width + 2, r.height + 2});
}

void VELLORAS::repaintBox(const CanvasBox &box) { canvas()->repaintArea(box.toWidget(cardGeometry())); }

void VELLORAS::drawSelection()
{
    // Painting is the canvas's own: EXPOSE draws the rectangle and handles from ORECT.
    if (LEDLAY() && selection_)
        repaintBox(selection_->area());
}

void VELLORAS::TIMER() { drawSelection(); }

void VELLORAS::startSelectionTimer()
{
    // One shot a second after the last drag step or release: whatever repainted the
    // canvas meanwhile, the selection shows again.
    if (!selectionTimer_) {
        selectionTimer_ = new QTimer(this);
        selectionTimer_->setSingleShot(true);
        selectionTimer_->setInterval(1000);
        connect(selectionTimer_, &QTimer::timeout, this, &VELLORAS::TIMER);
    }
    selectionTimer_->start();
}

bool VELLORAS::timerRunning() const { return selectionTimer_ && selectionTimer_->isActive(); }

void VELLORAS::dropSelection()
{
    if (!selection_)
        return;
    const CanvasBox area = selection_->area();
    selection_.reset();
    repaintBox(area);
}

void VELLORAS::showPosition()
{
    if (selected_ && selection_)
        host_.setMessageText(positionText(selection_->ORECT));
}

void VELLORAS::grabSelection()
{
    if (!selection_ || !pressPoint_)
        return;
    pressSize_ = selection_->ORECT.size();
    pressOrigin_ = selection_->ORECT.origin();
    const SelectionPart part = selection_->partAt(*pressPoint_);
    if (part == kGrabBody) {
        canvas()->setCursor(Qt::SizeAllCursor);
        dragOrigin_ = selection_->ORECT.origin();
        grabbed_ = kGrabBody;
    } else if (part != kGrabNothing) {
        dragOrigin_ = selection_->handle(part).origin();
        grabbed_ = part;
    } else {
        // A press outside: the selection goes (the selected control stays OSELEDIT).
        dropSelection();
    }
    showPosition();
}

// ---------------------------------------------------------------------------------------
// The mouse.

void VELLORAS::MOUSEBUTTONDOWN(const QPoint &point, Qt::MouseButton button)
{
    pressPoint_ = point;
    addPoint_ = QPoint(0, topY_ - 100);
    grabbed_ = kGrabNothing;

    if (button == Qt::LeftButton && LEDLAY()) {
        grabSelection();
        if (!selection_) {
            ObjectControl *hit = __GETOBJECTBYPOINT(point);
            if (hit && hit->controlKind() == Kind::FrameImage) {
                // A frame comes to the front when it is picked, so that what lies in it
                // can be reached through it afterwards. One already in front stays: the
                // card has not changed.
                selected_ = hit;
                if (__GETLAYOUTBYOBJECT(hit) != 1) {
                    MOVETOFRONT();
                    hit = __GETOBJECTBYPOINT(point);
                }
            }
            if (hit)
                SETRECT(hit);
            drawSelection();
            showPosition();
        }
        // The same press grabs what it selected: one click selects and takes hold.
        grabSelection();
    } else if (button == Qt::RightButton) {
        rightPress(point);
    }
    drawSelection();
}

void VELLORAS::rightPress(const QPoint &point)
{
    if (LEDLAY()) {
        addPoint_ = pressPoint_;
        setContextMenu(nullptr);
        platform::gui::MENU *menu = nullptr;
        // The add menu opens over empty card, and over a frame picture that is not
        // selected: a frame usually borders the whole card, and the card would then
        // offer no way to add anything. A selected frame offers its own menu.
        const bool inSelection = selection_ && selection_->ORECT.contains(point);
        const QPoint at = cardGeometry().toWidget(point);
        const bool onFrameOnly = __POINTINIMAGE() && !ALAYOUT().controlAt(at, Kind::Image) && !inSelection;
        if ((!__POINTINIMAGE() || onFrameOnly) && !__POINTINTEXT() && mode_ == EditorMode::Select) {
            menu = new tools::DMENU;
            for (int id : kAddItems) {
                if (outOfObjects_)
                    menu->DISABLEITEM(id);
                else
                    menu->ENABLEITEM(id);
            }
        } else if (inSelection && selected_) {
            switch (selected_->controlKind()) {
            case Kind::Image:
            case Kind::FrameImage: {
                selectedImage_ = selected_;
                menu = new tools::IDMENU;
                const int n = __GETLAYOUTBYOBJECT(selected_);
                if (n) {
                    const card::ObjectDescriptor &d = ALAYOUT()[n].descriptor;
                    if (d.fits())
                        menu->UNCHECKITEM(kImageStretch);
                    else
                        menu->CHECKITEM(kImageStretch);
                    const QChar layer = d.layerLetter();
                    const bool background = __ISBACKGROUND();
                    if (layer == QLatin1Char('U') && background) {
                        menu->CHECKITEM(kImageSetUnder);
                        menu->UNCHECKITEM(kImageSetOver);
                    } else if (layer == QLatin1Char('O') && background) {
                        menu->CHECKITEM(kImageSetOver);
                        menu->UNCHECKITEM(kImageSetUnder);
                    } else if (layer == QLatin1Char('B') && background) {
                        for (int id : {kImageMoveToBack, kImageMoveToFront, kImageSetOver, kImageSetUnder})
                            menu->DELETEITEM(id);
                    } else {
                        menu->DELETEITEM(kImageSetOver);
                        menu->DELETEITEM(kImageSetUnder);
                    }
                }
                // A frame takes no scanned picture; nor does any image while the editor
                // cannot scan.
                if (selected_->controlKind() == Kind::FrameImage || !platform::gui::hasCommand(this, QStringLiteral("SCANNEW")))
                    menu->DISABLEITEM(kImageScanNew);
                break;
            }
            case Kind::RichText: menu = new tools::TDMENU; break;
            case Kind::RotatableText: menu = new tools::ODMENU; break;
            }
        }
        if (menu)
            showContextMenu(menu, point);
    } else if (LTEDIT()) {
        setContextMenu(nullptr);
        // Texts lie over the pictures on the card: a frame in a lower slot does not hide
        // the rotatable field under the press.
        ObjectControl *hit = ALAYOUT().controlAt(cardGeometry().toWidget(point), Kind::RotatableText);
        if (hit) {
            selected_ = hit;
            showContextMenu(new tools::DEMENU, point);
        }
    } else {
        setContextMenu(nullptr);
        showContextMenu(new tools::PMENU, point);
    }
}

void VELLORAS::MOUSEDRAG(const QPoint &point, Qt::MouseButtons buttons)
{
    if (!buttons.testFlag(Qt::LeftButton) || !pressPoint_ || !LEDLAY() || !selection_)
        return;
    if (grabbed_ != kGrabNothing && dragOrigin_) {
        const DragStart start{SelectionPart(grabbed_), *dragOrigin_, *pressPoint_, {pressOrigin_.x(), pressOrigin_.y(), pressSize_.width(), pressSize_.height()}};
        dragSelection(start, point);
    }
    startSelectionTimer();
}

void VELLORAS::dragSelection(const DragStart &start, const QPoint &pointer)
{
    const DragLimits limits{topY_, endX_, margin_, cardGeometry().allowance()};
    if (const std::optional<CanvasBox> moved = dragStep(start, selection_->ORECT, pointer, limits)) {
        // Every step the pointer may take counts as a change, also one that the
        // limits hold where it began: the object stays where it is until the release.
        if (const int n = __GETLAYOUTBYOBJECT(selected_))
            document_.setBox(n, document_.slot(n).descriptor.box());
        const CanvasBox oldArea = selection_->area();
        selection_ = Selection::ofRectangle(*moved);
        repaintBox(oldArea);
        drawSelection();
        showPosition();
    }
}

void VELLORAS::MOUSEMOVE(const QPoint &point)
{
    const QString name = LEDLAY() && selection_ ? handleCursorName(selection_->handleUnder(point)) : QString();
    if (name.isEmpty()) {
        canvas()->unsetCursor();
        handleCursorShown_.clear();
        return;
    }
    // Drawing a handle pointer takes two images: over the same handle the one shown
    // stays, unless a press or release has put another pointer in its place.
    if (name == handleCursorShown_ && canvas()->testAttribute(Qt::WA_SetCursor)
        && canvas()->cursor().shape() == Qt::BitmapCursor)
        return;
    canvas()->setCursor(handleCursor(name));
    handleCursorShown_ = name;
}

void VELLORAS::MOUSEBUTTONUP(const QPoint &, Qt::MouseButton button)
{
    canvas()->setCursor(Qt::ArrowCursor);
    releaseSelection(button == Qt::LeftButton);
}

void VELLORAS::releaseSelection(bool left)
{
    if (LEDLAY() && selection_ && grabbed_ != kGrabNothing && left && selected_) {
        ObjectControl *control = selected_;
        const card::CardGeometry geometry = cardGeometry();
        const QRect oldBox = control->widget()->geometry();
        CanvasBox box = boxOf(*control, geometry);
        const CanvasBox object = selection_->object();
        if (grabbed_ != kGrabBody) {
            box.width = object.width;
            box.height = object.height;
        }
        if (grabbed_ == kGrabBody || grabbed_ == kGrabBottom || grabbed_ == kGrabLeft) {
            box.x = object.x;
            box.y = object.y;
        }
        const QRect placed = box.toWidget(geometry);
        control->widget()->setGeometry(placed);
        canvas()->repaintArea(oldBox);
        // The descriptor keeps the box as the control now stands, less the scroll-bar
        // strip, its numbers right-aligned with blanks.
        // A release where the drag began is no change of its own.
        if (const int n = __GETLAYOUTBYOBJECT(control)) {
            const card::DescriptorBox now = geometry.fromWidget(placed);
            if (now == document_.slot(n).descriptor.box())
                document_.restateBox(n);
            else
                document_.setBox(n, now);
        }
    }
    if (LEDLAY() && left)
        __REDRAW();
    drawSelection();
    dragOrigin_.reset();
    grabbed_ = kGrabNothing;
    startSelectionTimer();
}

// ---------------------------------------------------------------------------------------
// The keys.

bool VELLORAS::cardKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Where the mouse could act on the selection and nothing else: select and background
    // mode, an object selected and no drag under way.
    if (!LEDLAY() || !selection_ || !selected_ || grabbed_ != kGrabNothing)
        return false;
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        DELETEOBJECT();
        return true;
    }
    QPoint step;
    switch (key) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, 1}; break; // the canvas counts upwards
    case Qt::Key_Down: step = {0, -1}; break;
    default: return false;
    }
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    if (modifiers == Qt::ShiftModifier)
        step *= 10;
    // A press on the middle of the selection, one drag step and the release: the card's
    // limits, the changed flag, the descriptor and the repainting are the drag's own.
    const CanvasBox rect = selection_->ORECT;
    const QPoint middle(rect.x + rect.width / 2, rect.y + rect.height / 2);
    pressSize_ = rect.size();
    pressOrigin_ = rect.origin();
    dragOrigin_ = rect.origin();
    grabbed_ = kGrabBody;
    dragSelection(DragStart{kGrabBody, rect.origin(), middle, rect}, middle + step);
    releaseSelection(true);
    return true;
}

// ---------------------------------------------------------------------------------------
// Context menus.

void VELLORAS::setContextMenu(platform::gui::MENU *menu)
{
    if (contextMenu_ == menu)
        return;
    // Later, not at once: the menu going may be the one whose command is running.
    if (contextMenu_)
        contextMenu_->deleteLater();
    contextMenu_ = menu;
    if (menu)
        connect(this, &QObject::destroyed, menu, [menu] { delete menu; });
}

void VELLORAS::showContextMenu(platform::gui::MENU *menu, const QPoint &point)
{
    setContextMenu(menu);
    menu->SHOWASPOPUP(this, canvas()->mapToGlobal(cardGeometry().toWidget(point)), 2);
}

void VELLORAS::setModeContextMenu()
{
    if (LEDLAY())
        setContextMenu(new tools::DMENU);
    else
        setContextMenu(nullptr);
}

void VELLORAS::selectBackground()
{
    for (int n = LayoutSlots::kCount; n >= 1; --n) {
        const LayoutSlot s = ALAYOUT()[n];
        ObjectControl *c = s.control();
        if (c && c->controlKind() == Kind::Image && s.descriptor.layerLetter() == QLatin1Char('B')) {
            SETRECT(c);
            drawSelection();
            return;
        }
    }
}

platform::gui::MENU *VELLORAS::CONTEXTMENU() const { return contextMenu_; }

void VELLORAS::offerAddMenu()
{
    auto *menu = new tools::DMENU;
    setContextMenu(menu);
    menu->SHOWASPOPUP(this, canvas()->mapToGlobal(QPoint(10, 0)), 2);
}

// ---------------------------------------------------------------------------------------
// Stacking order.

void VELLORAS::moveSelectedTo(bool front)
{
    const int n = __GETLAYOUTBYOBJECT(selected_);
    if (!n)
        return;
    document_.moveSlot(n, front ? 1 : LayoutSlots::kCount);
    __RELOAD();
}

void VELLORAS::MOVETOBACK() { moveSelectedTo(false); }

void VELLORAS::MOVETOFRONT() { moveSelectedTo(true); }

} // namespace editor
