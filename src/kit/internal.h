// internal.h -- what the kit's own drawing files share: the drawing target, the surface guard, resets
#pragma once

#include <cstdint>

#include "kit/backend.h"
#include "kit/kit.h"

namespace kit::detail {

// The backend in force (the system backend until selectBackend is called).
const Backend& backend();

// The image that drawing calls act on now: the working image, or the window
// surface when nullptr is selected; nullptr when neither exists.
IMAGE* target();

// Holds the surface lock while the drawing call's target is the window surface.
// The whole surface counts as changed unless the call says that it names
// the changed parts itself (exact, then markChanged for each), as the copies
// of frames do.
class SurfaceGuard {
public:
    explicit SurfaceGuard(const IMAGE* img);
    ~SurfaceGuard();
    void exact();
    void markChanged(const RECT& part);
    SurfaceGuard(const SurfaceGuard&) = delete;
    SurfaceGuard& operator=(const SurfaceGuard&) = delete;

private:
    bool locked_;
    bool exact_ = false;
};

// Tells the backend (its present) and then the present hook that a copy onto
// the window surface is complete. Called by putimage on the game thread,
// with the surface lock released.
void surfacePresented(const IMAGE* surface);

// Releases the window surface and selects no working image (startHeadless).
void dropSurface();

// Sets the count that randDraws reports back to 0 (startHeadless).
void resetRandDraws();

// How many characters text drawing found no compiled-in glyph for (in the
// face and height asked for) since the process started.
std::uint32_t missingGlyphs();

// The backend the recorder passes calls on to while it is in force, else
// nullptr (record.cpp, for observedClock).
const Backend* recordingInner();

// While the replay backend is in force: sets *t to the clock as an observer
// sees it and returns true; else false (replay.cpp, for observedClock).
bool replayObservedClock(std::int32_t* t);

}  // namespace kit::detail
