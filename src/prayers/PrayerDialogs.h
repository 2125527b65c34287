#pragma once
// The prayer windows' own modal dialog, the delete confirmation DELPRAYER. Like every
// modal dialog it runs through platform::gui::runModal, so a test can work it as a user
// would.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace prayers {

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
