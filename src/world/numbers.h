// numbers.h -- small integer helpers shared by every layer: absolute value, clock arithmetic, decimal text
#pragma once

#include <cstdint>

// |v|; v must not be the smallest 32-bit value.
constexpr std::int32_t absValue(std::int32_t v) {
    return v < 0 ? -v : v;
}

// now - start in 32-bit signed arithmetic, wrapping instead of overflowing, as
// every clock difference is taken: the timed tests of the rules (double tap,
// poison, boost, cooldown), the robot's countdown and the panel's seconds.
inline std::int32_t elapsedMs(std::int32_t now, std::int32_t start) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(start));
}

// The clock reading ms after start, wrapping like the clock.
inline std::int32_t clockAfter(std::int32_t start, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(ms));
}

// Appends the decimal digit c to *value (0 <= *value <= high). False, with
// *value left alone, when c is not a digit or the number would pass high.
inline bool appendDigit(std::int64_t* value, char c, std::int64_t high) {
    if (c < '0' || c > '9') return false;
    if (*value > high / 10) return false;
    // At most high + 9 now, which fits the unsigned type.
    const std::uint64_t next = static_cast<std::uint64_t>(*value) * 10u + static_cast<std::uint64_t>(c - '0');
    if (next > static_cast<std::uint64_t>(high)) return false;
    *value = static_cast<std::int64_t>(next);
    return true;
}

// The whole of text as a decimal number within [low, high] (0 <= low <=
// high): digits only, no sign, no spaces, leading zeros allowed. True with
// the number in *out; false (*out untouched) for anything else, the empty
// text and nullptr included. Every command line of the project reads its
// numbers with it.
inline bool parseDecimal(const char* text, std::int64_t low, std::int64_t high, std::int64_t* out) {
    if (text == nullptr || *text == '\0') return false;
    std::int64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!appendDigit(&value, *p, high)) return false;
    }
    if (value < low) return false;
    *out = value;
    return true;
}
