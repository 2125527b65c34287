#include "editor/DialogDriver.h"

#include <QDialog>

namespace editor {

platform::Hook<DialogDriver> &dialogDriverHook()
{
    static platform::Hook<DialogDriver> hook;
    return hook;
}

int runDialog(QDialog &dialog)
{
    if (!dialogDriverHook())
        return dialog.exec();
    bool finished = false;
    const auto connection = QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
    dialog.setResult(0);
    // A copy: the driver may install another driver for the dialogs this one opens.
    const DialogDriver d = dialogDriverHook().get();
    d(dialog);
    QObject::disconnect(connection);
    if (!finished)
        dialog.done(0);
    return dialog.result();
}

} // namespace editor
