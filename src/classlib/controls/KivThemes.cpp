#include "classlib/controls/KivThemes.h"

#include <QOperatingSystemVersion>

#include <algorithm>

namespace library {

bool visualStylesSystem(uint32_t platformId, uint32_t buildNumber)
{
    return platformId == VER_PLATFORM_WIN32_NT && buildNumber >= 2462;
}

bool __KIVISWINDOWSXP()
{
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.type() != QOperatingSystemVersion::Windows)
        return false;
    return visualStylesSystem(VER_PLATFORM_WIN32_NT, uint32_t(std::max(0, os.microVersion())));
}

void KIVINITXPTHEMES()
{
    // Nothing to bind: no visual-style library exists on this desktop, so the state stays
    // "not loaded" and the next call looks again, as after any failed bind.
}

bool KIVXPTHEMESLOADED() { return false; }

HTHEME OPENTHEMEDATA(QWidget *, const QByteArray &) { return nullptr; }

HRESULT DRAWTHEMEBACKGROUND(HTHEME, QPainter *, int, int, const QRect *, const QRect *) { return E_FAIL; }

HRESULT CLOSETHEMEDATA(HTHEME) { return E_FAIL; }

HRESULT DRAWTHEMETEXT(HTHEME, QPainter *, int, int, const char16_t *, int, uint32_t, uint32_t, const QRect *)
{
    return E_FAIL;
}

HRESULT GETTHEMEBACKGROUNDCONTENTRECT(HTHEME, QPainter *, int, int, const QRect *, QRect *) { return E_FAIL; }

} // namespace library
