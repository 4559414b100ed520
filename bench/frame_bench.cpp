// frame_bench.cpp -- composing a busy frame, whole and as a typical tick, against clearing and filling a
// buffer with memset
//
// One iteration composes a whole frame into the back buffer (drawMazeToBuffer)
// of a busy scene: a carved maze, 10 black holes, 3 swords and 6 poisons,
// both actors with all three rings and every panel line in a coloured state.
// The floor, timed in the same iterations, clears the buffer and fills it
// again with memset, the least any frame composition could cost. The counter
// `ratio` is the composition's fastest time over the floor's fastest, the two
// taken by turns in the same iterations (`median_ratio`: the medians').
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "support/hand_grid.h"
#include "world/actors.h"
#include "world/constants.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

Maze maze;
Player player;
Robot robot;

void buildBusyScene() {
    kit::startHeadless();
    kit::initgraph(kWindowWidth, kWindowHeight, 0);
    if (pBackBuffer == nullptr) pBackBuffer = new kit::IMAGE(kWindowWidth, kWindowHeight);
    kit::srand(7);
    initMaze(&maze, kRows, kCols, kCellSize);
    generateMaze(&maze);
    for (std::int32_t r = 0; r < kRows; ++r) {
        for (std::int32_t c = 0; c < kCols; ++c) {
            Cell* cell = &maze.cells[r][c];
            cell->hasBlackHole = cell->hasSword = cell->hasPoison = 0;
        }
    }
    initBlackHoles();
    initSwords();
    initPoisons();
    // Items on distinct cells spread over the maze, in the tables and the cells.
    for (std::int32_t i = 0; i < 10; ++i) handgrid::putBlackHole(&maze, 2 + 3 * i, (4 + 7 * i) % kCols);
    for (std::int32_t i = 0; i < 3; ++i) handgrid::putSword(&maze, 5 + 8 * i, 30 - 9 * i);
    for (std::int32_t i = 0; i < 6; ++i) handgrid::putPoison(&maze, 1 + 5 * i, 2 + 5 * i);

    initPlayer(&player, &maze);
    initRobot(&robot);
    initPlayerImage(&player);
    initRobotImage(&robot);
    player.row = 12;
    player.col = 15;
    player.hasSword = player.isPoisoned = player.isBoosting = player.boostCooldown = 1;
    player.boostStart = player.cooldownStart = 0;
    player.boostDuration = 3000;
    player.cooldownDuration = 10000;
    robot.active = 1;
    robot.row = 14;
    robot.col = 16;
    robot.speedDoubled = robot.isPoisoned = robot.isBoosting = 1;
}

double fastestUs(const std::vector<double>& samples) {
    return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end());
}

double medianUs(std::vector<double>* samples) {
    if (samples->empty()) return 0;
    const auto mid = samples->begin() + static_cast<std::ptrdiff_t>(samples->size() / 2);
    std::nth_element(samples->begin(), mid, samples->end());
    return *mid;
}

// Times compose() against the floor of a memset clear and fill of floorBuffer
// in the same iterations (before() runs untimed first) and reports the
// fastest of each and their ratio: a time slice lost to another process
// spoils one sample, not the figure.
template <typename Before, typename Compose>
void timeAgainstMemset(benchmark::State& state, std::uint32_t* floorBuffer, Before before, Compose compose) {
    using Clock = std::chrono::steady_clock;
    const std::size_t bytes = static_cast<std::size_t>(kWindowWidth) * kWindowHeight * sizeof(std::uint32_t);
    std::vector<double> composeUs;
    std::vector<double> floorUs;
    for (auto _ : state) {
        before();
        const auto t0 = Clock::now();
        compose();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memset(floorBuffer, 0, bytes);
        std::memset(floorBuffer, 0x55, bytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        composeUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        floorUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    // The fastest of each: another process's time slices and a busy
    // machine's cache misses only ever add time, so the least time of each
    // side moves less with the load than its median does. The medians are
    // kept beside them.
    const double c = fastestUs(composeUs);
    const double f = fastestUs(floorUs);
    const double cm = medianUs(&composeUs);
    const double fm = medianUs(&floorUs);
    state.counters["compose_us"] = c;
    state.counters["memset_us"] = f;
    state.counters["ratio"] = f > 0 ? c / f : 0;
    state.counters["median_ratio"] = fm > 0 ? cm / fm : 0;
}

// The whole composition; the floor clears and fills the back buffer itself.
void BM_ComposeBusyFrame(benchmark::State& state) {
    buildBusyScene();
    setWholeFrames(1);
    timeAgainstMemset(
        state, pBackBuffer->pixels(), [] {}, [] { drawMazeToBuffer(&maze, &player, &robot, 1, 3); });
}
BENCHMARK(BM_ComposeBusyFrame)->UseRealTime();

// A tick of the chase as most ticks are: the same busy scene, the robot one
// cell further each tick (back and forth along a row), the glyphs' sparkles
// drawn anew, composed from what changed since the last frame. The floor is
// the same memset clear and fill, of a buffer of the frame's size.
void BM_ComposeTypicalTick(benchmark::State& state) {
    buildBusyScene();
    setWholeFrames(0);
    std::vector<std::uint32_t> floorBuffer(static_cast<std::size_t>(kWindowWidth) * kWindowHeight);
    drawMazeToBuffer(&maze, &player, &robot, 0, 0);
    const CompositionCounts before = compositionCounts();
    std::int32_t step = 0;
    timeAgainstMemset(
        state, floorBuffer.data(),
        [&step] {
            robot.col = 16 + (step < 8 ? step : 16 - step);
            step = (step + 1) % 16;
        },
        [] { drawMazeToBuffer(&maze, &player, &robot, 0, 0); });
    state.counters["whole_frames"] = static_cast<double>(compositionCounts().whole - before.whole);
}
BENCHMARK(BM_ComposeTypicalTick)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
