// frame.h -- the back buffer and the composition of a whole frame
#pragma once

#include <cstdint>

#include "kit/kit.h"

struct Maze;
struct Player;
struct Robot;

// The one off-screen image of the window's size. runGames makes it at the
// start of each run, black, replacing the last run's (a later run in the
// same process, a test's, starts as a new process would), and keeps it when
// the run ends: its last frame is what onStopped hands on.
extern kit::IMAGE* pBackBuffer;

// Composes a complete frame into the back buffer: cells and walls, item
// glyphs, markers, player, robot while active, panel, and the countdown digit
// when showCountdown is set and the robot not active. Returns with the window
// surface selected; nothing reaches the screen until presentBuffer.
//
// The frame is described as a scene, its layers bottom to top (the ground and
// walls, the black holes, swords and poisons, the start and exit markers, the
// player and the robot with their rings, the panel's outline, the panel's
// lines, the countdown digit), each with what it is drawn from and the
// rectangle it reaches. The scene is drawn inside a clip: the whole buffer,
// or the rectangles where it differs from the last frame's scene (a layer's
// source or reach, a cell's walls or items, every glyph's sparkles, anything
// drawn over the last frame since, as drawSlideFrame does). Whatever the
// clip, once it returns:
// - every pixel of the back buffer is the one that composing the frame from
//   black would give, whatever was drawn into the buffer after the last
//   composition (a buffer changed behind its back is composed whole);
// - the drawing state of the back buffer (colours, pen, font, background
//   mode) is the one that composition from black leaves;
// - the kit::rand() draws are those of composition from black, in number and
//   order (every glyph of the frame takes its draws, row by row, one item kind
//   after the other), and the clock is read as often;
// - presentBuffer has been told every pixel that may differ from what it
//   last copied.
// The whole frame is drawn when the last one does not stand (another buffer,
// another geometry), when too much changed, and under setWholeFrames.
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
