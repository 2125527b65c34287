#include "objects/AControl.h"

#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "render/ObjectPainters.h"

#include <QMouseEvent>

namespace objects {

ACONTROL::ACONTROL(QWidget *owner, int id, const QRect &geometry, bool thinBorder)
    : KIVPAINTLIBCTRL(owner, id, geometry, thinBorder)
{
}

QString ACONTROL::FILENAME(const QString &fileName)
{
    const QString path = acceptedImagePath(fileName);
    if (path.isEmpty())
        return QString();
    // Decoded before the picture shown is given up, so a refused file costs the card
    // nothing.
    std::optional<platform::ERROR> failure;
    platform::imaging::Image decoded = KIVPAINTLIB::decodeFile(path, &failure);
    if (decoded.isNull()) {
        refusePicture(failure, QStringLiteral("File chosen is invalid for use as image."));
        return QString();
    }
    imageFile_ = path;
    rotation_ = 0;
    IMAGE()->createFromDecodedFile(std::move(decoded));
    IMAGE()->USEGDI(true);
    return path;
}

void ACONTROL::setContent(const QString &content)
{
    rotation_ = 0;
    const QString path = acceptedImagePath(content);
    if (path.isEmpty()) {
        // The picture is nowhere to be found on this machine: the object stays blank,
        // but the layout keeps the name, so saving does not lose it.
        imageFile_ = content;
        IMAGE()->DESTROY();
        return;
    }
    imageFile_ = path;
    IMAGE()->CREATEFROMFILE(path);
    IMAGE()->USEGDI(true);
}

void ACONTROL::__DRAWCONTROL(QPainter &painter)
{
    if (contentsRect() != rect().adjusted(1, 1, -1, -1)) {
        KIVPAINTLIBCTRL::__DRAWCONTROL(painter);
        return;
    }
    __DRAWBACKGROUNDDC(painter);
    if (!ISVALID())
        return;
    const KIVPAINTLIB &image = *IMAGE();
    const platform::imaging::Image &shown = image.PDIBOBJECT();
    render::PictureSource source;
    source.shown = shown;
    source.fitFrom = shown.size();
    source.fits = IMAGEFIT();
    source.opaque = !image.ISTRANSPARENT() && shown.hasAlpha();
    // The painter counts from the client area's corner, inside the border.
    render::drawPicture(painter, render::PictureKind::Plain, render::PicturePlacement::EditMode,
                        QRect(QPoint(-1, -1), size()), source);
}

void ACONTROL::ROTATION(int degrees)
{
    // Quarter turns are exact, so turning by the difference shows what turning the
    // unturned picture would.
    const int turn = ((degrees - rotation_) % 360 + 360) % 360;
    rotation_ = ((degrees % 360) + 360) % 360;
    if (turn)
        IMAGE()->ROTATEDEG(turn, 0);
}

void ACONTROL::mousePressEvent(QMouseEvent *event)
{
    KIVPAINTLIBCTRL::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        setEnabled(false);
}

} // namespace objects
