// texts.cpp -- the table of the game's texts in Chinese and English, and the language in force
#include "render/texts.h"

namespace {

// Keeps each text as one table row in two languages and hands out the string for the language in
// force. gameText passes g_language to gameTextIn, which uses the id's number as the row index, so
// the rows must stand in the order of TextId. setLanguage changes only g_language, and the next
// gameText call picks it up. placeFont answers separately, by place and not by language.
constexpr TextPlace kPanel = TextPlace::kPanel;
constexpr TextPlace kMessage = TextPlace::kMessage;

// Read afresh at each gameText call. A string handed out earlier keeps its language, because it
// points into the constant table.
Language g_language = Language::kChinese;

}  // namespace

// The English says what the Chinese says, in the words of an English game,
// and fits the Chinese text's place at the same face and height
// (tests/texts_test.cpp measures each).
const GameText kGameTexts[kTextCount] = {
    {TextId::kPanelTitle, kPanel, "=== 游戏信息 ===", "=== Game info ==="},
    {TextId::kBoostHeading, kPanel, "【加速状态】", "[Speed boost]"},
    {TextId::kBoosting, kPanel, "加速中: %d秒", "Boosting: %d s"},
    {TextId::kCoolingDown, kPanel, "冷却中: %d秒", "Cooldown: %d s"},
    {TextId::kBoostReady, kPanel, "就绪 (WASD按下时)", "Ready: double-tap"},
    {TextId::kDistanceHeading, kPanel, "【敌我距离】", "[Distance]"},
    {TextId::kDistance, kPanel, "距离: %d 格", "Cells away: %d"},
    {TextId::kRobotNotOut, kPanel, "机器人未激活", "Robot not out yet"},
    {TextId::kItemsHeading, kPanel, "【剩余道具】", "[Items left]"},
    {TextId::kBlackHoles, kPanel, "黑洞: %d", "Black holes: %d"},
    {TextId::kSwords, kPanel, "宝剑: %d", "Swords: %d"},
    {TextId::kPoisons, kPanel, "毒液: %d", "Poison: %d"},
    {TextId::kRobotHeading, kPanel, "【机器人状态】", "[Robot status]"},
    {TextId::kRobotPoisoned, kPanel, "中毒中", "Robot: frozen"},
    {TextId::kRobotBoosting, kPanel, "加速中", "Robot: boosting"},
    {TextId::kRobotDoubled, kPanel, "速度翻倍", "Robot: 2x speed"},
    {TextId::kRobotNormal, kPanel, "正常", "Robot: normal"},
    {TextId::kRobotInactive, kPanel, "未激活", "Robot: not out"},
    {TextId::kPlayerHeading, kPanel, "【玩家状态】", "[Your status]"},
    {TextId::kPlayerPoisoned, kPanel, "中毒中", "You: frozen"},
    {TextId::kPlayerBoosting, kPanel, "加速中", "You: boosting"},
    {TextId::kPlayerSword, kPanel, "宝剑光环", "You: sword aura"},
    {TextId::kPlayerNormal, kPanel, "正常", "You: normal"},
    {TextId::kControlsHeading, kPanel, "【控制说明】", "[Controls]"},
    {TextId::kControls, kPanel, "WASD: 移动/加速", "WASD: move/boost"},
    {TextId::kWin, kMessage, "你赢了!", "You win!"},
    {TextId::kGameOver, kMessage, "游戏结束!", "Game over!"},
    {TextId::kCaught, kMessage, "被机器人抓住了!", "Caught by the robot!"},
    {TextId::kSwordTaken, kMessage, "获得宝剑！", "You got a sword!"},
    {TextId::kRobotSentBack, kMessage, "机器人回到起点！", "Robot sent back to start!"},
    {TextId::kRobotFaster, kMessage, "机器人速度翻倍！", "Robot speed doubled!"},
};

// Tests for kPanel alone, so a further TextPlace value would get the message face and height.
PlaceFont placeFont(TextPlace place) {
    return place == TextPlace::kPanel ? PlaceFont{"宋体", 20} : PlaceFont{"楷体", 30};
}

// The id is used directly as an index, so it must lie below kCount. TextId::kBoosting is 2 and
// picks the third row, giving "Boosting: %d s" for kEnglish; the caller still has to fill in the
// "%d".
const char* gameTextIn(TextId id, Language language) {
    const GameText& text = kGameTexts[static_cast<std::int32_t>(id)];
    return language == Language::kEnglish ? text.english : text.chinese;
}

const char* gameText(TextId id) {
    return gameTextIn(id, g_language);
}

void setLanguage(Language language) {
    g_language = language;
}

Language currentLanguage() {
    return g_language;
}
