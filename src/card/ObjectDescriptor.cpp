#include "card/ObjectDescriptor.h"

#include "card/FixedText.h"
#include "card/FontSpec.h"

#include <algorithm>

namespace card {

namespace {

const QLatin1Char kBlank(' ');

// The largest and smallest values `width` characters can hold.
int widest(int width)
{
    int v = 1;
    for (int i = 0; i < width; ++i)
        v *= 10;
    return v - 1;
}

QString writeNumber(int value, int width, ObjectDescriptor::NumberStyle style)
{
    const int high = widest(width);
    const int low = -widest(width - 1);
    value = std::clamp(value, low, high);
    if (style == ObjectDescriptor::NumberStyle::LeadingBlanks)
        return QString::number(value).rightJustified(width, kBlank);
    // Zeros go between the sign and the digits ("-0040").
    const QString digits = QString::number(std::abs(value));
    if (value < 0)
        return QLatin1Char('-') + digits.rightJustified(width - 1, QLatin1Char('0'));
    return digits.rightJustified(width, QLatin1Char('0'));
}

} // namespace

std::optional<QColor> colourTriple::read(QStringView nine)
{
    if (nine.trimmed().isEmpty())
        return std::nullopt;
    const QString padded = nine.toString().leftJustified(9, kBlank);
    auto part = [&](int i) { return std::clamp(readNumber(QStringView(padded).mid(i * 3, 3)), 0, 255); };
    return QColor(part(0), part(1), part(2));
}

QString colourTriple::write(const std::optional<QColor> &colour)
{
    if (!colour)
        return QString(9, kBlank);
    return QString::number(colour->red()).rightJustified(3, kBlank) + QString::number(colour->green()).rightJustified(3, kBlank)
           + QString::number(colour->blue()).rightJustified(3, kBlank);
}

ObjectDescriptor::ObjectDescriptor() : text_(kWidth, kBlank) {}

ObjectDescriptor::ObjectDescriptor(const QString &text) : text_(fitted(text, kWidth)) {}

bool ObjectDescriptor::isBlank() const { return text_.trimmed().isEmpty(); }

ObjectDescriptor::Kind ObjectDescriptor::kind() const
{
    switch (kindLetter().unicode()) {
    case 'I': return isFrame() ? Kind::FrameImage : Kind::Image;
    case 'R': return Kind::RichText;
    case 'D': return Kind::RotatableText;
    default: return Kind::None;
    }
}

QString ObjectDescriptor::column(Column c) const { return text_.mid(c.first - 1, c.width); }

void ObjectDescriptor::setColumn(Column c, const QString &value) { text_.replace(c.first - 1, c.width, fitted(value, c.width)); }

int ObjectDescriptor::number(Column c) const { return readNumber(QStringView(text_).mid(c.first - 1, c.width)); }

void ObjectDescriptor::setNumber(Column c, int value, NumberStyle style) { setColumn(c, writeNumber(value, c.width, style)); }

void ObjectDescriptor::setBox(const DescriptorBox &box, NumberStyle style)
{
    setNumber(kX, box.x, style);
    setNumber(kY, box.y, style);
    setNumber(kBoxWidth, box.width, style);
    setNumber(kBoxHeight, box.height, style);
}

int ObjectDescriptor::quarterTurn(int degrees)
{
    const int within = ((degrees % 360) + 360) % 360;
    return (within + 45) / 90 % 4 * 90;
}

void ObjectDescriptor::setRotation(int degrees)
{
    setNumber(kRotation, ((degrees % 360) + 360) % 360, NumberStyle::LeadingZeros);
}

namespace {

constexpr int kNewSize = 50;

} // namespace

ObjectDescriptor ObjectDescriptor::picture(const DescriptorBox &box, QChar layer, QChar fit, bool frame,
                                           std::optional<int> rotation)
{
    ObjectDescriptor d;
    d.setBox(box, NumberStyle::LeadingZeros);
    d.setLetter(kLetter72, layer);
    d.setLetter(kLetter73, fit);
    d.setLetter(kFlag74, frame ? QLatin1Char('T') : kBlank);
    if (rotation)
        d.setRotation(*rotation);
    d.setLetter(kKind, QLatin1Char('I'));
    return d;
}

ObjectDescriptor ObjectDescriptor::richText(const DescriptorBox &box, QChar alignment, const std::optional<QColor> &background)
{
    ObjectDescriptor d;
    d.setColumn(kFontPart, QStringLiteral(".RTF"));
    d.setColour(background);
    d.setBox(box, NumberStyle::LeadingZeros);
    d.setColumn(kLetters, alignment + QStringLiteral("0000000R"));
    return d;
}

ObjectDescriptor ObjectDescriptor::rotatableText(const DescriptorBox &box, const QString &fontSpecification, QChar alignment,
                                                 QChar side)
{
    ObjectDescriptor d;
    d.setFontSpecification(fontSpecification);
    d.setBox(box, NumberStyle::LeadingZeros);
    d.setColumn(kLetters, QString(alignment) + side + QStringLiteral("D00000D"));
    return d;
}

ObjectDescriptor ObjectDescriptor::newImage(int x, int y)
{
    return picture({x, y, kNewSize, kNewSize}, QLatin1Char('O'), QLatin1Char('B'), false);
}

ObjectDescriptor ObjectDescriptor::newFrameImage(int x, int y)
{
    return picture({x, y, kNewSize, kNewSize}, QLatin1Char('O'), QLatin1Char('S'), true);
}

ObjectDescriptor ObjectDescriptor::newBackground(int width, int height)
{
    return picture({40, 40, width, height}, QLatin1Char('B'), kBlank, false);
}

ObjectDescriptor ObjectDescriptor::newRichText(int x, int y)
{
    return richText({x, y, kNewSize, kNewSize}, QLatin1Char('C'));
}

ObjectDescriptor ObjectDescriptor::newRotatableText(int x, int y, QChar side)
{
    return rotatableText({x, y, kNewSize, kNewSize}, fontspec::newRotatableText(), QLatin1Char('C'), side);
}

} // namespace card
