#pragma once
// The card editors of the program that are open, set up and not yet ended: a layout is
// edited in one window of the program at a time. And what a closed editor leaves behind:
// the picker of the sheet it was opened for, offered again.
#include "editor/Velloras.h"

#include <QString>

class QObject;

namespace editor {

class EditorHost;

// An editor is among the open ones from its making until it ends (DESTROY, or a set-up
// that failed) or goes; removing one twice does nothing.
void addOpenEditor(VELLORAS &editor);
void removeOpenEditor(const VELLORAS &editor);

// Another open editor of the same shell as the asking one that has this layout open, or
// nullptr.
VELLORAS *editorOfLayout(const VELLORAS &asking, const QString &format, const QString &layout);

// Offers the picker of a closed editor's sheet again, through the sheet command that
// opened it (entry), on its format. Runs once the closing is over (context is what it
// waits in).
void reopenPicker(EditorHost &host, QObject *context, VELLORAS::SheetEntry entry, const QString &format);

} // namespace editor
