// movement.cpp -- the player's animated one-cell move and the effects of the cell it ends on
#include "rules/movement.h"

#include "kit/kit.h"
#include "rules/effects.h"
#include "rules/presenter.h"
#include "rules/sword.h"
#include "rules/teleport.h"
#include "world/actors.h"
#include "world/maze.h"
#include "world/numbers.h"

namespace {

constexpr std::int32_t kDoubleTapMs = 200;
constexpr std::int32_t kFrameSleepMs = 8;

// Whole cells the sprite has advanced at fraction t of a move by delta:
// the product in single precision, the rounding half added in double,
// truncated toward zero. A move up or left therefore never leaves 0.
std::int32_t slideOffset(std::int32_t delta, float t) {
    const float moved = static_cast<float>(delta) * t;
    return static_cast<std::int32_t>(static_cast<double>(moved) + 0.5);
}

}  // namespace

void movePlayerSmooth(Maze* maze, Player* player, Robot* robot, std::int32_t direction,
                      std::int32_t* playerMoved, std::int32_t* firstMoveTime, const Presenter* presenter) {
    if (player->isPoisoned) {
        return;
    }
    if (!canMove(maze, player->row, player->col, direction)) {
        return;
    }
    if (*playerMoved == 0) {
        *playerMoved = 1;
        *firstMoveTime = kit::clock();
    }
    const std::int32_t now = kit::clock();
    if (elapsedMs(now, player->lastKeyTime) < kDoubleTapMs) {
        usePlayerSpeedBoost(player);
    }
    player->lastKeyTime = now;

    const std::int32_t fromRow = player->row;
    const std::int32_t fromCol = player->col;
    const std::int32_t toRow = fromRow + kDRow[direction];
    const std::int32_t toCol = fromCol + kDCol[direction];
    const std::int32_t steps = player->moveSteps;
    kit::cue(kit::Cue::Step);

    for (std::int32_t i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const std::int32_t drawRow = fromRow + slideOffset(toRow - fromRow, t);
        const std::int32_t drawCol = fromCol + slideOffset(toCol - fromCol, t);
        presenter->slideFrame(presenter->ctx, maze, player, robot, drawRow, drawCol);
        presenter->hold(presenter->ctx, kFrameSleepMs);
    }

    player->row = toRow;
    player->col = toCol;
    checkPlayerTeleport(maze, player, presenter);
    checkPickupSword(maze, player, robot, presenter);
    checkPlayerPoison(maze, player);

    presenter->frame(presenter->ctx, maze, player, robot);
}
