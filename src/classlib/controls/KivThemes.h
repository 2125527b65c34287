#pragma once
// Drawing in the system's visual style, where the system has one. On Windows the style
// functions live in a library that older systems lack, so the controls bind them at run
// time and draw their classic look without them. This desktop has no such library: the
// binding stays unloaded and every control draws the classic look. The wrappers exist so
// that the controls' drawing paths read the same everywhere; they answer "no theme" and
// a failure status when nothing is bound.
#include <QByteArray>
#include <QRect>

#include <cstdint>

class QPainter;
class QWidget;

namespace library {

using HTHEME = void *;
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = int32_t(0x80004005u);

// The system facts the version test reads.
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;
// Whether a system of that platform and build number draws with visual styles: the NT
// family from build 2462 on, whatever its major version.
bool visualStylesSystem(uint32_t platformId, uint32_t buildNumber);

// The test on the running system.
bool __KIVISWINDOWSXP();
// Binds the style functions once; a failed bind is tried again by the next call.
void KIVINITXPTHEMES();
bool KIVXPTHEMESLOADED();

HTHEME OPENTHEMEDATA(QWidget *window, const QByteArray &classList);
HRESULT DRAWTHEMEBACKGROUND(HTHEME theme, QPainter *dc, int part, int state, const QRect *rect, const QRect *clip);
HRESULT CLOSETHEMEDATA(HTHEME theme);
HRESULT DRAWTHEMETEXT(HTHEME theme, QPainter *dc, int part, int state, const char16_t *text, int count,
                      uint32_t flags, uint32_t flags2, const QRect *rect);
HRESULT GETTHEMEBACKGROUNDCONTENTRECT(HTHEME theme, QPainter *dc, int part, int state, const QRect *bounds,
                                      QRect *content);

} // namespace library
