/*
 * Holds the text, font specification, side and alignment of a rotatable text field and paints them
 * on the canvas. The setters change only the stored strings, which paintEvent reads through DRAW
 * at the next paint. Of them, setContent alone asks for that repaint, so code that changes the
 * look of a visible field has to call update() itself. METADESC takes the look from the descriptor
 * it is given and only the text from the control.
 */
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
    // An explicit hide keeps Qt from showing the child along with its parent later.
    field->hide();
    field->showDescriptor(descriptor);
    field->setToolTip(QStringLiteral("Rotatable text"));
    field->setEnabled(false);
    return field;
}

bool DECONTROL::showDescriptor(const card::ObjectDescriptor &descriptor)
{
    // Copied before SETFONT overwrites them. The comparison sees the values as stored, so a blank
    // specification on a field that already has the default counts as no change.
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
    // Every string contains the empty string, so without the first test a call that passes only a
    // specification would wipe the side.
    if (!side.isEmpty() && QStringLiteral("CLR").contains(side))
        CROT = side;
}

void DECONTROL::DRAW(QPainter &painter)
{
    const QRect client = rect();
    painter.fillRect(client, kBoxColour);
    // Only the single letters mean a side or an alignment; anything else is no side
    // (nothing drawn) and the centre.
    const QChar side = CROT.size() == 1 ? CROT.front() : QChar();
    const QChar align = CALIGN.size() == 1 ? CALIGN.front() : QChar(u'C');
    render::drawRotatableText(painter, client, CFNT, align, side, CTEXT, render::PicturePlacement::EditMode);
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
