// window_scale.cpp -- the frame scaled into the window: the sharp filter's taps, the scaling of a part, the
// window pixels a changed part reaches
#include "kit/window_scale.h"

#include <algorithm>
#include <cstring>

namespace kit {

namespace {

// (256 - w) / 256 of a plus w / 256 of b, each byte rounded to the nearest.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
    return rb | g;
}

inline std::uint32_t swapRedBlue(std::uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Window pixel i of the row: the mix of the frame row's two taps.
inline std::uint32_t sample(const std::uint32_t* row, const ScaleAxis& x, std::int32_t i) {
    const std::int32_t f = x.first[static_cast<std::size_t>(i)];
    const std::uint32_t w = x.weight[static_cast<std::size_t>(i)];
    return w == 0 ? row[f] & 0xFFFFFFu : mix(row[f], row[f + 1], w);
}

}  // namespace

void makeScaleAxis(ScaleAxis* axis, std::int32_t from, std::int32_t to) {
    if (from <= 0 || to <= 0 || (axis->from == from && axis->to == to)) return;
    axis->from = from;
    axis->to = to;
    axis->first.assign(static_cast<std::size_t>(to), 0);
    axis->weight.assign(static_cast<std::size_t>(to), 0);
    const std::int64_t f = from;
    const std::int64_t t = to;
    for (std::int64_t o = 0; o < t; ++o) {
        std::int64_t first = 0;
        std::int64_t weight = 0;
        if (to >= from) {
            // The window pixel covers [o, o + 1) * from / to of the frame:
            // one frame pixel, or the end of one and the start of the next.
            const std::int64_t a = o * f;
            const std::int64_t b = a + f;
            first = a / t;
            const std::int64_t edge = (first + 1) * t;
            if (b > edge) weight = ((b - edge) * 256 * 2 + f) / (f * 2);
        } else {
            // Bilinear: the window pixel's centre (o + 0.5) * from / to - 0.5
            // in frame pixels, counted in halves of a window pixel.
            const std::int64_t v = (2 * o + 1) * f - t;
            if (v > 0) {
                first = v / (2 * t);
                weight = ((v % (2 * t)) * 256 + t) / (2 * t);
            }
        }
        if (first >= f - 1) {
            first = f - 1;
            weight = 0;
        }
        axis->first[static_cast<std::size_t>(o)] = static_cast<std::int32_t>(first);
        axis->weight[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(weight);
    }
}

void makeFrameScale(FrameScale* scale, std::int32_t frameW, std::int32_t frameH, std::int32_t drawnW,
                    std::int32_t drawnH) {
    makeScaleAxis(&scale->x, frameW, drawnW);
    makeScaleAxis(&scale->y, frameH, drawnH);
}

void scaleFramePart(const FrameScale& scale, const std::uint32_t* frame, std::int32_t frameStride,
                    const FitRect& part, std::uint32_t* out, std::int32_t stride, PixelOrder order,
                    std::uint32_t orMask) {
    const ScaleAxis& ax = scale.x;
    const ScaleAxis& ay = scale.y;
    const bool swap = order == PixelOrder::kSwapRedBlue;
    std::int32_t lastFirst = -1;
    std::uint32_t lastWeight = 0;
    for (std::int32_t j = 0; j < part.h; ++j) {
        const auto oy = static_cast<std::size_t>(part.y + j);
        const std::int32_t fy = ay.first[oy];
        const std::uint32_t wy = ay.weight[oy];
        std::uint32_t* dst = out + static_cast<std::size_t>(j) * stride;
        if (j > 0 && fy == lastFirst && wy == lastWeight) {
            // The same frame rows in the same mix: the row above again
            // (every row of a block at a whole scale).
            std::memcpy(dst, dst - stride, sizeof(std::uint32_t) * static_cast<std::size_t>(part.w));
            continue;
        }
        lastFirst = fy;
        lastWeight = wy;
        const std::uint32_t* row0 = frame + static_cast<std::size_t>(fy) * frameStride;
        const std::uint32_t* row1 = row0 + frameStride;
        for (std::int32_t i = 0; i < part.w; ++i) {
            std::uint32_t c = sample(row0, ax, part.x + i);
            if (wy != 0) c = mix(c, sample(row1, ax, part.x + i), wy);
            dst[i] = (swap ? swapRedBlue(c) : c) | orMask;
        }
    }
}

FitRect windowPartOf(const RECT& part, std::int32_t frameW, std::int32_t frameH, std::int32_t drawnW,
                     std::int32_t drawnH) {
    if (frameW <= 0 || frameH <= 0 || drawnW <= 0 || drawnH <= 0) return FitRect{0, 0, 0, 0};
    const std::int32_t left = std::max(part.left, 0);
    const std::int32_t top = std::max(part.top, 0);
    const std::int32_t right = std::min(part.right, frameW - 1);
    const std::int32_t bottom = std::min(part.bottom, frameH - 1);
    if (left > right || top > bottom) return FitRect{0, 0, 0, 0};
    // Frame pixels [a, b] cover window pixels [a * to / from, (b + 1) * to / from);
    // a window pixel's taps reach at most one frame pixel past what it covers.
    const auto span = [](std::int64_t a, std::int64_t b, std::int64_t from, std::int64_t to, std::int32_t* lo,
                         std::int32_t* hi) {
        *lo = static_cast<std::int32_t>(std::max<std::int64_t>(a * to / from - 1, 0));
        *hi = static_cast<std::int32_t>(std::min<std::int64_t>(((b + 1) * to + from - 1) / from, to - 1));
    };
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y0 = 0;
    std::int32_t y1 = 0;
    span(left, right, frameW, drawnW, &x0, &x1);
    span(top, bottom, frameH, drawnH, &y0, &y1);
    return FitRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace kit
