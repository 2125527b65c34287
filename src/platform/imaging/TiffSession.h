#pragma once
// Inside the imaging library only: one TIFF operation at a time, with libtiff's
// messages kept where they belong.
//
// libtiff has one error handler and one warning handler for the whole process.
// GraphicsMagick installs its own at every TIFF operation and leaves them installed;
// they report into state of its own that exists only while its call runs. A message
// from any other libtiff user afterwards (Qt's TIFF reader meeting a damaged file)
// would be written through a stale pointer and bring the program down. So both
// decoders do their TIFF work inside a session: sessions run one at a time, and each
// one begins and ends with quiet handlers of our own in place, which only note that
// an error was reported.
#include <mutex>

namespace platform::imaging {

class TiffSession
{
public:
    // An inactive session (for a file that is no TIFF) does nothing.
    explicit TiffSession(bool active);
    ~TiffSession();
    TiffSession(const TiffSession &) = delete;
    TiffSession &operator=(const TiffSession &) = delete;

    // True when libtiff reported an error through our handler since the session began.
    bool errorReported() const;

private:
    std::unique_lock<std::mutex> lock_;
};

} // namespace platform::imaging
