#include "platform/runtime/GlobalMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace platform {

struct GlobalBlock {
    std::size_t size = 0;
    int locks = 0;
    unsigned char *bytes = nullptr;
};

namespace {
std::atomic<std::size_t> liveBlocks{0};
}

Hook<GlobalMemoryFaults> &globalMemoryFaultHook()
{
    static Hook<GlobalMemoryFaults> hook;
    return hook;
}

HGLOBAL globalAlloc(std::size_t bytes)
{
    const GlobalMemoryFaults &faults = globalMemoryFaultHook().get();
    if (faults.allowAlloc && !faults.allowAlloc(bytes))
        return nullptr;
    auto *block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    block->size = bytes;
    block->bytes = static_cast<unsigned char *>(std::calloc(bytes ? bytes : 1, 1));
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    ++liveBlocks;
    return block;
}

void *globalLock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const GlobalMemoryFaults &faults = globalMemoryFaultHook().get();
    if (faults.allowLock && !faults.allowLock(block))
        return nullptr;
    ++block->locks;
    return block->bytes;
}

void globalUnlock(HGLOBAL block)
{
    if (block && block->locks > 0)
        --block->locks;
}

std::size_t globalSize(HGLOBAL block) { return block ? block->size : 0; }

void globalFree(HGLOBAL block)
{
    if (!block)
        return;
    std::free(block->bytes);
    delete block;
    --liveBlocks;
}

std::size_t liveGlobalBlocks() { return liveBlocks; }

} // namespace platform
