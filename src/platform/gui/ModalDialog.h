#pragma once
// Running a modal dialog either for the user or for a driver that works it in the user's
// place (a test typing and clicking). With a driver no modal loop runs, so none is ever
// left waiting; a dialog the driver leaves open counts as cancelled.
#include <functional>

class QDialog;

namespace platform::gui {

using DialogDriver = std::function<void(QDialog &dialog)>;

// Shows the dialog modally (or hands it to the driver, when there is one) and returns
// its result: 1 accepted, 0 cancelled.
int runModalDialog(QDialog &dialog, const DialogDriver &driver);

} // namespace platform::gui
