/*
 * Paints a push button in layers and turns mouse, keyboard and mnemonic input into clicks. The
 * event handlers record state in pressed_, hot_, focused_ and spaceDown_ and ask for a repaint;
 * DRAW reads the first three when it paints. Placement and the choice of picture or theme state
 * are free functions working on plain values, without a widget. Mouse, Space, Return, mnemonic and
 * CLICK() all end in notifyClick, which runs the owner's command. That command may destroy the
 * button, so a handler must not touch members afterwards without a check.
 */
#include "classlib/controls/KivBitmapButton.h"

#include "classlib/controls/KivThemes.h"
#include "platform/gui/CommandTable.h"

#include <QBitmap>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <qdrawutil.h>

#include <algorithm>

namespace library {

namespace {

constexpr uint32_t kWsBorder = 0x00800000;
constexpr int kPartPushButton = 1;

// Half the free space, rounding down also when the item is larger than the room.
int centred(int start, int room, int extent) { return start + ((room - extent) >> 1); }

// A picture as the classic look shows a disabled one: its dark parts engraved in the
// face, a highlight below and right of a shadow.
void drawEmbossed(QPainter &dc, QPoint at, const QPixmap &picture, const QPalette &palette)
{
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(source.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            // Only pixels at least half opaque and darker than light grey join the shape, so pale
            // areas and soft edges vanish from the engraving.
            if (qAlpha(p) >= 128 && qGray(p) < 192)
                shape.setPixel(x, y, 0xff000000);
        }
    auto tinted = [&shape](const QColor &colour) {
        QImage t = shape;
        QPainter p(&t);
        // SourceIn keeps the shape's alpha and replaces its colour, so one mask serves both tints.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(t.rect(), colour);
        return t;
    };
    // The highlight goes first, one pixel down and right, so that the shadow drawn next covers all
    // but its rim.
    dc.drawImage(at + QPoint(1, 1), tinted(palette.color(QPalette::Active, QPalette::Light)));
    dc.drawImage(at, tinted(palette.color(QPalette::Active, QPalette::Dark)));
}

// The dotted frame of the focus: every other pixel along the rectangle's edge.
void drawFocusRect(QPainter &dc, const QRect &r, const QColor &colour)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The last column and row are computed from the size: x = 0 with width 5 gives right = 4, and
    // dots at 0, 2 and 4.
    const int right = r.x() + r.width() - 1;
    const int bottom = r.y() + r.height() - 1;
    for (int x = r.x(); x <= right; x += 2) {
        dc.fillRect(QRect(x, r.y(), 1, 1), colour);
        dc.fillRect(QRect(x, bottom, 1, 1), colour);
    }
    for (int y = r.y(); y <= bottom; y += 2) {
        dc.fillRect(QRect(r.x(), y, 1, 1), colour);
        dc.fillRect(QRect(right, y, 1, 1), colour);
    }
}

} // namespace

int ImageList::ADD(const QPixmap &picture)
{
    // Proportions are not kept: a picture of another shape is stretched to fill the icon size, so
    // that one size holds for the whole list in imagePlace.
    images_.append(picture.size() == iconSize_ ? picture
                                               : picture.scaled(iconSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return int(images_.size()) - 1;
}

std::optional<CaptionPos> captionPosFromSymbol(const QString &symbol)
{
    // Case and surrounding blanks do not matter: " left " names LEFT.
    const QString s = symbol.trimmed().toUpper();
    if (s == QLatin1String("TOP"))
        return CaptionPos::TOP;
    if (s == QLatin1String("LEFT"))
        return CaptionPos::LEFT;
    if (s == QLatin1String("BOTTOM"))
        return CaptionPos::BOTTOM;
    if (s == QLatin1String("RIGHT"))
        return CaptionPos::RIGHT;
    if (s == QLatin1String("CENTER"))
        return CaptionPos::CENTER;
    return std::nullopt;
}

QString captionPosSymbol(CaptionPos pos)
{
    switch (pos) {
    case CaptionPos::TOP: return QStringLiteral("TOP");
    case CaptionPos::LEFT: return QStringLiteral("LEFT");
    case CaptionPos::BOTTOM: return QStringLiteral("BOTTOM");
    case CaptionPos::RIGHT: return QStringLiteral("RIGHT");
    // CENTER shares the final return, which also gives a value outside the enum a valid symbol.
    case CaptionPos::CENTER: break;
    }
    return QStringLiteral("CENTER");
}

QRect captionPlace(const QRect &c, const QSize &caption, bool emptyCaption, CaptionPos pos, bool lowered)
{
    // There is no text to measure or lower here. A 100 x 40 button gives an 88 x 28 area at (6,
    // 6), which the focus frame can still be drawn around.
    if (emptyCaption)
        return c.adjusted(6, 6, -6, -6);
    const int w = caption.width(), h = caption.height();
    // The shift rounds down even below zero: 10 pixels of room for a 13 pixel item give -3 >> 1 =
    // -2, where division would give -1.
    const int cx = centred(c.x(), c.width(), w), cy = centred(c.y(), c.height(), h);
    QRect r;
    // In a 100 x 40 area at (0, 0), a 30 x 12 caption sits at (8, 14) for LEFT and at (62, 14) for
    // RIGHT; lowered, y becomes 16.
    switch (pos) {
    case CaptionPos::TOP: r = QRect(cx, c.y() + 8, w, h); break;
    case CaptionPos::BOTTOM: r = QRect(cx, c.y() + c.height() - 8 - h, w, h); break;
    case CaptionPos::LEFT: r = QRect(c.x() + 8, cy, w, h); break;
    case CaptionPos::RIGHT: r = QRect(c.x() + c.width() - 8 - w, cy, w, h); break;
    case CaptionPos::CENTER: r = QRect(cx, cy, w, h); break;
    }
    return lowered ? r.translated(0, 2) : r;
}

QRect imagePlace(const QRect &c, const QSize &image, CaptionPos pos, bool lowered)
{
    const int w = image.width(), h = image.height();
    const int cx = centred(c.x(), c.width(), w), cy = centred(c.y(), c.height(), h);
    QRect r;
    // The cases mirror captionPlace: a caption at TOP sends the picture to the bottom edge. With
    // CENTER both share the middle and may overlap.
    switch (pos) {
    case CaptionPos::TOP: r = QRect(cx, c.y() + c.height() - 8 - h, w, h); break;
    case CaptionPos::BOTTOM: r = QRect(cx, c.y() + 8, w, h); break;
    case CaptionPos::LEFT: r = QRect(c.x() + c.width() - 8 - w, cy, w, h); break;
    case CaptionPos::RIGHT: r = QRect(c.x() + 8, cy, w, h); break;
    case CaptionPos::CENTER: r = QRect(cx, cy, w, h); break;
    }
    return lowered ? r.translated(0, 2) : r;
}

int buttonImageIndex(int count, bool pressed, bool hot)
{
    if (count <= 0)
        return -1;
    // Pressed is tested before hot. With two pictures a hot button gets min(2, 1) = 1, the pressed
    // picture; with a single one every state gets 0.
    if (pressed)
        return std::min(1, count - 1);
    if (hot)
        return std::min(2, count - 1);
    return 0;
}

int buttonThemeState(bool pressed, bool hot, bool focused, bool enabled)
{
    if (pressed)
        return 3;
    if (hot)
        return 2;
    if (focused)
        return 5;
    if (!enabled)
        return 4;
    return 1;
}

KIVBITMAPBUTTON::KIVBITMAPBUTTON(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style)
    : KIVCUSTOMTEXTCNTRL(owner, id, origin, size, style)
{
    SETSTYLE(kWsBorder, false);
    // Without this branch useTheme_ keeps its false default and the button starts in the classic
    // look.
    if (__KIVISWINDOWSXP()) {
        KIVINITXPTHEMES();
        useTheme_ = KIVXPTHEMESLOADED();
    }
    setCAPTIONPOS(QStringLiteral("CENTER"));
    // Every pixel is painted by the button: nothing is erased behind it between paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt delivers moves only while a mouse button is held, and the hot look
    // would not follow a free pointer.
    setMouseTracking(true);
    show();
    FONT(std::nullopt);
    // The caption is written in the stock font, in the button's own copy of it: the
    // owner's font is never altered.
    font_ = stockFont(ANSI_VAR_FONT);
    UPDATE();
}

QString KIVBITMAPBUTTON::setCAPTIONPOS(const QString &symbol)
{
    if (const std::optional<CaptionPos> pos = captionPosFromSymbol(symbol))
        captionPos_ = *pos;
    // Answers the position in force, so a caller can tell from it that an unknown text was not
    // taken.
    return CAPTIONPOS();
}

std::shared_ptr<const ImageList> KIVBITMAPBUTTON::setIMAGELIST(std::shared_ptr<const ImageList> list)
{
    // A null list is allowed: the drawing code treats it as no pictures, and _CALCIMAGERECT as a
    // picture of size 0 x 0.
    images_ = std::move(list);
    UPDATE();
    return images_;
}

bool KIVBITMAPBUTTON::setUSEXPTHEME(bool on)
{
    useTheme_ = on;
    UPDATE();
    return useTheme_;
}

bool KIVBITMAPBUTTON::themed() const { return KIVXPTHEMESLOADED() && useTheme_; }

void KIVBITMAPBUTTON::DRAW(QPainter &dc)
{
    // The order matters. The background fill covers the whole widget, so it precedes everything
    // visible; the caption follows the picture because the two can overlap when centred; the focus
    // frame comes last to stay on top.
    __SETCOLORS(dc);
    _DRAWBACKGROUND(dc);
    _DRAWCONTROL(dc);
    _DRAWIMAGE(dc);
    _DRAWTEXT(dc);
    if (focused_)
        _DRAWFOCUS(dc);
}

void KIVBITMAPBUTTON::_DRAWBACKGROUND(QPainter &dc) { dc.fillRect(rect(), dc.background().color()); }

void KIVBITMAPBUTTON::_DRAWCONTROL(QPainter &dc)
{
    QRect r = rect();
    if (themed()) {
        // Each paint opens its own theme handle and must close it before the early return.
        HTHEME theme = OPENTHEMEDATA(this, QByteArrayLiteral("BUTTON"));
        DRAWTHEMEBACKGROUND(theme, &dc, kPartPushButton, buttonThemeState(pressed_, hot_, focused_, isEnabled()), &r,
                            nullptr);
        CLOSETHEMEDATA(theme);
        return;
    }
    // The focused button's black outline (drawn with the focus) takes the outer pixel.
    if (focused_)
        r.adjust(1, 1, -1, -1);
    qDrawWinButton(&dc, r, palette(), pressed_);
}

void KIVBITMAPBUTTON::_DRAWTEXT(QPainter &dc)
{
    // Font, pen and background mode are restored at the end, so they do not leak into _DRAWFOCUS.
    dc.save();
    // The font must be set before _CALCTEXTRECT, which measures the caption with the painter's
    // current font.
    dc.setFont(FONT());
    dc.setBackgroundMode(Qt::TransparentMode);
    const QRect r = _CALCTEXTRECT(dc);
    const QString caption = CAPTION();
    if (themed()) {
        HTHEME theme = OPENTHEMEDATA(this, QByteArrayLiteral("BUTTON"));
        // A named copy keeps the characters alive while the theme call uses the pointer; the -1
        // stands for a null-terminated text.
        const std::u16string text = caption.toStdU16String();
        DRAWTHEMETEXT(theme, &dc, kPartPushButton, buttonThemeState(pressed_, hot_, focused_, isEnabled()),
                      text.c_str(), -1, 0, 0, &r);
        CLOSETHEMEDATA(theme);
    } else {
        // The rectangle already has the caption's measured size and place, so the text starts at
        // its top left corner. TextShowMnemonic matches the flag used in measuring; otherwise an
        // ampersand would count as a visible character in one and not in the other.
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
        if (isEnabled()) {
            dc.drawText(r, flags, caption);
        } else {
            // Same engraved look as drawEmbossed: the light copy first, one pixel down and right,
            // then the dark one over it.
            dc.setPen(palette().color(QPalette::Active, QPalette::Light));
            dc.drawText(r.translated(1, 1), flags, caption);
            dc.setPen(palette().color(QPalette::Active, QPalette::Dark));
            dc.drawText(r, flags, caption);
        }
    }
    dc.restore();
}

void KIVBITMAPBUTTON::_DRAWIMAGE(QPainter &dc)
{
    const int count = images_ ? images_->IMAGECOUNT() : 0;
    if (count == 0)
        return;
    const QPoint at = _CALCIMAGERECT(dc).topLeft();
    // An empty list has already returned, so the index is never -1 here. A disabled button uses
    // picture 3 when the list has it; with one to three pictures the look is made from picture 0.
    if (isEnabled())
        dc.drawPixmap(at, images_->image(buttonImageIndex(count, pressed_, hot_)));
    else if (count >= 4)
        dc.drawPixmap(at, images_->image(3));
    else
        drawEmbossed(dc, at, images_->image(0), palette());
}

void KIVBITMAPBUTTON::_DRAWFOCUS(QPainter &dc)
{
    QRect r = _GETCLIENTRECT();
    if (!KIVXPTHEMESLOADED()) {
        // The classic default button's black outline.
        const QColor black(Qt::black);
        dc.fillRect(QRect(r.x(), r.y(), r.width(), 1), black);
        dc.fillRect(QRect(r.x(), r.y() + r.height() - 1, r.width(), 1), black);
        dc.fillRect(QRect(r.x(), r.y(), 1, r.height()), black);
        dc.fillRect(QRect(r.x() + r.width() - 1, r.y(), 1, r.height()), black);
    }
    // With pictures the frame hugs the caption, 2 pixels outside it. An empty caption's area is 6
    // pixels in, so the frame ends up 4 pixels in, the same as without pictures.
    if (images_ && images_->IMAGECOUNT() > 0) {
        dc.save();
        // _DRAWTEXT has restored the painter, so the caption's font is set again; measuring in
        // another font would put the frame off the text.
        dc.setFont(FONT());
        r = _CALCTEXTRECT(dc).adjusted(-2, -2, 2, 2);
        dc.restore();
    } else {
        r.adjust(4, 4, -4, -4);
    }
    drawFocusRect(dc, r, palette().color(QPalette::Active, QPalette::WindowText));
}

QBrush KIVBITMAPBUTTON::_GETHALFTONEBRUSH()
{
    static const uchar rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    const QBitmap pattern = QBitmap::fromData(QSize(8, 8), rows, QImage::Format_Mono);
    if (pattern.isNull())
        return QBrush();
    return QBrush(pattern);
}

QRect KIVBITMAPBUTTON::_CALCTEXTRECT(QPainter &dc)
{
    const QRect c = _GETCLIENTRECT();
    const QString caption = CAPTION();
    // An empty caption is left unmeasured, since captionPlace ignores the size in that case.
    const QSize measured = caption.isEmpty() ? QSize() : dc.fontMetrics().size(Qt::TextShowMnemonic, caption);
    return captionPlace(c, measured, caption.isEmpty(), captionPos_, pressed_ || !isEnabled());
}

QRect KIVBITMAPBUTTON::_CALCIMAGERECT(QPainter &)
{
    // Only the list's common icon size counts, so the place stays put when the state changes the
    // picture, apart from the lowering.
    const QSize size = images_ ? images_->ICONSIZE() : QSize(0, 0);
    return imagePlace(_GETCLIENTRECT(), size, captionPos_, pressed_ || !isEnabled());
}

QRect KIVBITMAPBUTTON::_GETCLIENTRECT() const { return rect(); }

void KIVBITMAPBUTTON::notifyClick()
{
    // An owner without a command of this name, or no owner at all, makes the click a silent no-op.
    if (QWidget *owner = OWNER(); owner && platform::gui::hasCommand(owner, NAMESYM()))
        platform::gui::runCommand(owner, NAMESYM());
}

void KIVBITMAPBUTTON::CLICK() { notifyClick(); }

void KIVBITMAPBUTTON::SETSTATE(bool pressed)
{
    // Setting the state it already has changes nothing: no repaint, and hot_ stays as it was. No
    // path through here runs the owner's command.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    hot_ = false;
    UPDATE();
}

void KIVBITMAPBUTTON::grabMnemonic()
{
    // The old shortcut must go first, or the letter of the former caption would still click the
    // button. A caption "&Print" then grabs Alt+P; one without a mnemonic leaves the id at 0.
    if (mnemonicId_ != 0)
        releaseShortcut(mnemonicId_);
    mnemonicId_ = 0;
    const QKeySequence key = QKeySequence::mnemonic(__GETTEXT());
    if (!key.isEmpty())
        mnemonicId_ = grabShortcut(key);
}

bool KIVBITMAPBUTTON::event(QEvent *e)
{
    // The id is compared so that only the shortcut grabbed in grabMnemonic is taken; other events
    // go on to the base class.
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(e)->shortcutId() == mnemonicId_) {
        // Alt and the caption's underlined letter: the click of a press and release. When
        // another control of the window has the same letter, the keys only move the focus
        // from one to the next, as dialogs do: the user picks, Space or Return clicks.
        setFocus(Qt::ShortcutFocusReason);
        if (!static_cast<QShortcutEvent *>(e)->isAmbiguous())
            notifyClick();
        return true;
    }
    return KIVCUSTOMTEXTCNTRL::event(e);
}

void KIVBITMAPBUTTON::changeEvent(QEvent *e)
{
    // A new caption can bring a new mnemonic letter, so the shortcut is grabbed again before the
    // repaint.
    if (e->type() == QEvent::WindowTitleChange) {
        grabMnemonic();
        UPDATE();
    } else if (e->type() == QEvent::EnabledChange) {
        UPDATE();
    }
    KIVCUSTOMTEXTCNTRL::changeEvent(e);
}

void KIVBITMAPBUTTON::mousePressEvent(QMouseEvent *e)
{
    KIVCUSTOMTEXTCNTRL::mousePressEvent(e);
    // Accepted after the base handler has run, so that whatever it decided, the press does not go
    // on to the owner. Any mouse button pushes the button in, but only a left release clicks.
    e->accept();
    pressed_ = true;
    setFocus(Qt::MouseFocusReason);
    UPDATE();
}

void KIVBITMAPBUTTON::mouseMoveEvent(QMouseEvent *e)
{
    KIVCUSTOMTEXTCNTRL::mouseMoveEvent(e);
    e->accept(); // the button's own: the owner never sees its moves
    const bool inside = rect().contains(e->position().toPoint());
    // While a mouse button is held, the pushed look follows the pointer: dragging out clears it,
    // and dragging back in before the release restores it and the click. With no button held only
    // hot_ changes.
    if (e->buttons() != Qt::NoButton)
        pressed_ = inside;
    else
        hot_ = inside;
    UPDATE();
}

void KIVBITMAPBUTTON::mouseReleaseEvent(QMouseEvent *e)
{
    // Released over the button (a drag out clears pressed): that is the click.
    if (e->button() == Qt::LeftButton && pressed_ && OWNER() && platform::gui::hasCommand(OWNER(), NAMESYM())) {
        // The command can delete this object; the QPointer then turns null and stops the code
        // below from using it.
        QPointer<KIVBITMAPBUTTON> self(this);
        notifyClick();
        if (!self)
            return; // the owner's command closed the window the button was on
        setFocus(Qt::MouseFocusReason);
    }
    KIVCUSTOMTEXTCNTRL::mouseReleaseEvent(e);
    e->accept();
    // Cleared only after the command has run, because the click test above needs it. The button
    // therefore keeps its pushed state while the command is at work.
    pressed_ = false;
    UPDATE();
}

void KIVBITMAPBUTTON::leaveEvent(QEvent *e)
{
    KIVCUSTOMTEXTCNTRL::leaveEvent(e);
    // Only the hot look ends here; a press in progress is left to the move and release handlers.
    if (hot_) {
        hot_ = false;
        UPDATE();
    }
}

void KIVBITMAPBUTTON::focusInEvent(QFocusEvent *e)
{
    focused_ = true;
    UPDATE();
    KIVCUSTOMTEXTCNTRL::focusInEvent(e);
}

void KIVBITMAPBUTTON::focusOutEvent(QFocusEvent *e)
{
    focused_ = false;
    // A Space held while the focus leaves makes no click.
    if (spaceDown_) {
        spaceDown_ = false;
        pressed_ = false;
    }
    UPDATE();
    KIVCUSTOMTEXTCNTRL::focusOutEvent(e);
}

void KIVBITMAPBUTTON::keyPressEvent(QKeyEvent *e)
{
    // One click for every key press: a held key's repeats make none.
    switch (e->key()) {
    case Qt::Key_Space:
        // Space only arms the button; the click comes with its release. A Space with a modifier
        // held does not arm it, so its release clicks nothing.
        if (!e->isAutoRepeat() && e->modifiers() == Qt::NoModifier) {
            spaceDown_ = true;
            pressed_ = true;
            UPDATE();
        }
        // Accepted for repeats and modified presses too, so the owner does not see a Space meant
        // for the button.
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter click at once on the press, without a pushed look. After the command
        // only the event is touched, not the button.
        if (!e->isAutoRepeat())
            notifyClick();
        e->accept();
        return;
    default:
        KIVCUSTOMTEXTCNTRL::keyPressEvent(e);
    }
}

void KIVBITMAPBUTTON::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space) {
        e->accept();
        // A held key sends repeated releases as well; skipping them keeps the button pushed in
        // until the real one. Without spaceDown_ the press was not armed here, or the focus left
        // in between.
        if (e->isAutoRepeat() || !spaceDown_)
            return;
        // The state is cleared before the command runs, since the button may no longer exist when
        // notifyClick returns.
        spaceDown_ = false;
        pressed_ = false;
        UPDATE();
        notifyClick();
        return;
    }
    KIVCUSTOMTEXTCNTRL::keyReleaseEvent(e);
}

} // namespace library
