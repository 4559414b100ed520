// trace.cpp -- formatting mazesim's game and tick records
#include "trace.h"

#include <cstdio>

#include "loop/game.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

// Writes one signed number as a JSON member. The last character of out decides the comma: none
// right after an opening brace, one otherwise, so out must never be empty here. The buffer leaves
// room for a name of up to 40 characters beside the longest value; snprintf would cut a longer one
// short.
void appendField(std::string* out, const char* name, long long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\"%s\":%lld", name, value);
    if (out->back() != '{') out->push_back(',');
    out->append(buffer);
}

// Unsigned counterpart of appendField: a value above the signed 64-bit maximum would print as
// negative there. The comma is unconditional, so this can't write an object's first member.
void appendCount(std::string* out, const char* name, std::uint64_t value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ",\"%s\":%llu", name, static_cast<unsigned long long>(value));
    out->append(buffer);
}

// Writes each entry as [row,col,id,active], inactive ones included; a count of zero gives an empty
// array.
template <typename Item>
void appendTable(std::string* out, const char* name, const Item* table, std::int32_t count) {
    out->append(",\"").append(name).append("\":[");
    for (std::int32_t i = 0; i < count; ++i) {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "%s[%d,%d,%d,%d]", i == 0 ? "" : ",", table[i].row, table[i].col,
                      table[i].id, table[i].active);
        out->append(buffer);
    }
    out->push_back(']');
}

template <typename Item>
std::int32_t activeEntries(const Item* table, std::int32_t count) {
    std::int32_t active = 0;
    // Any nonzero active counts as one, whatever its value.
    for (std::int32_t i = 0; i < count; ++i) active += table[i].active != 0;
    return active;
}

}  // namespace

// One hex digit per cell, row by row with no separator, so a reader needs rows and cols to split
// the text again. decodeWalls reverses it.
std::string encodeWalls(const Maze* maze) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<std::size_t>(maze->rows * maze->cols));
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            const std::int32_t* w = maze->cells[r][c].walls;
            // A cell with walls up and left gives 1 + 8 = 9; one with all four gives f.
            text.push_back(
                kDigits[(w[kUp] ? 1 : 0) | (w[kRight] ? 2 : 0) | (w[kDown] ? 4 : 0) | (w[kLeft] ? 8 : 0)]);
        }
    }
    return text;
}

// Returns 1 on success. On 0 the maze is untouched, because both checks come before the first
// write.
int decodeWalls(const char* text, std::size_t length, std::int32_t rows, std::int32_t cols, Maze* maze) {
    // The range tests come first, so the product is taken only of sizes within the maze's limits.
    if (rows < 1 || rows > kMaxRows || cols < 1 || cols > kMaxCols ||
        length != static_cast<std::size_t>(rows * cols)) {
        return 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        char ch = text[i];
        // Uppercase digits are refused, as encodeWalls never writes them.
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return 0;
    }
    maze->rows = rows;
    maze->cols = cols;
    for (std::size_t i = 0; i < length; ++i) {
        char ch = text[i];
        // b becomes 11, which is 8 + 2 + 1: walls left, right and up.
        int digit = ch <= '9' ? ch - '0' : ch - 'a' + 10;
        // With 5 columns, index 7 lands in row 1, column 2. Cells outside rows by cols keep their
        // old walls.
        Cell* cell = &maze->cells[i / static_cast<std::size_t>(cols)][i % static_cast<std::size_t>(cols)];
        cell->walls[kUp] = (digit >> 0) & 1;
        cell->walls[kRight] = (digit >> 1) & 1;
        cell->walls[kDown] = (digit >> 2) & 1;
        cell->walls[kLeft] = (digit >> 3) & 1;
    }
    return 1;
}

std::string gameRecord(std::int32_t game, std::int32_t t, std::uint64_t rng, std::int32_t tickMs,
                       const Maze* maze) {
    std::string out = "{\"type\":\"game\"";
    appendField(&out, "game", game);
    appendField(&out, "t", t);
    appendCount(&out, "rng", rng);
    appendField(&out, "tickMs", tickMs);
    out.append(",\"walls\":\"").append(encodeWalls(maze)).append("\"");
    // The tables are globals read as they stand at the call, not passed in like the maze.
    appendTable(&out, "blackHoles", blackHoles, blackHoleCount);
    appendTable(&out, "swords", swords, swordCount);
    appendTable(&out, "poisons", poisons, poisonCount);
    out.append("}\n");
    return out;
}

std::string tickRecord(const TickInfo* info, std::int32_t t, std::uint64_t rng, const Player* player,
                       const Robot* robot) {
    std::string out = "{\"type\":\"tick\"";
    appendField(&out, "game", info->game);
    appendField(&out, "tick", info->tick);
    appendField(&out, "t", t);
    appendCount(&out, "rng", rng);
    appendField(&out, "countdown", info->countdownValue);
    // Any end value other than won or lost is written as null.
    out.append(info->end == kEndWon    ? ",\"end\":\"won\""
               : info->end == kEndLost ? ",\"end\":\"lost\""
                                       : ",\"end\":null");

    // Ending on a brace makes appendField leave out the comma before row; the robot object below
    // relies on the same.
    out.append(",\"player\":{");
    appendField(&out, "row", player->row);
    appendField(&out, "col", player->col);
    appendField(&out, "steps", player->moveSteps);
    appendField(&out, "poisoned", player->isPoisoned);
    appendField(&out, "boosting", player->isBoosting);
    appendField(&out, "cooldown", player->boostCooldown);
    appendField(&out, "sword", player->hasSword);
    out.append("},\"robot\":{");
    appendField(&out, "row", robot->row);
    appendField(&out, "col", robot->col);
    appendField(&out, "active", robot->active);
    appendField(&out, "delay", robot->moveDelay);
    appendField(&out, "counter", robot->moveCounter);
    appendField(&out, "pathLength", robot->pathLength);
    appendField(&out, "poisoned", robot->isPoisoned);
    appendField(&out, "boosting", robot->isBoosting);
    appendField(&out, "cooldown", robot->boostCooldown);
    appendField(&out, "doubled", robot->speedDoubled);

    char items[96];
    // The leading brace closes the robot object. The counts keep gameRecord's table order: black
    // holes, swords, poisons.
    std::snprintf(items, sizeof items, "},\"items\":[%d,%d,%d]}\n", activeEntries(blackHoles, blackHoleCount),
                  activeEntries(swords, swordCount), activeEntries(poisons, poisonCount));
    out.append(items);
    return out;
}
