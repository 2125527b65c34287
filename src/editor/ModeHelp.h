#pragma once
// The help topic of each of the card editor's modes, which its quick-help command shows.
#include <QString>

namespace editor {

enum class EditorMode;

QString quickHelpTopic(EditorMode mode);

} // namespace editor
