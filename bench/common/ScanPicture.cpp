#include "common/ScanPicture.h"

namespace bench {

QImage scanPixels()
{
    QImage scan(kScanWidth, kScanHeight, QImage::Format_RGB888);
    for (int y = 0; y < kScanHeight; ++y) {
        uchar *line = scan.scanLine(y);
        for (int x = 0; x < kScanWidth; ++x) {
            const uchar v = uchar(235 - ((x / 40 + y / 40) % 2) * 60 + (x * 7 + y * 13) % 11);
            line[3 * x] = v;
            line[3 * x + 1] = uchar(v - 10);
            line[3 * x + 2] = uchar(v - 20);
        }
    }
    return scan;
}

} // namespace bench
