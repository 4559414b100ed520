// path_node.h -- one cell of the robot's route and of the search's bookkeeping
#pragma once

#include <cstdint>

struct PathNode {
    std::int32_t row;
    std::int32_t col;
    std::int32_t g;  // best cost found from the robot's cell
    std::int32_t h;  // Manhattan distance to the target, +5 on poison
    std::int32_t f;  // g + h
};

constexpr std::int32_t kPathCapacity = 2000;
