// text_coverage_test.cpp -- every text the game can draw has compiled-in glyphs: panel in every state,
// numbers, flashes, banner, in each language (texts_test draws every text of the table alone)
#include <cstdint>
#include <string>

#include "kit/internal.h"
#include "loop/presenter.h"
#include "render/flashes.h"
#include "rules/sword.h"
#include "support/render_fixture.h"

namespace {

class TextCoverage : public RenderTest {
protected:
    // Composes frames and fails naming the case when a character had no glyph.
    void expectCovered(const char* what, const std::function<void()>& draw) {
        const std::uint32_t before = kit::detail::missingGlyphs();
        draw();
        EXPECT_EQ(kit::detail::missingGlyphs(), before) << what;
    }
    // Runs a case below on a fresh scene once in each language.
    void inEachLanguage(void (TextCoverage::*run)()) {
        for (Language language : {Language::kChinese, Language::kEnglish}) {
            SCOPED_TRACE(languageName(language));
            SetUp();
            setLanguage(language);
            (this->*run)();
        }
    }

public:
    // The cases below, in the language in force.
    void everyNumber();
    void flashesAndBanner();
};

struct PanelState {
    const char* name;
    void (*set)(Player* player, Robot* robot);
};

// Each status line of the panel, the player's and the robot's, in each of its forms.
const PanelState kPanelStates[] = {
    {"idle", [](Player*, Robot*) {}},
    {"player boosting", [](Player* p, Robot*) { p->isBoosting = 1, p->boostDuration = 3000; }},
    {"player cooling down", [](Player* p, Robot*) { p->boostCooldown = 1, p->cooldownDuration = 5000; }},
    {"player poisoned", [](Player* p, Robot*) { p->isPoisoned = 1; }},
    {"player with sword", [](Player* p, Robot*) { p->hasSword = 1; }},
    {"robot normal", [](Player*, Robot* r) { r->active = 1; }},
    {"robot poisoned", [](Player*, Robot* r) { r->active = 1, r->isPoisoned = 1; }},
    {"robot boosting", [](Player*, Robot* r) { r->active = 1, r->isBoosting = 1; }},
    {"robot doubled", [](Player*, Robot* r) { r->active = 1, r->speedDoubled = 1; }},
};

constexpr Language kLanguages[] = {Language::kChinese, Language::kEnglish};

TEST_F(TextCoverage, PanelInEveryState) {
    for (Language language : kLanguages) {
        for (const PanelState& s : kPanelStates) {
            SetUp();
            setLanguage(language);
            s.set(&player, &robot);
            expectCovered((std::string(s.name) + " " + languageName(language)).c_str(), [] { compose(); });
        }
    }
}

TEST_F(TextCoverage, EveryNumberThePanelAndCountdownShow) {
    inEachLanguage(&TextCoverage::everyNumber);
}

void TextCoverage::everyNumber() {
    // Distances across and beyond the largest grid, item counts up to the
    // tables' capacities, seconds left of either sign, every countdown value
    // and a few far ones: numbers of any sign and length are digits and '-'.
    robot.active = 1;
    for (std::int32_t d = 0; d <= 2 * kMaxRows + 5; ++d) {
        robot.row = player.row + d / 2;
        robot.col = player.col - (d - d / 2);
        expectCovered("distance", [] { compose(); });
    }
    for (std::int32_t i = 0; i < kMaxSwords; ++i) placeSword(i, 1);
    for (std::int32_t i = 0; i < kMaxPoisons; ++i) placePoison(i, 2);
    for (std::int32_t i = 0; i < kMaxBlackHoles; ++i) placeBlackHole(i, 3);
    expectCovered("full item tables", [] { compose(); });
    player.isBoosting = 1;
    for (std::int32_t start : {-2000000000, -100000, -5000, -1, 0, 999, 5000, 123456789, 2000000000}) {
        player.boostStart = start;
        player.boostDuration = 3000;
        expectCovered("boost seconds", [] { compose(); });
    }
    robot.active = 0;
    for (std::int32_t v : {-2147483647 - 1, -10, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99, 2147483647})
        expectCovered("countdown", [v] { compose(1, v); });
}

TEST_F(TextCoverage, FlashesAndSwordBanner) {
    inEachLanguage(&TextCoverage::flashesAndBanner);
}

void TextCoverage::flashesAndBanner() {
    expectCovered("win flash", [] { showWinMessage(kWindowHeight, kWindowWidth, &maze, &player, &robot); });
    expectCovered("lose flash", [] { showLoseMessage(kWindowHeight, kWindowWidth, &maze, &player, &robot); });
    placeSword(player.row, player.col);
    expectCovered("sword banner", [] { checkPickupSword(&maze, &player, &robot, screenPresenter()); });
    EXPECT_EQ(player.hasSword, 1);
}

TEST_F(TextCoverage, AGlyphOutsideTheSetIsCounted) {
    // The counter the cases above rely on does move.
    const std::uint32_t before = kit::detail::missingGlyphs();
    kit::IMAGE img(100, 40);
    kit::SetWorkingImage(&img);
    kit::settextstyle(20, 0, "宋体");
    ::testing::internal::CaptureStderr();
    kit::outtextxy(0, 0, "\xE9\xBE\x98");  // U+9F98, in no text of the game
    ::testing::internal::GetCapturedStderr();
    kit::SetWorkingImage(nullptr);
    EXPECT_EQ(kit::detail::missingGlyphs(), before + 1);
}

}  // namespace
