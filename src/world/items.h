// items.h -- the program-wide tables of black holes, swords and poison
#pragma once

#include <cstdint>

struct Maze;

struct BlackHole {
    std::int32_t row;
    std::int32_t col;
    std::int32_t id;
    std::int32_t active;
};
struct Sword {
    std::int32_t row;
    std::int32_t col;
    std::int32_t id;
    std::int32_t active;
};
struct Poison {
    std::int32_t row;
    std::int32_t col;
    std::int32_t id;
    std::int32_t active;
};

constexpr std::int32_t kMaxBlackHoles = 30;
constexpr std::int32_t kMaxSwords = 10;
constexpr std::int32_t kMaxPoisons = 15;

// The tables. Entries 0..count-1 are the items placed since the table was
// last emptied, in placement order; a removed item keeps its slot with
// active = 0, so counts never shrink.
extern BlackHole blackHoles[kMaxBlackHoles];
extern std::int32_t blackHoleCount;
extern std::int32_t nextBlackHoleId;
extern Sword swords[kMaxSwords];
extern std::int32_t swordCount;
extern std::int32_t nextSwordId;
extern Poison poisons[kMaxPoisons];
extern std::int32_t poisonCount;
extern std::int32_t nextPoisonId;

// Empty a table: count 0, next id 1, every entry inactive.
void initBlackHoles();
void initSwords();
void initPoisons();

// Place one item on a random eligible cell (never the start or exit, never a
// black-hole or sword cell, a poison cell only from the 2000th draw on) and
// mirror it into the cell. A full table draws nothing and places nothing.
void generateBlackHole(Maze* maze);
void generateSword(Maze* maze);
void generatePoison(Maze* maze);

// Take the item of the kind off (row, col): the first entry at that cell
// (active or not) becomes inactive, and the cell's flag and id are cleared.
void removeBlackHole(Maze* maze, std::int32_t row, std::int32_t col);
void removeSword(Maze* maze, std::int32_t row, std::int32_t col);
void removePoison(Maze* maze, std::int32_t row, std::int32_t col);

// The seeding that ends initMaze: empty the tables, then 6-10 black holes,
// 2-3 swords and 4-6 poisons, each number drawn once before its loop.
void seedItems(Maze* maze);
