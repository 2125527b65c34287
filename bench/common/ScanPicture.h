#pragma once
// The page-sized scan the imaging and rendering benchmarks work on.
#include <QImage>

namespace bench {

// A letter page scanned at 600 dpi.
constexpr int kScanWidth = 5100, kScanHeight = 6600;

// Paper with print on it: smooth greys and some detail, so no codec shortcut applies.
QImage scanPixels();

} // namespace bench
