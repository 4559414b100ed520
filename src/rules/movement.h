// movement.h -- the player's animated one-cell move and the effects of its landing cell
#pragma once

#include <cstdint>

struct Maze;
struct Presenter;
struct Player;
struct Robot;

// Carries out one move request of the player in a direction code, called by
// the tick that read a movement key. Refused silently (nothing drawn, no
// field touched) while the player is poisoned or when canMove says no.
// Otherwise: records the game's first move in *playerMoved/*firstMoveTime,
// starts the boost on a request less than 200 ms after the previous accepted
// one, animates moveSteps frames (each a slide frame, then a hold of 8 ms),
// moves the player, applies the landing cell's black hole, sword and poison in
// that order, and presents a last frame, everything shown and held through
// presenter. Returns only when all of that is over.
void movePlayerSmooth(Maze* maze, Player* player, Robot* robot, std::int32_t direction,
                      std::int32_t* playerMoved, std::int32_t* firstMoveTime, const Presenter* presenter);
