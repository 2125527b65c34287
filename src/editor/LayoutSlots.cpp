#include "editor/LayoutSlots.h"

#include <algorithm>
#include <stdexcept>

using objects::ObjectControl;

namespace editor {

namespace {

bool visible(const ObjectControl *c) { return c && c->widget() && c->widget()->isVisibleTo(c->widget()->parentWidget()); }

bool holds(const ObjectControl *c, const QPoint &point) { return visible(c) && c->widget()->geometry().contains(point); }

} // namespace

void LayoutSlot::setBox(const card::DescriptorBox &box, const card::CardGeometry &geometry)
{
    descriptor.setBox(box, card::ObjectDescriptor::NumberStyle::LeadingBlanks);
    if (ObjectControl *c = control())
        c->widget()->setGeometry(geometry.toWidget(box));
}

void LayoutSlots::clear() { rows_.fill(LayoutSlot()); }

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
    return std::any_of(rows_.begin(), rows_.end(), [&](const LayoutSlot &s) {
        return holds(s.control(), point) && s.control()->isImage();
    });
}

bool LayoutSlots::textAt(const QPoint &point) const
{
    return std::any_of(rows_.begin(), rows_.end(), [&](const LayoutSlot &s) {
        return holds(s.control(), point) && !s.control()->isImage();
    });
}

bool LayoutSlots::hasBackground() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const LayoutSlot &s) {
        return s.control() && s.control()->controlKind() == ObjectControl::Kind::Image
               && s.descriptor.layerLetter() == QLatin1Char('B');
    });
}

void LayoutSlots::compress()
{
    std::stable_partition(rows_.begin(), rows_.end(), [](const LayoutSlot &s) { return !s.isEmpty(); });
    // The rows moved behind are refreshed, so a stale content never rides along.
    for (LayoutSlot &s : rows_) {
        if (s.isEmpty())
            s = LayoutSlot();
    }
}

void LayoutSlots::move(int from, int to)
{
    const auto at = [this](int slot) { return rows_.begin() + (slot - 1); };
    if (from < 1 || from > kCount || to < 1 || to > kCount)
        throw std::out_of_range("LayoutSlots::move");
    if (from < to)
        std::rotate(at(from), at(from) + 1, at(to) + 1);
    else if (from > to)
        std::rotate(at(to), at(from), at(from) + 1);
}

} // namespace editor
