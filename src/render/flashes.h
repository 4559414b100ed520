// flashes.h -- the flashing messages that end a game
#pragma once

#include <cstdint>

struct Maze;
struct Player;
struct Robot;

// Five cycles of the final position with the message and without it; blocks
// for about 750 ms (win) or 1500 ms (lose) and ends on a frame without it.
// Height first, width second.
void showWinMessage(std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
                    const Player* player, const Robot* robot);
void showLoseMessage(std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
                     const Player* player, const Robot* robot);
