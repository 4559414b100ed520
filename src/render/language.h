// language.h -- the languages the game's texts come in, as one plain value chosen at start
#pragma once

#include <cstdint>

// The language of everything the game draws. Chinese is the default: a zero
// value (a GameOptions left zero) is Chinese. The value never changes play
// and is not part of mazesim's trace; a recorder may keep it as a 32-bit
// number.
enum class Language : std::int32_t {
    kChinese = 0,
    kEnglish = 1,
};

// Reads a language's command-line name, "zh" or "en" exactly, into *out and
// returns true; any other name (or nullptr) returns false and leaves *out.
// Called by mazechase's and mazesim's option parsing.
bool parseLanguage(const char* name, Language* out);
// The command-line name of language: "zh" or "en".
const char* languageName(Language language);
