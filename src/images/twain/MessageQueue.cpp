/*
 * Keeps one process-wide queue of messages behind a mutex and a map from windows to their
 * handlers. A posted message goes in at the back and the event loop is woken, so that a waiting
 * getMessage takes it from the front; the caller then passes it to dispatchMessage, which looks up
 * the handler. The map has no lock, unlike the queue, so registering, unregistering and
 * dispatching must stay on one thread.
 */
#include "images/twain/MessageQueue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <deque>

namespace images {

namespace {

struct Queue {
    QMutex mutex;
    std::deque<WindowMessage> messages;
};

Queue &queue()
{
    static Queue q;
    return q;
}

QHash<QObject *, MessageHandler *> &handlers()
{
    static QHash<QObject *, MessageHandler *> h;
    return h;
}

bool take(WindowMessage &out)
{
    Queue &q = queue();
    QMutexLocker lock(&q.mutex);
    if (q.messages.empty())
        return false;
    out = q.messages.front();
    q.messages.pop_front();
    return true;
}

} // namespace

void postMessage(const WindowMessage &message)
{
    {
        // The inner block releases the lock before the wake-up, so the woken reader does not run
        // into a mutex still held here.
        Queue &q = queue();
        QMutexLocker lock(&q.mutex);
        q.messages.push_back(message);
    }
    // Wakes a getMessage that sleeps in the user-interface thread's event loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp();
}

void postQuitMessage() { postMessage(WindowMessage{nullptr, WM_QUIT, 0, 0}); }

bool getMessage(WindowMessage &out)
{
    // The queue is tried before sleeping, so a message already posted returns at once. With an
    // empty queue and no application there is nothing to wait on, and the answer is false.
    while (!take(out)) {
        if (!QCoreApplication::instance())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return out.message != WM_QUIT;
}

bool peekMessage(WindowMessage &out)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Unlike getMessage, this answers true for WM_QUIT too, so the caller has to look for it.
    return take(out);
}

void dispatchMessage(const WindowMessage &message)
{
    if (!message.window)
        return;
    if (MessageHandler *handler = handlers().value(message.window.data()))
        handler->handleMessage(message);
}

void registerMessageHandler(QObject *window, MessageHandler *handler)
{
    if (!window)
        return;
    // A second registration for the same window replaces the first handler.
    handlers().insert(window, handler);
    QObject::connect(window, &QObject::destroyed, [window] { handlers().remove(window); });
}

void unregisterMessageHandler(QObject *window) { handlers().remove(window); }

void clearMessages()
{
    Queue &q = queue();
    QMutexLocker lock(&q.mutex);
    q.messages.clear();
}

} // namespace images
