// control_keys_test.cpp -- the page's names of the control keys give the codes a console gives; no other name
// does
#include "kit/control_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(ControlKeys, ThePagesNamesGiveTheConsoleCodesAndNothingElse) {
    const struct {
        const char* webKey;
        std::int32_t code;
    } cases[] = {
        {"Enter", 13},
        {"Escape", 27},
        {"Backspace", 8},
        {"Tab", 9},
        // Names compared exactly: other spellings, SDL's names, other keys
        // and the text of printable keys are none of them.
        {"enter", 0},
        {"Esc", 0},
        {"Return", 0},
        {"Keypad Enter", 0},
        {"Enter ", 0},
        {"Delete", 0},
        {"Shift", 0},
        {"ArrowUp", 0},
        {"a", 0},
        {" ", 0},
        {"\r", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::controlCodeOfWebKey(c.webKey), c.code) << '"' << c.webKey << '"';
    }
    EXPECT_EQ(kit::controlCodeOfWebKey(nullptr), 0);
}

// Every row is found by its page name with its own code, and no SDL name is
// given twice (the SDL backend takes the first row whose keycode matches).
TEST(ControlKeys, EveryRowIsReachedWithItsCode) {
    for (const kit::ControlKey& k : kit::kControlKeys) {
        EXPECT_EQ(kit::controlCodeOfWebKey(k.webKey), k.code) << k.webKey;
        int named = 0;
        for (const kit::ControlKey& other : kit::kControlKeys)
            named += std::strcmp(other.sdlName, k.sdlName) == 0;
        EXPECT_EQ(named, 1) << k.sdlName;
    }
}

}  // namespace
