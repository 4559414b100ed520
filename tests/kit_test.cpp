// kit_test.cpp -- the graphics kit's pixel coverage, pens, text, PNG output, generator and headless driver
#include "kit/kit.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/backend.h"
#include "kit/host.h"

namespace {

constexpr kit::COLORREF kBack = 0x123456;
constexpr kit::COLORREF kInk = 0x55FFFF;

using Pixels = std::set<std::pair<int, int>>;

// The pixels of img that differ from colour c.
Pixels differing(const kit::IMAGE& img, kit::COLORREF c) {
    Pixels out;
    for (int y = 0; y < img.getheight(); ++y)
        for (int x = 0; x < img.getwidth(); ++x)
            if (img.at(x, y) != c) out.insert({x, y});
    return out;
}

Pixels box(int l, int t, int r, int b) {
    Pixels out;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) out.insert({x, y});
    return out;
}

// A small image filled with kBack and selected, pen and fill set to kInk.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        kit::startHeadless();
        fresh(24, 18);
    }
    void fresh(int w, int h) {
        img = kit::IMAGE(w, h);
        kit::SetWorkingImage(&img);
        kit::setbkcolor(kBack);
        kit::cleardevice();
        kit::setlinecolor(kInk);
        kit::setfillcolor(kInk);
    }
    Pixels drawn() const { return differing(img, kBack); }
    kit::IMAGE img;
};

TEST_F(Canvas, NewImageIsBlackAndClearUsesItsBackground) {
    kit::IMAGE fresh(5, 4);
    EXPECT_EQ(differing(fresh, 0x000000).size(), 0u);
    EXPECT_EQ(drawn().size(), 0u);
    EXPECT_EQ(img.at(23, 17), kBack);
}

TEST_F(Canvas, PutpixelSetsOnePixelAndIgnoresOutside) {
    kit::putpixel(3, 4, 0xABCDEF);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {24, 0}, {0, 18}, {-100000, 5}})
        kit::putpixel(x, y, 0xABCDEF);
    EXPECT_EQ(drawn(), (Pixels{{3, 4}}));
    EXPECT_EQ(img.at(3, 4), 0xABCDEFu);
}

TEST_F(Canvas, SolidRectangleCoversInclusiveCornersClipped) {
    struct Case {
        int l, t, r, b;
        Pixels want;
    };
    const Case cases[] = {
        {2, 3, 5, 7, box(2, 3, 5, 7)},          // 4 x 5 pixels, right and bottom edges included
        {5, 7, 2, 3, box(2, 3, 5, 7)},          // corners given the other way round
        {4, 4, 4, 4, box(4, 4, 4, 4)},          // one pixel
        {-5, -5, 2, 1, box(0, 0, 2, 1)},        // over the top-left corner
        {20, 15, 40, 40, box(20, 15, 23, 17)},  // over the bottom-right corner
        {30, 2, 40, 5, {}},                     // wholly outside
    };
    for (const Case& c : cases) {
        fresh(24, 18);
        kit::solidrectangle(c.l, c.t, c.r, c.b);
        EXPECT_EQ(drawn(), c.want) << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

TEST_F(Canvas, RectangleIsTheOutlineOfTheInclusiveBox) {
    struct Case {
        int l, t, r, b;
    };
    const Case cases[] = {{2, 3, 8, 7},     {8, 7, 2, 3}, {-3, -2, 4, 5},
                          {20, 10, 30, 30}, {5, 5, 5, 9}, {3, 6, 9, 6}};
    for (const Case& c : cases) {
        fresh(24, 18);
        kit::rectangle(c.l, c.t, c.r, c.b);
        const int l = std::min(c.l, c.r), r = std::max(c.l, c.r), t = std::min(c.t, c.b),
                  b = std::max(c.t, c.b);
        Pixels want;
        for (auto p : box(l, t, r, b))
            if ((p.first == l || p.first == r || p.second == t || p.second == b) && p.first >= 0 &&
                p.first < 24 && p.second >= 0 && p.second < 18)
                want.insert(p);
        EXPECT_EQ(drawn(), want) << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

TEST_F(Canvas, LineSetsBothEndsAndOnePixelPerStep) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {{1, 2, 9, 2},   {9, 2, 1, 2},  {4, 1, 4, 15},
                          {0, 0, 12, 12}, {2, 1, 7, 16}, {20, 3, 1, 11}};
    for (const Case& c : cases) {
        fresh(24, 18);
        kit::line(c.x1, c.y1, c.x2, c.y2);
        const Pixels got = drawn();
        const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
        EXPECT_EQ(got.size(), static_cast<std::size_t>(steps))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_TRUE(got.count({c.x1, c.y1}) && got.count({c.x2, c.y2}));
        // Every pixel lies within half a pixel of the ideal line.
        const double len = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        for (auto [x, y] : got) {
            const double dist = std::abs((c.x2 - c.x1) * (c.y1 - y) - (c.x1 - x) * (c.y2 - c.y1)) / len;
            EXPECT_LE(dist, 0.71) << x << "," << y;
        }
    }
}

TEST_F(Canvas, LineOutsideTheImageIsClipped) {
    kit::line(-10, 5, 40, 5);
    kit::line(30, -4, 30, 40);
    kit::line(-3, -3, 2, 2);
    Pixels want = box(0, 5, 23, 5);
    for (int i = 0; i <= 2; ++i) want.insert({i, i});
    EXPECT_EQ(drawn(), want);
}

TEST_F(Canvas, CircleReachesRadiusOnEveryAxisAndLeavesTheInsideAlone) {
    for (int r : {0, 1, 2, 5, 9, 13}) {
        fresh(40, 40);
        kit::circle(20, 19, r);
        const Pixels got = drawn();
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (auto [x, y] : got) {
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
            maxY = std::max(maxY, y);
            EXPECT_LT(std::abs(std::hypot(x - 20, y - 19) - r), 0.75) << "r " << r << " at " << x << "," << y;
            EXPECT_TRUE(got.count({40 - x, y}) && got.count({x, 38 - y})) << "symmetric, r " << r;
        }
        EXPECT_EQ(minX, 20 - r);
        EXPECT_EQ(maxX, 20 + r);
        EXPECT_EQ(minY, 19 - r);
        EXPECT_EQ(maxY, 19 + r);
        for (auto [x, y] : got) EXPECT_GE(std::hypot(x - 20, y - 19), r - 0.75);
        if (r >= 2) {
            EXPECT_EQ(img.at(20, 19), kBack);
        }
    }
}

TEST_F(Canvas, CircleOverTheEdgeKeepsItsVisiblePart) {
    fresh(40, 40);
    kit::circle(20, 20, 6);
    const Pixels whole = drawn();
    fresh(40, 40);
    kit::circle(2, 3, 6);  // the same circle moved 18 left and 17 up
    Pixels want;
    for (auto [x, y] : whole)
        if (x - 18 >= 0 && y - 17 >= 0) want.insert({x - 18, y - 17});
    EXPECT_EQ(drawn(), want);
    kit::circle(-50, -50, 10);
    kit::circle(200, 20, 5);
    EXPECT_EQ(drawn(), want);
}

TEST_F(Canvas, DottedPenLeavesGapsThatKeepWhatWasThere) {
    // Solid and dotted versions of each figure: the dotted one sets a part of
    // the solid one's pixels, and the rest keep the colour beneath.
    struct Figure {
        const char* name;
        void (*draw)();
    };
    const Figure figures[] = {
        {"line", [] { kit::line(1, 4, 22, 4); }},
        {"diagonal", [] { kit::line(1, 1, 16, 16); }},
        {"rectangle", [] { kit::rectangle(2, 2, 20, 15); }},
        {"circle", [] { kit::circle(11, 9, 7); }},
    };
    for (const Figure& f : figures) {
        fresh(24, 18);
        f.draw();
        const Pixels solid = drawn();
        fresh(24, 18);
        kit::setlinestyle(kit::PS_DOT, 1);
        f.draw();
        const Pixels dotted = drawn();
        std::size_t inside = 0;
        for (auto p : dotted) inside += solid.count(p);
        EXPECT_EQ(inside, dotted.size()) << f.name;
        EXPECT_GE(dotted.size() * 3, solid.size()) << f.name;
        EXPECT_LE(dotted.size() * 3, solid.size() * 2) << f.name;
    }
    // A straight line: two on, two off from its start.
    fresh(24, 18);
    kit::setlinestyle(kit::PS_DOT, 1);
    kit::line(0, 4, 11, 4);
    EXPECT_EQ(drawn(), (Pixels{{0, 4}, {1, 4}, {4, 4}, {5, 4}, {8, 4}, {9, 4}}));
}

TEST_F(Canvas, ThickPenWidensEveryDotToTwoByTwo) {
    kit::setlinestyle(kit::PS_SOLID, 2);
    kit::line(3, 5, 8, 5);
    EXPECT_EQ(drawn(), box(3, 5, 9, 6));

    fresh(40, 40);
    kit::setlinestyle(kit::PS_DOT, 1);
    kit::circle(20, 20, 10);
    const Pixels thin = drawn();
    fresh(40, 40);
    kit::setlinestyle(kit::PS_DOT, 2);
    kit::circle(20, 20, 10);
    Pixels want;
    for (auto [x, y] : thin)
        for (int d = 0; d < 4; ++d) want.insert({x + d % 2, y + d / 2});
    EXPECT_EQ(drawn(), want);
    // The pen stays on the image until it is set again.
    kit::cleardevice();
    kit::circle(20, 20, 10);
    EXPECT_EQ(drawn(), want);
}

TEST_F(Canvas, DrawingStateBelongsToEachImage) {
    kit::IMAGE other(8, 8);
    kit::setcolor(0x0000AA);
    kit::setlinestyle(kit::PS_DOT, 2);
    kit::SetWorkingImage(&other);
    EXPECT_EQ(other.state.lineColor, 0xFFFFFFu);
    EXPECT_EQ(other.state.lineStyle, kit::PS_SOLID);
    kit::setfillcolor(0x00AA00);
    kit::solidrectangle(0, 0, 7, 7);
    kit::SetWorkingImage(&img);
    EXPECT_EQ(img.state.lineColor, 0x0000AAu);
    EXPECT_EQ(img.state.textColor, 0x0000AAu);
    EXPECT_EQ(img.state.fillColor, kInk);
    EXPECT_EQ(img.state.lineThickness, 2);
    EXPECT_EQ(other.at(7, 7), 0x00AA00u);
    EXPECT_EQ(drawn().size(), 0u);
}

TEST_F(Canvas, PutimageCopiesWholeImageClippedAndReportsPresents) {
    kit::IMAGE src(3, 2);
    kit::SetWorkingImage(&src);
    kit::setfillcolor(0xFF55FF);
    kit::solidrectangle(0, 0, 2, 1);
    kit::putpixel(0, 0, 0x0055AA);
    kit::SetWorkingImage(&img);
    kit::putimage(5, 6, &src);
    kit::putimage(-2, -1, &src);
    kit::putimage(23, 17, &src);
    Pixels want = box(5, 6, 7, 7);
    want.insert({0, 0});
    want.insert({23, 17});
    EXPECT_EQ(drawn(), want);
    EXPECT_EQ(img.at(5, 6), 0x0055AAu);
    EXPECT_EQ(img.at(6, 7), 0xFF55FFu);

    // Onto the window surface: the hook sees every copy.
    kit::initgraph(24, 18, 0);
    ASSERT_NE(kit::windowSurface(), nullptr);
    struct Seen {
        int calls = 0;
        kit::COLORREF corner = 0;
    } seen;
    kit::setPresentHook(
        [](void* ctx, const kit::IMAGE* s) {
            auto* seen = static_cast<Seen*>(ctx);
            ++seen->calls;
            seen->corner = s->at(5, 6);
        },
        &seen);
    kit::SetWorkingImage(nullptr);
    kit::putimage(0, 0, &img);
    kit::SetWorkingImage(&img);
    kit::putimage(0, 0, &src);  // not the surface: no present
    kit::setPresentHook(nullptr, nullptr);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.corner, 0x0055AAu);
}

TEST(Window, InitgraphMakesABlackSelectedSurfaceAndStartHeadlessDropsIt) {
    kit::startHeadless();
    EXPECT_EQ(kit::windowSurface(), nullptr);
    kit::cleardevice();  // no surface yet: nothing to draw on, no crash
    kit::initgraph(30, 20, 0);
    kit::IMAGE* s = kit::windowSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getwidth(), 30);
    EXPECT_EQ(s->getheight(), 20);
    EXPECT_EQ(differing(*s, 0).size(), 0u);
    kit::setfillcolor(0xAAAA00);
    kit::solidrectangle(0, 0, 1, 1);  // the surface is the working image
    EXPECT_EQ(s->at(1, 1), 0xAAAA00u);
    kit::startHeadless();
    EXPECT_EQ(kit::windowSurface(), nullptr);
}

// The refresh shows anew only the rows a present changed; any other drawing
// on the surface counts as changing every row.
TEST(Window, PresentsReportExactlyTheRowsTheyChange) {
    kit::startHeadless();
    kit::initgraph(8, 6, 0);
    std::uint8_t changed[6];
    EXPECT_EQ(kit::detail::takeChangedRows(changed, 6), 6);  // a new surface is all new
    EXPECT_EQ(kit::detail::takeChangedRows(changed, 6), 0);

    kit::IMAGE frame(8, 6);
    kit::SetWorkingImage(nullptr);
    kit::putimage(0, 0, &frame);  // black onto black
    EXPECT_EQ(kit::detail::takeChangedRows(changed, 6), 0);

    frame.pixels()[2 * 8 + 7] = 0x0000AA;
    frame.pixels()[4 * 8 + 0] = 0x0000AA;
    kit::putimage(0, 0, &frame);
    EXPECT_EQ(kit::detail::takeChangedRows(changed, 6), 2);
    EXPECT_EQ(std::vector<int>(changed, changed + 6), (std::vector<int>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(kit::windowSurface()->at(7, 2), 0x0000AAu);
    EXPECT_EQ(kit::windowSurface()->at(0, 4), 0x0000AAu);

    kit::putpixel(3, 1, 0xFFFFFF);
    EXPECT_EQ(kit::detail::takeChangedRows(changed, 6), 6);
    kit::startHeadless();
}

std::vector<std::string> takeParts(int capacity = 64) {
    kit::RECT parts[64];
    const int n = kit::detail::takeChangedParts(parts, capacity);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::to_string(parts[i].left) + "," + std::to_string(parts[i].top) + "-" +
                      std::to_string(parts[i].right) + "," + std::to_string(parts[i].bottom));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The refresh learns which rectangles changed: a whole-frame copy marks each
// row's span of differing pixels, a copy in parts only what differs inside
// the parts, and both join what touches.
TEST(Window, PresentsReportTheRectanglesTheyChange) {
    kit::startHeadless();
    kit::initgraph(40, 30, 0);
    EXPECT_EQ(takeParts(), (std::vector<std::string>{"0,0-39,29"}));  // a new surface is all new
    EXPECT_EQ(takeParts(), std::vector<std::string>{});

    kit::IMAGE frame(40, 30);
    kit::SetWorkingImage(nullptr);
    frame.pixels()[3 * 40 + 5] = 0xAA;
    frame.pixels()[3 * 40 + 9] = 0xAA;
    frame.pixels()[4 * 40 + 7] = 0xAA;  // touches row 3's span: one part
    frame.pixels()[20 * 40 + 30] = 0xAA;
    kit::putimage(0, 0, &frame);
    EXPECT_EQ(takeParts(), (std::vector<std::string>{"30,20-30,20", "5,3-9,4"}));

    // In parts: only what differs inside them is copied and marked.
    kit::SetWorkingImage(&frame);
    kit::setfillcolor(0xFF);
    kit::solidrectangle(10, 10, 13, 12);
    kit::putpixel(35, 2, 0xFF);  // outside the parts named below
    kit::SetWorkingImage(nullptr);
    const kit::RECT parts[] = {{8, 8, 15, 15}, {0, 25, 39, 29}};
    kit::putimageParts(&frame, parts, 2);
    EXPECT_EQ(takeParts(), (std::vector<std::string>{"10,10-13,12"}));
    EXPECT_EQ(kit::windowSurface()->at(12, 11), 0xFFu);
    EXPECT_EQ(kit::windowSurface()->at(35, 2), 0u) << "outside the parts: not copied";

    // The same parts from another image, or onto a surface drawn on since:
    // the whole image goes.
    kit::IMAGE other = frame;
    kit::putimageParts(&other, parts, 2);
    EXPECT_EQ(takeParts(), (std::vector<std::string>{"35,2-35,2"}));
    kit::putpixel(1, 1, 0x55);
    kit::putimageParts(&other, parts, 1);
    EXPECT_EQ(kit::windowSurface()->at(1, 1), 0u);
    EXPECT_EQ(takeParts(), (std::vector<std::string>{"0,0-39,29"}));  // the pixel drawn marked everything

    // More parts than the refresh takes: the last one covers the rest.
    frame.pixels()[0] = 0x1;
    frame.pixels()[29 * 40 + 39] = 0x1;
    kit::putimage(0, 0, &frame);
    EXPECT_EQ(takeParts(1), (std::vector<std::string>{"0,0-39,29"}));
    frame.pixels()[15 * 40 + 20] = 0x2;
    kit::putimage(0, 0, &frame);
    std::uint8_t rows[30];
    EXPECT_EQ(kit::detail::takeChangedRows(rows, 30), 1);
    EXPECT_EQ(rows[15], 1);
    kit::startHeadless();
}

// A stamp leaves the pixels under its transparent entries alone and is clipped
// at every edge; the working image can be asked back.
TEST(Raster, PutimageTransparentCopiesAllButTheKeyedPixels) {
    kit::startHeadless();
    kit::IMAGE stamp(3, 2);
    const std::uint32_t key = 0xFFFFFFFF;
    const std::uint32_t pattern[6] = {0x11, key, 0x33, key, 0x55, key};
    std::copy(pattern, pattern + 6, stamp.pixels());
    struct Case {
        int x, y;
        std::vector<std::uint32_t> want;  // the 4 x 3 image after, row by row
    } cases[] = {
        {0, 0, {0x11, 7, 0x33, 7, 7, 0x55, 7, 7, 7, 7, 7, 7}},
        {1, 1, {7, 7, 7, 7, 7, 0x11, 7, 0x33, 7, 7, 0x55, 7}},
        {-1, 0, {7, 0x33, 7, 7, 0x55, 7, 7, 7, 7, 7, 7, 7}},  // clipped left
        {2, 2, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0x11, 7}},      // clipped right and below
        {4, 0, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},         // wholly outside
    };
    for (const Case& c : cases) {
        kit::IMAGE target(4, 3);
        std::fill(target.pixels(), target.pixels() + 12, 7u);
        kit::SetWorkingImage(&target);
        EXPECT_EQ(kit::GetWorkingImage(), &target);
        kit::putimageTransparent(c.x, c.y, &stamp, key);
        kit::SetWorkingImage(nullptr);
        EXPECT_EQ(std::vector<std::uint32_t>(target.pixels(), target.pixels() + 12), c.want)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(kit::GetWorkingImage(), nullptr);
}

// ---- text ------------------------------------------------------------------

struct TextCase {
    const char* face;
    int height;
    const char* text;
};
const TextCase kTextCases[] = {
    {"宋体", 20, "宝剑 WASD 123"},
    {"楷体", 30, "你赢了!"},
    {"Arial", 40, "5"},
};

TEST_F(Canvas, TransparentTextInksOnlyGlyphPixelsInsideTheCells) {
    for (const TextCase& c : kTextCases) {
        fresh(400, 80);
        kit::setbkmode(kit::TRANSPARENT);
        kit::settextstyle(c.height, 0, c.face);
        kit::settextcolor(kInk);
        kit::outtextxy(7, 9, c.text);
        const Pixels got = drawn();
        EXPECT_GT(got.size(), 10u) << c.face;
        for (auto [x, y] : got) {
            EXPECT_EQ(img.at(x, y), kInk) << c.face;
            EXPECT_GE(x, 7) << c.face;
            EXPECT_GE(y, 9) << c.face;
            EXPECT_LT(y, 9 + c.height) << c.face;
        }
    }
}

TEST_F(Canvas, OpaqueTextFillsItsCellsWithTheBackground) {
    fresh(200, 60);
    kit::setbkcolor(0x0000AA);
    kit::settextstyle(20, 0, "宋体");
    kit::settextcolor(kInk);
    kit::outtextxy(10, 12, "宝剑");
    const Pixels got = drawn();
    // Two Song cells 20 high, each about as wide as it is high.
    EXPECT_EQ(img.at(10, 12), 0x0000AAu);
    EXPECT_EQ(img.at(10, 31), 0x0000AAu);
    EXPECT_EQ(img.at(10, 32), kBack);
    EXPECT_EQ(img.at(10, 11), kBack);
    EXPECT_EQ(img.at(9, 12), kBack);
    int right = 0, inked = 0;
    for (auto [x, y] : got) {
        right = std::max(right, x);
        EXPECT_TRUE(img.at(x, y) == 0x0000AAu || img.at(x, y) == kInk);
        inked += img.at(x, y) == kInk;
    }
    EXPECT_GE(right, 10 + 2 * 18);
    EXPECT_LE(right, 10 + 2 * 22);
    EXPECT_GT(inked, 20);
}

TEST_F(Canvas, DistinctCharactersDrawDistinctGlyphs) {
    // Glyphs looked up wrongly would draw the same shape, or none, for every character.
    kit::setbkmode(kit::TRANSPARENT);
    std::vector<Pixels> shapes;
    for (const char* ch : {"宝", "毒", "剑", "W"}) {
        fresh(60, 40);
        kit::setbkmode(kit::TRANSPARENT);
        kit::settextstyle(20, 0, "宋体");
        kit::outtextxy(0, 0, ch);
        shapes.push_back(drawn());
    }
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = i + 1; j < shapes.size(); ++j) EXPECT_NE(shapes[i], shapes[j]) << i << " " << j;
}

TEST_F(Canvas, TextOverTheEdgeIsClipped) {
    kit::setbkmode(kit::OPAQUE);
    kit::settextstyle(30, 0, "楷体");
    kit::outtextxy(-15, -12, "剑剑剑");
    kit::outtextxy(18, 10, "剑剑剑");
    kit::settextstyle(40, 0, "no such face");
    kit::outtextxy(-1000, 1000, "x");
    EXPECT_GT(drawn().size(), 0u);
}

TEST_F(Canvas, MissingGlyphWarnsOnceAndKeepsItsPlace) {
    // U+10FFFD, a private-use character in no text of the game.
    fresh(100, 40);
    kit::setbkmode(kit::TRANSPARENT);
    kit::settextstyle(30, 0, "楷体");
    ::testing::internal::CaptureStderr();
    kit::outtextxy(0, 0, "\xF4\x8F\xBF\xBD");
    kit::outtextxy(0, 0, "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("U+10FFFD"), std::string::npos) << err;
    EXPECT_TRUE(drawn().empty());
    // The face's other characters still draw, after half a cell for the missing one.
    kit::outtextxy(0, 0, "剑");
    const Pixels alone = drawn();
    ASSERT_GT(alone.size(), 10u);
    fresh(100, 40);
    kit::setbkmode(kit::TRANSPARENT);
    kit::settextstyle(30, 0, "楷体");
    ::testing::internal::CaptureStderr();
    kit::outtextxy(0, 0, "\xF4\x8F\xBF\xBD剑");
    ::testing::internal::GetCapturedStderr();
    Pixels shifted;
    for (auto [x, y] : drawn()) shifted.insert({x - 15, y});
    EXPECT_EQ(shifted, alone);
}

TEST_F(Canvas, AHeightTheGameNeverUsesDrawsNothing) {
    // Glyphs exist only for the heights the game draws each face at.
    kit::setbkmode(kit::TRANSPARENT);
    kit::settextstyle(21, 0, "宋体");
    ::testing::internal::CaptureStderr();
    kit::outtextxy(0, 0, "WASD");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(drawn().empty());
    EXPECT_NE(err.find("height 21"), std::string::npos) << err;
}

// ---- PNG -------------------------------------------------------------------

TEST(Png, WritesTheImageAsRgb) {
    kit::IMAGE img(5, 3);
    img.pixels()[0] = 0x0055AA;          // brown: R AA, G 55, B 00
    img.pixels()[5 * 3 - 1] = 0xFF5555;  // light blue
    const std::string path = ::testing::TempDir() + "kit_test.png";
    ASSERT_EQ(kit::writePng(&img, path.c_str()), 1);
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
    EXPECT_EQ(read.width, 5u);
    EXPECT_EQ(read.height, 3u);
    read.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(std::vector<unsigned char>(rgb.begin(), rgb.begin() + 3),
              (std::vector<unsigned char>{0xAA, 0x55, 0x00}));
    EXPECT_EQ(std::vector<unsigned char>(rgb.end() - 3, rgb.end()),
              (std::vector<unsigned char>{0x55, 0x55, 0xFF}));
    std::remove(path.c_str());
    EXPECT_EQ(kit::writePng(&img, "/nonexistent-dir/x.png"), 0);
}

// Reads a PNG back with libpng: (width, height, RGB bytes); width 0 when unreadable.
struct Decoded {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgb;
};
Decoded readPng(const std::string& path) {
    Decoded d;
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&read, path.c_str())) return d;
    read.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(read));
    if (!png_image_finish_read(&read, nullptr, d.rgb.data(), 0, nullptr)) return d;
    d.width = read.width;
    d.height = read.height;
    return d;
}

TEST(Png, EveryKindOfImageDecodesToItsPixels) {
    // Flat areas (long matches), noise (literals), rows repeated at every
    // distance up to the 32 KB window, one pixel, one long row.
    struct Case {
        const char* name;
        int w, h;
        std::uint32_t (*pixel)(int x, int y);
    };
    auto noise = [](int x, int y) {
        std::uint32_t v =
            static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
        v ^= v >> 13;
        return (v * 2246822519u) & 0xFFFFFFu;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, [](int, int) { return 0x123456u; }},
        {"flat", 300, 200, [](int, int) { return 0x0000AAu; }},
        {"noise", 97, 61, +noise},
        {"game-like", 1180, 840,
         [](int x, int y) {
             if (x > 980) return ((x / 7 + y / 20) % 5 == 0) ? 0xFFFFFFu : 0u;
             return (x % 28 == 0 || y % 28 == 0) ? 0x555555u : ((x / 28 + y / 28) % 7 == 0 ? 0x55FFFFu : 0u);
         }},
        {"rows repeated far apart", 5400, 6,
         [](int x, int y) {
             std::uint32_t v =
                 static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y % 2) * 977u;
             v ^= v >> 15;
             return (v * 2246822519u) & 0xFFFFFFu;
         }},
        {"one long row", 20000, 1,
         [](int x, int) { return x < 9000 ? 0x00FF00u : static_cast<std::uint32_t>(x % 3); }},
    };
    const std::string path = ::testing::TempDir() + "kit_test_kinds.png";
    for (const Case& c : cases) {
        kit::IMAGE img(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) img.pixels()[static_cast<std::size_t>(y) * c.w + x] = c.pixel(x, y);
        ASSERT_EQ(kit::writePng(&img, path.c_str()), 1) << c.name;
        const Decoded d = readPng(path);
        ASSERT_EQ(d.width, static_cast<unsigned>(c.w)) << c.name;
        ASSERT_EQ(d.height, static_cast<unsigned>(c.h)) << c.name;
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const std::uint32_t p = img.at(x, y);
                const unsigned char* q = d.rgb.data() + (static_cast<std::size_t>(y) * c.w + x) * 3;
                wrong += q[0] != (p & 0xFF) || q[1] != ((p >> 8) & 0xFF) || q[2] != ((p >> 16) & 0xFF);
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
    std::remove(path.c_str());
}

// ---- runtime ---------------------------------------------------------------

TEST(Runtime, GeneratorFollowsTheMicrosoftSequence) {
    kit::startHeadless();
    kit::srand(1);
    const int want[] = {41, 18467, 6334, 26500, 19169};
    for (int w : want) EXPECT_EQ(kit::rand(), w);
    EXPECT_EQ(kit::randDraws(), 5u);
    kit::srand(1);
    EXPECT_EQ(kit::rand(), 41);
    // Values stay in 0..32767 over a long run.
    kit::srand(0xFFFFFFFFu);
    int lo = 32767, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = kit::rand();
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(kit::randDraws(), 100006u);
    kit::startHeadless();
    EXPECT_EQ(kit::randDraws(), 0u);
}

TEST(Runtime, HeadlessClockCountsOnlySleeps) {
    kit::startHeadless();
    EXPECT_EQ(kit::clock(), 0);
    kit::Sleep(10);
    kit::Sleep(0);
    kit::Sleep(-5);
    EXPECT_EQ(kit::clock(), 10);
    kit::Sleep(1500);
    EXPECT_EQ(kit::clock(), 1510);
    kit::startHeadless();
    EXPECT_EQ(kit::clock(), 0);
}

TEST(Runtime, ScriptedKeysAppearOnceTheirTimeHasCome) {
    kit::startHeadless();
    kit::headlessAddKey(0, 'a');
    kit::headlessAddKey(20, 'd');
    kit::headlessAddKey(20, 'W');
    kit::headlessAddKey(35, 's');
    EXPECT_EQ(kit::_kbhit(), 1);
    EXPECT_EQ(kit::_getch(), 'a');
    EXPECT_EQ(kit::_kbhit(), 0);
    EXPECT_EQ(kit::_getch(), 0);
    kit::Sleep(19);
    EXPECT_EQ(kit::_kbhit(), 0);
    kit::Sleep(1);
    EXPECT_EQ(kit::_kbhit(), 1);
    EXPECT_EQ(kit::_kbhit(), 1);  // looking takes nothing
    EXPECT_EQ(kit::_getch(), 'd');
    EXPECT_EQ(kit::_getch(), 'W');
    EXPECT_EQ(kit::_kbhit(), 0);
    kit::Sleep(100);  // a key waits past its time until read
    EXPECT_EQ(kit::_getch(), 's');
    EXPECT_EQ(kit::_getch(), 0);
    kit::headlessAddKey(500, 'x');
    kit::startHeadless();
    kit::Sleep(600);
    EXPECT_EQ(kit::_kbhit(), 0);
}

// ---- backend record ----------------------------------------------------------

// A backend that records what the kit asks of it, the way a new platform
// sees the kit.
struct Recorded {
    std::vector<std::string> calls;
    std::int32_t now = 1000;
    int keys = 2;
    int presentRows = -1;  // changed rows the present found
    bool lockFreeAtPresent = false;
    kit::COLORREF iconCorner = 0;
};
Recorded g_rec;

const kit::Backend kRecording = {
    "recording",
    [](int w, int h) {
        g_rec.calls.push_back("open " + std::to_string(w) + "x" + std::to_string(h));
        // The surface exists, black, before the window is asked for.
        if (kit::windowSurface() == nullptr || kit::windowSurface()->getwidth() != w)
            g_rec.calls.push_back("no surface");
    },
    [](const kit::IMAGE* surface) {
        g_rec.calls.push_back("present");
        g_rec.lockFreeAtPresent = kit::detail::surfaceMutex().try_lock();
        if (g_rec.lockFreeAtPresent) {
            std::uint8_t changed[6];
            g_rec.presentRows = kit::detail::takeChangedRows(changed, surface->getheight());
            kit::detail::surfaceMutex().unlock();
        }
    },
    [](const std::uint32_t* pixels, int w, int h) {
        g_rec.calls.push_back("icon " + std::to_string(w) + "x" + std::to_string(h));
        g_rec.iconCorner = pixels[0];
    },
    [] { return g_rec.now; },
    [](std::int32_t ms) {
        g_rec.calls.push_back("sleep " + std::to_string(ms));
        g_rec.now += ms;
    },
    [] { return g_rec.keys > 0 ? 1 : 0; },
    [] { return g_rec.keys > 0 ? 'a' + --g_rec.keys : 0; },
};

TEST(Backend, TheKitReachesTheWindowClockAndKeysOnlyThroughTheRecord) {
    kit::startHeadless();
    g_rec = Recorded{};
    kit::selectBackend(&kRecording);
    kit::initgraph(8, 6, 0);
    EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"open 8x6"}));

    const std::uint32_t icon[4] = {0x123456, 0, 0, 0};
    kit::setWindowIcon(icon, 2, 2);
    kit::setWindowIcon(icon, 0, 2);   // no image: not passed on
    kit::setWindowIcon(icon, 65, 1);  // wider than an icon may be
    EXPECT_EQ(g_rec.iconCorner, 0x123456u);

    // A frame onto the surface is presented once, with the lock free and the
    // rows it changed already marked; a copy elsewhere is not a present.
    std::uint8_t changed[6];
    kit::detail::takeChangedRows(changed, 6);
    kit::IMAGE frame(8, 6);
    frame.pixels()[3 * 8] = 0xFF;
    kit::SetWorkingImage(nullptr);
    kit::putimage(0, 0, &frame);
    kit::IMAGE other(8, 6);
    kit::SetWorkingImage(&other);
    kit::putimage(0, 0, &frame);
    kit::SetWorkingImage(nullptr);
    EXPECT_TRUE(g_rec.lockFreeAtPresent);
    EXPECT_EQ(g_rec.presentRows, 1);

    EXPECT_EQ(kit::clock(), 1000);
    kit::Sleep(0);  // nothing to wait for: the backend is not asked
    kit::Sleep(25);
    EXPECT_EQ(kit::clock(), 1025);
    EXPECT_EQ(kit::_kbhit(), 1);
    EXPECT_EQ(kit::_getch(), 'b');
    EXPECT_EQ(kit::_getch(), 'a');
    EXPECT_EQ(kit::_kbhit(), 0);
    EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"open 8x6", "icon 2x2", "present", "sleep 25"}));

    // The system backend: the key queue and the wall clock, no window.
    kit::selectBackend(nullptr);
    kit::detail::pushKey('q');
    kit::detail::pushKey(0x1FF);  // a key code is one byte
    EXPECT_EQ(kit::_kbhit(), 1);
    EXPECT_EQ(kit::_getch(), 'q');
    EXPECT_EQ(kit::_getch(), 0xFF);
    EXPECT_EQ(kit::_getch(), 0);
    const std::int32_t before = kit::clock();
    kit::Sleep(5);
    EXPECT_GE(kit::clock() - before, 5);
    kit::startHeadless();
    EXPECT_EQ(kit::clock(), 0);
    EXPECT_EQ(g_rec.calls.size(), 4u);  // nothing reached the old record after it was replaced
}

}  // namespace
