// elapsed.h -- clock differences as the game takes them
#pragma once

#include <cstdint>

// now - start in 32-bit signed arithmetic, wrapping instead of overflowing.
// Used by every timed test of the rules (double tap, poison, boost, cooldown).
inline std::int32_t elapsedMs(std::int32_t now, std::int32_t start) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(start));
}
