// hand_grid.h -- hand-built grids, items and actors for the tests and benchmarks
#pragma once

#include <cstdint>
#include <memory>

#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace handgrid {

// A rows x cols grid with every inner wall open and the outer border closed,
// entrance (0, 0), exit (rows - 1, cols - 1), no items; the item tables are
// emptied too.
inline std::unique_ptr<Maze> openGrid(std::int32_t rows, std::int32_t cols) {
    auto maze = std::make_unique<Maze>();
    maze->rows = rows;
    maze->cols = cols;
    maze->cellSize = 28;
    maze->startRow = 0;
    maze->startCol = 0;
    maze->endRow = rows - 1;
    maze->endCol = cols - 1;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < cols; ++c) {
            Cell* cell = &maze->cells[r][c];
            *cell = Cell{};
            cell->row = r;
            cell->col = c;
            cell->walls[kUp] = r == 0 ? 1 : 0;
            cell->walls[kRight] = c == cols - 1 ? 1 : 0;
            cell->walls[kDown] = r == rows - 1 ? 1 : 0;
            cell->walls[kLeft] = c == 0 ? 1 : 0;
        }
    }
    initBlackHoles();
    initSwords();
    initPoisons();
    return maze;
}

// Puts up the wall on side d of (r, c) and its partner on the neighbour.
inline void wall(Maze* maze, std::int32_t r, std::int32_t c, std::int32_t d) {
    maze->cells[r][c].walls[d] = 1;
    const std::int32_t nr = r + kDRow[d];
    const std::int32_t nc = c + kDCol[d];
    if (nr >= 0 && nr < maze->rows && nc >= 0 && nc < maze->cols) {
        maze->cells[nr][nc].walls[oppositeDirection(d)] = 1;
    }
}

// Walls a cell in on all four sides.
inline void wallIn(Maze* maze, std::int32_t r, std::int32_t c) {
    for (std::int32_t d = 0; d < 4; ++d) {
        wall(maze, r, c, d);
    }
}

// Items placed by hand, at the next free table slot, mirrored into the cell
// the way the world's placement does it.
inline void putBlackHole(Maze* maze, std::int32_t r, std::int32_t c) {
    blackHoles[blackHoleCount] = BlackHole{r, c, nextBlackHoleId, 1};
    maze->cells[r][c].hasBlackHole = 1;
    maze->cells[r][c].blackHoleId = nextBlackHoleId++;
    ++blackHoleCount;
}
inline void putSword(Maze* maze, std::int32_t r, std::int32_t c) {
    swords[swordCount] = Sword{r, c, nextSwordId, 1};
    maze->cells[r][c].hasSword = 1;
    maze->cells[r][c].swordId = nextSwordId++;
    ++swordCount;
}
inline void putPoison(Maze* maze, std::int32_t r, std::int32_t c) {
    poisons[poisonCount] = Poison{r, c, nextPoisonId, 1};
    maze->cells[r][c].hasPoison = 1;
    maze->cells[r][c].poisonId = nextPoisonId++;
    ++poisonCount;
}

inline std::int32_t activeBlackHoles() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < blackHoleCount; ++i) n += blackHoles[i].active;
    return n;
}

// Actors with their program-start values on the given maze.
inline std::unique_ptr<Player> startPlayer(const Maze* maze) {
    auto player = std::make_unique<Player>();
    initPlayer(player.get(), maze);
    return player;
}
inline std::unique_ptr<Robot> startRobot() {
    auto robot = std::make_unique<Robot>();
    initRobot(robot.get());
    return robot;
}

}  // namespace handgrid
