// frame_test.cpp -- the composed frame: cells, walls, markers, stacking order and presentation
#include <cstring>

#include "support/render_fixture.h"

namespace {

constexpr std::int32_t cs = kCellSize;

class FrameTest : public RenderTest {
protected:
    // White pixels of the maze area, the player's eyes left out.
    static std::int32_t wallPixels(const Snapshot& f) {
        const std::int32_t px = player.col * cs + 1, py = player.row * cs + 1;
        return countColor(f, kWhite, 0, 0, 980, 839) - countColor(f, kWhite, px, py, px + 24, py + 24);
    }
};

TEST_F(FrameTest, CellFillsReachOnePixelIntoThePanelAndWallsOpenLeaveNoLine) {
    setAllWalls(0);
    const Snapshot f = compose();
    for (std::int32_t y : {0, 1, 27, 28, 400, 839}) {
        EXPECT_EQ(f.at(0, y), kDarkGrey) << y;
        EXPECT_EQ(f.at(28, y), kDarkGrey) << y;
        EXPECT_EQ(f.at(979, y), kDarkGrey) << y;
        EXPECT_EQ(f.at(980, y), kDarkGrey) << y;
        EXPECT_EQ(f.at(981, y), kBlack) << y;
    }
    EXPECT_EQ(wallPixels(f), 0);
}

TEST_F(FrameTest, BordersShowOnTopLeftAndRightButTheBottomLiesOutsideTheImage) {
    const Snapshot f = compose();
    for (std::int32_t y = 0; y < kWindowHeight; ++y) {
        ASSERT_EQ(f.at(0, y), kWhite) << y;
        ASSERT_EQ(f.at(980, y), kWhite) << y;
    }
    for (std::int32_t x = 0; x <= 980; ++x) ASSERT_EQ(f.at(x, 0), kWhite) << x;
    // The last image row is the inside of the bottom cells: grey between the wall columns.
    for (std::int32_t c = 0; c < kCols; ++c) EXPECT_EQ(f.at(c * cs + 14, 839), kDarkGrey) << c;
    EXPECT_EQ(f.at(981, 400), kBlack);
}

// Only one side of a shared edge holds the wall flag: the later cell's fill and
// line decide what is seen.
struct EdgeCase {
    const char* name;
    std::int32_t row, col, dir;  // the one flag set
    bool seen;
    std::int32_t x1, y1, x2, y2;  // the edge's inner pixels
};

TEST_F(FrameTest, OnASharedEdgeTheLaterCellsLineStands) {
    const EdgeCase cases[] = {
        {"right of (5,5)", 5, 5, kRight, false, 168, 141, 168, 167},
        {"left of (5,6)", 5, 6, kLeft, true, 168, 141, 168, 167},
        {"bottom of (5,5)", 5, 5, kDown, false, 141, 168, 167, 168},
        {"top of (6,5)", 6, 5, kUp, true, 141, 168, 167, 168},
        {"right of the last column", 5, 34, kRight, true, 980, 141, 980, 167},
        {"left of the first column", 5, 0, kLeft, true, 0, 141, 0, 167},
        {"top of the first row", 0, 5, kUp, true, 141, 0, 167, 0},
    };
    for (const EdgeCase& e : cases) {
        SCOPED_TRACE(e.name);
        setAllWalls(0);
        maze.cells[e.row][e.col].walls[e.dir] = 1;
        const Snapshot f = compose();
        for (std::int32_t y = e.y1; y <= e.y2; ++y) {
            for (std::int32_t x = e.x1; x <= e.x2; ++x) {
                ASSERT_EQ(f.at(x, y), e.seen ? kWhite : kDarkGrey) << x << "," << y;
            }
        }
        EXPECT_EQ(wallPixels(f), e.seen ? 28 : 0);  // the far end lies under a later fill
    }
}

// The cells drawn one by one as the frame defines them: fill one pixel larger
// than the cell, then the walls top, right, bottom, left, row by row.
Snapshot cellByCell(const Maze& m) {
    kit::IMAGE image(kWindowWidth, kWindowHeight);
    kit::SetWorkingImage(&image);
    kit::setlinecolor(kWhite);
    for (std::int32_t r = 0; r < m.rows; ++r) {
        for (std::int32_t c = 0; c < m.cols; ++c) {
            const std::int32_t x = c * cs, y = r * cs;
            const Cell& cell = m.cells[r][c];
            kit::setfillcolor(kDarkGrey);
            kit::solidrectangle(x, y, x + cs, y + cs);
            if (cell.walls[kUp]) kit::line(x, y, x + cs, y);
            if (cell.walls[kRight]) kit::line(x + cs, y, x + cs, y + cs);
            if (cell.walls[kDown]) kit::line(x, y + cs, x + cs, y + cs);
            if (cell.walls[kLeft]) kit::line(x, y, x, y + cs);
        }
    }
    kit::SetWorkingImage(nullptr);
    return Snapshot::of(&image);
}

TEST_F(FrameTest, CellPassMatchesDrawingCellByCellForAnyWalls) {
    player.row = player.col = 0;  // the sprite and the markers sit on the corners
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        kit::srand(seed);
        for (std::int32_t r = 0; r < kRows; ++r) {
            for (std::int32_t c = 0; c < kCols; ++c) {
                for (std::int32_t d = 0; d < 4; ++d) maze.cells[r][c].walls[d] = kit::rand() % 2;
            }
        }
        const Snapshot want = cellByCell(maze);
        const Snapshot got = compose();
        for (std::int32_t y = 0; y < kWindowHeight; ++y) {
            for (std::int32_t x = 0; x <= 980; ++x) {
                const bool covered = (x <= cs && y <= cs) || (x >= 34 * cs && y >= 29 * cs);
                if (covered) continue;
                ASSERT_EQ(got.at(x, y), want.at(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(FrameTest, StartAndExitMarkersAreHalfCellSquaresAQuarterCellIn) {
    setAllWalls(0);
    const Snapshot f = compose();
    struct Marker {
        std::int32_t x, y;
        std::uint32_t color;
    };
    for (const Marker& m : {Marker{0, 0, kGreen}, Marker{34 * cs, 29 * cs, kDarkRed}}) {
        EXPECT_EQ(countColor(f, m.color, m.x, m.y, m.x + cs - 1, m.y + cs - 1), 15 * 15);
        EXPECT_EQ(countColor(f, m.color, m.x + 7, m.y + 7, m.x + 21, m.y + 21), 15 * 15);
    }
}

TEST_F(FrameTest, SpritesSitOnePixelInFromTheirCellCorner) {
    robot.active = 1;
    const Snapshot f = compose();
    const std::int32_t px = player.col * cs + 1, py = player.row * cs + 1;
    const std::int32_t rx = robot.col * cs + 1, ry = robot.row * cs + 1;
    EXPECT_EQ(countColor(f, kDarkBlue, px, py, px + 24, py + 24), 564);
    EXPECT_EQ(f.at(px - 1, py + 5), kWhite);  // the cell's left wall
    EXPECT_EQ(f.at(px + 25, py + 5), kDarkGrey);
    EXPECT_EQ(countColor(f, kMagenta, rx, ry, rx + 24, ry + 24), 577);
    EXPECT_EQ(f.at(rx + 25, ry + 25), kDarkGrey);
}

TEST_F(FrameTest, InactiveRobotIsNotDrawn) {
    const Snapshot f = compose();
    EXPECT_EQ(countColor(f, kMagenta, 0, 0, 980, 839), 0);
}

TEST_F(FrameTest, PlayerCoversStartMarkerAndRobotCoversPlayer) {
    player.row = player.col = 0;
    Snapshot f = compose();
    EXPECT_EQ(countColor(f, kGreen, 0, 0, cs, cs), 0);
    EXPECT_EQ(countColor(f, kDarkBlue, 0, 0, cs, cs), 564);

    robot.active = 1;
    robot.row = robot.col = 0;
    f = compose();
    EXPECT_EQ(countColor(f, kDarkBlue, 0, 0, cs, cs), 0);
    EXPECT_EQ(countColor(f, kMagenta, 0, 0, cs, cs), 577);
}

// Neighbours with every ring: the robot, drawn last, lays its rings over the
// player's sprite, and its sprite covers the player's rings.
TEST_F(FrameTest, RobotRingsCrossThePlayerAndItsSpriteCoversThePlayersRings) {
    player.hasSword = player.isPoisoned = player.isBoosting = 1;
    robot.active = 1;
    robot.row = player.row;
    robot.col = player.col + 1;
    robot.speedDoubled = robot.isPoisoned = robot.isBoosting = 1;
    const Snapshot f = compose();
    const std::int32_t px = player.col * cs + 1, py = player.row * cs + 1;
    const std::int32_t rx = robot.col * cs + 1, ry = robot.row * cs + 1;
    EXPECT_GT(countColor(f, kDarkRed, px, py, px + 24, py + 24), 0);
    // The player's poison (radius 18) and boost (21) rings reach into the
    // robot's square but are gone under its sprite; only the robot's own
    // 2-pixel doubled-speed dots touch its corners.
    EXPECT_EQ(countColor(f, kGreen, rx, ry, rx + 24, ry + 24), 0);
    EXPECT_EQ(countColor(f, kDarkCyan, rx, ry, rx + 24, ry + 24), 0);
    const std::int32_t magenta = countColor(f, kMagenta, rx, ry, rx + 24, ry + 24);
    const std::int32_t darkRed = countColor(f, kDarkRed, rx, ry, rx + 24, ry + 24);
    EXPECT_EQ(magenta + darkRed - 8, 577);
    EXPECT_GT(magenta, 560);
}

TEST_F(FrameTest, ExitMarkerCoversAGlyphAndPoisonCoversABlackHole) {
    placeBlackHole(29, 34);
    placeBlackHole(3, 3);
    placePoison(3, 3);
    const Snapshot f = compose();
    // Exit: the marker square stands over the black hole's core.
    EXPECT_EQ(countColor(f, kDarkRed, 34 * cs + 7, 29 * cs + 7, 34 * cs + 21, 29 * cs + 21), 225);
    // Shared cell: the poison's rim dot (9, 0) sits on the hole's spiral start,
    // and the black core is gone under the poison's body.
    const std::int32_t cx = 3 * cs + 14, cy = 3 * cs + 14;
    EXPECT_EQ(f.at(cx + 9, cy), kLightGreen);
    EXPECT_EQ(f.at(cx + 4, cy), kLightGreen);
    EXPECT_EQ(f.at(cx + 12, cy), kDarkGrey);  // hole's outer ring outside the poison
}

TEST_F(FrameTest, ItemPassesTakeTheirRandomDrawsCellByCell) {
    placeBlackHole(1, 1);
    placeBlackHole(2, 2);
    placeSword(4, 4);
    placePoison(6, 6);
    placePoison(7, 7);
    placePoison(8, 8);
    const std::uint32_t before = kit::randDraws();
    compose();
    EXPECT_EQ(kit::randDraws() - before, 2u * 10 + 15 + 3 * 15);
}

// The countdown digit is the last thing drawn: it covers a sprite standing
// under it, and is left out once the robot is out or when not asked for.
TEST_F(FrameTest, CountdownDigitCoversSpriteOnlyWhenShownAndRobotInactive) {
    player.row = 14;
    player.col = 17;  // sprite from (477, 393) to (501, 417), over the digit's cell at (470, 400)
    const Snapshot plain = compose();
    const Snapshot digit = compose(1, 4);
    std::int32_t changed = 0, onSprite = 0;
    for (std::int32_t y = 0; y < kWindowHeight; ++y) {
        for (std::int32_t x = 0; x < kWindowWidth; ++x) {
            if (plain.at(x, y) == digit.at(x, y)) continue;
            ++changed;
            ASSERT_EQ(digit.at(x, y), kDarkRed);
            ASSERT_GE(x, 470);
            ASSERT_GE(y, 400);
            ASSERT_LT(x, 470 + 40);
            ASSERT_LT(y, 400 + 40);
            if (x >= 477 && y <= 417) ++onSprite;
        }
    }
    EXPECT_GT(changed, 20);
    EXPECT_GT(onSprite, 0) << "the digit lies under the sprite";

    EXPECT_EQ(compose(0, 4).pixels, plain.pixels);
    robot.active = 1;
    const Snapshot released = compose();
    EXPECT_EQ(compose(1, 4).pixels, released.pixels);
}

TEST_F(FrameTest, CompositionLeavesWindowSelectedAndPresentCopiesTheWholeBuffer) {
    placeSword(2, 2);
    drawMazeToBuffer(&maze, &player, &robot, 0, 0);
    const Snapshot composed = Snapshot::of(pBackBuffer);
    kit::putpixel(3, 3, kMagenta);  // lands on the window surface, not in the buffer
    EXPECT_EQ(pBackBuffer->at(3, 3), composed.at(3, 3));
    EXPECT_EQ(kit::windowSurface()->at(3, 3), kMagenta);
    presentBuffer();
    EXPECT_EQ(Snapshot::of(kit::windowSurface()).pixels, composed.pixels);

    kit::srand(5);
    drawMaze(&maze, &player, &robot, 0, 0);
    EXPECT_EQ(Snapshot::of(kit::windowSurface()).pixels, Snapshot::of(pBackBuffer).pixels);
}

TEST_F(FrameTest, EveryFrameStartsFromBlack) {
    kit::SetWorkingImage(pBackBuffer);
    kit::setfillcolor(kMagenta);
    kit::solidrectangle(0, 0, kWindowWidth - 1, kWindowHeight - 1);
    kit::SetWorkingImage(nullptr);
    const Snapshot f = compose();
    EXPECT_EQ(f.at(1179, 839), kBlack);
    EXPECT_EQ(f.at(982, 400), kBlack);
    EXPECT_EQ(countColor(f, kMagenta, 0, 0, kWindowWidth - 1, kWindowHeight - 1), 0);
}

}  // namespace
