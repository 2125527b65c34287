#pragma once
// Working a modal dialog from a test as a user would, and checking that a dialog laid out
// in dialog units shows every text whole.
#include <functional>

class QDialog;

namespace testsupport {

// Runs the dialog modally (exec) with `work` playing the user inside its loop, once the
// dialog is the active window; returns the dialog's result. Should the work leave the
// dialog open, the loop ends after 20 seconds with -1, so a fault fails instead of hanging.
int runModal(QDialog &dialog, const std::function<void()> &work);

// Every direct child lies inside the dialog, no two overlap, and every label and button
// is at least as large as its text needs. Fails the running test otherwise.
void textsFit(QDialog &dialog);

} // namespace testsupport
