#include "editor/LayoutSlots.h"

#include <algorithm>
#include <stdexcept>

using objects::ObjectControl;

namespace editor {

namespace {

bool visible(const ObjectControl *c) { return c && c->widget() && c->widget()->isVisibleTo(c->widget()->parentWidget()); }

bool holds(const ObjectControl *c, const QPoint &point) { return visible(c) && c->widget()->geometry().contains(point); }

} // namespace

void LayoutSlots::clearControls()
{
    for (objects::ControlPointer &c : controls_)
        c = nullptr;
}

void LayoutSlots::reorder(const QList<int> &from)
{
    std::array<objects::ControlPointer, kCount> before = controls_;
    for (int n = 1; n <= kCount; ++n) {
        const int f = from.value(n - 1);
        controls_[size_t(n - 1)] = f >= 1 && f <= kCount ? before[size_t(f - 1)] : objects::ControlPointer();
    }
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
        if (s.control() && s.control()->controlKind() == ObjectControl::Kind::Image && s.descriptor.layerLetter() == QLatin1Char('B'))
            return true;
    }
    return false;
}

} // namespace editor
