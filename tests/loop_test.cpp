// loop_test.cpp -- the game loop on the headless backend: countdown, release, keys and endings
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "loop/game.h"
#include "support/grid_search.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

struct TickSeen {
    TickInfo info;
    std::int32_t clock;  // at the end of the tick, before its sleep
    std::int32_t playerRow, playerCol;
    std::int32_t robotRow, robotCol, robotActive, robotCounter;
};

struct GameSeen {
    std::int32_t game;
    std::int32_t clock;
    std::int32_t playerRow, playerCol;
    std::int32_t robotRow, robotCol, robotActive, robotCounter, robotDelay, robotPath;
};

// Watches a run and stops it after a number of ticks or endings; `act` may
// type keys or let virtual time pass at the end of a tick.
struct Watcher {
    std::int32_t stopAfterTicks = 0;  // 0: no limit
    std::int32_t stopAfterGames = 0;
    void (*act)(Watcher* self, const TickInfo* info, const Player* player) = nullptr;
    std::int64_t value = 0;  // for act
    const Maze* maze = nullptr;
    std::vector<GameSeen> games;
    std::vector<TickSeen> ticks;
    std::vector<std::int32_t> endedAt;  // clock when each ending's flash returned
};

int watchGame(void* ctx, std::int32_t game, const Maze* maze, const Player* player, const Robot* robot) {
    Watcher* w = static_cast<Watcher*>(ctx);
    w->maze = maze;
    w->games.push_back({game, kit::clock(), player->row, player->col, robot->row, robot->col, robot->active,
                        robot->moveCounter, robot->moveDelay, robot->pathLength});
    return 1;
}

int watchTick(void* ctx, const TickInfo* info, const Maze*, const Player* player, const Robot* robot) {
    Watcher* w = static_cast<Watcher*>(ctx);
    w->ticks.push_back({*info, kit::clock(), player->row, player->col, robot->row, robot->col, robot->active,
                        robot->moveCounter});
    if (w->act != nullptr) w->act(w, info, player);
    return w->stopAfterTicks == 0 || static_cast<std::int32_t>(w->ticks.size()) < w->stopAfterTicks;
}

int watchEnded(void* ctx, std::int32_t game) {
    Watcher* w = static_cast<Watcher*>(ctx);
    w->endedAt.push_back(kit::clock());
    return w->stopAfterGames == 0 || game < w->stopAfterGames;
}

// Plays from a fresh headless backend with the keys typed at the given times,
// each tick paced at tickMs. The bare loop of 10 ms sleeps unless asked.
void play(Watcher* w, std::uint32_t seed, const std::vector<std::pair<std::int32_t, int>>& keys,
          std::int32_t tickMs = kMinTickMs) {
    kit::startHeadless();
    for (const auto& key : keys) kit::headlessAddKey(key.first, key.second);
    GameHooks hooks{w, watchGame, watchTick, watchEnded};
    GameOptions options{1, seed, &hooks, tickMs};
    EXPECT_EQ(runGames(&options), 0);
}

bool holdsItem(const Maze* maze, int row, int col) {
    const Cell& cell = maze->cells[row][col];
    return cell.hasBlackHole || cell.hasSword || cell.hasPoison;
}

// A seed whose first maze lets the player step from the entrance onto an
// empty cell, and the key for that step. The first maze depends on the
// seed alone, so a dry run that stops at once finds it.
struct OpeningMove {
    std::uint32_t seed;
    int key;
};
OpeningMove findOpeningMove(bool wantRight) {
    for (std::uint32_t seed = 1;; ++seed) {
        Watcher w;
        w.stopAfterTicks = 1;
        play(&w, seed, {});
        const Maze* maze = w.maze;
        if (wantRight && canMove(maze, 0, 0, kRight) && !holdsItem(maze, 0, 1)) return {seed, 'd'};
        if (!wantRight && canMove(maze, 0, 0, kDown) && !holdsItem(maze, 1, 0)) return {seed, 's'};
    }
}

TEST(Countdown, ValueForTheTimeSinceTheFirstMove) {
    const std::int32_t cases[][2] = {{0, 0},    {1, 5},    {1000, 5}, {1001, 4}, {2000, 4}, {2001, 3},
                                     {3000, 3}, {3001, 2}, {4000, 2}, {4001, 1}, {5000, 1}, {5999, 1},
                                     {6000, 0}, {9000, 0}, {-1, 0},   {-999, 0}, {-1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(countdownFor(c[0]), c[1]) << c[0] << " ms";
}

// The time of the first key in most runs: ticks are 10 ms apart, so tick
// 31 begins at that time and moves. Later than the 200 ms within which a
// move would count as a double tap of the last move of the program (at 0).
constexpr std::int32_t kFirstKey = 300;
constexpr std::size_t kFirstKeyTick = 30;  // index in Watcher::ticks

// After the tick of the first key, lets time pass so that the next tick
// begins exactly `value` ms after that move began.
void waitAfterFirstMove(Watcher* w, const TickInfo*, const Player*) {
    if (w->ticks.size() != kFirstKeyTick + 1) return;
    kit::Sleep(kFirstKey + static_cast<std::int32_t>(w->value) - 10 - kit::clock());
}

TEST(Countdown, ShownFromTheFirstMoveAndReleaseWhenDue) {
    OpeningMove opening = findOpeningMove(true);
    struct Case {
        std::int32_t elapsed, shown, released;
    } cases[] = {{50, 5, 0},   {1000, 5, 0}, {1001, 4, 0}, {2000, 4, 0}, {2001, 3, 0},
                 {3000, 3, 0}, {3001, 2, 0}, {4000, 2, 0}, {4001, 1, 0}, {4999, 1, 0},
                 {5000, 1, 1}, {5999, 1, 1}, {6000, 0, 1}, {7500, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " ms after the first move");
        Watcher w;
        w.stopAfterTicks = kFirstKeyTick + 2;
        w.act = waitAfterFirstMove;
        w.value = c.elapsed;
        play(&w, opening.seed, {{kFirstKey, opening.key}});
        ASSERT_EQ(w.ticks.size(), kFirstKeyTick + 2);
        EXPECT_EQ(w.games[0].clock, 0);
        const TickSeen& moved = w.ticks[kFirstKeyTick];
        ASSERT_EQ(moved.playerRow + moved.playerCol, 1) << "the opening move was refused";
        EXPECT_EQ(w.ticks[kFirstKeyTick - 1].playerRow + w.ticks[kFirstKeyTick - 1].playerCol, 0);
        EXPECT_EQ(moved.info.countdownValue, 0);  // the move comes after the frame
        const TickSeen& next = w.ticks[kFirstKeyTick + 1];
        EXPECT_EQ(next.clock, kFirstKey + c.elapsed);
        EXPECT_EQ(next.info.countdownValue, c.shown);
        EXPECT_EQ(next.robotActive, c.released);
        // Released robots step in the same tick: the counter has counted it.
        EXPECT_EQ(next.robotCounter, c.released);
    }
}

TEST(Countdown, RunsDownTickByTickUntilTheRelease) {
    OpeningMove opening = findOpeningMove(false);
    Watcher w;
    w.stopAfterTicks = 600;
    play(&w, opening.seed, {{kFirstKey, opening.key}});
    ASSERT_GT(w.ticks[kFirstKeyTick].playerRow, 0);
    // No key after the first: each later tick begins 40 + 10 k ms after it.
    int releasedAt = 0;
    for (std::size_t i = kFirstKeyTick + 1; i < w.ticks.size() && releasedAt == 0; ++i) {
        const TickSeen& t = w.ticks[i];
        std::int32_t elapsed = 40 + 10 * static_cast<std::int32_t>(i - kFirstKeyTick);
        ASSERT_EQ(t.clock, kFirstKey + elapsed);
        EXPECT_EQ(t.info.countdownValue, countdownFor(elapsed)) << "tick " << t.info.tick;
        if (t.robotActive) releasedAt = t.info.tick;
        EXPECT_EQ(t.robotActive, elapsed >= 5000 ? 1 : 0) << "tick " << t.info.tick;
    }
    EXPECT_EQ(releasedAt, 527);  // 40 + 10 * 496 = 5000 after the move of tick 31
    EXPECT_EQ(w.ticks[527].info.countdownValue, 0);
}

// Lets 490 ms pass after every tick, 500 from tick to tick.
void idle(Watcher*, const TickInfo*, const Player*) {
    kit::Sleep(490);
}

TEST(Keys, RefusedMovesDoNotStartTheTimer) {
    // Up and left from the entrance always leave the grid.
    Watcher w;
    w.stopAfterTicks = 15;
    w.act = idle;
    play(&w, 3, {{0, 'w'}, {0, 'a'}, {0, 'W'}, {0, 'A'}, {2500, 'w'}});
    for (const TickSeen& t : w.ticks) {
        ASSERT_EQ(t.playerRow, 0);
        ASSERT_EQ(t.playerCol, 0);
        ASSERT_EQ(t.info.countdownValue, 0) << "tick " << t.info.tick;
        ASSERT_EQ(t.robotActive, 0) << "tick " << t.info.tick;
    }
    EXPECT_EQ(w.ticks.back().clock, 7000);  // refused keys take no time

    // A wall in the way refuses the same; then an open step starts the timer.
    OpeningMove opening = findOpeningMove(true);
    Watcher walled;
    walled.stopAfterTicks = kFirstKeyTick + 3;
    play(&walled, opening.seed, {{kFirstKey, 'w'}, {kFirstKey, opening.key}});
    EXPECT_EQ(walled.ticks[kFirstKeyTick].playerCol, 0);
    EXPECT_EQ(walled.ticks[kFirstKeyTick].clock, kFirstKey);
    EXPECT_EQ(walled.ticks[kFirstKeyTick + 1].info.countdownValue, 0);
    EXPECT_EQ(walled.ticks[kFirstKeyTick + 1].playerCol, 1);
    // The next tick at 10 ms, then 5 frames of 8 ms.
    EXPECT_EQ(walled.ticks[kFirstKeyTick + 1].clock, kFirstKey + 50);
    EXPECT_EQ(walled.ticks[kFirstKeyTick + 2].info.countdownValue, 5);
}

TEST(Keys, OnlyTheEightMovementKeysMove) {
    OpeningMove right = findOpeningMove(true);
    OpeningMove down = findOpeningMove(false);
    struct Case {
        OpeningMove opening;
        int key;
        int moves;  // 1: the key steps onto the opening's cell
    } cases[] = {{right, 'd', 1},  {right, 'D', 1},  {down, 's', 1},   {down, 'S', 1},
                 {right, 'x', 0},  {right, 'e', 0},  {right, 'l', 0},  {right, '6', 0},
                 {right, 0x1B, 0}, {right, 0x84, 0}, {right, 0xE4, 0}, {right, ' ', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key code " << c.key);
        Watcher w;
        w.stopAfterTicks = kFirstKeyTick + 2;
        // Behind a key that should be dropped, the opening move.
        std::vector<std::pair<std::int32_t, int>> keys{{kFirstKey, c.key}};
        if (!c.moves) keys.push_back({kFirstKey, c.opening.key});
        play(&w, c.opening.seed, keys);
        ASSERT_EQ(w.ticks.size(), kFirstKeyTick + 2);
        const TickSeen& first = w.ticks[kFirstKeyTick];
        EXPECT_EQ(first.playerRow + first.playerCol == 1, c.moves == 1);
        // A dropped key takes no time and leaves the next key for the next tick.
        EXPECT_EQ(first.clock, kFirstKey + (c.moves ? 40 : 0));
        EXPECT_EQ(w.ticks[kFirstKeyTick + 1].playerRow + w.ticks[kFirstKeyTick + 1].playerCol, 1);
    }
}

// Steps the player one cell along a shortest route to the exit at each tick,
// avoiding black holes where it can.
void headForExit(Watcher* w, const TickInfo*, const Player* player) {
    const Maze* maze = w->maze;
    const char keys[4] = {'w', 'd', 's', 'a'};
    for (int avoidHoles = 1; avoidHoles >= 0; --avoidHoles) {
        // Distances to the exit, breadth first from it.
        const gridsearch::Reach toExit = gridsearch::breadthFirst(
            maze, maze->endRow, maze->endCol,
            [&](std::int32_t r, std::int32_t c) { return !(avoidHoles && maze->cells[r][c].hasBlackHole); });
        int here = toExit.distAt(player->row, player->col);
        if (here <= 0) continue;
        for (int d = 0; d < 4; ++d) {
            if (!canMove(maze, player->row, player->col, d)) continue;
            if (toExit.distAt(player->row + kDRow[d], player->col + kDCol[d]) == here - 1) {
                kit::headlessAddKey(kit::clock(), keys[d]);
                return;
            }
        }
    }
}

TEST(Endings, AWinGoesStraightToTheFlashAndTheNextGame) {
    Watcher w;
    w.stopAfterGames = 2;
    w.stopAfterTicks = 20000;
    w.act = headForExit;
    play(&w, 5, {});
    ASSERT_EQ(w.endedAt.size(), 2u);
    ASSERT_EQ(w.games.size(), 2u);
    std::size_t firstEnd = 0;
    while (w.ticks[firstEnd].info.end == kEndNone) ++firstEnd;
    const TickSeen& won = w.ticks[firstEnd];
    ASSERT_EQ(won.info.end, kEndWon) << "the robot caught the runner";
    EXPECT_EQ(won.info.game, 1);
    EXPECT_EQ(won.playerRow, 29);
    EXPECT_EQ(won.playerCol, 34);
    // No 10 ms sleep: the win flash alone lies between the tick and the next game.
    EXPECT_EQ(w.endedAt[0] - won.clock, 750);
    EXPECT_EQ(w.games[1].clock, w.endedAt[0]);
    const TickSeen& next = w.ticks[firstEnd + 1];
    EXPECT_EQ(next.info.game, 2);
    EXPECT_EQ(next.info.tick, 1);
    // The new game: both back on the entrance, the robot waiting, its counter kept.
    const GameSeen& second = w.games[1];
    EXPECT_EQ(second.playerRow + second.playerCol, 0);
    EXPECT_EQ(second.robotRow + second.robotCol, 0);
    EXPECT_EQ(second.robotActive, 0);
    EXPECT_EQ(second.robotDelay, 6);
    EXPECT_EQ(second.robotPath, 0);
    EXPECT_EQ(second.robotCounter, won.robotCounter);
    EXPECT_EQ(next.info.countdownValue, 0);
    for (std::size_t i = 1; i < firstEnd; ++i) {
        EXPECT_EQ(w.ticks[i].info.tick, w.ticks[i - 1].info.tick + 1);
    }
}

TEST(Endings, ACatchEndsTheGameAsLost) {
    // One step off the entrance, then the player waits for the robot.
    OpeningMove opening = findOpeningMove(true);
    Watcher w;
    w.stopAfterGames = 1;
    w.stopAfterTicks = 5000;
    play(&w, opening.seed, {{kFirstKey, opening.key}});
    ASSERT_EQ(w.endedAt.size(), 1u);
    const TickSeen& lost = w.ticks.back();
    EXPECT_EQ(lost.info.end, kEndLost);
    EXPECT_EQ(lost.robotActive, 1);
    EXPECT_EQ(lost.robotRow, lost.playerRow);
    EXPECT_EQ(lost.robotCol, lost.playerCol);
    EXPECT_EQ(w.endedAt[0] - lost.clock, 1500);
    for (std::size_t i = 0; i + 1 < w.ticks.size(); ++i) ASSERT_EQ(w.ticks[i].info.end, kEndNone);
}

// ---- the paced tick ----------------------------------------------------------

// What lies on the cell one step from the entrance.
enum class Onto { kEmpty, kSword, kBlackHole };

// A seed whose first maze lets the player step from the entrance (right or
// down) onto the wanted kind of cell, and the key for that step.
OpeningMove findStepOnto(Onto want) {
    for (std::uint32_t seed = 1; seed < 20000; ++seed) {
        Watcher w;
        w.stopAfterTicks = 1;
        play(&w, seed, {});
        const Maze* maze = w.maze;
        const int steps[2][3] = {{0, 1, 'd'}, {1, 0, 's'}};
        for (const auto& step : steps) {
            if (!canMove(maze, 0, 0, step[0] == 0 ? kRight : kDown)) continue;
            const Cell& cell = maze->cells[step[0]][step[1]];
            bool fits = want == Onto::kSword       ? cell.hasSword != 0
                        : want == Onto::kBlackHole ? cell.hasBlackHole != 0
                                                   : !holdsItem(maze, step[0], step[1]);
            if (fits) return {seed, step[2]};
        }
    }
    ADD_FAILURE() << "no seed steps onto the wanted cell";
    return {1, 'd'};
}

TEST(PacedTick, TheClosingSleepFillsTheTickToItsPaceAndIsNeverUnder10Ms) {
    const OpeningMove empty = findStepOnto(Onto::kEmpty);
    const OpeningMove sword = findStepOnto(Onto::kSword);
    const OpeningMove hole = findStepOnto(Onto::kBlackHole);
    // The key comes at 300 ms, a tick start at every pace below: the ticks
    // before it have nothing to do and last exactly the pace.
    struct Case {
        const char* what;
        std::int32_t tickMs;
        const OpeningMove* opening;  // null: no key
        bool back;                   // a second key at once: the step back, boosted
        std::int32_t inTick;         // sleeping inside the measured tick
        std::int32_t lasts;          // from its start to the next tick's
    } cases[] = {
        {"no key", 10, nullptr, false, 0, 10},
        {"no key", 30, nullptr, false, 0, 30},
        {"no key", 100, nullptr, false, 0, 100},
        {"a move (5 frames of 8 ms)", 10, &empty, false, 40, 50},
        {"a move (5 frames of 8 ms)", 30, &empty, false, 40, 40 + 10},
        {"a move (5 frames of 8 ms)", 50, &empty, false, 40, 50},
        {"a move (5 frames of 8 ms)", 60, &empty, false, 40, 60},
        {"a move (5 frames of 8 ms)", 100, &empty, false, 40, 100},
        {"a boosted move (3 frames)", 10, &empty, true, 24, 34},
        {"a boosted move (3 frames)", 30, &empty, true, 24, 24 + 10},
        {"a boosted move (3 frames)", 50, &empty, true, 24, 50},
        {"a move onto a sword", 30, &sword, false, 40 + 1500, 40 + 1500 + 10},
        {"a move onto a sword", 100, &sword, false, 40 + 1500, 40 + 1500 + 10},
        {"a move into a black hole", 30, &hole, false, 40 + 250, 40 + 250 + 10},
        {"a move into a black hole", 100, &hole, false, 40 + 250, 40 + 250 + 10},
    };
    constexpr std::int32_t kKeyAt = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " at a pace of " << c.tickMs << " ms");
        const std::size_t keyTick = static_cast<std::size_t>(kKeyAt / c.tickMs);
        const std::size_t measured = keyTick + (c.back ? 1 : 0);
        std::vector<std::pair<std::int32_t, int>> keys;
        std::uint32_t seed = 1;
        if (c.opening != nullptr) {
            seed = c.opening->seed;
            keys.push_back({kKeyAt, c.opening->key});
            if (c.back) keys.push_back({kKeyAt, c.opening->key == 'd' ? 'a' : 'w'});
        }
        Watcher w;
        w.stopAfterTicks = static_cast<std::int32_t>(measured) + 3;
        play(&w, seed, keys, c.tickMs);
        ASSERT_EQ(w.ticks.size(), measured + 3);
        for (std::size_t i = 1; i < keyTick; ++i) {
            ASSERT_EQ(w.ticks[i].clock - w.ticks[i - 1].clock, c.tickMs) << "idle tick " << i;
        }
        const std::int32_t start = w.ticks[measured].clock - c.inTick;
        if (!c.back) {
            EXPECT_EQ(start, kKeyAt);
        }
        if (c.opening != nullptr) {
            EXPECT_NE(w.ticks[measured].playerRow + w.ticks[measured].playerCol,
                      w.ticks[measured - 1].playerRow + w.ticks[measured - 1].playerCol)
                << "the measured tick made no move";
        }
        EXPECT_EQ(w.ticks[measured + 1].clock - start, c.lasts);
        // The next tick has nothing to do again and lasts the pace.
        EXPECT_EQ(w.ticks[measured + 2].clock - w.ticks[measured + 1].clock, c.tickMs);
    }
}

}  // namespace
