// panel.cpp -- the information panel: boost state, distance, items left, statuses, controls
#include "render/panel.h"

#include <cstdint>
#include <cstdio>

#include "kit/kit.h"
#include "render/colors.h"
#include "world/actors.h"
#include "world/constants.h"
#include "world/items.h"
#include "world/maze.h"
#include "world/numbers.h"

namespace {

// Whole seconds left of a timed state, counting the running second: a state
// with 0 to 999 ms left (or up to 999 ms over) shows 1. Worked out with
// 32-bit wrap-around, as every clock difference is.
std::int32_t secondsLeft(std::int32_t start, std::int32_t duration) {
    return elapsedMs(clockAfter(start, duration), kit::clock()) / 1000 + 1;
}

// How many of the first count entries of an item table are still on the maze.
template <typename Item>
std::int32_t activeCount(const Item* table, std::int32_t count) {
    std::int32_t active = 0;
    for (std::int32_t i = 0; i < count; ++i) active += table[i].active ? 1 : 0;
    return active;
}

// Writes the panel's lines one under the other at x, starting at y 10.
struct PanelWriter {
    std::int32_t x;
    std::int32_t y;

    // Moves down by step, then draws text in color; a line in another colour
    // than white sets the colour back to white afterwards.
    void line(std::int32_t step, const char* text, std::uint32_t color) {
        y += step;
        if (color != kWhite) kit::setcolor(color);
        kit::outtextxy(x, y, text);
        if (color != kWhite) kit::setcolor(kWhite);
    }
};

constexpr std::int32_t kHeadingStep = 30;
constexpr std::int32_t kFirstLineStep = 25;
constexpr std::int32_t kItemStep = 20;

void boostLine(PanelWriter* out, const Player* player) {
    char text[64];
    if (player->isBoosting) {
        std::snprintf(text, sizeof text, "加速中: %d秒",
                      static_cast<int>(secondsLeft(player->boostStart, player->boostDuration)));
        out->line(kFirstLineStep, text, kDarkCyan);
    } else if (player->boostCooldown) {
        std::snprintf(text, sizeof text, "冷却中: %d秒",
                      static_cast<int>(secondsLeft(player->cooldownStart, player->cooldownDuration)));
        out->line(kFirstLineStep, text, kDarkRed);
    } else {
        out->line(kFirstLineStep, "就绪 (WASD按下时)", kGreen);
    }
}

void distanceLine(PanelWriter* out, const Player* player, const Robot* robot) {
    if (!robot->active) {
        out->line(kFirstLineStep, "机器人未激活", kWhite);
        return;
    }
    const std::int32_t d = manhattanDistance(player->row, player->col, robot->row, robot->col);
    char text[64];
    std::snprintf(text, sizeof text, "距离: %d 格", static_cast<int>(d));
    const std::uint32_t color = d <= 3 ? kDarkRed : d <= 6 ? kYellow : kGreen;
    out->line(kFirstLineStep, text, color);
}

void itemLines(PanelWriter* out) {
    char text[64];
    std::snprintf(text, sizeof text, "黑洞: %d", static_cast<int>(activeCount(blackHoles, blackHoleCount)));
    out->line(kFirstLineStep, text, kWhite);
    std::snprintf(text, sizeof text, "宝剑: %d", static_cast<int>(activeCount(swords, swordCount)));
    out->line(kItemStep, text, kYellow);
    std::snprintf(text, sizeof text, "毒液: %d", static_cast<int>(activeCount(poisons, poisonCount)));
    out->line(kItemStep, text, kGreen);
}

void robotStatusLine(PanelWriter* out, const Robot* robot) {
    if (!robot->active) {
        out->line(kFirstLineStep, "未激活", kWhite);
    } else if (robot->isPoisoned) {
        out->line(kFirstLineStep, "中毒中", kWhite);
    } else if (robot->isBoosting) {
        out->line(kFirstLineStep, "加速中", kDarkCyan);
    } else if (robot->speedDoubled) {
        out->line(kFirstLineStep, "速度翻倍", kDarkRed);
    } else {
        out->line(kFirstLineStep, "正常", kWhite);
    }
}

void playerStatusLine(PanelWriter* out, const Player* player) {
    if (player->isPoisoned) {
        out->line(kFirstLineStep, "中毒中", kWhite);
    } else if (player->isBoosting) {
        out->line(kFirstLineStep, "加速中", kDarkCyan);
    } else if (player->hasSword) {
        out->line(kFirstLineStep, "宝剑光环", kYellow);
    } else {
        out->line(kFirstLineStep, "正常", kWhite);
    }
}

}  // namespace

void drawInfoPanel(const Maze* maze, const Player* player, const Robot* robot) {
    const std::int32_t cs = maze->cellSize;
    const std::int32_t px = maze->cols * cs + 10;
    const std::int32_t pw = infoPanelWidth - 20;
    PanelWriter out = {px, 10};

    kit::setlinecolor(kWhite);
    kit::rectangle(px - 5, out.y - 5, px + pw + 5, maze->rows * cs - 5);

    kit::setcolor(kWhite);
    kit::settextstyle(20, 0, "宋体");
    kit::setbkmode(kit::TRANSPARENT);

    out.line(0, "=== 游戏信息 ===", kWhite);
    out.line(kHeadingStep, "【加速状态】", kWhite);
    boostLine(&out, player);
    out.line(kHeadingStep, "【敌我距离】", kWhite);
    distanceLine(&out, player, robot);
    out.line(kHeadingStep, "【剩余道具】", kWhite);
    itemLines(&out);
    out.line(kHeadingStep, "【机器人状态】", kWhite);
    robotStatusLine(&out, robot);
    out.line(kHeadingStep, "【玩家状态】", kWhite);
    playerStatusLine(&out, player);
    out.line(kHeadingStep, "【控制说明】", kWhite);
    out.line(kFirstLineStep, "WASD: 移动/加速", kWhite);
}
