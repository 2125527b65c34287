#pragma once
// The live object controls of an open card: made from the slots' descriptors, rebuilt
// after the slots were reordered, shown and hidden by the editor's mode, and added by the
// add-object commands. The editor's methods that do this (IMAGELOAD, __RELOAD, ADDIMAGE
// ...) are defined in CardObjects.cpp; this header holds what they share with the rest
// of the editor and with the tests.
#include "card/ObjectDescriptor.h"
#include "editor/LayoutSlots.h"

#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace objects {
class ObjectControl;
}

namespace editor {

class VELLORAS;

// The control of a loaded slot, of the kind its descriptor names, placed on the editor's
// canvas, disabled and not yet shown; nullptr for an empty descriptor. What loading
// installs as its control maker.
objects::ObjectControl *makeSlotControl(VELLORAS &editor, const card::ObjectDescriptor &descriptor, int slot);

// Turns a freshly loaded image control as its descriptor's rotation says (its
// ROTATION, a plain picture's and a frame's alike). Other controls are left alone.
void applyStoredRotation(objects::ObjectControl &control, const card::ObjectDescriptor &descriptor);

// A picture of the card that cannot be shown: its name as the layout holds it, and
// whether the file was found at all (found, it is no picture the program can read).
struct UnshownPicture
{
    QString name;
    bool found = false;
};
// The pictures of the editor's image and frame objects that show nothing, each name
// once, in slot order. A file is looked for where the objects look for it (its own
// path, then "assets" below the default folder); whether a found one can be read only
// its control can tell, so a slot without a control is judged by its file alone.
std::vector<UnshownPicture> unshownPictures(const VELLORAS &editor);

// Shows, hides, enables and disables every object control as the editor's mode wants
// them: select mode shows everything but the background pictures (the window paints
// those), text mode the same with the rich-text fields enabled, background mode only the
// plain background pictures, preview mode nothing (the window paints the whole card).
void applyModeToControls(VELLORAS &editor);
// Stacks the object controls as the editor's mode wants them: the pictures over the
// texts, slot 1 in front; in text mode the rich-text field being edited over them all.
void stackControls(VELLORAS &editor);

// Disables an object control so that the window gets the mouse over it, without the
// greyed look: a disabled control looks as it prints.
void disableForMouse(QWidget *control);
// Stores a new control in its slot, shows it and leaves the mouse to the window.
void install(VELLORAS &editor, int slot, objects::ObjectControl *control);

// Where the add commands put a new object, in descriptor coordinates. point is the
// placement point (canvas, bottom-up) or none; endX and topY the card extent NENDX and
// NTOPY; bar the scroll-bar allowance (17 or 0). Every new box is 50 x 50 pixels.
// A picture keeps 2 pixels (plus the margin) free at the right and top edges, a rich-text
// field 22 at the left and bottom and 26 at the right and top. The box always lies on
// the card, above the scroll-bar strip as well.
QPoint imagePlacement(const std::optional<QPoint> &point, int endX, int topY, int margin, int bar);
// A rotatable text field as a picture, except that a point less than 2 pixels right of
// the margin goes to the margin.
QPoint rotatablePlacement(const std::optional<QPoint> &point, int endX, int topY, int margin, int bar);
QPoint richTextPlacement(const std::optional<QPoint> &point, int endX, int topY, int bar);

} // namespace editor
