#pragma once
// DECONTROL: the control of a rotatable text field on the editor's canvas: plain text
// lines turned a quarter turn, in one font and colour, on a pale-yellow box. The preview
// and the printed card draw the same text themselves, without the box
// (drawRotatableText).
#include "card/ObjectDescriptor.h"
#include "objects/ObjectControl.h"

#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

namespace objects {

class DECONTROL : public QWidget, public ObjectControl
{
    Q_OBJECT
public:
    static inline const QColor kBoxColour{245, 249, 185};

    // A child of parent (the editor's canvas) with that id (3300 + slot) at the geometry.
    // It starts with side "C" and the default specification until SETFONT.
    DECONTROL(QWidget *parent, int id, const QRect &geometry);

    // The object half of the editor's DESCLOAD: the field of a slot from its Object
    // descriptor, id 3300 + slot, at the geometry the editor works out for the
    // descriptor (parent coordinates): SETFONT with its Font specification and side "R"
    // when its side letter is "R", else "L"; CALIGN "R" or "L" when its alignment letter
    // is that letter, else "C"; tooltip "Rotatable text"; disabled, not shown, empty text. Nothing for a
    // blank descriptor. The caller gives it the slot's text and shows it.
    static DECONTROL *fromDescriptor(QWidget *parent, const card::ObjectDescriptor &descriptor, int slot, const QRect &geometry);
    // Font specification, side and alignment as fromDescriptor takes them from the
    // descriptor; answers whether any of them changed. Does not repaint.
    bool showDescriptor(const card::ObjectDescriptor &descriptor);

    int controlId() const { return id_; }

    QString CROT;   // side letter: "R" reads downward, "L" upward
    QString CFNT;   // Font specification, 51 characters
    QString CALIGN; // "L" start, "R" end, anything else centred
    QString CTEXT;  // the text, lines separated by line breaks

    // An empty (or blank) specification restores the default "10-1380000Arial" one; a
    // side is taken only when it is one of "C", "L", "R". Does not repaint.
    void SETFONT(const QString &spec = QString(), const QString &side = QString());

    // The box and the text in client coordinates: the text's first line 2 pixels inside
    // the right ("R") or left ("L") edge, from, around or up to the reference row of the
    // alignment. Nothing but the box while the side is neither "R" nor "L".
    void DRAW(QPainter &painter);

    // Draws the field on the card without its box (the preview, the card picture that
    // printing plays, the card beneath a frame): box is the control's box in card pixels,
    // origin at the card's top left; the look comes from the slot's descriptor, the text
    // is CTEXT (drawRotatableField).
    void METADESC(QPainter &painter, const QRect &box, const card::ObjectDescriptor &descriptor) const;

    // ObjectControl: the content is the plain text.
    Kind controlKind() const override { return Kind::RotatableText; }
    QWidget *widget() const override { return const_cast<DECONTROL *>(this); }
    QString content() const override { return CTEXT; }
    void setContent(const QString &content) override;

protected:
    void paintEvent(QPaintEvent *event) override; // EXPOSE

private:
    int id_;
};

} // namespace objects
