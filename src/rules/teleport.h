// teleport.h -- black holes: sending the player or the robot to another hole
#pragma once

#include <cstdint>

struct Maze;
struct Presenter;
struct Player;
struct Robot;

// At the end of a player move: when the player's cell holds a black hole,
// removes it and sends the player to a random other active hole (or a random
// cell when none is left), then pauses 5 x 50 ms (presenter's hold). Guarded
// by isTeleporting.
void checkPlayerTeleport(Maze* maze, Player* player, const Presenter* presenter);
// At the start of a robot step: when the robot's cell holds a black hole,
// removes it, moves the robot to the remaining hole nearest the player (ties
// to the lower table index; a random cell when none is left), empties its
// path and returns 1; otherwise returns 0.
std::int32_t checkRobotTeleport(Maze* maze, Robot* robot, const Player* player);
