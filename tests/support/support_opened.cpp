/*
 * Drives a card editor through the same commands and mouse events a user's actions reach.
 * OpenedEditor opens editors, hands them to its OpenEditors and remembers the last one in e; the
 * free functions then work on any editor passed to them. chooseImage builds on selectObject for
 * the selection and on rightPress for the menu.
 */
#include "support_opened.h"

#include "editor/Velloras.h"
#include "platform/gui/Menu.h"

#include <QList>
#include <QPoint>

namespace testsupport {

OpenedEditor::OpenedEditor(const QString &format, const QString &name, OpenMode mode, QSize areaSize)
{
    // The area has to exist before open, which passes it on to the new editor.
    if (areaSize.isValid())
        showArea(areaSize);
    open(format, name, mode);
}

QMdiArea &OpenedEditor::showArea(QSize size, bool framed)
{
    area = std::make_unique<QMdiArea>();
    if (!framed)
        area->setFrameShape(QFrame::NoFrame);
    area->resize(size);
    area->show();
    return *area;
}

editor::VELLORAS *OpenedEditor::open(const QString &format, const QString &name, OpenMode mode, TestHost *shell)
{
    // e is overwritten even when opening fails, so it never keeps pointing at an earlier editor
    // after a failed call.
    e = editors.add(openLayout(shell ? *shell : host, format, name, area.get()));
    if (!e)
        return nullptr;
    switch (mode) {
    case OpenMode::AsLoaded:
        break;
    case OpenMode::Select:
        e->EDITLAYOUT();
        break;
    case OpenMode::Text:
        e->EDITFORM();
        break;
    case OpenMode::Preview:
        e->FORMVIEW();
        break;
    }
    return e;
}

editor::VELLORAS *OpenedEditor::openKey(const QString &key, TestHost *shell)
{
    return e = editors.add(openEditor(shell ? *shell : host, key, area.get()));
}

void enterMode(editor::VELLORAS &e, editor::EditorMode mode)
{
    switch (mode) {
    case editor::EditorMode::Select: e.EDITLAYOUT(); break;
    case editor::EditorMode::Text: e.EDITFORM(); break;
    case editor::EditorMode::Background: e.EDITBACK(); break;
    case editor::EditorMode::Preview: e.FORMVIEW(); break;
    }
}

bool selectObject(editor::VELLORAS &e, objects::ObjectControl *control)
{
    if (!control)
        return false;
    switch (e.NMODE()) {
    case editor::EditorMode::Text: e.EDITFOCUSCHANGE(control->widget(), true); break;
    case editor::EditorMode::Select:
    case editor::EditorMode::Background: e.SETRECT(control); break;
    // The round trip leaves the editor in preview, as it was found. The check at the end then
    // tells whether the selection survived it.
    case editor::EditorMode::Preview:
        e.EDITLAYOUT();
        e.SETRECT(control);
        e.FORMVIEW();
        break;
    }
    return e.OSELEDIT().get() == control;
}

void rightPress(editor::VELLORAS &e, const QPoint &point)
{
    // The popup would grab the mouse and wait for a choice: the press only opens it.
    platform::ScopedHook<platform::gui::PopupHandler> closed(
        platform::gui::popupHook(), [](platform::gui::MENU &, QObject *, std::optional<QPoint>) { return true; });
    e.MOUSEBUTTONDOWN(point, Qt::RightButton);
    e.MOUSEBUTTONUP(point, Qt::RightButton);
}

bool chooseImage(editor::VELLORAS &e, objects::ObjectControl *control)
{
    if (!selectObject(e, control) || !e.ORECT())
        return false;
    const editor::CanvasBox &r = e.ORECT()->ORECT;
    // Aims at the middle of the selection rectangle: x 10 and width 40 give 30.
    rightPress(e, QPoint(r.x + r.width / 2, r.y + r.height / 2));
    return e.OSELIMAGE().get() == control;
}

void runOutOfObjects(editor::VELLORAS &e)
{
    // Noted before the filling, because saved() at the end may clear the changed state only if the
    // card had no changes to begin with.
    const bool changed = e.LCHANGE();
    const card::ObjectDescriptor filler(imageDescriptor(0, 0, 10, 10, QLatin1Char('O')));
    QList<int> filled;
    // add returns 0 once no slot is free, which ends the loop; the other numbers are kept so that
    // exactly these objects are removed again, last one first.
    while (const int n = e.document().add(filler))
        filled << n;
    e.ADDIMAGE();
    for (auto n = filled.crbegin(); n != filled.crend(); ++n)
        e.document().remove(*n);
    if (!changed)
        e.document().saved();
}

} // namespace testsupport
