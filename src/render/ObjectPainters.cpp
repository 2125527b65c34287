/*
 * Picks the rectangle a picture takes for its kind and placement and draws it there. drawPicture
 * asks pictureRect first and draws nothing when no rectangle comes back. Edit mode goes through
 * editModeRect and is clipped to the inside of the control's border; the other placements are
 * measured with fittedSize and drawn through the picture cache. Nothing is remembered between
 * calls.
 */
#include "render/ObjectPainters.h"

#include "render/ImageDrawing.h"

#include <QPainter>

#include <algorithm>

namespace render {

using platform::imaging::Image;

// A picture of 200 x 100 in a client area of 99 x 99 is measured against 100 x 100: the ratios are
// 2 and 1, the scale is 0.5 and the result 100 x 50, one pixel wider than the area itself.
QSize windowFitSize(const QSize &picture, const QSize &clientArea)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSize(0, 0);
    const double boxWidth = clientArea.width() + 1;
    const double boxHeight = clientArea.height() + 1;
    double scale = 1.0;
    if (picture.width() > boxWidth || picture.height() > boxHeight) {
        // A control one pixel wide has a client width of -1 and so a box width of 0; this test
        // must come before the divisions below.
        if (boxWidth <= 0 || boxHeight <= 0)
            return QSize(0, 0);
        scale = 1.0 / std::max(picture.width() / boxWidth, picture.height() / boxHeight);
    }
    // Truncation can bring a thin picture down to nothing: 1000 x 1 in a 99 x 99 area gives 100 x
    // 0, which editModeRect answers with no rectangle.
    return QSize(int(scale * picture.width()), int(scale * picture.height()));
}

QSize frameFitSize(const QSize &picture, const QSize &clientArea)
{
    const int iw = picture.width(), ih = picture.height();
    if (iw <= 0 || ih <= 0)
        return QSize(0, 0);
    const int nW = clientArea.width(), nH = clientArea.height();
    // A side that fits counts as 1.0, so the minimum never enlarges. For 300 x 100 in 150 x 80 the
    // ratios are 0.8 and 0.5, giving 150 x 50.
    const double rv = ih > nH ? double(nH) / ih : 1.0;
    const double rh = iw > nW ? double(nW) / iw : 1.0;
    const double r = std::min(rv, rh);
    return QSize(int(iw * r), int(ih * r));
}

namespace {

// Inside the control's one-pixel border, where its client area lies.
QRect insideBorder(const QRect &box) { return box.adjusted(1, 1, -1, -1); }

std::optional<QRect> editModeRect(PictureKind kind, const QRect &box, const QSize &picture, bool fits)
{
    const QRect client = insideBorder(box);
    QSize size;
    if (kind == PictureKind::Frame)
        size = fits ? frameFitSize(picture, client.size()) : client.size();
    else
        // The plain picture's control has always stretched it by its outer size.
        size = fits ? windowFitSize(picture, client.size()) : box.size();
    if (size.width() == 0 || size.height() == 0)
        return std::nullopt;
    // A stretched plain picture starts inside the border but has the outer size, so it runs two
    // pixels past the client area to the right and below; drawPicture's clip cuts that off.
    return QRect(client.topLeft(), size);
}

} // namespace

std::optional<QRect> pictureRect(PictureKind kind, PicturePlacement placement, const QRect &box, const QSize &picture,
                                 bool fits)
{
    if (placement == PicturePlacement::EditMode)
        return editModeRect(kind, box, picture, fits);
    const int X = box.x(), top = box.y(), W = box.width(), H = box.height();
    const QSize fitted = fits ? fittedSize(box.size(), picture) : QSize();
    // Without fits the size is the invalid QSize of -1 x -1, so fits has to be tested first.
    if (fits && (fitted.width() <= 0 || fitted.height() <= 0))
        return std::nullopt;
    const int w = fits ? fitted.width() : W, h = fits ? fitted.height() : H;
    const bool printed = placement == PicturePlacement::Printed;
    switch (kind) {
    case PictureKind::Background: return QRect(X + 1, top + 1, w, h + 1);
    case PictureKind::Frame: return printed ? QRect(X + 1, top - 1, w, h) : QRect(X + 1, top - 2, w, h + 1);
    case PictureKind::Plain:
        if (printed)
            return QRect(X + 1, top - 2, w, h);
        // Only the stretched picture gives up two pixels each way: a 100 x 50 box yields 98 x 48,
        // while a fitted 80 x 40 stays 80 x 40.
        return fits ? QRect(X + 2, top, w, h) : QRect(X + 2, top, W - 2, H - 2);
    }
    return std::nullopt;
}

bool drawPicture(QPainter &painter, PictureKind kind, PicturePlacement placement, const QRect &box,
                 const PictureSource &source)
{
    const std::optional<QRect> at = pictureRect(kind, placement, box, source.fitFrom, source.fits);
    if (!at)
        return false;
    const int x = at->x(), y = at->y(), w = at->width(), h = at->height();
    if (placement == PicturePlacement::EditMode) {
        if (kind != PictureKind::Frame && source.shown.isNull())
            return false;
        painter.save();
        // Intersecting keeps a clip the caller has already set; the restore below brings it back
        // on every path.
        painter.setClipRect(insideBorder(box), Qt::IntersectClip);
        bool drawn = true;
        if (kind == PictureKind::Frame) {
            drawn = source.cache && detail::stretchKeyed(painter, x, y, w, h, *source.cache, source.file, source.rotation);
        } else if (!source.fits && source.opaque) {
            // RGB32 carries no alpha. A fitted picture takes the branch below even when opaque is
            // set.
            platform::imaging::drawStretched(painter, source.shown.toQImage().convertToFormat(QImage::Format_RGB32), x, y,
                                             w, h, painter.testRenderHint(QPainter::SmoothPixmapTransform));
        } else {
            source.shown.stretchDraw(painter, x, y, w, h);
        }
        painter.restore();
        return drawn;
    }
    // Even a plain picture, whose pixels are already in shown, needs the cache from here on.
    if (!source.cache)
        return false;
    switch (kind) {
    case PictureKind::Background:
        return detail::stretchAnded(painter, x, y, w, h, *source.cache, source.file, source.rotation);
    case PictureKind::Frame:
        return detail::stretchKeyed(painter, x, y, w, h, *source.cache, source.file, source.rotation);
    case PictureKind::Plain:
        if (source.shown.isNull())
            return false;
        detail::stretchPlain(painter, x, y, w, h, *source.cache, source.file, source.rotation, source.shown);
        // stretchPlain reports no result, so true means only that there was a picture to hand it.
        return true;
    }
    return false;
}

} // namespace render
