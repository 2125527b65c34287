#include "platform/imaging/TiffSession.h"

#include <tiffio.h>

#include <atomic>
#include <cstdarg>

namespace platform::imaging {

namespace {

std::mutex sessions;
// Set by our handler from whichever thread libtiff reports on, read by the session's
// own thread; a report from outside a session can only make a read fall back to the
// other decoder, never pass a damaged one.
std::atomic<bool> errorSeen{false};

void noteError(const char *, const char *, va_list) { errorSeen = true; }
void ignoreWarning(const char *, const char *, va_list) {}

void installOurHandlers()
{
    TIFFSetErrorHandler(noteError);
    TIFFSetWarningHandler(ignoreWarning);
}

} // namespace

TiffSession::TiffSession(bool active) : lock_(sessions, std::defer_lock)
{
    if (!active)
        return;
    lock_.lock();
    installOurHandlers();
    errorSeen = false;
}

TiffSession::~TiffSession()
{
    if (lock_.owns_lock())
        installOurHandlers();
}

bool TiffSession::errorReported() const { return lock_.owns_lock() && errorSeen; }

} // namespace platform::imaging
