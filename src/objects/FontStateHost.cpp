#include "objects/FontStateHost.h"

namespace objects {

FontStateHost::~FontStateHost() = default;

platform::Hook<FontStateHost *> &fontStateHostHook()
{
    static platform::Hook<FontStateHost *> hook;
    return hook;
}

} // namespace objects
