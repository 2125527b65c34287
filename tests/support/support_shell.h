#pragma once
// The real shell window in a test: the fixture a test program of the shell starts from,
// the window made and shown, the card editors it shows, letting a closed editor go,
// pressing the shared toolbar's buttons, and another workstation holding a layout.
#include "data/Layouts.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"
#include "support_seams.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace editor {
class VELLORAS;
}
namespace shell {
class STANDARDSHELLWINDOW;
}

namespace shelltest {

enum class Activation
{
    Shown,  // shown only: the active window stays what it was
    Active, // shown and made the active window: focus events reach the fields of the
            // active window only
};

// A shell window, resized when a size is given, shown.
std::unique_ptr<shell::STANDARDSHELLWINDOW> showShell(QSize size = QSize(), Activation activation = Activation::Shown);
// A shell window of 1000 x 800 pixels, shown and made the active window.
std::unique_ptr<shell::STANDARDSHELLWINDOW> makeActiveShell();

// What a test program of the shell window holds for all its functions (a member of the
// test object): the error block answering "default" (FALSE), as the program's handler
// does, to what the start-up finds missing in a bare folder; the message boxes answered
// (a test's own BoxScript takes over while it lives); and, once useOwnFolder() has run
// (from initTestCase), a folder of its own that the start settings point at.
class ShellFixture
{
public:
    ShellFixture();
    ShellFixture(const ShellFixture &) = delete;
    ShellFixture &operator=(const ShellFixture &) = delete;

    // The start settings made on the fixture's folder; false when it could not be made.
    bool useOwnFolder();
    QString folder() const { return dir_.path(); }
    const testsupport::BoxScript &boxes() const { return boxes_; }
    // A shell window of the program, shown (see showShell).
    std::unique_ptr<shell::STANDARDSHELLWINDOW> window(QSize size = QSize(1000, 800),
                                                       Activation activation = Activation::Shown) const
    {
        return showShell(size, activation);
    }

private:
    QTemporaryDir dir_;
    platform::ScopedHook<platform::ErrorBlock> quiet_;
    testsupport::BoxScript boxes_;
};
// The card editors of the shell's area, in opening order.
QList<editor::VELLORAS *> editorsOf(shell::STANDARDSHELLWINDOW &shell);
// Lets a closed editor go and a picker it offers come up.
void settle();
// Presses a button of the toolbar, in the main or the formatting band, as the user
// does; a disabled one does nothing. False when the toolbar has no such button.
bool press(shell::STANDARDSHELLWINDOW &shell, int id);
// Another workstation holding the layout's record locked while it lives; nullptr when
// the layout is missing or the lock was refused.
std::unique_ptr<data::LAYOUTS> holdLayout(const QString &format, const QString &name);

} // namespace shelltest
