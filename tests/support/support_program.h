#pragma once
// The program's own error handler in place of a test's, with what it would do watched:
// its error box (answered with its break code, as a user ending the program), the end
// of the program (which a quit handler stands in for) and its log (kept in a folder of
// its own). A test under it shows that a failure never reaches the handler.
#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"
#include "platform/runtime/Quit.h"
#include "shell/ErrorHandler.h"

#include <QDir>
#include <QTemporaryDir>

#include <vector>

namespace shelltest {

struct ProgramErrorHandler
{
    std::vector<shell::ErrorBoxRequest> errorBoxes;
    int quits = 0;
    QTemporaryDir logFolder;

    ProgramErrorHandler();
    ~ProgramErrorHandler();
    ProgramErrorHandler(const ProgramErrorHandler &) = delete;
    ProgramErrorHandler &operator=(const ProgramErrorHandler &) = delete;

    // Nothing reached the handler: no box, no end, no report in the log.
    bool untouched() const { return errorBoxes.empty() && quits == 0 && QDir(logFolder.path()).isEmpty(); }

private:
    bool beep_ = true;
    QString workDir_ = shell::WorkDir();
    platform::ScopedHook<platform::ErrorBlock> block_;
    platform::ScopedHook<shell::ErrorBoxHandler> box_;
    platform::ScopedHook<platform::QuitHandler> quit_;
};

} // namespace shelltest
