// sprites_test.cpp -- the actors' sprite images and their dotted status rings
#include <algorithm>
#include <cmath>
#include <map>

#include "support/render_fixture.h"

namespace {

class SpriteTest : public RenderTest {
protected:
    kit::IMAGE canvas{120, 120};
    // The sprite covers 40 to 64 on both axes and its centre is at 52. The widest ring, radius 24,
    // then spans 28 to 76, so even a 2-pixel dot stays on the 120-pixel canvas.
    static constexpr std::int32_t kX = 40;  // sprite corner on the canvas
    static constexpr std::int32_t kY = 40;

    void SetUp() override {
        RenderTest::SetUp();
        kit::SetWorkingImage(&canvas);
    }
    // The canvas is a member and dies with the fixture, so the kit has to let go of it here.
    void TearDown() override { kit::SetWorkingImage(nullptr); }

    // Paints whatever the working image is at that moment, so select the canvas first. The corners
    // are inclusive, hence 119.
    void fillCanvas(std::uint32_t color) {
        kit::setfillcolor(color);
        kit::solidrectangle(0, 0, 119, 119);
    }
};

// A colour that does not occur gets no entry, so comparing whole maps also rules out extra
// colours. Taking the array by reference keeps both dimensions for the range loops.
std::map<std::uint32_t, std::int32_t> histogram(const std::uint32_t (&image)[kSpriteSize][kSpriteSize]) {
    std::map<std::uint32_t, std::int32_t> counts;
    for (const auto& row : image) {
        for (std::uint32_t v : row) ++counts[v];
    }
    return counts;
}

TEST_F(SpriteTest, ImagesHoldTheirColourCountsAndNoTransparency) {
    // The counts add up to the full 25 x 25 image: 564 + 16 + 10 + 35 = 625, and for the robot 577
    // + 32 + 8 + 8 = 625.
    const std::map<std::uint32_t, std::int32_t> playerColors = {
        {kDarkBlue, 564}, {kWhite, 16}, {kBlack, 10}, {kYellow, 35}};
    const std::map<std::uint32_t, std::int32_t> robotColors = {
        {kMagenta, 577}, {kBlack, 32}, {kWhite, 8}, {kDarkRed, 8}};
    EXPECT_EQ(histogram(player.image), playerColors);
    EXPECT_EQ(histogram(robot.image), robotColors);
}

TEST_F(SpriteTest, FacesHaveTheirFeaturesInPlace) {
    struct Pixel {
        // Points at the fixture's own rows, so no image is copied and [row][col] indexing still
        // works.
        const std::uint32_t (*image)[kSpriteSize];
        std::int32_t row, col;
        std::uint32_t color;
    };
    // Several entries pair a feature's edge with the pixel just past it: the player's (8, 10) is
    // white and (8, 11) dark blue, (18, 15) is yellow and (19, 15) dark blue. A feature shifted by
    // one pixel fails.
    const Pixel pixels[] = {
        {player.image, 8, 8, kBlack},      {player.image, 7, 16, kBlack},
        {player.image, 6, 8, kWhite},      {player.image, 7, 7, kWhite},
        {player.image, 8, 10, kWhite},     {player.image, 8, 11, kDarkBlue},
        {player.image, 14, 9, kYellow},    {player.image, 18, 15, kYellow},
        {player.image, 13, 9, kDarkBlue},  {player.image, 19, 15, kDarkBlue},
        {player.image, 14, 16, kDarkBlue}, {robot.image, 8, 8, kBlack},
        {robot.image, 7, 8, kDarkRed},     {robot.image, 7, 7, kBlack},
        {robot.image, 6, 8, kWhite},       {robot.image, 4, 12, kBlack},
        {robot.image, 12, 12, kBlack},     {robot.image, 4, 20, kBlack},
        {robot.image, 12, 4, kBlack},      {robot.image, 3, 3, kMagenta},
        {robot.image, 13, 21, kMagenta},   {robot.image, 8, 12, kMagenta},
    };
    for (const Pixel& p : pixels) {
        EXPECT_EQ(p.image[p.row][p.col], p.color) << p.row << "," << p.col;
    }
}

TEST_F(SpriteTest, DrawingCopiesEveryElementAndSkipsTransparentOnes) {
    fillCanvas(kGreen);
    // Holes are punched in a corner and in the last row, before drawing, so the green canvas
    // should show through at both.
    player.image[0][0] = kTransparent;
    player.image[24][13] = kTransparent;
    drawPlayerImage(&player, kX, kY);
    const Snapshot s = Snapshot::of(&canvas);
    for (std::int32_t row = 0; row < kSpriteSize; ++row) {
        for (std::int32_t col = 0; col < kSpriteSize; ++col) {
            const std::uint32_t want =
                player.image[row][col] == kTransparent ? kGreen : player.image[row][col];
            // The row runs along y and the column along x; swapping them would mirror the sprite.
            ASSERT_EQ(s.at(kX + col, kY + row), want) << row << "," << col;
        }
    }
    // The player's image has no green of its own, so this total also catches anything drawn
    // outside the sprite: 14400 - 625 + 2 = 13777.
    EXPECT_EQ(countColor(s, kGreen, 0, 0, 119, 119), 120 * 120 - 625 + 2);
}

// The pixels of a solid circle of radius r, drawn by the kit on its own, widened
// by one to the right and below when thick.
std::vector<bool> solidCircle(std::int32_t cx, std::int32_t cy, std::int32_t r, bool thick) {
    // This image is still the working image when the function returns, and it is destroyed then,
    // so the caller must select another before drawing.
    kit::IMAGE scratch(120, 120);
    kit::SetWorkingImage(&scratch);
    kit::setlinecolor(kWhite);
    kit::setlinestyle(kit::PS_SOLID, 1);
    kit::circle(cx, cy, r);
    std::vector<bool> on(120 * 120, false);
    for (std::int32_t y = 0; y < 120; ++y) {
        for (std::int32_t x = 0; x < 120; ++x) {
            if (scratch.at(x, y) != kWhite) continue;
            on[y * 120 + x] = true;
            // Nothing checks the edges here, so a thick circle must stay off the last row and
            // column. At centre 52 and radius 24 the furthest index is 77.
            if (thick) {
                on[y * 120 + x + 1] = true;
                on[(y + 1) * 120 + x] = true;
                on[(y + 1) * 120 + x + 1] = true;
            }
        }
    }
    return on;
}

// One ring to test. robotRing picks which actor is drawn and which member pointer is followed; the
// other pointer is null and must not be used.
struct RingCase {
    const char* name;
    bool robotRing;
    std::int32_t Player::*playerFlag;
    std::int32_t Robot::*robotFlag;
    std::uint32_t color;
    std::int32_t radius;
    bool thick;
};

TEST_F(SpriteTest, EachStatusShowsADottedRingOfItsColourRadiusAndThickness) {
    const RingCase cases[] = {
        {"sword aura", false, &Player::hasSword, nullptr, kYellow, 15, false},
        {"player poison", false, &Player::isPoisoned, nullptr, kGreen, 18, false},
        {"player boost", false, &Player::isBoosting, nullptr, kDarkCyan, 21, false},
        {"doubled speed", true, nullptr, &Robot::speedDoubled, kDarkRed, 18, true},
        {"robot poison", true, nullptr, &Robot::isPoisoned, kGreen, 21, true},
        {"robot boost", true, nullptr, &Robot::isBoosting, kDarkCyan, 24, true},
    };
    const std::int32_t cx = kX + 12, cy = kY + 12;
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<bool> circle = solidCircle(cx, cy, c.radius, c.thick);
        // solidCircle has switched the working image, so this must come before the fill. The fill
        // then wipes the previous case's ring.
        kit::SetWorkingImage(&canvas);
        fillCanvas(kBrown);
        if (c.robotRing) {
            // A fresh actor drops the flag set by an earlier case, leaving one ring to look for.
            // It replaces the image as well, so that is rebuilt before drawing.
            robot = Robot{};
            initRobotImage(&robot);
            robot.*c.robotFlag = 1;
            drawRobotImage(&robot, kX, kY);
        } else {
            player = Player{};
            initPlayerImage(&player);
            player.*c.playerFlag = 1;
            drawPlayerImage(&player, kX, kY);
        }
        const Snapshot s = Snapshot::of(&canvas);
        std::int32_t ringPixels = 0, gaps = 0, outsideThin = 0;
        for (std::int32_t y = 0; y < 120; ++y) {
            for (std::int32_t x = 0; x < 120; ++x) {
                const bool inSprite = x >= kX && x < kX + 25 && y >= kY && y < kY + 25;
                // The robot's face has 8 dark red pixels that would pass for its speed ring.
                // Little of the ring is lost by leaving the sprite out: its corners lie about 17
                // from the centre, the ring at 18.
                const bool isRing = s.at(x, y) == c.color && !(inSprite && c.color == kDarkRed);
                if (isRing && !inSprite) {
                    ASSERT_TRUE(circle[y * 120 + x]) << "stray ring pixel " << x << "," << y;
                }
                if (isRing) ++ringPixels;
                // A gap is a place on the full circle, clear of the sprite, where the brown canvas
                // still shows.
                if (circle[y * 120 + x] && !inSprite && s.at(x, y) == kBrown) ++gaps;
                const double dist = std::hypot(x - cx, y - cy);
                // Rounding keeps a 1-pixel circle within 0.75 of its radius, so a pixel beyond
                // that comes from a wider dot: at radius 18, one 19 to the right of the centre
                // counts.
                if (isRing && !inSprite && dist > c.radius + 0.75) ++outsideThin;
            }
        }
        const std::int32_t circlePixels =
            static_cast<std::int32_t>(std::count(circle.begin(), circle.end(), true));
        // The two bounds work together: a missing ring fails the first, a solid one the second.
        // They are loose so that the exact dot pattern may vary.
        EXPECT_GT(ringPixels, circlePixels / 3);
        EXPECT_GT(gaps, circlePixels / 4) << "dotted: the gaps show the canvas";
        if (c.thick) {
            EXPECT_GT(outsideThin, 0) << "2-pixel dots";
        } else {
            EXPECT_EQ(outsideThin, 0);
        }
        // Every ring pixel lies at the radius, a 2-pixel dot reaching one pixel further right and down.
        for (std::int32_t y = 0; y < 120; ++y) {
            for (std::int32_t x = 0; x < 120; ++x) {
                const bool inSprite = x >= kX && x < kX + 25 && y >= kY && y < kY + 25;
                // The sprite is left out because faces share ring colours, such as the player's
                // yellow.
                if (inSprite || s.at(x, y) != c.color) continue;
                const double dist = std::hypot(x - cx, y - cy);
                // A dot's extra pixel can shift by one on both axes, about 1.41 in distance. On
                // the upper left that shift goes towards the centre, so the inner bound widens
                // too.
                EXPECT_GE(dist, c.radius - (c.thick ? 1.8 : 0.75)) << x << "," << y;
                EXPECT_LE(dist, c.radius + (c.thick ? 1.8 : 0.75)) << x << "," << y;
            }
        }
    }
}

TEST_F(SpriteTest, RingsAreDrawnOverTheSpriteCornersInTheirTableOrder) {
    player.hasSword = player.isPoisoned = player.isBoosting = 1;
    drawPlayerImage(&player, kX, kY);
    const Snapshot s = Snapshot::of(&canvas);
    // The sword ring (radius 15) cuts through the sprite's corners; ring pixels
    // there replace the dark blue.
    const std::int32_t cornerYellow = countColor(s, kYellow, kX, kY, kX + 4, kY + 4) +
                                      countColor(s, kYellow, kX + 20, kY, kX + 24, kY + 4) +
                                      countColor(s, kYellow, kX, kY + 20, kX + 4, kY + 24) +
                                      countColor(s, kYellow, kX + 20, kY + 20, kX + 24, kY + 24);
    // At 45 degrees a radius of 15 is about 11 pixels each way, which is row and column 1 or 23 of
    // the sprite, inside these 5 x 5 corner boxes.
    EXPECT_GT(cornerYellow, 0);
    EXPECT_GT(countColor(s, kGreen, 0, 0, 119, 119), 0);
    EXPECT_GT(countColor(s, kDarkCyan, 0, 0, 119, 119), 0);
    // The last ring's colour stays as the pen colour, with a solid 1-pixel pen.
    kit::line(0, 110, 30, 110);
    const Snapshot after = Snapshot::of(&canvas);
    // Both ends are drawn, so x from 0 to 30 gives 31 pixels; a pen left dotted would give fewer.
    // Row 110 lies well below the largest ring, which ends near 73.
    EXPECT_EQ(countColor(after, kDarkCyan, 0, 110, 30, 110), 31);
    EXPECT_EQ(countColor(after, kDarkCyan, 0, 111, 30, 111), 0);
}

TEST_F(SpriteTest, NoStatusNoRing) {
    fillCanvas(kBrown);
    drawPlayerImage(&player, kX, kY);
    // The offset of 30 puts the robot at 70 to 94, clear of the player's 40 to 64, so no pixel is
    // counted twice.
    drawRobotImage(&robot, kX + 30, kY + 30);
    const Snapshot s = Snapshot::of(&canvas);
    std::int32_t changed = 0;
    for (std::uint32_t v : s.pixels) changed += v != kBrown ? 1 : 0;
    // Neither image contains brown, so each sprite changes exactly 625 pixels and a single ring
    // dot outside them would raise the total.
    EXPECT_EQ(changed, 2 * 625);
}

}  // namespace
