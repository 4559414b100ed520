// teleport.cpp -- black holes: where the player and the robot come out, and the pause
#include "rules/teleport.h"

#include "kit/kit.h"
#include "rules/presenter.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

constexpr std::int32_t kFallbackDraws = 100;  // draws that may hit the entered cell
constexpr std::int32_t kFarthest = 10000;     // starting best distance of the robot's choice
constexpr std::int32_t kPauseSlices = 5;
constexpr std::int32_t kPauseSliceMs = 50;

struct Candidates {
    std::int32_t rows[kMaxBlackHoles];
    std::int32_t cols[kMaxBlackHoles];
    std::int32_t count;
};

// Every active hole other than the entered cell, in table order.
void collectCandidates(std::int32_t row0, std::int32_t col0, Candidates* out) {
    out->count = 0;
    for (std::int32_t i = 0; i < blackHoleCount; ++i) {
        const BlackHole* hole = &blackHoles[i];
        if (hole->active != 1 || (hole->row == row0 && hole->col == col0)) {
            continue;
        }
        out->rows[out->count] = hole->row;
        out->cols[out->count] = hole->col;
        ++out->count;
    }
}

// A random cell of the grid, drawn again while it is the entered cell, at
// most kFallbackDraws draws in all; the last draw stands.
void fallbackCell(const Maze* maze, std::int32_t row0, std::int32_t col0, std::int32_t* row,
                  std::int32_t* col) {
    std::int32_t draws = 0;
    do {
        *row = kit::rand() % maze->rows;
        *col = kit::rand() % maze->cols;
        ++draws;
    } while (*row == row0 && *col == col0 && draws < kFallbackDraws);
}

}  // namespace

void checkPlayerTeleport(Maze* maze, Player* player, const Presenter* presenter) {
    if (player->isTeleporting) {
        return;
    }
    const std::int32_t row0 = player->row;
    const std::int32_t col0 = player->col;
    if (!maze->cells[row0][col0].hasBlackHole) {
        return;
    }
    player->isTeleporting = 1;
    Candidates candidates;
    collectCandidates(row0, col0, &candidates);
    removeBlackHole(maze, row0, col0);
    if (candidates.count > 0) {
        const std::int32_t pick = kit::rand() % candidates.count;
        player->row = candidates.rows[pick];
        player->col = candidates.cols[pick];
    } else {
        fallbackCell(maze, row0, col0, &player->row, &player->col);
    }
    kit::cue(kit::Cue::PlayerTeleport);
    for (std::int32_t i = 0; i < kPauseSlices; ++i) {
        presenter->hold(presenter->ctx, kPauseSliceMs);
    }
    player->isTeleporting = 0;
}

std::int32_t checkRobotTeleport(Maze* maze, Robot* robot, const Player* player) {
    const std::int32_t row0 = robot->row;
    const std::int32_t col0 = robot->col;
    if (!maze->cells[row0][col0].hasBlackHole) {
        return 0;
    }
    Candidates candidates;
    collectCandidates(row0, col0, &candidates);
    removeBlackHole(maze, row0, col0);
    if (candidates.count > 0) {
        std::int32_t best = 0;
        std::int32_t bestDistance = kFarthest;
        for (std::int32_t i = 0; i < candidates.count; ++i) {
            const std::int32_t distance =
                manhattanDistance(candidates.rows[i], candidates.cols[i], player->row, player->col);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        robot->row = candidates.rows[best];
        robot->col = candidates.cols[best];
    } else {
        fallbackCell(maze, row0, col0, &robot->row, &robot->col);
    }
    robot->pathLength = 0;
    kit::cue(kit::Cue::RobotTeleport);
    return 1;
}
