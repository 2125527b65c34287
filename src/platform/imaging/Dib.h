#pragma once
// The header of a packed device-independent bitmap (header, colour table, pixels in one
// block): where its colour table ends and its pixels begin. The scanner's pictures and
// the class library's bitmap classes read their blocks through these.
#include <cstdint>

namespace platform::imaging {

// Header of 40 bytes or more: a BITMAPINFOHEADER or one of its longer successors.
bool DIBHASINFOHEADER(const void *pDib);
// Entries of the colour table.
uint32_t DIBCOLORCOUNT(const void *pDib);
// Bytes between the end of the header and the first pixel: the colour table, and the
// three colour masks that follow a 40-byte header of a bit-field bitmap.
uint32_t DIBBITSOFFSET(const void *pDib);

} // namespace platform::imaging
