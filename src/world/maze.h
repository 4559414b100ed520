// maze.h -- the maze grid, its cells and walls, and the generation stack
#pragma once

#include <cstdint>

#include "world/constants.h"

// Direction codes shared by everything that moves on the grid.
constexpr std::int32_t kUp = 0;
constexpr std::int32_t kRight = 1;
constexpr std::int32_t kDown = 2;
constexpr std::int32_t kLeft = 3;
// The step of each direction code in rows (growing downwards) and columns.
constexpr std::int32_t kDRow[4] = {-1, 0, 1, 0};
constexpr std::int32_t kDCol[4] = {0, 1, 0, -1};
// The direction back: up and down, left and right swap.
constexpr std::int32_t oppositeDirection(std::int32_t direction) {
    return (direction + 2) % 4;
}

struct Cell {
    std::int32_t visited;   // carve mark, used only by generation
    std::int32_t walls[4];  // indexed by direction code; 1 = wall present
    std::int32_t row;
    std::int32_t col;
    std::int32_t hasBlackHole;
    std::int32_t blackHoleId;
    std::int32_t hasSword;
    std::int32_t swordId;
    std::int32_t hasPoison;
    std::int32_t poisonId;
};

constexpr std::int32_t kStackCapacity = 1500;

struct Stack {
    std::int32_t rowItems[kStackCapacity];
    std::int32_t colItems[kStackCapacity];
    std::int32_t topIndex;  // -1 when empty
};

struct Maze {
    Cell cells[kMaxRows][kMaxCols];  // cells[row][col]
    std::int32_t rows;
    std::int32_t cols;
    std::int32_t cellSize;
    std::int32_t startRow;
    std::int32_t startCol;
    std::int32_t endRow;
    std::int32_t endCol;
    Stack stack;  // empty between generations
};

struct Player;

// 1 when a step from (row, col) in direction stays on the grid and the wall of
// (row, col) on that side is open; only that cell's flag is read. Any other
// direction code gives 0. (row, col) must lie inside the grid in use.
std::int32_t canMove(const Maze* maze, std::int32_t row, std::int32_t col, std::int32_t direction);
// 1 when the player stands on the exit cell. Called once per tick by the loop.
std::int32_t checkWin(const Player* player, const Maze* maze);
// |row1 - row2| + |col1 - col2|, walls ignored.
std::int32_t manhattanDistance(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2);

// Stack of cells for the depth-first carve. push on a full stack, pop and top
// on an empty one change nothing.
void initStack(Stack* stack);
void push(Stack* stack, std::int32_t row, std::int32_t col);
void pop(Stack* stack);
void top(const Stack* stack, std::int32_t* row, std::int32_t* col);
std::int32_t isStackEmpty(const Stack* stack);

// Resets the header and every cell (all walls up, nothing visited, no item),
// empties the stack, then seeds the items. Called once, at start-up.
void initMaze(Maze* maze, std::int32_t rows, std::int32_t cols, std::int32_t cellSize);
// Picks a random unvisited neighbour of (row, col), candidates in the order up,
// right, down, left; returns 1 with it in the outputs, or 0 (no draw made,
// outputs untouched) when there is none.
std::int32_t getUnvisitedNeighbor(Maze* maze, std::int32_t row, std::int32_t col, std::int32_t* outRow,
                                  std::int32_t* outCol);
// Opens the wall pair between two adjacent cells; the same cell opens nothing.
void removeWalls(Maze* maze, std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2);
// Carves from (0, 0) over the grid as it stands, knocks out (rows*cols)/12
// random walls and opens the entrance's top and the exit's bottom. Never
// resets the grid: a later call keeps every opening and adds more.
void generateMaze(Maze* maze);
