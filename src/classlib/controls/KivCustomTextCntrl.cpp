/*
 * Gives controls a base that stores owner, id, style bits and background, and builds on it a text
 * control with a caption, font and text colour. A paint runs from paintEvent through EXPOSE to
 * DRAW, which paints nothing here; an override can call __SETCOLORS to prepare the painter. The
 * font, colour, style and background setters store their value and ask for a repaint. Caption and
 * font each live twice, in a field and on the widget, and the two can differ.
 */
#include "classlib/controls/KivCustomTextCntrl.h"

#include "platform/runtime/Error.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace library {

QFont stockFont(StockFont which)
{
    QFont f;
    switch (which) {
    case ANSI_VAR_FONT:
        // The classic variable-pitch font of dialogs: a small sans serif.
        f = QFont(QStringLiteral("Arial"), 8);
        break;
    case SYSTEM_FONT:
        f = QFont(QStringLiteral("Arial"), 10, QFont::Bold);
        break;
    case DEFAULT_GUI_FONT:
        // The desktop's own font for controls.
        f = QApplication::font();
        break;
    }
    // Marks every attribute as set, so a widget given this font takes none of them from its
    // parent.
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

CUSTOMCONTROL::CUSTOMCONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : QWidget(owner), owner_(owner), id_(id), style_(style)
{
    setGeometry(QRect(origin, size));
}

void CUSTOMCONTROL::setBACKGROUND(std::optional<QBrush> brush)
{
    background_ = std::move(brush);
    update();
}

void CUSTOMCONTROL::SETSTYLE(uint32_t bits, bool on)
{
    // Turning bits off leaves the others alone: style 5 with bits 4 off becomes 1.
    style_ = on ? (style_ | bits) : (style_ & ~bits);
    update();
}

KIVCUSTOMTEXTCNTRL::KIVCUSTOMTEXTCNTRL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : CUSTOMCONTROL(owner, id, origin, size, style)
{
}

QBrush KIVCUSTOMTEXTCNTRL::__SETCOLORS(QPainter &dc)
{
    // The Active group is named outright, so the colours stay the same when the window loses focus
    // or the control is disabled.
    const QColor text = textColor_.value_or(palette().color(QPalette::Active, QPalette::WindowText));
    dc.setPen(text);
    const QBrush brush = BACKGROUND().value_or(palette().brush(QPalette::Active, QPalette::Button));
    dc.setBackground(brush);
    // A patterned brush lines up with the form the control sits on, not with the control,
    // so neighbouring controls show one continuous pattern.
    dc.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
    return brush;
}

void KIVCUSTOMTEXTCNTRL::UPDATE() { update(); }

void KIVCUSTOMTEXTCNTRL::DRAW(QPainter &) {}

void KIVCUSTOMTEXTCNTRL::DESTROY()
{
    font_.reset();
    // Deletion waits for the event loop, so the object still exists when this returns, its font
    // field already empty.
    deleteLater();
}

void KIVCUSTOMTEXTCNTRL::EXPOSE(QPainter &dc) { DRAW(dc); }

void KIVCUSTOMTEXTCNTRL::paintEvent(QPaintEvent *)
{
    QPainter dc(this);
    EXPOSE(dc);
}

QString KIVCUSTOMTEXTCNTRL::__GETTEXT() const { return windowTitle(); }

QString KIVCUSTOMTEXTCNTRL::__SETTEXT(const QString &text)
{
    if (VALIDATECONTROL())
        setWindowTitle(text);
    return text;
}

QString KIVCUSTOMTEXTCNTRL::CAPTION()
{
    // Text given through __SETTEXT alone is seen here only while the field is empty; a filled
    // field hides it.
    if (caption_.isEmpty())
        caption_ = __GETTEXT();
    return caption_;
}

void KIVCUSTOMTEXTCNTRL::setCAPTION(const QString &text)
{
    caption_ = text;
    __SETTEXT(text);
}

void KIVCUSTOMTEXTCNTRL::putFontOnWindow(const QFont &f)
{
    QFont exact = f;
    exact.setResolveMask(QFont::AllPropertiesResolved);
    setFont(exact);
    update();
}

std::optional<QFont> KIVCUSTOMTEXTCNTRL::FONT(const std::optional<QFont> &f)
{
    std::optional<QFont> previous = font_;
    font_ = f;
    // With no font given, the window shows the stock font but the field stays empty, so the next
    // FONT() still looks to the owner first.
    putFontOnWindow(f ? *f : stockFont(ANSI_VAR_FONT));
    return previous;
}

QFont KIVCUSTOMTEXTCNTRL::FONT()
{
    if (font_)
        return *font_;
    if (QWidget *owner = OWNER(); owner && owner->testAttribute(Qt::WA_SetFont))
        return owner->font();
    // Keeping it settles the answer: a font the owner is given later is no longer borrowed.
    font_ = font();
    return *font_;
}

std::optional<QFont> KIVCUSTOMTEXTCNTRL::setFONT(const std::optional<QFont> &f)
{
    font_ = f;
    putFontOnWindow(f ? *f : stockFont(DEFAULT_GUI_FONT));
    return font_;
}

void KIVCUSTOMTEXTCNTRL::setTEXTCOLOR(const QColor &colour)
{
    if (!colour.isValid()) {
        argumentError(QStringLiteral("TEXTCOLOR"), platform::Value());
        return;
    }
    textColor_ = colour;
    update();
}

void KIVCUSTOMTEXTCNTRL::argumentError(const QString &method, const platform::Value &value) const
{
    platform::ERROR e;
    e.SUBSYSTEM = QStringLiteral("GUI Classes");
    e.GENCODE = platform::EG_ARG;
    e.FUNCSYM = method;
    e.OPERATION = QStringLiteral("KIVCUSTOMTEXTCNTRL:") + method;
    e.DESCRIPTION = QStringLiteral("Invalid argument type.");
    e.ARGS = {value};
    e.ARG = value.asString();
    e.ARGNUM = 1;
    e.METHODSELF = const_cast<KIVCUSTOMTEXTCNTRL *>(this);
    // Whatever the error block answers, the property keeps its value: a colour the
    // control cannot show is never half taken.
    e.THROW();
}

} // namespace library
