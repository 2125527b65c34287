#pragma once
// Ending the program from the error handler: the exit code, the tables that must be
// closed cleanly first, and the end itself.
//
// Whoever holds a table open outside the numbered work areas (a data server, an
// editor's table) registers a CloseAtQuit for as long as it is open, so an abort writes
// pending record changes and releases locks instead of leaving half-written records.
#include "platform/runtime/Hook.h"

#include <functional>

namespace platform {

class CloseAtQuit
{
public:
    explicit CloseAtQuit(std::function<void()> close);
    ~CloseAtQuit();
    CloseAtQuit(const CloseAtQuit &) = delete;
    CloseAtQuit &operator=(const CloseAtQuit &) = delete;

private:
    int id_;
};

// Runs every registered closer, newest first. A closer that throws is passed over: the
// others must still run.
void closeAllAtQuit();

// The exit code the program ends with.
void ErrorLevel(int code);
int ErrorLevel();

// Ends the process at once with ErrorLevel() as exit code, after flushing the C streams.
// A quit handler (tests) is called instead; when it returns, so does quitProgram.
using QuitHandler = std::function<void(int exitCode)>;
Hook<QuitHandler> &quitHook();
void quitProgram();

} // namespace platform
