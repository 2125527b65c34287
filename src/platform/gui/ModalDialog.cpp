#include "platform/gui/ModalDialog.h"

#include <QDialog>

namespace platform::gui {

platform::Hook<DialogDriver> &dialogDriverHook()
{
    static platform::Hook<DialogDriver> hook;
    return hook;
}

int runModal(QDialog &dialog)
{
    // A copy: the driver may install another driver for the dialogs this one opens.
    const DialogDriver driver = dialogDriverHook().get();
    return runModalDialog(dialog, driver);
}

int runModalDialog(QDialog &dialog, const DialogDriver &driver)
{
    if (!driver)
        return dialog.exec();
    bool finished = false;
    const auto connection = QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
    dialog.setResult(0);
    driver(dialog);
    QObject::disconnect(connection);
    if (!finished)
        dialog.done(0);
    return dialog.result();
}

} // namespace platform::gui
