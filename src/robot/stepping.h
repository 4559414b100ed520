// stepping.h -- the robot's per-tick stepping and the catch test
#pragma once

#include <cstdint>

struct Maze;
struct Player;
struct Robot;

// Once per tick while the robot is active: counts the tick (not while
// poisoned) and, every moveDelay-th tick, teleports through a black hole or
// starts a boost when far away, plans afresh and takes one cell of the route
// or a greedy step, then meets any poison on the new cell.
void moveRobot(Maze* maze, Robot* robot, const Player* player);
// 1 when the robot is active and stands on the player's cell.
std::int32_t checkRobotCatch(const Robot* robot, const Player* player);
