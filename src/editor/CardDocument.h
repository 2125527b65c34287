#pragma once
// The card being edited, apart from the window that shows it: its format and size, the
// canvas its boxes are placed on, the 42 slots (descriptor and content), the format's
// print settings, the layout's name and whether it has changed since it was loaded or
// saved. Every edit the editor makes is one call here; the window's object controls
// are views of the slots and follow the signals. Saving, printing and painting read
// the card from here, never from a control.
#include "card/Card.h"
#include "card/CardGeometry.h"
#include "card/ObjectDescriptor.h"
#include "card/PrintSettings.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace editor {

class CardDocument : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSlots = card::Card::kSlots;

    explicit CardDocument(QObject *parent = nullptr);

    // ---- What the document holds.
    // The card, with the canvas geometry when one is set.
    const card::Card &card() const { return card_; }
    const card::Slot &slot(int n) const { return card_[n]; }
    const card::PrintSettings &printSettings() const { return settings_; }
    // The Format identifier as the open key or the picker gave it (not trimmed).
    const QString &format() const { return format_; }
    // The layout's name; empty for a layout never saved.
    const QString &layoutName() const { return layoutName_; }
    // Edits since the card was last loaded or saved.
    bool changed() const { return revision_ != savedRevision_; }
    uint64_t revision() const { return revision_; }

    // ---- What the card is: set when the editor is set up; none of it is an edit.
    void setFormat(const QString &format) { format_ = format; }
    void setLayoutName(const QString &name) { layoutName_ = name; }
    void setSize(const QSize &size) { card_.size = size; }
    void setCanvas(const std::optional<card::CardGeometry> &canvas) { card_.canvas = canvas; }
    // The format record's settings. The adjustments the print dialogs take go with the
    // format record, not the layout: they mark nothing changed.
    void setPrintSettings(const card::PrintSettings &settings) { settings_ = settings; }
    void setPrintSetting(int entry, const platform::Value &value) { settings_[entry] = value; }

    // A card read from its layout record (its slots; format and size stay as set), or an
    // empty one; either way nothing is changed.
    void load(const card::Card &loaded);
    void clear();
    // The card was written as it stands: nothing is changed any more.
    void saved();

    // ---- The edits. Each marks the card changed; slots are 1 to 42, and a number
    // outside them is ignored.
    // A new object in the first free slot; 0 when every slot is taken.
    int add(const card::ObjectDescriptor &descriptor, const QString &content = QString());
    // The object goes; the objects behind it move up a slot.
    void remove(int n);
    // Moved or sized: the descriptor holds the box as a moved object's is written
    // (right-aligned with leading blanks).
    void setBox(int n, const card::DescriptorBox &box);
    // The picture's layer letter: "O" over, "U" under, "B" background.
    void setLayer(int n, QChar layer);
    // Rotatable text: "L", "R", "C". Shares the layer letter's column.
    void setAlignment(int n, QChar alignment);
    void setRotation(int n, int degrees);
    // Fitted ("B") or stretched ("S") into its box.
    void setFit(int n, bool fit);
    void setFontSpecification(int n, const QString &spec);
    // A rich-text field's background colour; none lets the card show through.
    void setBackgroundColour(int n, const std::optional<QColor> &colour);
    // The picture's file name, a rich-text field's RTF, a rotatable field's text.
    void setContent(int n, const QString &content);
    // A new picture for an image object: it starts unturned.
    void setPicture(int n, const QString &fileName);
    // Slot `from` goes to `to`; the slots between close up. Then the free slots go last.
    void moveSlot(int from, int to);
    // The free slots go behind the others, both keeping their order. Not an edit: the
    // card shows and prints the same.
    void compress();

    // The box written again as a moved object's is, at the same place: the card shows,
    // prints and compares the same, so it is no edit.
    void restateBox(int n);

    // The first slot with no descriptor, 0 when none.
    int firstFree() const;

signals:
    // Slot n's descriptor or content changed.
    void slotChanged(int n);
    // Slot n's box changed (slotChanged follows).
    void slotMoved(int n);
    // A new object in slot n (slotChanged came first): its view is made now.
    void slotAdded(int n);
    // Slot n's object is gone (slotChanged came first); the slots behind it move up
    // (slotsReordered follows).
    void slotRemoved(int n);
    // The slots were put in a new order: new slot n holds what was in from[n - 1]
    // (0: an empty slot).
    void slotsReordered(const QList<int> &from);
    // changed() turned over.
    void changedChanged(bool changed);

private:
    // One edit of slot n done by change; signals it and marks the card changed.
    template <typename Change>
    void edit(int n, Change &&change);
    void touch();
    void setSavedRevision(uint64_t revision);
    void reorder(const QList<int> &from);

    card::Card card_;
    card::PrintSettings settings_;
    QString format_;
    QString layoutName_;
    uint64_t revision_ = 0;
    uint64_t savedRevision_ = 0;
};

} // namespace editor
