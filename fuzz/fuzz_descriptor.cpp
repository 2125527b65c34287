// Reads fuzzed text as an Object descriptor and as a Font specification, the fixed-width
// texts of a layout record (OB1 .. OB42) and of a prayer.
// Any text must read without a crash or an overflow, and the readers and writers must
// agree: every column keeps its width, a value read and written back reads the same and
// leaves the other columns alone, a box goes to the canvas and back unchanged, and the
// font dialog's choice made from a font text writes one that reads back to it.
//
// Input: one byte saying how the rest becomes text (as a field of the table delivers it
// in Windows-1252, or as UTF-16 such as a face name the user chose may bring), then the
// text.
#include "FuzzCheck.h"
#include "card/Card.h"
#include "card/CardGeometry.h"
#include "card/FixedText.h"
#include "card/FontSpec.h"
#include "card/ObjectDescriptor.h"
#include "platform/runtime/Codepage.h"

#include <cstdint>
#include <cstring>

using namespace card;

namespace {

using Column = ObjectDescriptor::Column;
using Style = ObjectDescriptor::NumberStyle;

constexpr Column kColumns[] = {ObjectDescriptor::kFontPart,  ObjectDescriptor::kFontSpecification,
                               ObjectDescriptor::kColour,    ObjectDescriptor::kX,
                               ObjectDescriptor::kY,         ObjectDescriptor::kBoxWidth,
                               ObjectDescriptor::kBoxHeight, ObjectDescriptor::kLetter72,
                               ObjectDescriptor::kLetter73,  ObjectDescriptor::kFlag74,
                               ObjectDescriptor::kReserved,  ObjectDescriptor::kRotation,
                               ObjectDescriptor::kKind,      ObjectDescriptor::kLetters};
constexpr Column kNumbers[] = {ObjectDescriptor::kX, ObjectDescriptor::kY, ObjectDescriptor::kBoxWidth,
                               ObjectDescriptor::kBoxHeight, ObjectDescriptor::kRotation};

// The text outside a column is what it was.
bool sameOutside(const ObjectDescriptor &a, const ObjectDescriptor &b, Column c)
{
    const QString &x = a.text(), &y = b.text();
    return x.left(c.first - 1) == y.left(c.first - 1) && x.mid(c.first - 1 + c.width) == y.mid(c.first - 1 + c.width);
}

void descriptor(const QString &text)
{
    const ObjectDescriptor d(text);
    check(d.text().size() == ObjectDescriptor::kWidth);
    check(d.text() == fitted(text, ObjectDescriptor::kWidth));
    check(ObjectDescriptor(d.text()) == d);
    for (const Column c : kColumns) {
        check(d.column(c).size() == c.width);
        ObjectDescriptor same = d;
        same.setColumn(c, d.column(c));
        check(same == d);
    }

    // A number read is written back in either style without touching its neighbours.
    for (const Column c : kNumbers) {
        for (const Style style : {Style::LeadingZeros, Style::LeadingBlanks}) {
            ObjectDescriptor again = d;
            again.setNumber(c, d.number(c), style);
            check(again.text().size() == ObjectDescriptor::kWidth);
            check(again.number(c) == d.number(c));
            check(sameOutside(again, d, c));
        }
    }
    for (const Style style : {Style::LeadingZeros, Style::LeadingBlanks}) {
        ObjectDescriptor again = d;
        again.setBox(d.box(), style);
        check(again.box() == d.box());
        check(again.letter(ObjectDescriptor::kLetter72) == d.letter(ObjectDescriptor::kLetter72));
        check(again.column(ObjectDescriptor::kColour) == d.column(ObjectDescriptor::kColour));
        check(again.column(ObjectDescriptor::kFontPart) == d.column(ObjectDescriptor::kFontPart));
    }

    // The picture's turn is a quarter turn, and one written reads back as itself.
    const int turn = d.rotation();
    check(turn == 0 || turn == 90 || turn == 180 || turn == 270);
    ObjectDescriptor turned = d;
    turned.setRotation(turn);
    check(turned.rotation() == turn && sameOutside(turned, d, ObjectDescriptor::kRotation));
    check(ObjectDescriptor::quarterTurn(d.number(ObjectDescriptor::kRotation)) == turn);

    // The colour triple: what one reads is what its writer gives back.
    const std::optional<QColor> colour = d.colour();
    check(!colour || colour->isValid());
    ObjectDescriptor coloured = d;
    coloured.setColour(colour);
    check(coloured.colour() == colour && sameOutside(coloured, d, ObjectDescriptor::kColour));
    check(colourTriple::write(colour).size() == 9);

    switch (d.kind()) {
    case ObjectDescriptor::Kind::Image: check(d.kindLetter() == u'I' && !d.isFrame()); break;
    case ObjectDescriptor::Kind::FrameImage: check(d.kindLetter() == u'I' && d.isFrame()); break;
    case ObjectDescriptor::Kind::RichText: check(d.kindLetter() == u'R'); break;
    case ObjectDescriptor::Kind::RotatableText: check(d.kindLetter() == u'D'); break;
    case ObjectDescriptor::Kind::None:
        check(d.kindLetter() != u'I' && d.kindLetter() != u'R' && d.kindLetter() != u'D');
        break;
    }

    // The box on any canvas and back; a card places it without a negative size.
    for (const CardGeometry g : {CardGeometry{0, false}, CardGeometry{480, true}, CardGeometry{-7, false}}) {
        check(g.fromWidget(g.toWidget(d.box())) == d.box());
        const QPoint p(d.x(), d.y());
        check(g.fromWidget(g.toWidget(p)) == p);
    }
    Card card;
    card.size = QSize(d.width(), d.height());
    card[Card::kSlots].descriptor = d;
    const QRect place = card.placeOf(Card::kSlots);
    check(place.width() >= 0 && place.height() >= 0);
    check(place.width() == std::max(0, d.width()) && place.height() == std::max(0, d.height()));
}

void fontSpecification(const QString &text)
{
    namespace fs = fontspec;
    const QString spec = fs::normalised(text);
    check(spec.size() == fs::kWidth);
    check(fs::normalised(spec) == spec);
    // A font text too short for its columns reads as the padded one does.
    check(fs::face(text) == fs::face(spec) && fs::weight(text) == fs::weight(spec));
    check(fs::pointSize(text) == fs::pointSize(spec) && fs::colour(text) == fs::colour(spec));
    check(fs::italicFlag(text) == fs::italicFlag(spec) && fs::underlineFlag(text) == fs::underlineFlag(spec));

    const QString face = fs::face(spec);
    check(face.size() <= 31 && face == face.trimmed() && !face.contains(QChar(u'\0')));
    check(fs::hasFace(spec) == !face.isEmpty());
    for (const int flag : {fs::italicFlag(spec), fs::underlineFlag(spec)})
        check(flag >= 0 && flag <= 255 && flag != '0' && flag != ' ');
    const QColor c = fs::colour(spec);
    check(c.isValid());

    for (const int dpi : {72, 96, 300, 600}) {
        (void)fs::logicalHeight(spec, dpi);
        const fs::FontChoice start = fs::startingChoice(spec, dpi);
        const QString written = fs::write(start);
        check(written.size() == fs::kWidth && fs::isMarked(written));
        // What the dialog starts from is what its answer writes, size aside (it is held
        // to the sizes the dialog offers).
        check(fs::colour(written) == start.colour);
        check(fs::pointSize(written) >= 4 && fs::pointSize(written) <= 400);
        check(fs::weight(written) == std::clamp(start.weight, 0, 999));
        if (!start.face.isEmpty()) {
            check(fs::face(written) == start.face);
            check(fs::italicFlag(written) == start.italic && fs::underlineFlag(written) == start.underline);
            // And what it writes starts the dialog where it left off. The font command
            // starts the dialog at the stored point size: the height alone cannot give it
            // back exactly (4 points is 5 pixels at 96 dpi, which is 3.75 points).
            fs::FontChoice again = fs::startingChoice(written, dpi);
            check(again.face == start.face && again.weight == fs::weight(written) && again.colour == start.colour);
            again.pointTenths = fs::pointSize(written) * 10;
            const QString rewritten = fs::write(again);
            fs::FontChoice third = fs::startingChoice(rewritten, dpi);
            third.pointTenths = fs::pointSize(rewritten) * 10;
            check(fs::write(third) == rewritten);
        }
    }

    // The descriptor of a rotatable text field keeps its font text whole.
    ObjectDescriptor d = ObjectDescriptor::rotatableText({1, 2, 3, 4}, spec, u'C', u'R');
    check(d.fontSpecification() == spec && d.kind() == ObjectDescriptor::Kind::RotatableText);
    check(d.box() == (DescriptorBox{1, 2, 3, 4}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t how = data[0];
    ++data;
    --size;
    QString text;
    if (how & 1) {
        QString wide(qsizetype(size / 2), Qt::Uninitialized);
        std::memcpy(wide.data(), data, size / 2 * 2);
        text = wide;
    } else {
        text = platform::fromCp1252(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    }
    check(readNumber(text) >= -1'000'000'000 && readNumber(text) <= 1'000'000'000);
    descriptor(text);
    fontSpecification(text);
    return 0;
}
