// window_scale_test.cpp -- the frame scaled into the window: parts redrawn one by one add up to the whole
// frame scaled, and every frame pixel keeps an even, square look at any scale
#include "kit/window_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/stream.h"

namespace {

constexpr std::uint32_t kCanary = 0x7B7B7Bu;

using teststream::Stream;

// A window of winW x winH pixels with the picture drawn at (ox, oy).
struct Window {
    std::int32_t w, h, ox, oy;
    std::vector<std::uint32_t> px;
    std::uint32_t* at(std::int32_t x, std::int32_t y) {
        return px.data() + static_cast<std::size_t>(oy + y) * w + (ox + x);
    }
};

void drawPart(const kit::FrameScale& scale, const std::vector<std::uint32_t>& frame, std::int32_t fw,
              const kit::FitRect& p, Window* win) {
    if (p.w > 0 && p.h > 0)
        kit::scaleFramePart(scale, frame.data(), fw, p, win->at(p.x, p.y), win->w,
                            kit::PixelOrder::kFrameOrder, 0);
}

struct ScaleCase {
    std::int32_t fw, fh, dw, dh;
    const char* what;
};

// The frames of a game (a still ground, sprites moving a cell or a pixel,
// text changed, now and then a whole new frame) copied part by part; the
// window after each refresh, redrawn only where windowPartOf says, equals
// the whole frame scaled at once, and nothing outside the picture is
// written.
TEST(WindowScale, PartsRedrawnOneByOneEqualTheWholeFrameScaled) {
    const ScaleCase cases[] = {
        {236, 168, 281, 200, "1.19x"}, {236, 168, 354, 252, "1.5x"},  {236, 168, 607, 432, "2.57x"},
        {236, 168, 472, 336, "2x"},    {236, 168, 236, 168, "1x"},    {236, 168, 224, 160, "0.95x"},
        {236, 168, 118, 84, "0.5x"},   {236, 168, 767, 546, "3.25x"}, {100, 77, 119, 92, "1.19x, odd sides"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        kit::FrameScale scale;
        kit::makeFrameScale(&scale, c.fw, c.fh, c.dw, c.dh);
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(c.fw) * c.fh, 0x555555u);
        Window win{c.dw + 6, c.dh + 4, 3, 2, {}};
        win.px.assign(static_cast<std::size_t>(win.w) * win.h, kCanary);
        drawPart(scale, frame, c.fw, kit::FitRect{0, 0, c.dw, c.dh}, &win);
        Stream rnd;
        for (int step = 0; step < 400; ++step) {
            // One change: a small square (a sprite), a single pixel (a
            // sparkle, often on an edge of the frame), a wide strip (a text
            // line), or now and then the whole frame.
            const int kind = rnd.below(20);
            kit::RECT r{};
            if (kind == 0) {
                r = {0, 0, c.fw - 1, c.fh - 1};
            } else if (kind < 6) {
                const std::int32_t x = rnd.below(2) == 0 ? rnd.below(2) * (c.fw - 1) : rnd.below(c.fw);
                const std::int32_t y = rnd.below(2) == 0 ? rnd.below(2) * (c.fh - 1) : rnd.below(c.fh);
                r = {x, y, x, y};
            } else if (kind < 9) {
                const std::int32_t y = rnd.below(c.fh - 3);
                r = {rnd.below(c.fw / 2), y, c.fw / 2 + rnd.below(c.fw / 2), y + 2};
            } else {
                const std::int32_t x = rnd.below(c.fw - 1);
                const std::int32_t y = rnd.below(c.fh - 1);
                r = {x, y, std::min(x + rnd.below(13), c.fw - 1), std::min(y + rnd.below(13), c.fh - 1)};
            }
            for (std::int32_t y = r.top; y <= r.bottom; ++y)
                for (std::int32_t x = r.left; x <= r.right; ++x)
                    frame[static_cast<std::size_t>(y) * c.fw + x] = rnd.next() & 0xFFFFFFu;
            drawPart(scale, frame, c.fw, kit::windowPartOf(r, c.fw, c.fh, c.dw, c.dh), &win);
        }
        Window whole{win.w, win.h, win.ox, win.oy, {}};
        whole.px.assign(win.px.size(), kCanary);
        drawPart(scale, frame, c.fw, kit::FitRect{0, 0, c.dw, c.dh}, &whole);
        int differ = 0;
        for (std::size_t i = 0; i < win.px.size(); ++i) differ += win.px[i] != whole.px[i];
        EXPECT_EQ(differ, 0) << "window pixels left stale";
        for (std::int32_t y = 0; y < win.h; ++y)
            for (std::int32_t x = 0; x < win.w; ++x) {
                const bool inside = x >= win.ox && x < win.ox + c.dw && y >= win.oy && y < win.oy + c.dh;
                if (!inside) {
                    ASSERT_EQ(win.px[static_cast<std::size_t>(y) * win.w + x], kCanary) << x << "," << y;
                }
            }
    }
}

// One white column (or row) of the frame on black, scaled: its light adds up
// to the scale (every column as wide as every other, none twice as wide),
// at most one window pixel on each side is a mix, and between them the
// pixels are pure white. At a whole scale a frame pixel is exactly k pixels.
TEST(WindowScale, EveryFramePixelKeepsAnEvenSquareLook) {
    const ScaleCase cases[] = {
        {236, 9, 281, 11, "1.19x"}, {236, 9, 354, 14, "1.5x"},  {236, 9, 607, 23, "2.57x"},
        {236, 9, 708, 27, "3x"},    {236, 9, 767, 29, "3.25x"}, {236, 9, 236, 9, "1x"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        kit::FrameScale scale;
        kit::makeFrameScale(&scale, c.fw, c.fh, c.dw, c.dh);
        const double s = static_cast<double>(c.dw) / c.fw;
        const bool whole = c.dw % c.fw == 0;
        for (std::int32_t col = 0; col < c.fw; ++col) {
            std::vector<std::uint32_t> frame(static_cast<std::size_t>(c.fw) * c.fh, 0);
            for (std::int32_t y = 0; y < c.fh; ++y)
                frame[static_cast<std::size_t>(y) * c.fw + col] = 0xFFFFFFu;
            Window win{c.dw, c.dh, 0, 0, std::vector<std::uint32_t>(static_cast<std::size_t>(c.dw) * c.dh)};
            drawPart(scale, frame, c.fw, kit::FitRect{0, 0, c.dw, c.dh}, &win);
            double light = 0;
            int first = -1;
            int last = -1;
            for (std::int32_t x = 0; x < c.dw; ++x) {
                const std::uint32_t p = *win.at(x, c.dh / 2);
                const std::uint32_t r = p & 0xFF;
                ASSERT_TRUE(p == r * 0x010101u) << "a grey pixel not grey at " << x;
                if (r == 0) continue;
                if (first < 0) first = x;
                last = x;
                light += r / 255.0;
            }
            ASSERT_GE(first, 0) << "column " << col << " vanished";
            EXPECT_NEAR(light, s, 2.0 / 256 + 1e-9) << "column " << col;
            for (int x = first + 1; x < last; ++x)
                EXPECT_EQ(*win.at(x, c.dh / 2), 0xFFFFFFu) << col << " at " << x;
            EXPECT_LE(last - first + 1, static_cast<int>(s) + 2) << "column " << col;
            if (whole) {
                EXPECT_EQ(last - first + 1, c.dw / c.fw) << "column " << col;
            }
        }
    }
    // The rows the same way: one white row of a tall frame.
    kit::FrameScale scale;
    kit::makeFrameScale(&scale, 9, 168, 11, 200);
    for (std::int32_t row = 0; row < 168; ++row) {
        std::vector<std::uint32_t> frame(9 * 168, 0);
        for (std::int32_t x = 0; x < 9; ++x) frame[static_cast<std::size_t>(row) * 9 + x] = 0xFFFFFFu;
        Window win{11, 200, 0, 0, std::vector<std::uint32_t>(11 * 200)};
        drawPart(scale, frame, 9, kit::FitRect{0, 0, 11, 200}, &win);
        double light = 0;
        for (std::int32_t y = 0; y < 200; ++y) light += (*win.at(5, y) & 0xFF) / 255.0;
        EXPECT_NEAR(light, 200.0 / 168, 2.0 / 256 + 1e-9) << "row " << row;
    }
}

// Below 1x the picture is smoothed: no one-pixel line drops out, and a
// flat colour stays that colour.
TEST(WindowScale, BelowOneTheFrameIsSmoothedWithoutLosingThinLines) {
    for (const std::int32_t dw : {224, 177, 118}) {
        kit::FrameScale scale;
        kit::makeFrameScale(&scale, 236, 4, dw, 4);
        for (std::int32_t col = 0; col < 236; ++col) {
            std::vector<std::uint32_t> frame(236 * 4, 0x0000AAu);
            for (std::int32_t y = 0; y < 4; ++y) frame[static_cast<std::size_t>(y) * 236 + col] = 0x00FFAAu;
            Window win{dw, 4, 0, 0, std::vector<std::uint32_t>(static_cast<std::size_t>(dw) * 4)};
            drawPart(scale, frame, 236, kit::FitRect{0, 0, dw, 4}, &win);
            std::uint32_t green = 0;
            for (std::int32_t x = 0; x < dw; ++x) {
                EXPECT_EQ(*win.at(x, 1) & 0xFF00FFu, 0x0000AAu) << dw << ": the flat red changed at " << x;
                green = std::max(green, (*win.at(x, 1) >> 8) & 0xFF);
            }
            EXPECT_GE(green, 0x3Fu) << dw << ": column " << col << " dropped out";
        }
    }
}

// The pixel order a window wants, and its alpha byte.
TEST(WindowScale, WritesThePixelOrderTheWindowWants) {
    kit::FrameScale scale;
    kit::makeFrameScale(&scale, 2, 1, 3, 1);
    const std::uint32_t frame[2] = {0x00112233u, 0x00AABBCCu};
    std::uint32_t out[3] = {};
    kit::scaleFramePart(scale, frame, 2, kit::FitRect{0, 0, 3, 1}, out, 3, kit::PixelOrder::kSwapRedBlue,
                        0xFF000000u);
    EXPECT_EQ(out[0], 0xFF332211u);
    EXPECT_EQ(out[2], 0xFFCCBBAAu);
    // The middle window pixel is half of each frame pixel.
    EXPECT_EQ(out[1], 0xFF000000u | (((0x33u + 0xCCu + 1) / 2) << 16) | (((0x22u + 0xBBu + 1) / 2) << 8) |
                          ((0x11u + 0xAAu + 1) / 2));
}

struct PartCase {
    kit::RECT part;
    std::int32_t dw, dh;
    kit::FitRect want;
};

// A changed part's window pixels: the part through the scale, one pixel
// more on each side, kept inside the picture; nothing for a part outside
// the frame.
TEST(WindowScale, AChangedPartReachesItsScaledPixelsAndOneMore) {
    const PartCase cases[] = {
        {{10, 20, 19, 29}, 236, 168, {9, 19, 12, 12}},       // 1x: the part and a pixel round it
        {{10, 20, 19, 29}, 472, 336, {19, 39, 22, 22}},      // 2x
        {{0, 0, 235, 167}, 607, 432, {0, 0, 607, 432}},      // the whole frame: the whole picture
        {{0, 0, 0, 0}, 354, 252, {0, 0, 3, 3}},              // a corner at 1.5x: [0, 1.5) and one more
        {{235, 167, 235, 167}, 354, 252, {351, 249, 3, 3}},  // the other corner
        {{-5, -5, 300, 300}, 281, 200, {0, 0, 281, 200}},    // clipped to the frame
        {{236, 0, 240, 10}, 281, 200, {0, 0, 0, 0}},         // outside it
        {{10, 10, 9, 20}, 281, 200, {0, 0, 0, 0}},           // empty
        {{100, 50, 100, 50}, 118, 84, {49, 24, 3, 3}},       // 0.5x
    };
    for (const PartCase& c : cases) {
        const kit::FitRect r = kit::windowPartOf(c.part, 236, 168, c.dw, c.dh);
        EXPECT_EQ(r.w == 0 || r.h == 0, c.want.w == 0) << c.part.left << "," << c.part.top << " at " << c.dw;
        if (c.want.w == 0) continue;
        EXPECT_EQ(r.x, c.want.x) << c.part.left << " at " << c.dw;
        EXPECT_EQ(r.y, c.want.y) << c.part.top << " at " << c.dw;
        EXPECT_EQ(r.w, c.want.w) << c.part.left << " at " << c.dw;
        EXPECT_EQ(r.h, c.want.h) << c.part.top << " at " << c.dw;
    }
}

}  // namespace
