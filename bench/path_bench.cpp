// path_bench.cpp -- the robot's route search against a plain breadth-first search of the same grid
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "kit/kit.h"
#include "robot/path.h"
#include "world/actors.h"
#include "world/maze.h"

namespace {

// One slot per cell of the largest grid is enough, since a breadth-first route visits no cell
// twice. Entries run from the goal back towards the start, and the start itself is left out.
struct Route {
    std::int32_t rows[kMaxRows * kMaxCols];
    std::int32_t cols[kMaxRows * kMaxCols];
    std::int32_t length;
};

// The floor: breadth-first from (r0, c0) to (r1, c1) over the same walls
// (the wall of the cell being left), writing the route the same way round.
std::int32_t breadthFirst(const Maze* maze, std::int32_t r0, std::int32_t c0, std::int32_t r1,
                          std::int32_t c1, Route* route) {
    // A cell is marked when it is queued, not when it is taken out, so it enters the queue at most
    // once and the flat array never needs to wrap.
    std::int32_t seen[kMaxRows][kMaxCols] = {};
    std::int32_t parent[kMaxRows][kMaxCols];
    std::int32_t queue[kMaxRows * kMaxCols];
    std::int32_t head = 0;
    std::int32_t tail = 0;
    // Cells are packed with kMaxCols as the stride, whatever the maze's own width, and the
    // divisions below must use the same one: with a stride of 50, (2, 3) packs to 103, and 103 /
    // 50 and 103 % 50 give it back.
    queue[tail++] = r0 * kMaxCols + c0;
    seen[r0][c0] = 1;
    parent[r0][c0] = -1;
    while (head < tail) {
        const std::int32_t at = queue[head++];
        const std::int32_t r = at / kMaxCols;
        const std::int32_t c = at % kMaxCols;
        if (r == r1 && c == c1) {
            route->length = 0;
            // Stops before the start is written, so its parent of -1 is never used as an index;
            // when start and goal are the same cell the length stays 0.
            for (std::int32_t p = at; p != r0 * kMaxCols + c0; p = parent[p / kMaxCols][p % kMaxCols]) {
                route->rows[route->length] = p / kMaxCols;
                route->cols[route->length] = p % kMaxCols;
                ++route->length;
            }
            return 1;
        }
        for (std::int32_t d = 0; d < 4; ++d) {
            const std::int32_t nr = r + kDRow[d];
            const std::int32_t nc = c + kDCol[d];
            // Has to come before the next test, which indexes seen with nr and nc.
            if (nr < 0 || nr >= maze->rows || nc < 0 || nc >= maze->cols) continue;
            if (seen[nr][nc] || maze->cells[r][c].walls[d]) continue;
            seen[nr][nc] = 1;
            parent[nr][nc] = at;
            queue[tail++] = nr * kMaxCols + nc;
        }
    }
    return 0;
}

// Only the outer border is walled, so a shortest corner-to-corner route takes (rows - 1) + (cols -
// 1) steps; a 3 x 4 grid would need 5.
std::unique_ptr<Maze> openMaze() {
    auto maze = std::make_unique<Maze>();  // value-initialised: no items anywhere
    maze->rows = kRows;
    maze->cols = kCols;
    maze->cellSize = kCellSize;
    maze->endRow = kRows - 1;
    maze->endCol = kCols - 1;
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            Cell* cell = &maze->cells[r][c];
            cell->walls[kUp] = r == 0 ? 1 : 0;
            cell->walls[kRight] = c == maze->cols - 1 ? 1 : 0;
            cell->walls[kDown] = r == maze->rows - 1 ? 1 : 0;
            cell->walls[kLeft] = c == 0 ? 1 : 0;
        }
    }
    return maze;
}

std::unique_ptr<Maze> generatedMaze() {
    auto maze = std::make_unique<Maze>();
    // A fixed seed, set before the maze is generated, keeps runs comparable.
    kit::srand(20261218);
    initMaze(maze.get(), kRows, kCols, kCellSize);
    generateMaze(maze.get());
    return maze;
}

// Times both searches on the same grid in every iteration; the reported time
// is the route search's, and `ratio` is its total over the floor's.
void runAgainstFloor(benchmark::State& state, const Maze* maze) {
    auto robot = std::make_unique<Robot>();
    initRobot(robot.get());
    auto route = std::make_unique<Route>();
    double searchSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(findPathWithPoison(maze, robot.get(), maze->endRow, maze->endCol));
        // Ends the search's interval and starts the floor's, so nothing between the two goes
        // uncounted.
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(breadthFirst(maze, 0, 0, maze->endRow, maze->endCol, route.get()));
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        const double search = std::chrono::duration<double>(t1 - t0).count();
        searchSeconds += search;
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(search);
    }
    // A ratio of totals, not a mean of per-iteration ratios: 6 ms of search over 4 ms of floor
    // gives 1.5.
    state.counters["ratio"] = floorSeconds > 0.0 ? searchSeconds / floorSeconds : 0.0;
    state.counters["pathLength"] = robot->pathLength;
    state.counters["floorLength"] = route->length;
}

void BM_OpenGridCornerToCorner(benchmark::State& state) {
    auto maze = openMaze();
    runAgainstFloor(state, maze.get());
}
// Manual time makes the library report what SetIterationTime was given; otherwise the floor's
// share would be counted too.
BENCHMARK(BM_OpenGridCornerToCorner)->UseManualTime();

void BM_GeneratedMazeCornerToCorner(benchmark::State& state) {
    auto maze = generatedMaze();
    runAgainstFloor(state, maze.get());
}
BENCHMARK(BM_GeneratedMazeCornerToCorner)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
