#pragma once
// Free functions the image object leans on: drawing a picture scaled down to fit a
// window, the size an image object control's picture is fitted to, copying a piece of
// the screen, and pictures from the program's resources.
#include "platform/imaging/Image.h"

#include <QImage>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

namespace objects {

class ObjectControl;

// The width and height at which the picture of an image object control (plain or
// frame) is drawn when the object is set to fit its box: render::fittedSize of the
// control's size and its picture as shown. 100 for anything that is no image object
// control; 0 when the control holds no picture (nothing is to be drawn then).
int GETZOOMWIDTH(const ObjectControl *control);
int GETZOOMHEIGHT(const ObjectControl *control);

// The size a picture is drawn at to fit a client area: its own size when it fits,
// else scaled down by the larger of the two ratios, aspect kept, truncated. The box is
// one pixel wider and taller than the client area, as the program has always measured
// it. An empty picture fits at 0 x 0.
QSize DIBFITTOWINDOWSIZE(const QSize &picture, const QSize &clientArea);

// Draws the picture at that size at the painter's origin (the client area's top-left
// corner); the rest of the area is left as it is. The client area is the window's
// contents rectangle.
void DIBSHOWFITTOWINDOWINDC(const platform::imaging::Image &picture, const QWidget *window, QPainter &painter);
// The same drawn into the window itself, from within its own painting (its paint event,
// or a grab or render of it); at any other time it draws nothing.
void DIBSHOWFITTOWINDOW(const platform::imaging::Image &picture, QWidget *window);

// The screen rectangle (left, top, right, bottom, screen pixels), cut back to the
// primary screen; a null image when nothing is left or there is no screen to copy.
QImage DIBCOPYSCREENTOBITMAP(int left, int top, int right, int bottom);

// A picture among the program's resources (":/..." paths) or any readable file; the
// empty picture when there is none or it cannot be decoded.
platform::imaging::Image DIBCREATEFROMRESOURCE(const QString &name);

} // namespace objects
