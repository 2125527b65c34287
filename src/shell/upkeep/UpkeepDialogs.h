#pragma once
// The modal dialogs of the data upkeep: the old-version question at start-up (SETFILES),
// the backup and restore confirmation (DLGBACKUP) and the newer-files warning (DLGNEWER),
// run through platform::gui::runModal; and the seams through which tests answer the
// folder dialog and the quick-help viewer without a modal loop left waiting.
#include "platform/runtime/Hook.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace shell {

namespace upkeep {

// The folder dialog: owner, prompt, start folder; the chosen folder, empty when cancelled.
using FolderDialog = std::function<QString(QWidget *owner, const QString &prompt, const QString &startFolder)>;
platform::Hook<FolderDialog> &folderDialogHook(); // none: the standard folder dialog
QString chooseFolder(QWidget *owner, const QString &prompt, const QString &startFolder);

// The quick-help viewer: owner, rich-text file, caption; shown modally. The shell
// installs its viewer; without one the help button does nothing.
using QuickHelpViewer = std::function<void(QWidget *owner, const QString &file, const QString &caption)>;
platform::Hook<QuickHelpViewer> &quickHelpViewerHook();
void showQuickHelp(QWidget *owner, const QString &file, const QString &caption);

} // namespace upkeep

// The old-version question. RESULT: 2 merge ("&Yes"), 1 discard ("&No", confirmed), 0
// closed without an answer.
class SETFILES : public QDialog
{
    Q_OBJECT

public:
    enum Result { Postpone = 0, Discard = 1, Merge = 2 };

    // discardWarning: the text of the confirmation that "&No" asks; it names what would
    // be deleted (discardWarningText()).
    SETFILES(QWidget *owner, const QString &discardWarning);
    int RESULT() const { return result(); }

    // "Are you sure? This action will permanently delete all layouts you may have entered
    // and Saved", naming the prayers too when they would go.
    static QString discardWarningText(bool layouts, bool prayers);

    QLabel *FIXEDTEXT1, *FIXEDTEXT2, *FIXEDTEXT3, *FIXEDTEXT4;
    QPushButton *PUSHBUTTON1, *PUSHBUTTON2;

private:
    void BUTTONCLICK(const QString &control);
    QString discardWarning_;
};

// The backup (mode 1) or restore (mode 2) confirmation. RESULT: 1 "&Yes", 0 otherwise.
class DLGBACKUP : public QDialog
{
    Q_OBJECT

public:
    DLGBACKUP(QWidget *owner, int mode, const QString &defaultFolder);
    int RESULT() const { return result(); }
    void QUICKHELP();

    QLabel *FIXEDTEXT1;
    QPushButton *PUSHBUTTON1, *PUSHBUTTON2, *PUSHBUTTON3;

private:
    void BUTTONCLICK(const QString &control);
    QString defaultFolder_;
};

// The warning that files of the data folder are newer than their backups. RESULT: 1
// "&Yes, continue", 0 otherwise.
class DLGNEWER : public QDialog
{
    Q_OBJECT

public:
    explicit DLGNEWER(QWidget *owner);
    int RESULT() const { return result(); }

    QPushButton *PUSHBUTTON1, *PUSHBUTTON2;
    QLabel *FIXEDTEXT1;

private:
    void BUTTONCLICK(const QString &control);
};

} // namespace shell
