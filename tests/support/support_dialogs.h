#pragma once
// Working a modal dialog from a test as a user would, and checking that a dialog laid out
// in dialog units shows every text whole.
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Hook.h"

#include <functional>

class QDialog;

namespace testsupport {

// While it stands, works the modal dialogs `mine` picks with `driver` and hands every
// other one on to the dialog driver that was in place before (with none, that dialog is
// left unanswered and counts as cancelled): for a test that works two kinds of dialog at
// once, each with a driver of its own. Goes before the one it hands on to.
class DialogDriverFor
{
public:
    DialogDriverFor(std::function<bool(const QDialog &)> mine, platform::gui::DialogDriver driver);

private:
    std::function<bool(const QDialog &)> mine_;
    platform::gui::DialogDriver driver_;
    platform::ScopedHook<platform::gui::DialogDriver> hook_;
};

// Runs the dialog modally (exec) with `work` playing the user inside its loop, once the
// dialog is the active window; returns the dialog's result. Should the work leave the
// dialog open, the loop ends after 20 seconds with -1, so a fault fails instead of hanging.
int runModal(QDialog &dialog, const std::function<void()> &work);

// Every direct child lies inside the dialog, no two overlap, and every label and button
// is at least as large as its text needs. Fails the running test otherwise.
void textsFit(QDialog &dialog);

} // namespace testsupport
