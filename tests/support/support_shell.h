#pragma once
// Card editors in the real shell window: the editors it shows, letting a closed editor
// go, pressing the shared toolbar's buttons, and another workstation holding a layout.
#include "data/Layouts.h"

#include <QList>
#include <QString>

#include <memory>

namespace editor {
class VELLORAS;
}
namespace shell {
class STANDARDSHELLWINDOW;
}

namespace shelltest {

// A shell window of 1000 x 800 pixels, shown and made the active window: focus events
// reach the fields of the active window only.
std::unique_ptr<shell::STANDARDSHELLWINDOW> makeActiveShell();
// The card editors of the shell's area, in opening order.
QList<editor::VELLORAS *> editorsOf(shell::STANDARDSHELLWINDOW &shell);
// Lets a closed editor go and a picker it offers come up.
void settle();
// Presses a button of the toolbar, in the main or the formatting band, as the user
// does; a disabled one does nothing. False when the toolbar has no such button.
bool press(shell::STANDARDSHELLWINDOW &shell, int id);
// Another workstation holding the layout's record locked while it lives; nullptr when
// the layout is missing or the lock was refused.
std::unique_ptr<data::LAYOUTS> holdLayout(const QString &format, const QString &name);

} // namespace shelltest
