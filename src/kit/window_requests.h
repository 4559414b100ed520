// window_requests.h -- the game thread and the window's main thread: the game's start, its requests (open the
// window, show an icon), the process's end
#pragma once

#include <cstdint>
#include <thread>

namespace kit::detail {

// For a windowed backend that runs the game on a thread of its own and the
// window on the main thread. The game thread's calls record the request,
// call wake() (which makes the main thread run serveWindowRequests soon)
// and, for the open, wait until the main thread has served it.

// Game thread, inside the backend's openWindow: asks for a w x h window and
// returns once the main thread has opened it.
void requestWindowOpen(int w, int h, void (*wake)());

// Game thread, inside the backend's setIcon: keeps a copy of the w x h icon
// (at most 64 x 64) for the main thread.
void requestWindowIcon(const std::uint32_t* pixels, int w, int h, void (*wake)());

// Main thread: starts game(arg) on a thread of its own in *thread. When the
// game returns, its result is kept for gameResult(), gameFinished() becomes
// true and wake() is called. When no thread can be had (a process limit),
// prints "TITLE: cannot start the game thread: REASON" on stderr and returns
// false, *thread left empty.
bool startGameThread(std::thread* thread, int (*game)(void* arg), void* arg, const char* title,
                     void (*wake)());

// Whether the game started by startGameThread has returned.
bool gameFinished();

// What the game returned; meaningful once gameFinished() is true.
int gameResult();

// Any thread: a close, SIGINT or SIGTERM ends the process here and now with
// status 0, the game thread wherever it is (stdout and stderr flushed first).
[[noreturn]] void quitNow();

// What the main thread does for the requests.
struct WindowServer {
    void* ctx;
    // Opens the w x h window (called at most once per request).
    void (*open)(void* ctx, int w, int h);
    // Whether the window is open, so that the icon can be shown.
    bool (*isOpen)(void* ctx);
    // Shows the icon, given as w x h 0xAARRGGBB pixels (transparent pixels 0).
    void (*showIcon)(void* ctx, const std::uint32_t* argb, int w, int h);
};

// Main thread: serves a waiting open (then lets the game thread go on) and a
// waiting icon once the window is open.
void serveWindowRequests(const WindowServer& server);

}  // namespace kit::detail
