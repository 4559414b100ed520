// panel.cpp -- the information panel: boost state, distance, items left, statuses, controls
#include "render/panel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "render/colors.h"
#include "render/texts.h"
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
    // With start 1000, duration 5000 and the clock at 3500, 2500 ms are left: 2500 / 1000 + 1
    // shows 3. The division truncates towards zero, which is why a slightly overdue state still
    // shows 1.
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
    // Index of the next free entry in out->lines. line() does not check it against kPanelLines, so
    // the caller must keep to that number of calls.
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
        // The limit counts bytes, not UTF-8 characters: a text of 64 bytes or more keeps its first
        // 63, leaving room for the terminator.
        if (n >= sizeof l->text) n = sizeof l->text - 1;
        std::memcpy(l->text, text, n);
        l->text[n] = '\0';
    }
};

constexpr std::int32_t kHeadingStep = 30;
constexpr std::int32_t kFirstLineStep = 25;
constexpr std::int32_t kItemStep = 20;
// Rows above and below a line's character cell that its glyphs may still reach.
constexpr std::int32_t kTextSpare = 3;

void boostLine(PanelWriter* out, const Player* player) {
    char text[kPanelTextBytes];
    // Boosting is tested before the cooldown, so a player with both flags set shows the boost.
    // Each branch adds exactly one line, which keeps the lines below at fixed heights.
    if (player->isBoosting) {
        // The game text serves as the printf format here, so it must take exactly one int; the
        // cast makes the argument match.
        std::snprintf(text, sizeof text, gameText(TextId::kBoosting),
                      static_cast<int>(secondsLeft(player->boostStart, player->boostDuration)));
        out->line(kFirstLineStep, text, kDarkCyan);
    } else if (player->boostCooldown) {
        std::snprintf(text, sizeof text, gameText(TextId::kCoolingDown),
                      static_cast<int>(secondsLeft(player->cooldownStart, player->cooldownDuration)));
        out->line(kFirstLineStep, text, kDarkRed);
    } else {
        out->line(kFirstLineStep, gameText(TextId::kBoostReady), kGreen);
    }
}

void distanceLine(PanelWriter* out, const Player* player, const Robot* robot) {
    // An inactive robot still gets its line, but its row and column are not read.
    if (!robot->active) {
        out->line(kFirstLineStep, gameText(TextId::kRobotNotOut), kWhite);
        return;
    }
    // Rows plus columns apart, ignoring walls: from (2, 3) to (4, 7) is 2 + 4 = 6, which is still
    // yellow; 7 would be green.
    const std::int32_t d = manhattanDistance(player->row, player->col, robot->row, robot->col);
    char text[kPanelTextBytes];
    std::snprintf(text, sizeof text, gameText(TextId::kDistance), static_cast<int>(d));
    const std::uint32_t color = d <= 3 ? kDarkRed : d <= 6 ? kYellow : kGreen;
    out->line(kFirstLineStep, text, color);
}

// The first line sits 25 below the heading and the others 20 apart, so with the heading at y 150
// they land at 175, 195 and 215.
void itemLines(PanelWriter* out) {
    char text[kPanelTextBytes];
    std::snprintf(text, sizeof text, gameText(TextId::kBlackHoles),
                  static_cast<int>(activeCount(blackHoles, blackHoleCount)));
    out->line(kFirstLineStep, text, kWhite);
    std::snprintf(text, sizeof text, gameText(TextId::kSwords),
                  static_cast<int>(activeCount(swords, swordCount)));
    out->line(kItemStep, text, kYellow);
    std::snprintf(text, sizeof text, gameText(TextId::kPoisons),
                  static_cast<int>(activeCount(poisons, poisonCount)));
    out->line(kItemStep, text, kGreen);
}

// The first matching state wins: poison hides a boost, and a boost hides doubled speed.
void robotStatusLine(PanelWriter* out, const Robot* robot) {
    if (!robot->active) {
        out->line(kFirstLineStep, gameText(TextId::kRobotInactive), kWhite);
    } else if (robot->isPoisoned) {
        out->line(kFirstLineStep, gameText(TextId::kRobotPoisoned), kWhite);
    } else if (robot->isBoosting) {
        out->line(kFirstLineStep, gameText(TextId::kRobotBoosting), kDarkCyan);
    } else if (robot->speedDoubled) {
        out->line(kFirstLineStep, gameText(TextId::kRobotDoubled), kDarkRed);
    } else {
        out->line(kFirstLineStep, gameText(TextId::kRobotNormal), kWhite);
    }
}

// The sword shows only while the player is neither poisoned nor boosting.
void playerStatusLine(PanelWriter* out, const Player* player) {
    if (player->isPoisoned) {
        out->line(kFirstLineStep, gameText(TextId::kPlayerPoisoned), kWhite);
    } else if (player->isBoosting) {
        out->line(kFirstLineStep, gameText(TextId::kPlayerBoosting), kDarkCyan);
    } else if (player->hasSword) {
        out->line(kFirstLineStep, gameText(TextId::kPlayerSword), kYellow);
    } else {
        out->line(kFirstLineStep, gameText(TextId::kPlayerNormal), kWhite);
    }
}

}  // namespace

// Makes exactly kPanelLines calls to line() on every path: six headings, the title among them,
// three item lines and six single lines. More would write past the array, and fewer would leave
// unset lines for drawPanelText to draw. A new line therefore needs a larger kPanelLines.
void panelText(const Maze* maze, const Player* player, const Robot* robot, PanelText* text) {
    PanelWriter out = {text, maze->cols * maze->cellSize + 10, 10, 0};
    out.line(0, gameText(TextId::kPanelTitle), kWhite);
    out.line(kHeadingStep, gameText(TextId::kBoostHeading), kWhite);
    boostLine(&out, player);
    out.line(kHeadingStep, gameText(TextId::kDistanceHeading), kWhite);
    distanceLine(&out, player, robot);
    out.line(kHeadingStep, gameText(TextId::kItemsHeading), kWhite);
    itemLines(&out);
    out.line(kHeadingStep, gameText(TextId::kRobotHeading), kWhite);
    robotStatusLine(&out, robot);
    out.line(kHeadingStep, gameText(TextId::kPlayerHeading), kWhite);
    playerStatusLine(&out, player);
    out.line(kHeadingStep, gameText(TextId::kControlsHeading), kWhite);
    out.line(kFirstLineStep, gameText(TextId::kControls), kWhite);
}

bool samePanelLine(const PanelLine* a, const PanelLine* b) {
    // Compares field by field because line() leaves the bytes after the terminator unset;
    // comparing whole structs could report a difference between equal lines.
    return a->x == b->x && a->y == b->y && a->color == b->color && std::strcmp(a->text, b->text) == 0;
}

FrameRect panelOutline(const Maze* maze) {
    const std::int32_t px = maze->cols * maze->cellSize + 10;
    const std::int32_t pw = infoPanelWidth - 20;
    // With a maze 600 pixels wide and an infoPanelWidth of 200, px is 610 and pw 180, so the frame
    // runs from x 605 to 795, 5 pixels inside the panel's strip on both sides.
    return {px - 5, 5, px + pw + 5, maze->rows * maze->cellSize - 5};
}

void beginPanelText() {
    kit::setcolor(kWhite);
    const PlaceFont font = placeFont(TextPlace::kPanel);
    kit::settextstyle(font.height, 0, font.face);
    kit::setbkmode(kit::TRANSPARENT);
}

void drawPanelLine(const PanelLine* line) {
    // A line in another colour than white sets the colour back to white afterwards.
    if (line->color != kWhite) kit::setcolor(line->color);
    kit::outtextxy(line->x, line->y, line->text);
    if (line->color != kWhite) kit::setcolor(kWhite);
}

FrameRect panelLineReach(const Maze* maze, const PanelLine* line, std::int32_t windowWidth) {
    // The bottom row is inclusive, hence the - 1: at y 175 with font height 20 the band is rows
    // 172 to 197. The next item line's band starts at 192, so clearing one band also wipes rows of
    // its neighbour's.
    return {maze->cols * maze->cellSize + 1, line->y - kTextSpare, windowWidth - 1,
            line->y + placeFont(TextPlace::kPanel).height - 1 + kTextSpare};
}

void drawPanelText(const Maze* maze, const PanelText* text) {
    const FrameRect outline = panelOutline(maze);
    kit::setlinecolor(kWhite);
    kit::rectangle(outline.l, outline.t, outline.r, outline.b);
    beginPanelText();
    // Draws every entry of the array without a count, so text must have been filled by panelText
    // first.
    for (const PanelLine& line : text->lines) drawPanelLine(&line);
}

void drawInfoPanel(const Maze* maze, const Player* player, const Robot* robot) {
    PanelText text;
    panelText(maze, player, robot, &text);
    drawPanelText(maze, &text);
}
