// effects.h -- poison on either actor, speed boosts and their expiry
#pragma once

struct Maze;
struct Player;
struct Robot;

// Poison on the cell of a player that is not poisoned yet: removed, and the
// player is poisoned for 2000 ms.
void checkPlayerPoison(Maze* maze, Player* player);
// The same for the robot after each of its steps; also empties its path.
void checkRobotPoison(Maze* maze, Robot* robot);
// Starts the player's 3000 ms boost (moveSteps = baseMoveSteps * 2 / 3, at
// least 1) and its 10000 ms cooldown; refused while the cooldown runs.
void usePlayerSpeedBoost(Player* player);
// The same for the robot on moveDelay (6 -> 4), also when speedDoubled.
void useRobotSpeedBoost(Robot* robot);
// Once per tick, first: ends each actor's poison once 2000 ms have passed.
void updatePoisonStatus(Player* player, Robot* robot);
// Once per tick, after updatePoisonStatus: ends boosts and cooldowns whose
// time has run out; a doubled robot keeps its moveDelay when its boost ends.
void updateSpeedBoostStatus(Player* player, Robot* robot);
