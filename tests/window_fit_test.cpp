// window_fit_test.cpp -- the window's start size on screens of every shape, and where the frame is drawn in
// any client area
#include "kit/window_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/host.h"

namespace {

constexpr std::int32_t kW = 1180;
constexpr std::int32_t kH = 840;

struct StartCase {
    std::int32_t areaW, areaH, asked;
    std::int32_t w, h;
};

TEST(WindowFit, StartsAtTheLargestWholeScaleOrTheLargestSizeThatFits) {
    const StartCase cases[] = {
        {1920, 1080, 0, 1180, 840},   // 1x on a full-HD screen
        {1920, 1040, 0, 1180, 840},   // ... less a panel
        {3840, 2160, 0, 2360, 1680},  // 2x on a 4K screen
        {2560, 1440, 0, 1180, 840},   // 2x is 1680 high: too tall
        {7680, 4320, 0, 5900, 4200},  // the width allows 6, the height 5
        {1180, 840, 0, 1180, 840},    // exactly 1x
        {1366, 768, 0, 1079, 768},    // 1x is too tall: the height limits, 768 * 1180 / 840 = 1078.9
        {1179, 840, 0, 1179, 839},    // one pixel too narrow: the width limits
        {1024, 600, 0, 843, 600},    {3840, 2160, 1, 1180, 840},  // asked for, and it fits
        {3840, 2160, 3, 2360, 1680},                              // 3x does not fit: the default
        {1920, 1080, 2, 1180, 840},  {1366, 768, 1, 1079, 768},  {7680, 4320, 4, 4720, 3360},
    };
    for (const StartCase& c : cases) {
        const kit::FitRect r = kit::startSize(kW, kH, c.areaW, c.areaH, c.asked);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.w, c.w) << c.areaW << "x" << c.areaH << " asked " << c.asked;
        EXPECT_EQ(r.h, c.h) << c.areaW << "x" << c.areaH << " asked " << c.asked;
        EXPECT_LE(r.w, c.areaW);
        EXPECT_LE(r.h, c.areaH);
    }
}

TEST(WindowFit, WholeScaleIsZeroWhenOneTimesDoesNotFit) {
    const struct {
        std::int32_t areaW, areaH, scale;
    } cases[] = {
        {1180, 840, 1}, {2359, 1680, 1}, {2360, 1680, 2}, {3840, 2160, 2},
        {1366, 768, 0}, {1179, 2000, 0}, {0, 840, 0},     {1180, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::wholeScaleThatFits(kW, kH, c.areaW, c.areaH), c.scale) << c.areaW << "x" << c.areaH;
    EXPECT_EQ(kit::wholeScaleThatFits(0, kH, 1920, 1080), 0);
}

TEST(WindowFit, FrameRectangleOfKnownAreas) {
    const struct {
        std::int32_t areaW, areaH;
        kit::FitRect want;
    } cases[] = {
        {1180, 840, {0, 0, 1180, 840}},
        {2360, 1680, {0, 0, 2360, 1680}},
        {3540, 2520, {0, 0, 3540, 2520}},
        {3840, 2160, {403, 0, 3034, 2160}},
        {1366, 768, {143, 0, 1079, 768}},
        {1180, 1000, {0, 80, 1180, 840}},
        {2000, 1000, {297, 0, 1405, 1000}},
        {590, 420, {0, 0, 590, 420}},
        {1, 1, {0, 0, 1, 1}},
        {0, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const kit::FitRect r = kit::frameRect(kW, kH, c.areaW, c.areaH);
        EXPECT_EQ(r.x, c.want.x) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(r.y, c.want.y) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(r.w, c.want.w) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(r.h, c.want.h) << c.areaW << "x" << c.areaH;
    }
}

// Over many client sizes: the rectangle lies inside, is centred, fills the
// limiting side, and keeps the frame's aspect to the pixel.
TEST(WindowFit, FrameRectangleFillsCentresAndKeepsTheAspectEverywhere) {
    std::srand(14);
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t aw = 1 + std::rand() % 8000;
        const std::int32_t ah = 1 + std::rand() % 5000;
        const kit::FitRect r = kit::frameRect(kW, kH, aw, ah);
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_GE(r.w, 1);
        ASSERT_GE(r.h, 1);
        ASSERT_LE(r.x + r.w, aw);
        ASSERT_LE(r.y + r.h, ah);
        ASSERT_LE(std::abs((aw - r.x - r.w) - r.x), 1) << aw << "x" << ah;
        ASSERT_LE(std::abs((ah - r.y - r.h) - r.y), 1) << aw << "x" << ah;
        ASSERT_TRUE(r.w == aw || r.h == ah) << aw << "x" << ah;
        // w / h against 1180 / 840, to within the half pixel of rounding.
        const double aspect = static_cast<double>(kW) / kH;
        if (r.w == aw) {
            ASSERT_LE(std::abs(r.w / aspect - r.h), 0.5 + 1e-9) << aw << "x" << ah;
        } else {
            ASSERT_LE(std::abs(r.h * aspect - r.w), 0.5 + 1e-9) << aw << "x" << ah;
        }
    }
}

TEST(WindowFit, OptionsAreCopiedAndResetToTheDefaults) {
    const kit::WindowOptions asked{3, 1};
    kit::setWindowOptions(&asked);
    EXPECT_EQ(kit::windowOptions()->scale, 3);
    EXPECT_EQ(kit::windowOptions()->fullscreen, 1);
    kit::setWindowOptions(nullptr);
    EXPECT_EQ(kit::windowOptions()->scale, 0);
    EXPECT_EQ(kit::windowOptions()->fullscreen, 0);
}

struct MissCase {
    std::int32_t areaW, areaH, asked;
    const char* line;  // nullptr: the scale fits, nothing to tell
};

// A --scale that does not fit is told in one line naming what was asked,
// the room and what the window opens at instead; one that fits, or none, is
// not told.
TEST(WindowFit, AScaleThatDoesNotFitIsToldInOneLine) {
    const MissCase cases[] = {
        {3840, 2110, 3,
         "--scale 3 (3540 x 2520) does not fit the 3840 x 2110 the screen has room for; the window "
         "opens at 2x, the largest that fits\n"},
        {1366, 743, 1,
         "--scale 1 (1180 x 840) does not fit the 1366 x 743 the screen has room for; the window "
         "opens at 1044 x 743, the largest size that fits\n"},
        {3840, 2160, 2, nullptr},
        {1920, 1080, 1, nullptr},
        {1366, 743, 0, nullptr},
    };
    for (const MissCase& c : cases) {
        char line[256];
        const int told = kit::scaleMissLine(line, sizeof line, kW, kH, c.areaW, c.areaH, c.asked);
        EXPECT_EQ(told, c.line != nullptr ? 1 : 0) << c.areaW << "x" << c.areaH << " asked " << c.asked;
        EXPECT_STREQ(line, c.line != nullptr ? c.line : "");
    }
    // A short buffer still holds a terminated string.
    char tiny[8];
    EXPECT_EQ(kit::scaleMissLine(tiny, sizeof tiny, kW, kH, 1366, 743, 1), 1);
    EXPECT_EQ(std::strlen(tiny), 7u);
}

}  // namespace
