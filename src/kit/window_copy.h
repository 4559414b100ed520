// window_copy.h -- a windowed backend's copy of the frame: the surface's changed parts, clipped and copied in
#pragma once

#include <cstdint>

#include "kit/kit.h"
#include "kit/window_scale.h"

namespace kit {

// Called by a windowed backend's refresh (SDL, Win32, the web page) with the
// surface lock free: brings its copy of the frame up to date with the window
// surface, under the surface lock (detail::surfaceMutex), which it holds
// only for the call. Takes the parts changed since the last
// take (detail::takeChangedParts, at most capacity >= 1 of them), or, when
// whole is set, the whole frame instead (what was waiting is taken all the
// same). Clips each part to both the surface and the copy (frameW x frameH
// pixels, frameW a row), leaves out a part that the clip empties, and copies
// the pixels of the others from the surface into the copy, as they are
// (PixelOrder::kFrameOrder) or with red and blue swapped and the top byte 0
// (kSwapRedBlue). Writes those parts (inclusive surface pixels) to parts and
// returns their count: 0 means the copy is as it was. *version (unless
// nullptr) gets the surface's version (detail::surfaceVersion) as it stood
// for the copy, for the refresh's check that nothing has changed since.
int copyChangedParts(const IMAGE* surface, std::uint32_t* frame, std::int32_t frameW, std::int32_t frameH,
                     PixelOrder order, bool whole, RECT* parts, int capacity, std::uint32_t* version);

}  // namespace kit
