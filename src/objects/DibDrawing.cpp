/*
 * Draws pictures stretched to a rectangle, from a file through the shared picture cache or from an
 * image the caller holds. _STRETCHDIB adds only the file check and the decoding, then leaves the
 * drawing to _STRETCHDIBPTR. _STRETCHDIBTC fetches a keyed picture for the given angle instead.
 */
#include "objects/DibDrawing.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"
#include "render/ImageDrawing.h"
#include "render/PictureCache.h"

#include <QPainter>

namespace objects {

using platform::imaging::Image;

bool _STRETCHDIBTC(QPainter &painter, int x, int y, int width, int height, const QString &fileName, int degrees)
{
    if (width == 0 || height == 0)
        return false;
    return render::detail::drawKeyedFrame(painter, x, y, width, height, render::pictureCache().keyed(fileName, degrees));
}

bool _STRETCHDIBPTR(QPainter &painter, int x, int y, int width, int height, const Image &picture)
{
    if (picture.isNull() || width == 0 || height == 0)
        return false;
    // Its transparent parts are drawn as transparent, not as the colour a transparent
    // pixel happens to hold (black, mostly): they show what lies beneath.
    const QImage pixels = picture.toQImage();
    // The painter belongs to the caller and may carry another composition mode, so the change is
    // kept between save and restore.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    platform::imaging::drawStretched(painter, pixels, x, y, width, height,
                                     painter.testRenderHint(QPainter::SmoothPixmapTransform));
    painter.restore();
    return true;
}

bool _STRETCHDIB(QPainter &painter, int x, int y, int width, int height, const QString &fileName)
{
    if (!platform::File(fileName))
        return false;
    return _STRETCHDIBPTR(painter, x, y, width, height, render::pictureCache().decoded(fileName));
}

} // namespace objects
