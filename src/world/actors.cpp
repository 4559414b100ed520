// actors.cpp -- the player's and robot's start values and their reset before each game
#include "world/actors.h"

#include "world/maze.h"

namespace {

constexpr std::int32_t kBaseMoveSteps = 5;
constexpr std::int32_t kBaseMoveDelay = 6;

}  // namespace

// The start values are the new-game values plus the fields a new game keeps.
void initPlayer(Player* player, const Maze* maze) {
    player->isTeleporting = 0;
    player->baseMoveSteps = kBaseMoveSteps;
    player->lastKeyTime = 0;
    resetPlayerForGame(player, maze);
}

void initRobot(Robot* robot) {
    robot->moveCounter = 0;
    resetRobotForGame(robot);
}

void resetPlayerForGame(Player* player, const Maze* maze) {
    player->row = maze->startRow;
    player->col = maze->startCol;
    player->hasSword = 0;
    player->moveSteps = player->baseMoveSteps;
    player->isPoisoned = 0;
    player->isBoosting = 0;
    player->boostCooldown = 0;
}

void resetRobotForGame(Robot* robot) {
    robot->row = 0;
    robot->col = 0;
    robot->active = 0;
    robot->baseMoveDelay = kBaseMoveDelay;
    robot->moveDelay = robot->baseMoveDelay;
    robot->pathLength = 0;
    robot->speedDoubled = 0;
    robot->isPoisoned = 0;
    robot->isBoosting = 0;
    robot->boostCooldown = 0;
}
