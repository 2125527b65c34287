#include "platform/runtime/Quit.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace platform {

namespace {

struct Registry
{
    int nextId = 1;
    std::map<int, std::function<void()>> closers;
};

// Never destroyed: a table left open at exit is closed by the destructors of other
// statics (the numbered work areas), which unregister their closers here, in whatever
// order the statics of the program happen to go.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

int &exitCode()
{
    static int code = 0;
    return code;
}

} // namespace

CloseAtQuit::CloseAtQuit(std::function<void()> close) : id_(registry().nextId++)
{
    registry().closers.emplace(id_, std::move(close));
}

CloseAtQuit::~CloseAtQuit() { registry().closers.erase(id_); }

void closeAllAtQuit()
{
    // A closer may end the life of other registrations: walk the ids and look each up again.
    std::vector<int> ids;
    for (const auto &[id, close] : registry().closers)
        ids.push_back(id);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        auto found = registry().closers.find(*it);
        if (found == registry().closers.end())
            continue;
        const std::function<void()> close = found->second;
        try {
            close();
        } catch (...) {
        }
    }
}

void ErrorLevel(int code) { exitCode() = code; }
int ErrorLevel() { return exitCode(); }

Hook<QuitHandler> &quitHook()
{
    static Hook<QuitHandler> hook;
    return hook;
}

void quitProgram()
{
    if (const QuitHandler &handler = quitHook().get()) {
        handler(exitCode());
        return;
    }
    // No destructors run from here on: the windows that would run them are mid-event.
    std::fflush(nullptr);
    std::_Exit(exitCode());
}

} // namespace platform
