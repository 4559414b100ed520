// movement_test.cpp -- the player's animated move, its landing effects and the sword banner, frame by frame
#include "rules/movement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "loop/presenter.h"
#include "render/colors.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "robot/stepping.h"
#include "rules/effects.h"
#include "support/hand_grid.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

using handgrid::openGrid;

// One presented frame as the tests need it: when, whether the player's sprite
// shows on the watched cell, and how many yellow pixels each banner line's band holds.
struct Frame {
    std::int32_t t;
    bool spriteOnWatched;
    // Stays all zero when the maze is too small for the bands to be measured, so a zero means "no
    // banner" only on a large enough grid.
    std::int32_t bannerYellow[3];
};

// The context record() receives on each present. It borrows the fixture's player and maze, so
// build() must point it at the new objects each time it replaces them. The watched cell is in maze
// coordinates, not pixels.
struct Recorder {
    const Player* player = nullptr;
    const Maze* maze = nullptr;
    std::int32_t watchRow = 0;
    std::int32_t watchCol = 0;
    std::vector<Frame> frames;
};

// Compares the surface with the sprite placed with its top-left corner at (x, y). Transparent
// sprite pixels are skipped, so the floor behind them doesn't matter, but one opaque pixel painted
// over, for instance by a boost ring, makes the answer false.
bool spriteAt(const kit::IMAGE* surface, const Player* player, std::int32_t x, std::int32_t y) {
    for (std::int32_t sy = 0; sy < kSpriteSize; ++sy) {
        for (std::int32_t sx = 0; sx < kSpriteSize; ++sx) {
            const std::uint32_t want = player->image[sy][sx];
            if (want != kTransparent && surface->at(x + sx, y + sy) != want) return false;
        }
    }
    return true;
}

// Counts exact kYellow matches in a half-open rectangle: x1 and y1 are excluded, so neighbouring
// bands never share a pixel.
std::int32_t yellowIn(const kit::IMAGE* surface, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                      std::int32_t y1) {
    std::int32_t n = 0;
    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = x0; x < x1; ++x) n += surface->at(x, y) == kYellow ? 1 : 0;
    }
    return n;
}

// The present hook. It measures the surface at the moment of presenting and keeps just the
// results, so a test can look at earlier frames after the surface has been drawn over.
void record(void* ctx, const kit::IMAGE* surface) {
    auto* rec = static_cast<Recorder*>(ctx);
    const std::int32_t cs = rec->maze->cellSize;
    // Half the space left over in a cell, which centres the sprite in it. This has to match where
    // the drawing code puts the player, or no frame would ever match.
    const std::int32_t inset = (cs - kSpriteSize) / 2;
    Frame f{};
    f.t = kit::clock();
    f.spriteOnWatched =
        spriteAt(surface, rec->player, rec->watchCol * cs + inset, rec->watchRow * cs + inset);
    const std::int32_t xc = rec->maze->cols * cs / 2;
    const std::int32_t yc = rec->maze->rows * cs / 2;
    // The bands reach 200 pixels left of the maze's centre and 50 above it. On a smaller maze they
    // would start at negative coordinates, so the counts are left at zero.
    if (xc >= 200 && yc >= 50) {
        // Each line's 30-pixel band, from its left corner for 300 pixels.
        f.bannerYellow[0] = yellowIn(surface, xc - 150, yc - 50, xc + 150, yc - 20);
        f.bannerYellow[1] = yellowIn(surface, xc - 200, yc, xc + 100, yc + 30);
        f.bannerYellow[2] = yellowIn(surface, xc - 180, yc + 50, xc + 120, yc + 80);
    }
    rec->frames.push_back(f);
}

class MoveTest : public ::testing::Test {
protected:
    // The hook holds the address of rec, a member that dies with the fixture. Left installed, a
    // later present would write through a dangling pointer.
    void TearDown() override { kit::setPresentHook(nullptr, nullptr); }

    // A fresh run at virtual time 0 on a hand-built grid: window, back buffer,
    // actors with their sprites, and the frame recorder.
    void build(std::int32_t rows, std::int32_t cols) {
        kit::startHeadless();
        kit::srand(3);
        kit::initgraph(kWindowWidth, kWindowHeight, 0);
        // Static because the global pBackBuffer keeps pointing at it after a test ends. All builds
        // share this one buffer.
        static kit::IMAGE backBuffer(kWindowWidth, kWindowHeight);
        pBackBuffer = &backBuffer;
        // Tests that loop over cases call build() several times on one fixture, so the release
        // timer's state must be cleared here and not just by the member initialisers.
        playerMoved = 0;
        firstMoveTime = 0;
        maze = openGrid(rows, cols);
        player = handgrid::startPlayer(maze.get());
        robot = handgrid::startRobot();
        initPlayerImage(player.get());
        initRobotImage(robot.get());
        // The assignments above freed the previous maze and player, so the recorder's borrowed
        // pointers have to be renewed before the next present.
        rec.player = player.get();
        rec.maze = maze.get();
        kit::setPresentHook(record, &rec);
    }
    void at(std::int32_t row, std::int32_t col) {
        player->row = row;
        player->col = col;
    }
    // Takes an absolute virtual time, not a duration; t should not lie before the current clock.
    // sleepUntil(1150) at clock 1040 sleeps 110 ms.
    void sleepUntil(std::int32_t t) { kit::Sleep(t - kit::clock()); }
    // One move request; the frames it presented.
    std::vector<Frame> move(std::int32_t direction) {
        // Drops the frames of earlier moves, so sizes and indexes in the tests count from this
        // request's first frame.
        rec.frames.clear();
        movePlayerSmooth(maze.get(), player.get(), robot.get(), direction, &playerMoved, &firstMoveTime,
                         screenPresenter());
        return rec.frames;
    }

    std::unique_ptr<Maze> maze;
    std::unique_ptr<Player> player;
    std::unique_ptr<Robot> robot;
    Recorder rec;
    std::int32_t playerMoved = 0;
    std::int32_t firstMoveTime = 0;
};

// Pins which cell the slide is drawn on. Going down or right, the target shows once more than half
// the steps are done: the third of five (3/5) or the second of three (2/3). Going up or left, it
// shows only in the final frame.
TEST_F(MoveTest, SlideShowsTheSpriteOnTheTargetOnlyFromMidwayDownOrRight) {
    struct Case {
        const char* name;
        std::int32_t direction;
        std::int32_t steps;
        std::vector<bool> onTarget;  // per slide frame
    };
    const std::vector<Case> cases = {
        {"down, 5 frames", kDown, 5, {false, false, true, true, true}},
        {"right, 5 frames", kRight, 5, {false, false, true, true, true}},
        {"right, 3 frames", kRight, 3, {false, true, true}},
        {"down, 3 frames", kDown, 3, {false, true, true}},
        {"up, 5 frames", kUp, 5, {false, false, false, false, false}},
        {"left, 5 frames", kLeft, 5, {false, false, false, false, false}},
        {"up, 3 frames", kUp, 3, {false, false, false}},
        {"left, 3 frames", kLeft, 3, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(3, 3);
        at(1, 1);
        player->moveSteps = c.steps;  // no boost, so no ring over the sprite
        rec.watchRow = 1 + kDRow[c.direction];
        rec.watchCol = 1 + kDCol[c.direction];
        sleepUntil(1000);

        const std::vector<Frame> frames = move(c.direction);
        // An assertion that stops the test, because the loop below indexes frames by the expected
        // count. The extra one is the final frame drawn after the slide.
        ASSERT_EQ(frames.size(), c.onTarget.size() + 1);
        for (std::size_t i = 0; i < c.onTarget.size(); ++i) {
            EXPECT_EQ(frames[i].spriteOnWatched, c.onTarget[i]) << "frame " << i + 1;
            // The first slide frame is presented before any wait, and each is held 8 ms: five
            // steps show at 1000, 1008, 1016, 1024 and 1032, with the final frame at 1040.
            EXPECT_EQ(frames[i].t, 1000 + 8 * static_cast<std::int32_t>(i));
        }
        EXPECT_TRUE(frames.back().spriteOnWatched) << "final frame";
        EXPECT_EQ(frames.back().t, 1000 + 8 * c.steps);
        EXPECT_EQ(player->row, rec.watchRow);
        EXPECT_EQ(player->col, rec.watchCol);
    }
}

TEST_F(MoveTest, RefusedRequestsChangeAndDrawNothing) {
    struct Case {
        const char* name;
        std::int32_t direction;
        bool poisoned;
        bool walled;
    };
    const Case cases[] = {
        {"poisoned", kRight, true, false},
        {"into a wall", kRight, false, true},
        {"off the grid", kUp, false, false},
        {"not a direction", 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(2, 2);
        if (c.walled) handgrid::wall(maze.get(), 0, 0, kRight);
        player->isPoisoned = c.poisoned;
        // A marker value. If a refused request overwrote it, that key press could count as the
        // first half of a double tap.
        player->lastKeyTime = 77;
        sleepUntil(500);
        EXPECT_TRUE(move(c.direction).empty());
        EXPECT_EQ(player->row, 0);
        EXPECT_EQ(player->col, 0);
        EXPECT_EQ(player->lastKeyTime, 77);
        EXPECT_EQ(playerMoved, 0);
        EXPECT_EQ(firstMoveTime, 0);
        EXPECT_EQ(kit::clock(), 500);
    }
}

TEST_F(MoveTest, FirstAcceptedMoveStartsTheReleaseTimer) {
    build(3, 3);
    sleepUntil(1200);
    move(kUp);  // refused: the timer does not start
    EXPECT_EQ(playerMoved, 0);
    move(kRight);
    EXPECT_EQ(playerMoved, 1);
    EXPECT_EQ(firstMoveTime, 1200);
    sleepUntil(2000);
    move(kDown);
    EXPECT_EQ(firstMoveTime, 1200);
    EXPECT_EQ(player->lastKeyTime, 2000);
}

// The gap runs from request to request, not from the end of the first slide, and 200 itself is
// already too long. With a gap of 150 the second move starts at 1150, takes 3 steps of 8 ms and
// ends at 1174.
TEST_F(MoveTest, DoubleTapWithin200MsBoostsThatVeryMove) {
    struct Case {
        std::int32_t gap;
        std::int32_t boosting;
        std::size_t frames;  // of the second move, its final frame included
    };
    const Case cases[] = {{150, 1, 4}, {199, 1, 4}, {200, 0, 6}, {450, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        build(1, 4);
        sleepUntil(1000);
        EXPECT_EQ(move(kRight).size(), 6u);
        EXPECT_EQ(player->isBoosting, 0);
        sleepUntil(1000 + c.gap);
        EXPECT_EQ(move(kRight).size(), c.frames);
        EXPECT_EQ(player->isBoosting, c.boosting);
        EXPECT_EQ(player->moveSteps, c.boosting ? 3 : 5);
        EXPECT_EQ(player->lastKeyTime, 1000 + c.gap);
        EXPECT_EQ(kit::clock(), 1000 + c.gap + (c.boosting ? 24 : 40));
    }
}

TEST_F(MoveTest, DoubleTapDuringTheCooldownIsRefusedWithoutRestartingIt) {
    build(1, 8);
    // A tick's expiry run before each request, as the game loop does it.
    auto tap = [&](std::int32_t t, std::int32_t direction) {
        // The expiry calls must come before the move: they end a boost or cooldown whose time is
        // up, and the move then decides on that state.
        sleepUntil(t);
        updatePoisonStatus(player.get(), robot.get());
        updateSpeedBoostStatus(player.get(), robot.get());
        return move(direction).size();
    };
    // Only sets up the first half of the double tap, so its frame count isn't checked.
    tap(1000, kRight);
    EXPECT_EQ(tap(1100, kRight), 4u);  // boost and cooldown start at 1100
    EXPECT_EQ(tap(5000, kRight), 6u);  // boost over at 4100
    EXPECT_EQ(tap(5100, kRight), 6u);  // cooling down: refused
    // Only the boost is refused: the step itself still runs at normal speed and its time is
    // stored, while the cooldown keeps its old start.
    EXPECT_EQ(player->lastKeyTime, 5100);
    EXPECT_EQ(player->cooldownStart, 1100);
    tap(10950, kLeft);
    EXPECT_EQ(tap(11050, kLeft), 6u);  // 9950 ms after the boost: still cooling down
    EXPECT_EQ(tap(11150, kLeft), 4u);  // 10050 ms after: a new boost
    EXPECT_EQ(player->cooldownStart, 11150);
}

TEST_F(MoveTest, ItemsOfTheLandingCellActAfterTheTeleport) {
    // The hole at (1, 2) is the only one, so the player lands on a random
    // cell; every other cell holds the item, wherever that is.
    struct Case {
        const char* name;
        bool sword;
        std::int32_t pause;
    };
    // The teleport takes 250 ms and the sword banner another 1500, so the sword case ends at 1000
    // + 40 + 1750 = 2790 and the poison case at 1290.
    const Case cases[] = {{"sword", true, 250 + 1500}, {"poison", false, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(3, 3);
        at(1, 1);
        handgrid::putBlackHole(maze.get(), 1, 2);
        for (std::int32_t r = 0; r < 3; ++r) {
            for (std::int32_t col = 0; col < 3; ++col) {
                if (r == 1 && col == 2) continue;
                if (c.sword) {
                    handgrid::putSword(maze.get(), r, col);
                } else {
                    handgrid::putPoison(maze.get(), r, col);
                }
            }
        }
        sleepUntil(1000);
        move(kRight);
        EXPECT_FALSE(player->row == 1 && player->col == 2);
        EXPECT_EQ(maze->cells[1][2].hasBlackHole, 0);
        EXPECT_EQ(player->hasSword, c.sword ? 1 : 0);
        EXPECT_EQ(player->isPoisoned, c.sword ? 0 : 1);
        const Cell* landed = &maze->cells[player->row][player->col];
        EXPECT_EQ(landed->hasSword + landed->hasPoison, 0);
        // Eight cells were filled and the landing used up one. Taken items are told apart by their
        // active flag, so the flags are summed instead of relying on the array's count.
        std::int32_t left = 0;
        for (std::int32_t i = 0; i < (c.sword ? swordCount : poisonCount); ++i) {
            left += c.sword ? swords[i].active : poisons[i].active;
        }
        EXPECT_EQ(left, 7);
        EXPECT_EQ(kit::clock(), 1000 + 40 + c.pause);
        EXPECT_EQ(player->isTeleporting, 0);
    }
}

// With just one other hole on the grid the exit is certain to be (0, 3). By the time the catch is
// checked, the player has left the robot's cell.
TEST_F(MoveTest, PlayerOnTheRobotsHoleIsSentAwayAndNotCaught) {
    build(4, 4);
    handgrid::putBlackHole(maze.get(), 2, 2);  // under the robot
    handgrid::putBlackHole(maze.get(), 0, 3);
    at(2, 1);
    robot->active = 1;
    robot->row = 2;
    robot->col = 2;
    move(kRight);
    EXPECT_EQ(player->row, 0);
    EXPECT_EQ(player->col, 3);
    EXPECT_EQ(checkRobotCatch(robot.get(), player.get()), 0);
    // The hole is gone, so the robot's next step walks instead of teleporting.
    robot->moveCounter = robot->moveDelay - 1;
    moveRobot(maze.get(), robot.get(), player.get());
    EXPECT_EQ(robot->row + robot->col, 3);
    // The hole the player came out of stays on the grid; only the one entered is used up.
    EXPECT_EQ(maze->cells[0][3].hasBlackHole, 1);
}

TEST_F(MoveTest, SwordDoublesTheRobotAndShowsTheBanner) {
    // The full-size grid is needed here, since record() measures the banner bands only when the
    // maze is large enough.
    build(kRows, kCols);
    at(3, 4);
    handgrid::putSword(maze.get(), 3, 5);
    handgrid::putSword(maze.get(), 3, 3);
    // A marker that the pickup must leave alone. It also sets up the later step: with the delay at
    // 3, one more call brings the counter to 3 and the robot moves.
    robot->moveCounter = 2;

    // First pickup, before the robot's release.
    sleepUntil(1000);
    std::vector<Frame> frames = move(kRight);
    ASSERT_EQ(frames.size(), 7u);  // 5 slide frames, the banner, the final frame
    const Frame& banner = frames[5];
    EXPECT_EQ(banner.t, 1040);
    // More than 20 yellow pixels shows that text was drawn without depending on exact glyph
    // shapes. The frames on either side must have none, so the yellow can't come from the maze or
    // the sprites.
    for (std::int32_t line = 0; line < 3; ++line) {
        EXPECT_GT(banner.bannerYellow[line], 20) << "banner line " << line + 1;
        EXPECT_EQ(frames[4].bannerYellow[line], 0) << "before the banner, line " << line + 1;
        EXPECT_EQ(frames[6].bannerYellow[line], 0) << "final frame, line " << line + 1;
    }
    EXPECT_EQ(frames[6].t, 1040 + 1500);
    EXPECT_EQ(player->hasSword, 1);
    EXPECT_EQ(maze->cells[3][5].hasSword, 0);
    EXPECT_EQ(robot->speedDoubled, 1);
    EXPECT_EQ(robot->moveDelay, 3);
    EXPECT_EQ(robot->active, 0);
    EXPECT_EQ(robot->moveCounter, 2);

    // Released later, far from the player: its first step boosts it to 4...
    robot->active = 1;
    moveRobot(maze.get(), robot.get(), player.get());
    EXPECT_EQ(robot->isBoosting, 1);
    EXPECT_EQ(robot->moveDelay, 4);
    EXPECT_EQ(robot->row + robot->col, 1);
    // ...and it stays 4 once the boost is over.
    kit::Sleep(3000);
    updateSpeedBoostStatus(player.get(), robot.get());
    EXPECT_EQ(robot->isBoosting, 0);
    EXPECT_EQ(robot->moveDelay, 4);

    // A second pickup: back to the start, 3 again, and the banner again.
    move(kLeft);
    kit::Sleep(500);  // no double tap
    frames = move(kLeft);
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_GT(frames[5].bannerYellow[0], 20);
    EXPECT_EQ(frames[6].t - frames[5].t, 1500);
    EXPECT_EQ(robot->row, 0);
    EXPECT_EQ(robot->col, 0);
    // The stored path began at the robot's old cell, so it has to be dropped along with the move
    // back to the start.
    EXPECT_EQ(robot->pathLength, 0);
    EXPECT_EQ(robot->moveDelay, 3);
}

// The reverse order of the previous test. There a boost started after the sword leaves the delay
// at 4; here the sword comes during the boost, and its 3 must survive the boost's expiry.
TEST_F(MoveTest, SwordDuringARobotBoostLeavesThreeAfterIt) {
    build(3, 3);
    at(1, 1);
    handgrid::putSword(maze.get(), 1, 2);
    useRobotSpeedBoost(robot.get());
    ASSERT_EQ(robot->moveDelay, 4);
    move(kRight);
    EXPECT_EQ(robot->moveDelay, 3);
    kit::Sleep(3000);
    updateSpeedBoostStatus(player.get(), robot.get());
    EXPECT_EQ(robot->isBoosting, 0);
    EXPECT_EQ(robot->moveDelay, 3);
}

// What the rules asked of a presenter, one entry per call, in order.
struct Asked {
    std::vector<std::string> calls;

    // Logs the cell the slide asks to be drawn, whereas frame() logs the player's own position.
    // The callbacks are static so they fit the presenter's plain function pointers, with the Asked
    // object passed as ctx.
    static void slide(void* ctx, const Maze*, const Player*, const Robot*, std::int32_t row,
                      std::int32_t col) {
        static_cast<Asked*>(ctx)->calls.push_back("slide " + std::to_string(row) + "," + std::to_string(col));
    }
    static void frame(void* ctx, const Maze*, const Player* player, const Robot*) {
        static_cast<Asked*>(ctx)->calls.push_back("frame " + std::to_string(player->row) + "," +
                                                  std::to_string(player->col));
    }
    static void banner(void* ctx, const Maze*) { static_cast<Asked*>(ctx)->calls.push_back("banner"); }
    // Only logs the request and never sleeps, which is why the clock must still read its starting
    // time after a whole move.
    static void hold(void* ctx, std::int32_t ms) {
        static_cast<Asked*>(ctx)->calls.push_back("hold " + std::to_string(ms));
    }
};

TEST_F(MoveTest, TheRulesShowAndHoldOnlyThroughThePresenterInTheOrderOfTheirEffects) {
    struct Case {
        const char* name;
        bool hole;                       // a black hole on the landing cell (1, 2), the other one on (0, 0)
        bool sword;                      // a sword where the move ends
        std::vector<std::string> after;  // what follows the three slide frames
    };
    // The teleport's wait is five holds of 50 ms, the same 250 ms the landing-item test sees on
    // the clock.
    const std::vector<std::string> pause(5, "hold 50");
    std::vector<std::string> teleported = pause;
    // The item acts after the teleport's wait, and the final frame comes last, already at the exit
    // cell (0, 0).
    teleported.insert(teleported.end(), {"banner", "hold 1500", "frame 0,0"});
    const Case cases[] = {
        {"a plain move", false, false, {"frame 1,2"}},
        {"onto a sword", false, true, {"banner", "hold 1500", "frame 1,2"}},
        {"into a hole, out onto a sword", true, true, teleported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(3, 3);
        at(1, 1);
        player->moveSteps = 3;
        if (c.hole) {
            handgrid::putBlackHole(maze.get(), 1, 2);
            handgrid::putBlackHole(maze.get(), 0, 0);
        }
        // The sword goes where the move ends: the exit hole at (0, 0) when teleporting, otherwise
        // the target cell (1, 2).
        if (c.sword) handgrid::putSword(maze.get(), c.hole ? 0 : 1, c.hole ? 0 : 2);
        sleepUntil(1000);
        Asked asked;
        const Presenter presenter = {&asked, Asked::slide, Asked::frame, Asked::banner, Asked::hold};
        // This test calls movePlayerSmooth() directly, so the clearing that move() normally does
        // has to be done here.
        rec.frames.clear();
        movePlayerSmooth(maze.get(), player.get(), robot.get(), kRight, &playerMoved, &firstMoveTime,
                         &presenter);

        // Three steps from (1, 1): at 1/3 the slide is still on the starting cell, at 2/3 and 3/3
        // on the target. Each is followed by its own 8 ms hold.
        std::vector<std::string> want = {"slide 1,1", "hold 8", "slide 1,2", "hold 8", "slide 1,2", "hold 8"};
        want.insert(want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(asked.calls, want);
        // Nothing reached the window and no time passed but through the presenter.
        EXPECT_TRUE(rec.frames.empty());
        EXPECT_EQ(kit::clock(), 1000);
        EXPECT_EQ(player->hasSword, c.sword ? 1 : 0);
    }
}

}  // namespace
