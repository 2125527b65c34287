/*
 * Makes the input of the card tests and measures what comes out. Pictures and descriptor strings
 * go into a layout; the card then takes one of two ways to an image. cardFromTables and drawnCard
 * go through the renderer and playedCard without an editor, while openLayout and shownCard grab
 * the canvas of an open one. Both ways end in Format_RGB32, and at 96 dpi playedCard's image has
 * the card's own size, so the same rectangle can be measured in both.
 */
#include "support_card.h"

#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/PlainRtf.h"
#include "printing/CardMetafile.h"
#include "render/CardRenderer.h"
#include "platform/imaging/Image.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace testsupport {

QString writePicture(const QString &path, const QImage &picture)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The conversion to three bytes a pixel drops any alpha before the file is written.
    platform::imaging::Image::fromQImage(picture.convertToFormat(QImage::Format_RGB888)).save(path);
    return path;
}

QImage solidPicture(int width, int height, QRgb colour)
{
    QImage img(width, height, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

QImage framePicture(int width, int height, int border, QRgb colour)
{
    QImage img = solidPicture(width, height, colour);
    QPainter p(&img);
    // The border is taken off both sides: a 100 x 80 picture with border 10 gets an 80 x 60
    // key-coloured area at (10, 10).
    p.fillRect(QRect(border, border, width - 2 * border, height - 2 * border), QColor::fromRgb(kKeyColour));
    return img;
}

namespace {

// Gives 20 characters, five for each number: box(10, 20, 300, 40) is "00010000200030000040". A
// number of more than five characters is not cut and would shift everything after it.
QString box(int x, int y, int w, int h)
{
    QString s;
    for (int v : {x, y, w, h})
        s += QString::number(v).rightJustified(5, QLatin1Char('0'));
    return s;
}

QString threeDigits(int v) { return QString::number(v).rightJustified(3, QLatin1Char('0')); }

} // namespace

QString imageDescriptor(int x, int y, int w, int h, QChar layer, QChar fit, int rotation)
{
    // Fields are found by position, counted from 0: the box at 51, layer at 71, fit at 72,
    // rotation at 76 and the closing letter at 79, 80 characters in all.
    return QString(51, QLatin1Char(' ')) + box(x, y, w, h) + layer + fit + QStringLiteral("   ") + threeDigits(rotation)
           + QStringLiteral("I");
}

QString frameDescriptor(int x, int y, int w, int h, QChar layer, QChar fit, int rotation)
{
    // Differs from an image descriptor only in the T at position 73, where that one has a blank.
    return QString(51, QLatin1Char(' ')) + box(x, y, w, h) + layer + fit + QStringLiteral("T  ") + threeDigits(rotation)
           + QStringLiteral("I");
}

QString richDescriptor(int x, int y, int w, int h, const QString &fill)
{
    // The fill is padded or cut to nine characters, so 4 + 38 + 9 puts the box at position 51, as
    // in the other descriptors.
    return QStringLiteral(".RTF") + QString(38, QLatin1Char(' ')) + fill.leftJustified(9).left(9) + box(x, y, w, h)
           + QStringLiteral("C0000000R");
}

QString rotatableDescriptor(int x, int y, int w, int h, QChar side, QChar align, const QString &spec51)
{
    // The align character is written before the side, the reverse of the parameter order.
    return spec51.leftJustified(51).left(51) + box(x, y, w, h) + align + side + QStringLiteral("D00000D");
}

QString richText(const QString &text, int points, QRgb colour)
{
    data::RtfStyle style;
    style.face = QStringLiteral("Arial");
    style.points = points;
    style.red = qRed(colour);
    style.green = qGreen(colour);
    style.blue = qBlue(colour);
    style.align = data::RtfStyle::Align::Left;
    return QString::fromLatin1(data::plainTextRtf({text}, style));
}

editor::VELLORAS *OpenEditors::add(editor::VELLORAS *e)
{
    // The list holds QPointers, which turn null when an editor is destroyed elsewhere, so the
    // destructor does not delete it twice.
    list.emplace_back(e);
    return e;
}

OpenEditors::~OpenEditors()
{
    for (auto &e : list) {
        if (e)
            e->document().saved();
        delete e.data();
    }
}

editor::VELLORAS *openLayout(TestHost &host, const QString &format, const QString &name, QMdiArea *area)
{
    // The 1 at the end of the key stands for this entry of recent; change the index and the key
    // together.
    host.recent[1] = {format, name};
    return openEditor(host, format + QStringLiteral("1"), area);
}

QImage playedCard(const printing::CardPicture &card, const QSize &cardSize, int dpi)
{
    // Card sizes count 96 units to the inch: a width of 400 at 300 dpi becomes 1250 pixels.
    const QSize size(int(std::lround(cardSize.width() * dpi / 96.0)), int(std::lround(cardSize.height() * dpi / 96.0)));
    QImage img(size, QImage::Format_RGB32);
    // An inch is 0.0254 m, so 300 dpi gives 11811 dots per metre. The resolution is set before the
    // painter starts on the image.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    img.fill(Qt::white);
    QPainter painter(&img);
    printing::playCard(painter, card, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

card::Card cardFromTables(const QString &format, const QString &name)
{
    data::FORMATS formats;
    data::LAYOUTS layouts;
    card::Card c;
    // The order matters: each locate call needs its open table, and readCard reads from the
    // records they found. If a step fails, the card stays as default-constructed and no error is
    // raised.
    if (formats.isOpen() && layouts.isOpen() && formats.locateFormat(format) && layouts.locateLayout(format, name))
        c = card::readCard(formats, layouts);
    formats.CLOSE();
    layouts.CLOSE();
    return c;
}

QImage drawnCard(const card::Card &card, int dpi)
{
    render::CardRenderer renderer(card, render::pictureCache());
    return playedCard(printing::cardPicture(renderer, dpi), card.size, dpi);
}

QImage shownCard(editor::VELLORAS &editor)
{
    return editor.canvas()->grab(QRect(QPoint(0, 0), editor.cardSize())).toImage().convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage &a, const QImage &b, const QRect &area)
{
    // Pixels outside either image are not counted. An area wholly outside gives 0, the same as
    // equal pictures, so the rectangle must lie within both.
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    if (r.isEmpty())
        return 0;
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The result runs from 0 to 255: pixels that differ by 30 in red alone give 10.
    return sum / (3.0 * r.width() * r.height());
}

double inkShare(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return double(ink) / (r.width() * r.height());
}

QColor averageColour(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    // An invalid QColor marks an empty area, so it cannot be taken for a measured black.
    if (r.isEmpty())
        return QColor();
    double red = 0, green = 0, blue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
        }
    const double n = double(r.width()) * r.height();
    return QColor(int(std::lround(red / n)), int(std::lround(green / n)), int(std::lround(blue / n)));
}

void keepShot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELLORA_CARD_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

} // namespace testsupport
