#pragma once
// The start every card editor test shares: an editor opened on a layout of the data
// folder as the shell opens one from a Recent selection (no picker), or through any
// open key, with the shell stand-in it reports to, the message boxes answered, in an
// area of its own when the test needs the window's size, and put in a mode; the
// editors it opened closed with it. The data folder stays the test's: it is filled
// before the editor opens and must outlive the fixture.
#include "support_card.h"
#include "support_editor.h"
#include "support_seams.h"

#include <QMdiArea>
#include <QSize>
#include <QString>

#include <memory>

class QPoint;

namespace editor {
class VELLORAS;
enum class EditorMode;
}
namespace objects {
class ObjectControl;
}

namespace testsupport {

// The mode the editor is put in once loaded, by the command the toolbar runs.
enum class OpenMode
{
    AsLoaded, // preview for a loaded layout, select mode for a new one
    Select,   // EDITLAYOUT
    Text,     // EDITFORM
    Preview,  // FORMVIEW
};

class OpenedEditor
{
public:
    // Nothing open yet: the test answers boxes, fills Recent selections or makes the
    // area first, then opens with open or openKey.
    OpenedEditor() = default;
    // The layout format/name opened; with an area size, in a QMdiArea of that size, shown.
    // e is null when the editor did not open (the test checks it).
    OpenedEditor(const QString &format, const QString &name, OpenMode mode = OpenMode::AsLoaded,
                 QSize areaSize = QSize());
    OpenedEditor(const OpenedEditor &) = delete;
    OpenedEditor &operator=(const OpenedEditor &) = delete;

    // A QMdiArea of that size, shown, for the editors opened after it (framed as Qt
    // frames it, or with no frame, so that its viewport is that size).
    QMdiArea &showArea(QSize size, bool framed = true);
    // Opens the layout as the shell does from Recent selection 1 (which it becomes), in
    // the area if there is one, reporting to shell (host when none), and puts it in the
    // mode. Returns the editor, also kept as e; null when it did not open.
    editor::VELLORAS *open(const QString &format, const QString &name, OpenMode mode = OpenMode::AsLoaded,
                           TestHost *shell = nullptr);
    // Opens through an Editor open key as the shell does: digit 0 offers the picker
    // (which a DialogScript of the test works), 1 to 5 take the shell's Recent selection.
    editor::VELLORAS *openKey(const QString &key, TestHost *shell = nullptr);

    // Declared in the order they must go: the editors first (their changes dropped, so
    // no question is asked), then the area, the boxes and the host they spoke to.
    TestHost host;
    BoxScript boxes;
    std::unique_ptr<QMdiArea> area;
    OpenEditors editors;
    editor::VELLORAS *e = nullptr; // the editor opened last
};

// Puts the editor in a mode by the command the toolbar runs for it (background mode:
// EDITBACK, which asks to add a background when the card has none).
void enterMode(editor::VELLORAS &e, editor::EditorMode mode);

// Selects the control as the user does in the editor's mode: in select and background
// mode by the rectangle around it (SETRECT, what a press on it does), in text mode by
// the field taking the keyboard focus. Preview shows no objects to select: there the
// object is selected in select mode first and preview entered again. False when the
// control ended up not selected (a hidden one, none).
bool selectObject(editor::VELLORAS &e, objects::ObjectControl *control);

// The right press on the card at a canvas point (bottom-up) and its release: where new
// objects go in select and background mode (OADPOINT), and, on a selected picture, the
// image its menu runs for (OSELIMAGE). The menu the press opens is closed unseen.
void rightPress(editor::VELLORAS &e, const QPoint &point);

// The picture whose image commands run (OSELIMAGE), as the user chooses it: selected,
// then its menu opened by a right press on it (select and background mode). False when
// it did not become the one.
bool chooseImage(editor::VELLORAS &e, objects::ObjectControl *control);

// Fills every free slot through the document, lets the add command find the card full
// (OUTOFOBJECTS) and takes the filling out again: the card and its changed state are as
// they were, and the editor still remembers running out of objects.
void runOutOfObjects(editor::VELLORAS &e);

} // namespace testsupport
