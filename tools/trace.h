// trace.h -- mazesim's JSON Lines trace: the game and tick records, and the walls code
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Maze;
struct Player;
struct Robot;
struct TickInfo;

// The walls field: one lowercase hex digit per cell of the grid in use, row
// by row, top 1 + right 2 + bottom 4 + left 8.
std::string encodeWalls(const Maze* maze);
// The reverse, into the walls of maze's first rows x cols cells (rows and
// cols are written into the header too). Returns 1, or 0 when the text is
// not exactly rows * cols lowercase hex digits.
int decodeWalls(const char* text, std::size_t length, std::int32_t rows, std::int32_t cols, Maze* maze);

// The record written at the start of every game, after generation and the
// reset: clock, draws so far, the tick pace, walls and every used entry of
// the item tables. t is the game's 32-bit clock as it reads: past 2^31 ms it
// reads negative (it wraps modulo 2^32); rng is written whole, all 64 bits.
// One line, newline included.
std::string gameRecord(std::int32_t game, std::int32_t t, std::uint64_t rng, std::int32_t tickMs,
                       const Maze* maze);
// The record written at the end of every tick, after its last test. One
// line, newline included.
std::string tickRecord(const TickInfo* info, std::int32_t t, std::uint64_t rng, const Player* player,
                       const Robot* robot);
