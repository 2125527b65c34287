/*
 * Saves a packed bitmap block as a bitmap file, checking its size and header length before a
 * 14-byte file header and the block are written together.
 */
#include "images/DibFile.h"

#include <cstring>
#include <vector>

#include "platform/imaging/Dib.h"
#include "platform/runtime/Files.h"

namespace images {

namespace {

uint32_t u32(const void *p, int at)
{
    // Copied bytewise because the address may not be aligned for a 32-bit read.
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const unsigned char *>(p) + at, sizeof v);
    return v;
}

void put32(unsigned char *p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;

} // namespace

bool SAVEDIBFILE(HGLOBAL hDib, const QString &cFile)
{
    const std::size_t size = globalSize(hDib);
    const void *dib = globalLock(hDib);
    if (!dib)
        return false;
    bool written = false;
    // A block too small for the header it claims is not a picture: nothing is written.
    const uint32_t headerSize = size >= 4 ? u32(dib, 0) : 0;
    // The upper limit keeps 14 + size within the 32-bit length field: the largest block,
    // 0xFFFFFFF1 bytes, gives 0xFFFFFFFF. Under 4 bytes, headerSize is 0 and the block is refused.
    const bool sane = size >= kCoreHeader && (headerSize == kCoreHeader || headerSize >= kInfoHeader) &&
                      headerSize <= size && size <= 0xFFFFFFFFu - 14;
    if (sane) {
        unsigned char header[14] = {'B', 'M'};
        put32(header + 2, uint32_t(14 + size));
        put32(header + 10, 14 + headerSize + DIBBITSOFFSET(dib));
        written = platform::FWriteWhole(cFile, {{header, sizeof header}, {dib, size}});
    }
    globalUnlock(hDib);
    return written;
}

} // namespace images
