// glyphs_test.cpp -- the item glyphs: fixed pixels, sparkle areas, clipping and random draws
#include "render/glyphs.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "support/render_fixture.h"

namespace {

// Because the game doesn't use this colour, a pixel that still holds it counts as untouched. The
// box check, the guard test and the drip test all rely on that.
constexpr std::uint32_t kCanvas = 0x123456;  // not one of the game's colours
// On the 90 by 90 canvas this corner leaves 30 pixels free above and to the left, and 31 beyond
// the cell's last column at 57 or so, so a glyph that spills out of its cell lands on visible
// canvas instead of being cut off by the image edge.
constexpr std::int32_t kX = 30;              // the cell's corner on the canvas
constexpr std::int32_t kY = 30;
constexpr std::int32_t kS = 28;
constexpr std::int32_t kCx = kX + 14;
constexpr std::int32_t kCy = kY + 14;

using Glyph = void (*)(std::int32_t, std::int32_t, std::int32_t);

// Where a glyph's random points may land, and in which colour.
struct Zone {
    // Both ends are inclusive, as inZone compares them, so a zone from kCx - 4 to kCx + 4 is nine
    // pixels wide. A one-pixel zone has equal ends.
    std::int32_t l, t, r, b;
    std::uint32_t color;
};

// One pixel of the fixed picture and the colour it must show, in canvas coordinates. The same type
// also carries predicted sparkle points.
struct Spot {
    std::int32_t x, y;
    std::uint32_t color;
};

// One table row per glyph. The draw count is exact, not an upper limit, and the zones are the only
// places where two frames may differ. A spot may lie inside a zone; there the zone's colour is
// accepted as well.
struct GlyphCase {
    const char* name;
    Glyph draw;
    std::uint32_t draws;
    std::vector<Zone> zones;
    std::int32_t l, t, r, b;  // nothing is drawn outside this box
    std::vector<Spot> spots;
};

// The coordinates hold only for a glyph drawn at (kX, kY) with size kS, since they are written as
// offsets from that corner or from the centre 14 pixels in. Changing kS alone would invalidate the
// table.
std::vector<GlyphCase> glyphCases() {
    std::vector<GlyphCase> cases;
    // Ten draws are five white points with two coordinates each, spread over the 9 by 9 square
    // around the centre. The box is the centre plus and minus 12, the radius of the outer ring.
    cases.push_back(GlyphCase{
        "black hole",
        drawBlackHole,
        10,
        {{kCx - 4, kCy - 4, kCx + 4, kCy + 4, kWhite}},
        kX + 2,
        kY + 2,
        kX + 26,
        kY + 26,
        {
            // Rings along the angle 0: 12 and 10 dark grey, 8 magenta; the
            // spiral's turns cross it at 9, 6 and 3.
            {kCx + 12, kCy, kDarkGrey},
            {kCx + 10, kCy, kDarkGrey},
            {kCx + 8, kCy, kMagenta},
            {kCx + 9, kCy, kWhite},
            {kCx + 6, kCy, kWhite},
            // Truncation: the ring of 12 ends at -11 at 180 and 270 degrees, and at +11 at 90.
            {kCx - 11, kCy, kDarkGrey},
            {kCx - 12, kCy, kCanvas},
            {kCx, kCy + 11, kDarkGrey},
            {kCx, kCy + 12, kCanvas},
            {kCx, kCy - 11, kDarkGrey},
            {kCx - 9, kCy, kDarkGrey},
            {kCx - 5, kCy, kMagenta},
            // With 3.14159 the ring of 12 meets (10, 5) at 30 degrees and (6, 10)
            // at 60; with the true pi it would meet (10, 6) and (5, 10).
            {kCx + 10, kCy + 5, kDarkGrey},
            {kCx + 10, kCy + 6, kCanvas},
            {kCx + 6, kCy + 10, kDarkGrey},
            // The core: the disc of radius 4.
            {kCx, kCy, kBlack},
            {kCx + 4, kCy, kBlack},
            {kCx, kCy - 4, kBlack},
            {kCx - 2, kCy + 3, kBlack},
        },
    });
    // Fifteen draws are three tip points of two draws and three blade glints of three. The two tip
    // zones are what the distance limit leaves: one row up to one column either side of the
    // centre, and a single pixel in the row above it.
    cases.push_back(GlyphCase{
        "sword",
        drawSword,
        15,
        {{kCx - 1, kY + 1, kCx + 1, kY + 1, kLightMagenta},
         {kCx, kY, kCx, kY, kLightMagenta},
         {kCx - 2, kY + 10, kCx + 2, kY + 18, kLightBlue}},
        kX,
        kY,
        kX + 28,
        kY + 24,
        {
            // Guard: x to x + 28, rows y + 10 to y + 18, over the cell's left wall.
            {kX, kY + 10, kYellow},
            {kX, kY + 18, kYellow},
            {kX + 28, kY + 10, kYellow},
            {kX + 28, kY + 18, kYellow},
            {kX + 11, kY + 14, kYellow},
            {kX + 17, kY + 11, kYellow},
            {kX - 1, kY + 14, kCanvas},
            {kX + 29, kY + 14, kCanvas},
            {kX, kY + 9, kCanvas},
            {kX, kY + 19, kCanvas},
            // Gems: outlines of radius 2 and a plus at (x + 7, y + 14) and (x + 21, y + 14).
            {kX + 5, kY + 14, kDarkRed},
            {kX + 9, kY + 14, kDarkRed},
            {kX + 7, kY + 12, kDarkRed},
            {kX + 7, kY + 14, kDarkRed},
            {kX + 8, kY + 14, kDarkRed},
            {kX + 21, kY + 16, kDarkRed},
            {kX + 21, kY + 15, kDarkRed},
            {kX + 23, kY + 14, kDarkRed},
            // Grip block, its bands (the first under the guard) and the pommel.
            {kX + 9, kY + 19, kBrown},
            {kX + 19, kY + 23, kBrown},
            {kX + 13, kY + 22, kBrown},
            {kX + 9, kY + 18, kYellow},
            {kX + 9, kY + 21, kDarkGrey},
            {kX + 19, kY + 21, kDarkGrey},
            {kX + 9, kY + 24, kDarkGrey},
            {kX + 14, kY + 24, kDarkGrey},
            {kX + 19, kY + 24, kDarkGrey},
            {kX + 8, kY + 24, kCanvas},
            {kX + 20, kY + 24, kCanvas},
            {kX + 12, kY + 20, kYellow},
            {kX + 16, kY + 20, kYellow},
            {kX + 14, kY + 18, kWhite},
            // Blade: 5 wide at its top row, then 3, white rows above y + 11.
            {kX + 12, kY + 5, kWhite},
            {kX + 16, kY + 5, kWhite},
            {kX + 11, kY + 5, kCanvas},
            {kX + 17, kY + 5, kCanvas},
            {kX + 13, kY + 6, kWhite},
            {kX + 15, kY + 7, kWhite},
            {kX + 12, kY + 6, kCanvas},
            {kX + 16, kY + 9, kCanvas},
            {kX + 13, kY + 12, kLightGrey},
            {kX + 14, kY + 12, kWhite},
            {kX + 15, kY + 13, kWhite},
            {kX + 13, kY + 20, kLightGrey},
            {kX + 14, kY + 20, kWhite},
            {kX + 14, kY + 21, kWhite},
            {kX + 14, kY + 22, kLightGrey},
            // Tip jewel at (x + 14, y + 3), its lowest pixel over the blade's top.
            {kX + 14, kY + 3, kWhite},
            {kX + 13, kY + 3, kWhite},
            {kX + 14, kY + 2, kWhite},
            {kX + 14, kY + 4, kWhite},
            {kX + 12, kY + 3, kLightMagenta},
            {kX + 16, kY + 3, kLightMagenta},
            {kX + 13, kY + 2, kLightMagenta},
            {kX + 14, kY + 5, kLightMagenta},
        },
    });
    // Fifteen draws are three drips of two and three white glints of three. The body bands can be
    // checked by hand: (-1, 4) gives 17 and is light green, (-2, 4) gives 20 and is green, (5, 5)
    // gives 50 and is dark grey. The box reaches lower than the disc to make room for the drips.
    cases.push_back(GlyphCase{
        "poison",
        drawPoison,
        15,
        {{kCx - 2, kY + 24, kCx + 2, kY + 26, kGreen}, {kCx - 3, kCy - 3, kCx + 3, kCy + 3, kWhite}},
        kX + 5,
        kY + 5,
        kX + 23,
        kY + 26,
        {
            // Rim dots, in the order of their angles 0, 45, ... 315.
            {kCx + 9, kCy, kLightGreen},
            {kCx + 6, kCy + 6, kLightGreen},
            {kCx, kCy + 8, kLightGreen},
            {kCx - 6, kCy + 6, kLightGreen},
            {kCx - 8, kCy, kLightGreen},
            {kCx - 6, kCy - 6, kLightGreen},
            {kCx, kCy - 8, kLightGreen},
            {kCx + 6, kCy - 6, kLightGreen},
            // Body bands by squared distance: up to 19 light green, to 39 green, to 81 dark grey.
            {kCx - 9, kCy, kDarkGrey},
            {kCx, kCy + 9, kDarkGrey},
            {kCx, kCy - 9, kDarkGrey},
            {kCx + 5, kCy + 5, kDarkGrey},
            {kCx + 6, kCy + 2, kDarkGrey},
            {kCx + 6, kCy + 1, kGreen},
            {kCx + 4, kCy + 4, kGreen},
            {kCx - 1, kCy + 4, kLightGreen},
            {kCx - 2, kCy + 4, kGreen},
            {kCx + 4, kCy + 1, kLightGreen},
            {kCx + 10, kCy, kCanvas},
            {kCx + 7, kCy + 7, kCanvas},
            {kCx, kCy, kLightGreen},
        },
    });
    return cases;
}

// Draws one reproducible frame. The canvas is refilled first, or sparkles from the previous seed
// would remain in the snapshot. Seeding comes right before the glyph, so its first draw is the
// first of the seed's sequence, which is what expectedSparkles assumes.
Snapshot drawOnCanvas(kit::IMAGE* canvas, Glyph glyph, std::uint32_t seed) {
    kit::SetWorkingImage(canvas);
    kit::setfillcolor(kCanvas);
    kit::solidrectangle(0, 0, canvas->getwidth() - 1, canvas->getheight() - 1);
    kit::srand(seed);
    glyph(kX, kY, kS);
    kit::SetWorkingImage(nullptr);
    return Snapshot::of(canvas);
}

// The colour has to match as well as the position, so a zone excuses its own sparkles but not a
// wrong fixed colour that happens to fall inside it.
bool inZone(const std::vector<Zone>& zones, std::int32_t x, std::int32_t y, std::uint32_t color) {
    for (const Zone& z : zones) {
        if (x >= z.l && x <= z.r && y >= z.t && y <= z.b && color == z.color) return true;
    }
    return false;
}

class GlyphTest : public RenderTest {
protected:
    kit::IMAGE canvas{90, 90};
};

// A glint that is not plotted must still use up its draws. Otherwise the number taken would vary
// with the seed and shift the random values of whatever is drawn next in the frame.
TEST_F(GlyphTest, EachGlyphTakesItsNumberOfRandomDrawsWhateverItPlots) {
    for (const GlyphCase& c : glyphCases()) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t seed = 0; seed < 200; ++seed) {
            kit::srand(seed);
            // Read after seeding and before the glyph, so the difference counts the glyph's calls
            // alone. The canvas needs no clearing here because no pixel is looked at.
            const std::uint32_t before = kit::randDraws();
            kit::SetWorkingImage(&canvas);
            c.draw(kX, kY, kS);
            ASSERT_EQ(kit::randDraws() - before, c.draws) << "seed " << seed;
        }
    }
}

TEST_F(GlyphTest, FixedPixelsAreInPlaceAndOnlySparklesChangeBetweenFrames) {
    for (const GlyphCase& c : glyphCases()) {
        SCOPED_TRACE(c.name);
        // The reference frame has the same seed as the loop's first pass. That pass therefore
        // finds no differences, but it still checks the spots and the box.
        const Snapshot first = drawOnCanvas(&canvas, c.draw, 1);
        // Counts changed pixels per zone over all seeds. Without it, a glyph that had lost its
        // sparkles would pass, since the zones only permit changes and don't demand them.
        std::vector<std::int32_t> zoneHits(c.zones.size(), 0);
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            const Snapshot s = drawOnCanvas(&canvas, c.draw, seed);
            for (const Spot& p : c.spots) {
                const std::uint32_t got = s.at(p.x, p.y);
                // A covered spot is fine only if the covering colour belongs there: the hole's
                // black centre may read white, but not grey.
                if (got != p.color && !inZone(c.zones, p.x, p.y, got)) {
                    ADD_FAILURE() << "(" << p.x - kX << "," << p.y - kY << ") got " << std::hex << got
                                  << " want " << p.color;
                }
            }
            for (std::int32_t y = 0; y < canvas.getheight(); ++y) {
                for (std::int32_t x = 0; x < canvas.getwidth(); ++x) {
                    const std::uint32_t got = s.at(x, y);
                    // The box edges themselves may be drawn on; only pixels beyond them fail.
                    if (got != kCanvas && (x < c.l || x > c.r || y < c.t || y > c.b)) {
                        ADD_FAILURE() << "outside the glyph's box at (" << x - kX << "," << y - kY << ")";
                    }
                    if (got == first.at(x, y)) continue;
                    // A pixel that differs from another frame is a sparkle in one of the two.
                    if (!inZone(c.zones, x, y, got) && !inZone(c.zones, x, y, first.at(x, y))) {
                        ADD_FAILURE() << "frames differ outside the sparkle areas at (" << x - kX << ","
                                      << y - kY << ")";
                    }
                }
            }
            for (std::size_t i = 0; i < c.zones.size(); ++i) {
                const Zone& z = c.zones[i];
                for (std::int32_t y = z.t; y <= z.b; ++y) {
                    // The comparison adds 1 for each pixel that differs from the reference frame,
                    // whatever its colour.
                    for (std::int32_t x = z.l; x <= z.r; ++x) zoneHits[i] += s.at(x, y) != first.at(x, y);
                }
            }
        }
        for (std::size_t i = 0; i < c.zones.size(); ++i) EXPECT_GT(zoneHits[i], 0) << "sparkle area " << i;
    }
}

// The sparkle points that a glyph plots from the draws it will take after
// srand(seed), worked out from the draws themselves.
std::vector<Spot> expectedSparkles(Glyph glyph, std::uint32_t seed) {
    kit::srand(seed);
    std::int32_t v[15];
    // All fifteen are taken even for the black hole, which uses only the first ten.
    for (std::int32_t& d : v) d = kit::rand();
    std::vector<Spot> points;
    // The glyph is recognised by its function address, and the last branch takes whatever is
    // neither of the first two. A fourth glyph would need its own branch.
    if (glyph == drawBlackHole) {
        // Each pair is x, then y. A draw of 13 gives 13 % 9 = 4 and so offset 0, the centre.
        for (std::int32_t i = 0; i < 5; ++i)
            points.push_back({kCx - 4 + v[2 * i] % 9, kCy - 4 + v[2 * i + 1] % 9, kWhite});
    } else if (glyph == drawSword) {
        const std::int32_t tipY = kY + 3;
        for (std::int32_t i = 0; i < 3; ++i) {
            // dx runs from -2 to 2 and dy from -4 to -2, so tip points lie above the jewel's
            // centre row.
            const std::int32_t dx = v[2 * i] % 5 - 2, dy = -2 - v[2 * i + 1] % 3;
            // The limit cuts a diamond: dx = 1, dy = -2 sums to 3 and is plotted at row kY + 1,
            // while dx = 0, dy = -4 sums to 4 and is dropped.
            if (std::abs(dx) + std::abs(dy) <= 3) points.push_back({kCx + dx, tipY + dy, kLightMagenta});
        }
        for (std::int32_t i = 0; i < 3; ++i) {
            // The tip points used draws 0 to 5, so the glints start at 6 and take 6 to 8, 9 to 11
            // and 12 to 14.
            const std::int32_t* d = &v[6 + 3 * i];
            // The third draw decides whether the glint shows. 18 / 4 is integer division and gives
            // 4, so the rows run from kCy - 4 to kCy + 4, which is kY + 10 to kY + 18, the height
            // of the guard.
            if (d[2] % 3 == 0) points.push_back({kCx - 2 + d[0] % 5, kCy - 18 / 4 + d[1] % 9, kLightBlue});
        }
    } else {
        // Drips are plotted unconditionally, in rows kCy + 10 to kCy + 12.
        for (std::int32_t i = 0; i < 3; ++i)
            points.push_back({kCx - 2 + v[2 * i] % 5, kCy + 10 + v[2 * i + 1] % 3, kGreen});
        for (std::int32_t i = 0; i < 3; ++i) {
            const std::int32_t* d = &v[6 + 3 * i];
            // White glints show on an even third draw and stay within three pixels of the centre.
            if (d[2] % 2 == 0) points.push_back({kCx - 3 + d[0] % 7, kCy - 3 + d[1] % 7, kWhite});
        }
    }
    return points;
}

// Returns the first match, or null. Repeated points do no harm, because a glyph's zones don't
// overlap and so points on the same pixel share a colour. The pointer refers into the vector and
// is good only while that vector is unchanged.
const Spot* findSpot(const std::vector<Spot>& spots, std::int32_t x, std::int32_t y) {
    for (const Spot& p : spots) {
        if (p.x == x && p.y == y) return &p;
    }
    return nullptr;
}

// Each frame shows the glyph's fixed picture plus exactly the sparkle points
// its own draws place, and nothing else.
TEST_F(GlyphTest, SparklesFallWhereTheirDrawsPlaceThem) {
    constexpr std::uint32_t kSeeds = 40;
    for (const GlyphCase& c : glyphCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Snapshot> frames;
        std::vector<std::vector<Spot>> sparkles;
        // Index and seed are the same number in both vectors. Both calls seed the generator
        // themselves, so neither disturbs the other.
        for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
            sparkles.push_back(expectedSparkles(c.draw, seed));
            frames.push_back(drawOnCanvas(&canvas, c.draw, seed));
        }
        std::int32_t plotted = 0;
        for (std::int32_t y = 0; y < canvas.getheight(); ++y) {
            for (std::int32_t x = 0; x < canvas.getwidth(); ++x) {
                // The fixed picture here: any frame without a sparkle on this pixel.
                const Snapshot* base = nullptr;
                // Takes the earliest frame that is predicted to have no sparkle here. If the glyph
                // plotted an unpredicted point on this pixel in just some of the frames, they
                // would disagree with each other and the comparison below would fail.
                for (std::uint32_t i = 0; i < kSeeds && base == nullptr; ++i) {
                    if (findSpot(sparkles[i], x, y) == nullptr) base = &frames[i];
                }
                // Fails if a sparkle is predicted on this pixel for every seed, as the fixed
                // colour could then not be told.
                ASSERT_NE(base, nullptr);
                for (std::uint32_t i = 0; i < kSeeds; ++i) {
                    const Spot* spark = findSpot(sparkles[i], x, y);
                    const std::uint32_t want = spark != nullptr ? spark->color : base->at(x, y);
                    ASSERT_EQ(frames[i].at(x, y), want)
                        << "seed " << i << " at (" << x - kX << "," << y - kY << ")";
                    plotted += spark != nullptr;
                }
            }
        }
        // Asks for more than one sparkle pixel per frame on average, so that empty predictions
        // can't pass unnoticed. The sword has the fewest: a tip point survives in 4 of 15
        // combinations and a glint in 1 of 3, which still makes about 1.8 a frame.
        EXPECT_GT(plotted, static_cast<std::int32_t>(kSeeds));
    }
}

// The white spiral's points outside the sparkle square, as offsets from the
// centre: three turns with t stepping by 0.1 in single precision.
TEST_F(GlyphTest, BlackHoleSpiralPointsOutsideTheSparkleSquare) {
    // Sorted by column offset, then row offset, in the order the scan below visits them. The
    // vectors are compared element by element, so a new entry must keep that order.
    const std::vector<std::pair<std::int32_t, std::int32_t>> want = {
        {-8, 0},  {-7, -2}, {-7, -1}, {-7, 0},  {-7, 1},  {-7, 2},  {-7, 3}, {-7, 4}, {-6, -4}, {-6, -3},
        {-6, 4},  {-6, 5},  {-5, -5}, {-5, 6},  {-4, -6}, {-4, -5}, {-4, 6}, {-4, 7}, {-3, -6}, {-3, 7},
        {-2, -7}, {-2, -6}, {-2, 8},  {-1, -7}, {-1, 5},  {-1, 8},  {0, -7}, {0, 5},  {0, 8},   {1, -6},
        {1, 5},   {1, 8},   {2, -6},  {2, 5},   {2, 8},   {3, -6},  {3, -5}, {3, 5},  {3, 8},   {4, -5},
        {4, 7},   {4, 8},   {5, -4},  {5, -3},  {5, 1},   {5, 2},   {5, 3},  {5, 7},  {6, -2},  {6, -1},
        {6, 0},   {6, 1},   {6, 6},   {7, 5},   {8, 3},   {8, 4},   {9, 0},  {9, 1},  {9, 2}};
    // The seed is arbitrary, since the square that sparkles can reach is skipped.
    const Snapshot s = drawOnCanvas(&canvas, drawBlackHole, 9);
    std::vector<std::pair<std::int32_t, std::int32_t>> got;
    for (std::int32_t dx = -14; dx <= 14; ++dx) {
        for (std::int32_t dy = -14; dy <= 14; ++dy) {
            // White inside this square could be a sparkle, so it says nothing certain about the
            // spiral.
            if (std::abs(dx) <= 4 && std::abs(dy) <= 4) continue;
            if (s.at(kCx + dx, kCy + dy) == kWhite) got.push_back({dx, dy});
        }
    }
    EXPECT_EQ(got, want);
}

// Both ends are drawn, so x to x + 28 makes 29 columns, one more than the cell is wide.
TEST_F(GlyphTest, SwordGuardSpansTwentyNineColumns) {
    const Snapshot s = drawOnCanvas(&canvas, drawSword, 3);
    for (std::int32_t y = kY + 10; y <= kY + 18; ++y) {
        std::int32_t yellow = 0;
        for (std::int32_t x = kX - 1; x <= kX + 29; ++x) yellow += s.at(x, y) == kYellow;
        // Gems (rows 12 to 16) and blade columns cover some of it; the span itself is fixed.
        EXPECT_EQ(s.at(kX - 1, y), kCanvas);
        EXPECT_EQ(s.at(kX, y), kYellow);
        EXPECT_EQ(s.at(kX + 28, y), kYellow);
        EXPECT_EQ(s.at(kX + 29, y), kCanvas);
        // Only the guard's first and last rows are clear of the gems. There at least 18 yellow
        // pixels must remain after allowing for the five middle columns, which blade and glints
        // may cover, and six more.
        if (y == kY + 10 || y == kY + 18) {
            EXPECT_GE(yellow, 29 - 5 - 6);
        }
    }
}

// The body's lowest row is kY + 23, so anything drawn in the three rows scanned here has to be a
// drip, which fixes its colour and its five possible columns.
TEST_F(GlyphTest, DripsReachTwoRowsBelowTheBodyUnclipped) {
    std::int32_t lowest = 0;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        const Snapshot s = drawOnCanvas(&canvas, drawPoison, seed);
        for (std::int32_t y = kY + 24; y <= kY + 26; ++y) {
            for (std::int32_t x = kX; x <= kX + 28; ++x) {
                if (s.at(x, y) == kCanvas) continue;
                EXPECT_EQ(s.at(x, y), kGreen);
                EXPECT_GE(x, kCx - 2);
                EXPECT_LE(x, kCx + 2);
                lowest = std::max(lowest, y - kY);
            }
        }
    }
    // Checks that the bottom drip row is really reached by some seed. The loop above would also
    // pass if the drips were cut short or not drawn at all.
    EXPECT_EQ(lowest, 26);
}

}  // namespace
