// actors.h -- the player and robot records, their start values and new-game reset
#pragma once

#include <cstdint>

#include "world/path_node.h"

struct Maze;

constexpr std::int32_t kSpriteSize = 25;
constexpr std::uint32_t kTransparent = 0xFFFFFFFF;

struct Player {
    std::int32_t row;
    std::int32_t col;
    std::uint32_t image[kSpriteSize][kSpriteSize];  // [y][x], 0x00BBGGRR or kTransparent
    std::int32_t isTeleporting;
    std::int32_t moveSteps;
    std::int32_t baseMoveSteps;
    std::int32_t hasSword;
    std::int32_t isPoisoned;
    std::int32_t poisonStart;
    std::int32_t poisonDuration;
    std::int32_t isBoosting;
    std::int32_t boostStart;
    std::int32_t boostDuration;
    std::int32_t boostCooldown;
    std::int32_t cooldownStart;
    std::int32_t cooldownDuration;
    std::int32_t lastKeyTime;
};

struct Robot {
    std::int32_t row;
    std::int32_t col;
    std::int32_t active;
    std::int32_t moveCounter;
    std::int32_t moveDelay;
    std::int32_t baseMoveDelay;
    std::uint32_t image[kSpriteSize][kSpriteSize];
    PathNode path[kPathCapacity];  // path[0] is the next cell to enter
    std::int32_t pathLength;
    std::int32_t speedDoubled;
    std::int32_t isPoisoned;
    std::int32_t poisonStart;
    std::int32_t poisonDuration;
    std::int32_t isBoosting;
    std::int32_t boostStart;
    std::int32_t boostDuration;
    std::int32_t boostCooldown;
    std::int32_t cooldownStart;
    std::int32_t cooldownDuration;
};

// Program-start values (the entry's start-up, once): the player on the maze's
// entrance with 5 frames per move and every status clear, lastKeyTime 0.
void initPlayer(Player* player, const Maze* maze);
// The robot on (0, 0), inactive, counter 0, delay 6, empty path, statuses clear.
void initRobot(Robot* robot);
// New-game reset, before every game: position, sword, speed and statuses;
// keeps baseMoveSteps, isTeleporting, lastKeyTime, the image and the times.
void resetPlayerForGame(Player* player, const Maze* maze);
// New-game reset: back to (0, 0), inactive, delay 6, empty path, statuses
// clear; keeps moveCounter, the image, the path cells and the times.
void resetRobotForGame(Robot* robot);
