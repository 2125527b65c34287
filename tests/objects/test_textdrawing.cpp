// Rotatable text: its fonts, measures and line placement, the same on every painter
// (a widget on screen, a QPicture, images and a real printer at 96, 300 and 600 dpi),
// and the rotatable text control's own drawing.
#include "card/FontSpec.h"
#include "objects/DeControl.h"
#include "render/TextDrawing.h"
#include "support_images.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace objects;
using namespace render;
using testsupport::inkBox;

namespace {

// A font specification: font part padded to 42, then the colour.
QString spec(const QString &fontPart, const QString &colour = QStringLiteral("000000000"))
{
    return fontPart.leftJustified(42, u' ') + colour;
}

using Draw = std::function<void(QPainter &)>;

class PaintWidget : public QWidget
{
public:
    Draw draw;
    QColor paper = Qt::white;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), paper);
        draw(p);
    }
};

// A picture of the card drawn by one painter, and how many of its pixels make a card pixel.
struct Rendered
{
    QImage image;
    double scale = 1;
    QString error;
};

QImage paper(QSize size, double dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

Rendered onWidget(QSize card, const Draw &draw)
{
    PaintWidget widget;
    widget.draw = draw;
    widget.resize(card);
    return {widget.grab().toImage().convertToFormat(QImage::Format_RGB32), 1, {}};
}

Rendered onPicture(QSize card, const Draw &draw)
{
    QPicture picture;
    {
        QPainter p(&picture);
        draw(p);
    }
    QImage image = paper(card, 96);
    QPainter p(&image);
    p.drawPicture(0, 0, picture);
    return {image, 1, {}};
}

Rendered onImage(QSize card, int dpi, const Draw &draw)
{
    const double scale = dpi / 96.0;
    QImage image = paper(QSize(int(std::ceil(card.width() * scale)), int(std::ceil(card.height() * scale))), dpi);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    return {image, scale, {}};
}

// A real printer writing PDF at the resolution, drawn in card units; the page is read
// back at 96 dpi, so the picture is in card pixels again.
Rendered onPrinter(QSize card, int dpi, const Draw &draw, const QString &folder)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        return {{}, 1, QStringLiteral("pdftoppm is missing")};
    const QString pdf = folder + QStringLiteral("/card%1.pdf").arg(dpi);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(dpi);
    printer.setPageSize(QPageSize(QSizeF(card.width() / 96.0, card.height() / 96.0), QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setFullPage(true);
    {
        QPainter p(&printer);
        if (printer.resolution() != dpi)
            return {{}, 1, QStringLiteral("printer resolution %1").arg(printer.resolution())};
        p.scale(dpi / 96.0, dpi / 96.0);
        draw(p);
    }
    const QString base = folder + QStringLiteral("/page%1").arg(dpi);
    QProcess run;
    run.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return {{}, 1, QStringLiteral("pdftoppm failed")};
    QImage page(base + QStringLiteral(".png"));
    return {page.convertToFormat(QImage::Format_RGB32), 1, page.isNull() ? QStringLiteral("no page") : QString()};
}

// The ink box of a rendering in card pixels (a device pixel touched counts whole).
QRectF cardInk(const Rendered &r)
{
    const QRect ink = inkBox(r.image);
    if (ink.isNull())
        return QRectF();
    return QRectF(ink.left() / r.scale, ink.top() / r.scale, (ink.width()) / r.scale, (ink.height()) / r.scale);
}

bool near(const QRectF &a, const QRectF &b, double tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
           && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

QString show(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x(), 0, 'f', 2).arg(r.y(), 0, 'f', 2).arg(r.width(), 0, 'f', 2).arg(r.height(), 0, 'f', 2);
}

} // namespace

class TestTextDrawing : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // The font of a specification, in card pixels (96 to the inch).
    void rotatedFont_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<int>("escapement");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::newRow("new field") << spec("10-1370000Arial") << 2700 << "Arial" << 13 << 700 << false << false;
        QTest::newRow("marked 12 points") << spec("!  12400  Times New Roman") << 900 << "Times New Roman" << 16 << 400
                                          << false << false;
        QTest::newRow("flags on") << spec("!  24700ab Courier New") << 900 << "Courier New" << 32 << 700 << true << true;
        // A blank or NUL flag is off, as "0" is, for every reader.
        QTest::newRow("blank flags off") << spec("10-13400  Arial") << 2700 << "Arial" << 13 << 400 << false << false;
        QTest::newRow("nul flags off") << spec(QStringLiteral("10-13400") + QChar(0) + QChar(0) + QStringLiteral("Arial"))
                                       << 2700 << "Arial" << 13 << 400 << false << false;
        // No face: Arial at 10 points, still turned as asked.
        QTest::newRow("no face") << spec(QStringLiteral("!  30700")) << 2700 << "Arial" << 13 << 400 << false << false;
        QTest::newRow("no face left") << QString(51, u' ') << 900 << "Arial" << 13 << 400 << false << false;
    }
    void rotatedFont()
    {
        QFETCH(QString, spec);
        QFETCH(int, escapement);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        const RotatedFont f = ROTFONT(spec, escapement);
        QCOMPARE(f.escapement, escapement);
        QCOMPARE(f.font.family(), family);
        QCOMPARE(f.font.pixelSize(), pixels);
        QCOMPARE(int(f.font.weight()), weight);
        QCOMPARE(f.font.italic(), italic);
        QCOMPARE(f.font.underline(), underline);
        QVERIFY(!f.font.strikeOut());
    }

    void heights_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("height");
        QTest::newRow("12 points at 96") << spec("!  12400  Arial") << 96 << -16;
        QTest::newRow("12 points at 120") << spec("!  12400  Arial") << 120 << -20;
        QTest::newRow("9 points rounds half up") << spec("!   9400  Arial") << 96 << -12;
        QTest::newRow("unmarked keeps its height") << spec("10-1370000Arial") << 120 << -13;
        QTest::newRow("positive cell height") << spec("10 2070000Arial") << 96 << 20;
    }
    void heights()
    {
        QFETCH(QString, spec);
        QFETCH(int, dpi);
        QFETCH(int, height);
        QCOMPARE(card::fontspec::logicalHeight(spec, dpi), height);
    }

    void positiveHeightIsTheCell()
    {
        // A positive height asks for the whole character cell.
        const RotatedFont f = ROTFONT(spec("10 4070000Arial"), 900);
        QVERIFY(std::abs(GETTXHGT(f.font, QStringLiteral("x")) - 40) <= 1);
    }

    void measures()
    {
        const QFont font = ROTFONT(spec("10-1370000Arial"), 2700).font;
        QCOMPARE(GETTXLEN(font, QString()), 0);
        const int one = GETTXLEN(font, QStringLiteral("Hallelujah"));
        QVERIFY(one > 40 && one < 90);
        QCOMPARE(GETTXLEN(font, QStringLiteral("Hallelujah Hallelujah")), GETTXLEN(font, QStringLiteral("Hallelujah Hallelujah")));
        QVERIFY(GETTXLEN(font, QStringLiteral("Hallelujah Hallelujah")) > 2 * one);
        // Every line of a font is as high as the font's cell.
        QCOMPARE(GETTXHGT(font, QStringLiteral("...")), GETTXHGT(font, QStringLiteral("Jg")));
        QVERIFY(GETTXHGT(font, QStringLiteral("x")) >= 13 && GETTXHGT(font, QStringLiteral("x")) <= 17);
    }

    void lines()
    {
        QCOMPARE(rotatableLines(QStringLiteral("  In memory  \r\nof\nour\rmother ")),
                 QStringList({QStringLiteral("In memory"), QStringLiteral("of"), QStringLiteral("our"), QStringLiteral("mother")}));
        // A long line stays whole, however long.
        const QString longLine = QString(600, u'w') + QStringLiteral("END");
        QCOMPARE(rotatableLines(longLine), QStringList{longLine});
    }

    // Where every line starts, by side and alignment, for boxes of even and odd size.
    void placement_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QChar>("side");
        QTest::addColumn<QChar>("align");
        QTest::addColumn<QString>("text");
        for (const QRect &box : {QRect(20, 30, 60, 200), QRect(7, 11, 51, 101)}) {
            const QString size = QStringLiteral(" %1x%2").arg(box.width()).arg(box.height());
            for (const QChar side : {u'R', u'L'})
                for (const QChar align : {u'L', u'R', u'C', u' '})
                    QTest::newRow(qPrintable(QString(side) + u'/' + align + size))
                        << box << side << align << QStringLiteral("Rest in peace\nA1\n  Amen  ");
        }
    }
    void placement()
    {
        QFETCH(QRect, box);
        QFETCH(QChar, side);
        QFETCH(QChar, align);
        QFETCH(QString, text);
        const QString s = spec("10-1370000Arial");
        const QList<RotatedLine> lines = rotatableLayout(box, s, align, side, text);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2].text, QStringLiteral("Amen"));
        const QFont font = ROTFONT(s, side == u'R' ? 2700 : 900).font;
        const int X = box.x(), W = box.width(), H = box.height();
        const int bottom = box.y() + H; // the card row of the box's y
        int offset = 0;
        for (const RotatedLine &line : lines) {
            const int e = GETTXLEN(font, line.text);
            QCOMPARE(line.length, e);
            QCOMPARE(line.height, GETTXHGT(font, line.text));
            QPoint want;
            if (side == u'R')
                want = QPoint(X + W - 3 - offset, align == u'L'   ? box.y()
                                                  : align == u'R' ? bottom - e
                                                                  : bottom - (H / 2 + e / 2));
            else
                want = QPoint(X + 3 + offset, align == u'L'   ? bottom
                                              : align == u'R' ? box.y() + e
                                                              : bottom - (H / 2 - e / 2));
            QCOMPARE(line.start, want);
            // The cell lies inside the box's reading span, beside the start.
            if (side == u'R')
                QCOMPARE(line.cell, QRect(want.x() - line.height, want.y(), line.height, e));
            else
                QCOMPARE(line.cell, QRect(want.x(), want.y() - e, line.height, e));
            offset += line.height;
        }
        QVERIFY(rotatableLayout(box, s, align, u'C', text).isEmpty());
        QVERIFY(rotatableLayout(box, s, align, u'X', text).isEmpty());
    }

    // The examples worked through by hand: a centred "L" line 40 long in a box 101 high
    // whose bottom is 10 above the card's bottom starts 40 above it; the start rows of
    // an "R" field for extents 40 and 41.
    void placementExamples()
    {
        const int T = 300;
        const QRect box(50, T - 10 - 101, 60, 101);
        const QString s = spec("10-1370000Arial");
        for (int e : {40, 41}) {
            // Find a line of that extent, made of spaces and dots.
            QString line;
            for (int dots = 0; dots < 40 && line.isEmpty(); ++dots)
                for (int i = 0; i < 40; ++i) {
                    const QString candidate = QString(dots, u'.') + QStringLiteral("I") + QString(i, u'l');
                    if (GETTXLEN(ROTFONT(s, 2700).font, candidate) == e) {
                        line = candidate;
                        break;
                    }
                }
            if (line.isEmpty())
                continue;
            const QRect rbox(10, 100, 40, 100); // bottom edge at row 200
            QCOMPARE(rotatableLayout(rbox, s, u'R', u'R', line).first().start.y(), 200 - e);
            QCOMPARE(rotatableLayout(rbox, s, u'C', u'R', line).first().start.y(), 200 - (50 + e / 2));
            QCOMPARE(rotatableLayout(box, s, u'C', u'L', line).first().start.y(), T - 40);
        }
    }

    // Each painter puts the ink of a turned line in the same place on the card, inside
    // the line's cell and along its whole length.
    void painters_data()
    {
        QTest::addColumn<QString>("painter");
        QTest::addColumn<QChar>("side");
        QTest::addColumn<QChar>("align");
        for (const char *painter : {"widget", "picture", "image96", "image300", "image600", "printer300", "printer600"})
            for (const QChar side : {u'R', u'L'})
                for (const QChar align : {u'L', u'R', u'C'})
                    QTest::newRow(qPrintable(QString::fromLatin1(painter) + u' ' + side + u'/' + align))
                        << QString::fromLatin1(painter) << side << align;
    }
    void painters()
    {
        QFETCH(QString, painter);
        QFETCH(QChar, side);
        QFETCH(QChar, align);
        const QSize card(160, 240);
        const QRect box(30, 20, 90, 200);
        const QString s = spec("!  14700  Arial");
        const QString text = QStringLiteral("HEAVEN");
        const Draw draw = [&](QPainter &p) { drawRotatableText(p, box, s, align, side, text); };

        Rendered r;
        if (painter == QLatin1String("widget"))
            r = onWidget(card, draw);
        else if (painter == QLatin1String("picture"))
            r = onPicture(card, draw);
        else if (painter.startsWith(QLatin1String("image")))
            r = onImage(card, painter.mid(5).toInt(), draw);
        else
            r = onPrinter(card, painter.mid(7).toInt(), draw, tmp_.path());
        if (!r.error.isEmpty())
            QSKIP(qPrintable(r.error));
        const QRectF ink = cardInk(r);
        QVERIFY2(!ink.isNull(), "no ink");

        const RotatedLine line = rotatableLayout(box, s, align, side, text).first();
        // Capitals fill the cell along the line, less the side bearings, and across it
        // from the cap height to the baseline.
        const QRectF cell = QRectF(line.cell).adjusted(-1, -1, 1, 1);
        QVERIFY2(cell.contains(ink), qPrintable(show(ink) + QStringLiteral(" outside ") + show(cell)));
        QVERIFY2(ink.height() >= line.length - 4, qPrintable(show(ink)));
        QVERIFY2(ink.width() >= line.height * 0.5, qPrintable(show(ink)));
        // The reference point: the capitals' tops lie (ascent - cap height) inside the
        // start's column, and reading begins at the start's row (less a side bearing).
        const QFontMetricsF m(ROTFONT(s, side == u'R' ? 2700 : 900).font, cardReferenceDevice());
        const double capGap = m.ascent() - m.capHeight();
        const double slack = painter.startsWith(QLatin1String("printer")) ? 1.5 : 1.0;
        if (side == u'R') {
            QVERIFY2(std::abs(ink.right() - (line.start.x() - capGap)) <= slack, qPrintable(show(ink)));
            QVERIFY2(ink.top() >= line.start.y() - 0.5 && ink.top() <= line.start.y() + 3, qPrintable(show(ink)));
        } else {
            QVERIFY2(std::abs(ink.left() - (line.start.x() + capGap)) <= slack, qPrintable(show(ink)));
            QVERIFY2(ink.bottom() <= line.start.y() + 0.5 && ink.bottom() >= line.start.y() - 3, qPrintable(show(ink)));
        }

        // Against the same card drawn on an image at 96 dpi.
        const QRectF reference = cardInk(onImage(card, 96, draw));
        const double tolerance = painter.startsWith(QLatin1String("printer")) ? 1.5 : 1.0;
        QVERIFY2(near(ink, reference, tolerance), qPrintable(show(ink) + QStringLiteral(" vs ") + show(reference)));
    }

    // The tops of the letters face the right edge for "R" and the left edge for "L", on
    // every painter: a "T" shows its bar on that side.
    void turnSense_data()
    {
        QTest::addColumn<QString>("painter");
        QTest::addColumn<QChar>("side");
        for (const char *painter : {"widget", "picture", "image600"})
            for (const QChar side : {u'R', u'L'})
                QTest::newRow(qPrintable(QString::fromLatin1(painter) + u' ' + side)) << QString::fromLatin1(painter) << side;
    }
    void turnSense()
    {
        QFETCH(QString, painter);
        QFETCH(QChar, side);
        const QSize card(100, 100);
        const Draw draw = [&](QPainter &p) {
            drawRotatableText(p, QRect(10, 10, 80, 80), spec("!  40400  Arial"), u'C', side, QStringLiteral("T"));
        };
        const Rendered r = painter == QLatin1String("widget")    ? onWidget(card, draw)
                           : painter == QLatin1String("picture") ? onPicture(card, draw)
                                                                 : onImage(card, 600, draw);
        const QRect ink = inkBox(r.image);
        QVERIFY(!ink.isNull());
        auto column = [&](int x) {
            int n = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                n += qGray(r.image.pixel(x, y)) < 150;
            return n;
        };
        const int bar = column(side == u'R' ? ink.right() - 1 : ink.left() + 1);
        const int foot = column(side == u'R' ? ink.left() + 1 : ink.right() - 1);
        QVERIFY2(bar > 2 * foot, qPrintable(QStringLiteral("bar %1 foot %2").arg(bar).arg(foot)));
    }

    // Nothing but the text: no background behind the lines, whatever the painter.
    void noBackground()
    {
        const QSize card(120, 120);
        const Draw draw = [&](QPainter &p) {
            drawRotatableText(p, QRect(10, 10, 100, 100), spec("10-1370000Arial", QStringLiteral("255  0  0")), u'C', u'R',
                              QStringLiteral("red"));
        };
        for (const Rendered &r : {onPicture(card, draw), onImage(card, 300, draw)}) {
            QImage canvas = r.image;
            int red = 0, other = 0;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x) {
                    const QRgb c = canvas.pixel(x, y);
                    if (c == qRgb(255, 255, 255))
                        continue;
                    // Antialiased red over white: full red, green and blue alike.
                    if (qRed(c) >= 250 && std::abs(qGreen(c) - qBlue(c)) <= 2)
                        red += qGreen(c) < 100;
                    else
                        ++other;
                }
            QVERIFY(red > 20);
            QCOMPARE(other, 0);
        }
        // A side other than "R" or "L" draws nothing at all.
        const Rendered none = onImage(card, 96, [&](QPainter &p) {
            drawRotatableText(p, QRect(10, 10, 100, 100), spec("10-1370000Arial"), u'C', u'C', QStringLiteral("x"));
        });
        QVERIFY(inkBox(none.image).isNull());
    }

    void fieldFromDescriptor()
    {
        // Placed from the descriptor: font part, colour, alignment "L", side "L".
        const QString descriptor = (spec("!  12400  Arial", QStringLiteral("  0  0255")) + QString(20, u' ') + QStringLiteral("LL   000D"));
        QCOMPARE(descriptor.size(), 80);
        const QSize card(100, 200);
        const QRect box(20, 20, 60, 160);
        QImage viaField = paper(card, 96);
        {
            QPainter p(&viaField);
            drawRotatableField(p, box, card::ObjectDescriptor(descriptor), QStringLiteral("Blue"));
        }
        QImage direct = paper(card, 96);
        {
            QPainter p(&direct);
            drawRotatableText(p, box, descriptor.left(51), u'L', u'L', QStringLiteral("Blue"));
        }
        QCOMPARE(viaField, direct);
        const QRect ink = inkBox(viaField);
        QVERIFY(!ink.isNull());
        QVERIFY(ink.bottom() <= box.bottom() && ink.bottom() >= box.bottom() - 3); // reads upward from the bottom
        QVERIFY(ink.left() >= box.left() + 3 && ink.left() <= box.left() + 6);
    }

    // The rotatable text control.
    void controlDefaults()
    {
        QWidget canvas;
        DECONTROL control(&canvas, 3305, QRect(0, 0, 50, 50));
        QCOMPARE(control.controlId(), 3305);
        QCOMPARE(control.CROT, QStringLiteral("C"));
        QCOMPARE(control.CFNT, QStringLiteral("10-1380000Arial") + QString(27, u' ') + QStringLiteral("000000000"));
        QCOMPARE(control.CFNT.size(), 51);

        const QString red = spec("10-1370000Arial", QStringLiteral("255000000"));
        control.SETFONT(red, QStringLiteral("R"));
        QCOMPARE(control.CFNT, red);
        QCOMPARE(control.CROT, QStringLiteral("R"));
        control.SETFONT(red, QStringLiteral("X"));
        QCOMPARE(control.CROT, QStringLiteral("R"));
        control.SETFONT(red, QString());
        QCOMPARE(control.CROT, QStringLiteral("R"));
        control.SETFONT(QString(51, u' '), QStringLiteral("L"));
        QCOMPARE(control.CFNT, card::fontspec::emptyRotatable());
        QCOMPARE(control.CROT, QStringLiteral("L"));

        control.setContent(QStringLiteral("TEXT"));
        QCOMPARE(control.CTEXT, QStringLiteral("TEXT"));
        QCOMPARE(control.content(), QStringLiteral("TEXT"));
        QCOMPARE(control.controlKind(), ObjectControl::Kind::RotatableText);
    }

    void controlFromDescriptor_data()
    {
        QTest::addColumn<QString>("columns"); // 72 to 80
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("align");
        QTest::newRow("new right field") << "CRD  000D" << "R" << "C";
        QTest::newRow("new left field") << "CLD  000D" << "L" << "C";
        QTest::newRow("left aligned") << "LRD  000D" << "R" << "L";
        QTest::newRow("right aligned") << "RLD  000D" << "L" << "R";
        QTest::newRow("odd letters") << "xyD  000D" << "L" << "C";
    }
    void controlFromDescriptor()
    {
        QFETCH(QString, columns);
        QFETCH(QString, side);
        QFETCH(QString, align);
        QWidget canvas;
        const QString font = spec("10-1370000Arial");
        const QString descriptor = font + QStringLiteral("   10   20   50   60") + columns;
        QCOMPARE(descriptor.size(), 80);
        DECONTROL *field = DECONTROL::fromDescriptor(&canvas, card::ObjectDescriptor(descriptor), 7, QRect(10, 30, 50, 60));
        QVERIFY(field);
        QCOMPARE(field->parentWidget(), &canvas);
        QCOMPARE(field->controlId(), 3307);
        QCOMPARE(field->geometry(), QRect(10, 30, 50, 60));
        QCOMPARE(field->CFNT, font);
        QCOMPARE(field->CROT, side);
        QCOMPARE(field->CALIGN, align);
        QCOMPARE(field->CTEXT, QString());
        QCOMPARE(field->toolTip(), QStringLiteral("Rotatable text"));
        QVERIFY(!field->isEnabled());
        QVERIFY(field->isHidden());
        QVERIFY(!DECONTROL::fromDescriptor(&canvas, card::ObjectDescriptor(), 8, QRect(0, 0, 5, 5)));
    }

    // The control on the canvas: a pale-yellow box, the text 2 pixels inside the edge.
    void controlDraws_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("align");
        QTest::newRow("R centred") << "R" << "C";
        QTest::newRow("R start") << "R" << "L";
        QTest::newRow("R end") << "R" << "R";
        QTest::newRow("L centred") << "L" << "C";
        QTest::newRow("L start") << "L" << "L";
        QTest::newRow("L end") << "L" << "R";
    }
    void controlDraws()
    {
        QFETCH(QString, side);
        QFETCH(QString, align);
        QWidget canvas;
        DECONTROL control(&canvas, 3301, QRect(0, 0, 50, 120));
        control.SETFONT(spec("10-1370000Arial"), side);
        control.CALIGN = align;
        control.CTEXT = QStringLiteral("HOPE");
        const QImage image = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(image.pixel(0, 0)), DECONTROL::kBoxColour);
        QCOMPARE(QColor(image.pixel(49, 119)), DECONTROL::kBoxColour);
        const QRect ink = inkBox(image);
        QVERIFY(!ink.isNull());
        const QFont font = ROTFONT(control.CFNT, 900).font;
        const int length = GETTXLEN(font, control.CTEXT);
        const int cell = GETTXHGT(font, control.CTEXT);
        // Across: the tops of the letters 2 pixels inside the edge the side names.
        if (side == QLatin1String("R")) {
            QVERIFY2(ink.right() <= 47 && ink.left() >= 48 - cell, qPrintable(show(ink)));
        } else {
            QVERIFY2(ink.left() >= 2 && ink.right() <= 2 + cell, qPrintable(show(ink)));
        }
        // Along: from, around or up to the reference row.
        const bool downward = side == QLatin1String("R");
        int startRow; // where reading starts
        if (align == QLatin1String("C"))
            startRow = downward ? 120 - 60 - length / 2 : 120 - 60 + length / 2;
        else if ((align == QLatin1String("L")) == downward)
            startRow = downward ? 2 : 2 + length; // from the top edge
        else
            startRow = downward ? 118 - length : 118;
        const int first = downward ? ink.top() : ink.bottom();
        QVERIFY2(std::abs(first - startRow) <= 3, qPrintable(show(ink) + QStringLiteral(" start %1").arg(startRow)));
        QVERIFY(ink.height() >= length - 4 && ink.height() <= length + 1);
    }

    void controlDrawsLines()
    {
        QWidget canvas;
        DECONTROL control(&canvas, 3301, QRect(0, 0, 120, 120));
        control.SETFONT(spec("10-1370000Arial", QStringLiteral("255000000")), QStringLiteral("L"));
        control.CALIGN = QStringLiteral("L");
        control.CTEXT = QStringLiteral("  ONE\r\nTWO\r\nTHREE  ");
        const QImage image = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int cell = GETTXHGT(ROTFONT(control.CFNT, 900).font, QStringLiteral("x"));
        // Each line reads upward from 2 pixels above the bottom, one line height to the right.
        for (int i = 0; i < 3; ++i) {
            const QRect band(2 + i * cell, 0, cell, 120);
            const QRect ink = inkBox(image, band);
            QVERIFY2(!ink.isNull(), qPrintable(QString::number(i)));
            QVERIFY(ink.bottom() <= 117 && ink.bottom() >= 114);
        }
        // Red text: the darkest pixel is red, not black.
        bool red = false;
        for (int y = 0; y < 120 && !red; ++y)
            for (int x = 0; x < 120 && !red; ++x)
                red = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
        QVERIFY(red);
        // Nothing while the side is still "C": the bare box.
        control.CROT = QStringLiteral("C");
        const QImage bare = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage box(bare.size(), QImage::Format_RGB32);
        box.fill(DECONTROL::kBoxColour);
        QCOMPARE(bare, box);
    }

    // A line with leading blanks is drawn without them and loses nothing at its end.
    void blanksTrimmed()
    {
        const QSize card(100, 300);
        const QRect box(10, 10, 80, 280);
        const QString s = spec("10-1370000Arial");
        const Rendered padded = onImage(card, 96, [&](QPainter &p) { drawRotatableText(p, box, s, u'L', u'R', QStringLiteral("      AMEN")); });
        const Rendered plain = onImage(card, 96, [&](QPainter &p) { drawRotatableText(p, box, s, u'L', u'R', QStringLiteral("AMEN")); });
        QCOMPARE(padded.image, plain.image);
        // A line of 300 characters is drawn whole: its ink runs past the box.
        const Rendered longLine = onImage(QSize(100, 3000), 96, [&](QPainter &p) {
            drawRotatableText(p, box, s, u'L', u'R', QString(299, u'I') + QStringLiteral("W"));
        });
        QVERIFY(inkBox(longLine.image).bottom() > 1000);
    }
};

QTEST_MAIN(TestTextDrawing)
#include "test_textdrawing.moc"
