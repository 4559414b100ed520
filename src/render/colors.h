// colors.h -- the fourteen colours the game draws with, as 0x00BBGGRR
#pragma once

#include <cstdint>

// Gives the drawing code named colours built from the channel levels 00, 55, AA and FF. Red is the
// lowest byte, so kBrown, 0x0055AA, is red AA, green 55 and blue 00, not the reverse.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kDarkBlue = 0xAA0000;
constexpr std::uint32_t kGreen = 0x00AA00;
constexpr std::uint32_t kDarkCyan = 0xAAAA00;
constexpr std::uint32_t kDarkRed = 0x0000AA;
constexpr std::uint32_t kMagenta = 0xAA00AA;
constexpr std::uint32_t kBrown = 0x0055AA;
constexpr std::uint32_t kLightGrey = 0xAAAAAA;
constexpr std::uint32_t kDarkGrey = 0x555555;
constexpr std::uint32_t kLightBlue = 0xFF5555;
constexpr std::uint32_t kLightGreen = 0x55FF55;
constexpr std::uint32_t kLightMagenta = 0xFF55FF;
constexpr std::uint32_t kYellow = 0x55FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
