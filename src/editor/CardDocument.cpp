#include "editor/CardDocument.h"

#include <utility>

namespace editor {

namespace {

bool inRange(int n) { return n >= 1 && n <= CardDocument::kSlots; }

} // namespace

CardDocument::CardDocument(QObject *parent) : QObject(parent) {}

void CardDocument::load(const card::Card &loaded)
{
    for (int n = 1; n <= kSlots; ++n)
        card_[n] = loaded[n];
    setSavedRevision(revision_);
}

void CardDocument::clear()
{
    for (int n = 1; n <= kSlots; ++n)
        card_[n] = card::Slot();
    setSavedRevision(revision_);
}

void CardDocument::saved() { setSavedRevision(revision_); }

void CardDocument::setSavedRevision(uint64_t revision)
{
    const bool was = changed();
    savedRevision_ = revision;
    if (was != changed())
        emit changedChanged(changed());
}

void CardDocument::touch()
{
    const bool was = changed();
    ++revision_;
    if (was != changed())
        emit changedChanged(changed());
}

template <typename Change>
void CardDocument::edit(int n, Change &&change)
{
    if (!inRange(n))
        return;
    std::forward<Change>(change)(card_[n]);
    touch();
    emit slotChanged(n);
}

int CardDocument::firstFree() const
{
    for (int n = 1; n <= kSlots; ++n) {
        if (card_[n].descriptor.isBlank())
            return n;
    }
    return 0;
}

int CardDocument::add(const card::ObjectDescriptor &descriptor, const QString &content)
{
    const int n = firstFree();
    if (n) {
        edit(n, [&](card::Slot &s) { s = {descriptor, content}; });
        emit slotAdded(n);
    }
    return n;
}

void CardDocument::remove(int n)
{
    if (!inRange(n))
        return;
    card_[n] = card::Slot();
    touch();
    emit slotChanged(n);
    emit slotRemoved(n);
    compress();
}

void CardDocument::setBox(int n, const card::DescriptorBox &box)
{
    // A free slot has no box to move.
    if (!inRange(n) || card_[n].descriptor.isBlank())
        return;
    card_[n].descriptor.setBox(box, card::ObjectDescriptor::NumberStyle::LeadingBlanks);
    touch();
    emit slotMoved(n);
    emit slotChanged(n);
}

void CardDocument::restateBox(int n)
{
    if (inRange(n) && !card_[n].descriptor.isBlank())
        card_[n].descriptor.setBox(card_[n].descriptor.box(), card::ObjectDescriptor::NumberStyle::LeadingBlanks);
}

void CardDocument::setLayer(int n, QChar layer)
{
    edit(n, [&](card::Slot &s) { s.descriptor.setLetter(card::ObjectDescriptor::kLetter72, layer); });
}

void CardDocument::setAlignment(int n, QChar alignment) { setLayer(n, alignment); }

void CardDocument::setRotation(int n, int degrees)
{
    edit(n, [&](card::Slot &s) { s.descriptor.setRotation(degrees); });
}

void CardDocument::setFit(int n, bool fit)
{
    edit(n, [&](card::Slot &s) {
        s.descriptor.setLetter(card::ObjectDescriptor::kLetter73, fit ? QLatin1Char('B') : QLatin1Char('S'));
    });
}

void CardDocument::setFontSpecification(int n, const QString &spec)
{
    edit(n, [&](card::Slot &s) { s.descriptor.setFontSpecification(spec); });
}

void CardDocument::setBackgroundColour(int n, const std::optional<QColor> &colour)
{
    edit(n, [&](card::Slot &s) { s.descriptor.setColour(colour); });
}

void CardDocument::setContent(int n, const QString &content)
{
    edit(n, [&](card::Slot &s) { s.content = content; });
}

void CardDocument::setPicture(int n, const QString &fileName)
{
    edit(n, [&](card::Slot &s) {
        s.content = fileName;
        // The turn belonged to the old picture.
        if (s.descriptor.rotation() != 0)
            s.descriptor.setRotation(0);
    });
}

void CardDocument::reorder(const QList<int> &from)
{
    std::array<card::Slot, kSlots> before;
    for (int n = 1; n <= kSlots; ++n)
        before[size_t(n - 1)] = card_[n];
    bool moved = false;
    for (int n = 1; n <= kSlots; ++n) {
        const int f = from.value(n - 1);
        card_[n] = f ? before[size_t(f - 1)] : card::Slot();
        moved = moved || f != n;
    }
    if (moved)
        emit slotsReordered(from);
}

void CardDocument::compress()
{
    QList<int> from;
    for (int n = 1; n <= kSlots; ++n) {
        if (!card_[n].descriptor.isBlank())
            from << n;
    }
    const int kept = int(from.size());
    for (int n = 1; n <= kSlots; ++n) {
        if (card_[n].descriptor.isBlank())
            from << n;
    }
    reorder(from);
    // A free slot keeps nothing: no stray content behind a blank descriptor.
    for (int n = kept + 1; n <= kSlots; ++n)
        card_[n].content.clear();
}

void CardDocument::moveSlot(int from, int to)
{
    if (!inRange(from) || !inRange(to))
        return;
    QList<int> order;
    for (int n = 1; n <= kSlots; ++n)
        order << n;
    order.removeAt(from - 1);
    order.insert(to - 1, from);
    reorder(order);
    touch();
    compress();
}

} // namespace editor
