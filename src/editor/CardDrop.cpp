// Picture files dragged from the desktop (a file manager, the image library) onto the
// image objects of the card. The canvas is the one drop target of the editor: the
// object controls on it take no drops themselves, so every drag over the card comes
// here, and the object under the pointer is found as a click finds it, the first
// visible one in slot order.
#include "editor/CardObjects.h"
#include "editor/Velloras.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using objects::ObjectControl;

namespace editor {

namespace {

const QString kDropClient = QStringLiteral("dropClient");

// The local files a drag carries, in its order; web addresses and the like are none.
QStringList droppedFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    }
    return files;
}

// Hands the canvas's drag events to its editor.
class DropClient : public QObject
{
public:
    DropClient(VELLORAS &editor) : QObject(&editor), editor_(editor), canvas_(editor.canvas())
    {
        setObjectName(kDropClient);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The canvas is watched, not asked for: it still has events while the editor
        // around it is being taken down.
        if (watched != canvas_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // A drag without files is nothing for the card. One with files is taken in
            // (so that it is followed over the card), and shown as droppable only over
            // an image object.
            if (droppedFiles(drag->mimeData()).isEmpty()) {
                drag->ignore();
                return true;
            }
            const bool overImage = editor_.DRAGOVER(pointOf(drag));
            if (overImage || event->type() == QEvent::DragEnter)
                drag->acceptProposedAction();
            if (!overImage && event->type() == QEvent::DragMove)
                drag->ignore();
            return true;
        }
        case QEvent::DragLeave:
            editor_.DRAGLEAVE();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (editor_.DROP(pointOf(drop), droppedFiles(drop->mimeData())))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QPoint pointOf(const QDropEvent *event) const
    {
        return editor_.cardGeometry().fromWidget(event->position().toPoint());
    }

    VELLORAS &editor_;
    const QObject *canvas_;
};

bool isImageControl(const ObjectControl *control) { return control && control->isImage(); }

} // namespace

void VELLORAS::ENABLEDRAGDROPCLIENT(bool on)
{
    QObject *client = findChild<QObject *>(kDropClient, Qt::FindDirectChildrenOnly);
    if (on && !client) {
        canvas()->installEventFilter(new DropClient(*this));
    } else if (!on && client) {
        canvas()->removeEventFilter(client);
        delete client;
    }
    canvas()->setAcceptDrops(on);
}

bool VELLORAS::DRAGOVER(const QPoint &point)
{
    // Only the front-most object counts: a text field over a picture keeps the drop off
    // the picture, as it keeps a click off it.
    ObjectControl *control = __GETOBJECTBYPOINT(point);
    if (!isImageControl(control))
        return false;
    control->widget()->setEnabled(true);
    return true;
}

bool VELLORAS::DROP(const QPoint &point, const QStringList &files)
{
    bool taken = false;
    ObjectControl *control = __GETOBJECTBYPOINT(point);
    if (isImageControl(control)) {
        QApplication::beep();
        // Of several files the first is the one; the others are left alone.
        taken = takePicture(__GETLAYOUTBYOBJECT(control), files.value(0));
    }
    __DISABLEIMAGES();
    return taken;
}

void VELLORAS::DRAGLEAVE() { __DISABLEIMAGES(); }

void VELLORAS::__DISABLEIMAGES()
{
    for (int n = 1; n <= LayoutSlots::kCount; ++n) {
        ObjectControl *c = ALAYOUT()[n].control();
        if (isImageControl(c))
            disableForMouse(c->widget());
    }
}

} // namespace editor
