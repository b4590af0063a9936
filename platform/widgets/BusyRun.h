#pragma once

#include <functional>

namespace platform {

// Runs a long piece of work (a batch of renames on a slow drive) on a thread
// of its own while the window's thread goes on handling events: the windows
// repaint and answer the desktop, so that it never offers to end a program
// that "does not respond". Meanwhile they take nothing from the user: every
// click, key, wheel turn, touch, drop, input-method text and close request
// that arrives is dropped, not kept for later, and the busy cursor shows.
// run() returns when the work has ended.
//
// work must touch no widget: it may use only what the window's thread leaves
// alone until run() returns.
class BusyRun {
public:
    static void run(const std::function<void()> &work);
    // For a wait of the window's thread that is no run (a look at a drive,
    // platform/files/TimedCall.h): lets the windows repaint and answer the
    // desktop once, dropping the user's input as a run does; running() holds
    // meanwhile.
    static void answerOnce();
    // Whether a run is going on. A reaction that reaches the window by no
    // input event (a screen reader's press of a button) checks it.
    static bool running();
};

} // namespace platform
