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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "kit/host.h"
#include "kit/kit.h"
#include "loop/game.h"
#include "support/world_invariants.h"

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
    WorldChecker checker;
    Typist typist;
    std::int32_t gamesWanted;
    std::int32_t gamesEnded = 0;

    Soak(std::uint32_t s, std::int32_t games) : typist(s * 2654435761u + 1), gamesWanted(games) {
        checker.seed = s;
    }

    int tick(const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
        typist.keepAhead(kit::clock());
        // A game that never ends means the loop lost its way; real games end
        // within minutes of virtual time because the robot hunts an idle player.
        if (info->tick > 200000) {
            checker.fail(info, "game does not end");
            return 0;
        }
        return checker.check(info, maze, player, robot) ? 1 : 0;
    }
};

int onGame(void*, std::int32_t, const Maze*, const Player*, const Robot*) {
    return 1;
}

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

// The games are split into blocks of seeds, so that CTest can run the blocks
// side by side as shards of this program.
constexpr int kBlocks = 20;
constexpr int kGamesPerSeed = 10;

class SoakBlock : public ::testing::TestWithParam<int> {};

TEST_P(SoakBlock, RandomTypingKeepsTheWorldSound) {
    const int block = GetParam();
    const int total = gamesFromEnvironment();
    const int games = total / kBlocks + (block < total % kBlocks ? 1 : 0);
    int played = 0;
    for (std::uint32_t seed = 1000u * block + 1; played < games; ++seed) {
        int n = std::min(kGamesPerSeed, games - played);
        Soak soak(seed, n);
        kit::startHeadless();
        soak.typist.keepAhead(0);
        GameHooks hooks{&soak, onGame, onTick, onEnded};
        GameOptions options{1, seed, &hooks, kDefaultTickMs};
        runGames(&options);
        ASSERT_EQ(soak.checker.failure, "");
        ASSERT_EQ(soak.gamesEnded, n) << "seed " << seed << " stopped early";
        played += n;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakBlock, ::testing::Range(0, kBlocks));

}  // namespace
