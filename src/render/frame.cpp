// frame.cpp -- the back buffer, the composition of a frame and its copy to the window
#include "render/frame.h"

#include <cstdio>

#include "render/colors.h"
#include "render/glyphs.h"
#include "render/panel.h"
#include "render/sprites.h"
#include "world/actors.h"
#include "world/maze.h"

kit::IMAGE* pBackBuffer = nullptr;

namespace {

// Clears the buffer to its background colour, as cleardevice does, except
// the maze area that drawCells fills completely next: the frame comes out the
// same while each tick writes 3 MB less.
void clearAroundMaze(const Maze* maze) {
    const std::int32_t right = maze->cols * maze->cellSize;   // last column the cell fills reach
    const std::int32_t bottom = maze->rows * maze->cellSize;  // last row they reach
    const std::int32_t w = pBackBuffer->getwidth();
    const std::int32_t h = pBackBuffer->getheight();
    kit::setfillcolor(pBackBuffer->state.bkColor);
    kit::solidrectangle(right + 1, 0, w - 1, bottom);
    kit::solidrectangle(0, bottom + 1, w - 1, h - 1);
}

// The cell pass: every cell filled dark grey one pixel larger than the cell
// (to its right and below), then its walls drawn in the order top, right,
// bottom, left, cells row by row. A later cell's fill covers what an earlier
// cell drew on their shared edge, so a pixel ends up white exactly when the
// last cell whose fill reaches it, the cell (min(y / cs, rows - 1),
// min(x / cs, cols - 1)), has a wall line through it. The pass therefore fills
// the maze area once and draws, of each cell's walls, only the pixels that no
// later fill covers: the same picture, without writing most pixels twice.
void drawCells(const Maze* maze) {
    const std::int32_t cs = maze->cellSize;
    kit::setfillcolor(kDarkGrey);
    kit::solidrectangle(0, 0, maze->cols * cs, maze->rows * cs);
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        const bool lastRow = r == maze->rows - 1;
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            const bool lastCol = c == maze->cols - 1;
            const Cell* cell = &maze->cells[r][c];
            const std::int32_t x = c * cs;
            const std::int32_t y = r * cs;
            // Ends of the kept parts: the far corner stays only where no later cell follows.
            const std::int32_t xEnd = lastCol ? x + cs : x + cs - 1;
            const std::int32_t yEnd = lastRow ? y + cs : y + cs - 1;
            if (cell->walls[kUp]) kit::line(x, y, xEnd, y);
            if (cell->walls[kRight] && lastCol) kit::line(x + cs, y, x + cs, yEnd);
            if (cell->walls[kDown] && lastRow) kit::line(x, y + cs, xEnd, y + cs);
            if (cell->walls[kLeft]) kit::line(x, y, x, yEnd);
        }
    }
}

// One glyph pass: every cell whose flag (picked by member) is set, row by row.
void drawItemPass(const Maze* maze, std::int32_t Cell::*flag,
                  void (*draw)(std::int32_t, std::int32_t, std::int32_t)) {
    const std::int32_t cs = maze->cellSize;
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            if (maze->cells[r][c].*flag) draw(c * cs, r * cs, cs);
        }
    }
}

// A marker square of half a cell's side, a quarter cell in from the corner.
void drawMarker(const Maze* maze, std::int32_t row, std::int32_t col, std::uint32_t color) {
    const std::int32_t cs = maze->cellSize;
    const std::int32_t x = col * cs + cs / 4;
    const std::int32_t y = row * cs + cs / 4;
    kit::setfillcolor(color);
    kit::solidrectangle(x, y, x + cs / 2, y + cs / 2);
}

}  // namespace

void drawMazeToBuffer(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
                      std::int32_t countdownValue) {
    const std::int32_t cs = maze->cellSize;
    kit::SetWorkingImage(pBackBuffer);
    clearAroundMaze(maze);
    kit::setlinecolor(kWhite);
    kit::setlinestyle(kit::PS_SOLID, 1);

    drawCells(maze);
    drawItemPass(maze, &Cell::hasBlackHole, drawBlackHole);
    drawItemPass(maze, &Cell::hasSword, drawSword);
    drawItemPass(maze, &Cell::hasPoison, drawPoison);
    drawMarker(maze, maze->startRow, maze->startCol, kGreen);
    drawMarker(maze, maze->endRow, maze->endCol, kDarkRed);

    const std::int32_t inset = (cs - kSpriteSize) / 2;
    drawPlayerImage(player, player->col * cs + inset, player->row * cs + inset);
    if (robot->active) drawRobotImage(robot, robot->col * cs + inset, robot->row * cs + inset);

    drawInfoPanel(maze, player, robot);

    if (showCountdown && !robot->active) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(countdownValue));
        kit::settextcolor(kDarkRed);
        kit::settextstyle(40, 0, "Arial");
        kit::setbkmode(kit::TRANSPARENT);
        kit::outtextxy(maze->cols * cs / 2 - 20, maze->rows * cs / 2 - 20, text);
    }
    kit::SetWorkingImage(nullptr);
}

void presentBuffer() {
    kit::putimage(0, 0, pBackBuffer, kit::SRCCOPY);
}

void drawMaze(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
              std::int32_t countdownValue) {
    drawMazeToBuffer(maze, player, robot, showCountdown, countdownValue);
    presentBuffer();
}

void drawSlideFrame(const Maze* maze, const Player* player, const Robot* robot, std::int32_t drawRow,
                    std::int32_t drawCol) {
    const std::int32_t inset = (maze->cellSize - kSpriteSize) / 2;
    drawMazeToBuffer(maze, player, robot, 0, 0);
    kit::SetWorkingImage(pBackBuffer);
    drawPlayerImage(player, drawCol * maze->cellSize + inset, drawRow * maze->cellSize + inset);
    kit::SetWorkingImage(nullptr);
    presentBuffer();
}
