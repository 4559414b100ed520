// backend.h -- beside kit.h: the backend record, headless start, key script, frame hook, PNG output
//
// The game never includes this header. Entry points (main), tools, tests and
// benchmarks use its first half; the files that implement a backend use the
// second half as well.
//
// A backend is where the window, the clock and the keys come from. The kit
// draws every frame itself into the window surface (an IMAGE in memory, see
// windowSurface) with the same raster and text code whatever the backend; a
// backend only shows that surface, tells the time, sleeps and delivers keys.
// Each backend is one file (src/kit/headless.cpp, src/kit/sdl_window.cpp)
// holding one Backend record; a new platform is one new file plus one line
// in the build, with no change to raster, text or game code.

#pragma once

#include <cstdint>
#include <mutex>

#include "kit/kit.h"

namespace kit {

// ---- for entry points, tools and tests -------------------------------------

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
// function). The SDL backend initialises SDL on the calling (main) thread,
// runs game(arg) on a thread of its own and services the window here:
// refresh at most about every 17 ms, events, typed text into the key queue.
// Closing the window, SIGINT or SIGTERM ends the process at once with status
// 0. When the game function returns, the window is closed and its result
// returned, for main to return. Without a display (an offscreen or dummy
// video driver that SDL_VIDEODRIVER did not ask for counts as none) prints
// one line on stderr and returns 1.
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

// ---- for the files that implement a backend ---------------------------------

// The record a backend fills in. The kit calls through it; nothing else in
// the program knows which backend is in force.
//
// Threads. The game thread is the thread that runs the game: every kit call
// the game makes, and so every call below, happens on it, one at a time.
// Headless it is the test's or tool's own thread; the SDL backend makes it a
// thread of its own and keeps the main thread for the window. A backend may
// run the game on its main thread (a browser page does) as long as every
// entry below keeps the promises written beside it. Only pushKey and the
// surface lock below are meant for a backend's other threads.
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

// ---- fitting the frame to the screen, for windowed backends ----------------
//
// Sizes are in the display's real pixels; a backend on a display that counts
// in points converts before and after.

// The options set by setWindowOptions. Never nullptr.
const WindowOptions* windowOptions();

// A rectangle: x, y its top-left corner, w, h its size.
struct FitRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t w;
    std::int32_t h;
};

// The largest whole number k >= 1 with k * frameW <= areaW and
// k * frameH <= areaH; 0 when the frame does not fit at 1x (or a size is
// not positive).
std::int32_t wholeScaleThatFits(std::int32_t frameW, std::int32_t frameH, std::int32_t areaW,
                                std::int32_t areaH);

// Where the frame is drawn in a client area of areaW x areaH: the largest
// rectangle of the frame's aspect that fits, centred (black bars on the two
// sides or above and below). The limiting side fills the area; the other is
// rounded to the nearest pixel, so at a whole scale k the rectangle is
// exactly k times the frame. All zero when a size is not positive.
FitRect frameRect(std::int32_t frameW, std::int32_t frameH, std::int32_t areaW, std::int32_t areaH);

// The client size a window opens at (x = y = 0) in a usable area of
// areaW x areaH: askedScale times the frame when askedScale >= 1 and that
// fits, else the largest whole scale that fits, else (not even 1x fits) the
// largest size of the frame's aspect that fits.
FitRect startSize(std::int32_t frameW, std::int32_t frameH, std::int32_t areaW, std::int32_t areaH,
                  std::int32_t askedScale);

// The line a backend prints on stderr (after "title: ") when askedScale >= 1
// does not fit an area of areaW x areaH: what was asked, the room there was
// and the size startSize gives instead, written to out (at most size bytes,
// ending in a newline). Returns 1 when it wrote one, 0 when the scale fits or
// none was asked (out is then the empty string).
int scaleMissLine(char* out, int size, std::int32_t frameW, std::int32_t frameH, std::int32_t areaW,
                  std::int32_t areaH, std::int32_t askedScale);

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
// on as they are; one that can only update rows uses takeChangedRows.
int takeChangedParts(RECT* parts, int capacity);

// The same for a row-wise refresh: the rows that hold a changed part, as 0/1
// flags in changed[0 .. rows); rows past the surface's height read as
// changed. Returns how many rows changed. Either take clears what is waiting.
int takeChangedRows(std::uint8_t* changed, int rows);

}  // namespace detail

}  // namespace kit
