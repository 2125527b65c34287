#include "shell/App.h"

#include "platform/runtime/Settings.h"
#include "shell/ErrorHandler.h"
#include "shell/HelpWindow.h"
#include "shell/ShellWindow.h"
#include "shell/ToolbarIcons.h"
#include "shell/upkeep/TableWork.h"

#include <QApplication>
#include <QDir>

#include <memory>

namespace shell {

void applyStartSettings(const QString &folder)
{
    // Every file of the program is the default folder followed by its name: the folder
    // the program was started in. Nothing later relies on the process's current folder.
    platform::SetDefault(folder.isEmpty() ? QDir::currentPath() : folder);
    platform::VOSetPath(platform::GetDefault());
    platform::SetCentury(true);
    platform::SetEpoch(2000);
    platform::SetDeleted(true);
}

int APP::START()
{
    // The runtime's own start-up: run-time errors go to the default handler from here on.
    installDefaultErrorHandler();
    // From here on no table opens while a replacement of its files is unfinished.
    upkeep::installSwapCheck();

    applyStartSettings();

    // Child windows and dialogs carry the program icon too.
    QApplication::setWindowIcon(programIcon());
    auto shell = std::make_unique<STANDARDSHELLWINDOW>(this);
    setMainShell(shell.get());
    // The help window and the quick-help viewer answer the shell's and the dialogs' help.
    installHelp();
    // The start-up upkeep may have ended the program already (the old-version question
    // answered with the close box).
    if (shell->hasEnded())
        return 0;
    connect(shell.get(), &STANDARDSHELLWINDOW::ended, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Where and how large the shell made itself.
    shell->show();
    const int code = QApplication::exec();
    shell.reset();
    return code;
}

} // namespace shell
