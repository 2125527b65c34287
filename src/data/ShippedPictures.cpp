// The sample layouts' pictures, drawn by code: soft backgrounds that the card's text
// reads well on, and frame pictures over the key colour. Frames are drawn smooth on a
// transparent canvas and then keyed: a pixel at least half covered takes the drawn
// colour, the rest the key colour. A blended edge would be a pixel "almost" the key
// colour, which the card draws as a visible fringe, since only the exact key colour is
// transparent.
#include "data/ShippedPictures.h"

#include "platform/imaging/Image.h"
#include "platform/runtime/Error.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace data {

namespace {

// Radians, as std::cos, std::sin and std::atan2 use them. QPainter::rotate and leaf() take
// degrees, so the code converts with 180 / kPi or kPi / 180 wherever the two meet.
constexpr double kPi = 3.14159265358979323846;

// These colours are shared by the frame painters; the backgrounds mix their own. All are opaque,
// and they need to stay so: keyed() reads alpha as coverage, so a translucent ink below half alpha
// would turn into key colour.
const QColor kGoldLight(238, 204, 116);
const QColor kGold(196, 152, 64);
const QColor kGoldDark(140, 100, 34);
const QColor kLeaf(92, 132, 74);
const QColor kLeafDark(58, 92, 48);

// ------------------------------------------------------------------------ backgrounds

QImage blank(int w, int h)
{
    // The constructor leaves the pixels uninitialised, so the fill is needed. The format has no
    // alpha, hence translucent layers painted later blend into an opaque picture.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Stops run from 0 at the top row to 1 at the bottom row. Both gradient points share the same x,
// so the colour changes with y only. Rows between two stops are interpolated.
void verticalGradient(QPainter &p, const QRect &r, std::initializer_list<std::pair<double, QColor>> stops)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (const auto &[at, colour] : stops)
        g.setColorAt(at, colour);
    p.fillRect(r, g);
}

// Fades from the given colour at the centre to the same colour at alpha 0 on the rim, so the disc
// ends without a visible edge. The colour is taken by value because its alpha is changed here. The
// painter keeps this pen and brush afterwards, so a caller must set its own before drawing on.
void glow(QPainter &p, QPointF centre, double radius, QColor colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// Soft rays of light from a point, alternating lighter wedges.
void rays(QPainter &p, QPointF centre, double length, int count, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Stepping by two paints every second wedge and leaves the gaps between them. With count 36,
    // 18 wedges of 10 degrees alternate with 18 gaps of 10 degrees. The count should be even: with
    // 5, the wedge for i = 4 ends where the one for i = 0 begins, and the two merge.
    for (int i = 0; i < count; i += 2) {
        const double a0 = 2 * kPi * i / count, a1 = 2 * kPi * (i + 1) / count;
        QPainterPath wedge(centre);
        wedge.lineTo(centre + QPointF(std::cos(a0), std::sin(a0)) * length);
        wedge.lineTo(centre + QPointF(std::cos(a1), std::sin(a1)) * length);
        wedge.closeSubpath();
        p.drawPath(wedge);
    }
}

// Seven overlapping glows, scattered up to one size sideways but only 0.3 of it up and down, which
// gives a flat bank. For size 70 the radii run from 31.5 to 58.8. The generator comes by reference
// so that each cloud goes on in the sequence; a copy would give every cloud the same shape.
void cloud(QPainter &p, QPointF at, double size, QRandomGenerator &rng)
{
    for (int i = 0; i < 7; ++i) {
        const QPointF c = at + QPointF((rng.bounded(200) - 100) / 100.0 * size, (rng.bounded(60) - 30) / 100.0 * size);
        glow(p, c, size * (0.45 + rng.bounded(40) / 100.0), QColor(255, 255, 255, 150));
    }
}

QImage sky()
{
    QImage img = blank(480, 816);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), {{0, QColor(255, 244, 216)}, {0.45, QColor(238, 243, 250)}, {1, QColor(206, 226, 246)}});
    // The length must carry the wedges past the farthest corner, or their straight outer ends
    // would show. From (240, 90) the bottom corners are about 765 away, well inside 900. The glow
    // that follows covers the point where the wedges meet.
    rays(p, QPointF(240, 90), 900, 36, QColor(255, 252, 238, 70));
    glow(p, QPointF(240, 90), 300, QColor(255, 250, 230, 220));
    // A fixed seed makes the generator deliver the same sequence on every run. Changing the seed,
    // or adding a draw in between, moves everything scattered after it.
    QRandomGenerator rng(1931);
    for (const QPointF at : {QPointF(90, 620), QPointF(380, 680), QPointF(230, 760), QPointF(60, 430), QPointF(420, 470)})
        cloud(p, at, 70, rng);
    return img;
}

QImage parchment()
{
    QImage img = blank(480, 816);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), QColor(251, 245, 230));
    // Fibres, faint.
    QRandomGenerator rng(1752);
    // Strokes 4 to 17 long in random directions. At alpha 22 of 255 a single one is barely
    // visible; the texture comes from their number and from where they cross.
    for (int i = 0; i < 900; ++i) {
        const QPointF a(rng.bounded(480), rng.bounded(816));
        const double angle = rng.bounded(360) * kPi / 180, len = 4 + rng.bounded(14);
        p.setPen(QPen(QColor(200, 170, 120, 22), 1));
        p.drawLine(a, a + QPointF(std::cos(angle), std::sin(angle)) * len);
    }
    // Darker towards the edges.
    QRadialGradient edge(QPointF(240, 408), 560);
    // The tint starts at 0.55 of the radius, 308 from the centre. The middles of the left and
    // right edges are only 240 away and stay clear, the middles of the top and bottom edges lie at
    // 0.73, and the corners, about 473 away, at 0.85, where the alpha reaches roughly 112.
    edge.setColorAt(0.55, QColor(236, 220, 188, 0));
    edge.setColorAt(1, QColor(222, 198, 152, 170));
    p.fillRect(img.rect(), edge);
    return img;
}

// Rolling hills under a warm evening sky.
QImage meadow()
{
    QImage img = blank(816, 672);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), {{0, QColor(246, 232, 210)}, {0.55, QColor(255, 243, 222)}, {1, QColor(255, 248, 236)}});
    glow(p, QPointF(610, 360), 260, QColor(255, 236, 190, 230));
    // Listed from back to front: y grows downwards, so each later hill sits lower and paints over
    // the foot of the one before it.
    const struct
    {
        double base, amplitude, phase;
        QColor colour;
    } hills[] = {{420, 38, 0.3, QColor(214, 230, 196)}, {490, 30, 1.7, QColor(196, 220, 176)}, {560, 24, 3.1, QColor(180, 210, 160)}};
    for (const auto &h : hills) {
        // The outline starts in the bottom left corner, follows the wave and closes along the
        // bottom edge. Samples are 8 apart and 816 is a multiple of 8, so the last one falls
        // exactly on the right edge. The sine is subtracted because a smaller y is higher: the
        // first hill starts at 420 - 38 * sin(0.3), about 409.
        QPainterPath path(QPointF(0, 672));
        for (int x = 0; x <= 816; x += 8)
            path.lineTo(x, h.base - h.amplitude * std::sin(x / 816.0 * 2 * kPi * 0.9 + h.phase));
        path.lineTo(816, 672);
        path.closeSubpath();
        p.fillPath(path, h.colour);
    }
    QRandomGenerator rng(2023);
    for (int i = 0; i < 70; ++i) {
        // The flowers keep to y 540 to 669. The second hill never dips below 490 + 30 = 520, so
        // none can land in the sky.
        const QPointF at(rng.bounded(816), 540 + rng.bounded(130));
        p.setPen(Qt::NoPen);
        // Multiples of three are yellow, the others white: 24 yellow and 46 white out of 70.
        p.setBrush(i % 3 ? QColor(255, 255, 255, 200) : QColor(250, 214, 120, 200));
        p.drawEllipse(at, 2.5, 2.5);
    }
    return img;
}

// A rose and gold morning over still water; the light rises on the left half (the
// front of a folded card).
QImage dawn()
{
    QImage img = blank(960, 816);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), {{0, QColor(240, 226, 238)}, {0.5, QColor(255, 236, 214)}, {0.62, QColor(255, 244, 228)},
                                     {1, QColor(226, 236, 246)}});
    glow(p, QPointF(240, 500), 330, QColor(255, 226, 170, 210));
    // glow() left its gradient as the brush, so the sun needs its own.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 150, 200));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. This draws the
    // upper half of a circle around (240, 500), its flat side on the water line.
    p.drawChord(QRectF(180, 440, 120, 120), 0, 180 * 16);
    for (int i = 0; i < 9; ++i) {
        // The reflection narrows downwards, from 140 wide at y 520 to 44 wide at y 696. The half
        // width would turn negative from i = 12 on, so more strips need a smaller step.
        const double y = 520 + i * 22, half = 70 - i * 6;
        p.fillRect(QRectF(240 - half, y, 2 * half, 5), QColor(255, 226, 170, 150));
    }
    return img;
}

// Lavender dusk with the first stars and a young moon.
QImage dusk()
{
    QImage img = blank(816, 672);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, img.rect(), {{0, QColor(222, 216, 240)}, {0.6, QColor(242, 230, 236)}, {1, QColor(252, 236, 220)}});
    QRandomGenerator rng(1889);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor(255, 255, 255, 150 + rng.bounded(100)));
        const double r = 1 + rng.bounded(20) / 10.0;
        p.drawEllipse(QPointF(rng.bounded(816), rng.bounded(300)), r, r);
    }
    // The crescent is cut out as a path instead of being covered by a second disc, so the sky and
    // stars inside the bite stay as painted. The cutting circle sits 22 to the right and 14 up,
    // which leaves the lit side at the lower left.
    QPainterPath moon;
    moon.addEllipse(QPointF(690, 110), 46, 46);
    QPainterPath bite;
    bite.addEllipse(QPointF(712, 96), 44, 44);
    p.fillPath(moon.subtracted(bite), QColor(255, 250, 228));
    return img;
}

// --------------------------------------------------------------------------- frames

// Where the drawing covers at least half a pixel, its colour (made opaque); elsewhere
// the key colour. No pixel drawn comes out as the key colour itself.
// The colour under a premultiplied pixel, worked out in whole numbers. Qt's own
// conversion divides through the processor's approximate reciprocal on some machines,
// whose last bits differ between processor makers: the shipped pictures would then not
// be the same files on every machine that builds them.
QRgb unpremultiplied(QRgb premultiplied)
{
    const uint a = qAlpha(premultiplied);
    // A fully transparent pixel holds no colour, and the division below would be by zero.
    if (a == 0)
        return 0;
    // Adding a / 2 rounds to the nearest whole number: c = 64 at a = 128 gives (16320 + 64) / 128
    // = 128. A channel equal to its alpha gives exactly 255; the limit matters only for a channel
    // above its alpha, which would otherwise spill into the neighbouring byte.
    const auto channel = [a](uint c) { return std::min<uint>(255, (c * 255 + a / 2) / a); };
    return qRgba(int(channel(qRed(premultiplied))), int(channel(qGreen(premultiplied))),
                 int(channel(qBlue(premultiplied))), int(a));
}

// The last step of every frame painter. The result has no alpha channel, so from here on the key
// colour alone marks what is transparent.
QImage keyed(const QImage &drawn)
{
    const QImage premultiplied = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(premultiplied.size(), QImage::Format_RGB888);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            // Alpha 128 is the first value above half of 255, so 127 already becomes key colour.
            // Covered pixels are made fully opaque, which removes the soft edge.
            const bool covered = qAlpha(in[x]) >= 128;
            QRgb c = covered ? (unpremultiplied(in[x]) | 0xFF000000) : kFrameKeyColour;
            // A drawn pixel that happened to equal the key would become a hole in the frame, so it
            // takes a fixed substitute. That substitute must itself differ from kFrameKeyColour,
            // which matters if the key is ever changed.
            if (covered && (c & 0xFFFFFF) == (kFrameKeyColour & 0xFFFFFF))
                c = qRgb(221, 196, 223);
            out.setPixel(x, y, c);
        }
    }
    return out;
}

// The canvas for frames. The fill sets every alpha to 0, which keyed() takes as not drawn; without
// it the pixels would be uninitialised.
QImage transparent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Nine stops alternate gold and light gold along the diagonal, giving four bright bands with plain
// gold at both ends. The rectangle is in the painter's current coordinates and should enclose the
// shape, because beyond its corners the end colour simply continues.
QBrush goldBrush(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    for (int i = 0; i <= 8; ++i)
        g.setColorAt(i / 8.0, i % 2 ? kGoldLight : kGold);
    return g;
}

// The stalk is at the given point and the tip lies length away in the direction of angle, in
// degrees, clockwise on screen. The curves reach only half way to their control points, so width
// is the full breadth: 5 gives a blade 2.5 to either side. Pen, brush and transform are restored
// for the caller.
void leaf(QPainter &p, QPointF at, double angle, double length, double width, const QColor &colour)
{
    p.save();
    p.translate(at);
    p.rotate(angle);
    QPainterPath path(QPointF(0, 0));
    path.quadTo(QPointF(length / 2, -width), QPointF(length, 0));
    path.quadTo(QPointF(length / 2, width), QPointF(0, 0));
    p.setPen(QPen(kLeafDark, 1.5));
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

// A small ornament: a diamond on a ring with two leaves.
void cornerOrnament(QPainter &p, QPointF at, double size, double turn)
{
    p.save();
    p.translate(at);
    p.rotate(turn);
    p.setPen(QPen(kGoldDark, 2));
    p.setBrush(goldBrush(QRectF(-size, -size, 2 * size, 2 * size)));
    p.drawEllipse(QPointF(0, 0), size * 0.55, size * 0.55);
    QPolygonF diamond({QPointF(0, -size), QPointF(size * 0.45, 0), QPointF(0, size), QPointF(-size * 0.45, 0)});
    p.drawPolygon(diamond);
    // The turn is undone before the leaves are drawn, since leaf() applies its own position and
    // angle. The leaves lie 25 degrees either side of turn + 45: turn 0 points them right and
    // down, into the picture from a top left corner, and turn 45 makes them hang symmetrically
    // downwards.
    p.restore();
    leaf(p, at, turn + 20, size * 1.8, size * 0.45, kLeaf);
    leaf(p, at, turn + 70, size * 1.8, size * 0.45, kLeaf);
}

// A double gold border with ornaments at the corners.
QImage goldBorder(int w, int h)
{
    QImage img = transparent(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = std::min(w, h) / 100.0;
    const QRectF outer = QRectF(img.rect()).adjusted(5 * unit, 5 * unit, -5 * unit, -5 * unit);
    const QRectF inner = outer.adjusted(3.2 * unit, 3.2 * unit, -3.2 * unit, -3.2 * unit);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(goldBrush(outer), 2.2 * unit));
    p.drawRoundedRect(outer, 4 * unit, 4 * unit);
    p.setPen(QPen(QBrush(kGoldDark), 0.7 * unit));
    p.drawRoundedRect(inner, 2.5 * unit, 2.5 * unit);
    const double s = 4.5 * unit;
    // Each corner turns the ornament a further 90 degrees so that its leaves point inwards. The
    // ornaments come after both lines in order to lie on top of them.
    cornerOrnament(p, outer.topLeft(), s, 0);
    cornerOrnament(p, outer.topRight(), s, 90);
    cornerOrnament(p, outer.bottomRight(), s, 180);
    cornerOrnament(p, outer.bottomLeft(), s, 270);
    return keyed(img);
}

// A pointed church window: burgundy with a gold inner line.
QImage arch(int w, int h)
{
    QImage img = transparent(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const auto windowPath = [&](double inset) {
        // The inset moves the sides, foot and tip, but the height where the arch begins stays at
        // 34% of the picture, so both outlines start to curve at the same level.
        const double l = inset, r = w - inset, b = h - inset, t = inset, spring = h * 0.34;
        const double cx = w / 2.0;
        QPainterPath path(QPointF(l, b));
        path.lineTo(l, spring);
        // The first control point is straight above the side, so the wall runs smoothly into the
        // curve. The second lies below the tip, so the two halves meet in a point, which the mitre
        // join keeps sharp. The next curve is the mirror image with its control points in reverse
        // order; change both together.
        path.cubicTo(QPointF(l, spring - (spring - t) * 0.6), QPointF(cx - (cx - l) * 0.35, t + (spring - t) * 0.12), QPointF(cx, t));
        path.cubicTo(QPointF(cx + (r - cx) * 0.35, t + (spring - t) * 0.12), QPointF(r, spring - (spring - t) * 0.6), QPointF(r, spring));
        path.lineTo(r, b);
        path.closeSubpath();
        return path;
    };
    const double unit = w / 100.0;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 36, 52), 3.4 * unit, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(windowPath(6 * unit));
    p.setPen(QPen(goldBrush(img.rect()), 1.2 * unit, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(windowPath(10 * unit));
    cornerOrnament(p, QPointF(w / 2.0, 6 * unit), 3.6 * unit, 45);
    return keyed(img);
}

// A wreath of leaves along the edges of the whole card.
QImage vine(int w, int h)
{
    QImage img = transparent(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = std::min(w, h) / 100.0, m = 5 * unit, amplitude = 1.4 * unit;
    const QRectF r = QRectF(img.rect()).adjusted(m, m, -m, -m);
    // Clockwise from the top left. With this order the normal computed below points into the card
    // on all four sides.
    const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    p.setPen(QPen(kLeafDark, 0.6 * unit));
    p.setBrush(Qt::NoBrush);
    int n = 0;
    for (int side = 0; side < 4; ++side) {
        const QPointF a = corners[side], b = corners[(side + 1) % 4];
        const QPointF along = b - a;
        const double length = std::hypot(along.x(), along.y());
        const QPointF unitAlong = along / length, normal(-unitAlong.y(), unitAlong.x());
        QPainterPath stem(a);
        const int steps = int(length / unit);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            // Here t * length is the distance along the side, so this is the same wave as the one
            // that places the leaves below. If the two formulas differ, the leaves come off the
            // stem.
            stem.lineTo(a + along * t + normal * amplitude * std::sin(t * length / (6 * unit)));
        }
        p.drawPath(stem);
        const double angle = std::atan2(along.y(), along.x()) * 180 / kPi;
        // The leaves start 3 units after a corner and stop 2 before the next, leaving room for the
        // flowers. n is not reset between sides, so the change of direction and the lighter colour
        // of every third leaf carry on around the card.
        for (double d = 3 * unit; d < length - 2 * unit; d += 4.2 * unit, ++n) {
            const QPointF at = a + unitAlong * d + normal * amplitude * std::sin(d / (6 * unit));
            leaf(p, at, angle + (n % 2 ? 35 : -35), 3.4 * unit, 1.1 * unit,
                 n % 3 ? kLeaf : QColor(120, 156, 90));
        }
    }
    // The flowers are drawn last to hide the loose ends of the stems, since a wave need not be
    // back at zero when it reaches a corner. At 1440 x 1224 the top stem ends about 1.1 units off
    // its corner, while the petals reach 2.4.
    p.setPen(QPen(QColor(150, 60, 80), 0.4 * unit));
    for (const QPointF c : corners) {
        for (int i = 0; i < 5; ++i) {
            p.setBrush(QColor(232, 150, 170));
            p.drawEllipse(c + QPointF(std::cos(i * 2 * kPi / 5), std::sin(i * 2 * kPi / 5)) * 1.3 * unit, 1.1 * unit, 1.1 * unit);
        }
        p.setBrush(kGoldLight);
        p.drawEllipse(c, 0.8 * unit, 0.8 * unit);
    }
    return keyed(img);
}

// A gold oval for a portrait, with a few leaves at its foot.
QImage oval(int w, int h)
{
    QImage img = transparent(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = w / 100.0;
    // The larger margin at the bottom makes room for the ornament, whose leaves hang about 5.7
    // units below the ring.
    const QRectF ring = QRectF(img.rect()).adjusted(8 * unit, 6 * unit, -8 * unit, -10 * unit);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(goldBrush(ring), 4 * unit));
    p.drawEllipse(ring);
    p.setPen(QPen(QBrush(kGoldDark), 1 * unit));
    p.drawEllipse(ring.adjusted(4 * unit, 4 * unit, -4 * unit, -4 * unit));
    const QPointF foot(w / 2.0, ring.bottom());
    // Four mirrored pairs: 192 to 234 degrees on the left, -12 to -54 on the right. As y grows
    // downwards, these angles point upwards, so the leaves spread up from the foot on both sides.
    // The ornament drawn afterwards covers their stalks.
    for (int i = 0; i < 4; ++i) {
        leaf(p, foot, 180 + 12 + i * 14, 16 * unit, 3.5 * unit, kLeaf);
        leaf(p, foot, -12 - i * 14, 16 * unit, 3.5 * unit, kLeaf);
    }
    cornerOrnament(p, foot, 3.5 * unit, 45);
    return keyed(img);
}

// A white dove in flight with an olive sprig.
QImage dove()
{
    QImage img = transparent(300, 240);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(112, 122, 142), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QColor white(252, 252, 250);
    p.setPen(outline);
    p.setBrush(white);
    // Painted from back to front: tail, far wing, body, near wing. Each filled shape hides the
    // outline of the one behind it, so the order matters. All points are fixed for the 300 x 240
    // canvas and do not scale.
    QPainterPath tail(QPointF(92, 150));
    tail.lineTo(28, 128);
    tail.quadTo(22, 160, 34, 188);
    tail.lineTo(98, 166);
    tail.closeSubpath();
    p.drawPath(tail);
    QPainterPath far(QPointF(150, 140));
    far.cubicTo(QPointF(150, 90), QPointF(190, 50), QPointF(236, 34));
    far.cubicTo(QPointF(214, 70), QPointF(200, 110), QPointF(186, 146));
    far.closeSubpath();
    p.setBrush(QColor(236, 238, 242));
    p.drawPath(far);
    p.setBrush(white);
    QPainterPath body(QPointF(90, 158));
    body.cubicTo(QPointF(120, 126), QPointF(190, 120), QPointF(222, 118));
    body.cubicTo(QPointF(246, 104), QPointF(264, 112), QPointF(260, 128));
    body.cubicTo(QPointF(252, 160), QPointF(190, 182), QPointF(130, 176));
    body.cubicTo(QPointF(112, 174), QPointF(98, 168), QPointF(90, 158));
    p.drawPath(body);
    QPainterPath wing(QPointF(128, 150));
    wing.cubicTo(QPointF(110, 96), QPointF(96, 52), QPointF(60, 18));
    wing.cubicTo(QPointF(120, 30), QPointF(170, 70), QPointF(188, 140));
    wing.closeSubpath();
    p.drawPath(wing);
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(112 - i * 9, 104 - i * 20), QPointF(150 - i * 6, 118 - i * 18));
    p.setPen(QPen(kGoldDark, 2));
    p.setBrush(kGoldLight);
    p.drawPolygon(QPolygonF({QPointF(258, 112), QPointF(282, 120), QPointF(258, 126)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 56));
    p.drawEllipse(QPointF(245, 116), 3.5, 3.5);
    p.setPen(QPen(kLeafDark, 2.5));
    p.drawLine(QPointF(276, 124), QPointF(292, 160));
    for (int i = 0; i < 3; ++i) {
        // The angles 40 and 140 mirror each other about straight down. The steps of 5 and 10 keep
        // the three pairs close to the twig drawn just before.
        leaf(p, QPointF(280 + i * 5, 132 + i * 10), 40, 16, 5, kLeaf);
        leaf(p, QPointF(280 + i * 5, 132 + i * 10), 140, 16, 5, kLeaf);
    }
    return keyed(img);
}

// A gold cross in a glory of rays.
QImage cross()
{
    QImage img = transparent(240, 330);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(120, 112);
    p.setPen(QPen(QColor(226, 190, 100), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * kPi * i / 24;
        // Rays stand 15 degrees apart, long ones (104) alternating with short ones (78). They
        // start 34 from the centre, where the arms of the cross meet, and the cross painted over
        // them hides their inner parts.
        const double inner = 34, outer = i % 2 ? 78 : 104;
        p.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * inner, centre + QPointF(std::cos(a), std::sin(a)) * outer);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(102, 28, 36, 286), 5, 5);
    shape.addRoundedRect(QRectF(50, 94, 140, 36), 5, 5);
    // The two bars overlap where they cross. The default odd-even rule would leave that square
    // empty, so the winding rule is set before simplified() merges both into one outline, which
    // also keeps the pen from drawing lines through the crossing.
    shape.setFillRule(Qt::WindingFill);
    p.setPen(QPen(kGoldDark, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(goldBrush(QRectF(50, 28, 140, 286)));
    p.drawPath(shape.simplified());
    return keyed(img);
}

using Painter = std::function<QImage()>;

// The single list behind the three functions below: a picture added here is named, found and
// written without further changes. It is built on first use and holds painters, not images, so
// listing names draws nothing. The .bmp entries all pass through keyed() and need lossless
// storage, because JPEG would alter the exact key colour.
const std::vector<std::pair<QString, Painter>> &pictures()
{
    static const std::vector<std::pair<QString, Painter>> all = {
        {QStringLiteral("sky.jpg"), sky},
        {QStringLiteral("parchment.jpg"), parchment},
        {QStringLiteral("meadow.jpg"), meadow},
        {QStringLiteral("dawn.jpg"), dawn},
        {QStringLiteral("dusk.jpg"), dusk},
        {QStringLiteral("frame-gold-portrait.bmp"), [] { return goldBorder(720, 1224); }},
        {QStringLiteral("frame-gold-landscape.bmp"), [] { return goldBorder(1224, 1008); }},
        {QStringLiteral("frame-arch.bmp"), [] { return arch(720, 1224); }},
        {QStringLiteral("frame-vine.bmp"), [] { return vine(1440, 1224); }},
        {QStringLiteral("frame-oval.bmp"), [] { return oval(600, 720); }},
        {QStringLiteral("dove.bmp"), dove},
        {QStringLiteral("cross.bmp"), cross},
    };
    return all;
}

} // namespace

QStringList shippedPictureNames()
{
    QStringList names;
    for (const auto &[name, painter] : pictures())
        names << name;
    return names;
}

// Draws the picture afresh on each call. The name must match exactly, including case and
// extension; an unknown name gives a null image, which the caller can test with isNull().
QImage shippedPicture(const QString &name)
{
    for (const auto &[n, painter] : pictures())
        if (n == name)
            return painter();
    return QImage();
}

void writeShippedPictures(const QString &folder)
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // the error means that it really could not be made.
    if (!QDir().mkpath(folder))
        throw platform::makeError(QStringLiteral("SHIPPED"), platform::EG_CREATE, QStringLiteral("WRITE"),
                                  QStringLiteral("Cannot create the folder %1").arg(folder), folder);
    for (const auto &[name, painter] : pictures()) {
        const QImage drawn = painter();
        // Backgrounds are photographs in spirit (JPEG, 24 bits); frames keep their exact
        // key colour (BMP, 24 bits).
        platform::imaging::Image::fromQImage(drawn.convertToFormat(QImage::Format_RGB888))
            .save(QDir(folder).filePath(name));
    }
}

} // namespace data
