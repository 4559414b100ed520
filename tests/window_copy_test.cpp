// window_copy_test.cpp -- a windowed backend's copy of the frame: exactly the changed parts, clipped to both
// sizes, in the pixel order asked, the whole frame when asked
#include "kit/window_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/kit.h"

namespace {

constexpr int kSurfaceW = 6;
constexpr int kSurfaceH = 4;
constexpr std::uint32_t kUntouched = 0xDEADBEEFu;

// A surface pixel that says where it is and has every byte set, so that a
// copy from the wrong place or in the wrong order shows.
std::uint32_t patternAt(int x, int y) {
    return 0xA0000000u | static_cast<std::uint32_t>(y + 1) << 16 | static_cast<std::uint32_t>(x + 1) << 8 |
           0x5Cu;
}

struct Pixel {
    int x;
    int y;
};

struct Case {
    const char* name;
    std::vector<Pixel> changed;  // surface pixels set to the pattern since the last take
    int frameW;
    int frameH;
    kit::PixelOrder order;
    bool whole;
    std::vector<kit::RECT> parts;  // what the copy reports (inclusive), in any order
};

std::string describe(const kit::RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(WindowCopy, CopiesExactlyTheChangedPartsClippedToBothSizes) {
    using kit::PixelOrder;
    const std::vector<Case> cases = {
        {"one pixel", {{4, 2}}, 6, 4, PixelOrder::kFrameOrder, false, {{4, 2, 4, 2}}},
        {"a row's span", {{1, 1}, {4, 1}}, 6, 4, PixelOrder::kFrameOrder, false, {{1, 1, 4, 1}}},
        {"two parts apart",
         {{0, 0}, {5, 3}},
         6,
         4,
         PixelOrder::kFrameOrder,
         false,
         {{0, 0, 0, 0}, {5, 3, 5, 3}}},
        {"red and blue swapped", {{2, 3}}, 6, 4, PixelOrder::kSwapRedBlue, false, {{2, 3, 2, 3}}},
        {"nothing changed", {}, 6, 4, PixelOrder::kFrameOrder, false, {}},
        {"the whole frame asked for", {{4, 2}}, 6, 4, PixelOrder::kFrameOrder, true, {{0, 0, 5, 3}}},
        {"the whole, swapped", {}, 6, 4, PixelOrder::kSwapRedBlue, true, {{0, 0, 5, 3}}},
        // A copy narrower and shorter than the surface: a span crossing its
        // edge is cut there, a part beyond it left out.
        {"a span cut at the copy's edge",
         {{2, 1}, {5, 1}},
         4,
         3,
         PixelOrder::kFrameOrder,
         false,
         {{2, 1, 3, 1}}},
        {"a part beyond the copy",
         {{1, 0}, {5, 2}, {3, 3}},
         4,
         3,
         PixelOrder::kFrameOrder,
         false,
         {{1, 0, 1, 0}}},
        {"the whole of a smaller copy", {}, 4, 3, PixelOrder::kFrameOrder, true, {{0, 0, 3, 2}}},
        // A copy larger than the surface: only the surface's pixels.
        {"the whole of a larger copy", {}, 8, 5, PixelOrder::kFrameOrder, true, {{0, 0, 5, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::startHeadless();
        kit::initgraph(kSurfaceW, kSurfaceH, 0);
        kit::IMAGE frame(kSurfaceW, kSurfaceH);
        kit::SetWorkingImage(nullptr);
        for (int y = 0; y < kSurfaceH; ++y) {
            for (int x = 0; x < kSurfaceW; ++x) frame.pixels()[y * kSurfaceW + x] = patternAt(x, y);
        }
        // The surface holds the pattern but black at the changed pixels; once
        // that is taken, the changed pixels get the pattern too, so the kit
        // marks only them and the whole surface holds the pattern.
        for (const Pixel& p : c.changed) frame.pixels()[p.y * kSurfaceW + p.x] = 0;
        kit::putimage(0, 0, &frame);
        {
            std::lock_guard<std::mutex> lock(kit::detail::surfaceMutex());
            kit::RECT drop[64];
            kit::detail::takeChangedParts(drop, 64);
        }
        for (const Pixel& p : c.changed) frame.pixels()[p.y * kSurfaceW + p.x] = patternAt(p.x, p.y);
        kit::putimage(0, 0, &frame);

        std::vector<std::uint32_t> copy(static_cast<std::size_t>(c.frameW) * c.frameH, kUntouched);
        kit::RECT parts[64];
        std::uint32_t version = 0;
        const int count = kit::copyChangedParts(kit::windowSurface(), copy.data(), c.frameW, c.frameH,
                                                c.order, c.whole, parts, 64, &version);
        EXPECT_EQ(version, kit::detail::surfaceVersion());
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i) got.push_back(describe(parts[i]));
        std::vector<std::string> want;
        for (const kit::RECT& r : c.parts) want.push_back(describe(r));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);

        // Inside the expected parts the surface's pixel, outside them what
        // the copy held.
        for (int y = 0; y < c.frameH; ++y) {
            for (int x = 0; x < c.frameW; ++x) {
                bool inside = false;
                for (const kit::RECT& r : c.parts) {
                    inside = inside || (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
                }
                std::uint32_t expected = kUntouched;
                if (inside) {
                    const std::uint32_t s = patternAt(x, y);
                    expected = c.order == PixelOrder::kFrameOrder
                                   ? s
                                   : (s & 0x0000FF00u) | (s & 0xFFu) << 16 | (s >> 16 & 0xFFu);
                }
                EXPECT_EQ(copy[static_cast<std::size_t>(y) * c.frameW + x], expected)
                    << "at " << x << "," << y;
            }
        }

        // The take cleared what was waiting: a second copy finds nothing.
        EXPECT_EQ(kit::copyChangedParts(kit::windowSurface(), copy.data(), c.frameW, c.frameH, c.order, false,
                                        parts, 64, nullptr),
                  0);
    }
    kit::startHeadless();
}

}  // namespace
