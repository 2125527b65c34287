#include "support_shell.h"

#include "editor/Velloras.h"
#include "shell/ShellWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace shelltest {

std::unique_ptr<shell::STANDARDSHELLWINDOW> makeActiveShell()
{
    auto shell = std::make_unique<shell::STANDARDSHELLWINDOW>();
    shell->resize(1000, 800);
    shell->show();
    shell->activateWindow();
    if (!QTest::qWaitForWindowActive(shell.get()))
        qWarning("the shell window could not be made active");
    return shell;
}

QList<editor::VELLORAS *> editorsOf(shell::STANDARDSHELLWINDOW &shell)
{
    QList<editor::VELLORAS *> editors;
    for (QMdiSubWindow *w : shell.mdiArea()->subWindowList()) {
        if (auto *e = qobject_cast<editor::VELLORAS *>(w))
            editors << e;
    }
    return editors;
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool press(shell::STANDARDSHELLWINDOW &shell, int id)
{
    QAction *action = shell.TOOLBAR()->item(id);
    if (!action)
        action = shell.TOOLBAR()->item(id, QStringLiteral("SUBTOOLBAR"));
    if (!action)
        return false;
    action->trigger();
    return true;
}

std::unique_ptr<data::LAYOUTS> holdLayout(const QString &format, const QString &name)
{
    auto holder = std::make_unique<data::LAYOUTS>();
    if (!holder->locateLayout(format, name) || !holder->RLOCK())
        return nullptr;
    return holder;
}

} // namespace shelltest
