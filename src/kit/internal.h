// internal.h -- what the kit's own files share behind kit.h: the window surface, its lock, the key queue
#pragma once

#include <cstdint>
#include <mutex>

#include "kit/kit.h"

namespace kit::detail {

// The lock that every write onto the window surface and the window's screen
// refresh take, so that a half-written frame is never shown.
std::mutex& surfaceMutex();

// Counts the writes onto the window surface (bumped under the surface lock),
// so that the refresh can skip a screen that has not changed.
std::uint32_t surfaceVersion();

// The window surface's rows changed since the last call, as 0/1 flags in
// changed[0 .. rows of the surface); clears them. Called by the screen
// refresh with the surface lock held. Returns how many rows changed.
int takeChangedRows(std::uint8_t* changed, int rows);

// The image that drawing calls act on now: the working image, or the window
// surface when nullptr is selected; nullptr when neither exists.
IMAGE* target();

// Holds the surface lock while the drawing call's target is the window surface.
// Every row of the surface counts as changed unless the call says that it
// names the changed rows itself (rowsExact, then markRow for each), as the
// whole-frame copy does.
class SurfaceGuard {
public:
    explicit SurfaceGuard(const IMAGE* img);
    ~SurfaceGuard();
    void rowsExact();
    void markRow(int y);
    SurfaceGuard(const SurfaceGuard&) = delete;
    SurfaceGuard& operator=(const SurfaceGuard&) = delete;

private:
    bool locked_;
    bool rowsMarked_ = false;
};

// Set by the windowed backend before the game thread starts: initgraph calls
// it once the surface exists, and it returns when the window is open.
using WindowOpener = void (*)(int w, int h);
void setWindowOpener(WindowOpener opener);

// Set by the windowed backend: setWindowIcon hands the icon to it.
using IconSetter = void (*)(const std::uint32_t* pixels, int w, int h);
void setIconSetter(IconSetter setter);

// Releases the window surface and selects no working image (startHeadless).
void dropSurface();

// Appends a typed character (0..255) to the key queue read by _kbhit/_getch.
// Safe from any thread; a full queue drops the key.
void pushKey(int c);

}  // namespace kit::detail
