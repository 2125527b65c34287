#include "editor/DialogDriver.h"

#include "platform/gui/ModalDialog.h"

#include <QDialog>

namespace editor {

platform::Hook<DialogDriver> &dialogDriverHook()
{
    static platform::Hook<DialogDriver> hook;
    return hook;
}

int runDialog(QDialog &dialog)
{
    // A copy: the driver may install another driver for the dialogs this one opens.
    const DialogDriver driver = dialogDriverHook().get();
    return platform::gui::runModalDialog(dialog, driver);
}

} // namespace editor
