// backend.h -- what a backend file implements and uses: the Backend record, its selection, the key queue, the
// surface's lock and changed parts
//
// For the files that implement a backend (src/kit/headless.cpp and the
// windowed ones, src/kit/NAME_window.cpp), the kit's own files, and the tests
// and benchmarks that stand in for a backend. The game, its entry points and
// the tools never include it: they use kit.h and kit/host.h.
//
// A backend is where the window, the clock and the keys come from. The kit
// draws every frame itself into the window surface (an IMAGE in memory, see
// windowSurface in kit/host.h) with the same raster and text code whatever
// the backend; a backend only shows that surface, tells the time, sleeps and
// delivers keys. Each backend is one file holding one Backend record: the
// headless one (src/kit/headless.cpp), SDL2 (sdl_window.cpp), Win32
// (win32_window.cpp) and the web page (web_window.cpp). A new platform is
// one new file plus one line in the build, with no change to raster, text
// or game code.

#pragma once

#include <cstdint>
#include <mutex>

#include "kit/host.h"
#include "kit/kit.h"

namespace kit {

// The record a backend fills in. The kit calls through it; nothing else in
// the program knows which backend is in force.
//
// Threads. The game thread is the thread that runs the game: every kit call
// the game makes, and so every call below, happens on it, one at a time.
// Headless it is the test's or tool's own thread; SDL and Win32 make it a
// thread of its own (kit/game_thread.h) and keep the main thread for the
// window. A backend may run the game on its main thread (the page does) as
// long as every entry below keeps the promises written beside it. Only
// pushKey and the surface lock below are meant for a backend's other threads.
//
// Closing. When the player closes the window (or the process is asked to
// stop), the backend ends the process at once with status 0, from whichever
// thread sees the close: flush stdout and stderr, then std::_Exit(0). The
// game thread is not told and nothing waits for it; the game keeps nothing
// that a close could lose.
//
// Entries marked "may be nullptr" mean "nothing to do" when left empty.
struct Backend {
    // A short name for messages ("headless", "sdl").
    const char* name;

    // Called by initgraph, once, after the w x h surface exists (black, every
    // row marked changed) and is selected. Returns when the window is open
    // and will show the surface from now on; until it returns, the game does
    // not draw. May be nullptr.
    void (*openWindow)(int w, int h);

    // Called after every copy onto the window surface that presentBuffer
    // makes (putimage or putimageParts onto the surface), with the surface
    // lock released and the changed parts marked (see takeChangedParts). It
    // must never block:
    // not on the display, not on vsync, not on another thread that might be
    // busy. A backend whose refresh runs on a thread of its own just notes
    // or wakes it; one that shows frames on the game thread copies the
    // changed parts and returns. The SDL backend leaves it nullptr and polls
    // surfaceVersion from its refresh instead. May be nullptr.
    void (*present)(const IMAGE* surface);

    // Gives the window the icon of a w x h image (0x00BBGGRR pixels,
    // 0xFFFFFFFF transparent), 0 < w, h <= 64; the pixels are valid only
    // during the call, so a backend that applies the icon later copies them.
    // Called once, after initgraph. May be nullptr.
    void (*setIcon)(const std::uint32_t* pixels, int w, int h);

    // Milliseconds since the process (or the virtual clock) started, as a
    // wrapping 32-bit count; wall time, never CPU time. Never blocks.
    std::int32_t (*clock)();

    // Blocks the game thread for ms > 0 milliseconds (headless: advances the
    // virtual clock and returns). The kit never passes ms <= 0.
    void (*sleep)(std::int32_t ms);

    // The key source: kbhit returns 1 when a typed key code is waiting, else
    // 0; getch takes the next one (0..255), 0 when none is waiting. Neither
    // waits. A windowed backend normally uses queuedKbhit and queuedGetch
    // and feeds the queue with pushKey.
    int (*kbhit)();
    int (*getch)();
};

// Puts backend b in force for every later kit call; b must outlive the
// process (a static record); nullptr puts the system backend back. Called once at start, before initgraph and
// before the game thread exists: by runWindowed or by startHeadless. Until
// then the kit runs on the system backend below, with no window.
void selectBackend(const Backend* b);

namespace detail {

// The system services a windowed backend usually plugs into its record: the
// steady wall clock since process start, a real sleep, and the key queue.
// The kit itself starts on a backend made of these and no window.
std::int32_t systemClock();
void systemSleep(std::int32_t ms);
int queuedKbhit();
int queuedGetch();

// Appends a typed character (0..255) to the key queue read by queuedKbhit
// and queuedGetch. Safe from any thread; a full queue drops the key. An M
// (either case) also turns sound's mute over; the game still gets the key.
void pushKey(int c);

// The lock that every write onto the window surface and a backend's reading
// of it take, so that a half-written frame is never shown. A backend holds
// it only while it copies pixels out of the surface.
std::mutex& surfaceMutex();

// Counts the writes onto the window surface (bumped under the surface lock),
// so that a refresh can skip a screen that has not changed. Any thread.
std::uint32_t surfaceVersion();

// The parts of the window surface changed since the last take, for the one
// refresh that shows the surface; called with the surface lock held.
//
// takeChangedParts writes at most capacity rectangles (surface pixels,
// inclusive, inside the surface, none overlapping or touching another) to
// parts and returns their count; 0 means nothing changed, so nothing needs
// showing. Copying exactly those rectangles out of the surface brings a copy
// taken at the last take up to date. A present of one moved sprite marks
// little more than the sprite; a whole-frame copy marks, row by row, the
// span from the first to the last pixel that differs; any other drawing on
// the surface (and a new surface) marks all of it. When more parts are
// waiting than fit, the last one written covers the rest. A backend that
// pushes rectangles to its window (SDL_UpdateWindowSurfaceRects, X or Win32
// partial updates, a canvas putImageData with a dirty rectangle) hands them
// on as they are; one that can only update rows uses takeChangedRows. The
// windowed backends take them through copyChangedParts (kit/window_copy.h).
int takeChangedParts(RECT* parts, int capacity);

// The same for a row-wise refresh: the rows that hold a changed part, as 0/1
// flags in changed[0 .. rows); rows past the surface's height read as
// changed. Returns how many rows changed. Either take clears what is waiting.
int takeChangedRows(std::uint8_t* changed, int rows);

}  // namespace detail

}  // namespace kit
