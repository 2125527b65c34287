/*
 * Drives a real shell window from a test: shows it, finds its editors, triggers its toolbar
 * actions and runs the event loop by hand. Functions that take a shell work on the caller's window
 * and keep no state of their own.
 */
#include "support_shell.h"

#include "editor/Velloras.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace shelltest {

std::unique_ptr<shell::STANDARDSHELLWINDOW> showShell(QSize size, Activation activation)
{
    auto shell = std::make_unique<shell::STANDARDSHELLWINDOW>();
    // A default QSize is -1 x -1 and so not valid, which leaves the window at its own size.
    if (size.isValid())
        shell->resize(size);
    shell->show();
    if (activation == Activation::Active) {
        shell->activateWindow();
        if (!QTest::qWaitForWindowActive(shell.get()))
            qWarning("the shell window could not be made active");
    }
    return shell;
}

std::unique_ptr<shell::STANDARDSHELLWINDOW> makeActiveShell()
{
    return showShell(QSize(1000, 800), Activation::Active);
}

ShellFixture::ShellFixture()
    : quiet_(platform::errorBlockHook(), [](platform::ERROR &) { return platform::Value(false); })
{
}

bool ShellFixture::useOwnFolder()
{
    if (!dir_.isValid())
        return false;
    shell::applyStartSettings(dir_.path());
    return true;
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
    // processEvents() leaves DeferredDelete events alone, so they are sent explicitly; the second
    // pass takes deletions requested while the events in between ran.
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
    // QAction::trigger() ignores a disabled action, yet the result is still true: it tells that
    // the button exists, not that it acted.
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
