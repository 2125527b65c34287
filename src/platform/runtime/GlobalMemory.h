#pragma once
// Movable memory blocks, as packed bitmaps travel between the parts of the program: a
// scanner delivers each picture as one block holding a packed DIB and the owner that
// receives it frees it; the class library's bitmap objects hold theirs the same way. A
// handle is the block itself; locking gives its bytes.
#include <cstddef>
#include <functional>

#include "platform/runtime/Hook.h"

namespace platform {

struct GlobalBlock;
using HGLOBAL = GlobalBlock *;

// A new block of that many bytes, zero-filled; null when the memory cannot be had.
HGLOBAL globalAlloc(std::size_t bytes);
// The block's bytes; null for a null handle or when the lock is refused.
void *globalLock(HGLOBAL block);
void globalUnlock(HGLOBAL block);
// The block's size as allocated; 0 for a null handle.
std::size_t globalSize(HGLOBAL block);
// Frees the block; a null handle is ignored.
void globalFree(HGLOBAL block);
// Blocks not yet freed, so tests can see that every picture's memory went back.
std::size_t liveGlobalBlocks();

// Failure injection: asked before every allocation (with the size) and every lock; a
// false answer makes that call fail as the system's would.
struct GlobalMemoryFaults {
    std::function<bool(std::size_t bytes)> allowAlloc;
    std::function<bool(HGLOBAL block)> allowLock;
};
Hook<GlobalMemoryFaults> &globalMemoryFaultHook();

} // namespace platform
