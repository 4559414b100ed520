// keys_fuzz.cpp -- raw bytes typed into a running game, with the world's invariants checked every tick
//
// Byte i of the input is typed at 25 * i ms, whatever its value (the key queue
// takes any code 0..255); the game then runs for 300 ticks over as many games
// as it takes, on the headless backend, seeded from the input's length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kit/host.h"
#include "kit/kit.h"
#include "loop/game.h"
#include "support/world_invariants.h"

namespace {

constexpr std::int32_t kTicks = 300;

struct Run {
    WorldChecker checker;
    std::int32_t ticks = 0;
};

int onTick(void* ctx, const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
    Run* run = static_cast<Run*>(ctx);
    if (!run->checker.check(info, maze, player, robot)) {
        std::fprintf(stderr, "%s\n", run->checker.failure.c_str());
        std::abort();
    }
    return ++run->ticks < kTicks ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    kit::startHeadless();
    for (std::size_t i = 0; i < size; ++i) kit::headlessAddKey(static_cast<std::int32_t>(25 * i), data[i]);
    Run run;
    run.checker.seed = static_cast<std::uint32_t>(size);
    GameHooks hooks{&run, nullptr, onTick, nullptr};
    GameOptions options{1, run.checker.seed, &hooks, kDefaultTickMs};
    runGames(&options);
    return 0;
}
