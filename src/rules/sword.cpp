// sword.cpp -- the sword pickup: the robot thrown back to the entrance, doubled, and the banner
#include "rules/sword.h"

#include <cstdint>

#include "kit/kit.h"
#include "rules/presenter.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

constexpr std::int32_t kBannerMs = 1500;

}  // namespace

void checkPickupSword(Maze* maze, Player* player, Robot* robot, const Presenter* presenter) {
    if (!maze->cells[player->row][player->col].hasSword) {
        return;
    }
    removeSword(maze, player->row, player->col);
    player->hasSword = 1;
    robot->row = maze->startRow;
    robot->col = maze->startCol;
    robot->pathLength = 0;
    robot->speedDoubled = 1;
    const std::int32_t halved = robot->baseMoveDelay / 2;
    robot->moveDelay = halved < 1 ? 1 : halved;
    // Over the last frame of the slide.
    kit::cue(kit::Cue::Sword);
    presenter->banner(presenter->ctx, maze);
    presenter->hold(presenter->ctx, kBannerMs);
}
