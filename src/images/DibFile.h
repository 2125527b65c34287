#pragma once
// A packed device-independent bitmap (header, colour table, pixels in one block), the
// form every scanned picture arrives in, and the bitmap file it is saved as.
#include <QString>
#include <cstdint>

#include "images/twain/GlobalMemory.h"

namespace images {

// Writes the block as a bitmap file: a 14-byte file header, then the block byte for byte.
// The file appears whole or not at all (an existing one is replaced only once the new one
// is on disk); false when the block cannot be locked or any write fails. The block stays
// the caller's.
bool SAVEDIBFILE(HGLOBAL hDib, const QString &cFile);

// Header of 40 bytes or more: a BITMAPINFOHEADER or one of its longer successors.
bool DIBHASINFOHEADER(const void *pDib);
// Entries of the colour table.
uint32_t DIBCOLORCOUNT(const void *pDib);
// Bytes between the end of the header and the first pixel: the colour table, and the
// three colour masks that follow a 40-byte header of a bit-field bitmap.
uint32_t DIBBITSOFFSET(const void *pDib);

} // namespace images
