// window_requests.h -- what the game thread asks of the window's main thread: open the window, show an icon
#pragma once

#include <cstdint>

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
