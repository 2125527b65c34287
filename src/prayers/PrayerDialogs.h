#pragma once
// The modal dialogs of the prayer windows: the delete confirmation DELPRAYER, and the
// one way every one of them is run (runDialog), so a test can work them as a user would.
#include "platform/runtime/Hook.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace prayers {

// Works a dialog in place of the user. Without a driver the user answers it; a dialog
// the driver leaves open counts as cancelled.
using DialogDriver = std::function<void(QDialog &dialog)>;
platform::Hook<DialogDriver> &dialogDriverHook();

// Shows the dialog modally and returns its result.
int runDialog(QDialog &dialog);

// "Delete a Prayer": shows the title of the prayer about to be deleted (without its
// blanks; a title that is no text leaves the field empty) and ends with 1 for "&OK",
// 0 for "&Cancel" or Escape. Nothing is deleted here: the caller acts on the result.
class DELPRAYER : public QDialog
{
    Q_OBJECT
public:
    DELPRAYER(QWidget *owner, const QString &title);

    QLabel *THEFIXEDTEXT1 = nullptr;
    QLineEdit *THESINGLELINEEDIT1 = nullptr;
    QPushButton *PUSHBUTTON1 = nullptr; // "&OK"
    QPushButton *PUSHBUTTON2 = nullptr; // "&Cancel"
};

} // namespace prayers
