// The commands of the editor's context menus that change the objects of the card:
// deleting one, the rotatable text fields (adding, text, font, alignment), the image
// commands (a new frame image, fit, turn), and a picture taken for an image object.
// Also the links of the rich-text fields.
#include "card/FontSpec.h"
#include "data/TableFaults.h"
#include "editor/CardPainter.h"
#include "editor/CardObjects.h"
#include "editor/Velloras.h"
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/FontSpec.h"
#include "objects/KivPaintLib.h"
#include "objects/TControl.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"
#include "tools/EditDesc1.h"

#include <QPlainTextEdit>
#include <QPointer>

using card::ObjectDescriptor;
using objects::ObjectControl;

namespace editor {

namespace {

constexpr int kNewBox = 50;

// The object's box on the canvas and everything that shows it again: the control, the
// window beneath, and the frames, which show the card beneath them.
void showAgain(VELLORAS &e, ObjectControl &control)
{
    control.widget()->update();
    e.canvas()->repaintArea(control.widget()->geometry());
    e.__REDRAW();
}

// The selected rotatable text field and its slot; no field when the selection is none,
// another kind or not on the card.
struct SelectedField
{
    objects::DECONTROL *field = nullptr;
    int slot = 0;
};
SelectedField selectedField(const VELLORAS &e)
{
    auto *field = dynamic_cast<objects::DECONTROL *>(e.OSELEDIT().get());
    const int slot = field ? e.__GETLAYOUTBYOBJECT(field) : 0;
    return slot ? SelectedField{field, slot} : SelectedField{};
}

// The same for the selected picture or frame.
struct SelectedImage
{
    objects::ACONTROL *plain = nullptr;
    objects::TCONTROL *frame = nullptr;
    int slot = 0;
};
SelectedImage selectedImage(const VELLORAS &e)
{
    ObjectControl *c = e.OSELEDIT().get();
    SelectedImage s{dynamic_cast<objects::ACONTROL *>(c), dynamic_cast<objects::TCONTROL *>(c), 0};
    if (s.plain || s.frame)
        s.slot = e.__GETLAYOUTBYOBJECT(c);
    return s.slot ? s : SelectedImage{};
}

// The text as the dialog's edit shows it: lines by line feeds.
QString editForm(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// A picture for an image object.

bool VELLORAS::takePicture(int slot, const QString &fileName)
{
    if (slot < 1 || slot > LayoutSlots::kCount)
        return false;
    ObjectControl *control = ALAYOUT()[slot].control();
    auto *plain = dynamic_cast<objects::ACONTROL *>(control);
    auto *frame = dynamic_cast<objects::TCONTROL *>(control);
    const QString name = fileName.trimmed();
    // A file that is gone is not looked for elsewhere: the user meant this one.
    if ((!plain && !frame) || name.isEmpty() || !platform::File(name))
        return false;
    // The control decodes the file before it gives up its picture, and says so when
    // the file is no picture it can show.
    const QString taken = plain ? plain->FILENAME(name) : frame->FILENAME(name);
    if (taken.isEmpty())
        return false;
    // The control shows the new picture already; the document takes it, and the turn,
    // which belonged to the old picture, goes on the screen and in the descriptor alike.
    slots_.contentShown(slot, taken);
    document_.setPicture(slot, taken);
    namePicture(*control);
    showAgain(*this, *control);
    return true;
}

// ---------------------------------------------------------------------------------------
// Deleting.

void VELLORAS::DELETEOBJECT()
{
    // Nothing selected, or a selection that is not on the card: nothing to delete, and
    // the layout is left exactly as it was.
    const int n = __GETLAYOUTBYOBJECT(selected_);
    if (!n)
        return;
    const QRect box = ALAYOUT()[n].control()->widget()->geometry();
    selected_ = nullptr;
    outOfObjects_ = false;
    // Its control goes with it, and the objects behind it move up a slot; every control
    // is made again with the id of its new slot.
    document_.remove(n);
    __RELOAD();
    canvas()->repaintArea(box);
}

// ---------------------------------------------------------------------------------------
// Rotatable text fields.

void VELLORAS::ADDDESC270() { ADDDESCFIELD(QStringLiteral("CRD")); }

void VELLORAS::ADDDESC90() { ADDDESCFIELD(QStringLiteral("CLD")); }

void VELLORAS::ADDDESCFIELD(const QString &typeCode)
{
    const QPoint at = rotatablePlacement(addPoint_, endX_, topY_, margin_, cardGeometry().allowance());
    const int slot = __GETOPENLAYOUTNO();
    // No slot free: nothing added, nothing changed.
    if (!slot)
        return;
    const QString code = typeCode.leftJustified(2, QLatin1Char(' '));
    document_.add(ObjectDescriptor::rotatableText({at.x(), at.y(), kNewBox, kNewBox}, card::fontspec::newRotatableText(),
                                                  code.at(0), code.at(1)),
                  QStringLiteral("TEXT"));
}

void VELLORAS::DESCEDIT()
{
    const SelectedField selected = selectedField(*this);
    if (!selected.field)
        return;
    QPointer<objects::DECONTROL> field = selected.field;
    const QString given = field->CTEXT;
    QString text;
    QString retyped; // what the user typed that could not be kept, offered again
    for (;;) {
        tools::EDITDESC1 dialog(this, given);
        if (!retyped.isEmpty())
            dialog.MULTILINEEDIT1->setPlainText(editForm(retyped));
        // Cancelled: the field keeps its text and the layout is as it was.
        if (platform::gui::runModal(dialog) != 1 || !field)
            return;
        // The layout table holds Windows-1252 text: a character beyond it would come
        // back as "?" after saving. The user decides what to write instead.
        if (data::storableText(this, dialog.CTEXT, QStringLiteral("the text"))) {
            text = dialog.CTEXT;
            break;
        }
        retyped = dialog.CTEXT;
    }
    if (const int slot = __GETLAYOUTBYOBJECT(field))
        document_.setContent(slot, text);
}

void VELLORAS::NUMFONT()
{
    const SelectedField selected = selectedField(*this);
    if (!selected.field)
        return;
    QPointer<objects::DECONTROL> field = selected.field;
    const QString spec = ALAYOUT()[selected.slot].descriptor.fontSpecification();
    const QString chosen = objects::FONTSELECT(spec, this);
    const int slot = field ? __GETLAYOUTBYOBJECT(field) : 0;
    if (!slot)
        return;
    ObjectDescriptor changed = ALAYOUT()[slot].descriptor;
    changed.setFontSpecification(chosen);
    // Cancelled, or the same font chosen again: nothing to save.
    if (changed == ALAYOUT()[slot].descriptor)
        return;
    document_.setFontSpecification(slot, chosen);
}

namespace {

void align(VELLORAS &e, QChar letter)
{
    const SelectedField selected = selectedField(e);
    if (!selected.field)
        return;
    e.document().setAlignment(selected.slot, letter);
}

} // namespace

void VELLORAS::NUMBERLEFT() { align(*this, QLatin1Char('L')); }

void VELLORAS::NUMBERRIGHT() { align(*this, QLatin1Char('R')); }

void VELLORAS::NUMBERCENTER() { align(*this, QLatin1Char('C')); }

// ---------------------------------------------------------------------------------------
// Image commands.

bool VELLORAS::ADDTIMAGE()
{
    const QPoint at = imagePlacement(addPoint_, endX_, topY_, margin_, cardGeometry().allowance());
    const int slot = __GETOPENLAYOUTNO();
    if (!slot)
        return true;
    document_.add(ObjectDescriptor::newFrameImage(at.x(), at.y()));
    return true;
}

void VELLORAS::IMAGESTRETCH()
{
    const SelectedImage selected = selectedImage(*this);
    if (!selected.slot)
        return;
    document_.setFit(selected.slot, !ALAYOUT()[selected.slot].descriptor.fits());
}

void VELLORAS::IMAGEROTATE()
{
    const SelectedImage selected = selectedImage(*this);
    if (!selected.slot)
        return;
    // From the quarter turn the picture shows now, whatever odd angle is stored.
    int angle = ALAYOUT()[selected.slot].descriptor.rotation() + 90;
    if (angle >= 360)
        angle = 0;
    document_.setRotation(selected.slot, angle);
}

} // namespace editor
