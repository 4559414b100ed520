// path.cpp -- the robot's route search: best-first over the grid, poison weighted
#include "robot/path.h"

#include <cstring>

#include "world/actors.h"
#include "world/maze.h"
#include "world/numbers.h"
#include "world/path_node.h"

namespace {

constexpr std::int32_t kPlainStep = 1;
constexpr std::int32_t kPoisonStep = 5;
constexpr std::int32_t kPoisonEstimate = 5;

// Cells are numbered row * kStride + col, so a number splits back into its
// row and column with a shift and a mask.
constexpr std::int32_t kStrideBits = 6;
constexpr std::int32_t kStride = 1 << kStrideBits;
static_assert(kMaxCols <= kStride, "a row must fit the stride");
constexpr std::int32_t kSlots = kMaxRows * kStride;
constexpr std::int32_t kStep[4] = {-kStride, 1, kStride, -1};

// The largest f: every step onto poison, plus the largest estimate.
constexpr std::int32_t kMaxF =
    kMaxRows * kMaxCols * kPoisonStep + (kMaxRows - 1) + (kMaxCols - 1) + kPoisonEstimate;
static_assert(kMaxF < 32767 && kSlots < 32767, "costs and cell numbers must fit 16 bits");

constexpr std::int16_t kNone = -1;

// What the search knows of a cell: not yet reached, waiting, or expanded
// (never reopened).
constexpr std::uint8_t kFresh = 0;
constexpr std::uint8_t kListed = 1;
constexpr std::uint8_t kClosed = 2;

// The waiting cells, chosen by the smallest f and among equal f by the order
// in which they first joined: one bucket per f, each a list in joining order.
// A cell joins with a number larger than any before it, so it goes to its
// bucket's end; an improved cell keeps its number and is slotted into its new
// bucket by it. That is the choice of a single list kept in joining order
// where an improved cell keeps its place.
//
// Working storage of one call, on the caller's stack (about 100 KB). Only
// `state` over the rows in use is cleared on entry; the other cell tables are
// read only for cells it marks as reached, and bucket heads are cleared as the
// range of f in use grows.
struct Search {
    std::uint8_t state[kSlots];
    std::uint8_t cameFrom[kSlots];  // direction of the step that entered the cell
    std::int16_t g[kSlots];
    std::int16_t f[kSlots];
    std::int16_t joined[kSlots];
    std::int16_t next[kSlots];  // bucket neighbours while waiting
    std::int16_t prev[kSlots];
    std::int16_t head[kMaxF + 1];
    std::int16_t tail[kMaxF + 1];
    std::int32_t lowF;  // heads are valid for f in [lowF, highF]
    std::int32_t highF;
    std::int32_t minF;  // no waiting cell has a smaller f
    std::int32_t waiting;
};

void openBucket(Search* s, std::int32_t f) {
    while (f < s->lowF) {
        s->head[--s->lowF] = kNone;
    }
    while (f > s->highF) {
        s->head[++s->highF] = kNone;
    }
    if (f < s->minF) {
        s->minF = f;
    }
}

void append(Search* s, std::int32_t cell, std::int32_t f) {
    openBucket(s, f);
    s->next[cell] = kNone;
    if (s->head[f] == kNone) {
        s->prev[cell] = kNone;
        s->head[f] = static_cast<std::int16_t>(cell);
    } else {
        s->prev[cell] = s->tail[f];
        s->next[s->tail[f]] = static_cast<std::int16_t>(cell);
    }
    s->tail[f] = static_cast<std::int16_t>(cell);
}

void unlink(Search* s, std::int32_t cell, std::int32_t f) {
    const std::int16_t before = s->prev[cell];
    const std::int16_t after = s->next[cell];
    if (before == kNone) {
        s->head[f] = after;
    } else {
        s->next[before] = after;
    }
    if (after != kNone) {
        s->prev[after] = before;
    } else if (before != kNone) {
        s->tail[f] = before;
    }
}

// Puts a cell into bucket f after every cell that joined before it.
void slotIn(Search* s, std::int32_t cell, std::int32_t f) {
    openBucket(s, f);
    if (s->head[f] == kNone) {
        s->prev[cell] = kNone;
        s->next[cell] = kNone;
        s->head[f] = static_cast<std::int16_t>(cell);
        s->tail[f] = static_cast<std::int16_t>(cell);
        return;
    }
    std::int16_t before = s->tail[f];
    while (before != kNone && s->joined[before] > s->joined[cell]) {
        before = s->prev[before];
    }
    if (before == kNone) {
        s->prev[cell] = kNone;
        s->next[cell] = s->head[f];
        s->prev[s->head[f]] = static_cast<std::int16_t>(cell);
        s->head[f] = static_cast<std::int16_t>(cell);
        return;
    }
    s->prev[cell] = before;
    s->next[cell] = s->next[before];
    if (s->next[before] == kNone) {
        s->tail[f] = static_cast<std::int16_t>(cell);
    } else {
        s->prev[s->next[before]] = static_cast<std::int16_t>(cell);
    }
    s->next[before] = static_cast<std::int16_t>(cell);
}

}  // namespace

std::int32_t findPathWithPoison(const Maze* maze, Robot* robot, std::int32_t targetRow,
                                std::int32_t targetCol) {
    Search s;
    const std::int32_t rows = maze->rows;
    const std::int32_t cols = maze->cols;
    std::memset(s.state, kFresh, static_cast<std::size_t>(rows * kStride));

    const std::int32_t startRow = robot->row;
    const std::int32_t startCol = robot->col;
    const std::int32_t start = startRow * kStride + startCol;
    const std::int32_t target = targetRow * kStride + targetCol;
    std::int32_t startH = absValue(startRow - targetRow) + absValue(startCol - targetCol);
    if (maze->cells[startRow][startCol].hasPoison) {
        startH += kPoisonEstimate;
    }
    s.lowF = startH;
    s.highF = startH;
    s.minF = startH;
    s.head[startH] = kNone;
    std::int32_t joinedSoFar = 0;
    s.state[start] = kListed;
    s.g[start] = 0;
    s.f[start] = static_cast<std::int16_t>(startH);
    s.joined[start] = static_cast<std::int16_t>(joinedSoFar++);
    append(&s, start, startH);
    s.waiting = 1;

    std::int32_t found = 0;
    while (s.waiting > 0) {
        while (s.head[s.minF] == kNone) {
            ++s.minF;
        }
        const std::int32_t current = s.head[s.minF];
        if (current == target) {
            found = 1;
            break;
        }
        unlink(&s, current, s.minF);
        --s.waiting;
        s.state[current] = kClosed;

        const std::int32_t cr = current >> kStrideBits;
        const std::int32_t cc = current & (kStride - 1);
        const std::int32_t currentG = s.g[current];
        const Cell* cell = &maze->cells[cr][cc];
        for (std::int32_t d = 0; d < 4; ++d) {
            const std::int32_t nr = cr + kDRow[d];
            const std::int32_t nc = cc + kDCol[d];
            if (nr < 0 || nr >= rows || nc < 0 || nc >= cols) {
                continue;
            }
            const std::int32_t next = current + kStep[d];
            if (s.state[next] == kClosed || cell->walls[d]) {
                continue;
            }
            const std::int32_t poisoned = maze->cells[nr][nc].hasPoison;
            const std::int32_t newG = currentG + (poisoned ? kPoisonStep : kPlainStep);
            if (s.state[next] == kListed) {
                if (s.g[next] <= newG) {
                    continue;
                }
                // Cheaper: the same estimate, so f drops by as much as g.
                const std::int32_t oldF = s.f[next];
                const std::int32_t newF = oldF - (s.g[next] - newG);
                unlink(&s, next, oldF);
                s.g[next] = static_cast<std::int16_t>(newG);
                s.f[next] = static_cast<std::int16_t>(newF);
                s.cameFrom[next] = static_cast<std::uint8_t>(d);
                slotIn(&s, next, newF);
                continue;
            }
            std::int32_t h = absValue(nr - targetRow) + absValue(nc - targetCol);
            if (poisoned) {
                h += kPoisonEstimate;
            }
            s.state[next] = kListed;
            s.g[next] = static_cast<std::int16_t>(newG);
            s.f[next] = static_cast<std::int16_t>(newG + h);
            s.joined[next] = static_cast<std::int16_t>(joinedSoFar++);
            s.cameFrom[next] = static_cast<std::uint8_t>(d);
            append(&s, next, newG + h);
            ++s.waiting;
        }
    }
    if (!found) {
        return 0;
    }

    // Walk back from the target to the robot's cell, then turn the route round.
    robot->pathLength = 0;
    std::int32_t r = targetRow;
    std::int32_t c = targetCol;
    while (!(r == startRow && c == startCol)) {
        robot->path[robot->pathLength].row = r;
        robot->path[robot->pathLength].col = c;
        ++robot->pathLength;
        const std::int32_t d = s.cameFrom[r * kStride + c];
        r -= kDRow[d];
        c -= kDCol[d];
    }
    for (std::int32_t i = 0; i < robot->pathLength / 2; ++i) {
        const std::int32_t j = robot->pathLength - 1 - i;
        const PathNode swap = robot->path[i];
        robot->path[i].row = robot->path[j].row;
        robot->path[i].col = robot->path[j].col;
        robot->path[j].row = swap.row;
        robot->path[j].col = swap.col;
    }
    return 1;
}
