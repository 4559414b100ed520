// control_keys.h -- the keys that type a control character (Enter, Escape, Backspace, Tab): one table for the
// windowed backends that look keys up by name
#pragma once

#include <cstdint>

namespace kit {

// A key that types a control character in a console, which a window's text
// input does not bring: the code the game reads for it, and the key's name
// as each backend that looks it up names it. Win32 needs none of it: its
// WM_CHAR brings these characters as it brings every other.
struct ControlKey {
    const char* webKey;   // KeyboardEvent.key on the web page
    const char* sdlName;  // SDL's name of the key (SDL_GetKeyFromName gives its keycode)
    std::int32_t code;    // what the game reads
};

// Every control key: Enter (the main key and the keypad's), Escape,
// Backspace and Tab. Read by the SDL backend's key handler on its main
// thread and by controlCodeOfWebKey.
inline constexpr ControlKey kControlKeys[] = {
    {"Enter", "Return", '\r'}, {"Enter", "Keypad Enter", '\r'},
    {"Escape", "Escape", 27},  {"Backspace", "Backspace", 8},
    {"Tab", "Tab", '\t'},
};

// The code the game reads for the key the page names webKey
// (KeyboardEvent.key, compared exactly); 0 for any other key, whose text,
// if it types one, comes with the keypress that follows. Called by the web
// backend's keydown handler.
std::int32_t controlCodeOfWebKey(const char* webKey);

}  // namespace kit
