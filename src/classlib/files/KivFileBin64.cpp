#include "classlib/files/KivFileBin64.h"

#include <cmath>
#include <unistd.h>

namespace library {

namespace {
constexpr uint32_t ERROR_SEEK = 25;
}

double KIVFILEBIN64::SEEK64(double distance, uint32_t origin)
{
    if (refuseClosed())
        return 0;
    // A fraction of a byte is dropped toward zero; what no 64-bit offset holds is refused.
    if (!std::isfinite(distance) || std::fabs(distance) >= 9.2e18) {
        dwError_ = ERROR_SEEK;
        return -1;
    }
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t p = ::lseek(int(hFile_), off_t(std::trunc(distance)), whence);
    if (p < 0) {
        dwError_ = ERROR_SEEK;
        return -1;
    }
    return double(p);
}

double KIVFILEBIN64::TELL()
{
    if (refuseClosed())
        return 0;
    return FTELL64();
}

double KIVFILEBIN64::__UPDATESIZE()
{
    if (!ISOPEN())
        return r8Size_;
    // Measuring moves nothing and leaves the error of the open, create or write.
    const uint32_t kept = dwError_;
    const double here = FTELL64();
    const double end = GOBOTTOM();
    GOTO(here);
    dwError_ = kept;
    r8Size_ = end;
    return r8Size_;
}

} // namespace library
