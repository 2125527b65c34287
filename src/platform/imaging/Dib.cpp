/*
 * Finds the colour table's size and the pixels' place in a packed bitmap by reading header fields
 * at fixed offsets. No length is passed in, so the caller must supply a block that holds the whole
 * header.
 */
#include "platform/imaging/Dib.h"

#include <cstring>

namespace platform::imaging {

namespace {

uint32_t u32(const void *p, int at)
{
    uint32_t v = 0;
    // Copying the bytes avoids a misaligned read.
    std::memcpy(&v, static_cast<const unsigned char *>(p) + at, sizeof v);
    return v;
}

uint16_t u16(const void *p, int at)
{
    uint16_t v = 0;
    std::memcpy(&v, static_cast<const unsigned char *>(p) + at, sizeof v);
    return v;
}

uint32_t coloursFor(uint16_t bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

} // namespace

bool DIBHASINFOHEADER(const void *pDib) { return u32(pDib, 0) >= kInfoHeader; }

uint32_t DIBCOLORCOUNT(const void *pDib)
{
    if (DIBHASINFOHEADER(pDib)) {
        // A count stated in the header wins over the one implied by the depth.
        if (const uint32_t used = u32(pDib, 32))
            return used;
        return coloursFor(u16(pDib, 14));
    }
    return coloursFor(u16(pDib, 10));
}

uint32_t DIBBITSOFFSET(const void *pDib)
{
    // The short header's table has three-byte entries: 768 bytes at 8 bits, against 1024 below.
    if (!DIBHASINFOHEADER(pDib))
        return DIBCOLORCOUNT(pDib) * 3;
    uint32_t masks = 0;
    if (u32(pDib, 0) == kInfoHeader) {
        const uint32_t compression = u32(pDib, 16);
        masks = compression == kBitFields ? 12 : compression == kAlphaBitFields ? 16 : 0;
    }
    return masks + DIBCOLORCOUNT(pDib) * 4;
}

} // namespace platform::imaging
