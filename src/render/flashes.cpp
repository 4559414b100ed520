// flashes.cpp -- the flashing win and lose messages over the final position
#include "render/flashes.h"

#include "kit/kit.h"
#include "render/colors.h"
#include "render/frame.h"

namespace {

struct FlashLine {
    std::int32_t dx;  // from the window's centre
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

// Five times: the final position with the message, then without it.
void playFlash(const Flash& flash, std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
               const Player* player, const Robot* robot) {
    for (std::int32_t cycle = 0; cycle < kFlashCycles; ++cycle) {
        drawMazeToBuffer(maze, player, robot, 0, 0);
        kit::SetWorkingImage(pBackBuffer);
        kit::settextcolor(flash.color);
        kit::settextstyle(30, 0, "楷体");
        kit::setbkmode(kit::TRANSPARENT);
        for (std::int32_t i = 0; i < flash.lineCount; ++i) {
            const FlashLine& line = flash.lines[i];
            kit::outtextxy(windowWidth / 2 + line.dx, windowHeight / 2 + line.dy, line.text);
        }
        kit::SetWorkingImage(nullptr);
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
