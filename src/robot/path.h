// path.h -- the robot's weighted best-first route search
#pragma once

#include <cstdint>

struct Maze;
struct Robot;

// Plans a route from the robot's cell to (targetRow, targetCol), stepping onto
// poison at cost 5 and raising a poison cell's estimate by 5, with the open
// list's tie order. On success writes path[0..pathLength-1] (the first cell
// after the robot's, the target last) and returns 1; with no route returns 0
// and leaves the robot untouched. Called by moveRobot at every step.
std::int32_t findPathWithPoison(const Maze* maze, Robot* robot, std::int32_t targetRow,
                                std::int32_t targetCol);
