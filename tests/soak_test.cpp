// soak_test.cpp -- whole games headless under random typing, with the world's invariants checked every tick
//
// Each seed plays a run of games on the headless backend while a random typist
// (mapped and unmapped keys, bursts, double taps, held keys, long idles) feeds
// the key queue just ahead of the virtual clock. After every tick the observer
// checks the grid, both actors, the robot's route and the item tables; the
// first violation stops the run and names the seed, game and tick.
//
// SOAK_GAMES sets the number of games (default 200); `make soak` runs 2000.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "kit/kit.h"
#include "loop/game.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

// The typist's own generator: it must not touch the game's one sequence.
struct Typist {
    std::mt19937 gen;
    std::int32_t nextTime = 0;  // time of the last key scheduled

    explicit Typist(std::uint32_t seed) : gen(seed) {}

    int pick(int n) { return static_cast<int>(gen() % static_cast<std::uint32_t>(n)); }

    char mappedKey() {
        static const char kKeys[] = "wasdWASD";
        return kKeys[pick(8)];
    }

    char anyKey() { return static_cast<char>(0x21 + pick(0x7E - 0x21 + 1)); }

    // Schedules one burst of typing after the last key.
    void scheduleBurst() {
        switch (pick(6)) {
            case 0: {  // a long idle, long enough for the robot to be released
                nextTime += 2000 + pick(6000);
                break;
            }
            case 1: {  // a double tap
                char k = mappedKey();
                nextTime += 50 + pick(400);
                kit::headlessAddKey(nextTime, k);
                nextTime += pick(250);
                kit::headlessAddKey(nextTime, k);
                break;
            }
            case 2: {  // a held key: the repeat rate of a keyboard
                char k = mappedKey();
                int n = 3 + pick(20);
                for (int i = 0; i < n; ++i) {
                    nextTime += 30 + pick(5);
                    kit::headlessAddKey(nextTime, k);
                }
                break;
            }
            case 3: {  // a burst typed faster than the game reads
                int n = 2 + pick(10);
                nextTime += pick(100);
                for (int i = 0; i < n; ++i) {
                    nextTime += pick(2);
                    kit::headlessAddKey(nextTime, mappedKey());
                }
                break;
            }
            case 4: {  // stray keys
                int n = 1 + pick(4);
                for (int i = 0; i < n; ++i) {
                    nextTime += pick(60);
                    kit::headlessAddKey(nextTime, anyKey());
                }
                break;
            }
            default: {  // steady walking
                int n = 2 + pick(15);
                for (int i = 0; i < n; ++i) {
                    nextTime += 60 + pick(200);
                    kit::headlessAddKey(nextTime, mappedKey());
                }
                break;
            }
        }
    }

    // Keeps the script at least a few seconds ahead of the clock.
    void keepAhead(std::int32_t now) {
        while (nextTime < now + 5000) scheduleBurst();
    }
};

struct Soak {
    std::uint32_t seed;
    Typist typist;
    std::int32_t gamesWanted;
    std::int32_t gamesEnded = 0;
    std::int32_t counts[3] = {-1, -1, -1};
    std::string failure;

    Soak(std::uint32_t s, std::int32_t games) : seed(s), typist(s * 2654435761u + 1), gamesWanted(games) {}

    bool fail(const TickInfo* info, const std::string& what) {
        char where[96];
        std::snprintf(where, sizeof where, "seed %u game %d tick %d: ", seed, info->game, info->tick);
        failure = where + what;
        return false;
    }

    bool checkGrid(const TickInfo* info, const Maze* maze) {
        if (maze->rows != kRows || maze->cols != kCols) return fail(info, "grid size changed");
        for (int r = 0; r < maze->rows; ++r) {
            for (int c = 0; c < maze->cols; ++c) {
                const Cell& cell = maze->cells[r][c];
                if (c + 1 < maze->cols && cell.walls[kRight] != maze->cells[r][c + 1].walls[kLeft])
                    return fail(info, "unpaired right wall at " + std::to_string(r) + "," + std::to_string(c));
                if (r + 1 < maze->rows && cell.walls[kDown] != maze->cells[r + 1][c].walls[kUp])
                    return fail(info, "unpaired bottom wall at " + std::to_string(r) + "," + std::to_string(c));
                bool entrance = r == 0 && c == 0;
                bool exitCell = r == maze->rows - 1 && c == maze->cols - 1;
                if (r == 0 && cell.walls[kUp] != (entrance ? 0 : 1)) return fail(info, "top border wrong");
                if (r == maze->rows - 1 && cell.walls[kDown] != (exitCell ? 0 : 1))
                    return fail(info, "bottom border wrong");
                if (c == 0 && cell.walls[kLeft] != 1) return fail(info, "left border open");
                if (c == maze->cols - 1 && cell.walls[kRight] != 1) return fail(info, "right border open");
            }
        }
        return true;
    }

    static bool onGrid(const Maze* maze, int r, int c) { return r >= 0 && r < maze->rows && c >= 0 && c < maze->cols; }

    // The open step from (r, c) to an adjacent (nr, nc), or -1.
    static int stepDirection(const Maze* maze, int r, int c, int nr, int nc) {
        for (int d = 0; d < 4; ++d) {
            static const int dr[4] = {-1, 0, 1, 0};
            static const int dc[4] = {0, 1, 0, -1};
            if (r + dr[d] == nr && c + dc[d] == nc) return canMove(maze, r, c, d) ? d : -1;
        }
        return -1;
    }

    bool checkActors(const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
        if (!onGrid(maze, player->row, player->col)) return fail(info, "player off the grid");
        if (!onGrid(maze, robot->row, robot->col)) return fail(info, "robot off the grid");
        if (player->moveSteps < 1 || player->moveSteps > player->baseMoveSteps)
            return fail(info, "moveSteps out of bounds: " + std::to_string(player->moveSteps));
        if (robot->moveDelay < 1 || robot->moveDelay > robot->baseMoveDelay)
            return fail(info, "moveDelay out of bounds: " + std::to_string(robot->moveDelay));
        if (robot->pathLength < 0 || robot->pathLength > kPathCapacity)
            return fail(info, "pathLength out of bounds: " + std::to_string(robot->pathLength));
        int r = robot->row, c = robot->col;
        for (int i = 0; i < robot->pathLength; ++i) {
            int nr = robot->path[i].row, nc = robot->path[i].col;
            if (!onGrid(maze, nr, nc) || stepDirection(maze, r, c, nr, nc) < 0)
                return fail(info, "route step " + std::to_string(i) + " is not an open step");
            r = nr;
            c = nc;
        }
        for (int flag : {player->isPoisoned, player->isBoosting, player->boostCooldown, player->hasSword,
                         robot->active, robot->isPoisoned, robot->isBoosting, robot->boostCooldown,
                         robot->speedDoubled})
            if (flag != 0 && flag != 1) return fail(info, "a flag holds " + std::to_string(flag));
        if (player->isBoosting && !player->boostCooldown) return fail(info, "player boosting without cooldown");
        return true;
    }

    // Every active entry lies on a cell with its flag and id, and every flagged
    // cell has an active entry. Poison may stack on poison, so an active poison
    // entry may share its cell with a later one that owns the cell's id.
    template <typename Item>
    bool checkTable(const TickInfo* info, const Maze* maze, const Item* table, int count, int Cell::*flag,
                    int Cell::*id, bool stacks, const char* kind) {
        for (int i = 0; i < count; ++i) {
            const Item& e = table[i];
            if (!onGrid(maze, e.row, e.col)) return fail(info, std::string(kind) + " entry off the grid");
            const Cell& cell = maze->cells[e.row][e.col];
            if (!e.active) continue;
            if (cell.*flag == 1 && cell.*id == e.id) continue;
            bool shared = false;
            if (stacks)
                for (int j = 0; j < count; ++j)
                    if (j != i && table[j].row == e.row && table[j].col == e.col) shared = true;
            if (!shared) return fail(info, std::string(kind) + " entry " + std::to_string(i) + " not on its cell");
        }
        for (int r = 0; r < maze->rows; ++r) {
            for (int c = 0; c < maze->cols; ++c) {
                const Cell& cell = maze->cells[r][c];
                if (cell.*flag == 0) {
                    if (cell.*id != 0) return fail(info, std::string(kind) + " id without flag");
                    continue;
                }
                bool found = false;
                for (int i = 0; i < count; ++i)
                    if (table[i].active && table[i].row == r && table[i].col == c && table[i].id == cell.*id)
                        found = true;
                if (!found) return fail(info, std::string(kind) + " on a cell without an active entry");
            }
        }
        return true;
    }

    bool checkItems(const TickInfo* info, const Maze* maze) {
        const int now[3] = {blackHoleCount, swordCount, poisonCount};
        for (int k = 0; k < 3; ++k) {
            if (counts[k] >= 0 && now[k] < counts[k]) return fail(info, "an item count shrank");
            counts[k] = now[k];
        }
        if (!checkTable(info, maze, blackHoles, blackHoleCount, &Cell::hasBlackHole, &Cell::blackHoleId, false,
                        "black hole"))
            return false;
        if (!checkTable(info, maze, swords, swordCount, &Cell::hasSword, &Cell::swordId, false, "sword"))
            return false;
        if (!checkTable(info, maze, poisons, poisonCount, &Cell::hasPoison, &Cell::poisonId, true, "poison"))
            return false;
        for (int r = 0; r < maze->rows; ++r)
            for (int c = 0; c < maze->cols; ++c)
                if (maze->cells[r][c].hasBlackHole && maze->cells[r][c].hasSword)
                    return fail(info, "a black hole and a sword share a cell");
        return true;
    }

    int tick(const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
        typist.keepAhead(kit::clock());
        // A game that never ends means the loop lost its way; real games end
        // within minutes of virtual time because the robot hunts an idle player.
        if (info->tick > 200000) {
            fail(info, "game does not end");
            return 0;
        }
        if (!checkGrid(info, maze) || !checkActors(info, maze, player, robot) || !checkItems(info, maze)) return 0;
        return 1;
    }
};

int onGame(void*, std::int32_t, const Maze*, const Player*, const Robot*) { return 1; }

int onTick(void* ctx, const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
    return static_cast<Soak*>(ctx)->tick(info, maze, player, robot);
}

int onEnded(void* ctx, std::int32_t) {
    Soak* soak = static_cast<Soak*>(ctx);
    ++soak->gamesEnded;
    return soak->gamesEnded < soak->gamesWanted ? 1 : 0;
}

int gamesFromEnvironment() {
    const char* s = std::getenv("SOAK_GAMES");
    int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 200;
}

TEST(Soak, RandomTypingKeepsTheWorldSound) {
    const int totalGames = gamesFromEnvironment();
    const int gamesPerSeed = 10;
    int played = 0;
    for (std::uint32_t seed = 1; played < totalGames; ++seed) {
        int games = std::min(gamesPerSeed, totalGames - played);
        Soak soak(seed, games);
        kit::startHeadless();
        soak.typist.keepAhead(0);
        GameHooks hooks{&soak, onGame, onTick, onEnded};
        GameOptions options{1, seed, &hooks};
        runGames(&options);
        ASSERT_EQ(soak.failure, "");
        ASSERT_EQ(soak.gamesEnded, games) << "seed " << seed << " stopped early";
        played += games;
    }
    EXPECT_EQ(played, totalGames);
}

}  // namespace
