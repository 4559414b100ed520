// items.cpp -- the black-hole, sword and poison tables, item placement, removal and seeding
#include "world/items.h"

#include "kit/kit.h"
#include "world/maze.h"

// Keeps the three item tables in step with the flags and ids stored in the maze's cells. Placing
// an item draws a free cell, appends a table entry and mirrors it into the cell; taking one
// deactivates the entry and clears the cell. All kinds share the same templates, which receive the
// table, its counters and the matching Cell members as arguments. The grid size, start, exit and
// item flags must be set before seeding, because the draw reads them.
BlackHole blackHoles[kMaxBlackHoles];
std::int32_t blackHoleCount = 0;
std::int32_t nextBlackHoleId = 1;
Sword swords[kMaxSwords];
std::int32_t swordCount = 0;
std::int32_t nextSwordId = 1;
Poison poisons[kMaxPoisons];
std::int32_t poisonCount = 0;
std::int32_t nextPoisonId = 1;

namespace {

// Draws from this many attempts on, a cell that already holds poison is taken.
constexpr std::int32_t kPoisonSharingAttempt = 2000;

// Leaves the maze's cells alone, so their flags must be cleared separately, as initMaze does
// before seeding.
template <typename Item>
void emptyTable(Item* table, std::int32_t capacity, std::int32_t* count, std::int32_t* nextId) {
    *count = 0;
    *nextId = 1;
    for (std::int32_t i = 0; i < capacity; ++i) {
        table[i].active = 0;
    }
}

// Draws cells, row first, until one may take an item; every draw counts
// towards the attempt at which poison cells become acceptable.
void drawFreeCell(const Maze* maze, std::int32_t* row, std::int32_t* col) {
    std::int32_t attempts = 0;
    // Ends only on an eligible cell, so the grid must have one: full tables of 30 holes and 10
    // swords plus start and exit bar at most 42 cells.
    for (;;) {
        std::int32_t r = kit::rand() % maze->rows;
        std::int32_t c = kit::rand() % maze->cols;
        ++attempts;
        const Cell* cell = &maze->cells[r][c];
        if (r == maze->startRow && c == maze->startCol) continue;
        if (r == maze->endRow && c == maze->endCol) continue;
        if (cell->hasBlackHole) continue;
        if (cell->hasSword) continue;
        // The counter has already been raised, so draws 1 to 1999 refuse poison and draw 2000
        // accepts it.
        if (cell->hasPoison && attempts < kPoisonSharingAttempt) continue;
        *row = r;
        *col = c;
        return;
    }
}

template <typename Item>
void placeItem(Maze* maze, Item* table, std::int32_t capacity, std::int32_t* count, std::int32_t* nextId,
               std::int32_t Cell::*flag, std::int32_t Cell::*cellId) {
    if (*count >= capacity) {
        return;
    }
    std::int32_t row = 0;
    std::int32_t col = 0;
    drawFreeCell(maze, &row, &col);
    // Ids and count restart together in emptyTable and grow together here, so the entry at index 3
    // gets id 4.
    std::int32_t id = (*nextId)++;
    Item* item = &table[*count];
    item->row = row;
    item->col = col;
    item->id = id;
    item->active = 1;
    ++*count;
    maze->cells[row][col].*flag = 1;
    maze->cells[row][col].*cellId = id;
}

template <typename Item>
void takeItem(Maze* maze, Item* table, std::int32_t count, std::int32_t row, std::int32_t col,
              std::int32_t Cell::*flag, std::int32_t Cell::*cellId) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (table[i].row == row && table[i].col == col) {
            table[i].active = 0;
            break;
        }
    }
    // Reached even when no entry matched, so the cell ends up clear of this kind either way.
    maze->cells[row][col].*flag = 0;
    maze->cells[row][col].*cellId = 0;
}

}  // namespace

void initBlackHoles() {
    emptyTable(blackHoles, kMaxBlackHoles, &blackHoleCount, &nextBlackHoleId);
}
void initSwords() {
    emptyTable(swords, kMaxSwords, &swordCount, &nextSwordId);
}
void initPoisons() {
    emptyTable(poisons, kMaxPoisons, &poisonCount, &nextPoisonId);
}

void generateBlackHole(Maze* maze) {
    placeItem(maze, blackHoles, kMaxBlackHoles, &blackHoleCount, &nextBlackHoleId, &Cell::hasBlackHole,
              &Cell::blackHoleId);
}
void generateSword(Maze* maze) {
    placeItem(maze, swords, kMaxSwords, &swordCount, &nextSwordId, &Cell::hasSword, &Cell::swordId);
}
void generatePoison(Maze* maze) {
    placeItem(maze, poisons, kMaxPoisons, &poisonCount, &nextPoisonId, &Cell::hasPoison, &Cell::poisonId);
}

void removeBlackHole(Maze* maze, std::int32_t row, std::int32_t col) {
    takeItem(maze, blackHoles, blackHoleCount, row, col, &Cell::hasBlackHole, &Cell::blackHoleId);
}
void removeSword(Maze* maze, std::int32_t row, std::int32_t col) {
    takeItem(maze, swords, swordCount, row, col, &Cell::hasSword, &Cell::swordId);
}
void removePoison(Maze* maze, std::int32_t row, std::int32_t col) {
    takeItem(maze, poisons, poisonCount, row, col, &Cell::hasPoison, &Cell::poisonId);
}

// The largest draws, 10 holes, 3 swords and 6 poisons, stay below the table capacities, so no
// placement is refused. Poison comes last, so holes and swords meet no poison cells while seeding.
void seedItems(Maze* maze) {
    initBlackHoles();
    initSwords();
    initPoisons();
    std::int32_t holes = kit::rand() % 5 + 6;
    for (std::int32_t i = 0; i < holes; ++i) {
        generateBlackHole(maze);
    }
    std::int32_t swordsToPlace = kit::rand() % 2 + 2;
    for (std::int32_t i = 0; i < swordsToPlace; ++i) {
        generateSword(maze);
    }
    std::int32_t poisonsToPlace = kit::rand() % 3 + 4;
    for (std::int32_t i = 0; i < poisonsToPlace; ++i) {
        generatePoison(maze);
    }
}
