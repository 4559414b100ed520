// panel.h -- the information panel right of the maze
#pragma once

#include <cstdint>

#include "render/rect.h"

struct Maze;
struct Player;
struct Robot;

// The panel's text lines as they stand, top to bottom: where each is drawn,
// its colour and its UTF-8 text. The lines never move; only texts and colours
// change with the game.
constexpr std::int32_t kPanelLines = 15;
constexpr std::int32_t kPanelTextBytes = 64;
struct PanelLine {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t color;
    char text[kPanelTextBytes];
};
struct PanelText {
    PanelLine lines[kPanelLines];
};

// Fills out with the lines that drawInfoPanel would draw now, from the records,
// the item tables and the clock. Draws nothing.
void panelText(const Maze* maze, const Player* player, const Robot* robot, PanelText* out);
// True when the two lines draw the same picture.
bool samePanelLine(const PanelLine* a, const PanelLine* b);

// The panel's outline rectangle (the frame round its lines).
FrameRect panelOutline(const Maze* maze);
// The panel's text settings on the working image: white pen and text, font
// "宋体" 20, transparent background. drawPanelLine expects them.
void beginPanelText();
// Draws one line with the settings of beginPanelText, which it leaves as they were.
void drawPanelLine(const PanelLine* line);
// Every pixel that drawPanelLine(line) can set: the band of the line's height
// (with a few pixels to spare for glyphs that reach out of their character
// cell) across the whole panel, from the column right of the maze's fills to
// the window's right edge at windowWidth - 1.
FrameRect panelLineReach(const Maze* maze, const PanelLine* line, std::int32_t windowWidth);

// Draws the outline, then every line of text, as drawInfoPanel does.
void drawPanelText(const Maze* maze, const PanelText* text);
// Draws the panel frame and its text lines from the records and item tables
// as they stand, on the working image (the back buffer). Leaves font "宋体" 20,
// transparent background and white pen and text colour.
void drawInfoPanel(const Maze* maze, const Player* player, const Robot* robot);
