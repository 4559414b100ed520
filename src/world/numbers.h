// numbers.h -- the small integer helpers every layer of the game shares: absolute value, clock arithmetic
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
