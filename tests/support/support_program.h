#pragma once
// The program's own error handler in place of a test's, with what it would do watched:
// its error box (answered with its break code, as a user ending the program), the end
// of the program (which a quit handler stands in for) and its log (kept in a folder of
// its own). A test under it shows that a failure never reaches the handler.
#include "platform/runtime/Error.h"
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

    ProgramErrorHandler()
    {
        previousBlock_ = platform::setErrorBlock([](platform::ERROR &e) { return shell::DEFERROR(e); });
        previousBox_ = shell::setErrorBoxHandler([this](const shell::ErrorBoxRequest &r) {
            errorBoxes.push_back(r);
            return r.breakCode;
        });
        previousQuit_ = platform::setQuitHandler([this](int) { ++quits; });
        beep_ = shell::SetBeep(false);
        shell::setWorkDir(logFolder.path());
    }
    ~ProgramErrorHandler()
    {
        shell::setWorkDir(workDir_);
        shell::SetBeep(beep_);
        platform::setQuitHandler(previousQuit_);
        shell::setErrorBoxHandler(previousBox_);
        platform::setErrorBlock(previousBlock_);
    }
    ProgramErrorHandler(const ProgramErrorHandler &) = delete;
    ProgramErrorHandler &operator=(const ProgramErrorHandler &) = delete;

    // Nothing reached the handler: no box, no end, no report in the log.
    bool untouched() const { return errorBoxes.empty() && quits == 0 && QDir(logFolder.path()).isEmpty(); }

private:
    platform::ErrorBlock previousBlock_;
    shell::ErrorBoxHandler previousBox_;
    platform::QuitHandler previousQuit_;
    bool beep_ = true;
    QString workDir_ = shell::WorkDir();
};

} // namespace shelltest
