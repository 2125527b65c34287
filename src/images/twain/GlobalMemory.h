#pragma once
// The scanner layer hands its pictures over in the platform's movable memory blocks.
#include "platform/runtime/GlobalMemory.h"

namespace images {

using platform::GlobalBlock;
using platform::globalAlloc;
using platform::globalFree;
using platform::globalLock;
using platform::GlobalMemoryFaults;
using platform::globalMemoryFaultHook;
using platform::globalSize;
using platform::globalUnlock;
using platform::HGLOBAL;
using platform::liveGlobalBlocks;

} // namespace images
