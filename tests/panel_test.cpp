// panel_test.cpp -- the information panel's lines, colours and positions in every state
#include "render/panel.h"

#include <functional>
#include <string>
#include <vector>

#include "support/render_fixture.h"

namespace {

// One row of panel text. There is no x because each row is drawn at 990. The y value is both the
// drawing position and the key by which with() finds a row, so no two rows of a list may share it.
struct Line {
    std::int32_t y;
    std::string text;
    std::uint32_t color;
};

// The panel with nothing going on: robot not released, no item, no status.
std::vector<Line> idlePanel() {
    return {
        {10, "=== 游戏信息 ===", kWhite},
        {40, "【加速状态】", kWhite},
        {65, "就绪 (WASD按下时)", kGreen},
        {95, "【敌我距离】", kWhite},
        {120, "机器人未激活", kWhite},
        {150, "【剩余道具】", kWhite},
        {175, "黑洞: 0", kWhite},
        {195, "宝剑: 0", kYellow},
        {215, "毒液: 0", kGreen},
        {245, "【机器人状态】", kWhite},
        {270, "未激活", kWhite},
        {300, "【玩家状态】", kWhite},
        {325, "正常", kWhite},
        {355, "【控制说明】", kWhite},
        {380, "WASD: 移动/加速", kWhite},
    };
}

// Swaps in each change for the row with the same y. A change whose y matches no row is dropped
// silently, so a mistyped y leaves the idle text in the expectation. The list is taken by value,
// which keeps the caller's rows as they were.
std::vector<Line> with(std::vector<Line> lines, const std::vector<Line>& changes) {
    for (const Line& c : changes) {
        for (Line& l : lines) {
            if (l.y == c.y) l = c;
        }
    }
    return lines;
}

// The picture the panel should be: its frame and the given lines in "宋体" 20 at x 990.
Snapshot expectedPanel(const std::vector<Line>& lines) {
    // Full window size, like the image in drawPanel(), so both snapshots can be compared at the
    // same coordinates.
    kit::IMAGE image(kWindowWidth, kWindowHeight);
    kit::SetWorkingImage(&image);
    kit::setlinecolor(kWhite);
    kit::rectangle(985, 5, 1175, 835);
    kit::settextstyle(20, 0, "宋体");
    kit::setbkmode(kit::TRANSPARENT);
    for (const Line& l : lines) {
        kit::settextcolor(l.color);
        kit::outtextxy(990, l.y, l.text.c_str());
    }
    // Deselects the local image before it goes out of scope, so that later drawing isn't aimed at
    // a destroyed object.
    kit::SetWorkingImage(nullptr);
    return Snapshot::of(&image);
}

class PanelTest : public RenderTest {
protected:
    // Draws the fixture's current maze, player and robot onto a new image, so nothing from an
    // earlier case can show through. Tests set their state before calling it.
    Snapshot drawPanel() {
        kit::IMAGE fresh(kWindowWidth, kWindowHeight);
        kit::SetWorkingImage(&fresh);
        drawInfoPanel(&maze, &player, &robot);
        kit::SetWorkingImage(nullptr);
        return Snapshot::of(&fresh);
    }

    // Compares the panel against the lines, naming the first line that differs.
    void expectPanel(const std::vector<Line>& lines) {
        const Snapshot want = expectedPanel(lines);
        const Snapshot got = drawPanel();
        // Guards against an empty comparison: if the text drew nothing, two blank pictures would
        // match. Each row must leave pixels of its own colour within the 20-pixel height of its
        // font.
        for (const Line& l : lines) {
            ASSERT_GT(countColor(want, l.color, 990, l.y, 1170, l.y + 19), 0)
                << "reference text drawn: " << l.text;
        }
        // Scans the whole window, so stray pixels outside the frame count too. FAIL() returns from
        // this function only; a caller's loop goes on to its next case.
        for (std::int32_t y = 0; y < kWindowHeight; ++y) {
            for (std::int32_t x = 0; x < kWindowWidth; ++x) {
                if (got.at(x, y) == want.at(x, y)) continue;
                std::string near = "the frame";
                for (const Line& l : lines) {
                    // The bands overlap and the later row wins: y 62 lies in the band of row 40
                    // (35 to 64) and of row 65 (60 to 89), and is reported as row 65.
                    if (y >= l.y - 5 && y < l.y + 25) near = l.text;
                }
                FAIL() << "differs at (" << x << "," << y << ") near \"" << near << "\"";
            }
        }
    }
};

TEST_F(PanelTest, IdlePanelFrameAndLines) {
    expectPanel(idlePanel());
    const Snapshot got = drawPanel();
    // These pixels are pinned to literal colours, independent of expectedPanel(), with black
    // expected just outside the frame.
    EXPECT_EQ(got.at(985, 5), kWhite);
    EXPECT_EQ(got.at(1175, 835), kWhite);
    EXPECT_EQ(got.at(1175, 400), kWhite);
    EXPECT_EQ(got.at(985, 400), kWhite);
    for (std::int32_t x = 1176; x < kWindowWidth; ++x) EXPECT_EQ(got.at(x, 400), kBlack) << x;
    EXPECT_EQ(got.at(984, 400), kBlack);
    EXPECT_EQ(got.at(1000, 836), kBlack);
    // The last row starts at 380 and is 20 high, so the frame's interior must be free of white
    // from 400 down.
    EXPECT_EQ(countColor(got, kWhite, 986, 400, 1174, 834), 0) << "nothing below the last line";
}

TEST_F(PanelTest, LeavesSongFont20TransparentAndWhite) {
    kit::IMAGE fresh(kWindowWidth, kWindowHeight);
    // Exists only to receive the same font setting, giving a face to compare with.
    kit::IMAGE reference(10, 10);
    kit::SetWorkingImage(&reference);
    kit::settextstyle(20, 0, "宋体");
    kit::SetWorkingImage(&fresh);
    // Starts from a colour other than white, so a panel that never set its line colour would be
    // noticed.
    kit::setcolor(kMagenta);
    drawInfoPanel(&maze, &player, &robot);
    kit::SetWorkingImage(nullptr);
    EXPECT_EQ(fresh.state.textColor, kWhite);
    EXPECT_EQ(fresh.state.lineColor, kWhite);
    EXPECT_EQ(fresh.state.bkMode, kit::TRANSPARENT);
    EXPECT_EQ(fresh.state.textHeight, 20);
    EXPECT_EQ(fresh.state.fontFace, reference.state.fontFace);
}

// Remaining seconds n = (duration + start - now) / 1000 + 1, truncated towards zero.
TEST_F(PanelTest, BoostAndCooldownSecondsCountDown) {
    struct Case {
        std::int32_t boosting, cooldown, now;
        Line line;
    };
    // With a 3000 ms boost, time 1 gives 2999 / 1000 + 1 = 3. At 3999, -999 / 1000 truncates to 0
    // and still shows 1; only 4000 reaches 0. Where both flags are set, the boost text wins over
    // the cooldown.
    const Case cases[] = {
        {1, 1, 0, {65, "加速中: 4秒", kDarkCyan}},    {1, 1, 1, {65, "加速中: 3秒", kDarkCyan}},
        {1, 1, 1000, {65, "加速中: 3秒", kDarkCyan}}, {1, 1, 1001, {65, "加速中: 2秒", kDarkCyan}},
        {1, 1, 2000, {65, "加速中: 2秒", kDarkCyan}}, {1, 1, 2001, {65, "加速中: 1秒", kDarkCyan}},
        {1, 1, 3999, {65, "加速中: 1秒", kDarkCyan}}, {1, 1, 4000, {65, "加速中: 0秒", kDarkCyan}},
        {0, 1, 3000, {65, "冷却中: 8秒", kDarkRed}},  {0, 1, 9999, {65, "冷却中: 1秒", kDarkRed}},
        {0, 1, 10999, {65, "冷却中: 1秒", kDarkRed}}, {1, 0, 500, {65, "加速中: 3秒", kDarkCyan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.text + " at " + std::to_string(c.now));
        // The expected seconds hold only if the clock reads exactly c.now, so each case starts the
        // kit anew before sleeping.
        kit::startHeadless();
        kit::Sleep(c.now);
        player.isBoosting = c.boosting;
        player.boostStart = 0;
        player.boostDuration = 3000;
        player.boostCooldown = c.cooldown;
        player.cooldownStart = 0;
        player.cooldownDuration = 10000;
        // Boosting also changes the player status row, while a cooldown leaves it normal.
        const Line status = c.boosting ? Line{325, "加速中", kDarkCyan} : Line{325, "正常", kWhite};
        expectPanel(with(idlePanel(), {c.line, status}));
    }
}

TEST_F(PanelTest, DistanceColourOnceTheRobotIsOut) {
    struct Case {
        std::int32_t robotRow, robotCol;
        Line line;
    };
    // The player stands on (10, 10).
    const Case cases[] = {
        {10, 10, {120, "距离: 0 格", kDarkRed}}, {12, 11, {120, "距离: 3 格", kDarkRed}},
        {8, 8, {120, "距离: 4 格", kYellow}},    {13, 7, {120, "距离: 6 格", kYellow}},
        {10, 17, {120, "距离: 7 格", kGreen}},   {29, 34, {120, "距离: 43 格", kGreen}},
    };
    robot.active = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.text);
        robot.row = c.robotRow;
        robot.col = c.robotCol;
        expectPanel(with(idlePanel(), {c.line, {270, "正常", kWhite}}));
    }
}

TEST_F(PanelTest, ItemsCountOnlyActiveEntriesUpToTheCount) {
    placeBlackHole(1, 1);
    placeBlackHole(2, 2);
    placeBlackHole(3, 3);
    placeSword(4, 4);
    placePoison(5, 5);
    placePoison(6, 6);
    placePoison(7, 7);
    // The inactive hole sits between two active ones, so a count that stopped at the first
    // inactive entry would give 1 instead of 2.
    blackHoles[1].active = 0;
    swords[0].active = 0;
    poisons[2].active = 0;
    blackHoles[blackHoleCount] = {9, 9, 99, 1};  // past the count: not an entry
    expectPanel(
        with(idlePanel(), {{175, "黑洞: 2", kWhite}, {195, "宝剑: 0", kYellow}, {215, "毒液: 2", kGreen}}));
}

TEST_F(PanelTest, RobotStatusInOrderOfPrecedence) {
    struct Case {
        std::int32_t active, poisoned, boosting, doubled;
        Line line;
    };
    // Each row clears the flag that won in the row before, exposing the next in rank. The last row
    // shows that an inactive robot hides all three other flags.
    const Case cases[] = {
        {1, 1, 1, 1, {270, "中毒中", kWhite}},     {1, 0, 1, 1, {270, "加速中", kDarkCyan}},
        {1, 0, 0, 1, {270, "速度翻倍", kDarkRed}}, {1, 0, 0, 0, {270, "正常", kWhite}},
        {0, 1, 1, 1, {270, "未激活", kWhite}},
    };
    robot.row = 29;
    robot.col = 34;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.text);
        robot.active = c.active;
        robot.isPoisoned = c.poisoned;
        robot.isBoosting = c.boosting;
        robot.speedDoubled = c.doubled;
        // The robot stands at (29, 34) and the player at (10, 10), hence 19 + 24 = 43, shown only
        // while the robot is active.
        const Line distance = c.active ? Line{120, "距离: 43 格", kGreen} : Line{120, "机器人未激活", kWhite};
        expectPanel(with(idlePanel(), {distance, c.line}));
    }
}

TEST_F(PanelTest, PlayerStatusInOrderOfPrecedence) {
    struct Case {
        std::int32_t poisoned, boosting, sword;
        Line line;
    };
    const Case cases[] = {
        {1, 1, 1, {325, "中毒中", kWhite}},
        {0, 1, 1, {325, "加速中", kDarkCyan}},
        {0, 0, 1, {325, "宝剑光环", kYellow}},
        {1, 0, 0, {325, "中毒中", kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.text);
        player.isPoisoned = c.poisoned;
        player.isBoosting = c.boosting;
        player.boostStart = 0;
        player.boostDuration = 3000;
        player.hasSword = c.sword;
        // The boost row follows isBoosting alone: in the first case it counts down although the
        // status row says poisoned.
        const Line boost =
            c.boosting ? Line{65, "加速中: 4秒", kDarkCyan} : Line{65, "就绪 (WASD按下时)", kGreen};
        expectPanel(with(idlePanel(), {boost, c.line}));
    }
}

TEST_F(PanelTest, ComposedFrameCarriesThePanel) {
    player.hasSword = 1;
    const Snapshot frame = compose();
    const Snapshot want = expectedPanel(with(idlePanel(), {{325, "宝剑光环", kYellow}}));
    for (std::int32_t y = 0; y < kWindowHeight; ++y) {
        // Columns left of 981 are skipped because the expected picture holds nothing but the
        // panel.
        for (std::int32_t x = 981; x < kWindowWidth; ++x)
            ASSERT_EQ(frame.at(x, y), want.at(x, y)) << x << "," << y;
    }
}

}  // namespace
