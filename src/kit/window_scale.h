// window_scale.h -- how a windowed backend scales the frame into its window: the sharp filter and the window
// pixels a changed part of the frame reaches
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "kit/window_fit.h"

namespace kit {

// The filter, one axis at a time. Window pixel o of a side of `to` pixels
// showing a side of `from` frame pixels is
//     (256 - weight[o]) / 256 * frame[first[o]] + weight[o] / 256 * frame[first[o] + 1]
// (weight 0 reads frame[first[o]] alone, so first[o] + 1 is never read
// past the side). At 1x and above each window pixel is the mean of the
// frame pixels it covers ("sharp": a frame pixel is a block of whole window
// pixels, only the one pixel a frame pixel's edge crosses is a mix of the
// two, so every frame pixel shows as an even square at any scale and a
// whole scale is exact nearest-neighbour). Below 1x it is bilinear, smooth
// as a picture made smaller should be.
struct ScaleAxis {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::vector<std::int32_t> first;
    std::vector<std::uint16_t> weight;  // 0 .. 256
};

// Fills axis for from -> to (both > 0); an axis already made for them is
// kept as it is. Called by the backends when the drawn size changes.
void makeScaleAxis(ScaleAxis* axis, std::int32_t from, std::int32_t to);

// Both axes for a frame of frameW x frameH drawn at drawnW x drawnH.
struct FrameScale {
    ScaleAxis x;
    ScaleAxis y;
};
void makeFrameScale(FrameScale* scale, std::int32_t frameW, std::int32_t frameH, std::int32_t drawnW,
                    std::int32_t drawnH);

// The pixel order a backend's window wants: the frame's 0x00BBGGRR as it
// is (kFrameOrder), or 0x00RRGGBB (kSwapRedBlue); orMask is or-ed into every
// written pixel (0xFF000000 for an opaque alpha byte).
enum class PixelOrder { kFrameOrder, kSwapRedBlue };

// Writes the window pixels of the part (x, y, w, h) of the drawn picture
// (drawn-picture coordinates: 0, 0 is the frame's top-left window pixel) to
// out, whose row `stride` pixels long holds the part's top row at out[0]
// (out points at the part itself, not at the picture's corner). frame is
// the frame's pixels, frameStride pixels a row, of the size scale was made
// for. The part must lie inside the picture. Called by the backends'
// refresh, outside the surface lock, on their copy of the frame.
void scaleFramePart(const FrameScale& scale, const std::uint32_t* frame, std::int32_t frameStride,
                    const FitRect& part, std::uint32_t* out, std::int32_t stride, PixelOrder order,
                    std::uint32_t orMask);

// The window pixels (drawn-picture coordinates, inside the picture) that a
// change of the frame's part (inclusive frame pixels) can alter: the part
// mapped through the scale, one window pixel more on each side, which is
// as far as the filter reaches. w or h 0 when the part lies outside the
// frame. A refresh redraws exactly these for each changed part.
FitRect windowPartOf(const RECT& part, std::int32_t frameW, std::int32_t frameH, std::int32_t drawnW,
                     std::int32_t drawnH);

}  // namespace kit
