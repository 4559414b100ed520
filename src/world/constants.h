// constants.h -- the fixed sizes and timings that the whole game shares
#pragma once

#include <cstdint>

constexpr std::int32_t kRows = 30;      // rows of the maze in use
constexpr std::int32_t kCols = 35;      // columns of the maze in use
constexpr std::int32_t kCellSize = 28;  // pixels per cell side
constexpr std::int32_t kMaxRows = 50;   // grid capacity
constexpr std::int32_t kMaxCols = 60;

// Width of the information panel right of the maze, in pixels.
constexpr std::int32_t kInfoPanelWidth = 200;
// The same, as the game's named constant. Never written.
extern const std::int32_t infoPanelWidth;  // kInfoPanelWidth
// Milliseconds from the player's first move to the robot's release. Never written.
extern const std::int32_t robotDelay;  // 5000

constexpr std::int32_t kWindowWidth = kCols * kCellSize + kInfoPanelWidth;  // 1180
constexpr std::int32_t kWindowHeight = kRows * kCellSize;                   // 840
