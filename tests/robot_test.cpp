// robot_test.cpp -- the robot's route search and its per-tick stepping on hand-built grids
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "robot/path.h"
#include "robot/stepping.h"
#include "rules/effects.h"
#include "support/hand_grid.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

using handgrid::openGrid;

// A grid cell by row and column. The defaulted comparison makes cells usable in EXPECT_EQ while
// the struct stays an aggregate, so cases can write {0, 1}. GoogleTest has no printer for it and
// would show a mismatch as raw bytes, which is why routes are compared through show().
struct At {
    std::int32_t row;
    std::int32_t col;
    bool operator==(const At&) const = default;
};

// One wall of a cell; side is one of kUp, kRight, kDown and kLeft, the same values that index a
// cell's walls array.
struct Wall {
    std::int32_t row;
    std::int32_t col;
    std::int32_t side;
};

// Copies only the first pathLength nodes, since entries past that count are not part of the route.
// Row and column are the only parts of a node these tests look at, so hand-made nodes can leave
// the rest 0.
std::vector<At> routeOf(const Robot* robot) {
    std::vector<At> route;
    for (std::int32_t i = 0; i < robot->pathLength; ++i) {
        route.push_back(At{robot->path[i].row, robot->path[i].col});
    }
    return route;
}

// Writes a route as text such as "(0,1)(0,2)", so that a failed comparison prints both routes
// readably. An empty route gives an empty string.
std::string show(const std::vector<At>& route) {
    std::string s;
    for (const At& at : route) {
        s += "(" + std::to_string(at.row) + "," + std::to_string(at.col) + ")";
    }
    return s;
}

// ---- route search ---------------------------------------------------------

struct RouteCase {
    const char* name;
    std::int32_t rows;
    std::int32_t cols;
    std::vector<Wall> walls;  // each put up on both sides
    std::vector<At> poison;
    At start;
    At target;
    // The cells in the order they are entered: the start is left out and the target is the last
    // one.
    std::vector<At> route;
};

TEST(PathSearch, RoutesFollowTheProceduresTieOrderAndPoisonWeights) {
    // Rows 1..last-1 walled between the columns, (0, 1) walled below: the
    // only ways from (0, 0) to (0, 2) are across the poison or round the bottom.
    auto poisonDetour = [](std::int32_t rows) {
        // The loop stops short of the last row, which stays open as the way round. That way takes
        // rows - 1 steps down, 2 across and rows - 1 up: 10 steps for 5 rows, 12 for 6. The two
        // cases built from it differ only in this length, so they pin the point between 10 and 12
        // steps where the choice flips to the poison.
        std::vector<Wall> walls{{0, 1, kDown}};
        for (std::int32_t r = 1; r < rows - 1; ++r) {
            walls.push_back({r, 0, kRight});
            walls.push_back({r, 1, kRight});
        }
        return walls;
    };
    // The g values quoted below fit a cost of 1 for a plain step and 5 for a step into poison. In
    // the 2 x 5 case, (0, 2) costs 5 + 5 = 10 along the top row, but 5 + 1 + 1 + 5 = 12 through
    // (1, 4), (1, 3) and (1, 2). Several cases have more than one equally short route, so a change
    // in the order of neighbours or in tie-breaking fails here even if the new routes are just as
    // short.
    const std::vector<RouteCase> cases = {
        {"open 3x3 forward: along the top row, then down",
         3,
         3,
         {},
         {},
         {0, 0},
         {2, 2},
         {{0, 1}, {0, 2}, {1, 2}, {2, 2}}},
        {"open 3x3 backward", 3, 3, {}, {}, {2, 2}, {0, 0}, {{1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {"open neighbour", 3, 3, {}, {}, {1, 1}, {1, 2}, {{1, 2}}},
        {"5x3: the 10-step detour beats poison at cost 6",
         5,
         3,
         poisonDetour(5),
         {{0, 1}},
         {0, 0},
         {0, 2},
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {3, 2}, {2, 2}, {1, 2}, {0, 2}}},
        {"6x3: the 12-step detour loses to the poison",
         6,
         3,
         poisonDetour(6),
         {{0, 1}},
         {0, 0},
         {0, 2},
         {{0, 1}, {0, 2}}},
        {"poisoned target is still reached", 1, 3, {}, {{0, 2}}, {0, 0}, {0, 2}, {{0, 1}, {0, 2}}},
        // (0, 3) improves the listed (0, 2) from g 12 to 10; (0, 2) stays ahead
        // of (1, 1) at the same f, so the route keeps to the top row.
        {"an improved listed cell keeps its place",
         2,
         5,
         {},
         {{0, 2}, {0, 3}, {1, 1}, {1, 4}},
         {0, 4},
         {1, 0},
         {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 0}}},
        // The target is first reached from (2, 0) at g 13, then improved from
        // (1, 1) to 11 before it is chosen.
        {"the goal is tested when chosen, not when reached",
         3,
         3,
         {{0, 0, kDown}, {1, 1, kDown}},
         {{1, 0}, {1, 1}, {1, 2}},
         {0, 2},
         {1, 0},
         {{0, 1}, {1, 1}, {1, 0}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto maze = openGrid(c.rows, c.cols);
        for (const Wall& w : c.walls) handgrid::wall(maze.get(), w.row, w.col, w.side);
        for (const At& p : c.poison) handgrid::putPoison(maze.get(), p.row, p.col);
        auto robot = handgrid::startRobot();
        robot->row = c.start.row;
        robot->col = c.start.col;
        // A failed search ends the whole test, since the route compared next would then be
        // whatever the robot held before.
        ASSERT_EQ(findPathWithPoison(maze.get(), robot.get(), c.target.row, c.target.col), 1);
        EXPECT_EQ(show(routeOf(robot.get())), show(c.route));
    }
}

// Being there already counts as found: the search returns 1 with a length of 0, so a caller cannot
// take 1 to mean there is a first step. The length starts at 4 to prove that the search itself
// clears it.
TEST(PathSearch, TargetOnTheRobotsCellGivesAnEmptyRoute) {
    auto maze = openGrid(3, 3);
    auto robot = handgrid::startRobot();
    robot->row = 1;
    robot->col = 2;
    robot->pathLength = 4;
    EXPECT_EQ(findPathWithPoison(maze.get(), robot.get(), 1, 2), 1);
    EXPECT_EQ(robot->pathLength, 0);
}

// A failed search returns 0 and touches neither the nodes nor the length. moveRobot depends on
// this when it walks on along an older path, as a stepping test below checks.
TEST(PathSearch, UnreachableTargetLeavesTheOldPath) {
    auto maze = openGrid(4, 4);
    handgrid::wallIn(maze.get(), 3, 3);
    auto robot = handgrid::startRobot();
    robot->path[0] = PathNode{0, 1, 0, 0, 0};
    robot->path[1] = PathNode{0, 2, 0, 0, 0};
    robot->pathLength = 2;
    EXPECT_EQ(findPathWithPoison(maze.get(), robot.get(), 3, 3), 0);
    ASSERT_EQ(robot->pathLength, 2);
    EXPECT_EQ(show(routeOf(robot.get())), show({{0, 1}, {0, 2}}));
}

TEST(PathSearch, OnlyTheWallOfTheCellBeingLeftCounts) {
    // One row of three; the wall between (0, 0) and (0, 1) recorded on one side only.
    struct Case {
        const char* name;
        std::int32_t cell;  // column whose side carries the wall
        std::int32_t side;
        At start;
        At target;
        std::int32_t found;
    };
    const Case cases[] = {
        {"wall only on the neighbour's side: passable", 1, kLeft, {0, 0}, {0, 2}, 1},
        {"wall only on the leaving side: blocked", 0, kRight, {0, 0}, {0, 2}, 0},
        {"the same one-sided wall from the other side: passable", 0, kRight, {0, 2}, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto maze = openGrid(1, 3);
        // The wall is set directly in one cell because handgrid::wall puts it up on both sides.
        // With cell 0 and kRight, going from (0, 0) to (0, 2) is blocked at once, while coming
        // back the robot leaves (0, 1), whose own left side is open, and gets through.
        maze->cells[0][c.cell].walls[c.side] = 1;
        auto robot = handgrid::startRobot();
        robot->row = c.start.row;
        robot->col = c.start.col;
        EXPECT_EQ(findPathWithPoison(maze.get(), robot.get(), c.target.row, c.target.col), c.found);
        // A found route has 2 steps here. The 0 for a blocked one is the new robot's own length,
        // left alone by the failed search.
        EXPECT_EQ(robot->pathLength, c.found ? 2 : 0);
    }
}

// Checks a real maze by rule instead of by a fixed route: each step must go to a direct neighbour,
// through a side that canMove allows, and the last must land on the exit. The fixed seed has to be
// set before generateMaze for the maze to be the same on every run.
TEST(PathSearch, RouteOnAGeneratedMazeStepsOnlyThroughOpenWalls) {
    kit::startHeadless();
    kit::srand(7);
    auto maze = std::make_unique<Maze>();
    initMaze(maze.get(), kRows, kCols, kCellSize);
    generateMaze(maze.get());
    auto robot = handgrid::startRobot();
    ASSERT_EQ(findPathWithPoison(maze.get(), robot.get(), maze->endRow, maze->endCol), 1);
    ASSERT_GT(robot->pathLength, 0);
    At from{robot->row, robot->col};
    for (const At& to : routeOf(robot.get())) {
        // Stays -1 when the two cells are not direct neighbours. The check after the four tests
        // must stop the test before canMove is handed that value as a side.
        std::int32_t side = -1;
        if (to.row == from.row - 1 && to.col == from.col) side = kUp;
        if (to.row == from.row && to.col == from.col + 1) side = kRight;
        if (to.row == from.row + 1 && to.col == from.col) side = kDown;
        if (to.row == from.row && to.col == from.col - 1) side = kLeft;
        ASSERT_GE(side, 0) << show({from, to}) << " are not neighbours";
        ASSERT_EQ(canMove(maze.get(), from.row, from.col, side), 1) << show({from, to});
        from = to;
    }
    EXPECT_EQ(from, (At{maze->endRow, maze->endCol}));
}

// ---- stepping ---------------------------------------------------------------

// Runs n ticks of moveRobot and lists the ticks (from 1) at which the robot changed cell.
std::vector<std::int32_t> stepTicks(Maze* maze, Robot* robot, const Player* player, std::int32_t n) {
    std::vector<std::int32_t> ticks;
    for (std::int32_t t = 1; t <= n; ++t) {
        const At before{robot->row, robot->col};
        moveRobot(maze, robot, player);
        if (!(At{robot->row, robot->col} == before)) ticks.push_back(t);
    }
    return ticks;
}

// The counter rises by one a tick, and a step falls due when it reaches the delay, after which it
// starts again from 0. Carried over at 5 with delay 6, it is due on tick 1, then on 7 and 13. In
// the far case the sixth tick both moves the robot and starts the boost, so the next gaps are 4:
// ticks 10 and 14. At column 5 the player is too near for a boost, and even four steps at delay 3
// leave the robot one cell short.
TEST(RobotStepping, StepsOnEveryMoveDelayTick) {
    struct Case {
        const char* name;
        std::int32_t delay;
        std::int32_t counter;
        std::int32_t playerCol;  // robot starts at (0, 0) of a 1 x 12 corridor
        std::vector<std::int32_t> ticks;
    };
    const Case cases[] = {
        {"delay 6", 6, 0, 5, {6, 12}},
        {"delay 3", 3, 0, 5, {3, 6, 9, 12}},
        {"counter 5 carried over: steps on the first tick", 6, 5, 5, {1, 7, 13}},
        {"far away: the boost's step still moves, then every 4th", 6, 0, 9, {6, 10, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::startHeadless();
        auto maze = openGrid(1, 12);
        auto player = handgrid::startPlayer(maze.get());
        player->col = c.playerCol;
        auto robot = handgrid::startRobot();
        robot->active = 1;
        robot->moveDelay = c.delay;
        robot->moveCounter = c.counter;
        EXPECT_EQ(stepTicks(maze.get(), robot.get(), player.get(), 14), c.ticks);
    }
}

// Twelve ticks would hold two steps at the usual delay of 6. The counter must stay at 0 as well,
// or a robot released later would take its first step early.
TEST(RobotStepping, InactiveRobotNeitherCountsNorMoves) {
    auto maze = openGrid(1, 4);
    auto player = handgrid::startPlayer(maze.get());
    player->col = 3;
    auto robot = handgrid::startRobot();
    EXPECT_TRUE(stepTicks(maze.get(), robot.get(), player.get(), 12).empty());
    EXPECT_EQ(robot->moveCounter, 0);
}

TEST(RobotStepping, PoisonStopsTheCounterUntilItEnds) {
    kit::startHeadless();
    auto maze = openGrid(1, 8);
    handgrid::putPoison(maze.get(), 0, 1);
    auto player = handgrid::startPlayer(maze.get());
    player->col = 5;
    auto robot = handgrid::startRobot();
    robot->active = 1;

    // The corridor leaves no way round, so the first step enters the poison. That one step poisons
    // the robot, drops its path and uses the poison up.
    EXPECT_EQ(stepTicks(maze.get(), robot.get(), player.get(), 6), (std::vector<std::int32_t>{6}));
    EXPECT_EQ(robot->col, 1);
    EXPECT_EQ(robot->isPoisoned, 1);
    EXPECT_EQ(robot->pathLength, 0);
    EXPECT_EQ(maze->cells[0][1].hasPoison, 0);

    // A poisoned robot does not save up ticks: after 50 of them the counter is still 0, so it gets
    // no early step when the poison ends.
    EXPECT_TRUE(stepTicks(maze.get(), robot.get(), player.get(), 50).empty());
    EXPECT_EQ(robot->moveCounter, 0);

    // moveRobot did not end the poisoning in the ticks above; updatePoisonStatus does, once the
    // clock has moved on. From there a full delay of 6 ticks passes before the next step.
    kit::Sleep(2000);
    updatePoisonStatus(player.get(), robot.get());
    ASSERT_EQ(robot->isPoisoned, 0);
    EXPECT_EQ(stepTicks(maze.get(), robot.get(), player.get(), 6), (std::vector<std::int32_t>{6}));
    EXPECT_EQ(robot->col, 2);
}

// With the player walled in, the search fails and the stored path is used instead. A counter of 5
// makes the single call a due step: it takes (0, 1) from the front and leaves (1, 1) as the whole
// remaining path.
TEST(RobotStepping, FollowsTheRestOfTheOldPathWhenTheSearchFails) {
    auto maze = openGrid(3, 3);
    handgrid::wallIn(maze.get(), 2, 2);
    auto player = handgrid::startPlayer(maze.get());
    player->row = 2;
    player->col = 2;
    auto robot = handgrid::startRobot();
    robot->active = 1;
    robot->moveCounter = 5;
    robot->path[0] = PathNode{0, 1, 0, 0, 0};
    robot->path[1] = PathNode{1, 1, 0, 0, 0};
    robot->pathLength = 2;
    moveRobot(maze.get(), robot.get(), player.get());
    EXPECT_EQ((At{robot->row, robot->col}), (At{0, 1}));
    EXPECT_EQ(show(routeOf(robot.get())), show({{1, 1}}));
}

// With neither a new route nor an old path, the robot goes to the open neighbour with the lowest
// score, which is the distance to the player plus 5 for poison. With poison only above, up scores
// 1 + 5 = 6 and right scores 1, so it goes right. With poison on both, the scores tie at 6 and up
// wins by order. Poison entered this way takes effect as it does on a route.
TEST(RobotStepping, GreedyStepWhenThereIsNoRoute) {
    // Robot at (1, 1) of a 3 x 3 grid, player at (0, 2) walled in on all sides;
    // the robot's cell is open only up and right (scores 1 and 1).
    struct Case {
        const char* name;
        std::vector<At> poison;
        At expected;
        std::int32_t poisoned;
    };
    const Case cases[] = {
        {"tie: up before right", {}, {0, 1}, 0},
        {"poison adds 5 to the up cell", {{0, 1}}, {1, 2}, 0},
        {"both poisoned: up again, and poisoned there", {{0, 1}, {1, 2}}, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::startHeadless();
        auto maze = openGrid(3, 3);
        handgrid::wallIn(maze.get(), 0, 2);
        handgrid::wall(maze.get(), 1, 1, kDown);
        handgrid::wall(maze.get(), 1, 1, kLeft);
        for (const At& p : c.poison) handgrid::putPoison(maze.get(), p.row, p.col);
        auto player = handgrid::startPlayer(maze.get());
        player->row = 0;
        player->col = 2;
        auto robot = handgrid::startRobot();
        robot->active = 1;
        robot->row = 1;
        robot->col = 1;
        robot->moveCounter = 5;
        moveRobot(maze.get(), robot.get(), player.get());
        EXPECT_EQ((At{robot->row, robot->col}), c.expected);
        EXPECT_EQ(robot->isPoisoned, c.poisoned);
        EXPECT_EQ(robot->pathLength, 0);
    }
}

// Poison is met by entering a cell, not by standing on it, so a due step that cannot move leaves
// both the robot and the poison as they were. The counter still goes back to 0, so the robot waits
// a full delay before it tries again.
TEST(RobotStepping, WalledInRobotStaysAndMeetsNoPoison) {
    auto maze = openGrid(3, 3);
    handgrid::wallIn(maze.get(), 1, 1);
    handgrid::putPoison(maze.get(), 1, 1);  // under the robot, as after a teleport
    auto player = handgrid::startPlayer(maze.get());
    auto robot = handgrid::startRobot();
    robot->active = 1;
    robot->row = 1;
    robot->col = 1;
    robot->moveCounter = 5;
    moveRobot(maze.get(), robot.get(), player.get());
    EXPECT_EQ((At{robot->row, robot->col}), (At{1, 1}));
    EXPECT_EQ(robot->isPoisoned, 0);
    EXPECT_EQ(maze->cells[1][1].hasPoison, 1);
    EXPECT_EQ(robot->moveCounter, 0);
}

TEST(RobotStepping, StepStartingOnThePlayersCellMovesOffIt) {
    // The release tick with the player still on the entrance and a step due.
    auto maze = openGrid(3, 3);
    auto player = handgrid::startPlayer(maze.get());
    auto robot = handgrid::startRobot();
    robot->active = 1;
    robot->moveCounter = 5;
    // The robot starts on the player's cell, so the search finds an empty route and the step falls
    // back to choosing a neighbour. A catch that holds before the move is gone after it, so
    // whether the caller checks before or after moveRobot decides this tick.
    EXPECT_EQ(checkRobotCatch(robot.get(), player.get()), 1);
    moveRobot(maze.get(), robot.get(), player.get());
    EXPECT_EQ((At{robot->row, robot->col}), (At{0, 1}));  // right and down tie at 1; right comes first
    EXPECT_EQ(checkRobotCatch(robot.get(), player.get()), 0);
}

TEST(RobotStepping, TeleportIsTheWholeStepAndChainsThroughEveryHole) {
    kit::startHeadless();
    kit::srand(11);
    auto maze = openGrid(5, 5);
    handgrid::putBlackHole(maze.get(), 0, 0);  // under the robot
    handgrid::putBlackHole(maze.get(), 4, 0);
    handgrid::putBlackHole(maze.get(), 2, 4);  // nearest to the player
    handgrid::putPoison(maze.get(), 2, 4);     // no poison check after a teleport
    auto player = handgrid::startPlayer(maze.get());
    player->row = 3;
    player->col = 3;
    auto robot = handgrid::startRobot();
    robot->active = 1;
    // With a delay of 2, each pair of moveRobot calls below is exactly one due step. The one-node
    // path is there to show that a teleport drops it.
    robot->moveDelay = 2;
    robot->path[0] = PathNode{0, 1, 0, 0, 0};
    robot->pathLength = 1;

    const std::uint32_t drawsBefore = kit::randDraws();
    moveRobot(maze.get(), robot.get(), player.get());
    moveRobot(maze.get(), robot.get(), player.get());
    // From (3, 3) the hole at (2, 4) is 1 + 1 = 2 away and the one at (4, 0) is 1 + 3 = 4, so the
    // nearer one is the way out. The hole that was left is used up, the one arrived at stays
    // active, and the robot does not go on through it in the same step.
    EXPECT_EQ((At{robot->row, robot->col}), (At{2, 4}));
    EXPECT_EQ(robot->pathLength, 0);
    EXPECT_EQ(robot->isBoosting, 0);  // the player was 6 away, yet no boost check ran
    EXPECT_EQ(robot->isPoisoned, 0);
    EXPECT_EQ(robot->moveCounter, 0);
    // Going from hole to hole draws no random numbers. An added draw would shift every later
    // random result of a seeded run.
    EXPECT_EQ(kit::randDraws(), drawsBefore);
    EXPECT_EQ(handgrid::activeBlackHoles(), 2);

    // The next due step teleports again, to the last hole left.
    stepTicks(maze.get(), robot.get(), player.get(), 2);
    EXPECT_EQ((At{robot->row, robot->col}), (At{4, 0}));
    EXPECT_EQ(handgrid::activeBlackHoles(), 1);

    // And then through that one to a random cell other than (4, 0).
    stepTicks(maze.get(), robot.get(), player.get(), 2);
    EXPECT_EQ(handgrid::activeBlackHoles(), 0);
    EXPECT_FALSE((At{robot->row, robot->col}) == (At{4, 0}));
    // At least two draws, not exactly two: landing on (4, 0) is ruled out, so picking the cell may
    // take more than one try.
    EXPECT_GE(kit::randDraws(), drawsBefore + 2);
    EXPECT_EQ(robot->pathLength, 0);
}

TEST(RobotCatch, OnlyAnActiveRobotOnThePlayersCellCatches) {
    struct Case {
        std::int32_t active;
        At robot;
        std::int32_t caught;
    };
    // In order: on the player's cell but inactive, active on that cell, in the same row one column
    // off, and in the same column one row off. The last two show that both coordinates have to
    // match.
    const Case cases[] = {{0, {2, 3}, 0}, {1, {2, 3}, 1}, {1, {2, 2}, 0}, {1, {3, 3}, 0}};
    auto maze = openGrid(5, 5);
    auto player = handgrid::startPlayer(maze.get());
    player->row = 2;
    player->col = 3;
    for (const Case& c : cases) {
        auto robot = handgrid::startRobot();
        robot->active = c.active;
        robot->row = c.robot.row;
        robot->col = c.robot.col;
        EXPECT_EQ(checkRobotCatch(robot.get(), player.get()), c.caught)
            << "active " << c.active << " at " << show({c.robot});
    }
}

}  // namespace
