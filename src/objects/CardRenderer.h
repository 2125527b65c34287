#pragma once
// The card renderer: draws a card (card::Card) into any painter, at any resolution, in
// the layers asked for, with no window. Every painter of the card goes through it: the
// editor's canvas and its card picture for printing, and each frame image, which
// composes the card beneath itself. So what is printed is what is shown.
//
// The painter counts card pixels with the origin at the card's top-left corner (scale it
// for another resolution). Each object lies at its slot's box (Card::placeOf). The
// printed card (and the preview, which shows what prints) places the pictures one way;
// a frame composing the card beneath itself has always placed them another way, and its
// view keeps that placement (CardLayers::placement):
//
//   pass, object          drawn from          printed                      beneath a frame
//   "B", fitted           the file ANDed in   X+1, top+1, zW x (zH+1)      the same
//   "B"                   the file ANDed in   X+1, top+1, W x (H+1)        the same
//   other, frame, fitted  the file keyed      X+1, top-1, zW x zH          X+1, top-2, zW x (zH+1)
//   other, frame          the file keyed      X+1, top-1, W x H            X+1, top-2, W x (H+1)
//   other, fitted         the picture shown   X+1, top-2, zW x zH          X+2, top, zW x zH
//   other                 the picture shown   X+1, top-2, W x H            X+2, top, (W-2) x (H-2)
//
// X, top, W, H: the box; zW x zH: the fitted size; "the picture shown" is a plain
// image's picture as its object holds it, already turned; a file is decoded and turned
// by the descriptor's rotation.
//
// A card drawn from its slots alone reads each picture, text and document from the
// slot's content. A card open in an editor is drawn with the editor's live controls
// (SlotControls): each object then comes from its control as the control shows it (the
// picture already decoded, the document as edited), and a slot without a control of its
// kind is not drawn.
#include "card/Card.h"
#include "objects/ObjectControl.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace platform::rtf {
class RichText;
}

namespace objects {

class ACONTROL;
class KIVPAINTLIB;
class TCONTROL;

// The live control of each slot (index slot - 1), nullptr where a slot has none.
using SlotControls = std::array<ObjectControl *, card::Card::kSlots>;

// Which layers to draw. Pictures in the passes asked for ("U" beneath the background,
// "B" the background, ANDed onto what lies beneath, "O" on top of it, " " the rest),
// each pass from slot 42 down to slot 1, so a lower slot lies in front within its
// layer. frames false leaves the frame images out; except is a frame that is not drawn
// (the frame composing the card beneath itself); placement says where the pictures go
// in their boxes (see the table above).
enum class PicturePlacement {
    Printed, // the printed card and the preview
    Beneath, // the card composed beneath a frame, in the frame's own view
};

struct CardLayers
{
    QString pictures = QStringLiteral("UBO ");
    bool frames = true;
    const ObjectControl *except = nullptr;
    PicturePlacement placement = PicturePlacement::Printed;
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
    // A card drawn from its slots alone.
    explicit CardRenderer(const card::Card &card);
    // A card shown by the live controls of an editor.
    CardRenderer(const card::Card &card, const SlotControls &controls);
    ~CardRenderer();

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
    // the canvas, each slot's descriptor and content, what each live control shows (its
    // picture, text or document) and the version of each picture file read from disk.
    // Two drawings with equal keys give the same pixels, so an image composed once can
    // be shown again until the key changes.
    QByteArray drawingKey(const CardLayers &layers, double scale, bool texts);

    // The text fields over the pictures: rotatable text from slot 42 down, then rich text
    // from slot 1 up, each with the painter's state saved around it.
    void drawTexts(QPainter &painter);
    // The text fields in that order: draw gets each field's slot and kind.
    void eachText(const std::function<void(int slot, ObjectControl::Kind kind)> &draw) const;
    // One text field: a rotatable text field in its font, colour, side and alignment,
    // with no background; a rich-text field, false (drawing nothing) when it holds no text.
    void drawRotatableText(QPainter &painter, int slot);
    bool drawRichText(QPainter &painter, int slot);

private:
    // What a slot's object is drawn from: the plain or frame image object of its
    // control, or, for a card drawn from its slots alone, the file its content names
    // and, for a rich-text field, the document read from its content.
    struct Source
    {
        bool plain = false;
        bool frame = false;
        QString file; // the picture file, as the object found it
        ACONTROL *plainControl = nullptr;
        TCONTROL *frameControl = nullptr;
        std::unique_ptr<KIVPAINTLIB> decoded; // a plain picture of a card drawn alone
        std::unique_ptr<platform::rtf::RichText> text; // a rich-text field of a card drawn alone

        KIVPAINTLIB *image(int rotation);
        QSize shownSize(int rotation);
    };
    Source &source(int slot);
    bool hasPictures();

    card::Card card_;
    std::optional<SlotControls> controls_;
    std::array<std::optional<Source>, card::Card::kSlots> sources_;
};

} // namespace objects
