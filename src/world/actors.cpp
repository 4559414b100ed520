// actors.cpp -- the player's and robot's start values and their reset before each game
#include "world/actors.h"

#include "world/maze.h"

namespace {

constexpr std::int32_t kBaseMoveSteps = 5;
constexpr std::int32_t kBaseMoveDelay = 6;

}  // namespace

void initPlayer(Player* player, const Maze* maze) {
    player->row = maze->startRow;
    player->col = maze->startCol;
    player->isTeleporting = 0;
    player->baseMoveSteps = kBaseMoveSteps;
    player->moveSteps = player->baseMoveSteps;
    player->hasSword = 0;
    player->isPoisoned = 0;
    player->isBoosting = 0;
    player->boostCooldown = 0;
    player->lastKeyTime = 0;
}

void initRobot(Robot* robot) {
    robot->row = 0;
    robot->col = 0;
    robot->active = 0;
    robot->moveCounter = 0;
    robot->baseMoveDelay = kBaseMoveDelay;
    robot->moveDelay = robot->baseMoveDelay;
    robot->pathLength = 0;
    robot->speedDoubled = 0;
    robot->isPoisoned = 0;
    robot->isBoosting = 0;
    robot->boostCooldown = 0;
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
