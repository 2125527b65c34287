#include "objects/CardRenderer.h"

#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "render/ImageDrawing.h"
#include "objects/KivPaintLib.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"
#include "render/TextDrawing.h"
#include "platform/rtf/RichText.h"
#include "platform/runtime/Files.h"
#include "platform/units/Units.h"

#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace objects {

using card::ObjectDescriptor;

// The plain picture as its object shows it: the control's, or the file decoded and
// turned as a control made from the slot turns it.
KIVPAINTLIB *CardRenderer::Source::image(int rotation)
{
    if (plainControl)
        return plainControl->IMAGE();
    if (!decoded) {
        decoded = std::make_unique<KIVPAINTLIB>();
        if (!file.isEmpty()) {
            decoded->CREATEFROMFILE(file);
            decoded->USEGDI(true);
            if (rotation > 0 && rotation < 360)
                decoded->ROTATEDEG(rotation, 0);
        }
    }
    return decoded.get();
}

// The size a fitted picture is worked out from: a plain picture as shown, a frame's
// picture unturned.
QSize CardRenderer::Source::shownSize(int rotation)
{
    if (plainControl)
        return QSize(plainControl->IMAGEWIDTH(), plainControl->IMAGEHEIGHT());
    if (frameControl)
        return QSize(frameControl->IMAGEWIDTH(), frameControl->IMAGEHEIGHT());
    if (plain) {
        const KIVPAINTLIB *shown = image(rotation);
        return QSize(shown->WIDTH(), shown->HEIGHT());
    }
    return render::detail::loadTurned(file, 0).size();
}

CardRenderer::CardRenderer(const card::Card &card) : card_(card) {}

CardRenderer::CardRenderer(const card::Card &card, const SlotControls &controls) : card_(card), controls_(controls) {}

CardRenderer::~CardRenderer() = default;

CardRenderer::Source &CardRenderer::source(int slot)
{
    std::optional<Source> &p = sources_.at(size_t(slot - 1));
    if (p)
        return *p;
    p = Source{}; // clang will not emplace() a nested class with member initializers
    if (controls_) {
        ObjectControl *control = (*controls_)[size_t(slot - 1)];
        p->plainControl = dynamic_cast<ACONTROL *>(control);
        p->frameControl = dynamic_cast<TCONTROL *>(control);
        p->plain = p->plainControl;
        p->frame = p->frameControl;
        if (control && (p->plain || p->frame))
            p->file = control->content().trimmed();
    } else {
        const card::Slot &s = card_[slot];
        p->plain = s.descriptor.kind() == ObjectDescriptor::Kind::Image;
        p->frame = s.descriptor.kind() == ObjectDescriptor::Kind::FrameImage;
        // As the image controls take a picture's name: found where it says, or in the
        // image library folder.
        if (p->plain || p->frame) {
            const QString found = acceptedImagePath(s.content);
            p->file = (found.isEmpty() ? s.content : found).trimmed();
        }
    }
    return *p;
}

bool CardRenderer::hasPictures()
{
    for (int slot = 1; slot <= card::Card::kSlots; ++slot) {
        if (controls_) {
            const ObjectControl *c = (*controls_)[size_t(slot - 1)];
            if (c && c->isImage() && platform::File(c->content().trimmed()))
                return true;
        } else {
            const Source &p = source(slot);
            if ((p.plain || p.frame) && platform::File(p.file))
                return true;
        }
    }
    return false;
}

QImage CardRenderer::printedPictures(double dpi)
{
    if (card_.size.isEmpty() || !hasPictures())
        return QImage();
    return pictureLayer({}, platform::units::cardScale(dpi));
}

QImage CardRenderer::pictureLayer(const CardLayers &layers, double scale, const std::function<void(QPainter &)> &beneath)
{
    const QSize card = card_.size;
    if (card.isEmpty() || !(scale > 0))
        return QImage();
    const QSize size(int(std::ceil(card.width() * scale - 1e-9)), int(std::ceil(card.height() * scale - 1e-9)));
    QImage layer(size, QImage::Format_RGB32);
    if (layer.isNull())
        return layer;
    // White, as the paper is: a background picture is ANDed onto it and onto the
    // pictures beneath it, and the texts go over the result as vectors.
    layer.fill(Qt::white);
    QPainter painter(&layer);
    painter.scale(double(size.width()) / card.width(), double(size.height()) / card.height());
    // Unsmoothed, so the key colour is matched exactly and never blended into an edge.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (beneath)
        beneath(painter);
    drawPictures(painter, layers);
    return layer;
}

void CardRenderer::drawPictures(QPainter &painter, const CardLayers &layers)
{
    // Pictures: beneath the background, the background, on top of it, then the rest;
    // within a layer the back-most slot first.
    for (const QChar pass : layers.pictures) {
        for (int row = card::Card::kSlots; row >= 1; --row) {
            Source &p = source(row);
            if (!p.plain && !(p.frame && layers.frames))
                continue;
            const ObjectDescriptor &descriptor = card_[row].descriptor;
            if (descriptor.layerLetter() != pass)
                continue;
            if (!platform::File(p.file))
                continue;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

            const QRect box = card_.placeOf(row);
            const int X = box.x(), top = box.y(), W = box.width(), H = box.height();
            const bool fits = descriptor.fits();
            const int rotation = descriptor.rotation();
            // A fitted picture of no size draws nothing at all.
            const QSize fitted = fits ? render::fittedSize(box.size(), p.shownSize(rotation)) : QSize();
            const int zW = fitted.width(), zH = fitted.height();
            if (fits && (zW <= 0 || zH <= 0))
                continue;

            const bool printed = layers.placement == PicturePlacement::Printed;
            if (pass == QLatin1Char('B')) {
                if (fits)
                    render::_STRETCHDIBA(painter, X + 1, top + 1, zW, zH + 1, p.file, rotation);
                else
                    render::_STRETCHDIBA(painter, X + 1, top + 1, W, H + 1, p.file, rotation);
            } else if (descriptor.isFrame()) {
                // Another frame shows as its keyed picture; this one never draws itself.
                if (controls_ && (*controls_)[size_t(row - 1)] == layers.except)
                    continue;
                const int w = fits ? zW : W, h = fits ? zH : H;
                if (printed)
                    render::_STRETCHDIBT(painter, X + 1, top - 1, w, h, p.file, rotation);
                else
                    render::_STRETCHDIBT(painter, X + 1, top - 2, w, h + 1, p.file, rotation);
            } else if (p.plain) {
                // A plain picture is drawn as its image object holds it, already turned.
                KIVPAINTLIB *image = p.image(rotation);
                image->USEGDI(false);
                if (printed)
                    image->STRETCHDRAWDC(painter, X + 1, top - 2, fits ? zW : W, fits ? zH : H);
                else if (fits)
                    image->STRETCHDRAWDC(painter, X + 2, top, zW, zH);
                else
                    image->STRETCHDRAWDC(painter, X + 2, top, W - 2, H - 2);
                image->USEGDI(true);
            }
        }
    }
}

namespace {

// The parts of a drawing key, each written so that no two different lists of parts
// make the same bytes.
struct KeyWriter
{
    QByteArray bytes;

    void number(qint64 n) { bytes.append(reinterpret_cast<const char *>(&n), sizeof n); }
    void real(double d) { bytes.append(reinterpret_cast<const char *>(&d), sizeof d); }
    void data(const QByteArray &b)
    {
        number(b.size());
        bytes.append(b);
    }
    void text(const QString &t)
    {
        number(t.size());
        bytes.append(reinterpret_cast<const char *>(t.constData()), t.size() * qsizetype(sizeof(QChar)));
    }
};

} // namespace

QByteArray CardRenderer::drawingKey(const CardLayers &layers, double scale, bool texts)
{
    KeyWriter key;
    key.number(card_.size.width());
    key.number(card_.size.height());
    const card::CardGeometry canvas = card_.geometry();
    key.number(canvas.topY);
    key.number(canvas.bottomScrollBar);
    key.real(scale);
    key.text(layers.pictures);
    key.number(layers.frames);
    key.number(qint64(layers.placement));
    key.number(texts);
    for (int slot = 1; slot <= card::Card::kSlots; ++slot) {
        const card::Slot &s = card_[slot];
        key.text(s.descriptor.text());
        key.text(s.content);
        Source &p = source(slot);
        // A picture read from its file: the background ANDed in, a frame, a plain
        // picture of a card drawn alone.
        if (p.plain || p.frame)
            key.data(render::detail::fileVersion(p.file));
        if (!controls_)
            continue;
        const ObjectControl *control = (*controls_)[size_t(slot - 1)];
        key.number(qint64(reinterpret_cast<quintptr>(control)));
        key.number(control && control == layers.except);
        if (p.plainControl) {
            const KIVPAINTLIB *image = p.plainControl->IMAGE();
            key.text(p.file);
            key.number(image->PDIBOBJECT().toQImage().cacheKey());
            key.number(image->ISTRANSPARENT());
            key.number(image->WIDTH());
            key.number(image->HEIGHT());
        } else if (p.frameControl) {
            key.text(p.file);
            key.number(p.frameControl->IMAGEWIDTH());
            key.number(p.frameControl->IMAGEHEIGHT());
        } else if (texts) {
            if (const auto *rotatable = dynamic_cast<const DECONTROL *>(control)) {
                key.text(rotatable->content());
            } else if (const auto *rich = dynamic_cast<const MULTIRICH *>(control)) {
                // Everything the field's look is drawn from, without writing its
                // formatted text out on every paint.
                key.number(qint64(rich->appearance()));
            }
        }
    }
    return key.bytes;
}

QImage KeptImage::get(const QByteArray &key, const std::function<QImage()> &make)
{
    if (held_ && key == key_)
        return image_;
    // The old image goes before the new one is made, so the two are never held at once.
    clear();
    image_ = make();
    key_ = key;
    held_ = true;
    return image_;
}

void KeptImage::clear()
{
    image_ = QImage();
    key_.clear();
    held_ = false;
}

void CardRenderer::eachText(const std::function<void(int slot, ObjectControl::Kind kind)> &draw) const
{
    using Kind = ObjectControl::Kind;
    const auto kindOf = [this](int slot) -> std::optional<Kind> {
        if (controls_) {
            const ObjectControl *c = (*controls_)[size_t(slot - 1)];
            return c ? std::optional<Kind>(c->controlKind()) : std::nullopt;
        }
        switch (card_[slot].descriptor.kind()) {
        case ObjectDescriptor::Kind::RotatableText: return Kind::RotatableText;
        case ObjectDescriptor::Kind::RichText: return Kind::RichText;
        default: return std::nullopt;
        }
    };
    // Text on top of every picture: rotatable text from the back, rich text from the front.
    for (int slot = card::Card::kSlots; slot >= 1; --slot) {
        if (kindOf(slot) == Kind::RotatableText)
            draw(slot, Kind::RotatableText);
    }
    for (int slot = 1; slot <= card::Card::kSlots; ++slot) {
        if (kindOf(slot) == Kind::RichText)
            draw(slot, Kind::RichText);
    }
}

void CardRenderer::drawTexts(QPainter &painter)
{
    eachText([&](int slot, ObjectControl::Kind kind) {
        painter.save();
        if (kind == ObjectControl::Kind::RotatableText)
            drawRotatableText(painter, slot);
        else
            drawRichText(painter, slot);
        painter.restore();
    });
}

void CardRenderer::drawRotatableText(QPainter &painter, int slot)
{
    const card::Slot &s = card_[slot];
    if (controls_) {
        if (const auto *field = dynamic_cast<const DECONTROL *>((*controls_)[size_t(slot - 1)]))
            field->METADESC(painter, card_.placeOf(slot), s.descriptor);
    } else if (s.descriptor.kind() == ObjectDescriptor::Kind::RotatableText) {
        render::drawRotatableField(painter, card_.placeOf(slot), s.descriptor, s.content);
    }
}

bool CardRenderer::drawRichText(QPainter &painter, int slot)
{
    const card::Slot &s = card_[slot];
    if (controls_) {
        if (const auto *field = dynamic_cast<const MULTIRICH *>((*controls_)[size_t(slot - 1)]))
            return field->METARICH(painter, card_.placeOf(slot));
        return false;
    }
    if (s.descriptor.kind() != ObjectDescriptor::Kind::RichText)
        return false;
    Source &p = source(slot);
    if (!p.text)
        p.text = fieldText(s.content, s.descriptor.alignmentLetter());
    return render::drawRichText(painter, card_.placeOf(slot), p.text->document(), s.descriptor.colour());
}

} // namespace objects
