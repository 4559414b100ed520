// sword.h -- the sword pickup
#pragma once

struct Maze;
struct Presenter;
struct Player;
struct Robot;

// After a player move (after the teleport check): a sword on the player's
// cell is taken, the robot goes back to the entrance with its speed doubled
// (moveDelay = baseMoveDelay / 2, at least 1) and an empty path, and the
// banner (presenter's banner, then its hold) holds the game for 1500 ms.
void checkPickupSword(Maze* maze, Player* player, Robot* robot, const Presenter* presenter);
