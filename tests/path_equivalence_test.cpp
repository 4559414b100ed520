// path_equivalence_test.cpp -- the fast route search against the step-by-step one on random grids
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "kit/kit.h"
#include "robot/path.h"
#include "support/hand_grid.h"
#include "support/path_reference.h"
#include "world/actors.h"
#include "world/maze.h"

namespace {

// How a case's walls come about.
enum class Walls {
    Generated,  // the game's own carve, plus extra random openings
    Open,       // no inner wall
    Paired,     // random walls put up on both sides
    OneSided,   // every side of every cell drawn on its own
};

struct Case {
    Walls walls;
    std::int32_t rows;
    std::int32_t cols;
    std::int32_t startRow;
    std::int32_t startCol;
    std::int32_t targetRow;
    std::int32_t targetCol;
    std::uint32_t carveSeed;
    std::int32_t poisonPercent;
    std::int32_t targetWalledOff;
};

std::string describe(std::int32_t index, const Case& c) {
    static const char* const kWallNames[] = {"generated", "open", "paired", "one-sided"};
    std::ostringstream out;
    out << "case " << index << ": " << kWallNames[static_cast<int>(c.walls)] << ' ' << c.rows << 'x' << c.cols
        << " from (" << c.startRow << ", " << c.startCol << ") to (" << c.targetRow << ", " << c.targetCol
        << ") carve seed " << c.carveSeed << " poison " << c.poisonPercent << "% walled-off "
        << c.targetWalledOff;
    return out.str();
}

class CaseMaker {
public:
    explicit CaseMaker(std::uint32_t seed) : rng_(seed) {}

    std::int32_t below(std::int32_t n) {
        return static_cast<std::int32_t>(rng_() % static_cast<std::uint32_t>(n));
    }
    bool percent(std::int32_t p) { return below(100) < p; }

    // Draws a case and builds its grid into *maze.
    Case make(Maze* maze) {
        Case c{};
        c.walls = static_cast<Walls>(below(4));
        // Half the cases on the grid in use, the rest on smaller ones; the
        // carve's item seeding needs room for its items.
        if (percent(50)) {
            c.rows = kRows;
            c.cols = kCols;
        } else if (c.walls == Walls::Generated) {
            c.rows = 4 + below(kRows - 3);
            c.cols = 5 + below(kCols - 4);
        } else {
            c.rows = 1 + below(kRows);
            c.cols = 1 + below(kCols);
        }
        build(maze, &c);
        scatterPoison(maze, &c);

        c.startRow = below(c.rows);
        c.startCol = below(c.cols);
        const std::int32_t where = below(100);
        if (where < 8) {
            c.targetRow = c.startRow;
            c.targetCol = c.startCol;
        } else if (where < 28) {
            c.targetRow = c.rows - 1 - c.startRow;
            c.targetCol = c.cols - 1 - c.startCol;
        } else {
            c.targetRow = below(c.rows);
            c.targetCol = below(c.cols);
        }
        if (percent(10)) {
            maze->cells[c.startRow][c.startCol].hasPoison = 1;
        }
        if (percent(10)) {
            maze->cells[c.targetRow][c.targetCol].hasPoison = 1;
        }
        if ((c.targetRow != c.startRow || c.targetCol != c.startCol) && percent(10)) {
            // The target's neighbours lose their way in; the target keeps its
            // own sides as they were.
            c.targetWalledOff = 1;
            for (std::int32_t d = 0; d < 4; ++d) {
                const std::int32_t nr = c.targetRow + kDRow[d];
                const std::int32_t nc = c.targetCol + kDCol[d];
                if (nr >= 0 && nr < c.rows && nc >= 0 && nc < c.cols) {
                    maze->cells[nr][nc].walls[oppositeDirection(d)] = 1;
                }
            }
        }
        return c;
    }

private:
    void build(Maze* maze, Case* c) {
        if (c->walls == Walls::Generated) {
            c->carveSeed = static_cast<std::uint32_t>(rng_());
            kit::srand(c->carveSeed);
            initMaze(maze, c->rows, c->cols, kCellSize);
            generateMaze(maze);
            const std::int32_t openings = below(c->rows * c->cols / 4 + 1);
            for (std::int32_t i = 0; i < openings; ++i) {
                const std::int32_t r = below(c->rows);
                const std::int32_t col = below(c->cols);
                const std::int32_t d = below(4);
                const std::int32_t nr = r + kDRow[d];
                const std::int32_t nc = col + kDCol[d];
                if (nr >= 0 && nr < c->rows && nc >= 0 && nc < c->cols) {
                    removeWalls(maze, r, col, nr, nc);
                }
            }
            return;
        }
        auto open = handgrid::openGrid(c->rows, c->cols);
        *maze = *open;
        if (c->walls == Walls::Paired) {
            const std::int32_t density = below(60);
            for (std::int32_t r = 0; r < c->rows; ++r) {
                for (std::int32_t col = 0; col < c->cols; ++col) {
                    if (percent(density)) handgrid::wall(maze, r, col, kRight);
                    if (percent(density)) handgrid::wall(maze, r, col, kDown);
                }
            }
        } else if (c->walls == Walls::OneSided) {
            const std::int32_t density = below(70);
            for (std::int32_t r = 0; r < c->rows; ++r) {
                for (std::int32_t col = 0; col < c->cols; ++col) {
                    for (std::int32_t d = 0; d < 4; ++d) {
                        maze->cells[r][col].walls[d] = percent(density) ? 1 : 0;
                    }
                }
            }
        }
    }

    // Keeps the carve's own poison now and then; otherwise draws a density
    // from none to nearly everywhere.
    void scatterPoison(Maze* maze, Case* c) {
        if (c->walls == Walls::Generated && percent(25)) {
            c->poisonPercent = -1;
            return;
        }
        static constexpr std::int32_t kDensities[] = {0, 2, 5, 10, 20, 35, 50, 75, 95};
        c->poisonPercent = kDensities[below(sizeof kDensities / sizeof kDensities[0])];
        for (std::int32_t r = 0; r < c->rows; ++r) {
            for (std::int32_t col = 0; col < c->cols; ++col) {
                maze->cells[r][col].hasPoison = percent(c->poisonPercent) ? 1 : 0;
            }
        }
    }

    std::mt19937 rng_;
};

// A robot on the case's start cell whose path holds leftovers of an earlier
// route: every field of every entry set, so any stray write shows.
void leftoverRobot(Robot* robot, const Case& c, CaseMaker* maker) {
    initRobot(robot);
    robot->row = c.startRow;
    robot->col = c.startCol;
    robot->pathLength = maker->below(kPathCapacity);
    for (std::int32_t i = 0; i < kPathCapacity; ++i) {
        robot->path[i] = PathNode{maker->below(kMaxRows), maker->below(kMaxCols), maker->below(10000),
                                  maker->below(200), maker->below(10000)};
    }
}

std::string routeText(const Robot* robot) {
    std::ostringstream out;
    for (std::int32_t i = 0; i < robot->pathLength && i < kPathCapacity; ++i) {
        out << " (" << robot->path[i].row << ", " << robot->path[i].col << ')';
    }
    return out.str();
}

// Both searches on 12,000 random grids: the same result, and the robot records
// alike byte for byte afterwards (route, its length and every untouched field);
// on failure both are exactly the robot they were given.
TEST(PathEquivalence, FastSearchMatchesTheStepByStepSearchOnRandomGrids) {
    constexpr std::int32_t kCases = 12000;
    CaseMaker maker(20261218);
    auto maze = std::make_unique<Maze>();
    auto before = std::make_unique<Robot>();
    auto fast = std::make_unique<Robot>();
    auto slow = std::make_unique<Robot>();
    std::int32_t found = 0;
    std::int32_t missed = 0;
    std::int32_t empty = 0;
    std::int32_t throughPoison = 0;
    std::int32_t mismatches = 0;
    for (std::int32_t i = 0; i < kCases && mismatches < 5; ++i) {
        const Case c = maker.make(maze.get());
        leftoverRobot(before.get(), c, &maker);
        std::memcpy(fast.get(), before.get(), sizeof(Robot));
        std::memcpy(slow.get(), before.get(), sizeof(Robot));

        const std::int32_t fastResult = findPathWithPoison(maze.get(), fast.get(), c.targetRow, c.targetCol);
        const std::int32_t slowResult =
            pathref::findPathStepByStep(maze.get(), slow.get(), c.targetRow, c.targetCol);

        const bool same = fastResult == slowResult && std::memcmp(fast.get(), slow.get(), sizeof(Robot)) == 0;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << describe(i, c) << "\n  fast " << fastResult << " length " << fast->pathLength
                          << ':' << routeText(fast.get()) << "\n  slow " << slowResult << " length "
                          << slow->pathLength << ':' << routeText(slow.get());
            continue;
        }
        if (slowResult == 0) {
            ++missed;
            EXPECT_EQ(0, std::memcmp(slow.get(), before.get(), sizeof(Robot))) << describe(i, c);
            continue;
        }
        ++found;
        if (slow->pathLength == 0) ++empty;
        for (std::int32_t k = 0; k < slow->pathLength; ++k) {
            if (maze->cells[slow->path[k].row][slow->path[k].col].hasPoison) {
                ++throughPoison;
                break;
            }
        }
    }
    EXPECT_EQ(0, mismatches);
    // The draw must keep reaching every kind of outcome.
    EXPECT_GT(found, 5000);
    EXPECT_GT(missed, 1000);
    EXPECT_GT(empty, 500);
    EXPECT_GT(throughPoison, 2000);
}

}  // namespace
