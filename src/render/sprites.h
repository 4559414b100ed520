// sprites.h -- the player's and robot's 25 x 25 images and their status rings
#pragma once

#include <cstdint>

#include "render/rect.h"

struct Player;
struct Robot;

// Build the images once at start-up, after the records' start values.
void initPlayerImage(Player* player);
void initRobotImage(Robot* robot);
// Draw the image with its top-left at (x, y) on the working image, skipping
// transparent entries, then one dotted ring per set status around (x+12, y+12).
// Leaves the pen solid and 1 pixel thick.
void drawPlayerImage(const Player* player, std::int32_t x, std::int32_t y);
void drawRobotImage(const Robot* robot, std::int32_t x, std::int32_t y);
// Every pixel that drawPlayerImage / drawRobotImage with the same arguments
// can set: the image's square and the rings that the record's statuses show.
FrameRect playerImageReach(const Player* player, std::int32_t x, std::int32_t y);
FrameRect robotImageReach(const Robot* robot, std::int32_t x, std::int32_t y);
