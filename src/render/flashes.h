// flashes.h -- the messages over the play field: the flashes that end a game and the sword banner
#pragma once

#include <cstdint>

#include "render/texts.h"

struct Maze;
struct Player;
struct Robot;

// The three messages drawn over the play field.
enum class Message : std::int32_t {
    kWin,    // around the window's centre, in yellow
    kLose,   // around the window's centre, in dark red
    kSword,  // the sword banner, around the maze area's centre, in yellow
};
// One line of a message: its text and the top-left corner of its first
// character cell, from the point the message is drawn around.
struct MessageLine {
    std::int32_t dx;
    std::int32_t dy;
    TextId text;
};
// Points *lines at the message's lines, in drawing order, and returns how
// many there are. Read by the drawing below and by the tests that measure
// the texts against their places.
std::int32_t messageLines(Message message, const MessageLine** lines);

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
