// panel.h -- the information panel right of the maze
#pragma once

struct Maze;
struct Player;
struct Robot;

// Draws the panel frame and its text lines from the records and item tables
// as they stand, on the working image (the back buffer). Leaves font "宋体" 20,
// transparent background and white pen and text colour.
void drawInfoPanel(const Maze* maze, const Player* player, const Robot* robot);
