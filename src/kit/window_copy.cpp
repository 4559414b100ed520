// window_copy.cpp -- the windowed backends' copy of the frame: the surface's changed parts clipped and copied
#include "kit/window_copy.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "kit/backend.h"

namespace kit {

// Reads the surface version and takes the waiting parts within one hold of the surface lock, so
// *version matches the pixels copied. Each part is then clipped, copied row by row and written
// back to parts, which serves as both input and output.
int copyChangedParts(const IMAGE* surface, std::uint32_t* frame, std::int32_t frameW, std::int32_t frameH,
                     PixelOrder order, bool whole, RECT* parts, int capacity, std::uint32_t* version) {
    std::lock_guard<std::mutex> lock(detail::surfaceMutex());
    if (version != nullptr) *version = detail::surfaceVersion();
    int count = detail::takeChangedParts(parts, capacity);
    const int w = std::min(frameW, surface->getwidth());
    const int h = std::min(frameH, surface->getheight());
    // Parts are inclusive, hence w - 1 and h - 1; a zero width gives right = -1 and is dropped by
    // the empty test below.
    if (whole) {
        parts[0] = RECT{0, 0, w - 1, h - 1};
        count = 1;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        RECT p = parts[i];
        p.left = std::max(p.left, 0);
        p.top = std::max(p.top, 0);
        p.right = std::min(p.right, w - 1);
        p.bottom = std::min(p.bottom, h - 1);
        if (p.left > p.right || p.top > p.bottom) continue;
        const auto n = static_cast<std::size_t>(p.right - p.left + 1);
        for (int y = p.top; y <= p.bottom; ++y) {
            const std::uint32_t* from =
                surface->pixels() + static_cast<std::size_t>(y) * surface->getwidth() + p.left;
            // The two images may differ in width, so each side steps by its own row length.
            std::uint32_t* to = frame + static_cast<std::size_t>(y) * frameW + p.left;
            if (order == PixelOrder::kFrameOrder) {
                std::memcpy(to, from, sizeof(std::uint32_t) * n);
            } else {
                for (std::size_t x = 0; x < n; ++x) {
                    const std::uint32_t c = from[x];
                    // For example, 0x00112233 becomes 0x00332211.
                    to[x] = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
                }
            }
        }
        // kept never exceeds i, so this cannot overwrite a part not yet read.
        parts[kept++] = p;
    }
    return kept;
}

}  // namespace kit
