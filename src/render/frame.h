// frame.h -- the back buffer and the composition of a whole frame
#pragma once

#include <cstdint>

#include "kit/kit.h"

struct Maze;
struct Player;
struct Robot;

// The one off-screen image of the window's size, made at start-up and never
// released.
extern kit::IMAGE* pBackBuffer;

// Composes a complete frame into the back buffer: cells and walls, item
// glyphs, markers, player, robot while active, panel, and the countdown digit
// when showCountdown is set and the robot not active. Returns with the window
// surface selected; nothing reaches the screen until presentBuffer. Whatever
// was drawn into the back buffer after the last composition is gone from the
// new frame, as if it had been composed from black.
void drawMazeToBuffer(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
                      std::int32_t countdownValue);
// With on set, every composition draws the whole frame from nothing, as the
// first one does; otherwise a composition draws again only what changed since
// the last one, and the whole frame when it cannot tell. The frame and the
// random draws are the same either way; the switch is for comparisons.
void setWholeFrames(std::int32_t on);
// How many compositions ran since the program started, and how many of them
// drew the whole frame.
struct CompositionCounts {
    std::uint32_t frames;
    std::uint32_t whole;
};
CompositionCounts compositionCounts();
// Copies the whole back buffer onto the working image (the window surface at
// every call site) at (0, 0). Where the compositions since the last present
// say what changed, only those parts go (kit::putimageParts, which copies the
// whole buffer itself when the working image holds anything else).
void presentBuffer();
// drawMazeToBuffer, then presentBuffer.
void drawMaze(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
              std::int32_t countdownValue);
// One frame of the player's slide between two cells, presented: the whole
// frame (the player still drawn on its own cell) with the player's sprite
// drawn once more over cell (drawRow, drawCol), which may be that same cell.
void drawSlideFrame(const Maze* maze, const Player* player, const Robot* robot, std::int32_t drawRow,
                    std::int32_t drawCol);
