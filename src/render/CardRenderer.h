#pragma once
// The card renderer: draws a card (card::Card) into any painter, at any resolution, in
// the layers asked for, from the card alone: no window, no control. Every painter of the
// card goes through it: the editor's canvas and its card picture for printing, the
// preview, and each frame image, which composes the card beneath itself. So what is
// printed is what is shown.
//
// The painter counts card pixels with the origin at the card's top-left corner (scale it
// for another resolution). Each object lies at its slot's box (Card::placeOf) and is
// drawn from its slot: its descriptor says its kind, its content names its picture file
// (found as an image object finds it) or holds its text. Pictures come from the picture
// cache given, decoded once for every painter and control that shows them; a rich-text
// field's document is read from its content once and kept there too.
//
// The printed card (and the preview, which shows what prints) places the pictures one
// way; a frame composing the card beneath itself has always placed them another way,
// and its view keeps that placement (CardLayers::placement). Each slot is drawn by the
// painter of its kind, which knows both (render/ObjectPainters.h, where the table of
// placements is).
#include "card/Card.h"
#include "card/ObjectDescriptor.h"
#include "render/ObjectPainters.h"
#include "render/PictureCache.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace render {

// Which layers to draw. Pictures in the passes asked for ("U" beneath the background,
// "B" the background, ANDed onto what lies beneath, "O" on top of it, " " the rest),
// each pass from slot 42 down to slot 1, so a lower slot lies in front within its
// layer. frames false leaves the frame images out; exceptSlot is a frame that is not
// drawn (the frame composing the card beneath itself), 0 for none. area, when set (card
// pixels), is the only piece of the card wanted: what cannot reach into it is left out,
// so a frame composing the few pixels beneath itself neither draws nor keys the rest.
struct CardLayers
{
    QString pictures = QStringLiteral("UBO ");
    bool frames = true;
    int exceptSlot = 0;
    PicturePlacement placement = PicturePlacement::Printed;
    QRect area = QRect();
};

// One image composed by a painter of the card and kept between paints, with the key
// of what it was drawn from (CardRenderer::drawingKey and whatever else the painter
// adds): composed again only when that key changes. A card on the screen is painted
// again and again while nothing on it changes (a drag, a window moved over it), and
// composing it from a page-sized scan each time cannot keep up.
class KeptImage
{
public:
    // The image kept for that key, or the one make composes (then kept in its place).
    QImage get(const QByteArray &key, const std::function<QImage()> &make);
    // Forgets the image, giving its memory back.
    void clear();

private:
    QByteArray key_;
    QImage image_;
    bool held_ = false;
};

class CardRenderer
{
public:
    CardRenderer(const card::Card &card, PictureCache &cache);

    CardRenderer(const CardRenderer &) = delete;
    CardRenderer &operator=(const CardRenderer &) = delete;

    const card::Card &card() const { return card_; }

    // The card's pictures composed into one image for a device of dpi dots per inch, to
    // be drawn over the card's rectangle with the texts over them as vectors; a null
    // image for a card without pictures or of no size.
    QImage printedPictures(double dpi);

    // The pictures of the layers asked for, on white, composed at scale x card pixels
    // (unsmoothed, so a key colour is never blended into an edge). beneath, when given,
    // draws first, in card pixels. A null image for a card of no size.
    QImage pictureLayer(const CardLayers &layers, double scale,
                        const std::function<void(QPainter &)> &beneath = {});
    // The same pictures drawn straight into the painter.
    void drawPictures(QPainter &painter, const CardLayers &layers);

    // A key to everything drawing the pictures of those layers at that scale (and the
    // texts over them, when texts is set) is drawn from: the card's size and place on
    // the canvas, the descriptor and content of each slot those layers draw (within
    // their area) and the version of its picture file. Two drawings with equal keys give
    // the same pixels, so an image composed once can be shown again until the key
    // changes; an object moved elsewhere on the card changes no key of a piece it never
    // reached, and asks nothing of the disk for it.
    QByteArray drawingKey(const CardLayers &layers, double scale, bool texts) const;

    // The text fields over the pictures: rotatable text from slot 42 down, then rich text
    // from slot 1 up, each with the painter's state saved around it. area, when set,
    // leaves out the rich-text fields that cannot reach into it (card pixels).
    void drawTexts(QPainter &painter, const QRect &area = QRect());
    // The text fields in that order: draw gets each field's slot and kind.
    void eachText(const std::function<void(int slot, card::ObjectDescriptor::Kind kind)> &draw) const;
    // One text field: a rotatable text field in its font, colour, side and alignment,
    // with no background; a rich-text field, false (drawing nothing) when it holds no
    // text. A slot of another kind draws nothing.
    void drawRotatableText(QPainter &painter, int slot);
    bool drawRichText(QPainter &painter, int slot);

    // The picture file of an image or frame slot, as its image object finds it (its
    // own path, else "assets\" below the default folder); the content as it stands when
    // found nowhere, empty for a slot of another kind.
    QString pictureFile(int slot) const;

private:
    bool hasPictures() const;
    // Whether what slot draws can land in area (any slot, for no area).
    bool reaches(int slot, const QRect &area) const;
    // Whether the slot's picture is drawn in those layers.
    bool drawnIn(int slot, const CardLayers &layers) const;

    card::Card card_;
    PictureCache &cache_;
};

} // namespace render
