/*
 * Keeps one entry per slot, the live control and the content it last showed, beside a document
 * that it only reads. A control enters through setControl, refresh then brings it in line with its
 * slot whenever the document changes, and reorder moves the entries when the slots move. The noted
 * content is what lets refresh tell a real change from text the control itself supplied. The
 * searches run from slot 1 upwards, so the front-most match wins.
 */
#include "editor/LayoutSlots.h"

#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"

#include <algorithm>
#include <stdexcept>

using objects::ObjectControl;

namespace editor {

namespace {

// Asks about visibility relative to the parent, so a control that is not hidden itself counts even
// while the window is not on screen.
bool visible(const ObjectControl *c) { return c && c->widget() && c->widget()->isVisibleTo(c->widget()->parentWidget()); }

// A widget's geometry is in its parent's coordinates, so the point must be too.
bool holds(const ObjectControl *c, const QPoint &point) { return visible(c) && c->widget()->geometry().contains(point); }

} // namespace

void LayoutSlots::setControl(int slot, ObjectControl *control)
{
    // Slot 0 wraps to a huge index, which at() rejects with std::out_of_range.
    Entry &entry = entries_.at(size_t(slot - 1));
    entry.control = control;
    // Nothing is passed to the control here: it must already show this content, or the next
    // refresh finds no difference and leaves it stale.
    entry.shown = control ? document_.slot(slot).content : QString();
}

void LayoutSlots::clearControls()
{
    for (Entry &entry : entries_)
        entry = Entry();
}

// Entry n - 1 of the list is the old number of the slot now at n: 3, 1, 2 brings old slot 3 to the
// front. A number out of range, or a list that is too short, leaves the slot without a control.
void LayoutSlots::reorder(const QList<int> &from)
{
    // Read from a copy, since entries overwritten early in the loop may still be needed later in
    // it.
    const std::array<Entry, kCount> before = entries_;
    for (int n = 1; n <= kCount; ++n) {
        const int f = from.value(n - 1);
        entries_[size_t(n - 1)] = f >= 1 && f <= kCount ? before[size_t(f - 1)] : Entry();
    }
}

void namePicture(ObjectControl &control)
{
    if (control.controlKind() == ObjectControl::Kind::Image)
        control.widget()->setToolTip(QStringLiteral("Image - ") + control.content());
    else if (control.controlKind() == ObjectControl::Kind::FrameImage)
        control.widget()->setToolTip(QStringLiteral("Image - ") + control.content() + QStringLiteral(" (Frame)"));
}

namespace {

bool sameColour(const std::optional<QColor> &a, const std::optional<QColor> &b)
{
    // Two missing colours are equal. Comparing rgba() includes alpha but ignores the colour model,
    // which QColor's own comparison does not.
    return a.has_value() == b.has_value() && (!a || a->rgba() == b->rgba());
}

// What the descriptor says of an image control's look: fitted or stretched, and turned.
template <typename Control>
bool showImage(Control &control, const card::ObjectDescriptor &descriptor)
{
    bool changed = false;
    if (control.IMAGEFIT() != descriptor.fits()) {
        control.IMAGEFIT(descriptor.fits());
        changed = true;
    }
    if (control.ROTATION() != descriptor.rotation()) {
        control.ROTATION(descriptor.rotation());
        changed = true;
    }
    return changed;
}

} // namespace

bool LayoutSlots::refresh(int n, const card::CardGeometry &geometry)
{
    Entry &entry = entries_.at(size_t(n - 1));
    ObjectControl *c = entry.control.get();
    const card::Slot &s = document_.slot(n);
    // A blank descriptor has no box to place, so its control stays as it is.
    if (!c || s.descriptor.isBlank())
        return false;
    QWidget *w = c->widget();
    bool changed = false;

    const QRect box = geometry.toWidget(s.descriptor.box());
    if (w->geometry() != box) {
        w->setGeometry(box);
        changed = true;
    }

    auto *plain = dynamic_cast<objects::ACONTROL *>(c);
    auto *frame = dynamic_cast<objects::TCONTROL *>(c);
    // Compared with the noted content, not the control's own, because a control may alter what it
    // is given and would then be set again on every refresh.
    if (entry.shown != s.content) {
        // Noted first: what a field reports while it takes the content is that content
        // coming back, and what it makes of it is what it shows.
        entry.shown = s.content;
        c->setContent(s.content);
        // Follows setContent, as the tooltip is built from the content the control now reports.
        namePicture(*c);
        changed = true;
    }

    // The call stands before the || so that it runs even when something has changed already; the
    // other way round, a moved picture would skip its new fit and rotation.
    if (plain)
        changed = showImage(*plain, s.descriptor) || changed;
    else if (frame)
        changed = showImage(*frame, s.descriptor) || changed;
    else if (auto *field = dynamic_cast<objects::DECONTROL *>(c))
        changed = field->showDescriptor(s.descriptor) || changed;
    else if (auto *rich = dynamic_cast<objects::MULTIRICH *>(c)) {
        const std::optional<QColor> colour = s.descriptor.colour();
        // Transparency is set only along with a colour change; gaining or losing focus alone does
        // not alter it here.
        if (!sameColour(rich->BACKGROUNDCOLOR(), colour)) {
            // The field keeps its text, its undo history and its caret. Being edited it
            // stays opaque; without a colour the card shows through once it is left.
            rich->BACKGROUNDCOLOR(colour);
            rich->SETEXSTYLE(objects::WS_EX_TRANSPARENT, !colour && !rich->hasFocus());
            changed = true;
        }
    }
    if (changed)
        w->update();
    return changed;
}

int LayoutSlots::firstFree() const
{
    for (int n = 1; n <= kCount; ++n) {
        if ((*this)[n].isFree())
            return n;
    }
    return 0;
}

int LayoutSlots::slotOf(const ObjectControl *control) const
{
    if (!control)
        return 0;
    for (int n = 1; n <= kCount; ++n) {
        const ObjectControl *c = (*this)[n].control();
        if (c == control && visible(c))
            return n;
    }
    return 0;
}

// Where slots 2 and 5 overlap, slot 2 is returned; if a kind is given that only slot 5 has, slot 5
// is.
ObjectControl *LayoutSlots::controlAt(const QPoint &point, std::optional<ObjectControl::Kind> kind) const
{
    for (int n = 1; n <= kCount; ++n) {
        ObjectControl *c = (*this)[n].control();
        if (holds(c, point) && (!kind || c->controlKind() == *kind))
            return c;
    }
    return nullptr;
}

ObjectControl *LayoutSlots::firstRichText() const
{
    for (int n = 1; n <= kCount; ++n) {
        ObjectControl *c = (*this)[n].control();
        if (visible(c) && c->controlKind() == ObjectControl::Kind::RichText)
            return c;
    }
    return nullptr;
}

// Covered controls count too, so this and textAt can both be true at one point.
bool LayoutSlots::imageAt(const QPoint &point) const
{
    for (int n = 1; n <= kCount; ++n) {
        const ObjectControl *c = (*this)[n].control();
        if (holds(c, point) && c->isImage())
            return true;
    }
    return false;
}

bool LayoutSlots::textAt(const QPoint &point) const
{
    for (int n = 1; n <= kCount; ++n) {
        const ObjectControl *c = (*this)[n].control();
        if (holds(c, point) && !c->isImage())
            return true;
    }
    return false;
}

bool LayoutSlots::hasBackground() const
{
    for (int n = 1; n <= kCount; ++n) {
        const LayoutSlot s = (*this)[n];
        // The control must exist: a slot whose descriptor has the letter but whose control is not
        // made yet does not count.
        if (s.control() && s.control()->controlKind() == ObjectControl::Kind::Image && s.descriptor.layerLetter() == QLatin1Char('B'))
            return true;
    }
    return false;
}

} // namespace editor
