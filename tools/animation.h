// animation.h -- mazesim's --apng: the frames the window would have shown, at a steady rate, with their true
// times
#pragma once

#include <cstdint>

#include "kit/apng.h"
#include "kit/kit.h"

// Watches the frames presented during a run (through the kit's present
// hook) and keeps, at most every kFrameSlotMs of the game clock, the picture
// the window showed then: a frame presented sooner after the last one kept
// is held back and shown from the end of the slot (or dropped when another
// replaces it first), so every delay is the picture's true time on screen to
// within a slot. Only frames shown between fromMs and toMs are kept.
struct FrameTap {
    std::int64_t fromMs = 0;
    std::int64_t toMs = -1;  // -1: to the run's end
    kit::Animation animation;
    kit::IMAGE* latest = nullptr;  // the newest frame not kept yet (owned)
    std::int64_t latestMs = 0;
    bool dirty = false;  // latest holds a frame not kept yet
    bool kept = false;   // a frame has been kept
    std::int64_t keptMs = 0;
};

constexpr std::int64_t kFrameSlotMs = 40;  // 25 frames a second

// Starts watching: sets the present hook (mazesim, after startHeadless).
void startFrameTap(FrameTap* tap, std::int64_t fromMs, std::int64_t toMs);

// Stops watching at the game clock endMs and writes the animation to path.
// Without a cut's end, the picture the run ended on is shown for at least a
// slot, which may take the animation up to a slot past endMs.
// Returns 1, or 0 with errno set (EINVAL: no frame was shown in the range).
int finishFrameTap(FrameTap* tap, std::int64_t endMs, const char* path);

// Releases the tap's memory and clears the present hook.
void dropFrameTap(FrameTap* tap);
