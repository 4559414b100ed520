// grid_search.h -- breadth-first search through the open walls, for tests that need reachability or a
// shortest walk
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "world/maze.h"

namespace gridsearch {

// What a search from one cell found. Cells are numbered row * cols + col.
struct Reach {
    std::int32_t cols = 0;
    std::vector<std::int32_t> dist;  // steps from the start; -1 where never reached
    std::vector<std::int32_t> from;  // direction of the step that entered the cell; -1 at the start
    std::int32_t reached = 0;        // cells reached, the start included

    std::int32_t distAt(std::int32_t row, std::int32_t col) const {
        return dist[static_cast<std::size_t>(row * cols + col)];
    }
    // The keys of the shortest walk from the start to (row, col), keys[d]
    // for a step in direction d; "" when the cell was never reached.
    std::string walkTo(std::int32_t row, std::int32_t col, const char keys[4]) const {
        std::string walk;
        if (distAt(row, col) < 0) return walk;
        for (std::int32_t r = row, c = col; from[static_cast<std::size_t>(r * cols + c)] >= 0;) {
            const std::int32_t d = from[static_cast<std::size_t>(r * cols + c)];
            walk.insert(walk.begin(), keys[d]);
            r -= kDRow[d];
            c -= kDCol[d];
        }
        return walk;
    }
};

// A cell test; an empty one says yes to every cell.
using CellTest = std::function<bool(std::int32_t row, std::int32_t col)>;

// Breadth first from (row, col), taking the directions up, right, down, left
// wherever canMove allows. A cell that mayEnter refuses is never entered; a
// cell that endsWalk accepts is entered but not left (the start is always left).
inline Reach breadthFirst(const Maze* maze, std::int32_t row, std::int32_t col, const CellTest& mayEnter = {},
                          const CellTest& endsWalk = {}) {
    Reach reach;
    reach.cols = maze->cols;
    const std::size_t cells = static_cast<std::size_t>(maze->rows * maze->cols);
    reach.dist.assign(cells, -1);
    reach.from.assign(cells, -1);
    std::vector<std::int32_t> queue{row * maze->cols + col};
    reach.dist[static_cast<std::size_t>(queue[0])] = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::int32_t r = queue[i] / maze->cols;
        const std::int32_t c = queue[i] % maze->cols;
        if (i > 0 && endsWalk && endsWalk(r, c)) continue;
        for (std::int32_t d = 0; d < 4; ++d) {
            if (!canMove(maze, r, c, d)) continue;
            const std::int32_t nr = r + kDRow[d];
            const std::int32_t nc = c + kDCol[d];
            const std::size_t n = static_cast<std::size_t>(nr * maze->cols + nc);
            if (reach.dist[n] >= 0 || (mayEnter && !mayEnter(nr, nc))) continue;
            reach.dist[n] = reach.dist[static_cast<std::size_t>(queue[i])] + 1;
            reach.from[n] = d;
            queue.push_back(static_cast<std::int32_t>(n));
        }
    }
    reach.reached = static_cast<std::int32_t>(queue.size());
    return reach;
}

}  // namespace gridsearch
