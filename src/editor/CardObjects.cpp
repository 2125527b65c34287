// The live object controls of the open card: made from the slots, rebuilt, shown by
// mode, and added by the add-object commands.
#include "editor/CardPainter.h"
#include "editor/CardObjects.h"

#include "editor/EditorHost.h"
#include "editor/Velloras.h"
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/KivPaintLib.h"
#include "objects/MultiRich.h"
#include "objects/ObjectDialogs.h"
#include "objects/TControl.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"

#include <QFileInfo>
#include <QPalette>

#include <algorithm>

using objects::ObjectControl;

namespace editor {

namespace {

using Kind = ObjectControl::Kind;

constexpr int kNewBox = 50;

// Control ids: the kind's base plus the slot number (the text controls number
// themselves when they are made from their descriptor).
constexpr int kPlainImageId = 4100;
constexpr int kFrameImageId = 4700;

bool isBackground(const LayoutSlot &s) { return s.descriptor.layerLetter() == QLatin1Char('B'); }

} // namespace

void disableForMouse(QWidget *w)
{
    // Disabled only so that the window gets the mouse over it: it must look as it
    // prints, not greyed, so its disabled colours are its active ones.
    QPalette palette = w->palette();
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = QPalette::ColorRole(r);
        if (role != QPalette::NoRole)
            palette.setBrush(QPalette::Disabled, role, palette.brush(QPalette::Active, role));
    }
    w->setPalette(palette);
    w->setEnabled(false);
    // And the mouse passes through it, to an enabled field beneath it or to the canvas:
    // a frame over the whole card must not keep the text fields from being clicked.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void install(VELLORAS &editor, int slot, ObjectControl *control)
{
    editor.slots_.setControl(slot, control);
    // A new field's content is what its control makes of nothing (an empty rich text's
    // RTF): the card holds what the control shows.
    if (const QString shown = control->content(); shown != editor.document_.slot(slot).content) {
        editor.slots_.contentShown(slot, shown);
        editor.document_.setContent(slot, shown);
    }
    control->widget()->show();
    disableForMouse(control->widget());
}

namespace {

void place(QWidget *w, bool shown, bool enabled)
{
    if (enabled) {
        w->setEnabled(true);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else
        disableForMouse(w);
    w->setVisible(shown);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Controls from slots.

ObjectControl *VELLORAS::IMAGELOAD(const card::ObjectDescriptor &descriptor, int slot, const QString &fileName)
{
    if (descriptor.isBlank())
        return nullptr;
    const QString name = fileName.trimmed();
    const QRect box = cardGeometry().toWidget(descriptor.box());
    ObjectControl *control = nullptr;
    if (descriptor.isFrame()) {
        auto *frame = new objects::TCONTROL([this] { return cardBeneathFrames(); }, canvas(), kFrameImageId + slot, box, name);
        if (!name.isEmpty())
            frame->FILENAME(name);
        if (descriptor.fits())
            frame->IMAGEFIT(true);
        frame->setToolTip(QStringLiteral("Image - ") + name + QStringLiteral(" (Frame)"));
        control = frame;
    } else {
        auto *plain = new objects::ACONTROL(canvas(), kPlainImageId + slot, box);
        if (!fileName.isEmpty() && platform::File(name))
            plain->IMAGE()->CREATEFROMFILE(name);
        if (descriptor.fits())
            plain->IMAGEFIT(true);
        plain->setToolTip(QStringLiteral("Image - ") + name);
        control = plain;
    }
    control->widget()->hide();
    disableForMouse(control->widget());
    return control;
}

ObjectControl *VELLORAS::DESCLOAD(const card::ObjectDescriptor &descriptor, int slot)
{
    if (descriptor.isBlank())
        return nullptr;
    auto *field = objects::DECONTROL::fromDescriptor(canvas(), descriptor, slot,
                                                     cardGeometry().toWidget(descriptor.box()));
    if (field)
        field->hide();
    return field;
}

ObjectControl *VELLORAS::BLOCKRICH(const card::ObjectDescriptor &descriptor, int slot)
{
    if (descriptor.isBlank())
        return nullptr;
    auto *field = objects::MULTIRICH::fromDescriptor(canvas(), this, descriptor, slot,
                                                     cardGeometry().toWidget(descriptor.box()));
    if (field) {
        field->hide();
        disableForMouse(field);
        field->startEmpty();
        // A left click on a web address opens that address alone, and only a web page or
        // a mail address: a card's text must never start a program or open a file.
        connect(field, &objects::RICHEDIT20::linkClicked, this,
                [](const QString &address) { platform::gui::openWebAddress(address); });
        watchTextField(field);
    }
    return field;
}

ObjectControl *makeSlotControl(VELLORAS &editor, const card::ObjectDescriptor &descriptor, int slot)
{
    switch (descriptor.kind()) {
    case card::ObjectDescriptor::Kind::Image:
    case card::ObjectDescriptor::Kind::FrameImage: return editor.IMAGELOAD(descriptor, slot);
    case card::ObjectDescriptor::Kind::RichText: return editor.BLOCKRICH(descriptor, slot);
    case card::ObjectDescriptor::Kind::RotatableText: return editor.DESCLOAD(descriptor, slot);
    case card::ObjectDescriptor::Kind::None: break;
    }
    return nullptr;
}

std::vector<UnshownPicture> unshownPictures(const VELLORAS &editor)
{
    std::vector<UnshownPicture> unshown;
    for (int n = 1; n <= LayoutSlots::kCount; ++n) {
        const LayoutSlot s = editor.ALAYOUT()[n];
        const card::ObjectDescriptor::Kind kind = s.descriptor.kind();
        if (kind != card::ObjectDescriptor::Kind::Image && kind != card::ObjectDescriptor::Kind::FrameImage)
            continue;
        const QString name = s.content.trimmed();
        if (name.isEmpty())
            continue;
        UnshownPicture picture{name, !objects::acceptedImagePath(name).isEmpty()};
        if (picture.found) {
            const ObjectControl *c = s.control();
            const auto *plain = dynamic_cast<const objects::ACONTROL *>(c);
            const auto *frame = dynamic_cast<const objects::TCONTROL *>(c);
            const bool shown = (plain && plain->IMAGE()->ISVALID()) || (frame && frame->IMAGEWIDTH() > 0) || (!plain && !frame);
            if (shown)
                continue;
        }
        const bool listed = std::any_of(unshown.begin(), unshown.end(), [&](const UnshownPicture &u) { return u.name == name; });
        if (!listed)
            unshown.push_back(picture);
    }
    return unshown;
}

void applyStoredRotation(ObjectControl &control, const card::ObjectDescriptor &descriptor)
{
    const int rotation = descriptor.rotation();
    if (auto *plain = dynamic_cast<objects::ACONTROL *>(&control)) {
        plain->ROTATION(rotation);
    } else if (auto *frame = dynamic_cast<objects::TCONTROL *>(&control)) {
        frame->ROTATION(rotation);
    }
}

ObjectControl *VELLORAS::makeControl(int n, const ControlMaker &maker)
{
    const card::Slot &s = document_.slot(n);
    // What the new field reports while it takes its content is that content coming back.
    makingControls_ = true;
    ObjectControl *c = maker(*this, s.descriptor, n);
    if (c) {
        c->setContent(s.content);
        applyStoredRotation(*c, s.descriptor);
        slots_.setControl(n, c);
        c->widget()->show();
    }
    makingControls_ = false;
    return c;
}

void VELLORAS::refreshControl(int n)
{
    ObjectControl *c = slots_[n].control();
    if (!c)
        return;
    const QRect before = c->widget()->geometry();
    if (!slots_.refresh(n, cardGeometry()))
        return;
    canvas()->repaintArea(before.united(c->widget()->geometry()));
    __REDRAW(); // the frames show the card beneath them, which has changed
}

void VELLORAS::addControl(int n)
{
    const card::Slot &s = document_.slot(n);
    // What the new field reports while it is made and takes its content is that content
    // coming back.
    makingControls_ = true;
    ObjectControl *c = makeSlotControl(*this, s.descriptor, n);
    if (c && !s.content.isEmpty())
        c->setContent(s.content);
    makingControls_ = false;
    if (c)
        install(*this, n, c);
    canvas()->repaintArea();
}

void VELLORAS::dropControl(int n)
{
    if (ObjectControl *c = slots_[n].control()) {
        QWidget *gone = c->widget();
        const QRect box = gone->geometry();
        slots_.setControl(n, nullptr);
        delete gone;
        canvas()->repaintArea(box);
    }
}

void VELLORAS::__RELOAD()
{
    // The document holds every content as the fields had it last, and a picture the
    // control could not find keeps its stored name.
    canvas()->deleteObjectControls();
    slots_.clearControls();
    canvas()->repaintArea();

    const ControlMaker maker = [](VELLORAS &e, const card::ObjectDescriptor &d, int n) -> ObjectControl * {
        switch (d.kindLetter().unicode()) {
        case 'D': return e.DESCLOAD(d, n);
        case 'R': return e.BLOCKRICH(d, n);
        default: return e.IMAGELOAD(d, n);
        }
    };
    const auto make = [this, &maker](int n, QChar kind) {
        if (document_.slot(n).descriptor.kindLetter() == kind)
            makeControl(n, maker);
    };
    for (int n = 1; n <= LayoutSlots::kCount; ++n)
        make(n, QLatin1Char('D'));
    for (int n = 1; n <= LayoutSlots::kCount; ++n)
        make(n, QLatin1Char('R'));
    for (int n = LayoutSlots::kCount; n >= 1; --n)
        make(n, QLatin1Char('I'));

    EDITLAYOUT();
    if (!CFORMAT().isEmpty())
        setWindowTitle(QStringLiteral("Prayer Card ") + APRINTS().description() + QStringLiteral("  -  ") + CLAYOUT().trimmed());
}

void VELLORAS::__REDRAW()
{
    for (const bool images : {true, false}) {
        for (int n = 1; n <= LayoutSlots::kCount; ++n) {
            const ObjectControl *c = ALAYOUT()[n].control();
            if (c && c->isImage() == images)
                c->widget()->update();
        }
    }
}

void applyModeToControls(VELLORAS &e)
{
    for (int n = 1; n <= LayoutSlots::kCount; ++n) {
        const LayoutSlot s = e.ALAYOUT()[n];
        ObjectControl *c = s.control();
        if (!c)
            continue;
        QWidget *w = c->widget();
        const Kind kind = c->controlKind();
        switch (e.NMODE()) {
        case EditorMode::Select: // the window paints the background pictures
            place(w, !(c->isImage() && isBackground(s)), false);
            break;
        case EditorMode::Text: // the rich-text fields take the keyboard
            place(w, !(c->isImage() && isBackground(s)), kind == Kind::RichText);
            break;
        case EditorMode::Background: // the background pictures alone
            place(w, kind == Kind::Image && isBackground(s), false);
            break;
        case EditorMode::Preview: // the window paints the whole card
            place(w, false, false);
            break;
        }
    }
    stackControls(e);
}

void stackControls(VELLORAS &e)
{
    // The pictures lie over the texts, slot 1 in front, as they were made: a frame shows
    // the texts beneath it as they print.
    for (int n = LayoutSlots::kCount; n >= 1; --n) {
        ObjectControl *c = e.ALAYOUT()[n].control();
        if (c && c->isImage())
            c->widget()->raise();
    }
    // In text mode the field being edited lies over every other control, so its caret
    // and its selection show through a frame over the card. The others stay beneath the
    // frames, which show their texts: a field over a frame would show its text a second
    // time over the frame's copy of it.
    if (objects::MULTIRICH *edited = e.NMODE() == EditorMode::Text ? e.editedRichText() : nullptr)
        edited->raise();
    e.canvas()->keepSelectionOnTop();
}

// ---------------------------------------------------------------------------------------
// Adding objects.

namespace {

// A picture or a rotatable text field: 2 pixels and the margin kept free at the right
// and top edges; a point left of leftLimit goes to the margin.
QPoint boxPlacement(const std::optional<QPoint> &point, int endX, int topY, int margin, int bar, int leftLimit)
{
    if (!point)
        return QPoint(0, topY - bar - kNewBox - 2 - margin);
    const QPoint p = *point;
    int x = p.x();
    if (p.x() + kNewBox + 2 + margin > endX)
        x = endX - 2 - margin - kNewBox;
    else if (p.x() < leftLimit)
        x = margin;
    int y = p.y() - bar;
    if (p.y() + kNewBox + 2 + margin > topY - bar)
        y = topY - bar - 2 - margin - kNewBox;
    else if (p.y() - bar < margin) // below the card, in the scroll-bar strip
        y = margin;
    return QPoint(x, y);
}

} // namespace

QPoint imagePlacement(const std::optional<QPoint> &point, int endX, int topY, int margin, int bar)
{
    return boxPlacement(point, endX, topY, margin, bar, margin);
}

QPoint rotatablePlacement(const std::optional<QPoint> &point, int endX, int topY, int margin, int bar)
{
    return boxPlacement(point, endX, topY, margin, bar, margin + 2);
}

QPoint richTextPlacement(const std::optional<QPoint> &point, int endX, int topY, int bar)
{
    if (!point)
        return QPoint(0, topY - bar - 76);
    const QPoint p = *point;
    int x = p.x();
    if (p.x() + 76 > endX)
        x = endX - 26 - kNewBox;
    else if (p.x() < 22)
        x = 22;
    int y = p.y() - bar;
    if (p.y() + 76 > topY - bar)
        y = topY - bar - 26 - kNewBox;
    else if (p.y() - bar < 22)
        y = 22;
    return QPoint(x, y);
}

bool VELLORAS::ADDIMAGE()
{
    const QPoint at = imagePlacement(addPoint_, endX_, topY_, margin_, cardGeometry().allowance());
    const int slot = __GETOPENLAYOUTNO();
    if (!slot)
        return true;
    document_.add(card::ObjectDescriptor::newImage(at.x(), at.y()));
    return true;
}

ObjectControl *VELLORAS::ADDBACKGROUND()
{
    const int bar = cardGeometry().allowance();
    const int width = endX_ - 80;
    const int height = topY_ - 80 - bar;
    const int slot = __GETOPENLAYOUTNO();
    if (!slot)
        return nullptr;
    const int n = document_.add(card::ObjectDescriptor::newBackground(width, height));
    return n ? slots_[n].control() : nullptr;
}

void VELLORAS::ADDRTEXTFIELD()
{
    const QPoint at = richTextPlacement(addPoint_, endX_, topY_, cardGeometry().allowance());
    const int slot = __GETOPENLAYOUTNO();
    // Nothing added is nothing changed: the layout stays as saved.
    if (!slot)
        return;
    document_.add(card::ObjectDescriptor::newRichText(at.x(), at.y()));
}

namespace {

void setLayer(VELLORAS &e, QChar layer)
{
    const int slot = e.__GETLAYOUTBYOBJECT(e.OSELIMAGE());
    if (!slot)
        return;
    if (e.document().slot(slot).descriptor.kindLetter() != QLatin1Char('I'))
        return;
    e.document().setLayer(slot, layer);
    if (const ObjectControl *c = e.ALAYOUT()[slot].control())
        e.canvas()->repaintArea(c->widget()->geometry());
    e.__REDRAW(); // frames show the card beneath them, which has changed
}

} // namespace

void VELLORAS::SETOVER() { setLayer(*this, QLatin1Char('O')); }

void VELLORAS::SETUNDER() { setLayer(*this, QLatin1Char('U')); }

void VELLORAS::SELECTIMAGE()
{
    auto *plain = dynamic_cast<objects::ACONTROL *>(selectedImage_.get());
    auto *frame = dynamic_cast<objects::TCONTROL *>(selectedImage_.get());
    if (!plain && !frame)
        return;
    // A selection that is not among the visible slots has nothing to replace.
    const int slot = __GETLAYOUTBYOBJECT(selectedImage_);
    if (!slot)
        return;
    const QString current = selectedImage_->content().trimmed();

    objects::OpenFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Image files");
    request.fileName = current;
    request.folder = platform::File(current) ? QFileInfo(platform::resolvePath(current)).absolutePath()
                                             : platform::resolvePath(platform::GetDefault() + QStringLiteral("assets\\"));
    if (frame)
        request.filters = {{QStringLiteral("*.BMP"), QStringLiteral("*.BMP")}, {QStringLiteral("All files"), QStringLiteral("*.*")}};
    else
        request.filters = {{QStringLiteral("*.BMP; *.PCX;*.JPG;*.TIF"), QStringLiteral("*.BMP; *.PCX;*.JPG;*.TIF")},
                           {QStringLiteral("All files"), QStringLiteral("*.*")}};
    const QString chosen = objects::OPENFILE(request).trimmed();
    // The image may have gone while the dialog was open.
    if (const int now = __GETLAYOUTBYOBJECT(selectedImage_))
        takePicture(now, chosen);
}

} // namespace editor
