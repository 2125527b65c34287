/*
 * Draws the toolbar pictures, the strip and the logo in code with QPainter. stockImage and
 * stripImage turn a number into a painter function through a switch, and iconOf runs that function
 * at several pixel sizes, so one set of 16 x 16 coordinates serves them all. vlBitmapStrip runs
 * the strip's painters at 16 pixels only and lays the results side by side. The logo takes its own
 * path: it is drawn at a fixed 32 x 32 without smoothing and then reduced to a palette. QPixmap
 * needs a QGuiApplication, so one must exist before an icon is asked for.
 */
#include "shell/ToolbarIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace shell {

namespace {

using Painter = std::function<void(QPainter &)>;

const QColor kBlue(0, 0, 160);
const QColor kDark(40, 40, 40);

// Draws a picture laid out on a 16 x 16 grid at the given pixel size.
QPixmap render(const Painter &paint, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it must be cleared before anything is painted on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // At 24 pixels the factor is 1.5, so a pen 1.4 wide comes out 2.1 pixels wide. Pen widths
    // scale along with positions.
    p.scale(size / 16.0, size / 16.0);
    // An empty Painter would throw std::bad_function_call here, so callers must pass one that
    // holds a function.
    paint(p);
    return pixmap;
}

QIcon iconOf(const Painter &paint)
{
    QIcon icon;
    // Each size is drawn afresh from the coordinates, which keeps edges sharper than scaling a
    // single pixmap would.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(render(paint, size));
    return icon;
}

// A letter filling most of the cell, drawn as a path so it scales cleanly.
void letter(QPainter &p, const QString &text, const QColor &color, bool bold, bool italic, qreal size = 13,
            QPointF at = QPointF(8, 13.5))
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The outline is taken at 100 pixels and shrunk afterwards, so size 13 means a factor of 0.13
    // and the shape is the same at each icon size.
    font.setPixelSize(100);
    font.setBold(bold);
    font.setItalic(italic);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    const qreal scale = size / 100.0 * 1.0;
    QTransform t;
    // The scaling added last is applied to the points first. With the outline's centre at x 40 and
    // size 13, 40 becomes 5.2 and the shift is 8 - 5.2 = 2.8, which puts the centre at 8. The
    // path's baseline is at y 0, so it lands on at.y().
    t.translate(at.x() - box.center().x() * scale, at.y());
    t.scale(scale, scale);
    p.fillPath(t.map(path), color);
}

// Each span is the left and right x of one row. Rows are 3 units apart from y 3, so four of them
// lie at 3, 6, 9 and 12. Flat caps end a stroke exactly at its x values.
void lines(QPainter &p, const int (*spans)[2], int count)
{
    p.setPen(QPen(kDark, 1.4, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < count; ++i) {
        const qreal y = 3 + i * 3;
        p.drawLine(QPointF(spans[i][0], y), QPointF(spans[i][1], y));
    }
}

void alignLeft(QPainter &p)
{
    static const int s[4][2] = {{2, 14}, {2, 10}, {2, 14}, {2, 9}};
    lines(p, s, 4);
}
void alignCentre(QPainter &p)
{
    static const int s[4][2] = {{2, 14}, {4, 12}, {2, 14}, {5, 11}};
    lines(p, s, 4);
}
void alignRight(QPainter &p)
{
    static const int s[4][2] = {{2, 14}, {6, 14}, {2, 14}, {7, 14}};
    lines(p, s, 4);
}
void justify(QPainter &p)
{
    static const int s[4][2] = {{2, 14}, {2, 14}, {2, 14}, {2, 14}};
    lines(p, s, 4);
}

void floppy(QPainter &p)
{
    p.setPen(QPen(kDark, 0.8));
    p.setBrush(QColor(40, 70, 150));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(9.5, 2.5, 1.5, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 9, 9, 5.5));
}

void printer(QPainter &p)
{
    p.setPen(QPen(kDark, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    // The body goes over the lower edge of the upper sheet, and the sheet drawn next goes over the
    // body, so the order of the three makes the paper seem to pass through.
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 10, 8, 4.5));
    // With the 0.8 pen left on, its inner half would cover 0.4 of the light's 0.8 radius.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 170, 0));
    p.drawEllipse(QPointF(12.5, 8), 0.8, 0.8);
}

void openFile(QPainter &p)
{
    p.setPen(QPen(kDark, 0.8));
    p.setBrush(QColor(230, 190, 60));
    p.drawRect(QRectF(1.5, 4, 11, 9.5));
    QPolygonF flap{{1.5, 13.5}, {4.5, 7}, {15, 7}, {12.5, 13.5}};
    p.setBrush(QColor(250, 215, 100));
    p.drawPolygon(flap);
}

void colour(QPainter &p)
{
    // A smaller letter with its baseline at 10.5 leaves the space from y 12 to 15 for the three
    // colour bars.
    letter(p, QStringLiteral("A"), kDark, true, false, 11, QPointF(8, 10.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawRect(QRectF(1.5, 12, 4.5, 3));
    p.setBrush(QColor(0, 150, 0));
    p.drawRect(QRectF(6, 12, 4.5, 3));
    p.setBrush(QColor(0, 0, 200));
    p.drawRect(QRectF(10.5, 12, 4, 3));
}

void help(QPainter &p)
{
    p.setPen(QPen(kBlue.darker(120), 0.8));
    p.setBrush(QColor(60, 110, 210));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    letter(p, QStringLiteral("?"), Qt::white, true, false, 10, QPointF(8, 12));
}

void book(QPainter &p)
{
    p.setPen(QPen(QColor(90, 0, 0), 0.8));
    p.setBrush(QColor(200, 20, 20));
    p.drawRect(QRectF(3, 1.5, 10, 13));
    p.setBrush(QColor(245, 240, 225));
    p.drawRect(QRectF(11.5, 2.5, 2, 11));
    p.setPen(QPen(QColor(250, 210, 90), 1));
    p.drawLine(QPointF(6, 5), QPointF(10, 5));
    p.drawLine(QPointF(8, 3.5), QPointF(8, 8.5));
}

void arrowPointer(QPainter &p)
{
    QPolygonF arrow{{4, 1.5}, {4, 13}, {6.8, 10.4}, {8.8, 14.8}, {10.6, 14}, {8.6, 9.7}, {12.2, 9.7}};
    p.setPen(QPen(Qt::white, 0.8));
    p.setBrush(kBlue);
    p.drawPolygon(arrow);
}

void magnifier(QPainter &p)
{
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 5.3 from the lens centre and its round cap reaches back to 4.3,
    // inside the lens radius of 4.75. That leaves no gap, and the lens drawn afterwards covers the
    // overlap.
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(QPen(QColor(60, 60, 60), 1.3));
    p.setBrush(QColor(190, 225, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 9.5, 9.5));
}

void letterB9(QPainter &p)
{
    // The B is centred at 6.5 instead of 8 to make room for the 9, which has half its size and a
    // baseline 1.5 lower.
    letter(p, QStringLiteral("B"), kBlue, true, false, 13, QPointF(6.5, 13.5));
    letter(p, QStringLiteral("9"), kBlue, true, false, 6.5, QPointF(13, 15));
}

// Numbers outside 1 to 8 give an empty function, which tests as false. stripImage relies on that
// to return an empty icon.
Painter stripPainter(int number)
{
    switch (number) {
    case 1: return [](QPainter &p) { letter(p, QStringLiteral("F"), Qt::black, true, false); };
    case 2: return book;
    case 3: return [](QPainter &p) { letter(p, QStringLiteral("T"), kBlue, true, false); };
    case 4: return arrowPointer;
    case 5: return magnifier;
    case 6: return [](QPainter &p) { letter(p, QStringLiteral("V"), kBlue, true, false); };
    case 7: return [](QPainter &p) { letter(p, QStringLiteral("TL"), kBlue, true, false, 12); };
    case 8: return letterB9;
    default: return {};
    }
}

Painter stockPainter(int number)
{
    switch (number) {
    case 2: return openFile;
    case 4: return floppy;
    case 5: return printer;
    case 8: return [](QPainter &p) { letter(p, QStringLiteral("B"), kDark, true, false); };
    case 9: return [](QPainter &p) { letter(p, QStringLiteral("I"), kDark, false, true); };
    case 10:
        return [](QPainter &p) {
            letter(p, QStringLiteral("U"), kDark, false, false, 11.5, QPointF(8, 12));
            // The bar lies between y 13.6 and 14.8, clear of the letter's baseline at 12.
            p.fillRect(QRectF(3, 13.6, 10, 1.2), kDark);
        };
    case 21: return alignLeft;
    case 22: return alignCentre;
    case 23: return alignRight;
    case 24: return justify;
    case 85: return colour;
    case 120: return help;
    default: return {};
    }
}

} // namespace

QIcon stockImage(int number)
{
    const Painter paint = stockPainter(number);
    return paint ? iconOf(paint) : QIcon();
}

QPixmap vlBitmapStrip()
{
    QPixmap strip(128, 16);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // The bounds must match the cases of stripPainter, because render does not check for an empty
    // painter. Image 8 starts at x 112 and fills the strip to its end.
    for (int n = 1; n <= 8; ++n)
        p.drawPixmap((n - 1) * 16, 0, render(stripPainter(n), 16));
    return strip;
}

QIcon stripImage(int number)
{
    const Painter paint = stripPainter(number);
    return paint ? iconOf(paint) : QIcon();
}

QImage vlrLogoImage()
{
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        // The inner block ends the painter before the picture is converted below.
        QPainter p(&picture);
        // Hard edges only: the picture holds black and the grey, nothing in between.
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor grey(192, 192, 192);
        p.setPen(QPen(grey, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // V
        p.drawLine(5, 5, 9, 19);
        p.drawLine(9, 19, 13, 5);
        // P
        p.drawLine(18, 5, 18, 19);
        p.drawPolyline(QPolygon({QPoint(18, 5), QPoint(25, 5), QPoint(26, 6), QPoint(26, 11), QPoint(25, 12),
                                 QPoint(18, 12)}));
        // the rule
        p.fillRect(3, 25, 26, 2, grey);
    }
    // The sixteen colours of the standard palette.
    const QList<QRgb> palette = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                                 qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                                 qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                                 qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // Black and the grey are both palette entries, at index 0 and 7, so each pixel has an exact
    // match and dithering is kept out.
    return picture.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
}

VLRLOGO::VLRLOGO() : QIcon(QPixmap::fromImage(vlrLogoImage())) {}

// Returning the logo as a plain QIcon loses nothing, since VLRLOGO adds no data of its own.
QIcon programIcon() { return VLRLOGO(); }

} // namespace shell
