// path_reference.h -- the robot's route search done step by step, the yardstick for the fast one
#pragma once

#include <cstdint>

#include "world/actors.h"
#include "world/maze.h"
#include "world/path_node.h"

namespace pathref {

constexpr std::int32_t kUnreached = 10000;  // starting g and f of every cell
constexpr std::int32_t kPlainStep = 1;
constexpr std::int32_t kPoisonStep = 5;
constexpr std::int32_t kPoisonEstimate = 5;

// Written out here, not taken from world/maze.h: the reference search shares
// nothing with the code it checks.
constexpr std::int32_t kDRow[4] = {-1, 0, 1, 0};
constexpr std::int32_t kDCol[4] = {0, 1, 0, -1};

struct CellRef {
    std::int32_t row;
    std::int32_t col;
};

inline std::int32_t absDiff(std::int32_t a, std::int32_t b) {
    return a > b ? a - b : b - a;
}

// The route search step by step: linear choice and membership scans over an
// open list kept in joining order, shifting removal, tables cleared in full.
// Same contract as findPathWithPoison; the fast search must match it exactly.
inline std::int32_t findPathStepByStep(const Maze* maze, Robot* robot, std::int32_t targetRow,
                                       std::int32_t targetCol) {
    // Working tables of this call only, sized for the grid's full capacity.
    std::int32_t closed[kMaxRows][kMaxCols] = {};
    PathNode nodes[kMaxRows][kMaxCols];
    CellRef parents[kMaxRows][kMaxCols];
    CellRef openList[kPathCapacity];
    std::int32_t openCount = 0;

    for (std::int32_t r = 0; r < maze->rows; ++r) {
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            PathNode* node = &nodes[r][c];
            node->row = r;
            node->col = c;
            node->g = kUnreached;
            node->h = absDiff(r, targetRow) + absDiff(c, targetCol);
            if (maze->cells[r][c].hasPoison) {
                node->h += kPoisonEstimate;
            }
            node->f = kUnreached;
            parents[r][c] = CellRef{-1, -1};
        }
    }

    const std::int32_t startRow = robot->row;
    const std::int32_t startCol = robot->col;
    nodes[startRow][startCol].g = 0;
    nodes[startRow][startCol].f = nodes[startRow][startCol].h;
    openList[openCount++] = CellRef{startRow, startCol};

    std::int32_t found = 0;
    while (openCount > 0) {
        // The first entry with the smallest f, scanning from the front.
        std::int32_t best = 0;
        for (std::int32_t i = 1; i < openCount; ++i) {
            const CellRef e = openList[i];
            const CellRef b = openList[best];
            if (nodes[e.row][e.col].f < nodes[b.row][b.col].f) {
                best = i;
            }
        }
        const std::int32_t cr = openList[best].row;
        const std::int32_t cc = openList[best].col;
        if (cr == targetRow && cc == targetCol) {
            found = 1;
            break;
        }
        for (std::int32_t i = best; i + 1 < openCount; ++i) {
            openList[i] = openList[i + 1];
        }
        --openCount;
        closed[cr][cc] = 1;

        const Cell* current = &maze->cells[cr][cc];
        for (std::int32_t d = 0; d < 4; ++d) {
            const std::int32_t nr = cr + kDRow[d];
            const std::int32_t nc = cc + kDCol[d];
            if (nr < 0 || nr >= maze->rows || nc < 0 || nc >= maze->cols) {
                continue;
            }
            if (closed[nr][nc]) {
                continue;
            }
            if (current->walls[d]) {
                continue;
            }
            const std::int32_t step = maze->cells[nr][nc].hasPoison ? kPoisonStep : kPlainStep;
            const std::int32_t newG = nodes[cr][cc].g + step;
            std::int32_t listed = 0;
            for (std::int32_t i = 0; i < openCount; ++i) {
                if (openList[i].row == nr && openList[i].col == nc) {
                    listed = 1;
                    break;
                }
            }
            PathNode* next = &nodes[nr][nc];
            if (listed && next->g <= newG) {
                continue;
            }
            next->g = newG;
            next->f = next->h + newG;
            parents[nr][nc] = CellRef{cr, cc};
            if (!listed) {
                openList[openCount++] = CellRef{nr, nc};
            }
        }
    }
    if (!found) {
        return 0;
    }

    // Walk back from the target to the robot's cell, then turn the route round.
    robot->pathLength = 0;
    CellRef at{targetRow, targetCol};
    while (!(at.row == startRow && at.col == startCol)) {
        robot->path[robot->pathLength].row = at.row;
        robot->path[robot->pathLength].col = at.col;
        ++robot->pathLength;
        const CellRef parent = parents[at.row][at.col];
        if (parent.row == -1) {
            break;
        }
        at = parent;
    }
    for (std::int32_t i = 0; i < robot->pathLength / 2; ++i) {
        const std::int32_t j = robot->pathLength - 1 - i;
        const CellRef swap{robot->path[i].row, robot->path[i].col};
        robot->path[i].row = robot->path[j].row;
        robot->path[i].col = robot->path[j].col;
        robot->path[j].row = swap.row;
        robot->path[j].col = swap.col;
    }
    return 1;
}

}  // namespace pathref
