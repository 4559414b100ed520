// maze.cpp -- the grid queries, the carve stack, the grid reset and maze generation
#include "world/maze.h"

#include "kit/kit.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/numbers.h"

// Builds the maze and answers questions about it. initMaze walls up every cell and seeds the
// items; generateMaze then carves passages depth-first, with the maze's own stack as its trail,
// and opens extra walls. A wall between two cells is stored in both, and carving clears both
// copies because canMove reads only the cell being left. Carving changes only walls, visit marks
// and the stack, so the items seeded earlier stay in place.
std::int32_t canMove(const Maze* maze, std::int32_t row, std::int32_t col, std::int32_t direction) {
    const Cell* cell = &maze->cells[row][col];
    switch (direction) {
        case kUp:
            // The edge test is needed besides the wall test: generateMaze opens the top of the
            // start cell in row 0, and without row > 0 a move up from there would lead to row -1.
            // The exit's open bottom relies on the kDown test in the same way.
            return row > 0 && cell->walls[kUp] == 0;
        case kRight:
            return col < maze->cols - 1 && cell->walls[kRight] == 0;
        case kDown:
            return row < maze->rows - 1 && cell->walls[kDown] == 0;
        case kLeft:
            return col > 0 && cell->walls[kLeft] == 0;
        default:
            return 0;
    }
}

std::int32_t checkWin(const Player* player, const Maze* maze) {
    return player->row == maze->endRow && player->col == maze->endCol;
}

std::int32_t manhattanDistance(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
    std::int32_t dr = row1 - row2;
    std::int32_t dc = col1 - col2;
    return absValue(dr) + absValue(dc);
}

void initStack(Stack* stack) {
    stack->topIndex = -1;
}

void push(Stack* stack, std::int32_t row, std::int32_t col) {
    // The last accepted push finds topIndex at 1498 and fills slot 1499. The carve pushes a cell
    // only when it marks it visited, so a 30 x 35 grid needs at most 1050 of the 1500 slots.
    if (stack->topIndex > kStackCapacity - 2) {
        return;
    }
    ++stack->topIndex;
    stack->rowItems[stack->topIndex] = row;
    stack->colItems[stack->topIndex] = col;
}

void pop(Stack* stack) {
    if (stack->topIndex < 0) {
        return;
    }
    --stack->topIndex;
}

void top(const Stack* stack, std::int32_t* row, std::int32_t* col) {
    if (stack->topIndex < 0) {
        return;
    }
    *row = stack->rowItems[stack->topIndex];
    *col = stack->colItems[stack->topIndex];
}

std::int32_t isStackEmpty(const Stack* stack) {
    return stack->topIndex == -1;
}

// rows and cols must fit the cell array, at most 50 and 60, since nothing here checks them.
void initMaze(Maze* maze, std::int32_t rows, std::int32_t cols, std::int32_t cellSize) {
    maze->rows = rows;
    maze->cols = cols;
    maze->cellSize = cellSize;
    maze->startRow = 0;
    maze->startCol = 0;
    maze->endRow = rows - 1;
    maze->endCol = cols - 1;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < cols; ++c) {
            Cell* cell = &maze->cells[r][c];
            cell->row = r;
            cell->col = c;
            cell->visited = 0;
            cell->hasBlackHole = 0;
            cell->blackHoleId = 0;
            cell->hasSword = 0;
            cell->swordId = 0;
            cell->hasPoison = 0;
            cell->poisonId = 0;
            for (std::int32_t d = 0; d < 4; ++d) {
                cell->walls[d] = 1;
            }
        }
    }
    initStack(&maze->stack);
    // Has to come last: placement draws within rows and cols, avoids the start and exit, and reads
    // the item flags cleared above.
    seedItems(maze);
}

std::int32_t getUnvisitedNeighbor(Maze* maze, std::int32_t row, std::int32_t col, std::int32_t* outRow,
                                  std::int32_t* outCol) {
    std::int32_t rows[4];
    std::int32_t cols[4];
    std::int32_t count = 0;
    // Each edge test comes before the cell access, so short-circuiting keeps the index inside the
    // grid.
    if (row > 0 && maze->cells[row - 1][col].visited == 0) {
        rows[count] = row - 1;
        cols[count++] = col;
    }
    if (col < maze->cols - 1 && maze->cells[row][col + 1].visited == 0) {
        rows[count] = row;
        cols[count++] = col + 1;
    }
    if (row < maze->rows - 1 && maze->cells[row + 1][col].visited == 0) {
        rows[count] = row + 1;
        cols[count++] = col;
    }
    if (col > 0 && maze->cells[row][col - 1].visited == 0) {
        rows[count] = row;
        cols[count++] = col - 1;
    }
    if (count == 0) {
        return 0;
    }
    // Reached only with count at least 1, which keeps the modulo valid. With right and down free,
    // count is 2 and k = 1 picks down.
    std::int32_t k = kit::rand() % count;
    *outRow = rows[k];
    *outCol = cols[k];
    return 1;
}

void removeWalls(Maze* maze, std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
    Cell* first = &maze->cells[row1][col1];
    Cell* second = &maze->cells[row2][col2];
    if (row2 < row1) {
        first->walls[kUp] = 0;
        second->walls[kDown] = 0;
    } else if (col2 > col1) {
        first->walls[kRight] = 0;
        second->walls[kLeft] = 0;
    } else if (row2 > row1) {
        first->walls[kDown] = 0;
        second->walls[kUp] = 0;
    } else if (col2 < col1) {
        first->walls[kLeft] = 0;
        second->walls[kRight] = 0;
    }
}

void generateMaze(Maze* maze) {
    Stack* stack = &maze->stack;
    maze->cells[0][0].visited = 1;
    push(stack, 0, 0);
    // A cell stays on the stack until it has no unvisited neighbour, so popping backtracks to the
    // latest cell that may still branch. On a freshly reset grid this reaches every cell with one
    // opening per new cell, 1049 for 30 x 35. On a later call the marks are still set, so (0, 0)
    // is popped at once and nothing is carved.
    while (!isStackEmpty(stack)) {
        std::int32_t r = 0;
        std::int32_t c = 0;
        top(stack, &r, &c);
        std::int32_t nr = 0;
        std::int32_t nc = 0;
        if (getUnvisitedNeighbor(maze, r, c, &nr, &nc)) {
            maze->cells[nr][nc].visited = 1;
            removeWalls(maze, r, c, nr, nc);
            push(stack, nr, nc);
        } else {
            pop(stack);
        }
    }

    // Integer division gives 1050 / 12 = 87 tries. A try that points off the grid or at an open
    // wall changes nothing, so 87 is an upper limit. Each wall that does fall joins cells already
    // connected, adding a second route.
    std::int32_t loops = (maze->rows * maze->cols) / 12;
    for (std::int32_t i = 0; i < loops; ++i) {
        std::int32_t r = kit::rand() % maze->rows;
        std::int32_t c = kit::rand() % maze->cols;
        std::int32_t d = kit::rand() % 4;
        if (d == kUp && r > 0) {
            maze->cells[r][c].walls[kUp] = 0;
            maze->cells[r - 1][c].walls[kDown] = 0;
        } else if (d == kRight && c < maze->cols - 1) {
            maze->cells[r][c].walls[kRight] = 0;
            maze->cells[r][c + 1].walls[kLeft] = 0;
        } else if (d == kDown && r < maze->rows - 1) {
            maze->cells[r][c].walls[kDown] = 0;
            maze->cells[r + 1][c].walls[kUp] = 0;
        } else if (d == kLeft && c > 0) {
            maze->cells[r][c].walls[kLeft] = 0;
            maze->cells[r][c - 1].walls[kRight] = 0;
        }
    }

    // These openings face the outside, so there is no neighbouring cell whose copy needs clearing.
    maze->cells[maze->startRow][maze->startCol].walls[kUp] = 0;
    maze->cells[maze->endRow][maze->endCol].walls[kDown] = 0;
}
