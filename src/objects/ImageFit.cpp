#include "objects/ImageFit.h"

#include "objects/AControl.h"
#include "objects/TControl.h"
#include "platform/runtime/Error.h"
#include "render/ImageDrawing.h"
#include "render/ObjectPainters.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace objects {

using platform::imaging::Image;

namespace {

// The box and the picture's size as shown, of a plain or frame image control.
std::optional<std::pair<QSize, QSize>> zoomInput(const ObjectControl *control)
{
    if (const auto *plain = dynamic_cast<const ACONTROL *>(control))
        return std::pair(plain->size(), QSize(plain->IMAGEWIDTH(), plain->IMAGEHEIGHT()));
    if (const auto *frame = dynamic_cast<const TCONTROL *>(control))
        return std::pair(frame->size(), QSize(frame->IMAGEWIDTH(), frame->IMAGEHEIGHT()));
    return std::nullopt;
}

} // namespace

int GETZOOMWIDTH(const ObjectControl *control)
{
    const auto in = zoomInput(control);
    return in ? render::fittedSize(in->first, in->second).width() : 100;
}

int GETZOOMHEIGHT(const ObjectControl *control)
{
    const auto in = zoomInput(control);
    return in ? render::fittedSize(in->first, in->second).height() : 100;
}

QSize DIBFITTOWINDOWSIZE(const QSize &picture, const QSize &clientArea)
{
    return render::windowFitSize(picture, clientArea);
}

void DIBSHOWFITTOWINDOWINDC(const Image &picture, const QWidget *window, QPainter &painter)
{
    if (picture.isNull() || !window)
        return;
    const QSize drawn = DIBFITTOWINDOWSIZE(picture.size(), window->contentsRect().size());
    picture.stretchDraw(painter, 0, 0, drawn.width(), drawn.height());
}

void DIBSHOWFITTOWINDOW(const Image &picture, QWidget *window)
{
    if (picture.isNull() || !window || !window->testAttribute(Qt::WA_WState_InPaintEvent))
        return;
    QPainter painter(window);
    if (!painter.isActive())
        return;
    // The client area's top-left corner, inside any frame the window draws.
    painter.translate(window->contentsRect().topLeft());
    DIBSHOWFITTOWINDOWINDC(picture, window, painter);
}

QImage DIBCOPYSCREENTOBITMAP(int left, int top, int right, int bottom)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    const QSize size = screen->geometry().size();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, size.width());
    bottom = std::min(bottom, size.height());
    if (right <= left || bottom <= top)
        return QImage();
    return screen->grabWindow(0, left, top, right - left, bottom - top).toImage();
}

Image DIBCREATEFROMRESOURCE(const QString &name)
{
    if (name.startsWith(QLatin1Char(':'))) {
        // Qt's resources are not files the decoder can open: Qt reads them.
        QImageReader reader(name);
        const QImage image = reader.read();
        try {
            return Image::fromQImage(image);
        } catch (const platform::ERROR &) {
            return Image();
        }
    }
    try {
        return Image::fromFile(name);
    } catch (const platform::ERROR &) {
        return Image();
    }
}

} // namespace objects
