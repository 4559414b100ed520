// window_fit.h -- how a windowed backend fits the frame to the screen: the asked start, the start size, the
// drawn rectangle
//
// For the windowed backends (SDL, Win32, the web page) and their tests.
#pragma once

#include <cstdint>

#include "kit/host.h"

namespace kit {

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

}  // namespace kit
