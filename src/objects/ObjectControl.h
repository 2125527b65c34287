#pragma once
// What the card editor needs of every live object control, whatever its kind: the
// widget it shows on the editor's canvas, its kind, and the content that saving
// stores in the slot's memo field. The controls themselves (plain image, frame image,
// rich-text field, rotatable text field) derive from this and from their Qt widget.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace objects {

class ObjectControl
{
public:
    // Code that holds a live control tells the kind by the control, not the descriptor.
    enum class Kind { Image, FrameImage, RichText, RotatableText };

    virtual ~ObjectControl();

    virtual Kind controlKind() const = 0;
    // The control's widget, a child of the editor's canvas. Its geometry is the object's
    // box in the canvas's own (top-left) coordinates.
    virtual QWidget *widget() const = 0;
    // The Object content: the picture file name of an image (FILENAME), the plain text
    // of a rotatable text field (CTEXT), the RTF of a rich-text field (VALUE).
    virtual QString content() const = 0;
    virtual void setContent(const QString &content) = 0;

    bool isImage() const { return controlKind() == Kind::Image || controlKind() == Kind::FrameImage; }
};

// A reference to a control that empties itself when the control goes (a rebuild of the
// controls, the window closing), so code holding a selection never reaches a deleted
// control. It watches the control's widget; while the widget is being destroyed the
// control is already gone, and the reference reads empty then too.
class ControlPointer
{
public:
    ControlPointer() = default;
    ControlPointer(ObjectControl *control) : widget_(control ? control->widget() : nullptr) {}

    ObjectControl *get() const { return dynamic_cast<ObjectControl *>(widget_.data()); }
    QWidget *widget() const { return get() ? widget_.data() : nullptr; }
    operator ObjectControl *() const { return get(); }
    ObjectControl *operator->() const { return get(); }

private:
    QPointer<QWidget> widget_;
};

} // namespace objects
