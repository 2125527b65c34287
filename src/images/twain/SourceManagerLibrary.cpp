/*
 * Chooses the source manager a session works with: the maker in the hook if one is set, otherwise
 * the SANE-backed one, built anew per call.
 */
#include "images/twain/SourceManagerLibrary.h"

#include "images/twain/SaneSourceManager.h"

namespace images::twain {

platform::Hook<SourceManagerLibraryMaker> &sourceManagerLibraryHook()
{
    static platform::Hook<SourceManagerLibraryMaker> hook;
    return hook;
}

std::unique_ptr<SourceManagerLibrary> makeSourceManagerLibrary()
{
    if (const SourceManagerLibraryMaker &maker = sourceManagerLibraryHook().get())
        return maker();
    return makeSaneSourceManagerLibrary();
}

} // namespace images::twain
