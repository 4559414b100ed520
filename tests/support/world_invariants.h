// world_invariants.h -- what must hold after every tick of any game, for the soak and the fuzzer
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "loop/game.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

// Checks the grid, both actors, the robot's route and the item tables after a
// tick. The first violation is kept in failure, with the seed, game and tick.
struct WorldChecker {
    // Printed in failure messages and not used by any check, so set it before the first tick for a
    // failing run to be repeatable.
    std::uint32_t seed = 0;
    // Black hole, sword and poison counts seen at the last check; -1 means none seen yet. They
    // carry over between ticks, so when the item tables start over, use a new checker or set these
    // back to -1, or the smaller counts read as a violation.
    std::int32_t counts[3] = {-1, -1, -1};
    // Each call of fail overwrites this text; it keeps the first violation of a tick because every
    // check returns as soon as fail is called. A passing check does not clear it.
    std::string failure;

    // Returns false so that a check can report and leave in one statement. Seed 7, game 2, tick 40
    // gives "seed 7 game 2 tick 40: top border wrong".
    bool fail(const TickInfo* info, const std::string& what) {
        char where[96];
        std::snprintf(where, sizeof where, "seed %u game %d tick %d: ", seed, info->game, info->tick);
        failure = where + what;
        return false;
    }

    // A wall between two cells is stored in both of them, and the two copies must agree. Looking
    // only right and down from each cell compares each inner pair once.
    bool checkGrid(const TickInfo* info, const Maze* maze) {
        // Comes first because the loops here and in the later checks take their bounds from rows
        // and cols.
        if (maze->rows != kRows || maze->cols != kCols) return fail(info, "grid size changed");
        for (int r = 0; r < maze->rows; ++r) {
            for (int c = 0; c < maze->cols; ++c) {
                const Cell& cell = maze->cells[r][c];
                // The walls[kRight] of (4, 6) must equal the walls[kLeft] of (4, 7); the c + 1
                // test keeps the last column from reading past the grid.
                if (c + 1 < maze->cols && cell.walls[kRight] != maze->cells[r][c + 1].walls[kLeft])
                    return fail(info,
                                "unpaired right wall at " + std::to_string(r) + "," + std::to_string(c));
                if (r + 1 < maze->rows && cell.walls[kDown] != maze->cells[r + 1][c].walls[kUp])
                    return fail(info,
                                "unpaired bottom wall at " + std::to_string(r) + "," + std::to_string(c));
                // The border has two openings: the top of the first cell and the bottom of the
                // last. All its other walls must hold exactly 1.
                bool entrance = r == 0 && c == 0;
                bool exitCell = r == maze->rows - 1 && c == maze->cols - 1;
                if (r == 0 && cell.walls[kUp] != (entrance ? 0 : 1)) return fail(info, "top border wrong");
                if (r == maze->rows - 1 && cell.walls[kDown] != (exitCell ? 0 : 1))
                    return fail(info, "bottom border wrong");
                if (c == 0 && cell.walls[kLeft] != 1) return fail(info, "left border open");
                if (c == maze->cols - 1 && cell.walls[kRight] != 1) return fail(info, "right border open");
            }
        }
        return true;
    }

    // Must pass before a row and column are used to index cells.
    static bool onGrid(const Maze* maze, int r, int c) {
        return r >= 0 && r < maze->rows && c >= 0 && c < maze->cols;
    }

    // The open step from (r, c) to an adjacent (nr, nc), or -1.
    static int stepDirection(const Maze* maze, int r, int c, int nr, int nc) {
        for (int d = 0; d < 4; ++d) {
            // A wall in the matching direction gives -1 at once; a cell that is not adjacent
            // matches no direction and reaches the -1 below.
            if (r + kDRow[d] == nr && c + kDCol[d] == nc) return canMove(maze, r, c, d) ? d : -1;
        }
        return -1;
    }

    // Order matters here: the robot's cell and pathLength are proved in range before the route
    // walk uses them to index the grid and the path.
    bool checkActors(const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
        if (!onGrid(maze, player->row, player->col)) return fail(info, "player off the grid");
        if (!onGrid(maze, robot->row, robot->col)) return fail(info, "robot off the grid");
        // Effects may lower moveSteps but not below 1 or above its base: with a base of 5, 1 to 5
        // pass while 0 and 6 fail. moveDelay follows the same rule.
        if (player->moveSteps < 1 || player->moveSteps > player->baseMoveSteps)
            return fail(info, "moveSteps out of bounds: " + std::to_string(player->moveSteps));
        if (robot->moveDelay < 1 || robot->moveDelay > robot->baseMoveDelay)
            return fail(info, "moveDelay out of bounds: " + std::to_string(robot->moveDelay));
        if (robot->pathLength < 0 || robot->pathLength > kPathCapacity)
            return fail(info, "pathLength out of bounds: " + std::to_string(robot->pathLength));
        // The path holds the cells still ahead, without the robot's own, so path[0] must be one
        // open step from where the robot stands. From (2, 3), the path (2, 4), (3, 4) needs the
        // way right and then the way down open. An empty route passes.
        int r = robot->row, c = robot->col;
        for (int i = 0; i < robot->pathLength; ++i) {
            int nr = robot->path[i].row, nc = robot->path[i].col;
            if (!onGrid(maze, nr, nc) || stepDirection(maze, r, c, nr, nc) < 0)
                return fail(info, "route step " + std::to_string(i) + " is not an open step");
            r = nr;
            c = nc;
        }
        // The flags are plain integers, so a stray value such as 2 would still count as true
        // elsewhere; here it fails.
        for (int flag :
             {player->isPoisoned, player->isBoosting, player->boostCooldown, player->hasSword, robot->active,
              robot->isPoisoned, robot->isBoosting, robot->boostCooldown, robot->speedDoubled})
            if (flag != 0 && flag != 1) return fail(info, "a flag holds " + std::to_string(flag));
        // The rule runs one way: a cooldown without a boost is valid.
        if (player->isBoosting && !player->boostCooldown)
            return fail(info, "player boosting without cooldown");
        return true;
    }

    // Every active entry lies on a cell with its flag and id, and every flagged
    // cell has an active entry. Poison may stack on poison, so an active poison
    // entry may share its cell with a later one that owns the cell's id.
    template <typename Item>
    bool checkTable(const TickInfo* info, const Maze* maze, const Item* table, int count, int Cell::*flag,
                    int Cell::*id, bool stacks, const char* kind) {
        // First direction, from table to grid. Positions are checked for inactive entries too, but
        // those need no mark on their cell.
        for (int i = 0; i < count; ++i) {
            const Item& e = table[i];
            if (!onGrid(maze, e.row, e.col)) return fail(info, std::string(kind) + " entry off the grid");
            const Cell& cell = maze->cells[e.row][e.col];
            if (!e.active) continue;
            if (cell.*flag == 1 && cell.*id == e.id) continue;
            bool shared = false;
            // With poisons 0 and 3 both on (5, 5) and the cell holding the id of 3, entry 3
            // matches directly and entry 0 passes because it shares the position.
            if (stacks)
                for (int j = 0; j < count; ++j)
                    if (j != i && table[j].row == e.row && table[j].col == e.col) shared = true;
            if (!shared)
                return fail(info, std::string(kind) + " entry " + std::to_string(i) + " not on its cell");
        }
        // Second direction, from grid to table: this catches a mark left behind after its entry
        // went inactive. Clearing a cell's flag must also set its id back to 0.
        for (int r = 0; r < maze->rows; ++r) {
            for (int c = 0; c < maze->cols; ++c) {
                const Cell& cell = maze->cells[r][c];
                if (cell.*flag == 0) {
                    if (cell.*id != 0) return fail(info, std::string(kind) + " id without flag");
                    continue;
                }
                bool found = false;
                for (int i = 0; i < count; ++i)
                    if (table[i].active && table[i].row == r && table[i].col == c && table[i].id == cell.*id)
                        found = true;
                if (!found) return fail(info, std::string(kind) + " on a cell without an active entry");
            }
        }
        return true;
    }

    // The member pointers pick each kind's flag and id, so one template serves all three tables.
    bool checkItems(const TickInfo* info, const Maze* maze) {
        const int now[3] = {blackHoleCount, swordCount, poisonCount};
        for (int k = 0; k < 3; ++k) {
            // Using up an item must clear its active mark and leave the count alone; a lower count
            // than at the last tick fails.
            if (counts[k] >= 0 && now[k] < counts[k]) return fail(info, "an item count shrank");
            counts[k] = now[k];
        }
        if (!checkTable(info, maze, blackHoles, blackHoleCount, &Cell::hasBlackHole, &Cell::blackHoleId,
                        false, "black hole"))
            return false;
        if (!checkTable(info, maze, swords, swordCount, &Cell::hasSword, &Cell::swordId, false, "sword"))
            return false;
        if (!checkTable(info, maze, poisons, poisonCount, &Cell::hasPoison, &Cell::poisonId, true, "poison"))
            return false;
        // Only this pairing is ruled out; poison may lie on a cell with either of the other two.
        for (int r = 0; r < maze->rows; ++r)
            for (int c = 0; c < maze->cols; ++c)
                if (maze->cells[r][c].hasBlackHole && maze->cells[r][c].hasSword)
                    return fail(info, "a black hole and a sword share a cell");
        return true;
    }

    // Returns true when everything holds; otherwise failure says what broke.
    bool check(const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
        // Runs left to right and stops at the first failure, so the actor and item checks can rely
        // on a grid of the right size with paired walls.
        return checkGrid(info, maze) && checkActors(info, maze, player, robot) && checkItems(info, maze);
    }
};
