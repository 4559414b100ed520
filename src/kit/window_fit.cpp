// window_fit.cpp -- how a windowed backend fits the frame to the screen: the asked start, the start size, the
// drawn rectangle
#include "kit/window_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kit {

namespace {

// Works out in whole pixels how large a window opens and where the frame lies inside it. startSize
// prefers a whole scale from wholeScaleThatFits and turns to frameRect when not even 1x fits.
// scaleMissLine goes through the same functions, so its message names the size startSize gives.
// Only the options kept here are shared state; the calculations depend on their arguments alone.
WindowOptions g_windowOptions{0, 0};

}  // namespace

void setWindowOptions(const WindowOptions* options) {
    // The options are copied, so the caller's struct need not outlive the call; nullptr puts both
    // values back to 0.
    g_windowOptions = options != nullptr ? *options : WindowOptions{0, 0};
}

const WindowOptions* windowOptions() {
    return &g_windowOptions;
}

std::int32_t wholeScaleThatFits(std::int32_t frameW, std::int32_t frameH, std::int32_t areaW,
                                std::int32_t areaH) {
    if (frameW <= 0 || frameH <= 0 || areaW <= 0 || areaH <= 0) return 0;
    // The tighter side decides: 320 x 240 in 1000 x 700 gives min(3, 2) = 2.
    return std::min(areaW / frameW, areaH / frameH);
}

FitRect frameRect(std::int32_t frameW, std::int32_t frameH, std::int32_t areaW, std::int32_t areaH) {
    if (frameW <= 0 || frameH <= 0 || areaW <= 0 || areaH <= 0) return FitRect{0, 0, 0, 0};
    // The width limits when areaW / frameW <= areaH / frameH; the other side
    // is rounded to the nearest pixel, so whole scales come out exact.
    const std::int64_t fw = frameW;
    const std::int64_t fh = frameH;
    std::int32_t w = areaW;
    std::int32_t h = areaH;
    // Cross-multiplying in 64 bits compares the two ratios without division, so no rounding can
    // pick the wrong side.
    if (static_cast<std::int64_t>(areaW) * fh <= static_cast<std::int64_t>(areaH) * fw) {
        // Adding half the divisor rounds to nearest: 640 x 480 in 1001 x 900 gives 961600 / 1280 =
        // 751, from an exact 750.75.
        h = static_cast<std::int32_t>((areaW * fh * 2 + fw) / (fw * 2));
        // A very flat frame could round to height 0; the clamp keeps at least one row.
        h = std::clamp(h, 1, areaH);
    } else {
        w = static_cast<std::int32_t>((areaH * fw * 2 + fh) / (fh * 2));
        w = std::clamp(w, 1, areaW);
    }
    // An odd leftover pixel goes to the right or bottom bar.
    return FitRect{(areaW - w) / 2, (areaH - h) / 2, w, h};
}

FitRect startSize(std::int32_t frameW, std::int32_t frameH, std::int32_t areaW, std::int32_t areaH,
                  std::int32_t askedScale) {
    const std::int32_t fits = wholeScaleThatFits(frameW, frameH, areaW, areaH);
    std::int32_t scale = fits;
    // When fits is 0 no asked scale passes, and frameRect below decides.
    if (askedScale >= 1 && askedScale <= fits) scale = askedScale;
    if (scale >= 1) return FitRect{0, 0, frameW * scale, frameH * scale};
    const FitRect r = frameRect(frameW, frameH, areaW, areaH);
    return FitRect{0, 0, r.w, r.h};
}

int scaleMissLine(char* out, int size, std::int32_t frameW, std::int32_t frameH, std::int32_t areaW,
                  std::int32_t areaH, std::int32_t askedScale) {
    if (size <= 0) return 0;
    // Emptied before the checks, so the early return below leaves a valid empty string.
    out[0] = 0;
    const std::int32_t fits = wholeScaleThatFits(frameW, frameH, areaW, areaH);
    if (askedScale < 1 || askedScale <= fits || areaW <= 0 || areaH <= 0) return 0;
    const FitRect r = startSize(frameW, frameH, areaW, areaH, askedScale);
    char instead[64];
    if (fits >= 1) {
        std::snprintf(instead, sizeof instead, "%dx, the largest that fits", static_cast<int>(fits));
    } else {
        std::snprintf(instead, sizeof instead, "%d x %d, the largest size that fits", static_cast<int>(r.w),
                      static_cast<int>(r.h));
    }
    std::snprintf(
        out, static_cast<std::size_t>(size),
        "--scale %d (%d x %d) does not fit the %d x %d the screen has room for; the window opens at "
        "%s\n",
        static_cast<int>(askedScale), static_cast<int>(frameW * askedScale),
        static_cast<int>(frameH * askedScale), static_cast<int>(areaW), static_cast<int>(areaH), instead);
    return 1;
}

}  // namespace kit
