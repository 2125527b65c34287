// The shell's side of the prayer manager: opening it as a tracked child window, and
// what it asks of the shell through PrayerHost.
#include "prayers/PrayerSelection.h"
#include "shell/ShellWindow.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace shell {

namespace {

// Passes the prayer manager's requests on to the shell. The QPointer becomes null when the shell
// is destroyed, so each forwarding call tests it first and does nothing once the shell is gone.
class ShellPrayerHost : public prayers::PrayerHost
{
public:
    explicit ShellPrayerHost(STANDARDSHELLWINDOW &shell) : shell_(&shell) {}

    // Gives null after the shell is destroyed, so callers have to allow for that.
    QWidget *shellWindow() override { return shell_; }
    void setMenuItemEnabled(int id, bool enabled) override
    {
        if (shell_)
            shell_->setMenuItemEnabled(id, enabled);
    }
    void showToolbar() override
    {
        if (shell_)
            shell_->showToolbar();
    }
    void commandStateChanged() override
    {
        if (shell_)
            shell_->commandStateChanged();
    }
    void setFontBoxesEnabled(bool enabled) override
    {
        if (shell_)
            shell_->setFontBoxesEnabled(enabled);
    }
    void setStatusText(const QString &text) override
    {
        if (shell_)
            shell_->setStatusText(text);
    }
    // A reference cannot be null, so without a shell the manager reads and writes the spare state
    // instead.
    objects::FontState &fontState() override { return shell_ ? shell_->fontState() : spare_; }
    void SETFONTINFO() override
    {
        if (shell_)
            shell_->SETFONTINFO();
    }
    void SETALIGNMENT() override
    {
        if (shell_)
            shell_->SETALIGNMENT();
    }
    void setActiveWindow(QWidget *window) override
    {
        if (shell_)
            shell_->OACTIVE = window;
    }
    void removeChild(QWidget *window) override
    {
        if (shell_)
            shell_->REMOVECHILD(static_cast<QObject *>(window));
    }

private:
    QPointer<STANDARDSHELLWINDOW> shell_;
    objects::FontState spare_; // for a manager that outlives its shell
};

} // namespace

void STANDARDSHELLWINDOW::OPENPRAYERSEDIT()
{
    // The host goes over in a unique_ptr, so it belongs to the manager and not to the shell.
    auto *manager = new prayers::PRAYERSELECTION(std::make_unique<ShellPrayerHost>(*this));
    QMdiSubWindow *frame = addChildWindow(manager, true);
    // Runs only on the change from inactive to active, so maximising an active window does not
    // call ACTIVATE again. With the manager as context, the connection ends when it is destroyed
    // and the captured pointer is not used afterwards.
    connect(frame, &QMdiSubWindow::windowStateChanged, manager, [manager](Qt::WindowStates before, Qt::WindowStates now) {
        if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
            manager->ACTIVATE();
    });
    manager->POSTINIT();
    frame->show();
    // Called directly so that activation does not depend on show() making the frame active; if
    // show() does, ACTIVATE runs twice.
    manager->ACTIVATE();
}

} // namespace shell
