#pragma once
// Running a modal dialog either for the user or for a driver that works it in the user's
// place (a test typing and clicking). With a driver no modal loop runs, so none is ever
// left waiting; a dialog the driver leaves open counts as cancelled.
//
// Every modal dialog of the program, whichever library opens it, runs through runModal(),
// so one driver installed in dialogDriverHook() sees them all; a test that works two
// kinds of dialog at once tells them apart by class or object name.
#include "platform/runtime/Hook.h"

#include <functional>

class QDialog;

namespace platform::gui {

using DialogDriver = std::function<void(QDialog &dialog)>;
platform::Hook<DialogDriver> &dialogDriverHook(); // none: the user answers

// Shows the dialog modally, or hands it to the installed driver, and returns its result:
// 1 accepted, 0 cancelled.
int runModal(QDialog &dialog);

// The same with a driver of the caller's own instead of the installed one.
int runModalDialog(QDialog &dialog, const DialogDriver &driver);

} // namespace platform::gui
