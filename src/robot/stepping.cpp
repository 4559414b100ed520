// stepping.cpp -- the robot's per-tick step: teleport, boost, fresh plan, path or greedy move
#include "robot/stepping.h"

#include "robot/path.h"
#include "rules/effects.h"
#include "rules/teleport.h"
#include "world/actors.h"
#include "world/maze.h"

namespace {

// Counts ticks until the robot's move is due, then spends the turn on a teleport or on one step
// towards the player. A step follows the freshly planned route through followPath, or greedyStep
// when there is none. Both end in checkRobotPoison, which may freeze the robot and empty its
// route.
constexpr std::int32_t kBoostDistance = 5;  // a boost starts only farther away than this
constexpr std::int32_t kGreedyPoisonPenalty = 5;
constexpr std::int32_t kGreedyWorst = 10000;

// Needs pathLength of at least 1. Poison is checked before the route is shortened, so the zero
// test must come first or the length would drop to -1.
void followPath(Maze* maze, Robot* robot) {
    robot->row = robot->path[0].row;
    robot->col = robot->path[0].col;
    checkRobotPoison(maze, robot);
    if (robot->pathLength == 0) {
        return;  // poisoned on arrival: the path is already gone
    }
    for (std::int32_t i = 0; i + 1 < robot->pathLength; ++i) {
        robot->path[i].row = robot->path[i + 1].row;
        robot->path[i].col = robot->path[i + 1].col;
    }
    --robot->pathLength;
}

// Takes the open neighbour with the lowest score; on a tie the earlier direction wins. A poisoned
// cell at distance 4 scores 9 and loses to a clean one at 6.
void greedyStep(Maze* maze, Robot* robot, const Player* player) {
    std::int32_t bestScore = kGreedyWorst;
    std::int32_t chosen = -1;
    for (std::int32_t d = 0; d < 4; ++d) {
        if (!canMove(maze, robot->row, robot->col, d)) {
            continue;
        }
        const std::int32_t nr = robot->row + kDRow[d];
        const std::int32_t nc = robot->col + kDCol[d];
        std::int32_t score = manhattanDistance(nr, nc, player->row, player->col);
        if (maze->cells[nr][nc].hasPoison) {
            score += kGreedyPoisonPenalty;
        }
        if (score < bestScore) {
            bestScore = score;
            chosen = d;
        }
    }
    if (chosen < 0) {
        return;
    }
    robot->row += kDRow[chosen];
    robot->col += kDCol[chosen];
    checkRobotPoison(maze, robot);
}

}  // namespace

void moveRobot(Maze* maze, Robot* robot, const Player* player) {
    if (!robot->active) {
        return;
    }
    if (robot->isPoisoned) {
        return;
    }
    ++robot->moveCounter;
    if (robot->moveCounter < robot->moveDelay) {
        return;
    }
    robot->moveCounter = 0;

    // A teleport uses up the turn, and the old route is dropped because it starts from the cell
    // just left.
    if (maze->cells[robot->row][robot->col].hasBlackHole) {
        if (checkRobotTeleport(maze, robot, player)) {
            robot->pathLength = 0;
            return;
        }
    }

    // Distance 5 starts no boost, 6 does. The shorter moveDelay counts from the next tick; this
    // turn's step still follows.
    if (!robot->isBoosting && !robot->boostCooldown &&
        manhattanDistance(robot->row, robot->col, player->row, player->col) > kBoostDistance) {
        useRobotSpeedBoost(robot);
    }

    findPathWithPoison(maze, robot, player->row, player->col);
    if (robot->pathLength > 0) {
        followPath(maze, robot);
        return;
    }
    greedyStep(maze, robot, player);
}

std::int32_t checkRobotCatch(const Robot* robot, const Player* player) {
    return robot->active && robot->row == player->row && robot->col == player->col ? 1 : 0;
}
