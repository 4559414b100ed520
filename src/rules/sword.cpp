// sword.cpp -- the sword pickup: the robot thrown back to the entrance, doubled, and the banner
#include "kit/kit.h"
#include "render/colors.h"
#include "render/frame.h"
#include "rules/effects.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

constexpr std::int32_t kBannerMs = 1500;
constexpr std::int32_t kBannerTextHeight = 30;

// The three lines over the last frame of the slide, around the maze area's centre.
void showSwordBanner(const Maze* maze) {
    kit::SetWorkingImage(pBackBuffer);
    kit::settextcolor(kYellow);
    kit::settextstyle(kBannerTextHeight, 0, "楷体");
    kit::setbkmode(kit::TRANSPARENT);
    const std::int32_t xc = maze->cols * maze->cellSize / 2;
    const std::int32_t yc = maze->rows * maze->cellSize / 2;
    kit::outtextxy(xc - 150, yc - 50, "获得宝剑！");
    kit::outtextxy(xc - 200, yc, "机器人回到起点！");
    kit::outtextxy(xc - 180, yc + 50, "机器人速度翻倍！");
    kit::SetWorkingImage(nullptr);
    presentBuffer();
    kit::Sleep(kBannerMs);
}

}  // namespace

void checkPickupSword(Maze* maze, Player* player, Robot* robot) {
    if (!maze->cells[player->row][player->col].hasSword) {
        return;
    }
    removeSword(maze, player->row, player->col);
    player->hasSword = 1;
    robot->row = maze->startRow;
    robot->col = maze->startCol;
    robot->pathLength = 0;
    robot->speedDoubled = 1;
    const std::int32_t halved = robot->baseMoveDelay / 2;
    robot->moveDelay = halved < 1 ? 1 : halved;
    showSwordBanner(maze);
}
