// world_test.cpp -- the grid, its generation, the item tables and the actor records
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "support/grid_search.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"
#include "world/numbers.h"

namespace {

// The maze is too large for a test's stack frame.
std::unique_ptr<Maze> freshMaze(std::uint32_t seed) {
    // Seeding has to come before initMaze, because initMaze itself draws: it fills the item
    // tables, and the item tests replay those draws from the seed. The tables and their counts are
    // globals, so what a test finds in them comes from its latest freshMaze call.
    kit::startHeadless();
    kit::srand(seed);
    auto maze = std::make_unique<Maze>();
    initMaze(maze.get(), kRows, kCols, kCellSize);
    return maze;
}

// Counts the open inner wall pairs and fails on any pair whose two sides
// disagree.
int openInnerPairs(const Maze* maze) {
    int open = 0;
    for (int r = 0; r < maze->rows; ++r) {
        for (int c = 0; c < maze->cols; ++c) {
            const Cell& cell = maze->cells[r][c];
            // Looking only right and down meets each inner pair once, from its left or upper cell.
            // A full 30 x 35 grid has 30 * 34 + 29 * 35 = 2035 such pairs. The bounds come from
            // rows and cols, so a narrowed grid is not compared with cells outside its corner.
            if (c + 1 < maze->cols) {
                EXPECT_EQ(cell.walls[kRight], maze->cells[r][c + 1].walls[kLeft]) << r << "," << c;
                open += cell.walls[kRight] == 0;
            }
            if (r + 1 < maze->rows) {
                EXPECT_EQ(cell.walls[kDown], maze->cells[r + 1][c].walls[kUp]) << r << "," << c;
                open += cell.walls[kDown] == 0;
            }
        }
    }
    return open;
}

// Every outer wall is up except the entrance's top and the exit's bottom.
void expectOuterWalls(const Maze* maze) {
    // The entrance is looked for in row 0 and the exit in the last row, with only their columns
    // read from the maze. In a one-column grid both are column 0, so that column is open at the
    // top and at the bottom.
    for (int c = 0; c < maze->cols; ++c) {
        EXPECT_EQ(maze->cells[0][c].walls[kUp], c == maze->startCol ? 0 : 1) << "top of column " << c;
        EXPECT_EQ(maze->cells[maze->rows - 1][c].walls[kDown], c == maze->endCol ? 0 : 1)
            << "bottom of column " << c;
    }
    for (int r = 0; r < maze->rows; ++r) {
        EXPECT_EQ(maze->cells[r][0].walls[kLeft], 1) << "left of row " << r;
        EXPECT_EQ(maze->cells[r][maze->cols - 1].walls[kRight], 1) << "right of row " << r;
    }
}

// Cells reachable from the entrance through open walls.
int reachableCells(const Maze* maze) {
    // The count includes the start cell, so a fully connected grid gives rows * cols.
    return gridsearch::breadthFirst(maze, 0, 0).reached;
}

bool allVisited(const Maze* maze) {
    for (int r = 0; r < maze->rows; ++r)
        for (int c = 0; c < maze->cols; ++c)
            if (maze->cells[r][c].visited != 1) return false;
    return true;
}

// Narrows a reset 30 x 35 grid to its top-left rows x cols corner.
void narrow(Maze* maze, int rows, int cols) {
    // Only the bounds move; the cell array keeps its full size and the entrance stays at (0, 0).
    // The exit has to move along with the bounds, or it would lie outside the corner. Call this
    // before generateMaze, which works within these bounds.
    maze->rows = rows;
    maze->cols = cols;
    maze->endRow = rows - 1;
    maze->endCol = cols - 1;
}

// Takes every item off the grid and empties the tables.
void clearItems(Maze* maze) {
    // The tables and the flags in the cells are separate records of the same items, so both have
    // to be emptied. The loops run over the whole cell array rather than rows x cols, which clears
    // items outside the corner too if the maze is narrowed.
    initBlackHoles();
    initSwords();
    initPoisons();
    for (auto& row : maze->cells)
        for (Cell& cell : row) {
            cell.hasBlackHole = cell.blackHoleId = 0;
            cell.hasSword = cell.swordId = 0;
            cell.hasPoison = cell.poisonId = 0;
        }
}

// ---- grid queries ---------------------------------------------------------

TEST(Grid, CanMoveStopsAtTheBordersWhateverTheWallsSay) {
    auto maze = freshMaze(1);
    // Every wall open: only the grid's edges and bad codes can refuse a step.
    for (auto& row : maze->cells)
        for (Cell& cell : row) std::memset(cell.walls, 0, sizeof cell.walls);
    // Most refused steps have an allowed partner one cell further in: up from (0, 17) is refused
    // and up from (1, 17) is not. The codes -1 and 4 lie just outside the four directions, on
    // either side, and are tried from an inner cell so that no border can be the cause of the
    // refusal.
    struct Case {
        int row, col, direction, open;
    } cases[] = {
        {0, 0, kUp, 0},     {0, 17, kUp, 0},    {1, 17, kUp, 1},    {5, 34, kRight, 0},
        {5, 33, kRight, 1}, {29, 34, kDown, 0}, {29, 3, kDown, 0},  {28, 3, kDown, 1},
        {7, 0, kLeft, 0},   {7, 1, kLeft, 1},   {10, 10, -1, 0},    {10, 10, 4, 0},
        {10, 10, 100, 0},   {0, 0, kRight, 1},  {29, 34, kLeft, 1}, {29, 34, kUp, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canMove(maze.get(), c.row, c.col, c.direction), c.open)
            << "(" << c.row << "," << c.col << ") direction " << c.direction;
    }
}

// Opening one side only makes a one-way passage: the step right from (4, 4) is allowed and the
// step back is refused. Code that opens a wall therefore has to clear both sides, which is why
// openInnerPairs compares them.
TEST(Grid, CanMoveReadsOnlyTheWallOfTheCellLeft) {
    auto maze = freshMaze(1);
    maze->cells[4][4].walls[kRight] = 0;  // the neighbour's left wall stays up
    EXPECT_EQ(canMove(maze.get(), 4, 4, kRight), 1);
    EXPECT_EQ(canMove(maze.get(), 4, 5, kLeft), 0);
    EXPECT_EQ(canMove(maze.get(), 4, 4, kDown), 0);
}

TEST(Grid, CheckWinOnlyOnTheExit) {
    auto maze = freshMaze(1);
    Player player{};
    // (28, 34) and (29, 33) each match the exit in one coordinate only, and (34, 29) has the two
    // swapped, so a check of a single coordinate or a mixed-up order would show.
    struct Case {
        int row, col, won;
    } cases[] = {{29, 34, 1}, {28, 34, 0}, {29, 33, 0}, {0, 0, 0}, {34, 29, 0}};
    for (const Case& c : cases) {
        player.row = c.row;
        player.col = c.col;
        EXPECT_EQ(checkWin(&player, maze.get()), c.won) << c.row << "," << c.col;
    }
}

TEST(Grid, ManhattanDistance) {
    EXPECT_EQ(manhattanDistance(0, 0, 29, 34), 63);
    EXPECT_EQ(manhattanDistance(29, 34, 0, 0), 63);
    // |3 - 7| + |9 - 2| = 4 + 7 = 11; the next line swaps the two cells, which must not change the
    // result.
    EXPECT_EQ(manhattanDistance(3, 9, 7, 2), 11);
    EXPECT_EQ(manhattanDistance(7, 2, 3, 9), 11);
    EXPECT_EQ(manhattanDistance(12, 12, 12, 12), 0);
}

// Each direction's step and its opposite lead back to the cell they left,
// and a step is the move that canMove allows.
TEST(Grid, DirectionStepsAndOppositesAgree) {
    // Each row holds the row step, the column step and the opposite direction, in the order up,
    // right, down, left. Rows are numbered from the top, so up is -1.
    const std::int32_t want[4][3] = {{-1, 0, kDown}, {0, 1, kLeft}, {1, 0, kUp}, {0, -1, kRight}};
    for (std::int32_t d = kUp; d <= kLeft; ++d) {
        EXPECT_EQ(kDRow[d], want[d][0]) << d;
        EXPECT_EQ(kDCol[d], want[d][1]) << d;
        EXPECT_EQ(oppositeDirection(d), want[d][2]) << d;
    }
}

// Clock differences wrap with the 32-bit clock instead of overflowing.
TEST(Clock, DifferencesAndDeadlinesWrap) {
    struct Case {
        std::int32_t start, ms, end;
    };
    // In the second case 499 ms lead to INT32_MAX, one more wraps to INT32_MIN, and the remaining
    // 500 end at INT32_MIN + 500. The third crosses the same border backwards, and the last passes
    // from a negative clock value to zero.
    const Case cases[] = {
        {100, 2000, 2100},
        {INT32_MAX - 499, 1000, INT32_MIN + 500},
        {INT32_MIN, -1, INT32_MAX},
        {-7, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockAfter(c.start, c.ms), c.end) << c.start << " + " << c.ms;
        // The later time is the first argument; swapping the two gives the same span with its sign
        // turned.
        EXPECT_EQ(elapsedMs(c.end, c.start), c.ms) << c.start << " + " << c.ms;
        EXPECT_EQ(elapsedMs(c.start, c.end), -c.ms) << c.start << " + " << c.ms;
    }
    EXPECT_EQ(absValue(-40), 40);
    EXPECT_EQ(absValue(40), 40);
    EXPECT_EQ(absValue(0), 0);
}

// The command lines' numbers: the whole text, digits only, inside the range;
// nothing past the top wraps round into it.
TEST(Decimal, OnlyWholeNumbersInsideTheRangeAreTaken) {
    struct Case {
        const char* text;
        std::int64_t low, high;
        bool ok;
        std::int64_t value;
    };
    // Both ends of a range belong to it, as 10 and 100 show against 9 and 101. 4294967296 is 2^32
    // and would become 0 in 32 bits, and 2^64 + 7 would become 7 in 64 bits; both results would
    // lie inside the range, so the overflow itself has to be noticed. Leading zeros are accepted,
    // while signs, blanks and trailing characters are not.
    const Case cases[] = {
        {"0", 0, 4294967295LL, true, 0},
        {"007", 0, 4294967295LL, true, 7},
        {"4294967295", 0, 4294967295LL, true, 4294967295LL},
        {"4294967296", 0, 4294967295LL, false, 0},
        {"18446744073709551623", 0, 4294967295LL, false, 0},  // 2^64 + 7
        {"99999999999999999999999999", 0, INT64_MAX, false, 0},
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
        {"9", 10, 100, false, 0},
        {"10", 10, 100, true, 10},
        {"100", 10, 100, true, 100},
        {"101", 10, 100, false, 0},
        {"7", 0, 5, false, 0},
        {"", 0, 9, false, 0},
        {"-1", 0, 9, false, 0},
        {"+1", 0, 9, false, 0},
        {" 1", 0, 9, false, 0},
        {"1 ", 0, 9, false, 0},
        {"1x", 0, 99, false, 0},
        {"0x10", 0, 99, false, 0},
    };
    for (const Case& c : cases) {
        // The start value -5 lies outside the range of every case, so it shows whether a refused
        // text left the output alone.
        std::int64_t out = -5;
        EXPECT_EQ(parseDecimal(c.text, c.low, c.high, &out), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(out, c.ok ? c.value : -5) << "'" << c.text << "'";
    }
    std::int64_t out = -5;
    EXPECT_FALSE(parseDecimal(nullptr, 0, 9, &out));
    EXPECT_EQ(out, -5);
}

// ---- stack ----------------------------------------------------------------

TEST(Stack, RefusesBeyondItsLimits) {
    auto stack = std::make_unique<Stack>();
    initStack(stack.get());
    EXPECT_EQ(isStackEmpty(stack.get()), 1);
    // A topIndex of -1 means empty, and popping an empty stack must not take it any lower, or the
    // next push would aim at a wrong slot.
    pop(stack.get());
    EXPECT_EQ(stack->topIndex, -1);
    // Two different start values show that top leaves both outputs alone on an empty stack.
    // Callers have to ask isStackEmpty first, since the outputs alone don't tell them that nothing
    // was read.
    int row = -7, col = -8;
    top(stack.get(), &row, &col);
    EXPECT_EQ(row, -7);
    EXPECT_EQ(col, -8);

    // Row and column differ by one in every entry, so a swapped pair would show and the values
    // read back tell which push they came from.
    for (int i = 0; i < kStackCapacity; ++i) push(stack.get(), i, i + 1);
    EXPECT_EQ(stack->topIndex, kStackCapacity - 1);
    // A push onto a full stack is dropped: the index stays and the last entry is not overwritten,
    // as the values read next confirm.
    push(stack.get(), -1, -1);
    EXPECT_EQ(stack->topIndex, kStackCapacity - 1);
    top(stack.get(), &row, &col);
    EXPECT_EQ(row, kStackCapacity - 1);
    EXPECT_EQ(col, kStackCapacity);

    pop(stack.get());
    top(stack.get(), &row, &col);
    EXPECT_EQ(row, kStackCapacity - 2);
    EXPECT_EQ(isStackEmpty(stack.get()), 0);
}

// ---- generation -----------------------------------------------------------

TEST(Generation, InitMazeResetsEveryCell) {
    auto maze = freshMaze(3);
    EXPECT_EQ(maze->rows, 30);
    EXPECT_EQ(maze->cols, 35);
    EXPECT_EQ(maze->cellSize, 28);
    EXPECT_EQ(maze->startRow, 0);
    EXPECT_EQ(maze->startCol, 0);
    EXPECT_EQ(maze->endRow, 29);
    EXPECT_EQ(maze->endCol, 34);
    EXPECT_EQ(isStackEmpty(&maze->stack), 1);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = maze->cells[r][c];
            EXPECT_EQ(cell.row, r);
            EXPECT_EQ(cell.col, c);
            EXPECT_EQ(cell.visited, 0);
            // The outer walls are up here too. The entrance and the exit are opened by
            // generateMaze, not by initMaze.
            for (int d = 0; d < 4; ++d) EXPECT_EQ(cell.walls[d], 1);
        }
}

TEST(Generation, CarveAloneIsASpanningTree) {
    // Grids of fewer than 12 cells get no loop pass, so only the carve and
    // the two outer openings show.
    const int shapes[][2] = {{1, 11}, {11, 1}, {2, 5}, {3, 3}, {3, 2}};
    for (const auto& shape : shapes) {
        auto maze = freshMaze(11);
        narrow(maze.get(), shape[0], shape[1]);
        // Taken after freshMaze, because placing the items has already used draws.
        std::uint32_t before = kit::randDraws();
        generateMaze(maze.get());
        SCOPED_TRACE(testing::Message() << shape[0] << " x " << shape[1]);
        int cells = shape[0] * shape[1];
        // One draw per carved cell, the start excepted (corridors draw among one candidate too).
        EXPECT_EQ(kit::randDraws() - before, static_cast<std::uint32_t>(cells - 1));
        // For 3 x 3, nine cells are joined by eight open pairs. If all nine can still be reached,
        // none of the eight can be part of a loop, so the two checks together prove a tree.
        EXPECT_EQ(openInnerPairs(maze.get()), cells - 1);
        EXPECT_EQ(reachableCells(maze.get()), cells);
        EXPECT_TRUE(allVisited(maze.get()));
        EXPECT_EQ(isStackEmpty(&maze->stack), 1);
        expectOuterWalls(maze.get());
    }
}

TEST(Generation, FirstAndLaterGenerationsAcrossSeeds) {
    for (std::uint32_t seed : {0u, 1u, 7u, 12345u, 4294967295u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto maze = freshMaze(seed);
        std::uint32_t afterSeeding = kit::randDraws();

        generateMaze(maze.get());
        // The carve draws once for each of the 30 * 35 - 1 = 1049 cells after the start. The loop
        // pass makes 1050 / 12 = 87 attempts, rounded down, with three draws each: 261.
        EXPECT_EQ(kit::randDraws() - afterSeeding, 1049u + 261u);
        EXPECT_TRUE(allVisited(maze.get()));
        EXPECT_EQ(reachableCells(maze.get()), kRows * kCols);
        int open = openInnerPairs(maze.get());
        EXPECT_GE(open, 1049);
        // An attempt opens one pair at most, and opens none when it aims outside the grid or at a
        // pair that is already open. So 87 is only the upper limit on what the loop pass adds to
        // the tree.
        EXPECT_LE(open, 1049 + 87);
        EXPECT_EQ(isStackEmpty(&maze->stack), 1);
        expectOuterWalls(maze.get());

        // Without a new initMaze all cells are still visited, so there is no neighbour left to
        // carve to and only the loop pass draws. Walls that are down stay down, so the maze can
        // only become more open from game to game.
        for (int game = 2; game <= 4; ++game) {
            auto snapshot = std::make_unique<Maze>(*maze);
            std::uint32_t before = kit::randDraws();
            generateMaze(maze.get());
            EXPECT_EQ(kit::randDraws() - before, 261u) << "game " << game;
            int reopened = openInnerPairs(maze.get());
            EXPECT_GE(reopened, open);
            EXPECT_LE(reopened, open + 87);
            open = reopened;
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c)
                    for (int d = 0; d < 4; ++d) {
                        if (snapshot->cells[r][c].walls[d] == 0) {
                            ASSERT_EQ(maze->cells[r][c].walls[d], 0) << r << "," << c << " side " << d;
                        }
                    }
            EXPECT_EQ(isStackEmpty(&maze->stack), 1);
            expectOuterWalls(maze.get());
        }
    }
}

TEST(Generation, LoopPassOpensExactlyTheInGridDraws) {
    // Replays the 261 loop-pass draws of a second generation: the pairs they
    // aim inside the grid are open afterwards, draws aimed outside open nothing.
    auto maze = freshMaze(99);
    generateMaze(maze.get());
    auto before = std::make_unique<Maze>(*maze);
    // Has to be read before the second generation: it is the number of draws since the seeding,
    // and so the position from which the second loop pass starts.
    std::uint32_t skip = kit::randDraws();
    generateMaze(maze.get());

    kit::srand(99);
    for (std::uint32_t i = 0; i < skip; ++i) kit::rand();
    auto expected = std::make_unique<Maze>(*before);
    for (int i = 0; i < 87; ++i) {
        // Row, column and direction have to be drawn in this order, the order of the loop pass;
        // any other would assign the same numbers to different walls.
        int r = kit::rand() % kRows;
        int c = kit::rand() % kCols;
        int d = kit::rand() % 4;
        int nr = r + kDRow[d], nc = c + kDCol[d];
        // The three draws are already used up when an attempt is given up. With r = 0 and an
        // upward d, nr is -1 and nothing opens, but the next attempt still starts three draws
        // further on.
        if (nr < 0 || nr >= kRows || nc < 0 || nc >= kCols) continue;
        expected->cells[r][c].walls[d] = 0;
        expected->cells[nr][nc].walls[oppositeDirection(d)] = 0;
    }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(maze->cells[r][c].walls[d], expected->cells[r][c].walls[d])
                    << r << "," << c << " side " << d;
}

TEST(Generation, UnvisitedNeighbourDrawsOnlyWithACandidate) {
    auto maze = freshMaze(5);
    int row = -1, col = -1;
    // Corner (0, 0): only right and down are candidates, in that order.
    kit::srand(5);
    std::uint32_t before = kit::randDraws();
    ASSERT_EQ(getUnvisitedNeighbor(maze.get(), 0, 0, &row, &col), 1);
    EXPECT_EQ(kit::randDraws() - before, 1u);
    kit::srand(5);
    // The same seed gives the draw that the call used. Among two candidates, 0 picks the right
    // neighbour (0, 1) and 1 picks the lower one (1, 0).
    int k = kit::rand() % 2;
    EXPECT_EQ(row, k == 0 ? 0 : 1);
    EXPECT_EQ(col, k == 0 ? 1 : 0);

    // An inner cell with three of four neighbours visited has one candidate.
    maze->cells[9][10].visited = 1;
    maze->cells[10][11].visited = 1;
    maze->cells[10][9].visited = 1;
    ASSERT_EQ(getUnvisitedNeighbor(maze.get(), 10, 10, &row, &col), 1);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 10);

    maze->cells[11][10].visited = 1;
    // With all four neighbours visited the call returns 0, draws nothing and leaves the outputs at
    // -3. A draw here would shift the random sequence and break the exact draw counts of the
    // generation tests.
    row = col = -3;
    before = kit::randDraws();
    EXPECT_EQ(getUnvisitedNeighbor(maze.get(), 10, 10, &row, &col), 0);
    EXPECT_EQ(kit::randDraws(), before);
    EXPECT_EQ(row, -3);
    EXPECT_EQ(col, -3);
}

TEST(Generation, RemoveWallsOpensBothSides) {
    auto maze = freshMaze(5);
    struct Case {
        int r1, c1, r2, c2, side1, side2;
    } cases[] = {{5, 5, 4, 5, kUp, kDown},
                 {5, 5, 5, 6, kRight, kLeft},
                 {5, 5, 6, 5, kDown, kUp},
                 {5, 5, 5, 4, kLeft, kRight}};
    for (const Case& c : cases) {
        removeWalls(maze.get(), c.r1, c.c1, c.r2, c.c2);
        EXPECT_EQ(maze->cells[c.r1][c.c1].walls[c.side1], 0);
        EXPECT_EQ(maze->cells[c.r2][c.c2].walls[c.side2], 0);
    }
    // A cell paired with itself has no wall in between, so nothing may open.
    removeWalls(maze.get(), 8, 8, 8, 8);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(maze->cells[8][8].walls[d], 1);
}

// ---- items ----------------------------------------------------------------

TEST(Items, SeedingPlacesTheDrawnNumbersOnFreeCells) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto maze = freshMaze(seed);
        // Three count draws, two per attempt: an even total could only come
        // from a column drawn without its row or a count drawn again.
        EXPECT_EQ(kit::randDraws() % 2, 1u);
        // The black-hole count is the very first draw.
        kit::srand(seed);
        // The remainder is 0 to 4, so there are 6 to 10 black holes. Seeding again rewinds the
        // generator, which is why the parity of the draws is checked before it.
        ASSERT_EQ(blackHoleCount, kit::rand() % 5 + 6);
        ASSERT_GE(swordCount, 2);
        ASSERT_LE(swordCount, 3);
        ASSERT_GE(poisonCount, 4);
        ASSERT_LE(poisonCount, 6);

        // Counts holes and swords per cell. Poisons are only checked against it and not counted,
        // because two poisons may end up on one cell.
        int nonPoison[kRows][kCols] = {};
        for (int i = 0; i < blackHoleCount; ++i) {
            const BlackHole& h = blackHoles[i];
            EXPECT_EQ(h.id, i + 1);
            EXPECT_EQ(h.active, 1);
            EXPECT_EQ(maze->cells[h.row][h.col].hasBlackHole, 1);
            EXPECT_EQ(maze->cells[h.row][h.col].blackHoleId, h.id);
            ++nonPoison[h.row][h.col];
        }
        for (int i = 0; i < swordCount; ++i) {
            const Sword& s = swords[i];
            EXPECT_EQ(s.id, i + 1);
            EXPECT_EQ(maze->cells[s.row][s.col].swordId, s.id);
            ++nonPoison[s.row][s.col];
        }
        for (int i = 0; i < poisonCount; ++i) {
            const Poison& p = poisons[i];
            EXPECT_EQ(p.id, i + 1);
            // The cell's poisonId is not compared: when two poisons share a cell, it holds only
            // the newer id.
            EXPECT_EQ(maze->cells[p.row][p.col].hasPoison, 1);
            EXPECT_EQ(nonPoison[p.row][p.col], 0) << "poison on a hole or sword cell";
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) EXPECT_LE(nonPoison[r][c], 1) << r << "," << c;
        const Cell& start = maze->cells[0][0];
        const Cell& exit = maze->cells[29][34];
        EXPECT_EQ(start.hasBlackHole + start.hasSword + start.hasPoison, 0);
        EXPECT_EQ(exit.hasBlackHole + exit.hasSword + exit.hasPoison, 0);
        EXPECT_EQ(nextBlackHoleId, blackHoleCount + 1);
    }
}

TEST(Items, FullTablesDrawNothing) {
    auto maze = freshMaze(21);
    // The items placed by initMaze have to go first, so that exactly the maximum number of calls
    // fills each table.
    clearItems(maze.get());
    for (int i = 0; i < kMaxBlackHoles; ++i) generateBlackHole(maze.get());
    for (int i = 0; i < kMaxSwords; ++i) generateSword(maze.get());
    for (int i = 0; i < kMaxPoisons; ++i) generatePoison(maze.get());
    auto snapshot = std::make_unique<Maze>(*maze);
    BlackHole holesBefore[kMaxBlackHoles];
    std::memcpy(holesBefore, blackHoles, sizeof blackHoles);
    std::uint32_t draws = kit::randDraws();

    generateBlackHole(maze.get());
    generateSword(maze.get());
    generatePoison(maze.get());

    // A full table has to be noticed before the first draw; otherwise a refused placement would
    // shift all later random numbers.
    EXPECT_EQ(kit::randDraws(), draws);
    EXPECT_EQ(blackHoleCount, kMaxBlackHoles);
    EXPECT_EQ(swordCount, kMaxSwords);
    EXPECT_EQ(poisonCount, kMaxPoisons);
    EXPECT_EQ(nextBlackHoleId, kMaxBlackHoles + 1);
    EXPECT_EQ(std::memcmp(holesBefore, blackHoles, sizeof blackHoles), 0);
    EXPECT_EQ(std::memcmp(snapshot.get(), maze.get(), sizeof(Maze)), 0);
}

// Puts the generator at its position after `drawn` draws from the seed.
void rewind(std::uint32_t seed, std::uint32_t drawn) {
    kit::srand(seed);
    for (std::uint32_t i = 0; i < drawn; ++i) kit::rand();
}

// Draws of one placement on the 1 x 3 strip whose only free cell (0, 1)
// holds poison, starting after `drawn` draws: every draw, start and exit
// refusals included, counts towards the 2000.
std::uint32_t expectedStripDraws(std::uint32_t seed, std::uint32_t drawn) {
    rewind(seed, drawn);
    std::uint32_t draws = 0;
    for (int attempt = 1;; ++attempt) {
        // This is the row draw. The strip has a single row, so its value doesn't matter, but it
        // still takes up a place in the sequence.
        kit::rand();
        int col = kit::rand() % 3;
        draws += 2;
        // Columns 0 and 2 are the start and the exit and are refused however many attempts have
        // passed. Column 1 counts from attempt 2000 on: if that attempt draws column 2 and the
        // next draws column 1, the result is 2 * 2001 = 4002 draws.
        if (col == 1 && attempt >= 2000) return draws;
    }
}

// Places with `place` from the position after `*drawn` draws; checks the
// number of draws it takes against the strip's rule and advances *drawn.
void placeOnStrip(void (*place)(Maze*), Maze* maze, std::uint32_t seed, std::uint32_t* drawn) {
    std::uint32_t expected = expectedStripDraws(seed, *drawn);
    ASSERT_GE(expected, 4000u);
    // Working out the expected number used the generator itself, so it has to be rewound again
    // before the real placement.
    rewind(seed, *drawn);
    std::uint32_t before = kit::randDraws();
    place(maze);
    EXPECT_EQ(kit::randDraws() - before, expected);
    *drawn += expected;
}

void sharePoisonCell(std::uint32_t seed) {
    auto maze = freshMaze(seed);
    clearItems(maze.get());
    narrow(maze.get(), 1, 3);

    std::uint32_t before = kit::randDraws();
    generatePoison(maze.get());  // the free cell is taken at once
    ASSERT_EQ(poisonCount, 1);
    ASSERT_EQ(poisons[0].col, 1);
    std::uint32_t drawn = kit::randDraws();  // draws since the seed: nothing replayed yet
    ASSERT_GT(drawn, before);

    // The only free cell now holds poison, so this placement has to run through its 2000 attempts.
    // Afterwards two table entries name the same cell, and the cell carries the id of the newer
    // one.
    placeOnStrip(generatePoison, maze.get(), seed, &drawn);
    ASSERT_EQ(poisonCount, 2);
    EXPECT_EQ(poisons[1].row, 0);
    EXPECT_EQ(poisons[1].col, 1);
    EXPECT_EQ(maze->cells[0][1].hasPoison, 1);
    EXPECT_EQ(maze->cells[0][1].poisonId, 2);

    // The older entry is the one a removal finds; the newer one stays active
    // although the cell shows nothing any more.
    removePoison(maze.get(), 0, 1);
    EXPECT_EQ(poisons[0].active, 0);
    EXPECT_EQ(poisons[1].active, 1);
    EXPECT_EQ(maze->cells[0][1].hasPoison, 0);
    EXPECT_EQ(maze->cells[0][1].poisonId, 0);
    // Removal goes by position and doesn't skip inactive entries, so it finds entry 0 again and
    // doesn't reach entry 1.
    removePoison(maze.get(), 0, 1);
    EXPECT_EQ(poisons[1].active, 1);
    EXPECT_EQ(poisonCount, 2);

    // A sword, too, takes the strip's poison cell only from the 2000th draw.
    maze->cells[0][1].hasPoison = 1;
    // The removals cleared the cell's poison flag, so it is set again just above; the flag is what
    // makes the sword avoid the cell.
    placeOnStrip(generateSword, maze.get(), seed, &drawn);
    EXPECT_EQ(swordCount, 1);
    EXPECT_EQ(maze->cells[0][1].hasSword, 1);
}

// An attempt names column 1 about one time in three, so among twelve seeds both an acceptance at
// the 2000th attempt and later ones can be expected.
TEST(Items, PoisonCellAcceptedFromThe2000thDraw) {
    // Several seeds, so that some hit the free cell at exactly the 2000th attempt.
    for (std::uint32_t seed = 70; seed < 82; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        sharePoisonCell(seed);
    }
}

TEST(Items, RemovalKeepsTheSlotAndClearsTheCell) {
    auto maze = freshMaze(8);
    ASSERT_GE(blackHoleCount, 6);
    int count = blackHoleCount;
    // A copy, because the removal changes the entry in place and the old position is still needed
    // to find the cell.
    BlackHole second = blackHoles[1];
    removeBlackHole(maze.get(), second.row, second.col);
    // The count doesn't shrink and no entry moves up, so the entry at index i keeps the id i + 1.
    // Code that walks the table has to check active.
    EXPECT_EQ(blackHoleCount, count);
    EXPECT_EQ(blackHoles[1].active, 0);
    EXPECT_EQ(blackHoles[1].row, second.row);
    EXPECT_EQ(blackHoles[1].col, second.col);
    EXPECT_EQ(blackHoles[1].id, second.id);
    EXPECT_EQ(blackHoles[0].active, 1);
    EXPECT_EQ(maze->cells[second.row][second.col].hasBlackHole, 0);
    EXPECT_EQ(maze->cells[second.row][second.col].blackHoleId, 0);

    // Again at the same cell: the same inactive entry matches, nothing else moves.
    BlackHole before[kMaxBlackHoles];
    std::memcpy(before, blackHoles, sizeof blackHoles);
    removeBlackHole(maze.get(), second.row, second.col);
    EXPECT_EQ(std::memcmp(before, blackHoles, sizeof blackHoles), 0);

    // A cell without an entry only has its flag cleared.
    maze->cells[0][5].hasSword = 1;
    maze->cells[0][5].swordId = 9;
    Sword swordsBefore[kMaxSwords];
    std::memcpy(swordsBefore, swords, sizeof swords);
    removeSword(maze.get(), 0, 5);
    EXPECT_EQ(maze->cells[0][5].hasSword, 0);
    EXPECT_EQ(maze->cells[0][5].swordId, 0);
    EXPECT_EQ(std::memcmp(swordsBefore, swords, sizeof swords), 0);
}

TEST(Items, EmptyingRestartsIds) {
    auto maze = freshMaze(4);
    clearItems(maze.get());
    generateSword(maze.get());
    generateSword(maze.get());
    EXPECT_EQ(swords[0].id, 1);
    EXPECT_EQ(swords[1].id, 2);
    Sword kept = swords[0];
    initSwords();
    EXPECT_EQ(swordCount, 0);
    EXPECT_EQ(nextSwordId, 1);
    EXPECT_EQ(swords[0].active, 0);
    EXPECT_EQ(swords[0].row, kept.row);  // only active is cleared
    // initSwords takes no maze, so the two swords are still marked in their cells. Clearing the
    // grid as well gives the next placement an empty one.
    clearItems(maze.get());
    generateSword(maze.get());
    EXPECT_EQ(swords[0].id, 1);
}

// ---- actors ---------------------------------------------------------------

TEST(Actors, StartValues) {
    auto maze = freshMaze(2);
    auto player = std::make_unique<Player>();
    auto robot = std::make_unique<Robot>();
    // make_unique has zeroed both records, so a field that the init functions forgot would pass as
    // 0. The 0x5A bytes make such a field stand out.
    std::memset(player.get(), 0x5A, sizeof(Player));
    std::memset(robot.get(), 0x5A, sizeof(Robot));
    initPlayer(player.get(), maze.get());
    initRobot(robot.get());
    EXPECT_EQ(player->row, 0);
    EXPECT_EQ(player->col, 0);
    EXPECT_EQ(player->baseMoveSteps, 5);
    EXPECT_EQ(player->moveSteps, 5);
    EXPECT_EQ(player->isTeleporting, 0);
    EXPECT_EQ(player->hasSword + player->isPoisoned + player->isBoosting + player->boostCooldown, 0);
    EXPECT_EQ(player->lastKeyTime, 0);
    EXPECT_EQ(robot->row, 0);
    EXPECT_EQ(robot->col, 0);
    EXPECT_EQ(robot->active, 0);
    EXPECT_EQ(robot->moveCounter, 0);
    EXPECT_EQ(robot->baseMoveDelay, 6);
    EXPECT_EQ(robot->moveDelay, 6);
    EXPECT_EQ(robot->pathLength, 0);
    EXPECT_EQ(robot->speedDoubled + robot->isPoisoned + robot->isBoosting + robot->boostCooldown, 0);
}

TEST(Actors, NewGameResetClearsStatusesAndKeepsTheRest) {
    auto maze = freshMaze(2);
    auto player = std::make_unique<Player>();
    auto robot = std::make_unique<Robot>();
    initPlayer(player.get(), maze.get());
    initRobot(robot.get());
    // One pixel in each image serves as a marker: the reset must not wipe the pictures along with
    // the game state.
    player->image[3][4] = 0x123456;
    robot->image[5][6] = 0x654321;

    // A game that ended mid-chase with every status running.
    player->row = 17;
    player->col = 9;
    player->isTeleporting = 1;
    player->moveSteps = 3;
    player->hasSword = 1;
    player->isPoisoned = 1;
    player->poisonStart = 4100;
    player->poisonDuration = 2000;
    player->isBoosting = 1;
    player->boostStart = 4200;
    player->boostDuration = 3000;
    player->boostCooldown = 1;
    player->cooldownStart = 4200;
    player->cooldownDuration = 10000;
    player->lastKeyTime = 4321;
    robot->row = 16;
    robot->col = 9;
    robot->active = 1;
    robot->moveCounter = 5;
    robot->moveDelay = 2;
    robot->baseMoveDelay = 3;
    robot->path[0] = PathNode{17, 9, 1, 0, 1};
    robot->pathLength = 1;
    robot->speedDoubled = 1;
    robot->isPoisoned = 1;
    robot->poisonStart = 3000;
    robot->poisonDuration = 2000;
    robot->isBoosting = 1;
    robot->boostStart = 3100;
    robot->boostCooldown = 1;
    robot->cooldownStart = 3100;

    resetPlayerForGame(player.get(), maze.get());
    resetRobotForGame(robot.get());

    EXPECT_EQ(player->row, 0);
    EXPECT_EQ(player->col, 0);
    EXPECT_EQ(player->moveSteps, 5);
    EXPECT_EQ(player->hasSword + player->isPoisoned + player->isBoosting + player->boostCooldown, 0);
    // Unlike initPlayer, the reset leaves isTeleporting as it was. The start times, the durations
    // and lastKeyTime stay as well; the status flags alone are cleared.
    EXPECT_EQ(player->isTeleporting, 1);
    EXPECT_EQ(player->baseMoveSteps, 5);
    EXPECT_EQ(player->lastKeyTime, 4321);
    EXPECT_EQ(player->poisonStart, 4100);
    EXPECT_EQ(player->boostStart, 4200);
    EXPECT_EQ(player->cooldownDuration, 10000);
    EXPECT_EQ(player->image[3][4], 0x123456u);

    EXPECT_EQ(robot->row, 0);
    EXPECT_EQ(robot->col, 0);
    EXPECT_EQ(robot->active, 0);
    EXPECT_EQ(robot->moveDelay, 6);
    // The robot's base delay was changed to 3 above, so 6 shows that the reset restores the base
    // value as well as the current one.
    EXPECT_EQ(robot->baseMoveDelay, 6);
    EXPECT_EQ(robot->pathLength, 0);
    EXPECT_EQ(robot->speedDoubled + robot->isPoisoned + robot->isBoosting + robot->boostCooldown, 0);
    EXPECT_EQ(robot->moveCounter, 5);
    // Setting pathLength to 0 is all that empties the path. The old nodes stay in the array, so
    // only entries below pathLength may be read.
    EXPECT_EQ(robot->path[0].row, 17);
    EXPECT_EQ(robot->poisonStart, 3000);
    EXPECT_EQ(robot->cooldownStart, 3100);
    EXPECT_EQ(robot->image[5][6], 0x654321u);
}

}  // namespace
