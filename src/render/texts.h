// texts.h -- every text the game draws, in Chinese and in English, and the language in force
#pragma once

#include <cstdint>

#include "render/language.h"

// The game's texts. A text with a number holds exactly one "%d", in both
// languages, filled by snprintf with the same value.
enum class TextId : std::int32_t {
    // The panel, top to bottom.
    kPanelTitle,
    kBoostHeading,
    kBoosting,     // %d: whole seconds of boost left
    kCoolingDown,  // %d: whole seconds of cooldown left
    kBoostReady,
    kDistanceHeading,
    kDistance,  // %d: cells between player and robot
    kRobotNotOut,
    kItemsHeading,
    kBlackHoles,  // %d: black holes left
    kSwords,      // %d: swords left
    kPoisons,     // %d: poisons left
    kRobotHeading,
    kRobotPoisoned,
    kRobotBoosting,
    kRobotDoubled,
    kRobotNormal,
    kRobotInactive,
    kPlayerHeading,
    kPlayerPoisoned,
    kPlayerBoosting,
    kPlayerSword,
    kPlayerNormal,
    kControlsHeading,
    kControls,
    // The flashes that end a game.
    kWin,
    kGameOver,
    kCaught,
    // The sword banner.
    kSwordTaken,
    kRobotSentBack,
    kRobotFaster,
    kCount
};
constexpr std::int32_t kTextCount = static_cast<std::int32_t>(TextId::kCount);

// Where a text is drawn; the place gives its face and height.
enum class TextPlace : std::int32_t {
    kPanel,    // a panel line, inside the panel's frame
    kMessage,  // a line of a flash or of the sword banner, over the maze area
};

// One text in both languages, UTF-8.
struct GameText {
    TextId id;  // the entry's own index in kGameTexts
    TextPlace place;
    const char* chinese;
    const char* english;
};
// Every text, indexed by TextId. Read by gameText and by the tests.
extern const GameText kGameTexts[kTextCount];

// The face name and character cell height the texts of place are drawn in,
// in either language: "宋体" 20 for the panel, "楷体" 30 for the messages.
struct PlaceFont {
    const char* face;
    std::int32_t height;
};
PlaceFont placeFont(TextPlace place);

// The text id in the language in force. Called by the panel and the
// messages at every drawing; never nullptr.
const char* gameText(TextId id);
// The text id in language.
const char* gameTextIn(TextId id, Language language);

// The language in force for every later drawing. Set once at start by
// runGames from its options (tests set it directly); Chinese until then.
void setLanguage(Language language);
Language currentLanguage();
