// raster.cpp -- images, the drawing state of the working image and the raster operations
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/host.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace kit {

IMAGE::IMAGE(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

namespace {

void plot(IMAGE* img, int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= img->getwidth() || y >= img->getheight()) return;
    img->pixels()[static_cast<std::size_t>(y) * img->getwidth() + x] = c;
}

// Sets the n pixels from p on to c, two at a time, so that long fills run at
// memory speed whatever the optimisation level.
void fillSpan(std::uint32_t* p, std::size_t n, COLORREF c) {
    const std::uint64_t two = (static_cast<std::uint64_t>(c) << 32) | c;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(p + i, &two, sizeof two);
        std::memcpy(p + i + 2, &two, sizeof two);
        std::memcpy(p + i + 4, &two, sizeof two);
        std::memcpy(p + i + 6, &two, sizeof two);
    }
    for (; i + 2 <= n; i += 2) std::memcpy(p + i, &two, sizeof two);
    if (i < n) p[i] = c;
}

// Sets the pen pixel of step `index` of a figure: skipped in the gaps of the
// dotted pen, widened to a 2 x 2 square by the 2-pixel pen.
void penPixel(IMAGE* img, int x, int y, int index) {
    const DrawState& s = img->state;
    if (s.lineStyle == PS_DOT && (index % 4) >= 2) return;
    plot(img, x, y, s.lineColor);
    if (s.lineThickness >= 2) {
        plot(img, x + 1, y, s.lineColor);
        plot(img, x, y + 1, s.lineColor);
        plot(img, x + 1, y + 1, s.lineColor);
    }
}

// Bresenham from (x1, y1) to (x2, y2), both ends set; steps are counted from
// `index`, which returns one past the last step.
void penLine(IMAGE* img, int x1, int y1, int x2, int y2, int* index) {
    const long dx = std::labs(static_cast<long>(x2) - x1);
    const long dy = -std::labs(static_cast<long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    long err = dx + dy;
    long x = x1;
    long y = y1;
    for (;;) {
        penPixel(img, static_cast<int>(x), static_cast<int>(y), (*index)++);
        if (x == x2 && y == y2) break;
        const long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

// ---- drawing state -------------------------------------------------------

void setbkcolor(COLORREF c) {
    if (IMAGE* t = detail::target()) t->state.bkColor = c;
}

void setlinecolor(COLORREF c) {
    if (IMAGE* t = detail::target()) t->state.lineColor = c;
}

void setcolor(COLORREF c) {
    if (IMAGE* t = detail::target()) {
        t->state.lineColor = c;
        t->state.textColor = c;
    }
}

void settextcolor(COLORREF c) {
    if (IMAGE* t = detail::target()) t->state.textColor = c;
}

void setfillcolor(COLORREF c) {
    if (IMAGE* t = detail::target()) t->state.fillColor = c;
}

void setlinestyle(int style, int thickness, const std::uint32_t* /*pattern*/, int /*count*/) {
    if (IMAGE* t = detail::target()) {
        t->state.lineStyle = style == PS_DOT ? PS_DOT : PS_SOLID;
        t->state.lineThickness = thickness >= 2 ? 2 : 1;
    }
}

void setbkmode(int mode) {
    if (IMAGE* t = detail::target()) t->state.bkMode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE;
}

// ---- raster operations ---------------------------------------------------

void cleardevice() {
    IMAGE* t = detail::target();
    if (t == nullptr) return;
    detail::SurfaceGuard guard(t);
    std::uint32_t* p = t->pixels();
    const std::size_t n = static_cast<std::size_t>(t->getwidth()) * t->getheight();
    const COLORREF c = t->state.bkColor;
    if ((c & 0xFF) * 0x01010101u == c) {
        // Four equal bytes (black above all): one memset.
        std::memset(p, static_cast<int>(c & 0xFF), n * sizeof(std::uint32_t));
    } else {
        fillSpan(p, n, c);
    }
}

void putpixel(int x, int y, COLORREF c) {
    IMAGE* t = detail::target();
    if (t == nullptr) return;
    detail::SurfaceGuard guard(t);
    plot(t, x, y, c);
}

void line(int x1, int y1, int x2, int y2) {
    IMAGE* t = detail::target();
    if (t == nullptr) return;
    detail::SurfaceGuard guard(t);
    if (t->state.lineStyle == PS_SOLID && t->state.lineThickness == 1 && (x1 == x2 || y1 == y2)) {
        // A solid 1-pixel line along a row or a column (every wall of the maze)
        // sets the same pixels as Bresenham; clip the span and write it.
        const int w = t->getwidth();
        const int h = t->getheight();
        const COLORREF c = t->state.lineColor;
        if (y1 == y2) {
            if (y1 < 0 || y1 >= h) return;
            const int l = std::max(std::min(x1, x2), 0);
            const int r = std::min(std::max(x1, x2), w - 1);
            if (l > r) return;
            std::uint32_t* row = t->pixels() + static_cast<std::size_t>(y1) * w;
            fillSpan(row + l, static_cast<std::size_t>(r - l + 1), c);
        } else {
            if (x1 < 0 || x1 >= w) return;
            const int top = std::max(std::min(y1, y2), 0);
            const int bottom = std::min(std::max(y1, y2), h - 1);
            std::uint32_t* p = t->pixels() + static_cast<std::size_t>(top) * w + x1;
            for (int y = top; y <= bottom; ++y, p += w) *p = c;
        }
        return;
    }
    int index = 0;
    penLine(t, x1, y1, x2, y2, &index);
}

void rectangle(int l, int t, int r, int b) {
    IMAGE* img = detail::target();
    if (img == nullptr) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    detail::SurfaceGuard guard(img);
    // One walk round the outline, clockwise from the top-left corner, so the
    // dotted pen runs on across the corners and no pixel is set twice.
    int index = 0;
    for (int x = l; x <= r; ++x) penPixel(img, x, t, index++);
    for (int y = t + 1; y <= b; ++y) penPixel(img, r, y, index++);
    if (b > t)
        for (int x = r - 1; x >= l; --x) penPixel(img, x, b, index++);
    if (r > l)
        for (int y = b - 1; y > t; --y) penPixel(img, l, y, index++);
}

void solidrectangle(int l, int t, int r, int b) {
    IMAGE* img = detail::target();
    if (img == nullptr) return;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, img->getwidth() - 1);
    b = std::min(b, img->getheight() - 1);
    if (l > r || t > b) return;
    detail::SurfaceGuard guard(img);
    const COLORREF c = img->state.fillColor;
    for (int y = t; y <= b; ++y) {
        std::uint32_t* row = img->pixels() + static_cast<std::size_t>(y) * img->getwidth();
        fillSpan(row + l, static_cast<std::size_t>(r - l + 1), c);
    }
}

void circle(int cx, int cy, int r) {
    IMAGE* img = detail::target();
    if (img == nullptr || r < 0) return;
    detail::SurfaceGuard guard(img);
    // Midpoint circle: step k walks each eighth of the circle away from the
    // axis points (cx +- r, cy) and (cx, cy +- r), which are step 0. The
    // dotted pen counts these steps, so every eighth shows the same dots.
    int x = r;
    int y = 0;
    int err = 1 - r;
    for (int k = 0; y <= x; ++k) {
        const int px[8] = {cx + x, cx + y, cx - y, cx - x, cx - x, cx - y, cx + y, cx + x};
        const int py[8] = {cy + y, cy + x, cy + x, cy + y, cy - y, cy - x, cy - x, cy - y};
        for (int i = 0; i < 8; ++i) penPixel(img, px[i], py[i], k);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

namespace {

// The last copy of a whole image made at (0, 0): from which image onto which,
// and the change count that the destination had right after it.
const IMAGE* g_copiedImage = nullptr;
const IMAGE* g_copiedOnto = nullptr;
std::uint32_t g_copiedOntoChanges = 0;

void rememberCopy(const IMAGE* image, const IMAGE* dst) {
    g_copiedImage = image;
    g_copiedOnto = dst;
    g_copiedOntoChanges = dst->changes();
}

// Copies the rows l..r of part from src onto dst (same size) where they
// differ; on the window surface the rows that differed count as changed,
// from the first to the last differing pixel of each.
void copyPart(IMAGE* dst, const std::uint32_t* src, RECT part, detail::SurfaceGuard* guard) {
    const int w = dst->getwidth();
    part.left = std::max(part.left, 0);
    part.top = std::max(part.top, 0);
    part.right = std::min(part.right, w - 1);
    part.bottom = std::min(part.bottom, dst->getheight() - 1);
    if (part.left > part.right || part.top > part.bottom) return;
    std::uint32_t* base = dst->pixels();
    for (int row = part.top; row <= part.bottom; ++row) {
        std::uint32_t* to = base + static_cast<std::size_t>(row) * w;
        const std::uint32_t* from = src + static_cast<std::size_t>(row) * w;
        int l = part.left;
        int r = part.right;
        if (std::memcmp(to + l, from + l, static_cast<std::size_t>(r - l + 1) * sizeof(std::uint32_t)) == 0)
            continue;
        while (to[l] == from[l]) ++l;
        if (l > r) continue;
        while (to[r] == from[r]) --r;
        std::memcpy(to + l, from + l, static_cast<std::size_t>(r - l + 1) * sizeof(std::uint32_t));
        guard->markChanged({l, row, r, row});
    }
}

}  // namespace

void putimage(int x, int y, const IMAGE* image, std::uint32_t /*rop*/) {
    IMAGE* dst = detail::target();
    if (dst == nullptr || image == nullptr) return;
    const bool toSurface = dst == windowSurface();
    // A copy of an image onto itself reads from a snapshot.
    std::vector<std::uint32_t> snapshot;
    const std::uint32_t* src = image->pixels();
    if (image == dst) {
        snapshot.assign(src, src + static_cast<std::size_t>(image->getwidth()) * image->getheight());
        src = snapshot.data();
    }
    const int sw = image->getwidth();
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + sw, dst->getwidth());
    const int y1 = std::min(y + image->getheight(), dst->getheight());
    const bool whole = x == 0 && y == 0 && sw == dst->getwidth() && image->getheight() == dst->getheight();
    {
        detail::SurfaceGuard guard(dst);
        if (x0 < x1 && y0 < y1) {
            const int dw = dst->getwidth();
            if (toSurface && whole) {
                // A whole frame for the window: consecutive frames differ in
                // few places, and only those are written and then shown anew.
                copyPart(dst, src, {0, 0, dw - 1, dst->getheight() - 1}, &guard);
                guard.exact();
            } else if (x0 == 0 && x1 == dw && sw == dw && x == 0) {
                // Whole rows: one copy of the contiguous block.
                std::memcpy(dst->pixels() + static_cast<std::size_t>(y0) * dw,
                            src + static_cast<std::size_t>(y0 - y) * sw,
                            static_cast<std::size_t>(y1 - y0) * dw * sizeof(std::uint32_t));
            } else {
                for (int row = y0; row < y1; ++row) {
                    std::memcpy(dst->pixels() + static_cast<std::size_t>(row) * dw + x0,
                                src + static_cast<std::size_t>(row - y) * sw + (x0 - x),
                                static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
                }
            }
        }
    }
    if (whole && image != dst) {
        rememberCopy(image, dst);
    } else {
        g_copiedOnto = nullptr;
    }
    if (toSurface) detail::surfacePresented(dst);
}

void putimageTransparent(int x, int y, const IMAGE* image, COLORREF transparent) {
    IMAGE* dst = detail::target();
    if (dst == nullptr || image == nullptr || image == dst) return;
    const int sw = image->getwidth();
    const int dw = dst->getwidth();
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + sw, dw);
    const int y1 = std::min(y + image->getheight(), dst->getheight());
    if (x0 >= x1 || y0 >= y1) return;
    detail::SurfaceGuard guard(dst);
    std::uint32_t* base = dst->pixels();
    const std::uint32_t* source = image->pixels();
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* __restrict to = base + static_cast<std::size_t>(row) * dw + x0;
        const std::uint32_t* __restrict from = source + static_cast<std::size_t>(row - y) * sw + (x0 - x);
        // A select rather than a branch: the compiler turns the row into vector blends.
        for (int i = 0; i < x1 - x0; ++i) to[i] = from[i] == transparent ? to[i] : from[i];
    }
}

void putimageParts(const IMAGE* image, const RECT* parts, int count) {
    IMAGE* dst = detail::target();
    if (dst == nullptr || image == nullptr) return;
    if (image != g_copiedImage || dst != g_copiedOnto || dst->changes() != g_copiedOntoChanges ||
        image->getwidth() != dst->getwidth() || image->getheight() != dst->getheight()) {
        putimage(0, 0, image);
        return;
    }
    const bool toSurface = dst == windowSurface();
    {
        detail::SurfaceGuard guard(dst);
        for (int i = 0; i < count; ++i) copyPart(dst, image->pixels(), parts[i], &guard);
        guard.exact();
    }
    rememberCopy(image, dst);
    if (toSurface) detail::surfacePresented(dst);
}

}  // namespace kit
