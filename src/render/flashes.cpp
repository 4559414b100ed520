// flashes.cpp -- the flashing win and lose messages over the final position, and the sword banner
#include "render/flashes.h"

#include "kit/kit.h"
#include "render/colors.h"
#include "render/frame.h"
#include "world/maze.h"

namespace {

// One line of a message, placed from the centre it is drawn around.
struct FlashLine {
    std::int32_t dx;
    std::int32_t dy;
    const char* text;
};

struct Flash {
    std::uint32_t color;
    const FlashLine* lines;
    std::int32_t lineCount;
    std::int32_t shownMs;
    std::int32_t hiddenMs;
};

constexpr std::int32_t kFlashCycles = 5;

constexpr FlashLine kWinLines[] = {{-60, -20, "你赢了!"}};
constexpr FlashLine kLoseLines[] = {{-120, -20, "游戏结束!"}, {-120, 20, "被机器人抓住了!"}};
constexpr Flash kWinFlash = {kYellow, kWinLines, 1, 100, 50};
constexpr Flash kLoseFlash = {kDarkRed, kLoseLines, 2, 200, 100};

// Around the centre of the maze area.
constexpr FlashLine kSwordLines[] = {
    {-150, -50, "获得宝剑！"}, {-200, 0, "机器人回到起点！"}, {-180, 50, "机器人速度翻倍！"}};

// Writes lines in color over the back buffer around (xc, yc); returns with
// the window surface selected.
void writeLines(std::uint32_t color, const FlashLine* lines, std::int32_t count, std::int32_t xc,
                std::int32_t yc) {
    kit::SetWorkingImage(pBackBuffer);
    kit::settextcolor(color);
    kit::settextstyle(30, 0, "楷体");
    kit::setbkmode(kit::TRANSPARENT);
    for (std::int32_t i = 0; i < count; ++i)
        kit::outtextxy(xc + lines[i].dx, yc + lines[i].dy, lines[i].text);
    kit::SetWorkingImage(nullptr);
}

// Five times: the final position with the message, then without it.
void playFlash(const Flash& flash, std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
               const Player* player, const Robot* robot) {
    for (std::int32_t cycle = 0; cycle < kFlashCycles; ++cycle) {
        drawMazeToBuffer(maze, player, robot, 0, 0);
        writeLines(flash.color, flash.lines, flash.lineCount, windowWidth / 2, windowHeight / 2);
        presentBuffer();
        kit::Sleep(flash.shownMs);

        drawMazeToBuffer(maze, player, robot, 0, 0);
        presentBuffer();
        kit::Sleep(flash.hiddenMs);
    }
}

}  // namespace

void showWinMessage(std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
                    const Player* player, const Robot* robot) {
    playFlash(kWinFlash, windowHeight, windowWidth, maze, player, robot);
}

void showLoseMessage(std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
                     const Player* player, const Robot* robot) {
    playFlash(kLoseFlash, windowHeight, windowWidth, maze, player, robot);
}

void showSwordBanner(const Maze* maze) {
    writeLines(kYellow, kSwordLines, static_cast<std::int32_t>(sizeof kSwordLines / sizeof kSwordLines[0]),
               maze->cols * maze->cellSize / 2, maze->rows * maze->cellSize / 2);
    presentBuffer();
}
