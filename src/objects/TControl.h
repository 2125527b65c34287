#pragma once
// TCONTROL: the control of a frame image object. Its picture is laid over whatever lies
// beneath it on the card, with every pixel of the key colour RGB(220,196,223) left
// transparent. A child window would hide the card beneath it, so the control composes
// the whole card into an image (EXPOSEIT), copies the piece under its client area and
// draws its frame picture over that, read from its file. The result is kept between
// paints and made again when anything it is drawn from has changed. The card beneath
// comes from the card the frame lies on, drawn by the card renderer: never from the
// other controls.
#include "objects/ObjectControl.h"
#include "render/CardRenderer.h"
#include "render/PictureCache.h"

#include "platform/imaging/Image.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace objects {

class TCONTROL : public QWidget, public ObjectControl
{
    Q_OBJECT
public:
    // The card the frame lies on as it stands now: its boxes placed on the canvas the
    // frame lies on (NTOPY high: Card::geometry().topY; NENDX wide: the card's width).
    using CardSource = std::function<card::Card()>;

    // A child of parent (the editor's canvas) with that id (4700 + slot) at the geometry;
    // card gives the card it lies on, which it composes beneath itself (may be empty:
    // then nothing lies beneath the frame), with the pictures of cache. A file name given
    // here is decoded at once, without a word and without the "assets\" lookup, and
    // FILENAME stays empty.
    TCONTROL(CardSource card, QWidget *parent, int id, const QRect &geometry, const QString &fileName = QString(),
             bool thinBorder = true, render::PictureCache &cache = render::pictureCache());
    ~TCONTROL() override; // DESTROY

    int controlId() const { return id_; }
    // The slot the frame shows (its id less 4700).
    int slot() const { return id_ - 4700; }
    // The card the frame lies on as it stands now; an empty card when it has none.
    card::Card cardBeneath() const { return card_ ? card_() : card::Card(); }

    // The path of the frame picture last accepted.
    QString FILENAME() const { return frameFile_; }
    // The user's choice of a frame picture: the name itself when that file exists, else
    // the file of that name in "assets\" below the default folder; found nowhere:
    // nothing changes and nothing is said. A file that is no readable picture (or whose
    // 32-bit copy is not 32 bits per pixel) is refused with the warning "Invalid image
    // file" / "File chosen is invalid for use as frame image.", and the picture and
    // path stay. Not repainted. Answers the accepted path, or an empty text when the
    // picture was not taken.
    QString FILENAME(const QString &fileName);

    bool IMAGEFIT() const { return fit_; }
    void IMAGEFIT(bool fit);
    // Degrees the frame picture is turned by (0, 90, 180, 270; +90 clockwise).
    void ROTATION(int degrees);
    int ROTATION() const { return rotation_; }
    // The unturned picture's size; 0 without one.
    int IMAGEWIDTH() const { return picture_.width(); }
    int IMAGEHEIGHT() const { return picture_.height(); }

    // Renders every object of the card into the painter (card-area pixels, origin top
    // left), in the card's layer order, leaving out this frame itself.
    void EXPOSEIT(QPainter &painter);
    // The card as the frame sees it beneath: NENDX x NTOPY, white, every object drawn.
    // A null image when there is no card, or no card area.
    QImage composeCard();
    // The client area as painted: the piece of the composed card under the client area
    // with the frame picture over it. A card that is null leaves the piece white.
    // cardOrigin: where the image's top-left corner lies on the card, for an image that
    // holds only a piece of it.
    QImage __DRAW(const QImage &card, QPoint cardOrigin = QPoint());
    // Fills the client area with the button face colour (the control's own painting
    // does not use it).
    void __DRAWBACKGROUNDDC(QPainter &painter);

    // ObjectControl: the Object content is the frame file name. Loading a saved layout
    // sets it without a word (found in "assets\" as FILENAME finds it): an unreadable or
    // missing picture leaves the frame without one but keeps its name, so saving writes
    // the layout back as it was.
    Kind controlKind() const override { return Kind::FrameImage; }
    QWidget *widget() const override { return const_cast<TCONTROL *>(this); }
    QString content() const override { return FILENAME(); }
    void setContent(const QString &content) override;

protected:
    void paintEvent(QPaintEvent *event) override; // EXPOSE
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The framework origin's left edge.
    int originX() const;
    // The canvas the frame lies on: NENDX x NTOPY.
    static QSize canvasOf(const card::Card &card);
    // A key to everything the client area is painted from (CardRenderer::drawingKey).
    QByteArray clientKey(const card::Card &card) const;
    QImage composeCard(const card::Card &card);
    // The card beneath composed over that piece of the canvas alone (its top-left corner is
    // the image's), clipped to the canvas; null when the piece lies off it.
    QImage composePiece(const card::Card &card, const QRect &piece);
    // The piece of the canvas under the client area.
    QRect clientPiece() const;

    int id_ = 0;
    bool thinBorder_ = true;
    CardSource card_;                   // OWN: the card of the editor holding it
    render::PictureCache *cache_;
    platform::imaging::Image picture_;  // PBITMAP: the 32-bit copy of the frame picture
    QString frameFile_;                 // CFRAMEFILE
    bool fit_ = false;                  // LFIT
    int rotation_ = 0;                  // NROTATION
    render::KeptImage composed_;                // the client area as last painted
};

} // namespace objects
