// path_node.h -- one cell of the robot's route, as the robot record holds it
#pragma once

#include <cstdint>

// A route (Robot::path) fills in only row and col. g, h and f are the cost
// fields of a search node (cost so far, estimate, their sum); the route search
// keeps its costs in tables of its own and never writes them here, so in a
// route they keep whatever the record started with.
struct PathNode {
    std::int32_t row;
    std::int32_t col;
    std::int32_t g;
    std::int32_t h;
    std::int32_t f;
};

constexpr std::int32_t kPathCapacity = 2000;
