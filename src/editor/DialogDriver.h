#pragma once
// Every modal dialog of the card editor runs through runDialog(). Without a driver the
// user answers it; a test installs a driver that works the dialog as a user would
// (types, clicks) while runDialog() waits for nothing, so no modal loop is ever left
// waiting. A dialog the driver leaves open counts as cancelled.
#include "platform/runtime/Hook.h"

#include <functional>

class QDialog;

namespace editor {

using DialogDriver = std::function<void(QDialog &dialog)>;
platform::Hook<DialogDriver> &dialogDriverHook();

// Shows the dialog modally and returns its result (1 accepted, 0 cancelled).
int runDialog(QDialog &dialog);

} // namespace editor
