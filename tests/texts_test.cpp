// texts_test.cpp -- the table of texts: the Chinese as always, every text fitting its place, the language
// drawn
#include "render/texts.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "loop/presenter.h"
#include "render/flashes.h"
#include "render/language.h"
#include "render/panel.h"
#include "rules/sword.h"
#include "support/render_fixture.h"

namespace {

// Every Chinese text byte for byte as the game has always drawn it, in the
// table's order.
const char* const kChinese[kTextCount] = {
    "=== 游戏信息 ===",
    "【加速状态】",
    "加速中: %d秒",
    "冷却中: %d秒",
    "就绪 (WASD按下时)",
    "【敌我距离】",
    "距离: %d 格",
    "机器人未激活",
    "【剩余道具】",
    "黑洞: %d",
    "宝剑: %d",
    "毒液: %d",
    "【机器人状态】",
    "中毒中",
    "加速中",
    "速度翻倍",
    "正常",
    "未激活",
    "【玩家状态】",
    "中毒中",
    "加速中",
    "宝剑光环",
    "正常",
    "【控制说明】",
    "WASD: 移动/加速",
    "你赢了!",
    "游戏结束!",
    "被机器人抓住了!",
    "获得宝剑！",
    "机器人回到起点！",
    "机器人速度翻倍！",
};

constexpr Language kLanguages[] = {Language::kChinese, Language::kEnglish};

std::int32_t count(const char* text, const char* part) {
    std::int32_t n = 0;
    for (const char* p = std::strstr(text, part); p != nullptr; p = std::strstr(p + 1, part)) ++n;
    return n;
}

// The text with its "%d" filled in with number, as snprintf fills it.
std::string filled(const char* text, const char* number) {
    std::string s = text;
    const std::size_t at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, number);
    return s;
}

// The numbers a text can show that take the most room: the game's counts,
// distances and seconds have at most two digits, and the seconds of a state
// that ran out during a pause can fall below zero.
const char* const kWidestNumbers[] = {"0", "88", "-8"};

TEST(TextTable, EachEntryInItsPlaceTheChineseAsAlwaysTheNumbersAlike) {
    for (std::int32_t i = 0; i < kTextCount; ++i) {
        const GameText& t = kGameTexts[i];
        SCOPED_TRACE(kChinese[i]);
        EXPECT_EQ(static_cast<std::int32_t>(t.id), i);
        EXPECT_STREQ(t.chinese, kChinese[i]);
        EXPECT_STREQ(gameTextIn(t.id, Language::kChinese), t.chinese);
        EXPECT_STREQ(gameTextIn(t.id, Language::kEnglish), t.english);
        ASSERT_NE(t.english, nullptr);
        EXPECT_GT(std::strlen(t.english), 0u);
        EXPECT_STRNE(t.english, t.chinese);
        // snprintf fills both with the same one value: one "%d" or none, and no other '%'.
        EXPECT_LE(count(t.chinese, "%d"), 1);
        EXPECT_EQ(count(t.english, "%d"), count(t.chinese, "%d")) << t.english;
        EXPECT_EQ(count(t.english, "%"), count(t.english, "%d")) << t.english;
        EXPECT_EQ(count(t.chinese, "%"), count(t.chinese, "%d"));
    }
}

TEST(TextTable, LanguagesByTheirNamesOnly) {
    Language l = Language::kEnglish;
    EXPECT_TRUE(parseLanguage("zh", &l));
    EXPECT_EQ(l, Language::kChinese);
    EXPECT_TRUE(parseLanguage("en", &l));
    EXPECT_EQ(l, Language::kEnglish);
    for (const char* bad : {"", "EN", "Zh", "english", "en ", " en", "e", "zh-CN", "fr"}) {
        SCOPED_TRACE(bad);
        l = Language::kEnglish;
        EXPECT_FALSE(parseLanguage(bad, &l));
        EXPECT_EQ(l, Language::kEnglish) << "left as it was";
    }
    EXPECT_FALSE(parseLanguage(nullptr, &l));
    EXPECT_STREQ(languageName(Language::kChinese), "zh");
    EXPECT_STREQ(languageName(Language::kEnglish), "en");
    EXPECT_EQ(Language{}, Language::kChinese) << "a zero value is the default";
}

using TextFit = RenderTest;

// Every message line that shows text id: where it starts on the standard window.
struct Placed {
    std::int32_t x;
    std::int32_t y;
};
std::vector<Placed> messagePlaces(TextId id) {
    std::vector<Placed> at;
    const struct {
        Message message;
        std::int32_t xc, yc;
    } messages[] = {{Message::kWin, kWindowWidth / 2, kWindowHeight / 2},
                    {Message::kLose, kWindowWidth / 2, kWindowHeight / 2},
                    {Message::kSword, kCols * kCellSize / 2, kRows * kCellSize / 2}};
    for (const auto& m : messages) {
        const MessageLine* lines = nullptr;
        const std::int32_t n = messageLines(m.message, &lines);
        for (std::int32_t i = 0; i < n; ++i)
            if (lines[i].text == id) at.push_back({m.xc + lines[i].dx, m.yc + lines[i].dy});
    }
    return at;
}

TEST_F(TextFit, EveryTextOfBothLanguagesFitsItsPlaceWithEveryGlyph) {
    // The panel's lines start 10 pixels right of the maze and keep the same
    // 5 pixels from the frame's right edge as from its left one; the
    // messages stand over the maze area and never reach into the panel.
    const FrameRect outline = panelOutline(&maze);
    const std::int32_t panelX = kCols * kCellSize + 10;
    const std::int32_t panelRight = outline.r - 5;
    const std::int32_t mazeW = kCols * kCellSize;
    const std::int32_t mazeH = kRows * kCellSize;
    kit::SetWorkingImage(pBackBuffer);
    for (std::int32_t i = 0; i < kTextCount; ++i) {
        const GameText& t = kGameTexts[i];
        const PlaceFont font = placeFont(t.place);
        kit::settextstyle(font.height, 0, font.face);
        const std::vector<Placed> places = messagePlaces(t.id);
        EXPECT_EQ(t.place == TextPlace::kMessage, !places.empty()) << t.chinese << ": its place";
        for (Language language : kLanguages) {
            for (const char* number : kWidestNumbers) {
                const std::string text = filled(gameTextIn(t.id, language), number);
                SCOPED_TRACE(text);
                const std::int32_t w = kit::textwidth(text.c_str());
                EXPECT_GT(w, 0);
                if (t.place == TextPlace::kPanel) {
                    EXPECT_LE(panelX + w, panelRight)
                        << "wider than the panel by " << panelX + w - panelRight;
                }
                for (const Placed& p : places) {
                    EXPECT_GE(p.x, 0);
                    EXPECT_GE(p.y, 0);
                    EXPECT_LE(p.x + w, mazeW) << "reaches into the panel by " << p.x + w - mazeW;
                    EXPECT_LE(p.y + font.height, mazeH);
                }
                const std::uint32_t missing = kit::detail::missingGlyphs();
                ::testing::internal::CaptureStderr();
                kit::outtextxy(0, 0, text.c_str());
                const std::string warned = ::testing::internal::GetCapturedStderr();
                EXPECT_EQ(kit::detail::missingGlyphs(), missing) << warned;
            }
        }
    }
    kit::SetWorkingImage(nullptr);
}

TEST_F(TextFit, TextWidthIsHowFarTheDrawingMovesThePen) {
    // Drawing "ab" at x is drawing "a" at x and "b" at x + textwidth("a"),
    // in each face, with a character without a glyph between them too.
    kit::IMAGE whole(300, 60);
    kit::IMAGE parts(300, 60);
    for (const PlaceFont font : {placeFont(TextPlace::kPanel), placeFont(TextPlace::kMessage)}) {
        for (const char* first : {"Wi", "速度", "1\xE9\xBE\x98"}) {  // U+9F98 has no glyph
            SCOPED_TRACE(std::string(font.face) + " " + first);
            const std::string both = std::string(first) + "gh!";
            ::testing::internal::CaptureStderr();
            kit::SetWorkingImage(&whole);
            kit::cleardevice();
            kit::settextstyle(font.height, 0, font.face);
            kit::outtextxy(7, 5, both.c_str());
            const std::int32_t wBoth = kit::textwidth(both.c_str());
            kit::SetWorkingImage(&parts);
            kit::cleardevice();
            kit::settextstyle(font.height, 0, font.face);
            kit::outtextxy(7, 5, first);
            const std::int32_t wFirst = kit::textwidth(first);
            kit::outtextxy(7 + wFirst, 5, "gh!");
            EXPECT_EQ(wBoth, wFirst + kit::textwidth("gh!"));
            kit::SetWorkingImage(nullptr);
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(Snapshot::of(&whole).pixels, Snapshot::of(&parts).pixels);
            EXPECT_GT(countColor(Snapshot::of(&whole), 0xFFFFFF, 0, 0, 299, 59), 0);
        }
    }
    kit::SetWorkingImage(nullptr);
}

struct PanelCase {
    const char* name;
    void (*set)(Player* player, Robot* robot);
    std::vector<std::pair<std::int32_t, std::string>> lines;  // y and text of the lines that differ from idle
};

// The English panel: each line of the language in force, its number filled in.
TEST_F(TextFit, ThePanelInEnglish) {
    const std::vector<std::string> idle = {
        "=== Game info ===", "[Speed boost]",  "Ready: double-tap", "[Distance]", "Robot not out yet",
        "[Items left]",      "Black holes: 0", "Swords: 0",         "Poison: 0",  "[Robot status]",
        "Robot: not out",    "[Your status]",  "You: normal",       "[Controls]", "WASD: move/boost",
    };
    const PanelCase cases[] = {
        {"idle", [](Player*, Robot*) {}, {}},
        {"boosting",
         [](Player* p, Robot*) { p->isBoosting = 1, p->boostCooldown = 1, p->boostDuration = 2500; },
         {{65, "Boosting: 3 s"}, {325, "You: boosting"}}},
        {"cooling down",
         [](Player* p, Robot*) { p->boostCooldown = 1, p->cooldownDuration = 7000; },
         {{65, "Cooldown: 8 s"}}},
        {"poisoned with a sword",
         [](Player* p, Robot*) { p->isPoisoned = 1, p->hasSword = 1; },
         {{325, "You: frozen"}}},
        {"sword", [](Player* p, Robot*) { p->hasSword = 1; }, {{325, "You: sword aura"}}},
        {"robot out",
         [](Player*, Robot* r) { r->active = 1; },
         {{120, "Cells away: 20"}, {270, "Robot: normal"}}},
        {"robot frozen",
         [](Player*, Robot* r) { r->active = 1, r->isPoisoned = 1, r->speedDoubled = 1; },
         {{120, "Cells away: 20"}, {270, "Robot: frozen"}}},
        {"robot boosting",
         [](Player*, Robot* r) { r->active = 1, r->isBoosting = 1; },
         {{120, "Cells away: 20"}, {270, "Robot: boosting"}}},
        {"robot doubled",
         [](Player*, Robot* r) { r->active = 1, r->speedDoubled = 1; },
         {{120, "Cells away: 20"}, {270, "Robot: 2x speed"}}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        placeBlackHole(1, 1);
        placeBlackHole(2, 2);
        placePoison(3, 3);
        c.set(&player, &robot);
        setLanguage(Language::kEnglish);
        PanelText text;
        panelText(&maze, &player, &robot, &text);
        std::vector<std::string> want = idle;
        want[6] = "Black holes: 2";
        want[8] = "Poison: 1";
        for (const auto& [y, line] : c.lines) {
            for (std::int32_t i = 0; i < kPanelLines; ++i)
                if (text.lines[i].y == y) want[i] = line;
        }
        for (std::int32_t i = 0; i < kPanelLines; ++i) EXPECT_EQ(text.lines[i].text, want[i]) << "line " << i;
        setLanguage(Language::kChinese);
        PanelText chinese;
        panelText(&maze, &player, &robot, &chinese);
        for (std::int32_t i = 0; i < kPanelLines; ++i) {
            EXPECT_EQ(chinese.lines[i].x, text.lines[i].x);
            EXPECT_EQ(chinese.lines[i].y, text.lines[i].y);
            EXPECT_EQ(chinese.lines[i].color, text.lines[i].color) << "same colour in both: " << want[i];
        }
    }
}

void keepFrame(void* ctx, const kit::IMAGE* surface) {
    static_cast<std::vector<Snapshot>*>(ctx)->push_back(Snapshot::of(surface));
}

// The sword banner writes the language in force over the frame standing in
// the back buffer, at the same places in the same face and colour.
TEST_F(TextFit, TheSwordBannerInEitherLanguage) {
    const struct {
        Language language;
        const char* lines[3];
    } cases[] = {
        {Language::kChinese, {"获得宝剑！", "机器人回到起点！", "机器人速度翻倍！"}},
        {Language::kEnglish, {"You got a sword!", "Robot sent back to start!", "Robot speed doubled!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(languageName(c.language));
        SetUp();
        setLanguage(c.language);
        placeSword(player.row, player.col);
        compose();
        kit::IMAGE want(kWindowWidth, kWindowHeight);
        kit::SetWorkingImage(&want);
        kit::putimage(0, 0, pBackBuffer);
        kit::settextcolor(kYellow);
        kit::settextstyle(30, 0, "楷体");
        kit::setbkmode(kit::TRANSPARENT);
        const Placed at[] = {{340, 370}, {290, 420}, {310, 470}};
        for (std::int32_t i = 0; i < 3; ++i) kit::outtextxy(at[i].x, at[i].y, c.lines[i]);
        kit::SetWorkingImage(nullptr);

        std::vector<Snapshot> shown;
        kit::setPresentHook(keepFrame, &shown);
        checkPickupSword(&maze, &player, &robot, screenPresenter());
        kit::setPresentHook(nullptr, nullptr);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].pixels, Snapshot::of(&want).pixels);
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_GT(countColor(shown[0], kYellow, at[i].x, at[i].y, at[i].x + 150, at[i].y + 29), 0);
    }
}

}  // namespace
