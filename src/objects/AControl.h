#pragma once
// ACONTROL: the control of a plain image object on the card (and the picture of the
// image library dialog): the image view control with a picture file name, looked up
// again in the image library folder "assets\" below the default folder when the stored
// path no longer exists, and a right-button press that hands the mouse to the window
// beneath (the control disables itself, so the editor gets the rest of the click).
#include "objects/KivPaintLibCtrl.h"
#include "objects/ObjectControl.h"
#include "render/PictureFiles.h"

#include <QString>

namespace objects {

// Where an image object finds its picture file (see render/PictureFiles.h).
using render::acceptedImagePath;

class ACONTROL : public KIVPAINTLIBCTRL, public ObjectControl
{
    Q_OBJECT
public:
    // The card editor creates one per plain image slot with id 4100 + slot and a thin
    // border; the image library dialog without.
    ACONTROL(QWidget *owner, int id, const QRect &geometry, bool thinBorder = true);

    bool LPOINTIN = false;

    // The path of the picture file last accepted.
    QString FILENAME() const { return imageFile_; }
    // The user's choice of a picture (a dropped file, a scan, the image chooser): loads
    // it and answers the accepted path, or an empty text when the file was found
    // nowhere (nothing changes then, and nothing is said). A file that exists but is no
    // picture the program can read is refused with the warning "Invalid image file",
    // and the object keeps its picture and path. The control is not repainted.
    QString FILENAME(const QString &fileName);

    // ObjectControl: the Object content is the file name. Loading a saved layout sets it
    // without a word (found in "assets\" as FILENAME finds it): an unreadable or missing
    // picture leaves the object blank but keeps its name, so saving writes the layout
    // back as it was.
    Kind controlKind() const override { return Kind::Image; }
    QWidget *widget() const override { return const_cast<ACONTROL *>(this); }
    QString content() const override { return FILENAME(); }
    void setContent(const QString &content) override;

    // A card's picture (the control with its thin border) is drawn by the picture
    // painter in its edit-mode placement; the image library's (without) as every image
    // view control draws.
    void __DRAWCONTROL(QPainter &painter) override;

    // The quarter turn the picture shows (0, 90, 180 or 270 degrees, clockwise), as the
    // card editor's descriptor stores it. Setting it turns the picture from the turn it
    // shows now, so a picture is never turned twice; a new picture (FILENAME,
    // setContent) starts unturned.
    int ROTATION() const { return rotation_; }
    void ROTATION(int degrees);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString imageFile_; // CIMAGEFILE
    int rotation_ = 0;
};

} // namespace objects
