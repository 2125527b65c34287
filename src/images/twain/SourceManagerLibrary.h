#pragma once
// Where a session finds its source manager, as a program finds the system's scanner
// library: a file that may or may not be there, that loads or not, and whose entry point
// is looked up by name. The program's own source manager drives SANE and counts as
// present when libsane is; tests put a scripted source manager in its place through the
// hook.
#include <QString>
#include <functional>
#include <memory>

#include "images/twain/Twain.h"
#include "platform/runtime/Hook.h"

namespace images::twain {

class SourceManagerLibrary
{
public:
    virtual ~SourceManagerLibrary() = default;
    // The file the library is loaded from, for the "does it exist" test and the traces.
    virtual QString path() const = 0;
    virtual bool exists() const = 0;
    // Loads it; false when it is there but does not load.
    virtual bool load() = 0;
    // The entry point "DSM_Entry" of the loaded library; null when it has none.
    virtual DSMENTRYPROC entry() = 0;
    virtual void unload() = 0;
};

using SourceManagerLibraryMaker = std::function<std::unique_ptr<SourceManagerLibrary>()>;
platform::Hook<SourceManagerLibraryMaker> &sourceManagerLibraryHook();

// The hook's library when one is installed, else the SANE-backed source manager.
std::unique_ptr<SourceManagerLibrary> makeSourceManagerLibrary();

} // namespace images::twain
