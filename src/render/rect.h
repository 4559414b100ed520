// rect.h -- the pixel rectangles in which the frame's drawings lie and in which frames change
#pragma once

#include <cstdint>

// The pixels l <= x <= r, t <= y <= b; empty when l > r or t > b.
struct FrameRect {
    std::int32_t l;
    std::int32_t t;
    std::int32_t r;
    std::int32_t b;
};

inline bool rectEmpty(const FrameRect& a) {
    return a.l > a.r || a.t > a.b;
}

// True when a and b share a pixel.
inline bool rectsMeet(const FrameRect& a, const FrameRect& b) {
    return !rectEmpty(a) && !rectEmpty(b) && a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b;
}

// True when every pixel of inner lies in outer (an empty inner lies anywhere).
inline bool rectHolds(const FrameRect& outer, const FrameRect& inner) {
    return rectEmpty(inner) ||
           (outer.l <= inner.l && inner.r <= outer.r && outer.t <= inner.t && inner.b <= outer.b);
}

// The pixels that a and b share (possibly empty).
inline FrameRect rectMeet(const FrameRect& a, const FrameRect& b) {
    return {a.l > b.l ? a.l : b.l, a.t > b.t ? a.t : b.t, a.r < b.r ? a.r : b.r, a.b < b.b ? a.b : b.b};
}

// The smallest rectangle holding both (an empty one adds nothing).
inline FrameRect rectJoin(const FrameRect& a, const FrameRect& b) {
    if (rectEmpty(a)) return b;
    if (rectEmpty(b)) return a;
    return {a.l < b.l ? a.l : b.l, a.t < b.t ? a.t : b.t, a.r > b.r ? a.r : b.r, a.b > b.b ? a.b : b.b};
}
