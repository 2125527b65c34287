#include "editor/ModeHelp.h"

#include "editor/Velloras.h"

namespace editor {

QString quickHelpTopic(EditorMode mode)
{
    switch (mode) {
    case EditorMode::Select: return QStringLiteral("Select Mode");
    case EditorMode::Text: return QStringLiteral("Text Mode");
    case EditorMode::Background: return QStringLiteral("Background Mode");
    case EditorMode::Preview: break;
    }
    return QStringLiteral("Preview Mode");
}

} // namespace editor
