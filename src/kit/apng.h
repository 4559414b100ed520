// apng.h -- beside host.h: an animated PNG built frame by frame, by the kit's own PNG writer
// (src/kit/png.cpp)
//
// The frames are stored as indices into one palette of up to 255 colours
// (the game draws with a handful). The first is stored whole; each later one
// only as the rectangle that bounds what changed since the one before (APNG's
// frame regions), its unchanged pixels transparent and drawn over the canvas;
// a frame equal to the one before only lengthens it. Each frame's delay is the time until the next frame, in
// milliseconds (at most 65535 each; a longer still picture is cut to that).
// The whole file is held in memory, compressed, until it is written.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit.h"

namespace kit {

// An animation being built; start it with startAnimation.
struct Animation {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> canvas;  // the picture after the frames so far
    std::vector<std::uint8_t> head;     // the first frame's control and image data chunks
    std::vector<std::uint8_t> later;    // the later frames' chunks
    std::uint32_t frames = 0;           // frames whose chunks are written
    std::uint32_t sequence = 0;         // the next chunk sequence number
    // The frame added last, whose delay is known only once the next comes.
    bool pending = false;
    RECT pendingRect{};
    std::vector<std::uint8_t> pendingData;  // its zlib stream
    std::int64_t pendingStart = 0;
    std::vector<std::uint32_t> palette;  // the colours seen (0x00BBGGRR), palette index 1 up
    bool tooManyColours = false;
};

// Clears a and makes it a w x h animation with no frame.
void startAnimation(Animation* a, std::int32_t w, std::int32_t h);

// Adds image (w x h, the animation's size) as the picture from tMs on; the
// frame before it lasts until tMs. Times never decrease. Called by mazesim's
// animation observer.
void addAnimationFrame(Animation* a, const IMAGE* image, std::int64_t tMs);

// The frames so far, the one still pending included.
std::uint32_t animationFrames(const Animation* a);

// Ends the last frame at endMs (it lasts at least 10 ms) and writes the
// animation, played in a loop, to path. Returns 1; 0 with errno set when the
// file cannot be written, no frame was added (EINVAL) or the frames held
// more than 255 colours (ERANGE), nothing printed.
int writeAnimation(Animation* a, std::int64_t endMs, const char* path);

}  // namespace kit
