#pragma once
// QUICKHELP: a short help page for the window that opens it, one rich-text file shown
// read-only in a modal viewer. The quick-help files lie in the data folder's "qhfiles/";
// the backup and restore dialog and the prayer manager each have one.
#include "platform/runtime/Hook.h"

#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;

namespace objects {
class RICHEDIT20;
}

namespace tools {

class QUICKHELP : public QDialog
{
    Q_OBJECT
public:
    // The file is the full path of the rich-text file to show. An empty name, a file
    // that is not there or one our reader refuses gives an empty viewer and no message:
    // help that is missing is no reason to trouble the user.
    explicit QUICKHELP(QWidget *owner = nullptr, const QString &file = QString());

    // The file whose text is shown; empty when none was.
    QString shownFile() const { return shownFile_; }

    objects::RICHEDIT20 *RICHEDIT1;
    QGroupBox *GROUPBOX1;

private:
    void POSTINIT(const QString &file);
    QString shownFile_;
};

// Runs a viewer modally. With a driver installed the viewer is handed to it instead of
// a modal loop; the driver looks at it, presses keys or closes it.
using QuickHelpDriver = std::function<void(QUICKHELP &viewer)>;
platform::Hook<QuickHelpDriver> &quickHelpDriverHook();

// Makes a viewer owned by the owner, sets its caption, runs it modally and destroys it.
void showQuickHelp(QWidget *owner, const QString &caption, const QString &file);

// The path of a quick-help file of the data folder ("QHBackup.rtf" -> the default
// folder's "qhfiles/QHBackup.rtf"), found whatever the case of its letters.
QString quickHelpFile(const QString &name);

// The prayer manager's quick help.
void showPrayersQuickHelp(QWidget *owner);

} // namespace tools
