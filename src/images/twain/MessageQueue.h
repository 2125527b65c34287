#pragma once
// The window messages a scan session works with. Qt delivers the program's own events
// (paints, clicks, keys) itself; this queue carries the few messages the scanner layer
// posts to the user-interface thread: a data source announcing a picture or asking to be
// closed, and a quit. A modal acquisition waits for them with getMessage, which keeps
// Qt's events flowing meanwhile, so windows repaint and buttons answer during a scan.
// Only the user-interface thread reads the queue; any thread may post to it.
#include <QObject>
#include <QPointer>
#include <cstdint>

namespace images {

struct WindowMessage {
    QPointer<QObject> window;   // the window the message is meant for (may be null)
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

constexpr uint32_t WM_QUIT = 0x0012;
// Messages of the program's own start here.
constexpr uint32_t WM_USER = 0x0400;

// Posts a message for the user-interface thread; safe from any thread.
void postMessage(const WindowMessage &message);
// Posts WM_QUIT: the next getMessage answers false.
void postQuitMessage();
// Waits for the next message, processing Qt's events while it waits. False for WM_QUIT.
bool getMessage(WindowMessage &out);
// Processes the Qt events that are waiting, then takes the next message if there is one.
bool peekMessage(WindowMessage &out);
// Hands the message to the handler its window registered, if any.
void dispatchMessage(const WindowMessage &message);

// A window that wants its own messages dispatched to it registers a handler; the
// registration ends when it unregisters or when the window is destroyed.
class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    virtual void handleMessage(const WindowMessage &message) = 0;
};
void registerMessageHandler(QObject *window, MessageHandler *handler);
void unregisterMessageHandler(QObject *window);

// Empties the queue (tests start from a clean one).
void clearMessages();

} // namespace images
