// host.h -- beside kit.h, for the programs that run the game: the backend's start, the key script, window
// options, the frame hook, PNG output
//
// The game never includes this header; entry points (mazechase's main),
// mazesim and the other tools, tests and benchmarks do. It chooses where the
// window, the clock and the keys come from (the headless backend, or the one
// windowed backend linked in) and observes what the game draws. What a
// backend file itself implements is kit/backend.h.

#pragma once

#include <cstdint>

#include "kit/kit.h"

namespace kit {

// Switches the kit to the headless backend (src/kit/headless.cpp) and resets
// it: virtual clock 0, no keys, no window surface, the generator's draw count
// 0. Call before initgraph. Tests may call it again between cases.
void startHeadless();
// Headless only: the character c becomes visible to _kbhit/_getch once the
// virtual clock reads t or more. Calls come in non-decreasing t.
void headlessAddKey(std::int32_t t, int c);
// Headless only: feed(ctx) is called whenever the keyboard is polled with no
// scripted key left, so that a key script is read as the run reaches it; it
// may add the script's next keys with headlessAddKey, or none. nullptr (the
// default, and after startHeadless) feeds nothing. Called on the game thread.
using HeadlessKeyFeed = void (*)(void* ctx);
void setHeadlessKeyFeed(HeadlessKeyFeed feed, void* ctx);

// Runs the game on the windowed backend linked into the program (exactly one
// windowed backend file is linked into a windowed program; it defines this
// function). SDL and Win32 open their window on the calling (main) thread,
// run game(arg) on a thread of its own and service the window here: refresh
// at most about every 17 ms, events, typed text into the key queue; the web
// page runs game(arg) on its only thread. Closing the window, SIGINT or
// SIGTERM ends the process at once with status 0. When the game function
// returns, the window is closed and its result returned, for main to
// return. Without a display (for SDL: an offscreen or dummy video driver
// that SDL_VIDEODRIVER did not ask for counts as none) prints one line on
// stderr and returns 1.
int runWindowed(int (*game)(void* arg), void* arg, const char* title);

// How the game window starts, as the command line asked: scale 0 lets the
// backend choose (the largest whole scale that fits the screen), N >= 1 asks
// for N times the frame's size when that fits; fullscreen 1 starts in desktop
// fullscreen. The frame itself is always the size initgraph was given.
struct WindowOptions {
    std::int32_t scale;
    std::int32_t fullscreen;
};
// Called by main before runWindowed; options are copied. nullptr sets the
// defaults (0, 0). The headless backend has no window and ignores them.
void setWindowOptions(const WindowOptions* options);

// The window surface (what presentBuffer copies onto); nullptr before
// initgraph. Tests read presented frames here.
IMAGE* windowSurface();

// Called by the kit after every copy onto the window surface (presentBuffer),
// with the surface, after the backend's present; nullptr clears it. Tests
// and mazesim observe frames here. Called on the game thread.
using PresentHook = void (*)(void* ctx, const IMAGE* surface);
void setPresentHook(PresentHook hook, void* ctx);

// How many rand() values have been drawn since the process started (or since
// the last startHeadless), counted in 64 bits so that it never wraps.
std::uint64_t randDraws();

// Writes image as an RGB PNG to path. Returns 1 on success; 0 on failure,
// with errno saying why (the reason the file could not be opened, written or
// closed; EINVAL for an empty image), and nothing printed.
int writePng(const IMAGE* image, const char* path);

}  // namespace kit
