// flashes.h -- the messages over the play field: the flashes that end a game and the sword banner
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
// Writes the sword banner's three lines over the frame standing in the back
// buffer (the last one composed), centred on the maze area, and presents it.
// Returns at once; the caller holds the game.
void showSwordBanner(const Maze* maze);
