#include "render/CardRenderer.h"

#include "render/ImageDrawing.h"
#include "render/ObjectPainters.h"
#include "render/PictureFiles.h"
#include "render/TextDrawing.h"
#include "platform/rtf/RichText.h"
#include "platform/runtime/Files.h"
#include "platform/units/Units.h"

#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace render {

using card::ObjectDescriptor;
using platform::imaging::Image;

namespace {

bool isPicture(const ObjectDescriptor &d)
{
    return d.kind() == ObjectDescriptor::Kind::Image || d.kind() == ObjectDescriptor::Kind::FrameImage;
}

// A plain picture as its image object shows it: decoded as the object decodes it, and
// turned (as 32 bits) when its descriptor turns it by 1 to 359 degrees.
Image shownPicture(PictureCache &cache, const QString &file, int rotation)
{
    // As decodePicture takes it, but by the name found: lowered, the name would be
    // looked up again letter by letter in every folder of its path on every paint.
    QString name = file;
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (name.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive))
        return Image();
    Image decoded = cache.decoded(name);
    if (decoded.isNull() || rotation <= 0 || rotation >= 360)
        return decoded;
    decoded = Image();
    return cache.turned(file, rotation);
}

} // namespace

CardRenderer::CardRenderer(const card::Card &card, PictureCache &cache) : card_(card), cache_(cache) {}

QString CardRenderer::pictureFile(int slot) const
{
    const card::Slot &s = card_[slot];
    if (!isPicture(s.descriptor))
        return QString();
    const QString found = acceptedImagePath(s.content);
    return (found.isEmpty() ? s.content : found).trimmed();
}

bool CardRenderer::reaches(int slot, const QRect &area) const
{
    if (area.isNull())
        return true;
    // A picture lands at most 2 pixels off its box (the placements above) and a rich
    // text field stays inside it; 3 leaves room for rounding to device pixels.
    constexpr int kReach = 3;
    return card_.placeOf(slot).adjusted(-kReach, -kReach, kReach, kReach).intersects(area);
}

bool CardRenderer::drawnIn(int slot, const CardLayers &layers) const
{
    const ObjectDescriptor &d = card_[slot].descriptor;
    const bool drawn = d.kind() == ObjectDescriptor::Kind::Image || (layers.frames && d.kind() == ObjectDescriptor::Kind::FrameImage);
    return drawn && layers.pictures.contains(d.layerLetter()) && reaches(slot, layers.area);
}

bool CardRenderer::hasPictures() const
{
    for (int slot = 1; slot <= card::Card::kSlots; ++slot) {
        if (isPicture(card_[slot].descriptor) && platform::File(pictureFile(slot)))
            return true;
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
            const ObjectDescriptor &descriptor = card_[row].descriptor;
            const bool plain = descriptor.kind() == ObjectDescriptor::Kind::Image;
            const bool frame = descriptor.kind() == ObjectDescriptor::Kind::FrameImage;
            if (!plain && !(frame && layers.frames))
                continue;
            if (descriptor.layerLetter() != pass || !reaches(row, layers.area))
                continue;
            const QString file = pictureFile(row);
            if (!platform::File(file))
                continue;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

            const int rotation = descriptor.rotation();
            PictureKind kind = PictureKind::Plain;
            if (pass == QLatin1Char('B'))
                kind = PictureKind::Background;
            else if (descriptor.isFrame())
                kind = PictureKind::Frame;
            // Another frame shows as its keyed picture; this one never draws itself.
            if (kind == PictureKind::Frame && row == layers.exceptSlot)
                continue;
            PictureSource source;
            source.cache = &cache_;
            source.file = file;
            source.rotation = rotation;
            source.fits = descriptor.fits();
            // A plain picture is drawn as its image object holds it, already turned.
            if (kind == PictureKind::Plain)
                source.shown = shownPicture(cache_, file, rotation);
            // The size a fitted picture is worked out from: a plain picture as shown, a
            // frame's picture unturned.
            if (source.fits)
                source.fitFrom = plain ? (kind == PictureKind::Background ? shownPicture(cache_, file, rotation).size()
                                                                          : source.shown.size())
                                       : cache_.turned(file, 0).size();
            drawPicture(painter, kind, layers.placement, card_.placeOf(row), source);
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

QByteArray CardRenderer::drawingKey(const CardLayers &layers, double scale, bool texts) const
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
    key.number(layers.exceptSlot);
    key.number(qint64(layers.placement));
    key.number(texts);
    const QRect area = layers.area;
    key.number(area.isNull());
    for (const int n : {area.x(), area.y(), area.width(), area.height()})
        key.number(n);
    for (int slot = 1; slot <= card::Card::kSlots; ++slot) {
        const card::Slot &s = card_[slot];
        const ObjectDescriptor::Kind kind = s.descriptor.kind();
        // Only the slots that draw here: the pictures of these layers, and the texts
        // (rotatable text is not held to its box, so it always counts).
        const bool picture = drawnIn(slot, layers);
        const bool text = texts
                          && (kind == ObjectDescriptor::Kind::RotatableText
                              || (kind == ObjectDescriptor::Kind::RichText && reaches(slot, area)));
        if (!picture && !text)
            continue;
        key.number(slot);
        key.text(s.descriptor.text());
        key.text(s.content);
        // A picture read from its file: which file, and which version of it.
        if (picture)
            key.data(detail::fileVersion(pictureFile(slot)));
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

void CardRenderer::eachText(const std::function<void(int slot, ObjectDescriptor::Kind kind)> &draw) const
{
    using Kind = ObjectDescriptor::Kind;
    // Text on top of every picture: rotatable text from the back, rich text from the front.
    for (int slot = card::Card::kSlots; slot >= 1; --slot) {
        if (card_[slot].descriptor.kind() == Kind::RotatableText)
            draw(slot, Kind::RotatableText);
    }
    for (int slot = 1; slot <= card::Card::kSlots; ++slot) {
        if (card_[slot].descriptor.kind() == Kind::RichText)
            draw(slot, Kind::RichText);
    }
}

void CardRenderer::drawTexts(QPainter &painter, const QRect &area)
{
    eachText([&](int slot, ObjectDescriptor::Kind kind) {
        if (kind == ObjectDescriptor::Kind::RichText && !reaches(slot, area))
            return;
        painter.save();
        if (kind == ObjectDescriptor::Kind::RotatableText)
            drawRotatableText(painter, slot);
        else
            drawRichText(painter, slot);
        painter.restore();
    });
}

void CardRenderer::drawRotatableText(QPainter &painter, int slot)
{
    const card::Slot &s = card_[slot];
    if (s.descriptor.kind() == ObjectDescriptor::Kind::RotatableText)
        drawRotatableField(painter, card_.placeOf(slot), s.descriptor, s.content);
}

bool CardRenderer::drawRichText(QPainter &painter, int slot)
{
    const card::Slot &s = card_[slot];
    if (s.descriptor.kind() != ObjectDescriptor::Kind::RichText)
        return false;
    const std::shared_ptr<const platform::rtf::RichText> text = cache_.fieldText(s.content, s.descriptor.alignmentLetter());
    return render::drawRichText(painter, card_.placeOf(slot), text->document(), s.descriptor.colour());
}

} // namespace render
