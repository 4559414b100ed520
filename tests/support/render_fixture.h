// render_fixture.h -- a headless window, back buffer and hand-built scene for the drawing tests
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hand_grid.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "render/colors.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "render/texts.h"
#include "world/actors.h"
#include "world/constants.h"
#include "world/items.h"
#include "world/maze.h"

// A copy of an image's pixels, kept after the image moves on.
struct Snapshot {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    static Snapshot of(const kit::IMAGE* image) {
        Snapshot s;
        s.width = image->getwidth();
        s.height = image->getheight();
        s.pixels.assign(image->pixels(), image->pixels() + static_cast<std::size_t>(s.width) * s.height);
        return s;
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

// Counts the pixels of color inside the box l <= x <= r, t <= y <= b.
inline std::int32_t countColor(const Snapshot& s, std::uint32_t color, std::int32_t l, std::int32_t t,
                               std::int32_t r, std::int32_t b) {
    std::int32_t n = 0;
    for (std::int32_t y = t; y <= b; ++y) {
        for (std::int32_t x = l; x <= r; ++x) n += s.at(x, y) == color ? 1 : 0;
    }
    return n;
}

// The standard 30 x 35 maze of 28-pixel cells with every wall up and no item,
// the player and robot with their sprites, inactive robot, nothing set.
class RenderTest : public ::testing::Test {
protected:
    static Maze maze;
    static Player player;
    static Robot robot;

    void SetUp() override {
        kit::startHeadless();
        kit::initgraph(kWindowWidth, kWindowHeight, 0);
        if (pBackBuffer == nullptr) pBackBuffer = new kit::IMAGE(kWindowWidth, kWindowHeight);
        kit::srand(1);
        setLanguage(Language::kChinese);

        maze = Maze{};
        maze.rows = kRows;
        maze.cols = kCols;
        maze.cellSize = kCellSize;
        maze.startRow = 0;
        maze.startCol = 0;
        maze.endRow = kRows - 1;
        maze.endCol = kCols - 1;
        setAllWalls(1);
        initBlackHoles();
        initSwords();
        initPoisons();

        player = Player{};
        player.row = 10;
        player.col = 10;
        player.moveSteps = 5;
        player.baseMoveSteps = 5;
        initPlayerImage(&player);
        robot = Robot{};
        robot.moveDelay = 6;
        robot.baseMoveDelay = 6;
        robot.row = 20;
        robot.col = 20;
        initRobotImage(&robot);
    }

    static void setAllWalls(std::int32_t flag) {
        for (std::int32_t r = 0; r < kRows; ++r) {
            for (std::int32_t c = 0; c < kCols; ++c) {
                Cell* cell = &maze.cells[r][c];
                cell->row = r;
                cell->col = c;
                for (std::int32_t d = 0; d < 4; ++d) cell->walls[d] = flag;
            }
        }
    }

    // Puts an item of the kind on the fixture's maze (handgrid's placement).
    static void placeBlackHole(std::int32_t row, std::int32_t col) {
        handgrid::putBlackHole(&maze, row, col);
    }
    static void placeSword(std::int32_t row, std::int32_t col) { handgrid::putSword(&maze, row, col); }
    static void placePoison(std::int32_t row, std::int32_t col) { handgrid::putPoison(&maze, row, col); }

    // Composes a frame and returns the back buffer's pixels.
    static Snapshot compose(std::int32_t showCountdown = 0, std::int32_t countdownValue = 0) {
        drawMazeToBuffer(&maze, &player, &robot, showCountdown, countdownValue);
        return Snapshot::of(pBackBuffer);
    }
};

inline Maze RenderTest::maze;
inline Player RenderTest::player;
inline Robot RenderTest::robot;
