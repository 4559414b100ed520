// arguments.cpp -- control characters escaped in echoed text; the options a command line has given
#include "loop/arguments.h"

#include <cstring>

// Makes argument text printable and tracks which options have been given; the two functions share
// no state. shownText walks the bytes once, treating 0xC2 followed by 0x80 to 0x9F as one control
// character: ESC becomes \x1b, and the bytes C2 85 become \xc2\x85.
std::string shownText(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const bool c1 = b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (b >= 0x20 && b != 0x7F && !c1) {
            shown.push_back(static_cast<char>(b));
            continue;
        }
        // Stepping i here consumes the second byte, which would otherwise be copied raw on the
        // next pass.
        const unsigned char shownByte = c1 ? static_cast<unsigned char>(text[++i]) : b;
        if (c1) shown.append("\\xc2");
        if (shownByte == '\n') {
            shown.append("\\n");
        } else if (shownByte == '\r') {
            shown.append("\\r");
        } else if (shownByte == '\t') {
            shown.append("\\t");
        } else {
            shown.append("\\x").push_back(kHex[shownByte >> 4]);
            shown.push_back(kHex[shownByte & 15]);
        }
    }
    return shown;
}

int firstTime(SeenOptions* seen, const char* name) {
    for (std::int32_t i = 0; i < seen->count; ++i) {
        // Names are compared by their text, though only the pointers are stored.
        if (std::strcmp(seen->names[i], name) == 0) return 0;
    }
    // Keeps the write inside the array; once it is full, a new name is not recorded and still
    // returns 1.
    if (seen->count < static_cast<std::int32_t>(sizeof seen->names / sizeof seen->names[0])) {
        seen->names[seen->count++] = name;
    }
    return 1;
}
