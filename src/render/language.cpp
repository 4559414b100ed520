// language.cpp -- the languages' command-line names
#include "render/language.h"

#include <cstring>

// Converts between command-line names and languages: parsing matches case-sensitively and writes
// only on success, while languageName gives "zh" for any value but kEnglish.
bool parseLanguage(const char* name, Language* out) {
    if (name == nullptr) return false;
    if (std::strcmp(name, "zh") == 0) {
        *out = Language::kChinese;
        return true;
    }
    if (std::strcmp(name, "en") == 0) {
        *out = Language::kEnglish;
        return true;
    }
    return false;
}

const char* languageName(Language language) {
    return language == Language::kEnglish ? "en" : "zh";
}
