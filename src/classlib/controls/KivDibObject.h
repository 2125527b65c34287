#pragma once
// A drawing object that paints a packed device-independent bitmap onto its window, at its
// origin, stretched to its size or at the bitmap's own size when its width or height is 0.
#include "classlib/controls/KivImage.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRgb>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace library {

// The framework's drawing object: a shape at an origin in its window's client area,
// painted with the window whenever the window paints. A window shows all the objects
// attached to it, in the order they were attached, each over the ones before.
class SHAPEOBJECT : public QObject
{
public:
    SHAPEOBJECT(QPoint origin, QSize size) : origin_(origin), size_(size) {}
    ~SHAPEOBJECT() override;

    QPoint ORIGIN() const { return origin_; }
    QSize SIZE() const { return size_; }
    QWidget *WINDOW() const { return window_; }
    // Attaches the object to the window it is drawn in (none for null).
    void __SETWINDOW(QWidget *window);
    // Paints the object on its window now.
    void DRAW();
    // Leaves the window: nothing more is drawn.
    virtual void DESTROY() { __SETWINDOW(nullptr); }

    // Paints the object with a painter on its window's client area.
    virtual void paint(QPainter &painter) = 0;

private:
    // The part of the window the object covers (a negative width or height counted by
    // its size), kept within the numbers a rectangle can hold.
    QRect area() const;

    QPoint origin_;
    QSize size_;
    QPointer<QWidget> window_;
};

class KIVDIBOBJECT : public SHAPEOBJECT
{
public:
    // Without a size the object takes the bitmap's (a top-down bitmap's height counted
    // as the positive number of its rows, a count past the largest size as that size).
    // The object owns the bitmap from here on.
    KIVDIBOBJECT(QPoint origin, std::optional<QSize> size, std::shared_ptr<KIVDIB> dib);

    const std::shared_ptr<KIVDIB> &DIB() const { return dib_; }
    // Destroys the bitmap (its memory is freed) and leaves the window.
    void DESTROY() override;
    // The colours of the bitmap's colour table, the palette it is painted with; empty for
    // a bitmap without one.
    QList<QRgb> PALETTE() const;

    void paint(QPainter &painter) override;

private:
    std::shared_ptr<KIVDIB> dib_;
};

// The palette of a packed bitmap with a 40-byte header: one colour for each entry of its
// colour table; empty for none, for a 12-byte header and for a table the block does not hold.
QList<QRgb> dibPalette(HGLOBAL dib);
// The packed bitmap as a picture, rows top first; a null image when the block is damaged
// (its header, colour table or rows do not fit in it) or its pixels are of a kind that
// cannot be read.
QImage dibPicture(HGLOBAL dib);
// Paints the bitmap with its top-left corner at (x, y): at its own size when width or
// height is 0, else stretched to width x height. False, with nothing painted, for a
// bitmap that cannot be read.
bool paintDib(QPainter &painter, HGLOBAL dib, int x, int y, int width, int height);

} // namespace library
