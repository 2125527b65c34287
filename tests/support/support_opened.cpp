#include "support_opened.h"

#include "editor/Velloras.h"

namespace testsupport {

OpenedEditor::OpenedEditor(const QString &format, const QString &name, OpenMode mode, QSize areaSize)
{
    if (areaSize.isValid()) {
        area = std::make_unique<QMdiArea>();
        area->resize(areaSize);
        area->show();
    }
    e = editors.add(openLayout(host, format, name, area.get()));
    if (!e)
        return;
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

} // namespace testsupport
