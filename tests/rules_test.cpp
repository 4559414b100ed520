// rules_test.cpp -- black holes, poison, speed boosts and status expiry on the virtual clock
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "loop/presenter.h"
#include "rules/effects.h"
#include "rules/teleport.h"
#include "support/hand_grid.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

using handgrid::openGrid;

// The values the one sequence will give next, without disturbing it for the
// code under test: replays from the same seed.
std::vector<int> nextDraws(std::uint32_t seed, int n) {
    // Seeding first makes these the values a run from this seed gives; seeding again afterwards
    // rewinds the sequence. Any earlier position is lost, and callers read kit::randDraws() only
    // after this returns, so the draws made here stay out of the differences they check.
    kit::srand(seed);
    std::vector<int> values;
    for (int i = 0; i < n; ++i) values.push_back(kit::rand());
    kit::srand(seed);
    return values;
}

// ---- black holes ------------------------------------------------------------

TEST(PlayerTeleport, LandsOnTheDrawnCandidateAfterAQuarterSecond) {
    // Table: entered (1, 1); an earlier hole used up; three candidates left.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        kit::startHeadless();
        auto maze = openGrid(6, 6);
        // The table fills in the order of these calls: (5, 5) takes index 0, (0, 3) index 1, (1,
        // 1) index 2, (4, 2) index 3 and (2, 5) index 4. The check on blackHoles[2] below depends
        // on that order.
        handgrid::putBlackHole(maze.get(), 5, 5);
        handgrid::putBlackHole(maze.get(), 0, 3);
        handgrid::putBlackHole(maze.get(), 1, 1);
        handgrid::putBlackHole(maze.get(), 4, 2);
        handgrid::putBlackHole(maze.get(), 2, 5);
        removeBlackHole(maze.get(), 0, 3);
        // Table order again, without the used-up index 1 and the entered index 2. The draw picks
        // by position, so swapping two rows here would expect the wrong cell.
        const std::int32_t candidates[3][2] = {{5, 5}, {4, 2}, {2, 5}};
        auto player = handgrid::startPlayer(maze.get());
        player->row = 1;
        player->col = 1;
        // Starts the teleport away from time zero: 700 plus the 250 ms it takes gives the 950
        // expected below.
        kit::Sleep(700);

        // A drawn value of 7 would give 7 % 3 = 1, the hole at (4, 2). This must come right before
        // the call, which then draws the same value.
        const int pick = nextDraws(seed, 1)[0] % 3;
        const std::uint32_t draws = kit::randDraws();
        checkPlayerTeleport(maze.get(), player.get(), screenPresenter());
        EXPECT_EQ(kit::randDraws(), draws + 1);
        EXPECT_EQ(player->row, candidates[pick][0]);
        EXPECT_EQ(player->col, candidates[pick][1]);
        EXPECT_EQ(kit::clock(), 950);
        EXPECT_EQ(player->isTeleporting, 0);
        // A hole lives in two places, the cell's flag and the table's entry, and using it up must
        // clear both.
        EXPECT_EQ(maze->cells[1][1].hasBlackHole, 0);
        EXPECT_EQ(blackHoles[2].active, 0);
        EXPECT_EQ(maze->cells[player->row][player->col].hasBlackHole, 1);  // the arrival hole stays
        // Five were put down, one was removed beforehand and one was used up by entering it: 5 - 1
        // - 1 = 3.
        EXPECT_EQ(handgrid::activeBlackHoles(), 3);
    }
}

TEST(PlayerTeleport, DoesNothingOffAHoleOrWhileATeleportRuns) {
    kit::startHeadless();
    auto maze = openGrid(3, 3);
    handgrid::putBlackHole(maze.get(), 1, 1);
    handgrid::putBlackHole(maze.get(), 2, 2);
    auto player = handgrid::startPlayer(maze.get());
    // Read before both calls, so the one comparison at the end covers them together.
    const std::uint32_t draws = kit::randDraws();

    checkPlayerTeleport(maze.get(), player.get(), screenPresenter());  // on (0, 0), no hole
    player->row = 1;
    player->col = 1;
    // The player now stands on an active hole, so only this flag can hold the second teleport
    // back.
    player->isTeleporting = 1;
    checkPlayerTeleport(maze.get(), player.get(), screenPresenter());

    EXPECT_EQ(player->row, 1);
    EXPECT_EQ(player->col, 1);
    EXPECT_EQ(handgrid::activeBlackHoles(), 2);
    // A teleport that had run would have moved the clock by its quarter second.
    EXPECT_EQ(kit::clock(), 0);
    EXPECT_EQ(kit::randDraws(), draws);
}

TEST(Teleport, FallbackRedrawsTheEnteredCellAtMost100Times) {
    // A 1 x 1 grid: every draw hits the entered cell, so all 100 are made and
    // the actor stays. A 1 x 2 grid: draws stop at the first other cell.
    struct Case {
        const char* name;
        std::int32_t cols;
        bool robot;
    };
    const Case cases[] = {
        {"player, 1 x 1", 1, false},
        {"robot, 1 x 1", 1, true},
        {"player, 1 x 2", 2, false},
        {"robot, 1 x 2", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::startHeadless();
        auto maze = openGrid(1, c.cols);
        handgrid::putBlackHole(maze.get(), 0, 0);
        auto player = handgrid::startPlayer(maze.get());
        auto robot = handgrid::startRobot();
        // Not zero, so that the 0 expected after the teleport shows the route was dropped.
        robot->pathLength = 3;

        const std::uint32_t seed = 16;  // its first two cells in 1 x 2 are (0, 0), the third (0, 1)
        // 100 attempts at two draws each is the most the loop below can read, up to index 199.
        const std::vector<int> values = nextDraws(seed, 200);
        std::int32_t expectedDraws = 0;
        std::int32_t expectedCol = 0;
        // Replays the expected redraws: each attempt draws a row and then a column, so attempt i
        // has its column at index 2 * i + 1. With two columns, seed 16 gives columns 0, 0, 1 and
        // stops after 6 draws; with one column the remainder is always 0 and the loop runs to 200.
        for (std::int32_t i = 0; i < 100; ++i) {
            expectedDraws += 2;
            expectedCol = values[2 * i + 1] % c.cols;
            if (expectedCol != 0) break;  // one row: only the column can differ
        }
        // Pins the seed's behaviour: if the generator gave other values, the 1 x 2 cases might no
        // longer redraw at all, and this would show it.
        EXPECT_EQ(expectedDraws, c.cols == 1 ? 200 : 6);

        const std::uint32_t draws = kit::randDraws();
        std::int32_t col = -1;
        if (c.robot) {
            // The robot's teleport counts as done, with 1 returned and the route dropped, even on
            // the 1 x 1 grid where it ends on the cell it entered.
            EXPECT_EQ(checkRobotTeleport(maze.get(), robot.get(), player.get()), 1);
            col = robot->col;
            EXPECT_EQ(robot->pathLength, 0);
        } else {
            checkPlayerTeleport(maze.get(), player.get(), screenPresenter());
            col = player->col;
        }
        EXPECT_EQ(kit::randDraws() - draws, static_cast<std::uint32_t>(expectedDraws));
        EXPECT_EQ(col, expectedCol);
        // The entered hole is used up even when the actor comes out on the same cell.
        EXPECT_EQ(maze->cells[0][0].hasBlackHole, 0);
        EXPECT_EQ(blackHoles[0].active, 0);
    }
}

TEST(RobotTeleport, GoesToTheHoleNearestThePlayerWithoutDrawing) {
    struct Case {
        const char* name;
        std::int32_t playerRow;
        std::int32_t playerCol;
        std::int32_t row;
        std::int32_t col;
    };
    // Holes in table order: (0, 0) entered, (4, 0), (0, 4), (4, 4), (2, 2) used up.
    const Case cases[] = {
        {"nearest wins", 3, 4, 4, 4},
        {"tie between (4, 0) and (0, 4): the lower index", 2, 2, 4, 0},
        {"tie between (0, 4) and (4, 4): the lower index", 2, 4, 0, 4},
        {"player on a hole: distance 0", 0, 4, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::startHeadless();
        auto maze = openGrid(5, 5);
        handgrid::putBlackHole(maze.get(), 0, 0);
        handgrid::putBlackHole(maze.get(), 4, 0);
        handgrid::putBlackHole(maze.get(), 0, 4);
        handgrid::putBlackHole(maze.get(), 4, 4);
        handgrid::putBlackHole(maze.get(), 2, 2);
        removeBlackHole(maze.get(), 2, 2);
        auto player = handgrid::startPlayer(maze.get());
        player->row = c.playerRow;
        player->col = c.playerCol;
        auto robot = handgrid::startRobot();
        robot->pathLength = 5;
        const std::uint32_t draws = kit::randDraws();

        EXPECT_EQ(checkRobotTeleport(maze.get(), robot.get(), player.get()), 1);
        EXPECT_EQ(robot->row, c.row);
        EXPECT_EQ(robot->col, c.col);
        EXPECT_EQ(robot->pathLength, 0);
        // Unlike the player's teleport, the robot's takes neither a draw nor any virtual time.
        EXPECT_EQ(kit::randDraws(), draws);
        EXPECT_EQ(kit::clock(), 0);
        EXPECT_EQ(maze->cells[0][0].hasBlackHole, 0);
        // Five put down, less the removed (2, 2) and the entered (0, 0); the arrival hole stays.
        EXPECT_EQ(handgrid::activeBlackHoles(), 3);
    }
}

TEST(RobotTeleport, OffAHoleReportsNothing) {
    auto maze = openGrid(3, 3);
    handgrid::putBlackHole(maze.get(), 2, 2);
    auto player = handgrid::startPlayer(maze.get());
    auto robot = handgrid::startRobot();
    // A route that must survive: only a teleport that happens may reset it.
    robot->pathLength = 2;
    EXPECT_EQ(checkRobotTeleport(maze.get(), robot.get(), player.get()), 0);
    EXPECT_EQ(robot->row, 0);
    EXPECT_EQ(robot->pathLength, 2);
    EXPECT_EQ(handgrid::activeBlackHoles(), 1);
}

// ---- poison -------------------------------------------------------------------

TEST(Poison, HoldsForJustUnderTwoSecondsOnEitherActor) {
    // Taken at t = 1234; the tick at t + 1999 still finds it, t + 2000 ends it.
    struct Case {
        std::int32_t after;
        std::int32_t poisoned;
    };
    const Case cases[] = {{0, 1}, {1999, 1}, {2000, 0}, {2500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        kit::startHeadless();
        auto maze = openGrid(2, 2);
        // One poison for each actor, because taking one uses it up; they get table entries 0 and
        // 1.
        handgrid::putPoison(maze.get(), 0, 1);
        handgrid::putPoison(maze.get(), 1, 1);
        auto player = handgrid::startPlayer(maze.get());
        player->col = 1;
        auto robot = handgrid::startRobot();
        robot->row = 1;
        robot->col = 1;
        robot->pathLength = 4;
        // Taken away from time zero, so the two seconds must be counted from the taking: poisoned
        // still at 1234 + 1999 = 3233, over at 3234.
        kit::Sleep(1234);

        checkPlayerPoison(maze.get(), player.get());
        checkRobotPoison(maze.get(), robot.get());
        ASSERT_EQ(player->isPoisoned, 1);
        ASSERT_EQ(robot->isPoisoned, 1);
        // Taking poison makes the robot drop its route of 4.
        EXPECT_EQ(robot->pathLength, 0);
        EXPECT_EQ(maze->cells[0][1].hasPoison, 0);
        EXPECT_EQ(maze->cells[1][1].hasPoison, 0);
        EXPECT_EQ(poisons[0].active + poisons[1].active, 0);

        kit::Sleep(c.after);
        // One update handles both actors, and the poison ends when it runs, not while the clock
        // moves.
        updatePoisonStatus(player.get(), robot.get());
        EXPECT_EQ(player->isPoisoned, c.poisoned);
        EXPECT_EQ(robot->isPoisoned, c.poisoned);
    }
}

TEST(Poison, AlreadyPoisonedActorLeavesThePoisonLying) {
    kit::startHeadless();
    auto maze = openGrid(2, 2);
    handgrid::putPoison(maze.get(), 0, 1);
    handgrid::putPoison(maze.get(), 1, 0);
    auto player = handgrid::startPlayer(maze.get());
    auto robot = handgrid::startRobot();
    checkPlayerPoison(maze.get(), player.get());  // (0, 0): nothing there
    EXPECT_EQ(player->isPoisoned, 0);

    // Poisoned by hand with starts of 5 and 6, both unlike the clock's 100 at the check, so a
    // poison taken again would show as a changed start, a lost route or a cleared cell.
    player->isPoisoned = 1;
    player->poisonStart = 5;
    player->col = 1;
    robot->isPoisoned = 1;
    robot->poisonStart = 6;
    robot->row = 1;
    robot->pathLength = 3;
    kit::Sleep(100);
    checkPlayerPoison(maze.get(), player.get());
    checkRobotPoison(maze.get(), robot.get());
    EXPECT_EQ(player->poisonStart, 5);
    EXPECT_EQ(robot->poisonStart, 6);
    EXPECT_EQ(robot->pathLength, 3);
    EXPECT_EQ(maze->cells[0][1].hasPoison, 1);
    EXPECT_EQ(maze->cells[1][0].hasPoison, 1);
}

// ---- speed boosts -------------------------------------------------------------

TEST(SpeedBoost, TwoThirdsOfTheBaseAtLeastOne) {
    struct Case {
        std::int32_t base;
        std::int32_t boosted;
    };
    // Two thirds in whole numbers, rounded down: 5 gives 10 / 3 = 3 and 2 gives 4 / 3 = 1. For 1
    // and 0 the result would be 0, so the floor of one applies.
    const Case cases[] = {{5, 3}, {6, 4}, {3, 2}, {2, 1}, {1, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        kit::startHeadless();
        auto maze = openGrid(1, 1);
        auto player = handgrid::startPlayer(maze.get());
        auto robot = handgrid::startRobot();
        player->baseMoveSteps = c.base;
        robot->baseMoveDelay = c.base;
        usePlayerSpeedBoost(player.get());
        useRobotSpeedBoost(robot.get());
        EXPECT_EQ(player->moveSteps, c.boosted);
        EXPECT_EQ(robot->moveDelay, c.boosted);
    }
}

TEST(SpeedBoost, BoostAndCooldownRunOutOnTheirOwnClocks) {
    // Boost at t = 500: the boost ends at the first tick at 3500 or later, the
    // cooldown at 10500; a boost asked for meanwhile is refused and moves neither.
    kit::startHeadless();
    auto maze = openGrid(1, 1);
    auto player = handgrid::startPlayer(maze.get());
    auto robot = handgrid::startRobot();
    kit::Sleep(500);
    usePlayerSpeedBoost(player.get());
    useRobotSpeedBoost(robot.get());
    EXPECT_EQ(player->boostStart, 500);
    EXPECT_EQ(robot->cooldownStart, 500);

    struct Check {
        std::int32_t at;
        bool askAgain;
        std::int32_t boosting;
        std::int32_t cooldown;
        std::int32_t steps;
        std::int32_t delay;
    };
    // Boosted values are two thirds of the bases 5 and 6. The request at 3499 must not extend the
    // boost, or 3500 would still show it; those at 7000 and 10499 meet the cooldown. At 10600 a
    // new boost is granted, which ends at 10600 + 3000 = 13600 while its own cooldown runs on.
    const Check checks[] = {
        {3499, true, 1, 1, 3, 4},   {3500, false, 0, 1, 5, 6},  {7000, true, 0, 1, 5, 6},
        {10499, true, 0, 1, 5, 6},  {10500, false, 0, 0, 5, 6}, {10600, true, 1, 1, 3, 4},
        {13599, false, 1, 1, 3, 4}, {13600, false, 0, 1, 5, 6},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.at);
        // The rows hold absolute times, so they must stay in rising order for the difference to be
        // a wait.
        kit::Sleep(c.at - kit::clock());
        updatePoisonStatus(player.get(), robot.get());
        // Expiry comes before the new request, so a request at 10600 finds the cooldown already
        // cleared.
        updateSpeedBoostStatus(player.get(), robot.get());
        if (c.askAgain) {
            usePlayerSpeedBoost(player.get());
            useRobotSpeedBoost(robot.get());
        }
        EXPECT_EQ(player->isBoosting, c.boosting);
        EXPECT_EQ(robot->isBoosting, c.boosting);
        EXPECT_EQ(player->boostCooldown, c.cooldown);
        EXPECT_EQ(robot->boostCooldown, c.cooldown);
        EXPECT_EQ(player->moveSteps, c.steps);
        EXPECT_EQ(robot->moveDelay, c.delay);
    }
}

TEST(SpeedBoost, DoubledRobotKeepsItsDelayWhenTheBoostEnds) {
    struct Case {
        std::int32_t speedDoubled;
        std::int32_t delayBefore;
        std::int32_t delayAfterEnd;
    };
    // The boosted 4 comes from the base delay, not from the delay set here, so the doubled robot
    // goes from 3 to 4. When the boost ends, the plain robot returns to 6 and the doubled one
    // stays at 4.
    const Case cases[] = {{0, 6, 6}, {1, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedDoubled);
        kit::startHeadless();
        auto maze = openGrid(1, 1);
        auto player = handgrid::startPlayer(maze.get());
        auto robot = handgrid::startRobot();
        robot->speedDoubled = c.speedDoubled;
        robot->moveDelay = c.delayBefore;
        useRobotSpeedBoost(robot.get());
        EXPECT_EQ(robot->moveDelay, 4);
        // Exactly one boost's length after its start at 0, the first moment at which an update
        // ends it.
        kit::Sleep(3000);
        updateSpeedBoostStatus(player.get(), robot.get());
        EXPECT_EQ(robot->isBoosting, 0);
        EXPECT_EQ(robot->moveDelay, c.delayAfterEnd);
    }
}

}  // namespace
