#pragma once
// An owner-painted push button showing a picture of an image list beside its caption.
// It follows the pointer (hot), the mouse button (pressed), the focus and the enabled
// state, and tells its owner of a click by running the owner's command that bears the
// button's name.
#include "classlib/controls/KivCustomTextCntrl.h"

#include <QList>
#include <QPixmap>
#include <QRect>

#include <memory>

namespace library {

// The pictures a button shows, all of one size: 0 normal, 1 pressed, 2 hot, 3 disabled.
class ImageList
{
public:
    explicit ImageList(QSize iconSize) : iconSize_(iconSize) {}
    // Adds a picture (scaled to the list's size when it is another); answers its index.
    int ADD(const QPixmap &picture);
    int IMAGECOUNT() const { return int(images_.size()); }
    QSize ICONSIZE() const { return iconSize_; }
    QPixmap image(int index) const { return images_.value(index); }

private:
    QSize iconSize_;
    QList<QPixmap> images_;
};

// Where the caption sits; the picture takes the opposite side, or both are centred.
enum class CaptionPos { TOP, LEFT, BOTTOM, RIGHT, CENTER };
// The symbol's position; none for a text that names no position.
std::optional<CaptionPos> captionPosFromSymbol(const QString &symbol);
QString captionPosSymbol(CaptionPos pos);

// The caption's place in the content area for a caption of that size: 8 pixels from the
// edge it sits at, centred the other way (free space halved, rounding down); an empty
// caption takes the content area less 6 on every side. A pushed-in or disabled button
// shows its content 2 pixels lower, an empty caption's place aside.
QRect captionPlace(const QRect &content, const QSize &caption, bool emptyCaption, CaptionPos pos, bool lowered);
// The picture's place, on the side opposite the caption.
QRect imagePlace(const QRect &content, const QSize &image, CaptionPos pos, bool lowered);
// Which picture an enabled button shows: the pressed one, else the hot one, else the
// normal one, each falling back to the last the list has; -1 for an empty list.
int buttonImageIndex(int count, bool pressed, bool hot);
// The push button's visual-style state: pressed 3, hot 2, focused (defaulted) 5,
// disabled 4, normal 1, in that order of precedence.
int buttonThemeState(bool pressed, bool hot, bool focused, bool enabled);

class KIVBITMAPBUTTON : public KIVCUSTOMTEXTCNTRL
{
    Q_OBJECT
    Q_PROPERTY(QString CAPTIONPOS READ CAPTIONPOS WRITE setCAPTIONPOS)
    Q_PROPERTY(bool USEXPTHEME READ USEXPTHEME WRITE setUSEXPTHEME)
public:
    KIVBITMAPBUTTON(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style = 0);

    void DRAW(QPainter &dc) override;

    QString CAPTIONPOS() const { return captionPosSymbol(captionPos_); }
    // A text that names no position leaves the position as it was.
    QString setCAPTIONPOS(const QString &symbol);
    CaptionPos captionPosition() const { return captionPos_; }

    std::shared_ptr<const ImageList> IMAGELIST() const { return images_; }
    std::shared_ptr<const ImageList> setIMAGELIST(std::shared_ptr<const ImageList> list);

    // Draw frame and caption in the visual style when one is bound; without one the
    // classic look stays, whatever this says.
    bool USEXPTHEME() const { return useTheme_; }
    bool setUSEXPTHEME(bool on);

    bool isPressed() const { return pressed_; }
    bool isHot() const { return hot_; }
    bool isFocused() const { return focused_; }

    // A click made by a program: the owner hears of it as of a click of the user.
    Q_INVOKABLE void CLICK();
    // Shows the button pushed in or not; the hot look goes.
    void SETSTATE(bool pressed);
    Q_INVOKABLE void DRAWDISABLED() {}

    virtual void _DRAWFOCUS(QPainter &dc);
    virtual void _DRAWBACKGROUND(QPainter &dc);
    virtual void _DRAWCONTROL(QPainter &dc);
    virtual void _DRAWIMAGE(QPainter &dc);
    virtual void _DRAWTEXT(QPainter &dc);
    // An 8 x 8 checkerboard brush.
    static QBrush _GETHALFTONEBRUSH();
    // The caption's and the picture's places, the caption measured in the painter's font.
    virtual QRect _CALCTEXTRECT(QPainter &dc);
    virtual QRect _CALCIMAGERECT(QPainter &dc);
    // The content area: the whole client area here.
    virtual QRect _GETCLIENTRECT() const;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    // Whether frame and caption are drawn in the visual style.
    bool themed() const;

    std::shared_ptr<const ImageList> images_;
    bool pressed_ = false;
    CaptionPos captionPos_ = CaptionPos::CENTER;
    bool focused_ = false;
    bool hot_ = false;
    bool useTheme_ = false;

private:
    // Runs the owner's command named after the button, when the owner has one.
    void notifyClick();
    void grabMnemonic();

    int mnemonicId_ = 0;
    bool spaceDown_ = false;
};

} // namespace library
