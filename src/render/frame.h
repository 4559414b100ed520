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
// surface selected; nothing reaches the screen until presentBuffer.
void drawMazeToBuffer(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
                      std::int32_t countdownValue);
// Copies the whole back buffer onto the working image (the window surface at
// every call site) at (0, 0).
void presentBuffer();
// drawMazeToBuffer, then presentBuffer.
void drawMaze(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
              std::int32_t countdownValue);
// One frame of the player's slide between two cells, presented: the whole
// frame (the player still drawn on its own cell) with the player's sprite
// drawn once more over cell (drawRow, drawCol), which may be that same cell.
void drawSlideFrame(const Maze* maze, const Player* player, const Robot* robot, std::int32_t drawRow,
                    std::int32_t drawCol);
