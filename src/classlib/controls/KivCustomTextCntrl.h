#pragma once
// The base of the class library's owner-painted controls that show a caption: the
// caption follows the control's window text, the control has a font and a text colour
// of its own or borrows them, and every paint is a call of DRAW, which subclasses fill.
#include "platform/runtime/Value.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QPainter;

namespace library {

// The system's stock fonts by their object numbers. A control that has no font of its
// own shows one of these; they stand for the proportional fonts of the classic dialogs.
enum StockFont : int { ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };
QFont stockFont(StockFont which);

// A control of a window: created on its owner at an origin with a size, visible only once
// shown. The window text is the QWidget's window title, which a child never shows on its
// own; its name symbol (NAMESYM) is the object name in upper case, empty when it has none.
class CUSTOMCONTROL : public QWidget
{
    Q_OBJECT
public:
    CUSTOMCONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);

    QWidget *OWNER() const { return owner_; }
    int CONTROLID() const { return id_; }
    QString NAMESYM() const { return objectName().toUpper(); }

    // The brush the control's background is painted with; none means the face colour of
    // buttons and dialogs.
    std::optional<QBrush> BACKGROUND() const { return background_; }
    void setBACKGROUND(std::optional<QBrush> brush);

    // Whether the control may take a new window text; its window exists from creation,
    // so always.
    bool VALIDATECONTROL() const { return true; }

    uint32_t STYLE() const { return style_; }
    void SETSTYLE(uint32_t bits, bool on);

protected:
    QString caption_; // the framework control's caption field

private:
    QPointer<QWidget> owner_;
    int id_;
    uint32_t style_;
    std::optional<QBrush> background_;
};

class KIVCUSTOMTEXTCNTRL : public CUSTOMCONTROL
{
    Q_OBJECT
    Q_PROPERTY(QString CAPTION READ CAPTION WRITE setCAPTION)
    Q_PROPERTY(QString TEXTVALUE READ TEXTVALUE WRITE setTEXTVALUE)
    Q_PROPERTY(QColor TEXTCOLOR READ TEXTCOLOR WRITE setTEXTCOLOR)
public:
    KIVCUSTOMTEXTCNTRL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);

    // Prepares the painter's text colour and background colour; answers the background
    // brush (the control's own, else the button face).
    virtual QBrush __SETCOLORS(QPainter &dc);
    // Asks for a repaint of the whole control.
    Q_INVOKABLE void UPDATE();
    // Paints the control; the base paints nothing.
    virtual void DRAW(QPainter &dc);

    Q_INVOKABLE void DESTROY();

    // The window text, as the window holds it.
    QString __GETTEXT() const;
    // Gives the window a new text; answers it.
    QString __SETTEXT(const QString &text);

    // The caption: read from the window text while the field is empty; once it holds
    // text, the field answers.
    QString CAPTION();
    void setCAPTION(const QString &text);
    QString TEXTVALUE() { return CAPTION(); }
    void setTEXTVALUE(const QString &text) { setCAPTION(text); }

    // The FONT method: the field becomes f and goes on the window (none: the stock
    // ANSI_VAR_FONT); answers what the field held before.
    std::optional<QFont> FONT(const std::optional<QFont> &f);
    // The FONT access: the control's own font; else a copy of the owner's font when the
    // owner has one of its own (not kept); else the window's font, kept from then on.
    QFont FONT();
    // The FONT assign: the field becomes f and goes on the window (none: the stock
    // DEFAULT_GUI_FONT); answers the field.
    std::optional<QFont> setFONT(const std::optional<QFont> &f);
    // What the font field holds, without borrowing.
    std::optional<QFont> fontField() const { return font_; }

    // The text colour; invalid when none was given (the system's window-text colour).
    QColor TEXTCOLOR() const { return textColor_.value_or(QColor()); }
    // An invalid colour is no colour: the argument error, and nothing changes.
    void setTEXTCOLOR(const QColor &colour);

protected:
    // The EXPOSE of the framework: every paint goes to DRAW.
    virtual void EXPOSE(QPainter &dc);
    void paintEvent(QPaintEvent *event) override;

    // Raises the argument error of a property given a value of the wrong kind.
    void argumentError(const QString &method, const platform::Value &value) const;

    // Puts a font on the window exactly as given: nothing of it is inherited from the owner.
    void putFontOnWindow(const QFont &f);

    std::optional<QFont> font_;
    std::optional<QColor> textColor_;
};

} // namespace library
