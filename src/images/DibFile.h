#pragma once
// A packed device-independent bitmap (header, colour table, pixels in one block), the
// form every scanned picture arrives in, and the bitmap file it is saved as.
#include <QString>
#include <cstdint>

#include "images/twain/GlobalMemory.h"
#include "platform/imaging/Dib.h"

namespace images {

// Writes the block as a bitmap file: a 14-byte file header, then the block byte for byte.
// The file appears whole or not at all (an existing one is replaced only once the new one
// is on disk); false when the block cannot be locked or any write fails. The block stays
// the caller's.
bool SAVEDIBFILE(HGLOBAL hDib, const QString &cFile);

// The header questions, for the callers that know them from here.
using platform::imaging::DIBBITSOFFSET;
using platform::imaging::DIBCOLORCOUNT;
using platform::imaging::DIBHASINFOHEADER;

} // namespace images
