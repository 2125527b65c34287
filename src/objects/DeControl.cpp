#include "objects/DeControl.h"

#include "card/FontSpec.h"
#include "render/TextDrawing.h"

#include <QPainter>

namespace objects {

DECONTROL::DECONTROL(QWidget *parent, int id, const QRect &geometry)
    : QWidget(parent), CROT(QStringLiteral("C")), id_(id)
{
    setGeometry(geometry);
    SETFONT(QString(), QStringLiteral("C"));
}

DECONTROL *DECONTROL::fromDescriptor(QWidget *parent, const card::ObjectDescriptor &descriptor, int slot,
                                     const QRect &geometry)
{
    if (descriptor.isBlank())
        return nullptr;
    auto *field = new DECONTROL(parent, 3300 + slot, geometry);
    field->hide();
    field->showDescriptor(descriptor);
    field->setToolTip(QStringLiteral("Rotatable text"));
    field->setEnabled(false);
    return field;
}

bool DECONTROL::showDescriptor(const card::ObjectDescriptor &descriptor)
{
    const QString font = CFNT;
    const QString side = CROT;
    const QString align = CALIGN;
    SETFONT(descriptor.fontSpecification(), descriptor.sideLetter() == u'R' ? QStringLiteral("R") : QStringLiteral("L"));
    const QChar letter = descriptor.alignmentLetter();
    CALIGN = letter == u'R' || letter == u'L' ? QString(letter) : QStringLiteral("C");
    return CFNT != font || CROT != side || CALIGN != align;
}

void DECONTROL::METADESC(QPainter &painter, const QRect &box, const card::ObjectDescriptor &descriptor) const
{
    render::drawRotatableField(painter, box, descriptor, CTEXT);
}

void DECONTROL::SETFONT(const QString &spec, const QString &side)
{
    CFNT = spec.trimmed().isEmpty() ? card::fontspec::emptyRotatable() : spec;
    if (!side.isEmpty() && QStringLiteral("CLR").contains(side))
        CROT = side;
}

void DECONTROL::DRAW(QPainter &painter)
{
    const QRect client = rect();
    painter.fillRect(client, kBoxColour);
    const bool right = CROT == QLatin1String("R");
    if (!right && CROT != QLatin1String("L"))
        return;
    const render::RotatedFont font = render::ROTFONT(CFNT, right ? 2700 : 900);
    const double alignOffset = CALIGN == QLatin1String("L") ? 0 : CALIGN == QLatin1String("R") ? 1 : 0.5;
    const int h = client.height();
    const int bottom = client.height();
    double x = right ? client.width() - 2 : 2;
    int y;
    if (right)
        y = CALIGN == QLatin1String("L") ? 2 : CALIGN == QLatin1String("R") ? bottom - 2 : bottom - h / 2;
    else
        y = CALIGN == QLatin1String("L") ? bottom - 2 : CALIGN == QLatin1String("R") ? 2 : bottom - h / 2;
    painter.save();
    painter.setPen(card::fontspec::colour(CFNT));
    for (const QString &line : render::rotatableLines(CTEXT)) {
        render::drawTurnedLine(painter, font, QPointF(x, y), line, alignOffset);
        const int height = render::GETTXHGT(font.font, line);
        x += right ? -height : height;
    }
    painter.restore();
}

void DECONTROL::setContent(const QString &content)
{
    CTEXT = content;
    update();
}

void DECONTROL::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DRAW(painter);
}

} // namespace objects
