// panel.cpp -- the information panel: boost state, distance, items left, statuses, controls
#include "render/panel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

// Collects the panel's lines one under the other at x, starting at y 10.
struct PanelWriter {
    PanelText* out;
    std::int32_t x;
    std::int32_t y;
    std::int32_t count;

    // Moves down by step and takes text in color as the next line.
    void line(std::int32_t step, const char* text, std::uint32_t color) {
        y += step;
        PanelLine* l = &out->lines[count++];
        l->x = x;
        l->y = y;
        l->color = color;
        // A plain bounded copy: the panel is read at every frame.
        std::size_t n = std::strlen(text);
        if (n >= sizeof l->text) n = sizeof l->text - 1;
        std::memcpy(l->text, text, n);
        l->text[n] = '\0';
    }
};

constexpr std::int32_t kHeadingStep = 30;
constexpr std::int32_t kFirstLineStep = 25;
constexpr std::int32_t kItemStep = 20;
constexpr std::int32_t kTextHeight = 20;
// Rows above and below a line's character cell that its glyphs may still reach.
constexpr std::int32_t kTextSpare = 3;

void boostLine(PanelWriter* out, const Player* player) {
    char text[kPanelTextBytes];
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
    char text[kPanelTextBytes];
    std::snprintf(text, sizeof text, "距离: %d 格", static_cast<int>(d));
    const std::uint32_t color = d <= 3 ? kDarkRed : d <= 6 ? kYellow : kGreen;
    out->line(kFirstLineStep, text, color);
}

void itemLines(PanelWriter* out) {
    char text[kPanelTextBytes];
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

void panelText(const Maze* maze, const Player* player, const Robot* robot, PanelText* text) {
    PanelWriter out = {text, maze->cols * maze->cellSize + 10, 10, 0};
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

bool samePanelLine(const PanelLine* a, const PanelLine* b) {
    return a->x == b->x && a->y == b->y && a->color == b->color && std::strcmp(a->text, b->text) == 0;
}

FrameRect panelOutline(const Maze* maze) {
    const std::int32_t px = maze->cols * maze->cellSize + 10;
    const std::int32_t pw = infoPanelWidth - 20;
    return {px - 5, 5, px + pw + 5, maze->rows * maze->cellSize - 5};
}

void beginPanelText() {
    kit::setcolor(kWhite);
    kit::settextstyle(kTextHeight, 0, "宋体");
    kit::setbkmode(kit::TRANSPARENT);
}

void drawPanelLine(const PanelLine* line) {
    // A line in another colour than white sets the colour back to white afterwards.
    if (line->color != kWhite) kit::setcolor(line->color);
    kit::outtextxy(line->x, line->y, line->text);
    if (line->color != kWhite) kit::setcolor(kWhite);
}

FrameRect panelLineReach(const Maze* maze, const PanelLine* line, std::int32_t windowWidth) {
    return {maze->cols * maze->cellSize + 1, line->y - kTextSpare, windowWidth - 1,
            line->y + kTextHeight - 1 + kTextSpare};
}

void drawPanelText(const Maze* maze, const PanelText* text) {
    const FrameRect outline = panelOutline(maze);
    kit::setlinecolor(kWhite);
    kit::rectangle(outline.l, outline.t, outline.r, outline.b);
    beginPanelText();
    for (const PanelLine& line : text->lines) drawPanelLine(&line);
}

void drawInfoPanel(const Maze* maze, const Player* player, const Robot* robot) {
    PanelText text;
    panelText(maze, player, robot, &text);
    drawPanelText(maze, &text);
}
