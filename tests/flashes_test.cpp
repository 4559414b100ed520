// flashes_test.cpp -- the win and lose flashes: five showings, their texts in each language, timing and last
// frame
#include "render/flashes.h"

#include <string>
#include <vector>

#include "support/render_fixture.h"

namespace {

// One present caught during a flash: the clock reading at that moment and a copy of the surface
// handed to the hook.
struct Presented {
    std::int32_t t;
    Snapshot frame;
};

// ctx is the test's vector of Presented, so the entries lie in the order of the presents.
void recordPresent(void* ctx, const kit::IMAGE* surface) {
    static_cast<std::vector<Presented>*>(ctx)->push_back({kit::clock(), Snapshot::of(surface)});
}

struct FlashText {
    std::int32_t x, y;
    std::string text;
};

// One flash to check. flash takes the window's height before its width. language comes last with a
// default, so the Chinese rows can leave it out.
struct FlashCase {
    const char* name;
    void (*flash)(std::int32_t, std::int32_t, const Maze*, const Player*, const Robot*);
    std::uint32_t color;
    std::vector<FlashText> lines;
    std::int32_t shownMs, hiddenMs;
    Language language = Language::kChinese;
};

class FlashTest : public RenderTest {
protected:
    // The hook's context is a vector local to the test body, so the hook must not outlive it,
    // however the body ends.
    void TearDown() override { kit::setPresentHook(nullptr, nullptr); }
};

// Builds two reference frames, the plain position and the same with the message, then records what
// the flash presents and expects the two in turn, message first.
TEST_F(FlashTest, FiveShowingsWithTheMessageThenTheFinalPositionWithoutIt) {
    const FlashCase cases[] = {
        {"win", showWinMessage, kYellow, {{530, 400, "你赢了!"}}, 100, 50},
        {"lose",
         showLoseMessage,
         kDarkRed,
         {{470, 400, "游戏结束!"}, {470, 440, "被机器人抓住了!"}},
         200,
         100},
        // The same places, face, colours and times in English.
        {"win in English", showWinMessage, kYellow, {{530, 400, "You win!"}}, 100, 50, Language::kEnglish},
        {"lose in English",
         showLoseMessage,
         kDarkRed,
         {{470, 400, "Game over!"}, {470, 440, "Caught by the robot!"}},
         200,
         100,
         Language::kEnglish},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit::startHeadless();
        kit::initgraph(kWindowWidth, kWindowHeight, 0);
        setLanguage(c.language);
        placeSword(3, 3);  // sparkles: every composition takes fresh draws
        player.row = 29;
        player.col = 34;
        robot.active = 1;
        robot.row = 29;
        robot.col = 33;

        // The plain final position, and the same with the message written over it.
        const std::uint32_t drawsPerFrame = 15;  // the one sword
        kit::srand(11);
        const Snapshot plain = compose();
        kit::IMAGE withText(kWindowWidth, kWindowHeight);
        kit::SetWorkingImage(&withText);
        kit::putimage(0, 0, pBackBuffer);
        kit::settextcolor(c.color);
        kit::settextstyle(30, 0, "楷体");
        kit::setbkmode(kit::TRANSPARENT);
        for (const FlashText& l : c.lines) kit::outtextxy(l.x, l.y, l.text.c_str());
        kit::SetWorkingImage(nullptr);
        const Snapshot message = Snapshot::of(&withText);
        // Without this check, text that draws nothing would make both references alike, and a
        // flash with no message would pass.
        for (const FlashText& l : c.lines) {
            ASSERT_GT(countColor(message, c.color, l.x, l.y, l.x + 250, l.y + 29), 0) << l.text;
        }

        std::vector<Presented> shown;
        kit::setPresentHook(recordPresent, &shown);
        // The same seed as for the reference, so the run is repeatable.
        kit::srand(11);
        const std::int32_t start = kit::clock();
        const std::uint32_t drawsBefore = kit::randDraws();
        c.flash(kWindowHeight, kWindowWidth, &maze, &player, &robot);
        kit::setPresentHook(nullptr, nullptr);

        // Five showings, each one present with the message and one without. Fatal, because the
        // loop below indexes ten entries.
        ASSERT_EQ(shown.size(), 10u);
        EXPECT_EQ(kit::randDraws() - drawsBefore, 10 * drawsPerFrame);
        const std::int32_t cycle = c.shownMs + c.hiddenMs;
        for (std::int32_t i = 0; i < 10; ++i) {
            SCOPED_TRACE("present " + std::to_string(i));
            const Snapshot& f = shown[i].frame;
            const bool withMessage = i % 2 == 0;
            // For the win flash a cycle is 150 ms, so present 3 is due at 1 * 150 + 100 = 250 ms.
            EXPECT_EQ(shown[i].t - start, (i / 2) * cycle + (withMessage ? 0 : c.shownMs));
            // Sparkles aside (the sword cell), each frame is the plain position or the message over it.
            const Snapshot& want = withMessage ? message : plain;
            std::int32_t differ = 0;
            for (std::int32_t y = 0; y < kWindowHeight; ++y) {
                for (std::int32_t x = 0; x < kWindowWidth; ++x) {
                    // The sword stands in row 3, column 3. Both border lines, 84 and 112, are left
                    // out with the cell.
                    const bool swordCell = x >= 84 && x <= 112 && y >= 84 && y <= 112;
                    if (!swordCell && f.at(x, y) != want.at(x, y)) ++differ;
                }
            }
            EXPECT_EQ(differ, 0);
        }
        // The last hidden wait counts too: the win flash presents last at 700 ms and returns at
        // 750.
        EXPECT_EQ(kit::clock() - start, 5 * cycle);
        // Present 9 is a plain one, so the window is left without the message.
        EXPECT_EQ(Snapshot::of(kit::windowSurface()).pixels, shown.back().frame.pixels);
        // The sword list and the cell's mark are cleared separately, so that the next case again
        // starts with its one sword and 15 draws a frame.
        initSwords();
        maze.cells[3][3].hasSword = 0;
    }
}

}  // namespace
