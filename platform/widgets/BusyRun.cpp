#include "platform/widgets/BusyRun.h"

#include "platform/widgets/BusyCursor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <atomic>
#include <system_error>
#include <thread>

namespace platform {

namespace {

bool g_running = false;

bool isFromUser(const QObject *receiver, QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The desktop's close request comes to the window's surface; a
        // widget closing itself (a tool tip that times out) is let through.
        return receiver->isWindowType();
    default:
        return false;
    }
}

// Drops the user's input to every object of the program.
class InputDropper final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isFromUser(watched, event->type()))
            return false;
        // Taken and done with, so that nothing is made of it in its place (a
        // mouse click from a touch, a shortcut from a key); a close request
        // is refused, as by a window that says no.
        event->setAccepted(event->type() != QEvent::Close);
        return true;
    }
};

} // namespace

bool BusyRun::running()
{
    return g_running;
}

void BusyRun::answerOnce()
{
    const bool wasRunning = g_running;
    g_running = true;
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    g_running = wasRunning;
}

void BusyRun::run(const std::function<void()> &work)
{
    const BusyCursor busy;
    g_running = true;
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QEventLoop loop;
    std::atomic<bool> done = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        work(); // no thread to be had: the work holds the window, as it must go on
        done = true;
    }
    // When the program is told to end meanwhile, every loop leaves (and new
    // ones return at once): the work is then waited for here, never cut short.
    while (!done && loop.exec() == 0) {
    }
    if (worker.joinable())
        worker.join();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    g_running = false;
}

} // namespace platform
