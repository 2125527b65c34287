#pragma once
// Messages the library's classes send to the windows they serve.
#include <QEvent>

#include <cstdint>

namespace library {

// A message as a window receives it: its number and two parameters, posted to the window
// as an event. What the parameters hold is the message's own affair (a joystick move puts
// x in lParam's low word and y in its high word).
class WindowMessage : public QEvent
{
public:
    WindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
        : QEvent(eventType()), UMSG(message), WPARAM(wParam), LPARAM(lParam)
    {
    }
    static QEvent::Type eventType();
    uint32_t UMSG;
    uint64_t WPARAM;
    int64_t LPARAM;
};

} // namespace library
